// Game engine test doubles: a client, viewport, audio device and load-save
// manager that record what the engine asks of them ("AddAmbientActor <actor>",
// "PlayFeedbackEffect <name>", ...), and a game engine whose travel and save
// games only record.
#pragma once

#include <string>
#include <vector>

#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/LoadSaveManager.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"

// Every call the doubles below receive, in order ("Tick", "Repaint",
// "Browse <url>", "SaveGame 1", "CopySaveGame 2 1 1", ...).
extern std::vector<std::string> GGameEngineLog;

class UTestRecordingViewport : public UViewport {
  DECLARE_CLASS(UTestRecordingViewport, UViewport, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestRecordingViewport() { ConditionalDestroy(); }
  void Repaint(UBOOL Blit) override { GGameEngineLog.push_back("Repaint"); }
  UBOOL Lock(BYTE* HitData, INT* HitSize) override {
    GGameEngineLog.push_back("Lock");
    return 1;
  }
  void Unlock() override { GGameEngineLog.push_back("Unlock"); }
  void Present() override {
    GGameEngineLog.push_back("Present");
    UViewport::Present();
  }
};

// An interaction master that consumes the events of keys listed in Consumed.
class UTestInteractionMaster : public UInteractionMaster {
  DECLARE_CLASS(UTestInteractionMaster, UInteractionMaster, CLASS_Transient, "EngineTest")

public:
  static std::vector<EInputKey> Consumed;
  virtual ~UTestInteractionMaster() { ConditionalDestroy(); }
  INT MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta,
                            BYTE Extra) override;
  INT MasterProcessKeyType(UViewport* Viewport, EInputKey Key, char Unicode) override { return 1; }
};

// An input object that records the keys its bindings were asked to run.
class UTestBindingInput : public UInput {
  DECLARE_CLASS(UTestBindingInput, UInput, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestBindingInput() { ConditionalDestroy(); }
  UBOOL Process(FOutputDevice& Ar, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) override;
};

class UTestFrameClient : public UClient {
  DECLARE_CLASS(UTestFrameClient, UClient, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestFrameClient() { ConditionalDestroy(); }
  void Tick() override { GGameEngineLog.push_back("Tick"); }
  UViewport* NewViewport(FName Name) override;
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  void PlayFeedbackEffect(const TCHAR* EffectName) override {
    GGameEngineLog.push_back(std::string("PlayFeedbackEffect ") + EffectName);
  }
};

// An audio device that records its start, its listener changes and its end
// ("Init audio", "SetViewport", "Destroy audio"); it keeps the viewport it was
// given. Its Init fails while bFailInit is set.
class UTestRecordingAudio : public UAudioSubsystem {
  DECLARE_CLASS(UTestRecordingAudio, UAudioSubsystem, CLASS_Transient, "EngineTest")

public:
  static bool bFailInit;
  UViewport* Listener;

  virtual ~UTestRecordingAudio() { ConditionalDestroy(); }
  UBOOL Init() override {
    GGameEngineLog.push_back("Init audio");
    return !bFailInit;
  }
  void Destroy() override {
    GGameEngineLog.push_back("Destroy audio");
    UAudioSubsystem::Destroy();
  }
  void SetViewport(UViewport* Viewport) override {
    GGameEngineLog.push_back("SetViewport");
    Listener = Viewport;
  }
  UViewport* GetViewport() override { return Listener; }
  void Update(FSceneNode* SceneNode) override { GGameEngineLog.push_back("Update"); }
  void AddAmbientActor(AActor* Actor) override;
  // Logs "NoteDestroy <actor>".
  void NoteDestroy(AActor* Actor) override;
  void ClearScriptedI3DL2Effect() override { GGameEngineLog.push_back("ClearScriptedI3DL2Effect"); }
  // Logs "PlaySound <actor> <id> <sound> <volume> <radius> <pitch> <flags>
  // <viewport> <lip sync> <handle> <tag>"; accepts every request.
  INT PlaySound(AActor* Actor, INT Id, USound* Sound, FVector Location, FLOAT Volume, FLOAT Radius, FLOAT Pitch,
                INT Flags, FLOAT FadeInTime, FLOAT ExtraFloat, INT ViewportIndex, INT bLipSync, INT Handle,
                INT ExtraInt, FName Tag) override;
};

// A sound of the test package; tests set its flags and radius.
class UTestSound : public USound {
  DECLARE_CLASS(UTestSound, USound, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestSound() { ConditionalDestroy(); }
};

class UTestLoadSaveManager : public ULoadSaveManager {
  DECLARE_CLASS(UTestLoadSaveManager, ULoadSaveManager, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestLoadSaveManager() { ConditionalDestroy(); }
  FString GetCurrentPlayerName() override { return FString("Ann"); }
  INT FindProfileIndex(const FString& Name) override { return Name == FString("Ann") ? 2 : -1; }
  UBOOL CopySaveGame(INT Profile, INT Slot, INT bInto) override;
};

// A pending level, which the system itself never makes.
class UTestPendingLevel : public UPendingLevel {
  DECLARE_CLASS(UTestPendingLevel, UPendingLevel, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestPendingLevel() { ConditionalDestroy(); }
  EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Reject; }
  void NotifyAcceptedConnection(UNetConnection*) override {}
  UBOOL NotifyAcceptingChannel(UChannel*) override { return 0; }
  ULevel* NotifyGetLevel() override { return nullptr; }
  void NotifyReceivedText(UNetConnection*, const TCHAR*) override {}
  UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
  void NotifyReceivedFile(UNetConnection*, INT, const TCHAR*, UBOOL) override {}
  void NotifyProgress(const TCHAR*, const TCHAR*, FLOAT) override {}
};

class UTestGameEngine : public UGameEngine {
  DECLARE_CLASS(UTestGameEngine, UGameEngine, CLASS_Transient, "EngineTest")

public:
  virtual ~UTestGameEngine() { ConditionalDestroy(); }
  // While set, Browse fails with this error text.
  static const TCHAR* BrowseError;

  INT Browse(FURL URL, const FTravelInfo* TravelInfo, FString& Error) override;
  void SaveGame(INT Slot) override;
  // Record "SaveGameExists 2", "SaveGameDelete 2", "SaveCheckpoint",
  // "LoadCheckpoint" and "SetProgress <first>|<second>|<seconds>"; no save
  // exists.
  INT SaveGameExists(INT Slot) override;
  INT SaveGameDelete(INT Slot) override;
  void SaveCheckpoint() override;
  void LoadCheckpoint() override;
  void SetProgress(const TCHAR* Str1, const TCHAR* Str2, FLOAT Seconds) override;
};
