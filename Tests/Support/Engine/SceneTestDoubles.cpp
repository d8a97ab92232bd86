/*
 * Implements two recorders that write into vectors the test supplies by pointer, events as strings
 * and offered sounds as small structs. Neither method calls its base class, and with a null
 * pointer nothing is recorded.
 */
#include "Tests/Support/Engine/SceneTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ATestRecordingSceneManager)
BEGIN_SCRIPT_LAYOUT(ATestRecordingSceneManager)
  SCRIPT_NATIVE(Events)
END_SCRIPT_LAYOUT(ATestRecordingSceneManager)

void ATestRecordingSceneManager::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (!Events)
    return;
  std::string Name = Function->GetName();
  // Parms is read as TriggerEvent's own block only once the name has matched; an event name of
  // Door gives "TriggerEvent:Door".
  if (Name == "TriggerEvent")
    Name += std::string(":") + *static_cast<ASceneManager_eventTriggerEvent_Parms*>(Parms)->EventName;
  Events->push_back(Name);
}

IMPLEMENT_CLASS(ATestHearingController)
BEGIN_SCRIPT_LAYOUT(ATestHearingController)
  SCRIPT_NATIVE(Heard)
END_SCRIPT_LAYOUT(ATestHearingController)

UBOOL ATestHearingController::CheckHearSound(AActor* Actor, INT Id, USound* Sound, FVector Parameters, FLOAT Radius,
                                             INT A, INT B, INT Handle, FName SoundName) {
  if (Heard)
    Heard->push_back({Actor, Id, Parameters, Handle});
  return 1;
}
