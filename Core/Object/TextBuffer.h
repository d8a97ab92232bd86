// Text buffers, commandlets and the language class. Registered now; their
// operations come with their own files.
#pragma once

#include "Object.h"

class UTextBuffer : public UObject {
  DECLARE_CLASS(UTextBuffer, UObject, 0, "Core")

public:
  INT Pos;
  INT Top;
  FString Text;
};

class UCommandlet : public UObject {
  DECLARE_CLASS(UCommandlet, UObject, CLASS_Abstract | CLASS_Transient | 0x20, "Core")
};

class ULanguage : public UObject {
  DECLARE_CLASS(ULanguage, UObject, CLASS_Abstract | CLASS_Transient, "Core")
};
