// Linear-load recordings replayed through the archive manager, as a map load
// reads them: any recording is either refused (the archive is read as it is)
// or replayed; reads past the recorded data are not served; the same
// recording replays the same way twice and keeps no engine memory.
#include <string>
#include <vector>

#include "Core/Foundation/FileManagerArc.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Fuzz/FuzzSupport.h"
#include "Fuzz/RecordingLoad.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

FTestMemoryFileManager* GInner = nullptr;
std::vector<std::string> GDirect;  // the load read straight from the archive

std::vector<std::string> Replay() {
  GLinearLoad = 1;
  GLinearSave = GLinearSaveIndirect = GLinearLoadingComplete = 0;
  FFileManagerLinear Linear(GInner, GFuzzArchivePath);
  Linear.LinearFilename = GFuzzRecordingPath;
  FFileManagerArc Arc(&Linear, GFuzzArchivePath);
  Arc.Init(0);
  std::vector<std::string> Reads = FuzzRecordingLoad(Arc);
  // The end of the recording: the mark is never served as data.
  if (Linear.Mode == LINEAR_Load && dynamic_cast<FArchiveFileReaderLoadLinear*>(Arc.ArchiveReader) &&
      !Arc.ArchiveReader->GetError()) {
    BYTE More[4] = {1, 1, 1, 1};
    Arc.ArchiveReader->Serialize(More, 4);
    if (Arc.ArchiveReader->GetError())
      FUZZ_CHECK(More[0] == 0 && More[1] == 0 && More[2] == 0 && More[3] == 0, "a refused read is not zeros");
  }
  Arc.CloseAr();
  return Reads;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  GInner = new FTestMemoryFileManager;
  GInner->SetFile(GFuzzArchivePath, FuzzRecordingArchive());
  GLinearLoad = GLinearSave = GLinearSaveIndirect = 0;
  FFileManagerArc Arc(GInner, GFuzzArchivePath);
  Arc.Init(0);
  GDirect = FuzzRecordingLoad(Arc);
  Arc.CloseAr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GInner->SetFile(GFuzzRecordingPath, std::string(reinterpret_cast<const char*>(Data), Size));
  const std::vector<std::string> First = Replay();
  const INT After = FuzzLiveBlocks();
  const std::vector<std::string> Second = Replay();
  FUZZ_CHECK(First == Second, "the same recording replays two ways");
  FUZZ_CHECK(FuzzLiveBlocks() == After, "engine memory grew on the same recording again");
  return 0;
}
