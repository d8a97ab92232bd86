#include "TestNativePackageSave.h"

#include "TestNativePackage.h"

IMPLEMENT_CLASS(UTestSaveRecord)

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
