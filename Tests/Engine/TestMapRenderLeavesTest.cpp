// The sample disc's test map through the game engine's real map load: once
// the first view builds the level's render data, each actor's render record
// lists the BSP leaves of the room it stands in, and the level's leaf render
// data lists each unmovable actor in every leaf it touches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/Model.h"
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
      if (Actor->ActorFlags & AActor::bNotMovable)
        EXPECT_NE(Map->LeafRenderData(Leaves(j)).RenderActors.FindItemIndex(Actor), INDEX_NONE)
            << Actor->GetName() << " in leaf " << Leaves(j);
    }
    // A box that stays within its room finds only its room's leaves.
    FVector Center, Extent;
    Record->LeafBox.GetCenterAndExtents(Center, Extent);
    if (Extent.Size() < 200.f)
      for (INT j = 0; j < Leaves.Num(); j++)
        EXPECT_EQ(Rooms->Leaves(Leaves(j)).iZone, Rooms->Leaves(Region.iLeaf).iZone) << Actor->GetName();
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
