#include "Tools/ScriptPackages/OutdoorMap.h"

#include <cmath>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/TerrainInfo.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptKit/TerrainData.h"
#include "Tools/ScriptKit/TextureData.h"
#include "Tools/ScriptPackages/TexturePackage.h"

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
  Builder.AddRoom(FBox(FVector(-512.f, -2048.f, -768.f), FVector(3072.f, 2048.f, 768.f)), 1);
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
