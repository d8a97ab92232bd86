// The render interface's resource look-ups (found by cache id, rebuilt on a
// revision change), loading and unloading by kind, and the stream and index
// setters that bind GX copies into the pending state.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Texture.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"

#include "Tests/GXRender/LockedDeviceTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check sits inside its own #if because a compiler without __has_feature could not parse the
// call, even behind an && on the same line.
#define VMO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC reports the address sanitizer through this predefined macro, so both compilers end at the
// one name tested below.
#define VMO_TEST_ASAN 1
#endif
#ifdef VMO_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Stands in for an engine index buffer of a chosen byte size and index width. The contents are
// zeros, since the tests look at sizes, ids and the number of fills but not at index values.
class FBytesIndexBuffer : public FIndexBuffer {
public:
  FBytesIndexBuffer(INT InBytes, INT InIndexSize) : Bytes(InBytes), IndexSize(InIndexSize) {}
  INT GetSize() override { return Bytes; }
  INT GetIndexSize() override { return IndexSize; }
  void GetContents(void* Dest) override {
    // Counting the fills is how a test tells a rebuilt copy from one found in the cache.
    ++Copies;
    memset(Dest, 0, size_t(Bytes));
  }
  INT Bytes, IndexSize;
  INT Copies = 0;
};

// Position-only vertices read in place from Data.
class FStaticStream : public FVertexStream {
public:
  // Keeps the pointer and does not own the bytes, so the array behind InData must outlive the
  // stream and whatever is bound from it.
  FStaticStream(BYTE* InData, INT InSize) : Data(InData), Size(InSize) {}
  INT GetStride() override { return 12; }
  INT GetSize() override { return Size; }
  INT GetComponents(FVertexComponent* Out) override {
    // One component of three floats makes the 12 bytes that GetStride reports; the two have to
    // change together.
    Out[0] = {CT_Float3, FVF_Position};
    return 1;
  }
  void GetStreamData(void* Dest) override { memcpy(Dest, Data, size_t(Size)); }
  // A non-null answer offers the bytes for use in place, which is why the static stream test can
  // expect a bound base inside its own array.
  void* GetStaticData() override { return Data; }
  BYTE* Data;
  INT Size;
};

// Adds nothing to its base; it only gives the load and unload calls a resource of the display list
// kind.
class FTestDisplayList : public FDisplayList {};

class GXResourceBindingTest : public GXLockedDeviceTest {};

// Follows one texture through a first build, a repeated look-up and a revision change. The same
// copy and id must survive all three, so pointers already handed out stay good after a rebuild.
TEST_F(GXResourceBindingTest, ATextureIsBuiltOnceAndRebuiltUnderItsIdAfterARevisionChange) {
  UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
  Texture->Format = TEXF_RGBA8, Texture->USize = 8, Texture->VSize = 8;
  FBaseTexture* Source = Texture->GetRenderInterface();
  FGXTexture* Copy = RI->CacheTexture(Source);
  ASSERT_NE(Copy, nullptr);
  const DWORD Id = Source->GetCacheID();
  EXPECT_EQ(Copy->CacheId, Id) << "the id is written back";
  EXPECT_EQ(Copy->CachedWidth, 4) << "format 5 draws the fallback";
  // The value 999 is a marker no build of this 8 by 8 texture would record, so it survives only
  // while the copy is left alone.
  Copy->CachedWidth = 999;  // a rebuild would record the width again
  EXPECT_EQ(RI->CacheTexture(Source), Copy);
  EXPECT_EQ(Copy->CachedWidth, 999) << "same revision: not rebuilt";
  Source->IncRevision();
  EXPECT_EQ(RI->CacheTexture(Source), Copy);
  EXPECT_EQ(Copy->CachedWidth, 4) << "rebuilt";
  EXPECT_EQ(Source->GetCacheID(), Id) << "keeping its id";
}

TEST_F(GXResourceBindingTest, LoadAndUnloadGoByKindAndADisplayListStaysCached) {
  FBytesIndexBuffer Indices(12, 2);
  RI->LoadResource(&Indices);
  const DWORD Id = Indices.GetCacheID();
  ASSERT_NE(Id, FRenderResource::NotCached);
  EXPECT_TRUE(Device->ResourceCached(Id, CH_IndexBuffer));
  EXPECT_EQ(Indices.Copies, 1);
  RI->LoadResource(&Indices);
  EXPECT_EQ(Indices.Copies, 1) << "cached twice without a revision change: built once";
  // Unloading an index buffer destroys its GX copy, and that resets the engine resource's id, so a
  // later load would build afresh.
  RI->UnloadResource(&Indices);
  EXPECT_FALSE(Device->ResourceCached(Id, CH_IndexBuffer));
  EXPECT_EQ(Indices.GetCacheID(), FRenderResource::NotCached) << "the copy's death resets the id";

  FTestDisplayList List;
  RI->LoadResource(&List);
  const DWORD ListId = List.GetCacheID();
  ASSERT_NE(ListId, FRenderResource::NotCached);
  RI->UnloadResource(&List);
  EXPECT_TRUE(Device->ResourceCached(ListId, CH_DisplayList));
  // Null is accepted by both calls and has no effect to check; getting past these lines is the
  // test.
  RI->LoadResource(nullptr);
  RI->UnloadResource(nullptr);

  FBytesIndexBuffer Other(6, 2);
  RI->LoadResource(&Other);
  RI->DeleteCachedGXIndexBuffer(&Other);
  EXPECT_EQ(Other.GetCacheID(), FRenderResource::NotCached);
  RI->DeleteCachedGXIndexBuffer(nullptr);
}

// The return value is the first index of the appended run, counted in indices and not bytes. A
// fills 100 bytes of 2-byte indices, which is 50 indices, so B starts at 50.
TEST_F(GXResourceBindingTest, DynamicIndicesAppendPerIndexSizeAndBindTheDynamicBuffer) {
  FBytesIndexBuffer A(100, 2), B(60, 2), Wide(40, 4);
  EXPECT_EQ(RI->SetDynamicIndexBuffer(&A, 3), 0);
  EXPECT_EQ(RI->SetDynamicIndexBuffer(&B, 3), 50);
  EXPECT_EQ(RI->SetDynamicIndexBuffer(&Wide, 0), 0) << "the 32-bit buffer starts on its own";
  ASSERT_NE(Device->DynamicIndexBuffers[0], nullptr);
  ASSERT_NE(Device->DynamicIndexBuffers[1], nullptr);
  EXPECT_EQ(Device->DynamicIndexBuffers[1]->IndexSize, 4);
  // The last setter wins: the 32-bit buffer replaces the 16-bit one in the pending state and in
  // the saved state alike.
  EXPECT_EQ(Device->DeferredState.Pending.IndexBuffer, Device->DynamicIndexBuffers[1]);
  EXPECT_EQ(RI->CurrentSavedState->IndexBuffer, Device->DynamicIndexBuffers[1]);
  EXPECT_EQ(RI->IndicesChanged, 1u);

  FBytesIndexBuffer Static(6, 2);
  RI->SetIndexBuffer(&Static, 7);
  EXPECT_EQ(RI->BaseVertexIndex, 7);
  EXPECT_EQ(Device->DeferredState.Pending.IndexBuffer,
            Device->GetCachedResource(Static.GetCacheID(), CH_IndexBuffer));
  // A null buffer is a valid argument and clears the pending binding.
  RI->SetIndexBuffer(nullptr, 0);
  EXPECT_EQ(Device->DeferredState.Pending.IndexBuffer, nullptr);
}

// Binds three streams and then one. Slots 1 and 2 must be cleared by the second call, or a later
// draw could still read the first map's data through them.
TEST_F(GXResourceBindingTest, StaticStreamsBindTheirCopiesAndUnbindWhatThePreviousSetterUsedPastThem) {
  // Three streams of 36 bytes, each holding three 12-byte vertices, lie back to back, so every
  // expected base is a multiple of 36 into this array.
  std::vector<BYTE> Bytes(36 * 3);
  FStaticStream S0(&Bytes[0], 36), S1(&Bytes[36], 36), S2(&Bytes[72], 36);
  FVertexStreamMap Three;
  Three.NumStreams = 3;
  Three.Streams[0] = &S0, Three.Streams[1] = &S1, Three.Streams[2] = &S2;
  RI->SetVertexStreams(Three);
  FGXDeferredState& D = Device->DeferredState;
  EXPECT_EQ(D.Pending.Streams[1].Base, &Bytes[36]) << "static data read in place";
  EXPECT_EQ(D.Pending.Streams[2].Stride, 12u);
  EXPECT_EQ(D.Pending.Declaration, Device->VertexDeclaration);
  EXPECT_EQ(D.Pending.DirectVertices, 0u);
  EXPECT_EQ(RI->CurrentSavedState->StreamCount, 3);

  FVertexStreamMap One;
  One.NumStreams = 1;
  One.Streams[0] = &S1;
  RI->SetVertexStreams(One);
  // S1 has moved from slot 1 to slot 0, so its bytes at offset 36 are now the base of slot 0.
  EXPECT_EQ(D.Pending.Streams[0].Base, &Bytes[36]);
  EXPECT_EQ(D.Pending.Streams[1].Base, nullptr);
  EXPECT_EQ(D.Pending.Streams[2].Base, nullptr);
  EXPECT_EQ(RI->CurrentSavedState->StreamCount, 1);
}

// A static source at an address ending in 0x14 lands at block + 20, and nothing
// before it is read (the sanitizer build poisons those bytes).
TEST_F(GXResourceBindingTest, ADynamicStaticSourceKeepsItsLineOffsetAndIsReadFromItsOwnStart) {
  constexpr INT Size = 36;
  // The size of 128 is a multiple of the alignment, as aligned_alloc asks. Data starts at 32 + 20
  // = 52 and ends at 88, inside the block.
  BYTE* Raw = static_cast<BYTE*>(std::aligned_alloc(32, 128));
  BYTE* Data = Raw + 32 + 0x14;
  // Bytes 1 to 36 all differ, so a copy shifted by even one byte fails the memcmp below.
  for (INT i = 0; i < Size; i++) Data[i] = BYTE(i + 1);
#ifdef VMO_TEST_ASAN
  ASAN_POISON_MEMORY_REGION(Raw, size_t(Data - Raw));
#endif
  FStaticStream Stream(Data, Size);
  EXPECT_EQ(RI->SetDynamicStream(&Stream), 0);
#ifdef VMO_TEST_ASAN
  // The poison has to be lifted before the block goes back to the allocator by free.
  ASAN_UNPOISON_MEMORY_REGION(Raw, size_t(Data - Raw));
#endif
  const FGXDeferredState& D = Device->DeferredState;
  BYTE* Bound = D.Pending.Streams[0].Base;
  ASSERT_NE(Bound, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Bound) % 32, 20u);
  EXPECT_EQ(Bound, Device->VertexRing.Blocks[Device->VertexRing.Head].Start + 20);
  // The 20 bytes of line offset count towards the block: 56 bytes round up to the next multiple of
  // 32.
  EXPECT_EQ(Device->VertexRing.Blocks[Device->VertexRing.Head].Size, 64u) << "20 + 36 raised to 64";
  EXPECT_EQ(memcmp(Bound, Data, Size), 0);
  EXPECT_EQ(D.Pending.DirectVertices, 1u);
  EXPECT_EQ(Device->DynamicVertexToken, Device->VertexRing.GetCurrentToken());
  EXPECT_EQ(RI->CurrentSavedState->StreamCount, 1);
  std::free(Raw);
}

}  // namespace
