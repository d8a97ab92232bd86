// The object pool: memory of deleted objects of pooled classes (class flag
// CLASS_Poolable) is kept per class for reuse instead of going back to GMalloc.
// Each class may cap the blocks handed out (PoolLimit: at most L - 1 at once)
// and the free blocks kept (PoolKeep: at most K - 1); 0 means no cap. Every
// purge of the garbage collector empties the pool first, so blocks are reused
// between collections only.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Map.h"

class UObject;
class UClass;

// Singly linked list nodes, carved from chunks of ChunkSize nodes so that
// pushing onto a list calls the allocator only once per chunk. One instance
// (PoolInstance) serves every free list of the object pool.
template <class T, INT ChunkSize>
class TPooledList {
public:
  struct FNode {
    T Item;
    FNode* Next;
  };

  // A node holding Item and Next, from the free nodes (a new chunk when none is left).
  FNode* GetInstance(T& Item, FNode* Next) {
    if (!FreeNodes)
      AllocateBlock();
    FNode* Node = FreeNodes;
    FreeNodes = Node->Next;
    Node->Item = Item;
    Node->Next = Next;
    return Node;
  }
  // Gives a node back to the free nodes.
  void ReturnInstance(FNode* Node) {
    Node->Next = FreeNodes;
    FreeNodes = Node;
  }
  // A zeroed chunk whose nodes are chained in order; it becomes the free nodes.
  void AllocateBlock() {
    FNode* Chunk = (FNode*)appMalloc(sizeof(FNode) * ChunkSize);
    appMemzero(Chunk, sizeof(FNode) * ChunkSize);
    for (INT i = 0; i < ChunkSize - 1; i++)
      Chunk[i].Next = &Chunk[i + 1];
    FChunk* Record = (FChunk*)appMalloc(sizeof(FChunk));
    Record->Nodes = Chunk;
    Record->Next = Chunks;
    Chunks = Record;
    FreeNodes = Chunk;
  }
  // Frees every chunk; every node (free or in use) is gone afterwards.
  void FreePool() {
    FreeNodes = nullptr;
    while (Chunks) {
      FChunk* Record = Chunks;
      Chunks = Record->Next;
      appFree(Record->Nodes);
      appFree(Record);
    }
  }
  INT NumChunks() const {
    INT Count = 0;
    for (const FChunk* It = Chunks; It; It = It->Next)
      Count++;
    return Count;
  }

private:
  struct FChunk {
    FNode* Nodes;
    FChunk* Next;
  };
  FChunk* Chunks = nullptr;
  FNode* FreeNodes = nullptr;
};

typedef TPooledList<UObject*, 256> FPooledObjectList;
extern FPooledObjectList PoolInstance;

class FObjectPool {
public:
  // One per pooled class used since the last purge.
  struct FPooledItem {
    _WORD FreeCount;       // blocks on the free list
    _WORD AllocatedCount;  // blocks taken from GMalloc and not freed
    UClass* Class;
    FPooledObjectList::FNode* FreeList;
  };

  ~FObjectPool() { Empty(); }

  // A block of the class's property size: a free one when there is one, else
  // a new one from GMalloc; null when the class is at its PoolLimit.
  void* GetNextInstance(UClass* Class);
  // Takes the memory of a destroyed object of a pooled class (its Class field
  // still readable): kept on the free list unless PoolKeep is reached or the
  // class has no item, else freed.
  void ReturnInstance(UObject* Object);
  // Frees every free block, every item, the map and every list chunk. Blocks
  // still in use are not tracked; they are freed when their objects die.
  void Empty();

  // The item of a class, or null (for diagnostics and tests).
  const FPooledItem* FindItem(UClass* Class) const;

private:
  // Keyed by the class's address (an object's table index may change).
  struct FClassKey {
    UClass* Class;
    bool operator==(const FClassKey& Other) const { return Class == Other.Class; }
    friend DWORD GetTypeHash(const FClassKey& Key) {
      const PTRINT Address = (PTRINT)Key.Class;
      return (DWORD)(Address >> 4) ^ (DWORD)((QWORD)Address >> 32);
    }
  };
  typedef TMap<FClassKey, FPooledItem*, 256> FItemMap;
  FItemMap* Items = nullptr;
};

extern FObjectPool GObjPool;
