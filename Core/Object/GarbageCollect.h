// Garbage collection: mark and sweep over the object table.
//
// Marking has no pointer graph of its own: every reached object serializes
// itself into FArchiveTagUsed, whose object-reference operation marks the
// referenced object and whose name operation marks the name. Objects reached in
// one wave are serialized in the next, so marking needs neither recursion nor a
// pointer stack. The entry points are UObject::CollectGarbage, SerializeRootSet
// and PurgeGarbage (Object.h).
//
// A class that keeps object references in native-only fields must pass them to
// the archive in its Serialize (when the archive is neither loading nor saving),
// or the referenced objects are collected.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Array.h"

class UObject;
class FName;

// Set while the purge destroys and deletes objects.
extern UBOOL GIsGarbageCollecting;

// The marking archive: neither loading, saving, transacting nor persistent, so
// objects serialize their header references and every property through the
// untagged path. Every other archive operation reads and writes nothing.
class FArchiveTagUsed : public FArchive {
public:
  FArchiveTagUsed() = default;

  // A reference to an object flagged for elimination becomes null (the object
  // is not marked through it). A reference to an unreachable object clears its
  // unreachable bit; if it is a collection candidate it joins the current mark
  // list, so each object is queued at most once per collection.
  FArchive& operator<<(UObject*& Object) override;
  // Clears the name's unreachable bit.
  FArchive& operator<<(FName& Name) override;
  using FArchive::operator<<;

  // Serializes every object reached in the previous wave (their references
  // land in the other list); true when this wave reached new objects.
  UBOOL ProcessMarkPass();

private:
  // Objects reached in the previous and the current wave, used alternately.
  // Int-counted: a wave may reach more objects than a short-counted array holds.
  TArray<UObject*, INT, 2147483616> MarkLists[2];
  INT CurrentList = 0;
};
