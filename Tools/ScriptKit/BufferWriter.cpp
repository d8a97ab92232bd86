/*
 * Collects bytes in a vector that grows as needed, while writes behind the end overwrite what is
 * stored there.
 */
#include "Tools/ScriptKit/BufferWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void ScriptKitFail(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  fputs("ScriptKit: ", stderr);
  vfprintf(stderr, Format, Args);
  fputc('\n', stderr);
  va_end(Args);
  fflush(stderr);
  abort();
}

FBufferWriter::FBufferWriter(INT LicenseeVer, bool Persistent) {
  ArIsSaving = 1;
  ArIsPersistent = Persistent;
  ArLicenseeVer = LicenseeVer;
}

void FBufferWriter::Serialize(void* V, INT Length) {
  if (Length <= 0) return;
  // With 10 bytes stored and Pos at 8, writing 4 bytes grows the vector to 12, while writing 2
  // leaves its size alone.
  if (size_t(Pos) + size_t(Length) > Data.size()) Data.resize(size_t(Pos) + size_t(Length));
  memcpy(&Data[size_t(Pos)], V, size_t(Length));
  Pos += Length;
}

void FBufferWriter::Seek(INT InPos) {
  if (InPos < 0) ScriptKitFail("seek to negative position %d", InPos);
  if (size_t(InPos) > Data.size()) Data.resize(size_t(InPos));
  Pos = InPos;
}
