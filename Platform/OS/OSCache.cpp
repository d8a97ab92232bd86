/*
 * Zeroes memory with ordinary stores; the three cache maintenance calls do nothing.
 */
#include "Platform/OS/OS.h"

#include <cstring>

void DCZeroRange(void* Start, uint32_t Bytes) { memset(Start, 0, Bytes); }

void DCMemZero(void* Bytes, uint32_t Count) {
  uint8_t* At = (uint8_t*)Bytes;
  uint8_t* const End = At + Count;
  uint8_t* const FirstBlock = (uint8_t*)(((uintptr_t)At + 31) & ~(uintptr_t)31);
  uint8_t* const LastBlock = (uint8_t*)((uintptr_t)End & ~(uintptr_t)31);
  // Without a whole block inside the range LastBlock can lie below FirstBlock (address 40, Count
  // 10: 32 against 64), and the length passed to DCZeroRange would wrap.
  if (FirstBlock >= LastBlock) {
    while (At < End) *At++ = 0;
    return;
  }
  while (At < FirstBlock) *At++ = 0;
  DCZeroRange(FirstBlock, (uint32_t)(LastBlock - FirstBlock));
  for (At = LastBlock; At < End;) *At++ = 0;
}

void DCInvalidateRange(void*, uint32_t) {}

void DCFlushRange(void*, uint32_t) {}

void DCStoreRange(void*, uint32_t) {}
