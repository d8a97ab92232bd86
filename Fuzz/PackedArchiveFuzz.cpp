// Packed archives: the trailer and table of any file are taken only when every
// item lies inside the file; each item's slice then reads exactly its bytes
// (two slices read in turn through the one shared reader), reads past its end
// give zeros and the error flag, and nothing of the manager outlives it.
#include <cstring>
#include <string>

#include "Core/Foundation/FileManagerArc.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

const char* const ArcPath = "../Vmo.umd";

// Reads Count bytes at Pos of Reader and checks them against the file.
void CheckRead(FArchive* Reader, const FArchiveItem& Item, const std::string& File, INT Pos, INT Count) {
  std::string Got(size_t(Count), '\x5a');
  Reader->Seek(Pos);
  Reader->Serialize(Got.data(), Count);
  const INT Inside = Pos >= Item.Size ? 0 : std::min(Count, Item.Size - Pos);
  FUZZ_CHECK(memcmp(Got.data(), File.data() + Item.Offset + Pos, size_t(Inside)) == 0,
             std::string("an item reads other bytes than the file holds: ") + *Item.Name);
  for (INT i = Inside; i < Count; i++) FUZZ_CHECK(Got[size_t(i)] == 0, "a read past the item gives no zeros");
  if (Inside < Count) FUZZ_CHECK(Reader->GetError(), "a read past the item leaves no error flag");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const INT Before = FuzzLiveBlocks();
  {
    const std::string File(reinterpret_cast<const char*>(Data), Size);
    FTestMemoryFileManager Inner;
    Inner.SetFile(ArcPath, File);
    FFileManagerArc Arc(&Inner, ArcPath);
    Arc.Init(0);
    const TArray<FArchiveItem>& Items = Arc.Header.Items;
    for (INT i = 0; i < Items.Num(); i++) {
      const FArchiveItem& Item = Items(i);
      FUZZ_CHECK(Item.Offset >= 0 && Item.Size >= 0 && SQWORD(Item.Offset) + Item.Size <= SQWORD(Size),
                 std::string("an item outside the file was taken: ") + *Item.Name);
    }
    for (INT i = 0; i < Items.Num() && i < 16; i++) {
      const FString Name = FromArcFilename(*Items(i).Name);
      // A name holding '/' has no engine form that leads back to it.
      if (appStrchr(*Items(i).Name, '/')) continue;
      FArchiveItem* Found = Arc.Lookup(*Name);
      FUZZ_CHECK(Found != nullptr, std::string("an item of the table is not found: ") + *Items(i).Name);
      FUZZ_CHECK(Arc.FileSize(*Name) == Found->Size, "the item's size is not its file size");
      FArchive* A = Arc.CreateFileReader(*Name);
      FArchive* B = Arc.CreateFileReader(*Name);
      FUZZ_CHECK(A && B, "an item of the table cannot be opened");
      const FArchiveItem Copy = *Found;
      const INT Half = Copy.Size / 2;
      CheckRead(A, Copy, File, 0, Half);
      CheckRead(B, Copy, File, Half, Copy.Size - Half);
      CheckRead(A, Copy, File, Half, std::min(Copy.Size - Half, 64));
      CheckRead(B, Copy, File, Copy.Size > 3 ? Copy.Size - 3 : 0, 8);
      delete A;
      delete B;
    }
    TArray<FString> Found;
    Arc.FindFiles("*", Found, 1, 0);
    Arc.CloseAr();
  }
  FUZZ_CHECK(FuzzLiveBlocks() == Before, "engine memory is left after the manager is gone");
  return 0;
}
