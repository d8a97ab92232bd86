// Save games: the slot file, the slot's copies of the stack of pushed levels,
// the callbacks and the movers' reset around a save, resuming a slot through
// "load=", and the failed write.
#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/System.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Checkpoint.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TravelTestDoubles.h"
#include "Tests/Support/EngineFixtures/DrawnSkeletalMesh.h"
#include "Tests/Support/TempDir.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/NAND/NAND.h"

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

// The program's own file chain, the disc and then the flash, on temporary
// folders, with the sample disc's save folder, for the life of the object.
struct FFlashChain {
  FTempDir DiscDir, NandDir;
  const std::string SavedDisc = HostSettings().Disc, SavedNand = HostSettings().Nand;
  FFileManagerOrbDVD DiscFiles;
  FFileManagerOrbNAND Flash;
  FFileManager* Members[2] = {&DiscFiles, &Flash};
  FFileManagerCombined Chain{Members, 2};
  FFileManager* const SavedFiles = GFileManager;
  const FString SavedPath = GSys->SavePath;

  FFlashChain() {
    DiscDir.WriteFile("System/Default.ini", "");
    HostSettings().Disc = DiscDir.Path();
    HostSettings().Nand = NandDir.Path();
    HostDVDReset();
    NANDHostReset();
    FileUtilsOrb::ResetNandPrefix();
    // The title's folders, as the first start leaves them (it writes the system ini).
    for (const char* Title : {"/G", "/S"})
      EXPECT_EQ(NANDCreateDir((std::string("/title/00010000/564d4f45/data") + Title).c_str(),
                              NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0),
                NAND_RESULT_OK);
    DiscFiles.Init(1);
    GFileManager = &Chain;
    GSys->SavePath = "../Profiles/Save";
  }
  ~FFlashChain() {
    GSys->SavePath = SavedPath;
    GFileManager = SavedFiles;
    HostSettings().Disc = SavedDisc;
    HostSettings().Nand = SavedNand;
    HostDVDReset();
    NANDHostReset();
  }
};

// The program's own file chain, the disc and then the flash, with the sample
// disc's save folder: the save and the checkpoint are written to flash and read
// back from it. (The flash once read no "../Save", the chain's move copied through
// a reader the flash refused, and the checkpoint's name broke the flash's limit.)
TEST_F(SaveGameTest, SavesAndTheCheckpointGoThroughTheFlashAndComeBack) {
  FFlashChain Flash;

  MapInfo()->PushedLevelCount = 0;
  Engine->SaveGame(1);
  EXPECT_TRUE(Engine->SaveGameExists(1)) << Warn.All();
  Recorder->GetClass()->ClassFlags |= CLASS_Checkpoint;
  Engine->SaveCheckpoint();
  Recorder->GetClass()->ClassFlags &= ~CLASS_Checkpoint;
  EXPECT_GT(Flash.Flash.FileSize(CHECKPOINT_FILENAME), 0) << Warn.All();
  FString Text;
  EXPECT_TRUE(appLoadFileToString(Text, CHECKPOINT_FILENAME));
  EXPECT_NE(Text.InStr("Begin Checkpoint Map=SaveMap"), -1) << *Text;
  EXPECT_EQ(Warn.All().find("failed"), std::string::npos) << Warn.All();
}

std::vector<BYTE> BytesOf(const TArray<BYTE>& A) { return std::vector<BYTE>(A.GetData(), A.GetData() + A.Num()); }

// A save of a map whose package holds a skeletal mesh: the mesh's drawn form
// was once written as it is, which its own loader refuses as damaged, so the
// save never loaded. Written to flash and resumed from it, the mesh comes back
// as it was drawn.
TEST_F(SaveGameTest, AMapsSkeletalMeshSavedToFlashLoadsBackAsItWasDrawn) {
  USkeletalMesh* Mesh = MakeDrawnSkeletalMesh(MapLevel->GetOuter());
  const FSkelMeshVertexBuffer& Drawn = Mesh->LODModels(0).SkinStreams[DRAWN_VARIANT].Buffer;
  ASSERT_TRUE(Drawn.IsBrokenUp());
  const FSkelMeshVertexBuffer Before = Drawn;
  const TArray<_WORD> IndicesBefore = Mesh->LODModels(0).IndexBuffers[DRAWN_VARIANT].Indices;
  Recorder->Mesh = Mesh;
  UClass* const RecorderClass = Recorder->GetClass();  // the recorder goes with its level

  FFlashChain Flash;
  MapInfo()->PushedLevelCount = 0;
  Engine->SaveGame(1);
  ASSERT_TRUE(Engine->SaveGameExists(1)) << Warn.All();
  // The level in memory goes, so that the load reads the file.
  MapLevel->RemoveFromRoot();
  MapLevel->ClearFlags(RF_Standalone);
  MapLevel->GetOuter()->Rename("SaveMapPlayed");
  Warn.Lines.clear();
  FString Error;
  EXPECT_EQ(Engine->Browse(FURL(nullptr, "?load=1", TRAVEL_Absolute), nullptr, Error), 1) << *Error << Warn.All();
  EXPECT_EQ(Warn.All().find("damaged"), std::string::npos) << Warn.All();
  ULevel* Loaded = Engine->CurrentLevel;
  USkeletalMesh* Back = nullptr;
  if (Loaded && Loaded != MapLevel)
    for (INT i = 0; i < Loaded->Actors.Num() && !Back; i++)
      if (Loaded->Actors(i) && Loaded->Actors(i)->GetClass() == RecorderClass)
        Back = Cast<USkeletalMesh>(Loaded->Actors(i)->Mesh);
  ASSERT_NE(Back, nullptr) << Warn.All();
  ASSERT_EQ(Back->LODModels.Num(), 1);
  const FSkelMeshVertexBuffer& After = Back->LODModels(0).SkinStreams[DRAWN_VARIANT].Buffer;
  EXPECT_TRUE(After.IsBrokenUp());
  for (INT g = 0; g < 3; g++)
    EXPECT_EQ(After.GroupVertexCounts[g], Before.GroupVertexCounts[g]) << g;
  EXPECT_EQ(BytesOf(After.SkinData), BytesOf(Before.SkinData));
  EXPECT_EQ(BytesOf(After.BlendData), BytesOf(Before.BlendData));
  EXPECT_EQ(BytesOf(After.StaticData), BytesOf(Before.StaticData));
  EXPECT_EQ(After.StaticStride, Before.StaticStride);
  EXPECT_EQ(After.ColorOffset, Before.ColorOffset);
  EXPECT_EQ(After.TexCoordOffsets[0], Before.TexCoordOffsets[0]);
  const TArray<_WORD>& IndicesAfter = Back->LODModels(0).IndexBuffers[DRAWN_VARIANT].Indices;
  ASSERT_EQ(IndicesAfter.Num(), IndicesBefore.Num());
  for (INT i = 0; i < IndicesAfter.Num(); i++)
    EXPECT_EQ(IndicesAfter(i), IndicesBefore(i)) << i;
  // The save's loader goes while the flash is there.
  UObject::ResetLoaders(nullptr, 0, 1);
}

TEST_F(SaveGameTest, WithoutALevelNothingIsSaved) {
  Engine->CurrentLevel = nullptr;
  Engine->SaveGame(1);
  EXPECT_FALSE(Disc.HasFile("../Save/Save1.usa"));
  EXPECT_TRUE(GTravelEvents.empty());
}

}  // namespace
