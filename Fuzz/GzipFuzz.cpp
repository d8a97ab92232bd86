// Streamed disc reads and gzip streams, with small buffers: the plain streaming
// reader serves exactly the file's bytes; the inflating reader serves a prefix
// of what zlib (the reference) inflates from the same bytes, reaches the end of
// every stream zlib reads whole, and flags any read past what it can serve.
#include <zlib.h>

#include <cstring>
#include <string>

#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Fuzz/FuzzSupport.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/Support/TempDir.h"

namespace {

FTempDir* GDisc = nullptr;
constexpr size_t MaxInflated = 1 << 20;

// zlib's inflation of the first gzip member, at most MaxInflated bytes; Whole
// tells whether the stream ended properly within that.
std::string Reference(const std::string& File, bool& Whole) {
  Whole = false;
  z_stream S;
  memset(&S, 0, sizeof(S));
  if (inflateInit2(&S, 31) != Z_OK) return {};
  std::string Out;
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(File.data()));
  S.avail_in = uInt(File.size());
  Bytef Chunk[4096];
  for (;;) {
    S.next_out = Chunk;
    S.avail_out = sizeof(Chunk);
    const int R = inflate(&S, Z_NO_FLUSH);
    Out.append(reinterpret_cast<char*>(Chunk), sizeof(Chunk) - S.avail_out);
    if (R == Z_STREAM_END) {
      Whole = true;
      break;
    }
    if ((R != Z_OK && R != Z_BUF_ERROR) || Out.size() >= MaxInflated || (R == Z_BUF_ERROR && S.avail_in == 0)) break;
  }
  inflateEnd(&S);
  if (Out.size() > MaxInflated) Out.resize(MaxInflated);
  return Out;
}

// Reads in steps of the sizes the input picks, never past Limit bytes, until
// Limit or an error; a step that failed is left out.
std::string ReadAll(FArchive& R, const uint8_t* Steps, size_t Limit) {
  std::string Out;
  for (size_t i = 0; Out.size() < Limit; i++) {
    const INT Step = INT(std::min<size_t>(1 + size_t(Steps[i % 4]) * 97, Limit - Out.size()));
    std::string Part(size_t(Step), '\x5a');
    R.Serialize(Part.data(), Step);
    if (R.GetError()) break;
    Out += Part;
  }
  return Out;
}

// One byte more: refused, as zero.
bool RefusesOneMore(FArchive& R) {
  char One = 'x';
  R.Serialize(&One, 1);
  return R.GetError() && One == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  GDisc = new FTempDir;
  HostResetSettings();
  HostSettings().Disc = GDisc->Path();
  HostDVDReset();
  return 0;
}

// Input: the buffer size in 32-byte steps and four read sizes, then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 5) return 0;
  const INT BufferSize = 32 * (1 + Data[0] % 16);
  const uint8_t* Steps = Data + 1;
  const std::string File(reinterpret_cast<const char*>(Data) + 5, Size - 5);
  GDisc->WriteFile("Fuzz.lin", File);
  GDisc->WriteFile("Fuzz.lin.gz", File);
  const INT Before = FuzzLiveBlocks();
  {
    FArchiveFileReaderOrbDVDStreaming Plain("../Fuzz.lin", GNull, BufferSize);
    FUZZ_CHECK(ReadAll(Plain, Steps, File.size()) == File, "the streaming reader served other bytes than the file's");
    FUZZ_CHECK(RefusesOneMore(Plain), "a read past the file is served");
    Plain.Close();
  }
  {
    bool Whole;
    const std::string Want = Reference(File, Whole);
    FArchiveFileReaderOrbDVDStreamingGunzip Gunzip("../Fuzz.lin.gz", GNull, BufferSize);
    if (Whole && Want.size() < MaxInflated) {
      FUZZ_CHECK(ReadAll(Gunzip, Steps, Want.size()) == Want, "a whole stream inflates other than zlib inflates it");
      FUZZ_CHECK(RefusesOneMore(Gunzip), "a read past the stream is served");
    } else {
      const std::string Got = ReadAll(Gunzip, Steps, Want.size() + (Want.size() < MaxInflated ? 1 : 0));
      FUZZ_CHECK(Got.size() <= Want.size() && Want.compare(0, Got.size(), Got) == 0,
                 "a damaged stream inflates other bytes than zlib's");
    }
    Gunzip.Close();
  }
  FUZZ_CHECK(FuzzLiveBlocks() == Before, "engine memory is left after the readers are gone");
  return 0;
}
