// The GUI tests' fixture: the canvas fixture's 640 x 480 viewport joined to a
// client and an interaction master, the GUI package composed from its tables
// and loaded (so its classes have their properties and events), the GUI's
// lookups and event names entered, and a controller on that master. Test
// doubles record the events raised on them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "Tests/Support/Engine/CanvasTestFixture.h"
#include "Tests/Support/Engine/PresentationTestDoubles.h"

class UClient;

// Every event raised on one of the recording doubles, as "<object> <event>".
extern std::vector<std::string> GGUIEvents;
// Runs, when set, for every event or delegate raised on one of the doubles
// (after it is recorded), as script would run there: a case sets it to change
// what script may change. Cleared before and after each case.
extern std::function<void(UObject* Object, FName Event, void* Parms)> GGUIHook;

class UTestRecordingComponent : public UGUIComponent {
  DECLARE_CLASS(UTestRecordingComponent, UGUIComponent, 0, "GUITest")

public:
  UBOOL bKillInTimer;  // the Timer event kills the timer
  virtual ~UTestRecordingComponent() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class UTestRecordingPage : public UGUIPage {
  DECLARE_CLASS(UTestRecordingPage, UGUIPage, 0, "GUITest")

public:
  virtual ~UTestRecordingPage() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
  // Records the pre-draw and draw passes ("<name> PreDraw", "<name> Draw").
  void PreDraw(UCanvas* Canvas) override;
  void Draw(UCanvas* Canvas) override;
};

// Records its events and the keys handed to NativeKeyEvent with the engine's
// current device at the time ("Key <key> <action> <device>").
class UTestRecordingController : public UGUIController {
  DECLARE_CLASS(UTestRecordingController, UGUIController, 0, "GUITest")

public:
  virtual ~UTestRecordingController() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
  UBOOL NativeKeyEvent(BYTE& Key, BYTE& Action, FLOAT Delta) override;
};

// Answers GetFont and GetBlurFont from the natives, as the script class does.
class UTestNativeFont : public UGUIFont {
  DECLARE_CLASS(UTestNativeFont, UGUIFont, 0, "GUITest")

public:
  virtual ~UTestNativeFont() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class FGUITest : public FCanvasTestBase {
public:
  void SetUp() override;
  void TearDown() override;

  // A new component of Class owned by Owner (added to its Controls when
  // given), at the layout values given, visible.
  UGUIComponent* MakeComponent(UClass* Class, UGUIMultiComponent* Owner, FLOAT Left, FLOAT Top, FLOAT Width,
                               FLOAT Height, const TCHAR* Name = nullptr);
  UTestRecordingPage* MakePage(const TCHAR* Name, BYTE Priority);
  // A canvas on the fixture's viewport that records its tile and text calls
  // into Calls.
  UTestRecordingCanvas* RecordingCanvas();
  // The viewport's player controller with a level info (what the tick needs),
  // its pointer present (255).
  APlayerController* MakePlayer();
  // The recorded calls whose line starts with Prefix.
  std::vector<std::string> CallsStartingWith(const std::string& Prefix) const;

  std::vector<std::string> Calls;

  UClient* Client = nullptr;
  UInteractionMaster* Master = nullptr;
  UTestRecordingController* Controller = nullptr;
};
