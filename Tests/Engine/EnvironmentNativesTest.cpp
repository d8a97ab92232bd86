// The natives through which script reaches its environment, called from
// assembled bytecode: the file log and statistics actors, the game info's
// kill messages and fear costs, the player controller's stair pitch, the
// download cache and the skin list.
#include <string>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Class.h"
#include "Core/Object/DriverRegistry.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/System.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/GameEngine.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Each Do function wraps one native so that a test can call it through ProcessEvent. Where the
// native has a result, "return" stands before the call and passes it on; otherwise the call comes
// first and "return nothing" ends the function. Natives are named with "finalfunction" or numbered
// with "native". The parameter order here must agree with the C++ parameter structs below, since
// nothing but the total size is checked when a function is run.
constexpr const char* EnvironmentDeclarations = R"(package EngineTestEnvironment
class ScriptedLog extends Engine.FileLog
  function DoOpen string Name
    code
      finalfunction OpenLog
      local Name
      endparms
      return
      nothing
    end
  function DoLog string Text
    code
      finalfunction Logf
      local Text
      endparms
      return
      nothing
    end
  function DoClose
    code
      finalfunction CloseLog
      endparms
      return
      nothing
    end
class ScriptedStats extends Engine.GameStats
  function DoIdentifier object(Engine.Controller) C returns string
    code
      return
      finalfunction GetStatsIdentifier
      local C
      endparms
    end
  function DoMapFile returns string
    code
      return
      finalfunction GetMapFileName
      endparms
    end
class ScriptedGame extends Engine.GameInfo
  function DoFallOff
    code
      finalfunction UpdateFearCostFallOff
      endparms
      return
      nothing
    end
  function DoParse string K string V string M returns string
    code
      return
      finalfunction ParseKillMessage
      local K
      local V
      local M
      endparms
    end
  function DoNetworkNumber returns string
    code
      return
      finalfunction GetNetworkNumber
      endparms
    end
class ScriptedLevel extends Engine.LevelInfo
  function DoAddress returns string
    code
      return
      finalfunction GetAddressURL
      endparms
    end
  function DoIsOrb returns bool
    code
      return
      finalfunction IsOrb
      endparms
    end
  function DoIsLumen returns bool
    code
      return
      finalfunction IsLumen
      endparms
    end
  function DoIsEntry returns bool
    code
      return
      finalfunction IsEntry
      endparms
    end
class ScriptedPlayer extends Engine.PlayerController
  function DoTravel
    code
      finalfunction ClientTravel
      stringconst "MapB"
      byteconst 2
      true
      endparms
      return
      nothing
    end
  function DoUpdate string Option string Value bool bSave
    code
      native 546
      local Option
      local Value
      local bSave
      endparms
      return
      nothing
    end
  function DoDefault string Option returns string
    code
      return
      finalfunction GetDefaultURL
      local Option
      endparms
    end
  function DoSharing returns bool
    code
      return
      finalfunction IsSharingScreen
      endparms
    end
  function DoEntry returns object(Engine.LevelInfo)
    code
      return
      finalfunction GetEntryLevel
      endparms
    end
  function DoHear object(Engine.Actor) A int Id object(Engine.Sound) S struct(Vector) L struct(Vector) P bool bAtt bool bLip int H name T
    code
      finalfunction ClientHearSound
      local A
      local Id
      local S
      local L
      local P
      local bAtt
      local bLip
      local H
      local T
      endparms
      return
      nothing
    end
  function DoStair float Step returns int
    code
      return
      native 524
      local Step
      endparms
    end
class ScriptedContent extends Engine.Actor
  function DoError
    code
      native 233
      stringconst "broken"
      endparms
      return
      nothing
    end
  function DoMove string Key returns bool
    code
      return
      finalfunction MoveCacheEntry
      local Key
      stringconst ""
      endparms
    end
  function DoSkin string Prefix string Current int Dir out string Name out string Desc
    code
      native 545
      local Prefix
      local Current
      local Dir
      local Name
      local Desc
      endparms
      return
      nothing
    end
  function DoCacheEntry int Num out string Key out string File returns bool
    code
      return
      finalfunction GetCacheEntry
      local Num
      local Key
      local File
      endparms
    end
  function DoNextInt string Meta int Num returns string
    code
      return
      finalfunction GetNextInt
      local Meta
      local Num
      endparms
    end
  function DoURLMap returns string
    code
      return
      native 547
      endparms
    end
  function DoMapName string Start string Current int Dir returns string
    code
      return
      native 539
      local Start
      local Current
      local Dir
      endparms
    end
)";

// Used in both directions: as the argument of DoOpen and DoLog, and as the returned string of
// functions without parameters, such as DoMapFile or DoAddress. Both layouts are a single string
// at the start of the block.
struct FStringParm {
  FString Text;
};
// Like the other structs here, it lists the parameters in script order with the return value last.
struct FIdentifierParms {
  AController* C;
  FString ReturnValue;
};
struct FParseParms {
  FString K, V, M;
  FString ReturnValue;
};
struct FStairParms {
  FLOAT Step;
  INT ReturnValue;
};
// A script bool takes a whole DWORD in the parameter block, hence the type of ReturnValue.
struct FMoveParms {
  FString Key;
  DWORD ReturnValue;
};
// Name and Desc are out parameters: the script function writes them back into this block, where
// the test reads them after the call.
struct FSkinParms {
  FString Prefix, Current;
  INT Dir;
  FString Name, Desc;
};
struct FBoolParm {
  DWORD ReturnValue;
};
struct FObjectParm {
  UObject* ReturnValue;
};
struct FNextIntParms {
  FString Meta;
  INT Num;
  FString ReturnValue;
};
struct FUpdateParms {
  FString Option, Value;
  DWORD bSave;
};
struct FDefaultParms {
  FString Option;
  FString ReturnValue;
};
// The two out strings lie between the input and the bool result, in the order in which
// DoCacheEntry declares them.
struct FCacheEntryParms {
  INT Num;
  FString Key, File;
  DWORD ReturnValue;
};
// Each of the two bools has a DWORD of its own; they are not packed as bits of one word.
struct FHearParms {
  AActor* A;
  INT Id;
  USound* S;
  FVector L, P;
  DWORD bAtt, bLip;
  INT H;
  FName T;
};
struct FMapNameParms {
  FString Start, Current;
  INT Dir;
  FString ReturnValue;
};

// A test spawns one of the composed classes, fills a parameter struct, runs a Do function on the
// actor and reads the results from the same struct or from the engine's objects. MakeSystem is
// called only by the tests that need the cache or the search paths, and TearDown undoes it.
class EnvironmentNativesTest : public FEngineLevelTest {
public:
  // The static array registers the lookups once per process, however many tests run. The script
  // package is composed after the base set-up, because its classes extend classes of Engine.
  void SetUp() override {
    // The by-name natives bind as Engine.u loads: their lookups come first.
    static const INT Lookups[] = {AddNativeLookup(FindEngineAFileLogNative), AddNativeLookup(FindEngineAGameStatsNative),
                                  AddNativeLookup(FindEngineAGameInfoNative), AddNativeLookup(FindEngineALevelInfoNative),
                                  AddNativeLookup(FindEngineAPlayerControllerNative)};
    (void)Lookups;
    FEngineLevelTest::SetUp();
    ASSERT_NE(ComposeScriptPackage("EngineTestEnvironment", EnvironmentDeclarations), nullptr) << Warn.All();
  }
  // Lets go of the system object a test may have made and clears the global before the base class
  // tears down, so that the next test starts without one.
  void TearDown() override {
    if (GSys) {
      GSys->RemoveFromRoot();
      GSys = nullptr;
    }
    FEngineLevelTest::TearDown();
  }

  // The cast to T is unchecked, so the caller must name a script class that extends T. A missing
  // class is reported without stopping the test and gives null, which is why callers assert on the
  // result.
  template <class T = AActor>
  T* Spawn(const char* ClassName, const TCHAR* Name) {
    // "ScriptedLog" becomes "EngineTestEnvironment.ScriptedLog", the class in the composed
    // package.
    UClass* Class = LoadClass<AActor>(nullptr, *FString::Printf("EngineTestEnvironment.%s", ClassName));
    EXPECT_NE(Class, nullptr) << Warn.All();
    return Class ? (T*)Level->SpawnActor(Class, FName(Name), FVector(0, 0, 0), FRotator(0, 0, 0)) : nullptr;
  }

  // Passes the struct itself as the parameter block, so results and out parameters come back in
  // Parms. A failed ASSERT leaves only this helper; the calling test goes on.
  template <class TParms>
  static void Run(UObject* Object, const char* Function, TParms& Parms) {
    UFunction* F = Object->FindFunction(FName(Function));
    ASSERT_NE(F, nullptr) << Function;
    // ProcessEvent works on ParmsSize bytes of the block, so a struct smaller than that would be
    // overrun. A larger one is accepted, because C++ may add padding at the end.
    ASSERT_LE((size_t)F->ParmsSize, sizeof(TParms)) << Function;
    Object->ProcessEvent(F, &Parms);
  }
  // For functions that neither take nor return anything, such as DoClose or DoFallOff. It passes
  // no block, so a function with parameters or a result needs the other overload.
  static void Run(UObject* Object, const char* Function) {
    UFunction* F = Object->FindFunction(FName(Function));
    ASSERT_NE(F, nullptr) << Function;
    Object->ProcessEvent(F, nullptr);
  }
  static void RunText(UObject* Object, const char* Function, const char* Text) {
    FStringParm Parms{FString(Text)};
    Run(Object, Function, Parms);
  }

  // The system object with the cache in "../Cache" and packages and maps
  // along two search paths.
  void MakeSystem() {
    // Rooting keeps the object from garbage collection while only the global points to it;
    // TearDown removes it from the root again.
    GSys = (USystem*)Make(USystem::StaticClass());
    GSys->AddToRoot();
    GSys->CachePath = "../Cache";
    GSys->CacheExt = ".uxx";
    // The search paths also decide where a file leaving the cache goes: a name ending in .u
    // belongs to ../System, one ending in .zulmap to ../Maps.
    GSys->Paths.AddItem(FString("../System/*.u"));
    GSys->Paths.AddItem(FString("../Maps/*.zulmap"));
  }
};

// Follows one log actor through three names. The file contents are compared only after closing,
// when the written bytes have reached the disc.
TEST_F(EnvironmentNativesTest, OpenLogFlattensTheNameAndAppends) {
  AFileLog* Log = Spawn<AFileLog>("ScriptedLog", "Log");
  ASSERT_NE(Log, nullptr);
  Disc.SetFile("a_b_c.txt", "old\r\n");
  RunText(Log, "DoOpen", "a.b.c");
  EXPECT_EQ(std::string(*Log->LogPath), "a_b_c.txt");
  ASSERT_NE(Log->LogWriter, nullptr);
  // An empty text still makes a line, so the file gains a bare line end: "old\r\n", then "\r\n",
  // then "line\r\n".
  RunText(Log, "DoLog", "");
  RunText(Log, "DoLog", "line");
  Run(Log, "DoClose");
  EXPECT_EQ(Log->LogWriter, nullptr);
  EXPECT_EQ(Disc.GetFile("a_b_c.txt"), std::string("old\r\n\r\nline\r\n"));
  // Backslashes flatten too; the empty name is ".txt".
  RunText(Log, "DoOpen", "Logs\\Game.Stats");
  EXPECT_EQ(std::string(*Log->LogPath), "Logs_Game_Stats.txt");
  // Opened while Logs_Game_Stats is still open. That log is closed on the way, which is why its
  // file exists at the end although only one DoClose follows.
  RunText(Log, "DoOpen", "");
  EXPECT_EQ(std::string(*Log->LogPath), ".txt");
  Run(Log, "DoClose");
  EXPECT_TRUE(Disc.HasFile("Logs_Game_Stats.txt"));
  EXPECT_TRUE(Disc.HasFile(".txt"));
}

// The text of 5000 characters would show a cut if the native formatted lines through a shorter
// buffer.
TEST_F(EnvironmentNativesTest, LogfWithoutALogWritesNothingAndLongLinesGoWhole) {
  AFileLog* Log = Spawn<AFileLog>("ScriptedLog", "Log");
  ASSERT_NE(Log, nullptr);
  RunText(Log, "DoLog", "nowhere");  // no log open: nothing happens
  const std::string Long(5000, 'x');
  RunText(Log, "DoOpen", "long");
  RunText(Log, "DoLog", Long.c_str());
  Run(Log, "DoClose");
  EXPECT_EQ(Disc.GetFile("long.txt"), Long + "\r\n");
}

TEST_F(EnvironmentNativesTest, ANewLogOrTheActorsDestructionClosesTheOpenOne) {
  AFileLog* Log = Spawn<AFileLog>("ScriptedLog", "Log");
  ASSERT_NE(Log, nullptr);
  RunText(Log, "DoOpen", "first");
  RunText(Log, "DoLog", "one");
  // Opening the next log closes the first, whose bytes reach its file.
  RunText(Log, "DoOpen", "second");
  EXPECT_EQ(Disc.GetFile("first.txt"), "one\r\n");
  RunText(Log, "DoLog", "two");
  // Until the log is closed its text is held back, so the file does not exist yet although a line
  // was logged.
  EXPECT_FALSE(Disc.HasFile("second.txt"));
  ASSERT_TRUE(Level->DestroyActor(Log));
  // A destroyed actor stays in memory until garbage collection, so its field can still be read
  // here.
  EXPECT_EQ(Log->LogWriter, nullptr);
  EXPECT_EQ(Disc.GetFile("second.txt"), "two\r\n");
}

// Dots and backslashes are flattened to underscores, but a forward slash or a drive colon makes
// the native refuse the name and leave the writer null.
TEST_F(EnvironmentNativesTest, ALogNameThatWouldLeaveItsFolderOpensNothing) {
  AFileLog* Log = Spawn<AFileLog>("ScriptedLog", "Log");
  ASSERT_NE(Log, nullptr);
  for (const char* Bad : {"/tmp/x", "a/b", "c:x"}) {
    RunText(Log, "DoOpen", Bad);
    EXPECT_EQ(Log->LogWriter, nullptr) << Bad;
  }
  EXPECT_FALSE(Disc.HasFile("a/b.txt"));
  EXPECT_FALSE(Disc.HasFile("/tmp/x.txt"));
}

TEST_F(EnvironmentNativesTest, StatsIdentifierIsTwoTabsExceptForAPlayer) {
  AActor* Stats = Spawn("ScriptedStats", "Stats");
  ASSERT_NE(Stats, nullptr);
  APlayerController* Player = (APlayerController*)Make(APlayerController::StaticClass(), "Player");
  AController* AI = (AController*)Make(AController::StaticClass(), "AI");
  UPlayer* Viewport = (UPlayer*)Make(UViewport::StaticClass(), "Viewport");
  struct FCase {
    AController* C;
    UPlayer* Player;
    const char* Expected;
  };
  // Without a controller, with one that is no player, or with a player controller that has no
  // player attached, the answer is two tabs. Only the last row, with a viewport attached, gives an
  // empty string.
  for (const FCase& Case : {FCase{nullptr, nullptr, "\t\t"}, FCase{AI, nullptr, "\t\t"},
                            FCase{Player, nullptr, "\t\t"}, FCase{Player, Viewport, ""}}) {
    // Set anew for each row, so the viewport of one row cannot carry over into another.
    Player->Player = Case.Player;
    // The caller's buffer holds text: the native writes its answer anyway.
    FIdentifierParms Parms{Case.C, FString("stale")};
    Run(Stats, "DoIdentifier", Parms);
    EXPECT_EQ(std::string(*Parms.ReturnValue), Case.Expected);
  }
  Player->Player = nullptr;
  // The map file name is the map of the level's URL.
  Level->URL.Map = "Town.zulmap";
  // The option shows that only the map part of the URL is returned: the answer is "Town.zulmap"
  // without "Game=X".
  Level->URL.Options.AddItem(FString("Game=X"));
  FStringParm Map;
  Run(Stats, "DoMapFile", Map);
  EXPECT_EQ(std::string(*Map.Text), "Town.zulmap");
}

TEST_F(EnvironmentNativesTest, RegistryEntriesOfAMetaClassByNumber) {
  UObject::CacheDrivers(1);
  // Emptied after caching, so that the entries added below are the only ones and the expected
  // numbers are known.
  GObjDrivers.Empty();
  for (const char* Name : {"Game.One", "Other.Skin", "Game.Two"}) {
    FRegistryObjectInfo* Info = new (GObjDrivers) FRegistryObjectInfo();
    Info->Object = Name;
    // The names starting with G become classes whose meta class is the game info. Other.Skin, a
    // texture without a meta class, lies between them to show whether it is passed over.
    Info->Class = *Name == 'G' ? "Class" : "Texture";
    Info->MetaClass = *Name == 'G' ? AGameInfo::StaticClass()->GetPathName() : FString();
  }
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_NE(Content, nullptr);
  struct FCase {
    const char* Meta;
    INT Num;
    const char* Expected;
  };
  // The number counts matching entries, not places in the array: number 1 is Game.Two, which is
  // the third entry. A number past the end, a negative one and an unknown class all give an empty
  // string.
  for (const FCase& Case : {FCase{"GameInfo", 0, "Game.One"}, FCase{"GameInfo", 1, "Game.Two"},
                            FCase{"GameInfo", 2, ""}, FCase{"GameInfo", -1, ""}, FCase{"NoSuchClass", 0, ""}}) {
    FNextIntParms Parms{FString(Case.Meta), Case.Num, FString("stale")};
    Run(Content, "DoNextInt", Parms);
    EXPECT_EQ(std::string(*Parms.ReturnValue), Case.Expected) << Case.Meta << " " << Case.Num;
  }
  // The driver list is global and would otherwise carry these entries into later tests.
  GObjDrivers.Empty();
}

TEST_F(EnvironmentNativesTest, KillMessagesAndTheNetworkNumber) {
  AActor* Game = Spawn("ScriptedGame", "Game");
  ASSERT_NE(Game, nullptr);
  struct FCase {
    const char* Message;
    const char* Expected;
  };
  // "%k" takes the first argument and "%o" the second. Only the first occurrence is replaced, so
  // "%k and %k" becomes "Kay and %k"; a message without a mark comes back unchanged.
  for (const FCase& Case : {FCase{"%k killed %o", "Kay killed Oh"}, FCase{"%o fell", "Oh fell"},
                            FCase{"%k and %k", "Kay and %k"}, FCase{"nobody died", "nobody died"},
                            FCase{"", ""}}) {
    FParseParms Parms{FString("Kay"), FString("Oh"), FString(Case.Message), FString()};
    Run(Game, "DoParse", Parms);
    EXPECT_EQ(std::string(*Parms.ReturnValue), Case.Expected) << Case.Message;
  }
  FStringParm Number{FString("stale")};
  Run(Game, "DoNetworkNumber", Number);
  // The buffer held text before the call, so a length of 0 shows that the native wrote an empty
  // string.
  EXPECT_EQ(Number.Text.Len(), 0);
}

// Each fall-off multiplies the costs and drops the fraction. A node stays listed while one of its
// costs is above zero; the light node does so with a single cost.
TEST_F(EnvironmentNativesTest, FearCostsFallOffUntilTheNodeIsDropped) {
  AGameInfo* Game = Spawn<AGameInfo>("ScriptedGame", "Game");
  ASSERT_NE(Game, nullptr);
  ANavigationPoint* Node = (ANavigationPoint*)Make(ANavigationPoint::StaticClass(), "Node");
  UNavigationPointLite* Light = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass(), "Light");
  AActor* Other = (AActor*)Make(AInfo::StaticClass(), "Other");
  Node->FearCost[0] = Node->FearCost[1] = 3;
  Light->FearCost[0] = 7;
  Light->FearCost[1] = 0;
  Game->FearCostFallOff = 0.5f;
  Game->AddFearedNode(Node);
  Game->AddFearedNode(Node);
  Game->AddFearedNode(Other);
  Game->AddFearedNode(Light);
  // Four calls give three entries, since adding the same node again does not list it twice.
  ASSERT_EQ(Game->FearedNodes.Num(), 3);
  Run(Game, "DoFallOff");
  // 3 times 0.5 is 1.5, kept as 1. The light node's 7 becomes 3.5, kept as 3.
  EXPECT_EQ(Node->FearCost[0], 1);
  EXPECT_EQ(Node->FearCost[1], 1);
  EXPECT_EQ(Light->FearCost[0], 3);
  ASSERT_EQ(Game->FearedNodes.Num(), 3);
  Run(Game, "DoFallOff");
  // 1 times 0.5 is 0.5, kept as 0. With both costs at zero the node is removed in this same pass.
  EXPECT_EQ(Node->FearCost[0], 0);
  EXPECT_EQ(Node->FearCost[1], 0);
  // The node left the list; the light node took its place; the other stays.
  ASSERT_EQ(Game->FearedNodes.Num(), 2);
  EXPECT_EQ(Game->FearedNodes(0), (UActorLite*)Other);
  EXPECT_EQ(Game->FearedNodes(1), (UActorLite*)Light);
  Run(Game, "DoFallOff");
  // The light node went from 3 to 1 in the second pass and reaches 0 in this one, so only the
  // plain actor, which has no fear costs, is left.
  EXPECT_EQ(Game->FearedNodes.Num(), 1);

  // A fall-off from script too large for the costs saturates them.
  Game->FearedNodes.Empty();
  Node->FearCost[0] = Node->FearCost[1] = 3;
  Game->AddFearedNode(Node);
  Game->FearCostFallOff = 1e30f;
  Run(Game, "DoFallOff");
  // 3 times 1e30 is far beyond an INT, so the cost stops at the largest value instead of wrapping.
  // It is not zero, and the node stays listed.
  EXPECT_EQ(Node->FearCost[0], 0x7FFFFFFF);
  EXPECT_EQ(Game->FearedNodes.Num(), 1);
}

// Builds the ground as solids in the test model. The pawn is only made, not spawned, and stands on
// the floor: its centre is at 40 and its collision height of 40 reaches down to the floor's top at
// 0.
TEST_F(EnvironmentNativesTest, StairPitchIgnoresLongStepsAndRewritesHighPitches) {
  Model->AddSolid(FBox(FVector(-2000, -2000, -200), FVector(2000, 2000, 0)));
  APlayerController* Player = Spawn<APlayerController>("ScriptedPlayer", "Player");
  ASSERT_NE(Player, nullptr);
  APawn* Pawn = (APawn*)Make(APawn::StaticClass(), "Walker");
  Pawn->Location = FVector(0, 0, 40);
  Pawn->CollisionHeight = 40.f;
  Pawn->CollisionRadius = 20.f;
  Pawn->EyeHeight = 30.f;
  Player->Pawn = Pawn;
  Player->Rotation = FRotator(40000, 0, 0);
  Info->ElapsedTime = 10.f;
  Player->PitchSettleTime = 0.f;
  // A step of 0.5 is too long: the pitch is returned as it is, and even the stored rotation keeps
  // its value above half a turn.
  FStairParms Long{0.5f, 0};
  Run(Player, "DoStair", Long);
  EXPECT_EQ(Long.ReturnValue, 40000);
  EXPECT_EQ(Player->Rotation.Pitch, 40000);
  FStairParms Short{0.1f, 0};
  Run(Player, "DoStair", Short);
  // 40000 lies above half a turn (32768), so the same direction is stored as 40000 - 65536 =
  // -25536. Easing needs the signed form to take the short way to level.
  EXPECT_EQ(Player->Rotation.Pitch, -25536);
  // Eased toward a level view (or a stair pitch) by 0.4 of the way.
  EXPECT_GT(Short.ReturnValue, -25536);
  EXPECT_LT(Short.ReturnValue, 0);
  // Stairs up ahead (two steps) raise the view toward 3600, also from a pitch
  // script set to the least integer.
  Model->AddSolid(FBox(FVector(60, -200, 0), FVector(100, 200, 30)));
  // The second block starts where the first ends and is 15 units higher (45 against 30), which
  // makes a rising stair ahead of the pawn.
  Model->AddSolid(FBox(FVector(100, -200, 0), FVector(300, 200, 45)));
  // The distance from the least integer to 3600 does not fit in an INT, so a plain integer
  // subtraction would overflow. The result must still lie between the start and the target.
  for (INT Pitch : {-1000, (INT)0x80000000}) {
    SCOPED_TRACE(Pitch);
    Player->Rotation.Pitch = Pitch;
    Run(Player, "DoStair", Short);
    EXPECT_GT(Short.ReturnValue, Pitch) << "raised toward the stairs";
    EXPECT_LT(Short.ReturnValue, 3600);
  }
  // Without a pawn the pitch comes back as it is.
  Player->Pawn = nullptr;
  Player->Rotation.Pitch = 40000;
  Run(Player, "DoStair", Short);
  // With no pawn there is neither easing nor rewriting: 40000 is not turned into its signed form.
  EXPECT_EQ(Short.ReturnValue, 40000);
}

// The first move succeeds, takes the package out of the cache and blanks its entry; the second
// finds nothing left to move.
TEST_F(EnvironmentNativesTest, MovingACacheEntryTwiceFailsTheSecondTime) {
  MakeSystem();
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_NE(Content, nullptr);
  Disc.SetFile("../Cache/cache.ini", "[Cache]\nABC=Town.u\nEMPTY=\nDEF=Other.zulmap\n");
  Disc.SetFile("../Cache/ABC.uxx", "package bytes");
  FMoveParms First{FString("ABC"), 0};
  Run(Content, "DoMove", First);
  EXPECT_TRUE(First.ReturnValue);
  // The list gives Town.u as the file for ABC, and the .u search path leads to ../System.
  EXPECT_EQ(Disc.GetFile("../System/Town.u"), "package bytes");
  EXPECT_FALSE(Disc.HasFile("../Cache/ABC.uxx"));
  const std::string Ini = Disc.GetFile("../Cache/cache.ini");
  // The key stays in the list with an empty value, which marks the file as moved. The entry
  // listing skips such keys.
  EXPECT_NE(Ini.find("ABC=\n"), std::string::npos) << Ini;
  // The result starts as true, so a false afterwards must have been written by the call.
  FMoveParms Second{FString("ABC"), SCRIPT_TRUE};
  Run(Content, "DoMove", Second);
  EXPECT_FALSE(Second.ReturnValue);
  // A key that is not there, and keys that would leave the cache, fail.
  for (const char* Bad : {"NOPE", "../Cache/DEF", "..", "a\\b", "c:d"}) {
    // Every key gets a file under its name, so that a refusal comes from the key and not from a
    // missing package. NOPE has a file but no entry in the list.
    Disc.SetFile(std::string("../Cache/") + Bad + ".uxx", "x");
    FMoveParms Parms{FString(Bad), SCRIPT_TRUE};
    Run(Content, "DoMove", Parms);
    EXPECT_FALSE(Parms.ReturnValue) << Bad;
  }
}

TEST_F(EnvironmentNativesTest, SkinsWrapForwardAndStopBackward) {
  UObject::CacheDrivers(1);
  GObjDrivers.Empty();
  // Other.X lies between the skins and lacks the prefix, so stepping from Skins.A has to pass over
  // it to reach Skins.B.
  for (const char* Name : {"Skins.A", "Other.X", "Skins.B", "Skins.C"}) {
    FRegistryObjectInfo* Info = new (GObjDrivers) FRegistryObjectInfo();
    Info->Object = Name;
    Info->Class = "Texture";
    Info->Description = FString("Desc of ") + Name;
  }
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_NE(Content, nullptr);
  struct FCase {
    const char* Current;
    INT Dir;
    const char* Expected;
  };
  // Forward from the last skin wraps to the first, while backward from the first gives nothing.
  // Direction 0 returns the current skin. Names match without regard to case. A current name that
  // is not among the prefixed skins gives the last one, Skins.C, when stepping forward.
  for (const FCase& Case : {FCase{"Skins.A", 1, "Skins.B"}, FCase{"skins.b", 1, "Skins.C"},
                            FCase{"Skins.C", 1, "Skins.A"}, FCase{"Skins.B", -1, "Skins.A"},
                            FCase{"Skins.A", -1, ""}, FCase{"Skins.B", 0, "Skins.B"},
                            FCase{"Other.X", 1, "Skins.C"}, FCase{"Missing", 1, "Skins.C"}}) {
    FSkinParms Parms{FString("Skins."), FString(Case.Current), Case.Dir, FString("stale"), FString("stale")};
    Run(Content, "DoSkin", Parms);
    EXPECT_EQ(std::string(*Parms.Name), Case.Expected) << Case.Current << " " << Case.Dir;
    // The description goes with the name found. With no name it must be empty too, and not the old
    // text of the buffer.
    EXPECT_EQ(std::string(*Parms.Desc), *Case.Expected ? std::string("Desc of ") + Case.Expected : "")
        << Case.Current;
  }
  GObjDrivers.Empty();
}

TEST_F(EnvironmentNativesTest, MapNamesWrapAndRefuseNameStartsWithPathSteps) {
  MakeSystem();
  // The map extension is static and outlives the test, so its value is kept here and put back at
  // the end.
  const FString SavedExt = FURL::DefaultMapExt;
  FURL::DefaultMapExt = "zulmap";
  for (const char* Map : {"../Maps/MA.zulmap", "../Maps/MB.zulmap", "../Maps/Town.zulmap", "../Other/MZ.zulmap"})
    Disc.SetFile(Map, "map");
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_NE(Content, nullptr);
  struct FCase {
    const char* Start;
    const char* Current;
    INT Dir;
    const char* Expected;
  };
  // Unlike the skins, maps wrap both ways: backward from MA gives MB. Town is left out by the
  // start "M" and takes part only with an empty start. An unknown current map gives the first
  // match. A start with path steps gives nothing, even though ../Other/MZ.zulmap exists.
  for (const FCase& Case : {FCase{"M", "../Maps/MA.zulmap", 1, "../Maps/MB.zulmap"},
                            FCase{"M", "../Maps/MB.zulmap", 1, "../Maps/MA.zulmap"},
                            FCase{"M", "../Maps/MA.zulmap", -1, "../Maps/MB.zulmap"},
                            FCase{"M", "Unknown", 1, "../Maps/MA.zulmap"},
                            FCase{"", "../Maps/Town.zulmap", 1, "../Maps/MA.zulmap"},
                            FCase{"../Other/M", "x", 1, ""}, FCase{"..", "x", 1, ""}}) {
    FMapNameParms Parms{FString(Case.Start), FString(Case.Current), Case.Dir, FString()};
    Run(Content, "DoMapName", Parms);
    EXPECT_EQ(std::string(*Parms.ReturnValue), Case.Expected) << Case.Start << " " << Case.Current;
  }
  FURL::DefaultMapExt = SavedExt;
}

TEST_F(EnvironmentNativesTest, CacheEntriesSkipMovedFiles) {
  MakeSystem();
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_NE(Content, nullptr);
  // Without the list: false and empty texts.
  FCacheEntryParms None{0, FString("stale"), FString("stale"), SCRIPT_TRUE};
  Run(Content, "DoCacheEntry", None);
  EXPECT_FALSE(None.ReturnValue);
  // Both lengths must be 0 for the sum to be 0, so this checks the two strings at once.
  EXPECT_EQ(None.Key.Len() + None.File.Len(), 0);
  Disc.SetFile("../Cache/cache.ini", "[Cache]\nABC=Town.u\nEMPTY=\nDEF=Other.zulmap\n");
  struct FCase {
    INT Num;
    const char* Key;
    const char* File;
  };
  // EMPTY has no file and is not counted, so entry 1 is DEF. Entry 2 is past the end and gives
  // false with empty strings.
  for (const FCase& Case : {FCase{0, "ABC", "Town.u"}, FCase{1, "DEF", "Other.zulmap"}, FCase{2, "", ""}}) {
    FCacheEntryParms Parms{Case.Num, FString(), FString(), 0};
    Run(Content, "DoCacheEntry", Parms);
    // A row with an empty key expects false, any other true.
    EXPECT_EQ(Parms.ReturnValue != 0, *Case.Key != 0) << Case.Num;
    EXPECT_EQ(std::string(*Parms.Key), Case.Key);
    EXPECT_EQ(std::string(*Parms.File), Case.File);
  }
}

// Links the fixture's level to an engine made here, because the natives reach the engine through
// the level. The links are cleared at the end, before the fixture tears the level down.
TEST_F(EnvironmentNativesTest, ScreenSharingEntryLevelAndURLMapAskTheGameEngine) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Level->Engine = Engine;
  Engine->EntryLevel = Level;
  Engine->LastTravelURL.Map = "Town";
  APlayerController* Player = Spawn<APlayerController>("ScriptedPlayer", "Player");
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_TRUE(Player && Content);
  FStringParm Map;
  Run(Content, "DoURLMap", Map);
  EXPECT_EQ(std::string(*Map.Text), "Town");
  FObjectParm Entry{nullptr};
  Run(Player, "DoEntry", Entry);
  // The native returns the entry level's info actor rather than the level itself. Here the entry
  // level is the fixture's own level.
  EXPECT_EQ(Entry.ReturnValue, Info);
  // No client: not sharing. Then the viewports whose marker is clear count.
  FBoolParm Sharing{SCRIPT_TRUE};
  Run(Player, "DoSharing", Sharing);
  EXPECT_FALSE(Sharing.ReturnValue);
  Engine->Client = Client;
  // Every question gets a fresh block starting at false, so an earlier answer cannot be taken for
  // a new one.
  auto Ask = [&] {
    FBoolParm Answer{0};
    Run(Player, "DoSharing", Answer);
    return Answer.ReturnValue != 0;
  };
  // With a client, only exactly one viewport with a clear marker means not sharing. None gives
  // true, one gives false, two give true, and marking the second leaves one and gives false again.
  EXPECT_TRUE(Ask());
  UViewport* First = Client->NewViewport(FName("First"));
  EXPECT_FALSE(Ask());
  UViewport* Second = Client->NewViewport(FName("Second"));
  EXPECT_TRUE(Ask());
  Second->SharingScreenMarker = 1;
  EXPECT_FALSE(Ask());
  (void)First;
  Engine->Client = nullptr;
  Level->Engine = nullptr;
}

TEST_F(EnvironmentNativesTest, LevelInfoAnswersItsAddressPlatformAndEntry) {
  AActor* Scripted = Spawn("ScriptedLevel", "Scripted");
  ASSERT_NE(Scripted, nullptr);
  Level->URL.Host = "";
  Level->URL.Port = 7777;
  FStringParm Address;
  Run(Scripted, "DoAddress", Address);
  // An empty host leaves just the colon and the port.
  EXPECT_EQ(std::string(*Address.Text), ":7777");
  FBoolParm Answer{0};
  Run(Scripted, "DoIsOrb", Answer);
  EXPECT_TRUE(Answer.ReturnValue);
  // Set to the opposite of the expected answer, so that a native which wrote nothing would fail
  // the check.
  Answer.ReturnValue = SCRIPT_TRUE;
  Run(Scripted, "DoIsLumen", Answer);
  EXPECT_FALSE(Answer.ReturnValue);
  // Entry: the game engine's current level is its entry level.
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Level->Engine = Engine;
  Engine->EntryLevel = Level;
  // The entry level is set, but no level is current, so the comparison fails. Making the same
  // level current turns the answer to true.
  Engine->CurrentLevel = nullptr;
  Run(Scripted, "DoIsEntry", Answer);
  EXPECT_FALSE(Answer.ReturnValue);
  Engine->CurrentLevel = Level;
  Run(Scripted, "DoIsEntry", Answer);
  EXPECT_TRUE(Answer.ReturnValue);
  Level->Engine = nullptr;
}

// The native destroys the actor whose function is still running. The object stays in memory,
// marked as destroyed and put at the head of the level's list of destroyed actors.
TEST_F(EnvironmentNativesTest, ErrorDestroysTheActor) {
  AActor* Content = Spawn("ScriptedContent", "Content");
  ASSERT_NE(Content, nullptr);
  Run(Content, "DoError");
  EXPECT_TRUE(Content->ActorFlags & AActor::bDestroyed);
  EXPECT_EQ(Level->DestroyedActors, Content);
}

TEST_F(EnvironmentNativesTest, UpdateURLSetsTheOptionAndSavesTheDefaultWhenAsked) {
  // Saved defaults go through the configuration, so this test makes one for itself and deletes it
  // after the last read.
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 1);
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Level->Engine = Engine;
  APlayerController* Player = Spawn<APlayerController>("ScriptedPlayer", "Player");
  ASSERT_NE(Player, nullptr);
  // Reads the default back through script, with old text in the result so that an empty answer
  // must have been written.
  auto Default = [&] {
    FDefaultParms Parms{FString("Name"), FString("stale")};
    Run(Player, "DoDefault", Parms);
    return std::string(*Parms.ReturnValue);
  };
  FUpdateParms Quiet{FString("Name"), FString("Bob"), 0};
  Run(Player, "DoUpdate", Quiet);
  // Without saving, only the engine's last travel URL changes; the default stays empty. The option
  // is looked up with its equals sign, and the text after it is returned.
  EXPECT_EQ(std::string(Engine->LastTravelURL.GetOption("Name=", "")), "Bob");
  EXPECT_EQ(Default(), "");
  FUpdateParms Saved{FString("Name"), FString("Ann"), SCRIPT_TRUE};
  Run(Player, "DoUpdate", Saved);
  EXPECT_EQ(std::string(Engine->LastTravelURL.GetOption("Name=", "")), "Ann");
  EXPECT_EQ(Default(), "Ann");
  Level->Engine = nullptr;
  delete GConfig;
  GConfig = nullptr;
}

TEST_F(EnvironmentNativesTest, ClientTravelIsRecordedForThePlayersViewportOnly) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Engine->Client = Client;
  Level->Engine = Engine;
  UViewport* Viewport = Client->NewViewport(FName("Main"));
  APlayerController* Player = Spawn<APlayerController>("ScriptedPlayer", "Player");
  ASSERT_NE(Player, nullptr);
  // Drops what the set-up may have logged, so that the comparisons below see only what the travel
  // calls add.
  GGameEngineLog.clear();
  // Without a player nothing happens.
  Run(Player, "DoTravel");
  EXPECT_TRUE(GGameEngineLog.empty());
  EXPECT_EQ(Viewport->PendingTravelURL.Len(), 0);
  Player->Player = Viewport;
  Run(Player, "DoTravel");
  EXPECT_EQ(std::string(*Viewport->PendingTravelURL), "MapB");
  // The map, the type 2 and the items flag are the constants that DoTravel passes in its bytecode.
  EXPECT_EQ(Viewport->PendingTravelType, 2);
  EXPECT_TRUE(Viewport->bPendingTravelItems);
  // The travel also sends the engine one command, ending full screen. The single entry confirms
  // that the earlier call without a player sent nothing.
  EXPECT_EQ(GGameEngineLog, (std::vector<std::string>{"Exec FULLSCREENVIEWPORT 0"}));
  Player->Player = nullptr;
  Engine->Client = nullptr;
  Level->Engine = nullptr;
}

TEST_F(EnvironmentNativesTest, ADestroyedPlayerControllerReleasesItsInputAndCheatObjects) {
  APlayerController* Player = Spawn<APlayerController>("ScriptedPlayer", "Player");
  ASSERT_NE(Player, nullptr);
  Player->PlayerInput = (UPlayerInput*)Make(UPlayerInput::StaticClass(), "Input");
  Player->CheatManager = (UCheatManager*)Make(UCheatManager::StaticClass(), "Cheats");
  ASSERT_TRUE(Level->DestroyActor(Player));
  EXPECT_EQ(Player->PlayerInput, nullptr);
  EXPECT_EQ(Player->CheatManager, nullptr);
  // Destroying the controller must do more than clear its pointer: the input object itself can no
  // longer be found by name.
  EXPECT_EQ(FindObject<UPlayerInput>(ANY_PACKAGE, "Input"), nullptr);
}

}  // namespace

// Runs DoHear seven times on one parameter block, changing one condition at a time, and compares
// the whole log at the end. Four of the calls reach the audio device.
TEST_F(EnvironmentNativesTest, AHeardSoundPlaysOnlyForALocalPlayerWithItsParametersUnpacked) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Engine->Client = Client;
  Level->Engine = Engine;
  Client->NewViewport(FName("First"));
  UViewport* Second = Client->NewViewport(FName("Second"));
  APlayerController* Player = Spawn<APlayerController>("ScriptedPlayer", "Player");
  AActor* Source = Spawn("ScriptedContent", "Source");
  ASSERT_NE(Player, nullptr);
  ASSERT_NE(Source, nullptr);
  UTestSound* Sound = (UTestSound*)Make(UTestSound::StaticClass(), "Bell");
  // The radius and flags are given values of their own so that they can be recognised in the log.
  Sound->Radius = 3000.f;
  Sound->Flags = 4;
  // P packs three values: X is the volume and Z the pitch, both in thousandths, and Y is the
  // radius in hundreds. So 500, 0 and 1500 mean volume 0.5, no radius of its own and pitch 1.5.
  FHearParms Parms{Source, 33, Sound, FVector(1, 2, 3), FVector(500.f, 0.f, 1500.f), 0, SCRIPT_TRUE, 7, FName("Ring")};
  GGameEngineLog.clear();
  // No player, then no audio device: nothing plays.
  Run(Player, "DoHear", Parms);
  Player->Player = Second;
  Run(Player, "DoHear", Parms);
  EXPECT_TRUE(GGameEngineLog.empty());
  Engine->AudioDevice = (UAudioSubsystem*)Make(UTestRecordingAudio::StaticClass());
  // A radius of 0 takes the sound's own; the second viewport has index 1.
  Run(Player, "DoHear", Parms);
  // The view target's own actor is marked unless the sound attenuates.
  Source->SetOwner(Player);
  // The sound's flags are 4; the mark for the view target's own actor adds 16, so the log shows
  // 20.
  Run(Player, "DoHear", Parms);
  Parms.bAtt = SCRIPT_TRUE;
  Parms.P = FVector(1000.f, 2.f, 1000.f);
  // With attenuation the mark is left off and the flags are 4 again. The new P gives volume 1,
  // radius 2 * 100 = 200 and pitch 1.
  Run(Player, "DoHear", Parms);
  // A source being destroyed is left out; no sound plays nothing.
  Source->ActorFlags |= AActor::bDestroyed;
  // The sound still plays, but with None in place of the source. The flag is cleared afterwards so
  // that the last call differs only by its missing sound.
  Run(Player, "DoHear", Parms);
  Source->ActorFlags &= ~AActor::bDestroyed;
  Parms.S = nullptr;
  Run(Player, "DoHear", Parms);
  // An exact match of the list also proves the silent calls: those without a player, without an
  // audio device and without a sound left no line.
  EXPECT_EQ(GGameEngineLog, (std::vector<std::string>{"PlaySound Source 33 Bell 0.5 3000 1.5 4 1 1 7 Ring",
                                                      "PlaySound Source 33 Bell 0.5 3000 1.5 20 1 1 7 Ring",
                                                      "PlaySound Source 33 Bell 1 200 1 4 1 1 7 Ring",
                                                      "PlaySound None 33 Bell 1 200 1 4 1 1 7 Ring"}));
  Player->Player = nullptr;
  Engine->AudioDevice = nullptr;
  Engine->Client = nullptr;
  Level->Engine = nullptr;
}
