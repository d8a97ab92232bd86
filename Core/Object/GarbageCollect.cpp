// Garbage collection: the marking archive, the root set, the purge of
// unreachable objects and names.
#include "Core/Object/GarbageCollect.h"

#include <cstring>

#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectPool.h"

UBOOL GIsGarbageCollecting = 0;

// Marking

FArchive& FArchiveTagUsed::operator<<(UObject*& Ref) {
  // References may sit at any address inside a property block.
  UObject* Object;
  memcpy(&Object, &Ref, sizeof(Object));
  if (!Object)
    return *this;
  const DWORD Flags = Object->GetFlags();
  if (Flags & RF_EliminateObject) {
    UObject* const Null = nullptr;
    memcpy(&Ref, &Null, sizeof(Null));
    return *this;
  }
  if (Flags & RF_Unreachable) {
    Object->ClearFlags(RF_Unreachable | RF_DebugSerialize);
    if (Flags & RF_TagGarbage)
      MarkLists[CurrentList].AddItem(Object);
  }
  return *this;
}

FArchive& FArchiveTagUsed::operator<<(FName& Name) {
  FName Copy;
  memcpy(static_cast<void*>(&Copy), &Name, sizeof(Copy));
  Copy.ClearFlags(RF_Unreachable);
  return *this;
}

UBOOL FArchiveTagUsed::ProcessMarkPass() {
  const INT Previous = CurrentList;
  CurrentList ^= 1;
  MarkLists[CurrentList].SetEmptyKeepSlack();
  const INT Count = MarkLists[Previous].Num();
  for (INT i = 0; i < Count; i++) {
    MarkLists[Previous](i)->Serialize(*this);
    // Damaged data of one object (bytecode that does not parse) stops its own
    // walk only, never the marking of the objects after it.
    ArIsError = 0;
  }
  return MarkLists[CurrentList].Num() > 0;
}

// Collection

// The name at a table index, for flag operations (which ignore indices that
// hold no live entry).
static FName NameAtIndex(INT Index) {
  FName Name;
  memcpy(static_cast<void*>(&Name), &Index, sizeof(Name));
  return Name;
}

void UObject::CollectGarbage(DWORD KeepFlags) {
  FArchiveTagUsed TagUsed;
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* Object = GObjObjects(i))
      Object->SetFlags(RF_Unreachable | RF_TagGarbage);
  for (INT i = 0; i < FName::Names.Num(); i++)
    NameAtIndex(i).SetFlags(RF_Unreachable);

  SerializeRootSet(TagUsed, KeepFlags, RF_TagGarbage);
  while (TagUsed.ProcessMarkPass()) {
  }
  PurgeGarbage();
}

void UObject::SerializeRootSet(FArchive& Ar, DWORD KeepFlags, DWORD RequiredFlags) {
  Ar << GObjRoot;
  for (INT i = 0; i < GObjObjects.Num(); i++) {
    UObject* Object = GObjObjects(i);
    if (Object && (Object->ObjectFlags & KeepFlags) && (Object->ObjectFlags & RequiredFlags) == RequiredFlags)
      Ar << Object;
  }
}

void UObject::PurgeGarbage() {
  // Under NOGC collections destroy nothing; the exit purge still runs, so the
  // loaders it was asked to release (and whatever NOGC collections left
  // unreachable) are destroyed.
  if (GNoGC && !GExitPurge)
    return;
  GIsGarbageCollecting = 1;
  // Every pooled free block goes; objects deleted below are freed, not pooled.
  GObjPool.Empty();

  // Destroy everything first, so destruction code may still read other
  // garbage objects; native objects are destroyed only at exit.
  for (INT i = 0; i < GObjObjects.Num(); i++) {
    UObject* Object = GObjObjects(i);
    if (Object && (Object->ObjectFlags & RF_Unreachable) && (!(Object->ObjectFlags & RF_Native) || GExitPurge))
      Object->ConditionalDestroy();
  }
  // Then delete; the destructor frees the slot. Native objects are never deleted.
  for (INT i = 0; i < GObjObjects.Num(); i++) {
    UObject* Object = GObjObjects(i);
    if (Object && (Object->ObjectFlags & RF_Unreachable) && !(Object->ObjectFlags & RF_Native))
      delete Object;
  }
  GIsGarbageCollecting = 0;

  for (INT i = 0; i < FName::Names.Num(); i++) {
    const DWORD Flags = NameAtIndex(i).GetFlags();
    if (FName::IsValid(i) && (Flags & RF_Unreachable) && !(Flags & RF_Native))
      FName::DeleteEntry(i);
  }
}
