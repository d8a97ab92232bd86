// In-memory archives over a byte vector, for serializer tests. Persistent ones
// behave as file readers and writers do (little-endian numbers).
#pragma once

#include "Core/Foundation/Archive.h"

#include <cstring>
#include <vector>

class FTestMemoryWriter : public FArchive {
public:
  explicit FTestMemoryWriter(std::vector<BYTE>& InBytes, bool Persistent = true) : Bytes(InBytes) {
    ArIsSaving = 1;
    ArIsPersistent = Persistent;
  }
  void Serialize(void* V, INT Length) override {
    if (Length <= 0) return;
    if (size_t(Pos) + size_t(Length) > Bytes.size()) Bytes.resize(size_t(Pos) + size_t(Length));
    memcpy(&Bytes[size_t(Pos)], V, size_t(Length));
    Pos += Length;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return INT(Bytes.size()); }
  void Seek(INT InPos) override { Pos = InPos; }

private:
  std::vector<BYTE>& Bytes;
  INT Pos = 0;
};

class FTestMemoryReader : public FArchive {
public:
  explicit FTestMemoryReader(const std::vector<BYTE>& InBytes, bool Persistent = true) : Bytes(InBytes) {
    ArIsLoading = 1;
    ArIsPersistent = Persistent;
  }
  // Reading past the end sets the error flag and yields zeros.
  void Serialize(void* V, INT Length) override {
    if (Length <= 0) return;
    if (ArIsError || size_t(Pos) + size_t(Length) > Bytes.size()) {
      ArIsError = 1;
      memset(V, 0, size_t(Length));
      return;
    }
    memcpy(V, &Bytes[size_t(Pos)], size_t(Length));
    Pos += Length;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return INT(Bytes.size()); }
  void Seek(INT InPos) override { Pos = InPos; }

private:
  const std::vector<BYTE>& Bytes;
  INT Pos = 0;
};
