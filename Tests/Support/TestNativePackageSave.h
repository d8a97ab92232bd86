// A native class of "TestPkg" for package saving tests: an object whose data a
// native serializer of its own writes and reads (numbers, text, names and
// object references), so that graphs of them save and load without the tagged
// property lists.
#pragma once

#include "Core/Object/Class.h"

// Stored data, in order: Number (4 bytes), Scale (4-byte float), Text (archive
// string), Refs (array of object references), Labels (array of name references).
class UTestSaveRecord : public UObject {
  DECLARE_CLASS(UTestSaveRecord, UObject, 0, "TestPkg")

public:
  INT Number;
  FLOAT Scale;
  FString Text;
  TArray<UObject*> Refs;
  TArray<FName> Labels;

  UTestSaveRecord() {}
  void Serialize(FArchive& Ar) override;
  void Destroy() override;
};

// Touches the class (as start-up does for the engine's).
void RegisterTestSaveClasses();
