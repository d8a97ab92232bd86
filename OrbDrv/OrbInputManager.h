// The Orb Remote input manager (package "OrbDrv"): made by the client, ticked
// by the viewport of port 0 for every port. This least form reads no remote
// and knows no command. Main thread only.
#pragma once

#include "Core/Object/Subsystem.h"

class UOrbInputManager : public USubsystem {
  DECLARE_CLASS(UOrbInputManager, USubsystem, CLASS_Transient, "OrbDrv")

public:
  INT TickCount;  // Tick calls, for whoever watches the manager

  virtual ~UOrbInputManager() { ConditionalDestroy(); }
  virtual void Init() {}
  void Tick(FLOAT DeltaTime) override { TickCount++; }
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override { return 0; }
};
