// Component input and focus: hit tests, the search under the pointer, press,
// release, click and double click, keys and Tab, controller codes and the
// focus links, the special hit, and a page's closing on Escape and cancel.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "GUI/GUINames.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"
#include "Tests/GUI/GUIInputDoubles.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"

namespace {

constexpr DWORD Input = UGUIComponent::bAcceptsInput;

class GUIInputTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    GAnswers.clear();
    Listener = (UTestInputComponent*)Make(UTestInputComponent::StaticClass(), "Listener");
  }
  void TearDown() override {
    HostUseRealClock();
    FGUITest::TearDown();
  }
  // A component of the input double at Bounds (L, T, R, B), visible and
  // accepting input.
  UTestInputComponent* Box(const TCHAR* Name, INT L, INT T, INT R, INT B, UGUIMultiComponent* Owner = nullptr) {
    UTestInputComponent* C = (UTestInputComponent*)MakeComponent(UTestInputComponent::StaticClass(), Owner, 0, 0,
                                                                 0, 0, Name);
    C->ComponentFlags |= Input;
    C->Bounds[0] = L;
    C->Bounds[1] = T;
    C->Bounds[2] = R;
    C->Bounds[3] = B;
    return C;
  }
  // A player whose level's engine records the sounds played, and "Click2" as
  // the controller's click sound 2.
  void HearClickSound2() {
    APlayerController* Player = MakePlayer();
    Player->XLevel = (ULevel*)Make(ULevel::StaticClass());
    Player->XLevel->Engine = (UEngine*)Make(UTestGameEngine::StaticClass());
    Player->XLevel->Engine->AudioDevice = (UTestRecordingAudio*)Make(UTestRecordingAudio::StaticClass());
    Controller->ClickSounds[1] = (USound*)Make(UTestSound::StaticClass(), "Click2");
    GGameEngineLog.clear();
  }
  void Bind(FScriptDelegate& Delegate, FName Name) { Delegate = FScriptDelegate{Listener, Name}; }
  void Pointer(FLOAT X, FLOAT Y) {
    Controller->MouseX = X;
    Controller->MouseY = Y;
  }
  std::vector<std::string> Events() {
    std::vector<std::string> Out;
    Out.swap(GGUIEvents);
    return Out;
  }

  UTestInputComponent* Listener = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(GUIInputTest, HitTestTakesBothEdgesOfBounds) {
  UTestInputComponent* C = Box("C", 10, 10, 20, 20);
  struct Case {
    INT X, Y;
    bool bHit;
  };
  for (const Case& Test : {Case{10, 10, true}, Case{20, 20, true}, Case{15, 15, true}, Case{21, 15, false},
                           Case{15, 21, false}, Case{9, 15, false}, Case{15, 9, false}})
    EXPECT_EQ(C->PerformHitTest(Test.X, Test.Y) != 0, Test.bHit) << Test.X << ", " << Test.Y;
}

TEST_F(GUIInputTest, HiddenPassiveDisabledOrNonAcceptingNeverHit) {
  struct Case {
    const char* Label;
    DWORD Clear, Set;
    BYTE State;
  };
  for (const Case& Test : {Case{"hidden", UGUIComponent::bVisible, 0, MS_Normal},
                           Case{"passive", 0, UGUIComponent::bPassive, MS_Normal},
                           Case{"disabled", 0, 0, MS_Disabled}, Case{"not accepting", Input, 0, MS_Normal}}) {
    UTestInputComponent* C = Box("C", 10, 10, 20, 20);
    C->ComponentFlags = (C->ComponentFlags & ~Test.Clear) | Test.Set;
    C->MenuState = Test.State;
    EXPECT_FALSE(C->PerformHitTest(15, 15)) << Test.Label;
    EXPECT_EQ(C->UnderCursor(15.f, 15.f), nullptr) << Test.Label;
  }
}

TEST_F(GUIInputTest, MultiComponentWithoutInputIsHitThroughItsChild) {
  UTestInputMulti* M = (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0, 0, 0, 0, "M");
  M->Bounds[2] = M->Bounds[3] = 100;
  UTestInputComponent* A = Box("A", 10, 10, 20, 20, M);
  UTestInputComponent* B = Box("B", 15, 15, 30, 30, M);
  EXPECT_TRUE(M->PerformHitTest(12, 12));
  EXPECT_FALSE(M->PerformHitTest(50, 50)) << "its own rectangle needs bAcceptsInput";
  // The last child first (B, added later at an equal weight, stands before A
  // in Controls), the focused child before all.
  ASSERT_EQ(M->Controls(1), A);
  EXPECT_EQ(M->UnderCursor(18.f, 18.f), A);
  M->FocusedControl = B;
  EXPECT_EQ(M->UnderCursor(18.f, 18.f), B);
  A->MenuState = MS_Disabled;
  M->FocusedControl = nullptr;
  EXPECT_EQ(M->UnderCursor(18.f, 18.f), B);
  M->ComponentFlags |= UGUIComponent::bPassive;
  EXPECT_FALSE(M->PerformHitTest(12, 12));
}

TEST_F(GUIInputTest, ReleasesOnOnePixelGiveClickDoubleClickClick) {
  HostUseTestClock(0);
  UTestInputComponent* C = Box("C", 10, 10, 20, 20);
  Bind(C->OnClick, GUI_OnClick);
  Bind(C->OnDblClick, GUI_OnDblClick);
  Controller->DblClickTime = 0.3f;
  Pointer(15.f, 15.f);
  const int64_t Fifth = OS_TIMER_CLOCK / 5;
  HostAdvanceTestClock(OS_TIMER_CLOCK);
  EXPECT_TRUE(C->MouseReleased());
  HostAdvanceTestClock(Fifth);
  EXPECT_TRUE(C->MouseReleased());
  EXPECT_EQ(Controller->LastClickX, -1);
  EXPECT_EQ(Controller->LastClickTime, 0.f);
  HostAdvanceTestClock(Fifth / 10);
  EXPECT_TRUE(C->MouseReleased());
  EXPECT_EQ(Events(), (Lines{"Listener OnClick", "Listener OnDblClick", "Listener OnClick"}));
  // Too late, or on another pixel: plain clicks.
  HostAdvanceTestClock(2 * Fifth);
  C->MouseReleased();
  Pointer(16.f, 15.f);
  C->MouseReleased();
  EXPECT_EQ(Events(), (Lines{"Listener OnClick", "Listener OnClick"}));
}

TEST_F(GUIInputTest, PressFocusesAndMarksPressedThenReleaseRestoresState) {
  UTestInputMulti* M = (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0, 0, 0, 0, "M");
  UTestInputComponent* C = Box("C", 10, 10, 20, 20, M);
  Bind(C->OnMousePressed, GUI_OnMousePressed);
  Pointer(12.f, 12.f);
  EXPECT_TRUE(M->MousePressed(0));
  EXPECT_EQ(Events(), (Lines{"C SetFocus", "C MenuStateChange 3", "Listener OnMousePressed"}));
  C->MenuState = MS_Pressed;
  M->FocusedControl = C;
  EXPECT_TRUE(M->MouseReleased());
  EXPECT_EQ(Events(), (Lines{"C MenuStateChange 2"}));
  C->MenuState = MS_Pressed;
  M->FocusedControl = nullptr;
  Pointer(50.f, 50.f);
  EXPECT_FALSE(M->MouseReleased()) << "released away from the component";
  EXPECT_EQ(Events(), (Lines{"C MenuStateChange 0"}));
  EXPECT_FALSE(M->MousePressed(0));
  EXPECT_TRUE(Events().empty());
}

TEST_F(GUIInputTest, ClickOnPressClicksOnThePressAndTheReleaseSoundsNothing) {
  HearClickSound2();

  UTestInputComponent* C = Box("C", 10, 10, 20, 20);
  C->ComponentFlags |= UGUIComponent::bClickOnPress;
  C->ClickSound = 2;
  Bind(C->OnClick, GUI_OnClick);
  Pointer(15.f, 15.f);
  EXPECT_TRUE(C->MousePressed(0));
  EXPECT_EQ(Events(), (Lines{"C SetFocus", "C MenuStateChange 3", "Listener OnClick"}));
  ASSERT_EQ(GGameEngineLog.size(), 1u);
  EXPECT_EQ(GGameEngineLog[0], "PlaySound None 0 Click2 1 4096 1 16 0 0 0 None");
  GGameEngineLog.clear();
  C->MenuState = MS_Normal;
  EXPECT_TRUE(C->MouseReleased());
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(GGameEngineLog.empty());
}

TEST_F(GUIInputTest, TabKeysRaisePageAndControlMoves) {
  UTestInputComponent* C = Box("C", 0, 0, 10, 10);
  GAnswers["NextPage"] = GAnswers["PrevPage"] = true;
  struct Case {
    DWORD Modifiers;
    bool bTyped;  // typed character rather than key event
    const char* Event;
  };
  const DWORD Ctrl = UGUIController::bCtrlDown, Shift = UGUIController::bShiftDown;
  for (const Case& Test : {Case{Ctrl, false, "C NextPage"}, Case{Ctrl | Shift, false, "C PrevPage"},
                           Case{0, true, "C NextControl"}, Case{Shift, true, "C PrevControl"}}) {
    Controller->ModifierFlags = Test.Modifiers;
    BYTE Key = 9, Action = 1;
    const UBOOL bConsumed = Test.bTyped ? C->NativeKeyType(Key, '\t') : C->NativeKeyEvent(Key, Action, 0.f);
    EXPECT_TRUE(bConsumed) << Test.Event;
    EXPECT_EQ(Events(), (Lines{Test.Event}));
  }
  // bKeepsTab hands the typed Tab to OnKeyType; an unanswered NextPage falls
  // through to OnKeyEvent.
  C->ComponentFlags |= UGUIComponent::bKeepsTab;
  Bind(C->OnKeyType, GUI_OnKeyType);
  Bind(C->OnKeyEvent, GUI_OnKeyEvent);
  Controller->ModifierFlags = 0;
  BYTE Key = 9, Action = 1;
  EXPECT_FALSE(C->NativeKeyType(Key, '\t'));
  GAnswers.clear();
  Controller->ModifierFlags = Ctrl;
  EXPECT_FALSE(C->NativeKeyEvent(Key, Action, 0.f));
  EXPECT_EQ(Events(), (Lines{"Listener OnKeyType", "C NextPage", "Listener OnKeyEvent"}));
}

// A column A-B-C linked both ways; the returned component for each move.
class GUIFocusLinkTest : public GUIInputTest {
public:
  void SetUp() override {
    GUIInputTest::SetUp();
    A = Box("A", 0, 0, 10, 10);
    B = Box("B", 0, 20, 10, 30);
    C = Box("C", 0, 40, 10, 50);
    A->Links[1] = B;
    B->Links[0] = A;
    B->Links[1] = C;
    C->Links[0] = B;
  }
  UTestInputComponent *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(GUIFocusLinkTest, OppositeIndex) {
  const INT Expected[] = {1, 0, 3, 2, 0, 0};
  const INT Given[] = {0, 1, 2, 3, 4, -1};
  for (INT i = 0; i < 6; i++)
    EXPECT_EQ(OppositeIndex(Given[i]), Expected[i]) << Given[i];
}

TEST_F(GUIFocusLinkTest, ColumnWrapsUpAndDownSkipsAndStopsSideways) {
  EXPECT_EQ(GetNextLink(C, 1, 1), A) << "down from the bottom wraps to the top";
  EXPECT_EQ(GetNextLink(A, 0, 1), C) << "up from the top wraps to the bottom";
  EXPECT_EQ(GetNextLink(C, 1, 0), nullptr);
  EXPECT_EQ(GetNextLink(nullptr, 1, 1), nullptr);
  A->Links[3] = B;
  EXPECT_EQ(GetNextLink(A, 3, 1), B);
  EXPECT_EQ(GetNextLink(B, 3, 1), nullptr) << "right does not wrap";
  EXPECT_EQ(GetNextLink(B, 2, 1), nullptr) << "left does not wrap";
  for (DWORD Skip : {UGUIComponent::bSkipFocus, UGUIComponent::bPassive}) {
    B->ComponentFlags |= Skip;
    EXPECT_EQ(GetNextLink(A, 1, 1), C);
    EXPECT_EQ(GetNextLink(C, 0, 1), A);
    B->ComponentFlags &= ~Skip;
  }
  B->ComponentFlags &= ~UGUIComponent::bVisible;
  EXPECT_EQ(GetNextLink(A, 1, 0), C);
  // A skippable far end is left for the focusable one before it.
  B->ComponentFlags |= UGUIComponent::bVisible;
  A->ComponentFlags |= UGUIComponent::bSkipFocus;
  EXPECT_EQ(GetLastLink(C, 0), B);
}

TEST_F(GUIFocusLinkTest, CyclesEnd) {
  // A cycle through the start: the last link is the start itself.
  C->Links[1] = A;
  EXPECT_EQ(GetLastLink(A, 1), A);
  // A cycle of skippable links that avoids the start: D to E, E to F, F back
  // to E, both skipped, no up links.
  UTestInputComponent* D = Box("D", 0, 60, 10, 70);
  UTestInputComponent* E = Box("E", 0, 80, 10, 90);
  UTestInputComponent* F = Box("F", 0, 100, 10, 110);
  D->Links[1] = E;
  E->Links[1] = F;
  F->Links[1] = E;
  E->ComponentFlags |= UGUIComponent::bSkipFocus;
  F->ComponentFlags |= UGUIComponent::bSkipFocus;
  EXPECT_EQ(GetNextLink(D, 1, 1), nullptr);
  EXPECT_EQ(GetNextLink(D, 1, 0), nullptr);
  EXPECT_EQ(GetLastLink(D, 1), nullptr);
  // A focusable member of such a cycle is where the walk stops.
  F->ComponentFlags &= ~UGUIComponent::bSkipFocus;
  EXPECT_EQ(GetNextLink(D, 1, 1), F);
  EXPECT_EQ(GetLastLink(D, 1), nullptr) << "E met twice is skipped, and it has no up link";
  E->Links[0] = D;
  EXPECT_EQ(GetLastLink(D, 1), D);
}

TEST_F(GUIFocusLinkTest, DirectionCodesMoveTheFocusAlongTheLinks) {
  UTestInputMulti* M = (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0, 0, 0, 0, "M");
  for (UGUIComponent* X : {A, B, C})
    M->InitializeControl(X);
  M->FocusedControl = C;
  EXPECT_TRUE(M->XControllerEvent(0, (eXControllerCodes)13));
  EXPECT_EQ(Events(), (Lines{"A SetFocus"}));
  EXPECT_FALSE(M->XControllerEvent(0, (eXControllerCodes)15)) << "right has no link";
  EXPECT_FALSE(M->XControllerEvent(0, (eXControllerCodes)4));
  // A focused child answering the code ends the walk before the links.
  C->MenuState = MS_Focused;
  Bind(C->OnXControllerEvent, GUI_OnXControllerEvent);
  GAnswers["Listener OnXControllerEvent"] = true;
  EXPECT_TRUE(M->XControllerEvent(0, (eXControllerCodes)13));
  EXPECT_EQ(Events(), (Lines{"Listener OnXControllerEvent"}));
}

TEST_F(GUIInputTest, SpecialHitSetsThenClears) {
  UTestInputComponent* C = Box("C", 10, 10, 20, 20);
  Pointer(15.f, 15.f);
  EXPECT_TRUE(C->SpecialHit());
  EXPECT_EQ(Controller->SpecialHitControl, C);
  EXPECT_FALSE(C->SpecialHit());
  EXPECT_EQ(Controller->SpecialHitControl, nullptr);
  Pointer(25.f, 15.f);
  EXPECT_FALSE(C->SpecialHit());
  EXPECT_EQ(Controller->SpecialHitControl, nullptr);
}

TEST_F(GUIInputTest, EscapeAndCancelAskOnCanCloseAndAreConsumed) {
  UTestInputPage* Page = (UTestInputPage*)MakeComponent(UTestInputPage::StaticClass(), nullptr, 0, 0, 0, 0, "Page");
  Page->OnCanClose = FScriptDelegate{Page, GUI_OnCanClose};
  for (bool bMayClose : {false, true}) {
    GAnswers["Page OnCanClose"] = bMayClose;
    BYTE Key = 27, Action = 3;
    EXPECT_TRUE(Page->NativeKeyEvent(Key, Action, 0.f));
    EXPECT_TRUE(Page->XControllerEvent(0, (eXControllerCodes)17));
    Lines Expected{"Page Key 27 3", "Page OnCanClose", "Page Code 17", "Page OnCanClose"};
    if (bMayClose)
      Expected = {"Page Key 27 3", "Page OnCanClose", "Controller CloseMenu",
                  "Page Code 17",  "Page OnCanClose", "Controller CloseMenu"};
    EXPECT_EQ(Events(), Expected) << bMayClose;
  }
  // Another key, the press of Escape and another code are consumed too.
  BYTE Key = 65, Action = 3;
  EXPECT_TRUE(Page->NativeKeyEvent(Key, Action, 0.f));
  Key = 27, Action = 1;
  EXPECT_TRUE(Page->NativeKeyEvent(Key, Action, 0.f));
  EXPECT_TRUE(Page->XControllerEvent(0, (eXControllerCodes)4));
  EXPECT_EQ(Events(), (Lines{"Page Key 65 3", "Page Key 27 1", "Page Code 4"}));
}

TEST_F(GUIInputTest, PagePressOutsideChildrenInvalidatesTheRawInputControl) {
  UTestInputPage* Page = (UTestInputPage*)MakeComponent(UTestInputPage::StaticClass(), nullptr, 0, 0, 0, 0, "Page");
  Page->ComponentFlags |= Input;
  Page->Bounds[2] = Page->Bounds[3] = 100;
  UTestInputComponent* Raw = Box("Raw", 200, 200, 210, 210);
  Bind(Raw->OnInvalidate, GUI_OnInvalidate);
  Controller->RawInputControl = Raw;
  Pointer(50.f, 50.f);
  EXPECT_TRUE(Page->MousePressed(0));
  EXPECT_EQ(Events(), (Lines{"Listener OnInvalidate"}));
  EXPECT_TRUE(Page->MouseReleased());
  Pointer(150.f, 50.f);
  EXPECT_FALSE(Page->MousePressed(0));
}

TEST_F(GUIInputTest, CapturedMoveOnlyWhilePressedWithCapture) {
  UTestInputComponent* C = Box("C", 10, 10, 20, 20);
  Bind(C->OnCapturedMouseMove, GUI_OnCapturedMouseMove);
  GAnswers["OnCapturedMouseMove"] = true;
  EXPECT_FALSE(C->MouseMove(1, 2));
  C->MenuState = MS_Pressed;
  EXPECT_FALSE(C->MouseMove(1, 2));
  C->ComponentFlags |= UGUIComponent::bMouseCapture;
  EXPECT_TRUE(C->MouseMove(1, 2));
  EXPECT_EQ(Events(), (Lines{"Listener OnCapturedMouseMove"}));
}

// A tab clicks on the press, with its sound, and its release sounds and
// clicks nothing more; a repeated press is taken and does nothing; off the
// tab neither is taken.
TEST_F(GUIInputTest, ATabClicksOnThePressAndItsReleaseSoundsNothing) {
  HearClickSound2();

  UTestInputTab* Tab = (UTestInputTab*)MakeComponent(UTestInputTab::StaticClass(), nullptr, 0, 0, 0, 0, "Tab");
  Tab->ComponentFlags |= Input;
  Tab->Bounds[0] = Tab->Bounds[1] = 10;
  Tab->Bounds[2] = Tab->Bounds[3] = 20;
  Tab->ClickSound = 2;
  Bind(Tab->OnClick, GUI_OnClick);
  Pointer(15.f, 15.f);
  EXPECT_TRUE(Tab->MousePressed(0));
  EXPECT_EQ(Events(), (Lines{"Tab SetFocus", "Tab MenuStateChange 3", "Listener OnClick"}));
  EXPECT_EQ(GGameEngineLog, (std::vector<std::string>{"PlaySound None 0 Click2 1 4096 1 16 0 0 0 None"}));
  GGameEngineLog.clear();
  EXPECT_TRUE(Tab->MousePressed(1)) << "a repeat is taken";
  EXPECT_TRUE(Events().empty());
  Tab->MenuState = MS_Pressed;
  EXPECT_TRUE(Tab->MouseReleased());
  EXPECT_EQ(Events(), (Lines{"Tab MenuStateChange 0", "Listener OnClick"})) << "the component's release";
  EXPECT_TRUE(GGameEngineLog.empty()) << "no second sound";
  EXPECT_EQ(Tab->ClickSound, 2) << "restored";
  Pointer(50.f, 50.f);
  EXPECT_FALSE(Tab->MousePressed(0));
  EXPECT_FALSE(Tab->MouseReleased());
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(GGameEngineLog.empty());
}

// A child's handling runs script, which may empty its owner's Controls (and
// free their store): the walks from the last child to the first read the list
// as it stands, instead of the places they counted before.
TEST_F(GUIInputTest, AChildThatEmptiesItsOwnersControlsEndsTheWalk) {
  UTestInputMulti* Owner =
      (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f, "Owner");
  Owner->ComponentFlags |= Input;
  for (INT i = 0; i < 4; i++)
    Box(*FString::Printf("C%d", i), 0, 0, 10, 10, Owner);
  UGUIComponent* Last = Owner->Controls(Owner->Controls.Num() - 1);
  Pointer(100.f, 100.f);  // no child is hit: the walk would go on
  // The release: the pressed child's state change empties the list.
  Last->MenuState = MS_Pressed;
  GGUIHook = [&](UObject* Object, FName Event, void*) {
    if (Object == Last && Event == GUI_MenuStateChange)
      Owner->Controls.Empty();
  };
  EXPECT_FALSE(Owner->MouseReleased());
  // The search under the pointer: a hit test's OnHitTest empties it.
  for (INT i = 0; i < 4; i++)
    Box(*FString::Printf("D%d", i), 0, 0, 10, 10, Owner);
  Last = Owner->Controls(Owner->Controls.Num() - 1);
  Bind(Last->OnHitTest, GUI_OnHitTest);
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_OnHitTest)
      Owner->Controls.Empty();
  };
  EXPECT_EQ(Owner->UnderCursor(100.f, 100.f), nullptr);
}

// A hit test's OnHitTest is script and may clear the component's controller
// (a page closing lets go of its components): the press and the release go on
// with the controller they began with instead of reading it through null.
TEST_F(GUIInputTest, AHitTestThatClearsTheControllerEndsThePressAndTheRelease) {
  HearClickSound2();
  UGUIController* const Was = Controller;
  UTestInputComponent* C = Box("C", 0, 0, 10, 10);
  C->ClickSound = 2;
  UTestInputTab* Tab = (UTestInputTab*)MakeComponent(UTestInputTab::StaticClass(), nullptr, 0, 0, 0, 0, "Tab");
  UTestInputPage* Page = (UTestInputPage*)MakeComponent(UTestInputPage::StaticClass(), nullptr, 0, 0, 0, 0, "Page");
  for (UGUIComponent* Each : {(UGUIComponent*)Tab, (UGUIComponent*)Page}) {
    Each->ComponentFlags |= Input;
    Each->Bounds[0] = Each->Bounds[1] = 0;
    Each->Bounds[2] = Each->Bounds[3] = 10;
    Each->ClickSound = 2;
  }
  UGUIComponent* Clearing = nullptr;
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_OnHitTest && Clearing)
      Clearing->Controller = nullptr;
  };
  Pointer(5.f, 5.f);
  for (UGUIComponent* Each : {(UGUIComponent*)C, (UGUIComponent*)Tab, (UGUIComponent*)Page})
    Bind(Each->OnHitTest, GUI_OnHitTest);

  Clearing = C;
  C->MenuState = MS_Pressed;
  EXPECT_TRUE(C->MouseReleased());
  EXPECT_EQ(Was->LastClickX, 5) << "the click is the controller's it began with";
  EXPECT_EQ(GGameEngineLog, (std::vector<std::string>{"PlaySound None 0 Click2 1 4096 1 16 0 0 0 None"}));
  GGameEngineLog.clear();

  Clearing = Tab;
  EXPECT_TRUE(Tab->MousePressed(0));
  EXPECT_EQ(GGameEngineLog, (std::vector<std::string>{"PlaySound None 0 Click2 1 4096 1 16 0 0 0 None"}));

  Clearing = Page;
  Was->RawInputControl = C;
  EXPECT_TRUE(Page->MousePressed(0));
  // Without a controller there is nothing to press.
  EXPECT_FALSE(Page->MousePressed(0));
  EXPECT_FALSE(Tab->MousePressed(0));
  C->MenuState = MS_Pressed;
  EXPECT_FALSE(C->MouseReleased());
}

// The pointer is a script value: one beyond the integers (or NaN) hits
// nothing, instead of being converted undefined.
TEST_F(GUIInputTest, APointerBeyondTheIntegersHitsNothing) {
  UTestInputComponent* C = Box("C", 0, 0, 10, 10);
  UTestInputMulti* Owner =
      (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f, "Owner");
  Owner->ComponentFlags |= Input;
  Box("Child", 0, 0, 10, 10, Owner);
  for (const FLOAT V : {std::nanf(""), 1e30f, -1e30f}) {
    SCOPED_TRACE(V);
    Pointer(V, V);
    EXPECT_EQ(C->UnderCursor(V, V), nullptr);
    EXPECT_EQ(Owner->UnderCursor(V, V), nullptr);
    EXPECT_FALSE(C->MousePressed(0));
    C->MenuState = MS_Pressed;
    EXPECT_FALSE(C->MouseReleased());
    EXPECT_FALSE(Owner->MousePressed(0));
  }
}

// Script builds the component graph and may close a loop in it: a component
// among its own controls (twice), focused on itself, or two components each
// other's child. Every walk enters a component once on its path, instead of
// recursing until the stack runs out.
TEST_F(GUIInputTest, AComponentAmongItsOwnControlsIsWalkedOnce) {
  UTestInputMulti* Loop =
      (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0.f, 0.f, 0.1f, 0.1f, "Loop");
  Loop->ComponentFlags |= Input;
  Loop->Controls.AddItem(Loop);
  Loop->Controls.AddItem(Loop);
  Loop->FocusedControl = Loop;
  Loop->MenuState = MS_Focused;
  UTestInputMulti* A =
      (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), nullptr, 0.f, 0.f, 0.1f, 0.1f, "A");
  UTestInputMulti* B = (UTestInputMulti*)MakeComponent(UTestInputMulti::StaticClass(), A, 0.f, 0.f, 0.1f, 0.1f, "B");
  A->ComponentFlags |= Input;
  B->ComponentFlags |= Input;
  B->Controls.AddItem(A);
  B->FocusedControl = A;
  A->FocusedControl = B;
  UCanvas* Canvas = RecordingCanvas();
  Pointer(5.f, 5.f);
  for (UGUIMultiComponent* M : {(UGUIMultiComponent*)Loop, (UGUIMultiComponent*)A}) {
    SCOPED_TRACE(M->GetName());
    M->PreDraw(Canvas);
    M->Draw(Canvas);
    EXPECT_NE(M->UnderCursor(5.f, 5.f), nullptr);
    EXPECT_TRUE(M->PerformHitTest(5, 5));
    M->MousePressed(0);
    M->MouseReleased();
    BYTE Key = 65, Action = 1;
    M->NativeKeyEvent(Key, Action, 0.f);
    M->NativeKeyType(Key, 'a');
    M->XControllerEvent(0, (eXControllerCodes)12);
    M->SpecialHit();
    M->NativeInvalidate(M);
  }
}

}  // namespace
