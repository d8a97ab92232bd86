#include "TestNativePackageConfig.h"

IMPLEMENT_CLASS(UTestConfigBase)
IMPLEMENT_CLASS(UTestConfigChild)
IMPLEMENT_CLASS(UTestConfigSibling)
IMPLEMENT_CLASS(UTestUserConfig)
IMPLEMENT_CLASS(UTestOtherConfig)
IMPLEMENT_CLASS(UTestPerObjectConfig)
IMPLEMENT_CLASS(UTestLocalized)
IMPLEMENT_CLASS(UTestPooled)
IMPLEMENT_CLASS(UTestPooledOther)

// Properties are declared last to first (each goes to the head of the child
// list).

void UTestConfigBase::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "bEnabled", RF_Public) UBoolProperty(CPP_PROPERTY(ConfigBits), bEnabled, "Test", CPF_Config);
  new (TheClass, "NotConfig", RF_Public) UIntProperty(CPP_PROPERTY(NotConfig), "Test", CPF_Edit);
  UProperty* SingleProp = new (TheClass, "Single", RF_Public) UIntProperty(CPP_PROPERTY(Single), "Test", CPF_Config);
  SingleProp->ArrayCount = 1;
  UProperty* SpeedProp = new (TheClass, "Speed", RF_Public) UIntProperty(CPP_PROPERTY(Speed), "Test", CPF_Config);
  SpeedProp->ArrayCount = 2;
  new (TheClass, "GlobalValue", RF_Public)
      UIntProperty(CPP_PROPERTY(GlobalValue), "Test", CPF_Config | CPF_GlobalConfig);
  new (TheClass, "Shared", RF_Public) UFloatProperty(CPP_PROPERTY(Shared), "Test", CPF_Config);
  new (TheClass, "BaseInt", RF_Public) UIntProperty(CPP_PROPERTY(BaseInt), "Test", CPF_Config);
  BaseInt = 1;
  Shared = 0.5f;
  GlobalValue = 2;
  Speed[0] = 10;
  Speed[1] = 20;
  Single[0] = 30;
  NotConfig = 40;
  ConfigBits = 0;
}

void UTestConfigChild::StaticConstructor() {
  new (GetClass(), "ChildInt", RF_Public) UIntProperty(CPP_PROPERTY(ChildInt), "Test", CPF_Config);
  ChildInt = 100;
}

void UTestConfigSibling::StaticConstructor() {
  new (GetClass(), "SiblingInt", RF_Public) UIntProperty(CPP_PROPERTY(SiblingInt), "Test", CPF_Config);
  SiblingInt = 200;
}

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
  FloatProp->ArrayCount = 2;
  new (TheClass, "LocalizedInt", RF_Public) UIntProperty(CPP_PROPERTY(LocalizedInt), "Test", CPF_Localized);
  LocalizedInt = 1;
  LocalizedFloat[0] = 0.25f;
  LocalizedFloat[1] = 0.75f;
  Plain = 5;
}
