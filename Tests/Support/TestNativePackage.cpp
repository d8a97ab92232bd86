#include "TestNativePackage.h"

IMPLEMENT_CLASS(UTestObject)
IMPLEMENT_CLASS(UTestTailBase)
IMPLEMENT_CLASS(UTestTailDerived)
IMPLEMENT_CLASS(UTestByteBase)
IMPLEMENT_CLASS(UTestByteDerived)
IMPLEMENT_CLASS(UTestManyBools)
IMPLEMENT_CLASS(UTestLazyBase)
IMPLEMENT_CLASS(UTestLazyChild)
IMPLEMENT_CLASS(UTestWithin)
IMPLEMENT_CLASS(UTestAbstract)
IMPLEMENT_CLASS(UTestTransient)

// Properties are declared last to first: each adds itself at the head of the
// class's child list, which then reads in declaration order.

void UTestObject::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "bSecond", RF_Public) UBoolProperty(CPP_PROPERTY(BoolBits), bSecond, "Test", CPF_Edit);
  new (TheClass, "bFirst", RF_Public) UBoolProperty(CPP_PROPERTY(BoolBits), bFirst, "Test", CPF_Edit);
  new (TheClass, "ShortValue", RF_Public) UShortProperty(CPP_PROPERTY(ShortValue), "Test", CPF_Edit);
  new (TheClass, "ByteValue", RF_Public) UByteProperty(CPP_PROPERTY(ByteValue), "Test", CPF_Edit);
  new (TheClass, "FloatValue", RF_Public) UFloatProperty(CPP_PROPERTY(FloatValue), "Test", CPF_Edit);
  new (TheClass, "IntValue", RF_Public) UIntProperty(CPP_PROPERTY(IntValue), "Test", CPF_Edit);
  IntValue = 7;
  FloatValue = 2.5f;
  ByteValue = 3;
  ShortValue = -4;
  BoolBits = bSecond;
}

void UTestTailBase::StaticConstructor() {
  new (GetClass(), "Tail", RF_Public) UIntProperty(CPP_PROPERTY(Tail), "Test", CPF_Edit);
  Tail = 11;
}

void UTestTailDerived::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "Second", RF_Public) UFloatProperty(CPP_PROPERTY(Second), "Test", CPF_Edit);
  new (TheClass, "First", RF_Public) UIntProperty(CPP_PROPERTY(First), "Test", CPF_Edit);
  First = 12;
}

void UTestByteBase::StaticConstructor() {
  new (GetClass(), "B", RF_Public) UByteProperty(CPP_PROPERTY(B), "Test", CPF_Edit);
}

void UTestByteDerived::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "bOnly", RF_Public) UBoolProperty(CPP_PROPERTY(Flags), bOnly, "Test", CPF_Edit);
  new (TheClass, "S", RF_Public) UShortProperty(CPP_PROPERTY(S), "Test", CPF_Edit);
  new (TheClass, "C", RF_Public) UByteProperty(CPP_PROPERTY(C), "Test", CPF_Edit);
}

void UTestManyBools::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "Bool32", RF_Public) UBoolProperty(CPP_PROPERTY(BoolsB), 0x80000000u, "Test", CPF_Edit);
  for (INT i = 31; i >= 0; i--) {
    const FString Name = FString::Printf("Bool%i", i);
    new (TheClass, FName(*Name), RF_Public) UBoolProperty(CPP_PROPERTY(BoolsA), 0x80000000u >> i, "Test", CPF_Edit);
  }
}

void UTestLazyBase::StaticConstructor() {
  new (GetClass(), "BaseValue", RF_Public) UIntProperty(CPP_PROPERTY(BaseValue), "Test", CPF_Edit);
  BaseValue = 5;
}

void UTestLazyChild::StaticConstructor() {
  new (GetClass(), "ChildValue", RF_Public) UIntProperty(CPP_PROPERTY(ChildValue), "Test", CPF_Edit);
}

void RegisterTestNativePackage() {
  UTestObject::StaticClass();
  UTestTailBase::StaticClass();
  UTestTailDerived::StaticClass();
  UTestByteBase::StaticClass();
  UTestByteDerived::StaticClass();
  UTestManyBools::StaticClass();
  UTestWithin::StaticClass();
  UTestAbstract::StaticClass();
  UTestTransient::StaticClass();
}
