// The sample disc's script of the interaction master (its declaration file,
// composed as the ScriptPackages tool composes it): the routing events serve
// a list of script interactions in order with the stop rules and flags of the
// routing, one key and action pair for the whole list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

// A viewport whose commands go to its input object, then to the player.
class UTestScriptMasterViewport : public UViewport {
  DECLARE_CLASS(UTestScriptMasterViewport, UViewport, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestScriptMasterViewport() { ConditionalDestroy(); }
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override {
    if (Input && Input->Exec(Cmd, Ar))
      return 1;
    return UPlayer::Exec(Cmd, Ar);
  }
};
IMPLEMENT_CLASS(UTestScriptMasterViewport)

namespace {

// Script interactions that record what the routing hands them.
const char* const GRecorders =
    "package InteractionScriptTest\n"
    "class Recorder extends Engine.Interaction\n"
    "  var int Seen\n"
    "  var byte SeenKey\n"
    "  var bool bConsume\n"
    "  var int Ticks\n"
    "  var int Messages\n"
    "  function KeyEvent out byte Key out byte Action float Delta returns bool\n"
    "    code\n"
    "      native AddEqual_IntInt\n"
    "      instance Seen\n"
    "      intone\n"
    "      endparms\n"
    "      let\n"
    "      instance SeenKey\n"
    "      local Key\n"
    "      return\n"
    "      boolvariable\n"
    "      instance bConsume\n"
    "    end\n"
    "  function Tick float DeltaTime\n"
    "    code\n"
    "      native AddEqual_IntInt\n"
    "      instance Ticks\n"
    "      intone\n"
    "      endparms\n"
    "      return\n"
    "      nothing\n"
    "    end\n"
    "  function Message string Msg float MsgLife\n"
    "    code\n"
    "      native AddEqual_IntInt\n"
    "      instance Messages\n"
    "      intone\n"
    "      endparms\n"
    "      return\n"
    "      nothing\n"
    "    end\n"
    "# Changes the key to 7 for the interactions after it; consumes nothing.\n"
    "class KeyChanger extends Recorder\n"
    "  function KeyEvent\n"
    "    code\n"
    "      let\n"
    "      local Key\n"
    "      byteconst 7\n"
    "      return\n"
    "      false\n"
    "    end\n";

// An interaction of the disc's own Engine package (the master's script names
// that package's Interaction class), which consumes every key event.
const char* const GAdded =
    "package Engine\n"
    "class AddedInteraction extends Interaction\n"
    "  function KeyEvent\n"
    "    code\n"
    "      return\n"
    "      true\n"
    "    end\n";

class InteractionMasterScriptTest : public FEngineLevelTest {
public:
  FScriptPackageComposer Composer;
  UInteractionMaster* Master = nullptr;
  UClass* Recorder = nullptr;
  UClass* KeyChanger = nullptr;
  FString EnginePackage;  // the composed Engine package's name

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // The master's AddInteraction calls Core's DynamicLoadObject and the new
    // interaction's Initialize, both bound by name (DynamicLoadObject is made
    // and bound once per process, maybe before its lookup was there: bound
    // again below).
    if (!FindNative("intUObjectexecDynamicLoadObject"))
      AddNativeLookup(FindCoreUObjectNative);
    if (!FindNative("intUInteractionexecInitialize"))
      AddNativeLookup(FindEngineUInteractionNative);
    std::ifstream File(DISC_TEST_DECLARATIONS, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    FString Error;
    ASSERT_TRUE(Composer.ParseDeclarations(Text.str(), "DiscTest.txt", &Error)) << *Error;
    ASSERT_TRUE(Composer.ParseDeclarations(GRecorders, "Recorders", &Error)) << *Error;
    ASSERT_TRUE(Composer.ParseDeclarations(GAdded, "Added", &Error)) << *Error;
    UPackage* Engine = Composer.Compose("Engine", &Error);
    ASSERT_NE(Engine, nullptr) << *Error;
    EnginePackage = Engine->GetName();
    UPackage* Test = Composer.Compose("InteractionScriptTest", &Error);
    ASSERT_NE(Test, nullptr) << *Error;
    UClass* MasterClass = Composer.ComposedClass(UInteractionMaster::StaticClass());
    ASSERT_NE(MasterClass, nullptr);
    Master = (UInteractionMaster*)UObject::StaticConstructObject(MasterClass, UObject::GetTransientPackage(),
                                                                 NAME_None, 0);
    Recorder = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Test, "Recorder");
    KeyChanger = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Test, "KeyChanger");
    ASSERT_TRUE(Master && Recorder && KeyChanger);
    if (UFunction* Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject"))
      Load->Bind();
  }

  UInteraction* Add(UClass* Class, DWORD Flags, bool bConsume = false) {
    UInteraction* I = (UInteraction*)UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0);
    I->InteractionFlags = Flags;
    I->Master = Master;
    UBoolProperty* Consume = FindField<UBoolProperty>(Class, "bConsume");
    DWORD& Bits = *(DWORD*)((BYTE*)I + Consume->Offset);
    Bits = bConsume ? Bits | Consume->BitMask : Bits & ~Consume->BitMask;
    Master->GlobalInteractions.AddItem(I);
    return I;
  }
  template <class T>
  T Value(UInteraction* I, const char* Name) {
    UProperty* P = FindField<UProperty>(I->GetClass(), Name);
    EXPECT_NE(P, nullptr) << Name;
    return P ? *(T*)((BYTE*)I + P->Offset) : T();
  }
};

constexpr DWORD ACTIVE = UInteraction::bActive;

TEST_F(InteractionMasterScriptTest, KeyEventsGoToActiveInteractionsInOrderUntilOneConsumes) {
  UInteraction* Changer = Add(KeyChanger, ACTIVE);
  UInteraction* Asleep = Add(Recorder, UInteraction::bVisible | UInteraction::bRequiresTick);
  UInteraction* Consumer = Add(Recorder, ACTIVE, true);
  UInteraction* After = Add(Recorder, ACTIVE);
  EXPECT_TRUE(Master->MasterProcessKeyEvent(nullptr, (EInputKey)200, (EInputAction)1, 0.f, 0));
  EXPECT_EQ(Value<INT>(Asleep, "Seen"), 0) << "not active";
  EXPECT_EQ(Value<INT>(Consumer, "Seen"), 1);
  EXPECT_EQ(Value<BYTE>(Consumer, "SeenKey"), 7) << "the changer's key";
  EXPECT_EQ(Value<INT>(After, "Seen"), 0) << "after the one that consumed";
  (void)Changer;

  // Nobody consumes: every active one sees it, and the result is false.
  UBoolProperty* Consume = FindField<UBoolProperty>(Recorder, "bConsume");
  *(DWORD*)((BYTE*)Consumer + Consume->Offset) &= ~Consume->BitMask;
  EXPECT_FALSE(Master->MasterProcessKeyEvent(nullptr, (EInputKey)200, (EInputAction)3, 0.f, 0));
  EXPECT_EQ(Value<INT>(Consumer, "Seen"), 2);
  EXPECT_EQ(Value<INT>(After, "Seen"), 1);
  EXPECT_EQ(Value<BYTE>(After, "SeenKey"), 7);
}

TEST_F(InteractionMasterScriptTest, TicksGoToThoseThatAskAndMessagesToAll) {
  UInteraction* Ticking = Add(Recorder, UInteraction::bRequiresTick);
  UInteraction* Still = Add(Recorder, ACTIVE | UInteraction::bVisible);
  Master->MasterProcessTick(0.5f);
  EXPECT_EQ(Value<INT>(Ticking, "Ticks"), 1);
  EXPECT_EQ(Value<INT>(Still, "Ticks"), 0);
  Master->MasterProcessMessage("hello", 2.f);
  EXPECT_EQ(Value<INT>(Ticking, "Messages"), 1);
  EXPECT_EQ(Value<INT>(Still, "Messages"), 1);
}

// End to end through the engine's input entry point with the disc's master:
// a global script interaction that consumes the press keeps "BUTTON bFire"
// from running; one that consumes nothing lets the binding set the button.
TEST_F(InteractionMasterScriptTest, AConsumingScriptInteractionKeepsTheKeyFromTheBindings) {
  if (!GCache.IsInitialized())
    GCache.Init(65536, 1024, nullptr, 0);
  UTestGameEngine* Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Client->Engine = Engine;
  Engine->Client = Client;
  Engine->CurrentLevel = Level;
  Level->Engine = Engine;
  Master->Client = Client;
  Client->InteractionMaster = Master;
  UViewport* Viewport = ConstructObject<UTestScriptMasterViewport>(UTestScriptMasterViewport::StaticClass(), Client);
  // Its constructor joined the client's list.
  ASSERT_NE(ComposeScriptPackage("ScriptMasterInput", "package ScriptMasterInput\n"
                                                      "class FireController extends Engine.PlayerController\n"
                                                      "  var input byte bFire\n"),
            nullptr)
      << Warn.All();
  UClass* Class = FindObject<UClass>(ANY_PACKAGE, "ScriptMasterInput.FireController");
  ASSERT_NE(Class, nullptr);
  APlayerController* PC = (APlayerController*)Place(Class, "Player", FVector(0, 0, 0));
  PC->Player = Viewport;
  Viewport->PlayerActor = PC;
  UInput::StaticInitInput();
  UInput* Input = (UInput*)Make(UInput::StaticClass());
  Viewport->Input = Input;
  Input->Init(Viewport);
  GIsRunning = 1;
  Input->Bindings[200] = "BUTTON bFire";
  BYTE& Fire = *((BYTE*)PC + FindField<UProperty>(Class, "bFire")->Offset);

  UInteraction* Consumer = Add(Recorder, ACTIVE, true);
  Engine->InputEvent(Viewport, (EInputKey)200, (EInputAction)1, 0.f, 0);
  EXPECT_EQ(Value<INT>(Consumer, "Seen"), 1);
  EXPECT_EQ(Fire, 0) << "consumed by the script interaction";
  Engine->InputEvent(Viewport, (EInputKey)200, (EInputAction)3, 0.f, 0);

  UBoolProperty* Consume = FindField<UBoolProperty>(Recorder, "bConsume");
  *(DWORD*)((BYTE*)Consumer + Consume->Offset) &= ~Consume->BitMask;
  Engine->InputEvent(Viewport, (EInputKey)200, (EInputAction)1, 0.f, 0);
  EXPECT_EQ(Value<INT>(Consumer, "Seen"), 3);
  EXPECT_EQ(Fire, 1) << "the binding ran";
  Engine->InputEvent(Viewport, (EInputKey)200, (EInputAction)3, 0.f, 0);
  EXPECT_EQ(Fire, 0);
  GIsRunning = 0;
}

// The master's AddInteraction, as the engine raises it at start-up (by an
// "ini:" name) and for a viewport's own interactions: the interaction is made,
// listed, given its master (and its viewport) and initialised.
TEST_F(InteractionMasterScriptTest, AddInteractionMakesTheNamedInteractionGlobalOrAViewportsOwn) {
  UClass* Added = FindObject<UClass>(ANY_PACKAGE, *(EnginePackage + ".AddedInteraction"));
  ASSERT_NE(Added, nullptr);
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  UViewport* Viewport = ConstructObject<UTestScriptMasterViewport>(UTestScriptMasterViewport::StaticClass(), Client);
  Viewport->Client = Client;
  Client->Viewports.AddItem(Viewport);
  Master->Client = Client;
  ASSERT_EQ(GConfig, nullptr);
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 1);
  GConfig->SetString("Engine.Engine", "Console", *(EnginePackage + ".AddedInteraction"), "System");

  constexpr DWORD INITIALIZED = UInteraction::bInitialized;
  UInteraction* Global = Master->eventAddInteraction("ini:Engine.Engine.Console", nullptr);
  ASSERT_NE(Global, nullptr);
  EXPECT_EQ(Global->GetClass(), Added);
  ASSERT_EQ(Master->GlobalInteractions.Num(), 1);
  EXPECT_EQ(Master->GlobalInteractions(0), Global);
  EXPECT_EQ(Global->Master, Master);
  EXPECT_EQ(Global->ViewportOwner, nullptr);
  EXPECT_EQ(Global->InteractionFlags & (INITIALIZED | UInteraction::bPendingInitialize), INITIALIZED);

  UInteraction* Local = Master->eventAddInteraction(EnginePackage + ".AddedInteraction", Viewport);
  ASSERT_NE(Local, nullptr);
  EXPECT_NE(Local, Global);
  ASSERT_EQ(Viewport->LocalInteractions.Num(), 1);
  EXPECT_EQ(Viewport->LocalInteractions(0), Local);
  EXPECT_EQ(Local->ViewportOwner, Viewport);
  EXPECT_EQ(Local->Master, Master);
  EXPECT_EQ(Local->InteractionFlags & INITIALIZED, INITIALIZED);
  EXPECT_EQ(Master->GlobalInteractions.Num(), 1) << "a viewport's own interaction is not global";

  // Names of no interaction class make none and list nothing.
  for (const FString& Name : {FString(), EnginePackage + ".NoSuchThing", FString("Engine.Actor"),
                              FString("ini:Engine.Engine.NoSuchKey")}) {
    EXPECT_EQ(Master->eventAddInteraction(Name, nullptr), nullptr) << *Name;
    EXPECT_EQ(Master->eventAddInteraction(Name, Viewport), nullptr) << *Name;
  }
  EXPECT_EQ(Master->GlobalInteractions.Num(), 1);
  EXPECT_EQ(Viewport->LocalInteractions.Num(), 1);

  // What the master made takes part in its routing: the viewport's own one
  // consumes a key event once it is active.
  EXPECT_FALSE(Master->MasterProcessKeyEvent(Viewport, (EInputKey)200, (EInputAction)1, 0.f, 0));
  Local->InteractionFlags |= ACTIVE;
  EXPECT_TRUE(Master->MasterProcessKeyEvent(Viewport, (EInputKey)200, (EInputAction)1, 0.f, 0));
  delete GConfig;
  GConfig = nullptr;
}

// A new viewport of a client with a master adds the configured default player
// menu as its own interaction; without the key it gets none.
TEST_F(InteractionMasterScriptTest, ANewViewportAddsTheDefaultPlayerMenuAsItsOwn) {
  UClass* Added = FindObject<UClass>(ANY_PACKAGE, *(EnginePackage + ".AddedInteraction"));
  ASSERT_NE(Added, nullptr);
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Client->InteractionMaster = Master;
  Master->Client = Client;
  ASSERT_EQ(GConfig, nullptr);
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 1);
  GConfig->SetString("Engine.Engine", "DefaultPlayerMenu", *(EnginePackage + ".AddedInteraction"), "System");

  UViewport* Viewport = ConstructObject<UTestScriptMasterViewport>(UTestScriptMasterViewport::StaticClass(), Client);
  ASSERT_EQ(Viewport->LocalInteractions.Num(), 1);
  UInteraction* Menu = Viewport->LocalInteractions(0);
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(Menu->GetClass(), Added);
  EXPECT_EQ(Menu->ViewportOwner, Viewport);
  EXPECT_EQ(Menu->Master, Master);
  EXPECT_EQ(Master->GlobalInteractions.Num(), 0);

  GConfig->SetString("Engine.Engine", "DefaultPlayerMenu", "", "System");
  UViewport* Second = ConstructObject<UTestScriptMasterViewport>(UTestScriptMasterViewport::StaticClass(), Client);
  EXPECT_EQ(Second->LocalInteractions.Num(), 0);
  EXPECT_EQ(Viewport->LocalInteractions.Num(), 1);
  delete GConfig;
  GConfig = nullptr;
}

}  // namespace
