// The object table, the name hash, the root set, lookup by name and unique names.
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"

#include <cstring>

TArray<UObject*, INT, 2147483616> GObjObjects;
TArray<INT, INT, 2147483616> GObjAvailable;
UObject* GObjHash[OBJECT_HASH_COUNT];
TArray<UObject*> GObjRoot;
UPackage* GObjTransientPkg = nullptr;
DWORD GObjectSlotsFreed = 0;
TArray<UObject*> GObjLoaders;
TArray<UObject*> GObjLoaded;
TArray<UObject*> GObjRegistrants;
UBOOL GObjInitialized = 0;
UBOOL GTransientNaming = 0;

void UObject::UnhashObject() {
  // An object is in its chain at most once (hashing it twice would close the
  // chain into a loop), so the walk ends where it is found.
  for (UObject** Link = &GObjHash[ObjectHashBucket(Name)]; *Link; Link = &(*Link)->ObjectHashNext) {
    if (*Link == this) {
      *Link = ObjectHashNext;
      break;
    }
  }
  ObjectHashNext = nullptr;
}

UObject* UObject::GetIndexedObject(INT i) {
  return (i >= 0 && i < GObjObjects.Num()) ? GObjObjects(i) : nullptr;
}

ULinkerLoad* UObject::GetLoader(INT i) { return (ULinkerLoad*)GObjLoaders(i); }
UPackage* UObject::GetTransientPackage() { return GObjTransientPkg; }
UObject* UObject::GetTransientOuter() { return GObjTransientPkg; }
UBOOL UObject::GetInitialized() { return GObjInitialized; }

FObjectHandle UObject::GetObjectHandle(const UObject* Object) {
  if (!Object || Object->Index < 0)
    return 0;
  return (FObjectHandle)Object->Index + 1;
}

UObject* UObject::GetHandleObject(FObjectHandle Handle) {
  if (Handle == 0 || Handle > (FObjectHandle)GObjObjects.Num())
    return nullptr;
  return GObjObjects((INT)Handle - 1);
}

void UObject::AddToRoot() { GObjRoot.AddItem(this); }

void UObject::RemoveFromRoot() { GObjRoot.RemoveItem(this); }

UObject* UObject::FindInHashChain(UClass* ObjectClass, UObject* Outer, UBOOL AnyPackage, FName Name,
                                  UBOOL ExactClass) {
  // The chain holds only objects of Name while the name table stays below
  // OBJECT_HASH_COUNT.
  // An object directly inside Outer and of the class itself matches without
  // the walks up outers and classes; the others take them out of line.
  auto MatchesByWalk = [](const UObject* Hash, UClass* ObjectClass, UObject* Outer, UBOOL AnyPackage,
                          UBOOL ExactClass) __attribute__((noinline)) -> bool {
    const UBOOL OuterMatches = (!Outer && AnyPackage) || Hash->Outer == Outer || (AnyPackage && Outer && Hash->IsIn(Outer));
    return OuterMatches && (!ObjectClass || Hash->Class == ObjectClass || (!ExactClass && Hash->IsA(ObjectClass)));
  };
  for (UObject* Hash = GObjHash[ObjectHashBucket(Name)]; Hash; Hash = Hash->ObjectHashNext) {
    if (Hash->Name != Name)
      continue;
    if ((Hash->Outer == Outer && (!ObjectClass || Hash->Class == ObjectClass)) ||
        MatchesByWalk(Hash, ObjectClass, Outer, AnyPackage, ExactClass))
      return Hash;
  }
  return nullptr;
}

// The name a text holding a '.' stands for once resolved as a path (Outer
// becomes the package the path names); "None" when it does not resolve. Kept
// out of line: plain names need none of it.
static __attribute__((noinline)) FName FindResolvedObjectName(UObject*& Outer, const TCHAR* InName) {
  if (!UObject::ResolveName(Outer, InName, 0, 0))
    return FName(NAME_None);
  return FName(InName, NameFindOnly);
}

// Flattened: the hash walk's common case is inline here (the rest of its
// work and the path resolution stay out of line).
__attribute__((flatten)) UObject* UObject::StaticFindObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName,
                                                             UBOOL ExactClass) {
  if (!InName)
    return nullptr;
  const UBOOL AnyPackage = InOuter == ANY_PACKAGE;
  UObject* Outer = AnyPackage ? nullptr : InOuter;
  // Only a text with a '.' has anything to resolve (a configuration name has
  // one as well).
  bool HasDot = false;
  FName Name = FName::FindUndotted(InName, strlen(InName), &HasDot);
  if (HasDot)
    Name = FindResolvedObjectName(Outer, InName);
  if (Name == NAME_None)
    return nullptr;
  return FindInHashChain(ObjectClass, Outer, AnyPackage, Name, ExactClass);
}

UObject* UObject::StaticFindObject(UClass* ObjectClass, UObject* InOuter, FName Name, UBOOL ExactClass) {
  // Every live name is the one its text looks up (the table holds each text
  // once), and a text without a '.' resolves to itself: the number suffix has
  // none, so the base text decides.
  // A name no object has been hashed under (a name the last loads added, as
  // a rule) finds nothing.
  if (FName::NamesNoObject(Name.GetIndex()))
    return nullptr;
  const FNameEntry* Entry = FName::GetEntry(Name.GetIndex());
  if (!Entry || Name == NAME_None)
    return nullptr;
  // A name the table added knows whether its text holds a '.'; any other's
  // base text (a few characters long) is scanned here rather than by a
  // library call, which costs more than the scan.
  if (!Entry->Undotted) {
    const TCHAR* Text = Entry->BaseText;
    while (*Text && *Text != '.')
      Text++;
    if (*Text)
      return StaticFindObject(ObjectClass, InOuter, *Name, ExactClass);
  }
  const UBOOL AnyPackage = InOuter == ANY_PACKAGE;
  return FindInHashChain(ObjectClass, AnyPackage ? nullptr : InOuter, AnyPackage, Name, ExactClass);
}

UObject* UObject::StaticFindObjectChecked(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName,
                                          UBOOL ExactClass) {
  return StaticFindObject(ObjectClass, InOuter, InName, ExactClass);
}

FName UObject::MakeUniqueObjectName(UObject* Outer, UClass* Class) {
  // The base is the class name without its trailing digits.
  FString Base(Class->GetName());
  INT BaseLen = Base.Len();
  while (BaseLen > 0 && Base[BaseLen - 1] >= '0' && Base[BaseLen - 1] <= '9')
    BaseLen--;
  Base = Base.Left(BaseLen);
  FString Candidate;
  do {
    const FString Number = FString::Printf("%i", Class->ClassUnique++);
    // A candidate never exceeds 62 characters.
    Candidate = Base.Left(62 - Number.Len()) + Number;
  } while (StaticFindObject(nullptr, Outer, *Candidate));
  return FName(*Candidate, NameFindOrAdd);
}
