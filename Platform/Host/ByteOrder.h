// Byte-order readers and writers for file bytes. File data is never cast to a
// struct: every field is read through these, so the code is right on any host.
#pragma once

#include <cstdint>
#include <cstring>

// The bytes are read one at a time, so P needs no alignment, but two bytes must be readable there.
// The bytes 12 34 (hex) give 0x1234 here and 0x3412 in HostReadLE16.
inline uint16_t HostReadBE16(const void* P) {
  const uint8_t* B = static_cast<const uint8_t*>(P);
  return uint16_t((B[0] << 8) | B[1]);
}
inline uint32_t HostReadBE32(const void* P) {
  const uint8_t* B = static_cast<const uint8_t*>(P);
  // Each byte is widened to uint32_t before its shift: a plain uint8_t would be promoted to signed
  // int, where a top byte of 0x80 or more shifted by 24 does not fit.
  return (uint32_t(B[0]) << 24) | (uint32_t(B[1]) << 16) | (uint32_t(B[2]) << 8) | uint32_t(B[3]);
}
inline uint16_t HostReadLE16(const void* P) {
  const uint8_t* B = static_cast<const uint8_t*>(P);
  return uint16_t(B[0] | (B[1] << 8));
}
inline uint32_t HostReadLE32(const void* P) {
  const uint8_t* B = static_cast<const uint8_t*>(P);
  return uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
}
inline uint64_t HostReadLE64(const void* P) {
  const uint8_t* B = static_cast<const uint8_t*>(P);
  // In little-endian data the low word comes first, so the word at B + 4 supplies the upper 32
  // bits; HostReadBE64 takes the two words the other way round.
  return uint64_t(HostReadLE32(B)) | (uint64_t(HostReadLE32(B + 4)) << 32);
}
inline uint64_t HostReadBE64(const void* P) {
  const uint8_t* B = static_cast<const uint8_t*>(P);
  return (uint64_t(HostReadBE32(B)) << 32) | uint64_t(HostReadBE32(B + 4));
}
inline void HostWriteBE16(void* P, uint16_t V) {
  uint8_t* B = static_cast<uint8_t*>(P);
  B[0] = uint8_t(V >> 8);
  B[1] = uint8_t(V);
}
inline void HostWriteBE32(void* P, uint32_t V) {
  uint8_t* B = static_cast<uint8_t*>(P);
  B[0] = uint8_t(V >> 24);
  B[1] = uint8_t(V >> 16);
  B[2] = uint8_t(V >> 8);
  B[3] = uint8_t(V);
}
inline void HostWriteLE16(void* P, uint16_t V) {
  uint8_t* B = static_cast<uint8_t*>(P);
  B[0] = uint8_t(V);
  B[1] = uint8_t(V >> 8);
}
inline void HostWriteLE32(void* P, uint32_t V) {
  uint8_t* B = static_cast<uint8_t*>(P);
  B[0] = uint8_t(V);
  B[1] = uint8_t(V >> 8);
  B[2] = uint8_t(V >> 16);
  B[3] = uint8_t(V >> 24);
}
inline void HostWriteLE64(void* P, uint64_t V) {
  // The cast keeps the low 32 bits, which belong at the lower address.
  HostWriteLE32(P, uint32_t(V));
  HostWriteLE32(static_cast<uint8_t*>(P) + 4, uint32_t(V >> 32));
}
inline float HostReadBEFloat(const void* P) {
  uint32_t U = HostReadBE32(P);
  float F;
  // Copying the bits keeps the float's exact pattern without breaking the aliasing rules. The
  // bytes 3F 80 00 00 become 1.0 on a host with IEEE floats.
  std::memcpy(&F, &U, 4);
  return F;
}
