// Text buffers, commandlets and the language class.
#pragma once

#include "Core/Object/Object.h"
#include "Core/Foundation/OutputDevice.h"

// A block of text that is also an output device: whatever prints into it is
// appended. Saved with packages like any object.
class UTextBuffer : public UObject, public FOutputDevice {
  DECLARE_CLASS(UTextBuffer, UObject, 0, "Core")

public:
  // Stored with the text; nothing here gives them a meaning.
  INT Pos;
  INT Top;
  FString Text;

  UTextBuffer() : UTextBuffer("") {}
  explicit UTextBuffer(const TCHAR* InText);

  // The object, then Pos and Top as 32-bit numbers, then the text.
  void Serialize(FArchive& Ar) override;
  // Appends Data as it is (no line ending is added); the category is ignored.
  void Serialize(const TCHAR* Data, EName Event) override;
};

// A one-shot tool run with a parameter string. Its work is the virtual Main,
// which by default runs the script function "Main".
// The parameter record of the script event "Main".
struct UCommandlet_eventMain_Parms {
  FString Parms;
  INT ReturnValue;
};

class UCommandlet : public UObject {
  DECLARE_CLASS(UCommandlet, UObject, CLASS_Abstract | CLASS_Transient | 0x20, "Core")

public:
  // Script-declared properties; their values come from the class defaults and
  // native code reads none of them. The constructor leaves every string as the
  // defaults made it.
  FStringNoInit HelpCmd;
  FStringNoInit HelpOneLiner;
  FStringNoInit HelpUsage;
  FStringNoInit HelpWebLink;
  FStringNoInit HelpParm[16];
  FStringNoInit HelpDesc[16];
  // Run flags: the first declared flag is 0x80000000, then downwards.
  DWORD RunFlags;

  UCommandlet() {}

  // The first operation the class adds: runs the commandlet; by default
  // eventMain of the parameters.
  virtual INT Main(const TCHAR* Parms);

  // Runs the script function "Main" with the parameters; 0 when the class has
  // no script implementation of it or the script sets no result.
  INT eventMain(const FString& Parms);
  // Script native "Main": reads one string parameter, runs Main with it and
  // stores its result as a 32-bit integer.
  void execMain(FFrame& Stack, RESULT_DECL);
};

// The meta class of the language entries of the driver registry. No fields
// or operations of its own.
class ULanguage : public UObject {
  DECLARE_CLASS(ULanguage, UObject, CLASS_Abstract | CLASS_Transient, "Core")
};

// The by-name natives of UCommandlet and their lookup function.
extern FNativeEntry GCoreUCommandletNatives[];
DECLARE_NATIVE_LOOKUP(Core, UCommandlet)
