// Editor notifications an object can receive about changes it is told of. The
// platform's client carries one and ignores every notification. Any code may
// include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FNotifyHook {
public:
  virtual ~FNotifyHook() = default;
  virtual void NotifyDestroy(void* Src) {}
  virtual void NotifyPreChange(void* Src) {}
  virtual void NotifyPostChange(void* Src) {}
  virtual void NotifyExec(void* Src, const TCHAR* Cmd) {}
};
