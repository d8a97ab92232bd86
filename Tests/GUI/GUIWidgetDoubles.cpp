/*
 * Lets widgets be drawn without script by answering in C++ the events that need a result. SetUp
 * swaps the base fixture's controller for one that answers GetMenuFont, then builds the canvas,
 * font, style and player around it. A drawn widget leaves its canvas calls in Calls and its
 * style's override events in GGUIEvents, so a case can check both.
 */
#include "Tests/GUI/GUIWidgetDoubles.h"

#include <cstdio>

#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"

IMPLEMENT_CLASS(UTestOverrideStyle)
IMPLEMENT_CLASS(UTestMenuFontController)
IMPLEMENT_CLASS(UTestCaptionSlider)

void UTestOverrideStyle::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // The hook runs ahead of the filter below, so it also sees the drawing delegates that are not
  // recorded.
  if (Function && GGUIHook)
    GGUIHook(this, Function->GetFName(), Parms);
  // The drawing delegates, unbound, come here too; only the events are kept.
  if (!Function || Function->GetFName() == GUI_OnDraw || Function->GetFName() == GUI_OnDrawText)
    return;
  std::string Line = std::string(GetName()) + " " + *Function->GetFName();
  char Value[64];
  if (Function->GetFName() == GUI_SetOverrideAlpha) {
    // Parms is untyped, so the cast is valid only under the matching event name; an alpha of 0.5
    // is recorded as " 0.5".
    snprintf(Value, sizeof(Value), " %g", (double)((UGUIStyles_eventSetOverrideAlpha_Parms*)Parms)->NewAlpha);
    Line += Value;
  } else if (Function->GetFName() == GUI_SetOverrideColor) {
    const FColor C = ((UGUIStyles_eventSetOverrideColor_Parms*)Parms)->NewColor;
    snprintf(Value, sizeof(Value), " %d %d %d %d", C.R, C.G, C.B, C.A);
    Line += Value;
  }
  GGUIEvents.push_back(Line);
}

void UTestMenuFontController::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // Answered before the base double is reached, so this event is neither recorded nor passed to
  // the hook.
  if (Function && Function->GetFName() == GUI_GetMenuFont) {
    UGUIController_execGetMenuFont_Parms* P = (UGUIController_execGetMenuFont_Parms*)Parms;
    P->ReturnValue = GetMenuFont(P->Name);
    return;
  }
  UTestRecordingController::ProcessEvent(Function, Parms, Result);
}

// Other events are dropped without a record. A Value of 2.5 gives "caption 2.5".
void UTestCaptionSlider::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (Function && Function->GetFName() == GUI_OnDrawCaption)
    ((UGUISlider_eventOnDrawCaption_Parms*)Parms)->ReturnValue = FString::Printf("caption %g", (double)Value);
}

void FGUIWidgetTest::SetUp() {
  FGUITest::SetUp();
  // The fixture's controller, answering GetMenuFont.
  UTestMenuFontController* Menus = (UTestMenuFontController*)Make(UTestMenuFontController::StaticClass(), "Menus");
  // The base SetUp linked only its own controller, so the links are copied over.
  Menus->Master = Controller->Master;
  Menus->ViewportOwner = Controller->ViewportOwner;
  Menus->WidthFactor = 1.f;
  Menus->KeyRepeatDelay = Controller->KeyRepeatDelay;
  Menus->ResScale = Menus->ResScaleX = Menus->ResScaleY = 1.f;
  Menus->WhiteTile = NewTexture(32, 32, "White");
  // Done before the font and style are made, because they store this pointer; MakeComponent and
  // MakePage read it too.
  Controller = Menus;

  Recorder = RecordingCanvas();
  Face = PageFont("Face");
  Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "MenuFont");
  Font->Controller = Controller;
  // The name a widget asks for must match this key for the font stack to give the font.
  Font->KeyName = "MenuFont";
  Font->FontArrayNames.AddItem(Face->GetPathName());
  Font->FontScaleX = Font->FontScaleY = 1.f;
  Controller->FontStack.AddItem(Font);

  Style = (UTestOverrideStyle*)Make(UTestOverrideStyle::StaticClass(), "Style");
  Style->Controller = Controller;
  Style->TextScaleX = Style->TextScaleY = 1.f;
  const TCHAR* Names[GUI_MENU_STATES] = {"S0", "S1", "S2", "S3", "S4"};
  for (INT State = 0; State < GUI_MENU_STATES; State++) {
    // Each state has its own image, so the name in a recorded tile tells which state was drawn.
    Style->StateImages[State].Image = NewTexture(8, 8, Names[State]);
    Style->StateImages[State].Color = FColor(255, 255, 255, 255);
    Style->ImageStyles[State] = UGUIStyles::ISTY_Scaled;
    Style->RenderStyles[State] = 1;
    Style->Fonts[State] = Font;
    // The red runs 10, 20, 30 and so on, so a text line's colour gives its state away as well.
    Style->FontColors[State] = FColor(10 * (State + 1), 0, 0, 255);
  }
  Player = MakePlayer();
}

std::vector<std::string> FGUIWidgetTest::DrawCalls(UGUIComponent* C) {
  // Only Draw is run, so a case that needs the layout calls PreDraw first. Calls keeps the lines
  // afterwards for CallsStartingWith.
  Calls.clear();
  C->Draw(Recorder);
  return Calls;
}

std::string FGUIWidgetTest::Rect(UGUIComponent* C) {
  char Out[96];
  // These are the resolved values, not the layout ones: a tab at layout 0 27 in a control at 20
  // 100 gives "20 127 100 30".
  snprintf(Out, sizeof(Out), "%g %g %g %g", (double)C->ActualLeft(), (double)C->ActualTop(), (double)C->ActualWidth(),
           (double)C->ActualHeight());
  return Out;
}
