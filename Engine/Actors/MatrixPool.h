// The two shared pools of cached actor transforms: rings of 100 slots that
// actors take in turn, so memory stays fixed however many actors a level
// holds. An actor that loses its slot rebuilds on its next request. The actor
// (AActor::GetCachedLocalToWorld and its like) is the usual caller; tests may
// look at the pools.
#pragma once

#include "Core/Foundation/MathTypes.h"

class AActor;

struct MatrixActor {
  AActor* Actor;
  FMatrix Matrix;
};

class MatrixPool {
public:
  enum { NumSlots = 100 };

  MatrixPool();
  // Takes the slot at the cursor for Actor, advances the cursor (99 wraps to
  // 0), writes the slot's matrix address to Out and returns the slot's
  // previous owner (or null).
  AActor* GetMatrix(AActor* Actor, FMatrix*& Out);
  // Clears the owner of every slot that names Actor.
  void NotifyDeleted(AActor* Actor);
  // The owner of slot Index (tests).
  AActor* SlotOwner(INT Index) const { return Slots[Index].Actor; }

  // The pools, each made on first use.
  static MatrixPool& LocalToWorldPool();
  static MatrixPool& WorldToLocalPool();
  // Whether a pool has been made (destroying an actor makes none).
  static MatrixPool* ExistingLocalToWorldPool();
  static MatrixPool* ExistingWorldToLocalPool();

private:
  MatrixActor Slots[NumSlots];
  INT Cursor;
};
