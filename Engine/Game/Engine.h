// The engine object: the abstract base of the game engine. It holds the
// platform client, the audio device, the render device and the shared
// cylinder primitive, the statistics switches the "STAT" commands set, and
// routes the platform's key events. Exactly one engine exists at run time
// (a game engine, in GEngine); only subclasses are ever created.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Subsystem.h"
#include "Engine/Game/URL.h"

class AActor;
class FSceneNode;
class UAudioSubsystem;
class UClient;
class UPlayer;
class UPrimitive;
class URenderDevice;
class UViewport;
struct FVector;

// Key and action codes of input events; defined with the input bindings.
enum EInputKey : BYTE;
enum EInputAction : BYTE;

class UEngine : public USubsystem {
  DECLARE_ABSTRACT_CLASS(UEngine, USubsystem, CLASS_Abstract | CLASS_Config | CLASS_Transient, "Engine")

public:
  // Shared cylinder primitive, made at PreInit: the primitive of every actor
  // without a mesh, static mesh or primitive of its own.
  UPrimitive* Cylinder;
  UClient* Client;             // the viewport manager; none without a client
  UAudioSubsystem* AudioDevice;  // none when sound is off
  URenderDevice* RenderDevice;   // also in GRenderDevice

  // Statistics switches: whole 32-bit words, written whole by "STAT".
  INT bStatFPS;
  INT StatRenderLevel;  // render statistics page, 0 (off) to 4
  INT bStatHardware;
  INT bStatGame;
  INT bStatNavigation;
  INT bStatOrbRemote;
  INT bStatNet;
  INT bStatAnim;
  INT bStatHistograph;
  INT bStatLumenMem;
  INT bStatScene;
  INT bStatAudio;
  INT UnusedStatWord;
  INT bStatMem;
  INT StatMemSimple;  // from "StatMemSimple" of [Engine.Engine] at PreInit
  // Frame statistics the game engine's tick writes; nothing reads them.
  DWORD FrameStatWords[3];
  INT CacheSizeMegs;  // configuration; native code reads none of it
  // The input device whose event is being handled (the GUI sets it around
  // its key repeats); script reads it.
  INT UnusedSettingWord;
  // Frames per second, stored by the frame loop once a second.
  FLOAT CurrentTickRate;
  // Set to have the level's clean-up of destroyed actors scan for references
  // still held to each one it deletes (a diagnostic; off unless a developer
  // sets it).
  INT bCheckDanglingRefs;
  // The actor whose animation statistics are shown; none for no particular one.
  AActor* StatAnimActor;
  // Prints each pawn's chosen lights over the view that draws it (a
  // diagnostic; off unless a developer sets it).
  INT bLightDebug;
  // The editor's brush outline colours: subtractive brushes; additive ones
  // with polygon flag 0x4000000, non-solid (0x8), semi-solid (0x20), other
  // additive ones; other operations; volumes.
  FColor BrushColors[7];

  UEngine() {}
  // Declares the configuration property CacheSizeMegs (category "Settings").
  void StaticConstructor();

  // The engine's operations, in slot order after the subsystem's.

  // Start-up in three steps, called by the launcher in this order. PreInit
  // starts the engine-wide services: the event names, the URL defaults,
  // GEngineMem and GCache, the default vertex streams, the random seed, the
  // cylinder, the temporary-objects root and the binding of every native class
  // to its script package.
  virtual void PreInit();
  // Prepares the fast float conversions (nothing to do on this host).
  virtual void Init() {}
  virtual void PostInit() {}
  // Engine console commands, after the system object's, the object system's,
  // the memory cache's, the client's and the audio device's; non-zero when
  // handled, 0 for an unknown line (EngineExec.cpp).
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  // Flushes every item of GCache, then the client.
  virtual void Flush(INT AllowPrecache);
  // The client's gamma, when there is a client.
  virtual void UpdateGamma();
  virtual void RestoreGamma();
  // A typed character for the interaction master; non-zero when consumed.
  // 0 while the engine is not running.
  virtual INT Key(UViewport* Viewport, EInputKey Key, char Unicode);
  // A key or axis event: the interaction master first, then the viewport's
  // input bindings; non-zero when handled. 0 while the engine is not running.
  virtual INT InputEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra);
  // Renders one viewport.
  virtual void Draw(UViewport* Viewport, INT Blit, BYTE* HitData, INT* HitSize) = 0;
  virtual void MouseDelta(UViewport* Viewport, DWORD Buttons, FLOAT DX, FLOAT DY) = 0;
  virtual void MousePosition(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) = 0;
  virtual void MouseWheel(UViewport* Viewport, DWORD Buttons, INT Delta) = 0;
  virtual void Click(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) = 0;
  virtual void UnClick(UViewport* Viewport, DWORD Buttons, INT MouseX, INT MouseY) = 0;
  // Records a client-side level change, performed by the next frame.
  virtual void SetClientTravel(UPlayer* Player, const TCHAR* NextURL, INT bItems, ETravelType TravelType) = 0;
  virtual INT ChallengeResponse(INT Challenge) { return 0; }
  // The frame-rate cap; 0 for none.
  virtual FLOAT GetMaxTickRate() { return 0.f; }
  // The loading progress texts and time.
  virtual void SetProgress(const TCHAR* Str1, const TCHAR* Str2, FLOAT Seconds) {}
  // Editor hooks: nothing here.
  virtual void edSetClickLocation(FVector& Location) {}
  virtual void edDrawAxisIndicator(FSceneNode* SceneNode) {}
  virtual INT edcamMode(UViewport* Viewport) { return 0; }
  virtual INT edcamTerrainBrush() { return 0; }
  virtual INT edcamMouseControl(UViewport* Viewport) { return 0; }
  virtual void EdCallback(DWORD Code, INT Send, DWORD Param) {}
  virtual INT KestCraftControlEnabled() { return 0; }
  virtual INT ShouldSetRealTime() { return 0; }
  virtual INT ShouldUnSetRealTime() { return 0; }
  // The subsystem's tick: the game engine's frame.
  void Tick(FLOAT DeltaSeconds) override = 0;

  // The object part, then Cylinder, Client, AudioDevice and RenderDevice as
  // object references; an archive that neither loads nor saves also counts
  // the memory of the configuration cache, the memory stacks, GCache and the
  // name table.
  void Serialize(FArchive& Ar) override;
  // Shuts the font cache and the default vertex streams down, leaves the root
  // set, clears the devices and the URL defaults and releases GEngineMem and
  // GCache.
  void Destroy() override;

  // True while the first of the two games runs.
  static UBOOL IsGWF42();
};

// The one engine of this life; null until the launcher makes it.
extern UEngine* GEngine;
