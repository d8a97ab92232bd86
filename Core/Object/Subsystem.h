// Subsystems, the system object and the load/save manager base. Registered
// now; their operations come with their own files.
#pragma once

#include "Object.h"

class USubsystem : public UObject {
  DECLARE_CLASS(USubsystem, UObject, CLASS_Abstract | CLASS_Transient, "Core")
};

class USystem : public USubsystem {
  DECLARE_CLASS(USystem, USubsystem, CLASS_Config, "Core")
};

class ULoadSaveManagerBase : public UObject {
  DECLARE_CLASS(ULoadSaveManagerBase, UObject, CLASS_Abstract | CLASS_Transient, "Core")
};
