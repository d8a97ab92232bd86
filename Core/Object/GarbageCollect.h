// Garbage collection: mark and sweep over the object table.
//
// Marking has no pointer graph of its own: every reached object serializes
// itself into FArchiveTagUsed, whose object-reference operation marks the
// referenced object and whose name operation marks the name. Objects reached in
// one wave are serialized in the next, so marking needs neither recursion nor a
// pointer stack: one queue holds them in the order they were reached, each
// wave behind the one before. The entry points are UObject::CollectGarbage, SerializeRootSet
// and PurgeGarbage (Object.h).
//
// When the archive is the collection's, the root object's part of every
// Serialize marks the header references and name without a call through the
// archive, and skips the property walk of a class whose properties are all
// native.
//
// A class that keeps object references in native-only fields must pass them to
// the archive in its Serialize (when the archive is neither loading nor saving),
// or the referenced objects are collected.
#pragma once

#include <cstring>
#include <vector>

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Array.h"
#include "Core/Object/Object.h"

// Set while the purge destroys and deletes objects.
extern UBOOL GIsGarbageCollecting;
// Set while the purge's destruction walk runs.
extern UBOOL GPurgeDestroying;
// During that walk, the class UObject::Destroy found last to have no property
// that needs destruction: its objects' property walk is skipped. Properties are
// not linked while the purge destroys, so the answer holds for the walk.
extern UClass* GPurgeClassWithoutExit;

// The marking archive: neither loading, saving, transacting nor persistent, so
// objects serialize their header references and every property through the
// untagged path. Every other archive operation reads and writes nothing.
class FArchiveTagUsed final : public FArchive {
public:
  FArchiveTagUsed() : Outer(Marking) {
    Marking = this;
    ArTakesOnlyReferences = 1;
    OpenScratch();
  }
  ~FArchiveTagUsed() {
    if (Marking == this)
      Marking = Outer;
  }

  // Both operations are inline (below): a caller holding this class calls
  // them directly.
  // A reference to an object flagged for elimination becomes null (the object
  // is not marked through it). A reference to an unreachable object clears its
  // unreachable bit; if it is a collection candidate it joins the queue, so
  // each object is queued at most once per collection. A reference to an
  // object already reached costs a test of its flags.
  FArchive& operator<<(UObject*& Object) override;
  // Clears the name's unreachable bit.
  FArchive& operator<<(FName& Name) override;
  using FArchive::operator<<;

  // Whether UStruct::SerializeBin of Struct passes nothing to this archive:
  // every property of its chain is native (the archive is not persistent, so
  // the transient ones pass theirs). The answer for the struct asked last is
  // kept; properties are not linked while a collection marks.
  UBOOL SerializesNoProperties(UStruct* Struct) {
    return Struct == LastStructAsked ? LastStructSerializesNone : AskSerializesNoProperties(Struct);
  }
  // The marking archive Ar is, or null: the newest one alive (objects
  // serialize themselves into it by a path of their own, see UObject::Serialize).
  static FArchiveTagUsed* AsMarking(FArchive& Ar) { return &Ar == Marking ? Marking : nullptr; }

  // Serializes every object reached in the previous wave (the objects they
  // reach are queued behind them); true when this wave reached new objects.
  UBOOL ProcessMarkPass();
  // Serializes every queued object and every object they reach, until none is
  // left: the calls, in their order, of ProcessMarkPass until it returns false.
  void ProcessMarkQueue();

  // Starts noting which table slots' objects this archive queues (those whose
  // RF_Unreachable it clears, being collection candidates), for the table's
  // first Slots slots. They are noted as their wave serializes them.
  void NoteReachedSlots(INT Slots) {
    ReachedSlots = Slots;
    Reached.assign((size_t(Slots) + 63) / 64, 0);
  }
  // How many slots were noted (the slots from there on were not).
  INT GetNotedSlots() const { return ReachedSlots; }
  // Writes the noted slots this archive did not queue to the front of Slots,
  // in ascending order, and returns how many; Slots grows to hold every noted
  // slot, and what follows them there is left as it was.
  size_t ListUnreachedSlots(std::vector<INT>& Slots) const;

private:
  // Objects reached and not yet serialized, from QueueFront to QueueEnd, in
  // the order they were reached; those before QueueFront were serialized (host
  // memory, as the collection's other lists). The store past QueueEnd is spare:
  // an append writes a slot, and only an append to a full store calls out.
  // QueueRoom is the store's size, kept beside it for the append's test.
  std::vector<UObject*> Queue;
  size_t QueueFront = 0;
  size_t QueueEnd = 0;
  size_t QueueRoom = 0;
  void QueueAppend(UObject* Object) {
    if (QueueEnd < QueueRoom)
      Queue[QueueEnd++] = Object;
    else
      QueueGrowing(Object);
  }
  // Appends Object to a full store, which doubles.
  __attribute__((noinline)) void QueueGrowing(UObject* Object);
  // The write window is this block, reopened before each object: numbers a
  // serializer passes are copied into it and never read, which costs a copy
  // where the archive's empty Serialize cost a call. Past its end they reach
  // that Serialize, as before.
  enum { SCRATCH_BYTES = 256 };
  BYTE Scratch[SCRATCH_BYTES];
  void OpenScratch() {
    ArWriteAt = Scratch;
    ArWriteEnd = Scratch + SCRATCH_BYTES;
  }
  // Serializes one queued object.
  void SerializeQueued(UObject* Object);
  // Drops the serialized front of the queue once it outweighs the rest, so the
  // queue holds about one wave, not every object reached.
  void DropSerialized();
  // The work of operator<< for a reference to an object carrying Flags, one of
  // them RF_EliminateObject or RF_Unreachable (inline: the operator's virtual
  // entry, which every class's Serialize calls, then makes no call of its own).
  void MarkReference(UObject*& Ref, UObject* Object, DWORD Flags) {
    if (Flags & RF_EliminateObject) {
      UObject* const Null = nullptr;
      memcpy(&Ref, &Null, sizeof(Null));
      return;
    }
    Object->ClearFlags(RF_Unreachable | RF_DebugSerialize);
    if (Flags & RF_TagGarbage)
      QueueAppend(Object);
  }
  UBOOL AskSerializesNoProperties(UStruct* Struct);
  UStruct* LastStructAsked = nullptr;
  UBOOL LastStructSerializesNone = 0;
  // One bit per table slot below ReachedSlots (see NoteReachedSlots).
  std::vector<QWORD> Reached;
  INT ReachedSlots = 0;
  // The marking archive alive before this one.
  FArchiveTagUsed* Outer;
  static FArchiveTagUsed* Marking;
};

// The name-flag bit standing for RF_Unreachable.
extern const BYTE GNameUnreachableBit;

inline FArchive& FArchiveTagUsed::operator<<(UObject*& Ref) {
  // References may sit at any address inside a property block.
  UObject* Object;
  memcpy(&Object, &Ref, sizeof(Object));
  if (Object) {
    const DWORD Flags = Object->GetFlags();
    if (Flags & (RF_EliminateObject | RF_Unreachable))
      MarkReference(Ref, Object, Flags);
  }
  return *this;
}

inline FArchive& FArchiveTagUsed::operator<<(FName& Name) {
  INT Index;
  memcpy(&Index, &Name, sizeof(Index));
  if (FNameEntry* Entry = FName::GetEntry(Index))
    Entry->Flags &= (BYTE)~GNameUnreachableBit;
  return *this;
}
