#include "Tools/ScriptPackages/OutdoorMap.h"

#include <cmath>
#include <functional>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/DecorationList.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"
#include "Engine/World/StaticMeshActor.h"
#include "Engine/World/TerrainInfo.h"
#include "Engine/World/WireManager.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptKit/TerrainData.h"
#include "Tools/ScriptKit/TextureData.h"
#include "Tools/ScriptPackages/TexturePackage.h"
#include "Tools/ScriptPackages/WorldPackage.h"

namespace {

constexpr DWORD OutdoorObjectFlags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
constexpr INT OutdoorPoints = 33;

// Grid heights: 32767 (the actor's height) but for a round hill 7 points
// wide at (24, 24), 1600 high (400 units) at its top.
_WORD OutdoorHeight(INT X, INT Y) {
  const FLOAT R2 = FLOAT((X - 24) * (X - 24) + (Y - 24) * (Y - 24));
  return R2 < 49.f ? _WORD(32767 + appRound(1600.f * (1.f - R2 / 49.f))) : _WORD(32767);
}

// The rock's disc: radius 5 points round (16, 10).
BYTE OutdoorRockCover(INT X, INT Y) { return (X - 16) * (X - 16) + (Y - 10) * (Y - 10) <= 25 ? 255 : 0; }

// Grass decorations stand in a patch ahead and right of the player's place,
// pebbles in one ahead and left.
BYTE OutdoorGrassDensity(INT X, INT Y) { return X >= 1 && X <= 10 && Y >= 18 && Y <= 27 ? 255 : 0; }
BYTE OutdoorPebbleDensity(INT X, INT Y) { return X >= 1 && X <= 9 && Y >= 9 && Y <= 13 ? 255 : 0; }

// Width x Height texels, each Texel(X, Y).
FRgbaImage PaintedImage(INT Width, INT Height, const std::function<FColor(INT X, INT Y)>& Texel) {
  FRgbaImage Image;
  for (INT Y = 0; Y < Height; Y++)
    for (INT X = 0; X < Width; X++) {
      const FColor C = Texel(X, Y);
      Image.insert(Image.end(), {C.R, C.G, C.B, C.A});
    }
  return Image;
}

// Yellow-green blades two texels wide with see-through gaps between them,
// every other one shorter: the grass decorations' texture (the decoration
// shader doubles its colour).
FColor BladeTexel(INT X, INT Y) {
  const bool bBlade = X % 4 < 2 && Y >= (X % 8 < 4 ? 0 : 5);
  return bBlade ? FColor(90, 128, 12, 255) : FColor(0, 0, 0, 0);
}

UTexture* OutdoorTexture(const char* Name) {
  return Cast<UTexture>(
      UObject::StaticFindObject(UTexture::StaticClass(), nullptr, *FString::Printf("DiscOutdoor.%s", Name)));
}

}  // namespace

UPackage* MakeOutdoorPackage(FString* Error) {
  DeclareNativeClassChainProperties(UTexture::StaticClass());
  UPackage* Package = UObject::CreatePackage(nullptr, "DiscOutdoor");
  const struct {
    const char* Name;
    FTextureDesc Desc;
  } Textures[] = {
      {"Heights", TerrainHeightTexture(TEXF_G16, OutdoorPoints, OutdoorPoints, OutdoorHeight)},
      {"Grass", TplTexture(TplImage(64, 64, GX_TF_RGB565,
                                    CheckerImage(64, 64, 8, FColor(70, 150, 50), FColor(50, 120, 35)), true))},
      {"Rock", TplTexture(TplImage(64, 64, GX_TF_RGB565,
                                   CheckerImage(64, 64, 16, FColor(150, 160, 190), FColor(110, 120, 150)), true))},
      {"GrassCover", TerrainAlphaTexture(GX_TF_I8, OutdoorPoints, OutdoorPoints, [](INT, INT) { return BYTE(255); })},
      {"RockCover", TerrainAlphaTexture(GX_TF_I8, OutdoorPoints, OutdoorPoints, OutdoorRockCover)},
      {"GrassDensity", TerrainAlphaTexture(GX_TF_I8, OutdoorPoints, OutdoorPoints, OutdoorGrassDensity)},
      {"PebbleDensity", TerrainAlphaTexture(GX_TF_I8, OutdoorPoints, OutdoorPoints, OutdoorPebbleDensity)},
      {"Blade", TplTexture(TplImage(16, 16, GX_TF_RGB5A3, PaintedImage(16, 16, BladeTexel)))},
      {"Pebble", TplTexture(TplImage(8, 8, GX_TF_RGB565, CheckerImage(8, 8, 2, FColor(120, 118, 112), FColor(104, 102, 96))))},
      {"Stone", TplTexture(TplImage(16, 16, GX_TF_RGB565, CheckerImage(16, 16, 4, FColor(210, 120, 50), FColor(180, 96, 40))))},
      {"Wood", TplTexture(TplImage(8, 8, GX_TF_RGB565, CheckerImage(8, 8, 2, FColor(120, 76, 36), FColor(96, 60, 28))))},
      {"Snow", TplTexture(TplImage(32, 32, GX_TF_RGB565, CheckerImage(32, 32, 8, FColor(160, 110, 210), FColor(200, 170, 235))))},
      {"Ripples", TplTexture(TplImage(32, 32, GX_TF_RGB565, CheckerImage(32, 32, 8, FColor(230, 200, 0), FColor(60, 40, 0))))},
      {"Cable", TplTexture(TplImage(8, 8, GX_TF_RGB565, CheckerImage(8, 8, 4, FColor(24, 24, 28), FColor(24, 24, 28))))},
  };
  for (const auto& T : Textures)
    if (!MakeTextureObject(Package, T.Name, T.Desc)) {
      *Error = FString::Printf("DiscOutdoor: cannot make %s", T.Name);
      return nullptr;
    }
  return Package;
}

bool WriteOutdoorPackage(const TCHAR* Filename, FString* Error) {
  UPackage* Package = MakeOutdoorPackage(Error);
  if (!Package)
    return false;
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    *Error = FString::Printf("DiscOutdoor: cannot save %s", Filename);
    return false;
  }
  return true;
}

FModelBuilder OutdoorRoom() {
  FModelBuilder Builder;
  Builder.AddRoom(FBox(FVector(-512.f, -2048.f, -768.f), FVector(3072.f, 2048.f, kOutdoorCeiling)), 1);
  // The sky room, apart from the first.
  Builder.AddRoom(FBox(FVector(4096.f, -2048.f, -1024.f), FVector(7680.f, 2048.f, 1536.f)), 2);
  // Unseen steps from the player's place down to the terrain's near edge
  // along +X: the soldier starts on the top one, its eyes at the origin, and
  // walks down them onto the grass, each step lower than the last by less
  // than a walking pawn steps down.
  for (INT k = 0; k < kOutdoorSteps; k++) {
    const FLOAT X0 = k == 0 ? -100.f : 25.f * k, X1 = k == kOutdoorSteps - 1 ? 276.f : 25.f * (k + 1);
    Builder.AddSolid(FBox(FVector(X0, -60.f, -768.f), FVector(X1, 60.f, kOutdoorStartFloor - kOutdoorStepDrop * k)), 1,
                     PF_Invisible);
  }
  return Builder;
}

bool AddOutdoorTerrain(UPackage* Map, FString* Error) {
  DeclareNativeClassChainProperties(AZoneInfo::StaticClass());
  DeclareNativeClassChainProperties(ATerrainInfo::StaticClass());
  DeclareNativeClassChainProperties(UTerrainSector::StaticClass());
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  UTexture* Heights = OutdoorTexture("Heights");
  UTexture* Paint[2][2] = {{OutdoorTexture("Grass"), OutdoorTexture("GrassCover")},
                           {OutdoorTexture("Rock"), OutdoorTexture("RockCover")}};
  if (!Level || !Level->Model || !Heights || !Paint[0][0] || !Paint[0][1] || !Paint[1][0] || !Paint[1][1]) {
    *Error = "outdoor map: its level or the texture package DiscOutdoor is not in memory";
    return false;
  }
  AZoneInfo* Zone =
      (AZoneInfo*)UObject::StaticConstructObject(AZoneInfo::StaticClass(), Map, FName("ZoneInfo0"), OutdoorObjectFlags);
  ATerrainInfo* Terrain = (ATerrainInfo*)UObject::StaticConstructObject(ATerrainInfo::StaticClass(), Map,
                                                                        FName("TerrainInfo0"), OutdoorObjectFlags);
  if (!Zone || !Terrain) {
    *Error = "outdoor map: cannot make its zone info and terrain";
    return false;
  }
  for (AActor* Actor : {(AActor*)Zone, (AActor*)Terrain}) {
    Actor->LevelInfo = Level->GetLevelInfo();
    Actor->XLevel = Level;
    Level->Actors.AddItem(Actor);
  }
  Zone->ZoneFlags |= AZoneInfo::bTerrainZone;
  Level->Model->Zones[1].ZoneActor = Zone;

  Terrain->Location = FVector(1300.f, 0.f, -400.f);
  Terrain->SectorSize = 16;
  Terrain->TerrainScale = FVector(64.f, 64.f, 64.f);
  Terrain->HeightmapTexture = Heights;
  // Full sunlight and ambient light: the layers show their own colours.
  Terrain->SunlightColor = FPlane(1.f, 1.f, 1.f, 1.f);
  Terrain->AmbientColor = FPlane(1.f, 1.f, 1.f, 1.f);
  for (INT k = 0; k < 2; k++) {
    Terrain->Layers[k].Texture = Paint[k][0];
    Terrain->Layers[k].AlphaMap = Paint[k][1];
    // One texture repeat every 4 quads.
    Terrain->Layers[k].UScale = Terrain->Layers[k].VScale = 4.f;
  }
  Terrain->SetupSectors();
  Terrain->CalcCoords();
  for (INT Y = 14; Y <= 17; Y++)
    for (INT X = 6; X <= 8; X++) Terrain->SetQuadVisibilityBitmap(X, Y, 0);
  // The sectors' boxes from the heights (no render device here: no passes).
  for (INT i = 0; i < Terrain->Sectors.Num(); i++) Terrain->Sectors(i)->GenerateTriangles();
  // Generation needs a colour a point; it drops them once weighed.
  for (INT i = 0; i < OutdoorPoints * OutdoorPoints; i++) Terrain->VertexColors.AddItem(FColor(255, 255, 255, 255));
  return true;
}

namespace {

// An actor of Class named Name in Map's level at Location, drawn at its own
// size; null when it cannot be made.
template <class T>
T* PlaceOutdoor(UPackage* Map, ULevel* Level, const char* Name, const FVector& Location) {
  T* Actor = (T*)UObject::StaticConstructObject(T::StaticClass(), Map, FName(Name), OutdoorObjectFlags);
  if (!Actor)
    return nullptr;
  Actor->Location = Location;
  Actor->DrawScale = 1.f;
  Actor->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Actor->LevelInfo = Level->GetLevelInfo();
  Actor->XLevel = Level;
  Level->Actors.AddItem(Actor);
  return Actor;
}

// A static mesh actor of Class drawing DiscWorld's Mesh.
template <class T>
T* PlaceMesh(UPackage* Map, ULevel* Level, const char* Name, const FVector& Location, const char* Mesh) {
  T* Actor = PlaceOutdoor<T>(Map, Level, Name, Location);
  if (Actor) {
    Actor->DrawType = 8;
    Actor->StaticMesh = WorldStandIn(Mesh);
    // Opaque under the zones' white ambient light.
    Actor->AmbientLightAlpha = 255;
  }
  return Actor;
}

// A hidden marker that collides with nothing.
ADecoration* PlaceMarker(UPackage* Map, ULevel* Level, const char* Name, const FVector& Location) {
  ADecoration* Marker = PlaceOutdoor<ADecoration>(Map, Level, Name, Location);
  if (Marker) {
    Marker->DrawType = 0;
    Marker->ActorFlags |= AActor::bHidden;
    Marker->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers);
    Marker->ActorFlags3 &= ~(AActor::bStopsLineTraces | AActor::bStopsBoxTraces);
  }
  return Marker;
}

// A decoration layer of every copy it places: DecoMesh on Density, 1 + 0.2 to
// 0.5 times its size, upright and of the neutral colour.
FDecorationLayer DecoLayer(const char* Mesh, UTexture* Density, INT Tries, INT Seed, INT ShaderType) {
  FDecorationLayer L;
  appMemzero(&L, sizeof(L));
  L.bEnabled = 1;
  L.DensityTexture = Density;
  L.DecoMesh = WorldStandIn(Mesh);
  L.CullScaleRange = FRangeVector(FRange(1.5f, 1.5f), FRange(1.5f, 1.5f), FRange(1.5f, 1.5f));
  L.DensityRange.Min = L.DensityRange.Max = 1.f;
  L.TriesPerQuad = Tries;
  L.RandomSeed = Seed;
  L.SectorOrder = 1;
  L.bNeutralColor = 1;
  L.ShaderType = ShaderType;
  L.SizeRange.Min = 0.2f;
  L.SizeRange.Max = 0.5f;
  return L;
}

}  // namespace

bool AddOutdoorDressing(UPackage* Map, FString* Error) {
  for (UClass* Class : {ADecoration::StaticClass(), AStaticMeshActor::StaticClass(), AUtilityPole::StaticClass(),
                        AWireManager::StaticClass(), AZulFluidSurface::StaticClass(),
                        AParallaxSkyZoneInfo::StaticClass(), ADecorationList::StaticClass(), AVolume::StaticClass()})
    DeclareNativeClassChainProperties(Class);
  ULevel* Level = Cast<ULevel>(UObject::StaticFindObject(ULevel::StaticClass(), Map, "MyLevel", 1));
  ATerrainInfo* Terrain = Cast<ATerrainInfo>(UObject::StaticFindObject(ATerrainInfo::StaticClass(), Map, "TerrainInfo0", 1));
  AZoneInfo* Zone = Cast<AZoneInfo>(UObject::StaticFindObject(AZoneInfo::StaticClass(), Map, "ZoneInfo0", 1));
  UTexture* Density[2] = {OutdoorTexture("GrassDensity"), OutdoorTexture("PebbleDensity")};
  if (!Level || !Level->Model || !Terrain || !Zone || !Density[0] || !Density[1]) {
    *Error = "outdoor map: its level, terrain or the texture package DiscOutdoor is not in memory";
    return false;
  }
  auto Fail = [&](const char* What) {
    *Error = FString::Printf("outdoor map: cannot make %s", What);
    return false;
  };

  // Grass tufts, two tries a quad, bending in the wind; pebbles, one a quad.
  Terrain->DecoLayers.AddItem(DecoLayer("Grass", Density[0], 2, 7, 1));
  Terrain->DecoLayers.AddItem(DecoLayer("Pebble", Density[1], 1, 11, 0));
  Terrain->DecoDistanceScale = 1.f;
  // No light reaches the meshes: a white ambient light shows their colours
  // (the renderer halves it).
  Zone->AmbientLightBrightness = 255;
  // A wind across the view: the grass leans right, most at the top of each
  // blade, swaying back upright and over again every two seconds.
  Zone->WindDirection = 10.f;
  Zone->WindIntensity = 12.f;
  Zone->WindPeriod1 = 2.f;
  // The terrain fades out with distance from the viewer, from 1600 units to
  // none left at 2400: its far edge is faint from the start and comes in as
  // the player walks toward it.
  Zone->DistanceFadeStart = 1600.f;
  Zone->DistanceFadeEnd = 2400.f;

  // Three rocks scattered by a volume over the flat grass right of the hole.
  ADecorationList* List = PlaceOutdoor<ADecorationList>(Map, Level, "DecorationList0", FVector(1150.f, 250.f, -200.f));
  AVolume* Volume = PlaceOutdoor<AVolume>(Map, Level, "Volume0", FVector(1150.f, 250.f, -330.f));
  UModel* Box = (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), Map, FName("VolumeModel0"), OutdoorObjectFlags);
  if (!List || !Volume || !Box)
    return Fail("its decoration volume");
  FDecorationType Rocks;
  appMemzero(&Rocks, sizeof(Rocks));
  Rocks.DecorationMesh = WorldStandIn("Rock");
  Rocks.CountRange.Min = Rocks.CountRange.Max = 3.f;
  Rocks.bRandomizeYaw = 1;
  List->DecorationTypes.AddItem(Rocks);
  FModelBuilder::SolidBox(FBox(FVector(-150.f, -150.f, -50.f), FVector(150.f, 150.f, 50.f))).Build(Box);
  Volume->Brush = Box;
  Volume->DecorationList = List;
  Volume->ActorFlags2 &= ~(AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers);

  // Two poles across the view with two wires between them.
  AUtilityPole* Poles[2] = {PlaceMesh<AUtilityPole>(Map, Level, "UtilityPole0", FVector(1700.f, -600.f, -400.f), "Pole"),
                            PlaceMesh<AUtilityPole>(Map, Level, "UtilityPole1", FVector(1700.f, 600.f, -400.f), "Pole")};
  AWireManager* Wires = PlaceOutdoor<AWireManager>(Map, Level, "WireManager0", FVector(0.f, 0.f, 0.f));
  if (!Poles[0] || !Poles[1] || !Wires)
    return Fail("its poles and wires");
  for (AUtilityPole* Pole : Poles)
    for (INT w = 0; w < 2; w++) {
      Pole->AttachOffsets[w] = FVector(0.f, 0.f, 620.f - 60.f * w);
      Pole->WireEnabled[w] = 1;
      Pole->WireSegments[w] = 8;
      Pole->WireSag[w] = 60.f;
      Pole->WireWidth[w] = 2.f;
    }
  Poles[0]->NextPole = Poles[1];
  Poles[0]->WireTarget[0] = 1;
  Poles[0]->WireTarget[1] = 2;
  Wires->Poles.AddItem(Poles[0]);
  Wires->DrawType = 14;
  Wires->ActorMaterial = WorldMaterialStandIn("WireShader");

  // Water over the flat far left, a little above the grass.
  AZulFluidSurface* Water = PlaceMesh<AZulFluidSurface>(Map, Level, "ZulFluidSurface0", FVector(1900.f, -720.f, -392.f), "Water");
  if (!Water)
    return Fail("its water");
  Water->DrawType = 13;
  Water->ActorMaterial = WorldMaterialStandIn("RippleShader");

  // The sky: the main room's ceiling opens on the sky room, whose zone info
  // follows the viewer by a twentieth of its moves, a mountain ahead of it.
  AParallaxSkyZoneInfo* Sky = PlaceOutdoor<AParallaxSkyZoneInfo>(Map, Level, "ParallaxSkyZoneInfo0", FVector(4600.f, 0.f, 0.f));
  ADecoration* Reference = PlaceMarker(Map, Level, "Decoration0", FVector(0.f, 0.f, 0.f));
  ADecoration* Anchor = PlaceMarker(Map, Level, "Decoration1", FVector(4600.f, 0.f, 0.f));
  AStaticMeshActor* Mountain = PlaceMesh<AStaticMeshActor>(Map, Level, "StaticMeshActor0", FVector(6000.f, 0.f, -700.f), "Mountain");
  if (!Sky || !Reference || !Anchor || !Mountain)
    return Fail("its sky");
  Sky->ParallaxReference = Reference;
  Sky->ParallaxAnchor = Anchor;
  Sky->ParallaxScale = 0.05f;
  Sky->AmbientLightBrightness = 255;
  Level->Model->Zones[2].ZoneActor = Sky;
  Zone->SkyZone = Sky;
  UModel* Model = Level->Model;
  for (INT i = 0; i < Model->Surfs.Num(); i++) {
    FBspSurf& Surf = Model->Surfs(i);
    if (Model->Vectors(Surf.vNormal).Z < -0.5f && Model->Points(Surf.pBase).Z == kOutdoorCeiling)
      Surf.PolyFlags |= PF_FakeBackdrop;
  }
  return true;
}

bool AddOutdoorStart(UPackage* Map, UClass* PawnClass, FString* Error) {
  APawn* Pawn = Cast<APawn>(UObject::StaticFindObject(PawnClass, Map, *FString::Printf("%s0", PawnClass->GetName()), 1));
  if (!Pawn) {
    *Error = "outdoor map: cannot find the player's soldier";
    return false;
  }
  // Where a walking pawn of its height comes to rest on the top step, so
  // that its eyes are at the origin.
  Pawn->Location = FVector(0.f, 0.f, kOutdoorStartFloor + Pawn->CollisionHeight + kOutdoorRestGap);
  Pawn->Rotation = FRotator(0, 0, 0);
  Pawn->PhysicsMode = PHYS_Walking;
  return true;
}
