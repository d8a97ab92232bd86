// The client: the platform's viewport manager. It owns the viewports, the
// interaction master and the load-save manager, and repaints every viewport
// once per frame. This is the engine-side base; the platform's client derives
// from it, and UHeadlessClient (HeadlessClient.h) stands in for it on the
// host. Engine code may include it.
#pragma once

#include "Core/Object/Subsystem.h"

class UEngine;
class UInteractionMaster;
class UViewport;

class UClient : public UObject, public FExec {
  DECLARE_ABSTRACT_CLASS(UClient, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, "Engine")

public:
  TArrayNoInit<UViewport*> Viewports;  // entry 0 the main one
  UEngine* Engine;                     // set by Init
  FLOAT MinDesiredFrameRate;           // configuration: frames below it count as slow
  UInteractionMaster* InteractionMaster;
  ULoadSaveManagerBase* LoadSaveManager;  // profiles and save games; none on the host
  INT bKeepMouseCapture;

  UClient() {}
  virtual ~UClient() { ConditionalDestroy(); }
  void Destroy() override;
  void Serialize(FArchive& Ar) override;

  // Client commands; non-zero when handled.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override { return 0; }
  // Stores the engine and sets the client up.
  virtual void Init(UEngine* InEngine);
  // Shuts the font cache down and flushes every viewport's render device.
  virtual void Flush(INT AllowPrecache);
  // Hand on to every viewport's render device.
  virtual void UpdateGamma();
  virtual void RestoreGamma();
  // Repaints every viewport (each comes back into the engine's Draw).
  virtual void Tick() {}
  // A new viewport inside the client; its constructor adds it to Viewports.
  virtual UViewport* NewViewport(FName Name) = 0;
  // Rumbles the controller with the named effect; only the platform's client
  // has a controller to rumble.
  virtual void PlayFeedbackEffect(const TCHAR* EffectName) {}
};
