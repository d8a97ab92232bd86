// An object reference as package files store it: 0 no object, n > 0 export
// n - 1, n < 0 import -n - 1.
#pragma once

#include "Core/Foundation/CoreTypes.h"

struct FPackageRef {
  INT Value = 0;

  constexpr FPackageRef() = default;
  constexpr explicit FPackageRef(INT InValue) : Value(InValue) {}
  static constexpr FPackageRef Export(INT Index) { return FPackageRef(Index + 1); }
  static constexpr FPackageRef Import(INT Index) { return FPackageRef(-Index - 1); }

  constexpr bool IsNull() const { return Value == 0; }
  constexpr bool IsExport() const { return Value > 0; }
  constexpr bool IsImport() const { return Value < 0; }
  constexpr INT ExportIndex() const { return Value - 1; }
  constexpr INT ImportIndex() const { return -Value - 1; }
  constexpr bool operator==(const FPackageRef&) const = default;
};
