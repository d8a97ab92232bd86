// A small native package, "TestPkg", for object-system tests: native classes
// with properties of each kind built so far, declared natively in their static
// constructors. Later tests extend it with further kinds.
#pragma once

#include "Core/Object/Class.h"

// The record of UTestObject's event "Report": parameters of several kinds,
// bools in words of their own, then the return value.
struct UTestObject_eventReport_Parms {
  INT Count;
  FString Text;
  DWORD bFirst;
  DWORD bSecond;
  UObject* Other;
  BYTE Level;
  FLOAT ReturnValue;
};

// A native script calls by number, declared from its record.
struct UTestObject_execScale_Parms {
  FLOAT Value;
  DWORD bNegate;
  FLOAT ReturnValue;
};

// One property of each scalar kind, with defaults.
class UTestObject : public UObject {
  DECLARE_CLASS(UTestObject, UObject, 0, "TestPkg")

public:
  enum { bFirst = 0x80000000, bSecond = 0x40000000 };

  INT IntValue;
  FLOAT FloatValue;
  BYTE ByteValue;
  SWORD ShortValue;
  DWORD BoolBits;

  UTestObject() {}
  void StaticConstructor();
};

// A derived class whose first member the compiler puts in its base's tail
// padding (the base ends with a 4-byte member after the 8-aligned header).
class UTestTailBase : public UObject {
  DECLARE_CLASS(UTestTailBase, UObject, 0, "TestPkg")

public:
  INT Tail;

  UTestTailBase() {}
  void StaticConstructor();
};

class UTestTailDerived : public UTestTailBase {
  DECLARE_CLASS(UTestTailDerived, UTestTailBase, 0, "TestPkg")

public:
  INT First;
  FLOAT Second;

  UTestTailDerived() {}
  void StaticConstructor();
};

// Bytes and shorts in the tail padding of a base ending in a byte.
class UTestByteBase : public UObject {
  DECLARE_CLASS(UTestByteBase, UObject, 0, "TestPkg")

public:
  BYTE B;

  UTestByteBase() {}
  void StaticConstructor();
};

class UTestByteDerived : public UTestByteBase {
  DECLARE_CLASS(UTestByteDerived, UTestByteBase, 0, "TestPkg")

public:
  BYTE C;
  SWORD S;
  DWORD Flags;
  enum { bOnly = 0x80000000 };

  UTestByteDerived() {}
  void StaticConstructor();
};

// 33 bools: the 33rd starts a second word.
class UTestManyBools : public UObject {
  DECLARE_CLASS(UTestManyBools, UObject, 0, "TestPkg")

public:
  DWORD BoolsA;  // bools 0..31, bool i is 0x80000000 >> i
  DWORD BoolsB;  // bool 32 is 0x80000000

  UTestManyBools() {}
  void StaticConstructor();
};

// Registered lazily by the tests: a parent and a child never touched before.
class UTestLazyBase : public UObject {
  DECLARE_CLASS(UTestLazyBase, UObject, CLASS_Config, "TestPkg")

public:
  INT BaseValue;

  UTestLazyBase() {}
  void StaticConstructor();
};

class UTestLazyChild : public UTestLazyBase {
  DECLARE_CLASS(UTestLazyChild, UTestLazyBase, 0, "TestPkg")

public:
  INT ChildValue;

  UTestLazyChild() {}
  void StaticConstructor();
};

// Objects of it must live in a UTestObject.
class UTestWithin : public UObject {
  DECLARE_CLASS(UTestWithin, UObject, 0, "TestPkg")
  DECLARE_WITHIN(UTestObject)

public:
  UTestWithin() {}
};

// Abstract by its flags.
class UTestAbstract : public UObject {
  DECLARE_CLASS(UTestAbstract, UObject, CLASS_Abstract, "TestPkg")

public:
  UTestAbstract() {}
};

// Every object of it is transient.
class UTestTransient : public UObject {
  DECLARE_CLASS(UTestTransient, UObject, CLASS_Transient, "TestPkg")

public:
  UTestTransient() {}
};

// Touches every class of the package once (as start-up does for the engine's).
void RegisterTestNativePackage();
