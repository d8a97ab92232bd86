/*
 * Keeps one record for each unordered pair of materials and finds it by arithmetic in a flat
 * triangle. The callback and parameter functions all go through the same lookup, so (M1, M2) and
 * (M2, M1) share one record and a material out of range has none. The bridge also stores buffer
 * sizes and flags without acting on them, and owns its batch context.
 */
#include "Platform/Physics/KineticBridge.h"

#include "Platform/Physics/KineticBatch.h"

#include <cstddef>
#include <utility>
#include <vector>

// The bridge is a record: its material table (a triangle of pairs, since
// (M1, M2) and (M2, M1) are one pair), its callbacks and buffer sizes.
struct FMstBridge {
  struct FPair {
    FKdtContactParams Params{};
    MstPerPairCB PerPair = nullptr;
    MstPerContactCB PerContact = nullptr;
  };
  FMcdFramework* Framework;
  int MaxMaterials;
  int ModelPairBufferSize = 0;
  int ContactBufferSize = 0;
  int Flags = 0;
  FMcdBatchContext* Batch = nullptr;
  std::vector<FPair> Pairs;

  FMstBridge(FMcdFramework* InFramework, int InMax)
      : Framework(InFramework), MaxMaterials(InMax), Pairs(std::size_t(InMax) * (InMax + 1) / 2) {}
  // Row M1 of the triangle starts after the 1 + 2 + ... + M1 records of the rows before it, hence
  // the swap to put the larger material first. For (1, 3): swapped to (3, 1), index 3 * 4 / 2 + 1
  // = 7. Four materials have 10 records, the last being (3, 3) at 9.
  FPair* Find(int M1, int M2) {
    if (M1 < 0 || M2 < 0 || M1 >= MaxMaterials || M2 >= MaxMaterials)
      return nullptr;
    if (M1 < M2)
      std::swap(M1, M2);
    return &Pairs[std::size_t(M1) * (M1 + 1) / 2 + M2];
  }
};

FMstBridge* MstBridgeCreate(FMcdFramework* Framework, int MaxMaterials) {
  // At least one material keeps the triangle's size positive.
  return MeNew<FMstBridge>(Framework, MaxMaterials < 1 ? 1 : MaxMaterials);
}
void MstBridgeDestroy(FMstBridge* Bridge) {
  if (Bridge)
    McdBatchContextDestroy(Bridge->Batch);
  MeDelete(Bridge);
}
// Takes ownership of Context and destroys the one held before. Giving the same context again must
// not destroy it, hence the comparison; null just drops the old one.
void MstBridgeSetBatchContext(FMstBridge* Bridge, FMcdBatchContext* Context) {
  if (Bridge->Batch != Context)
    McdBatchContextDestroy(Bridge->Batch);
  Bridge->Batch = Context;
}
FMcdBatchContext* MstBridgeGetBatchContext(const FMstBridge* Bridge) { return Bridge->Batch; }
void MstBridgeSetFlags(FMstBridge* Bridge, int Flags) { Bridge->Flags = Flags; }
int MstBridgeGetFlags(const FMstBridge* Bridge) { return Bridge->Flags; }
int MstBridgeGetMaxMaterials(const FMstBridge* Bridge) { return Bridge->MaxMaterials; }
void MstBridgeSetModelPairBufferSize(FMstBridge* Bridge, int Size) { Bridge->ModelPairBufferSize = Size; }
void MstBridgeSetContactBufferSize(FMstBridge* Bridge, int Size) { Bridge->ContactBufferSize = Size; }
int MstBridgeGetModelPairBufferSize(const FMstBridge* Bridge) { return Bridge->ModelPairBufferSize; }
int MstBridgeGetContactBufferSize(const FMstBridge* Bridge) { return Bridge->ContactBufferSize; }

void MstBridgeSetPerPairCB(FMstBridge* Bridge, int M1, int M2, MstPerPairCB Callback) {
  // A material out of range is ignored without notice.
  if (FMstBridge::FPair* Pair = Bridge->Find(M1, M2))
    Pair->PerPair = Callback;
}
void MstBridgeSetPerContactCB(FMstBridge* Bridge, int M1, int M2, MstPerContactCB Callback) {
  if (FMstBridge::FPair* Pair = Bridge->Find(M1, M2))
    Pair->PerContact = Callback;
}
MstPerPairCB MstBridgeGetPerPairCB(const FMstBridge* Bridge, int M1, int M2) {
  // Find is not const because it hands out a writable record; here the record is only read.
  const FMstBridge::FPair* Pair = const_cast<FMstBridge*>(Bridge)->Find(M1, M2);
  return Pair ? Pair->PerPair : nullptr;
}
MstPerContactCB MstBridgeGetPerContactCB(const FMstBridge* Bridge, int M1, int M2) {
  const FMstBridge::FPair* Pair = const_cast<FMstBridge*>(Bridge)->Find(M1, M2);
  return Pair ? Pair->PerContact : nullptr;
}
// Points into the bridge's own table, which is never resized, so it stays good until the bridge is
// destroyed. Writes through it count for both orders of the pair.
FKdtContactParams* MstBridgeGetContactParams(FMstBridge* Bridge, int M1, int M2) {
  FMstBridge::FPair* Pair = Bridge->Find(M1, M2);
  return Pair ? &Pair->Params : nullptr;
}
