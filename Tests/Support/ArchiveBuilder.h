// Builds packed archives (".umd") byte by byte for tests, without the code that
// reads them: item data, a table of contents and the 20-byte trailer, every
// number little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Little-endian number and archive-string encoders shared by the file builders.
void AppendLE32(std::string& Out, uint32_t Value);
// The stored form of a string: its length with the terminator as a 4-byte
// count, then the characters and a zero byte ("" is stored as the count 0).
void AppendArchiveString(std::string& Out, const std::string& Text);

// One entry of a table of contents as stored.
struct FArchiveTableEntry {
  std::string Name;  // archive form, e.g. "System\\Core.u"
  int32_t Offset = 0;
  int32_t Size = 0;
  int32_t Reserved = 0;
};

// The table of contents as stored: the count, then each entry.
std::string BuildArchiveTable(const std::vector<FArchiveTableEntry>& Entries);
// The trailer: tag, table offset, then three words.
std::string BuildArchiveTrailer(int32_t TableOffset, uint32_t Tag = 0x9FE3C5A3u, int32_t Word2 = 0,
                                int32_t Word3 = 1, int32_t Word4 = 0);

class FPackedArchiveBuilder {
public:
  // Adds an item under its archive-form name, in the order the data is laid out.
  FPackedArchiveBuilder& Add(const std::string& Name, const std::string& Bytes);
  // Puts the table before the item data instead of after it.
  FPackedArchiveBuilder& TableFirst(bool Value = true) {
    bTableFirst = Value;
    return *this;
  }
  // Leading bytes before everything else (so that no item starts at 0).
  FPackedArchiveBuilder& Lead(const std::string& Bytes) {
    LeadBytes = Bytes;
    return *this;
  }

  // The whole archive file.
  std::string Build() const;
  // The table entries of the last Build (offsets filled in).
  const std::vector<FArchiveTableEntry>& Entries() const { return Built; }

private:
  struct FItem {
    std::string Name, Bytes;
  };
  std::vector<FItem> Items;
  std::string LeadBytes;
  bool bTableFirst = false;
  mutable std::vector<FArchiveTableEntry> Built;
};
