// The texture pool: loading within texture and byte limits, unloading the
// unpinned and the oldest to make room, failing when full, and mirroring one
// texture into another.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Render/Texture.h"
#include "Engine/Render/TexturePool.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// A reader that keeps the lazy arrays read from it attached, as a package's
// reader does, so that they can be unloaded and loaded again.
class FLazyMipReader : public FTestMemoryReader {
public:
  explicit FLazyMipReader(const std::vector<BYTE>& InBytes) : FTestMemoryReader(InBytes) {}
  // Cuts loose the arrays that are still attached, so none keeps a SavedAr pointing to a destroyed
  // reader. The arrays must still exist and must not have moved since they were attached.
  ~FLazyMipReader() override {
    for (FLazyLoader* Loader : Loaders) {
      Loader->SavedAr = nullptr;
      Loader->SavedPos = 0;
    }
  }
  void AttachLazyLoader(FLazyLoader* Loader) override {
    Loaders.push_back(Loader);
    Loader->SavedAr = this;
    // The position at the moment of attaching is kept with the loader, so the array can find its
    // bytes again after an unload.
    Loader->SavedPos = Tell();
  }
  void DetachLazyLoader(FLazyLoader* Loader) override {
    // Forgetting the loader here keeps the destructor from writing to an array that may be gone by
    // then.
    std::erase(Loaders, Loader);
    Loader->SavedAr = nullptr;
    Loader->SavedPos = 0;
  }
  std::vector<FLazyLoader*> Loaders;
};

class TexturePoolTest : public FEngineTest {
public:
  UTexture* New(INT U, INT V) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    // Init sizes the mip from the format, so Format has to be set first.
    T->Format = TEXF_RGBA8;
    T->Init(U, V);
    return T;
  }
  // Entries start with no flags and zero for the last use, that is unloaded and unpinned. The
  // pool's limits stay at their defaults unless a test sets them.
  UTexturePool* Pool(std::initializer_list<UTexture*> Textures) {
    UTexturePool* P = (UTexturePool*)Make(UTexturePool::StaticClass());
    for (UTexture* T : Textures)
      P->Textures.AddItem(FTexturePoolItem_s{T, 0, 0});
    return P;
  }
  static UBOOL Loaded(UTexturePool* P, INT i) { return (P->Textures(i).ItemFlags & FTexturePoolItem_s::bLoaded) != 0; }
};

TEST_F(TexturePoolTest, IndicesOutsideTheListAnswerFalseAndChangeNothing) {
  UTexturePool* P = Pool({New(4, 4)});
  // One index on each side of a list with a single entry.
  for (INT Index : {-1, 1}) {
    EXPECT_FALSE(P->LoadTexture(Index));
    P->UnloadTexture(Index);
  }
  EXPECT_EQ(P->CurrentTextures, 0);
  EXPECT_TRUE(P->LoadTexture(0));
  EXPECT_TRUE(P->LoadTexture(0)) << "already loaded";
  EXPECT_EQ(P->CurrentTextures, 1);
  // 4 x 4 texels of 4 bytes, counted once although LoadTexture succeeded twice.
  EXPECT_EQ(P->CurrentBytes, 64);
  EXPECT_EQ(P->PeakBytes, 64);
  P->UnloadTexture(0);
  EXPECT_EQ(P->CurrentBytes, 0);
  // The peak stays at 1 after the unload; only the current counts go down.
  EXPECT_EQ(P->PeakTextures, 1);
}

TEST_F(TexturePoolTest, AFullPoolUnloadsEveryUnpinnedEntryFirstThenTheOldest) {
  UTexturePool* P = Pool({New(4, 4), New(4, 4), New(4, 4), New(4, 4)});
  P->MaxTextures = 2;
  P->LoadTexture(0);
  P->LoadTexture(1);
  // Set after the loads, so these are the values the next load sees whatever loading itself
  // writes.
  P->Textures(0).LastUsed = 5;
  P->Textures(1).LastUsed = 3;
  EXPECT_TRUE(P->LoadTexture(2));
  EXPECT_FALSE(Loaded(P, 0));
  EXPECT_FALSE(Loaded(P, 1)) << "both unpinned entries, not only the oldest";
  EXPECT_TRUE(Loaded(P, 2));
  EXPECT_EQ(P->CurrentTextures, 1);

  P->Textures(2).ItemFlags |= FTexturePoolItem_s::bPinned;
  P->Textures(2).LastUsed = 9;
  // Entry 0 takes the second of the two places, and pinning it next leaves no unpinned entry to
  // give up.
  P->LoadTexture(0);
  P->Textures(0).ItemFlags |= FTexturePoolItem_s::bPinned;
  P->Textures(0).LastUsed = 4;
  EXPECT_TRUE(P->LoadTexture(3));
  // Of the two pinned entries, 0 was last used at 4 and 2 at 9, so 0 goes, and removing it alone
  // makes enough room.
  EXPECT_FALSE(Loaded(P, 0)) << "the oldest pinned entry goes when pinned ones fill the pool";
  EXPECT_TRUE(Loaded(P, 2));
  EXPECT_EQ(P->FindOldestTexture(), 2);
}

TEST_F(TexturePoolTest, WithFailWhenFullATextureAboveMaxBytesUnloadsTheOthersAndFails) {
  UTexturePool* P = Pool({New(4, 4), New(16, 16)});
  // Room for the first texture's 64 bytes but never for the second's 16 x 16 x 4 = 1024, however
  // much is unloaded.
  P->MaxBytes = 100;
  P->PoolFlags |= UTexturePool::bFailWhenFull;
  EXPECT_TRUE(P->LoadTexture(0));
  EXPECT_FALSE(P->LoadTexture(1));
  // The room was made before the load gave up, so a failed load still costs the other entry its
  // place.
  EXPECT_FALSE(Loaded(P, 0));
  EXPECT_FALSE(Loaded(P, 1));
  EXPECT_EQ(P->CurrentBytes, 0);
  // With the flags cleared the byte limit no longer stops a load: the same texture goes in at more
  // than ten times MaxBytes.
  P->PoolFlags = 0;
  EXPECT_TRUE(P->LoadTexture(1)) << "over the limit without FailWhenFull";
  EXPECT_EQ(P->CurrentBytes, 1024);
}

// A device that unloads a loaded entry's mips (all of them, or all but mip
// 0) leaves the pool's bookkeeping behind; loading the entry again brings
// every mip back, and the counts stay those of one loaded texture.
TEST_F(TexturePoolTest, AnEntryWhoseMipsADeviceUnloadedIsLoadedAgainWhole) {
  for (const bool bKeepMip0 : {false, true}) {
    UTexture* T = New(8, 8);
    // The mip from Init is replaced by three small ones of 16, 8 and 4 bytes, so each has its own
    // recognisable length.
    T->Mips.Empty();
    for (INT i = 0; i < 3; i++)
      T->Mips.AddItem(FMipmap(BYTE(2 - i), BYTE(2 - i), 16 >> i));
    // The mips' bytes as a package holds them, then read back attached.
    std::vector<BYTE> Bytes;
    FTestMemoryWriter Writer(Bytes);
    for (INT i = 0; i < 3; i++)
      Writer << T->Mips(i).DataArray;
    // Reading through this class attaches each mip to its place in Bytes; without that, an
    // unloaded mip would have nowhere to be read from. Reader and Bytes must outlive the loads
    // below.
    FLazyMipReader Reader(Bytes);
    for (INT i = 0; i < 3; i++)
      Reader << T->Mips(i).DataArray;
    ASSERT_FALSE(Reader.GetError());
    ASSERT_EQ(Reader.Loaders.size(), 3u);

    UTexturePool* P = Pool({T});
    ASSERT_TRUE(P->LoadTexture(0));
    const INT Bytes0 = P->CurrentBytes;
    // Unloads behind the pool's back: all three mips in the first round, mips 1 and 2 in the
    // second.
    for (INT i = bKeepMip0 ? 1 : 0; i < 3; i++)
      T->Mips(i).DataArray.Unload();
    EXPECT_TRUE(P->LoadTexture(0)) << bKeepMip0;
    // Mip 0 decides. When it is gone the load brings back 16, 8 and 4 bytes; when it is still
    // there the entry passes for loaded and the other two stay at 0.
    for (INT i = 0; i < 3; i++)
      EXPECT_EQ(T->Mips(i).DataArray.Num(), bKeepMip0 && i > 0 ? 0 : 16 >> i)
          << "mip " << i << (bKeepMip0 ? " (mip 0 kept: the entry counts as loaded)" : "");
    EXPECT_EQ(P->CurrentTextures, 1);
    EXPECT_EQ(P->CurrentBytes, Bytes0);
    // Unloading gives back exactly what was counted at the first load, even in the round where two
    // mips are already empty, so the totals return to zero.
    P->UnloadTexture(0);
    EXPECT_EQ(P->CurrentTextures, 0);
    EXPECT_EQ(P->CurrentBytes, 0);
  }
}

TEST_F(TexturePoolTest, MirroringCopiesSizesFlagsAndMipsAndWithoutASourceZeroesTheDestination) {
  UTexture* Src = New(8, 4);
  Src->Clear(FColor(1, 2, 3, 4));
  Src->TextureFlags |= UTexture::bMasked;
  ::new (Src->Mips) FMipmap(2, 1, 32);
  UTexture* Dest = New(2, 2);
  // A flag that only the destination has; it must survive next to the bMasked flag taken from the
  // source.
  Dest->TextureFlags |= UTexture::bNoPrecache;
  // Reading the revision first settles the changes so far, so the mirroring can be seen as a
  // single step.
  const INT Start = Dest->RenderInterface->GetRevision();
  UTexturePool::MirrorTexture(Dest, Src);
  EXPECT_EQ(Dest->USize, 8);
  EXPECT_EQ(Dest->VClamp, 4);
  ASSERT_EQ(Dest->Mips.Num(), 2);
  EXPECT_EQ(Dest->Mips(1).DataArray.Num(), 32);
  EXPECT_EQ(Dest->GetTexel(7, 3, 0, 0), FColor(1, 2, 3, 4));
  EXPECT_EQ(Dest->TextureFlags & (UTexture::bMasked | UTexture::bNoPrecache), UTexture::bMasked | UTexture::bNoPrecache);
  EXPECT_EQ(Dest->RenderInterface->GetRevision(), Start + 1);

  UTexturePool::MirrorTexture(Dest, nullptr);
  ASSERT_EQ(Dest->Mips.Num(), 1);
  // Without a source the destination keeps its 8 x 4 size but drops to one mip of 128 zero bytes.
  EXPECT_EQ(Dest->Mips(0).DataArray.Num(), 8 * 4 * 4);
  EXPECT_EQ(Dest->GetTexel(7, 3, 0, 0), FColor(0, 0, 0, 0));
  EXPECT_EQ(Dest->USize, 8);
  // Nothing to compare: a null destination only has to be tolerated.
  UTexturePool::MirrorTexture(nullptr, Src);
}

}  // namespace
