// Typed casts, construction, lookup and the object and field iterators.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Tests/Core/Object/ObjectTestHelpers.h"
#include "Tests/Support/TestNativePackage.h"

namespace {

// Two forms of cast are covered: the plain one, which goes by the template argument, and the
// tagged one, which also takes a class flag. In both, a null input or an object of another class
// gives null.
TEST(ObjectTemplates, Casts) {
  // Held as a UObject pointer so that the casts below have to work from the object's class at run
  // time, not from its static type.
  UObject* Obj = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "Obj");
  EXPECT_EQ(Cast<UTestObject>((UObject*)nullptr), nullptr);
  EXPECT_EQ(Cast<UObject>(Obj), Obj);
  EXPECT_EQ(Cast<UTestObject>(Obj), Obj);
  EXPECT_EQ(Cast<UClass>(Obj), nullptr);
  // Tagged casts test one class flag, inherited by every subclass.
  UProperty* Int = FindField<UProperty>(UTestObject::StaticClass(), "IntValue");
  EXPECT_EQ(Cast<UProperty>(Int, CLASS_IsAUProperty), Int);
  EXPECT_EQ(Cast<UBoolProperty>(Int, CLASS_IsAUBoolProperty), nullptr);
  EXPECT_EQ(Cast<UProperty>(Obj, CLASS_IsAUProperty), nullptr);
  // UClassProperty carries both flags at once, so a tagged cast to either kind of property would
  // accept one.
  EXPECT_TRUE(UClassProperty::StaticClass()->ClassFlags & CLASS_IsAUProperty);
  EXPECT_TRUE(UClassProperty::StaticClass()->ClassFlags & CLASS_IsAUObjectProperty);
  // CastChecked returns the object unchanged, whatever it is.
  EXPECT_EQ((void*)CastChecked<UClass>(Obj), (void*)Obj);
}

TEST(ObjectTemplates, ConstructObjectInTheTransientPackage) {
  UTestObject* Obj = ConstructObject<UTestObject>(UTestObject::StaticClass());
  ASSERT_NE(Obj, nullptr);
  EXPECT_EQ(Obj->GetOuter(), UObject::GetTransientOuter());
  // The 7 is what a newly constructed UTestObject holds without any assignment here, so this
  // checks that construction fills in the starting values.
  EXPECT_EQ(Obj->IntValue, 7);
}

TEST(ObjectTemplates, FindObjectAndFindField) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UTestObject* Obj = ConstructObject<UTestObject>(UTestObject::StaticClass(), P, "Found");
  EXPECT_EQ(FindObject<UTestObject>(P, "Found"), Obj);
  // The dotted path names the package itself, so the search needs no outer to narrow it.
  EXPECT_EQ(FindObject<UTestObject>(ANY_PACKAGE, "P.Found"), Obj);
  // The name matches but the object is not a UPackage, so the class filter turns it into a miss.
  EXPECT_EQ(FindObject<UPackage>(P, "Found"), nullptr);
  EXPECT_EQ(FindObjectChecked<UClass>(ANY_PACKAGE, "NoSuchClass"), nullptr);
  // The child declares no fields, so a hit on it has to come from the parent class. The lower-case
  // lookup also shows that case is ignored, while the field keeps its declared spelling.
  UClass* Child = MakeScriptClass(P, "NoOwnFields", UTestObject::StaticClass());
  UProperty* Found = FindField<UProperty>(Child, "intvalue");
  ASSERT_NE(Found, nullptr);
  EXPECT_STREQ(Found->GetName(), "IntValue");
  EXPECT_EQ(FindField<UProperty>(Child, "Missing"), nullptr);
  // IntValue exists but is a property, so asking for a UFunction of that name finds nothing.
  EXPECT_EQ(FindField<UFunction>(Child, "IntValue"), nullptr);
}

TEST(ObjectTemplates, FieldIteratorDepth) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Child = MakeScriptClass(P, "NoOwnFields", UTestObject::StaticClass());
  INT All = 0, Own = 0;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Child); It; ++It)
    All++;
  // The second argument of 1 keeps the walk to the child's own fields. Without it the walk goes on
  // into the parents, which gives 6 against 0.
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Child, 1); It; ++It)
    Own++;
  // This count includes inherited properties, so adding one to UTestObject or a class above it
  // changes the number.
  EXPECT_EQ(All, 6);
  EXPECT_EQ(Own, 0);
  // Own fields first, in child-list order, then the parent's.
  const TCHAR* Expected[] = {"ChildValue", "BaseValue"};
  INT i = 0;
  for (TFieldIterator<UProperty> It(UTestLazyChild::StaticClass()); It; ++It, ++i) {
    // ASSERT_LT leaves the test before Expected[i] could be read past its two entries.
    ASSERT_LT(i, 2);
    EXPECT_STREQ(It->GetName(), Expected[i]);
  }
  EXPECT_EQ(i, 2);
  TFieldIterator<UProperty> A(UTestObject::StaticClass());
  // The copy has a position of its own: advancing B leaves A on IntValue.
  TFieldIterator<UProperty> B = A;
  ++B;
  EXPECT_STREQ(A->GetName(), "IntValue");
  EXPECT_STREQ(B->GetName(), "FloatValue");
}

TEST(ObjectTemplates, ObjectIterator) {
  INT All = 0;
  bool SawTransient = false, SawClassClass = false;
  for (FObjectIterator It; It; ++It) {
    All++;
    SawTransient |= *It == (UObject*)UObject::GetTransientPackage();
    SawClassClass |= *It == (UObject*)UClass::StaticClass();
  }
  INT Live = 0;
  // Slots in GObjObjects can be null, so the non-null ones are counted, and the iterator has to
  // visit that same number.
  for (INT i = 0; i < GObjObjects.Num(); i++)
    Live += GObjObjects(i) != nullptr;
  EXPECT_EQ(All, Live);
  EXPECT_TRUE(SawTransient);
  EXPECT_TRUE(SawClassClass);

  UTestObject* A = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "A");
  UTestObject* B = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "B");
  // With A deleted, the iterator must pass over it and give B once. The count of 1 also needs no
  // other UTestObject to be alive at this point.
  delete A;
  INT Tests = 0;
  for (TObjectIterator<UTestObject> It; It; ++It) {
    EXPECT_EQ(*It, B);
    Tests++;
  }
  EXPECT_EQ(Tests, 1);
}

TEST(ObjectTemplates, ParseObject) {
  UPackage* P = UObject::CreatePackage(nullptr, "Engine");
  UTestObject* Obj = ConstructObject<UTestObject>(UTestObject::StaticClass(), P, "Foo");
  UTestObject* Result = nullptr;
  EXPECT_TRUE(ParseObject<UTestObject>("TARGET=Engine.Foo", "TARGET=", Result, nullptr));
  EXPECT_EQ(Result, Obj);
  // The word None counts as a successful parse that stores null, unlike the failures below, which
  // return false.
  EXPECT_TRUE(ParseObject<UTestObject>("TARGET=None", "TARGET=", Result, nullptr));
  EXPECT_EQ(Result, nullptr);
  // Result is set back to Obj so that the three failing parses can be shown to leave it untouched:
  // unknown object, unknown package and missing key.
  Result = Obj;
  EXPECT_FALSE(ParseObject<UTestObject>("TARGET=Engine.Bar", "TARGET=", Result, nullptr));
  EXPECT_FALSE(ParseObject<UTestObject>("TARGET=Nowhere.Foo", "TARGET=", Result, nullptr));
  EXPECT_FALSE(ParseObject<UTestObject>("OTHER=Engine.Foo", "TARGET=", Result, nullptr));
  EXPECT_EQ(Result, Obj);
  UClass* Class = nullptr;
  // An unqualified class name is enough here because ANY_PACKAGE is passed as the outer. The calls
  // above pass null and spell out the package.
  EXPECT_TRUE(ParseObject<UClass>("CLASS=TestObject", "CLASS=", Class, ANY_PACKAGE));
  EXPECT_EQ(Class, UTestObject::StaticClass());
}

}  // namespace
