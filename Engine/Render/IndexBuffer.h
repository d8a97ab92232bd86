// Plain 16-bit index buffers: FRawIndexBuffer (an array of indices the
// render device copies) and FStaticIndexBuffer (the same, handing its data
// to the device in place). Meshes hold them; engine code may include it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/RenderResource.h"

class FRawIndexBuffer : public FIndexBuffer {
public:
  TArray<_WORD> Indices;

  INT GetSize() override { return Indices.Num() * 2; }
  void GetContents(void* Dest) override;
  INT GetIndexSize() override { return 2; }

  // The index array; before licensee version 9 one more word follows and is
  // dropped (written as 0).
  friend FArchive& operator<<(FArchive& Ar, FRawIndexBuffer& B);
};

class FStaticIndexBuffer : public FRawIndexBuffer {
public:
  void* GetStaticData() override;
};
