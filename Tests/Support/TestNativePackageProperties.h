// Native test classes of package "TestPkg" with a property of every kind
// (object, class, name, string, delegate, dynamic array, fixed array, map,
// struct, and the scalar kinds), declared natively in their static
// constructors, and memory archives that store names and objects as indices
// into shared tables, as the package linkers do.
#pragma once

#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/Map.h"
#include "Core/Foundation/MathTypes.h"
#include "Tests/Support/MemoryArchive.h"

// A string member that its owner's constructor leaves as it is: its value is
// copied in from the class defaults before the constructor runs. (Its owner's
// property operations free it.)
struct FTestStringNoInit {
  union {
    FString Value;
  };
  FTestStringNoInit() {}
  ~FTestStringNoInit() {}
};
static_assert(sizeof(FTestStringNoInit) == sizeof(FString) && alignof(FTestStringNoInit) == alignof(FString));

// The native form of the script struct "TestPoint".
struct FTestPoint {
  FLOAT X;
  FLOAT Y;
  FTestStringNoInit Label;
  UObject* Ref;
};

// One property of every kind, with defaults.
class UTestPropertyObject : public UObject {
  DECLARE_CLASS(UTestPropertyObject, UObject, 0, "TestPkg")

public:
  enum { bFlag = 0x80000000, bOther = 0x40000000 };

  INT IntValue;
  FLOAT FloatValue;
  BYTE ByteValue;
  SWORD ShortValue;
  DWORD BoolBits;
  UObject* ObjectRef;
  UClass* ClassRef;            // MetaClass UTestObject
  class UTestObject* TypedRef; // PropertyClass UTestObject
  FName NameValue;
  FTestStringNoInit StrValue;
  FScriptDelegate OnTestDelegate;  // property "__OnTest__Delegate"
  TArrayNoInit<INT> IntArray;
  TArrayNoInit<FString> StrArray;
  TArrayNoInit<UObject*> ObjectArray;
  TArrayNoInit<FTestPoint> PointArray;
  INT FixedInts[3];            // one fixed-array property of three ints
  TMap<INT, INT> MapValue;
  FTestPoint Point;
  FVector Location;            // struct "Vector": stored untagged
  INT StaticInts[2];           // an int property of two elements
  INT TransientInt;            // transient
  INT NativeInt;               // native

  UTestPropertyObject() {}
  void StaticConstructor();

  // The struct "TestPoint" and the struct "Vector" of the class.
  static UStruct* PointStruct();
  static UStruct* VectorStruct();
};

// A derived class: its own property comes first in stored lists.
class UTestPropertyChild : public UTestPropertyObject {
  DECLARE_CLASS(UTestPropertyChild, UTestPropertyObject, 0, "TestPkg")

public:
  INT ChildValue;

  UTestPropertyChild() {}
  void StaticConstructor();
};

// An object whose pending-kill state and Modify calls the tests control.
class UTestPendingKill : public UObject {
  DECLARE_CLASS(UTestPendingKill, UObject, 0, "TestPkg")

public:
  INT PendingKill;
  INT ModifyCount;

  UTestPendingKill() {}
  UBOOL IsPendingKill() override { return PendingKill; }
  void Modify() override { ModifyCount++; }
};

// An object with an instanced object reference: each new object gets its own
// copy of the sub-object its defaults name.
class UTestInstancing : public UObject {
  DECLARE_CLASS(UTestInstancing, UObject, 0, "TestPkg")

public:
  UObject* Instanced;

  UTestInstancing() {}
  void StaticConstructor();
};

// Names and objects of a writer and the reader of its bytes, as a package's
// tables: each travels as a compact index into them (objects index + 1, 0 for
// null).
struct FTestLinkTables {
  std::vector<FName> Names;
  std::vector<UObject*> Objects;

  INT MapName(FName Name);
  INT MapObject(UObject* Object);
};

class FTestMappingWriter : public FTestMemoryWriter {
public:
  FTestMappingWriter(std::vector<BYTE>& InBytes, FTestLinkTables& InTables, bool Persistent = true)
      : FTestMemoryWriter(InBytes, Persistent), Tables(InTables) {}
  FArchive& operator<<(FName& Name) override;
  FArchive& operator<<(UObject*& Object) override;
  INT MapName(FName* Name) override { return Tables.MapName(*Name); }
  INT MapObject(UObject* Object) override { return Tables.MapObject(Object); }
  using FArchive::operator<<;

private:
  FTestLinkTables& Tables;
};

// An index outside the tables sets the error flag and reads as None or null.
class FTestMappingReader : public FTestMemoryReader {
public:
  FTestMappingReader(const std::vector<BYTE>& InBytes, const FTestLinkTables& InTables, bool Persistent = true)
      : FTestMemoryReader(InBytes, Persistent), Tables(InTables) {}
  FArchive& operator<<(FName& Name) override;
  FArchive& operator<<(UObject*& Object) override;
  using FArchive::operator<<;

private:
  const FTestLinkTables& Tables;
};

// Touches every class of this file once.
void RegisterTestPropertyClasses();
