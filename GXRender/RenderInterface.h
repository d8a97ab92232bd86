// The drawing interface of the GX device: the engine's render interface over the
// deferred GX state. It keeps a stack of saved render states (viewport,
// transforms, fog, culling, colours, stream and index bindings), the pass pool
// of the material being drawn, the capability record and the lock's hit-test
// bookkeeping. Embedded in the render device; only the thread that owns GX uses it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/MathTypes.h"
#include "Engine/Render/RenderDevice.h"
#include "GXRender/MaterialState.h"

class UGXRenderDevice;
class FGXTexture;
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

  // The operations below are built with the device's drawing: until then the
  // state setters and draws do nothing, the look-ups fail, and the two that GX
  // answers with success regardless do so.
  void PushState() override {}
  void PopState() override {}
  INT GetBuiltInRenderTarget(FRenderResource*, EBuiltInRenderTargetType, INT*, ETextureFormat*, INT*, INT*, INT*,
                             INT*) override {
    return 1;
  }
  INT SetRenderTarget(FRenderTarget*) override { return 1; }
  void SetViewport(INT, INT, INT, INT) override {}
  void ClearColorBuffer(FColor) override {}
  void ClearDepthBuffer(INT, FLOAT, INT, DWORD) override {}
  void PushHit(const BYTE*, INT) override {}
  void PopHit(INT, INT) override {}
  void SetCullMode(ECullMode) override {}
  void SetEdgeAntiAlias(INT) override {}
  void SetAmbientLight(FColor) override {}
  void SetLightmap(FBaseTexture*) override {}
  void SetDistanceFog(INT, FLOAT, FLOAT, FColor) override {}
  void SetAlphaFog(INT, FLOAT, FLOAT) override {}
  void SetAlphaRefScale(BYTE) override {}
  void SetGlobalColor(FColor) override {}
  void SetBlendMode(BYTE, BYTE, BYTE) override {}
  void SetAlphaTest(BYTE, BYTE) override {}
  void SetDepthClipPlanes(const FLOAT*, const FLOAT*) override {}
  void SetTransform(ETransformType, const FMatrix&) override {}
  void SetMaterial(BYTE, UMaterial*, FString*, UMaterial**, INT*) override {}
  void SetShaderConstants(const TArray<BYTE>*) override {}
  void SetStencilOp(ECompareFunction, DWORD, DWORD, EStencilOp, EStencilOp, EStencilOp, DWORD) override {}
  void SetPrecacheMode(EPrecacheMode) override {}
  void SetVertexStreams(const FVertexStreamMap&) override {}
  INT SetDynamicStream(FVertexStream*) override { return 0; }
  void SetIndexBuffer(FIndexBuffer*, INT) override {}
  INT SetDynamicIndexBuffer(FIndexBuffer*, INT) override { return 0; }
  void CommitState(INT) override {}
  void DrawIndexedPrimitive(INT, EPrimitiveType, INT, INT, INT, INT) override {}
  void DrawPrimitive(INT, EPrimitiveType, INT) override {}
  void KickPushBuffer() override {}
  INT LockTextureDirect(FTextureLockInfo*) override { return 0; }
  INT UnlockTextureDirect(FTextureLockInfo*) override { return 0; }
  FRenderCaps* GetRenderCaps() override { return &RenderCaps; }
  void LoadResource(FRenderResource*) override {}
  void UnloadResource(FRenderResource*) override {}

  UGXRenderDevice* Device;
  UViewport* Viewport;          // of the current lock
  TArray<FGXSavedState> SavedStates;  // the stack; element 0 is the state between locks
  FGXSavedState* CurrentSavedState;   // the element at StackIndex; null without a stack
  FGXMaterialState MaterialTemplate;  // what the material translation starts a pass from
  INT StackIndex;
  FGXMaterialStatePool MaterialPassPool;  // the current material's passes
  TArray<BYTE> ShaderConstants;           // of the current shader material
  BYTE* HitData;
  INT* HitSize;  // the hit count is stored through it at Unlock
  INT HitCount;  // GX produces no hits
  FGXMaterialState* LastAppliedPass;  // the pass last handed to the pending state
  DWORD StreamsChanged, IndicesChanged, MaterialChanged;
  FRenderCaps RenderCaps;
};
