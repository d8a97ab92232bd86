/*
 * Wider values are split high half first down to GDWrite_u8, which stores one byte and advances
 * the current list's write position. The list and the callback are file-wide state, so a list is
 * initialised and made current before writing. With no current list there is no room, and writes
 * are dropped unless the callback sets one.
 */
#include "Platform/GX/GD.h"
#include "Platform/OS/OS.h"

#include <cstring>

namespace {
GDLObj* GCurrent = nullptr;
GDOverflowCallback GOverflow = nullptr;

uint32_t Room() { return GCurrent ? uint32_t(GCurrent->top - GCurrent->ptr) : 0; }
}  // namespace

void GDInitGDLObj(GDLObj* List, void* Start, uint32_t Length) {
  List->start = static_cast<uint8_t*>(Start);
  List->length = Length;
  List->ptr = List->start;
  List->top = List->start + Length;
}

void GDSetCurrent(GDLObj* List) { GCurrent = List; }
GDLObj* GDGetCurrent() { return GCurrent; }

void GDOverflowCheck(uint32_t Size) {
  if (Room() < Size && GOverflow) GOverflow();
}

void GDSetOverflowCallback(GDOverflowCallback Callback) { GOverflow = Callback; }
GDOverflowCallback GDGetOverflowCallback() { return GOverflow; }

// Tests the address, not the offset, and stops at the list's end without calling the callback.
void GDPadCurr32() {
  while (GCurrent && (reinterpret_cast<uintptr_t>(GCurrent->ptr) & 31) && Room() > 0) *GCurrent->ptr++ = 0;
}

void GDFlushCurrToMem() {
  if (GCurrent) DCFlushRange(GCurrent->start, uint32_t(GCurrent->ptr - GCurrent->start));
}

uint32_t GDGetCurrOffset() { return GCurrent ? uint32_t(GCurrent->ptr - GCurrent->start) : 0; }

void GDWrite_u8(uint8_t V) {
  if (Room() < 1) GDOverflowCheck(1);
  // Measured again because the callback may have changed GCurrent.
  if (Room() < 1) return;
  *GCurrent->ptr++ = V;
}

void GDWrite_u16(uint16_t V) {
  GDWrite_u8(uint8_t(V >> 8));
  GDWrite_u8(uint8_t(V));
}

void GDWrite_u32(uint32_t V) {
  GDWrite_u16(uint16_t(V >> 16));
  GDWrite_u16(uint16_t(V));
}

void GDWrite_f32(float V) {
  uint32_t Bits;
  // Keeps the bit pattern: 1.0f goes out as 3F 80 00 00.
  memcpy(&Bits, &V, 4);
  GDWrite_u32(Bits);
}

void GDBegin(GXPrimitive Type, GXVtxFmt Fmt, uint16_t Count) {
  // The format takes the low three bits: 0x80 with format 1 gives 0x81.
  GDWrite_u8(uint8_t(Type | (Fmt & 7)));
  GDWrite_u16(Count);
}
