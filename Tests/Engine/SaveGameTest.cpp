// Save games: the slot file, the slot's copies of the stack of pushed levels,
// the callbacks and the movers' reset around a save, resuming a slot through
// "load=", and the failed write.
#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/System.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TravelTestDoubles.h"

namespace {

class SaveGameTest : public FGameEngineMapTest {
public:
  ULevel* MapLevel = nullptr;
  AMover* Door = nullptr;
  AActor* Recorder = nullptr;

  void SetUp() override {
    FGameEngineMapTest::SetUp();

    ATestTravelNatives::StaticClass();  // its native's number
    std::string Events;
    for (const char* Event : {"BeginPlay", "PostBeginPlay", "PreSaveGame", "PostSaveGame", "PostLoadGame"})
      Events += TravelRecordingEvent(Event);
    ASSERT_NE(ComposeScriptPackage("EngineTestSave", "package EngineTestSave\n"
                                                     "class SaveRecorder extends Engine.Actor\n" +
                                                         Events),
              nullptr)
        << Warn.All();
    UClass* RecorderClass = FindObject<UClass>(ANY_PACKAGE, "SaveRecorder");
    ASSERT_NE(RecorderClass, nullptr);

    // The playing level: level info (its actors started), brush, a mover and
    // a recorder, in a map package of its own.
    UPackage* Map = UObject::CreatePackage(nullptr, "SaveMap");
    MapLevel = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass(), Map, FName("MyLevel"),
                                                       RF_Public | RF_Standalone);
    for (UClass* Class : {ALevelInfo::StaticClass(), ABrush::StaticClass(), AMover::StaticClass(), RecorderClass})
      MapLevel->Actors.AddItem((AActor*)UObject::StaticConstructObject(Class, Map));
    ALevelInfo* MapInfo = (ALevelInfo*)MapLevel->Actors(0);
    MapInfo->LevelFlags |= ALevelInfo::bActorsInitialized;
    for (INT i = 0; i < MapLevel->Actors.Num(); i++) {
      MapLevel->Actors(i)->LevelInfo = MapInfo;
      MapLevel->Actors(i)->XLevel = MapLevel;
    }
    Door = (AMover*)MapLevel->Actors(2);
    Recorder = MapLevel->Actors(3);
    MapLevel->AddToRoot();
    OwnLevel = MapLevel;
    MapLevel->Engine = Engine;
    Engine->CurrentLevel = MapLevel;
    GTravelEvents.clear();
  }

  ALevelInfo* MapInfo() const { return MapLevel->GetLevelInfo(); }
  bool Recorded(const std::string& Event) const {
    return std::find(GTravelEvents.begin(), GTravelEvents.end(), std::string(Recorder->GetName()) + "." + Event) !=
           GTravelEvents.end();
  }
};

TEST_F(SaveGameTest, Slot2AtPushedCount3CopiesTheStackAndDeletesTheSlotsUnbrokenRunOfStaleCopies) {
  MapInfo()->PushedLevelCount = 3;
  for (INT i = 0; i < 3; i++)
    Disc.SetFile("../Save/Game" + std::to_string(i) + ".usa", "stack " + std::to_string(i));
  for (const char* Stale : {"../Save/Save20.usa", "../Save/Save24.usa", "../Save/Save25.usa"})
    Disc.SetFile(Stale, "stale");
  Door->SavedLocation = FVector(5, 5, 5);

  Engine->SaveGame(2);
  EXPECT_TRUE(Disc.HasFile("../Save/Save2.usa")) << Warn.All();
  EXPECT_TRUE(Engine->SaveGameExists(2));
  EXPECT_FALSE(Engine->SaveGameExists(3));
  for (INT i = 0; i < 3; i++)
    EXPECT_EQ(Disc.GetFile("../Save/Save2" + std::to_string(i) + ".usa"), "stack " + std::to_string(i));
  EXPECT_TRUE(Disc.HasFile("../Save/Save24.usa")) << "a missing copy 3 ends the deletion";
  EXPECT_EQ(Door->SavedLocation, FVector(-1, -1, -1));
  EXPECT_EQ(MapInfo()->ActivityState, 0);
  EXPECT_TRUE(Recorded("PreSaveGame"));
  EXPECT_TRUE(Recorded("PostSaveGame"));

  // Deleting the slot leaves its stack copies.
  EXPECT_TRUE(Engine->SaveGameDelete(2));
  EXPECT_FALSE(Engine->SaveGameExists(2));
  EXPECT_TRUE(Disc.HasFile("../Save/Save20.usa"));
  EXPECT_TRUE(Disc.HasFile("../Save/Save22.usa"));
}

TEST_F(SaveGameTest, Slot1AtPushedCount0DeletesTheSlotsCopiesFromIndex0) {
  for (const char* Stale : {"../Save/Save10.usa", "../Save/Save11.usa", "../Save/Save13.usa"})
    Disc.SetFile(Stale, "stale");
  Engine->SaveGame(1);
  EXPECT_TRUE(Disc.HasFile("../Save/Save1.usa"));
  EXPECT_FALSE(Disc.HasFile("../Save/Save10.usa"));
  EXPECT_FALSE(Disc.HasFile("../Save/Save11.usa"));
  EXPECT_TRUE(Disc.HasFile("../Save/Save13.usa"));
}

TEST_F(SaveGameTest, LoadingTheSlotResumesWithoutBeginPlayButWithPostLoadGame) {
  Engine->SaveGame(2);
  ASSERT_TRUE(Disc.HasFile("../Save/Save2.usa")) << Warn.All();
  // The level in memory goes, so that the load reads the file.
  MapLevel->RemoveFromRoot();
  MapLevel->ClearFlags(RF_Standalone);
  MapLevel->GetOuter()->Rename("SaveMapPlayed");
  GTravelEvents.clear();

  FString Error;
  ASSERT_EQ(Engine->Browse(FURL(nullptr, "?load=2", TRAVEL_Absolute), nullptr, Error), 1) << Warn.All();
  ULevel* Loaded = Engine->CurrentLevel;
  ASSERT_NE(Loaded, nullptr);
  ASSERT_NE(Loaded, MapLevel);
  EXPECT_TRUE(Loaded->GetLevelInfo()->LevelFlags & ALevelInfo::bActorsInitialized);
  bool BeganPlay = false, PostLoaded = false;
  for (const std::string& Event : GTravelEvents) {
    BeganPlay |= Event.find("BeginPlay") != std::string::npos;
    PostLoaded |= Event.find(".PostLoadGame") != std::string::npos;
  }
  EXPECT_FALSE(BeganPlay) << ::testing::PrintToString(GTravelEvents);
  EXPECT_TRUE(PostLoaded);
}

TEST_F(SaveGameTest, AFailedWriteWarnsNamingTheFileAndKeepsTheEarlierGame) {
  Disc.SetFile("../Save/Save3.usa", "earlier game");
  Disc.SetFile("../Save/Save30.usa", "earlier copy");
  MapInfo()->PushedLevelCount = 0;
  Disc.bRefuseWriters = true;
  Engine->SaveGame(3);
  Disc.bRefuseWriters = false;
  EXPECT_EQ(Disc.GetFile("../Save/Save3.usa"), "earlier game");
  EXPECT_EQ(Disc.GetFile("../Save/Save30.usa"), "earlier copy") << "the copies are left alone";
  EXPECT_NE(Warn.All().find("../Save/Save3.usa"), std::string::npos) << Warn.All();
  EXPECT_EQ(Door->SavedLocation, FVector(-1, -1, -1));
  EXPECT_TRUE(Recorded("PostSaveGame"));
  EXPECT_EQ(MapInfo()->ActivityState, 0);
}

TEST_F(SaveGameTest, WithoutALevelNothingIsSaved) {
  Engine->CurrentLevel = nullptr;
  Engine->SaveGame(1);
  EXPECT_FALSE(Disc.HasFile("../Save/Save1.usa"));
  EXPECT_TRUE(GTravelEvents.empty());
}

}  // namespace
