// The audio device's engine-side interface: what the engine asks of the
// platform's audio subsystem (OrbAudio's UOrbAudioSubsystem on the console).
// The operations are in the device's slot order; each default does nothing and
// answers 0. Engine code may include it; the engine calls the device from the
// main thread only.
#pragma once

#include <cstdio>

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Subsystem.h"

class AActor;
class FSceneNode;
class UCue;
class UI3DL2Listener;
class USound;
class UViewport;
struct FLumenAddrMirror;

// A voice-chat peer's address record: the same record script holds (Info.h).
using FLumenAddr = FLumenAddrMirror;

// The categories of voices, by their flags (music 0x8, ambient 0x1000,
// cinematic 0x200, the rest).
enum ESoundCategory : BYTE { SOUNDCAT_Music = 0, SOUNDCAT_Ambient = 1, SOUNDCAT_Cinematic = 2, SOUNDCAT_Effects = 3 };

class UAudioSubsystem : public USubsystem {
  DECLARE_ABSTRACT_CLASS(UAudioSubsystem, USubsystem, CLASS_Abstract | CLASS_Config, "Engine")

public:
  UAudioSubsystem() {}
  virtual ~UAudioSubsystem() { ConditionalDestroy(); }

  // Starts the device; false when it cannot run.
  virtual UBOOL Init() { return 0; }
  // Makes the viewport the listener (stopping every sound and re-registering
  // the sounds for a new one).
  virtual void SetViewport(UViewport* Viewport) {}
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override { return 0; }
  // Once per drawn frame, before the player's view is rendered.
  virtual void Update(FSceneNode* SceneNode) {}
  // Prepares a sound for playing (the flags are not used).
  virtual void RegisterSound(USound* Sound, INT Flags) {}
  // The cue of a sound: found in the device's map, or loaded from the package
  // "Everything"; null when it has none.
  virtual UCue* RegisterSoundCue(USound* Sound) { return nullptr; }
  // Enters a cue in the map (before older ones of its name with bReplace).
  virtual void RegisterSoundCue(UCue* Cue, INT bReplace) {}
  virtual void UnregisterSound(USound* Sound) {}
  virtual void UnregisterSoundCue(UCue* Cue) {}
  // Plays Sound from Actor (none for a sound without a source) at Location; 1
  // when the request was accepted (played, or queued while its data loads).
  virtual INT PlaySound(AActor* Actor, INT Id, USound* Sound, FVector Location, FLOAT Volume, FLOAT Radius,
                        FLOAT Pitch, INT Flags, FLOAT FadeInTime, FLOAT ExtraFloat, INT ViewportIndex, INT bLipSync,
                        INT Handle, INT ExtraInt, FName Tag) {
    return 0;
  }
  // Stops the voices and pending plays of the actor and/or sound (both null:
  // all); whether anything matched.
  virtual UBOOL StopSound(AActor* Actor, USound* Sound) { return 0; }
  // Fades out the sound played with Handle; 1 when something was stopped.
  virtual INT StopSoundHandle(INT Handle, FLOAT FadeTime) { return 0; }
  // Stops every voice of a sound of that object name.
  virtual UBOOL StopSoundName(AActor* Actor, FString Name) { return 0; }
  // Fades out every sound (music is left to StopAllMusic).
  virtual void StopAllSounds(FLOAT FadeTime) {}
  // Music streams: a handle, or -1.
  virtual INT PlayMusic(FString Song, FLOAT FadeInTime, INT bLoop) { return 0; }
  virtual INT PlayMusic(FString Song, FLOAT FadeInTime, FLOAT* OutDuration, INT bLoop) { return 0; }
  virtual void PlayLTEMusic(FString Song, FLOAT FadeInTime) {}
  virtual void StopMusic(INT Handle, FLOAT FadeTime) {}
  virtual void StopAllMusic(FLOAT FadeTime) {}
  virtual void StopCurrentStereoAmbientSound() {}
  virtual INT GetNextVoiceChatterHandle() { return 0; }
  // The peer at Address with its chatter handle; the two flags are passed on
  // as script gives them.
  virtual void ChangeVoiceChatter(FLumenAddr* Address, DWORD Handle, INT bFlagA, INT bFlagB) {}
  virtual void EnterVoiceChat() {}
  virtual void LeaveVoiceChat() {}
  virtual UBOOL LowQualitySound() { return 0; }
  // An actor is being destroyed: its ordinary voices play on where it was,
  // its ambient ones fade out.
  virtual void NoteDestroy(AActor* Actor) {}
  virtual UViewport* GetViewport() { return nullptr; }
  // Unregisters every sound.
  virtual void CleanUp() {}
  virtual void NotifyLevelChange() {}
  virtual void SetScriptedI3DL2Effect(UI3DL2Listener* Effect, FLOAT A, FLOAT B, FLOAT C) {}
  virtual void ClearScriptedI3DL2Effect() {}
  virtual void SetCinematicFadeInTime(FLOAT Time) {}
  virtual void SetCinematicFadeOutTime(FLOAT Time) {}
  virtual void SetSoundGainDuringCinematic(FLOAT Gain) {}
  virtual void EnableSoundCategory(ESoundCategory Category, bool bEnable, FLOAT FadeTime) {}
  virtual void ReportMemoryFootprint(FILE* File, INT Detail) {}
  virtual void PostRender(FSceneNode* SceneNode) {}
  virtual void PauseAllSounds(INT Reason) {}
  virtual void UnpauseAllSounds(INT Reason) {}
  // An actor just got an ambient sound.
  virtual void AddAmbientActor(AActor* Actor) {}
  virtual INT GetNumRegisteredSounds() { return 0; }
  // Gives back sound memory; the allocator calls it when memory runs out.
  virtual void FlushMemory() {}
};

// The audio device of this life, or null when sound is off.
extern UAudioSubsystem* GAudioDevice;

// Creates the audio device the configuration names (AudioDevice of
// [Engine.Engine]) when GAudioDevice is null, as start-up does: a device whose
// Init fails is deleted; a running one joins the root set and becomes
// GAudioDevice. Returns GAudioDevice (null when no class loads). AudioDevice.cpp.
UAudioSubsystem* CreateConfiguredAudioDevice();
