// Property layout: Link agrees with the compiler's layout of native classes,
// bools pack into 32-bit words, relinking keeps the layout, link chains.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Tests/Support/TestNativePackage.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

UProperty* StructProp(UStruct* S, const TCHAR* Name) { return FindField<UProperty>(S, Name); }

TEST(Layout, EveryNativeTestClassMatchesWhatLinkComputes) {
  RegisterTestNativePackage();
  UTestLazyChild::StaticClass();
  UPackage* Package = FindObject<UPackage>(nullptr, "TestPkg");
  ASSERT_NE(Package, nullptr);
  INT Checked = 0;
  for (TObjectIterator<UClass> It; It; ++It) {
    if (It->GetOuter() != Package)
      continue;
    FString Error;
    EXPECT_TRUE(VerifyNativeLayout(*It, &Error)) << *Error;
    Checked++;
  }
  EXPECT_EQ(Checked, 11);
}

TEST(Layout, NativeOffsetsAreTheCompilersOffsets) {
  UClass* C = UTestObject::StaticClass();
  EXPECT_EQ(StructProp(C, "IntValue")->Offset, offsetof(UTestObject, IntValue));
  EXPECT_EQ(StructProp(C, "FloatValue")->Offset, offsetof(UTestObject, FloatValue));
  EXPECT_EQ(StructProp(C, "ByteValue")->Offset, offsetof(UTestObject, ByteValue));
  EXPECT_EQ(StructProp(C, "ShortValue")->Offset, offsetof(UTestObject, ShortValue));
  EXPECT_EQ(StructProp(C, "bFirst")->Offset, offsetof(UTestObject, BoolBits));
  EXPECT_EQ(((UBoolProperty*)StructProp(C, "bFirst"))->BitMask, 0x80000000u);
  EXPECT_EQ(((UBoolProperty*)StructProp(C, "bSecond"))->BitMask, 0x40000000u);
  // Element sizes come from relinking at registration.
  EXPECT_EQ(StructProp(C, "IntValue")->ElementSize, 4);
  EXPECT_EQ(StructProp(C, "ByteValue")->ElementSize, 1);
  EXPECT_EQ(StructProp(C, "ShortValue")->ElementSize, 2);
  EXPECT_EQ(StructProp(C, "bFirst")->ElementSize, 4);
}

TEST(Layout, DerivedClassStartsInItsBasesTailPadding) {
  UClass* Base = UTestTailBase::StaticClass();
  UClass* Derived = UTestTailDerived::StaticClass();
  // The base ends with a 4-byte member after an 8-aligned header: its size is
  // padded to 8, and the derived class's first member sits in that padding.
  EXPECT_EQ(sizeof(UTestTailBase) % 8, 0u);
  EXPECT_EQ(offsetof(UTestTailDerived, First), offsetof(UTestTailBase, Tail) + 4);
  EXPECT_LT(offsetof(UTestTailDerived, First), sizeof(UTestTailBase));
  EXPECT_EQ(Base->UnpaddedSize, (INT)(offsetof(UTestTailBase, Tail) + 4));

  FString Error;
  EXPECT_TRUE(VerifyNativeLayout(Derived, &Error)) << *Error;
  FArchive Ar;
  Derived->Link(Ar, 1);
  EXPECT_EQ(StructProp(Derived, "First")->Offset, offsetof(UTestTailDerived, First));
  EXPECT_EQ(StructProp(Derived, "Second")->Offset, offsetof(UTestTailDerived, Second));
  EXPECT_EQ(Derived->GetPropertiesSize(), (INT)sizeof(UTestTailDerived));

  // Bytes and shorts follow a base that ends in a byte.
  EXPECT_TRUE(VerifyNativeLayout(UTestByteDerived::StaticClass(), &Error)) << *Error;
  EXPECT_EQ(StructProp(UTestByteDerived::StaticClass(), "C")->Offset, offsetof(UTestByteDerived, C));
  EXPECT_EQ(offsetof(UTestByteDerived, C), offsetof(UTestByteBase, B) + 1);
}

TEST(Layout, ThirtyThreeBoolsUseTwoWords) {
  UClass* C = UTestManyBools::StaticClass();
  FArchive Ar;
  C->Link(Ar, 1);
  for (INT i = 0; i < 32; i++) {
    UBoolProperty* B = (UBoolProperty*)StructProp(C, *FString::Printf("Bool%i", i));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Offset, offsetof(UTestManyBools, BoolsA)) << i;
    EXPECT_EQ(B->BitMask, 0x80000000u >> i) << i;
  }
  UBoolProperty* Last = (UBoolProperty*)StructProp(C, "Bool32");
  EXPECT_EQ(Last->Offset, offsetof(UTestManyBools, BoolsB));
  EXPECT_EQ(Last->BitMask, 0x80000000u);
  EXPECT_EQ(C->GetPropertiesSize(), (INT)sizeof(UTestManyBools));

  // Setting one bool through its property touches only its bit.
  UTestManyBools* Obj = (UTestManyBools*)UObject::StaticConstructObject(C, UObject::GetTransientOuter(), "Bools", 0,
                                                                         nullptr, nullptr, nullptr);
  const TCHAR* Rest = ((UBoolProperty*)StructProp(C, "Bool31"))->ImportText("True", (BYTE*)Obj + offsetof(UTestManyBools, BoolsA), 0);
  EXPECT_NE(Rest, nullptr);
  EXPECT_EQ(Obj->BoolsA, 1u);
  EXPECT_EQ(Obj->BoolsB, 0u);
}

// Builds a struct of properties of the given kinds (in declaration order).
struct FScratch {
  UPackage* Package;
  UStruct* Struct;
  explicit FScratch(UStruct* InStruct) : Package(nullptr), Struct(InStruct) {}
  template <class T>
  T* Add(const TCHAR* Name) {
    T* P = new (Struct, FName(Name), RF_Public) T;
    // Script structs list children in declaration order: append.
    UField** Link = &Struct->FirstChild;
    while (*Link)
      Link = &(*Link)->Next;
    *Link = P;
    return P;
  }
};

TEST(Layout, BoolAfterIntStartsANewWord) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UStruct* S = new (P, "S") UStruct((UStruct*)nullptr);
  FScratch B(S);
  UBoolProperty* A1 = B.Add<UBoolProperty>("A1");
  UIntProperty* I = B.Add<UIntProperty>("I");
  UBoolProperty* A2 = B.Add<UBoolProperty>("A2");
  UBoolProperty* A3 = B.Add<UBoolProperty>("A3");
  FArchive Ar;
  S->Link(Ar, 1);
  EXPECT_EQ(A1->Offset, 0);
  EXPECT_EQ(A1->BitMask, 0x80000000u);
  EXPECT_EQ(I->Offset, 4);
  EXPECT_EQ(A2->Offset, 8);
  EXPECT_EQ(A2->BitMask, 0x80000000u);
  EXPECT_EQ(A3->Offset, 8);
  EXPECT_EQ(A3->BitMask, 0x40000000u);
  EXPECT_EQ(S->GetPropertiesSize(), 12);
}

TEST(Layout, BoolParametersOfAFunctionTakeAWordEach) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Owner = new (P, "Owner") UClass(UObject::StaticClass());
  UFunction* F = new (Owner, "Func") UFunction((UFunction*)nullptr);
  FScratch B(F);
  UBoolProperty* A = B.Add<UBoolProperty>("A");
  UBoolProperty* C = B.Add<UBoolProperty>("C");
  A->PropertyFlags |= CPF_Parm;
  C->PropertyFlags |= CPF_Parm | CPF_ReturnParm;
  FArchive Ar;
  F->Link(Ar, 1);
  EXPECT_EQ(A->Offset, 0);
  EXPECT_EQ(C->Offset, 4);
  EXPECT_EQ(C->BitMask, 0x80000000u);
  F->ComputeParms();
  EXPECT_EQ(F->ParmCount, 2);
  EXPECT_EQ(F->ParmsSize, 8);
  EXPECT_EQ(F->ReturnValueOffset, 4);
}

TEST(Layout, StructLayoutEdgeCases) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  // No parent, no properties: size 0.
  UStruct* Empty = new (P, "Empty") UStruct((UStruct*)nullptr);
  FArchive Ar;
  Empty->Link(Ar, 1);
  EXPECT_EQ(Empty->GetPropertiesSize(), 0);
  EXPECT_EQ(Empty->PropertyLink, nullptr);

  // A parent ending in a byte: an int starts at the next multiple of 4, a
  // byte right after the parent's last byte.
  UStruct* Parent = new (P, "Parent") UStruct((UStruct*)nullptr);
  FScratch(Parent).Add<UByteProperty>("B");
  Parent->Link(Ar, 1);
  EXPECT_EQ(Parent->UnpaddedSize, 1);
  UStruct* Child = new (P, "Child") UStruct(Parent);
  UIntProperty* I = FScratch(Child).Add<UIntProperty>("I");
  Child->Link(Ar, 1);
  EXPECT_EQ(I->Offset, 4);
  EXPECT_EQ(Child->GetPropertiesSize(), 8);

  // Plain properties only: no construction or reference chain.
  EXPECT_EQ(Child->ConstructorLink, nullptr);
  EXPECT_EQ(Child->ReferenceLink, nullptr);
  EXPECT_EQ(Child->PropertyLink, I);
  // Property iteration covers the parent too.
  INT Count = 0;
  for (PropertyLinkIterator It(Child); It; ++It)
    Count++;
  EXPECT_EQ(Count, 2);
}

TEST(Layout, RelinkKeepsOffsetsAndBits) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UStruct* Parent = new (P, "Parent") UStruct((UStruct*)nullptr);
  FScratch(Parent).Add<UIntProperty>("I");
  FArchive Ar;
  Parent->Link(Ar, 1);
  UStruct* Child = new (P, "Child") UStruct(Parent);
  FScratch B(Child);
  UIntProperty* J = B.Add<UIntProperty>("J");
  UBoolProperty* X = B.Add<UBoolProperty>("X");
  UBoolProperty* Y = B.Add<UBoolProperty>("Y");
  Child->Link(Ar, 1);
  const _WORD JOffset = J->Offset, YOffset = Y->Offset;
  const DWORD YMask = Y->BitMask;
  // The parent grows; a relink keeps the child's layout.
  FScratch(Parent).Add<UIntProperty>("K");
  Parent->Link(Ar, 1);
  Child->Link(Ar, 0);
  EXPECT_EQ(J->Offset, JOffset);
  EXPECT_EQ(Y->Offset, YOffset);
  EXPECT_EQ(Y->BitMask, YMask);
  EXPECT_EQ(X->BitMask, 0x80000000u);
}

TEST(Layout, StateFunctionHash) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Owner = new (P, "Owner") UClass(UObject::StaticClass());
  FArchive Ar;
  // A state whose parent has no hash and which declares no functions.
  UState* Bare = new (Owner, "Bare") UState((UState*)nullptr);
  Bare->Link(Ar, 1);
  EXPECT_EQ(Bare->FunctionHash, nullptr);

  // Two functions whose name indices differ by 16 share a bucket; the later
  // one is found first.
  UState* S = new (Owner, "S") UState((UState*)nullptr);
  FName First("HashProbeFirst");
  FName Second;
  for (INT i = 0; i < 64; i++) {
    Second = FName(*FString::Printf("HashProbeSecond%iX", i));
    if ((Second.GetIndex() & 15) == (First.GetIndex() & 15))
      break;
  }
  ASSERT_EQ(Second.GetIndex() & 15, First.GetIndex() & 15);
  UFunction* F1 = new (S, First) UFunction((UFunction*)nullptr);
  UFunction* F2 = new (S, Second) UFunction((UFunction*)nullptr);
  F1->Next = F2;
  S->FirstChild = F1;
  S->Link(Ar, 1);
  ASSERT_NE(S->FunctionHash, nullptr);
  EXPECT_EQ(S->FunctionHash[First.GetIndex() & 15], F2);
  EXPECT_EQ(F2->HashNext, F1);
}

}  // namespace

namespace {

TEST(Layout, ConstructionRunsFollowParentsButNotIntoAFunctionsParent) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  FArchive Ar;
  UStruct* Parent = new (P, "Parent") UStruct((UStruct*)nullptr);
  UIntProperty* ParentPlain = FScratch(Parent).Add<UIntProperty>("ParentPlain");
  UIntProperty* ParentCtor = FScratch(Parent).Add<UIntProperty>("ParentCtor");
  ParentCtor->PropertyFlags |= CPF_NeedCtorLink;
  Parent->Link(Ar, 1);
  // Plain properties first, then those that need construction.
  EXPECT_EQ(Parent->PropertyLink, ParentPlain);
  EXPECT_EQ(ParentPlain->LinkNext, ParentCtor);
  EXPECT_EQ(Parent->ConstructorLink, ParentCtor);

  UStruct* Child = new (P, "Child") UStruct(Parent);
  FScratch B(Child);
  UIntProperty* ChildCtor = B.Add<UIntProperty>("ChildCtor");
  UIntProperty* ChildPlain = B.Add<UIntProperty>("ChildPlain");
  ChildCtor->PropertyFlags |= CPF_NeedCtorLink;
  Child->Link(Ar, 1);
  EXPECT_EQ(Child->PropertyLink, ChildPlain);
  EXPECT_EQ(ChildPlain->LinkNext, ChildCtor);
  std::vector<UProperty*> Seen;
  for (ConstructorLinkIterator It(Child); It; ++It)
    Seen.push_back(*It);
  EXPECT_EQ(Seen, (std::vector<UProperty*>{ChildCtor, ParentCtor}));

  // A function's run ends with its own properties.
  UClass* Owner = new (P, "Owner") UClass(UObject::StaticClass());
  UFunction* Super = new (Owner, "SuperFunc") UFunction((UFunction*)nullptr);
  UIntProperty* SuperCtor = FScratch(Super).Add<UIntProperty>("SuperCtor");
  SuperCtor->PropertyFlags |= CPF_NeedCtorLink;
  Super->Link(Ar, 1);
  UFunction* Func = new (Owner, "Func") UFunction(Super);
  UIntProperty* Own = FScratch(Func).Add<UIntProperty>("Own");
  Own->PropertyFlags |= CPF_NeedCtorLink;
  Func->Link(Ar, 1);
  Seen.clear();
  for (ConstructorLinkIterator It(Func); It; ++It)
    Seen.push_back(*It);
  EXPECT_EQ(Seen, (std::vector<UProperty*>{Own}));
  // Functions do not inherit their parent's block.
  EXPECT_EQ(Own->Offset, 0);
}

// A class's answer to "does its construction walk find anything" is kept
// between links and follows a later link of any struct, its parent's too.
TEST(Layout, ConstructorWalkMarkFollowsEveryLink) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  FArchive Ar;
  UClass* Parent = new (P, "MarkParent") UClass(UObject::StaticClass());
  UIntProperty* ParentInt = FScratch(Parent).Add<UIntProperty>("ParentInt");
  Parent->Link(Ar, 1);
  UClass* Child = new (P, "MarkChild") UClass(Parent);
  FScratch(Child).Add<UIntProperty>("ChildInt");
  Child->Link(Ar, 1);
  EXPECT_FALSE(Child->HasConstructorLinks());
  EXPECT_FALSE(Child->HasConstructorLinks());  // from the mark
  EXPECT_FALSE(Parent->HasConstructorLinks());

  // Only the parent relinks: the child's walk now finds the parent's property.
  ParentInt->PropertyFlags |= CPF_NeedCtorLink;
  Parent->Link(Ar, 0);
  EXPECT_TRUE(Child->HasConstructorLinks());
  EXPECT_TRUE(Child->HasConstructorLinks());
  EXPECT_TRUE(Parent->HasConstructorLinks());

  ParentInt->PropertyFlags &= ~CPF_NeedCtorLink;
  Parent->Link(Ar, 0);
  EXPECT_FALSE(Child->HasConstructorLinks());
}

}  // namespace
