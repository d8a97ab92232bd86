// The actor's cached transforms and the two matrix pools.
#include "Engine/Actors/MatrixPool.h"

#include "Core/Foundation/Malloc.h"
#include "Engine/Actors/Actor.h"

namespace {
MatrixPool* GLocalToWorldPool = nullptr;
MatrixPool* GWorldToLocalPool = nullptr;
}  // namespace

MatrixPool::MatrixPool() : Cursor(0) {
  for (MatrixActor& Slot : Slots) {
    Slot.Actor = nullptr;
    Slot.Matrix = FMatrix::Identity;
  }
}

AActor* MatrixPool::GetMatrix(AActor* Actor, FMatrix*& Out) {
  MatrixActor& Slot = Slots[Cursor];
  Cursor = Cursor == NumSlots - 1 ? 0 : Cursor + 1;
  AActor* Previous = Slot.Actor;
  Slot.Actor = Actor;
  Out = &Slot.Matrix;
  return Previous;
}

void MatrixPool::NotifyDeleted(AActor* Actor) {
  for (MatrixActor& Slot : Slots)
    if (Slot.Actor == Actor)
      Slot.Actor = nullptr;
}

// The pools live for the rest of the process (each life is a process here).
MatrixPool& MatrixPool::LocalToWorldPool() {
  static MatrixPool Pool;
  GLocalToWorldPool = &Pool;
  return Pool;
}

MatrixPool& MatrixPool::WorldToLocalPool() {
  static MatrixPool Pool;
  GWorldToLocalPool = &Pool;
  return Pool;
}

MatrixPool* MatrixPool::ExistingLocalToWorldPool() { return GLocalToWorldPool; }
MatrixPool* MatrixPool::ExistingWorldToLocalPool() { return GWorldToLocalPool; }

// AActor's transforms.

namespace {

// Takes a slot of Pool for Actor; the slot's previous owner loses it and its
// valid flag.
FMatrix* TakeSlot(MatrixPool& Pool, AActor* Actor, FMatrix* AActor::*Cached, DWORD ValidFlag) {
  FMatrix* Slot = nullptr;
  AActor* Previous = Pool.GetMatrix(Actor, Slot);
  if (Previous && Previous != Actor) {
    Previous->*Cached = nullptr;
    Previous->RuntimeFlags &= ~ValidFlag;
  }
  Actor->*Cached = Slot;
  return Slot;
}

}  // namespace

FMatrix* AActor::GetCachedLocalToWorld() {
  if (CachedLocalToWorld)
    return CachedLocalToWorld;
  return TakeSlot(MatrixPool::LocalToWorldPool(), this, &AActor::CachedLocalToWorld, bLocalToWorldValid);
}

FMatrix* AActor::GetCachedWorldToLocal() {
  if (CachedWorldToLocal)
    return CachedWorldToLocal;
  return TakeSlot(MatrixPool::WorldToLocalPool(), this, &AActor::CachedWorldToLocal, bWorldToLocalValid);
}

FMatrix* AActor::GetHardRelMatrix() {
  if (!HardRelMatrix)
    HardRelMatrix = (FMatrix*)appMalloc(sizeof(FMatrix), "HardRelMatrix");
  return HardRelMatrix;
}

FMatrix AActor::LocalToWorld() {
  FMatrix* Slot = GetCachedLocalToWorld();
  if (!(RuntimeFlags & bLocalToWorldValid)) {
    // Translation by -PivotOffset, scale, rotation, translation by Location.
    const FVector Scale = DrawScale3D * DrawScale;
    *Slot = FTranslationMatrix(-PivotOffset) * FScaleMatrix(Scale) * FRotationMatrix(Rotation) *
            FTranslationMatrix(Location);
    RuntimeFlags |= bLocalToWorldValid;
  }
  return *Slot;
}

FMatrix AActor::WorldToLocal() {
  FMatrix* Slot = GetCachedWorldToLocal();
  if (!(RuntimeFlags & bWorldToLocalValid)) {
    // Translation by -Location, the inverse rotation, the inverse scale,
    // translation by +PivotOffset.
    const FVector InvScale(1.f / DrawScale3D.X, 1.f / DrawScale3D.Y, 1.f / DrawScale3D.Z);
    *Slot = FTranslationMatrix(-Location) * FInverseRotationMatrix(Rotation) * FScaleMatrix(InvScale / DrawScale) *
            FTranslationMatrix(PivotOffset);
    RuntimeFlags |= bWorldToLocalValid;
  }
  return *Slot;
}
