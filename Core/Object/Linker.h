// Package linkers. Registered now so that the object system knows their
// classes; the loader and the saver come with the package format.
#pragma once

#include "Object.h"

class ULinker : public UObject {
  DECLARE_CLASS(ULinker, UObject, CLASS_Transient, "Core")
};

class ULinkerLoad : public ULinker {
  DECLARE_CLASS(ULinkerLoad, ULinker, CLASS_Transient, "Core")

public:
  // The object at export Index leaves this loader: its export entry and its
  // cached object are cleared. Indices outside the tables are ignored.
  void ForgetExport(INT Index);
};

class ULinkerSave : public ULinker {
  DECLARE_CLASS(ULinkerSave, ULinker, CLASS_Transient, "Core")
};
