/*
 * Builds the property metadata of the native test classes in code, and moves names and objects
 * through memory archives as table indices. Each static constructor creates properties whose
 * offsets point at the C++ members, then writes default values into the object it runs on. The two
 * struct globals are filled by UTestPropertyObject's static constructor, so their accessors call
 * StaticClass before reading them. The writer adds unknown names and objects to the shared tables
 * while saving, and the reader only looks them up, so writing has to come first.
 */
#include "Tests/Support/TestNativePackageProperties.h"

#include <cstddef>

#include "Core/Foundation/CompactIndex.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Tests/Support/TestNativePackage.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CLASS(UTestPropertyObject)
IMPLEMENT_CLASS(UTestPropertyChild)
IMPLEMENT_CLASS(UTestPendingKill)
IMPLEMENT_CLASS(UTestInstancing)

// Script layout tables.

SCRIPT_TYPE_AS(FTestStringNoInit, FString)

BEGIN_SCRIPT_STRUCT(FTestPoint, "TestPoint")
  SCRIPT_PROPERTY(X, CPF_Edit)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Label, CPF_Edit)
  SCRIPT_PROPERTY(Ref, CPF_Edit)
END_SCRIPT_STRUCT(FTestPoint)

BEGIN_SCRIPT_LAYOUT(UTestPropertyObject)
  SCRIPT_PROPERTY(IntValue, CPF_Edit)
  SCRIPT_PROPERTY(FloatValue, CPF_Edit)
  SCRIPT_PROPERTY(ByteValue, CPF_Edit)
  SCRIPT_PROPERTY(ShortValue, CPF_Edit)
  SCRIPT_BOOL(BoolBits, bFlag, ThisClass::bFlag, CPF_Edit)
  SCRIPT_BOOL(BoolBits, bOther, ThisClass::bOther, CPF_Edit)
  SCRIPT_PROPERTY(ObjectRef, CPF_Edit)
  SCRIPT_CLASS(ClassRef, UTestObject, CPF_Edit)
  SCRIPT_PROPERTY(TypedRef, CPF_Edit)
  SCRIPT_PROPERTY(NameValue, CPF_Edit)
  SCRIPT_PROPERTY(StrValue, CPF_Edit)
  SCRIPT_PROPERTY_NAMED(OnTestDelegate, "__OnTest__Delegate", CPF_Edit)
  SCRIPT_PROPERTY(IntArray, CPF_Edit)
  SCRIPT_PROPERTY(StrArray, CPF_Edit)
  SCRIPT_PROPERTY(ObjectArray, CPF_Edit)
  SCRIPT_PROPERTY(PointArray, CPF_Edit)
  SCRIPT_FIXED_ARRAY(FixedInts, CPF_Edit)
  SCRIPT_PROPERTY(MapValue, CPF_Edit)
  SCRIPT_PROPERTY(Point, CPF_Edit)
  SCRIPT_PROPERTY(Location, CPF_Edit)
  SCRIPT_PROPERTY(StaticInts, CPF_Edit)
  SCRIPT_PROPERTY(TransientInt, CPF_Edit | CPF_Transient)
  SCRIPT_PROPERTY(NativeInt, CPF_Edit | CPF_Native)
END_SCRIPT_LAYOUT(UTestPropertyObject)

BEGIN_SCRIPT_LAYOUT(UTestPropertyChild)
  SCRIPT_PROPERTY(ChildValue, CPF_Edit)
END_SCRIPT_LAYOUT(UTestPropertyChild)

BEGIN_SCRIPT_LAYOUT(UTestPendingKill)
  SCRIPT_NATIVE(ModifyCount)
END_SCRIPT_LAYOUT(UTestPendingKill)

BEGIN_SCRIPT_LAYOUT(UTestInstancing)
  SCRIPT_PROPERTY(Instanced, CPF_Edit | CPF_EditInline | CPF_ExportObject)
END_SCRIPT_LAYOUT(UTestInstancing)

namespace {

// Appends a field to the end of a struct's child list (script order).
void AppendChild(UStruct* Struct, UField* Field) {
  // Link holds the address of the pointer to overwrite, so an empty list and a filled one take the
  // same path. Field->Next is left alone: a field that already had a successor would bring it into
  // the list.
  UField** Link = &Struct->FirstChild;
  while (*Link)
    Link = &(*Link)->Next;
  *Link = Field;
}

// A function of the class with parameters of the given kinds (in order);
// parameters whose kind is prefixed with '&' are output parameters.
UFunction* MakeFunction(UClass* Class, const TCHAR* Name, std::initializer_list<const TCHAR*> Parms) {
  // The function starts without parameters. They are appended one by one, so the order of Parms
  // becomes the order of the signature.
  UFunction* F = new (Class, Name, RF_Public) UFunction((UFunction*)nullptr);
  INT Index = 0;
  for (const TCHAR* Kind : Parms) {
    // For "&string" Out is 1 and K becomes "string"; for "int" Out is 0 and K is the kind itself.
    const UBOOL Out = Kind[0] == '&';
    const TCHAR* K = Out ? Kind + 1 : Kind;
    // Names run P0, P1 and so on by position, which keeps them distinct within one function.
    const FName ParmName(*FString::Printf("P%i", Index++));
    const DWORD Flags = CPF_Parm | (Out ? (DWORD)CPF_OutParm : 0u);
    UProperty* P;
    // Kinds are compared without regard to case, and whatever is neither int nor float becomes a
    // string parameter.
    if (appStricmp(K, "int") == 0)
      P = new (F, ParmName, RF_Public) UIntProperty;
    else if (appStricmp(K, "float") == 0)
      P = new (F, ParmName, RF_Public) UFloatProperty;
    else
      P = new (F, ParmName, RF_Public) UStrProperty;
    // The cast keeps the low 16 bits, so only flags that fit in a _WORD can be passed this way.
    P->PropertyFlags = (_WORD)Flags;
    AppendChild(F, P);
  }
  FArchive Ar;
  // Linking and computing the parameters wait until the loop has attached the whole list, because
  // both describe the finished signature.
  F->Link(Ar, 1);
  F->ComputeParms();
  // Functions go in front of the class's child list; the native properties
  // declared afterwards go in front of them.
  F->Next = Class->FirstChild;
  Class->FirstChild = F;
  return F;
}

// Null until UTestPropertyObject's static constructor has run; the struct and array properties
// there use the same pointers as their element types.
UStruct* GPointStruct = nullptr;
UStruct* GVectorStruct = nullptr;

}  // namespace

UStruct* UTestPropertyObject::PointStruct() {
  StaticClass();
  return GPointStruct;
}

UStruct* UTestPropertyObject::VectorStruct() {
  StaticClass();
  return GVectorStruct;
}

// Properties are declared last to first: each goes to the head of the child
// list, which then reads in declaration order.
void UTestPropertyObject::StaticConstructor() {
  UClass* TheClass = GetClass();
  FArchive Ar;

  // Delegate signatures: OnTest is the declared one; GoodHandler matches it,
  // the others do not.
  MakeFunction(TheClass, "OnTest", {"int", "&string"});
  MakeFunction(TheClass, "GoodHandler", {"int", "&string"});
  // Each of the next three departs from OnTest in one respect: KindHandler takes a float first,
  // OutHandler's string is not an output, and CountHandler lacks the second parameter.
  MakeFunction(TheClass, "KindHandler", {"float", "&string"});
  MakeFunction(TheClass, "OutHandler", {"int", "string"});
  MakeFunction(TheClass, "CountHandler", {"int"});
  // The delegate property further down takes this function as its signature, so OnTest has to
  // exist before that property is created.
  UFunction* OnTest = FindField<UFunction>(TheClass, "OnTest");

  // struct TestPoint { float X, Y; string Label; object Ref; }
  GPointStruct = new (TheClass, "TestPoint", RF_Public) UStruct((UStruct*)nullptr);
  // The members are also created last to first, so the struct's list reads X, Y, Label, Ref.
  // Offsets come from the C++ struct, which ties the script view to its native layout.
  new (GPointStruct, "Ref", RF_Public)
      UObjectProperty(EC_CppProperty, offsetof(FTestPoint, Ref), "Test", CPF_Edit, UObject::StaticClass());
  new (GPointStruct, "Label", RF_Public) UStrProperty(EC_CppProperty, offsetof(FTestPoint, Label), "Test", CPF_Edit);
  new (GPointStruct, "Y", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FTestPoint, Y), "Test", CPF_Edit);
  new (GPointStruct, "X", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FTestPoint, X), "Test", CPF_Edit);
  // Linked once all four members exist and before the Point and PointArray properties refer to the
  // struct.
  GPointStruct->Link(Ar, 1);

  // struct Vector { float X, Y, Z; }
  GVectorStruct = new (TheClass, "Vector", RF_Public) UStruct((UStruct*)nullptr);
  new (GVectorStruct, "Z", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FVector, Z), "Test", CPF_Edit);
  new (GVectorStruct, "Y", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FVector, Y), "Test", CPF_Edit);
  new (GVectorStruct, "X", RF_Public) UFloatProperty(EC_CppProperty, offsetof(FVector, X), "Test", CPF_Edit);
  GVectorStruct->Link(Ar, 1);

  new (TheClass, "NativeInt", RF_Public) UIntProperty(CPP_PROPERTY(NativeInt), "Test", CPF_Edit | CPF_Native);
  new (TheClass, "TransientInt", RF_Public) UIntProperty(CPP_PROPERTY(TransientInt), "Test", CPF_Edit | CPF_Transient);
  UIntProperty* Static = new (TheClass, "StaticInts", RF_Public) UIntProperty(CPP_PROPERTY(StaticInts), "Test", CPF_Edit);
  // One int property covers both elements through its count. FixedInts below takes the other
  // route: a fixed-array property with an inner int and a count of 3.
  Static->ArrayCount = 2;
  new (TheClass, "Location", RF_Public) UStructProperty(CPP_PROPERTY(Location), "Test", CPF_Edit, GVectorStruct);
  new (TheClass, "Point", RF_Public) UStructProperty(CPP_PROPERTY(Point), "Test", CPF_Edit, GPointStruct);

  UMapProperty* Map = new (TheClass, "MapValue", RF_Public) UMapProperty(CPP_PROPERTY(MapValue), "Test", CPF_Edit);
  // Key and value have the map as their outer and offset 0, since neither is a member of the
  // object itself.
  Map->Key = new (Map, "Key", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);
  Map->Value = new (Map, "Value", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);

  UFixedArrayProperty* Fixed =
      new (TheClass, "FixedInts", RF_Public) UFixedArrayProperty(CPP_PROPERTY(FixedInts), "Test", CPF_Edit);
  Fixed->Inner = new (Fixed, "FixedInts", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);
  Fixed->Count = 3;

  // Unlike the map and the fixed array, the dynamic arrays get no explicit Inner assignment here;
  // the element property is tied to its array by being created with it as outer.
  UArrayProperty* Points = new (TheClass, "PointArray", RF_Public) UArrayProperty(CPP_PROPERTY(PointArray), "Test", CPF_Edit);
  new (Points, "PointArray", RF_Public) UStructProperty(EC_CppProperty, 0, "Test", CPF_Edit, GPointStruct);
  UArrayProperty* Objects =
      new (TheClass, "ObjectArray", RF_Public) UArrayProperty(CPP_PROPERTY(ObjectArray), "Test", CPF_Edit);
  new (Objects, "ObjectArray", RF_Public) UObjectProperty(EC_CppProperty, 0, "Test", CPF_Edit, UObject::StaticClass());
  UArrayProperty* Strs = new (TheClass, "StrArray", RF_Public) UArrayProperty(CPP_PROPERTY(StrArray), "Test", CPF_Edit);
  new (Strs, "StrArray", RF_Public) UStrProperty(EC_CppProperty, 0, "Test", CPF_Edit);
  UArrayProperty* Ints = new (TheClass, "IntArray", RF_Public) UArrayProperty(CPP_PROPERTY(IntArray), "Test", CPF_Edit);
  new (Ints, "IntArray", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);

  // The property name differs from the C++ member OnTestDelegate. The script layout table pairs
  // the same two names, so a rename has to be made in both places.
  new (TheClass, "__OnTest__Delegate", RF_Public)
      UDelegateProperty(CPP_PROPERTY(OnTestDelegate), "Test", CPF_Edit, OnTest);
  new (TheClass, "StrValue", RF_Public) UStrProperty(CPP_PROPERTY(StrValue), "Test", CPF_Edit);
  new (TheClass, "NameValue", RF_Public) UNameProperty(CPP_PROPERTY(NameValue), "Test", CPF_Edit);
  new (TheClass, "TypedRef", RF_Public)
      UObjectProperty(CPP_PROPERTY(TypedRef), "Test", CPF_Edit, UTestObject::StaticClass());
  new (TheClass, "ClassRef", RF_Public)
      UClassProperty(CPP_PROPERTY(ClassRef), "Test", CPF_Edit, UTestObject::StaticClass());
  new (TheClass, "ObjectRef", RF_Public)
      UObjectProperty(CPP_PROPERTY(ObjectRef), "Test", CPF_Edit, UObject::StaticClass());
  // bOther and bFlag share the one DWORD BoolBits and are told apart only by their masks,
  // 0x40000000 and 0x80000000.
  new (TheClass, "bOther", RF_Public) UBoolProperty(CPP_PROPERTY(BoolBits), bOther, "Test", CPF_Edit);
  new (TheClass, "bFlag", RF_Public) UBoolProperty(CPP_PROPERTY(BoolBits), bFlag, "Test", CPF_Edit);
  new (TheClass, "ShortValue", RF_Public) UShortProperty(CPP_PROPERTY(ShortValue), "Test", CPF_Edit);
  new (TheClass, "ByteValue", RF_Public) UByteProperty(CPP_PROPERTY(ByteValue), "Test", CPF_Edit);
  new (TheClass, "FloatValue", RF_Public) UFloatProperty(CPP_PROPERTY(FloatValue), "Test", CPF_Edit);
  new (TheClass, "IntValue", RF_Public) UIntProperty(CPP_PROPERTY(IntValue), "Test", CPF_Edit);

  // Defaults.
  IntValue = 7;
  FloatValue = 2.5f;
  ByteValue = 3;
  ShortValue = -4;
  // Sets the whole word, so bOther defaults to true and bFlag to false.
  BoolBits = bOther;
  ObjectRef = nullptr;
  ClassRef = nullptr;
  TypedRef = nullptr;
  NameValue = FName("DefaultName");
  // The wrapper's constructor does not construct Value, so this assignment needs the memory to
  // hold a valid FString already. Point.Label below depends on the same thing.
  StrValue.Value = "Default";
  OnTestDelegate.Object = nullptr;
  OnTestDelegate.FunctionName = NAME_None;
  // AddItem appends, so the defaults are {1, 2} and {"a"} only because the arrays start out empty.
  // ObjectArray, PointArray and MapValue are given no elements.
  IntArray.AddItem(1);
  IntArray.AddItem(2);
  StrArray.AddItem(FString("a"));
  // Only element 1 differs from zero, as in StaticInts below, so code that looked at element 0
  // alone would miss the default.
  FixedInts[0] = 0;
  FixedInts[1] = 5;
  FixedInts[2] = 0;
  Point.X = 1.f;
  Point.Y = 2.f;
  Point.Label.Value = "P";
  Point.Ref = nullptr;
  Location = FVector(1.f, 2.f, 3.f);
  StaticInts[0] = 0;
  StaticInts[1] = 9;
  TransientInt = 0;
  NativeInt = 0;
}

void UTestPropertyChild::StaticConstructor() {
  // Only the class's own property is added; the inherited ones are declared by the parent's static
  // constructor.
  new (GetClass(), "ChildValue", RF_Public) UIntProperty(CPP_PROPERTY(ChildValue), "Test", CPF_Edit);
  ChildValue = 21;
}

void UTestInstancing::StaticConstructor() {
  new (GetClass(), "Instanced", RF_Public)
      UObjectProperty(CPP_PROPERTY(Instanced), "Test", CPF_Edit | CPF_EditInline | CPF_ExportObject,
                      UObject::StaticClass());
  // The default of Instanced is a real object. A copy made from it can be recognised by IntValue
  // 99 together with an address other than the template's.
  UTestObject* Template = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "InstancingTemplate");
  Template->IntValue = 99;
  Instanced = Template;
}

void RegisterTestPropertyClasses() {
  // The parent class is touched before UTestPropertyChild, which derives from it.
  UTestPropertyObject::StaticClass();
  UTestPropertyChild::StaticClass();
  UTestPendingKill::StaticClass();
  UTestInstancing::StaticClass();
}

// Mapping archives

INT FTestLinkTables::MapName(FName Name) {
  // A linear search keeps each name in the table once: mapping A, B, A gives 0, 1, 0.
  for (size_t i = 0; i < Names.size(); i++)
    if (Names[i] == Name)
      return (INT)i;
  Names.push_back(Name);
  return (INT)Names.size() - 1;
}

// Indices start at 1 because 0 stands for null, which is never stored. The first object added gets
// 1, the second 2.
INT FTestLinkTables::MapObject(UObject* Object) {
  if (!Object)
    return 0;
  for (size_t i = 0; i < Objects.size(); i++)
    if (Objects[i] == Object)
      return (INT)i + 1;
  Objects.push_back(Object);
  // After the push the size already equals the one-based index, so nothing is subtracted as it is
  // for names.
  return (INT)Objects.size();
}

FArchive& FTestMappingWriter::operator<<(FName& Name) {
  // The lookup may extend the shared tables, so saving a name changes them while Name itself stays
  // as it was.
  INT Index = Tables.MapName(Name);
  return *this << AR_INDEX(Index);
}

FArchive& FTestMappingWriter::operator<<(UObject*& Object) {
  INT Index = Tables.MapObject(Object);
  return *this << AR_INDEX(Index);
}

FArchive& FTestMappingReader::operator<<(FName& Name) {
  INT Index = 0;
  *this << AR_INDEX(Index);
  // Names count from 0: with two names in the table, 0 and 1 resolve, while 2 or a negative index
  // is an error.
  if (Index >= 0 && (size_t)Index < Tables.Names.size()) {
    Name = Tables.Names[(size_t)Index];
  } else {
    ArIsError = 1;
    Name = NAME_None;
  }
  return *this;
}

FArchive& FTestMappingReader::operator<<(UObject*& Object) {
  INT Index = 0;
  *this << AR_INDEX(Index);
  // Objects count from 1: with two objects, 1 and 2 resolve to elements 0 and 1.
  if (Index > 0 && (size_t)Index <= Tables.Objects.size()) {
    Object = Tables.Objects[(size_t)Index - 1];
  } else {
    // Index 0 is a properly stored null and leaves the error flag alone; a negative index or one
    // past the table sets it.
    if (Index != 0)
      ArIsError = 1;
    Object = nullptr;
  }
  return *this;
}
