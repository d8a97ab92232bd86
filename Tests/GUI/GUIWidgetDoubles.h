// The widget tests' fixture: a recording canvas, a style whose states have
// images S0 to S4 and the 6 x 10 page font, the same font as a menu font the
// controller answers GetMenuFont with, and a player whose level clock the
// labels' fades read. The style records its override events.
#pragma once

#include <string>
#include <vector>

#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"

class UTexture;

// Records "<name> SetOverrideAlpha <alpha>", "<name> SetOverrideColor <r g b
// a>" and "<name> <event>" for its other events into GGUIEvents; its drawing
// delegates answer false.
class UTestOverrideStyle : public UGUIStyles {
  DECLARE_CLASS(UTestOverrideStyle, UGUIStyles, 0, "GUITest")

public:
  virtual ~UTestOverrideStyle() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// Answers GetMenuFont from its font stack, as the script class does; records
// its other events.
class UTestMenuFontController : public UTestRecordingController {
  DECLARE_CLASS(UTestMenuFontController, UTestRecordingController, 0, "GUITest")

public:
  virtual ~UTestMenuFontController() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// Answers OnDrawCaption with "caption <value>".
class UTestCaptionSlider : public UGUISlider {
  DECLARE_CLASS(UTestCaptionSlider, UGUISlider, 0, "GUITest")

public:
  virtual ~UTestCaptionSlider() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class FGUIWidgetTest : public FGUITest {
public:
  void SetUp() override;

  // The recorded calls of one Draw.
  std::vector<std::string> DrawCalls(UGUIComponent* C);
  // The component's actual rectangle as "left top width height".
  static std::string Rect(UGUIComponent* C);

  UTestRecordingCanvas* Recorder = nullptr;
  UTestOverrideStyle* Style = nullptr;  // images S0 to S4, font "Face", no borders
  UGUIFont* Font = nullptr;             // "MenuFont", also in the controller's font stack
  UFont* Face = nullptr;
  APlayerController* Player = nullptr;
};
