// Object, class, name, string and delegate properties: layout on this host,
// comparison, copying with instancing and rebinding, reference cleanup, text
// import and export (with bounded buffers), native header types, and the
// serialization of the property objects themselves.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Object/TaggedProperties.h"
#include "Core/Script/Frame.h"
#include "Tests/Core/Object/ObjectTestHelpers.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageProperties.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// The object also serves as its own defaults. With the flags left at 0, names and strings come out
// without quotes.
FString ExportWithFlags(UProperty* P, UObject* Object, DWORD PortFlags = 0) {
  FString Out;
  P->ExportText(0, Out, (BYTE*)Object, (BYTE*)Object, PortFlags);
  return Out;
}

// Objects found by the imports: a package with a test object, an object of
// another class, and a delegate target.
struct FRefs {
  UPackage* Package;
  UTestObject* Target;
  // Its class is not UTestObject, which makes it the object a typed reference must refuse. The
  // import table also uses it as the earlier value, to see what a failed import leaves behind.
  UTestPendingKill* Other;
  // The names matter: the tests spell out "RefPkg.Target" and "RefPkg.Other" as text. The members
  // are plain pointers and don't keep the objects alive through a collection.
  FRefs() {
    Package = UObject::CreatePackage(nullptr, "RefPkg");
    Target = ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, "Target");
    Other = ConstructObject<UTestPendingKill>(UTestPendingKill::StaticClass(), Package, "Other");
  }
};

TEST(ReferenceProperty, HostLayoutAndConstructionFlags) {
  struct FLayoutCase {
    const TCHAR* Property;
    INT ElementSize;
    bool NeedsConstruction;
    BYTE TagType;
  };
  // Pointer-sized entries use sizeof so that they hold on any host, while a name is 4 bytes
  // everywhere. A class reference carries the same tag type as an object reference. Only the
  // string and the delegate are flagged for construction here; plain references can be copied as
  // they are.
  const FLayoutCase Cases[] = {
      {"ObjectRef", (INT)sizeof(UObject*), false, PTT_Object},
      {"ClassRef", (INT)sizeof(UObject*), false, PTT_Object},
      {"NameValue", 4, false, PTT_Name},
      {"StrValue", (INT)sizeof(FString), true, PTT_Str},
      {"__OnTest__Delegate", (INT)sizeof(FScriptDelegate), true, PTT_Delegate},
  };
  for (const FLayoutCase& C : Cases) {
    UProperty* P = Prop(C.Property);
    ASSERT_NE(P, nullptr) << C.Property;
    EXPECT_EQ(P->ElementSize, C.ElementSize) << C.Property;
    EXPECT_EQ((P->PropertyFlags & CPF_NeedCtorLink) != 0, C.NeedsConstruction) << C.Property;
    EXPECT_EQ(P->GetID(), C.TagType) << C.Property;
  }
  EXPECT_EQ(Prop("ObjectRef")->Offset, offsetof(UTestPropertyObject, ObjectRef));
  // The property and the C++ member have different names, so the offset is what ties
  // __OnTest__Delegate to OnTestDelegate.
  EXPECT_EQ(Prop("__OnTest__Delegate")->Offset, offsetof(UTestPropertyObject, OnTestDelegate));
  // An instanced reference needs construction.
  UProperty* Instanced = FindField<UProperty>(UTestInstancing::StaticClass(), "Instanced");
  EXPECT_TRUE(Instanced->PropertyFlags & CPF_NeedCtorLink);
}

TEST(ReferenceProperty, Comparisons) {
  UTestPropertyObject* A = NewObject("A");
  UTestPropertyObject* B = NewObject("B");
  UProperty* Str = Prop("StrValue");
  A->StrValue.Value = "Hello";
  // The two differ in the case of every letter and still count as equal, the same rule the string
  // arrays follow.
  B->StrValue.Value = "hELLO";
  EXPECT_TRUE(Str->Identical(ValueOf(A, Str), ValueOf(B, Str)));
  EXPECT_FALSE(Str->Identical(ValueOf(A, Str), nullptr));
  // An empty string counts as nothing, just as None does for a name and null for an object
  // reference further down.
  A->StrValue.Value = "";
  EXPECT_TRUE(Str->Identical(ValueOf(A, Str), nullptr));

  UProperty* Name = Prop("NameValue");
  A->NameValue = NAME_None;
  EXPECT_TRUE(Name->Identical(ValueOf(A, Name), nullptr));
  A->NameValue = FName("X");
  EXPECT_FALSE(Name->Identical(ValueOf(A, Name), nullptr));

  UProperty* Object = Prop("ObjectRef");
  A->ObjectRef = nullptr;
  EXPECT_TRUE(Object->Identical(ValueOf(A, Object), nullptr));
  A->ObjectRef = B;
  EXPECT_FALSE(Object->Identical(ValueOf(A, Object), nullptr));

  // A delegate compared with nothing: only whether it is bound.
  UProperty* Delegate = Prop("__OnTest__Delegate");
  // The function name is set while the object is null. That still counts as unbound, so against
  // nothing the delegate is equal.
  A->OnTestDelegate.Object = nullptr;
  A->OnTestDelegate.FunctionName = FName("GoodHandler");
  EXPECT_TRUE(Delegate->Identical(ValueOf(A, Delegate), nullptr));
  B->OnTestDelegate.Object = nullptr;
  B->OnTestDelegate.FunctionName = NAME_None;
  // Against a real value the function name matters as well: both delegates are unbound, but
  // GoodHandler and None differ.
  EXPECT_FALSE(Delegate->Identical(ValueOf(A, Delegate), ValueOf(B, Delegate)));
}

// Consumed is read only for rows that succeed. Result is checked for each row, so a failing row
// also states which value must survive.
struct FObjectImportCase {
  const TCHAR* Property;
  const TCHAR* Text;
  bool Succeeds;
  INT Consumed;
  const TCHAR* Result;  // path of the value afterwards, or "None"
};

TEST(ReferenceProperty, ObjectImportTable) {
  FRefs Refs;
  // Consumed counts what was read: TestObject is 10 characters, the path 13 and the two quotes 2,
  // which gives 25, or 26 with a blank before the quote. Blanks after a bare name are consumed
  // too, so "Target  ," gives 8 and stops at the comma. Failing rows keep RefPkg.Other. ClassRef
  // behaves differently: an object that is found but isn't a suitable class gives null, and the
  // import still succeeds.
  const FObjectImportCase Cases[] = {
      {"ObjectRef", "None", true, 4, "None"},
      {"ObjectRef", "none)", true, 4, "None"},
      {"ObjectRef", "TestObject'RefPkg.Target'", true, 25, "RefPkg.Target"},
      {"ObjectRef", "TestObject 'RefPkg.Target',", true, 26, "RefPkg.Target"},
      {"ObjectRef", "Target,", true, 6, "RefPkg.Target"},
      {"ObjectRef", "Target  ,", true, 8, "RefPkg.Target"},
      {"ObjectRef", "RefPkg.Target", true, 13, "RefPkg.Target"},
      {"ObjectRef", "Missing", false, 0, "RefPkg.Other"},
      {"ObjectRef", "TestObject'RefPkg.Missing'", false, 0, "RefPkg.Other"},
      {"ObjectRef", "NoSuchClass'RefPkg.Target'", false, 0, "RefPkg.Other"},
      {"ObjectRef", "TestObject'RefPkg.Target", false, 0, "RefPkg.Other"},
      {"ObjectRef", "TestObject''", false, 0, "RefPkg.Other"},
      {"ObjectRef", ",", false, 0, "RefPkg.Other"},
      {"ObjectRef", "", false, 0, "RefPkg.Other"},
      // The typed reference refuses an object of another class in either form.
      {"TypedRef", "TestPendingKill'RefPkg.Other'", false, 0, "RefPkg.Other"},
      {"TypedRef", "Other", false, 0, "RefPkg.Other"},
      {"TypedRef", "TestObject'RefPkg.Target'", true, 25, "RefPkg.Target"},
      // A class reference: a class of the meta class, else null but success.
      {"ClassRef", "Class'TestPkg.TestObject'", true, 25, "TestPkg.TestObject"},
      {"ClassRef", "TestObject", true, 10, "TestPkg.TestObject"},
      {"ClassRef", "Class'Core.Package'", true, 19, "None"},
      {"ClassRef", "TestObject'RefPkg.Target'", true, 25, "None"},
  };
  for (const FObjectImportCase& C : Cases) {
    UTestPropertyObject* O = NewObject("O");
    UProperty* P = Prop(C.Property);
    *(UObject**)ValueOf(O, P) = Refs.Other;
    // The value was preset to Refs.Other through a raw pointer, whatever the property's class. It
    // only has to be recognisable, so that a kept value can be told from one set to null.
    const TCHAR* Rest = P->ImportText(C.Text, ValueOf(O, P), 0);
    if (C.Succeeds) {
      ASSERT_NE(Rest, nullptr) << C.Property << " " << C.Text;
      EXPECT_EQ(Rest - C.Text, C.Consumed) << C.Property << " " << C.Text;
    } else {
      EXPECT_EQ(Rest, nullptr) << C.Property << " " << C.Text;
    }
    UObject* Value = *(UObject**)ValueOf(O, P);
    EXPECT_STREQ(Value ? *Value->GetPathName() : "None", C.Result) << C.Property << " " << C.Text;
  }
}

TEST(ReferenceProperty, ObjectImportBoundsItsTokens) {
  FRefs Refs;
  UTestPropertyObject* O = NewObject("O");
  UProperty* P = Prop("ObjectRef");
  // The long text is tried twice, as a bare name and as the path between quotes, because these are
  // two separate tokens and each needs its own limit.
  const std::string Long(5000, 'a');
  EXPECT_EQ(P->ImportText(Long.c_str(), ValueOf(O, P), 0), nullptr);
  const std::string LongPath = "TestObject'" + Long + "'";
  EXPECT_EQ(P->ImportText(LongPath.c_str(), ValueOf(O, P), 0), nullptr);
  // The reference starts out null, so this shows that neither refused token left a value behind.
  EXPECT_EQ(O->ObjectRef, nullptr);
}

TEST(ReferenceProperty, ObjectExportRoundTrips) {
  FRefs Refs;
  UTestPropertyObject* A = NewObject("A");
  UProperty* P = Prop("ObjectRef");
  EXPECT_STREQ(*ExportWithFlags(P, A), "None");
  A->ObjectRef = Refs.Target;
  const FString Text = ExportWithFlags(P, A);
  // The text names the object's class and its full path, so the import can find it from any
  // package. The reference to a class further down has the same form, with Class in front because
  // the object it points at is itself a class.
  EXPECT_STREQ(*Text, "TestObject'RefPkg.Target'");
  UTestPropertyObject* B = NewObject("B");
  ASSERT_NE(P->ImportText(*Text, ValueOf(B, P), 0), nullptr);
  EXPECT_EQ(B->ObjectRef, (UObject*)Refs.Target);
  A->ClassRef = UTestObject::StaticClass();
  EXPECT_STREQ(*ExportWithFlags(Prop("ClassRef"), A), "Class'TestPkg.TestObject'");
}

TEST(ReferenceProperty, NameAndStringText) {
  UTestPropertyObject* A = NewObject("A");
  UProperty* Name = Prop("NameValue");
  EXPECT_STREQ(*ExportWithFlags(Name, A), "DefaultName");
  EXPECT_STREQ(*ExportWithFlags(Name, A, PPF_Delimited), "\"DefaultName\"");
  const TCHAR* Text = "Other_Name,";
  // The name has 10 characters, the underscore among them, and the comma after it is left for the
  // caller.
  EXPECT_EQ(Name->ImportText(Text, ValueOf(A, Name), 0), Text + 10);
  EXPECT_EQ(A->NameValue, FName("Other_Name"));
  // The quotes allow a blank inside the name. The case that follows passes no flags, so an opening
  // quote is recognised without PPF_Delimited too.
  ASSERT_NE(Name->ImportText("\"Two words\"", ValueOf(A, Name), PPF_Delimited), nullptr);
  EXPECT_STREQ(*A->NameValue, "Two words");
  // A quoted name without its closing quote fails and keeps the value.
  EXPECT_EQ(Name->ImportText("\"open", ValueOf(A, Name), 0), nullptr);
  EXPECT_STREQ(*A->NameValue, "Two words");

  UProperty* Str = Prop("StrValue");
  A->StrValue.Value = "Some \"text\"";
  EXPECT_STREQ(*ExportWithFlags(Str, A), "Some \"text\"");
  EXPECT_STREQ(*ExportWithFlags(Str, A, PPF_Delimited), "\"Some \"text\"\"");
  // Without delimiters the whole text is the value and nothing is consumed.
  Text = "all of this, (even this)";
  // A return value equal to the input is a success here, since failure is null. A caller can't use
  // it to move forward, as the string has already taken all of the text.
  EXPECT_EQ(Str->ImportText(Text, ValueOf(A, Str), 0), Text);
  EXPECT_STREQ(*A->StrValue.Value, Text);
  // Delimited: one quoted token.
  Text = "\"quoted, text\",rest";
  // The quoted token is 12 characters plus two quotes, 14 in all. The comma inside it is part of
  // the value and the one after it stays unread.
  EXPECT_EQ(Str->ImportText(Text, ValueOf(A, Str), PPF_Delimited), Text + 14);
  EXPECT_STREQ(*A->StrValue.Value, "quoted, text");
}

TEST(ReferenceProperty, LongQuotedStringsAreNotCut) {
  UTestPropertyObject* A = NewObject("A");
  UProperty* Str = Prop("StrValue");
  // The temporary std::string is gone at the end of this statement, so the value has to copy the
  // characters here. At 10000 they are far more than the length at which an object name is
  // refused, but a string must come through whole.
  A->StrValue.Value = std::string(10000, 'q').c_str();
  const FString Text = ExportWithFlags(Str, A, PPF_Delimited);
  UTestPropertyObject* B = NewObject("B");
  const TCHAR* Rest = Str->ImportText(*Text, ValueOf(B, Str), PPF_Delimited);
  ASSERT_NE(Rest, nullptr);
  EXPECT_EQ(*Rest, 0);
  EXPECT_EQ(B->StrValue.Value.Len(), 10000);
}

TEST(ReferenceProperty, StringsAreDeepCopiedAndFreed) {
  UTestPropertyObject* A = NewObject("A");
  UTestPropertyObject* B = NewObject("B");
  UProperty* Str = Prop("StrValue");
  A->StrValue.Value = "copied";
  // B is the destination. The source is changed only after the copy, so shared characters would
  // turn up in B as "changed".
  Str->CopyCompleteValue(ValueOf(B, Str), ValueOf(A, Str));
  A->StrValue.Value = "changed";
  EXPECT_STREQ(*B->StrValue.Value, "copied");
  // A new object gets its own copy of the default text.
  EXPECT_STREQ(*B->StrValue.Value, "copied");
  UTestPropertyObject* C = NewObject("C");
  EXPECT_STREQ(*C->StrValue.Value, "Default");
  // Dereferencing a string gives its character pointer, and EXPECT_NE compares those addresses.
  // Together with the text check above it shows equal contents in separate memory.
  EXPECT_NE(*C->StrValue.Value, *((UTestPropertyObject*)TestClass()->GetDefaultObject())->StrValue.Value);
  Str->DestroyValue(ValueOf(B, Str));
  EXPECT_EQ(B->StrValue.Value.Len(), 0);
  EXPECT_EQ(B->StrValue.Value.GetCharArray().GetData(), nullptr);
}

TEST(ReferenceProperty, DelegateImportChecksTheSignature) {
  FRefs Refs;
  UTestPropertyObject* Target = NewObject("DelegateTarget");
  struct FDelegateCase {
    const TCHAR* Text;
    UObject* Object;
    const TCHAR* Function;
  };
  // The table stores raw pointers into these two strings, so they have to be declared before it
  // and stay unchanged while it is in use.
  const std::string LongObject = std::string(80, 'o') + ".GoodHandler";
  const std::string LongFunction = "DelegateTarget." + std::string(70, 'f');
  // A binding needs an object that can be found and a function whose parameters agree with the
  // delegate's in count, kind and output flags. Anything else, from a missing dot to a name that
  // is too long, leaves the delegate unbound. A class can be named in place of an object.
  const FDelegateCase Cases[] = {
      {"DelegateTarget.GoodHandler", Target, "GoodHandler"},
      {"DelegateTarget.goodhandler", Target, "GoodHandler"},
      {"TestPropertyObject.GoodHandler", TestClass(), "GoodHandler"},
      {"DelegateTarget.KindHandler", nullptr, "None"},   // another parameter kind
      {"DelegateTarget.OutHandler", nullptr, "None"},    // another output flag
      {"DelegateTarget.CountHandler", nullptr, "None"},  // another count
      {"DelegateTarget.NoSuchFunction", nullptr, "None"},
      {"Nobody.GoodHandler", nullptr, "None"},
      {"DelegateTarget", nullptr, "None"},
      {"", nullptr, "None"},
      {LongObject.c_str(), nullptr, "None"},
      {LongFunction.c_str(), nullptr, "None"},
  };
  UProperty* P = Prop("__OnTest__Delegate");
  for (const FDelegateCase& C : Cases) {
    UTestPropertyObject* O = NewObject("O");
    // Starts from a binding that must not survive. Unlike an object reference, which keeps its old
    // value when an import fails, a delegate is cleared and the text still counts as fully read.
    O->OnTestDelegate.Object = Refs.Target;
    O->OnTestDelegate.FunctionName = FName("Stale");
    const TCHAR* Rest = P->ImportText(C.Text, ValueOf(O, P), 0);
    EXPECT_EQ(Rest, C.Text + appStrlen(C.Text)) << C.Text;
    EXPECT_EQ(O->OnTestDelegate.Object, C.Object) << C.Text;
    EXPECT_STREQ(*O->OnTestDelegate.FunctionName, C.Function) << C.Text;
  }
}

TEST(ReferenceProperty, DelegateTextRoundTrips) {
  UTestPropertyObject* Target = NewObject("DelegateTarget");
  UTestPropertyObject* A = NewObject("A");
  UProperty* P = Prop("__OnTest__Delegate");
  EXPECT_STREQ(*ExportWithFlags(P, A), "None");
  UTestPropertyObject* B = NewObject("B");
  // "None" has no dot and names no function, so it reads back as unbound. The exported string is a
  // temporary, but it lives until the whole statement is done and so outlasts the import.
  ASSERT_NE(P->ImportText(*ExportWithFlags(P, A), ValueOf(B, P), 0), nullptr);
  EXPECT_EQ(B->OnTestDelegate.Object, nullptr);
  A->OnTestDelegate.Object = Target;
  A->OnTestDelegate.FunctionName = FName("GoodHandler");
  // Only the object's own name is written, without package or class, so reading it back relies on
  // finding the object by that name.
  EXPECT_STREQ(*ExportWithFlags(P, A), "DelegateTarget.GoodHandler");
  ASSERT_NE(P->ImportText(*ExportWithFlags(P, A), ValueOf(B, P), 0), nullptr);
  EXPECT_TRUE(P->Identical(ValueOf(A, P), ValueOf(B, P)));
}

TEST(ReferenceProperty, DelegateBoundToItsClassIsReboundToEachInstance) {
  // This is the default object shared by the class, and whatever is bound to it is copied into
  // each object made later. The test therefore clears the binding again at its end, and uses only
  // EXPECT checks so that no early return can skip that.
  UTestPropertyObject* Default = (UTestPropertyObject*)TestClass()->GetDefaultObject();
  FRefs Refs;
  Default->OnTestDelegate.Object = TestClass();
  Default->OnTestDelegate.FunctionName = FName("GoodHandler");
  UTestPropertyObject* A = NewObject("A");
  // A binding to the class in the defaults stands for whichever object is being made, so the new
  // object gets itself as the target. The function name is kept. A binding to some other object,
  // tried next, is copied unchanged.
  EXPECT_EQ(A->OnTestDelegate.Object, (UObject*)A);
  EXPECT_EQ(A->OnTestDelegate.FunctionName, FName("GoodHandler"));
  Default->OnTestDelegate.Object = Refs.Target;
  UTestPropertyObject* B = NewObject("B");
  EXPECT_EQ(B->OnTestDelegate.Object, (UObject*)Refs.Target);
  // Without an owner the value is copied as it is.
  UProperty* P = Prop("__OnTest__Delegate");
  Default->OnTestDelegate.Object = TestClass();
  // No owner is passed here, so there is no instance to bind to and the class itself stays as the
  // target.
  P->CopyCompleteValue(ValueOf(B, P), ValueOf(Default, P));
  EXPECT_EQ(B->OnTestDelegate.Object, (UObject*)TestClass());
  Default->OnTestDelegate.Object = nullptr;
  Default->OnTestDelegate.FunctionName = NAME_None;
}

TEST(ReferenceProperty, InstancedReferencesGetTheirOwnObject) {
  UPackage* Package = UObject::CreatePackage(nullptr, "Owners");
  UTestInstancing* Default = (UTestInstancing*)UTestInstancing::StaticClass()->GetDefaultObject();
  ASSERT_NE(Default->Instanced, nullptr);
  UTestInstancing* A = ConstructObject<UTestInstancing>(UTestInstancing::StaticClass(), Package, "A");
  UTestInstancing* B = ConstructObject<UTestInstancing>(UTestInstancing::StaticClass(), Package, "B");
  ASSERT_NE(A->Instanced, nullptr);
  // Copying just the pointer would make the objects share the default's subobject, and a change
  // through one would show in all. Each must have its own, different from the default's and from
  // each other.
  EXPECT_NE(A->Instanced, Default->Instanced);
  EXPECT_NE(A->Instanced, B->Instanced);
  EXPECT_EQ(A->Instanced->GetClass(), UTestObject::StaticClass());
  // The new subobject is placed beside its owner in Package, not inside A.
  EXPECT_EQ(A->Instanced->GetOuter(), (UObject*)Package);
  EXPECT_EQ(((UTestObject*)A->Instanced)->IntValue, 99);
}

TEST(ReferenceProperty, ReferencesToDyingObjectsAreCleared) {
  UTestPendingKill* Dying = ConstructObject<UTestPendingKill>(UTestPendingKill::StaticClass(), ANY_PACKAGE, "Dying");
  UTestPendingKill* Living = ConstructObject<UTestPendingKill>(UTestPendingKill::StaticClass(), ANY_PACKAGE, "Living");
  UTestPropertyObject* A = NewObject("A");
  A->ObjectRef = Dying;
  // Living goes in first and Dying second, to show that cleaning sets an entry to null in place:
  // the array isn't shortened and the living neighbour keeps its index.
  A->ObjectArray.AddItem(Living);
  A->ObjectArray.AddItem(Dying);
  A->PointArray.AddZeroed();
  A->PointArray(0).Ref = Dying;
  A->Point.Ref = Dying;
  A->OnTestDelegate.Object = Dying;
  A->OnTestDelegate.FunctionName = FName("GoodHandler");
  Dying->PendingKill = 1;
  // One call on the class has to reach everything set above, including references inside arrays,
  // inside a struct and inside structs held by an array.
  TestClass()->CleanupDestroyed((BYTE*)A);
  EXPECT_EQ(A->ObjectRef, nullptr);
  EXPECT_EQ(A->ObjectArray(0), (UObject*)Living);
  EXPECT_EQ(A->ObjectArray(1), nullptr);
  EXPECT_EQ(A->PointArray(0).Ref, nullptr);
  EXPECT_EQ(A->Point.Ref, nullptr);
  EXPECT_EQ(A->OnTestDelegate.Object, nullptr);
  // A delegate is cleared as a whole. With only the object gone, a stale function name would make
  // it compare unequal to a delegate that was never bound.
  EXPECT_EQ(A->OnTestDelegate.FunctionName, FName(NAME_None));
  // Five places pointed at Dying but the count is 4, which matches the four object references
  // without the delegate. Living was never cleared from anything and stays at 0.
  EXPECT_EQ(Dying->ModifyCount, 4);
  EXPECT_EQ(Living->ModifyCount, 0);
}


TEST(ReferenceProperty, NativeHeaderDeclarations) {
  struct FCppCase {
    const TCHAR* Property;
    UBOOL IsLocal, IsParm, IsStruct;
    DWORD ExtraFlags;
    const TCHAR* Expected;
  };
  // A string is FStringNoInit only as a class member, where all three switches are 0; locals and
  // struct members use the ordinary FString. A parameter is passed by const reference, and
  // CPF_OutParm removes the const so that the callee can write to it.
  const FCppCase Cases[] = {
      {"StrValue", 0, 0, 0, 0, "FStringNoInit StrValue"},
      {"StrValue", 0, 0, 1, 0, "FString StrValue"},
      {"StrValue", 1, 0, 0, 0, "FString StrValue"},
      {"StrValue", 0, 1, 0, 0, "const FString& StrValue"},
      {"StrValue", 0, 1, 0, CPF_OutParm, "FString& StrValue"},
      {"ObjectRef", 0, 0, 0, 0, "class UObject* ObjectRef"},
      {"TypedRef", 0, 0, 0, 0, "class UTestObject* TypedRef"},
      {"ClassRef", 0, 0, 0, 0, "class UClass* ClassRef"},
      {"NameValue", 0, 0, 0, 0, "FName NameValue"},
      {"__OnTest__Delegate", 0, 0, 0, 0, "FScriptDelegate __OnTest__Delegate"},
  };
  for (const FCppCase& C : Cases) {
    UProperty* P = Prop(C.Property);
    // Prop returns the property that belongs to the class, not a copy. The added flag must be
    // taken off again, or the rows and tests that follow would see it.
    const _WORD Saved = P->PropertyFlags;
    P->PropertyFlags |= (_WORD)C.ExtraFlags;
    FStringOutputDevice Out;
    P->ExportCpp(Out, C.IsLocal, C.IsParm, 0, C.IsStruct);
    P->PropertyFlags = Saved;
    EXPECT_STREQ(*Out, C.Expected) << C.Property;
  }
}

TEST(ReferenceProperty, PropertyObjectsSerialize) {
  FRefs Refs;
  UPackage* P = UObject::CreatePackage(nullptr, "Decl");
  UClass* Owner = new (P, "Owner") UClass(UObject::StaticClass());
  UObjectProperty* Obj = new (Owner, "Obj") UObjectProperty;
  Obj->PropertyClass = UTestObject::StaticClass();
  UClassProperty* Cls = new (Owner, "Cls") UClassProperty;
  Cls->PropertyClass = UClass::StaticClass();
  Cls->MetaClass = UTestObject::StaticClass();
  UDelegateProperty* Del = new (Owner, "Del") UDelegateProperty;
  // Borrows the signature function from the test class. The saved record refers to it, so Del2
  // must end up with the same pointer.
  Del->Function = FindField<UFunction>(TestClass(), "OnTest");

  // A class created inline makes its references instanced when saved.
  UTestObject::StaticClass()->ClassFlags |= CLASS_EditInlineNew;
  FTestLinkTables Tables;
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, Tables);
  Obj->Serialize(Writer);
  Cls->Serialize(Writer);
  Del->Serialize(Writer);
  // The flag is needed only while Obj is being written. The class is shared with the other tests,
  // so it is taken away before anything else can depend on it.
  UTestObject::StaticClass()->ClassFlags &= ~CLASS_EditInlineNew;

  UObjectProperty* Obj2 = new (Owner, "Obj2") UObjectProperty;
  UClassProperty* Cls2 = new (Owner, "Cls2") UClassProperty;
  UDelegateProperty* Del2 = new (Owner, "Del2") UDelegateProperty;
  FTestMappingReader Reader(Bytes, Tables);
  Obj2->Serialize(Reader);
  Cls2->Serialize(Reader);
  Del2->Serialize(Reader);
  EXPECT_FALSE(Reader.GetError());
  EXPECT_EQ(Obj2->PropertyClass, UTestObject::StaticClass());
  // Neither flag was set on Obj by hand. Both come from the class flag that was present during
  // saving, and the mask keeps other flags out of the comparison.
  EXPECT_EQ(Obj2->PropertyFlags & (CPF_EditInline | CPF_ExportObject), CPF_EditInline | CPF_ExportObject);
  EXPECT_EQ(Cls2->MetaClass, UTestObject::StaticClass());
  EXPECT_EQ(Del2->Function, Del->Function);
  // Obj2 becomes the only child, so Link handles just that property. It has to turn the instancing
  // flags that were loaded into CPF_NeedCtorLink, without which new objects would share the
  // referenced object.
  Owner->FirstChild = Obj2;
  FArchive Ar;
  Owner->Link(Ar, 1);
  EXPECT_TRUE(Obj2->PropertyFlags & CPF_NeedCtorLink);

  // References of the wrong kind are dropped and fail the archive: the
  // stored class reference is made to name a plain object.
  for (UObject*& Object : Tables.Objects)
    if (Object == UTestObject::StaticClass())
      Object = Refs.Target;
  UObjectProperty* Obj3 = new (Owner, "Obj3") UObjectProperty;
  FTestMappingReader BadReader(Bytes, Tables);
  // Target is an instance of UTestObject, not a class, so it can't serve as PropertyClass. Obj was
  // written first, which is why reading a single property is enough to meet the changed entry.
  Obj3->Serialize(BadReader);
  EXPECT_TRUE(BadReader.GetError());
  EXPECT_EQ(Obj3->PropertyClass, nullptr);
}

TEST(ReferenceProperty, CollectionFollowsReferencesOfEveryKind) {
  UPackage* Package = UObject::CreatePackage(nullptr, "GcRefs");
  auto Make = [&](const TCHAR* Name) {
    return ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, FName(Name));
  };
  // Made directly in Package, under the outer that the lookups below search, and added to the root
  // set so that the holder itself outlives the collection.
  UTestPropertyObject* Holder =
      (UTestPropertyObject*)UObject::StaticConstructObject(TestClass(), Package, "Holder", 0, nullptr, nullptr, nullptr);
  Holder->AddToRoot();
  // No pointer to these objects is kept elsewhere in the test. Each hangs on one property of the
  // holder, so a kind of reference the marking fails to follow costs exactly the object named
  // after it.
  Holder->ObjectRef = Make("ByObject");
  Holder->ObjectArray.AddItem(Make("ByArray"));
  Holder->Point.Ref = Make("ByStruct");
  Holder->PointArray.AddZeroed();
  Holder->PointArray(0).Ref = Make("ByStructInArray");
  // The function name is left unset, as the object alone must be enough for the reference to be
  // followed.
  Holder->OnTestDelegate.Object = Make("ByDelegate");
  // The control: if this one survived, the other checks would prove nothing, because the
  // collection would have removed nothing.
  Make("Unreferenced");
  UObject::CollectGarbage(RF_Native);
  // Looks the objects up by name, since a pointer to a collected object would be dangling and
  // couldn't be tested.
  for (const TCHAR* Name : {"ByObject", "ByArray", "ByStruct", "ByStructInArray", "ByDelegate"})
    EXPECT_NE(UObject::StaticFindObject(UTestObject::StaticClass(), Package, Name), nullptr) << Name;
  EXPECT_EQ(UObject::StaticFindObject(UTestObject::StaticClass(), Package, "Unreferenced"), nullptr);
  Holder->RemoveFromRoot();
}

TEST(ReferenceProperty, CollectionFollowsPropertiesOfEachClassBetweenObjectsOfOthers) {
  // Objects whose properties are all native and objects with script
  // properties alternate in one wave of the marking; cycles and class
  // defaults hold references too.
  UPackage* Package = UObject::CreatePackage(nullptr, "GcRefsMixed");
  auto Make = [&](const TCHAR* Name) {
    return ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, FName(Name));
  };
  auto MakeHolder = [&](const TCHAR* Name) {
    return (UTestPropertyObject*)UObject::StaticConstructObject(TestClass(), Package, Name, 0, nullptr, nullptr, nullptr);
  };
  // The packages and holders are created in turn, and added to the root set in the same order, so
  // that the two sorts of object alternate. Property information kept from the previous object and
  // used for the next would then lose references.
  UPackage* NativeOnlyA = UObject::CreatePackage(nullptr, "GcRefsNativeOnlyA");
  UTestPropertyObject* First = MakeHolder("First");
  UPackage* NativeOnlyB = UObject::CreatePackage(nullptr, "GcRefsNativeOnlyB");
  UTestPropertyObject* Second = MakeHolder("Second");
  for (UObject* Root : {(UObject*)NativeOnlyA, (UObject*)First, (UObject*)NativeOnlyB, (UObject*)Second})
    Root->AddToRoot();
  First->ObjectRef = Make("ByFirst");
  Second->ObjectArray.AddItem(Make("BySecondArray"));
  Second->Point.Ref = Make("BySecondStruct");
  // A cycle reached only through a property: both ends stay.
  UTestPropertyObject* CycleA = MakeHolder("CycleA");
  UTestPropertyObject* CycleB = MakeHolder("CycleB");
  CycleA->ObjectRef = CycleB;
  CycleB->ObjectRef = CycleA;
  // The only way into the cycle. Marking must also stop when it comes back to CycleA through
  // CycleB, or it would never end.
  First->ObjectArray.AddItem(CycleA);
  // A cycle nothing reaches goes.
  UTestPropertyObject* LooseA = MakeHolder("LooseA");
  UTestPropertyObject* LooseB = MakeHolder("LooseB");
  LooseA->ObjectRef = LooseB;
  LooseB->ObjectRef = LooseA;
  // The class's default object is walked with the class.
  UTestPropertyObject* Defaults = (UTestPropertyObject*)TestClass()->GetDefaultObject();
  ASSERT_NE(Defaults, nullptr);
  // Set only after all holders have been made. A holder created later would copy the reference
  // from the defaults and keep ByDefaults alive by itself, hiding whether the default object is
  // walked.
  UObject* const SavedDefault = Defaults->ObjectRef;
  Defaults->ObjectRef = Make("ByDefaults");
  Make("Unreferenced");

  UObject::CollectGarbage(RF_Native);
  for (const TCHAR* Name : {"ByFirst", "BySecondArray", "BySecondStruct", "ByDefaults"})
    EXPECT_NE(UObject::StaticFindObject(UTestObject::StaticClass(), Package, Name), nullptr) << Name;
  for (const TCHAR* Name : {"CycleA", "CycleB"})
    EXPECT_NE(UObject::StaticFindObject(TestClass(), Package, Name), nullptr) << Name;
  for (const TCHAR* Name : {"LooseA", "LooseB"})
    EXPECT_EQ(UObject::StaticFindObject(TestClass(), Package, Name), nullptr) << Name;
  EXPECT_EQ(UObject::StaticFindObject(UTestObject::StaticClass(), Package, "Unreferenced"), nullptr);

  // Put back only after the lookups, since this was the sole reference to ByDefaults. Left in
  // place, it would be copied into each object later tests create.
  Defaults->ObjectRef = SavedDefault;
  for (UObject* Root : {(UObject*)NativeOnlyA, (UObject*)First, (UObject*)NativeOnlyB, (UObject*)Second})
    Root->RemoveFromRoot();
  // With the roots released and the default restored, a second pass can remove what this test
  // made, so that later tests don't find it by name.
  UObject::CollectGarbage(RF_Native);
}

}  // namespace
