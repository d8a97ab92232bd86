/*
 * Registers the material classes with their script-visible fields and implements how materials
 * refer to one another. A material can lead to a fallback, and a modifier also to the material it
 * wraps; CheckCircularReferences walks both kinds of link, while CheckFallback follows fallbacks
 * alone, steered by the bUseFallback bit that ClearFallbacks resets. The rest copies a render-side
 * texture's description into a proxy, marks packages changed after edits and tells which final
 * blends need sorting.
 */
#include "Engine/Render/Material.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/BuiltInShaders.h"

IMPLEMENT_CLASS(UMaterial)
IMPLEMENT_CLASS(URenderedMaterial)
IMPLEMENT_CLASS(UBitmapMaterial)
IMPLEMENT_CLASS(UProxyBitmapMaterial)
IMPLEMENT_CLASS(UTexCoordMaterial)
IMPLEMENT_CLASS(UModifier)
IMPLEMENT_CLASS(UColorModifier)
IMPLEMENT_CLASS(UFinalBlend)

BEGIN_SCRIPT_LAYOUT(UMaterial)
  SCRIPT_PROPERTY(FallbackMaterial, 0)
  SCRIPT_PROPERTY(MaterialTag, 0)
  SCRIPT_BOOL(MaterialFlags, UseFallback, UMaterial::bUseFallback, 0)
  SCRIPT_BOOL(MaterialFlags, Validated, UMaterial::bValidated, 0)
  SCRIPT_PROPERTY(MaterialSortKey, 0)
  SCRIPT_PROPERTY(SurfaceType, 0)
END_SCRIPT_LAYOUT(UMaterial)
SCRIPT_LAYOUT_EMPTY(URenderedMaterial)
BEGIN_SCRIPT_LAYOUT(UBitmapMaterial)
  SCRIPT_PROPERTY(Format, 0)
  SCRIPT_PROPERTY(UClampMode, 0)
  SCRIPT_PROPERTY(VClampMode, 0)
  SCRIPT_PROPERTY(BitmapByte1, 0)
  SCRIPT_PROPERTY(BitmapByte2, 0)
  SCRIPT_PROPERTY(BitmapByte3, 0)
  SCRIPT_PROPERTY(UBits, 0)
  SCRIPT_PROPERTY(VBits, 0)
  SCRIPT_PROPERTY(USize, 0)
  SCRIPT_PROPERTY(VSize, 0)
  SCRIPT_PROPERTY(UClamp, 0)
  SCRIPT_PROPERTY(VClamp, 0)
  SCRIPT_PROPERTY(LowDetailStartingMip, 0)
  SCRIPT_BOOL(BitmapFlags, BitmapFlag1, UBitmapMaterial::bBitmapFlag1, 0)
  SCRIPT_BOOL(BitmapFlags, BitmapFlag2, UBitmapMaterial::bBitmapFlag2, 0)
  SCRIPT_BOOL(BitmapFlags, KeepMipsResident, UBitmapMaterial::bKeepMipsResident, 0)
END_SCRIPT_LAYOUT(UBitmapMaterial)
BEGIN_SCRIPT_LAYOUT(UProxyBitmapMaterial)
  SCRIPT_NATIVE(TextureInterface)
END_SCRIPT_LAYOUT(UProxyBitmapMaterial)
BEGIN_SCRIPT_LAYOUT(UTexCoordMaterial)
  SCRIPT_PROPERTY(Texture, 0)
  SCRIPT_PROPERTY(CoordinateGeneration, 0)
END_SCRIPT_LAYOUT(UTexCoordMaterial)
BEGIN_SCRIPT_LAYOUT(UModifier)
  SCRIPT_PROPERTY(Material, 0)
END_SCRIPT_LAYOUT(UModifier)
BEGIN_SCRIPT_LAYOUT(UColorModifier)
  SCRIPT_PROPERTY(Color, 0)
  SCRIPT_BOOL(ColorFlags, RenderTwoSided, UColorModifier::bRenderTwoSided, 0)
  SCRIPT_BOOL(ColorFlags, AlphaBlend, UColorModifier::bAlphaBlend, 0)
END_SCRIPT_LAYOUT(UColorModifier)
BEGIN_SCRIPT_LAYOUT(UFinalBlend)
  SCRIPT_BOOL(FinalBlendFlags, ZWrite, UFinalBlend::bZWrite, 0)
  SCRIPT_BOOL(FinalBlendFlags, ZTest, UFinalBlend::bZTest, 0)
  SCRIPT_BOOL(FinalBlendFlags, AlphaTest, UFinalBlend::bAlphaTest, 0)
  SCRIPT_BOOL(FinalBlendFlags, TwoSided, UFinalBlend::bTwoSided, 0)
  SCRIPT_BOOL(FinalBlendFlags, FinalBlendFlag5, UFinalBlend::bFinalBlendFlag5, 0)
  SCRIPT_PROPERTY(FinalBlendTag, 0)
  SCRIPT_PROPERTY(AlphaRef, 0)
  SCRIPT_PROPERTY(FrameBufferBlending, 0)
  SCRIPT_PROPERTY(BlendEquation, 0)
  SCRIPT_PROPERTY(SrcBlend, 0)
  SCRIPT_PROPERTY(DstBlend, 0)
END_SCRIPT_LAYOUT(UFinalBlend)

const TCHAR* GetTextureFormatDesc(INT Format) {
  // Indexed by the format code, so the order must follow the codes: RGBA8 stands at 5, the value
  // of TEXF_RGBA8.
  static const TCHAR* const Names[16] = {"P8",  "RGBA7", "RGB16", "DXT1",      "RGB8", "RGBA8", "?",     "DXT3",
                                         "DXT5", "L8",    "G16",   "RRRGGGBBB", "A8",   "AL8",   "DXT1A", "TPL_NATIVE"};
  return Format >= 0 && Format < 16 ? Names[Format] : "?";
}

// History holds the path walked so far, not all materials seen, so one reached by two separate
// branches is no circle. If A falls back to B and B to A, the path is A, B when A turns up again,
// and the answer is 0.
INT UMaterial::CheckCircularReferences(TArray<UMaterial*>& History) {
  if (History.FindItemIndex(this) != INDEX_NONE)
    return 0;
  if (!FallbackMaterial)
    return 1;
  // Deeper calls that succeed take their own entries off again, so this index is still right at
  // the removal below. After a failure the entries stay in History, so a caller should not reuse
  // it as an empty list.
  const INT Own = History.AddItem(this);
  if (!FallbackMaterial->CheckCircularReferences(History))
    return 0;
  History.Remove(Own);
  return 1;
}

UMaterial* UMaterial::CheckFallback() {
  // Both the pointer and the bit are needed; the walk ends at the first material lacking either.
  // It relies on the chain having no circle, which CheckCircularReferences can test beforehand.
  if (FallbackMaterial && (MaterialFlags & bUseFallback))
    return FallbackMaterial->CheckFallback();
  return this;
}

void UMaterial::ClearFallbacks() {
  // The FallbackMaterial pointers stay, so CheckFallback answers the material itself until
  // bUseFallback is set again.
  for (TObjectIterator<UMaterial> It; It; ++It)
    It->MaterialFlags &= ~(bUseFallback | bValidated);
}

UMaterial* UMaterial::DefaultMaterial() { return FBuiltInShaders::GetStaticMesh_DefaultMaterial(); }

void UProxyBitmapMaterial::SetTextureInterface(FBaseTexture* T) {
  TextureInterface = T;
  // A null T detaches the texture, but the format and sizes copied earlier remain.
  if (!T)
    return;
  Format = (BYTE)T->GetFormat();
  UClampMode = (BYTE)T->GetUClamp();
  VClampMode = (BYTE)T->GetVClamp();
  // These are copies taken now; if the texture changes size or format later, this method must be
  // called again.
  USize = UClamp = T->GetWidth();
  VSize = VClamp = T->GetHeight();
  // The logarithm is rounded up, so a width of 256 gives 8 and a width of 300 gives 9.
  UBits = (BYTE)appCeilLogTwo((DWORD)UClamp);
  VBits = (BYTE)appCeilLogTwo((DWORD)VClamp);
}

INT UModifier::CheckCircularReferences(TArray<UMaterial*>& History) {
  // The base call checks this modifier against the path and follows its fallback. On success it
  // leaves History as it found it, so the modifier has to add itself again before the wrapped
  // material is walked. A modifier that wraps itself is caught there: the inner call finds it in
  // History and returns 0.
  if (!UMaterial::CheckCircularReferences(History))
    return 0;
  const INT Own = History.AddItem(this);
  if (Material && !Material->CheckCircularReferences(History))
    return 0;
  History.Remove(Own);
  return 1;
}

void UModifier::MarkPackageModified() {
  UObject* Outermost = this;
  while (Outermost->GetOuter())
    Outermost = Outermost->GetOuter();
  // An object whose outermost owner is not a package is left unmarked.
  if (Outermost->IsA(UPackage::StaticClass()))
    Outermost->Modify();
}

void UModifier::PostEditChange() {
  UObject::PostEditChange();
  MarkPackageModified();
}

INT UFinalBlend::RequiresSorting() {
  // Codes 1 to 6 and 9 sort; overwrite, invisible and unchanged do not. The wrapped material is
  // not asked, unlike in UModifier, so an overwrite blend around a translucent one answers 0.
  return (FrameBufferBlending >= FB_Modulate && FrameBufferBlending <= FB_Brighten) || FrameBufferBlending == FB_Custom;
}

void UFinalBlend::PostEditChange() {
  UObject::PostEditChange();
  MarkPackageModified();
}
