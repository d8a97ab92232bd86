// Seeds of the engine package target: fonts, levels and a skeletal mesh made in
// memory and written by the engine's own saver, sound ones and damaged ones.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderStandIns.h"
#include "Engine/Render/Texture.h"
#include "Fuzz/FuzzSeedsParts.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/EngineFixtures/DrawnSkeletalMesh.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

const char* const SeedFile = "../Maps/Seed.zulmap";

template <class T>
T* MakeIn(UObject* Outer, const char* Name) {
  return (T*)UObject::StaticConstructObject(T::StaticClass(), Outer, FName(Name), RF_Public | RF_Standalone);
}

UTexture* TplTexture(UObject* Outer, const char* Name, INT Width, INT Height, DWORD Format) {
  return MakeTplTexture(Outer, FName(Name), RF_Public | RF_Standalone, Width, Height, Format, FColor(192, 192, 192, 192));
}

// A font whose glyph 'A' lies on its page and whose 'B' and 'C' each have a
// texture of their own, drawn through the cache texture (index 0). With
// bDamaged, 'C''s own texture is the cache texture itself.
void FontPackage(UObject* Package, bool bDamaged) {
  UTexture* Cache = TplTexture(Package, "cache", 32, 16, GX_TF_RGB5A3);
  Cache->BitmapFlags |= UBitmapMaterial::bKeepMipsResident;
  UFont* Font = MakeIn<UFont>(Package, "CachedFont");
  Font->Textures.AddItem(Cache);
  Font->Textures.AddItem(TplTexture(Package, "GlyphB", 8, 8, GX_TF_RGB5A3));
  Font->Textures.AddItem(TplTexture(Package, "GlyphC", 8, 12, GX_TF_RGB5A3));
  Font->Characters.AddZeroed(3);
  Font->Characters(0).GlyphWidth = Font->Characters(0).GlyphHeight = 8;
  for (INT i = 1; i < 3; i++) {
    FFontCharacter& C = Font->Characters(i);
    C.GlyphWidth = 8;
    C.GlyphHeight = i == 1 ? 8 : 12;
    C.TextureIndex = 0;
    C.SourceTextureIndex = BYTE(bDamaged && i == 2 ? 0 : i);
    C.bUsesCache = 1;
    C.Font = Font;
  }
  Font->bIsRemapped = 1;
  Font->CharRemap.Set('A', 0);
  Font->CharRemap.Set('B', 1);
  Font->CharRemap.Set('C', 2);
}

// A level whose actor list is the level info, an actor, an empty entry, and
// one entry of another kind (the model): in place 3 or, with bInfoPlace, in
// the level info's place.
void LevelPackage(UObject* Package, bool bInfoPlace) {
  ULevel* Level = MakeIn<ULevel>(Package, "MyLevel");
  ALevelInfo* Info = MakeIn<ALevelInfo>(Package, "LevelInfo0");
  AActor* Actor = MakeIn<AActor>(Package, "Actor0");
  UModel* Model = MakeIn<UModel>(Package, "Model0");
  Level->Model = Model;
  for (AActor* Entry : {(AActor*)Info, Actor, (AActor*)nullptr, reinterpret_cast<AActor*>(Model)})
    Level->Actors.AddItem(Entry);
  if (bInfoPlace) {
    Level->Actors(0) = reinterpret_cast<AActor*>(Model);
    Level->Actors(3) = Info;
  }
  Level->URL.Map = FString("Seed");
  Level->URL.bValid = 1;
}

// The package Fill makes, saved by the engine's saver, as seed Name; its
// objects are let go afterwards.
void SavedSeed(FTestMemoryFileManager& Disc, const char* Name, const std::function<void(UObject*)>& Fill) {
  UPackage* Package = UObject::CreatePackage(nullptr, *FString::Printf("Seed_%s", Name));
  Fill(Package);
  if (!SavePackage(Package, nullptr, RF_Standalone, SeedFile)) {
    fprintf(stderr, "FuzzSeeds: the engine seed %s does not save\n", Name);
    exit(1);
  }
  WriteSeed("EnginePackageFuzz", Name, Disc.GetFile(SeedFile));
  for (FObjectIterator It; It; ++It)
    if (It->IsIn(Package))
      It->ClearFlags(RF_Standalone);
  Package->Rename(*FString::Printf("Seed_%s_Saved", Name));
  UObject::ResetLoaders(nullptr, 0, 1);
  UObject::CollectGarbage(RF_Native);
}

}  // namespace

void EngineSeeds() {
  FTestMemoryFileManager Disc;
  FFileManager* const SavedFiles = GFileManager;
  GFileManager = &Disc;
  GIsScriptable = 1;
  TArray<FString> Paths;
  Paths.AddItem(FString("../System/*.u"));
  Paths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &Paths;
  FString Error;
  if (!StartEngineClasses(&Error) || !UObject::LoadPackage(nullptr, "Core", 0) ||
      !UObject::LoadPackage(nullptr, "Engine", 0)) {
    fprintf(stderr, "FuzzSeeds: the engine's classes do not start: %s\n", *Error);
    exit(1);
  }
  SavedSeed(Disc, "font-cached", [](UObject* P) { FontPackage(P, false); });
  SavedSeed(Disc, "font-glyph-is-the-cache", [](UObject* P) { FontPackage(P, true); });
  SavedSeed(Disc, "level-entry-no-actor", [](UObject* P) { LevelPackage(P, false); });
  SavedSeed(Disc, "level-info-no-actor", [](UObject* P) { LevelPackage(P, true); });
  SavedSeed(Disc, "skeletal-mesh-drawn", [](UObject* P) { MakeDrawnSkeletalMesh(P)->SetFlags(RF_Standalone); });
  GPackageSearch.Paths = nullptr;
  GFileManager = SavedFiles;
}
