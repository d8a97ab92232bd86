// The interaction master's routing: the orders and stop rules of key events,
// typed characters, ticks, drawing passes and messages over recording
// interactions, and the interactions' natives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

std::vector<std::string> GRouteLog;

std::string ListNames(const TArray<UInteraction*>& List) {
  std::string Text = "[";
  for (INT i = 0; i < List.Num(); i++)
    Text += std::string(i ? "," : "") + (List(i) ? List(i)->GetName() : "None");
  return Text + "]";
}

}  // namespace

// A master whose script events record "<event> <list> <key>" and consume the
// key events Consume answers true for.
class UTestRoutingMaster : public UInteractionMaster {
  DECLARE_CLASS(UTestRoutingMaster, UInteractionMaster, CLASS_Transient, "EngineTest")

public:
  static std::function<bool(const std::string& List, BYTE& Key)> Consume;
  virtual ~UTestRoutingMaster() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result) override {
    const std::string Event = Function->GetName();
    if (Event == "Process_KeyEvent") {
      auto* P = (UInteractionMaster_eventProcess_KeyEvent_Parms*)Parms;
      GRouteLog.push_back(Event + " " + ListNames(P->InteractionArray) + " " + std::to_string(P->Key));
      P->ReturnValue = Consume && Consume(ListNames(P->InteractionArray), P->Key) ? 0x80000000u : 0;
    } else if (Event == "Process_KeyType") {
      auto* P = (UInteractionMaster_eventProcess_KeyType_Parms*)Parms;
      GRouteLog.push_back(Event + " " + ListNames(P->InteractionArray) + " " + *P->Unicode);
    } else if (Event == "Process_Tick" || Event == "Process_PreRender" || Event == "Process_PostRender") {
      GRouteLog.push_back(Event + " " + ListNames(*(TArray<UInteraction*>*)Parms));
    } else if (Event == "Process_Message") {
      auto* P = (UInteractionMaster_eventProcess_Message_Parms*)Parms;
      GRouteLog.push_back(Event + " " + ListNames(P->InteractionArray) + " " + *P->Msg);
    } else {
      UInteractionMaster::ProcessEvent(Function, Parms, Result);
    }
  }
};
std::function<bool(const std::string&, BYTE&)> UTestRoutingMaster::Consume;
IMPLEMENT_CLASS(UTestRoutingMaster)

// An interaction whose native handlers record "<name> <handler> <key>"; it
// consumes ConsumeKey and turns ChangeFrom into ChangeTo.
class UTestRecordingInteraction : public UInteraction {
  DECLARE_CLASS(UTestRecordingInteraction, UInteraction, CLASS_Transient, "EngineTest")

public:
  INT ConsumeKey = -1;
  INT ChangeFrom = -1;
  INT ChangeTo = -1;
  virtual ~UTestRecordingInteraction() { ConditionalDestroy(); }
  void Log(const std::string& What) { GRouteLog.push_back(std::string(GetName()) + " " + What); }
  void NativeMessage(const FString& Msg, FLOAT MsgLife) override { Log(std::string("NativeMessage ") + *Msg); }
  UBOOL NativeKeyType(BYTE& Key, char Unicode) override {
    Log("NativeKeyType " + std::to_string(Key));
    return Key == ConsumeKey;
  }
  UBOOL NativeKeyEvent(BYTE& Key, BYTE& Action, FLOAT Delta) override {
    Log("NativeKeyEvent " + std::to_string(Key));
    if (Key == ChangeFrom)
      Key = (BYTE)ChangeTo;
    return Key == ConsumeKey;
  }
  void NativeTick(FLOAT DeltaTime) override { Log("NativeTick"); }
  void NativePreRender(UCanvas* Canvas) override { Log("NativePreRender"); }
  void NativePostRender(UCanvas* Canvas) override { Log("NativePostRender"); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result) override {
    Log(std::string("event ") + Function->GetName());
    UInteraction::ProcessEvent(Function, Parms, Result);
  }
};
IMPLEMENT_CLASS(UTestRecordingInteraction)

namespace {

constexpr DWORD ALL_FLAGS = UInteraction::bActive | UInteraction::bVisible | UInteraction::bRequiresTick |
                            UInteraction::bNativeEvents;

class InteractionTest : public FEngineLevelTest {
public:
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UTestRoutingMaster* Master = nullptr;
  UTestBindingInput* Input = nullptr;

  void SetUp() override {
    static const INT Lookups[] = {AddNativeLookup(FindEngineUInteractionNative),
                                  AddNativeLookup(FindEngineUInteractionMasterNative)};
    (void)Lookups;
    FEngineLevelTest::SetUp();
    GRouteLog.clear();
    GGameEngineLog.clear();
    UTestRoutingMaster::Consume = nullptr;
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Client->Engine = Engine;
    Engine->Client = Client;
    Master = (UTestRoutingMaster*)Make(UTestRoutingMaster::StaticClass(), "Master");
    Master->Client = Client;
    Client->InteractionMaster = Master;
  }
  UViewport* AddViewport() {
    UViewport* Viewport = Client->NewViewport(NAME_None);
    Viewport->Input = Input = (UTestBindingInput*)Make(UTestBindingInput::StaticClass());
    return Viewport;
  }
  UTestRecordingInteraction* Global(const TCHAR* Name, DWORD Flags = ALL_FLAGS) {
    auto* I = (UTestRecordingInteraction*)Make(UTestRecordingInteraction::StaticClass(), Name);
    I->InteractionFlags = Flags;
    I->Master = Master;
    Master->GlobalInteractions.AddItem(I);
    return I;
  }
  UTestRecordingInteraction* Local(UViewport* Viewport, const TCHAR* Name) {
    auto* I = (UTestRecordingInteraction*)Make(UTestRecordingInteraction::StaticClass(), Name);
    I->InteractionFlags = ALL_FLAGS;
    I->Master = Master;
    I->ViewportOwner = Viewport;
    Viewport->LocalInteractions.AddItem(I);
    return I;
  }
  std::vector<std::string> TakeLog() { return std::exchange(GRouteLog, {}); }
  static INT Count(const std::string& Line) {
    INT N = 0;
    for (const std::string& L : GGameEngineLog) N += L == Line;
    return N;
  }
};

using FLog = std::vector<std::string>;

// A global script handler that consumes a key event stops it before any
// native handler, local interaction or binding; otherwise natives run in list
// order (only those with bNativeEvents and bActive), then the viewport's
// locals; a native handler's key change is seen by the handlers after it but
// not by the engine's own handling.
TEST_F(InteractionTest, KeyEventsVisitGlobalScriptThenNativesThenLocalsWithOneKey) {
  UViewport* V = AddViewport();
  UTestRecordingInteraction* G1 = Global("G1");
  Global("G2");
  Global("Inert", UInteraction::bActive);  // no native events
  Global("Asleep", UInteraction::bNativeEvents);  // not active
  Local(V, "L1");
  GIsRunning = 1;

  UTestRoutingMaster::Consume = [](const std::string& List, BYTE& Key) { return List != "[L1]" && Key == 'Q'; };
  EXPECT_EQ(Engine->InputEvent(V, EInputKey('Q'), IST_Press, 0.f, 0), 1);
  EXPECT_EQ(TakeLog(), (FLog{"Process_KeyEvent [G1,G2,Inert,Asleep] 81"}));
  EXPECT_EQ(Count("Process 81 1"), 0) << "a consumed event never reaches the bindings";

  G1->ChangeFrom = 'A';
  G1->ChangeTo = 'B';
  EXPECT_EQ(Engine->InputEvent(V, EInputKey('A'), IST_Press, 0.f, 0), 1);
  EXPECT_EQ(TakeLog(), (FLog{"Process_KeyEvent [G1,G2,Inert,Asleep] 65", "G1 NativeKeyEvent 65",
                             "G2 NativeKeyEvent 66", "Process_KeyEvent [L1] 66"}));
  EXPECT_EQ(Count("Process 65 1"), 1) << "the engine keeps the key it passed in";

  // The typed-character routing follows the same steps, the character as a string.
  G1->ConsumeKey = 'k';
  EXPECT_EQ(Engine->Key(V, EInputKey('k'), 'k'), 1);
  EXPECT_EQ(TakeLog(), (FLog{"Process_KeyType [G1,G2,Inert,Asleep] k", "G1 NativeKeyType 107"}));
  GIsRunning = 0;
}

// Without a viewport a key event is offered to every viewport's locals in
// list order, stopping at the first that consumes it.
TEST_F(InteractionTest, WithoutAViewportEveryViewportsLocalsAreOfferedTheEventInOrder) {
  UViewport* V1 = AddViewport();
  UViewport* V2 = AddViewport();
  UViewport* V3 = AddViewport();
  Local(V1, "L1");
  Local(V2, "L2");
  Local(V3, "L3");
  UTestRoutingMaster::Consume = [](const std::string& List, BYTE&) { return List == "[L2]"; };
  EXPECT_EQ(Master->MasterProcessKeyEvent(nullptr, EInputKey(7), IST_Press, 0.f, 0), 1);
  EXPECT_EQ(TakeLog(), (FLog{"Process_KeyEvent [] 7", "Process_KeyEvent [L1] 7", "Process_KeyEvent [L2] 7"}));
  UTestRoutingMaster::Consume = nullptr;
  EXPECT_EQ(Master->MasterProcessKeyEvent(nullptr, EInputKey(7), IST_Press, 0.f, 0), 0);
  EXPECT_EQ(TakeLog().size(), 4u);
}

// Ticks, drawing passes and messages: each in its own order, natives gated by
// their flags.
TEST_F(InteractionTest, TicksDrawingAndMessagesRunInTheirOrdersWithTheirFlags) {
  UViewport* V = AddViewport();
  Global("G1");
  Global("Hidden", UInteraction::bNativeEvents);  // neither visible nor ticking
  Local(V, "L1");
  UCanvas* Canvas = (UCanvas*)Make(UCanvas::StaticClass());
  struct FCase {
    const char* Name;
    std::function<void()> Run;
    FLog Expected;
  };
  const FCase Cases[] = {
      {"tick", [&] { Master->MasterProcessTick(0.1f); },
       {"Process_Tick [G1,Hidden]", "G1 NativeTick", "Process_Tick [L1]"}},
      {"pre-render", [&] { Master->MasterProcessPreRender(Canvas); },
       {"Process_PreRender [L1]", "G1 NativePreRender", "Process_PreRender [G1,Hidden]"}},
      {"post-render", [&] { Master->MasterProcessPostRender(Canvas); },
       {"Process_PostRender [L1]", "G1 NativePostRender", "Process_PostRender [G1,Hidden]"}},
      {"message", [&] { Master->MasterProcessMessage("Hi", 2.f); },
       {"Process_Message [G1,Hidden] Hi", "Process_Message [L1] Hi", "G1 NativeMessage Hi",
        "Hidden NativeMessage Hi"}},
  };
  for (const FCase& Case : Cases) {
    Case.Run();
    EXPECT_EQ(TakeLog(), Case.Expected) << Case.Name;
  }
}

// The natives: Travel sets the first viewport's pending travel (nothing
// without one), ConsoleCommand goes through the master to the first
// viewport, Initialize marks the interaction and raises "Initialized".
TEST_F(InteractionTest, TheNativesTravelRunCommandsAndInitialize) {
  UInteraction* I = Global("G1");
  auto Call = [](UObject* Object, const char* Name, void* Parms) {
    UFunction* Function = Object->FindFunction(FName(Name));
    ASSERT_NE(Function, nullptr) << Name;
    Object->ProcessEvent(Function, Parms);
  };
  struct {
    FString URL;
  } Travel{"Menu_map?Game=X"};
  Call(Master, "Travel", &Travel);  // no viewport: nothing
  UViewport* V = AddViewport();
  V->PendingTravelType = 3;
  V->bPendingTravelItems = 1;
  Call(Master, "Travel", &Travel);
  EXPECT_EQ(V->PendingTravelURL, FString("Menu_map?Game=X"));
  EXPECT_EQ(V->PendingTravelType, 0);
  EXPECT_EQ(V->bPendingTravelItems, 0);

  // The test client's viewport has no commands; the master's Exec answers
  // with the first viewport's (the player's, which has no controller).
  struct {
    FString S;
    DWORD ReturnValue;
  } Command{"Anything", 7};
  Call(I, "ConsoleCommand", &Command);
  EXPECT_EQ(Command.ReturnValue, 0u);
  I->Master = nullptr;
  Command.ReturnValue = 7;
  Call(I, "ConsoleCommand", &Command);
  EXPECT_EQ(Command.ReturnValue, 7u) << "without a master the result is left alone";

  I->InteractionFlags = UInteraction::bPendingInitialize;
  TakeLog();
  Call(I, "Initialize", nullptr);
  EXPECT_EQ(I->InteractionFlags, UInteraction::bInitialized);
  EXPECT_EQ(TakeLog(), (FLog{"G1 event Initialize", "G1 event Initialized"}));
}

// The key enumeration lives in class Interactions: every code 0 to 254, the
// named keys with "IK_".
TEST_F(InteractionTest, TheKeyEnumerationNamesTheKeysAndLeavesOtherCodesEmpty) {
  UEnum* Keys = UInteractions::GetInputKeyEnum();
  ASSERT_NE(Keys, nullptr);
  EXPECT_EQ(Keys->GetOuter(), UInteractions::StaticClass());
  EXPECT_EQ(Keys, UInteractions::GetInputKeyEnum()) << "built once";
  ASSERT_EQ(Keys->Names.Num(), 255);
  EXPECT_EQ(Keys->Names(IK_OrbA), FName("IK_OrbA"));
  EXPECT_EQ(Keys->Names(IK_JoyV), FName("IK_JoyV"));
  EXPECT_EQ(Keys->Names(IK_Pointer), FName("IK_Pointer"));
  EXPECT_EQ(Keys->Names(0), FName(NAME_None));
  EXPECT_EQ(Keys->Names(100), FName(NAME_None));
}

}  // namespace
