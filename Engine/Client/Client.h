// The client: the platform's viewport manager. It owns the viewports, the
// display settings (configuration "System"), the interaction master and the
// load-save manager, repaints every viewport once per frame and answers the
// display commands. This is the engine-side base; the platform's client
// (OrbDrv's UOrbClient) derives from it. Engine code may include it.
#pragma once

#include "Core/Object/Subsystem.h"

class UEngine;
class UEnum;
class UInteractionMaster;
class ULoadSaveManager;
class UViewport;

class UClient : public UObject, public FExec {
  DECLARE_ABSTRACT_CLASS(UClient, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, "Engine")

public:
  // The display switches, bools of one word as script packs them (category
  // "Display").
  static constexpr DWORD CaptureMouse = 0x80000000u;
  static constexpr DWORD ScreenFlashes = 0x40000000u;
  static constexpr DWORD NoLighting = 0x20000000u;
  static constexpr DWORD Decals = 0x10000000u;
  static constexpr DWORD NoDynamicLights = 0x08000000u;
  static constexpr DWORD NoFractalAnim = 0x04000000u;
  static constexpr DWORD Coronas = 0x02000000u;
  static constexpr DWORD DecoLayers = 0x01000000u;
  static constexpr DWORD Projectors = 0x00800000u;
  static constexpr DWORD ReportDynamicUploads = 0x00400000u;

  UEngine* Engine;                     // set by Init
  TArrayNoInit<UViewport*> Viewports;  // creation order; a viewport's index is its ClientIndex
  DWORD DisplayFlags;
  INT WindowedViewportX;               // configuration, category "Client"
  INT WindowedViewportY;
  INT FullscreenViewportX;
  INT FullscreenViewportY;
  FLOAT Brightness;                    // [0, 1]
  FLOAT Contrast;                      // [0, 2]
  FLOAT Gamma;                         // [0.5, 2.5]
  FLOAT MinDesiredFrameRate;           // frames below it count as slow
  UEnum* TextureDetailEnum;            // "ETextureDetail", made by the static constructor
  UInteractionMaster* InteractionMaster;  // the game engine's; every new viewport copies it
  ULoadSaveManager* LoadSaveManager;  // profiles and save games
  INT bKeepMouseCapture;

  UClient();
  virtual ~UClient() { ConditionalDestroy(); }
  // Declares the enumeration "ETextureDetail".
  void StaticConstructor();
  // Clears the texture class's client and deletes the load/save manager.
  void Destroy() override;
  void Serialize(FArchive& Ar) override;
  // Clamps the display settings, updates gamma, marks every texture changed
  // and saves the configuration.
  void PostEditChange() override;
  // Shuts the engine's audio device down, then every viewport from the last.
  void ShutdownAfterError() override;

  // Operations UClient adds after UObject's, in slot order.
  // Stores the engine and makes the load/save manager (GLoadSaveMgr, else the
  // class "ini:Engine.Engine.LoadSaveManager").
  virtual void Init(UEngine* InEngine);
  // Shuts the font cache down and flushes every viewport's render device.
  virtual void Flush(INT AllowPrecache);
  // Hand on to every viewport's render device.
  virtual void UpdateGamma();
  virtual void RestoreGamma();
  virtual void ShowViewportWindows(DWORD ShowFlags, INT DoShow) {}
  virtual void EnableViewportWindows(DWORD ShowFlags, INT DoEnable) {}
  // Repaints the viewports (each comes back into the engine's Draw).
  virtual void Tick() {}
  // BRIGHTNESS, CONTRAST and GAMMA; anything else goes to the load/save
  // manager. Non-zero when handled.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  // A new viewport inside the client; its constructor adds it to Viewports.
  virtual UViewport* NewViewport(FName Name) = 0;
  virtual UViewport* NewViewport(FName Name, INT Unused) { return NewViewport(Name); }
  virtual void MakeCurrent(UViewport* Viewport) {}
  virtual UViewport* GetLastCurrent() { return nullptr; }

  // Opens a script menu through the first viewport's controller (Viewport
  // null) or Viewport's.
  void DialogMenu(const TCHAR* Menu, const TCHAR* Msg1, const TCHAR* Msg2, UViewport* Viewport, INT Flag);
  // Rumbles the controller with the named effect; only the platform's client
  // has a controller to rumble.
  virtual void PlayFeedbackEffect(const TCHAR* EffectName) {}
};
