// A three-component vector for the kit's own geometry code (the narrow phase
// against triangle lists, the segment query), in the precision each needs.
// Any physics source of the platform layer may use it; it holds no state.
#pragma once

#include <cmath>

template <typename T>
struct TKVec {
  T X, Y, Z;
  TKVec operator+(const TKVec& B) const { return {X + B.X, Y + B.Y, Z + B.Z}; }
  TKVec operator-(const TKVec& B) const { return {X - B.X, Y - B.Y, Z - B.Z}; }
  TKVec operator*(T S) const { return {X * S, Y * S, Z * S}; }
  T operator[](int i) const { return i == 0 ? X : i == 1 ? Y : Z; }
  T Dot(const TKVec& B) const { return X * B.X + Y * B.Y + Z * B.Z; }
  TKVec Cross(const TKVec& B) const { return {Y * B.Z - Z * B.Y, Z * B.X - X * B.Z, X * B.Y - Y * B.X}; }
  T Length() const { return std::sqrt(Dot(*this)); }
};
