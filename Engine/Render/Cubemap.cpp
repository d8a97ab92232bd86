/*
 * Keeps a cubemap's own description and its render-side answers in step with its faces. The object
 * copies format, size and clamps from face 0 after loading and after an edit, while the interface
 * asks face 0 afresh at each query. Changes travel through the bRenderDataChanged flag, set on the
 * cubemap or on a face and turned into a higher revision when GetRevision is next called.
 */
#include "Engine/Render/Cubemap.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UCubemap)

BEGIN_SCRIPT_LAYOUT(UCubemap)
  SCRIPT_FIXED_ARRAY(Faces, 0)
  SCRIPT_NATIVE(CubemapInterface)
END_SCRIPT_LAYOUT(UCubemap)

UCubemap::UCubemap() {
  // As for the texture's own interface, the default object gets none.
  CubemapInterface = RenderInterface ? new FStaticCubemap(this) : nullptr;
}

void UCubemap::PostLoad() {
  UTexture::PostLoad();
  UpdateFormatAndSize();
}

void UCubemap::Destroy() {
  // The cleared pointer makes GetRenderInterface answer null from here on, and a repeated Destroy
  // deletes nothing twice.
  delete CubemapInterface;
  CubemapInterface = nullptr;
  UTexture::Destroy();
}

void UCubemap::PostEditChange() {
  UObject::PostEditChange();
  TextureFlags |= bRenderDataChanged;
  UpdateFormatAndSize();
}

void UCubemap::RemoveMips() {
  for (UTexture* Face : Faces)
    if (Face)
      Face->RemoveMips();
  TextureFlags |= bRenderDataChanged;
}

void UCubemap::UpdateFormatAndSize() {
  UTexture* Face = Faces[0];
  Format = Face ? Face->Format : 0;
  UBits = Face ? Face->UBits : 0;
  VBits = Face ? Face->VBits : 0;
  USize = Face ? Face->USize : 0;
  VSize = Face ? Face->VSize : 0;
  UClamp = Face ? Face->UClamp : 0;
  VClamp = Face ? Face->VClamp : 0;
}

FStaticTexture* FStaticCubemap::Reference() {
  return Cubemap && Cubemap->Faces[0] ? Cubemap->Faces[0]->RenderInterface : nullptr;
}

INT FStaticCubemap::GetRevision() {
  if (Cubemap) {
    // Reading uses the flag up: with the cubemap and two different faces marked, this call runs
    // IncRevision three times and the next call not at all.
    auto RaiseFor = [this](UTexture* T) {
      if (T && (T->TextureFlags & UTexture::bRenderDataChanged)) {
        IncRevision();
        T->TextureFlags &= ~UTexture::bRenderDataChanged;
      }
    };
    RaiseFor(Cubemap);
    for (UTexture* Face : Cubemap->Faces)
      RaiseFor(Face);
  }
  return Revision;
}

// Without face 0 or its interface, the answers describe a 4 by 4 RGBA8 texture with one mip, so
// callers need no null check.
INT FStaticCubemap::GetWidth() { return Reference() ? Reference()->GetWidth() : 4; }
INT FStaticCubemap::GetHeight() { return Reference() ? Reference()->GetHeight() : 4; }
INT FStaticCubemap::GetFirstMip() { return Reference() ? Reference()->GetFirstMip() : 0; }
INT FStaticCubemap::GetNumMips() { return Reference() ? Reference()->GetNumMips() : 1; }
ETextureFormat FStaticCubemap::GetFormat() { return Reference() ? Reference()->GetFormat() : TEXF_RGBA8; }
INT FStaticCubemap::GetUClamp() { return Reference() ? Reference()->GetUClamp() : 0; }
INT FStaticCubemap::GetVClamp() { return Reference() ? Reference()->GetVClamp() : 0; }

FTexture* FStaticCubemap::GetFace(INT Face) {
  if (!Cubemap || Face < 0 || Face >= 6 || !Cubemap->Faces[Face])
    return nullptr;
  return Cubemap->Faces[Face]->RenderInterface;
}
