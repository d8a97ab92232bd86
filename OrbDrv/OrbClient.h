// The Orb's client (package "OrbDrv"): the one viewport manager of the
// console. It owns the viewports (one per local player, at most four in split
// screen), the remote input manager and the memory-card manager, repaints the
// viewports once per frame and answers the split-screen commands. The game
// engine makes it from "ini:Engine.Engine.ViewportManager". Main thread only.
#pragma once

#include "Core/Foundation/NotifyHook.h"
#include "Engine/Client/Client.h"

class UOrbInputManager;
class UOrbMcManager;
class UOrbViewport;

class UOrbClient : public UClient, public FNotifyHook {
  DECLARE_CLASS(UOrbClient, UClient, CLASS_Config | CLASS_Transient, "OrbDrv")

public:
  // The console's one screen: the 480-line progressive mode.
  static constexpr INT ScreenWidth = 640;
  static constexpr INT ScreenHeight = 480;

  UOrbInputManager* InputManager;
  UOrbMcManager* McManager;
  INT FullscreenViewportIndex;  // the one viewport drawn full screen, or -1

  UOrbClient() {}
  virtual ~UOrbClient() { ConditionalDestroy(); }

  // The client's destroy, then the memory-card manager goes.
  void Destroy() override;
  void Serialize(FArchive& Ar) override;
  void ShutdownAfterError() override { UClient::ShutdownAfterError(); }
  void PostEditChange() override { UClient::PostEditChange(); }

  // The base's, then the 640 by 480 screen, the input manager and the
  // memory-card manager.
  void Init(UEngine* InEngine) override;
  void ShowViewportWindows(DWORD ShowFlags, INT DoShow) override {}
  void EnableViewportWindows(DWORD ShowFlags, INT DoEnable) override {}
  // Repaints the viewports (blitting the last drawn), then ticks the
  // memory-card manager.
  void Tick() override;
  // The display commands, then ADDSPLIT, CLEARSPLIT, FULLSCREENVIEWPORT,
  // NUMVIEWPORTS and ORBMENU, then the input and memory-card managers.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  UViewport* NewViewport(FName Name) override;
  UViewport* NewViewport(FName Name, INT Unused) override { return NewViewport(Name); }
  void MakeCurrent(UViewport* Viewport) override {}
  UViewport* GetLastCurrent() override { return nullptr; }
  // Rumbles the first remote with the named effect (case-blind; an unknown
  // name plays the table's default entry).
  void PlayFeedbackEffect(const TCHAR* EffectName) override;

  // Sizes the viewports: the full-screen one 640 by 480 and the others 0 by 0,
  // else by their number (one 640×480, two 640×224, four 320×224; any other
  // number keeps the sizes).
  void ApplySplitLayout();
  // Opens a further viewport with its own player from URL options.
  void AddSplit(const TCHAR* Options);
};

// Registers the package's classes; returns their number.
INT RegisterOrbDrvClasses();
