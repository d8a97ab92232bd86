/*
 * Joins a client, an interaction master and a controller to the canvas fixture's viewport, and
 * turns the events raised on the doubles into lines a case can compare. The component, page and
 * controller doubles send their events through Record, which fills GGUIEvents and then runs
 * GGUIHook; the font double runs the hook and answers, but records nothing. Canvas calls go
 * another way, into the fixture's Calls. SetUp registers the classes, lookups and names before it
 * loads the GUI package, and only then makes the objects.
 */
#include "Tests/GUI/GUITestFixture.h"

#include "Core/Object/Package.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Engine.h"
#include "GUI/GUIClasses.h"
#include "GUI/GUINames.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"

IMPLEMENT_CLASS(UTestRecordingComponent)
IMPLEMENT_CLASS(UTestRecordingPage)
IMPLEMENT_CLASS(UTestRecordingController)
IMPLEMENT_CLASS(UTestNativeFont)

std::vector<std::string> GGUIEvents;
std::function<void(UObject* Object, FName Event, void* Parms)> GGUIHook;

namespace {

// An event without a function is recorded as "?" and skips the hook, which needs a name to go by.
void Record(UObject* Object, UFunction* Function, void* Parms) {
  GGUIEvents.push_back(std::string(Object->GetName()) + " " + (Function ? *Function->GetFName() : "?"));
  if (GGUIHook && Function)
    GGUIHook(Object, Function->GetFName(), Parms);
}

}  // namespace

// The event ends here and the base class is not called, so return values in Parms stay as the
// caller set them unless the hook writes them.
void UTestRecordingComponent::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  Record(this, Function, Parms);
  // The timer goes while its own event is still being raised, so the code that raised it must cope
  // with that on return.
  if (bKillInTimer && Function && Function->GetFName() == GUI_Timer)
    KillTimer();
}

void UTestRecordingPage::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  Record(this, Function, Parms);
}

void UTestRecordingPage::PreDraw(UCanvas* Canvas) {
  // Recorded before the base call, so this line comes ahead of those the base pass leads to.
  GGUIEvents.push_back(std::string(GetName()) + " PreDraw");
  UGUIPage::PreDraw(Canvas);
}

void UTestRecordingPage::Draw(UCanvas* Canvas) {
  GGUIEvents.push_back(std::string(GetName()) + " Draw");
  UGUIPage::Draw(Canvas);
}

void UTestRecordingController::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  Record(this, Function, Parms);
}

UBOOL UTestRecordingController::NativeKeyEvent(BYTE& Key, BYTE& Action, FLOAT Delta) {
  UEngine* Engine = Master->Client->Engine;
  // Key and Action are references the base call may change, so they are recorded first, as they
  // came in. Without an engine the last number is -1.
  GGUIEvents.push_back("Key " + std::to_string(Key) + " " + std::to_string(Action) + " " +
                       std::to_string(Engine ? Engine->UnusedSettingWord : -1));
  return UGUIController::NativeKeyEvent(Key, Action, Delta);
}

void UTestNativeFont::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (!Function)
    return;
  // The hook runs before the answer is worked out, so it can change the font names the answer
  // depends on; a ReturnValue it sets for these two events is overwritten below.
  if (GGUIHook)
    GGUIHook(this, Function->GetFName(), Parms);
  // GetBlurFont is read through the same struct, which needs XRes and ReturnValue to lie at the
  // same places in both events' parameters.
  UGUIFont_eventGetFont_Parms* P = (UGUIFont_eventGetFont_Parms*)Parms;
  if (Function->GetFName() == GUI_GetFont)
    P->ReturnValue = GetFont(P->XRes);
  else if (Function->GetFName() == GUI_GetBlurFont)
    P->ReturnValue = GetBlurFont(P->XRes);
}

void FGUITest::SetUp() {
  FCanvasTestBase::SetUp();
  GGUIEvents.clear();
  GGUIHook = nullptr;
  RegisterGUIClasses();
  // SetUp runs for each case, but the static initialiser runs once in the process, so the lookups
  // are not added again.
  static const bool bLookups = [] {
    for (FNativeLookupFunc Find : GGUINativeLookups)
      AddNativeLookup(Find);
    return true;
  }();
  (void)bLookups;
  RegisterNamesGUI();
  FString Error;
  // The file has to be written before LoadPackage can read it.
  ASSERT_TRUE(WriteComposedTablePackage("GUI", &Error)) << *Error;
  ResetOtherLoaders();
  ASSERT_NE(UObject::LoadPackage(nullptr, "GUI", 0), nullptr) << Warn.All();

  Client = (UClient*)Make(UTestFrameClient::StaticClass());
  // Client and viewport, and client and master, point at each other; both directions are set by
  // hand. NativeKeyEvent above follows Master to its client and on to the engine.
  Client->Viewports.AddItem(Viewport);
  Viewport->Client = Client;
  Master = (UInteractionMaster*)Make(UInteractionMaster::StaticClass());
  Master->Client = Client;
  Client->InteractionMaster = Master;
  Controller = (UTestRecordingController*)Make(UTestRecordingController::StaticClass(), "Controller");
  Controller->Master = Master;
  Controller->ViewportOwner = Viewport;
  Controller->WidthFactor = 1.f;
  Controller->KeyRepeatDelay = 0.1f;
}

void FGUITest::TearDown() {
  // A hook often captures a case's locals by reference, so it must not outlive the case.
  GGUIHook = nullptr;
  // This is a global, so a value set by one case would carry over into the next.
  GCurrentMapID = 0;
  FCanvasTestBase::TearDown();
}

UGUIComponent* FGUITest::MakeComponent(UClass* Class, UGUIMultiComponent* Owner, FLOAT Left, FLOAT Top, FLOAT Width,
                                       FLOAT Height, const TCHAR* Name) {
  UGUIComponent* C = (UGUIComponent*)Make(Class, Name);
  C->Controller = Controller;
  C->OwnerComponent = Owner;
  C->LayoutLeft = Left;
  C->LayoutTop = Top;
  C->LayoutWidth = Width;
  C->LayoutHeight = Height;
  C->ComponentFlags |= UGUIComponent::bVisible;
  C->TimerIndex = -1;
  // Done last, so the owner receives a component whose controller and layout values are already
  // set.
  if (Owner)
    Owner->InitializeControl(C);
  return C;
}

UTestRecordingCanvas* FGUITest::RecordingCanvas() {
  UTestRecordingCanvas* Recorder = (UTestRecordingCanvas*)Make(UTestRecordingCanvas::StaticClass());
  Recorder->Viewport = Viewport;
  Recorder->Update();
  Recorder->DrawStyle = STY_Normal;
  Recorder->DrawColor = FColor(255, 255, 255, 255);
  // The canvas keeps a pointer to the fixture's own list, so it must not record after the fixture
  // is gone.
  Recorder->Calls = &Calls;
  return Recorder;
}

APlayerController* FGUITest::MakePlayer() {
  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  PC->LevelInfo = MakeLevelInfo();
  PC->LevelInfo->TimeScale = 1.f;
  PC->PointerConfidence = 255;
  Viewport->PlayerActor = PC;
  return PC;
}

// The order of the calls is kept. "DrawTile" also matches "DrawTileJustified"; a space after the
// name limits it to the one call.
std::vector<std::string> FGUITest::CallsStartingWith(const std::string& Prefix) const {
  std::vector<std::string> Out;
  for (const std::string& Line : Calls)
    if (Line.compare(0, Prefix.size(), Prefix) == 0)
      Out.push_back(Line);
  return Out;
}

UTestRecordingPage* FGUITest::MakePage(const TCHAR* Name, BYTE Priority) {
  UTestRecordingPage* Page = (UTestRecordingPage*)Make(UTestRecordingPage::StaticClass(), Name);
  Page->Controller = Controller;
  Page->StackPriority = Priority;
  Page->LayoutWidth = Page->LayoutHeight = 1.f;
  Page->ComponentFlags |= UGUIComponent::bVisible;
  Page->TimerIndex = -1;
  return Page;
}
