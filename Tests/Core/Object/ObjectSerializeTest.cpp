// The root object's serialization (state frames), script dispatch lookup and
// the state stand-ins.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Object/Package.h"
#include "Tests/Support/TestNativePackage.h"

namespace {

// Memory archives that store objects as table handles and names as indices,
// as the linkers store references by table index.
class FHandleWriter : public FTestMemoryWriter {
public:
  using FTestMemoryWriter::FTestMemoryWriter;
  // Stores four bytes: the object's table index plus one, or 0 for null. Such data can be read
  // back only while the object table still holds the same objects in the same slots.
  FArchive& operator<<(UObject*& Object) override {
    DWORD Handle = UObject::GetObjectHandle(Object);
    return *this << Handle;
  }
  FArchive& operator<<(FName& Name) override {
    INT Index = Name.GetIndex();
    return *this << Index;
  }
  using FArchive::operator<<;
};
class FHandleReader : public FTestMemoryReader {
public:
  using FTestMemoryReader::FTestMemoryReader;
  // A handle that is out of range or belongs to a freed slot gives null, so damaged data reaches
  // the code under test as a missing reference instead of a wild pointer.
  FArchive& operator<<(UObject*& Object) override {
    DWORD Handle = 0;
    *this << Handle;
    Object = UObject::GetHandleObject(Handle);
    return *this;
  }
  // An index outside the name table becomes None, so a damaged name cannot index past the table.
  FArchive& operator<<(FName& Name) override {
    INT Index = 0;
    *this << Index;
    Name = FName::IsValid(Index) ? FName((EName)Index) : FName(NAME_None);
    return *this;
  }
  using FArchive::operator<<;
};

// Its script is the four bytes 0x10 to 0x13, so valid code offsets run from 0 to 3 and 4 is the
// first one past the end.
UStruct* MakeCodeStruct() {
  UStruct* S = new (UObject::CreatePackage(nullptr, "Code"), "Code") UStruct((UStruct*)nullptr);
  for (INT i = 0; i < 4; i++)
    S->Script.AddItem((BYTE)(0x10 + i));
  return S;
}

TEST(ObjectSerialize, StateFrameKeepsItsCodeOffset) {
  UStruct* Code = MakeCodeStruct();
  UTestObject* A = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "A");
  A->InitExecution();
  ASSERT_NE(A->GetStateFrame(), nullptr);
  EXPECT_TRUE(A->GetFlags() & RF_HasStack);
  FStateFrame* Frame = A->GetStateFrame();
  EXPECT_EQ(Frame->Node, A->GetClass());
  // A new frame starts at the object's class with all 64 probe bits set; the lines below replace
  // these values so that defaults cannot pass for loaded ones.
  EXPECT_EQ(Frame->ProbeMask, ~(QWORD)0);
  Frame->Node = Code;
  // Points two bytes into the script. The frame is stored with an offset from the script's start
  // instead of the address, so this becomes 2 and is added to the loaded node's script on reading.
  Frame->Code = Code->Script.GetData() + 2;
  Frame->ProbeMask = 0x1122334455667788ull;
  Frame->LatentAction = 5;

  std::vector<BYTE> Bytes;
  FHandleWriter Writer(Bytes);
  A->Serialize(Writer);
  // The frame (24 bytes), then the property list: only its end, "None".
  ASSERT_EQ(Bytes.size(), 28u);
  // The node's handle is at byte 0 and the offset in bytes 20 to 23, low byte first. Four bytes
  // for the name index of "None" follow, which makes 24 + 4 = 28.
  EXPECT_EQ(Bytes[20], 2);  // the code offset

  // RF_HasStack must be set before loading: it tells Serialize that the data begins with a frame.
  // Loading then provides the frame, as B is given no InitExecution call here.
  UTestObject* B = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "B", RF_HasStack);
  FHandleReader Reader(Bytes);
  B->Serialize(Reader);
  EXPECT_FALSE(Reader.GetError());
  ASSERT_NE(B->GetStateFrame(), nullptr);
  EXPECT_EQ(B->GetStateFrame()->Node, Code);
  EXPECT_EQ(B->GetStateFrame()->Code, Code->Script.GetData() + 2);
  EXPECT_EQ(B->GetStateFrame()->ProbeMask, 0x1122334455667788ull);
  EXPECT_EQ(B->GetStateFrame()->LatentAction, 5);
  // Serialize leaves this flag on the object, and B was not constructed with it.
  EXPECT_TRUE(B->GetFlags() & RF_DebugSerialize);
}

TEST(ObjectSerialize, StateFrameWithoutCodeStoresMinusOne) {
  UStruct* Code = MakeCodeStruct();
  UTestObject* A = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "A");
  A->InitExecution();
  A->GetStateFrame()->Node = Code;
  A->GetStateFrame()->Code = nullptr;
  std::vector<BYTE> Bytes;
  FHandleWriter Writer(Bytes);
  A->Serialize(Writer);
  // The frame (24 bytes), then the property list: only its end, "None".
  ASSERT_EQ(Bytes.size(), 28u);
  // -1 as a 32-bit integer is four bytes of 0xFF; the first and the last are checked.
  EXPECT_EQ(Bytes[20], 0xFF);
  EXPECT_EQ(Bytes[23], 0xFF);
  UTestObject* B = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "B", RF_HasStack);
  B->InitExecution();
  // A non-null pointer is put in first, so the null checked at the end must come from loading the
  // -1.
  B->GetStateFrame()->Code = Code->Script.GetData();
  FHandleReader Reader(Bytes);
  B->Serialize(Reader);
  EXPECT_EQ(B->GetStateFrame()->Code, nullptr);
}

TEST(ObjectSerialize, DamagedStateFrameIsRefusedWithoutCrashing) {
  UStruct* Code = MakeCodeStruct();
  UTestObject* A = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "A");
  A->InitExecution();
  A->GetStateFrame()->Node = Code;
  A->GetStateFrame()->Code = Code->Script.GetData();
  std::vector<BYTE> Bytes;
  FHandleWriter Writer(Bytes);
  A->Serialize(Writer);

  struct FDamage {
    INT At;
    BYTE Value;
  };
  const FDamage Damages[] = {
      {20, 4},     // code offset at the end of the script
      {20, 200},   // far past it
      {23, 0x80},  // negative
      {0, 0xF0},   // node handle beyond the table
  };
  for (const FDamage& D : Damages) {
    // Each case damages a fresh copy, so that one fault at a time is tested.
    std::vector<BYTE> Bad = Bytes;
    Bad[D.At] = D.Value;
    UTestObject* B = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "B", RF_HasStack);
    FHandleReader Reader(Bad);
    B->Serialize(Reader);
    EXPECT_EQ(B->GetStateFrame()->Code, nullptr) << D.At;
    // With the node's handle out of range the reader yields a null node, and the test asks only
    // that no code pointer is set. A bad offset into an existing script must also raise the
    // archive's error.
    if (D.At != 0) {
      EXPECT_TRUE(Reader.GetError()) << D.At;
    }
  }
  // A node that is not a struct.
  std::vector<BYTE> Bad = Bytes;
  // The handle is valid and leads to a live object, A, whose class is not a struct. Using it as a
  // node would read script data that A does not have, so both Node and Code must end up null.
  const DWORD NotAStruct = UObject::GetObjectHandle(A);
  memcpy(&Bad[0], &NotAStruct, 4);
  UTestObject* C = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "C", RF_HasStack);
  FHandleReader Reader(Bad);
  C->Serialize(Reader);
  EXPECT_TRUE(Reader.GetError());
  EXPECT_EQ(C->GetStateFrame()->Node, nullptr);
  EXPECT_EQ(C->GetStateFrame()->Code, nullptr);
}

TEST(ObjectSerialize, FrameOfAnObjectWithoutStackIsFreed) {
  UTestObject* A = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "A");
  A->InitExecution();
  A->ClearFlags(RF_HasStack);
  std::vector<BYTE> Bytes;
  FHandleWriter Writer(Bytes);
  A->Serialize(Writer);
  // Even saving changes the object here: with the flag cleared, Serialize drops the frame left by
  // InitExecution instead of writing it.
  EXPECT_EQ(A->GetStateFrame(), nullptr);
  // No frame: only the end of the (default-valued) property list.
  EXPECT_EQ(Bytes.size(), 4u);
}

TEST(ObjectSerialize, ReferenceCollectorSeesTheHeader) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UTestObject* A = ConstructObject<UTestObject>(UTestObject::StaticClass(), P, "A");
  // Neither loads nor saves; it records the references passed to it and leaves them unchanged.
  // Serialize shows such an archive the object's header, which a file's data does not contain.
  struct FCollector : public FArchive {
    TArray<UObject*> Seen;
    INT Names = 0;
    FArchive& operator<<(UObject*& Object) override {
      Seen.AddItem(Object);
      return *this;
    }
    FArchive& operator<<(FName& N) override {
      Names++;
      return *this;
    }
    using FArchive::operator<<;
  } Collector;
  A->Serialize(Collector);
  EXPECT_EQ(Collector.Names, 1);
  ASSERT_EQ(Collector.Seen.Num(), 3);
  // The order matters to this test: outer, class, then a reference that is null for an object made
  // in memory.
  EXPECT_EQ(Collector.Seen(0), (UObject*)P);
  EXPECT_EQ(Collector.Seen(1), (UObject*)UTestObject::StaticClass());
  EXPECT_EQ(Collector.Seen(2), nullptr);
}

// A class with a function and a state that redefines it.
struct FDispatchFixture {
  UClass* Class;
  UState* State;
  UFunction* ClassFunc;
  UFunction* StateFunc;
  // Builds by hand what a loader would set up. The class's children form the chain ClassFunc, then
  // State, while StateFunc hangs below State, so the two functions named "Fire" have different
  // outers. The chains must be complete before Link walks them, and the defaults and the
  // constructor must be ready before an object of the class is made.
  FDispatchFixture() {
    UPackage* P = UObject::CreatePackage(nullptr, "Dispatch");
    Class = new (P, "Dispatching") UClass(UTestObject::StaticClass());
    ClassFunc = new (Class, "Fire") UFunction((UFunction*)nullptr);
    State = new (Class, "Firing") UState((UState*)nullptr);
    StateFunc = new (State, "Fire") UFunction((UFunction*)nullptr);
    State->FirstChild = StateFunc;
    Class->FirstChild = ClassFunc;
    ClassFunc->Next = State;
    // Link wants an archive; a plain one is enough because the fields are already in memory.
    FArchive Ar;
    Class->Link(Ar, 1);
    State->Super = nullptr;
    State->Link(Ar, 1);
    Class->BuildDefaults();
    Class->Bind();
  }
};

TEST(ObjectDispatch, StateFunctionFirstUnlessGlobal) {
  FDispatchFixture F;
  UObject* Obj = UObject::StaticConstructObject(F.Class, UObject::GetTransientOuter(), "Runner", 0, nullptr, nullptr,
                                                nullptr);
  // Without a state frame there is no state to search, so the class's own function is found.
  EXPECT_EQ(Obj->FindObjectField(FName("Fire")), F.ClassFunc);
  // Creates the state frame in which GotoState records the current state.
  Obj->InitExecution();
  EXPECT_EQ(Obj->GotoState(FName("Firing")), GOTOSTATE_Success);
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, F.State);
  EXPECT_EQ(Obj->FindObjectField(FName("Fire")), F.StateFunc);
  // The last argument asks for the global lookup, which passes over the current state.
  EXPECT_EQ(Obj->FindObjectField(FName("Fire"), 1), F.ClassFunc);
  EXPECT_EQ(Obj->FindFunction(FName("Fire")), F.StateFunc);
  // The state is itself a child of the class, so it is found as a field like any function.
  EXPECT_EQ(Obj->FindObjectField(FName("Firing")), F.State);
  EXPECT_EQ(Obj->FindObjectField(FName("Missing")), nullptr);
  EXPECT_EQ(Obj->FindState(FName("Firing")), F.State);
  EXPECT_EQ(Obj->GotoState(FName("NoSuchState")), GOTOSTATE_NotFound);
  // The failed GotoState did not keep the old state: the object has left "Firing", and the lookup
  // falls back to the class's function.
  EXPECT_EQ(Obj->FindObjectField(FName("Fire")), F.ClassFunc);
}

TEST(ObjectDispatch, FunctionBinding) {
  FDispatchFixture F;
  F.ClassFunc->Bind();
  // Without FUNC_Native a function is bound to the script interpreter's entry.
  EXPECT_TRUE(F.ClassFunc->NativeEntry == &UObject::ProcessInternal);
  // A native number outside the table binds nothing.
  F.StateFunc->FunctionFlags |= FUNC_Native;
  F.StateFunc->NativeIndex = 60000;
  // Cleared first, so that a null after Bind means that nothing was bound and no earlier entry is
  // left over.
  F.StateFunc->NativeEntry = nullptr;
  F.StateFunc->Bind();
  EXPECT_TRUE(F.StateFunc->NativeEntry == nullptr);
  // Fills slot 300, so the same Bind call that found nothing for 60000 now has an entry to take.
  // The choice of handler does not matter to the lookup.
  GRegisterNative(300, &UObject::ProcessInternal);
  F.StateFunc->NativeIndex = 300;
  F.StateFunc->Bind();
  EXPECT_TRUE(F.StateFunc->NativeEntry == &UObject::ProcessInternal);
  // A script function is interpreted even with a native number.
  F.ClassFunc->NativeIndex = 300;
  // Removes the entry set by the first Bind, so the value checked below was written by the second.
  F.ClassFunc->NativeEntry = nullptr;
  F.ClassFunc->Bind();
  EXPECT_TRUE(F.ClassFunc->NativeEntry == &UObject::ProcessInternal);
}

TEST(ObjectClass, NativeNamesAndBinding) {
  EXPECT_STREQ(*UTestObject::StaticClass()->GetNameCPP(), "UTestObject");
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Actor = new (P, "Actor") UClass(UObject::StaticClass());
  UClass* Pawn = new (P, "Pawn") UClass(Actor);
  // The prefix depends on the parents: Pawn gets an A because it derives from the class named
  // Actor, whereas UTestObject, outside that branch, gets a U. A plain struct gets an F.
  EXPECT_STREQ(*Pawn->GetNameCPP(), "APawn");
  EXPECT_STREQ(*Actor->GetNameCPP(), "AActor");
  UStruct* S = new (P, "Vector") UStruct((UStruct*)nullptr);
  EXPECT_STREQ(*S->GetNameCPP(), "FVector");
  // A script class takes its parent's constructor.
  UClass* Script = new (P, "ScriptOnly") UClass(UTestObject::StaticClass());
  // Emptied so that Bind has to fetch the constructor from the parent class.
  Script->ClassConstructor = nullptr;
  Script->Bind();
  EXPECT_TRUE(Script->ClassConstructor == UTestObject::StaticClass()->ClassConstructor);
  // The owner class of a field.
  EXPECT_EQ(FindField<UProperty>(UTestObject::StaticClass(), "IntValue")->GetOwnerClass(), UTestObject::StaticClass());
  // A class is its own owner; for a property the search goes up to the class that holds it.
  EXPECT_EQ(UTestObject::StaticClass()->GetOwnerClass(), UTestObject::StaticClass());
  EXPECT_EQ(P->GetClass(), UPackage::StaticClass());
}

TEST(ObjectClass, InheritedStaticConstructorRunsOnce) {
  // UTestLazyChild declares its own; a class sharing its parent's would not
  // run it again: the child's default has exactly one own property.
  UClass* Child = UTestLazyChild::StaticClass();
  INT Own = 0;
  // The second argument limits the walk to the struct's own fields, so inherited properties are
  // not counted. A static constructor run twice would add its property again and give 2.
  for (TFieldIterator<UProperty> It(Child, 1); It; ++It)
    Own++;
  EXPECT_EQ(Own, 1);
  INT BaseOwn = 0;
  for (TFieldIterator<UProperty> It(UTestLazyBase::StaticClass(), 1); It; ++It)
    BaseOwn++;
  EXPECT_EQ(BaseOwn, 1);
  // UTestWithin has no static constructor of its own: it shares the root's.
  EXPECT_TRUE(UTestWithin::StaticClass()->ClassStaticConstructor == UObject::StaticClass()->ClassStaticConstructor);
}

}  // namespace

namespace {

TEST(FieldSerialize, EnumConstAndPropertyRoundTrip) {
  UPackage* P = UObject::CreatePackage(nullptr, "P");
  UClass* Owner = new (P, "Owner") UClass(UObject::StaticClass());
  UEnum* Enum = new (Owner, "EMode") UEnum((UEnum*)nullptr);
  // Placement new on the array appends an element and constructs the name in it.
  new (Enum->Names) FName("ModeA");
  new (Enum->Names) FName("ModeB");
  UConst* Const = new (Owner, "Answer") UConst(nullptr, "42");
  UByteProperty* Prop = new (Owner, "Mode") UByteProperty;
  Prop->Enum = Enum;
  Prop->ArrayCount = 3;
  Prop->PropertyFlags = CPF_Edit | CPF_Config;
  // A value that must not survive the trip: the offset is not part of the stored data, so the
  // loaded property still has 0.
  Prop->Offset = 99;

  // Repeats the trip for two licensee versions. Writer and reader are given the same number, since
  // the stored layout may depend on it.
  for (INT Licensee : {22, 41}) {
    std::vector<BYTE> Bytes;
    FHandleWriter Writer(Bytes);
    Writer.ArLicenseeVer = Licensee;
    Enum->Serialize(Writer);
    Const->Serialize(Writer);
    Prop->Serialize(Writer);

    // The targets have names of their own, so the originals stay in the table and the handles in
    // the data still lead to them.
    UEnum* Enum2 = new (Owner, "EMode2") UEnum((UEnum*)nullptr);
    UConst* Const2 = new (Owner, "Answer2") UConst(nullptr, "");
    UByteProperty* Prop2 = new (Owner, "Mode2") UByteProperty;
    FHandleReader Reader(Bytes);
    Reader.ArLicenseeVer = Licensee;
    // Must follow the order of writing, because the bytes carry no marks between one object and
    // the next.
    Enum2->Serialize(Reader);
    Const2->Serialize(Reader);
    Prop2->Serialize(Reader);
    EXPECT_FALSE(Reader.GetError());
    ASSERT_EQ(Enum2->Names.Num(), 2);
    EXPECT_EQ(Enum2->Names(1), FName("ModeB"));
    EXPECT_STREQ(*Const2->Value, "42");
    // The reference comes back as the very same enumeration, found through its handle, and not as
    // a copy.
    EXPECT_EQ(Prop2->Enum, Enum);
    EXPECT_EQ(Prop2->ArrayCount, 3);
    EXPECT_EQ(Prop2->PropertyFlags, CPF_Edit | CPF_Config);
    EXPECT_EQ(Prop2->Offset, 0);
  }

  // An enumeration reference that names another kind of object is dropped.
  std::vector<BYTE> Bytes;
  FHandleWriter Writer(Bytes);
  UEnum* Saved = Prop->Enum;
  // Puts a constant where an enumeration belongs; the writer turns the pointer into a handle,
  // which gives data with a valid reference of the wrong class.
  Prop->Enum = reinterpret_cast<UEnum*>(Const);
  Prop->Serialize(Writer);
  // Restored at once, so that no later use of Prop treats the constant as an enumeration.
  Prop->Enum = Saved;
  UByteProperty* Prop3 = new (Owner, "Mode3") UByteProperty;
  FHandleReader Reader(Bytes);
  Prop3->Serialize(Reader);
  // Loading checks the class of the object found, reports the mismatch through the archive and
  // leaves the reference null.
  EXPECT_TRUE(Reader.GetError());
  EXPECT_EQ(Prop3->Enum, nullptr);
}

}  // namespace
