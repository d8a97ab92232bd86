/*
 * Encodes an archive into a string in memory, with small append helpers at the bottom and the
 * table and trailer encoders built on them. Build runs the table encoder twice: once to learn the
 * table's length, then again with the real offsets. The trailer comes last in either layout and
 * tells where the table starts.
 */
#include "Tests/Support/ArchiveBuilder.h"

void AppendLE32(std::string& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(char((Value >> (8 * i)) & 0xFF));
}

void AppendArchiveString(std::string& Out, const std::string& Text) {
  if (Text.empty()) {
    AppendLE32(Out, 0);
    return;
  }
  // "abc" becomes the count 4, then the three letters and the zero byte, 8 bytes in all.
  AppendLE32(Out, uint32_t(Text.size() + 1));
  Out += Text;
  Out.push_back('\0');
}

std::string BuildArchiveTable(const std::vector<FArchiveTableEntry>& Entries) {
  std::string Out;
  AppendLE32(Out, uint32_t(Entries.size()));
  for (const FArchiveTableEntry& E : Entries) {
    AppendArchiveString(Out, E.Name);
    AppendLE32(Out, uint32_t(E.Offset));
    AppendLE32(Out, uint32_t(E.Size));
    AppendLE32(Out, uint32_t(E.Reserved));
  }
  return Out;
}

std::string BuildArchiveTrailer(int32_t TableOffset, uint32_t Tag, int32_t Word2, int32_t Word3, int32_t Word4) {
  std::string Out;
  // The tag is stored first although the offset is the first parameter.
  AppendLE32(Out, Tag);
  AppendLE32(Out, uint32_t(TableOffset));
  AppendLE32(Out, uint32_t(Word2));
  AppendLE32(Out, uint32_t(Word3));
  AppendLE32(Out, uint32_t(Word4));
  return Out;
}

FPackedArchiveBuilder& FPackedArchiveBuilder::Add(const std::string& Name, const std::string& Bytes) {
  Items.push_back({Name, Bytes});
  return *this;
}

// Const, yet it refills Built, so what Entries() returns changes with each call.
std::string FPackedArchiveBuilder::Build() const {
  // The table's size does not depend on the offsets, so it can be laid out first.
  Built.clear();
  for (const FItem& I : Items) Built.push_back({I.Name, 0, int32_t(I.Bytes.size()), 0});
  const size_t TableSize = BuildArchiveTable(Built).size();
  // With 4 lead bytes and items "a" of 3 bytes and "b" of 5, the table takes 4 + 2 * 18 = 40
  // bytes. Table first puts the items at 44 and 47; otherwise they start at 4 and 7 and the table
  // at 12.
  const size_t DataStart = LeadBytes.size() + (bTableFirst ? TableSize : 0);
  size_t Offset = DataStart;
  for (FArchiveTableEntry& E : Built) {
    E.Offset = int32_t(Offset);
    Offset += size_t(E.Size);
  }
  std::string Data;
  for (const FItem& I : Items) Data += I.Bytes;
  const std::string Table = BuildArchiveTable(Built);
  std::string Out = LeadBytes;
  if (bTableFirst) {
    Out += Table;
    Out += Data;
    Out += BuildArchiveTrailer(int32_t(LeadBytes.size()));
  } else {
    Out += Data;
    const int32_t TableOffset = int32_t(Out.size());
    Out += Table;
    Out += BuildArchiveTrailer(TableOffset);
  }
  return Out;
}
