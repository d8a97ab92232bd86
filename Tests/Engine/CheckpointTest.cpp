// Checkpoints: which actors are written, the round trip through the file,
// the property-line rules of the import, the write that fails, and damaged
// files that end in warnings.
#include <string>
#include <vector>

#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Checkpoint.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Drives the game engine's checkpoint save and load against an in-memory disc and a small level,
// then checks the file text, the actors and the collected warnings. Setup compiles two script
// actor classes and flags only one for checkpoints, so tests can compare a saved class with an
// ignored one. Most tests change properties through raw property offsets, save or plant a file,
// load it, and look at the same actors again. Import tests skip the file and feed property lines
// straight to the importer. Engine, level, disc and warning log are shared within a test, so what
// one step leaves behind is seen by the next.
class CheckpointTest : public FEngineLevelTest {
public:
  UGameEngine* Engine = nullptr;
  UClass* Saved = nullptr;    // carries the checkpoint flag
  UClass* Plain = nullptr;    // does not

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // Must come before the class lookups below, since composing the package is what creates both
    // classes. A fatal failure here leaves SetUp early, and the test body does not run.
    ASSERT_NE(ComposeScriptPackage("EngineTestCheckpoint",
                                   "package EngineTestCheckpoint\n"
                                   "class CheckpointThing extends Engine.Actor\n"
                                   "  var int Count\n"
                                   "  var int Slots[3]\n"
                                   "  var string Label\n"
                                   "  var object(Engine.Actor) Buddy\n"
                                   "  var array(int) List\n"
                                   "class PlainThing extends Engine.Actor\n"
                                   "  var int Count\n"),
              nullptr)
        << Warn.All();
    Saved = FindObject<UClass>(ANY_PACKAGE, "CheckpointThing");
    Plain = FindObject<UClass>(ANY_PACKAGE, "PlainThing");
    ASSERT_TRUE(Saved && Plain);
    // Both classes extend Engine.Actor and the script text sets no flag, so this bit is what makes
    // CheckpointThing eligible and PlainThing not.
    Saved->ClassFlags |= CLASS_Checkpoint;
    Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
    // The engine and the level are linked by hand in both directions, because no map is opened
    // here that could do it.
    Engine->CurrentLevel = Level;
    Level->Engine = Engine;
  }

  // Place alone creates an actor that the level's list does not hold; adding it to Actors makes it
  // part of the level. Tests that need an actor outside the level call Place directly.
  AActor* Add(UClass* Class, const TCHAR* Name) {
    AActor* Actor = Place(Class, Name, FVector(0, 0, 0));
    Level->Actors.AddItem(Actor);
    return Actor;
  }
  template <class T>
  static T& Value(UObject* Object, const char* Name, INT Index = 0) {
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    // Returns a live reference into the object, so the same helper reads and assigns. T must match
    // the property's declared type, and Index must stay below its array size. With an element size
    // of 4, Slots at index 2 lies 8 bytes past the property's offset.
    return *(T*)((BYTE*)Object + Property->Offset + Index * Property->ElementSize);
  }
  std::string File() const { return Disc.GetFile(CHECKPOINT_FILENAME); }
  // Imports Text into Actor as the checkpoint load does.
  void Import(AActor* Actor, const std::string& Text) {
    // Text holds property lines only. The header line that would choose an actor is left out, so
    // the caller chooses it.
    ImportProperties(Actor->GetClass(), (BYTE*)Actor, Level, Text.c_str(), Level->GetOuter(), GWarn, 0);
  }
  bool Warned(const std::string& Part) const { return Warn.All().find(Part) != std::string::npos; }
};

TEST_F(CheckpointTest, OnlyLiveNonTransientActorsOfFlaggedClassesAreWritten) {
  AActor* Kept = Add(Saved, "Kept");
  AActor* Skipped = Add(Plain, "Skipped");
  AActor* Transient = Add(Saved, "Passing");
  // The flag goes on this one instance, whose class is eligible, so the test separates the check
  // on the object from the check on the class.
  Transient->SetFlags(RF_Transient);
  EXPECT_TRUE(Engine->ShouldCheckpointSaveActor(Kept));
  EXPECT_FALSE(Engine->ShouldCheckpointSaveActor(Skipped));
  EXPECT_FALSE(Engine->ShouldCheckpointSaveActor(Transient));
  EXPECT_FALSE(Engine->ShouldCheckpointSaveActor(nullptr));
  Value<INT>(Kept, "Count") = 7;
  Engine->SaveCheckpoint();
  const std::string Text = File();
  const std::string Map = UObject::GetTransientPackage()->GetName();
  // With a start position of 0, rfind can match only at index 0, so this is a prefix test: the map
  // line comes first and Kept's block follows directly.
  EXPECT_EQ(Text.rfind("Begin Checkpoint Map=" + Map + "\r\nBegin Actor Class=CheckpointThing Name=Kept\r\n", 0), 0u)
      << Text;
  EXPECT_NE(Text.find("    Count=7\r\n"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Skipped"), std::string::npos);
  EXPECT_EQ(Text.find("Passing"), std::string::npos);
  // The two closing lines take 11 and 16 characters with their line ends, 27 in all, so nothing
  // may follow End Checkpoint.
  EXPECT_EQ(Text.substr(Text.size() - 27), "End Actor\r\nEnd Checkpoint\r\n");
}

TEST_F(CheckpointTest, ALevelWithoutFlaggedActorsWritesOnlyTheHeaderAndClosingLines) {
  Add(Plain, "Skipped");
  Engine->SaveCheckpoint();
  EXPECT_EQ(File(), "Begin Checkpoint Map=" + std::string(UObject::GetTransientPackage()->GetName()) +
                        "\r\nEnd Checkpoint\r\n");
}

TEST_F(CheckpointTest, ARoundTripRestoresChangedPropertiesAndSpawnsAMissingNamedActor) {
  AActor* Kept = Add(Saved, "Kept");
  AActor* Lost = Add(Saved, "Lost");
  Value<INT>(Kept, "Count") = 7;
  Value<INT>(Kept, "Slots", 2) = 9;
  // The // inside the text would start a comment in an unquoted value, so this string shows that
  // quoting protects it on the way back.
  Value<FString>(Kept, "Label") = "a // b";
  Value<AActor*>(Kept, "Buddy") = Lost;
  Value<INT>(Lost, "Count") = 3;
  Engine->SaveCheckpoint();

  Value<INT>(Kept, "Count") = 1;
  Value<INT>(Kept, "Slots", 2) = 0;
  Value<FString>(Kept, "Label") = "changed";
  Level->DestroyActor(Lost);
  // Renaming the destroyed actor frees the name Lost. The load then has to spawn a new actor under
  // it, and the lookup below cannot return the old object.
  Lost->Rename("LostAway");
  Engine->LoadCheckpoint();
  EXPECT_EQ(Value<INT>(Kept, "Count"), 7);
  EXPECT_EQ(Value<INT>(Kept, "Slots", 2), 9);
  EXPECT_EQ(Value<FString>(Kept, "Label"), FString("a // b")) << "a quoted value keeps its //";
  AActor* Again = FindObject<AActor>(Level->GetOuter(), "Lost");
  ASSERT_NE(Again, nullptr) << Warn.All();
  EXPECT_NE(Again, Lost);
  EXPECT_EQ(Again->GetClass(), Saved);
  EXPECT_EQ(Value<INT>(Again, "Count"), 3);
  // Finding the object by name is not enough: a spawned actor must also be entered in the level's
  // actor list.
  EXPECT_NE(Level->Actors.FindItemIndex(Again), INDEX_NONE);
  // Loading does not use the file up.
  EXPECT_FALSE(File().empty());
}

// The load changes the actor through its edit hook, which clears the
// actor's render data: a new revision and no valid cached matrices.
TEST_F(CheckpointTest, ALoadThatMovesAnActorClearsItsRenderData) {
  AActor* Kept = Add(Saved, "Kept");
  Kept->Location = FVector(10, 20, 30);
  Engine->SaveCheckpoint();
  Kept->Location = FVector(0, 0, 0);
  // Both bits are set by hand so that the load has something to clear; without this the last check
  // could pass on bits that were never set.
  Kept->RuntimeFlags |= AActor::bLocalToWorldValid | AActor::bWorldToLocalValid;
  const INT Revision = Kept->RenderRevision;
  Engine->LoadCheckpoint();
  EXPECT_EQ(Kept->Location, FVector(10, 20, 30)) << Warn.All();
  // Asks only for a different revision, not for a step of exactly one.
  EXPECT_NE(Kept->RenderRevision, Revision);
  EXPECT_EQ(Kept->RuntimeFlags & (AActor::bLocalToWorldValid | AActor::bWorldToLocalValid), 0u);
}

// One import case: the property lines to read and the state expected afterwards. Count starts at
// 1, so an expected Count of 1 means the text left it alone, while Slots and List are expected to
// start at zero and empty.
struct FImportCase {
  const char* Name;
  const char* Text;
  INT Count;        // Count afterwards
  INT Slot2;        // Slots[2] afterwards
  INT ListNum;      // List's length afterwards
  const char* Warning;  // a part of a warning line, "" for none
};

// Adds the case parameter to the checkpoint fixture. Each case gets its own fixture object and
// setup, so warnings and values do not carry over between cases.
class CheckpointImportTest : public CheckpointTest, public testing::WithParamInterface<FImportCase> {};

TEST_P(CheckpointImportTest, ReadsTheLineAsTheRulesSay) {
  const FImportCase& Case = GetParam();
  AActor* Actor = Add(Saved, "Thing");
  Value<INT>(Actor, "Count") = 1;
  Import(Actor, Case.Text);
  EXPECT_EQ(Value<INT>(Actor, "Count"), Case.Count);
  EXPECT_EQ(Value<INT>(Actor, "Slots", 2), Case.Slot2);
  EXPECT_EQ(Value<TArray<INT>>(Actor, "List").Num(), Case.ListNum);
  // An empty Warning is a demand, not a skipped check: the import must then have logged no line at
  // all.
  if (*Case.Warning)
    EXPECT_TRUE(Warned(Case.Warning)) << Warn.All();
  else
    EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// The first value written to a property wins: Count=5 then Count=6 leaves 5 and a warning. A fixed
// array refuses an index outside its size, so Slots(3) reports 3/3, whereas List(3) grows the
// dynamic array to 4 elements. Index 70000 is refused and the list stays empty. Lines lacking the
// equals sign or the closing parenthesis are dropped without a warning, and reading stops at End
// Actor. The name of each case becomes part of the test name, so it must be unique and purely
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lines, CheckpointImportTest,
    testing::Values(FImportCase{"Plain", "Count=5\r\n", 5, 0, 0, ""},
                    FImportCase{"Blanks", "   Count  =  5 ;\r\n", 5, 0, 0, ""},
                    FImportCase{"RoundIndex", "Slots(2)=4\r\n", 1, 4, 0, ""},
                    FImportCase{"SquareIndex", "Slots[2]=4\r\n", 1, 4, 0, ""},
                    FImportCase{"WrittenTwice", "Count=5\r\nCount=6\r\n", 5, 0, 0, "redundant data: Count=6"},
                    FImportCase{"BeyondFixedArray", "Slots(3)=4\r\n", 1, 0, 0, "Out of bound array default property (3/3)"},
                    FImportCase{"NegativeIndex", "Slots(-4)=4\r\n", 1, 0, 0, "Out of bound array default property (-4/3)"},
                    FImportCase{"DynamicArrayGrows", "List(3)=8\r\n", 1, 0, 4, ""},
                    FImportCase{"DynamicArrayTooFar", "List(70000)=8\r\n", 1, 0, 0, "Out of bound array default property"},
                    FImportCase{"UnknownProperty", "Nothing=5\r\n", 1, 0, 0, "Unknown property in defaults: Nothing=5"},
                    FImportCase{"UnquotedString", "Label=abc\r\n", 1, 0, 0, "Missing '\"' in string default properties"},
                    FImportCase{"EngineDataIsNotRead", "XLevel=None\r\n", 1, 0, 0, "Property not imported from text"},
                    FImportCase{"NoAssignment", "Count 5\r\n", 1, 0, 0, ""},
                    FImportCase{"NoClosingParen", "Slots(2=5\r\n", 1, 0, 0, ""},
                    FImportCase{"EndsAtEndActor", "End Actor\r\nCount=5\r\n", 1, 0, 0, ""},
                    FImportCase{"CommentDropped", "Count=5 // Count=6\r\n", 5, 0, 0, ""}),
    [](const testing::TestParamInfo<FImportCase>& Info) { return std::string(Info.param.Name); });

TEST_F(CheckpointTest, TheObjectNameIsNeverAssigned) {
  AActor* Actor = Add(Saved, "Thing");
  Import(Actor, "Name=Other\r\n");
  EXPECT_STREQ(Actor->GetName(), "Thing");
}

TEST_F(CheckpointTest, GetBeginAndEndMatchWholeWordsAndLeaveTheStreamOnAMismatch) {
  const TCHAR* Text = "  begin   ACTOR  Class=X";
  const TCHAR* Str = Text;
  EXPECT_TRUE(GetBEGIN(&Str, "Actor"));
  // On a match the pointer moves past both words and the blanks after them; letter case and
  // repeated blanks do not matter.
  EXPECT_STREQ(Str, "Class=X");
  Str = Text;
  EXPECT_FALSE(GetEND(&Str, "Actor"));
  // Compares addresses, not characters: after a mismatch the caller can try another keyword from
  // the same place.
  EXPECT_EQ(Str, Text);
  // Actors begins with Actor, so a plain prefix comparison would wrongly accept it.
  Str = "Begin Actors";
  EXPECT_FALSE(GetBEGIN(&Str, "Actor"));
  EXPECT_STREQ(Str, "Begin Actors");
}

TEST_F(CheckpointTest, ForceValidClearsReferencesToActorsOutsideTheLevelOnly) {
  AActor* Kept = Add(Saved, "Kept");
  AActor* Inside = Add(Saved, "Inside");
  // Placed but not added to the level's list, which is what makes a reference to it stray.
  AActor* Outside = Place(Saved, "Elsewhere", FVector(0, 0, 0));
  Value<AActor*>(Kept, "Buddy") = Outside;
  ForceValid(Level, Saved, (BYTE*)Kept);
  EXPECT_EQ(Value<AActor*>(Kept, "Buddy"), nullptr);
  Value<AActor*>(Kept, "Buddy") = Inside;
  ForceValid(Level, Saved, (BYTE*)Kept);
  EXPECT_EQ(Value<AActor*>(Kept, "Buddy"), Inside);
}

TEST_F(CheckpointTest, AnActorWithAnotherLevelInfoIsRepairedAndItsStrayReferencesCleared) {
  AActor* Kept = Add(Saved, "Kept");
  AActor* Outside = Place(Saved, "Outside", FVector(0, 0, 0));
  // The file has no actor block, so the repairs checked below come from the load itself and not
  // from imported properties.
  Disc.SetFile(CHECKPOINT_FILENAME, "Begin Checkpoint Map=X\r\nEnd Checkpoint\r\n");
  Kept->LevelInfo = nullptr;
  Value<AActor*>(Kept, "Buddy") = Outside;
  Engine->LoadCheckpoint();
  EXPECT_EQ(Kept->LevelInfo, Info);
  EXPECT_EQ(Kept->Region.Zone, (AZoneInfo*)Info);
  // A leaf of -1 goes with the zone being reset to the level info.
  EXPECT_EQ(Kept->Region.iLeaf, -1);
  EXPECT_EQ(Value<AActor*>(Kept, "Buddy"), nullptr);
}

TEST_F(CheckpointTest, OnlyFlaggedClassesAreSpawnedOrImported) {
  AActor* Other = Add(Plain, "Other");
  Value<INT>(Other, "Count") = 1;
  // Four blocks that must change nothing: an existing actor of the unflagged class, a new name of
  // that class, a flagged class naming an actor that is really a PlainThing, and a flagged class
  // naming the level info.
  Disc.SetFile(CHECKPOINT_FILENAME,
               "Begin Actor Class=PlainThing Name=Other\r\n Count=5\r\nEnd Actor\r\n"
               "Begin Actor Class=PlainThing Name=Fresh\r\n Count=5\r\nEnd Actor\r\n"
               "Begin Actor Class=CheckpointThing Name=Other\r\n Count=5\r\nEnd Actor\r\n"
               "Begin Actor Class=CheckpointThing Name=" + std::string(Info->GetName()) + "\r\nEnd Actor\r\n");
  const INT Before = Level->Actors.Num();
  Engine->LoadCheckpoint();
  EXPECT_EQ(Value<INT>(Other, "Count"), 1);
  // An unchanged count also shows that the name clashes in the last two blocks did not spawn a
  // second actor.
  EXPECT_EQ(Level->Actors.Num(), Before);
  EXPECT_EQ(FindObject<AActor>(Level->GetOuter(), "Fresh"), nullptr);
  EXPECT_TRUE(Warned("is not saved in checkpoints")) << Warn.All();
  EXPECT_TRUE(Warned("is not an actor saved in checkpoints")) << Warn.All();
}

TEST_F(CheckpointTest, AFailedWriteWarnsNamingTheFileAndKeepsTheEarlierCheckpoint) {
  AActor* Kept = Add(Saved, "Kept");
  Value<INT>(Kept, "Count") = 7;
  Engine->SaveCheckpoint();
  const std::string Earlier = File();
  // Memory now holds 8 and the file 7, so the final load tells whether the earlier checkpoint
  // survived the refused write.
  Value<INT>(Kept, "Count") = 8;
  Disc.bRefuseWriters = true;
  Engine->SaveCheckpoint();
  Disc.bRefuseWriters = false;
  EXPECT_EQ(File(), Earlier);
  EXPECT_TRUE(Warned("Chkp0.zulchk")) << Warn.All();
  Engine->LoadCheckpoint();
  EXPECT_EQ(Value<INT>(Kept, "Count"), 7);
}

// Damaged files: each ends in warnings or nothing, never in a crash, and
// leaves the level's actor list sound.
TEST_F(CheckpointTest, DamagedFilesNeverCrash) {
  AActor* Kept = Add(Saved, "Kept");
  // Map=X is not the name of the fixture's package, yet the last load expects these values to
  // apply, so a differing map name does not stop a load.
  const std::string Good = "Begin Checkpoint Map=X\r\nBegin Actor Class=CheckpointThing Name=Kept\r\n"
                           "    Count=7\r\n    Slots(1)=2\r\n    Label=\"x\"\r\n    List(0)=1\r\nEnd Actor\r\n"
                           "End Checkpoint\r\n";
  // Hand-made damage: cut-off headers, unknown or unsuitable classes, bad indices, unfinished
  // values and very long lines. The entry with zero bytes passes its length of 60 explicitly,
  // because the string would otherwise end at the first of them.
  std::vector<std::string> Corpus = {
      "",
      "Begin Actor",
      "Begin Actor Class=",
      "Begin Actor Class=NoSuchClass Name=Kept\r\n Count=1\r\n",
      "Begin Actor Class=Actor Name=Kept\r\n",
      "Begin Actor Class=Object Name=X\r\n",
      "Begin Actor Class=CheckpointThing Name=\r\n Count=1\r\n",
      "Begin Actor Class=CheckpointThing Name=Kept\r\n Count=\r\n Slots(=\r\n Slots[99999999999]=1\r\n",
      "Begin Actor Class=CheckpointThing Name=Kept\r\n List(65503)=1\r\n List(-2)=1\r\n List(1)=(((\r\n",
      "Begin Actor Class=CheckpointThing Name=Kept\r\n Buddy=Object'Nowhere.Nothing'\r\n Buddy=\r\n",
      "Begin Actor Class=CheckpointThing Name=Kept\r\n Label=\"unterminated\r\n Tag=\r\n Location=(X=\r\n",
      "Begin Actor Class=CheckpointThing Name=Kept\r\n LevelInfo=None\r\n Owner=Kept\r\n bDestroyed=True\r\n",
      "Begin Actor Class=CheckpointThing Name=Kept\r\n bCollideActors=False\r\n",
      std::string("Begin Actor Class=CheckpointThing Name=Kept\r\n Count=1\0\0\0=5\r\n", 60),
      "Begin Actor Class=CheckpointThing Name=Kept\r\n" + std::string(10000, '(') + "\r\n" + std::string(5000, '=') +
          "\r\n",
      "|||||\r\n\r\n\r\n//Begin Actor Class=CheckpointThing Name=Kept\r\n",
  };
  // Truncates the good text at lengths 1, 8, 15 and so on, which cuts inside words, values and
  // line ends.
  for (size_t Cut = 1; Cut < Good.size(); Cut += 7)
    Corpus.push_back(Good.substr(0, Cut));
  for (size_t At = 0; At < Good.size(); At += 5) {
    std::string Flipped = Good;
    // XOR with a nonzero value is certain to change the byte. At index 5, for example, the blank
    // after Begin becomes the letter z and joins the two words.
    Flipped[At] = (char)(Flipped[At] ^ 0x5A);
    Corpus.push_back(Flipped);
  }
  // The texts run one after another on the same level without a reset, so damage left by one would
  // also show up in later rounds.
  for (const std::string& Text : Corpus) {
    Disc.SetFile(CHECKPOINT_FILENAME, Text);
    Engine->LoadCheckpoint();
    // The level info must keep slot 0. This check is fatal, so the test ends as soon as the slot
    // is lost.
    ASSERT_EQ(Level->Actors(0), Info);
    // Slots in the actor list may be null and are skipped. The rest must keep their level info and
    // stay undestroyed, even after the text that tries to import LevelInfo=None and
    // bDestroyed=True.
    for (INT i = 0; i < Level->Actors.Num(); i++)
      if (AActor* Actor = Level->Actors(i)) {
        EXPECT_EQ(Actor->LevelInfo, Info) << Text;
        EXPECT_FALSE(Actor->ActorFlags & AActor::bDestroyed) << Text;
      }
  }
  // The level is still usable: the good file applies.
  Disc.SetFile(CHECKPOINT_FILENAME, Good);
  Engine->LoadCheckpoint();
  EXPECT_EQ(Value<INT>(Kept, "Count"), 7);
  EXPECT_EQ(Value<INT>(Kept, "Slots", 1), 2);
}

}  // namespace
