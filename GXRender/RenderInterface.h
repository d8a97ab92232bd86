// The drawing interface of the GX device: the engine's render interface over the
// deferred GX state. It keeps a stack of saved render states (viewport,
// transforms, fog, culling, colours, stream and index bindings), the pass pool
// of the material being drawn, the capability record and the lock's hit-test
// bookkeeping. Embedded in the render device; only the thread that owns GX uses it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/MathTypes.h"
#include "Engine/Render/RenderDevice.h"
#include "GXRender/DeferredState.h"
#include "GXRender/MaterialState.h"

class UGXRenderDevice;
class UMaterial;
class UBitmapMaterial;
class UZulShaderMaterial;
class FVertexShader;
class FPixelShader;
struct FGXModifierInfo;
class FGXTexture;
class FGXVertexStream;
class FGXIndexBuffer;
class FGXDisplayList;

class FGXRenderInterface : public FRenderInterface {
public:
  // One entry of the state stack. Plain data: pushing copies it byte for byte.
  struct FGXSavedState {
    // Bits of FogFlags.
    static constexpr BYTE DistanceFogOn = 0x80;
    static constexpr BYTE AlphaFogOn = 0x40;

    _WORD ViewportX, ViewportY, ViewportWidth, ViewportHeight;
    FMatrix Transforms[3];  // by the engine's transform type: world, view, projection
    BYTE FogFlags;
    BYTE AlphaRefScale;  // alpha references are scaled by this / 256
    BYTE OverrideAlpha;  // the pixel set-ups' base alpha while alpha fog is on
    FGXIndexBuffer* IndexBuffer;
    FGXDisplayList* DisplayList;
    INT StreamCount;  // streams bound by the last stream setter
    FGXTexture* LightMap;
    FColor AmbientLight;
    FColor DistanceFogColor;
    FLOAT DistanceFogStart, DistanceFogEnd;
    FLOAT AlphaFogStart, AlphaFogEnd;
    DWORD CullMode;  // GXCullMode
    FColor GlobalColor;

    // Everything 0 or null, the transforms identities, both alpha bytes 255.
    FGXSavedState();
  };

  // Reserved stack room; more states are appended when a push needs them.
  enum { InitialSavedStates = 16 };

  // No pass; the capability record as the engine defaults it until
  // UpdateRenderCaps. The state stack is empty until CreateStateStack (the
  // device's class default object never draws and holds no stack).
  explicit FGXRenderInterface(UGXRenderDevice* InDevice);
  FGXRenderInterface(const FGXRenderInterface&) = delete;
  FGXRenderInterface& operator=(const FGXRenderInterface&) = delete;

  // The stack with room for InitialSavedStates and one default state, current at
  // index 0.
  void CreateStateStack();

  // Writes the GX device's capabilities into the record.
  void UpdateRenderCaps();

  // Code tables from the engine's byte codes to GX values; codes past a
  // table's end read as its first entry.
  static DWORD GetGXBlendMode(BYTE Operation);
  static DWORD GetGXBlendOp(BYTE Operation);
  static DWORD GetGXBlendFactor(BYTE Factor);
  static DWORD GetGXAlphaFunction(BYTE Function);
  static DWORD GetGXDepthFunction(BYTE Function);
  static DWORD GetGXCullMode(INT Mode);

  // Look-up-or-create of a resource's GX copy: found by the resource's cache id
  // (made, cached and the id written back when missing), rebuilt when the
  // resource's revision differs from the copy's.
  FGXTexture* CacheTexture(FBaseTexture* Texture);
  FGXVertexStream* CacheVertexBuffer(FVertexStream* Stream);
  FGXIndexBuffer* CacheIndexBuffer(FIndexBuffer* Buffer);
  FGXDisplayList* CacheDisplayList(FDisplayList* List);

  // Starts a lock: remembers the viewport and hit bookkeeping, writes the
  // viewport rectangle into state 0 and pushes, so the lock draws on a copy.
  void Locked(UViewport* InViewport, BYTE* InHitData, INT* InHitSize);
  // Ends a lock: pops back to state 0.
  void Unlocked();

  // Copies the current state into the next stack element, appending one when
  // needed.
  void PushState() override;
  // Steps back one state and hands its transforms, fog and culling to the
  // pending GX state; every stream, the index buffer and the display list are
  // unbound.
  void PopState() override;
  INT GetBuiltInRenderTarget(FRenderResource*, EBuiltInRenderTargetType, INT*, ETextureFormat*, INT*, INT*, INT*,
                             INT*) override {
    return 1;
  }
  INT SetRenderTarget(FRenderTarget*) override { return 1; }
  void SetViewport(INT, INT, INT, INT) override {}
  void ClearColorBuffer(FColor) override {}
  // Writes the far depth over the whole viewport with a screen-sized strip
  // (colour and alpha untouched); the arguments are not used.
  void ClearDepthBuffer(INT, FLOAT, INT, DWORD) override;
  void PushHit(const BYTE*, INT) override {}
  void PopHit(INT, INT) override {}
  void SetCullMode(ECullMode Mode) override;
  void SetEdgeAntiAlias(INT) override {}
  void SetAmbientLight(FColor Color) override { CurrentSavedState->AmbientLight = Color; }
  // Caches the texture; its GX copy (null for none) is what light-map slots bind.
  void SetLightmap(FBaseTexture* LightMap) override;
  // Stored and set in GX at once, against the system's clipping planes.
  void SetDistanceFog(INT bEnable, FLOAT Start, FLOAT End, FColor Color) override;
  void SetAlphaFog(INT bEnable, FLOAT Start, FLOAT End) override;
  void SetAlphaRefScale(BYTE Scale) override { CurrentSavedState->AlphaRefScale = Scale; }
  void SetOverrideAlpha(BYTE Alpha) override { CurrentSavedState->OverrideAlpha = Alpha; }
  // Also becomes the modifier colour of every pass of the current material.
  void SetGlobalColor(FColor Color) override;
  void SetBlendMode(BYTE Operation, BYTE Source, BYTE Destination) override;
  // A pass that already tests alpha with the same compare keeps its reference.
  void SetAlphaTest(BYTE Function, BYTE Reference) override;
  // The graphics processor clips only at the projection's near and far
  // planes: extra depth clip planes are not kept.
  void SetDepthClipPlanes(const FLOAT*, const FLOAT*) override {}
  // Any type reaches the pending state; world, view and projection are also
  // saved.
  void SetTransform(ETransformType Type, const FMatrix& Matrix) override;
  // Fills the pass pool from a shader material under its modifier chain (one
  // pass per shader pass); anything else, or a shader of another usage code
  // than a non-zero Usage, leaves one template pass and draws nothing.
  void SetMaterial(BYTE Usage, UMaterial* Material, FString* ErrorString = nullptr, UMaterial** ErrorMaterial = nullptr,
                   INT* NumPasses = nullptr) override;
  // Writes one pass of a shader material straight into the pending state and
  // commits everything but the transforms.
  void CommitMaterial(BYTE Usage, UMaterial* Material, INT Pass, INT* NumPasses) override;
  // Hands the last applied pass's constant sources and the array to the
  // pending state.
  void SetShaderConstants(const TArray<BYTE>* Constants) override;

  // The material of kind T under Material's modifier chain (each link replaced
  // by its fallback when AllowFallback), or null; with Info, the chain's
  // texture-coordinate, final-blend and colour requests are collected into it.
  template <class T>
  T* CheckMaterial(UMaterial* Material, FGXModifierInfo* Info, INT AllowFallback);
  INT SetZulShaderMaterial(UZulShaderMaterial* Material, const FGXModifierInfo& Info, FString* ErrorString,
                           UMaterial** ErrorMaterial);
  INT CommitZulShaderMaterial(UZulShaderMaterial* Material, const FGXModifierInfo& Info, INT Pass);
  // Store the shader's id (0 for none) in the pass; 0 when the pool has no
  // such pass.
  INT SetZulVertexShader(FVertexShader* Shader, INT Pass);
  INT SetZulPixelShader(FPixelShader* Shader, INT Pass);
  void SetShaderBitmap(FGXMaterialStateStage& Stage, UBitmapMaterial* Bitmap);
  // The stage's coordinate matrix from the modifiers' source and matrix.
  void ApplyTexModifier(FGXMaterialStateStage& Stage, const FGXModifierInfo* Info);
  // A final blend's blending row, depth, alpha and sidedness onto a pass.
  static void ApplyFinalBlend(const FGXModifierInfo* Info, FGXMaterialState* Pass);
  // The same onto the pending state directly (the alpha reference scaled).
  static void ApplyModifierBlend(const FGXModifierInfo* Info, FGXDeferredState::FGXInternalState* State,
                                 const FGXSavedState* Saved);
  // Hands a pass to the pending state unless it is the last one handed on.
  void SetMaterialBlending(FGXMaterialState* Pass, DWORD CullMode);
  // The level time of the locked viewport's player (0 without one).
  DOUBLE ViewportTime() const;
  void SetStencilOp(ECompareFunction, DWORD, DWORD, EStencilOp, EStencilOp, EStencilOp, DWORD) override {}
  void SetPrecacheMode(EPrecacheMode) override {}
  // Binds the cached copies of static streams to slots 0 ... n-1 and unbinds the
  // slots the previous setter used past them.
  void SetVertexStreams(const FVertexStreamMap& Streams) override;
  // Copies one stream into a ring block and binds it to slot 0 (direct
  // vertices); returns 0, the first vertex. A stream with static data at an
  // address a lands at block + (a mod 32), so the copy keeps the data's place in
  // its 32-byte line; only the stream's own bytes are read.
  INT SetDynamicStream(FVertexStream* Stream) override;
  // Lowers the bound vertex count to what Stream holds.
  void NoteStreamVertices(FVertexStream* Stream);
  // Unbinds any display list; binds the buffer's cached copy (null unbinds).
  void SetIndexBuffer(FIndexBuffer* Buffer, INT InBaseVertexIndex) override;
  // Appends the indices to the 16- or 32-bit dynamic buffer (by the buffer's
  // index size) and binds it; returns the first index.
  INT SetDynamicIndexBuffer(FIndexBuffer* Buffer, INT InBaseVertexIndex) override;
  // Binds a display list in the saved and pending state (null unbinds).
  void SetDisplayList(FDisplayList* List) override;
  void DeleteCachedGXIndexBuffer(FIndexBuffer* Buffer) override;
  // With exactly one pass: commits the parts the mask names, in the order
  // material, transforms, textures, streams, vertex shader, its constants,
  // pixel shader, its constants.
  void CommitState(INT Mask) override;
  // Draws the bound indices (or display list) once per pass, committing each
  // pass first unless a single pass was committed by the caller. Draws
  // nothing without streams, indices and a translated material, and (with one
  // warning) when the indices or the vertices they name lie past the bound data
  // or a 32-bit index is above 65535.
  void DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives, INT FirstIndex, INT MinIndex,
                            INT MaxIndex) override;
  // The same from vertex 0 without indices (none may be bound).
  void DrawPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives) override;
  // Draws the bound display list, compiling it for the committed vertex layout
  // first when it has no list for it.
  void DrawPrimitiveDL(INT Indexed, EPrimitiveType Type, INT NumPrimitives, INT First, INT, INT);
  // Whether First ... First + Vertices - 1 lie in the bound index buffer, every
  // index is at most 65535 and names a vertex of the bound streams.
  bool IndicesFit(INT First, INT Vertices);
  // Index K of the bound buffer at its own index size.
  DWORD IndexAt(const FGXIndexBuffer* Buffer, INT K) const;
  // Hands pass Pass on and commits it, unless the caller committed the only one.
  void CommitPassForDraw(INT Pass, INT StateCommitted);
  // Skins the mesh on the CPU into a ring block bound as the position and normal
  // arrays, or binds its reference pose when it is far away (A and B: the
  // points whose distance decides).
  void CacheSkinnedVertices(const FVector& A, const FVector& B, FBoneRemapTable* Remap,
                            FSkelMeshVertexStream* Stream) override;
  // The bone (0, 1 or 2) of the largest of three weights; 2 on ties.
  static INT GetHighestWeightIndex(const BYTE* Weights);
  // CPU vertex generators (entries First ... Last written into a ring block and
  // bound in place of their sources). Foliage sways by the wind unless far or
  // calm; the triple generator writes the normal-binormal-tangent array (with a
  // colour whose alpha fades with the view angle when WithColour); water writes
  // its normal and two colours; wires become camera-facing ribbons sent direct.
  // Each answers false only when the vertex ring refused its block (the pass
  // is then not drawn: its sources would be drawn with stale data).
  bool CacheFoliageVertices(INT First, INT Last);
  bool CacheNBT(INT First, INT Last, const FVector* View, INT WithColour);
  bool CacheWaterData(INT First, INT Last, const FVector* View);
  bool CacheWireVertices(INT First, INT Last, const FVector* View);
  // Keeps a generator's range inside the bound vertices; false when empty.
  bool ClampGeneratedRange(INT& First, INT& Last) const;
  // The view position in the object's space: the translation of the inverse of
  // local-to-world x world-to-camera.
  FVector ViewInObjectSpace() const;
  // As SetDisplayList, then committed at once.
  void CommitDisplayList(FDisplayList* List) override;
  void KickPushBuffer() override {}
  // Caches the named texture; nonzero when it has a GX copy. The copy's texture
  // object points at the texture's own loaded texels, which the caller then
  // writes in place (no texel pointer is handed out).
  INT LockTextureDirect(FTextureLockInfo* Info) override;
  // Nonzero when the named texture's cache id is still in the texture cache;
  // its written texels are then stored from the data cache and GX's texture
  // cache is invalidated, so the next draw reads them.
  INT UnlockTextureDirect(FTextureLockInfo* Info) override;
  FRenderCaps* GetRenderCaps() override { return &RenderCaps; }
  // Caches a stream, index buffer, texture or display list by its kind.
  void LoadResource(FRenderResource* Resource) override;
  // Flushes a resource's copy from the cache its kind names; a display list's
  // copy stays.
  void UnloadResource(FRenderResource* Resource) override;

  UGXRenderDevice* Device;
  UViewport* Viewport;          // of the current lock
  TArray<FGXSavedState> SavedStates;  // the stack; element 0 is the state between locks
  FGXSavedState* CurrentSavedState;   // the element at StackIndex; null without a stack
  FGXMaterialState MaterialTemplate;  // what the material translation starts a pass from
  INT StackIndex;
  FGXMaterialStatePool MaterialPassPool;  // the current material's passes
  TArray<BYTE> ShaderConstants;           // of the current shader material
  const TArray<BYTE>* ShaderConstantArray = nullptr;  // from the last SetShaderConstants
  BYTE* HitData;
  INT* HitSize;  // the hit count is stored through it at Unlock
  INT HitCount;  // GX produces no hits
  FGXMaterialState* LastAppliedPass;  // the pass last handed to the pending state
  DWORD StreamsChanged, IndicesChanged, MaterialChanged;
  INT BaseVertexIndex;  // of the bound index buffer
  INT BoundIndexSize = 2;     // bytes per index of the bound index buffer
  INT BoundVertexCount = -1;  // vertices every bound stream holds; -1 when none limits them
  // Set when the vertex ring refused the block of the vertices just bound (a
  // dynamic stream or skinned vertices): draws are skipped until vertices are
  // bound again.
  bool VerticesRefused = false;
  FRenderCaps RenderCaps;
};
