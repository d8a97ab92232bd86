// The deferred GX state: the render interface writes what the engine asks for
// (transforms, streams, index buffer, textures, shader ids and constants, depth,
// alpha-test, blend and cull settings) into the pending copy; the commit steps
// write it to GX when a draw needs it and record in the committed copy what GX
// was given. Embedded in the render device; only the thread that owns GX uses it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/MathTypes.h"
#include "Platform/GX/GXTypes.h"

class UGXRenderDevice;
class FGXTexture;
class FGXIndexBuffer;
class FGXDisplayList;
class FGXVertexDeclaration;
struct FZulShaderVariable;
struct FZulVertexShaderVariable;
struct FZulPixelShaderVariable;
struct FZulShaderRegister;

// Index of a transform: the engine's three, then the texture matrices of texture
// stages 0 ... 7.
enum EGXTransformState {
  GXTS_LocalToWorld = 0,
  GXTS_WorldToCamera = 1,
  GXTS_CameraToScreen = 2,
  GXTS_Texture0 = 3,
  GXTS_Max = 11,
};

// Committed attributes past GX's own (0 ... 25) for the components GX does not
// read: blend weights, blend indices and the extra vector.
enum { GX_VA_SKINWEIGHTS = 27, GX_VA_SKININDICES = 28, GX_VA_EXTRAVECTOR = 29, GX_NUM_STATE_STREAMS = 30 };

class FGXDeferredState {
public:
  struct FGXInternalState {
    DWORD ZCompareEnable;
    DWORD ZUpdateEnable;
    DWORD ZCompareFunc;
    DWORD AlphaTestEnable;
    DWORD AlphaCompareFunc;
    INT AlphaRef;  // 0 ... 255, already scaled
    DWORD BlendType;
    DWORD LogicOp;
    DWORD SrcFactor;
    DWORD DstFactor;
    DWORD DistanceFog;  // fog mirror of the saved state; only the colour is read here
    FColor FogColor;
    FLOAT FogStart;
    FLOAT FogEnd;
    DWORD CullMode;
    FMatrix Transforms[GXTS_Max];  // engine convention: row vectors, left-handed
    DWORD DirtyTransforms;         // bit t set by SetTransform(t)
    DWORD VertexShaderId;
    DWORD PixelShaderId;
    FGXVertexDeclaration* Declaration;
    // Committed copy only: what the bound streams carry.
    DWORD HasColor0, HasColor1, HasNormal, HasNBT, HasExtraVector;
    DWORD HasTexCoord[4];
    DWORD HasDistanceFade;
    DWORD DistanceFadeAttr;  // the GX texture-coordinate attribute of the fade value
    DWORD HasSkinStreams;
    INT NumVSConstants;
    INT NumPSConstants;
    FPlane* VSConstants;  // 256 + 3 registers, made by Init in the pending copy; borrowed by the committed one
    FPlane* PSConstants;  // 32 + 3 registers, likewise
    // Pending: by stream number (up to 16 bound). Committed: by GX attribute
    // (0 ... 25) or the private attributes 27 ... 29, the component's offset included.
    struct FStream {
      BYTE* Base;
      DWORD Stride;
    } Streams[GX_NUM_STATE_STREAMS];
    DWORD DirectVertices;  // the dynamic stream is bound: attributes are GX_DIRECT
    FGXIndexBuffer* IndexBuffer;
    FGXTexture* Textures[8];
    FGXDisplayList* DisplayList;
    GXLightObj Lights[8];

    FGXInternalState();
  };

  enum { NumVSConstantPlanes = 256 + 3, NumPSConstantPlanes = 32 + 3 };

  FGXDeferredState();
  virtual ~FGXDeferredState() = default;
  // Texture-coordinate generation for the pending vertex shader id: resets the
  // depth scale and offset, leaves the generators alone for id 0 and gives ids
  // past the known ones one generator. Run at the end of
  // CommitVertexShaderConstants, after CommitStreams has set the component flags.
  virtual void UpdateVSState();

  // From the device's SetRes: keeps the device, makes the constant buffers once,
  // resets both copies and builds the alpha ramp texture once.
  void Init(UGXRenderDevice* InDevice);
  // Both copies to the baseline: nothing bound, no components; the committed
  // transforms become identities and its shader ids 0, so the next commit
  // programs everything again.
  void SetBaselineRenderStates();
  // Forgets which textures GX's maps hold, so each is loaded again at its next
  // use: between frames another owner of GX (the loading thread's movies and
  // screens) loads maps of its own and may free their images.
  void ForgetCommittedTextures() {
    for (FGXTexture*& T : Committed.Textures) T = nullptr;
  }
  void SetStreamSource(DWORD Index, BYTE* Base, DWORD Stride);
  void SetTransform(EGXTransformState Type, const FMatrix* Matrix);

  // Every step, once per material pass of a draw: transforms, textures, streams,
  // vertex shader id, vertex constants, pixel shader, pixel constants.
  void Commit();
  // The dirty projection and position/normal matrices, converted to GX's column
  // vectors and right-handed camera space.
  void CommitTransforms();
  // Loads each texture map whose texture changed.
  void CommitTextures();
  // Vertex descriptor, formats and arrays from the pending declaration.
  void CommitStreams();
  void CommitVertexShader();
  void CommitVertexShaderConstants();
  // The pass's depth, alpha-test, blend, cull and fog states, the two colour
  // channels and the TEV set-up of the pending pixel shader id (flat red for ids
  // without one). Reads the render interface's saved state and last applied pass
  // when the device is set.
  void CommitPixelShader();
  void CommitPixelShaderConstants();
  // Loads the scene's sun and up to four point lights (in camera space) and lights
  // colour channel 1 (channel 0 when bColor0) with them under the ambient colour;
  // bExtraLight adds the overhead light of map 17. Lights with a radius that is not
  // positive are left out. Called by the pixel set-ups that light a channel.
  void EnableFullLighting(bool bColor0, bool bVertexMaterial, bool bExtraLight);
  void CommitDisplayList();

  // Shader constants: the variables evaluated on the CPU into the pending
  // register files, then the explicit registers (those outside 0 ... 255 for
  // vertices, 0 ... 31 for pixels skipped). Bones is the draw's table of bone
  // indices (u8 each), or null.
  void SetVertexShaderConstants(const FZulVertexShaderVariable* Vars, DWORD NumVars, const FZulShaderRegister* Regs,
                                DWORD NumRegs, const TArray<BYTE>* Bones);
  void SetPixelShaderConstants(const FZulPixelShaderVariable* Vars, DWORD NumVars, const FZulShaderRegister* Regs,
                               DWORD NumRegs);
  // Evaluates the variables into Out, a file of Limit planes (a variable whose
  // registers would pass it is skipped); returns the register count reached,
  // starting from Count. 0 without a device.
  INT ProcessShaderVariables(FPlane* Out, const FZulShaderVariable* Vars, INT NumVars, INT Count,
                             const TArray<BYTE>* Bones, INT Limit = NumVSConstantPlanes);

  UGXRenderDevice* Device;
  FGXInternalState Pending;
  FGXInternalState Committed;
};

// The 4x4 intensity-alpha ramp along s (0, 1/3, 2/3, 1) that the distance-fade
// and terrain set-ups load; gpAlphaTexObj is null until the first Init builds it.
extern GXTexObj gAlphaTexObj;
extern GXTexObj* gpAlphaTexObj;
// Turns a distance-fade value 0 ... 255 into a texture coordinate 0 ... 1.
extern const FMatrix gAlphaTexUVMatrix;
// Each component x of the plane (R, G, B, A) as the byte 255 x, saturated.
void GXColorFromFPlane(GXColor* Out, const FPlane& Plane);
// With a distance-fade value in the committed streams: Coord + 1 generators, the
// ramp's matrix in Mtx and Coord reading the fade attribute through it. Otherwise
// nothing.
void SetupDistanceFadeTexGen(const FGXDeferredState::FGXInternalState& State, GXTexCoordID Coord, GXTexMtx Mtx);
extern const GXColor Black;  // 0, 0, 0, 0
extern const GXColor White;  // 255, 255, 255, 255
extern const GXColor Gray;   // 128, 128, 128, 255
