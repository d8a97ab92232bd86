// A saving archive that writes every object reference and name as index 0,
// as a package writer does for none: tests compare what an object saves
// with what the kit's writers write, without a name table.
#pragma once

#include "Tools/ScriptKit/BufferWriter.h"

class FNullRefWriter : public FBufferWriter {
public:
  FNullRefWriter() { ArIsSaving = 1; ArIsPersistent = 1; }
  FArchive& operator<<(UObject*& Object) override {
    INT None = 0;
    return *this << None;
  }
  FArchive& operator<<(FName& Name) override {
    INT None = 0;
    return *this << None;
  }
};
