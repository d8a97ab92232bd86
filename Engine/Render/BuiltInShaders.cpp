/*
 * Builds the renderer's built-in materials on demand and hands them out through getters. A getter
 * goes through GetEntry, which follows the entry's slot to a static pointer and, when either is
 * null, runs LoadBuiltInShaders to make all the missing objects at once, not just the one asked
 * for. The static pointers own no lifetime: clearing one is enough to have its object rebuilt at
 * the next request. Request counts and the sets of loaded and missing shader paths are kept apart
 * from the objects, so rebuilding does not reset them.
 */
#include "Engine/Render/BuiltInShaders.h"

#include <new>
#include <set>
#include <string>

#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Render/RenderUtil.h"

FBuiltInShaders GBuiltInShaders;

namespace {

// The static pointers the built objects live in.
#define ZUL_BUILTIN_POINTER(Getter, Pointer, Path) UZulShaderMaterial* Pointer = nullptr;
ZUL_BUILTIN_SHADER_MATERIALS(ZUL_BUILTIN_POINTER)
#undef ZUL_BUILTIN_POINTER
UFinalBlend* FinalBlendMaterial = nullptr;
UProxyBitmapMaterial* OpaqueWhiteProxyBitmapMaterial = nullptr;
UProxyBitmapMaterial* OpaqueGreyProxyBitmapMaterial = nullptr;

struct FShaderMaterialEntry {
  UZulShaderMaterial** Pointer;
  const TCHAR* Path;
  const TCHAR* Getter;
};
// The rows expand from the same list as the EEntry enum, so row i describes entry i and the two
// cannot drift apart.
const FShaderMaterialEntry GShaderMaterialEntries[FBuiltInShaders::NumShaderMaterials] = {
#define ZUL_BUILTIN_TABLE(Getter, Pointer, Path) {&Pointer, Path, #Getter},
    ZUL_BUILTIN_SHADER_MATERIALS(ZUL_BUILTIN_TABLE)
#undef ZUL_BUILTIN_TABLE
};

// Built at the first LoadBuiltInShaders in static storage and never
// destroyed: a device that cached one is gone before the exit handlers run,
// so a destructor would flush it from freed memory.
FSolidColorTexture* MakeLastingTexture(void* Storage, FColor Colour) { return ::new (Storage) FSolidColorTexture(Colour); }
FSolidColorTexture* ProxyOpaqueWhiteTexture() {
  alignas(FSolidColorTexture) static BYTE Storage[sizeof(FSolidColorTexture)];
  // The function-local static runs the placement new once, so proxies remade later wrap this same
  // texture.
  static FSolidColorTexture* Texture = MakeLastingTexture(Storage, FColor(255, 255, 255, 255));
  return Texture;
}
FSolidColorTexture* ProxyOpaqueGreyTexture() {
  alignas(FSolidColorTexture) static BYTE Storage[sizeof(FSolidColorTexture)];
  static FSolidColorTexture* Texture = MakeLastingTexture(Storage, FColor(127, 127, 127, 255));
  return Texture;
}

// Paths already reported missing in this run (host memory: it outlives the
// engine's allocator).
std::set<std::string>& MissingShaders() {
  static std::set<std::string> Missing;
  return Missing;
}
// Paths that loaded at least once in this run.
std::set<std::string>& LoadedShaders() {
  static std::set<std::string> Loaded;
  return Loaded;
}
// Calls of each entry's getter in this run.
INT GTimesAsked[FBuiltInShaders::BS_Count] = {};

}  // namespace

FBuiltInShaders::FBuiltInShaders() {
  for (UObject**& Entry : Entries)
    Entry = nullptr;
}

const TCHAR* FBuiltInShaders::GetShaderPath(INT Entry) {
  return Entry >= 0 && Entry < NumShaderMaterials ? GShaderMaterialEntries[Entry].Path : nullptr;
}

const TCHAR* FBuiltInShaders::GetEntryName(INT Entry) {
  if (Entry >= 0 && Entry < NumShaderMaterials)
    return GShaderMaterialEntries[Entry].Getter;
  // Must follow the enum order after the shader materials: BS_OpaqueGrey is NumShaderMaterials +
  // 2, so it reads index 2.
  static const TCHAR* const Others[] = {"FinalBlend", "OpaqueWhiteTexture", "OpaqueGreyTexture"};
  return Entry >= NumShaderMaterials && Entry < BS_Count ? Others[Entry - NumShaderMaterials] : nullptr;
}

INT FBuiltInShaders::TimesAsked(INT Entry) { return Entry >= 0 && Entry < BS_Count ? GTimesAsked[Entry] : 0; }
INT FBuiltInShaders::NumShadersLoaded() { return INT(LoadedShaders().size()); }
INT FBuiltInShaders::NumShadersMissing() { return INT(MissingShaders().size()); }

// Entry is not range-checked here, unlike in the public queries, so callers must pass an EEntry
// value below BS_Count.
UObject* FBuiltInShaders::GetEntry(INT Entry) {
  GTimesAsked[Entry]++;
  UObject** Pointer = GBuiltInShaders.Entries[Entry];
  // Two levels can be null: the slot before the first build, and the pointer behind it once the
  // object has been cleared.
  if (Pointer && *Pointer)
    return *Pointer;
  LoadBuiltInShaders();
  Pointer = GBuiltInShaders.Entries[Entry];
  return Pointer ? *Pointer : nullptr;
}

#define ZUL_BUILTIN_GETTER(Getter, Pointer, Path) \
  UZulShaderMaterial* FBuiltInShaders::Get##Getter() { return (UZulShaderMaterial*)GetEntry(BS_##Pointer); }
ZUL_BUILTIN_SHADER_MATERIALS(ZUL_BUILTIN_GETTER)
#undef ZUL_BUILTIN_GETTER

UFinalBlend* FBuiltInShaders::GetFinalBlend() {
  UFinalBlend* Blend = (UFinalBlend*)GetEntry(BS_FinalBlend);
  if (Blend) {
    // Nothing a caller changed for its draw reaches the next caller.
    Blend->FinalBlendFlags |= UFinalBlend::bZWrite | UFinalBlend::bZTest | UFinalBlend::bTwoSided;
    Blend->FinalBlendFlags &= ~(UFinalBlend::bAlphaTest | UFinalBlend::bFinalBlendFlag5);
    Blend->FrameBufferBlending = FB_Overwrite;
  }
  return Blend;
}

UProxyBitmapMaterial* FBuiltInShaders::GetOpaqueWhiteTexture() {
  return (UProxyBitmapMaterial*)GetEntry(BS_OpaqueWhite);
}

UProxyBitmapMaterial* FBuiltInShaders::GetOpaqueGreyTexture() {
  return (UProxyBitmapMaterial*)GetEntry(BS_OpaqueGrey);
}

void FBuiltInShaders::LoadBuiltInShaders() {
  for (INT i = 0; i < NumShaderMaterials; i++) {
    // A reference to the static pointer itself, because MakeBuiltIn registers the address it is
    // given; a local copy would leave the static one unset.
    UZulShaderMaterial*& Pointer = *GShaderMaterialEntries[i].Pointer;
    if (Pointer)
      continue;
    UZulShaderMaterial* M = MakeBuiltIn(Pointer);
    // For the path "BSP.BSP_Zone" this gives "t_zulshader.BSP.BSP_Zone".
    const FString Path = FString::Printf("%s.%s", ZUL_BUILTIN_SHADER_PACKAGE, GShaderMaterialEntries[i].Path);
    InitDefaultZulShaderMaterial(M, *Path, nullptr);
    // The slot keeps the pointer's address, not the object, so it stays valid across rebuilds.
    // Reading it as UObject** relies on UObject lying at the start of the object.
    GBuiltInShaders.Entries[i] = (UObject**)&Pointer;
  }
  // No blend state is set here, since GetFinalBlend sets it on each call.
  if (!FinalBlendMaterial) {
    MakeBuiltIn(FinalBlendMaterial);
    GBuiltInShaders.Entries[BS_FinalBlend] = (UObject**)&FinalBlendMaterial;
  }
  struct FProxy {
    UProxyBitmapMaterial** Pointer;
    FSolidColorTexture* Texture;
    INT Entry;
  };
  for (const FProxy& Proxy : {FProxy{&OpaqueWhiteProxyBitmapMaterial, ProxyOpaqueWhiteTexture(), BS_OpaqueWhite},
                              FProxy{&OpaqueGreyProxyBitmapMaterial, ProxyOpaqueGreyTexture(), BS_OpaqueGrey}}) {
    if (*Proxy.Pointer)
      continue;
    if (UProxyBitmapMaterial* M = MakeBuiltIn(*Proxy.Pointer))
      M->SetTextureInterface(Proxy.Texture);
    GBuiltInShaders.Entries[Proxy.Entry] = (UObject**)Proxy.Pointer;
  }
}

void FBuiltInShaders::InitDefaultZulShaderMaterial(UZulShaderMaterial* M, const TCHAR* Path, const TCHAR*) {
  if (!M || !Path)
    return;
  // A null result covers both a failed load and an object of another class.
  UZulShader* Shader = Cast<UZulShader>(UObject::StaticLoadObject(UZulShader::StaticClass(), nullptr, Path, nullptr,
                                                                  LOAD_Carried0002, nullptr));
  if (!Shader) {
    // The renderer refuses a material without shader: said once per path.
    if (MissingShaders().insert(Path).second) {
      GWarn->Logf(NAME_Warning, "Built-in shader %s not found: its material draws nothing", Path);
    }
    // The material itself stays in its static pointer, so the getter returns it non-null and the
    // load is not tried again until that pointer is cleared.
    return;
  }
  // A path that failed earlier and loads now stays in the missing set too, so it counts in both
  // totals.
  LoadedShaders().insert(Path);
  // With 0 passes each array still gets one entry, but the loop below does not run and that
  // entry's texture list stays empty.
  const INT NumPasses = Max(Shader->NumPasses, 1);
  M->Shader = Shader;
  M->VertexShaderRegisters.AddZeroed(NumPasses);
  M->PixelShaderRegisters.AddZeroed(NumPasses);
  const INT FirstPass = M->Textures.AddZeroed(NumPasses);
  for (INT Pass = 0; Pass < Shader->NumPasses; Pass++) {
    // A pass beyond the PixelShaders array, or with a null shader, gets one slot; a pixel shader
    // with 3 stage sources gets 3.
    UZulPixelShader* Pixel = Pass < Shader->PixelShaders.Num() ? Shader->PixelShaders(Pass) : nullptr;
    const INT Slots = Pixel ? Max(Pixel->StageSources.Num(), 1) : 1;
    // This reference holds only while M->Textures does not grow, which is why all passes are added
    // before the loop.
    TArray<UMaterial*>& List = M->Textures(FirstPass + Pass).Textures;
    for (INT Slot = 0; Slot < Slots; Slot++)
      List.AddItem(nullptr);
  }
}
