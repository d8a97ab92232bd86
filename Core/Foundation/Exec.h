// The command interface: an object that takes text commands (console lines).
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FOutputDevice;

class FExec {
public:
  virtual ~FExec() {}
  // Carries out Cmd when it is one of this object's commands, writing any reply
  // to Ar; false when the command is not known here (the caller passes it on).
  virtual UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) = 0;
};
