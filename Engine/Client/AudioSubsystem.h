// The audio device's engine-side interface: what the engine asks of the
// platform's audio subsystem. No audio subsystem is built on the host yet, so
// GAudioDevice stays null; tests put recording doubles in its place. Engine
// code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Subsystem.h"

class AActor;
class FSceneNode;
class UCue;
class USound;
class UViewport;

class UAudioSubsystem : public USubsystem {
  DECLARE_ABSTRACT_CLASS(UAudioSubsystem, USubsystem, CLASS_Abstract | CLASS_Config, "Engine")

public:
  UAudioSubsystem() {}
  virtual ~UAudioSubsystem() { ConditionalDestroy(); }

  // Starts the device; false when it cannot run.
  virtual UBOOL Init() { return 1; }
  // Makes the viewport the listener (re-registering the sounds for a new one).
  virtual void SetViewport(UViewport* Viewport) {}
  virtual UViewport* GetViewport() { return nullptr; }
  // Prepare a sound or a cue for playing.
  virtual void RegisterSound(USound* Sound, INT Flags) {}
  virtual void RegisterSoundCue(UCue* Cue, INT Flags) {}
  // Places the listener at the scene node of a drawn frame.
  virtual void Update(FSceneNode* SceneNode) {}
  // Unregisters every sound.
  virtual void CleanUp() {}
  virtual void NotifyLevelChange() {}
  virtual void EnterVoiceChat() {}
  virtual void LeaveVoiceChat() {}
  // Forgets the sounds of a destroyed actor.
  virtual void NoteDestroy(AActor* Actor) {}
  // Plays Sound for the listener of viewport ViewportIndex, from Actor (none
  // for a sound without a source) at Location; 1 when the request was
  // accepted.
  virtual INT PlaySound(AActor* Actor, INT Id, USound* Sound, FVector Location, FLOAT Volume, FLOAT Radius,
                        FLOAT Pitch, INT Flags, FLOAT FadeInTime, FLOAT ExtraFloat, INT ViewportIndex, INT bLipSync,
                        INT Handle, INT ExtraInt, FName Tag) {
    return 0;
  }
  // Starts tracking the ambient sound of an actor that just got one.
  virtual void AddAmbientActor(AActor* Actor) {}
  // Drops the environment effect script set; nothing on this base.
  virtual void ClearScriptedI3DL2Effect() {}
};

// The audio device of this life, or null when sound is off.
extern UAudioSubsystem* GAudioDevice;

// Creates the audio device the configuration names (AudioDevice of
// [Engine.Engine]) when GAudioDevice is null, as start-up does: a device whose
// Init fails is deleted; a running one joins the root set and becomes
// GAudioDevice. Returns GAudioDevice (null when no class loads, as on the
// host for now). AudioDevice.cpp.
UAudioSubsystem* CreateConfiguredAudioDevice();
