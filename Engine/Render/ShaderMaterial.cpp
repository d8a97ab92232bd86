/*
 * Runs the load, edit and teardown steps of shaders and the size, sorting and texture-slot logic
 * of the materials that use them. Loading a shader builds its render-side instances from the
 * loaded fields, and editing it afterwards keeps those instances and only raises their revisions.
 * A material takes its pass count from its shader at load, so later code can index its texture and
 * register lists by pass. Size and sorting are worked out afresh from the slots and render states
 * at each query, with nothing cached.
 */
#include "Engine/Render/ShaderMaterial.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/RenderResource.h"

IMPLEMENT_CLASS(UZulShader)
IMPLEMENT_CLASS(UZulVertexShader)
IMPLEMENT_CLASS(UZulPixelShader)
IMPLEMENT_CLASS(UZulShaderMaterial)
IMPLEMENT_CLASS(UZulEditTexture)

BEGIN_SCRIPT_STRUCT(FZulRenderState, "ZulRenderState")
  SCRIPT_PROPERTY(StateByte0, 0)
  SCRIPT_PROPERTY(ZWrite, 0)
  SCRIPT_PROPERTY(DepthFunction, 0)
  SCRIPT_PROPERTY(AlphaFunction, 0)
  SCRIPT_PROPERTY(AlphaRef, 0)
  SCRIPT_PROPERTY(BlendEquation, 0)
  SCRIPT_PROPERTY(AlphaBlend, 0)
  SCRIPT_PROPERTY(SrcBlend, 0)
  SCRIPT_PROPERTY(DstBlend, 0)
  SCRIPT_PROPERTY(StateByte9, 0)
  SCRIPT_PROPERTY(ColorWriteMask, 0)
  SCRIPT_PROPERTY(Switch11, 0)
END_SCRIPT_STRUCT(FZulRenderState)
SCRIPT_STRUCT_HOME(FZulRenderState, UZulShader)

#define ZUL_SHADER_VARIABLE_MEMBERS      \
  SCRIPT_PROPERTY(VariableTag, 0)        \
  SCRIPT_PROPERTY(Register, 0)           \
  SCRIPT_PROPERTY(Kind, 0)               \
  SCRIPT_PROPERTY(VariableByte1, 0)      \
  SCRIPT_PROPERTY(VariableByte2, 0)      \
  SCRIPT_PROPERTY(Value, 0)
BEGIN_SCRIPT_STRUCT(FZulVertexShaderVariable, "ZulVertexShaderVariable")
  ZUL_SHADER_VARIABLE_MEMBERS
END_SCRIPT_STRUCT(FZulVertexShaderVariable)
SCRIPT_STRUCT_HOME(FZulVertexShaderVariable, UZulVertexShader)
BEGIN_SCRIPT_STRUCT(FZulPixelShaderVariable, "ZulPixelShaderVariable")
  ZUL_SHADER_VARIABLE_MEMBERS
END_SCRIPT_STRUCT(FZulPixelShaderVariable)
SCRIPT_STRUCT_HOME(FZulPixelShaderVariable, UZulPixelShader)
#undef ZUL_SHADER_VARIABLE_MEMBERS

BEGIN_SCRIPT_STRUCT(FZulVertexShaderByteCode, "ZulVertexShaderByteCode")
  SCRIPT_PROPERTY(Code, 0)
END_SCRIPT_STRUCT(FZulVertexShaderByteCode)
SCRIPT_STRUCT_HOME(FZulVertexShaderByteCode, UZulVertexShader)

BEGIN_SCRIPT_STRUCT(FZulShaderRegister, "ZulShaderRegister")
  SCRIPT_PROPERTY(ComponentMask, 0)
  SCRIPT_PROPERTY(Register, 0)
  SCRIPT_PROPERTY(RegisterTag, 0)
  SCRIPT_PROPERTY(Value, 0)
END_SCRIPT_STRUCT(FZulShaderRegister)
SCRIPT_STRUCT_HOME(FZulShaderRegister, UZulShaderMaterial)
BEGIN_SCRIPT_STRUCT(FZulShaderRegisterArray, "ZulShaderRegisterArray")
  SCRIPT_PROPERTY(Registers, 0)
END_SCRIPT_STRUCT(FZulShaderRegisterArray)
SCRIPT_STRUCT_HOME(FZulShaderRegisterArray, UZulShaderMaterial)
BEGIN_SCRIPT_STRUCT(FZulTextureList, "ZulTextureList")
  SCRIPT_PROPERTY(Textures, 0)
END_SCRIPT_STRUCT(FZulTextureList)
SCRIPT_STRUCT_HOME(FZulTextureList, UZulShaderMaterial)

BEGIN_SCRIPT_LAYOUT(UZulShader)
  SCRIPT_PROPERTY(NumPasses, 0)
  SCRIPT_PROPERTY(RenderStates, 0)
  SCRIPT_PROPERTY(VertexShaders, 0)
  SCRIPT_PROPERTY(PixelShaders, 0)
  SCRIPT_BOOL(AlphaMaskFlags, ShaderFlag1, UZulShader::bShaderFlag1, 0)
  SCRIPT_BOOL(AlphaMaskFlags, ShaderFlag2, UZulShader::bShaderFlag2, 0)
  SCRIPT_BOOL(AlphaMaskFlags, AlphaTestMask, UZulShader::bAlphaTestMask, 0)
  SCRIPT_BOOL(AlphaMaskFlags, AlphaMaskFirstChannel, UZulShader::bAlphaMaskFirstChannel, 0)
  SCRIPT_PROPERTY(AlphaMaskPass, 0)
  SCRIPT_PROPERTY(AlphaMaskSlot, 0)
  SCRIPT_PROPERTY(AlphaMaskCoordinate, 0)
  SCRIPT_PROPERTY(RequiredUVStreams, 0)
  SCRIPT_PROPERTY(GeometryType, 0)
  SCRIPT_PROPERTY(ShaderByte1, 0)
  SCRIPT_PROPERTY(ShaderByte2, 0)
END_SCRIPT_LAYOUT(UZulShader)

BEGIN_SCRIPT_LAYOUT(UZulVertexShader)
  SCRIPT_PROPERTY(ShaderName, 0)
  SCRIPT_PROPERTY(Variables, 0)
  SCRIPT_PROPERTY(ShaderData, 0)
  SCRIPT_PROPERTY(NumLightVariants, 0)
  SCRIPT_NATIVE(Instances)
  SCRIPT_PROPERTY(ByteCode, 0)
  SCRIPT_PROPERTY(ExtraByteCode, 0)
END_SCRIPT_LAYOUT(UZulVertexShader)

BEGIN_SCRIPT_LAYOUT(UZulPixelShader)
  SCRIPT_PROPERTY(ShaderName, 0)
  SCRIPT_PROPERTY(Variables, 0)
  SCRIPT_PROPERTY(StageSources, 0)
  SCRIPT_NATIVE(Instance)
  SCRIPT_PROPERTY(ShaderData, 0)
  SCRIPT_PROPERTY(ExtraShaderData, 0)
END_SCRIPT_LAYOUT(UZulPixelShader)

BEGIN_SCRIPT_LAYOUT(UZulShaderMaterial)
  SCRIPT_PROPERTY(Shader, 0)
  SCRIPT_PROPERTY(VertexShaderRegisters, 0)
  SCRIPT_PROPERTY(PixelShaderRegisters, 0)
  SCRIPT_PROPERTY(Textures, 0)
  SCRIPT_PROPERTY(MaterialByte1, 0)
  SCRIPT_PROPERTY(ZWriteOverride, 0)
  SCRIPT_PROPERTY(DepthFunctionOverride, 0)
  SCRIPT_PROPERTY(AlphaFunctionOverride, 0)
  SCRIPT_PROPERTY(AlphaRefOverride, 0)
  SCRIPT_PROPERTY(BlendEquationOverride, 0)
  SCRIPT_PROPERTY(AlphaBlendOverride, 0)
  SCRIPT_PROPERTY(SrcBlendOverride, 0)
  SCRIPT_PROPERTY(DstBlendOverride, 0)
  SCRIPT_PROPERTY(MaterialByte2, 0)
  SCRIPT_PROPERTY(MaterialByte3, 0)
  SCRIPT_PROPERTY(Switch11Override, 0)
  SCRIPT_BOOL(ShaderMaterialFlags, NeverSort, UZulShaderMaterial::bNeverSort, 0)
  SCRIPT_BOOL(ShaderMaterialFlags, AlwaysSort, UZulShaderMaterial::bAlwaysSort, 0)
  SCRIPT_BOOL(ShaderMaterialFlags, MaterialFlag3, UZulShaderMaterial::bMaterialFlag3, 0)
  SCRIPT_BOOL(ShaderMaterialFlags, MaterialFlag4, UZulShaderMaterial::bMaterialFlag4, 0)
  SCRIPT_BOOL(ShaderMaterialFlags, MaterialFlag5, UZulShaderMaterial::bMaterialFlag5, 0)
  SCRIPT_PROPERTY(ShaderColor, 0)
END_SCRIPT_LAYOUT(UZulShaderMaterial)

BEGIN_SCRIPT_LAYOUT(UZulEditTexture)
  SCRIPT_PROPERTY(Materials, 0)
END_SCRIPT_LAYOUT(UZulEditTexture)

// Vertex shaders.

void UZulVertexShader::PostLoad() {
  // The base step comes first; the instances are then counted from the loaded NumLightVariants.
  UObject::PostLoad();
  CreateShaderInstances();
}

// The instances were given a pointer to this shader, so they go before the base class tears the
// object down.
void UZulVertexShader::Destroy() {
  DestroyShaderInstances();
  UObject::Destroy();
}

void UZulVertexShader::CreateShaderInstances() {
  // Clears out any earlier set, so a repeated call neither leaks instances nor appends a second
  // set behind the first.
  DestroyShaderInstances();
  // The bound is inclusive because index 0 serves the case without lights: NumLightVariants 3
  // makes four instances, 0 makes one, and a negative count makes none.
  for (INT i = 0; i <= NumLightVariants; i++)
    Instances.AddItem(new FVertexShader(this, i));
  UpdateShaderInstances();
  // The set-up is chosen by name; the code is not kept.
  ByteCode.Empty();
  ExtraByteCode.Empty();
}

// Emptying the array after the deletes leaves no dangling pointers, so a second call does nothing
// and GetVertexShader then returns null.
void UZulVertexShader::DestroyShaderInstances() {
  for (INT i = 0; i < Instances.Num(); i++)
    delete Instances(i);
  Instances.Empty();
}

// The instances stay where they are, so a pointer obtained from GetVertexShader outlives this
// call, though not CreateShaderInstances.
void UZulVertexShader::UpdateShaderInstances() {
  for (INT i = 0; i < Instances.Num(); i++)
    Instances(i)->IncRevision();
}

FVertexShader* UZulVertexShader::GetVertexShader(INT NumLights) {
  // With no instances the upper bound of the clamp below would be -1, so the empty case has to
  // leave first.
  if (!Instances.Num())
    return nullptr;
  // The light count is itself the index. With four instances, 2 lights pick index 2, 6 lights pick
  // index 3, and a negative count picks index 0.
  return Instances(Clamp(NumLights, 0, Instances.Num() - 1));
}

// Pixel shaders.

void UZulPixelShader::PostLoad() {
  UObject::PostLoad();
  // The data arrays are emptied here and not in CreateShaderInstances, unlike in the vertex
  // shader; calling that method alone leaves them filled.
  CreateShaderInstances();
  ShaderData.Empty();
  ExtraShaderData.Empty();
}

void UZulPixelShader::Destroy() {
  DestroyShaderInstances();
  UObject::Destroy();
}

// A pixel shader has a single instance, whatever the number of lights; the old one is deleted
// before the pointer is overwritten.
void UZulPixelShader::CreateShaderInstances() {
  DestroyShaderInstances();
  Instance = new FPixelShader(this);
  UpdateShaderInstances();
}

void UZulPixelShader::DestroyShaderInstances() {
  delete Instance;
  // Deleting null is harmless, and resetting the pointer keeps a second call from deleting the
  // same instance twice.
  Instance = nullptr;
}

void UZulPixelShader::UpdateShaderInstances() {
  // An edit can arrive while there is no instance, for example after DestroyShaderInstances.
  if (Instance)
    Instance->IncRevision();
}

// Shader materials.

namespace {

// Brings Array to exactly Num entries: zero-filled ones appended, surplus
// ones removed from the end.
template <class T>
void ResizePasses(TArray<T>& Array, INT Num) {
  // With 3 passes, an array of 2 gains one entry and an array of 5 loses the two from index 3 on;
  // entries that stay keep their contents.
  if (Array.Num() < Num)
    Array.AddZeroed(Num - Array.Num());
  else if (Array.Num() > Num)
    Array.Remove(Num, Array.Num() - Num);
}

}  // namespace

void UZulShaderMaterial::PostLoad() {
  URenderedMaterial::PostLoad();
  // Without a shader there is no pass count to match, so the lists stay as loaded.
  if (!Shader)
    return;
  // A negative pass count is treated as 0, which empties the three lists.
  const INT NumPasses = Max(Shader->NumPasses, 0);
  // Only the outer list is sized. A pass appended here has no texture slots, so SetTexture ignores
  // it until its slot list is filled.
  ResizePasses(Textures, NumPasses);
  ResizePasses(VertexShaderRegisters, NumPasses);
  ResizePasses(PixelShaderRegisters, NumPasses);
}

// Width and height are taken together from one winning material, never mixed from two.
void UZulShaderMaterial::MaterialSize(INT* U, INT* V) const {
  INT BestU = 0, BestV = 0, BestArea = 0;
  for (INT Pass = 0; Pass < Textures.Num(); Pass++) {
    const TArray<UMaterial*>& Slots = Textures(Pass).Textures;
    for (INT Slot = 0; Slot < Slots.Num(); Slot++) {
      UMaterial* M = Slots(Slot);
      if (!M)
        continue;
      const INT SizeU = M->MaterialUSize(), SizeV = M->MaterialVSize();
      const INT Area = SizeU * SizeV;
      // The strict comparison against a starting area of 0 keeps the earlier of equal areas and
      // passes over materials without a size. A 256x256 slot (65536) beats a 512x64 one (32768),
      // so the width reported is 256 although 512 is wider.
      if (Area > BestArea) {
        BestArea = Area;
        BestU = SizeU;
        BestV = SizeV;
      }
    }
  }
  if (U)
    *U = BestU;
  if (V)
    *V = BestV;
}

INT UZulShaderMaterial::MaterialUSize() {
  INT U = 0;
  MaterialSize(&U, nullptr);
  return U;
}

INT UZulShaderMaterial::MaterialVSize() {
  INT V = 0;
  MaterialSize(nullptr, &V);
  return V;
}

// The flags outrank the blend settings, and bAlwaysSort is tested last, so it wins when both flags
// are set.
INT UZulShaderMaterial::RequiresSorting() {
  INT Sort = 0;
  if (!(ShaderMaterialFlags & bNeverSort)) {
    // An override of 1 sorts whatever the passes say. Any other non-zero override turns blending
    // off and so skips the passes; only 0 lets them decide, where one blending pass is enough.
    if (AlphaBlendOverride == 1) {
      Sort = 1;
    } else if (AlphaBlendOverride == 0 && Shader) {
      for (INT i = 0; i < Shader->RenderStates.Num() && !Sort; i++)
        Sort = Shader->RenderStates(i).AlphaBlend == 1;
    }
  }
  if (ShaderMaterialFlags & bAlwaysSort)
    Sort = 1;
  return Sort;
}

// The answer comes from the shader alone; the materials in the slots are not asked for their
// streams.
BYTE UZulShaderMaterial::RequiredUVStreams() { return Shader ? Shader->RequiredUVStreams : 0; }

void UZulShaderMaterial::SetTexture(INT Pass, INT Slot, UMaterial* M) {
  if (Pass < 0 || Pass >= Textures.Num())
    return;
  TArray<UMaterial*>& Slots = Textures(Pass).Textures;
  if (Slot < 0 || Slot >= Slots.Num())
    return;
  // A null M clears the slot, which MaterialSize then skips.
  Slots(Slot) = M;
}

// Fills the slots that exist and adds none, so a pass with an empty slot list stays empty.
void UZulShaderMaterial::SetTextureAll(UMaterial* M) {
  for (INT Pass = 0; Pass < Textures.Num(); Pass++) {
    TArray<UMaterial*>& Slots = Textures(Pass).Textures;
    for (INT Slot = 0; Slot < Slots.Num(); Slot++)
      Slots(Slot) = M;
  }
}
