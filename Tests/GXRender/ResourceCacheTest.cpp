// The resource caches: ids, bucket chains and free ids, and the device's cache
// operations over them.
#include "GXRender/GXRenderDevice.h"

#include "Core/Foundation/VertexStream.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An engine resource that records the id written back into it.
class FTestRenderResource : public FRenderResource {
public:
  // The type is a parameter so that one class can stand in for the source of a texture or of a
  // vertex stream.
  explicit FTestRenderResource(FRenderResourceType InType) : FRenderResource(InType) {}
};

// Tests the cache template on its own. The cache stores plain pointers, and Textures keeps the
// objects alive while they are linked in it.
class ResourceCacheTest : public testing::Test {
protected:
  // Textures with ids 0 ... Count - 1 cached in order (no device).
  void CacheTextures(INT Count) {
    for (INT i = 0; i < Count; i++) {
      Textures.push_back(std::make_unique<FGXTexture>(nullptr, nullptr));
      Cache.Cache(Textures.back().get());
    }
  }
  // With 384 buckets an id lands in bucket id % 384, so ids 0, 384 and 768 all share bucket 0.
  TResourceCache<FGXTexture, 384> Cache;
  std::vector<std::unique_ptr<FGXTexture>> Textures;
};

TEST_F(ResourceCacheTest, IdsThatShareABucketChainInOrderAndAFlushInTheChainFreesNoId) {
  // 769 is the smallest count that puts three ids in one bucket, giving the chain a head, a middle
  // and a tail.
  CacheTextures(769);
  FGXTexture* const T0 = Textures[0].get();
  FGXTexture* const T384 = Textures[384].get();
  FGXTexture* const T768 = Textures[768].get();
  EXPECT_EQ(T384->CacheId, 384u);
  ASSERT_EQ(Cache.Buckets[0], T0);
  EXPECT_EQ(T0->HashNext, T384);
  EXPECT_EQ(T384->HashNext, T768);
  EXPECT_EQ(T768->HashNext, nullptr);
  EXPECT_EQ(Cache.GetCachedResource(768), T768);

  // Flushing the middle entry must join its neighbours. Its id is not put on the free list,
  // because other entries remain in the bucket.
  Cache.Flush(384);
  EXPECT_EQ(T0->HashNext, T768);
  EXPECT_EQ(Cache.GetCachedResource(384), nullptr);
  EXPECT_EQ(Cache.FreeIds.Num(), 0);
  FGXTexture Next(nullptr, nullptr);
  Cache.Cache(&Next);
  EXPECT_EQ(Next.CacheId, 769u) << "a fresh id, not 384";

  // The head with a successor: the successor becomes the head, no id is freed.
  Cache.Flush(0);
  EXPECT_EQ(Cache.Buckets[0], T768);
  EXPECT_EQ(Cache.FreeIds.Num(), 0);
  Cache.Flush(12345);  // not cached: nothing happens
}

TEST_F(ResourceCacheTest, ALoneResourcesIdIsHandedOutAgainAndResetForgetsEverything) {
  CacheTextures(3);
  // Id 1 is alone in bucket 1, so the flush empties the bucket and, unlike a flush within a chain,
  // puts the id on the free list.
  Cache.Flush(1);
  EXPECT_EQ(Cache.Buckets[1], nullptr);
  ASSERT_EQ(Cache.FreeIds.Num(), 1);
  FGXTexture Again(nullptr, nullptr);
  // A free id is used before a fresh one: the new texture gets 1 and not 3.
  Cache.Cache(&Again);
  EXPECT_EQ(Again.CacheId, 1u);
  EXPECT_EQ(Cache.GetCachedResource(1), &Again);
  // This second flush refills the free list, so that Reset has a free id to forget as well as the
  // cached ids 0 and 2.
  Cache.Flush(1);
  Cache.Reset();
  EXPECT_EQ(Cache.NextFreshId, 0u);
  EXPECT_EQ(Cache.FreeIds.Num(), 0);
  EXPECT_EQ(Cache.GetCachedResource(0), nullptr);
}

// Runs the same cache operations through a real device, which picks a cache by the resource's hint
// and keeps a linked list of the resources made for it.
class GXRenderDeviceCacheTest : public testing::Test {
protected:
  void SetUp() override {
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
  }
  UGXRenderDevice* Device = nullptr;
};

TEST_F(GXRenderDeviceCacheTest, ResourcesGoToTheCacheOfTheirHintAndFlushingDeletesThem) {
  FTestRenderResource Engine(RRT_Texture), EngineStream(RRT_VertexStream);
  FGXTexture* Texture = new FGXTexture(Device, &Engine);
  FGXVertexStream* Stream = new FGXVertexStream(Device, &EngineStream);
  EXPECT_EQ(Device->ResourceList, Stream) << "the newest resource heads the device's list";
  EXPECT_EQ(Stream->NextResource, Texture);
  Device->CacheResource(Texture);
  Device->CacheResource(Stream);
  // Gives the engine resource the id of its copy, so that the reset expected after the flush has
  // something to undo.
  Engine.SetCacheID(Texture->CacheId, Device);
  // Both ids are 0 because each kind of resource counts in a cache of its own; an id means nothing
  // without its hint.
  EXPECT_EQ(Texture->CacheId, 0u);
  EXPECT_EQ(Stream->CacheId, 0u);
  EXPECT_TRUE(Device->ResourceCached(0, CH_Texture));
  EXPECT_TRUE(Device->ResourceCached(0, CH_VertexStream));
  EXPECT_FALSE(Device->ResourceCached(0, CH_IndexBuffer));
  EXPECT_EQ(Device->GetCachedResource(0, CH_VertexShader), nullptr);
  // A cached resource is left alone.
  Device->CacheResource(Texture);
  EXPECT_EQ(Device->TextureCache.NextFreshId, 1u);

  // This deletes the texture as well as unlinking it, so the Texture pointer must not be used from
  // here on.
  Device->FlushResource(0, CH_Texture);
  EXPECT_FALSE(Device->ResourceCached(0, CH_Texture));
  EXPECT_EQ(Engine.GetCacheID(), GX_NO_CACHE_ID) << "the engine resource's id was reset";
  EXPECT_EQ(Device->ResourceList, Stream);
  EXPECT_EQ(Stream->NextResource, nullptr);

  // FlushResourceInternal unlinks without deleting.
  Device->FlushResourceInternal(Stream);
  EXPECT_FALSE(Device->ResourceCached(0, CH_VertexStream));
  EXPECT_EQ(Device->ResourceList, Stream);
  // The stream was only taken out of its cache and still belongs to the test. Its destructor is
  // what removes it from the device's list.
  delete Stream;
  EXPECT_EQ(Device->ResourceList, nullptr);
}

// A kind is told by which getter answers with a pointer. The order of All and Hints must match the
// indices 0 to 3 compared in the loop.
TEST(GXResourceKindTest, EachKindAnswersForItselfWithItsHint) {
  FGXTexture Texture(nullptr, nullptr);
  FGXVertexStream Stream(nullptr, nullptr);
  FGXIndexBuffer Index(nullptr, nullptr);
  FGXDisplayList List(nullptr, nullptr);
  FGXResource* const All[] = {&Texture, &Stream, &Index, &List};
  const ECacheHint Hints[] = {CH_Texture, CH_VertexStream, CH_IndexBuffer, CH_DisplayList};
  for (INT i = 0; i < 4; i++) {
    EXPECT_EQ(All[i]->GetCacheHint(), Hints[i]);
    EXPECT_EQ(All[i]->GetTexture() != nullptr, i == 0);
    EXPECT_EQ(All[i]->GetVertexStream() != nullptr, i == 1);
    EXPECT_EQ(All[i]->GetIndexBuffer() != nullptr, i == 2);
    EXPECT_EQ(All[i]->GetDisplayList() != nullptr, i == 3);
    EXPECT_EQ(All[i]->GetVertexShader(), nullptr);
    EXPECT_EQ(All[i]->GetPixelShader(), nullptr);
    EXPECT_EQ(All[i]->CacheId, GX_NO_CACHE_ID);
    EXPECT_EQ(All[i]->Revision, 0);
  }
  FGXDynamicIndexBuffer Dynamic(nullptr, 2);
  EXPECT_EQ(Dynamic.GetCacheHint(), CH_IndexBuffer);
  // The dynamic buffer has its full size from construction on, before any index is appended.
  EXPECT_EQ(Dynamic.Size, 32768);
  EXPECT_EQ(Dynamic.CalculateFootprint(), 32768);
}

// A stream of three floats a vertex whose data is copied, or read in place.
class FTestStream : public FVertexStream {
public:
  // The flag chooses which of the two paths in the GX stream's Cache is taken, through the answer
  // of GetStaticData.
  explicit FTestStream(bool bInStatic) : bStatic(bInStatic) {}
  INT GetStride() override { return 12; }
  // Six floats are 24 bytes, or two vertices at the stride of 12.
  INT GetSize() override { return INT(sizeof(Data)); }
  INT GetComponents(FVertexComponent* C) override {
    C[0] = {CT_Float3, FVF_Position};
    return 1;
  }
  void GetStreamData(void* Dest) override {
    ++Copies;
    memcpy(Dest, Data, sizeof(Data));
  }
  void* GetStaticData() override { return bStatic ? Data : nullptr; }
  bool bStatic;
  INT Copies = 0;
  FLOAT Data[6] = {1, 2, 3, 4, 5, 6};
};

TEST(GXVertexStreamTest, StaticDataIsUsedInPlaceOtherDataIsCopiedOncePerRevision) {
  FTestStream Static(true), Copied(false);
  FGXVertexStream A(nullptr, nullptr), B(nullptr, nullptr);
  A.Cache(&Static);
  EXPECT_EQ(A.Data, reinterpret_cast<BYTE*>(Static.Data));
  // Size counts bytes held by the copy itself, so it stays 0 when the source's data is used in
  // place.
  EXPECT_EQ(A.Size, 0);
  EXPECT_EQ(A.OwnsData, 0u);
  B.Cache(&Copied);
  EXPECT_EQ(B.Size, 24);
  EXPECT_EQ(B.CalculateFootprint(), 24);
  EXPECT_EQ(B.OwnsData, 1u);
  EXPECT_EQ(memcmp(B.Data, Copied.Data, 24), 0);
  EXPECT_EQ(B.Revision, Copied.GetRevision());
  B.Cache(&Copied);
  EXPECT_EQ(Copied.Copies, 1) << "same source, same revision: nothing to do";
  // The source stays the same here, so the changed revision alone must cause the second copy.
  Copied.IncRevision();
  B.Cache(&Copied);
  EXPECT_EQ(Copied.Copies, 2);
}

}  // namespace
