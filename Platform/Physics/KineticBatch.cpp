/*
 * Makes, resets and frees a record of work memory for one batch of collision pairs. Creation asks
 * for each block in turn, gathers failures in one flag, and either gives back what it got or runs
 * the first reset. A reset copies the interaction table, so lookups during the batch read the copy
 * and not the framework. Pairs are only counted here; the getters hand out the blocks themselves.
 */
#include "Platform/Physics/KineticBatch.h"

#include <cstring>
#include <vector>

#include "Platform/Physics/KineticSupport.h"

struct FMcdBatchContext {
  FMcdFramework* Framework = nullptr;
  FMcdBatchSizes Sizes{};
  // The interaction table is square with this side, so the entry for (a, b) sits at a * TypeCount
  // + b. Creation, reset and lookup must agree on it.
  int TypeCount = MCD_Aggregate + 1;
  void* Scratch = nullptr;
  FMcdInteractions* Interactions = nullptr;
  FMcdModelPair** Pairs = nullptr;
  void* LargeEntries = nullptr;
  void* SmallEntries = nullptr;
  std::vector<void*, FMeAllocator<void*>> Buffers;
  int UsedPairs = 0;
};

namespace {

// An empty request gives null without counting as a failure, so a null block alone does not mean
// that memory ran out. bFailed is only ever raised, which lets one flag serve many calls.
void* Zeroed(int Count, int Bytes, bool& bFailed) {
  if (Count <= 0 || Bytes <= 0)
    return nullptr;
  void* Block = MeMemoryAPI.CreateZeroed((unsigned long)Count * (unsigned long)Bytes);
  bFailed |= Block == nullptr;
  return Block;
}

}  // namespace

FMcdBatchContext* McdBatchContextCreate(FMcdFramework* Framework, const FMcdBatchSizes& Sizes) {
  FMcdBatchContext* C = MeNew<FMcdBatchContext>();
  if (!C)
    return nullptr;
  C->Framework = Framework;
  C->Sizes = Sizes;
  bool bFailed = false;
  if (Sizes.ScratchBytes > 0) {
    C->Scratch = MeMemoryAPI.CreateAligned((unsigned long)Sizes.ScratchBytes, 16);
    bFailed |= C->Scratch == nullptr;
  }
  C->Interactions = (FMcdInteractions*)Zeroed(C->TypeCount * C->TypeCount, (int)sizeof(FMcdInteractions), bFailed);
  C->Pairs = (FMcdModelPair**)Zeroed(Sizes.PairCount, (int)sizeof(FMcdModelPair*), bFailed);
  C->LargeEntries = Zeroed(Sizes.LargeEntryCount, Sizes.LargeEntryBytes, bFailed);
  C->SmallEntries = Zeroed(Sizes.SmallEntryCount, Sizes.SmallEntryBytes, bFailed);
  for (int i = 0; i < Sizes.BufferCount && !bFailed; i++)
    C->Buffers.push_back(Zeroed(i == 0 ? Sizes.FirstBufferContacts : Sizes.BufferContacts, Sizes.ContactBytes, bFailed));
  if (bFailed) {
    McdBatchContextDestroy(C);
    return nullptr;
  }
  // Reset writes into Interactions, so it has to come after the failure check.
  McdBatchContextReset(C);
  return C;
}

void McdBatchContextDestroy(FMcdBatchContext* C) {
  if (!C)
    return;
  if (C->Scratch)
    MeMemoryAPI.DestroyAligned(C->Scratch);
  // These blocks and the contact buffers came from CreateZeroed; the scratch area came from
  // CreateAligned and goes back through its own call. Any of them may be null after a partial
  // creation.
  for (void* Block : {(void*)C->Interactions, (void*)C->Pairs, C->LargeEntries, C->SmallEntries})
    if (Block)
      MeMemoryAPI.Destroy(Block);
  for (void* Buffer : C->Buffers)
    if (Buffer)
      MeMemoryAPI.Destroy(Buffer);
  MeDelete(C);
}

void McdBatchContextReset(FMcdBatchContext* C) {
  if (!C)
    return;
  // Only the count and the table start afresh: pairs, entries and buffers keep the last batch's
  // contents.
  C->UsedPairs = 0;
  for (int a = 0; a < C->TypeCount; a++)
    for (int b = 0; b < C->TypeCount; b++) {
      const FMcdInteractions* Entry = C->Framework ? McdFrameworkGetInteractions(C->Framework, a, b) : nullptr;
      C->Interactions[a * C->TypeCount + b] = Entry ? *Entry : FMcdInteractions{nullptr, 0, 0};
    }
}

const FMcdBatchSizes& McdBatchContextGetSizes(const FMcdBatchContext* C) { return C->Sizes; }
FMcdFramework* McdBatchContextGetFramework(const FMcdBatchContext* C) { return C->Framework; }
int McdBatchContextGetTypeCount(const FMcdBatchContext* C) { return C->TypeCount; }
void* McdBatchContextGetScratch(FMcdBatchContext* C) { return C->Scratch; }
const FMcdInteractions* McdBatchContextGetInteractions(const FMcdBatchContext* C, int Type1, int Type2) {
  if (Type1 < 0 || Type2 < 0 || Type1 >= C->TypeCount || Type2 >= C->TypeCount)
    return nullptr;
  return &C->Interactions[Type1 * C->TypeCount + Type2];
}
void* McdBatchContextGetBuffer(FMcdBatchContext* C, int Index) {
  return Index >= 0 && Index < (int)C->Buffers.size() ? C->Buffers[Index] : nullptr;
}
int McdBatchContextGetBufferContacts(const FMcdBatchContext* C, int Index) {
  if (Index < 0 || Index >= (int)C->Buffers.size())
    return 0;
  return Index == 0 ? C->Sizes.FirstBufferContacts : C->Sizes.BufferContacts;
}
int McdBatchContextGetUsedPairs(const FMcdBatchContext* C) { return C->UsedPairs; }
// With a PairCount of 2, two calls answer 1 and the third 0, leaving the count at 2.
int McdBatchContextTakePair(FMcdBatchContext* C) {
  if (C->UsedPairs >= C->Sizes.PairCount)
    return 0;
  C->UsedPairs++;
  return 1;
}
