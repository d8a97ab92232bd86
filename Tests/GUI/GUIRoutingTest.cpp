// The controller's input routing: axes through the dead zone, the key repeat,
// Escape, keyboard buttons, remapped codes, the design view, the raw key
// wait, pointer buttons, the hover look and sound, the home button,
// MouseEmulation, and devices outside the four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Client.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "GUI/GUINames.h"
#include "Tests/GUI/GUIInputDoubles.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"

namespace {

using Lines = std::vector<std::string>;

// Feeds key, axis and pointer events straight into a GUI controller and compares the text log they
// leave behind with the expected lines, in order. The fixture puts one recording page on the menu
// stack and makes it active. Send pushes an event in, the page, its components and the viewport
// log what reaches them in GGUIEvents, and Events takes that log out. Because Events empties the
// log, an expectation covers what happened since the previous call, so adding or removing a call
// changes what the next one sees.
class GUIRoutingTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    // GAnswers is global and holds the replies to questions such as OnCanClose, so a yes set by
    // one test must not carry into the next.
    GAnswers.clear();
    Engine = (UEngine*)Make(UTestGameEngine::StaticClass());
    Client->Engine = Engine;
    Page = (UTestInputPage*)MakeComponent(UTestInputPage::StaticClass(), nullptr, 0, 0, 1, 1, "Page");
    // The stack and ActivePage are set by hand here, as no menu is opened through the controller;
    // a change to one needs the matching change to the other.
    Controller->MenuStack.AddItem(Page);
    Controller->ActivePage = Page;
    // The axis values in the tests are chosen around this threshold: 0.2 and 0.3 lie inside the
    // dead zone, 0.7 to 0.9 outside.
    Controller->AxisDeadZone = 0.5f;
  }
  UBOOL Send(BYTE Key, BYTE Action, FLOAT Delta = 0.f) { return Controller->NativeKeyEvent(Key, Action, Delta); }
  std::vector<std::string> Events() {
    std::vector<std::string> Out;
    // Swapping with an empty vector hands over the lines and clears the log in one step.
    Out.swap(GGUIEvents);
    // The recording controller's own "Key" lines are left out.
    Out.erase(std::remove_if(Out.begin(), Out.end(), [](const std::string& L) { return L.rfind("Key ", 0) == 0; }),
              Out.end());
    return Out;
  }
  UTestInputComponent* Box(const TCHAR* Name, INT L, INT T, INT R, INT B) {
    // The layout is all zero and Bounds is written directly as left, top, right, bottom, so the
    // pointer can hit these pixels without a layout pass before it.
    UTestInputComponent* C =
        (UTestInputComponent*)MakeComponent(UTestInputComponent::StaticClass(), Page, 0, 0, 0, 0, Name);
    C->ComponentFlags |= UGUIComponent::bAcceptsInput;
    C->Bounds[0] = L;
    C->Bounds[1] = T;
    C->Bounds[2] = R;
    C->Bounds[3] = B;
    return C;
  }

  UEngine* Engine = nullptr;
  UTestInputPage* Page = nullptr;
};

TEST_F(GUIRoutingTest, AxisThroughTheDeadZonePressesRepeatsAndReleases) {
  EXPECT_TRUE(Send(225, IST_Axis, 0.2f));
  EXPECT_EQ(Events(), Lines{});
  EXPECT_TRUE(Send(225, IST_Axis, 0.7f));
  EXPECT_EQ(Events(), (Lines{"Page Code 0", "Page Key 225 1"}));
  EXPECT_EQ(Controller->RepeatKey[0], 225);
  EXPECT_FLOAT_EQ(Controller->RepeatTime[0], 3.f * Controller->KeyRepeatDelay);
  // Axis 224 is well past the dead zone, but 225 holds the device's repeat slot, so no press is
  // logged. Its value is stored all the same, as AxisJoyX shows below.
  EXPECT_TRUE(Send(224, IST_Axis, -0.9f)) << "another axis of the device waits";
  EXPECT_TRUE(Send(225, IST_Axis, 0.8f));
  EXPECT_EQ(Events(), Lines{});
  EXPECT_TRUE(Send(225, IST_Axis, 0.3f));
  EXPECT_EQ(Events(), (Lines{"Page Key 225 3"}));
  EXPECT_EQ(Controller->RepeatKey[0], 0);
  EXPECT_FLOAT_EQ(Controller->AxisJoyY[0], 0.3f);
  EXPECT_FLOAT_EQ(Controller->AxisJoyX[0], -0.9f);
  // Now free, the other axis presses: left.
  EXPECT_TRUE(Send(224, IST_Axis, -0.9f));
  EXPECT_EQ(Events(), (Lines{"Page Code 2", "Page Key 224 1"}));
}

// With a delay of 0.25 the countdown starts at 0.75, and ticks of 0.25 take it to 0.5, 0.25 and 0,
// so the first repeat comes at tick 3. Quarters are exact in binary floating point; a delay such
// as 0.1 could shift a repeat by a tick through rounding.
TEST_F(GUIRoutingTest, AHeldKeyRepeatsAfterThreeDelaysThenEveryDelay) {
  MakePlayer();
  Controller->KeyRepeatDelay = 0.25f;
  EXPECT_TRUE(Send(200, IST_Press));
  EXPECT_EQ(Events(), (Lines{"Page Code 4", "Page Key 200 1"}));
  EXPECT_TRUE(Send(200, IST_Hold)) << "holds are the controller's own repeat's";
  Lines Seen;
  for (INT Tick = 1; Tick <= 5; Tick++) {
    Controller->NativeTick(0.25f);
    // Draining the log inside the loop ties a line to the tick that caused it.
    for (const std::string& Line : Events())
      Seen.push_back(std::to_string(Tick) + ": " + Line);
  }
  EXPECT_EQ(Seen, (Lines{"3: Page Code 4", "3: Page Key 200 1", "4: Page Code 4", "4: Page Key 200 1",
                         "5: Page Code 4", "5: Page Key 200 1"}));
  EXPECT_TRUE(Send(200, IST_Release));
  EXPECT_EQ(Controller->RepeatKey[0], 0);
  EXPECT_EQ(Controller->ButtonStates[0], 0);
}

// Closing hangs on the release, and the release counts only once its press was seen. GAnswers
// holds no yes for OnCanClose here, so the page is asked but no CloseMenu line follows.
TEST_F(GUIRoutingTest, EscapeReleasedUnseenDoesNothing) {
  EXPECT_TRUE(Send(27, IST_Release));
  EXPECT_EQ(Events(), Lines{});
  EXPECT_TRUE(Send(27, IST_Press));
  EXPECT_TRUE(Send(27, IST_Release));
  EXPECT_EQ(Events(), (Lines{"Page Key 27 1", "Page Key 27 3", "Page OnCanClose"}));
}

TEST_F(GUIRoutingTest, KeyboardButtonsStandForControllerButtons) {
  // This viewport writes the commands it gets into the same log, so a home menu opened by Enter
  // would show up as an Exec line.
  UTestExecViewport* Exec = (UTestExecViewport*)Make(UTestExecViewport::StaticClass());
  Client->Viewports(0) = Exec;
  Controller->FrameFlags |= UGUIController::bKeyboardButtons;
  EXPECT_TRUE(Send(38, IST_Press));
  EXPECT_EQ(Events(), (Lines{"Page Code 12", "Page Key 208 1"}));
  EXPECT_TRUE(Send(38, IST_Release));
  EXPECT_EQ(Events(), (Lines{"Page Key 208 3"}));
  EXPECT_TRUE(Send(13, IST_Press));
  EXPECT_TRUE(Send(13, IST_Release));
  EXPECT_EQ(Events(), (Lines{"Page Key 212 1", "Page Key 212 3"})) << "Enter never opens the home menu";
  // Without the flag, 38 reaches the page under its own number and brings no Code line.
  Controller->FrameFlags &= ~UGUIController::bKeyboardButtons;
  EXPECT_TRUE(Send(38, IST_Press));
  EXPECT_EQ(Events(), (Lines{"Page Key 38 1"}));
}

// A real 212 differs from Enter standing for it: its release runs HOMEMENU, and the page gets no
// "Key 212 3" line.
TEST_F(GUIRoutingTest, HomeReleaseOpensTheHomeMenuOnce) {
  UTestExecViewport* Exec = (UTestExecViewport*)Make(UTestExecViewport::StaticClass());
  Client->Viewports(0) = Exec;
  EXPECT_TRUE(Send(212, IST_Press));
  EXPECT_TRUE(Send(212, IST_Release));
  EXPECT_EQ(Events(), (Lines{"Page Key 212 1", "Exec HOMEMENU"}));
  EXPECT_EQ(Controller->RepeatKey[0], 0) << "the press's repeat ends with the release";
}

// The flags change the code the page is told, not the key: 201 gives Code 5 on a page without
// flags and Code 17 under bMapCancel, while its key line still says 201.
TEST_F(GUIRoutingTest, PageFlagsRemapCodes) {
  struct Case {
    DWORD Flags;
    BYTE Key;
    FLOAT Delta;
    const char* Code;
  };
  for (const Case& Test : {Case{UGUIPage::bMapCancel, 201, 0.f, "Page Code 17"},
                           Case{UGUIPage::bMapCancel, 206, 0.f, "Page Code 17"},
                           Case{UGUIPage::bMapAccept, 200, 0.f, "Page Code 16"},
                           Case{UGUIPage::bMapAccept, 207, 0.f, "Page Code 16"},
                           Case{UGUIPage::bStickAsDPad, 225, -0.9f, "Page Code 13"},
                           Case{0, 201, 0.f, "Page Code 5"}}) {
    Page->PageInputFlags = Test.Flags;
    const BYTE Action = Test.Key >= 224 ? IST_Axis : IST_Press;
    Send(Test.Key, Action, Test.Delta);
    const Lines Seen = Events();
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen[0], Test.Code) << (INT)Test.Key;
    // Ends the press before the next row, an axis by going back to 0 inside the dead zone, a
    // button by its release. A key left held would keep the repeat slot, and the axis row would
    // then wait instead of pressing.
    Send(Test.Key, Test.Key >= 224 ? IST_Axis : IST_Release, 0.f);
    Events();
  }
  // Cancel on a page that may close closes it.
  Page->PageInputFlags = UGUIPage::bMapCancel;
  // With a yes, CloseMenu runs between the code and the key event, so the page still receives its
  // key line after the close.
  GAnswers["Page OnCanClose"] = true;
  Send(201, IST_Press);
  EXPECT_EQ(Events(), (Lines{"Page Code 17", "Page OnCanClose", "Controller CloseMenu", "Page Key 201 1"}));
  EXPECT_EQ(Controller->LastController, 0);
  EXPECT_EQ(Controller->ControllerUsed[0], 1);
}

TEST_F(GUIRoutingTest, CtrlAltDTogglesTheDesignViewOnlyWhenAllowed) {
  for (bool bAllowed : {false, true}) {
    // Assigning the whole word also clears bDesignMode, so both passes begin with the view off.
    Controller->DesignFlags = bAllowed ? UGUIController::bDesignAllowed : 0;
    Send(17, IST_Press);
    Send(18, IST_Press);
    Send(68, IST_Press);
    EXPECT_EQ((Controller->DesignFlags & UGUIController::bDesignMode) != 0, bAllowed);
    Send(17, IST_Release);
    // Had this second D toggled without Ctrl, the allowed pass would find the mode switched off
    // again.
    Send(68, IST_Press);
    EXPECT_EQ((Controller->DesignFlags & UGUIController::bDesignMode) != 0, bAllowed) << "Ctrl is up";
    Send(18, IST_Release);
    EXPECT_EQ(Controller->ModifierFlags, 0u);
  }
}

// The press goes to the delegate once. The axis at 0.9, which would otherwise press, and the
// release are consumed without a line, and no repeat starts.
TEST_F(GUIRoutingTest, ABoundRawKeyWaitTakesEveryEvent) {
  Controller->OnNeedRawKeyPress = FScriptDelegate{Controller, GUI_OnNeedRawKeyPress};
  EXPECT_TRUE(Send(65, IST_Press));
  EXPECT_TRUE(Send(225, IST_Axis, 0.9f));
  EXPECT_TRUE(Send(65, IST_Release));
  EXPECT_EQ(Events(), (Lines{"Controller OnNeedRawKeyPress"}));
  EXPECT_EQ(Controller->RepeatKey[0], 0);
}

TEST_F(GUIRoutingTest, AHeldPointerButtonRepeatsThePressUnlessSwallowed) {
  Box("C", 10, 10, 20, 20);
  Controller->MouseX = Controller->MouseY = 15.f;
  const Lines Press{"C SetFocus", "C MenuStateChange 3"};
  EXPECT_TRUE(Send(1, IST_Press));
  EXPECT_EQ(Events(), Press);
  EXPECT_EQ(Controller->RepeatKey[0], 1) << "the pointer button repeats too";
  // Action 5 on the button gives the same focus and state lines as the press. With bSwallowClick
  // set, neither it nor the release reaches C, and the flag is gone afterwards.
  EXPECT_TRUE(Send(1, 5));
  EXPECT_EQ(Events(), Press);
  Controller->DesignFlags |= UGUIController::bSwallowClick;
  EXPECT_TRUE(Send(1, 5));
  EXPECT_TRUE(Send(1, IST_Release));
  EXPECT_EQ(Events(), Lines{});
  EXPECT_FALSE(Controller->DesignFlags & UGUIController::bSwallowClick);
}

TEST_F(GUIRoutingTest, MovingFromAToBHoversBWithOneSoundAndItsHint) {
  APlayerController* Player = MakePlayer();
  // The recording audio device hangs on the engine that the player's level points to, so a hover
  // sound ends up in GGameEngineLog.
  Player->XLevel = (ULevel*)Make(ULevel::StaticClass());
  Player->XLevel->Engine = Engine;
  Engine->AudioDevice = (UAudioSubsystem*)Make(UTestRecordingAudio::StaticClass());
  Controller->HoverSound = (USound*)Make(UTestSound::StaticClass(), "Hover");
  GGameEngineLog.clear();
  UTestInputComponent* A = Box("A", 10, 10, 20, 20);
  UTestInputComponent* B = Box("B", 30, 10, 40, 20);
  A->Hint = "A hint";
  B->Hint = "B hint";
  B->ComponentFlags |= UGUIComponent::bHoverSound;
  // The position comes from the player's canvas pointer, so the axis event on 244 carries no delta
  // and just makes the controller look again.
  auto MoveTo = [&](FLOAT X) {
    Player->PointerCanvasX = X;
    Player->PointerCanvasY = 15.f;
    Send(244, IST_Axis);
  };
  MoveTo(15.f);
  EXPECT_EQ(Events(), (Lines{"A MenuStateChange 1", "Page ChangeHint \"A hint\""}));
  // The recording component logs MenuStateChange without acting on it, so the test sets the state
  // that the event asked for.
  A->MenuState = MS_Hover;
  MoveTo(35.f);
  EXPECT_EQ(Events(), (Lines{"A MenuStateChange 0", "B MenuStateChange 1", "Page ChangeHint \"B hint\""}));
  B->MenuState = MS_Hover;
  // A move within B sends the hint again but neither a state change nor a sound.
  MoveTo(36.f);
  EXPECT_EQ(Events(), (Lines{"Page ChangeHint \"B hint\""}));
  MoveTo(100.f);
  EXPECT_EQ(Events(), (Lines{"B MenuStateChange 0", "Page ChangeHint \"\""}));
  EXPECT_EQ(Controller->HoverControl, nullptr);
  // One line for four moves: A lacks bHoverSound, and B sounds on entry alone.
  EXPECT_EQ(GGameEngineLog, (std::vector<std::string>{"PlaySound None 0 Hover 1 4096 1 16 0 0 0 None"}));
}

// Before bInitialized is set the call leaves flags and pointer as they were. Afterwards, switching
// on centres the pointer on the 640 x 480 screen, at 320, 240, and shows the cursor; switching off
// hides it.
TEST_F(GUIRoutingTest, MouseEmulationWaitsForInitialisation) {
  Controller->MouseX = Controller->MouseY = 5.f;
  const DWORD Flags = Controller->FrameFlags;
  Controller->MouseEmulation(1);
  EXPECT_EQ(Controller->FrameFlags, Flags);
  EXPECT_EQ(Controller->MouseX, 5.f);
  Controller->InteractionFlags |= UInteraction::bInitialized;
  Controller->MouseEmulation(1);
  EXPECT_EQ(Controller->MouseX, 320.f);
  EXPECT_EQ(Controller->MouseY, 240.f);
  EXPECT_TRUE(Controller->FrameFlags & UGUIController::bMouseEmulation);
  EXPECT_FALSE(Controller->FrameFlags & UGUIController::bHideCursor);
  Controller->MouseEmulation(0);
  EXPECT_FALSE(Controller->FrameFlags & UGUIController::bMouseEmulation);
  EXPECT_TRUE(Controller->FrameFlags & UGUIController::bHideCursor);
}

TEST_F(GUIRoutingTest, ADeviceOutsideTheFourKeepsNoDeviceState) {
  // This word decides which device the following events belong to, as EventController shows below.
  Engine->UnusedSettingWord = 7;
  BYTE Before[UGUIController::NUM_BUTTON_STATES];
  memcpy(Before, Controller->ButtonStates, sizeof(Before));
  EXPECT_TRUE(Send(225, IST_Axis, 0.9f));
  EXPECT_TRUE(Send(215, IST_Press));
  EXPECT_EQ(memcmp(Before, Controller->ButtonStates, sizeof(Before)), 0);
  for (INT i = 0; i < UGUIController::NUM_DEVICES; i++)
    EXPECT_EQ(Controller->RepeatKey[i], 0);
  // The button still reaches the page although nothing is stored for it; the axis, which needs
  // stored state to press, leaves no line.
  EXPECT_EQ(Events(), (Lines{"Page Code 19", "Page Key 215 1"}));
  EXPECT_EQ(Controller->EventController, 7);
  // Device 3's last button is the table's last entry.
  Engine->UnusedSettingWord = 3;
  Send(215, IST_Press);
  EXPECT_EQ(Controller->ButtonStates[27], IST_Press);
}

// A page's handling runs script, which may close pages and empty the stack
// (freeing its store): the walk down the stack reads it as it stands, instead
// of the places it counted before. Typed characters and pointer releases go
// on down the stack after a page that did not take them.
TEST_F(GUIRoutingTest, APageThatEmptiesTheStackEndsTheWalkDownIt) {
  UTestInputPage* Lower[3];
  for (INT i = 0; i < 3; i++) {
    Lower[i] = (UTestInputPage*)MakeComponent(UTestInputPage::StaticClass(), nullptr, 0, 0, 1, 1,
                                              *FString::Printf("Lower%d", i));
    // Inserting at the front makes the stack Lower2, Lower1, Lower0, Page from bottom to top, so
    // Lower[0] is the first page reached below the active one.
    Controller->MenuStack.Insert(0);
    Controller->MenuStack(0) = Lower[i];
  }
  // The page just below the active one has a focused child whose OnKeyType
  // (and, pressed, whose release) empties the stack.
  UTestInputPage* Next = Lower[0];
  UTestInputComponent* Child =
      (UTestInputComponent*)MakeComponent(UTestInputComponent::StaticClass(), Next, 0, 0, 0, 0, "Child");
  Next->FocusedControl = Child;
  Child->OnKeyType = FScriptDelegate{Child, GUI_OnKeyType};
  // Runs in the middle of the controller's walk, so a count or pointer taken from the stack before
  // the event is stale once it returns.
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_OnKeyType || Event == GUI_MenuStateChange)
      Controller->MenuStack.Empty();
  };
  BYTE Key = 65;
  EXPECT_TRUE(Controller->NativeKeyType(Key, 'a'));
  EXPECT_EQ(Controller->MenuStack.Num(), 0);

  // Adds Lower2 first, which restores the same order as before.
  for (INT i = 2; i >= 0; i--)
    Controller->MenuStack.AddItem(Lower[i]);
  Controller->MenuStack.AddItem(Page);
  // A pressed child gets a MenuStateChange on release, which triggers the hook a second time.
  Child->MenuState = MS_Pressed;
  Controller->MouseX = Controller->MouseY = 5000.f;  // no page is hit
  EXPECT_FALSE(Controller->MouseReleased());
  EXPECT_EQ(Controller->MenuStack.Num(), 0);
}

// The pointer and its speed are script values: a captured drag told a move
// beyond the integers gets a saturated one, instead of a conversion that is
// undefined.
TEST_F(GUIRoutingTest, ACapturedDragBeyondTheIntegersMovesBySaturatedSteps) {
  UTestInputComponent* Dragged = Box("Dragged", 0, 0, 10, 10);
  Dragged->ComponentFlags |= UGUIComponent::bMouseCapture;
  Dragged->MenuState = MS_Pressed;
  Dragged->OnCapturedMouseMove = FScriptDelegate{Dragged, GUI_OnCapturedMouseMove};
  Controller->HoverControl = Dragged;
  Controller->MouseSpeed = 1.f;
  std::vector<FLOAT> Deltas;
  GGUIHook = [&](UObject*, FName Event, void* Parms) {
    if (Event == GUI_OnCapturedMouseMove)
      Deltas.push_back(*(FLOAT*)Parms);
  };
  for (const FLOAT Delta : {1e30f, -1e30f, std::nanf("")}) {
    // Starting from 0 again keeps one pass's huge position out of the next delta.
    Controller->MouseX = 0.f;
    Send(228, IST_Axis, Delta);
  }
  ASSERT_EQ(Deltas.size(), 3u);
  // The largest integer, 2147483647, has no exact float and rounds up to 2147483648. The smallest
  // is exact, and NaN saturates to it as well.
  EXPECT_EQ(Deltas[0], 2147483648.f);
  EXPECT_EQ(Deltas[1], -2147483648.f);
  EXPECT_EQ(Deltas[2], -2147483648.f);
}

}  // namespace
