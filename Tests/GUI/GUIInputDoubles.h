// Input doubles of the GUI tests: a component, a multi-component and a page
// that record each event raised on them into GGUIEvents and answer bool
// events from GAnswers; the page also records the keys and codes it is
// handed. A viewport that records its commands.
#pragma once

#include <map>
#include <string>

#include "Engine/Client/Viewport.h"
#include "GUI/GUIComponent.h"
#include "GUI/GUIWidgets.h"

// "<object> <event>" or "<event>" (for every object) to the bool result;
// unlisted events answer false.
extern std::map<std::string, bool> GAnswers;

class UTestInputComponent : public UGUIComponent {
  DECLARE_CLASS(UTestInputComponent, UGUIComponent, 0, "GUITest")

public:
  virtual ~UTestInputComponent() { ConditionalDestroy(); }
  // Records "<name> <event>" (MenuStateChange with its state, ChangeHint
  // with its text) and answers.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class UTestInputTab : public UGUITabButton {
  DECLARE_CLASS(UTestInputTab, UGUITabButton, 0, "GUITest")

public:
  virtual ~UTestInputTab() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class UTestInputMulti : public UGUIMultiComponent {
  DECLARE_CLASS(UTestInputMulti, UGUIMultiComponent, 0, "GUITest")

public:
  virtual ~UTestInputMulti() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class UTestInputPage : public UGUIPage {
  DECLARE_CLASS(UTestInputPage, UGUIPage, 0, "GUITest")

public:
  virtual ~UTestInputPage() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
  // Record "<name> Key <key> <action>" and "<name> Code <code>" first.
  UBOOL NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) override;
  UBOOL XControllerEvent(INT Id, eXControllerCodes Code) override;
};

// Records "Exec <command>" into GGUIEvents; handles nothing.
class UTestExecViewport : public UViewport {
  DECLARE_CLASS(UTestExecViewport, UViewport, 0, "GUITest")

public:
  virtual ~UTestExecViewport() { ConditionalDestroy(); }
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
};
