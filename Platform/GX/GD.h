// GD: writes display lists into memory for GXCallDisplayList, with the SDK's names.
// Lists are command-stream bytes, big-endian. A write that finds the list full
// calls the overflow callback (which may set a new current list) and is dropped if
// there is still no room: nothing is written past a list's end.
// Only the thread that owns GX writes lists.
#pragma once

#include "Platform/GX/GXTypes.h"

#include <cstdint>

// A display list being written: start, length, write position and end. Four
// pointers as on the console, so 32 bytes here.
struct GDLObj {
  uint8_t* start;
  uint32_t length;
  uint8_t* ptr;
  uint8_t* top;
};

typedef void (*GDOverflowCallback)();

void GDInitGDLObj(GDLObj* List, void* Start, uint32_t Length);
void GDSetCurrent(GDLObj* List);
GDLObj* GDGetCurrent();
// Calls the overflow callback when fewer than Size bytes are left in the current list.
void GDOverflowCheck(uint32_t Size);
void GDSetOverflowCallback(GDOverflowCallback Callback);
GDOverflowCallback GDGetOverflowCallback();
// Pads the current list with no-op bytes up to the next 32-byte address.
void GDPadCurr32();
// Stores the written bytes from the data cache (nothing to do here beyond the call).
void GDFlushCurrToMem();
// Bytes written to the current list.
uint32_t GDGetCurrOffset();

void GDWrite_u8(uint8_t V);
void GDWrite_u16(uint16_t V);
void GDWrite_u32(uint32_t V);
void GDWrite_f32(float V);

// A primitive command: the primitive with the vertex format, then the vertex count.
void GDBegin(GXPrimitive Type, GXVtxFmt Fmt, uint16_t Count);
inline void GDEnd() {}
inline void GDPosition1x16(uint16_t Index) { GDWrite_u16(Index); }
inline void GDNormal1x16(uint16_t Index) { GDWrite_u16(Index); }
inline void GDColor1x16(uint16_t Index) { GDWrite_u16(Index); }
inline void GDTexCoord1x16(uint16_t Index) { GDWrite_u16(Index); }
