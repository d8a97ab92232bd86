/*
 * Appends the fields of a recording or a gzip stream to a byte string in file order; GzipStored
 * frames its input uncompressed and closes with the checksum from GzipCrc32.
 */
#include "Tests/Support/RecordingBuilder.h"

#include <algorithm>

#include "Tests/Support/ArchiveBuilder.h"

std::string BuildRecording(int32_t SourceSize, const std::vector<std::string>& Reads, const std::string& Url,
                           int EndMark) {
  std::string Out;
  AppendLE32(Out, uint32_t(SourceSize));
  AppendArchiveString(Out, Url);
  for (const std::string& R : Reads) Out += R;
  if (EndMark >= 0) Out.push_back(char(EndMark));
  return Out;
}

uint32_t GzipCrc32(const std::string& Bytes) {
  uint32_t Crc = 0xFFFFFFFFu;
  for (unsigned char C : Bytes) {
    Crc ^= C;
    // 0u - (Crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
  }
  return ~Crc;
}

std::string GzipStored(const std::string& Plain, size_t BlockSize) {
  // A stored block's length field has 16 bits, and a size of 0 would never advance Pos.
  BlockSize = std::clamp<size_t>(BlockSize, 1, 65535);
  // Header: magic, deflate, no flags, no time, no extra flags, unknown OS.
  std::string Out = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\xff'};
  size_t Pos = 0;
  // The test comes last so that empty input still gets one final block, of length 0.
  do {
    const size_t Len = std::min(BlockSize, Plain.size() - Pos);
    const bool Last = Pos + Len == Plain.size();
    Out.push_back(Last ? '\x01' : '\x00');  // BFINAL, BTYPE 00 (stored), byte-aligned
    Out.push_back(char(Len & 0xFF));
    Out.push_back(char(Len >> 8));
    // The length is followed by its complement: 5 is written 05 00 FA FF.
    Out.push_back(char(~Len & 0xFF));
    Out.push_back(char((~Len >> 8) & 0xFF));
    Out.append(Plain, Pos, Len);
    Pos += Len;
  } while (Pos < Plain.size());
  AppendLE32(Out, GzipCrc32(Plain));
  AppendLE32(Out, uint32_t(Plain.size()));
  return Out;
}
