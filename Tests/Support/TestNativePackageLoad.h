// Native classes of "TestPkg" for loader tests: objects whose data is read by
// a native serializer of their own, so that they load without the tagged
// property lists, and that record when they are serialized and post-loaded.
#pragma once

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/LazyArray.h"

// Stored data, in order: Number (4 bytes), Ref (object reference), Label (name
// reference), Values (a dynamic array of 4-byte numbers).
class UTestLoadRecord : public UObject {
  DECLARE_CLASS(UTestLoadRecord, UObject, 0, "TestPkg")

public:
  INT Number;
  UObject* Ref;
  FName Label;
  TArray<INT> Values;
  INT PostLoads;

  UTestLoadRecord() {}
  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Destroy() override;
};

// A record whose objects must live in a UTestLoadRecord.
class UTestLoadWithin : public UTestLoadRecord {
  DECLARE_CLASS(UTestLoadWithin, UTestLoadRecord, 0, "TestPkg")
  DECLARE_WITHIN(UTestLoadRecord)

public:
  UTestLoadWithin() {}
};

// Stored data: a lazy array of 4-byte numbers (its skip position, then the array).
class UTestLoadLazy : public UObject {
  DECLARE_CLASS(UTestLoadLazy, UObject, 0, "TestPkg")

public:
  TLazyArray<INT> Bulk;

  UTestLoadLazy() {}
  void Serialize(FArchive& Ar) override;
  void Destroy() override;
};

// What happened to records, in order: "serialize <name>" and "postload <name>".
extern std::vector<std::string> GTestLoadEvents;
// Whether records note their events (on unless a benchmark turns it off: the
// notes are the tests' instrument, not part of loading).
extern bool GTestLoadEventsKept;

// Touches the classes (as start-up does for the engine's).
void RegisterTestLoadClasses();
