// The GUI controller's frame: the tick (repeats, pulses, music, timers,
// deferred deletes), the pre-render (pointer sync, scales, stack order,
// activation, pre-draw) and the post-render (pages, pointer, safe frame); the
// pointer event of the input routing; the style and font lookups.
#include "GUI/GUIController.h"

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Material.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"

// Runs the menus through a frame in passes that share the page stack, the pointer position and the
// hovered component. The tick replays held keys into the same NativeKeyEvent that live input
// takes, then steps pulses, music and timers and destroys queued components. The pre-render has to
// come before the post-render: it sets the scales, sorts the stack and may change the active page,
// and the post-render draws in the order it left. Both start at FirstDrawnPage, or handle just the
// active page in design mode. The lookups and sounds serve scripts and the input routing.
IMPLEMENT_CLASS(UGUIController)

namespace {

// ACTION_Repeat has to equal IST_Repeat of the input routing, because NativeTick passes it as the
// action. With another value the routing would not count a repeat as a press or hand it to the
// pages as one.
enum { ACTION_Repeat = 5, STYLE_Normal = 1, STYLE_Alpha = 3 };

// Moves a pulse by Step, turning it at 0 and 255.
void StepPulse(FLOAT& Alpha, INT& Dir, FLOAT Rate, FLOAT Delta) {
  // The value is clamped and the direction turned in the same step, so an overshoot is dropped,
  // not reflected. From 250 with Dir 1, Rate 100 and Delta 0.1 the sum is 260, stored as 255 with
  // Dir -1; the next equal step gives 245. A pulse at 0 with Dir 0 starts by itself, since the
  // lower limit sets Dir to 1.
  Alpha += (FLOAT)Dir * Rate * Delta;
  if (Alpha <= 0.f) {
    Alpha = 0.f;
    Dir = 1;
  } else if (Alpha >= 255.f) {
    Alpha = 255.f;
    Dir = -1;
  }
}

// The pointer presence the viewport's player controller reports (0 to 255);
// 0 without one.
BYTE PointerPresence(UCanvas* Canvas) {
  // The post-render draws its own pointer only when this is exactly 255, so a missing viewport or
  // player hides it.
  UViewport* Viewport = Canvas ? Canvas->Viewport : nullptr;
  return Viewport && Viewport->PlayerActor ? Viewport->PlayerActor->PointerConfidence : 0;
}

}  // namespace

// A null answer makes the pre-render, the post-render and NativeKeyEvent return early. Only index
// 0 is read, so the pointer state comes from the first viewport even when the client has more.
UViewport* UGUIController::FrameViewport() const {
  UClient* Client = Master ? Master->Client : nullptr;
  return Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
}

// Pages below the active one are not asked, so LookUnderCursor finds no hover component on them
// even where they are visible.
UGUIComponent* UGUIController::UnderCursor(FLOAT X, FLOAT Y) {
  return ActivePage ? ActivePage->UnderCursor(X, Y) : nullptr;
}

// Tick

void UGUIController::NativeTick(FLOAT DeltaTime) {
  // Without a player and its level info the whole tick is skipped: repeats, timers and queued
  // deletes wait for a later tick.
  APlayerController* Player = ViewportOwner ? ViewportOwner->PlayerActor : nullptr;
  ALevelInfo* Info = Player ? Player->LevelInfo : nullptr;
  if (!Info)
    return;
  // GUI time is not dilated. A dilation of 0 or less counts as 1 rather than
  // dividing by it.
  const FLOAT Dilation = Info->TimeScale > 0.f ? Info->TimeScale : 1.f;
  // DeltaTime arrives dilated and is divided back: at a TimeScale of 0.5 a step of 0.01 becomes
  // 0.02 of GUI time.
  const FLOAT RealDelta = DeltaTime / Dilation;

  UEngine* Engine = Master && Master->Client ? Master->Client->Engine : nullptr;
  // NativeKeyEvent reads the device of an event from this engine word. The loop sets it to the
  // device whose key repeats, and the kept value is put back afterwards so that later input is not
  // credited to the last repeating device.
  const INT KeptDevice = Engine ? Engine->UnusedSettingWord : 0;
  for (INT i = 0; i < NUM_DEVICES; i++) {
    // Key 0 means that nothing is held on this device.
    if (RepeatKey[i] == 0)
      continue;
    // NativeKeyEvent arms this timer with three times KeyRepeatDelay at the press, and each repeat
    // rearms it with one. With a delay of 0.25 the first repeat comes after 0.75, the next ones
    // 0.25 apart. The timer is set and not added to, so a long tick gives at most one repeat per
    // device.
    RepeatTime[i] -= RealDelta;
    if (RepeatTime[i] > 0.f)
      continue;
    if (Engine)
      Engine->UnusedSettingWord = i;
    // Copies are passed because NativeKeyEvent takes both by reference and rewrites them; passing
    // RepeatKey itself would let a remapping change the key that is held.
    BYTE Key = RepeatKey[i];
    BYTE Action = ACTION_Repeat;
    NativeKeyEvent(Key, Action, RepeatDelta[i]);
    RepeatTime[i] = KeyRepeatDelay;
  }
  if (Engine)
    Engine->UnusedSettingWord = KeptDevice;

  StepPulse(PulseAlphaA, PulseDirA, PulseRateA, RealDelta);
  StepPulse(PulseAlphaB, PulseDirB, PulseRateB, RealDelta);

  // RealElapsedTime is the level's own clock, so this compares against an absolute time and does
  // not count down. Zeroing the time afterwards keeps the event from being raised again on the
  // next tick.
  if (MusicStartTime != 0.f && MusicStartTime <= Info->RealElapsedTime) {
    CallScriptEvent(this, GUI_StartMusic, nullptr);
    MusicStartTime = 0.f;
  }

  if (ActivePage)
    ActivePage->UpdateTimers(RealDelta);

  // A deferred component may still be referenced (Controls, HoverControl):
  // it is destroyed now and freed by the next collection, which nulls those
  // references, instead of being deleted under them.
  for (INT i = 0; i < DeferredDeletes.Num(); i++) {
    // The slot is cleared before the destroy, so the queue holds no pointer to a component being
    // torn down. Num is read again on each pass, so a component queued by a destroy is handled in
    // the same loop.
    UGUIComponent* Victim = DeferredDeletes(i);
    DeferredDeletes(i) = nullptr;
    if (Victim) {
      Victim->ConditionalDestroy();
      Victim->SetFlags(RF_EliminateObject);
    }
  }
  DeferredDeletes.SetEmptyKeepSlack();
  FrameFlags |= bTickSeen;
}

// Pre-render

UBOOL UGUIController::SortStackOnce() {
  // Call it only with the index of a non-null entry, as it does not test the page.
  auto Priority = [this](INT i) { return MenuStack(i)->StackPriority; };
  INT Low = -1;
  // The scan runs from the top down, and Low is the lowest-priority page met so far. A page
  // beneath it with a higher priority is out of order and is moved to just above Low. Equal
  // priorities do not move, so pages of one priority keep their order and the caller's loop comes
  // to an end.
  for (INT i = MenuStack.Num() - 1; i >= 0; i--) {
    UGUIPage* P = MenuStack(i);
    if (!P)
      continue;
    if (Low >= 0 && Priority(i) > Priority(Low)) {
      // Traced with priorities 2, 1, 3 from the bottom: Low becomes index 1, then index 0 holds 2,
      // which is greater than 1, so i is 0 and j is 1. The result is 1, 2, 3.
      const INT j = Low;
      UGUIPage* Q = MenuStack(j);
      UGUIPage* R = j + 1 < MenuStack.Num() ? MenuStack(j + 1) : nullptr;
      // S is the page that will lie under Q once P has left. If P itself was directly under Q, the
      // one below P is taken instead; a negative index means that Q becomes the bottom page.
      const INT SIndex = j - 1 == i ? j - 2 : j - 1;
      UGUIPage* S = SIndex >= 0 ? MenuStack(SIndex) : nullptr;
      // The links are set while the indices still describe the old order; the insert and the
      // remove below shift them.
      P->BelowPage = Q;
      Q->BelowPage = S;
      if (R)
        R->BelowPage = P;
      // Inserting first is what keeps i valid for the remove, as i lies below j + 1. After the
      // remove P stands at index j.
      MenuStack.Insert(j + 1);
      MenuStack(j + 1) = P;
      MenuStack.Remove(i);
      return 1;
    }
    if (Low < 0 || Priority(i) < Priority(Low))
      Low = i;
  }
  return 0;
}

INT UGUIController::FirstDrawnPage() const {
  const INT Num = MenuStack.Num();
  if (Num == 0)
    return -1;
  // Index 0 is left out of the loop because it is the answer anyway, with or without the flag.
  // With four pages and the flag on index 2, pages 2 and 3 are drawn.
  for (INT i = Num - 1; i > 0; i--)
    if (MenuStack(i) && (MenuStack(i)->PageFlags & UGUIPage::bCoversBelow))
      return i;
  return 0;
}

void UGUIController::NativePreRender(UCanvas* Canvas) {
  UViewport* Viewport = FrameViewport();
  if (!Viewport)
    return;
  // When the viewport supplies a pointer, its position replaces the one the input routing has
  // summed up, and the old one is kept for HasMouseMoved.
  if (Viewport->bPointerAvailable) {
    LastMouseX = MouseX;
    LastMouseY = MouseY;
    MouseX = Viewport->MouseX;
    MouseY = Viewport->MouseY;
    Viewport->bPointerInUse = 1;
  } else {
    Viewport->bPointerInUse = 0;
  }

  // On a 1280 x 720 canvas with a WidthFactor of 0.75 both scales are 1.5. With a factor of 1 the
  // X scale is 2, and ResScale takes the smaller 1.5 so that a uniformly scaled layout fits both
  // ways.
  ResScaleX = WidthFactor * Canvas->ClipWidth / 640.f;
  ResScaleY = Canvas->ClipHeight / 480.f;
  ResScale = ResScaleX < ResScaleY ? ResScaleX : ResScaleY;

  UBOOL bMoved = 0;
  // Each pass moves one page at most, and the scan starts afresh because the move has shifted the
  // indices.
  while (SortStackOnce())
    bMoved = 1;

  // Activation happens here only when the sort moved something and a different page came out on
  // top.
  if (bMoved && MenuStack.Num() > 0 && MenuStack.Last() && MenuStack.Last() != ActivePage) {
    // The page activated is the one Opened and OnActivate go to, whatever
    // Opened's script makes of ActivePage.
    UGUIPage* Page = MenuStack.Last();
    // ActivePage is set before the script events, so a script run by Opened already finds the new
    // page active.
    ActivePage = Page;
    Page->MenuState = MS_Focused;
    UGUIPage_eventOpened_Parms Parms{nullptr};
    CallScriptEvent(Page, GUI_Opened, &Parms);
    Page->ProcessDelegate(GUI_OnActivate, &Page->OnActivate, nullptr);
    // The hovered component was found on the former page. Clearing it makes the next look under
    // the pointer start without it, so no drag or release goes to it.
    HoverControl = nullptr;
  }

  if (DesignFlags & bDesignMode) {
    if (ActivePage)
      ActivePage->PreDraw(Canvas);
    return;
  }
  // FirstDrawnPage gives -1 for an empty stack, which the loop condition turns into no passes. Num
  // is read again each time, as a page's pre-draw may change the stack.
  const INT First = FirstDrawnPage();
  for (INT i = First; i >= 0 && i < MenuStack.Num(); i++)
    if (MenuStack(i))
      MenuStack(i)->PreDraw(Canvas);
}

// Post-render

void UGUIController::NativePostRender(UCanvas* Canvas) {
  UViewport* Viewport = FrameViewport();
  if (!Viewport)
    return;
  Canvas->DrawStyle = STYLE_Normal;
  Canvas->PenX = 0.f;
  UBOOL bCursorHiddenByPage = 0;
  // One page with bNoCursor among those drawn is enough to hide the drawn pointer for this frame.
  auto DrawPage = [&](UGUIPage* Page) {
    Page->Draw(Canvas);
    if (Page->PageInputFlags & UGUIPage::bNoCursor)
      bCursorHiddenByPage = 1;
  };
  if (DesignFlags & bDesignMode) {
    if (ActivePage)
      DrawPage(ActivePage);
  } else {
    // Drawing goes from the bottom up, so higher pages cover lower ones, and ends at the first
    // null entry.
    const INT First = FirstDrawnPage();
    for (INT i = First; i >= 0 && i < MenuStack.Num() && MenuStack(i); i++)
      DrawPage(MenuStack(i));
  }

  // The controller draws a pointer only if the viewport does not supply one. When any of these
  // conditions fails, the hovered component's cursor index is handed to the viewport owner
  // instead.
  if (!(FrameFlags & bHideCursor) && !Viewport->bPointerAvailable && !bCursorHiddenByPage &&
      PointerPresence(Canvas) == 255) {
    INT Index = 0;
    if (DesignFlags & bDesignMode)
      Index = ActivePage ? ActivePage->CursorIndex : 0;
    else if (HoverControl)
      Index = HoverControl->CursorIndex;
    // Both arrays are filled separately, so the index has to be valid in each before the hot spot
    // is read.
    UMaterial* Material = CursorMaterials.IsValidIndex(Index) && CursorHotSpots.IsValidIndex(Index)
                              ? CursorMaterials(Index)
                              : nullptr;
    if (Material) {
      const FVector HotSpot = CursorHotSpots(Index);
      Canvas->DrawColor = FColor(255, 255, 255, 96);
      Canvas->DrawStyle = STYLE_Alpha;
      // The pointer and the hot spots are script values: the conversions
      // saturate.
      const INT X = Clamp(appSaturatedTrunc(MouseX), 0, Canvas->CanvasWidth);
      const INT Y = Clamp(appSaturatedTrunc(MouseY), 0, Canvas->CanvasHeight);
      // The clamped whole-pixel position is stored back, so later hit tests use the point that was
      // drawn: 700.6 on a canvas 640 wide becomes 640.
      LastMouseX = MouseX;
      LastMouseY = MouseY;
      MouseX = (FLOAT)X;
      MouseY = (FLOAT)Y;
      const INT USize = Material->MaterialUSize(), VSize = Material->MaterialVSize();
      const INT HalfU = USize / 2, HalfV = VSize / 2;
      // The pointer is drawn at half its material size, with the hot spot as a fraction of that. A
      // 32 x 32 material with hot spot 0.5 at X 100 is 16 wide and starts at 92.
      Canvas->DrawTile(Material, (FLOAT)appSaturatedTrunc((FLOAT)X - HotSpot.X * (FLOAT)HalfU),
                       (FLOAT)appSaturatedTrunc((FLOAT)Y - HotSpot.Y * (FLOAT)HalfV), (FLOAT)HalfU, (FLOAT)HalfV, 0.f, 0.f,
                       (FLOAT)USize, (FLOAT)VSize, Canvas->Depth, Canvas->DrawColor.Plane(),
                       FPlane(0.f, 0.f, 0.f, 0.f));
    }
  } else if (HoverControl && ViewportOwner) {
    ViewportOwner->CursorShape = (BYTE)HoverControl->CursorIndex;
  }

  if (DesignFlags & bDesignMode) {
    const FLOAT W = (FLOAT)Canvas->CanvasWidth, H = (FLOAT)Canvas->CanvasHeight;
    Canvas->DrawColor = FColor(255, 0, 0, 255);
    // The margins apply on both sides: 0.05 of a width of 1280 starts the frame at 64 and leaves
    // 1152, with 64 on the right.
    Canvas->DrawTileStretched(DesignMaterial, W * SafeFrameX, H * SafeFrameY, W * (1.f - 2.f * SafeFrameX),
                              H * (1.f - 2.f * SafeFrameY));
  }
}

// Sounds

void UGUIController::PlayClickSound(BYTE Index) {
  // The range test comes first, so the index stays inside the array: 1 reads entry 0 and 7 reads
  // entry 6.
  if (Index >= 1 && Index <= NUM_CLICK_SOUNDS && ClickSounds[Index - 1])
    PlayInterfaceSound(ClickSounds[Index - 1]);
}

void UGUIController::PlayInterfaceSound(USound* Sound) {
  // Each link is tested before the next is read. LookUnderCursor also comes here with HoverSound,
  // which may be null.
  APlayerController* Player = ViewportOwner ? ViewportOwner->PlayerActor : nullptr;
  ULevel* Level = Player ? Player->XLevel : nullptr;
  UEngine* Engine = Level ? Level->Engine : nullptr;
  if (!Sound || !Engine || !Engine->AudioDevice)
    return;
  Engine->AudioDevice->PlaySound(nullptr, 0, Sound, FVector(0.f, 0.f, 0.f), 1.f, 4096.f, 1.f, 16, 0.f, 0.f, 0, 0, 0,
                                 0, NAME_None);
}

// Lookups

namespace {
// The first entry of Stack whose KeyName equals Name ignoring case.
template <class T>
T* FindByKeyName(const TArray<T*>& Stack, const FString& Name) {
  // Null entries are skipped, and of two entries with the same name the lower index wins.
  for (INT i = 0; i < Stack.Num(); i++)
    if (Stack(i) && appStricmp(*Stack(i)->KeyName, *Name) == 0)
      return Stack(i);
  return nullptr;
}
}  // namespace

UGUIStyles* UGUIController::GetStyle(const FString& Name) { return FindByKeyName(StyleStack, Name); }
UGUIFont* UGUIController::GetMenuFont(const FString& Name) { return FindByKeyName(FontStack, Name); }

UGUIFont* UGUIController::eventGetMenuFont(const FString& FontName) {
  // ReturnValue starts as null, so the result is null when the script sets none. Going through the
  // event lets a script class answer in place of the native lookup.
  UGUIController_execGetMenuFont_Parms Parms{FontName, nullptr};
  CallScriptEvent(this, GUI_GetMenuFont, &Parms);
  return Parms.ReturnValue;
}

// Script table and natives.

BEGIN_SCRIPT_LAYOUT(UGUIController)
  SCRIPT_PROPERTY(MenuStack, 0)
  SCRIPT_PROPERTY(ActivePage, 0)
  SCRIPT_PROPERTY(FontStack, 0)
  SCRIPT_PROPERTY(StyleStack, 0)
  SCRIPT_PROPERTY(StyleNames, 0)
  SCRIPT_PROPERTY(CursorMaterials, 0)
  SCRIPT_PROPERTY(CursorHotSpots, 0)
  SCRIPT_PROPERTY(PersistentStack, 0)
  SCRIPT_PROPERTY(DeferredDeletes, 0)
  SCRIPT_PROPERTY(EventController, 0)
  SCRIPT_PROPERTY(ControllerUsed, 0)
  SCRIPT_PROPERTY(LastController, 0)
  SCRIPT_PROPERTY(MouseX, 0)
  SCRIPT_PROPERTY(MouseY, 0)
  SCRIPT_PROPERTY(LastMouseX, 0)
  SCRIPT_PROPERTY(LastMouseY, 0)
  SCRIPT_BOOL(ModifierFlags, bShiftDown, ThisClass::bShiftDown, 0)
  SCRIPT_BOOL(ModifierFlags, bAltDown, ThisClass::bAltDown, 0)
  SCRIPT_BOOL(ModifierFlags, bCtrlDown, ThisClass::bCtrlDown, 0)
  SCRIPT_PROPERTY(DblClickTime, 0)
  SCRIPT_PROPERTY(LastClickTime, 0)
  SCRIPT_PROPERTY(LastClickX, 0)
  SCRIPT_PROPERTY(LastClickY, 0)
  SCRIPT_PROPERTY(KeyRepeatDelay, 0)
  SCRIPT_PROPERTY(RepeatKey, 0)
  SCRIPT_PROPERTY(RepeatDelta, 0)
  SCRIPT_PROPERTY(RepeatTime, 0)
  SCRIPT_PROPERTY(PulseAlphaA, 0)
  SCRIPT_PROPERTY(PulseRateA, 0)
  SCRIPT_PROPERTY(PulseDirA, 0)
  SCRIPT_PROPERTY(PulseAlphaB, 0)
  SCRIPT_PROPERTY(PulseRateB, 0)
  SCRIPT_PROPERTY(PulseDirB, 0)
  SCRIPT_PROPERTY(RawInputControl, 0)
  SCRIPT_PROPERTY(HoverControl, 0)
  SCRIPT_PROPERTY(MoveControl, 0)
  SCRIPT_PROPERTY(SpecialHitControl, 0)
  SCRIPT_BOOL(DesignFlags, bSwallowClick, ThisClass::bSwallowClick, 0)
  SCRIPT_BOOL(DesignFlags, bDesignAllowed, ThisClass::bDesignAllowed, 0)
  SCRIPT_BOOL(DesignFlags, bDesignMode, ThisClass::bDesignMode, 0)
  SCRIPT_PROPERTY(GameResolution, 0)
  SCRIPT_PROPERTY(MouseSpeed, 0)
  SCRIPT_PROPERTY(HoverSound, 0)
  SCRIPT_PROPERTY(ClickSounds, 0)
  SCRIPT_PROPERTY(MusicStartTime, 0)
  SCRIPT_BOOL(InputStateFlags, bCurMenuInitialized, ThisClass::bCurMenuInitialized, 0)
  SCRIPT_BOOL(InputStateFlags, bRecheckCursor, ThisClass::bRecheckCursor, 0)
  SCRIPT_BOOL(InputStateFlags, bIgnoreRelease, ThisClass::bIgnoreRelease, 0)
  SCRIPT_BOOL(InputStateFlags, bEscapePressed, ThisClass::bEscapePressed, 0)
  SCRIPT_PROPERTY(MenuHistory, 0)
  SCRIPT_PROPERTY(ResScaleX, 0)
  SCRIPT_PROPERTY(ResScaleY, 0)
  SCRIPT_PROPERTY(ResScale, 0)
  SCRIPT_PROPERTY(SafeFrameX, 0)
  SCRIPT_PROPERTY(SafeFrameY, 0)
  SCRIPT_PROPERTY(WidthFactor, 0)
  SCRIPT_PROPERTY(PlayerProfiles, 0)
  SCRIPT_PROPERTY(PlayerControllers, 0)
  SCRIPT_BOOL(FrameFlags, bTickSeen, ThisClass::bTickSeen, 0)
  SCRIPT_BOOL(FrameFlags, bKeyboardButtons, ThisClass::bKeyboardButtons, 0)
  SCRIPT_BOOL(FrameFlags, bMouseEmulation, ThisClass::bMouseEmulation, 0)
  SCRIPT_BOOL(FrameFlags, bHideCursor, ThisClass::bHideCursor, 0)
  SCRIPT_PROPERTY(AxisDeadZone, 0)
  SCRIPT_PROPERTY(MainMenuName, 0)
  SCRIPT_PROPERTY(AxisJoyX, 0)
  SCRIPT_PROPERTY(AxisJoyY, 0)
  SCRIPT_PROPERTY(AxisJoyU, 0)
  SCRIPT_PROPERTY(AxisJoyV, 0)
  SCRIPT_PROPERTY(ButtonStates, 0)
  SCRIPT_PROPERTY(DesignMaterial, 0)
  SCRIPT_PROPERTY_NAMED(OnNeedRawKeyPress, "__OnNeedRawKeyPress__Delegate", 0)
END_SCRIPT_LAYOUT(UGUIController)

SCRIPT_EVENT_NO_PARMS(UGUIController, StartMusic, 0)

BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, PlayClickSound, -1, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, PlayClickSound, -1)
void UGUIController::execPlayClickSound(FFrame& Stack, RESULT_DECL) {
  // Parameters are read from the script's code stream in their declared order, and P_FINISH has to
  // close the list before the native does its work.
  P_GET_BYTE(Index);
  P_FINISH;
  PlayClickSound(Index);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execPlayClickSound)

BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetStyle, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetStyle, -1)
void UGUIController::execGetStyle(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  *(UGUIStyles**)Result = GetStyle(Name);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetStyle)

// The native is also the event the labels and progress bars raise.
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetMenuFont, -1, FUNC_Event)
  SCRIPT_PARM(Name, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetMenuFont, -1)
void UGUIController::execGetMenuFont(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  *(UGUIFont**)Result = GetMenuFont(Name);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetMenuFont)

FNativeEntry GGUIUGUIControllerNatives[] = {
    MAP_NATIVE(UGUIController, execSortGamers)
    MAP_NATIVE(UGUIController, execGetGamers)
    MAP_NATIVE(UGUIController, execGetUsedProfilesFromCmdLine)
    MAP_NATIVE(UGUIController, execGetUsedControllersFromCmdLine)
    MAP_NATIVE(UGUIController, execGetPlayerControllerForPlayer)
    MAP_NATIVE(UGUIController, execApplyControllersToViewports)
    MAP_NATIVE(UGUIController, execLoadPlayerControllerBindings)
    MAP_NATIVE(UGUIController, execEnableCopyThread)
    MAP_NATIVE(UGUIController, execPlayClickSound)
    MAP_NATIVE(UGUIController, execGetEngine)
    MAP_NATIVE(UGUIController, execMouseEmulation)
    MAP_NATIVE(UGUIController, execResetKeyboard)
    MAP_NATIVE(UGUIController, execGetMapList)
    MAP_NATIVE(UGUIController, execGetMainMenuClass)
    MAP_NATIVE(UGUIController, execGetCurrentRes)
    MAP_NATIVE(UGUIController, execGetStyle)
    MAP_NATIVE(UGUIController, execGetMenuFont)
    {nullptr, nullptr},
};
// The lookup goes through the table above, which the null pair ends; an entry placed after that
// pair would not be found.
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIController)
