// The Orb's viewport (package "OrbDrv"): one per controller port, made by the
// client. It draws through the engine's Draw, takes its input from the
// client's input manager (port 0 polls for every port) and answers VIBRATE
// and HOMEMENU. Main thread only.
#pragma once

#include "Engine/Client/Viewport.h"

class UOrbViewport : public UViewport {
  DECLARE_CLASS(UOrbViewport, UViewport, CLASS_Transient, "OrbDrv")

public:
  INT PortIndex;  // the controller port, the client's index of the viewport when it was added

  // 640 by 480.
  UOrbViewport();
  virtual ~UOrbViewport() { ConditionalDestroy(); }

  void Destroy() override { UViewport::Destroy(); }
  void ShutdownAfterError() override { UObject::ShutdownAfterError(); }
  // The viewport's commands, then VIBRATE and HOMEMENU.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  UBOOL Lock(BYTE* HitData = nullptr, INT* HitSize = nullptr) override { return UViewport::Lock(HitData, HitSize); }
  UBOOL IsFullscreen() override { return 1; }
  UBOOL ResizeViewport(DWORD BlitFlags, INT NewX = -1, INT NewY = -1, INT bSaveSize = 1) override { return 1; }
  void SetMouseCapture(UBOOL bCapture, UBOOL bClip, UBOOL bFocusOnly = 0) override {}
  // Takes the global render device and the client's full-screen size (for -1
  // sizes), then draws once with the blit.
  void OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX, INT OpenY) override;
  // Port 0 ticks the client's input manager, which serves every port.
  void UpdateInput(UBOOL bReset, FLOAT DeltaSeconds) override;
  // The engine's Draw with this viewport.
  void Repaint(UBOOL Blit) override;
  // "UNKNOWN KEY" for every key.
  const TCHAR* GetLocalizedKeyName(INT Key) { return "UNKNOWN KEY"; }

  // The engine's InputEvent for keys 0 to 254; 0 for others. Non-zero when
  // something took the event.
  virtual UBOOL CauseInputEvent(INT Key, INT Action, FLOAT Delta);
  // The system's home menu: pauses the level, stops rumble, releases B and Z,
  // runs the menu module, applies the brightness again, keeps the time spent
  // out of game time and unpauses.
  void ShowHomeMenu();
};
