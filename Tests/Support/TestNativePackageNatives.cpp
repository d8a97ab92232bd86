/*
 * Implements test doubles for the places where the engine calls out to classes: natives looked up
 * by name, commandlets, language changes, factories and exporters. Each leaves a trace of having
 * been called, in a counter, a static list, its return value or the text it produces, and tests
 * read that trace to see which class was chosen and in what order. The static lists and
 * GTestFactoryAttempts outlive the objects and are not cleared here, so a test that compares them
 * whole must empty them first.
 */
#include "Tests/Support/TestNativePackageNatives.h"

#include "Core/Object/Class.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(UTestNativeObject)
IMPLEMENT_CLASS(UTestNativeShadow)
IMPLEMENT_CLASS(UTestEventCommandlet)
IMPLEMENT_CLASS(UTestNativeCommandlet)
IMPLEMENT_CLASS(UTestHelpCommandlet)
IMPLEMENT_CLASS(UTestLanguageWatcher)
IMPLEMENT_CLASS(UTestNewFactory)
IMPLEMENT_CLASS(UTestHiddenFactory)
IMPLEMENT_CLASS(UTestBinaryFactory)
IMPLEMENT_CLASS(UTestDecliningFactory)
IMPLEMENT_CLASS(UTestObjectExporter)
IMPLEMENT_CLASS(UTestAnyExporter)
IMPLEMENT_CLASS(UTestLateExporter)

std::vector<std::string> GTestFactoryAttempts;

// Natives by name.

void UTestNativeObject::execPing(FFrame& Stack, RESULT_DECL) {
  Pings++;
  // Result may be null when no return value is wanted; the call is counted either way.
  if (Result)
    *(INT*)Result = 1;
}

void UTestNativeObject::execPong(FFrame& Stack, RESULT_DECL) {
  Pongs++;
  if (Result)
    *(INT*)Result = 2;
}

void UTestNativeShadow::execShadowPing(FFrame& Stack, RESULT_DECL) {
  // Returns 3 where execPing returns 1, so the value alone tells which native a lookup by name has
  // found.
  if (Result)
    *(INT*)Result = 3;
}

// The null pair ends the table. It has to stay last, as the table is declared elsewhere without a
// length.
FNativeEntry GTestPkgUTestNativeObjectNatives[] = {
    MAP_NATIVE(UTestNativeObject, execPing)
    MAP_NATIVE(UTestNativeObject, execPong)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(TestPkg, UTestNativeObject)

FNativeEntry GTestPkgUTestNativeShadowNatives[] = {
    {"intUTestNativeObjectexecPing", static_cast<Native>(&UTestNativeShadow::execShadowPing)},
    MAP_NATIVE(UTestNativeShadow, execShadowPing)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(TestPkg, UTestNativeShadow)

// Commandlets.

void UTestEventCommandlet::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // Mirrors the parameter record of the Main event: the string, then the return value. Order and
  // types must match what the caller fills in, because the untyped pointer is simply cast to it.
  struct FMainParms {
    FString Parms;
    INT ReturnValue;
  };
  FMainParms* P = (FMainParms*)Parms;
  Events++;
  LastFunction = Function;
  LastParms = *P->Parms;
  // Read before the next line overwrites it, so tests can check what the caller had put there. The
  // answer goes into the record, and the Result argument is not used.
  ResultSeenBefore = P->ReturnValue;
  P->ReturnValue = EventResult;
}

INT UTestNativeCommandlet::Main(const TCHAR* Parms) {
  Calls.push_back(Parms);
  // For example, "abc" gives 103 and an empty string gives 100.
  return 100 + appStrlen(Parms);
}

void UTestHelpCommandlet::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "HelpCmd", RF_Public) UStrProperty(CPP_PROPERTY(HelpCmd), "", 0);
  new (TheClass, "HelpWebLink", RF_Public) UStrProperty(CPP_PROPERTY(HelpWebLink), "", 0);
  UStrProperty* Parms = new (TheClass, "HelpParm", RF_Public) UStrProperty(CPP_PROPERTY(HelpParm), "", 0);
  // The help members are inherited, so the count is taken from the array itself and follows its
  // declared size.
  Parms->ArrayCount = ARRAY_COUNT(HelpParm);
}

void UTestLanguageWatcher::LanguageChange() {
  UObject::LanguageChange();
  // Stores bare pointers, which are good for comparing but do not keep the objects alive.
  Heard.push_back(this);
}

// Factories.

void UTestNewFactory::StaticConstructor() {
  new (GetClass(), "Level", RF_Public) UIntProperty(CPP_PROPERTY(Level), "Test", CPF_Edit);
  SupportedClass = UTextBuffer::StaticClass();
  // Adds to the flags with |=, so those already set are kept.
  FactoryFlags |= FACTORY_CreateNew;
  Priority = 5;
}

UObject* UTestNewFactory::FactoryCreateNew(UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                                           UObject* Context, FFeedbackContext* Warn) {
  GTestFactoryAttempts.push_back("New:new");
  // The text carries Level as it stood at creation: with Level 3 the buffer reads "new 3".
  return new (InOuter, InName, InFlags) UTextBuffer(*FString::Printf("new %i", Level));
}

void UTestHiddenFactory::StaticConstructor() {
  SupportedClass = UTextBuffer::StaticClass();
  FactoryFlags |= FACTORY_Text;
  Priority = -1;
}

UObject* UTestHiddenFactory::FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName,
                                               DWORD InFlags, UObject* Context, const TCHAR* Type,
                                               const TCHAR*& Buffer, const TCHAR* BufferEnd,
                                               FFeedbackContext* Warn) {
  // The input buffer is neither read nor advanced; the fixed text "hidden" is enough to identify
  // this factory.
  GTestFactoryAttempts.push_back("Hidden:text");
  return new (InOuter, InName, InFlags) UTextBuffer("hidden");
}

void UTestBinaryFactory::StaticConstructor() {
  new (GetClass(), "Level", RF_Public) UIntProperty(CPP_PROPERTY(Level), "Test", CPF_Edit);
  SupportedClass = UTextBuffer::StaticClass();
  // No factory flag is added here, unlike in the text and create-new factories.
  Priority = 1;
}

UObject* UTestBinaryFactory::FactoryCreateBinary(UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                                                 UObject* Context, const TCHAR* Type, const BYTE*& Buffer,
                                                 const BYTE* BufferEnd, FFeedbackContext* Warn) {
  GTestFactoryAttempts.push_back(std::string("Binary:") + Type);
  // The attempt is already logged at this point, so a declined import still shows in the log.
  // Level is 0 unless something sets it, which makes declining the default.
  if (!Level)
    return nullptr;
  // The byte after the end is the zero the importer appends.
  const FString Text = FString::Printf("bytes %i end %i", (INT)(BufferEnd - Buffer), (INT)*BufferEnd);
  // A file of four bytes gives "bytes 4 end 0".
  return new (InOuter, InName, InFlags) UTextBuffer(*Text);
}

void UTestDecliningFactory::StaticConstructor() {
  SupportedClass = UTextBuffer::StaticClass();
  FactoryFlags |= FACTORY_Text;
  Priority = -2;
}

UObject* UTestDecliningFactory::FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName,
                                                  DWORD InFlags, UObject* Context, const TCHAR* Type,
                                                  const TCHAR*& Buffer, const TCHAR* BufferEnd,
                                                  FFeedbackContext* Warn) {
  GTestFactoryAttempts.push_back("Declining:text");
  // Null means declined, and the log entry is the only trace of the call.
  return nullptr;
}

// Exporters.

static UBOOL WriteExportLine(const TCHAR* Exporter, UExporter* Self, UObject* Object, const TCHAR* Type,
                             FOutputDevice& Out) {
  // An object Foo exported as T3D without indent gives "Object Foo T3D indent=0", where the first
  // word names the exporter.
  Out.Logf("%s %s %s indent=%i", Exporter, Object->GetName(), Type, Self->TextIndent);
  return 1;
}

void UTestObjectExporter::StaticConstructor() {
  SupportedClass = UTestObject::StaticClass();
  // Placement new on the array appends a new element to it.
  new (Formats) FString("T3D");
}

UBOOL UTestObjectExporter::ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out,
                                            FFeedbackContext* Warn) {
  return WriteExportLine("Object", this, Object, Type, Out);
}

void UTestAnyExporter::StaticConstructor() {
  SupportedClass = UObject::StaticClass();
  new (Formats) FString("*");
}

UBOOL UTestAnyExporter::ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out,
                                         FFeedbackContext* Warn) {
  return WriteExportLine("Any", this, Object, Type, Out);
}

void UTestLateExporter::StaticConstructor() {
  SupportedClass = UTestObject::StaticClass();
  // Lower case, against "T3D" in UTestObjectExporter: the two compete for the same class and
  // format only where case is ignored.
  new (Formats) FString("t3d");
}

UBOOL UTestLateExporter::ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out,
                                          FFeedbackContext* Warn) {
  return WriteExportLine("Late", this, Object, Type, Out);
}
