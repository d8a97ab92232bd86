/*
 * Keeps files as strings in a map and hands out archives that read and write them, so code under
 * test can load and save without a real disc. A reader shares the string its file had when it was
 * opened, along with the file's counters and failing range. A writer gathers bytes privately and
 * puts them in the map through SetFile only when it closes, so an open write does not show to
 * readers.
 */
#include "Tests/Support/MemoryFileManager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

class FMemoryReader : public FArchive {
public:
  FMemoryReader(std::shared_ptr<std::string> InBytes, int InFailFrom, int InFailTo,
                std::shared_ptr<FTestMemoryFileManager::FStats> InStats)
      : Bytes(std::move(InBytes)), FailFrom(InFailFrom), FailTo(InFailTo), StatsRef(std::move(InStats)),
        Stats(*StatsRef) {
    ArIsLoading = ArIsPersistent = 1;
  }
  // Past the end the rest reads as zeros and the error flag is set; a read
  // that touches the failing range reads as zeros with the error flag.
  void Serialize(void* V, INT Length) override {
    // Empty reads return before the counter, so they leave no trace in the statistics.
    if (Length <= 0) return;
    Stats.Reads++;
    // The range is half open: with 10 to 20 failing, 4 bytes at 6 end just before it and succeed,
    // while 4 bytes at 7 touch byte 10 and fail. A negative FailFrom means no range.
    if (FailFrom >= 0 && Pos < FailTo && (long long)Pos + Length > FailFrom) {
      memset(V, 0, size_t(Length));
      ArIsError = 1;
      Pos += Length;
      return;
    }
    const long long End = (long long)Bytes->size();
    // The part of the read that exists: in a 10-byte file, 4 bytes at 8 give 2 real bytes and 2
    // zeros, and a read at 12 gives only zeros.
    const long long Have = Pos < 0 ? 0 : std::max<long long>(0, std::min<long long>(Length, End - Pos));
    if (Have > 0) memcpy(V, Bytes->data() + Pos, size_t(Have));
    if (Have < Length) {
      memset(static_cast<char*>(V) + Have, 0, size_t(Length - Have));
      ArIsError = 1;
    }
    Stats.Bytes += Have;
    // Moves by the full length even after a short read, so Tell matches what the caller asked for.
    Pos += Length;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return INT(Bytes->size()); }
  void Seek(INT InPos) override {
    // A seek to the current position is not counted.
    if (InPos != Pos) Stats.Seeks++;
    Pos = InPos;
  }

private:
  std::shared_ptr<std::string> Bytes;
  int FailFrom, FailTo;
  // Declared before Stats, which is bound to what it points at; holding it keeps the counters
  // alive for as long as the reader.
  std::shared_ptr<FTestMemoryFileManager::FStats> StatsRef;
  FTestMemoryFileManager::FStats& Stats;
  INT Pos = 0;
};

class FMemoryWriter : public FArchive {
public:
  FMemoryWriter(FTestMemoryFileManager& InOwner, const std::string& InName, std::string Initial)
      : Owner(InOwner), Name(InName), Bytes(std::move(Initial)) {
    ArIsSaving = ArIsPersistent = 1;
    // Appending starts after the existing bytes; for a new or replaced file Initial is empty and
    // this is 0.
    Pos = INT(Bytes.size());
  }
  // A writer destroyed without a Close still stores its file.
  ~FMemoryWriter() override { Close(); }
  void Serialize(void* V, INT Length) override {
    if (Length <= 0) return;
    // Grows only when the write passes the end: 4 bytes at 8 in a 10-byte buffer make it 12. A gap
    // left by seeking forward fills with zeros.
    if (size_t(Pos) + size_t(Length) > Bytes.size()) Bytes.resize(size_t(Pos) + size_t(Length));
    memcpy(&Bytes[size_t(Pos)], V, size_t(Length));
    Pos += Length;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return bOpen ? INT(Bytes.size()) : ClosedSize; }
  void Seek(INT InPos) override { Pos = InPos; }
  // Stores the bytes unless the writer is in error.
  UBOOL Close() override {
    // Read before the bytes are moved away, so TotalSize still answers after closing.
    if (bOpen) ClosedSize = INT(Bytes.size());
    if (bOpen && !ArIsError) Owner.SetFile(Name, std::move(Bytes));
    // Makes a second Close, such as the destructor's, store nothing.
    bOpen = false;
    return !ArIsError;
  }

private:
  // Used again at Close, so the file manager must outlive its writers.
  FTestMemoryFileManager& Owner;
  std::string Name;
  std::string Bytes;
  INT Pos = 0;
  INT ClosedSize = 0;
  bool bOpen = true;
};

}  // namespace

bool FTestMemoryFileManager::FLess::operator()(const std::string& A, const std::string& B) const {
  // Names that differ only in case are equal in this order, so they reach the same entry.
  return strcasecmp(A.c_str(), B.c_str()) < 0;
}

void FTestMemoryFileManager::SetFile(const std::string& Name, const std::string& Bytes) {
  // New bytes are a new string: readers already made keep the bytes they share.
  Files[Name].Bytes = std::make_shared<std::string>(Bytes);
}

void FTestMemoryFileManager::SetFile(const std::string& Name, std::string&& Bytes) {
  Files[Name].Bytes = std::make_shared<std::string>(std::move(Bytes));
}

bool FTestMemoryFileManager::HasFile(const std::string& Name) const { return Files.count(Name) != 0; }

std::string FTestMemoryFileManager::GetFile(const std::string& Name) const {
  auto It = Files.find(Name);
  // A missing file and an empty one both give an empty string; HasFile tells them apart.
  return It == Files.end() ? std::string() : *It->second.Bytes;
}

void FTestMemoryFileManager::FailReadsIn(const std::string& Name, int From, int To) {
  // Applies to readers made from now on; open ones keep the range they copied.
  Files[Name].FailFrom = From;
  Files[Name].FailTo = To;
}

FTestMemoryFileManager::FStats& FTestMemoryFileManager::Stats(const std::string& Name) { return *Files[Name].Stats; }

FArchive* FTestMemoryFileManager::CreateFileReader(const TCHAR* Filename, DWORD, FOutputDevice*) {
  auto It = Files.find(Filename);
  if (It == Files.end()) return nullptr;
  It->second.Stats->Readers++;
  // Each reader sees the bytes as they were when it was made (SetFile never
  // changes a string it has handed out).
  return new FMemoryReader(It->second.Bytes, It->second.FailFrom, It->second.FailTo, It->second.Stats);
}

FArchive* FTestMemoryFileManager::CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice*) {
  if (bRefuseWriters) return nullptr;
  auto It = Files.find(Filename);
  if (It != Files.end() && (WriteFlags & FWF_NoReplace)) return nullptr;
  // Without the append flag the writer starts empty, but the old contents stay in the map until it
  // closes.
  std::string Initial = (It != Files.end() && (WriteFlags & FWF_Append)) ? *It->second.Bytes : std::string();
  return new FMemoryWriter(*this, Filename, std::move(Initial));
}

INT FTestMemoryFileManager::FileSize(const TCHAR* Filename) {
  auto It = Files.find(Filename);
  // -1 marks a missing file, as 0 is the size of an empty one.
  return It == Files.end() ? -1 : INT(It->second.Bytes->size());
}

UBOOL FTestMemoryFileManager::Delete(const TCHAR* Filename, UBOOL RequireExists, UBOOL) {
  const bool Had = Files.erase(Filename) != 0;
  // Deleting a file that is not there succeeds unless the caller requires it to exist.
  return Had || !RequireExists;
}

void FTestMemoryFileManager::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files_, UBOOL) {
  if (!Files_) return;
  // The pattern is matched against the whole stored name, so results keep their directory part.
  for (const auto& Entry : Files)
    if (WildcardMatch(Wildcard, Entry.first.c_str())) Result.AddItem(FString(Entry.first.c_str()));
}
