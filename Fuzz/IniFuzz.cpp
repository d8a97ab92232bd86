// Ini files: every getter on every key of what was read (small buffers too),
// a write, and a re-read. The text written from what was read is a fixed
// point: read back and written again it is the same text.
#include <string>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManager.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

FTestMemoryFileManager GDisc;

// Reads the disc's Name into a fresh cache, asks every getter, changes one key
// and writes the file back; answers the written text.
std::string ReadAskWrite(const char* Name) {
  FConfigCacheIni Cache;
  FConfigFile* File = Cache.Find(Name, 0);
  FUZZ_CHECK(File != nullptr, "Find answers null");
  TCHAR Small[8];
  TCHAR Large[512];
  for (FConfigFile::TIterator Section(*File); Section; ++Section) {
    const FString SectionName = Section.Key();
    FUZZ_CHECK(Cache.HasSection(*SectionName, Name), std::string("a section read is not found: ") + *SectionName);
    Cache.GetSection(*SectionName, Small, 8, Name);
    Cache.GetSection(*SectionName, Large, 512, Name);
    for (FConfigSection::TIterator Pair(Section.Value()); Pair; ++Pair) {
      const FString Key = Pair.Key();
      UBOOL B;
      INT I;
      FLOAT F;
      FString S;
      Cache.GetBool(*SectionName, *Key, B, Name);
      Cache.GetInt(*SectionName, *Key, I, Name);
      Cache.GetFloat(*SectionName, *Key, F, Name);
      Cache.GetString(*SectionName, *Key, Small, 8, Name);
      FUZZ_CHECK(Cache.GetString(*SectionName, *Key, S, Name), std::string("a key read is not found: ") + *Key);
      Cache.GetFStr(S, *SectionName, *Key, Name);
    }
  }
  Cache.SetString("FuzzWritten", "Key", "Value", Name);
  Cache.SetInt("FuzzWritten", "Number", 42, Name);
  Cache.Flush(0, Name);
  FString Read;
  FUZZ_CHECK(Cache.GetString("FuzzWritten", "Key", Read, Name) && Read == FString("Value"), "a key set is lost");
  return GDisc.GetFile(Name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  GFileManager = &GDisc;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const INT Before = FuzzLiveBlocks();
  GDisc.SetFile("Fuzz.ini", std::string(reinterpret_cast<const char*>(Data), Size));
  const std::string Written = ReadAskWrite("Fuzz.ini");
  FUZZ_CHECK(!Written.empty(), "nothing was written");
  const std::string Again = ReadAskWrite("Fuzz.ini");
  FUZZ_CHECK(Again == Written, "the written text reads back as another:\n" + Written + "\n----\n" + Again);
  FUZZ_CHECK(FuzzLiveBlocks() == Before, "engine memory is left after the cache is gone");
  return 0;
}
