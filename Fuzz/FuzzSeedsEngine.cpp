// Seeds of the engine package target: fonts, levels and a skeletal mesh made in
// memory and written by the engine's own saver, static meshes from the kit's
// writer at several licensee versions, sound ones and damaged ones; and of the
// model target: BSP models with light maps, written field by field.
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
#include "Engine/Render/LightMap.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/Texture.h"
#include "Fuzz/FuzzSeedsParts.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/EngineFixtures/DrawnSkeletalMesh.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/EngineFixtures/ModelData.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/StaticMeshData.h"
#include "Tools/ScriptKit/TerrainData.h"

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

}  // namespace

void SavedSeed(FTestMemoryFileManager& Disc, const char* Name, const std::function<void(UObject*)>& Fill,
               const char* Target) {
  UPackage* Package = UObject::CreatePackage(nullptr, *FString::Printf("Seed_%s", Name));
  Fill(Package);
  if (!SavePackage(Package, nullptr, RF_Standalone, SeedFile)) {
    fprintf(stderr, "FuzzSeeds: the engine seed %s does not save\n", Name);
    exit(1);
  }
  WriteSeed(Target, Name, Disc.GetFile(SeedFile));
  for (FObjectIterator It; It; ++It)
    if (It->IsIn(Package))
      It->ClearFlags(RF_Standalone);
  Package->Rename(*FString::Printf("Seed_%s_Saved", Name));
  UObject::ResetLoaders(nullptr, 0, 1);
  UObject::CollectGarbage(RF_Native);
}

namespace {

// The sample disc's two rooms with one light map of 8 x 4 texels on node 0's
// surface (a light bitmap of two rows) on a page whose stored texels are 4 x 2
// RGBA8 in 128 bytes (more than those texels and the GX device's tiles hold).
void LitRooms(UModel* Model) {
  FModelBuilder::TwoRooms().Build(Model);
  FLightMap* Map = ::new (Model->LightMaps) FLightMap();
  Map->iTexture = 0;
  Map->iSurf = Model->Nodes(0).iSurf;
  Map->iZone = 1;
  Map->OffsetX = 16;
  Map->OffsetY = 32;
  Map->SizeX = 8;
  Map->SizeY = 4;
  FLightBitmap* Bitmap = ::new (Map->Bitmaps) FLightBitmap();
  Bitmap->Bits.AddItem(0x5A);
  Bitmap->Bits.AddItem(0xC3);
  Bitmap->Rows = 2;
  Bitmap->RowStride = 1;
  Bitmap->MaxX = 7;
  Bitmap->MaxY = 1;
  Model->Nodes(0).iLightMap = 0;
  FLightMapTexture* Page = ::new (Model->LightMapTextures) FLightMapTexture();
  Page->LightMaps.AddItem(0);
  for (INT i = 0; i < 128; i++)
    Page->StaticTexture.Data.AddItem(BYTE(i * 7));
  Page->StaticTexture.Format = TEXF_RGBA8;
  Page->StaticTexture.Width = 4;
  Page->StaticTexture.Height = 2;
}

// The model seeds: the lit rooms as they are, and with the values the
// loader's light-map bounds, the surface-less node and the stored page's copy
// were mended for (most are refused at load).
void ModelSeeds() {
  struct FModelSeed {
    const char* Name;
    void (*Change)(UModel&);
  };
  const FModelSeed Seeds[] = {
      {"rooms-lit", [](UModel&) {}},
      {"node-without-surface", [](UModel& M) { M.Nodes(1).iSurf = INDEX_NONE; }},
      {"portal-node-without-surface", [](UModel& M) {
         for (INT i = 0; i < M.Nodes.Num(); i++)
           if (M.Surfs(M.Nodes(i).iSurf).PolyFlags & PF_Portal) {
             M.Nodes(i).iSurf = INDEX_NONE;
             break;
           }
       }},
      {"light-map-whole-page", [](UModel& M) {
         FLightMap& Map = M.LightMaps(0);
         Map.OffsetX = Map.OffsetY = 0, Map.SizeX = Map.SizeY = 512;
       }},
      {"light-map-huge", [](UModel& M) { M.LightMaps(0).SizeX = M.LightMaps(0).SizeY = 0x10000; }},
      {"light-map-negative-size", [](UModel& M) { M.LightMaps(0).SizeY = -4; }},
      {"light-map-offset-past-page", [](UModel& M) { M.LightMaps(0).OffsetX = 510; }},
      {"light-bitmap-rows-past-bits", [](UModel& M) { M.LightMaps(0).Bitmaps(0).Rows = 3; }},
      {"light-bitmap-huge-stride", [](UModel& M) { M.LightMaps(0).Bitmaps(0).RowStride = 0x40000000; }},
      {"light-bitmap-negative-stride", [](UModel& M) { M.LightMaps(0).Bitmaps(0).RowStride = -1; }},
      {"page-texels-past-size", [](UModel& M) { M.LightMapTextures(0).StaticTexture.Height = 1; }},
      {"page-texels-short", [](UModel& M) { M.LightMapTextures(0).StaticTexture.Height = 512; }},
  };
  for (const FModelSeed& Seed : Seeds) {
    UModel* Model = MakeIn<UModel>(UObject::CreatePackage(nullptr, "Seed_Model"), Seed.Name);
    LitRooms(Model);
    Seed.Change(*Model);
    const std::vector<BYTE> File = ModelPackageFile(*Model, PACKAGE_FILE_VERSION_LICENSEE);
    WriteSeed("ModelFuzz", Seed.Name, std::string(File.begin(), File.end()));
    Model->ClearFlags(RF_Standalone);
    UObject::CollectGarbage(RF_Native);
  }
}

// A static mesh of one quad at licensee version Ver, in the kit writer's form
// of that version (legacy streams and tails, old collision records, packed
// streams, byte normals, 16-bit UV sets, raw triangles).
std::string StaticMeshSeed(INT Ver) {
  FStaticMeshDesc M;
  M.Box[3] = M.Box[4] = 100.f;
  M.Sections.push_back({0, 0, 0, 3, 2, 2});
  M.Positions = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  M.Normals.assign(4, {0, 0, 1});
  M.Colors.assign(4, {10, 20, 30, 40});
  M.SecondColors = M.Colors;
  M.UVSets.push_back({{{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}, 0});
  M.Indices = {0, 1, 2, 0, 2, 3};
  M.OldCollisionTriangles = M.OldCollisionNodes = 1;
  FKDOPNodeDesc Leaf;
  Leaf.Max[0] = Leaf.Max[1] = 100.f;
  Leaf.bIsLeaf = 1;
  Leaf.A = 2;
  M.Tree.Nodes = {Leaf};
  M.Tree.Triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  M.Tangents.assign(4, {1, 0, 0});
  M.Binormals.assign(4, {0, 1, 0});
  M.PackedNormals.assign(4, 511u << 22);
  M.PackedTangents.assign(4, 1023u);
  M.PackedBinormals.assign(4, 1023u << 11);
  M.ByteNormals.assign(4, {0, 0, 64});
  FStaticMeshRawTriangleDesc T;
  T.NumUVs = 1;
  T.UVs.assign(6, 0.5f);
  M.RawTriangles = {T};
  if (Ver >= 29)
    M.PackedUVSets.push_back({{{-32767, -32767}, {32767, -32767}, {32767, 32767}, {-32767, 32767}}, 0,
                              1.f / 65535.f, 0.5f});
  FPackageBuilder P(Ver);
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef Class = P.Import("Core", "Class", Engine, "StaticMesh");
  const FPackageRef Mesh = P.Export(Class, FPackageRef(), FPackageRef(), "Mesh0", 0x00070004 | 0x00080000);
  const std::vector<BYTE> File = WritePackageWithStaticMeshes(P, {{Mesh, M}});
  return std::string(File.begin(), File.end());
}

// A 9 x 9 terrain of two layers (an I8 map) over four sectors at licensee
// version Ver, with legacy arrays and vertex colours, inverted.
std::string TerrainSeed(INT Ver) {
  FTerrainPackageDesc Desc;
  Desc.Heights = [](INT X, INT Y) { return _WORD(30000 + X * 300 + Y * 7); };
  Desc.LayerAlphas = {[](INT, INT) { return BYTE(255); }, [](INT X, INT Y) { return BYTE(X * 30 + Y); }};
  Desc.OldVertices = 2;
  Desc.OldNormalPairs = 1;
  Desc.bInverted = true;
  Desc.VertexColors.assign(81, {200, 100, 50, 255});
  const std::vector<BYTE> File = WriteTerrainPackage(Ver, Desc);
  return std::string(File.begin(), File.end());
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
  SceneEngineSeeds(Disc);
  SavedSeed(Disc, "level-entry-no-actor", [](UObject* P) { LevelPackage(P, false); });
  SavedSeed(Disc, "level-info-no-actor", [](UObject* P) { LevelPackage(P, true); });
  SavedSeed(Disc, "skeletal-mesh-drawn", [](UObject* P) { MakeDrawnSkeletalMesh(P)->SetFlags(RF_Standalone); });
  ModelSeeds();
  for (INT Ver : {1, 8, 14, 36, 41})
    WriteSeed("EnginePackageFuzz", "static-mesh-" + std::to_string(Ver), StaticMeshSeed(Ver));
  for (INT Ver : {1, 41})
    WriteSeed("EnginePackageFuzz", "terrain-" + std::to_string(Ver), TerrainSeed(Ver));
  GPackageSearch.Paths = nullptr;
  GFileManager = SavedFiles;
}
