// The byte sink of the kit: a saving archive over a byte vector that it owns, so
// every stored form (compact indices, strings, numbers) comes from the core's
// own serializers.
#pragma once

#include <vector>

#include "Core/Foundation/Archive.h"

// Reports a misuse of the kit (an undefined label, an operand that cannot be
// resolved, a name without a name table) on standard error and aborts.
[[noreturn]] void ScriptKitFail(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// A persistent writer stores numbers little-endian, as files do; a non-persistent
// one keeps the host's order, as in-memory bytecode does. Compact indices take
// the packed form below licensee version 33 and are plain 32-bit integers from it.
class FBufferWriter : public FArchive {
public:
  explicit FBufferWriter(INT LicenseeVer = PACKAGE_FILE_VERSION_LICENSEE, bool Persistent = true);

  void Serialize(void* V, INT Length) override;
  INT Tell() override { return Pos; }
  INT TotalSize() override { return INT(Data.size()); }
  // Moves the write position; writing past the end grows the buffer with zeros.
  void Seek(INT InPos) override;

  const std::vector<BYTE>& GetBytes() const { return Data; }
  std::vector<BYTE>& GetBytes() { return Data; }

private:
  std::vector<BYTE> Data;
  INT Pos = 0;
};
