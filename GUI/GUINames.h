// The names of the script events and delegates that the GUI's native code
// raises, one global FName GUI_<Name> each, in the order RegisterNamesGUI
// enters them (the X-macro GUI_NAMES lists them).
#pragma once

#include "Core/Foundation/Name.h"

#define GUI_NAMES(X) \
  X(AddComponent) \
  X(AlignThumb) \
  X(AllowControllerInput) \
  X(AppendComponent) \
  X(ButtonPressed) \
  X(ButtonReleased) \
  X(ChangeFocus) \
  X(ChangeHint) \
  X(ClearOverrideAlpha) \
  X(ClearOverrideColor) \
  X(Closed) \
  X(CompareItem) \
  X(CreateMenu) \
  X(FindComponentIndex) \
  X(FocusFirst) \
  X(FocusLast) \
  X(Free) \
  X(GetBlurFont) \
  X(GetControllerIndex) \
  X(GetControllerIndexForPlayer) \
  X(GetFont) \
  X(GetMenuFont) \
  X(GetSortString) \
  X(GetStyle) \
  X(HandleParameters) \
  X(Hide) \
  X(Initialize) \
  X(InitializeColumns) \
  X(InsertComponent) \
  X(LoseFocus) \
  X(MenuStateChange) \
  X(MoveFocused) \
  X(NextControl) \
  X(NextPage) \
  X(NotifyLevelChange) \
  X(OnAButtonEvent) \
  X(OnActivate) \
  X(OnAdjustTop) \
  X(OnBButtonEvent) \
  X(OnCanClose) \
  X(OnCapturedMouseMove) \
  X(OnChange) \
  X(OnClick) \
  X(OnClose) \
  X(OnColumnSized) \
  X(OnDblClick) \
  X(OnDeActivate) \
  X(OnDraw) \
  X(OnDrawCaption) \
  X(OnDrawItem) \
  X(OnDrawPre) \
  X(OnDrawText) \
  X(OnEndOfLine) \
  X(OnHide) \
  X(OnHitTest) \
  X(OnInvalidate) \
  X(OnKeyEvent) \
  X(OnKeyType) \
  X(OnLoadINI) \
  X(OnMessage) \
  X(OnMousePressed) \
  X(OnMouseRelease) \
  X(OnNeedRawKeyPress) \
  X(OnOpen) \
  X(OnPostDrawItem) \
  X(OnPreDraw) \
  X(OnRawXController) \
  X(OnRender) \
  X(OnRightClick) \
  X(OnSaveINI) \
  X(OnScrollZoneClick) \
  X(OnShow) \
  X(OnSortChanged) \
  X(OnWatch) \
  X(OnXButtonEvent) \
  X(OnXControllerEvent) \
  X(OnYButtonEvent) \
  X(Opened) \
  X(PrevControl) \
  X(PrevPage) \
  X(RemapComponents) \
  X(RemoveComponent) \
  X(SetFocus) \
  X(SetOverrideAlpha) \
  X(SetOverrideColor) \
  X(SetText) \
  X(SetVisibility) \
  X(Show) \
  X(StartMusic) \
  X(Swap) \
  X(Timer) \
  X(VerifyInput)

#define GUI_DECLARE_NAME(Name) extern FName GUI_##Name;
GUI_NAMES(GUI_DECLARE_NAME)
#undef GUI_DECLARE_NAME

// Sets every GUI_<Name> to FName(<Name>), adding names the table lacks. Runs
// once per engine run, after every package's lookup functions are entered.
void RegisterNamesGUI();
