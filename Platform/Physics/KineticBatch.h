// The collision kit's batch context, which a bridge keeps for its narrow
// phase: a scratch area, a copy of the framework's interaction table, room
// for pairs and their per-pair entries, and contact buffers, all from the
// kit's memory interface with the sizes its creator asks for. Main thread
// only. Any layer may include it.
#pragma once

#include "Platform/Physics/KineticBridge.h"

struct FMcdBatchContext;

// What a batch context holds: a scratch area (bytes, aligned to 16), room for
// PairCount pairs, two tables of per-pair entries (count and bytes each), and
// BufferCount contact buffers of ContactBytes-byte contacts, the first of
// FirstBufferContacts contacts and each other of BufferContacts.
struct FMcdBatchSizes {
  int ScratchBytes;
  int PairCount;
  int LargeEntryCount, LargeEntryBytes;
  int SmallEntryCount, SmallEntryBytes;
  int ContactBytes;
  int BufferCount;
  int FirstBufferContacts;
  int BufferContacts;
};

// A batch context for the framework's geometry types; null when a block
// could not be had (what was had is given back).
FMcdBatchContext* McdBatchContextCreate(FMcdFramework* Framework, const FMcdBatchSizes& Sizes);
void McdBatchContextDestroy(FMcdBatchContext* Context);
// Starts a new batch: no pair used, the interaction table copied afresh
// from the framework.
void McdBatchContextReset(FMcdBatchContext* Context);
const FMcdBatchSizes& McdBatchContextGetSizes(const FMcdBatchContext* Context);
FMcdFramework* McdBatchContextGetFramework(const FMcdBatchContext* Context);
// The geometry types of the interaction table (it has their square).
int McdBatchContextGetTypeCount(const FMcdBatchContext* Context);
void* McdBatchContextGetScratch(FMcdBatchContext* Context);
// The table's entry for (Type1, Type2) as of the last reset; null out of range.
const FMcdInteractions* McdBatchContextGetInteractions(const FMcdBatchContext* Context, int Type1, int Type2);
// Contact buffer Index and its room in contacts; null and 0 out of range.
void* McdBatchContextGetBuffer(FMcdBatchContext* Context, int Index);
int McdBatchContextGetBufferContacts(const FMcdBatchContext* Context, int Index);
// Pairs taken in this batch; the next is refused once PairCount are.
int McdBatchContextGetUsedPairs(const FMcdBatchContext* Context);
int McdBatchContextTakePair(FMcdBatchContext* Context);

// The bridge's batch context (none until one is given; the bridge destroys
// the one it holds).
void MstBridgeSetBatchContext(FMstBridge* Bridge, FMcdBatchContext* Context);
FMcdBatchContext* MstBridgeGetBatchContext(const FMstBridge* Bridge);
// The bridge's flag word (the kit's own, 0 when made).
void MstBridgeSetFlags(FMstBridge* Bridge, int Flags);
int MstBridgeGetFlags(const FMstBridge* Bridge);
