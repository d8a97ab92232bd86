// The controller's input routing: system keys, modifiers, per-device analogue
// and button state, keyboard keys standing for controller buttons, the
// pointer, axes turned into keys, the key repeat's bookkeeping, controller
// codes with the active page's remapping, the pointer buttons, delivery to
// the pages, the look-under-cursor step and the MouseEmulation native.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"

namespace {

// Turns each raw input event into state, pointer movement, controller codes and page calls.
// NativeKeyEvent is the main path, for live input and for the tick's repeats alike, and the order
// of its steps matters because it rewrites the key and action as it goes. Stick and button input
// goes through DoXControllerEvent to the active page, pointer movement through LookUnderCursor,
// and the left button through MousePressed and MouseReleased. HoverControl ties the last three
// together: a pressed component with mouse capture stays there until its release, wherever the
// pointer goes.
enum : BYTE {
  KEY_LeftMouse = 1,
  KEY_Enter = 13,
  KEY_Shift = 16,
  KEY_Ctrl = 17,
  KEY_Alt = 18,
  KEY_Escape = 27,
  KEY_D = 68,
  KEY_Shot = 120,
  KEY_FirstButton = 200,
  KEY_LastButton = 215,
  KEY_DPadUp = 208,
  KEY_DPadRight = 211,
  KEY_Home = 212,
  KEY_StickX = 224,
  KEY_StickY = 225,
  KEY_MouseX = 228,
  KEY_MouseY = 229,
  KEY_StickU = 232,
  KEY_StickV = 233,
  KEY_Pointer = 244,
};
constexpr BYTE IST_Repeat = 5;

// The keyboard keys that stand for controller buttons under bKeyboardButtons.
constexpr BYTE KeyboardButtons[][2] = {
    {38, 208}, {40, 209}, {37, 210}, {39, 211}, {65, 200},  {66, 201},  {88, 202}, {89, 203},
    {75, 204}, {87, 205}, {219, 206}, {221, 207}, {186, 214}, {222, 215}, {13, 212}, {27, 213},
};

// The button codes of keys 200 to 215; -1 where the key gives none here (the
// direction pad is handled before, the home button has no code).
constexpr INT ButtonCodes[16] = {4, 5, 6, 7, 8, 9, 10, 11, -1, -1, -1, -1, -1, 17, 18, 19};

// Used to keep a second stick axis from taking over while one is already held.
UBOOL IsStickAxis(BYTE Key) { return Key == KEY_StickX || Key == KEY_StickY || Key == KEY_StickU || Key == KEY_StickV; }

// Counting repeats as presses is what lets a held stick or button send its controller code again.
UBOOL IsPress(BYTE Action) { return Action == IST_Press || Action == IST_Repeat; }

}  // namespace

// The last position is stored where the pre-render or post-render updates the pointer, so this
// also covers movement by input events since then.
UBOOL UGUIController::HasMouseMoved() const { return MouseX != LastMouseX || MouseY != LastMouseY; }

// Key and Action are changed in place: keyboard keys become buttons, axes become presses or
// releases, repeats become presses. Later steps and the caller see the changed values.
UBOOL UGUIController::NativeKeyEvent(BYTE& Key, BYTE& Action, FLOAT Delta) {
  UViewport* Viewport = FrameViewport();
  if (!Viewport)
    return 0;
  FrameFlags |= bTickSeen;

  UEngine* Engine = Master && Master->Client ? Master->Client->Engine : nullptr;
  // The engine's word carries the index of the device that sent the event; without an engine
  // device 0 is assumed.
  const INT Current = Engine ? Engine->UnusedSettingWord : 0;

  // Key is still the raw code here. Enter, which bKeyboardButtons turns into the same code further
  // down, does not open the home menu.
  if (Key == KEY_Home && Action == IST_Release) {
    // The release is taken before the repeat's bookkeeping sees it: the
    // repeat its press started ends here, or the pages would be handed the
    // home button until another key is pressed.
    if (Current >= 0 && Current < NUM_DEVICES && RepeatKey[Current] == KEY_Home) {
      RepeatKey[Current] = 0;
      RepeatTime[Current] = RepeatDelta[Current] = 0.f;
    }
    FStringOutputDevice Ignored;
    Viewport->Exec("HOMEMENU", Ignored);
    return 1;
  }

  if (Key == KEY_Escape) {
    if (Action == IST_Press) {
      InputStateFlags |= bEscapePressed;
    } else if (Action == IST_Release) {
      // An Escape release counts only if its press was seen here; otherwise it is consumed, so
      // that a press handled elsewhere does not also act on a page.
      if (!(InputStateFlags & bEscapePressed))
        return 1;
      InputStateFlags &= ~bEscapePressed;
    }
  }

  if (Key == KEY_Shot && Action == IST_Release) {
    APlayerController* Player = ViewportOwner ? ViewportOwner->PlayerActor : nullptr;
    if (Player && Player->Player) {
      FStringOutputDevice Output;
      Player->Player->Exec("shot", Output);
    }
  }

  // The cast makes a device of -1 into 255, which the test below then treats as unknown.
  EventController = (BYTE)Current;
  // The per-device arrays have four entries: a device outside them keeps no
  // analogue, button or repeat state (the index would run past the arrays).
  const INT Device = EventController;
  const UBOOL bDeviceKnown = Device < NUM_DEVICES;

  // While the delegate is bound it takes over the input: only a release is reported to it, and
  // every other action is consumed without a call.
  if (UGUIComponent::IsBound(OnNeedRawKeyPress)) {
    if (Action == IST_Release) {
      UGUIController_eventOnNeedRawKeyPress_Parms Parms{Key};
      ProcessDelegate(GUI_OnNeedRawKeyPress, &OnNeedRawKeyPress, &Parms);
    }
    return 1;
  }

  // A nonzero answer consumes the event before modifiers and repeats are updated; zero lets the
  // routing go on.
  if (RawInputControl && RawInputControl->RawXController(EventController, Key, Action, Delta))
    return 1;

  if (Key == KEY_Enter && (ModifierFlags & bAltDown))
    return 1;

  // A modifier key is recorded but not consumed, so it still reaches the pages.
  const DWORD Modifier = Key == KEY_Shift ? bShiftDown : Key == KEY_Alt ? bAltDown : Key == KEY_Ctrl ? bCtrlDown : 0;
  if (Modifier)
    ModifierFlags = IsPress(Action) ? (ModifierFlags | Modifier) : (ModifierFlags & ~Modifier);

  if (bDeviceKnown) {
    if (Key == KEY_StickX)
      AxisJoyX[Device] = Delta;
    else if (Key == KEY_StickY)
      AxisJoyY[Device] = Delta;
    else if (Key == KEY_StickU)
      AxisJoyU[Device] = Delta;
    else if (Key == KEY_StickV)
      AxisJoyV[Device] = Delta;
    // Device 3 with key 215 gives 12 + 15 = 27, the last entry of the array. This runs before the
    // keyboard mapping, so keys standing for buttons are not recorded.
    if (Key >= KEY_FirstButton && Key <= KEY_LastButton)
      ButtonStates[Device * 4 + (Key - KEY_FirstButton)] = Action == IST_Release ? 0 : Action;
  }

  // Only a press toggles the mode, so holding the key does not flip it back and forth.
  if ((DesignFlags & bDesignAllowed) && (ModifierFlags & bCtrlDown) && (ModifierFlags & bAltDown) && Key == KEY_D &&
      Action == IST_Press)
    DesignFlags ^= bDesignMode;

  if (FrameFlags & bKeyboardButtons)
    for (const BYTE* Pair : KeyboardButtons)
      if (Key == Pair[0]) {
        // From here on the key is a button: 38 becomes 208 and is handled as the direction pad's
        // up. The loop stops at once so that the new code is not mapped again.
        Key = Pair[1];
        break;
      }

  if (Key == KEY_Pointer && Action == IST_Axis && Viewport->PlayerActor) {
    MouseX = Viewport->PlayerActor->PointerCanvasX;
    MouseY = Viewport->PlayerActor->PointerCanvasY;
    LookUnderCursor(LastMouseX - MouseX, LastMouseY - MouseY);
  }

  // A hold has updated the state kept above; it must not reach the repeat's bookkeeping or the
  // pages.
  if (Action == IST_Hold)
    return 1;

  // bRecheckCursor asks for one look at the next event that gets this far, with zero deltas if
  // that event is no mouse movement.
  if (Key == KEY_MouseX || Key == KEY_MouseY || (InputStateFlags & bRecheckCursor)) {
    InputStateFlags &= ~bRecheckCursor;
    FLOAT DX = 0.f, DY = 0.f;
    if (Key == KEY_MouseX) {
      DX = Delta;
      MouseX += Delta * MouseSpeed;
    } else if (Key == KEY_MouseY) {
      DY = Delta;
      // Y is subtracted because canvas Y grows downwards: with a speed of 2, a Delta of 3 moves
      // the pointer up by 6. The position may leave the canvas here.
      MouseY -= Delta * MouseSpeed;
    }
    LookUnderCursor(DX, DY);
  }

  // An analogue axis becomes a key. With a dead zone of 0.3, a first value of 0.5 is a press,
  // further values above it are consumed, and 0.1 is the release.
  if (Action == IST_Axis && Key != KEY_MouseX && Key != KEY_MouseY) {
    if (!bDeviceKnown)
      return 1;
    const FLOAT T = AxisDeadZone;
    if (Delta > -T && Delta < T) {
      if (Key != RepeatKey[Device])
        return 1;
      Action = IST_Release;
    } else if (Key != RepeatKey[Device]) {
      // Only one stick axis is held per device, so a diagonal push gives one direction. A held
      // button does not block the axis, which then replaces it as the repeating key.
      if (IsStickAxis(RepeatKey[Device]))
        return 1;
      Action = IST_Press;
    } else {
      // If the axis jumps to the other side without a reading in the dead zone, the repeats have
      // to change direction; a mere change of strength keeps the old Delta.
      if ((Delta > 0.f && RepeatDelta[Device] < 0.f) || (Delta < 0.f && RepeatDelta[Device] > 0.f))
        RepeatDelta[Device] = Delta;
      return 1;
    }
  }

  if (bDeviceKnown) {
    // Only the release of the repeating key stops the repeat; releasing an older key leaves the
    // newer one going.
    if (Action == IST_Release && Key == RepeatKey[Device]) {
      RepeatKey[Device] = 0;
      RepeatTime[Device] = RepeatDelta[Device] = 0.f;
    } else if (Action == IST_Press && Key != RepeatKey[Device]) {
      // The last key pressed takes over the device's repeat, the left mouse button included. The
      // first wait is three times the normal delay.
      RepeatKey[Device] = Key;
      RepeatDelta[Device] = Delta;
      RepeatTime[Device] = 3.f * KeyRepeatDelay;
    }
  }

  // Stick directions give codes 0 to 3, the direction pad 12 to 15, and buttons use the table: key
  // 200 gives 4. The sign of Delta picks the direction, which is why repeats send the stored one.
  // The key still goes on to the pages afterwards.
  if (IsPress(Action) && (Key == KEY_StickY || Key == KEY_StickV))
    DoXControllerEvent(EventController, (eXControllerCodes)(Delta > 0.f ? 0 : 1));
  else if (IsPress(Action) && (Key == KEY_StickX || Key == KEY_StickU))
    DoXControllerEvent(EventController, (eXControllerCodes)(Delta < 0.f ? 2 : 3));
  else if (Key >= KEY_DPadUp && Key <= KEY_DPadRight && Action != IST_Release)
    DoXControllerEvent(EventController, (eXControllerCodes)(12 + Key - KEY_DPadUp));
  else if (Key >= KEY_FirstButton && Key <= KEY_LastButton && IsPress(Action) &&
           ButtonCodes[Key - KEY_FirstButton] >= 0)
    DoXControllerEvent(EventController, (eXControllerCodes)ButtonCodes[Key - KEY_FirstButton]);

  // The left button does not reach the pages as a key. bSwallowClick drops the repeats and the
  // release of a click, and the release clears it so that the next click works.
  if (Key == KEY_LeftMouse) {
    if (Action == IST_Press) {
      MousePressed(0);
    } else if (Action == IST_Repeat) {
      if (!(DesignFlags & bSwallowClick))
        MousePressed(1);
    } else if (Action == IST_Release) {
      if (!(DesignFlags & bSwallowClick))
        MouseReleased();
      DesignFlags &= ~bSwallowClick;
    }
    return 1;
  }

  if (Action == IST_Repeat)
    Action = IST_Press;
  if (ActivePage && ActivePage->NativeKeyEvent(Key, Action, Delta))
    return 1;
  // Each page's handling runs script, which may close pages: the walk reads
  // the stack as it stands.
  for (INT i = MenuStack.Num() - 1; i >= 0; i--) {
    // A script may have shortened the stack by more than one page, so the index is checked again
    // before it is used.
    if (i >= MenuStack.Num())
      continue;
    UGUIPage* Page = MenuStack(i);
    if (Page && Page != ActivePage && Page->NativeKeyEvent(Key, Action, Delta))
      return 1;
  }
  return 1;
}

UBOOL UGUIController::NativeKeyType(BYTE& Key, char Unicode) {
  // Without an active page typed characters are consumed and the other pages are not asked.
  if (!ActivePage)
    return 1;
  if (ActivePage->NativeKeyType(Key, Unicode))
    return 1;
  for (INT i = MenuStack.Num() - 1; i >= 0; i--) {
    if (i >= MenuStack.Num())
      continue;
    UGUIPage* Page = MenuStack(i);
    if (Page && Page != ActivePage && Page->NativeKeyType(Key, Unicode))
      return 1;
  }
  return 1;
}

void UGUIController::DoXControllerEvent(INT Device, eXControllerCodes Code) {
  if (!ActivePage)
    return;
  // At most one remapping applies. With bMapAccept codes 4 and 11 both become 16; with
  // bStickAsDPad stick code 2 becomes 14, the same as the direction pad's.
  INT C = Code;
  const DWORD Flags = ActivePage->PageInputFlags;
  if ((Flags & UGUIPage::bMapAccept) && (C == 4 || C == 11))
    C = 16;
  else if ((Flags & UGUIPage::bMapCancel) && (C == 5 || C == 10))
    C = 17;
  else if ((Flags & UGUIPage::bStickAsDPad) && C >= 0 && C <= 3)
    C += 12;
  // An unknown device still has its code delivered, but leaves no mark in the arrays.
  if (Device >= 0 && Device < NUM_DEVICES) {
    LastController = Device;
    ControllerUsed[Device] = 1;
  }
  ActivePage->XControllerEvent(Device, (eXControllerCodes)C);
}

UBOOL UGUIController::MousePressed(UBOOL IsRepeat) {
  // A new press ends the ignoring, so bIgnoreRelease lasts for one click at most.
  InputStateFlags &= ~bIgnoreRelease;
  if (HoverControl && (HoverControl->ComponentFlags & UGUIComponent::bMouseCapture)) {
    HoverControl->MousePressed(IsRepeat);
    return 1;
  }
  // Only the topmost page gets the press and its answer is final, unlike the release, which is
  // offered further down.
  for (INT i = MenuStack.Num() - 1; i >= 0; i--)
    if (MenuStack(i))
      return MenuStack(i)->MousePressed(IsRepeat);
  return 0;
}

UBOOL UGUIController::MouseReleased() {
  if (InputStateFlags & bIgnoreRelease)
    return 0;
  // LookUnderCursor keeps a pressed capturing component in HoverControl, so it gets its release
  // even when the pointer has left it.
  if (HoverControl && HoverControl->MenuState == MS_Pressed &&
      (HoverControl->ComponentFlags & UGUIComponent::bMouseCapture)) {
    HoverControl->MouseReleased();
    return 1;
  }
  for (INT i = MenuStack.Num() - 1; i >= 0; i--)
    if (i < MenuStack.Num() && MenuStack(i) && MenuStack(i)->MouseReleased())
      return 1;
  return 0;
}

void UGUIController::eventChangeHint(const FString& Hint) {
  if (!ActivePage)
    return;
  UGUIPage_eventChangeHint_Parms Parms{Hint};
  CallScriptEvent(ActivePage, GUI_ChangeHint, &Parms);
}

void UGUIController::LookUnderCursor(FLOAT DeltaX, FLOAT DeltaY) {
  UGUIComponent* New = UnderCursor(MouseX, MouseY);
  UGUIComponent* Old = HoverControl;
  // With nothing under the pointer before or now, no hint event is raised; the hint was already
  // emptied when the last component was left.
  if (!Old && !New)
    return;
  // During a drag HoverControl is left alone and no hover states change. Deltas are cut to whole
  // numbers, so 0.7 moves by 0.
  if (Old && Old->MenuState == MS_Pressed && (Old->ComponentFlags & UGUIComponent::bMouseCapture)) {
    Old->MouseMove(appSaturatedTrunc(DeltaX), appSaturatedTrunc(DeltaY));
    return;
  }
  // Only a component in the hover state goes back to normal; a focused one keeps its state.
  if (Old && Old != New && Old->MenuState == MS_Hover)
    Old->eventMenuStateChange(MS_Normal);
  if (New && New->MenuState == MS_Normal) {
    New->eventMenuStateChange(MS_Hover);
    // The sound needs a new component, so one that returns to normal under a still pointer does
    // not play it again.
    if ((New->ComponentFlags & UGUIComponent::bHoverSound) && New != Old)
      PlayInterfaceSound(HoverSound);
  }
  HoverControl = New;
  eventChangeHint(New ? New->Hint : FString());
  // HoverControl is read again because the hint event runs script, which can change it.
  if (HoverControl)
    HoverControl->MouseHover();
}

void UGUIController::MouseEmulation(UBOOL bOn) {
  if (!(InteractionFlags & bInitialized))
    return;
  // The two flags are set as opposites, and bHideCursor is what the post-render tests before
  // drawing the pointer.
  FrameFlags = bOn ? ((FrameFlags | bMouseEmulation) & ~bHideCursor) : ((FrameFlags & ~bMouseEmulation) | bHideCursor);
  UViewport* Viewport = FrameViewport();
  if (bOn && Viewport) {
    // A 1280 x 720 viewport puts the pointer at 640, 360. Turning the emulation off leaves the
    // position as it is.
    MouseX = (FLOAT)(Viewport->SizeX / 2);
    MouseY = (FLOAT)(Viewport->SizeY / 2);
  }
}

// Script tables.

BEGIN_SCRIPT_EVENT(UGUIController, OnNeedRawKeyPress, FUNC_Delegate)
  SCRIPT_PARM(Key, 0)
END_SCRIPT_EVENT(UGUIController, OnNeedRawKeyPress)
BEGIN_SCRIPT_EVENT(UGUIPage, ChangeHint, 0)
  SCRIPT_PARM(NewHint, 0)
END_SCRIPT_EVENT(UGUIPage, ChangeHint)

BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, MouseEmulation, -1, 0)
  SCRIPT_BOOL_PARM(bOn, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, MouseEmulation, -1)
void UGUIController::execMouseEmulation(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bOn);
  P_FINISH;
  MouseEmulation(bOn);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execMouseEmulation)
