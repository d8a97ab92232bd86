// The root object: construction, destruction, identity, paths, dispatch lookup,
// loader link, the conditional operations, serialization of the header and
// renaming.
#include "Core/Object/Object.h"

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Foundation/CompactIndex.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(UObject)

// The script half of the header: the outer, flags, name and class are native
// properties script reads; the virtual table, table slot, hash link, state
// frame and loader link are native only.
BEGIN_SCRIPT_LAYOUT(UObject)
  SCRIPT_NATIVE_TO(SL_OFFSET(Outer))
  SCRIPT_PROPERTY(Outer, CPF_Native)
  SCRIPT_PROPERTY_AS(ObjectFlags, INT, CPF_Native)
  SCRIPT_PROPERTY(Name, CPF_Native)
  SCRIPT_PROPERTY(Class, CPF_Native)
END_SCRIPT_LAYOUT(UObject)

// Core's value types are structs of the Object class.
SCRIPT_STRUCT_HOME(FVector, UObject)
SCRIPT_STRUCT_HOME(FRotator, UObject)
SCRIPT_STRUCT_HOME(FColor, UObject)
SCRIPT_STRUCT_HOME(FPlane, UObject)
SCRIPT_STRUCT_HOME(FSphere, UObject)
SCRIPT_STRUCT_HOME(FBox, UObject)
SCRIPT_STRUCT_HOME(FCoords, UObject)
SCRIPT_STRUCT_HOME(FMatrix, UObject)
SCRIPT_STRUCT_HOME(FScale, UObject)
SCRIPT_STRUCT_HOME(FRange, UObject)
SCRIPT_STRUCT_HOME(FRangeVector, UObject)
SCRIPT_STRUCT_HOME(FQuat, UObject)
SCRIPT_STRUCT_HOME(FGuid, UObject)
SCRIPT_STRUCT_HOME(FInterpCurvePoint, UObject)
SCRIPT_STRUCT_HOME(FInterpCurve, UObject)

// Raised by GotoState on entering and leaving a state.
SCRIPT_EVENT_NO_PARMS(UObject, BeginState, 0)
SCRIPT_EVENT_NO_PARMS(UObject, EndState, 0)

UObject* GAutoRegister = nullptr;

UObject::UObject(EStaticConstructor, const TCHAR* InName, const TCHAR* InPackageName, DWORD InFlags)
    : Index(INDEX_NONE),
      ObjectHashNext(reinterpret_cast<UObject*>(const_cast<TCHAR*>(InName))),
      StateFrame(nullptr),
      Linker(nullptr),
      LinkerIndex(INDEX_NONE),
      Outer(reinterpret_cast<UObject*>(const_cast<TCHAR*>(InPackageName))),
      ObjectFlags(InFlags | RF_Native),
      Name(NAME_None),
      Class(nullptr) {
  if (!GObjInitialized) {
    Linker = reinterpret_cast<ULinkerLoad*>(GAutoRegister);
    GAutoRegister = this;
  }
}

UObject::~UObject() {
  if (Index != INDEX_NONE && GObjInitialized) {
    ConditionalDestroy();
    UnhashObject();
    GObjObjects(Index) = nullptr;
    GObjAvailable.AddItem(Index);
  }
  if (StateFrame) {
    delete StateFrame;
    StateFrame = nullptr;
  }
}

UBOOL UObject::IsA(UClass* SomeBase) const {
  if (!SomeBase)
    return 1;
  for (UClass* TempClass = Class; TempClass; TempClass = (UClass*)TempClass->Super)
    if (TempClass == SomeBase)
      return 1;
  return 0;
}

UBOOL UObject::IsIn(UObject* SomeOuter) const {
  if (!SomeOuter)
    return 1;
  for (UObject* It = Outer; It; It = It->Outer)
    if (It == SomeOuter)
      return 1;
  return 0;
}

UBOOL UObject::IsValid() const { return Index >= 0 && Index < GObjObjects.Num() && GObjObjects(Index) == this; }

UBOOL UObject::IsValidObject(const UObject* Object) { return Object && Object->IsValid(); }

static void AppendPathName(const UObject* Object, UObject* StopOuter, FString& Out) {
  if (Object == StopOuter)
    return;
  if (Object->GetOuter() != StopOuter) {
    AppendPathName(Object->GetOuter(), StopOuter, Out);
    Out += ".";
  }
  Out += Object->GetName();
}

const TCHAR* UObject::GetPathName(FString& Out, UObject* StopOuter) const {
  Out = "";
  if (this == StopOuter) {
    Out = "None";
  } else {
    AppendPathName(this, StopOuter, Out);
  }
  return *Out;
}

FString UObject::GetPathName(UObject* StopOuter) const {
  FString Out;
  GetPathName(Out, StopOuter);
  return Out;
}

const TCHAR* UObject::GetFullName(FString& Out) const {
  Out = FString(Class ? Class->GetName() : "None") + " " + GetPathName();
  return *Out;
}

FString UObject::GetFullName() const {
  FString Out;
  GetFullName(Out);
  return Out;
}

FString UObject::GetFullNameOf(const UObject* Object) { return Object ? Object->GetFullName() : FString("None"); }

// Memo of function-hash bucket lookups: (name index, chain head) -> result.
// Entries point at fields, so the table is cleared whenever a state or class
// frees its hash.
namespace {
struct FMemoEntry {
  INT NameIndex;
  UStruct* Head;
  UStruct* Result;
};
FMemoEntry* HashedMemoization = nullptr;
}  // namespace

void ClearFieldLookupMemo() {
  if (HashedMemoization)
    appMemzero(HashedMemoization, sizeof(FMemoEntry) * 4096);
}

static UStruct* FindInBucket(UStruct* Head, FName Name) {
  if (!HashedMemoization) {
    HashedMemoization = (FMemoEntry*)appMalloc(sizeof(FMemoEntry) * 4096);
    appMemzero(HashedMemoization, sizeof(FMemoEntry) * 4096);
  }
  const DWORD N = (DWORD)Name.GetIndex();
  const DWORD H = (DWORD)(PTRINT)Head;
  const DWORD h = N ^ (H >> 6) ^ ((H >> 6) * N);
  FMemoEntry& Entry = HashedMemoization[(h ^ (h >> 12)) & 0xFFF];
  if (Entry.NameIndex == (INT)N && Entry.Head == Head)
    return Entry.Result;
  UStruct* Result = nullptr;
  for (UStruct* It = Head; It; It = It->HashNext)
    if (It->GetFName() == Name) {
      Result = It;
      break;
    }
  Entry.NameIndex = (INT)N;
  Entry.Head = Head;
  Entry.Result = Result;
  return Result;
}

UStruct* UObject::FindObjectField(FName InName, UBOOL Global) {
  const INT Bucket = InName.GetIndex() & (UState::HASH_COUNT - 1);
  if (StateFrame && StateFrame->StateNode && !Global && StateFrame->StateNode->FunctionHash) {
    if (UStruct* Found = FindInBucket(StateFrame->StateNode->FunctionHash[Bucket], InName))
      return Found;
  }
  if (!Class || !Class->FunctionHash)
    return nullptr;
  return FindInBucket(Class->FunctionHash[Bucket], InName);
}

UFunction* UObject::FindFunction(FName InName, UBOOL Global) {
  UStruct* Field = FindObjectField(InName, Global);
  return (Field && (Field->GetClass()->ClassFlags & CLASS_IsAUFunction)) ? (UFunction*)Field : nullptr;
}

UState* UObject::FindState(FName InName) {
  for (TFieldIterator<UState, CLASS_IsAUState> It(Class); It; ++It)
    if (It->GetFName() == InName)
      return *It;
  return nullptr;
}

void UObject::SetLinker(ULinkerLoad* InLinker, INT InLinkerIndex) {
  if (Linker)
    Linker->ForgetExport(LinkerIndex);
  Linker = InLinker;
  LinkerIndex = InLinkerIndex;
}

void UObject::ConditionalPostLoad() {
  if (ObjectFlags & RF_NeedPostLoad) {
    ObjectFlags &= ~(RF_NeedPostLoad | RF_DebugPostLoad);
    PostLoad();
  }
}

void UObject::ConditionalRegister() {
  if (Index == INDEX_NONE)
    Register();
}

void UObject::ConditionalShutdownAfterError() {
  if (!(ObjectFlags & RF_ErrorShutdown)) {
    ObjectFlags |= RF_ErrorShutdown;
    ShutdownAfterError();
  }
}

UBOOL UObject::ConditionalDestroy() {
  if (Index == INDEX_NONE || (ObjectFlags & RF_Destroyed))
    return 0;
  ObjectFlags |= RF_Destroyed;
  ObjectFlags &= ~RF_DebugDestroy;
  Destroy();
  return 1;
}

void UObject::PostLoad() {
  ObjectFlags |= RF_DebugPostLoad;
  if (ObjectFlags & RF_PerObjectLocalized)
    LoadLocalized();
}

void UObject::Destroy() {
  ObjectFlags |= RF_DebugDestroy;
  if (Class)
    ExitProperties((BYTE*)this, Class);
  SetLinker(nullptr, INDEX_NONE);
}

void UObject::InitExecution() {
  if (StateFrame)
    delete StateFrame;
  StateFrame = new FStateFrame(this);
  ObjectFlags |= RF_HasStack;
}

void UObject::LanguageChange() { LoadLocalized(); }

void UObject::Register() {
  // The package and name texts were kept since static construction.
  const TCHAR* PackageText = GetStaticPackageText();
  const TCHAR* NameText = GetStaticNameText();
  ObjectHashNext = nullptr;
  Linker = nullptr;
  Outer = CreatePackage(nullptr, PackageText);
  Name = FName(NameText, NameFindOrAdd);
  LinkerIndex = INDEX_NONE;
  AddObject(INDEX_NONE);
}

void UObject::Rename(const TCHAR* NewName, UObject* NewOuter) {
  const FName NewFName = NewName ? FName(NewName, NameFindOrAdd) : MakeUniqueObjectName(NewOuter ? NewOuter : Outer, Class);
  UnhashObject();
  Name = NewFName;
  if (NewOuter)
    Outer = NewOuter;
  HashObject();
}

// The state frame block of an object that runs state code.
static void SerializeStateFrame(FArchive& Ar, UObject* Object, FStateFrame*& Frame) {
  if (!Frame)
    Frame = new FStateFrame(Object);
  Ar << *reinterpret_cast<UObject**>(&Frame->Node);
  Ar << *reinterpret_cast<UObject**>(&Frame->StateNode);
  Ar.ByteOrderSerialize(&Frame->ProbeMask, sizeof(Frame->ProbeMask));
  Ar.ByteOrderSerialize(&Frame->LatentAction, sizeof(Frame->LatentAction));
  if (Ar.IsLoading()) {
    // A reference of the wrong kind (damaged or foreign data) is dropped.
    if (Frame->Node && !Frame->Node->IsA(UStruct::StaticClass())) {
      Frame->Node = nullptr;
      Ar.ArIsError = 1;
    }
    if (Frame->StateNode && !(Frame->StateNode->GetClass()->ClassFlags & CLASS_IsAUState)) {
      Frame->StateNode = nullptr;
      Ar.ArIsError = 1;
    }
  }
  if (!Frame->Node) {
    Frame->Code = nullptr;
    return;
  }
  if (!Ar.IsLoading() && !Ar.IsSaving())
    return;
  Ar.Preload(Frame->Node);
  INT Offset = Frame->Code ? (INT)(Frame->Code - Frame->Node->Script.GetData()) : INDEX_NONE;
  Ar << AR_INDEX(Offset);
  if (Ar.IsLoading()) {
    // The code position must lie inside the node's script.
    if (Offset == INDEX_NONE) {
      Frame->Code = nullptr;
    } else if (Offset < 0 || Offset >= Frame->Node->Script.Num()) {
      Frame->Code = nullptr;
      Ar.ArIsError = 1;
    } else {
      Frame->Code = Frame->Node->Script.GetData() + Offset;
    }
  }
}

void UObject::Serialize(FArchive& Ar) {
  ObjectFlags |= RF_DebugSerialize;
  const UBOOL IsClassObject = Class == UClass::StaticClass();
  if (!IsClassObject)
    Ar.Preload(Class);
  if (!Ar.IsLoading() && !Ar.IsSaving()) {
    Ar << Name;
    Ar << Outer;
    Ar << *reinterpret_cast<UObject**>(&Class);
    Ar << *reinterpret_cast<UObject**>(&Linker);
  }
  if (!Ar.IsTrans()) {
    if (ObjectFlags & RF_HasStack) {
      SerializeStateFrame(Ar, this, StateFrame);
    } else if (StateFrame) {
      delete StateFrame;
      StateFrame = nullptr;
    }
  }
  if (!IsClassObject && Class) {
    if ((Ar.IsLoading() || Ar.IsSaving()) && !Ar.IsTrans())
      Class->SerializeTaggedProperties(Ar, (BYTE*)this, Class);
    else
      Class->SerializeBin(Ar, (BYTE*)this, 0);
  }
  if (Class)
    Ar.CountBytes(Class->GetPropertiesSize(), Class->GetPropertiesSize());
}
