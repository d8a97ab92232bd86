// Damaged copies of a package file, the same on every run: a few bytes
// changed, a run of bytes overwritten, or a share of all bytes changed, at
// places drawn from the file's name, the kind and a seed.
#pragma once

#include <cstdint>
#include <string>

enum class EPackageDamage { EightBytes, RunOf32, HalfPercent };

inline constexpr EPackageDamage AllPackageDamages[] = {EPackageDamage::EightBytes, EPackageDamage::RunOf32,
                                                       EPackageDamage::HalfPercent};

// Bytes with the damage of Kind: 8 bytes at random places, 32 bytes in a row,
// or one byte in 200 (at least one). An empty file stays empty.
inline std::string DamagePackageBytes(std::string Bytes, const std::string& Name, EPackageDamage Kind,
                                      uint64_t Seed) {
  if (Bytes.empty()) return Bytes;
  uint64_t State = 0xcbf29ce484222325ull;
  for (unsigned char C : Name) State = (State ^ C) * 0x100000001b3ull;
  State ^= uint64_t(Kind) * 0x9E3779B97F4A7C15ull ^ Seed * 0xD1B54A32D192ED03ull;
  auto Next = [&State] {
    uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  };
  const uint64_t Size = Bytes.size();
  auto SetRandomByte = [&] {
    const uint64_t At = Next() % Size;
    Bytes[At] = char(Next() & 255);
  };
  switch (Kind) {
    case EPackageDamage::EightBytes:
      for (int i = 0; i < 8; ++i) SetRandomByte();
      break;
    case EPackageDamage::RunOf32: {
      const uint64_t Start = Next() % (Size > 32 ? Size - 32 : 1);
      for (uint64_t i = Start; i < Size && i < Start + 32; ++i) Bytes[i] = char(Next() & 255);
      break;
    }
    case EPackageDamage::HalfPercent:
      for (uint64_t i = 0, N = Size / 200 ? Size / 200 : 1; i < N; ++i) SetRandomByte();
      break;
  }
  return Bytes;
}
