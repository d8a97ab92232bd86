#include "Tests/Support/TestNativePackageSave.h"

#include "Core/Object/ScriptLayout.h"
#include "Tests/Support/TestNativePackage.h"

IMPLEMENT_CLASS(UTestSaveRecord)

// Script layout table: the record's data is native.
BEGIN_SCRIPT_LAYOUT(UTestSaveRecord)
  SCRIPT_NATIVE(Labels)
END_SCRIPT_LAYOUT(UTestSaveRecord)

// The record's own data only: no tagged property list, so the names a save
// writes are exactly the ones named here.
void UTestSaveRecord::Serialize(FArchive& Ar) {
  Ar << Number << Scale << Text << Refs << Labels;
}

void UTestSaveRecord::Destroy() {
  Text.Empty();
  Refs.Empty();
  Labels.Empty();
  UObject::Destroy();
}

void RegisterTestSaveClasses() {
  RegisterTestNativePackage();
  UTestSaveRecord::StaticClass();
}
