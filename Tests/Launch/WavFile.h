// What the end-to-end tests read of a WAV file vmo wrote: its bytes and their
// fingerprint (a run's WAV is compared with a constant of the test).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReadWavBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// FNV-1a, 64-bit.
inline uint64_t WavFingerprint(const std::vector<uint8_t>& Bytes) {
  uint64_t Hash = 0xcbf29ce484222325ull;
  for (uint8_t B : Bytes) Hash = (Hash ^ B) * 0x100000001b3ull;
  return Hash;
}
