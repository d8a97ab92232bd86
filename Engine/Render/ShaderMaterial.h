// Shader materials: a UZulShaderMaterial names a UZulShader (per pass a
// vertex shader, a pixel shader and a render state) and fills each pass's
// texture slots. Shaders are package objects; their names select the fixed
// graphics set-ups the renderer knows by shader id. Loading a vertex or pixel
// shader makes its render-side instances and drops its byte code. Engine code
// and the renderers may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Engine/Render/Material.h"

class FVertexShader;
class FPixelShader;
class UZulVertexShader;
class UZulPixelShader;

// One pass's render state: twelve bytes, 0 keeping the renderer's setting.
struct FZulRenderState {
  BYTE StateByte0;      // not read natively
  BYTE ZWrite;          // 1 on, other non-zero values off
  BYTE DepthFunction;
  BYTE AlphaFunction;   // 8 switches the alpha test off
  BYTE AlphaRef;
  BYTE BlendEquation;   // EZulBlendEquation
  BYTE AlphaBlend;      // 1 on, other non-zero values off; 5, 7 and 8 apply only when set
  BYTE SrcBlend;        // EZulBlendFunction
  BYTE DstBlend;
  BYTE StateByte9;      // not read natively
  BYTE ColorWriteMask;  // 1 alpha, 2 colour, 3 both, 4 neither
  BYTE Switch11;        // 1 on, other non-zero values off
};
static_assert(sizeof(FZulRenderState) == 12, "twelve state bytes");

// A constant the renderer computes into a shader register: Kind 0 writes
// nothing, 1 to 3 write Value, higher codes engine values.
struct FZulShaderVariable {
  INT VariableTag;  // not read natively
  BYTE Register;
  BYTE Kind;
  BYTE VariableByte1;
  BYTE VariableByte2;
  FPlane Value;
};
struct FZulVertexShaderVariable : FZulShaderVariable {};
struct FZulPixelShaderVariable : FZulShaderVariable {};

// A constant written into register Register after the pass's variables: the
// components of ComponentMask (bit 0 X .. bit 3 W) of Value.
struct FZulShaderRegister {
  INT ComponentMask;
  INT Register;
  INT RegisterTag;  // not read natively
  FPlane Value;
};

// Per-pass lists of a shader material.
struct FZulShaderRegisterArray {
  TArray<FZulShaderRegister> Registers;
};
struct FZulTextureList {
  TArray<UMaterial*> Textures;
};
struct FZulVertexShaderByteCode {
  TArray<BYTE> Code;
};

class UZulShader : public UObject {
  DECLARE_CLASS(UZulShader, UObject, 0, "Engine")

public:
  static constexpr DWORD bShaderFlag1 = 0x80000000u;
  static constexpr DWORD bShaderFlag2 = 0x40000000u;
  // Projections respect the alpha mask (alpha testing).
  static constexpr DWORD bAlphaTestMask = 0x20000000u;
  // The mask lies in the texture's first channel.
  static constexpr DWORD bAlphaMaskFirstChannel = 0x10000000u;

  INT NumPasses;
  TArrayNoInit<FZulRenderState> RenderStates;
  TArrayNoInit<UZulVertexShader*> VertexShaders;
  TArrayNoInit<UZulPixelShader*> PixelShaders;
  DWORD AlphaMaskFlags;
  INT AlphaMaskPass;
  INT AlphaMaskSlot;
  INT AlphaMaskCoordinate;
  BYTE RequiredUVStreams;  // bit n: the shader reads UV stream n
  // What the shader draws: 1 static meshes, 2 skeletal meshes, 3 terrain,
  // 4 projector passes, 5 sprites and lines, 6 fluid textures, 7 decoration
  // layers, 8 BSP surfaces.
  BYTE GeometryType;
  BYTE ShaderByte1;
  BYTE ShaderByte2;

  virtual ~UZulShader() { ConditionalDestroy(); }
};

class UZulVertexShader : public UObject {
  DECLARE_CLASS(UZulVertexShader, UObject, 0, "Engine")

public:
  FStringNoInit ShaderName;
  TArrayNoInit<FZulVertexShaderVariable> Variables;
  TArrayNoInit<BYTE> ShaderData;  // not read natively
  INT NumLightVariants;
  // One owned instance per light count 0 .. NumLightVariants (native pointers
  // at the host's size).
  TArrayNoInit<FVertexShader*> Instances;
  TArrayNoInit<FZulVertexShaderByteCode> ByteCode;
  TArrayNoInit<FZulVertexShaderByteCode> ExtraByteCode;

  virtual ~UZulVertexShader() { ConditionalDestroy(); }
  void PostLoad() override;
  void Destroy() override;
  // Editing only raises the instances' revisions.
  void PostEditChange() override { UpdateShaderInstances(); }

  // Makes the instances anew, then empties both byte-code arrays.
  void CreateShaderInstances();
  void DestroyShaderInstances();
  void UpdateShaderInstances();
  // The instance for NumLights lights (the last one for more), or null.
  FVertexShader* GetVertexShader(INT NumLights);
};

class UZulPixelShader : public UObject {
  DECLARE_CLASS(UZulPixelShader, UObject, 0, "Engine")

public:
  FStringNoInit ShaderName;
  TArrayNoInit<FZulPixelShaderVariable> Variables;
  // One code per texture stage (its length is the pass's slot count): 4, a
  // texture the device supplies (the slot is not drawn); 8 and 9, the slots
  // projectors fill with the projected material and its mask.
  TArrayNoInit<BYTE> StageSources;
  FPixelShader* Instance;  // owned
  TArrayNoInit<BYTE> ShaderData;
  TArrayNoInit<BYTE> ExtraShaderData;

  virtual ~UZulPixelShader() { ConditionalDestroy(); }
  // Makes the instance, then empties the two byte arrays after it.
  void PostLoad() override;
  void Destroy() override;
  void PostEditChange() override { UpdateShaderInstances(); }

  void CreateShaderInstances();
  void DestroyShaderInstances();
  void UpdateShaderInstances();
};

class UZulShaderMaterial : public URenderedMaterial {
  DECLARE_CLASS(UZulShaderMaterial, URenderedMaterial, 0, "Engine")

public:
  static constexpr DWORD bNeverSort = 0x80000000u;
  static constexpr DWORD bAlwaysSort = 0x40000000u;
  // Passed to the renderer's material state.
  static constexpr DWORD bMaterialFlag3 = 0x20000000u;
  static constexpr DWORD bMaterialFlag4 = 0x10000000u;
  static constexpr DWORD bMaterialFlag5 = 0x08000000u;

  UZulShader* Shader;
  TArrayNoInit<FZulShaderRegisterArray> VertexShaderRegisters;
  TArrayNoInit<FZulShaderRegisterArray> PixelShaderRegisters;
  TArrayNoInit<FZulTextureList> Textures;
  BYTE MaterialByte1;  // not read natively
  // Overrides of every pass's render state bytes 1 to 8 (0 keeps the
  // state's); AlphaRefOverride applies only with AlphaFunctionOverride.
  BYTE ZWriteOverride;
  BYTE DepthFunctionOverride;
  BYTE AlphaFunctionOverride;
  BYTE AlphaRefOverride;
  BYTE BlendEquationOverride;
  BYTE AlphaBlendOverride;
  BYTE SrcBlendOverride;
  BYTE DstBlendOverride;
  BYTE MaterialByte2;
  BYTE MaterialByte3;
  BYTE Switch11Override;
  DWORD ShaderMaterialFlags;
  FColor ShaderColor;

  virtual ~UZulShaderMaterial() { ConditionalDestroy(); }
  // Brings the per-pass arrays to the shader's pass count.
  void PostLoad() override;
  INT MaterialUSize() override;
  INT MaterialVSize() override;
  INT RequiresSorting() override;
  BYTE RequiredUVStreams() override;

  // The width and height of the slot material of the largest area (the first
  // of equal ones); 0 and 0 without one. Either pointer may be null.
  void MaterialSize(INT* U, INT* V) const;
  // Changes nothing for a pass or slot outside the lists.
  void SetTexture(INT Pass, INT Slot, UMaterial* M);
  void SetTextureAll(UMaterial* M);
};

// A plain list of materials for editing tools.
class UZulEditTexture : public UObject {
  DECLARE_CLASS(UZulEditTexture, UObject, 0, "Engine")

public:
  TArrayNoInit<UMaterial*> Materials;

  virtual ~UZulEditTexture() { ConditionalDestroy(); }
};
