// The object pool: reuse of the memory of deleted objects of pooled classes,
// the hand-out and keep limits, purges, and the list nodes' chunks.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/GarbageCollect.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Object/ObjectPool.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageConfig.h"
#include "Tests/Support/CountingMalloc.h"

namespace {

// Checks how the memory of deleted pooled objects is kept and handed out again. The tests build
// objects with NewPooled, delete them and read the per-class record through Item: FreeCount is the
// blocks waiting for reuse, AllocatedCount those plus the tracked ones still handed out. GObjPool,
// PoolInstance and GIsGarbageCollecting are globals shared by the tests, so TearDown resets the
// flag and empties the pool. Emptying drops the records themselves, so Item must be called afresh
// afterwards.
class ObjectPoolTest : public testing::Test {
protected:
  void TearDown() override {
    GIsGarbageCollecting = 0;
    GObjPool.Empty();
  }
  // Gives null when the class's hand-out limit refuses another block, so tests near the limit
  // check the result before using it.
  template <class T = UTestPooled>
  static T* NewPooled() {
    return (T*)UObject::StaticConstructObject(T::StaticClass(), UObject::GetTransientOuter());
  }
  // Null means the pool has no record for the class: nothing pooled yet, or emptied since.
  static const FObjectPool::FPooledItem* Item(UClass* Class = UTestPooled::StaticClass()) {
    return GObjPool.FindItem(Class);
  }
};

TEST_F(ObjectPoolTest, LimitOfThreeHandsOutTwo) {
  UTestPooled::StaticClass()->PoolLimit = 3;
  UTestPooled* A = NewPooled();
  UTestPooled* B = NewPooled();
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_NE(A, B);
  EXPECT_EQ(NewPooled(), nullptr);
  // The refused third request is not counted: the limit of 3 is reached with 2 blocks, and the
  // count stays there.
  EXPECT_EQ(Item()->AllocatedCount, 2);
  // A freed block is handed out again, limit or not.
  delete A;
  UTestPooled* C = NewPooled();
  EXPECT_EQ((void*)C, (void*)A);
  // C took over A's block, so the count is 2 again and a further block is refused.
  EXPECT_EQ(NewPooled(), nullptr);
  delete B;
  delete C;
}

TEST_F(ObjectPoolTest, KeepOfTwoKeepsOneFreeBlock) {
  UTestPooled::StaticClass()->PoolKeep = 2;
  UTestPooled* Objects[3] = {NewPooled(), NewPooled(), NewPooled()};
  ASSERT_EQ(Item()->AllocatedCount, 3);
  for (UTestPooled* Obj : Objects)
    delete Obj;
  // Of the three returned blocks one stays in the list and two go back to the allocator, which
  // also takes them off AllocatedCount: 3 - 2 = 1.
  EXPECT_EQ(Item()->FreeCount, 1);
  EXPECT_EQ(Item()->AllocatedCount, 1);
}

TEST_F(ObjectPoolTest, AReturnedBlockComesBackWithoutTheAllocator) {
  UTestPooled* A = NewPooled();
  A->Payload = 1234;
  void* Address = A;
  delete A;
  EXPECT_EQ(Item()->FreeCount, 1);

  FMalloc* const Saved = GMalloc;
  FCountingMalloc Counting(Saved);
  // The counting allocator is in place for the one call under test. It is a local, so GMalloc must
  // point back to the saved one before the function ends.
  GMalloc = &Counting;
  void* Block = GObjPool.GetNextInstance(UTestPooled::StaticClass());
  GMalloc = Saved;
  EXPECT_EQ(Block, Address);
  EXPECT_EQ(Counting.Mallocs + Counting.Reallocs, 0);
  EXPECT_EQ(Item()->FreeCount, 0);
  // Taking the block moves it from free to handed out; the total stays 1.
  EXPECT_EQ(Item()->AllocatedCount, 1);

  // The block still holds the destroyed object's header; give it back and
  // construct over it.
  GObjPool.ReturnInstance((UObject*)Block);
  UTestPooled* B = NewPooled();
  EXPECT_EQ((void*)B, Address);
  EXPECT_EQ(B->Payload, 0);  // the class defaults, not the old value
  delete B;
}

TEST_F(ObjectPoolTest, EmptyFreesEverythingAndCountersStartAgain) {
  // The cast is unchecked: it relies on the test program running with the tracked allocator as
  // GMalloc.
  FMallocAnsiTracked* Tracked = static_cast<FMallocAnsiTracked*>(GMalloc);
  // Warm up the object table so that its growth is not counted.
  delete NewPooled();
  delete NewPooled();
  GObjPool.Empty();
  const INT LiveBefore = Tracked->GetLiveBlockCount();

  UTestPooled* A = NewPooled();
  UTestPooled* B = NewPooled();
  delete A;
  ASSERT_NE(Item(), nullptr);
  // Node for A's free block comes from a first chunk; B is still handed out and its memory is not
  // in the list.
  EXPECT_EQ(PoolInstance.NumChunks(), 1);

  GObjPool.Empty();
  EXPECT_EQ(Item(), nullptr);
  EXPECT_EQ(PoolInstance.NumChunks(), 0);
  // An object handed out before is not tracked: its memory goes straight back.
  delete B;
  EXPECT_EQ(Item(), nullptr);
  EXPECT_EQ(PoolInstance.NumChunks(), 0);
  // Equal counts show that both objects' blocks, the record and the node chunk went back to the
  // allocator.
  EXPECT_EQ(Tracked->GetLiveBlockCount(), LiveBefore);

  UTestPooled* C = NewPooled();
  EXPECT_EQ(Item()->AllocatedCount, 1);
  EXPECT_EQ(Item()->FreeCount, 0);
  delete C;
}

TEST_F(ObjectPoolTest, DeletingDuringAPurgeFreesTheMemory) {
  UTestPooled* A = NewPooled();
  UTestPooled* B = NewPooled();
  // Setting the flag by hand imitates a purge without running a collection, so A bypasses the free
  // list while B, deleted after it is cleared, enters it.
  GIsGarbageCollecting = 1;
  delete A;
  GIsGarbageCollecting = 0;
  EXPECT_EQ(Item()->FreeCount, 0);
  delete B;
  EXPECT_EQ(Item()->FreeCount, 1);
}

TEST_F(ObjectPoolTest, AGarbageCollectionEmptiesThePool) {
  UTestPooled* A = NewPooled();
  UTestPooled* Garbage = NewPooled();
  UTestPooled* Kept = NewPooled();
  Kept->AddToRoot();
  delete A;
  ASSERT_EQ(Item()->FreeCount, 1);
  ASSERT_EQ(Item()->AllocatedCount, 3);
  // Read before the collection, since Garbage must not be touched once it is deleted.
  const INT GarbageIndex = Garbage->GetIndex();

  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(UObject::GetIndexedObject(GarbageIndex), nullptr);
  // Emptied before the purge deleted the garbage, which was freed, not pooled.
  EXPECT_EQ(Item(), nullptr);
  EXPECT_EQ(PoolInstance.NumChunks(), 0);

  UTestPooled* B = NewPooled();
  EXPECT_EQ(Item()->AllocatedCount, 1);
  EXPECT_EQ(Item()->FreeCount, 0);
  // Kept leaves the root set before its deletion, so that no root entry points to freed memory.
  Kept->RemoveFromRoot();
  delete Kept;
  delete B;
}

TEST_F(ObjectPoolTest, ObjectsOfOtherClassesAreNotPooled) {
  UObject* Obj = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter());
  delete Obj;
  EXPECT_EQ(Item(UTestObject::StaticClass()), nullptr);
}

TEST_F(ObjectPoolTest, ClassesKeepSeparateLists) {
  UTestPooled* A = NewPooled();
  UTestPooledOther* B = NewPooled<UTestPooledOther>();
  delete A;
  delete B;
  EXPECT_EQ(Item()->FreeCount, 1);
  EXPECT_EQ(Item(UTestPooledOther::StaticClass())->FreeCount, 1);
  // Blocks are asked for in the reverse order of their return, so one shared last-in list would
  // pass this line; the next line and the two counts above show the lists apart.
  EXPECT_EQ(GObjPool.GetNextInstance(UTestPooledOther::StaticClass()), (void*)B);
  EXPECT_EQ(GObjPool.GetNextInstance(UTestPooled::StaticClass()), (void*)A);
  // No object lives in these blocks now. They are given back so that emptying the pool in TearDown
  // can free them.
  GObjPool.ReturnInstance((UObject*)(void*)A);
  GObjPool.ReturnInstance((UObject*)(void*)B);
}

TEST_F(ObjectPoolTest, The257thFreeBlockTakesASecondChunk) {
  std::vector<UObject*> Objects;
  for (INT i = 0; i < 200; i++)
    Objects.push_back(NewPooled());
  for (INT i = 0; i < 57; i++)
    Objects.push_back(NewPooled<UTestPooledOther>());
  // Deletes the 200 objects of the first class and 56 of the second, which together fill one chunk
  // of 256 nodes: the chunks are shared between classes.
  for (INT i = 0; i < 256; i++)
    delete Objects[i];
  EXPECT_EQ(PoolInstance.NumChunks(), 1);
  delete Objects[256];
  EXPECT_EQ(PoolInstance.NumChunks(), 2);
  EXPECT_EQ(Item()->FreeCount, 200);
  EXPECT_EQ(Item(UTestPooledOther::StaticClass())->FreeCount, 57);
}

TEST_F(ObjectPoolTest, NodesAreReusedBeforeANewChunk) {
  FPooledObjectList List;
  UObject* Items[300];
  FPooledObjectList::FNode* Nodes[300];
  for (INT i = 0; i < 256; i++) {
    // Made-up addresses 1 to 256 serve as items; the list stores them without following them.
    Items[i] = (UObject*)(PTRINT)(i + 1);
    Nodes[i] = List.GetInstance(Items[i], i ? Nodes[i - 1] : nullptr);
  }
  EXPECT_EQ(List.NumChunks(), 1);
  EXPECT_EQ(Nodes[255]->Next, Nodes[254]);
  EXPECT_EQ(Nodes[255]->Item, Items[255]);
  List.ReturnInstance(Nodes[10]);
  UObject* Again = (UObject*)(PTRINT)999;
  // The node given back is preferred to a new chunk, so all 256 nodes are in use again and the
  // next request needs a second chunk.
  EXPECT_EQ(List.GetInstance(Again, nullptr), Nodes[10]);
  EXPECT_EQ(List.NumChunks(), 1);
  List.GetInstance(Again, nullptr);
  EXPECT_EQ(List.NumChunks(), 2);
  List.FreePool();
  EXPECT_EQ(List.NumChunks(), 0);
}

}  // namespace
