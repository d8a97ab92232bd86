// Functions, constants and enumerations.
#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Script/CallInfo.h"
#include "Core/Script/DecodedCode.h"
#include "Core/Script/Frame.h"

// Serializes script functions, constants and enumerations, and readies functions for calls. A
// function's parameter layout is not archived: it is worked out from the child list after a load,
// while Bind picks the entry point from the archived flags and native number. Call info is freed
// whenever that layout may have changed.
IMPLEMENT_CLASS(UFunction)
IMPLEMENT_CLASS(UConst)
IMPLEMENT_CLASS(UEnum)

UFunction::UFunction(UFunction* InSuperFunction)
    : UStruct(InSuperFunction),
      FunctionFlags(0),
      NativeIndex(0),
      SpareByte(0),
      ParmCount(0),
      ParmsSize(0),
      ReturnValueOffset(0xFFFF),
      NativeEntry(nullptr),
      DecodedCode(nullptr),
      CallInfo(nullptr) {}

UFunction::~UFunction() {
  FreeDecodedCode(this);
  FreeCallInfo(this);
}

void UFunction::Link(FArchive& Ar, UBOOL Props) {
  UStruct::Link(Ar, Props);
  FreeCallInfo(this);
}

void UFunction::Serialize(FArchive& Ar) {
  UStruct::Serialize(Ar);
  Ar << NativeIndex;
  Ar << SpareByte;
  Ar << FunctionFlags;
  // Net functions carry an extra word here; its loaded value is discarded, but skipping it would
  // shift every later read.
  if (FunctionFlags & FUNC_Net) {
    _WORD RepOffset = 0;
    Ar << RepOffset;
  }
  if (Ar.IsLoading())
    ComputeParms();
}

// Parameters must lead the child list, since the walk stops at the first child that is not one.
// ParmsSize is the end of the last parameter, not a sum: a three-element array of 4-byte values at
// offset 4 gives 4 + 3 * 4 = 16. ReturnValueOffset stays 0xFFFF without a return value.
void UFunction::ComputeParms() {
  FreeCallInfo(this);
  ParmCount = 0;
  ParmsSize = 0;
  ReturnValueOffset = 0xFFFF;
  for (UField* Field = FirstChild; Field; Field = Field->Next) {
    if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
      break;
    UProperty* Property = (UProperty*)Field;
    if (!(Property->PropertyFlags & CPF_Parm))
      break;
    ParmCount++;
    ParmsSize = (_WORD)(Property->Offset + Property->ArrayCount * Property->ElementSize);
    if (Property->PropertyFlags & CPF_ReturnParm)
      ReturnValueOffset = Property->Offset;
  }
}

UProperty* UFunction::GetReturnProperty() {
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(this, 1); It; ++It)
    if (It->PropertyFlags & CPF_ReturnParm)
      return *It;
  return nullptr;
}

void UFunction::PostLoad() { UStruct::PostLoad(); }

void UFunction::Bind() {
  if (!(FunctionFlags & FUNC_Native)) {
    NativeEntry = &UObject::ProcessInternal;
  } else if (NativeIndex) {
    // A number outside the table (damaged data) binds nothing.
    if (NativeIndex < MAX_NATIVES)
      NativeEntry = GNatives[NativeIndex];
  } else if (UClass* OwnerClass = GetOwnerClass()) {
    if (UPackage* Package = Cast<UPackage>(OwnerClass->GetOuter())) {
      const FString ExportName = FString::Printf("int%sexec%s", *OwnerClass->GetNameCPP(), GetName());
      // The export is a variable holding the function pointer, hence the dereference; when none is
      // found, NativeEntry keeps its earlier value.
      if (Native* Found = (Native*)Package->GetDllExport(*ExportName, 1))
        NativeEntry = *Found;
    }
  }
}

UConst::UConst(UConst* InSuperConst, const TCHAR* InValue) : UField(InSuperConst), Value(InValue) {}

void UConst::Serialize(FArchive& Ar) {
  UField::Serialize(Ar);
  Ar << Value;
}

UEnum::UEnum(UEnum* InSuperEnum) : UField(InSuperEnum) {}

void UEnum::Serialize(FArchive& Ar) {
  UField::Serialize(Ar);
  Ar << Names;
}
