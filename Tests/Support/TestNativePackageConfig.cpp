/*
 * Describes the configuration, localisation and pool test classes to the object system, in two
 * parallel forms. The layout tables list the members with their flags, and the static constructors
 * create matching property objects on the class at run time. A member added, renamed or given
 * other flags has to change in both places. Each static constructor works on the class's default
 * object, so its plain assignments set class defaults, the values that stand where no
 * configuration or localisation replaces them. The pooled classes have no property objects, only a
 * native payload in their tables.
 */
#include "Tests/Support/TestNativePackageConfig.h"

#include <cstddef>

#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UTestConfigBase)
IMPLEMENT_CLASS(UTestConfigChild)
IMPLEMENT_CLASS(UTestConfigSibling)
IMPLEMENT_CLASS(UTestUserConfig)
IMPLEMENT_CLASS(UTestOtherConfig)
IMPLEMENT_CLASS(UTestPerObjectConfig)
IMPLEMENT_CLASS(UTestLocalized)
IMPLEMENT_CLASS(UTestPooled)
IMPLEMENT_CLASS(UTestPooledOther)
IMPLEMENT_CLASS(UTestConfigContainers)
IMPLEMENT_CLASS(UTestLocalizedStruct)

// Script layout tables.

SCRIPT_TYPE_AS(FTestConfigString, FString)

BEGIN_SCRIPT_LAYOUT(UTestConfigBase)
  SCRIPT_PROPERTY(BaseInt, CPF_Config)
  SCRIPT_PROPERTY(Shared, CPF_Config)
  SCRIPT_PROPERTY(GlobalValue, CPF_Config | CPF_GlobalConfig)
  SCRIPT_PROPERTY(Speed, CPF_Config)
  SCRIPT_PROPERTY(Single, CPF_Config)
  SCRIPT_PROPERTY(NotConfig, CPF_Edit)
  SCRIPT_BOOL(ConfigBits, bEnabled, ThisClass::bEnabled, CPF_Config)
END_SCRIPT_LAYOUT(UTestConfigBase)

BEGIN_SCRIPT_LAYOUT(UTestConfigChild)
  SCRIPT_PROPERTY(ChildInt, CPF_Config)
END_SCRIPT_LAYOUT(UTestConfigChild)

BEGIN_SCRIPT_LAYOUT(UTestConfigSibling)
  SCRIPT_PROPERTY(SiblingInt, CPF_Config)
END_SCRIPT_LAYOUT(UTestConfigSibling)

BEGIN_SCRIPT_LAYOUT(UTestUserConfig)
  SCRIPT_PROPERTY(UserInt, CPF_Config)
END_SCRIPT_LAYOUT(UTestUserConfig)

BEGIN_SCRIPT_LAYOUT(UTestOtherConfig)
  SCRIPT_PROPERTY(OtherInt, CPF_Config)
END_SCRIPT_LAYOUT(UTestOtherConfig)

BEGIN_SCRIPT_LAYOUT(UTestPerObjectConfig)
  SCRIPT_PROPERTY(Level, CPF_Config)
  SCRIPT_PROPERTY(Volume, CPF_Config)
END_SCRIPT_LAYOUT(UTestPerObjectConfig)

BEGIN_SCRIPT_LAYOUT(UTestLocalized)
  SCRIPT_PROPERTY(LocalizedInt, CPF_Localized)
  SCRIPT_PROPERTY(LocalizedFloat, CPF_Localized)
  SCRIPT_PROPERTY(Plain, CPF_Edit)
END_SCRIPT_LAYOUT(UTestLocalized)

// Pooled objects carry native payloads only.
BEGIN_SCRIPT_LAYOUT(UTestPooled)
  SCRIPT_NATIVE(Payload)
END_SCRIPT_LAYOUT(UTestPooled)

BEGIN_SCRIPT_LAYOUT(UTestPooledOther)
  SCRIPT_NATIVE(Payload)
END_SCRIPT_LAYOUT(UTestPooledOther)

BEGIN_SCRIPT_LAYOUT(UTestConfigContainers)
  SCRIPT_PROPERTY(Items, CPF_Config)
  SCRIPT_PROPERTY(Numbers, CPF_Config)
  SCRIPT_PROPERTY(Title, CPF_Config)
  SCRIPT_PROPERTY(Table, CPF_Config)
  SCRIPT_PROPERTY(After, CPF_Config)
END_SCRIPT_LAYOUT(UTestConfigContainers)

BEGIN_SCRIPT_STRUCT(FTestLocInner, "TestLocInner")
  SCRIPT_PROPERTY(Z, CPF_Localized)
END_SCRIPT_STRUCT(FTestLocInner)

BEGIN_SCRIPT_STRUCT(FTestLocPos, "TestLocPos")
  SCRIPT_PROPERTY(X, CPF_Localized)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Inner, 0)
END_SCRIPT_STRUCT(FTestLocPos)

BEGIN_SCRIPT_LAYOUT(UTestLocalizedStruct)
  SCRIPT_PROPERTY(Pos, 0)
  SCRIPT_PROPERTY(Pair, 0)
  SCRIPT_PROPERTY(Caption, CPF_Localized)
END_SCRIPT_LAYOUT(UTestLocalizedStruct)

// Properties are declared last to first (each goes to the head of the child
// list).

void UTestConfigBase::StaticConstructor() {
  UClass* TheClass = GetClass();
  // A bool needs its mask as well as its offset, because ConfigBits is a whole DWORD and bEnabled
  // names just the bit 0x80000000 in it.
  new (TheClass, "bEnabled", RF_Public) UBoolProperty(CPP_PROPERTY(ConfigBits), bEnabled, "Test", CPF_Config);
  new (TheClass, "NotConfig", RF_Public) UIntProperty(CPP_PROPERTY(NotConfig), "Test", CPF_Edit);
  UProperty* SingleProp = new (TheClass, "Single", RF_Public) UIntProperty(CPP_PROPERTY(Single), "Test", CPF_Config);
  SingleProp->ArrayCount = 1;
  UProperty* SpeedProp = new (TheClass, "Speed", RF_Public) UIntProperty(CPP_PROPERTY(Speed), "Test", CPF_Config);
  // The property constructor takes no element count, so it is set afterwards. It must match the
  // member's declared size: with 2, the property covers Speed[0] and Speed[1], 8 bytes in all.
  SpeedProp->ArrayCount = 2;
  // The global flag is added to CPF_Config and does not replace it, here as in the layout table.
  new (TheClass, "GlobalValue", RF_Public)
      UIntProperty(CPP_PROPERTY(GlobalValue), "Test", CPF_Config | CPF_GlobalConfig);
  new (TheClass, "Shared", RF_Public) UFloatProperty(CPP_PROPERTY(Shared), "Test", CPF_Config);
  new (TheClass, "BaseInt", RF_Public) UIntProperty(CPP_PROPERTY(BaseInt), "Test", CPF_Config);
  BaseInt = 1;
  Shared = 0.5f;
  GlobalValue = 2;
  // Each element has a default of its own, so if only Speed[1] is configured, Speed[0] still shows
  // 10 and a mix-up of elements is visible.
  Speed[0] = 10;
  Speed[1] = 20;
  Single[0] = 30;
  NotConfig = 40;
  // Clears the whole word, so bEnabled is false by default.
  ConfigBits = 0;
}

// Declares only the member this class adds. The inherited properties belong to UTestConfigBase,
// whose static constructor is not called from here.
void UTestConfigChild::StaticConstructor() {
  new (GetClass(), "ChildInt", RF_Public) UIntProperty(CPP_PROPERTY(ChildInt), "Test", CPF_Config);
  ChildInt = 100;
}

void UTestConfigSibling::StaticConstructor() {
  new (GetClass(), "SiblingInt", RF_Public) UIntProperty(CPP_PROPERTY(SiblingInt), "Test", CPF_Config);
  SiblingInt = 200;
}

// Nothing here names the ini file; that comes from the class's StaticConfigName, which returns
// "User".
void UTestUserConfig::StaticConstructor() {
  new (GetClass(), "UserInt", RF_Public) UIntProperty(CPP_PROPERTY(UserInt), "Test", CPF_Config);
  UserInt = 1;
}

void UTestOtherConfig::StaticConstructor() {
  new (GetClass(), "OtherInt", RF_Public) UIntProperty(CPP_PROPERTY(OtherInt), "Test", CPF_Config);
  OtherInt = 1;
}

void UTestPerObjectConfig::StaticConstructor() {
  UClass* TheClass = GetClass();
  // Volume is declared before Level, so that the child list reads Level, Volume, the order of the
  // members.
  new (TheClass, "Volume", RF_Public) UFloatProperty(CPP_PROPERTY(Volume), "Test", CPF_Config);
  new (TheClass, "Level", RF_Public) UIntProperty(CPP_PROPERTY(Level), "Test", CPF_Config);
  Level = 1;
  Volume = 1.0f;
}

void UTestLocalized::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "Plain", RF_Public) UIntProperty(CPP_PROPERTY(Plain), "Test", CPF_Edit);
  UProperty* FloatProp =
      new (TheClass, "LocalizedFloat", RF_Public) UFloatProperty(CPP_PROPERTY(LocalizedFloat), "Test", CPF_Localized);
  // Makes the one property cover both floats, whose defaults 0.25 and 0.75 are set below.
  FloatProp->ArrayCount = 2;
  new (TheClass, "LocalizedInt", RF_Public) UIntProperty(CPP_PROPERTY(LocalizedInt), "Test", CPF_Localized);
  LocalizedInt = 1;
  LocalizedFloat[0] = 0.25f;
  LocalizedFloat[1] = 0.75f;
  Plain = 5;
}

void UTestConfigContainers::StaticConstructor() {
  UClass* TheClass = GetClass();
  // The declarations run After, Table, Title, Numbers, Items, so the finished list starts with
  // Items and ends with After.
  new (TheClass, "After", RF_Public) UIntProperty(CPP_PROPERTY(After), "Test", CPF_Config);
  UMapProperty* Map = new (TheClass, "Table", RF_Public) UMapProperty(CPP_PROPERTY(Table), "Test", CPF_Config);
  // The key and value properties have the map property as their outer, not the class, so they do
  // not become members of the class. Both must also be stored in the map's Key and Value fields by
  // hand.
  Map->Key = new (Map, "Key", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);
  Map->Value = new (Map, "Value", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);
  new (TheClass, "Title", RF_Public) UStrProperty(CPP_PROPERTY(Title), "Test", CPF_Config);
  UArrayProperty* NumbersProp =
      new (TheClass, "Numbers", RF_Public) UArrayProperty(CPP_PROPERTY(Numbers), "Test", CPF_Config);
  // The element property is tied to its array through its outer alone; no field is assigned as for
  // the map. Its offset is 0 because it describes an element and not a place in the object.
  new (NumbersProp, "Numbers", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Config);
  UArrayProperty* ItemsProp = new (TheClass, "Items", RF_Public) UArrayProperty(CPP_PROPERTY(Items), "Test", CPF_Config);
  new (ItemsProp, "Items", RF_Public) UStrProperty(EC_CppProperty, 0, "Test", CPF_Config);
  // The default object starts zeroed: empty arrays and strings.
  Items.AddItem(FString("Default"));
  // Value sits in a union whose constructor does nothing, so no FString was ever constructed here.
  // The assignment relies on the zeroed memory already being a valid empty string.
  Title.Value = "Untitled";
  After = 1;
}

// Builds the struct types from the inside out: TestLocInner, then TestLocPos, which contains it,
// then the class's own properties, which use TestLocPos. Each struct has to exist before a
// property can name it.
void UTestLocalizedStruct::StaticConstructor() {
  UClass* TheClass = GetClass();
  FArchive Ar;
  UStruct* InnerStruct = new (TheClass, "TestLocInner", RF_Public) UStruct((UStruct*)nullptr);
  // Offsets inside a struct are measured from the struct's start with offsetof, since CPP_PROPERTY
  // measures from the start of the class.
  new (InnerStruct, "Z", RF_Public) UIntProperty(EC_CppProperty, offsetof(FTestLocInner, Z), "Test", CPF_Localized);
  // Linked once its only property is in place and before TestLocPos uses it, so that the outer
  // struct is laid out around a finished inner one.
  InnerStruct->Link(Ar, 1);
  UStruct* PosStruct = new (TheClass, "TestLocPos", RF_Public) UStruct((UStruct*)nullptr);
  // The struct property itself has no flags; only Z inside it is marked localized. Code that looks
  // for localized values must therefore go down into structs whose own property is unmarked.
  new (PosStruct, "Inner", RF_Public)
      UStructProperty(EC_CppProperty, offsetof(FTestLocPos, Inner), "Test", 0, InnerStruct);
  new (PosStruct, "Y", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FTestLocPos, Y), "Test", CPF_Edit);
  new (PosStruct, "X", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FTestLocPos, X), "Test", CPF_Localized);
  PosStruct->Link(Ar, 1);

  new (TheClass, "Caption", RF_Public) UStrProperty(CPP_PROPERTY(Caption), "Test", CPF_Localized);
  UProperty* PairProp = new (TheClass, "Pair", RF_Public) UStructProperty(CPP_PROPERTY(Pair), "Test", 0, PosStruct);
  // Pair shares PosStruct with Pos, and the count of 2 makes it an array of two whole structs.
  PairProp->ArrayCount = 2;
  new (TheClass, "Pos", RF_Public) UStructProperty(CPP_PROPERTY(Pos), "Test", 0, PosStruct);
  // Only Pos gets defaults. Pair is not assigned, so both of its elements stay zero.
  Pos.X = 0.5f;
  Pos.Y = 0.5f;
  Pos.Inner.Z = 1;
  Caption.Value = "Caption";
}
