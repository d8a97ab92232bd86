// Builds linear-load recordings (".lin") byte by byte for tests, without the
// code that reads them, and wraps bytes in a gzip stream (for ".lin.gz").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A recording: the archive's size, the URL string, the bytes of every read in
// order, then the end mark (EndMark < 0 leaves it out).
std::string BuildRecording(int32_t SourceSize, const std::vector<std::string>& Reads,
                           const std::string& Url = "", int EndMark = 0xB3);

// A standard gzip stream (header, deflate data in stored blocks of at most
// BlockSize bytes, CRC-32 and length) holding Plain.
std::string GzipStored(const std::string& Plain, size_t BlockSize = 65535);

// The CRC-32 of gzip (reflected polynomial 0xEDB88320).
uint32_t GzipCrc32(const std::string& Bytes);
