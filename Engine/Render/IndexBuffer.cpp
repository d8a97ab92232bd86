/*
 * Copies out, serialises or hands over in place one array of 16-bit indices.
 */
#include "Engine/Render/IndexBuffer.h"

#include "Core/Foundation/MemUtils.h"

void FRawIndexBuffer::GetContents(void* Dest) { appMemcpy(Dest, Indices.GetData(), size_t(GetSize())); }

FArchive& operator<<(FArchive& Ar, FRawIndexBuffer& B) {
  Ar << B.Indices;
  if (Ar.LicenseeVer() < 9) {
    INT Dropped = 0;
    Ar << Dropped;
  }
  return Ar;
}

void* FStaticIndexBuffer::GetStaticData() {
  // Flushed first because the device reads this same memory, not a copy.
  appMemFlush(Indices.GetData(), size_t(GetSize()));
  return Indices.GetData();
}
