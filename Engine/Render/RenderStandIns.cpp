#include "Engine/Render/RenderStandIns.h"

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"

IMPLEMENT_CLASS(UMaterial)
SCRIPT_LAYOUT_EMPTY(UMaterial)
IMPLEMENT_CLASS(UBitmapMaterial)
BEGIN_SCRIPT_LAYOUT(UBitmapMaterial)
  SCRIPT_PROPERTY(USize, 0)
  SCRIPT_PROPERTY(VSize, 0)
END_SCRIPT_LAYOUT(UBitmapMaterial)
IMPLEMENT_CLASS(UTexture)
BEGIN_SCRIPT_LAYOUT(UTexture)
  SCRIPT_NATIVE(TextureFlags)
END_SCRIPT_LAYOUT(UTexture)
IMPLEMENT_CLASS(UFinalBlend)
BEGIN_SCRIPT_LAYOUT(UFinalBlend)
  SCRIPT_PROPERTY(Material, 0)
  SCRIPT_NATIVE(AlphaRef)
END_SCRIPT_LAYOUT(UFinalBlend)
IMPLEMENT_CLASS(UZulShaderMaterial)
BEGIN_SCRIPT_LAYOUT(UZulShaderMaterial)
  SCRIPT_NATIVE(Texture)
END_SCRIPT_LAYOUT(UZulShaderMaterial)

namespace {

template <class T>
T* MakeBuiltIn(T*& Slot, const TCHAR* Name) {
  if (!Slot) {
    Slot = (T*)UObject::StaticConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0,
                                              nullptr, GError, nullptr);
    Slot->AddToRoot();
  }
  return Slot;
}

UZulShaderMaterial* GScreenEffectMaterial = nullptr;
UFinalBlend* GBuiltInFinalBlend = nullptr;

}  // namespace

UZulShaderMaterial* FBuiltInShaders::GetScreenEffect_BasicMaterial() {
  return MakeBuiltIn(GScreenEffectMaterial, "ScreenEffectBasicMaterial");
}

UFinalBlend* FBuiltInShaders::GetFinalBlend() { return MakeBuiltIn(GBuiltInFinalBlend, "BuiltInFinalBlend"); }

FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor),
      Revision(InActor ? InActor->RenderRevision - 1 : 0),
      BoundingBox(0),
      LeafBox(0),
      AmbientColor(0, 0, 0, 0),
      ZoneAmbientColor(0.f, 0.f, 0.f) {
  Update();
}

void FDynamicActor::Update() {
  if (!Actor)
    return;
  // The actor's cylinder box at its location; the renderer's own bounds of
  // meshes and brushes replace it.
  const FVector E(Actor->CollisionRadius + 1.f, Actor->CollisionRadius + 1.f, Actor->CollisionHeight + 1.f);
  BoundingBox = FBox(Actor->Location - E, Actor->Location + E);
}

