// The object pool and the release of object memory.
#include "Core/Object/ObjectPool.h"

#include "Core/Object/Class.h"
#include "Core/Object/GarbageCollect.h"

// Recycles the memory of deleted pooled objects, class by class. FreeObjectMemory hands a block to
// ReturnInstance, which pushes it on its class's free list; GetNextInstance pops the latest one
// first and turns to appMalloc only when that list is empty. The list nodes of every class come
// from PoolInstance, so Empty must walk the lists before it frees the node chunks.
FPooledObjectList PoolInstance;
FObjectPool GObjPool;

void* FObjectPool::GetNextInstance(UClass* Class) {
  if (!Items)
    Items = ::new (appMalloc(sizeof(FItemMap))) FItemMap();
  FPooledItem* Item = Items->FindRef(FClassKey{Class});
  if (!Item) {
    Item = (FPooledItem*)appMalloc(sizeof(FPooledItem));
    Item->FreeCount = 0;
    Item->AllocatedCount = 0;
    Item->Class = Class;
    Item->FreeList = nullptr;
    Items->Set(FClassKey{Class}, Item);
  }
  if (FPooledObjectList::FNode* Node = Item->FreeList) {
    void* Block = Node->Item;
    Item->FreeList = Node->Next;
    PoolInstance.ReturnInstance(Node);
    Item->FreeCount--;
    return Block;
  }
  // With PoolLimit 4 a new block is made at AllocatedCount 0, 1 and 2 and refused at 3; a limit of
  // 1 refuses even the first.
  if (Class->PoolLimit == 0 || Item->AllocatedCount + 1 < Class->PoolLimit) {
    const INT Size = Class->GetPropertiesSize();
    void* Block = appMalloc((DWORD)(Size > 0 ? Size : 1));
    if (Block)
      Item->AllocatedCount++;
    return Block;
  }
  return nullptr;
}

NO_SANITIZE_VPTR void FObjectPool::ReturnInstance(UObject* Object) {
  UClass* Class = Object->GetClass();
  FPooledItem* Item = Items ? Items->FindRef(FClassKey{Class}) : nullptr;
  if (!Item) {
    appFree(Object);
    return;
  }
  // A kept block still counts in AllocatedCount; only freeing it lowers the count. PoolKeep 1
  // keeps none.
  if (Class->PoolKeep == 0 || Item->FreeCount + 1 < Class->PoolKeep) {
    Item->FreeList = PoolInstance.GetInstance(Object, Item->FreeList);
    Item->FreeCount++;
  } else {
    Item->AllocatedCount--;
    appFree(Object);
  }
}

void FObjectPool::Empty() {
  if (Items) {
    for (FItemMap::TIterator It(*Items); It; ++It) {
      FPooledItem* Item = It.Value();
      while (FPooledObjectList::FNode* Node = Item->FreeList) {
        // Unlinked first, because ReturnInstance overwrites Node->Next.
        Item->FreeList = Node->Next;
        appFree(Node->Item);
        PoolInstance.ReturnInstance(Node);
      }
      appFree(Item);
    }
    Items->~FItemMap();
    appFree(Items);
    Items = nullptr;
  }
  PoolInstance.FreePool();
}

const FObjectPool::FPooledItem* FObjectPool::FindItem(UClass* Class) const {
  return Items ? Items->FindRef(FClassKey{Class}) : nullptr;
}

NO_SANITIZE_VPTR void UObject::FreeObjectMemory(void* Object) {
  // The destructor leaves Class in place.
  UClass* ObjectClass = static_cast<UObject*>(Object)->Class;
  // During a collection blocks go straight to appFree, so deletions do not refill the pool.
  if (!GIsGarbageCollecting && ObjectClass && (ObjectClass->ClassFlags & CLASS_Poolable))
    GObjPool.ReturnInstance(static_cast<UObject*>(Object));
  else
    appFree(Object);
}
