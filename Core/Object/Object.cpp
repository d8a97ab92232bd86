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
#include "Core/Object/GarbageCollect.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // AddItem of a number held outside the list: one slot more, then the number.
    GObjAvailable(GObjAvailable.Add(1)) = Index;
    GObjectSlotsFreed++;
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

// States whose chains are long (many fields) are answered from an index of
// their own: name index -> the first field of that name in the name's bucket
// chain, exactly what the chain walk finds. An index holds for the hash and
// the memo generation it was built under; whatever clears the memo (a state
// linked or its hash freed) makes every index stale, and a stale one is built
// again when next needed. Host memory, outside the engine heaps.
// A name's home slot is its index's low bits (names made one after another
// sit side by side, so look-ups of them read the keys in order), probing on
// linearly; the keys sit in an array of their own, apart from the fields, so
// a probe reads 4 bytes a slot.
constexpr INT LONG_CHAIN = 24;  // chain steps that make a state worth an index
struct FFieldIndex {
  UStruct** FunctionHash = nullptr;
  DWORD Generation = 0;
  DWORD Mask = 0;
  std::vector<INT> Keys;         // name index of each slot; INDEX_NONE: empty
  std::vector<UStruct*> Fields;  // the field of the slot's name; null in an empty slot

  void Build(UStruct** Hash, DWORD InGeneration) {
    FunctionHash = Hash;
    Generation = InGeneration;
    INT Count = 0;
    for (INT b = 0; b < UState::HASH_COUNT; b++)
      for (UStruct* It = Hash[b]; It; It = It->HashNext)
        Count++;
    DWORD Size = 16;
    while (Size < (DWORD)Count * 2)
      Size *= 2;
    Mask = Size - 1;
    Keys.assign(Size, INDEX_NONE);
    Fields.assign(Size, nullptr);
    for (INT b = 0; b < UState::HASH_COUNT; b++)
      for (UStruct* It = Hash[b]; It; It = It->HashNext) {
        const INT NameIndex = It->GetFName().GetIndex();
        // A look-up of this name walks another bucket's chain.
        if ((NameIndex & (UState::HASH_COUNT - 1)) != b)
          continue;
        DWORD i = (DWORD)NameIndex & Mask;
        while (Keys[i] != INDEX_NONE && Keys[i] != NameIndex)
          i = (i + 1) & Mask;
        if (Keys[i] == INDEX_NONE) {  // the first of the name wins
          Keys[i] = NameIndex;
          Fields[i] = It;
        }
      }
  }
};
DWORD GFieldLookupGeneration = 1;
std::unordered_map<const UState*, FFieldIndex>* GFieldIndices = nullptr;
// The state answered from an index last and the index's arrays (read straight
// from here by every look-up). Every change of a state's hash (its link, its
// destruction) and every change of its chains is followed by
// ClearFieldLookupMemo, which forgets the state; while it is remembered its
// index is current.
const UState* GIndexedState = nullptr;
const INT* GIndexedKeys = nullptr;
UStruct* const* GIndexedFields = nullptr;
DWORD GIndexedMask = 0;

void UseFieldIndex(const UState* State) {
  if (!GFieldIndices)
    GFieldIndices = new std::unordered_map<const UState*, FFieldIndex>;
  FFieldIndex& Index = (*GFieldIndices)[State];
  if (Index.Generation != GFieldLookupGeneration || Index.FunctionHash != State->FunctionHash)
    Index.Build(State->FunctionHash, GFieldLookupGeneration);
  GIndexedState = State;
  GIndexedKeys = Index.Keys.data();
  GIndexedFields = Index.Fields.data();
  GIndexedMask = Index.Mask;
}

void ForgetIndexedState() {
  GIndexedState = nullptr;
  GIndexedKeys = nullptr;
  GIndexedFields = nullptr;
  GIndexedMask = 0;
}
}  // namespace

void ClearFieldLookupMemo() {
  if (HashedMemoization)
    appMemzero(HashedMemoization, sizeof(FMemoEntry) * 4096);
  GFieldLookupGeneration++;
  ForgetIndexedState();
  // Every index is stale now; the map is emptied so it never outgrows the
  // states in use.
  if (GFieldIndices)
    GFieldIndices->clear();
}

// Sets *Steps to the chain steps walked (0 on a memo hit).
static UStruct* FindInBucket(UStruct* Head, FName Name, INT* Steps) {
  *Steps = 0;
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
  for (UStruct* It = Head; It; It = It->HashNext) {
    ++*Steps;
    if (It->GetFName() == Name) {
      Result = It;
      break;
    }
  }
  Entry.NameIndex = (INT)N;
  Entry.Head = Head;
  Entry.Result = Result;
  return Result;
}

// FindInState for a state without a current index: the memoised chain walk,
// which gives the state an index once a walk runs long.
static __attribute__((noinline)) UStruct* FindInStateWalk(const UState* State, FName Name) {
  INT Steps = 0;
  UStruct* Found = FindInBucket(State->FunctionHash[Name.GetIndex() & (UState::HASH_COUNT - 1)], Name, &Steps);
  if (Steps > LONG_CHAIN)
    UseFieldIndex(State);
  return Found;
}

// The field of that name in the indexed state's index (an empty slot's field
// is null, so a look-up of INDEX_NONE itself finds nothing).
static FORCEINLINE UStruct* FindIndexed(INT NameIndex) {
  for (DWORD i = (DWORD)NameIndex & GIndexedMask;; i = (i + 1) & GIndexedMask) {
    const INT Key = GIndexedKeys[i];
    if (Key == NameIndex)
      return GIndexedFields[i];
    if (Key == INDEX_NONE)
      return nullptr;
  }
}

// The field of that name as the state's bucket chain holds it first.
static UStruct* FindInState(const UState* State, FName Name) {
  if (State == GIndexedState)
    return FindIndexed(Name.GetIndex());
  return FindInStateWalk(State, Name);
}

// FindObjectField the whole way: the current state's field (unless Global),
// then the class's.
static __attribute__((noinline)) UStruct* FindObjectFieldOf(const UObject* Object, FName InName, UBOOL Global) {
  const FStateFrame* Frame = Object->GetStateFrame();
  if (Frame && Frame->StateNode && !Global && Frame->StateNode->FunctionHash) {
    if (UStruct* Found = FindInState(Frame->StateNode, InName))
      return Found;
  }
  UClass* Class = Object->GetClass();
  if (!Class || !Class->FunctionHash)
    return nullptr;
  return FindInState(Class, InName);
}

// A field the current state's index holds is answered here; every other
// look-up takes the whole way out of line.
UStruct* UObject::FindObjectField(FName InName, UBOOL Global) {
  if (StateFrame && !Global) {
    const UState* Node = StateFrame->StateNode;
    if (Node && Node == GIndexedState)
      if (UStruct* Found = FindIndexed(InName.GetIndex()))
        return Found;
  }
  return FindObjectFieldOf(this, InName, Global);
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

void UObject::ForgetLinkerExport() { Linker->ForgetExport(LinkerIndex); }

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

void UObject::Destroy() {
  ObjectFlags |= RF_DebugDestroy;
  if (Class && Class != GPurgeClassWithoutExit) {
    if (GPurgeDestroying && !ConstructorLinkIterator(Class))
      GPurgeClassWithoutExit = Class;
    else
      ExitProperties((BYTE*)this, Class);
  }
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

// The marking archive (neither loading, saving nor transacting: Serialize
// hands it here only then) is called directly, its mode tests are left out,
// and so are its Preload and CountBytes, which do nothing; a class whose
// properties it would not be passed is not walked.
template <class TArchive>
void UObject::SerializeWith(TArchive& Ar) {
  constexpr bool Marking = std::is_same_v<TArchive, FArchiveTagUsed>;
  ObjectFlags |= RF_DebugSerialize;
  const UBOOL IsClassObject = Class == UClass::StaticClass();
  if constexpr (!Marking)
    if (!IsClassObject)
      Ar.Preload(Class);
  if (Marking || (!Ar.IsLoading() && !Ar.IsSaving())) {
    Ar << Name;
    Ar << Outer;
    Ar << *reinterpret_cast<UObject**>(&Class);
    Ar << *reinterpret_cast<UObject**>(&Linker);
  }
  if (Marking || !Ar.IsTrans()) {
    if (ObjectFlags & RF_HasStack) {
      SerializeStateFrame(Ar, this, StateFrame);
    } else if (StateFrame) {
      delete StateFrame;
      StateFrame = nullptr;
    }
  }
  if (!IsClassObject && Class) {
    if constexpr (Marking) {
      if (!Ar.SerializesNoProperties(Class))
        Class->SerializeBin(Ar, (BYTE*)this, 0);
    } else if ((Ar.IsLoading() || Ar.IsSaving()) && !Ar.IsTrans()) {
      Class->SerializeTaggedProperties(Ar, (BYTE*)this, Class);
    } else {
      Class->SerializeBin(Ar, (BYTE*)this, 0);
    }
  }
  if constexpr (!Marking)
    if (Class)
      Ar.CountBytes(Class->GetPropertiesSize(), Class->GetPropertiesSize());
}

void UObject::Serialize(FArchive& Ar) {
  if (FArchiveTagUsed* Marking = FArchiveTagUsed::AsMarking(Ar))
    if (!Ar.IsLoading() && !Ar.IsSaving() && !Ar.IsTrans())
      return SerializeWith(*Marking);
  SerializeWith(Ar);
}
