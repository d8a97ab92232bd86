/*
 * Checks how a lazy array is saved, left on disk, loaded on demand and tied to its reader, and how
 * an owned array stays out of transactions. Most tests build a file with SaveFile and read it
 * through a reader that counts reads and seeks, so they can tell when data was really fetched; the
 * trailing integer shows whether the reader ended up just past the array. GLazyLoad picks between
 * loading at once and on demand, so tests that depend on it set it through a scope object. While
 * attached, reader and array point at each other, and either one going away has to break the link.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/Foundation/LazyArray.h"
#include "Tests/Support/MemoryArchive.h"

namespace {

// A persistent reader that keeps the lazy loaders attached to it, as a package
// reader does, and counts its reads and seeks.
class FLazyTestReader : public FTestMemoryReader {
public:
  explicit FLazyTestReader(const std::vector<BYTE>& InBytes) : FTestMemoryReader(InBytes) {}
  // Clears the link in arrays still attached, which would otherwise keep a pointer to a dead
  // reader. Nothing is loaded at this point.
  ~FLazyTestReader() override { DetachAllLazyLoaders(false); }

  void Serialize(void* V, INT Length) override {
    // Counted before the call is passed on, so reads that fail count too.
    Reads++;
    BytesRead += Length;
    FTestMemoryReader::Serialize(V, Length);
  }
  void Seek(INT InPos) override {
    Seeks++;
    FTestMemoryReader::Seek(InPos);
  }
  void AttachLazyLoader(FLazyLoader* Loader) override {
    Loaders.push_back(Loader);
    Loader->SavedAr = this;
    // The position is taken at the moment of attaching, so the array has to attach after its skip
    // position is read and before its data: 8 in a file made by SaveFile.
    Loader->SavedPos = Tell();
  }
  void DetachLazyLoader(FLazyLoader* Loader) override {
    // Does nothing to the list when the loader is not in it.
    Loaders.erase(std::remove(Loaders.begin(), Loaders.end(), Loader), Loaders.end());
    Loader->SavedAr = nullptr;
    Loader->SavedPos = 0;
  }
  void DetachAllLazyLoaders(bool LoadFirst) {
    // Clears the fields itself instead of calling DetachLazyLoader, which would erase from the
    // list this loop is walking.
    for (FLazyLoader* Loader : Loaders) {
      // Has to come before SavedAr is cleared, since Load reads through it.
      if (LoadFirst) Loader->Load();
      Loader->SavedAr = nullptr;
      Loader->SavedPos = 0;
    }
    Loaders.clear();
  }

  std::vector<FLazyLoader*> Loaders;
  INT Reads = 0, BytesRead = 0, Seeks = 0;
};

// Restores GLazyLoad after a test that sets it.
struct FLazyLoadScope {
  // Initialised before the constructor's body runs, so it holds the value from outside the scope.
  UBOOL Saved = GLazyLoad;
  explicit FLazyLoadScope(UBOOL Value) { GLazyLoad = Value; }
  ~FLazyLoadScope() { GLazyLoad = Saved; }
};

// Puts four little-endian bytes together. Each is widened to DWORD first, so a high byte of 0x80
// or more is not shifted into the sign of an int.
INT ReadInt(const std::vector<BYTE>& Bytes, size_t At) {
  return INT(DWORD(Bytes[At]) | DWORD(Bytes[At + 1]) << 8 | DWORD(Bytes[At + 2]) << 16 | DWORD(Bytes[At + 3]) << 24);
}

const INT Lead = 0x11223344, Trail = 0x55667788;

// A lead integer, the lazy array 10, 20, … (Count elements) and a trailing integer.
std::vector<BYTE> SaveFile(INT Count) {
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  TLazyArray<INT> Array;
  for (INT i = 0; i < Count; i++) Array.AddItem(10 * (i + 1));
  // The stream operator also loads, so it is given variables instead of the constants.
  INT L = Lead, T = Trail;
  Writer << L << Array << T;
  return Bytes;
}

void ExpectContents(const TLazyArray<INT>& Array, INT Count) {
  // A failed ASSERT_EQ leaves only this helper, not the test that called it; it keeps the loop
  // from indexing past a short array.
  ASSERT_EQ(Array.Num(), Count);
  for (INT i = 0; i < Count; i++) EXPECT_EQ(Array(i), 10 * (i + 1));
}

TEST(LazyArrayTest, SavedFormStartsWithTheAbsoluteEndPosition) {
  const std::vector<BYTE> Bytes = SaveFile(5);
  // Lead, skip position, count, five 4-byte elements and trail: 36 bytes.
  ASSERT_EQ(Bytes.size(), 4u + 4u + 4u + 20u + 4u);
  EXPECT_EQ(ReadInt(Bytes, 0), Lead);
  EXPECT_EQ(ReadInt(Bytes, 4), 32);  // skip position: just past the elements
  EXPECT_EQ(ReadInt(Bytes, 8), 5);   // the count
  EXPECT_EQ(ReadInt(Bytes, 12), 10);
  EXPECT_EQ(ReadInt(Bytes, 28), 50);
  EXPECT_EQ(ReadInt(Bytes, 32), Trail);

  // An empty array written at position P: its skip position is P + 8.
  const std::vector<BYTE> Empty = SaveFile(0);
  ASSERT_EQ(Empty.size(), 16u);
  EXPECT_EQ(ReadInt(Empty, 4), 12);
  EXPECT_EQ(ReadInt(Empty, 8), 0);
}

TEST(LazyArrayTest, ReadAtOnceWhenLazyLoadingIsOff) {
  FLazyLoadScope Scope(0);
  const std::vector<BYTE> Bytes = SaveFile(5);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Array;
  INT L = 0, T = 0;
  Reader << L << Array;
  ExpectContents(Array, 5);
  // Equals the stored skip position, so loading at once and skipping leave the reader at the same
  // place.
  EXPECT_EQ(Reader.Tell(), 32);
  Reader << T;
  EXPECT_EQ(T, Trail);
  EXPECT_FALSE(Reader.GetError());

  // Attached, and marked loaded.
  EXPECT_EQ(Reader.Loaders, std::vector<FLazyLoader*>{&Array});
  EXPECT_EQ(Array.SavedAr, &Reader);
  // The sign is the loaded mark: 8 is where the count starts, and -8 means the data from there is
  // in memory. The position survives for a read after Unload.
  EXPECT_EQ(Array.SavedPos, -8);
}

TEST(LazyArrayTest, LazyDataIsReadOnlyWhenFirstTouched) {
  FLazyLoadScope Scope(1);
  const std::vector<BYTE> Bytes = SaveFile(5);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Array;
  INT L = 0, T = 0;
  Reader << L;
  const INT ReadsBefore = Reader.Reads;
  Reader << Array;
  // Only the skip position was read, then one seek past the data.
  EXPECT_EQ(Reader.Reads - ReadsBefore, 1);
  // Four bytes of lead and four of skip position.
  EXPECT_EQ(Reader.BytesRead, 8);
  EXPECT_EQ(Reader.Seeks, 1);
  // Before Load the array looks empty, so its count cannot be trusted to say what the file holds.
  EXPECT_EQ(Array.Num(), 0);
  EXPECT_EQ(Array.SavedPos, 8);
  Reader << T;
  EXPECT_EQ(T, Trail);

  // First touch: read from the saved position, reader left where it was.
  const INT PosBefore = Reader.Tell();
  Array.Load();
  ExpectContents(Array, 5);
  EXPECT_EQ(Reader.Tell(), PosBefore);
  // The earlier skip, then one seek to position 8 and one back to where the reader stood.
  EXPECT_EQ(Reader.Seeks, 3);
  // Load adds the 4-byte count and 20 bytes of elements.
  EXPECT_EQ(Reader.BytesRead, 12 + 4 + 20);
  EXPECT_EQ(Array.SavedPos, -8);

  // A second Load reads nothing.
  const INT ReadsAfterLoad = Reader.Reads;
  Array.Load();
  EXPECT_EQ(Reader.Reads, ReadsAfterLoad);
  EXPECT_EQ(Reader.Seeks, 3);

  // Unload frees the data; the next Load reads it again.
  Array.Unload();
  EXPECT_EQ(Array.Num(), 0);
  EXPECT_EQ(Array.GetData(), nullptr);
  // Positive again, so the next Load knows it has to read.
  EXPECT_EQ(Array.SavedPos, 8);
  Array.Load();
  ExpectContents(Array, 5);
  EXPECT_EQ(Reader.Tell(), PosBefore);
  EXPECT_EQ(Reader.Seeks, 5);
  EXPECT_FALSE(Reader.GetError());
}

TEST(LazyArrayTest, UnloadOfDataNeverLoadedDoesNothing) {
  FLazyLoadScope Scope(1);
  const std::vector<BYTE> Bytes = SaveFile(3);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Array;
  INT L = 0;
  Reader << L << Array;
  Array.Unload();
  // If Unload flipped the sign here as well, the next Load would take the absent data for loaded.
  EXPECT_EQ(Array.SavedPos, 8);
  Array.Load();
  ExpectContents(Array, 3);
}

// The plain reader does not keep loaders, so SavedAr stays null. The data is then skipped in both
// modes, even with lazy loading off, and the array stays empty for good.
TEST(LazyArrayTest, AnArchiveThatKeepsNoLoadersSkipsTheData) {
  for (UBOOL Lazy : {0u, 1u}) {
    FLazyLoadScope Scope(Lazy);
    const std::vector<BYTE> Bytes = SaveFile(5);
    FTestMemoryReader Reader(Bytes);
    TLazyArray<INT> Array;
    INT L = 0, T = 0;
    Reader << L << Array << T;
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.SavedAr, nullptr);
    EXPECT_EQ(Array.SavedPos, 0);
    EXPECT_EQ(T, Trail);
    Array.Load();  // nothing to load
    EXPECT_EQ(Array.Num(), 0);
  }
}

TEST(LazyArrayTest, DestroyingAnAttachedArrayDetachesIt) {
  FLazyLoadScope Scope(1);
  const std::vector<BYTE> Bytes = SaveFile(2);
  FLazyTestReader Reader(Bytes);
  INT L = 0;
  Reader << L;
  {
    // The inner scope ends the array while the reader lives on; without the detach, the reader's
    // list would hold a dangling pointer.
    TLazyArray<INT> Array;
    Reader << Array;
    EXPECT_EQ(Reader.Loaders.size(), 1u);
  }
  EXPECT_TRUE(Reader.Loaders.empty());
}

TEST(LazyArrayTest, DetachingAllLoadersCanLoadThemFirst) {
  FLazyLoadScope Scope(1);
  const std::vector<BYTE> Bytes = SaveFile(4);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Kept, Dropped;
  INT L = 0;
  Reader << L << Kept;
  // Back to the skip position, so a second array attaches to the same stored data.
  Reader.Seek(4);
  Reader << Dropped;
  Reader.DetachAllLazyLoaders(true);
  ExpectContents(Kept, 4);
  ExpectContents(Dropped, 4);
  EXPECT_EQ(Kept.SavedAr, nullptr);
  EXPECT_EQ(Kept.SavedPos, 0);
  // Detached: the contents stay, Unload and Load do nothing.
  Kept.Unload();
  ExpectContents(Kept, 4);
}

TEST(LazyArrayTest, ReadingAgainFromAnotherReaderLeavesTheFirst) {
  FLazyLoadScope Scope(1);
  const std::vector<BYTE> Bytes = SaveFile(3);
  FLazyTestReader First(Bytes), Second(Bytes);
  TLazyArray<INT> Array;
  INT L = 0;
  First << L << Array;
  // Attaching to the second reader must first leave the first one, or both would list the same
  // array.
  Second << L << Array;
  EXPECT_TRUE(First.Loaders.empty());
  EXPECT_EQ(Second.Loaders.size(), 1u);
  EXPECT_EQ(Array.SavedAr, &Second);
  Array.Load();
  ExpectContents(Array, 3);
}

TEST(LazyArrayTest, SavingDataStillOnDiskWritesIt) {
  FLazyLoadScope Scope(1);
  const std::vector<BYTE> Bytes = SaveFile(5);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Array;
  INT L = 0;
  Reader << L << Array;
  ASSERT_EQ(Array.Num(), 0);

  std::vector<BYTE> Saved;
  FTestMemoryWriter Writer(Saved);
  INT LeadOut = Lead, TrailOut = Trail;
  // Saving has to fetch the elements from Reader first, or an empty array would be written. The
  // output can match byte for byte because the array again starts at offset 4, so the absolute
  // skip position is 32 both times.
  Writer << LeadOut << Array << TrailOut;
  EXPECT_EQ(Saved, Bytes);
}

TEST(LazyArrayTest, ByteArraysRoundTrip) {
  FLazyLoadScope Scope(0);
  std::vector<BYTE> Bytes;
  {
    FTestMemoryWriter Writer(Bytes);
    TLazyArray<BYTE> Array;
    for (INT i = 0; i < 37; i++) Array.AddItem(BYTE(i * 7));
    Writer << Array;
  }
  ASSERT_EQ(Bytes.size(), 4u + 4u + 37u);
  // No lead integer this time: 4 + 4 + 37 = 45.
  EXPECT_EQ(ReadInt(Bytes, 0), 45);

  FLazyTestReader Reader(Bytes);
  TLazyArray<BYTE> Loaded;
  Reader << Loaded;
  ASSERT_EQ(Loaded.Num(), 37);
  for (INT i = 0; i < 37; i++) EXPECT_EQ(Loaded(i), BYTE(i * 7));
  EXPECT_TRUE(Reader.AtEnd());
}

// Damaged files: the archive's error flag is set and nothing is read out of bounds.
TEST(LazyArrayTest, SkipPositionOutsideTheArchiveIsAnError) {
  // The file is 36 bytes long and reading stands at 8 once the skip position is in. A value of 8
  // leaves no room even for the count; an empty array here would store 12.
  struct FCase {
    INT SkipPos;
    const char* Why;
  } Cases[] = {{1000, "past the end"}, {37, "one past the end"}, {8, "at the array's start"},
               {2, "before the array"}, {-5, "negative"}};
  for (const FCase& Case : Cases) {
    FLazyLoadScope Scope(0);
    std::vector<BYTE> Bytes = SaveFile(5);
    // Overwrites the skip position, which follows the 4-byte lead.
    memcpy(&Bytes[4], &Case.SkipPos, 4);
    FLazyTestReader Reader(Bytes);
    TLazyArray<INT> Array;
    INT L = 0;
    Reader << L << Array;
    EXPECT_TRUE(Reader.GetError()) << Case.Why;
    EXPECT_EQ(Array.Num(), 0) << Case.Why;
    // An array with a bad skip position must not stay attached, or a later Load would read from
    // it.
    EXPECT_TRUE(Reader.Loaders.empty()) << Case.Why;
  }
}

TEST(LazyArrayTest, FileEndingInsideTheSkipPositionIsAnError) {
  FLazyLoadScope Scope(0);
  std::vector<BYTE> Bytes = SaveFile(5);
  // Leaves the lead and only two of the skip position's four bytes.
  Bytes.resize(6);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Array;
  INT L = 0;
  Reader << L << Array;
  EXPECT_TRUE(Reader.GetError());
  EXPECT_TRUE(Reader.Loaders.empty());
  // A half-read position must not be used as a seek target.
  EXPECT_EQ(Reader.Seeks, 0);
}

TEST(LazyArrayTest, CountBeyondTheDataIsAnError) {
  for (INT Count : {1000000, 2147483647, -1}) {
    // With lazy loading off the bad count is met while streaming; with it on, only the Load below
    // reaches it.
    for (UBOOL Lazy : {0u, 1u}) {
      FLazyLoadScope Scope(Lazy);
      std::vector<BYTE> Bytes = SaveFile(5);
      memcpy(&Bytes[8], &Count, 4);
      FLazyTestReader Reader(Bytes);
      TLazyArray<INT> Array;
      INT L = 0, T = 0;
      Reader << L << Array;
      Array.Load();
      EXPECT_TRUE(Reader.GetError()) << Count;
      // From the first element at 12 to the end at 36 there are 24 bytes, room for six integers:
      // the five elements and the trail read as a sixth. The array must not grow to the claimed
      // count.
      EXPECT_LE(Array.Num(), 6) << Count;
      Reader << T;  // the reader stays usable
    }
  }

  FLazyLoadScope Scope(0);
  std::vector<BYTE> Bytes;
  {
    FTestMemoryWriter Writer(Bytes);
    TLazyArray<BYTE> Array;
    Array.AddItem(1);
    Writer << Array;
  }
  const INT Huge = 0x10000000;
  // Without a lead the count sits at 4. It claims 268435456 bytes in a file of nine.
  memcpy(&Bytes[4], &Huge, 4);
  FLazyTestReader Reader(Bytes);
  TLazyArray<BYTE> Loaded;
  Reader << Loaded;
  EXPECT_TRUE(Reader.GetError());
  EXPECT_EQ(Loaded.Num(), 0);
}

TEST(LazyArrayTest, MemoryCounterSeesTheContentsAndTheLoader) {
  TLazyArray<INT> Array;
  for (INT i = 0; i < 5; i++) Array.AddItem(i);
  FArchiveCountMem Counter;
  Counter << Array;
  const DWORD Header = DWORD(sizeof(FArrayBase<INT, 2147483616>));
  EXPECT_EQ(Counter.GetNum(), 5 * 4 + Header + DWORD(sizeof(FLazyLoader)));
  // The maximum counts allocated slots, the other total only those in use; header and loader are
  // added to both.
  EXPECT_EQ(Counter.GetMax(), DWORD(Array.ArrayMaxForMemoryTracking()) * 4 + Header + DWORD(sizeof(FLazyLoader)));
  EXPECT_EQ(Array.Num(), 5);
}

TEST(LazyArrayTest, ConstructedWithACount) {
  TLazyArray<_WORD> Array(3);
  EXPECT_EQ(Array.Num(), 3);
  // Three elements need 6 bytes, and one store holds 16 of them.
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 16);  // 2-byte elements come in 32-byte stores
  EXPECT_EQ(Array.SavedAr, nullptr);
  EXPECT_EQ(Array.SavedPos, 0);
  EXPECT_TRUE(Array.ShouldSwapLazy());
}

TEST(LazyArrayTest, CopyHoldsTheContentsAndIsNotAttached) {
  FLazyLoadScope Scope(0);
  const std::vector<BYTE> Bytes = SaveFile(3);
  FLazyTestReader Reader(Bytes);
  TLazyArray<INT> Array;
  INT L = 0;
  Reader << L << Array;
  TLazyArray<INT> Copy(Array);
  ExpectContents(Copy, 3);
  // A copy takes the elements but not the link, so the reader still lists one loader.
  EXPECT_EQ(Copy.SavedAr, nullptr);
  EXPECT_EQ(Reader.Loaders.size(), 1u);

  TLazyArray<INT> Other;
  Other.AddItem(7);
  // Were the link kept, an Unload and Load would bring back the file's three elements in place of
  // the assigned one.
  Array = Other;  // assigned contents no longer come from the reader
  EXPECT_TRUE(Reader.Loaders.empty());
  EXPECT_EQ(Array.SavedPos, 0);
  ASSERT_EQ(Array.Num(), 1);
  EXPECT_EQ(Array(0), 7);
}

// TTransArray

TEST(TransArrayTest, StoredAsAPlainArrayAndSkippedByTransactions) {
  // A made-up address, used only for comparing; no object lives there, so it must not be
  // dereferenced.
  UObject* Owner = reinterpret_cast<UObject*>(PTRINT(0x1000));
  TTransArray<INT> Array(Owner);
  EXPECT_EQ(Array.GetOwner(), Owner);
  for (INT i = 0; i < 4; i++) Array.AddItem(i * i);

  std::vector<BYTE> Plain, Trans;
  {
    FTestMemoryWriter Writer(Plain);
    // Copying into a plain array gives the reference bytes: the owner must add nothing to the
    // saved form.
    TArray<INT> Copy(Array);
    Writer << Copy;
  }
  {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter Writer(Bytes);
    Writer << Array;
    EXPECT_EQ(Bytes, Plain);
  }
  {
    FTestMemoryWriter Writer(Trans);
    Writer.ArIsTrans = 1;
    Writer << Array;
    EXPECT_TRUE(Trans.empty());
  }
  {
    // Loading through a transaction archive leaves the array as it is.
    FTestMemoryReader Reader(Plain);
    Reader.ArIsTrans = 1;
    TTransArray<INT> Loaded(Owner);
    Loaded.AddItem(99);
    Reader << Loaded;
    // Not even the count is consumed, which matches the transaction writer above that wrote
    // nothing.
    EXPECT_EQ(Reader.Tell(), 0);
    ASSERT_EQ(Loaded.Num(), 1);
  }
  FTestMemoryReader Reader(Plain);
  TTransArray<INT> Loaded(Owner);
  Reader << Loaded;
  ASSERT_EQ(Loaded.Num(), 4);
  for (INT i = 0; i < 4; i++) EXPECT_EQ(Loaded(i), i * i);
}

TEST(TransArrayTest, CountConstructorAndAssignmentKeepTheOwner) {
  UObject* OwnerA = reinterpret_cast<UObject*>(PTRINT(0x1000));
  UObject* OwnerB = reinterpret_cast<UObject*>(PTRINT(0x2000));
  TTransArray<INT> A(OwnerA, 6);
  EXPECT_EQ(A.Num(), 6);
  // Room for exactly the requested count, with no slack.
  EXPECT_EQ(A.ArrayMaxForMemoryTracking(), 6);
  TTransArray<INT> B(OwnerB);
  B.AddZeroed(3);
  EXPECT_EQ(B.Num(), 3);
  EXPECT_EQ(B(2), 0);
  // Copies the elements only; the owner belongs to the array object and stays as constructed.
  A = B;
  EXPECT_EQ(A.GetOwner(), OwnerA);
  EXPECT_EQ(A.Num(), 3);
}

} // namespace
