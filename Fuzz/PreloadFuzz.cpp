// Preload lists ("../Maps/<map>.prl") read and preloaded through the real loader
// from an in-memory disc holding a map of records: lines never exceed their
// buffer, every preload closes its load bracket, no more objects load than the
// list counts, and after the loaders are reset and garbage is collected the
// engine's memory is what it was after the same list the first time.
#include <memory>
#include <string>
#include <vector>

#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Object.h"
#include "Core/Object/PreloadDatabase.h"
#include "Fuzz/FuzzPackages.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tests/Support/TestNativePackageLoad.h"

namespace {

FTestMemoryFileManager GDisc;
TArray<FString> GPaths;

void ReadLines(const std::vector<BYTE>& Bytes) {
  FTestMemoryReader Ar(Bytes);
  // Exactly the 511 characters and the terminator the reader may write.
  std::unique_ptr<TCHAR[]> Line(new TCHAR[512]);
  INT Lines = 0;
  while (ArchiveGetString(Line.get(), 511, Ar)) {
    FUZZ_CHECK(strlen(Line.get()) <= 511, "a line longer than its buffer");
    FUZZ_CHECK(++Lines <= INT(Bytes.size()), "more lines than bytes");
  }
}

void PreloadOnce() {
  FuzzWarn().Lines.clear();
  GPreloadDatabase.initialize("Town");
  GPreloadDatabase.preload();
  FUZZ_CHECK(GPreloadDatabase.bPreloading == 0, "the preload did not finish");
  FUZZ_CHECK(GObjBeginLoadCount == 0, "a load bracket is still open");
  FUZZ_CHECK(GPreloadDatabase.LastLoaded <= GPreloadDatabase.LastResources, "more objects loaded than lines counted");
  GPreloadDatabase.shutdown();
  UObject::ResetLoaders(nullptr, 0, 0);
  UObject::CollectGarbage(RF_Native);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  RegisterTestLoadClasses();
  GFileManager = &GDisc;
  GPaths.AddItem(FString("../System/*.u"));
  GPaths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &GPaths;
  GDisc.SetFile("../System/Core.u", FuzzEmptyPackage());
  GDisc.SetFile("../System/TestPkg.u", FuzzEmptyPackage());
  GDisc.SetFile("../Maps/Town.zulmap", FuzzRecordPackage(41));
  GDisc.SetFile("../Maps/Save.zulmap", FuzzRecordPackage(32));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ReadLines(std::vector<BYTE>(Data, Data + Size));
  GDisc.SetFile("../Maps/Town.prl", std::string(reinterpret_cast<const char*>(Data), Size));
  GTestLoadEvents.clear();
  PreloadOnce();
  const INT After = FuzzLiveBlocks();
  PreloadOnce();
  FUZZ_CHECK(FuzzLiveBlocks() == After, "engine memory grew by " + std::to_string(FuzzLiveBlocks() - After) +
                                            " blocks on the same list again");
  return 0;
}
