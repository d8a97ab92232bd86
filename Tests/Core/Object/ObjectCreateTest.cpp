// Object creation: defaults, naming, replacement in place, failures.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Tests/Core/Object/ObjectTestHelpers.h"
#include "Tests/Support/TestNativePackage.h"

namespace {

// Shortens the full call for tests that need no template. Without a name, the allocator chooses
// one; with an error device, the reason for a failure can be read back as text.
UObject* Make(UClass* Class, UObject* Outer, FName Name = NAME_None, DWORD Flags = 0, FOutputDevice* Error = nullptr) {
  return UObject::StaticConstructObject(Class, Outer, Name, Flags, nullptr, Error, nullptr);
}


TEST(ObjectCreate, NewObjectsHaveTheirClassDefaults) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UTestObject* Obj = (UTestObject*)Make(UTestObject::StaticClass(), P, "Obj");
  ASSERT_NE(Obj, nullptr);
  EXPECT_EQ(Obj->IntValue, 7);
  EXPECT_EQ(Obj->FloatValue, 2.5f);
  EXPECT_EQ(Obj->ByteValue, 3);
  EXPECT_EQ(Obj->ShortValue, -4);
  // Compares the whole word, so bSecond must be set and the other bits must be clear.
  EXPECT_EQ(Obj->BoolBits, (DWORD)UTestObject::bSecond);
  EXPECT_EQ(Obj->GetOuter(), P);
  EXPECT_EQ(Obj->GetClass(), UTestObject::StaticClass());
  // The object was made in memory and not loaded from a package file, so it has neither a linker
  // nor an index into one.
  EXPECT_EQ(Obj->GetLinker(), nullptr);
  EXPECT_EQ(Obj->GetLinkerIndex(), INDEX_NONE);
  EXPECT_EQ(Obj->GetStateFrame(), nullptr);
  EXPECT_TRUE(Obj->IsValid());
  // Defaults of a derived class start from the parent's.
  UTestTailDerived* Derived = (UTestTailDerived*)Make(UTestTailDerived::StaticClass(), P);
  EXPECT_EQ(Derived->Tail, 11);
  EXPECT_EQ(Derived->First, 12);
}

TEST(ObjectCreate, ReplacementKeepsAddressSlotAndFlags) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  // Three flags are set at first and none are asked for in the second call. That shows which ones
  // belong to the slot's earlier object and survive: native and marked do, public does not.
  UTestObject* Old = (UTestObject*)Make(UTestObject::StaticClass(), P, "Same", RF_Native | RF_Marked | RF_Public);
  // Spoils the value so that the 7 found after replacement must come from the class defaults being
  // applied again.
  Old->IntValue = 99;
  const INT Slot = Old->GetIndex();
  UTestObject* New = (UTestObject*)Make(UTestObject::StaticClass(), P, "Same");
  EXPECT_EQ((void*)New, (void*)Old);
  EXPECT_EQ(New->GetIndex(), Slot);
  EXPECT_EQ(New->IntValue, 7);
  EXPECT_TRUE(New->GetFlags() & RF_Native);
  EXPECT_TRUE(New->GetFlags() & RF_Marked);
  EXPECT_FALSE(New->GetFlags() & RF_Public);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, P, "Same"), New);
  INT Count = 0;
  // Walks the global object list and counts by name; a second entry would mean the old object was
  // left registered beside the new one.
  for (FObjectIterator It; It; ++It)
    Count += It->GetFName() == New->GetFName();
  EXPECT_EQ(Count, 1);
}

TEST(ObjectCreate, AnUnfoundObjectIsMadeAsStaticConstructObjectMakesIt) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UTestObject* Made = (UTestObject*)Make(UTestObject::StaticClass(), P, "MadeTheUsualWay", RF_Public);
  // The precondition of the call below: the caller must already know that no such object exists,
  // as the function is meant for names that were looked up and not found.
  ASSERT_EQ(UObject::StaticFindObject(UTestObject::StaticClass(), P, "Unfound"), nullptr);
  UTestObject* Obj =
      (UTestObject*)UObject::StaticConstructUnfoundObject(UTestObject::StaticClass(), P, "Unfound", RF_Public, nullptr);
  ASSERT_NE(Obj, nullptr);
  EXPECT_NE((void*)Obj, (void*)Made);
  EXPECT_EQ(Obj->IntValue, 7);
  EXPECT_EQ(Obj->GetOuter(), P);
  EXPECT_EQ(Obj->GetClass(), UTestObject::StaticClass());
  EXPECT_EQ(Obj->GetFlags() & RF_Public, RF_Public);
  EXPECT_TRUE(Obj->IsValid());
  EXPECT_TRUE(Obj->IsA(UTestObject::StaticClass()));  // its class constructor ran
  EXPECT_EQ(UObject::StaticFindObject(UTestObject::StaticClass(), P, "Unfound"), Obj);
  // Made again the usual way, the object is replaced in place as ever.
  const INT Slot = Obj->GetIndex();
  // An object made by the short way must be found by the ordinary one, or this call would create a
  // second object in a new slot.
  UTestObject* Again = (UTestObject*)Make(UTestObject::StaticClass(), P, "Unfound");
  EXPECT_EQ((void*)Again, (void*)Obj);
  EXPECT_EQ(Again->GetIndex(), Slot);
}

// The two objects share outer and name and differ only in class. Asking for the derived class must
// not take over the memory of the parent's object, which was made for a different type.
TEST(ObjectCreate, ParentClassObjectOfSameNameIsNotReplaced) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UObject* Base = Make(UTestTailBase::StaticClass(), P, "Shared");
  UObject* Derived = Make(UTestTailDerived::StaticClass(), P, "Shared");
  EXPECT_NE(Base, Derived);
  EXPECT_TRUE(Base->IsValid());
  EXPECT_TRUE(Derived->IsValid());
}

TEST(ObjectCreate, UnnamedTransientObjectsAreNamedAfterTheirClass) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Canvas = MakeScriptClass(P, "Canvas", UObject::StaticClass(), CLASS_Transient);
  // Neither call gives a name. Both objects are called "Canvas" in the same outer, yet the second
  // must not replace the first as a named request would, so names of such objects do not identify
  // them.
  UObject* A = Make(Canvas, P);
  UObject* B = Make(Canvas, P);
  EXPECT_NE(A, B);
  EXPECT_STREQ(A->GetName(), "Canvas");
  EXPECT_STREQ(B->GetName(), "Canvas");
  // The flag comes from the class's CLASS_Transient; the call itself passed no flags.
  EXPECT_TRUE(A->GetFlags() & RF_Transient);
  EXPECT_TRUE(A->IsValid());
  EXPECT_TRUE(B->IsValid());
  // Objects in the transient package and objects asked for as "Transient" too.
  UObject* InTransient = Make(UTestObject::StaticClass(), UObject::GetTransientOuter());
  EXPECT_STREQ(InTransient->GetName(), "TestObject");
  // The name "Transient" acts as a request and not as text: the object is named after its class,
  // and asking twice gives two objects.
  UObject* Named = Make(UTestObject::StaticClass(), P, NAME_Transient);
  UObject* Named2 = Make(UTestObject::StaticClass(), P, NAME_Transient);
  EXPECT_STREQ(Named->GetName(), "TestObject");
  EXPECT_NE(Named, Named2);
  // A non-transient unnamed object gets a numbered name.
  UObject* Plain = Make(UTestObject::StaticClass(), P);
  // The number is 0 although three TestObjects already exist here, because those carry the bare
  // class name and use up no number.
  EXPECT_STREQ(Plain->GetName(), "TestObject0");
}

TEST(ObjectCreate, TransientNamingGivesNumberedNames) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Canvas = MakeScriptClass(P, "Canvas", UObject::StaticClass(), CLASS_Transient);
  // Switches unnamed transient objects to numbered names. It is global, so it is set back straight
  // after the two calls; other tests expect the bare class name.
  GTransientNaming = 1;
  UObject* A = Make(Canvas, P);
  UObject* B = Make(Canvas, P);
  GTransientNaming = 0;
  EXPECT_STREQ(A->GetName(), "Canvas0");
  EXPECT_STREQ(B->GetName(), "Canvas1");
}

TEST(ObjectCreate, NumberedReachSpecIsTransient) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  // Any text that starts with "ReachSpec" (in any case) and goes on, whether
  // the rest is a number, letters or a number with leading zeros.
  const struct {
    const TCHAR* Name;
    bool Transient;
  } Cases[] = {{"ReachSpec7", true},  {"ReachSpec", false},  {"reachspec12", true}, {"ReachSpec07", true},
               {"ReachSpecs", true},  {"ReachSpe7", false},  {"Reach7", false},      {"MyReachSpec7", false},
               {"REACHSPEC_3", true}, {"ReachSpec0", true}};
  // No flags are passed and the class itself is not transient, so the flag can come only from the
  // name. Comparing with zero turns the masked bits into a bool that can be matched with the
  // table.
  for (const auto& C : Cases)
    EXPECT_EQ((Make(UTestObject::StaticClass(), P, C.Name)->GetFlags() & RF_Transient) != 0, C.Transient) << C.Name;
}

TEST(ObjectCreate, FailuresAreReportedAndGiveNull) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  // Collects the message as text, so a failure gives null here and does not end the program as it
  // would through GError.
  FStringOutputDevice Error;
  EXPECT_EQ(UObject::StaticAllocateObject(nullptr, P, "X", 0, nullptr, &Error), nullptr);
  EXPECT_STREQ(*Error, "Empty class for object X");

  // Emptied before each case; otherwise the message of the previous failure would satisfy the
  // length check.
  Error = "";
  EXPECT_EQ(Make(UTestAbstract::StaticClass(), P, "X", 0, &Error), nullptr);
  EXPECT_NE(Error.Len(), 0);

  Error = "";
  // An ordinary class needs an outer, so a null one is refused.
  EXPECT_EQ(Make(UTestObject::StaticClass(), nullptr, "X", 0, &Error), nullptr);
  EXPECT_NE(Error.Len(), 0);

  Error = "";
  // The class may live only inside objects of a certain class. A package is refused, while the
  // TestObject made next is accepted under the same name.
  EXPECT_EQ(Make(UTestWithin::StaticClass(), P, "X", 0, &Error), nullptr);
  EXPECT_NE(Error.Len(), 0);
  UObject* Owner = Make(UTestObject::StaticClass(), P, "Owner");
  EXPECT_NE(Make(UTestWithin::StaticClass(), Owner, "X", 0, &Error), nullptr);

  // A class made outside registration that was never registered.
  UClass* Loose = (UClass*)appMalloc(sizeof(UClass));
  // The memory is raw, so it is cleared before the constructor runs in it; any field the
  // constructor leaves alone then reads as zero.
  appMemzero(Loose, sizeof(UClass));
  ::new (Loose) UClass(EC_StaticConstructor, FNativeClassLayout{(INT)sizeof(UObject), (INT)sizeof(UObject), 8}, 0,
                       "Loose", "P", "System", RF_NativeClassFlags, &UObject::InternalConstructor, nullptr);
  Error = "";
  // The class is complete enough to be asked for its objects, but it never went through
  // registration, and that alone must stop the allocation.
  EXPECT_EQ(Make(Loose, P, "X", 0, &Error), nullptr);
  EXPECT_STREQ(*Error, "Unregistered class for X");
}

TEST(ObjectCreate, ConditionalDestroyRunsOnce) {
  UObject* Obj = Make(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Gone");
  // Returns true when it did the work and false when there was nothing to do, so a caller may ask
  // again without destroying the object twice.
  EXPECT_TRUE(Obj->ConditionalDestroy());
  EXPECT_TRUE(Obj->GetFlags() & RF_Destroyed);
  EXPECT_TRUE(Obj->GetFlags() & RF_DebugDestroy);
  EXPECT_FALSE(Obj->ConditionalDestroy());
  // A class's default object is not destroyed this way, not even on the first request.
  EXPECT_FALSE(UTestObject::StaticClass()->GetDefaultObject()->ConditionalDestroy());
}

TEST(ObjectCreate, ConditionalPostLoadOnce) {
  UObject* Obj = Make(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Loaded", RF_NeedPostLoad);
  // Runs only while RF_NeedPostLoad is set and clears that flag, which is what limits it to one
  // run.
  Obj->ConditionalPostLoad();
  EXPECT_FALSE(Obj->GetFlags() & RF_NeedPostLoad);
  EXPECT_TRUE(Obj->GetFlags() & RF_DebugPostLoad);
  // RF_DebugPostLoad is the trace left by the first run. With it cleared, a second run would set
  // it again, so finding it still clear shows that nothing ran.
  Obj->ClearFlags(RF_DebugPostLoad);
  Obj->ConditionalPostLoad();
  EXPECT_FALSE(Obj->GetFlags() & RF_DebugPostLoad);
}

TEST(ObjectCreate, ClassDefaultObjectStartsFromTheParent) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Script = MakeScriptClass(P, "ScriptChild", UTestObject::StaticClass());
  UTestObject* Default = (UTestObject*)Script->GetDefaultObject();
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(Default->GetClass(), Script);
  // Default objects are not entered in the global object table, so they have no slot.
  EXPECT_EQ(Default->GetIndex(), INDEX_NONE);
  EXPECT_EQ(Default->IntValue, 7);
  // Objects of the script class run the nearest native constructor.
  UTestObject* Obj = (UTestObject*)Make(Script, P, "Instance");
  EXPECT_EQ(Obj->IntValue, 7);
  EXPECT_TRUE(Obj->IsA(UTestObject::StaticClass()));
}

TEST(ObjectCreate, TemplateGivesValuesButNeverTheHeader) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UTestObject* Template = (UTestObject*)Make(UTestObject::StaticClass(), P, "Template");
  // Differs from the class default of 7, so the copy's value can only have come from the template.
  Template->IntValue = 1234;
  UTestObject* Copy = (UTestObject*)UObject::StaticConstructObject(UTestObject::StaticClass(), P, "Copy", 0, Template,
                                                                   nullptr, nullptr);
  EXPECT_EQ(Copy->IntValue, 1234);
  EXPECT_STREQ(Copy->GetName(), "Copy");
  // Name and table slot belong to each object; had they been copied along with the values, two
  // objects would claim the same slot.
  EXPECT_NE(Copy->GetIndex(), Template->GetIndex());
}

}  // namespace

namespace {

TEST(ObjectCreate, ReplacedClassKeepsWithinConstructorAndAbstractBit) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Old = MakeScriptClass(P, "Replaceable", UTestObject::StaticClass(), CLASS_Abstract);
  // Set by hand to something other than UObject, so that keeping it and resetting it can be told
  // apart below.
  Old->WithinClass = UTestObject::StaticClass();
  const INT Slot = Old->GetIndex();
  // The allocator hands the old class's within class, constructor and
  // abstract bit to the new class object.
  UClass* New = (UClass*)UObject::StaticAllocateObject(UClass::StaticClass(), P, "Replaceable", 0, nullptr, nullptr);
  EXPECT_EQ(New, Old);
  EXPECT_EQ(New->GetIndex(), Slot);
  EXPECT_EQ(New->WithinClass, UTestObject::StaticClass());
  EXPECT_TRUE(New->ClassConstructor == UTestObject::StaticClass()->ClassConstructor);
  EXPECT_TRUE(New->ClassFlags & CLASS_Abstract);
  // The loading constructor keeps the constructor and the abstract bit.
  UClass* Loaded = (UClass*)UObject::StaticConstructObject(UClass::StaticClass(), P, "Replaceable", 0, nullptr, nullptr);
  EXPECT_EQ(Loaded, Old);
  EXPECT_TRUE(Loaded->ClassConstructor == UTestObject::StaticClass()->ClassConstructor);
  EXPECT_TRUE(Loaded->ClassFlags & CLASS_Abstract);
  EXPECT_EQ(Loaded->WithinClass, UObject::StaticClass());
}

TEST(ObjectCreateDeathTest, FailureThroughTheFatalDeviceEndsTheProgram) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  // With GError as the device an error does not return to the caller, so no null comes back to
  // check. The statement runs in a child process, and the empty pattern accepts whatever it
  // prints.
  EXPECT_DEATH(UObject::StaticConstructObject(UTestAbstract::StaticClass(), P, "X", 0, nullptr, GError, nullptr), "");
}

}  // namespace
