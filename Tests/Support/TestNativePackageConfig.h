// Classes of "TestPkg" for configuration, localisation and pool tests. They
// register on first use (StaticClass), reading their configuration then, so
// tests set up GConfig before touching them.
#pragma once

#include "Core/Object/Class.h"
#include "Core/Foundation/Map.h"

// A configuration class ("System"): plain, global, fixed-array and bool
// configuration properties, and one that is not configured.
class UTestConfigBase : public UObject {
  DECLARE_CLASS(UTestConfigBase, UObject, CLASS_Config, "TestPkg")

public:
  enum { bEnabled = 0x80000000 };

  INT BaseInt;
  FLOAT Shared;
  INT GlobalValue;  // global configuration: always the section of this class
  INT Speed[2];     // keys Speed[0] and Speed[1]
  INT Single[1];    // a fixed array of one element: the bare name
  INT NotConfig;
  DWORD ConfigBits;

  UTestConfigBase() {}
  void StaticConstructor();
};

class UTestConfigChild : public UTestConfigBase {
  DECLARE_CLASS(UTestConfigChild, UTestConfigBase, 0, "TestPkg")

public:
  INT ChildInt;

  UTestConfigChild() {}
  void StaticConstructor();
};

// A sibling of UTestConfigChild in the same configuration family.
class UTestConfigSibling : public UTestConfigBase {
  DECLARE_CLASS(UTestConfigSibling, UTestConfigBase, 0, "TestPkg")

public:
  INT SiblingInt;

  UTestConfigSibling() {}
  void StaticConstructor();
};

// Configuration in the user ini.
class UTestUserConfig : public UObject {
  DECLARE_CLASS(UTestUserConfig, UObject, CLASS_Config, "TestPkg")

public:
  INT UserInt;

  UTestUserConfig() {}
  void StaticConstructor();
  static const TCHAR* StaticConfigName() { return "User"; }
};

// Configuration in a file of its own ("Other.ini").
class UTestOtherConfig : public UObject {
  DECLARE_CLASS(UTestOtherConfig, UObject, CLASS_Config, "TestPkg")

public:
  INT OtherInt;

  UTestOtherConfig() {}
  void StaticConstructor();
  static const TCHAR* StaticConfigName() { return "Other"; }
};

// Per-object configuration: each object reads the section of its name in the
// file of its outer's name.
class UTestPerObjectConfig : public UObject {
  DECLARE_CLASS(UTestPerObjectConfig, UObject, CLASS_Config | CLASS_PerObjectConfig, "TestPkg")

public:
  INT Level;
  FLOAT Volume;

  UTestPerObjectConfig() {}
  void StaticConstructor();
};

// Localized properties (one a fixed array) beside a plain one.
class UTestLocalized : public UObject {
  DECLARE_CLASS(UTestLocalized, UObject, CLASS_Localized, "TestPkg")

public:
  INT LocalizedInt;
  FLOAT LocalizedFloat[2];
  INT Plain;

  UTestLocalized() {}
  void StaticConstructor();
};

// Pooled objects of two classes; tests set PoolKeep and PoolLimit.
class UTestPooled : public UObject {
  DECLARE_CLASS(UTestPooled, UObject, CLASS_Poolable, "TestPkg")

public:
  INT Payload;

  UTestPooled() {}
};

class UTestPooledOther : public UObject {
  DECLARE_CLASS(UTestPooledOther, UObject, CLASS_Poolable, "TestPkg")

public:
  QWORD Payload[3];

  UTestPooledOther() {}
};

// A string member that its owner's constructor leaves alone: the value is
// copied in from the class defaults before the constructor runs, and the
// owner's property operations free it.
struct FTestConfigString {
  union {
    FString Value;
  };
  FTestConfigString() {}
  ~FTestConfigString() {}
};
static_assert(sizeof(FTestConfigString) == sizeof(FString) && alignof(FTestConfigString) == alignof(FString));

// Configuration arrays (one key repeated), a string, and a map, whose lines
// are neither read nor written.
class UTestConfigContainers : public UObject {
  DECLARE_CLASS(UTestConfigContainers, UObject, CLASS_Config, "TestPkg")

public:
  TArrayNoInit<FString> Items;
  TArrayNoInit<INT> Numbers;
  FTestConfigString Title;
  TMap<INT, INT> Table;
  INT After;

  UTestConfigContainers() {}
  void StaticConstructor();
};

// Native forms of the structs "TestLocInner" and "TestLocPos".
struct FTestLocInner {
  INT Z;  // localized
};
struct FTestLocPos {
  FLOAT X;  // localized
  FLOAT Y;  // not localized
  FTestLocInner Inner;
};

// Localized members inside structs (nested, and in a struct array of two),
// and a localized string.
class UTestLocalizedStruct : public UObject {
  DECLARE_CLASS(UTestLocalizedStruct, UObject, CLASS_Localized, "TestPkg")

public:
  FTestLocPos Pos;
  FTestLocPos Pair[2];
  FTestConfigString Caption;

  UTestLocalizedStruct() {}
  void StaticConstructor();
};
