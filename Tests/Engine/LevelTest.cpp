// The level object: its stored form, damaged copies from flash memory, its
// console commands, zone look-up and sound handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Core/CoreInit.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderTypes.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// Most tests here make a round trip: BuildLevel fills a package with known content, SaveAndForget
// writes it out and removes the originals, and Load reads it back, so whatever is found comes from
// the file. The members below are set by BuildLevel; tests that make loose objects with Make do
// without them.
class LevelTest : public FEngineTest {
public:
  UPackage* Map = nullptr;
  ULevel* Level = nullptr;
  ALevelInfo* Info = nullptr;
  AActor* Actor = nullptr;
  UModel* Model = nullptr;

  // Objects made here go with their render records.
  void TearDown() override {
    UObject::CollectGarbage(RF_Native);
    FEngineTest::TearDown();
  }

  // RF_Standalone matters here: SavePackage is later given the same flag to choose what goes into
  // the file, and it has to be cleared before the objects can be collected.
  template <class T>
  T* MakeIn(UObject* Outer, const char* Name) {
    return (T*)UObject::StaticConstructObject(T::StaticClass(), Outer, FName(Name), RF_Standalone | RF_Public,
                                              nullptr, GError, nullptr);
  }

  // A level "MyLevel" in package PackageName: the level info, an actor, an
  // empty entry, a model, two object slots and two players' travel text.
  void BuildLevel(const char* PackageName) {
    Map = UObject::CreatePackage(nullptr, PackageName);
    Level = MakeIn<ULevel>(Map, "MyLevel");
    Info = MakeIn<ALevelInfo>(Map, "LevelInfo0");
    Actor = MakeIn<AActor>(Map, "Actor0");
    Model = MakeIn<UModel>(Map, "Model0");
    // The order is relied on throughout: entry 0 must be the level info, entry 1 the plain actor
    // and entry 2 the null. Actors added later start at index 3.
    Level->Actors.AddItem(Info);
    Level->Actors.AddItem(Actor);
    Level->Actors.AddItem(nullptr);
    Level->Model = Model;
    Level->LevelObjectSlots[3] = Actor;
    Level->LevelObjectSlots[15] = Model;
    Level->TravelData.Set(FString("Bob"), FString("Armor=1"));
    // The value holds '?' and '=' itself, so the text must be stored whole and not split like a
    // URL.
    Level->TravelData.Set(FString("Ann"), FString("Ammo=20?Map=Two"));
    // A nonzero time, so that the zero found after loading proves the stored value was not taken.
    Level->ElapsedTime = 123.5;
    Level->URL.Protocol = FString("zul");
    Level->URL.Host = FString("host.net");
    Level->URL.Port = 7777;
    Level->URL.Map = FString("Level2");
    Level->URL.Portal = FString("Start");
    Level->URL.Options.AddItem(FString("Name=Bob"));
    Level->URL.Options.AddItem(FString("SKIPLOGOS"));
    Level->URL.bValid = 1;
  }

  // Saves the package, then lets go of every object in it.
  void SaveAndForget(const char* Filename) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, Filename)) << Warn.All();
    for (UObject* Object : {(UObject*)Level, (UObject*)Info, (UObject*)Actor, (UObject*)Model})
      Object->ClearFlags(RF_Standalone);
    // The new name frees the old one, so a later load of "LevelSave.MyLevel", say, cannot meet the
    // package already in memory.
    Map->Rename(*FString::Printf("%sSaved", Map->GetName()));
    UObject::CollectGarbage(RF_Native);
    // Dropping the loaders makes the next load open the file anew.
    UObject::ResetLoaders(nullptr, 0, 1);
    // The collection has freed the objects. Info, Actor and Model still hold their old addresses
    // and must not be used until BuildLevel sets them again.
    Level = nullptr;
  }

  // Name is the full path, package and object, as in "LevelSave.MyLevel". A refused file gives
  // null, with the reason in Warn.
  ULevel* Load(const char* Name, const char* Filename) {
    return (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, Name, Filename, LOAD_None, nullptr);
  }
};

TEST_F(LevelTest, ASavedLevelLoadsWithItsContentAndTakesNoClockFromTheFile) {
  BuildLevel("LevelSave");
  SaveAndForget("../Maps/LevelSave.zulmap");

  ULevel* Loaded = Load("LevelSave.MyLevel", "../Maps/LevelSave.zulmap");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  // The null entry counts: it keeps its place, so the indices of the other actors survive the
  // round trip.
  ASSERT_EQ(Loaded->Actors.Num(), 3);
  ASSERT_NE(Loaded->Actors(0), nullptr);
  EXPECT_STREQ(Loaded->Actors(0)->GetName(), "LevelInfo0");
  EXPECT_TRUE(Loaded->Actors(0)->IsA(ALevelInfo::StaticClass()));
  ASSERT_NE(Loaded->Actors(1), nullptr);
  EXPECT_STREQ(Loaded->Actors(1)->GetName(), "Actor0");
  EXPECT_EQ(Loaded->Actors(2), nullptr);
  ASSERT_NE(Loaded->Model, nullptr);
  EXPECT_STREQ(Loaded->Model->GetName(), "Model0");
  for (INT i = 0; i < ULevel::NumLevelObjectSlots; i++) {
    // The slots are compared with the loaded objects, not the built ones, which shows that each
    // reference was linked to the new copy. All slots except 3 and 15 must be null.
    UObject* Expected = i == 3 ? (UObject*)Loaded->Actors(1) : i == 15 ? (UObject*)Loaded->Model : nullptr;
    EXPECT_EQ(Loaded->LevelObjectSlots[i], Expected) << "slot " << i;
  }
  ASSERT_EQ(Loaded->TravelData.Num(), 2);
  EXPECT_STREQ(*Loaded->TravelData.FindRef(FString("Bob")), "Armor=1");
  EXPECT_STREQ(*Loaded->TravelData.FindRef(FString("Ann")), "Ammo=20?Map=Two");
  EXPECT_STREQ(*Loaded->URL.Protocol, "zul");
  EXPECT_STREQ(*Loaded->URL.Host, "host.net");
  EXPECT_EQ(Loaded->URL.Port, 7777);
  EXPECT_STREQ(*Loaded->URL.Map, "Level2");
  EXPECT_STREQ(*Loaded->URL.Portal, "Start");
  ASSERT_EQ(Loaded->URL.Options.Num(), 2);
  EXPECT_STREQ(*Loaded->URL.Options(0), "Name=Bob");
  EXPECT_STREQ(*Loaded->URL.Options(1), "SKIPLOGOS");
  EXPECT_EQ(Loaded->URL.bValid, 1);
  // The map load sets the clock; the stored time is not read back.
  EXPECT_EQ(Loaded->ElapsedTime, 0.0);
  // Loading ties the package's actors to the level.
  EXPECT_EQ(Loaded->Actors(0)->XLevel, Loaded);
  EXPECT_EQ(Loaded->Actors(1)->XLevel, Loaded);
  EXPECT_EQ(Loaded->NextSoundHandle, 1);
  // BuildLevel does not set a label; loading stamps the level info with that of the running build.
  EXPECT_STREQ(*((ALevelInfo*)Loaded->Actors(0))->BuildLabel, GBuildLabel);
  EXPECT_EQ(Loaded->GetLevelInfo(), Loaded->Actors(0));
}

// Damaged copies of a saved level, loaded from flash memory.
struct FDamageCase {
  // Also used for the package, the file and the test's own name, so it must be unique and hold
  // only letters, digits or underscores.
  const char* Name;
  enum { CutInHalf, CutPastCount, SetCount } Kind;
  // Read only for SetCount; the cutting cases leave it at 0.
  INT Count;
};

// The false counts cover a negative value, one plausible in size but far above the three entries
// present, and the largest INT, where multiplying by an entry size would overflow.
const FDamageCase DamageCases[] = {
    {"CutInHalf", FDamageCase::CutInHalf, 0},
    {"CutPastCount", FDamageCase::CutPastCount, 0},
    {"Negative", FDamageCase::SetCount, -1},
    {"Thousand", FDamageCase::SetCount, 1000},
    {"Largest", FDamageCase::SetCount, 0x7fffffff},
};

// The parameter interface is added to the LevelTest fixture, so the damage cases reuse its build,
// save and load helpers.
class LevelDamageTest : public LevelTest, public testing::WithParamInterface<FDamageCase> {};

// Saves a good level, damages a copy of its bytes, and stores that under a flash file name. The
// load must give null and a warning with the file's name, and leave no objects behind.
TEST_P(LevelDamageTest, ADamagedLevelFromFlashIsRefusedNamingTheFile) {
  const FDamageCase& Case = GetParam();
  BuildLevel("LevelGood");
  SaveAndForget("../Maps/LevelGood.zulmap");
  std::string Bytes = Disc.GetFile("../Maps/LevelGood.zulmap");

  // Where the level's actor count lies: the first pair of equal counts (3, 3)
  // in the level's data.
  INT Offset = -1;
  {
    // The linker is opened only to learn from the export table where the level's data begins; the
    // loaders are reset straight afterwards.
    ULinkerLoad* Linker = UObject::GetPackageLinker(nullptr, "../Maps/LevelGood.zulmap", LOAD_None, nullptr, nullptr);
    ASSERT_NE(Linker, nullptr) << Warn.All();
    for (INT i = 0; i < Linker->ExportMap.Num(); i++)
      if (Linker->ExportMap(i).ObjectName == FName("MyLevel"))
        Offset = Linker->ExportMap(i).SerialOffset;
    UObject::ResetLoaders(nullptr, 0, 1);
  }
  ASSERT_GE(Offset, 0);
  // Two little-endian 32-bit threes, the form the count of three actors takes in the file. If
  // BuildLevel adds an actor, these bytes must change too.
  const char Counts[8] = {3, 0, 0, 0, 3, 0, 0, 0};
  // The search starts at the level's own data, so an equal pair earlier in the file cannot be
  // taken for the count.
  const size_t CountAt = Bytes.find(std::string(Counts, 8), (size_t)Offset);
  ASSERT_NE(CountAt, std::string::npos);

  switch (Case.Kind) {
    case FDamageCase::CutInHalf: Bytes.resize(Bytes.size() / 2); break;
    // Keeps the 8 bytes of both counts and one byte more, so the list promises three entries but
    // breaks off inside the first.
    case FDamageCase::CutPastCount: Bytes.resize(CountAt + 9); break;
    case FDamageCase::SetCount:
      for (INT b = 0; b < 4; b++) {
        // Writes the count low byte first: 1000 is 0x3E8 and becomes E8 03 00 00, while -1 becomes
        // four FF bytes. The cast to DWORD keeps the sign out of the shift.
        Bytes[CountAt + b] = (char)((DWORD)Case.Count >> (8 * b));
        // The second count gets the same value, so the two still agree and the load cannot fail
        // merely because they differ.
        Bytes[CountAt + 4 + b] = (char)((DWORD)Case.Count >> (8 * b));
      }
      break;
  }
  // The case "Negative", for example, becomes package BadNegative in ../Profiles/BadNegative.usa.
  const std::string Package = std::string("Bad") + Case.Name;
  const std::string Filename = "../Profiles/" + Package + ".usa";
  Disc.SetFile(Filename, Bytes);
  // Checks the precondition: if the path did not count as flash memory, the test would exercise a
  // different way of loading.
  ASSERT_TRUE(ULinkerLoad::IsFlashFile(Filename.c_str(), nullptr));
  Warn.Lines.clear();

  EXPECT_EQ(Load((Package + ".MyLevel").c_str(), Filename.c_str()), nullptr);
  ASSERT_FALSE(Warn.Lines.empty());
  EXPECT_NE(Warn.All().find(Filename), std::string::npos) << Warn.All();
  // With a false count the file is still whole, so the warning must name the level as well. For a
  // cut file the file name is enough.
  if (Case.Kind == FDamageCase::SetCount) {
    EXPECT_NE(Warn.All().find("MyLevel"), std::string::npos) << Warn.All();
  }

  // Nothing of the damaged copy outlives a collection.
  UObject::ResetLoaders(nullptr, 0, 1);
  UObject::CollectGarbage(RF_Native);
  for (TObjectIterator<UObject> It; It; ++It) {
    UObject* Outermost = *It;
    // Climbs to the outermost object, the package, so anything left inside the damaged copy is
    // noticed however deeply it is nested.
    while (Outermost->GetOuter())
      Outermost = Outermost->GetOuter();
    EXPECT_STRNE(Outermost->GetName(), Package.c_str()) << *It->GetFullName();
  }
}

// The function names each test after its case, so a failure reads "CutInHalf" and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(Copies, LevelDamageTest, testing::ValuesIn(DamageCases),
                         [](const testing::TestParamInfo<FDamageCase>& Info) { return Info.param.Name; });

// An actor list whose entries are of other kinds: the loader takes every
// entry as an actor and entry 0 as the level info.
TEST_F(LevelTest, AnActorListEntryOfAnotherKindIsDroppedAndInTheLevelInfosPlaceRefusesTheMap) {
  // Each case puts a wrong object in one list entry. In entry 2 it costs only that entry; in entry
  // 0 it costs the whole map, since a level cannot do without its level info.
  struct FCase {
    const char* Package;
    INT Slot;         // the entry replaced
    bool bByModel;    // by the model (no actor), else by the plain actor
    bool bRefused;
    const char* Said;
  };
  const FCase Cases[] = {
      {"ListModel", 2, true, false, "actor 2 is Model ListModel.Model0, not an actor: dropped"},
      {"InfoActor", 0, false, true, "its level info is Actor InfoActor.Actor0, not a level info"},
      {"InfoModel", 0, true, true, "its level info is Model InfoModel.Model0, not a level info"},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Package);
    BuildLevel(C.Package);
    // The model is no actor; the cast only gets its pointer into the list so that it is saved
    // there. Nothing may use it as an actor.
    Level->Actors(C.Slot) = C.bByModel ? reinterpret_cast<AActor*>(Model) : Actor;
    if (C.Slot == 0) {
      // GetLevelInfo looks at the class of entry 0 and does not trust the position alone.
      EXPECT_EQ(Level->GetLevelInfo(), nullptr) << "entry 0 is no level info";
    }
    const std::string File = std::string("../Maps/") + C.Package + ".zulmap";
    SaveAndForget(File.c_str());
    Warn.Lines.clear();
    ULevel* Loaded = Load((std::string(C.Package) + ".MyLevel").c_str(), File.c_str());
    EXPECT_NE(Warn.All().find(C.Said), std::string::npos) << Warn.All();
    if (C.bRefused) {
      EXPECT_EQ(Loaded, nullptr);
      EXPECT_NE(Warn.All().find("MyLevel"), std::string::npos) << Warn.All();
    } else {
      ASSERT_NE(Loaded, nullptr) << Warn.All();
      ASSERT_EQ(Loaded->Actors.Num(), 3);
      EXPECT_EQ(Loaded->Actors(2), nullptr) << "dropped, its place kept";
      // Entry 0 was left alone in this case, so the level still finds its level info.
      EXPECT_NE(Loaded->GetLevelInfo(), nullptr);
      EXPECT_STREQ(Loaded->Actors(1)->GetName(), "Actor0");
    }
    // Clears away this round's loaders and objects before the next case builds its own level.
    UObject::ResetLoaders(nullptr, 0, 1);
    UObject::CollectGarbage(RF_Native);
  }
}

TEST_F(LevelTest, AnActorsRenderRecordIsMadeOnceAndFollowsItsRevision) {
  // This local actor hides the fixture's member of the same name, which is unset here because
  // BuildLevel is not called.
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  FDynamicActor* Record = Actor->GetActorRenderData();
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->Actor, Actor);
  EXPECT_EQ(Record->Revision, Actor->RenderRevision);
  EXPECT_EQ(Actor->GetActorRenderData(), Record);
  // Clearing does not free the record. It only moves the actor's revision on, so the record no
  // longer matches and counts as out of date.
  Actor->ClearRenderData();
  EXPECT_NE(Record->Revision, Actor->RenderRevision);
  // The next request brings the same record up to date, so a pointer to it stays good across a
  // clear.
  EXPECT_EQ(Actor->GetActorRenderData(), Record);
  EXPECT_EQ(Record->Revision, Actor->RenderRevision);
}

TEST_F(LevelTest, TheLevelClassDefaultHoldsNoURLText) {
  ULevel* Defaults = (ULevel*)ULevel::StaticClass()->GetDefaultObject();
  ASSERT_NE(Defaults, nullptr);
  EXPECT_EQ(Defaults->URL.Map.Len(), 0);
  EXPECT_EQ(Defaults->URL.Options.Num(), 0);
  // A level made over those defaults starts with an empty URL it owns.
  ULevel* L = (ULevel*)Make(ULevel::StaticClass());
  EXPECT_EQ(L->URL.Map.Len(), 0);
  // Assigning to the new level must not write through to the class default; the last check would
  // show text shared between the two.
  L->URL = FURL("Town");
  EXPECT_STREQ(*L->URL.Map, "Town");
  EXPECT_EQ(Defaults->URL.Map.Len(), 0);
}

// Each line on a loaded level, in order: the switch it toggles (or none) and
// whether the level handles it. The defense-difficulty bit is set by the
// first of its lines and cleared by the second.
TEST_F(LevelTest, TheLevelsConsoleCommandsToggleItsSwitches) {
  BuildLevel("LevelExec");
  SaveAndForget("../Maps/LevelExec.zulmap");
  ULevel* L = Load("LevelExec.MyLevel", "../Maps/LevelExec.zulmap");
  ASSERT_NE(L, nullptr) << Warn.All();
  ALevelInfo* LevelInfo = L->GetLevelInfo();
  ASSERT_NE(LevelInfo, nullptr);
  // Taken before any command, to show at the end that the difficulty switch changes LevelFlags2
  // and not this word.
  const DWORD OtherFlags = LevelInfo->LevelFlags;
  using FSwitch = INT (*)(ULevel*);
  const FSwitch StatPlayer = [](ULevel* Level) { return Level->bStatPlayer; };
  // Reduces the flag bit to 0 or 1, so it can be compared with After like the plain switches.
  const FSwitch Defense = [](ULevel* Level) {
    return INT((Level->GetLevelInfo()->LevelFlags2 & ALevelInfo::bDefenseDifficulty) != 0);
  };
  struct FCommandCase {
    const char* Command;
    FSwitch Switch;
    UBOOL bHandled;
    INT After;  // the switch's value after the line
  } Cases[] = {
      {"STAT PLAYER", StatPlayer, 1, 1},
      {"stat player", StatPlayer, 1, 0},
      {"STAT FPS", StatPlayer, 0, 0},
      {"SHOWLINECHECK", [](ULevel* Level) { return Level->bShowLineChecks; }, 1, 1},
      {"SHOWEXTENTLINECHECK", [](ULevel* Level) { return Level->bShowExtentLineChecks; }, 1, 1},
      {"SHOWPOINTCHECK", [](ULevel* Level) { return Level->bShowPointChecks; }, 1, 1},
      {"ToggleDefenseDifficulty", Defense, 1, 1},
      {"toggledefensedifficulty", Defense, 1, 0},
      {"NOSUCHCOMMAND", StatPlayer, 0, 0},
  };
  // The lines share one level, so the order of the table matters: "STAT PLAYER" takes the switch
  // from 0 to 1 and the lower-case line takes it back to 0. Lines the level does not handle must
  // leave it at 0.
  for (const FCommandCase& C : Cases) {
    SCOPED_TRACE(C.Command);
    EXPECT_EQ(L->Exec(C.Command, *GLog), C.bHandled);
    EXPECT_EQ(C.Switch(L), C.After);
  }
  EXPECT_EQ(LevelInfo->LevelFlags, OtherFlags) << "the first flag word is untouched";
}

// Loading ties every actor of the package to the level, except a player
// controller whose view shows flag 0x100.
TEST_F(LevelTest, APlayerControllerShowingFlag100KeepsNoLevelWhenLoaded) {
  BuildLevel("LevelViews");
  APlayerController* Kept = MakeIn<APlayerController>(Map, "KeptController");
  APlayerController* Tied = MakeIn<APlayerController>(Map, "TiedController");
  // The two values differ in bit 0x100 alone (0x854D against 0x844D in the low half), so nothing
  // else can explain the different outcome.
  Kept->ShowFlags = 0x33C6854D;  // 0x100 among others
  Tied->ShowFlags = 0x33C6844D;
  // These follow the three entries from BuildLevel, so the controllers are found at 3 and 4 after
  // loading.
  Level->Actors.AddItem(Kept);
  Level->Actors.AddItem(Tied);
  ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, "../Maps/LevelViews.zulmap")) << Warn.All();
  // The steps of SaveAndForget are written out here because the two controllers must lose
  // RF_Standalone as well; that helper clears it only on the usual four objects.
  for (UObject* Object : {(UObject*)Level, (UObject*)Info, (UObject*)Actor, (UObject*)Model, (UObject*)Kept,
                          (UObject*)Tied})
    Object->ClearFlags(RF_Standalone);
  Map->Rename("LevelViewsSaved");
  UObject::CollectGarbage(RF_Native);
  UObject::ResetLoaders(nullptr, 0, 1);

  ULevel* Loaded = Load("LevelViews.MyLevel", "../Maps/LevelViews.zulmap");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  ASSERT_EQ(Loaded->Actors.Num(), 5);
  AActor* LoadedKept = Loaded->Actors(3);
  AActor* LoadedTied = Loaded->Actors(4);
  ASSERT_NE(LoadedKept, nullptr);
  ASSERT_NE(LoadedTied, nullptr);
  EXPECT_STREQ(LoadedKept->GetName(), "KeptController");
  // The flags come back exactly as stored, so the bit is still set on the controller that was left
  // without a level.
  EXPECT_EQ(((APlayerController*)LoadedKept)->ShowFlags, 0x33C6854Du);
  EXPECT_EQ(LoadedKept->XLevel, nullptr);
  EXPECT_EQ(LoadedTied->XLevel, Loaded);
  EXPECT_EQ(Loaded->Actors(1)->XLevel, Loaded);
}

// A detail change reaches the level info and the game info, and every
// actor's render cache is built again.
TEST_F(LevelTest, ADetailChangeClearsEveryActorsRenderCache) {
  ULevel* L = (ULevel*)Make(ULevel::StaticClass());
  ALevelInfo* LevelInfo = MakeLevelInfo();
  L->Actors.AddItem(LevelInfo);
  AActor* First = (AActor*)Make(AActor::StaticClass());
  AActor* Second = (AActor*)Make(AActor::StaticClass());
  L->Actors.AddItem(First);
  // The empty entry between the two actors must be stepped over; stopping there would leave Second
  // with its old cache state.
  L->Actors.AddItem(nullptr);
  L->Actors.AddItem(Second);
  // Any nonzero state would do: the value only has to differ from the 0 expected after the change.
  for (AActor* A : {(AActor*)LevelInfo, First, Second})
    A->RenderCacheState = 3;
  L->DetailChange(DM_SuperHigh);
  EXPECT_EQ(LevelInfo->DetailLevel, DM_SuperHigh);
  for (AActor* A : {(AActor*)LevelInfo, First, Second})
    EXPECT_EQ(A->RenderCacheState, 0) << A->GetName();
}

TEST_F(LevelTest, AZoneNumberGivesItsActorOrTheLevelInfo) {
  ULevel* L = (ULevel*)Make(ULevel::StaticClass());
  ALevelInfo* LevelInfo = MakeLevelInfo();
  L->Actors.AddItem(LevelInfo);
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  EXPECT_EQ(L->GetZoneActor(1), LevelInfo) << "no model";
  L->Model = (UModel*)Make(UModel::StaticClass());
  // Zones 1 and 63 are the ends of the range that can give a zone actor. Zone 0 gets the actor
  // too, to show that it is passed over.
  L->Model->Zones[1].ZoneActor = Zone;
  L->Model->Zones[63].ZoneActor = Zone;
  L->Model->Zones[0].ZoneActor = Zone;
  const struct {
    // Zone 0 gives the level info despite having an actor, -1 and 64 lie outside the table, and 2
    // is within it but has no actor.
    INT iZone;
    AZoneInfo* Expected;
  } Cases[] = {{1, Zone}, {63, Zone}, {0, LevelInfo}, {-1, LevelInfo}, {64, LevelInfo}, {2, LevelInfo}};
  for (const auto& C : Cases)
    EXPECT_EQ(L->GetZoneActor(C.iZone), C.Expected) << C.iZone;
}

TEST_F(LevelTest, SoundHandlesRunFromOneTo65535AndNeverGiveZero) {
  ULevel* L = (ULevel*)Make(ULevel::StaticClass());
  L->NextSoundHandle = 1;
  INT Last = 0;
  for (INT i = 0; i < 65535; i++) {
    Last = L->IncrementSoundHandle();
    // An ASSERT, so that a wrong handle stops the loop at once and does not report up to 65535
    // failures.
    ASSERT_EQ(Last, i + 1);
  }
  EXPECT_EQ(Last, 65535);
  // After 65535 the counter goes straight back to 1, passing over both 65536 and 0.
  EXPECT_EQ(L->NextSoundHandle, 1);
  EXPECT_EQ(L->IncrementSoundHandle(), 1);
  L->NextSoundHandle = 0;  // never set
  // A counter of 0 is treated as 1, so a level whose counter was not set still gives a valid first
  // handle.
  EXPECT_EQ(L->IncrementSoundHandle(), 1);
}

TEST_F(LevelTest, RenderDataHasALeafListPerLeafAndAZoneEntryPerZone) {
  ULevel* L = (ULevel*)Make(ULevel::StaticClass());
  L->Actors.AddItem(MakeLevelInfo());
  L->Model = (UModel*)Make(UModel::StaticClass());
  // Four leaves make 0 to 3 the valid indices, so of the leaves listed for Static below, 1 and 3
  // count and 9 must be ignored.
  L->Model->Leaves.AddZeroed(4);
  L->Model->NumZones = 3;
  AActor* Static = (AActor*)Make(AActor::StaticClass());
  Static->ActorFlags |= AActor::bNotMovable;
  Static->RenderLeaves.AddItem(1);
  Static->RenderLeaves.AddItem(3);
  Static->RenderLeaves.AddItem(9);  // no such leaf
  // A record of the actor's revision keeps the leaves it found.
  Static->ActorRenderData = new FDynamicActor(Static);
  // Equal revisions mark the record as current, so the build keeps it and the leaves set by hand.
  // A differing revision would have them worked out again.
  Static->ActorRenderData->Revision = Static->RenderRevision;
  FDynamicActor* Kept = Static->ActorRenderData;
  AActor* Fresh = (AActor*)Make(AActor::StaticClass());
  Fresh->ActorFlags |= AActor::bNotMovable;
  AActor* Moving = (AActor*)Make(AActor::StaticClass());
  // Moving names leaf 1 as well but lacks bNotMovable. The single entry expected in that leaf
  // shows that movable actors are left out.
  Moving->RenderLeaves.AddItem(1);
  L->Actors.AddItem(Static);
  L->Actors.AddItem(Fresh);
  L->Actors.AddItem(Moving);
  L->BuildRenderData();
  EXPECT_EQ(Static->ActorRenderData, Kept);
  ASSERT_NE(Fresh->ActorRenderData, nullptr) << "static actors get their render record";
  // The build makes the missing record and brings it up to the actor's revision in the same pass.
  EXPECT_EQ(Fresh->ActorRenderData->Revision, Fresh->RenderRevision);
  EXPECT_EQ(Moving->ActorRenderData, nullptr);
  ASSERT_EQ(L->LeafRenderData.Num(), 4);
  EXPECT_EQ(L->LeafRenderData(0).RenderActors.Num(), 0);
  ASSERT_EQ(L->LeafRenderData(1).RenderActors.Num(), 1);
  EXPECT_EQ(L->LeafRenderData(1).RenderActors(0), Static);
  EXPECT_EQ(L->LeafRenderData(3).RenderActors.Num(), 1);
  // The length follows the model's NumZones, which was set to 3 above, and not the size of its
  // zone table.
  EXPECT_EQ(L->ZoneRenderData.Num(), 3);
  EXPECT_EQ(L->bRenderDataBuilt, 1);
}

}  // namespace
