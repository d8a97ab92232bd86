/*
 * Runs assembled bytecode on a test object, so that natives are called the way script calls them.
 * The operand handlers read their bytes from the code behind the native number, then publish a
 * place or copy a value; the fixture gives them an object with zeroed slots and a set of curves.
 * InstallNamed puts a native into a spare table entry, and RunOn makes the assembled code the
 * script of the target's class and steps a single expression. The curves and the table entry are
 * reached through globals, set in SetUp or by InstallNamed and put back in TearDown.
 */
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"

// An int property whose text is that many 'x' characters: a value of text
// longer than any fixed buffer.
class UNativesLongTextProperty : public UIntProperty {
  DECLARE_CLASS(UNativesLongTextProperty, UIntProperty, CLASS_IsAUProperty, "TestPkg")

public:
  UNativesLongTextProperty() {}
  UNativesLongTextProperty(ECppProperty, INT InOffset, const TCHAR* InCategory, DWORD InFlags)
      : UIntProperty(EC_CppProperty, InOffset, InCategory, InFlags) {}

  void ExportTextItem(FString& ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, DWORD PortFlags) const override {
    // The value itself is the length. The text is appended to ValueStr, and a count of 0 or less
    // adds nothing.
    const INT Count = *(INT*)PropertyValue;
    for (INT i = 0; i < Count; i++) ValueStr += "x";
  }
};

IMPLEMENT_CLASS(UNativesLongTextProperty)
IMPLEMENT_CLASS(UNativesTestObject)

void UNativesTestObject::StaticConstructor() {
  // CPP_PROPERTY fills the first two constructor parameters, the tag and the offset. Hidden is the
  // one created without RF_Public, Editable the one with CPF_Edit.
  UClass* TheClass = GetClass();
  new (TheClass, "LongText", RF_Public) UNativesLongTextProperty(CPP_PROPERTY(LongText), "Test", 0);
  new (TheClass, "Ratio", RF_Public) UFloatProperty(CPP_PROPERTY(Ratio), "Test", 0);
  new (TheClass, "Hidden", 0) UIntProperty(CPP_PROPERTY(Hidden), "Test", 0);
  new (TheClass, "Editable", RF_Public) UIntProperty(CPP_PROPERTY(Editable), "Test", CPF_Edit);
  new (TheClass, "Plain", RF_Public) UIntProperty(CPP_PROPERTY(Plain), "Test", 0);
}

// [slot | 0x80 when owned] [size]
void UNativesTestObject::execTestPlace(FFrame& Stack, RESULT_DECL) {
  // A slot byte of 0x83 is slot 3, owned.
  const BYTE SlotByte = *Stack.Code++;
  const BYTE Size = *Stack.Code++;
  BYTE* Address = Slots[SlotByte & 0x7F];
  GPropAddr = Address;
  GPropObject = (SlotByte & 0x80) ? this : nullptr;
  GProperty = nullptr;
  // Without a Result only the place is wanted; the address above is published in either case.
  if (Result) memcpy(Result, Address, Size);
}
IMPLEMENT_FUNCTION(UNativesTestObject, NATIVE_TestPlace, execTestPlace)

// [size] [bytes]
void UNativesTestObject::execTestRaw(FFrame& Stack, RESULT_DECL) {
  const BYTE Size = *Stack.Code++;
  if (Result) memcpy(Result, Stack.Code, Size);
  // Skipped even without a Result, or the data bytes would be read as tokens.
  Stack.Code += Size;
}
IMPLEMENT_FUNCTION(UNativesTestObject, NATIVE_TestRaw, execTestRaw)

// [index]
void UNativesTestObject::execTestCurve(FFrame& Stack, RESULT_DECL) {
  const BYTE Index = *Stack.Code++;
  // This is an assignment, so Result must already hold a constructed curve.
  if (Result) *(FInterpCurve*)Result = NativesTestCurve(Index);
}
IMPLEMENT_FUNCTION(UNativesTestObject, NATIVE_TestCurve, execTestCurve)

void UNativesTestObject::execTestCountBool(FFrame& Stack, RESULT_DECL) {
  // CountBool and CountString close their call with EndParms, unlike Place, Raw and Curve, so the
  // end token is consumed here.
  P_FINISH;
  RunCount++;
  *(DWORD*)Result = 1;
}
IMPLEMENT_FUNCTION(UNativesTestObject, NATIVE_TestCountBool, execTestCountBool)

void UNativesTestObject::execTestCountString(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  RunCount++;
  *(FString*)Result = "x";
}
IMPLEMENT_FUNCTION(UNativesTestObject, NATIVE_TestCountString, execTestCountString)

// The curves of the running test (built by its fixture).
static const FInterpCurveInit* GTestCurves = nullptr;

const FInterpCurve& NativesTestCurve(INT Index) { return GTestCurves[Index]; }

namespace NativesTest {

std::vector<BYTE> Assemble(const FScriptAssembler& A) {
  FScriptResolver Resolver;
  Resolver.NameIndex = [](const char* Text) { return FName(Text).GetIndex(); };
  std::vector<BYTE> Code = A.MemoryForm(&Resolver);
  Code.push_back(EX_Nothing);
  return Code;
}

void NativesTest::SetUp() {
  GMath.InitSinCosTable();
  Object = (UNativesTestObject*)UObject::StaticConstructObject(UNativesTestObject::StaticClass(),
                                                                UObject::GetTransientOuter(), NAME_None);
  ASSERT_NE(Object, nullptr);
  memset(Object->Slots, 0, sizeof(Object->Slots));
  Object->NetDirtyCount = 0;
  Object->RunCount = 0;
  // A value of -1 tells "NetDirty was not called" from "called before any counted run", which
  // gives 0.
  Object->RunCountAtNetDirty = -1;
  Curves[1].Points.AddItem(FInterpCurvePoint(0.f, 5.f));
  for (const FInterpCurvePoint& P : {FInterpCurvePoint(0, 10), FInterpCurvePoint(1, 20), FInterpCurvePoint(2, 0)})
    Curves[2].Points.AddItem(P);
  for (const FInterpCurvePoint& P :
       {FInterpCurvePoint(1, 5), FInterpCurvePoint(1, 9), FInterpCurvePoint(2, 3)})
    Curves[3].Points.AddItem(P);
  GTestCurves = Curves;
  SavedByName = GNatives[NATIVE_TestByName];
}

void NativesTest::TearDown() {
  GTestCurves = nullptr;
  GNatives[NATIVE_TestByName] = SavedByName;
}

bool NativesTest::InstallNamed(const char* Function) {
  const FString EntryName = FString::Printf("intUObjectexec%s", Function);
  Native* Found = FindCoreUObjectNative(*EntryName);
  EXPECT_NE(Found, nullptr) << *EntryName << " has no by-name entry";
  // The expectation above records the failure but does not return, so a null pointer is stopped
  // here.
  if (!Found) return false;
  GNatives[NATIVE_TestByName] = *Found;
  return true;
}

void NativesTest::RunOn(UObject* Target, const FScriptAssembler& A, void* Result) {
  // The code runs as the target class's bytecode (the test classes run no
  // code of their own), so the frame knows where it ends.
  UClass* Class = Target->GetClass();
  SetScript(Class, Assemble(A));
  FFrame Stack(Target);
  Stack.Code = Class->Script.GetData();
  Stack.Step(Target, Result);
  // Assemble adds one byte after the expression: N bytes of expression make Num() N + 1, and Code
  // has to stand at N.
  EXPECT_EQ(Stack.Code - Class->Script.GetData(), (std::ptrdiff_t)Class->Script.Num() - 1)
      << "the expression's bytes were not all used";
}
}  // namespace NativesTest
