/*
 * Most of these overrides turn the engine's call into one line of text on a shared log and return
 * a fixed answer, so a test reads the log to learn what was asked and in what order. A few answers
 * are steered by statics that a test sets beforehand. The log and those statics last as long as
 * the process and nothing here resets them, so a case has to clear what it relies on.
 */
#include "Tests/Support/Engine/GameEngineTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"

std::vector<std::string> GGameEngineLog;

IMPLEMENT_CLASS(UTestRecordingViewport)
IMPLEMENT_CLASS(UTestFrameClient)
IMPLEMENT_CLASS(UTestRecordingAudio)
IMPLEMENT_CLASS(UTestSound)
IMPLEMENT_CLASS(UTestLoadSaveManager)
IMPLEMENT_CLASS(UTestGameEngine)
IMPLEMENT_CLASS(UTestPendingLevel)
IMPLEMENT_CLASS(UTestInteractionMaster)
IMPLEMENT_CLASS(UTestBindingInput)

std::vector<EInputKey> UTestInteractionMaster::Consumed;
bool UTestRecordingAudio::bFailInit = false;
// Null means travel succeeds; Browse reads the pointer at each call, so the text must outlive the
// calls that use it.
const TCHAR* UTestGameEngine::BrowseError = nullptr;

// The answer depends on Key alone: a press and a release of a listed key are both consumed. With
// an empty list no key is, and nothing is logged either way.
INT UTestInteractionMaster::MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action,
                                                  FLOAT Delta, BYTE Extra) {
  for (EInputKey K : Consumed)
    if (K == Key)
      return 1;
  return 0;
}

// Key and action are logged as numbers, so key 65 with action 1 gives "Process 65 1"; the result
// claims every key as handled.
UBOOL UTestBindingInput::Process(FOutputDevice& Ar, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) {
  GGameEngineLog.push_back("Process " + std::to_string(INT(Key)) + " " + std::to_string(INT(Action)));
  return 1;
}

UViewport* UTestFrameClient::NewViewport(FName Name) {
  UViewport* Viewport =
      ConstructObject<UTestRecordingViewport>(UTestRecordingViewport::StaticClass(), this, Name);
  // Its constructor joined this client's list.
  return Viewport;
}

UBOOL UTestFrameClient::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  GGameEngineLog.push_back(std::string("Exec ") + Cmd);
  return 1;
}

void UTestRecordingAudio::AddAmbientActor(AActor* Actor) {
  GGameEngineLog.push_back(std::string("AddAmbientActor ") + (Actor ? Actor->GetName() : "None"));
}

void UTestRecordingAudio::NoteDestroy(AActor* Actor) {
  GGameEngineLog.push_back(std::string("NoteDestroy ") + (Actor ? Actor->GetName() : "None"));
}

// Location, FadeInTime, ExtraFloat and ExtraInt are left out of the line. The floats print in %g
// form, so a volume of 1 reads "1" and a pitch of 0.5 reads "0.5".
INT UTestRecordingAudio::PlaySound(AActor* Actor, INT Id, USound* Sound, FVector Location, FLOAT Volume,
                                   FLOAT Radius, FLOAT Pitch, INT Flags, FLOAT FadeInTime, FLOAT ExtraFloat,
                                   INT ViewportIndex, INT bLipSync, INT Handle, INT ExtraInt, FName Tag) {
  GGameEngineLog.push_back(*FString::Printf("PlaySound %s %d %s %g %g %g %d %d %d %d %s",
                                            Actor ? Actor->GetName() : "None", Id, Sound ? Sound->GetName() : "None",
                                            Volume, Radius, Pitch, Flags, ViewportIndex, bLipSync, Handle,
                                            *Tag));
  return 1;
}

UBOOL UTestLoadSaveManager::CopySaveGame(INT Profile, INT Slot, INT bInto) {
  GGameEngineLog.push_back("CopySaveGame " + std::to_string(Profile) + " " + std::to_string(Slot) + " " +
                           std::to_string(bInto));
  return 1;
}

// Error is overwritten on success too, with empty text, and the call is logged whether or not it
// fails. Only the URL's Map is recorded.
INT UTestGameEngine::Browse(FURL URL, const FTravelInfo* TravelInfo, FString& Error) {
  Error = BrowseError ? BrowseError : "";
  GGameEngineLog.push_back(std::string("Browse ") + *URL.Map);
  return BrowseError == nullptr;
}

void UTestGameEngine::SaveGame(INT Slot) { GGameEngineLog.push_back("SaveGame " + std::to_string(Slot)); }

// Answers 0 even for a slot that SaveGame was just asked to write, since that call only logs.
INT UTestGameEngine::SaveGameExists(INT Slot) {
  GGameEngineLog.push_back("SaveGameExists " + std::to_string(Slot));
  return 0;
}

INT UTestGameEngine::SaveGameDelete(INT Slot) {
  GGameEngineLog.push_back("SaveGameDelete " + std::to_string(Slot));
  return 1;
}
void UTestGameEngine::SaveCheckpoint() { GGameEngineLog.push_back("SaveCheckpoint"); }
void UTestGameEngine::LoadCheckpoint() { GGameEngineLog.push_back("LoadCheckpoint"); }

// The base class still runs after the logging. Seconds is written with six decimals, so 2.5 ends
// the line as "2.500000".
void UTestGameEngine::SetProgress(const TCHAR* Str1, const TCHAR* Str2, FLOAT Seconds) {
  GGameEngineLog.push_back(std::string("SetProgress ") + Str1 + "|" + Str2 + "|" + std::to_string(Seconds));
  UGameEngine::SetProgress(Str1, Str2, Seconds);
}
