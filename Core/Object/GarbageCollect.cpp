// Garbage collection: the marking archive, the root set, the purge of
// unreachable objects and names.
#include "Core/Object/GarbageCollect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/Foundation/Name.h"
#include "Core/Object/Class.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectPool.h"

UBOOL GIsGarbageCollecting = 0;
UBOOL GPurgeDestroying = 0;
UClass* GPurgeClassWithoutExit = nullptr;

// Names

// The name-flag bits standing for the object flags a collection tests.
const BYTE GNameUnreachableBit = FNameEntry::TranslateFlagsToFNameSpace(RF_Unreachable);
static const BYTE NameNativeBit = FNameEntry::TranslateFlagsToFNameSpace(RF_Native);

// Marking

FArchiveTagUsed* FArchiveTagUsed::Marking = nullptr;

UBOOL FArchiveTagUsed::AskSerializesNoProperties(UStruct* Struct) {
  LastStructAsked = Struct;
  LastStructSerializesNone = 1;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It)
    if (It->ShouldSerializeValue(*this)) {
      LastStructSerializesNone = 0;
      break;
    }
  return LastStructSerializesNone;
}

void FArchiveTagUsed::QueueGrowing(UObject* Object) {
  Queue.resize(Queue.size() < 64 ? 64 : Queue.size() * 2);
  QueueRoom = Queue.size();
  Queue[QueueEnd++] = Object;
}

FORCEINLINE void FArchiveTagUsed::SerializeQueued(UObject* Object) {
  const INT Slot = Object->GetIndex();
  if (unsigned(Slot) < unsigned(ReachedSlots))
    Reached[size_t(Slot) >> 6] |= QWORD(1) << (Slot & 63);
  OpenScratch();
  Object->Serialize(*this);
  // Damaged data of one object (bytecode that does not parse) stops its own
  // walk only, never the marking of the objects after it.
  ArIsError = 0;
}

// The front is dropped when at least this many objects were serialized.
enum { QUEUE_DROP_AT = 4096 };

void FArchiveTagUsed::DropSerialized() {
  if (QueueFront >= QUEUE_DROP_AT && QueueFront * 2 >= QueueEnd) {
    std::copy(Queue.begin() + ptrdiff_t(QueueFront), Queue.begin() + ptrdiff_t(QueueEnd), Queue.begin());
    QueueEnd -= QueueFront;
    QueueFront = 0;
  }
}

UBOOL FArchiveTagUsed::ProcessMarkPass() {
  // The queue may move as the wave's objects queue theirs: read by position.
  const size_t WaveEnd = QueueEnd;
  while (QueueFront < WaveEnd)
    SerializeQueued(Queue[QueueFront++]);
  if (QueueEnd == WaveEnd) {
    QueueEnd = 0;
    QueueFront = 0;
    return 0;
  }
  DropSerialized();
  return 1;
}

void FArchiveTagUsed::ProcessMarkQueue() {
  while (QueueFront < QueueEnd) {
    SerializeQueued(Queue[QueueFront++]);
    if (QueueFront >= QUEUE_DROP_AT)
      DropSerialized();
  }
  QueueEnd = 0;
  QueueFront = 0;
}

size_t FArchiveTagUsed::ListUnreachedSlots(std::vector<INT>& Slots) const {
  // Room for every noted slot: the list is written without a test per slot.
  if (Slots.size() < size_t(ReachedSlots))
    Slots.resize(size_t(ReachedSlots));
  INT* const First = Slots.data();
  INT* Out = First;
  for (size_t w = 0; w < Reached.size(); w++) {
    QWORD Unreached = ~Reached[w];
    if (w + 1 == Reached.size() && (ReachedSlots & 63))
      Unreached &= (QWORD(1) << (ReachedSlots & 63)) - 1;
    for (; Unreached; Unreached &= Unreached - 1)
      *Out++ = INT(w * 64) + __builtin_ctzll(Unreached);
  }
  return size_t(Out - First);
}

// Collection

// Walks of the whole table read every object's flags; those of the object
// this many slots (or listed slots) ahead are fetched meanwhile (the table
// holds the objects in no order of their addresses), and with them the start
// of the object when the walk calls on it. The flags are reached through a
// member pointer the walks pass in (they are not public). Each walk is two
// loops: one while a slot lies that far ahead, then one for the last slots.
enum { TABLE_FETCH_AHEAD = 16 };

FORCEINLINE void FetchObject(UObject* Object, DWORD UObject::*Flags, UBOOL AlsoStart) {
  if (Object) {
    __builtin_prefetch(&(Object->*Flags), 1);
    if (AlsoStart)
      __builtin_prefetch(Object, 1);
  }
}

FORCEINLINE void FetchTableObject(INT Ahead, DWORD UObject::*Flags, UBOOL AlsoStart) {
  if (Ahead < GObjObjects.Num())
    FetchObject(GObjObjects(Ahead), Flags, AlsoStart);
}

// The objects the root set takes for their flags, in table order (host memory).
static std::vector<UObject*> GFlaggedRoots;

// The marking a collection hands to its purge (see PurgeGarbage), else null.
static const FArchiveTagUsed* GPurgeMarking = nullptr;

void UObject::CollectGarbage(DWORD KeepFlags) {
  FArchiveTagUsed TagUsed;
  // The walk that flags every object also notes those carrying one of
  // KeepFlags: they are the root set's flagged objects, in its order, as long
  // as marking the root set cannot change that test (marking clears only
  // RF_Unreachable and RF_DebugSerialize; every object carries RF_TagGarbage
  // now).
  const UBOOL NoteRoots = !(KeepFlags & (RF_Unreachable | RF_DebugSerialize));
  GFlaggedRoots.clear();
  {
    UObject* const* Objects = GObjObjects.GetData();
    const INT Count = GObjObjects.Num();
    // The purge need not look again at the objects marking queues.
    TagUsed.NoteReachedSlots(Count);
    // The flags noted: none when the root set is walked instead (one test per
    // object either way).
    const DWORD NotedFlags = NoteRoots ? KeepFlags : 0;
    auto FlagSlot = [&](INT i) __attribute__((always_inline)) {
      if (UObject* Object = Objects[i]) {
        Object->SetFlags(RF_Unreachable | RF_TagGarbage);
        if (Object->ObjectFlags & NotedFlags)
          GFlaggedRoots.push_back(Object);
      }
    };
    INT i = 0;
    for (; i < Count - TABLE_FETCH_AHEAD; i++) {
      FetchObject(Objects[i + TABLE_FETCH_AHEAD], &UObject::ObjectFlags, 0);
      FlagSlot(i);
    }
    for (; i < Count; i++)
      FlagSlot(i);
  }
  for (INT b = 0; b < FName::Names.NamesBank.Num(); b++) {
    FNameTable::FBank& Entries = *FName::Names.NamesBank(b);
    for (INT i = 0; i < Entries.Num(); i++)
      if (Entries(i).BaseText)
        Entries(i).Flags |= GNameUnreachableBit;
  }

  if (NoteRoots) {
    FArchive& Ar = TagUsed;
    Ar << GObjRoot;
    for (UObject* Object : GFlaggedRoots)
      Ar << Object;
  } else {
    SerializeRootSet(TagUsed, KeepFlags, RF_TagGarbage);
  }
  TagUsed.ProcessMarkQueue();
  GPurgeMarking = &TagUsed;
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
  // Taken at once: a purge run from destruction code has no marking of its own.
  const FArchiveTagUsed* const Marking = GPurgeMarking;
  GPurgeMarking = nullptr;
  // Under NOGC collections destroy nothing; the exit purge still runs, so the
  // loaders it was asked to release (and whatever NOGC collections left
  // unreachable) are destroyed.
  if (GNoGC && !GExitPurge)
    return;
  GIsGarbageCollecting = 1;
  // Every pooled free block goes; objects deleted below are freed, not pooled.
  GObjPool.Empty();

  // Destroy everything first, so destruction code may still read other
  // garbage objects; native objects are destroyed only at exit. The walk
  // notes the slots of the objects the deletion may take: nothing sets
  // RF_Unreachable while objects are destroyed, so no other slot can hold one.
  // The slots whose objects Marking queued are passed over for the same
  // reason (it cleared their bit); the walk reads the others' flags.
  // Both lists are kept between collections (host memory), so a collection
  // that deletes as many objects as the last one grows nothing.
  static std::vector<INT> DeletedSlots;
  static std::vector<INT> UnreachedSlots;
  DeletedSlots.clear();
  INT MarkedSlots = 0;
  size_t Unreached = 0;
  if (Marking) {
    MarkedSlots = Marking->GetNotedSlots();
    Unreached = Marking->ListUnreachedSlots(UnreachedSlots);
  }
  auto DestroySlot = [](INT i) __attribute__((always_inline)) {
    UObject* Object = i < GObjObjects.Num() ? GObjObjects(i) : nullptr;
    if (Object && (Object->ObjectFlags & RF_Unreachable)) {
      if (!(Object->ObjectFlags & RF_Native))
        DeletedSlots.push_back(i);
      if (!(Object->ObjectFlags & RF_Native) || GExitPurge)
        Object->ConditionalDestroy();
    }
  };
  // A purge run from destruction code leaves its caller's walk without a
  // kept class (it may have deleted it).
  const UBOOL OuterDestroying = GPurgeDestroying;
  GPurgeDestroying = 1;
  GPurgeClassWithoutExit = nullptr;
  size_t n = 0;
  for (; n + TABLE_FETCH_AHEAD < Unreached; n++) {
    FetchTableObject(UnreachedSlots[n + TABLE_FETCH_AHEAD], &UObject::ObjectFlags, 1);
    DestroySlot(UnreachedSlots[n]);
  }
  for (; n < Unreached; n++)
    DestroySlot(UnreachedSlots[n]);
  for (INT i = MarkedSlots; i < GObjObjects.Num(); i++) {
    FetchTableObject(i + TABLE_FETCH_AHEAD, &UObject::ObjectFlags, 1);
    DestroySlot(i);
  }
  GPurgeDestroying = OuterDestroying;
  GPurgeClassWithoutExit = nullptr;
  // Then delete, in slot order; the destructor frees the slot. Native objects
  // are never deleted. Each noted slot is read and tested again, since
  // destruction may have made its object reachable again, or deleted it.
  const size_t Noted = DeletedSlots.size();
  // Each deletion hands its slot to the list of free slots: it grows once
  // here rather than step by step through the deletions.
  GObjAvailable.Resize(GObjAvailable.Num() + INT(Noted));
  auto DeleteSlot = [](INT i) __attribute__((always_inline)) {
    UObject* Object = i < GObjObjects.Num() ? GObjObjects(i) : nullptr;
    if (Object && (Object->ObjectFlags & RF_Unreachable) && !(Object->ObjectFlags & RF_Native))
      delete Object;
  };
  for (n = 0; n + TABLE_FETCH_AHEAD < Noted; n++) {
    FetchTableObject(DeletedSlots[n + TABLE_FETCH_AHEAD], &UObject::ObjectFlags, 1);
    DeleteSlot(DeletedSlots[n]);
  }
  for (; n < Noted; n++)
    DeleteSlot(DeletedSlots[n]);
  GIsGarbageCollecting = 0;

  // Deleting an entry leaves the banks as they are (its slot only loses its text).
  for (INT b = 0; b < FName::Names.NamesBank.Num(); b++) {
    FNameTable::FBank& Entries = *FName::Names.NamesBank(b);
    for (INT i = 0; i < Entries.Num(); i++) {
      const FNameEntry& Entry = Entries(i);
      if (Entry.BaseText && (Entry.Flags & GNameUnreachableBit) && !(Entry.Flags & NameNativeBit))
        FName::DeleteEntry(b * NAME_BANK_SIZE + i);
    }
  }
}
