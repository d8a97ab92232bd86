// The input object, the binding language and action-key blocking, over a
// player controller whose script class declares input variables and a
// viewport double whose Exec offers a command to the input object and then
// to the player.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {
std::vector<std::string> GViewportCommands;
}

// A viewport whose commands go to its input object, then to the player; it
// records every command it is given.
class UTestInputViewport : public UViewport {
  DECLARE_CLASS(UTestInputViewport, UViewport, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestInputViewport() { ConditionalDestroy(); }
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override {
    GViewportCommands.push_back(Cmd);
    if (Input && Input->Exec(Cmd, Ar))
      return 1;
    return UPlayer::Exec(Cmd, Ar);
  }
};
IMPLEMENT_CLASS(UTestInputViewport)

namespace {

constexpr EInputKey KEY_A = IK_OrbA, KEY_B = IK_OrbB;

class InputBindingsTest : public FEngineLevelTest {
public:
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UViewport* Viewport = nullptr;
  UInput* Input = nullptr;
  APlayerController* PC = nullptr;
  FStringOutputDevice Out;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    if (!GCache.IsInitialized())
      GCache.Init(65536, 1024, nullptr, 0);
    GViewportCommands.clear();
    GGameEngineLog.clear();
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Client->Engine = Engine;
    Engine->Client = Client;
    Engine->CurrentLevel = Level;
    Level->Engine = Engine;
    UInteractionMaster* Master = (UInteractionMaster*)Make(UInteractionMaster::StaticClass());
    Master->Client = Client;
    Client->InteractionMaster = Master;
    Viewport = ConstructObject<UTestInputViewport>(UTestInputViewport::StaticClass(), Client);
    // Its constructor joined the client's list.

    ASSERT_NE(ComposeScriptPackage("InputTest",
                                   "package InputTest\n"
                                   "class InputController extends Engine.PlayerController\n"
                                   "  var input byte bFire\n"
                                   "  var input byte bToggle\n"
                                   "  var input byte bCount\n"
                                   "  var byte bPlain\n"
                                   "  var input float aBaseY\n"
                                   "  var input float aStrafe\n"
                                   "  var input float aTurn\n"),
              nullptr)
        << Warn.All();
    UClass* Class = FindObject<UClass>(ANY_PACKAGE, "InputTest.InputController");
    ASSERT_NE(Class, nullptr);
    PC = (APlayerController*)Place(Class, "Player", FVector(0, 0, 0));
    PC->Player = Viewport;
    Viewport->PlayerActor = PC;
    UInput::StaticInitInput();
    Input = (UInput*)Make(UInput::StaticClass());
    Viewport->Input = Input;
    Input->Init(Viewport);
    GIsRunning = 1;
  }
  void TearDown() override {
    GIsRunning = 0;
    FEngineLevelTest::TearDown();
  }

  BYTE& Byte(const char* Name) {
    return *((BYTE*)PC + FindField<UProperty>(PC->GetClass(), Name)->Offset);
  }
  FLOAT& Float(const char* Name) {
    return *(FLOAT*)((BYTE*)PC + FindField<UProperty>(PC->GetClass(), Name)->Offset);
  }
  INT Event(EInputKey Key, EInputAction Action, FLOAT Delta = 0.f) {
    return Engine->InputEvent(Viewport, Key, Action, Delta, 0);
  }
  // A frame's hold events for the held keys.
  void Frame(FLOAT Delta = 0.1f) { Input->ReadInput(Delta, Out); }
  INT Commands(const std::string& Cmd) const {
    INT N = 0;
    for (const std::string& C : GViewportCommands) N += C == Cmd;
    return N;
  }
  FString Query(const TCHAR* Cmd) {
    Out.Empty();
    EXPECT_TRUE(Input->Exec(Cmd, Out)) << Cmd;
    return Out;
  }
};

// A button through the engine: press sets it, holds keep it, release clears
// it; a repeated press and an unmatched release are dropped.
TEST_F(InputBindingsTest, AButtonFollowsItsKeyThroughTheEngine) {
  Input->Bindings[KEY_A] = "BUTTON bFire";
  EXPECT_EQ(Event(KEY_A, IST_Release), 0) << "not held";
  EXPECT_EQ(Event(KEY_A, IST_Press), 1);
  EXPECT_EQ(Byte("bFire"), 1);
  EXPECT_EQ(Event(KEY_A, IST_Press), 0) << "already held";
  Frame();
  Frame();
  EXPECT_EQ(Byte("bFire"), 1);
  EXPECT_EQ(Event(KEY_A, IST_Release), 1);
  EXPECT_EQ(Byte("bFire"), 0);
  EXPECT_EQ(Event(KEY_B, IST_Press), 0) << "no binding";
}

// Console commands in a binding run on press only; "OnRelease" commands run
// through the viewport on release, and go to it whole on press.
TEST_F(InputBindingsTest, ConsoleCommandsRunOnPressAndOnReleaseCommandsOnRelease) {
  Input->Bindings[KEY_A] = "Ping| BUTTON bFire";
  Event(KEY_A, IST_Press);
  EXPECT_EQ(Byte("bFire"), 1);
  Event(KEY_A, IST_Release);
  EXPECT_EQ(Byte("bFire"), 0) << "the button is cleared on release";
  EXPECT_EQ(Commands("Ping"), 1) << "the console command ran on press only";

  GViewportCommands.clear();
  Input->Bindings[KEY_B] = "OnRelease Pong";
  Event(KEY_B, IST_Press);
  EXPECT_EQ(GViewportCommands, (std::vector<std::string>{"OnRelease Pong"}));
  Event(KEY_B, IST_Release);
  EXPECT_EQ(GViewportCommands, (std::vector<std::string>{"OnRelease Pong", "Pong"}));
}

// ReadInput(-1) raises no hold events and zeroes every axis; another step
// leaves the axes as the bindings built them.
TEST_F(InputBindingsTest, ReadInputMinusOneClearsTheAxesAndRaisesNoHolds) {
  Input->Bindings[KEY_A] = "COUNT bCount | AXIS aBaseY SPEED=2";
  Event(KEY_A, IST_Press);
  EXPECT_EQ(Byte("bCount"), 1);
  Frame(0.5f);
  EXPECT_EQ(Byte("bCount"), 2);
  EXPECT_FLOAT_EQ(Float("aBaseY"), 1.f);
  Float("aStrafe") = 3.f;
  Input->ReadInput(-1.f, Out);
  EXPECT_EQ(Byte("bCount"), 2);
  EXPECT_EQ(Float("aBaseY"), 0.f);
  EXPECT_EQ(Float("aStrafe"), 0.f);
  Input->ResetInput();
  EXPECT_EQ(Byte("bCount"), 0);
  EXPECT_EQ(Input->KeyDownTable[KEY_A], 0);
}

// The binding language's commands as one table: a binding on key A, the
// events it gets, the variable it changes.
TEST_F(InputBindingsTest, TheBindingLanguageCommandsChangeTheirVariables) {
  struct FStep {
    EInputAction Action;
    FLOAT Delta;
  };
  const std::vector<FStep> PressRelease = {{IST_Press, 0.f}, {IST_Release, 0.f}};
  const std::vector<FStep> PressHoldHoldRelease = {
      {IST_Press, 0.f}, {IST_Hold, 0.1f}, {IST_Hold, 0.1f}, {IST_Release, 0.f}};
  const char* Shaped = "AXIS aBaseY SPEEDBASE=500 DEADZONE=0.3 MAXSPEEDTHRESHOLD=0.85 MINSPEED=100 "
                       "SMOOTHINGEXPONENT=1.5 SPEED=";
  struct FCase {
    std::string Binding;
    std::vector<FStep> Steps;
    const char* Variable;
    FLOAT Expected;
  };
  const FCase Cases[] = {
      {"PULSE bFire", PressRelease, "bFire", 1.f},
      {"TOGGLE bToggle", {{IST_Press, 0.f}}, "bToggle", 128.f},
      {"TOGGLE bToggle", {{IST_Press, 0.f}, {IST_Release, 0.f}, {IST_Press, 0.f}}, "bToggle", 0.f},
      {"COUNT bCount", PressHoldHoldRelease, "bCount", 4.f},
      {"AXIS aBaseY SPEED=2", {{IST_Hold, 0.5f}}, "aBaseY", 1.f},
      {"AXIS aBaseY SPEED=2", {{IST_Axis, 0.5f}}, "aBaseY", 0.01f},
      {"AXIS aBaseY SPEED=2 INVERT=-1", {{IST_Hold, 0.5f}}, "aBaseY", -1.f},
      {"AXIS aBaseY SPEED=2", {{IST_Press, 0.5f}}, "aBaseY", 0.f},
      {std::string(Shaped) + "0.2", {{IST_Hold, 0.f}}, "aBaseY", 0.f},
      {std::string(Shaped) + "0.5", {{IST_Hold, 0.f}}, "aBaseY", 109.6f},
      {std::string(Shaped) + "-1", {{IST_Hold, 0.f}}, "aBaseY", -500.f},
      // "MINSPEED=" never answers "SPEED=": SPEED keeps 0, inside the dead zone.
      {"AXIS aBaseY SPEEDBASE=10 MINSPEED=3", {{IST_Hold, 0.f}}, "aBaseY", 0.f},
      {"BUTTON bFire ANALOG=1", {{IST_Press, 0.f}}, "bFire", 1.f},
      {"BUTTON bFire ANALOG=1 GREATERTHAN=1", {{IST_Press, 0.f}}, "bFire", 0.f},
  };
  for (const FCase& Case : Cases) {
    Input->ResetInput();
    Float("aBaseY") = 0.f;
    Input->Bindings[KEY_A] = Case.Binding.c_str();
    for (const FStep& Step : Case.Steps)
      if (Input->PreProcess(KEY_A, Step.Action, Step.Delta, 0))
        Input->Process(Out, KEY_A, Step.Action, Step.Delta, 0);
    const FLOAT Got = Case.Variable[0] == 'a' ? Float(Case.Variable) : (FLOAT)Byte(Case.Variable);
    EXPECT_NEAR(Got, Case.Expected, 0.05f) << Case.Binding;
  }
}

// Bad variables write their messages and still count as handled.
TEST_F(InputBindingsTest, BadCommandsWriteTheirMessages) {
  const char* Cases[][2] = {
      {"BUTTON bNothing", "Bad Button command"},
      {"BUTTON bPlain", "Bad Button command"},  // not an input variable
      {"TOGGLE aBaseY", "Bad Toggle command"},
      {"AXIS bFire SPEED=1", "SPEED=1 Bad Axis command"},
      {"COUNT nothing X", "X Bad Count command"},
  };
  Input->SetInputAction(IST_Press, 0.f, KEY_A);
  for (const auto& Case : Cases) {
    Out.Empty();
    EXPECT_TRUE(Input->Exec(Case[0], Out)) << Case[0];
    EXPECT_NE(std::string(*Out).find(Case[1]), std::string::npos) << Case[0] << ": " << *Out;
  }
}

// A binding whose variable neither the player nor its pawn has when the
// bindings are checked is reported once; its name is still looked up on
// every event, so the variable of a pawn possessed later (a vehicle entered)
// follows the key. While the name stays missing it says nothing more; a name
// the check never saw missing still writes its message.
TEST_F(InputBindingsTest, AVariableOfAPawnPossessedLaterFollowsItsKey) {
  ASSERT_NE(ComposeScriptPackage("InputPawnTest",
                                 "package InputPawnTest\n"
                                 "class HornController extends Engine.PlayerController\n"
                                 "  var input byte bFire\n"
                                 "class HornPawn extends Engine.Pawn\n"
                                 "  var input byte bHorn\n"),
            nullptr)
      << Warn.All();
  UClass* PawnClass = FindObject<UClass>(ANY_PACKAGE, "InputPawnTest.HornPawn");
  UClass* PlayerClass = FindObject<UClass>(ANY_PACKAGE, "InputPawnTest.HornController");
  ASSERT_NE(PawnClass, nullptr);
  ASSERT_NE(PlayerClass, nullptr);
  APlayerController* Player = (APlayerController*)Place(PlayerClass, "Driver", FVector(0, 0, 0));
  Player->Player = Viewport;
  Viewport->PlayerActor = Player;
  Input->Bindings[KEY_A] = "BUTTON bHorn";
  Input->Bindings[KEY_B] = "PULSE bHorn";
  Input->ResetInput();  // the check for the new player's class: no pawn yet
  auto Key = [&](EInputKey K, EInputAction Action) {
    if (Input->PreProcess(K, Action, 0.f, 0))
      Input->Process(Out, K, Action, 0.f, 0);
  };
  Out.Empty();
  Key(KEY_A, IST_Press);
  Key(KEY_A, IST_Release);
  EXPECT_EQ(std::string(*Out), "") << "reported once, at the check";

  APawn* Pawn = (APawn*)Place(PawnClass, "Horn", FVector(0, 0, 0));
  Player->Pawn = Pawn;
  BYTE& Horn = *((BYTE*)Pawn + FindField<UProperty>(PawnClass, "bHorn")->Offset);
  Key(KEY_A, IST_Press);
  EXPECT_EQ(Horn, 1) << "the possessed pawn's variable follows the key";
  Key(KEY_A, IST_Release);
  EXPECT_EQ(Horn, 0);
  Key(KEY_B, IST_Press);
  EXPECT_EQ(Horn, 1) << "and a pulse sets it";
  Key(KEY_B, IST_Release);
  EXPECT_EQ(std::string(*Out), "");

  Player->Pawn = nullptr;
  Input->Bindings[KEY_A] = "BUTTON bNeverChecked";
  Key(KEY_A, IST_Press);
  EXPECT_NE(std::string(*Out).find("Bad Button command"), std::string::npos) << *Out;
  Viewport->PlayerActor = PC;
}

// The weapon's threshold scales are script values: a product beyond the
// integers saturates instead of being converted undefined.
TEST_F(InputBindingsTest, WeaponThresholdScalesBeyondTheIntegersSaturate) {
  APawn* Pawn = (APawn*)Place(APawn::StaticClass(), "Holder", FVector(0, 0, 0));
  AWeapon* Weapon = (AWeapon*)Place(AWeapon::StaticClass(), "Gun", FVector(0, 0, 0));
  Pawn->Weapon = Weapon;
  PC->Pawn = Pawn;
  Input->Bindings[KEY_A] = "BUTTON bFire ANALOG=1 LESSTHAN=5 GREATERTHAN=-1 CHECKWEAPON=1";
  for (const FLOAT Scale : {1e30f, -1e30f, std::nanf("")}) {
    SCOPED_TRACE(Scale);
    Weapon->LessThanScale = Scale;
    Weapon->GreaterThanScale = Scale;
    Input->ResetInput();
    Byte("bFire") = 7;
    EXPECT_EQ(Event(KEY_A, IST_Press), 1);
    EXPECT_LE(Byte("bFire"), 1) << "the threshold test ran";
    Event(KEY_A, IST_Release);
  }
  PC->Pawn = nullptr;
}

// Queries, SETINPUT and aliases.
TEST_F(InputBindingsTest, QueriesSetInputAndAliases) {
  EXPECT_EQ(Query("KEYNAME 200"), FString("OrbA"));
  EXPECT_EQ(Query("LOCALIZEDKEYNAME 233"), FString("JoyY"));
  EXPECT_EQ(Query("KEYNAME 255"), FString(""));
  EXPECT_EQ(Query("KEYNAME 100"), FString(""));

  EXPECT_FALSE(Input->Exec("SETINPUT GAMEPAD_INDEX=1 KEY=OrbA BINDING=\"BUTTON bFire\"", Out));
  EXPECT_FALSE(Input->Exec("SETINPUT GAMEPAD_INDEX=0 KEY=NoSuchKey BINDING=Jump", Out));
  EXPECT_TRUE(Input->Exec("SETINPUT GAMEPAD_INDEX=0 KEY=OrbA BINDING=\"Jump | Fire\"", Out));
  EXPECT_EQ(Input->Bindings[KEY_A], FString("Jump | Fire"));
  EXPECT_EQ(Query("KEYBINDING OrbA"), FString("Jump | Fire"));
  EXPECT_EQ(Query("KEYBINDING OrbB"), FString(""));

  Input->Bindings[KEY_B] = "Jumpy";
  Input->Bindings[IK_OrbC] = "JUMP";
  EXPECT_EQ(Query("FUNCTIONBINDING FUNC=jump"), FString("200,206"));
  EXPECT_EQ(Query("FUNCTIONBINDING FUNC=jump EXACT=1"), FString("206"));
  EXPECT_EQ(Query("FUNCTIONBINDING EXACT=1"), FString(""));

  // An alias's text cannot call another alias: the inner word goes unhandled.
  Input->Aliases[0].Alias = FName("Outer");
  Input->Aliases[0].Command = "Inner | BUTTON bFire";
  Input->Aliases[1].Alias = FName("Inner");
  Input->Aliases[1].Command = "PULSE bToggle";
  Input->SetInputAction(IST_Press, 0.f, KEY_A);
  EXPECT_TRUE(Input->Exec("Outer", Out));
  EXPECT_EQ(Byte("bFire"), 1);
  EXPECT_EQ(Byte("bToggle"), 0);
  EXPECT_FALSE(UInput::InAlias);
  EXPECT_FALSE(Input->Exec("NoSuchAliasAnywhere", Out));
}

// Key names are read by index with a bound: a shorter enumeration gives
// empty names rather than reading past it.
TEST_F(InputBindingsTest, KeyNamesAreReadWithABound) {
  EInputKey Key;
  EXPECT_TRUE(Input->FindKeyName("OrbHome", Key));
  EXPECT_EQ(Key, IK_OrbHome);
  EXPECT_FALSE(Input->FindKeyName("Nope", Key));
  EXPECT_STREQ(Input->GetKeyName(EInputKey(254)), "");
  UEnum* Short = new (PC->GetClass(), FName("ShortKeys")) UEnum((UEnum*)nullptr);
  Short->Names.AddItem(FName("IK_Zero"));
  Input->InputKeys = Short;
  EXPECT_STREQ(Input->GetKeyName(EInputKey(0)), "Zero");
  EXPECT_STREQ(Input->GetKeyName(IK_OrbA), "");
}

// The analog axes: the dead zone, the full-scale cap, INVERT= and blocks.
TEST_F(InputBindingsTest, AnalogAxesFollowTheirResponseCurves) {
  EXPECT_TRUE(Input->HandleOrbDirectAxis(IK_JoyV, 0.2f, 0.1f, nullptr, nullptr));
  EXPECT_EQ(Float("aBaseY"), 0.f);
  EXPECT_TRUE(Input->HandleOrbDirectAxis(IK_JoyV, 1.f, 0.1f, nullptr, nullptr));
  EXPECT_FLOAT_EQ(Float("aBaseY"), 500.f);
  Input->Bindings[IK_JoyX] = "AXIS aStrafe INVERT=-1";
  const FLOAT Speed = 100.f;
  EXPECT_TRUE(Input->HandleOrbDirectAxis(IK_JoyX, 1.f, 0.1f, &Speed, nullptr));
  EXPECT_FLOAT_EQ(Float("aStrafe"), -100.f);
  EXPECT_EQ(Input->CurrentAction, IST_None);
  PC->KeyBlockTable[IK_JoyV] = 1;
  EXPECT_FALSE(Input->HandleOrbDirectAxis(IK_JoyV, 1.f, 0.1f, nullptr, nullptr));
  EXPECT_FLOAT_EQ(Float("aBaseY"), 500.f);
}

// DirectAxis runs a key's binding as a hold with "Speed=" appended; the
// binding's own SPEED= comes first, so it wins.
TEST_F(InputBindingsTest, DirectAxisAppendsASpeedThatTheBindingsOwnOverrides) {
  Input->Bindings[KEY_A] = "AXIS aTurn";
  Input->DirectAxis(KEY_A, 3.f, 0.5f);
  EXPECT_FLOAT_EQ(Float("aTurn"), 1.5f);
  Input->Bindings[KEY_B] = "AXIS aStrafe SPEED=1";
  Input->DirectAxis(KEY_B, 3.f, 0.5f);
  EXPECT_FLOAT_EQ(Float("aStrafe"), 0.5f);
  EXPECT_EQ(Input->CurrentAction, IST_None);
}

// A hold time makes a key intercepted only once held past it; a blocked key
// still updates interception but runs no binding.
TEST_F(InputBindingsTest, HoldTimesAndBlocksKeepTheirBookkeeping) {
  Input->Bindings[KEY_A] = "BUTTON bFire";
  PC->KeyHoldTimes[KEY_A] = 0.5f;
  Level->ElapsedTime = 10.0;
  Event(KEY_A, IST_Press);
  EXPECT_FLOAT_EQ(PC->KeyPressTimes[KEY_A], 10.f);
  EXPECT_EQ(PC->InterceptedKeys[KEY_A], 0);
  Level->ElapsedTime = 10.4;
  Frame();
  EXPECT_EQ(PC->InterceptedKeys[KEY_A], 0);
  Level->ElapsedTime = 10.6;
  Frame();
  EXPECT_EQ(PC->InterceptedKeys[KEY_A], 1);
  Event(KEY_A, IST_Release);
  EXPECT_EQ(PC->KeyPressTimes[KEY_A], -1.f);

  Input->Bindings[KEY_B] = "BUTTON bFire";
  PC->KeyBlockTable[KEY_B] = 1;
  PC->AnyKeyFlags = APlayerController::bWaitingForAnyKey;
  EXPECT_EQ(Event(KEY_B, IST_Press), 1);
  EXPECT_EQ(PC->InterceptedKeys[KEY_B], 1);
  EXPECT_EQ(Byte("bFire"), 0) << "a blocked key runs no binding";
  EXPECT_NE(PC->AnyKeyFlags & APlayerController::bAnyKeyPressed, 0u);
}

// Action-key blocking over a controller whose key lists script has built.
class ActionKeyBlockingTest : public InputBindingsTest {
public:
  void SetUp() override {
    InputBindingsTest::SetUp();
    auto Command = [&](INT Key, const char* Text) {
      const INT i = PC->KeyCommands.AddZeroed();
      PC->KeyCommands(i).KeyCode = Key;
      PC->KeyCommands(i).Command = Text;
    };
    Command(KEY_A, "Fire");
    Command(IK_OrbLeft, "Axis aStrafe");
    Command(KEY_B, "fire");
    Command(IK_OrbUp, "MoveForward");
    auto Describe = [&](INT Key, const char* Name, const char* Token) {
      const INT i = PC->KeyDescriptions.AddZeroed();
      PC->KeyDescriptions(i).KeyCode = Key;
      PC->KeyDescriptions(i).KeyName = Name;
      PC->KeyDescriptions(i).ButtonToken = Token;
    };
    Describe(IK_OrbPlus, "Pause", "%button_START%");
    Describe(IK_Orb2, "Menu", "%BUTTON_ORB_2%");
    Describe(IK_Orb1, "", "%button_START%");  // unnamed: stays blocked
    PC->ActionCommands[0] = "Fire";
    PC->KeyBindingFlags = APlayerController::bKeyBindingsReady;
  }
};

TEST_F(ActionKeyBlockingTest, GetInputKeyWalksEveryKeyBoundToACommand) {
  INT Index = -1;
  EXPECT_EQ(PC->GetInputKey("FIRE", &Index), KEY_A);
  EXPECT_EQ(PC->GetInputKey("FIRE", &Index), KEY_B);
  EXPECT_EQ(Index, 2);
  EXPECT_EQ(PC->GetInputKey("FIRE", &Index), -1);
  EXPECT_EQ(Index, 3);
}

// A held key gets one release (its button drops), then presses are
// swallowed until the block is lifted.
TEST_F(ActionKeyBlockingTest, BlockingReleasesHeldKeysAndSwallowsPresses) {
  Input->Bindings[KEY_A] = "BUTTON bFire";
  Event(KEY_A, IST_Press);
  ASSERT_EQ(Byte("bFire"), 1);
  PC->BlockActionKeys(1);
  EXPECT_EQ(Byte("bFire"), 0);
  EXPECT_EQ(Input->KeyDownTable[KEY_A], 0);
  EXPECT_EQ(PC->KeyBlockTable[KEY_A], 1);
  EXPECT_EQ(PC->KeyBlockTable[KEY_B], 1);
  EXPECT_EQ(PC->BlockActionMask, 1);
  EXPECT_EQ(PC->KeyBindingFlags & APlayerController::bUpdatingActionKeys, 0u);
  Event(KEY_A, IST_Press);
  EXPECT_EQ(Byte("bFire"), 0);
  Event(KEY_A, IST_Release);
  PC->UnblockActionKeys(1);
  EXPECT_EQ(PC->BlockActionMask, 0);
  Event(KEY_A, IST_Press);
  EXPECT_EQ(Byte("bFire"), 1);
}

// Mask -1 blocks every key but the named pause and home-menu buttons.
TEST_F(ActionKeyBlockingTest, BlockingEverythingSparesThePauseAndMenuButtons) {
  PC->BlockActionKeys(-1);
  EXPECT_EQ(PC->KeyBlockTable[KEY_A], 1);
  EXPECT_EQ(PC->KeyBlockTable[255], 1);
  EXPECT_EQ(PC->KeyBlockTable[IK_OrbPlus], 0);
  EXPECT_EQ(PC->KeyBlockTable[IK_Orb2], 0);
  EXPECT_EQ(PC->KeyBlockTable[IK_Orb1], 1);
  EXPECT_NE(PC->LookInputFlags & APlayerController::bBlockLookInput, 0u);
  PC->UnblockActionKeys(-1);
  for (INT Key = 0; Key < 256; Key++) ASSERT_EQ(PC->KeyBlockTable[Key], 0) << Key;
  EXPECT_EQ(PC->LookInputFlags & APlayerController::bBlockLookInput, 0u);
}

// Bit 16 blocks the movement axes without releasing their keys, and its
// interception check reads the four movement commands instead.
TEST_F(ActionKeyBlockingTest, TheMovementBitBlocksAxesAndChecksMovementCommands) {
  Input->Bindings[IK_OrbLeft] = "BUTTON bFire";
  Event(IK_OrbLeft, IST_Press);
  PC->BlockActionKeys(1 << 16);
  EXPECT_EQ(Byte("bFire"), 1) << "nothing released";
  EXPECT_EQ(Input->KeyDownTable[IK_OrbLeft], 1);
  EXPECT_EQ(PC->KeyBlockTable[IK_OrbLeft], 1);

  PC->InterceptedKeys[IK_OrbLeft] = 1;
  EXPECT_FALSE(PC->CheckForInterceptedActionKeys(1 << 16));
  PC->InterceptedKeys[IK_OrbUp] = 1;
  EXPECT_TRUE(PC->CheckForInterceptedActionKeys(1 << 16));
  EXPECT_FALSE(PC->CheckForInterceptedActionKeys(1));
  PC->InterceptedKeys[KEY_B] = 1;
  EXPECT_TRUE(PC->CheckForInterceptedActionKeys(1));
  EXPECT_TRUE(PC->CheckForInterceptedActionKeys(-1));
}

}  // namespace

namespace {

// The bindings and aliases come from the user configuration, through the
// properties StaticInitInput makes, into every new input object.
TEST_F(InputBindingsTest, BindingsAndAliasesComeFromTheUserConfiguration) {
  ASSERT_EQ(GConfig, nullptr);
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 1);
  GConfig->SetString("Engine.Input", "OrbB", "Use | OnRelease Done", "User");
  GConfig->SetString("Engine.Input", "Aliases[1]", "(Alias=Use,Command=\"Pulse bFire\")", "User");
  UInput::StaticInitInput();
  UInput* Fresh = (UInput*)Make(UInput::StaticClass());
  EXPECT_EQ(Fresh->Bindings[KEY_B], FString("Use | OnRelease Done"));
  EXPECT_EQ(Fresh->Aliases[1].Alias, FName("Use"));
  EXPECT_EQ(Fresh->Aliases[1].Command, FString("Pulse bFire"));
  EXPECT_EQ(Fresh->InputKeys, UInteractions::GetInputKeyEnum());
  EXPECT_NE(FindField<UProperty>(UInput::StaticClass(), "JoyV"), nullptr);
  EXPECT_EQ(FindField<UProperty>(UInput::StaticClass(), "None"), nullptr);
  delete GConfig;
  GConfig = nullptr;
}

}  // namespace
