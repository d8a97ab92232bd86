// The player's console: the order in which a typed line visits its receivers,
// ConsoleCommand through bytecode, and the player's destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// One receiver class: a count of the "Ping" lines it ran, and (for the
// first) the executor its "Who" line was given.
std::string ReceiverDeclaration(const char* Name, const char* Parent) {
  // Ping's code is the assignment Hits = Hits + 1: "let" takes the target first and the value
  // after it, so the first "instance Hits" is written and the second is read. Who stores its
  // executor in Seen and leaves Hits alone. The two variables are declared anew in each receiver
  // class because the parents differ, so they have no common offset.
  std::string Text = std::string("class ") + Name + " extends " + Parent +
                     "\n"
                     "  var int Hits\n"
                     "  var object Seen\n"
                     "  function exec Ping\n"
                     "    code\n"
                     "      let\n"
                     "      instance Hits\n"
                     "      native Add_IntInt\n"
                     "      instance Hits\n"
                     "      intconst 1\n"
                     "      endparms\n"
                     "      return\n"
                     "      nothing\n"
                     "    end\n"
                     "  function exec Who object(Engine.Pawn) Executor\n"
                     "    code\n"
                     "      let\n"
                     "      instance Seen\n"
                     "      local Executor\n"
                     "      return\n"
                     "      nothing\n"
                     "    end\n";
  return Text;
}

// Builds the engine, client and viewport that a typed line passes through. The tests enter through
// Exec(), which calls the viewport, after Drive() has given that viewport a controller.
class PlayerConsoleTest : public FEngineLevelTest {
public:
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UViewport* Viewport = nullptr;
  APlayerController* Controller = nullptr;

  void SetUp() override {
    // The controller's natives bound by name, as the launcher enters them.
    static const INT Lookup = AddNativeLookup(FindEngineAPlayerControllerNative);
    (void)Lookup;
    // The base set-up comes first because Level is dereferenced a few lines further down.
    FEngineLevelTest::SetUp();
    // The log is a global shared by the tests, and they compare it whole, so lines left by an
    // earlier test would break the comparison.
    GGameEngineLog.clear();
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Engine->CurrentLevel = Level;
    // The link is set in both directions, engine to level here above and level to engine on this
    // line.
    Level->Engine = Engine;
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Client->Engine = Engine;
    Viewport = Client->NewViewport(NAME_None);
  }

  // The receivers' classes, loaded.
  bool ComposeReceivers() {
    // Receiver() looks classes up under this same package name, so the two have to change
    // together.
    std::string Declarations = "package EngineTestReceivers\n";
    // Each pair is a class name and its parent. ConsoleHud extends plain Object, which lets one
    // class serve both as the HUD and as the last command target.
    const char* Classes[][2] = {
        {"ConsoleGame", "Engine.GameInfo"},       {"ConsoleHud", "Object"},
        {"ConsoleCheats", "Engine.CheatManager"}, {"ConsoleController", "Engine.PlayerController"},
        {"ConsoleInput", "Engine.PlayerInput"},   {"ConsolePawn", "Engine.Pawn"},
        {"ConsoleWeapon", "Engine.Weapon"},       {"ConsoleItem", "Engine.Inventory"},
    };
    for (const auto& C : Classes) Declarations += ReceiverDeclaration(C[0], C[1]);
    // A null package turns into false here, and the caller's assertion then prints the collected
    // warnings.
    return ComposeScriptPackage("EngineTestReceivers", Declarations) != nullptr;
  }
  UClass* Receiver(const char* Name) {
    // The classes exist only once ComposeReceivers() has succeeded, so call that first.
    return FindObject<UClass>(ANY_PACKAGE, *FString::Printf("EngineTestReceivers.%s", Name));
  }
  static INT Hits(UObject* Object) {
    // Hits is a script variable with no C++ member, so its offset is found by name in the object's
    // own class. The lookup's result is used directly: pass only objects of a receiver class, not
    // a plain controller or pawn.
    return *(INT*)((BYTE*)Object + FindField<UProperty>(Object->GetClass(), "Hits")->Offset);
  }
  static UObject* Seen(UObject* Object) {
    // Read through the property's offset like Hits, with the same condition on the object's class.
    return *(UObject**)((BYTE*)Object + FindField<UProperty>(Object->GetClass(), "Seen")->Offset);
  }
  // Controller of Class driven by the viewport, placed in the level.
  APlayerController* Drive(UClass* Class, const TCHAR* Name) {
    APlayerController* C = (APlayerController*)Place(Class, Name, FVector(0, 0, 0));
    // This takes the viewport away from whichever controller had it before. The earlier
    // controller's Player still points to the viewport, but typed lines go by PlayerActor.
    Viewport->PlayerActor = C;
    C->Player = Viewport;
    return C;
  }
  UBOOL Exec(const TCHAR* Cmd) {
    // The text written is dropped. These tests look at the return value, the receivers' counters
    // and the engine log instead.
    FStringOutputDevice Out;
    return Viewport->Exec(Cmd, Out);
  }
};

// Each receiver is removed once it has taken the line: the next one in the
// chain takes it then. The engine comes before the last command target.
TEST_F(PlayerConsoleTest, ALineVisitsTheReceiversInTheirOrder) {
  ASSERT_TRUE(ComposeReceivers()) << Warn.All();
  APlayerController* Pinger = Drive(Receiver("ConsoleController"), "Pinger");
  AGameInfo* Game = (AGameInfo*)Place(Receiver("ConsoleGame"), "Game", FVector(0, 0, 0));
  Info->GameInfo = Game;
  UObject* Hud = Make(Receiver("ConsoleHud"), "Hud");
  // A second object of the HUD's class, so that its Hits are counted apart from the HUD's.
  UObject* Last = Make(Receiver("ConsoleHud"), "Last");
  Pinger->HudObject = Hud;
  Pinger->LastCommandTarget = Last;
  Pinger->CheatManager = (UCheatManager*)Make(Receiver("ConsoleCheats"));
  Pinger->PlayerInput = (UPlayerInput*)Make(Receiver("ConsoleInput"));
  APawn* Pawn = (APawn*)Place(Receiver("ConsolePawn"), "Pawn", FVector(0, 0, 0));
  Pinger->Pawn = Pawn;
  Pawn->Weapon = (AWeapon*)Place(Receiver("ConsoleWeapon"), "Weapon", FVector(0, 0, 0));
  Pawn->CurrentItem = (AInventory*)Place(Receiver("ConsoleItem"), "Item", FVector(0, 0, 0));
  // These four are kept in locals because the steps below clear the fields that lead to them,
  // while Total() still reads their counters at the end.
  UObject* Input = Pinger->PlayerInput;
  UObject* Cheats = Pinger->CheatManager;
  UObject* Weapon = Pawn->Weapon;
  UObject* Item = Pawn->CurrentItem;

  // The executor handed to script is the controller's pawn.
  EXPECT_TRUE(Exec("Who"));
  // The game info is the head of the chain, so it is the one that runs Who. Since Who does not
  // touch Hits, the Ping counts below still start at 0.
  EXPECT_EQ(Seen(Game), Pawn);

  // Both are filled in by Remove functions below. The lambdas capture them by reference, so a
  // later step sees what an earlier one placed.
  APlayerController* Plain = nullptr;
  APawn* PlainPawn = nullptr;
  // Taker gives the object expected to run the next Ping, and Remove then takes that object out of
  // the chain. The steps depend on their order: the input step dereferences Plain, which is null
  // until the controller step has run.
  struct FStep {
    const char* Name;
    std::function<UObject*()> Taker;
    std::function<void()> Remove;
  };
  const std::vector<FStep> Steps = {
      {"game info", [&] { return (UObject*)Game; }, [&] { Info->GameInfo = nullptr; }},
      {"HUD", [&] { return Hud; }, [&] { Pinger->HudObject = nullptr; }},
      {"cheats", [&] { return Cheats; }, [&] { Pinger->CheatManager = nullptr; }},
      {"controller", [&] { return (UObject*)Pinger; },
       [&] {
         // A controller without the command, with the same receivers.
         Plain = Drive(APlayerController::StaticClass(), "Plain");
         // Only the receivers still to come are handed over. The HUD and the cheats were removed
         // in earlier steps, and the game info hangs on the level info and not on the controller.
         Plain->PlayerInput = Pinger->PlayerInput;
         Plain->Pawn = Pinger->Pawn;
         Plain->LastCommandTarget = Pinger->LastCommandTarget;
       }},
      {"input", [&] { return Input; }, [&] { Plain->PlayerInput = nullptr; }},
      {"pawn", [&] { return (UObject*)Pawn; },
       [&] {
         // A plain pawn has no Ping, so the line can pass it and reach the weapon and the item,
         // which are moved over to it.
         PlainPawn = (APawn*)Place(APawn::StaticClass(), "PlainPawn", FVector(0, 0, 0));
         PlainPawn->Weapon = Pawn->Weapon;
         PlainPawn->CurrentItem = Pawn->CurrentItem;
         Plain->Pawn = PlainPawn;
       }},
      {"weapon", [&] { return Weapon; }, [&] { PlainPawn->Weapon = nullptr; }},
      {"item", [&] { return Item; }, [&] { PlainPawn->CurrentItem = nullptr; }},
  };
  // Last is included although no step expects it, so a Ping that reached it too early would show
  // in the total.
  std::vector<UObject*> All = {Game, Hud, Cheats, Pinger, Input, Pawn, Weapon, Item, Last};
  auto Total = [&] {
    INT N = 0;
    for (UObject* O : All) N += Hits(O);
    return N;
  };
  for (const FStep& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    // Read before the command, so the check below is about this one line and not about the sum so
    // far.
    const INT Before = Hits(Step.Taker());
    EXPECT_TRUE(Exec("Ping"));
    EXPECT_EQ(Hits(Step.Taker()), Before + 1);
    // Removal has to follow the checks, since it changes who would take the next line.
    Step.Remove();
  }
  // Eight steps must give eight hits in all. A line run by two receivers would pass the check on
  // its own step but push this sum above eight.
  EXPECT_EQ(Total(), (INT)Steps.size()) << "one receiver each time";

  // The engine asks its client, which answers every line.
  Engine->Client = Client;
  EXPECT_TRUE(Exec("Ping"));
  // The client's answer ends the search, so the last command target has not been asked yet.
  EXPECT_EQ(Hits(Last), 0);
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"Exec Ping"});
  Engine->Client = nullptr;
  // With no client the engine does not take the line, and it falls through to the last command
  // target.
  EXPECT_TRUE(Exec("Ping"));
  EXPECT_EQ(Hits(Last), 1);
  Plain->LastCommandTarget = nullptr;
  // Nothing in the chain knows Ping any more, so the line is reported as not handled.
  EXPECT_FALSE(Exec("Ping"));
  // Eight from the steps and one from the last command target. The line the client answered and
  // the refused one added nothing.
  EXPECT_EQ(Total(), (INT)Steps.size() + 1);
}

TEST_F(PlayerConsoleTest, ALineTheLevelTakesNeverReachesTheEngine) {
  Drive(APlayerController::StaticClass(), "Me");
  Engine->Client = Client;
  // The command flips the flag, so the test compares with the earlier value and does not assume a
  // starting state.
  const UBOOL Before = Level->bShowPointChecks;
  EXPECT_TRUE(Exec("SHOWPOINTCHECK"));
  EXPECT_NE(Level->bShowPointChecks, Before);
  // The client is connected and would have logged the line, so an empty log shows that the search
  // stopped at the level.
  EXPECT_TRUE(GGameEngineLog.empty());
  // The counterpart: a word the level does not know does arrive at the client, which proves that
  // the log above could have been filled.
  EXPECT_TRUE(Exec("UNKNOWNWORD"));
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"Exec UNKNOWNWORD"});
  // Without a controller nothing is asked.
  Viewport->PlayerActor = nullptr;
  // The previous line is still in the log and would hide whether the next one adds anything.
  GGameEngineLog.clear();
  EXPECT_FALSE(Exec("UNKNOWNWORD"));
  EXPECT_TRUE(GGameEngineLog.empty());
}

// ConsoleCommand returns what the receivers wrote, through the player or,
// without one, through the engine.
TEST_F(PlayerConsoleTest, ConsoleCommandThroughBytecodeReturnsTheCollectedText) {
  APlayerController* Me = Drive(APlayerController::StaticClass(), "Me");
  UFunction* ConsoleCommand = FindField<UFunction>(APlayerController::StaticClass(), "ConsoleCommand");
  ASSERT_NE(ConsoleCommand, nullptr);
  ASSERT_TRUE(ConsoleCommand->FunctionFlags & FUNC_Native);
  // Assembles a call with one string constant, runs it with Me as the object and returns the
  // string the native gave back.
  auto Call = [&](const char* Command) {
    return Eval<UStrProperty, FString>(Me, APlayerController::StaticClass(), [&](FScriptAssembler& A) {
      A.FinalFunction(O(ConsoleCommand)).StringConst(Command).EndParms();
    });
  };
  EXPECT_STREQ(*Call("CRACKURL /Level2"), "BAD URL");
  EXPECT_STREQ(*Call("GETMAXTICKRATE"), "0.000000");
  // Nothing was written to the output, and that comes back as an empty string.
  EXPECT_STREQ(*Call("SHOWLINECHECK"), "");
  // Without a player the command goes to the engine directly.
  Me->Player = nullptr;
  EXPECT_STREQ(*Call("SAVEGAMEEXISTS 1"), "FALSE");
  // The whole log is compared, so this also shows that the three commands before left no entry in
  // it.
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"SaveGameExists 1"});
  // Any other actor asks the engine alone.
  AActor* Other = Place(AActor::StaticClass(), "Other", FVector(0, 0, 0));
  UFunction* ActorCommand = FindField<UFunction>(AActor::StaticClass(), "ConsoleCommand");
  ASSERT_NE(ActorCommand, nullptr);
  // Both classes have a function of this name. Were the lookup to return the controller's, the
  // part below would only repeat the case above.
  ASSERT_NE(ActorCommand, ConsoleCommand);
  ASSERT_TRUE(ActorCommand->FunctionFlags & FUNC_Native);
  const FString Text = Eval<UStrProperty, FString>(Other, AActor::StaticClass(), [&](FScriptAssembler& A) {
    A.FinalFunction(O(ActorCommand)).StringConst("CRACKURL /Level2").EndParms();
  });
  EXPECT_STREQ(*Text, "BAD URL");
}

// While the game runs, destroying the player destroys its controller unless
// the controller's view mode keeps it.
TEST_F(PlayerConsoleTest, DestroyingThePlayerDestroysItsControllerUnlessItsViewModeKeepsIt) {
  // The flag is global and each case overwrites it, so the value found here is put back after the
  // loop.
  const INT SavedRunning = GIsRunning;
  struct FCase {
    INT ViewMode;
    bool bRunning;
    bool bDestroyed;
  };
  // Running with view mode 0 destroys the controller, while modes 20 and 21 keep it. The last case
  // repeats mode 0 with the game not running, and the controller stays.
  const FCase Cases[] = {{0, true, true}, {20, true, false}, {21, true, false}, {0, false, false}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "view mode " << C.ViewMode << (C.bRunning ? ", running" : ""));
    // Each case destroys its viewport, so the next one needs a new one.
    Viewport = Client->NewViewport(NAME_None);
    APlayerController* Me = Drive(APlayerController::StaticClass(), nullptr);
    Level->Actors.AddItem(Me);
    Me->ViewMode = C.ViewMode;
    // Set only now, so that creating the viewport and the controller still happens under the value
    // found at the start.
    GIsRunning = C.bRunning;
    Viewport->ConditionalDestroy();
    EXPECT_EQ(Me->IsPendingKill() != 0, C.bDestroyed);
    // While running, both ends of the link are cleared even if the controller survives, as with
    // modes 20 and 21. For the case that is not running, the test makes no demand on the links.
    if (C.bRunning) {
      EXPECT_EQ(Me->Player, nullptr);
      EXPECT_EQ(Viewport->PlayerActor, nullptr);
    }
  }
  GIsRunning = SavedRunning;
}

}  // namespace
