// Test classes of package "TestPkg" for natives found by name, commandlets,
// language changes, factories and exporters. Every class registers on its
// first StaticClass() call, so a test process holds only the ones it touches.
#pragma once

#include <string>
#include <vector>

#include "Core/Object/Factory.h"
#include "Core/Script/Frame.h"
#include "Tests/Support/TestNativePackage.h"
#include "Core/Object/TextBuffer.h"

// Two natives bound by name; each records its call.
class UTestNativeObject : public UObject {
  DECLARE_CLASS(UTestNativeObject, UObject, 0, "TestPkg")

public:
  INT Pings;
  INT Pongs;

  UTestNativeObject() {}
  void execPing(FFrame& Stack, RESULT_DECL);
  void execPong(FFrame& Stack, RESULT_DECL);
};

// A second class whose table also holds "intUTestNativeObjectexecPing" (with
// its own native), to show which lookup function answers first.
class UTestNativeShadow : public UTestNativeObject {
  DECLARE_CLASS(UTestNativeShadow, UTestNativeObject, 0, "TestPkg")

public:
  UTestNativeShadow() {}
  void execShadowPing(FFrame& Stack, RESULT_DECL);
};

extern FNativeEntry GTestPkgUTestNativeObjectNatives[];
extern FNativeEntry GTestPkgUTestNativeShadowNatives[];
DECLARE_NATIVE_LOOKUP(TestPkg, UTestNativeObject)
DECLARE_NATIVE_LOOKUP(TestPkg, UTestNativeShadow)

// A commandlet that records the events raised on it: ProcessEvent stores the
// function and the parameter string and answers EventResult.
class UTestEventCommandlet : public UCommandlet {
  DECLARE_CLASS(UTestEventCommandlet, UCommandlet, 0, "TestPkg")

public:
  UTestEventCommandlet() {}
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;

  static inline UFunction* LastFunction = nullptr;
  static inline std::string LastParms;
  static inline INT ResultSeenBefore = -1;
  static inline INT EventResult = 0;
  static inline INT Events = 0;
};

// A commandlet whose Main is native: it records the parameters and returns
// 100 plus their length.
class UTestNativeCommandlet : public UCommandlet {
  DECLARE_CLASS(UTestNativeCommandlet, UCommandlet, 0, "TestPkg")

public:
  UTestNativeCommandlet() {}
  INT Main(const TCHAR* Parms) override;

  static inline std::vector<std::string> Calls;
};

// A commandlet whose help strings are properties (as a script declaration
// makes them): objects take their values from the class defaults.
class UTestHelpCommandlet : public UCommandlet {
  DECLARE_CLASS(UTestHelpCommandlet, UCommandlet, 0, "TestPkg")

public:
  UTestHelpCommandlet() {}
  void StaticConstructor();
};

// Counts language changes, in the order the objects hear of them.
class UTestLanguageWatcher : public UObject {
  DECLARE_CLASS(UTestLanguageWatcher, UObject, 0, "TestPkg")

public:
  UTestLanguageWatcher() {}
  void LanguageChange() override;

  static inline std::vector<UObject*> Heard;
};

// Factories of text buffers that record every attempt in Attempts ("<name>:<how>").
// Each has an int property Level that parameters can set; the made buffer's
// text tells which factory made it and the Level it had.
class UTestNewFactory : public UFactory {
  DECLARE_CLASS(UTestNewFactory, UFactory, 0, "TestPkg")

public:
  INT Level;
  UTestNewFactory() {}
  void StaticConstructor();
  UObject* FactoryCreateNew(UClass* Class, UObject* InOuter, FName InName, DWORD InFlags, UObject* Context,
                            FFeedbackContext* Warn) override;
};

// A text factory of priority -1.
class UTestHiddenFactory : public UFactory {
  DECLARE_CLASS(UTestHiddenFactory, UFactory, 0, "TestPkg")

public:
  UTestHiddenFactory() {}
  void StaticConstructor();
  UObject* FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                             UObject* Context, const TCHAR* Type, const TCHAR*& Buffer, const TCHAR* BufferEnd,
                             FFeedbackContext* Warn) override;
};

// A binary factory of priority 1 (after the text buffer factory's 0): reads
// bytes and makes a buffer of their count when Level is not 0, else declines.
class UTestBinaryFactory : public UFactory {
  DECLARE_CLASS(UTestBinaryFactory, UFactory, 0, "TestPkg")

public:
  INT Level;
  UTestBinaryFactory() {}
  void StaticConstructor();
  UObject* FactoryCreateBinary(UClass* Class, UObject* InOuter, FName InName, DWORD InFlags, UObject* Context,
                               const TCHAR* Type, const BYTE*& Buffer, const BYTE* BufferEnd,
                               FFeedbackContext* Warn) override;
};

// A text factory of priority -2 (first when automatic choice would take it,
// but negative: only when given) that declines every file.
class UTestDecliningFactory : public UFactory {
  DECLARE_CLASS(UTestDecliningFactory, UFactory, 0, "TestPkg")

public:
  UTestDecliningFactory() {}
  void StaticConstructor();
  UObject* FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                             UObject* Context, const TCHAR* Type, const TCHAR*& Buffer, const TCHAR* BufferEnd,
                             FFeedbackContext* Warn) override;
};

// The factory log.
extern std::vector<std::string> GTestFactoryAttempts;

// Exporters that write one line naming themselves, the object and the indent.
// UTestObjectExporter: UTestObject in "T3D". UTestAnyExporter: any object in
// any format ("*"). UTestLateExporter: UTestObject in "T3D" as well.
class UTestObjectExporter : public UExporter {
  DECLARE_CLASS(UTestObjectExporter, UExporter, 0, "TestPkg")

public:
  UTestObjectExporter() {}
  void StaticConstructor();
  UBOOL ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out, FFeedbackContext* Warn) override;
};

class UTestAnyExporter : public UExporter {
  DECLARE_CLASS(UTestAnyExporter, UExporter, 0, "TestPkg")

public:
  UTestAnyExporter() {}
  void StaticConstructor();
  UBOOL ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out, FFeedbackContext* Warn) override;
};

class UTestLateExporter : public UExporter {
  DECLARE_CLASS(UTestLateExporter, UExporter, 0, "TestPkg")

public:
  UTestLateExporter() {}
  void StaticConstructor();
  UBOOL ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out, FFeedbackContext* Warn) override;
};
