// Subsystems and the load/save manager base. The system object (USystem) is in
// System.h.
#pragma once

#include "Core/Foundation/Exec.h"
#include "Core/Object/Object.h"

// An object that takes commands and is ticked: the base of the engine's
// subsystems (engine, devices, the system object).
class USubsystem : public UObject, public FExec {
  DECLARE_CLASS(USubsystem, UObject, CLASS_Abstract | CLASS_Transient, "Core")

public:
  USubsystem() {}
  // A subsystem that knows no command.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override { return 0; }
  virtual void Tick(FLOAT DeltaTime) {}
};

// The base of the load/save manager (Engine's ULoadSaveManager keeps the
// profiles and save games). It only adds QuickInit; here it and Tick do
// nothing.
class ULoadSaveManagerBase : public USubsystem {
  DECLARE_CLASS(ULoadSaveManagerBase, USubsystem, CLASS_Abstract | CLASS_Transient, "Core")

public:
  void Tick(FLOAT) override {}
  virtual void QuickInit() {}
};
