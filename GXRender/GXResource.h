// GX copies of the engine's render resources (textures, vertex streams, index
// buffers, display lists): FGXResource is their base, TResourceCache the hash
// cache of one kind that the render device keeps. A copy is cached under an id
// that the cache hands out and the engine resource keeps (SetCacheID); it is
// rebuilt when the engine resource's revision differs from the copy's. Only the
// thread that owns GX uses them.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/RenderResource.h"  // ECacheHint: the cache a resource lives in

class FRenderResource;
class UGXRenderDevice;
class FGXTexture;
class FGXVertexStream;
class FGXIndexBuffer;
class FGXDisplayList;

constexpr DWORD GX_NO_CACHE_ID = 0xFFFFFFFFu;

class FGXResource : public FEngineAllocated {
public:
  // Id GX_NO_CACHE_ID, revision 0; links itself at the head of the device's
  // resource list (a null device keeps no list).
  FGXResource(UGXRenderDevice* InDevice, FRenderResource* InSource);
  // Resets the engine resource's cache id (so its next use makes a new copy) and
  // unlinks itself from the device's resource list. The caller has flushed it
  // from its cache.
  virtual ~FGXResource();
  FGXResource(const FGXResource&) = delete;
  FGXResource& operator=(const FGXResource&) = delete;

  // The resource itself in the subclass of that kind, else null.
  virtual FGXTexture* GetTexture() { return nullptr; }
  virtual FGXVertexStream* GetVertexStream() { return nullptr; }
  virtual FGXIndexBuffer* GetIndexBuffer() { return nullptr; }
  virtual void* GetVertexShader() { return nullptr; }
  virtual void* GetPixelShader() { return nullptr; }
  virtual FGXDisplayList* GetDisplayList() { return nullptr; }
  // Bytes the copy holds.
  virtual INT CalculateFootprint() { return 0; }
  virtual ECacheHint GetCacheHint() = 0;

  DWORD CacheId;              // GX_NO_CACHE_ID until cached
  INT Revision;               // of the engine resource at the last upload
  UGXRenderDevice* Device;
  FGXResource* HashNext;      // in the same cache bucket
  FGXResource* NextResource;  // in the device's list of every GX resource
  FRenderResource* Source;
};

// An open hash of resources of kind T with N buckets; a resource with id i is in
// the chain of bucket i mod N. Ids are handed out fresh, or again once their
// resource was the only one in its bucket when it was flushed.
template <class T, INT N>
class TResourceCache {
public:
  TResourceCache() { Reset(); }

  // The resource cached under Id, or null.
  T* GetCachedResource(DWORD Id) const {
    for (FGXResource* R = Buckets[Id % N]; R; R = R->HashNext)
      if (R->CacheId == Id) return static_cast<T*>(R);
    return nullptr;
  }

  // Gives the resource an id (the last free one, else the next fresh one) and
  // appends it to its bucket's chain.
  void Cache(T* Resource) {
    DWORD Id;
    if (FreeIds.Num() > 0) {
      Id = FreeIds(FreeIds.Num() - 1);
      FreeIds.Remove(FreeIds.Num() - 1);
    } else {
      Id = NextFreshId++;
    }
    Resource->CacheId = Id;
    Resource->HashNext = nullptr;
    T*& Head = Buckets[Id % N];
    if (!Head) {
      Head = Resource;
      return;
    }
    FGXResource* Tail = Head;
    while (Tail->HashNext) Tail = Tail->HashNext;
    Tail->HashNext = Resource;
  }

  // Unlinks the resource cached under Id (it is not deleted). Only a resource
  // that was alone in its bucket gives its id back for reuse.
  void Flush(DWORD Id) {
    T*& Head = Buckets[Id % N];
    FGXResource* Prev = nullptr;
    FGXResource* Found = Head;
    while (Found && Found->CacheId != Id) {
      Prev = Found;
      Found = Found->HashNext;
    }
    if (!Found) return;
    if (Prev) {
      Prev->HashNext = Found->HashNext;
    } else if (Found->HashNext) {
      Head = static_cast<T*>(Found->HashNext);
    } else {
      Head = nullptr;
      FreeIds.AddItem(Id);
    }
    Found->HashNext = nullptr;
  }

  // Every bucket empty, ids from 0 again, no free ids; the resources are not touched.
  void Reset() {
    for (INT i = 0; i < N; i++) Buckets[i] = nullptr;
    NextFreshId = 0;
    FreeIds.Empty();
  }

  T* Buckets[N];
  DWORD NextFreshId;
  TArray<DWORD> FreeIds;
};
