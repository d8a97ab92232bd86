// The sample disc's test map through the game engine's real map load: once
// the first view builds the level's render data, each actor's render record
// lists the BSP leaves of the room it stands in, and the level's leaf render
// data lists each unmovable actor in every leaf it touches; the map's
// projector, attached by its script at PostBeginPlay, leaves one static record
// on each floor node its frustum reaches; its lamp lights the floors and walls
// through the model's light-map page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Core/Foundation/MemCache.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/LightMap.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/TravelTestDoubles.h"
#include "Tests/Support/ProcessRunner.h"
#include "Tests/Support/TempDir.h"

namespace {

class TestMapRenderLeavesTest : public FGameEngineMapTest {
public:
  FTempDir Dir;

  // The disc's packages and maps as the ScriptPackages tool writes them,
  // served from the memory disc beside the engine packages the fixture made.
  void SetUp() override {
    // The projector's natives, which the launcher binds.
    static const INT Lookup = AddNativeLookup(FindEngineAProjectorNative);
    (void)Lookup;
    FGameEngineMapTest::SetUp();
    const FProcessResult Run =
        RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", "--test-map", Dir.Path() + "/Maps/DiscTestMap.zulmap",
                                         DISC_TEST_DECLARATIONS});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
    for (const char* Folder : {"System", "Maps"})
      for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path() + "/" + Folder)) {
        const std::string Name = std::string("../") + Folder + "/" + Entry.path().filename().string();
        if (Disc.HasFile(Name))
          continue;
        std::ifstream In(Entry.path(), std::ios::binary);
        Disc.SetFile(Name, std::string(std::istreambuf_iterator<char>(In), {}));
      }
  }
};

TEST_F(TestMapRenderLeavesTest, EachActorListsItsRoomsLeavesAndTheLevelsLeafDataListsIt) {
  FString Error;
  ULevel* Map = Engine->LoadMap(FURL(nullptr, "DiscTestMap", TRAVEL_Absolute), nullptr, nullptr, Error);
  ASSERT_NE(Map, nullptr) << *Error << Warn.All();
  UModel* Rooms = Map->Model;
  ASSERT_NE(Rooms, nullptr);
  ASSERT_GT(Rooms->Leaves.Num(), 0);
  // What the first view of the level does when the render data is missing.
  // The path node in the doorway lies on a splitting plane of the tree.
  ASSERT_FALSE(Map->bRenderDataBuilt);
  Map->BuildRenderData();
  ASSERT_EQ(Map->LeafRenderData.Num(), Rooms->Leaves.Num());

  INT Checked = 0, Static = 0;
  std::set<INT> ZonesSeen;
  for (INT i = 0; i < Map->Actors.Num(); i++) {
    AActor* Actor = Map->Actors(i);
    if (!Actor || (Actor->ActorFlags & AActor::bDestroyed) || Actor->IsBrush())
      continue;
    const FPointRegion Region = Rooms->PointRegion(Map->GetLevelInfo(), Actor->Location);
    if (Region.iLeaf < 0)
      continue;  // outside the rooms: in no leaf
    FDynamicActor* Record = Actor->GetActorRenderData();
    ASSERT_NE(Record, nullptr);
    const TArray<INT>& Leaves = Actor->RenderLeaves;
    EXPECT_NE(Leaves.FindItemIndex(Region.iLeaf), INDEX_NONE)
        << Actor->GetName() << " at leaf " << Region.iLeaf << " (" << Leaves.Num() << " leaves)";
    for (INT j = 0; j < Leaves.Num(); j++) {
      ASSERT_GE(Leaves(j), 0);
      ASSERT_LT(Leaves(j), Rooms->Leaves.Num());
      if (Actor->ActorFlags & AActor::bNotMovable) {
        EXPECT_NE(Map->LeafRenderData(Leaves(j)).RenderActors.FindItemIndex(Actor), INDEX_NONE)
            << Actor->GetName() << " in leaf " << Leaves(j);
      }
    }
    // A box that stays within its room finds only its room's leaves.
    FVector Center, Extent;
    Record->LeafBox.GetCenterAndExtents(Center, Extent);
    if (Extent.Size() < 200.f) {
      for (INT j = 0; j < Leaves.Num(); j++)
        EXPECT_EQ(Rooms->Leaves(Leaves(j)).iZone, Rooms->Leaves(Region.iLeaf).iZone) << Actor->GetName();
    }
    ZonesSeen.insert(Region.ZoneNumber);
    Static += (Actor->ActorFlags & AActor::bNotMovable) != 0;
    Checked++;
  }
  // The records live as long as their actors, which outlive the test.
  for (INT i = 0; i < Map->Actors.Num(); i++)
    if (AActor* Actor = Map->Actors(i)) {
      delete Actor->ActorRenderData;
      Actor->ActorRenderData = nullptr;
    }
  EXPECT_GE(Checked, 5);
  EXPECT_GE(Static, 6) << "the path nodes";
  EXPECT_EQ(ZonesSeen.size(), 2u) << "both rooms";
}

}  // namespace

namespace {

TEST_F(TestMapRenderLeavesTest, TheProjectorLeavesOneStaticRecordOnEachFloorNodeItsFrustumReaches) {
  FString Error;
  ULevel* Map = Engine->LoadMap(FURL(nullptr, "DiscTestMap", TRAVEL_Absolute), nullptr, nullptr, Error);
  ASSERT_NE(Map, nullptr) << *Error << Warn.All();
  AProjector* Projector = nullptr;
  for (INT i = 0; i < Map->Actors.Num() && !Projector; i++)
    Projector = Cast<AProjector>(Map->Actors(i));
  ASSERT_NE(Projector, nullptr);
  ASSERT_NE(Projector->RenderInfo, nullptr) << "attached by its script" << Warn.All();
  // From the origin straight down: a 256-unit square there, 90 degrees, so
  // 384 units to each side on the floor 256 below.
  UModel* Rooms = Map->Model;
  INT Reached = 0, Expected = 0;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++) {
    const FBspNode& Node = Rooms->Nodes(i);
    FBox Box(0);
    for (INT v = 0; v < Node.NumVertices; v++) Box += Rooms->Points(Rooms->Verts(Node.iVertPool + v).pVertex);
    const UBOOL bFloorInside = Node.Plane.Z > 0.9f && Box.Min.X < 384.f && Box.Max.X > -384.f &&
                               Box.Min.Y < 384.f && Box.Max.Y > -384.f && Abs(Box.Min.Z + 256.f) < 1.f;
    Expected += bFloorInside;
    if (!Node.Projectors.Num())
      continue;
    Reached++;
    EXPECT_TRUE(bFloorInside) << "node " << i;
    ASSERT_EQ(Node.Projectors.Num(), 1) << "node " << i;
    EXPECT_EQ(Node.Projectors(0)->RenderInfo, Projector->RenderInfo);
    EXPECT_GE(Node.Projectors(0)->Vertices.Num(), 3);
  }
  EXPECT_GE(Reached, 1);
  EXPECT_EQ(Reached, Expected);
  EXPECT_EQ(Projector->RenderInfo->ReferenceCount, Reached + 1) << "the projector's own and one per node";
}

}  // namespace

namespace {

TEST_F(TestMapRenderLeavesTest, TheLampLightsEveryFloorAndWallThroughTheLightMapPageAndShowsACorona) {
  FString Error;
  ULevel* Map = Engine->LoadMap(FURL(nullptr, "DiscTestMap", TRAVEL_Absolute), nullptr, nullptr, Error);
  ASSERT_NE(Map, nullptr) << *Error << Warn.All();
  ALight* Lamp = nullptr;
  for (INT i = 0; i < Map->Actors.Num() && !Lamp; i++)
    Lamp = Cast<ALight>(Map->Actors(i));
  ASSERT_NE(Lamp, nullptr);
  EXPECT_TRUE(Lamp->ActorFlags & AActor::bCorona);
  ASSERT_EQ(Lamp->Skins.Num(), 1);
  EXPECT_NE(Cast<UTexture>(Lamp->Skins(0)), nullptr) << "a corona needs a texture";

  UModel* Rooms = Map->Model;
  ASSERT_EQ(Rooms->LightMapTextures.Num(), 1);
  FLightMapTexture& Page = Rooms->LightMapTextures(0);
  EXPECT_EQ(Page.Level, Map);
  // Every floor and wall has a light map; the ceilings have none.
  INT Floors = 0, Lit = 0;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++) {
    const FBspNode& Node = Rooms->Nodes(i);
    const UBOOL bLit = Node.NumVertices && Node.Plane.Z > -0.5f;
    Floors += Node.NumVertices && Node.Plane.Z > 0.9f;
    Lit += bLit;
    EXPECT_EQ(Node.iLightMap >= 0, bLit) << "node " << i;
  }
  ASSERT_GT(Floors, 0);
  ASSERT_GT(Lit, Floors);
  ASSERT_EQ(Page.GetNumChildren(), Lit);
  // The map under the lamp: lit on demand, brighter near the lamp than the
  // zone's ambient light alone.
  INT X = -1, Y = -1;
  FLightMap* Under = nullptr;
  for (INT c = 0; c < Page.GetNumChildren() && !Under; c++) {
    FLightMap* M = (FLightMap*)Page.GetChild(c, &X, &Y);
    ASSERT_NE(M, nullptr);
    const FVector Far = M->Origin + M->UAxis * (FLOAT)M->SizeX + M->VAxis * (FLOAT)M->SizeY;
    if (M->Origin.X <= 0.f && Far.X >= 0.f && M->Origin.Y <= 256.f && Far.Y >= 256.f)
      Under = M;
  }
  ASSERT_NE(Under, nullptr);
  ASSERT_EQ(Under->Bitmaps.Num(), 1);
  EXPECT_EQ(Under->Bitmaps(0).LightActor, Lamp);
  std::vector<FColor> Texels(size_t(Under->SizeX * Under->SizeY));
  Under->GetTextureData(0, Texels.data(), Under->SizeX * INT(sizeof(FColor)), TEXF_RGBA8, 0);
  INT Brightest = 0;
  for (const FColor& C : Texels) Brightest = Max<INT>(Brightest, C.R);
  EXPECT_GT(Brightest, 128);
  GCache.Flush();
}

}  // namespace

namespace {

// The world package's crate and pane load from the disc with their
// materials: the crate's sides a texture, its top and bottom a shader
// material, the pane an alpha-blended final blend.
TEST_F(TestMapRenderLeavesTest, TheWorldPackageHoldsTheCrateAndThePane) {
  UStaticMesh* Crate = LoadObject<UStaticMesh>(nullptr, "DiscWorld.Crate", nullptr, LOAD_None, nullptr);
  ASSERT_NE(Crate, nullptr) << Warn.All();
  ASSERT_EQ(Crate->Sections.Num(), 2);
  EXPECT_EQ(Crate->Sections(0).NumPrimitives, 8);
  EXPECT_EQ(Crate->Sections(1).NumPrimitives, 4);
  EXPECT_EQ(Crate->VertexStream.Vertices.Num(), 24);
  EXPECT_EQ(Crate->NormalStream_ORB.Vertices.Num(), 24);
  EXPECT_EQ(Crate->UVStreams_LUMEN.Num(), 1);
  EXPECT_EQ(Crate->BoundingBox.Min, FVector(-24, -24, 0));
  EXPECT_EQ(Crate->BoundingBox.Max, FVector(24, 24, 48));
  ASSERT_EQ(Crate->Materials.Num(), 2);
  EXPECT_NE(Cast<UTexture>(Crate->Materials(0).Material), nullptr);
  UZulShaderMaterial* Shader = Cast<UZulShaderMaterial>(Crate->Materials(1).Material);
  ASSERT_NE(Shader, nullptr);
  EXPECT_NE(Shader->Shader, nullptr);
  EXPECT_TRUE(Crate->Materials(1).EnableCollision & FStaticMeshMaterial::Set);
  // The top's normal, +Z after decoding.
  EXPECT_EQ(Crate->GetNormal(16), FVector(0, 0, 1));

  UStaticMesh* Pane = LoadObject<UStaticMesh>(nullptr, "DiscWorld.Pane", nullptr, LOAD_None, nullptr);
  ASSERT_NE(Pane, nullptr) << Warn.All();
  ASSERT_EQ(Pane->Sections.Num(), 1);
  EXPECT_EQ(Pane->Sections(0).NumPrimitives, 4);
  ASSERT_EQ(Pane->Materials.Num(), 1);
  UFinalBlend* Glass = Cast<UFinalBlend>(Pane->Materials(0).Material);
  ASSERT_NE(Glass, nullptr);
  EXPECT_EQ(Glass->FrameBufferBlending, FB_AlphaBlend);
  EXPECT_NE(Glass->Material, nullptr);
}

}  // namespace
