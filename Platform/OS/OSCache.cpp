#include "Platform/OS/OS.h"

#include <cstring>

void DCZeroRange(void* Start, uint32_t Bytes) { memset(Start, 0, Bytes); }

void DCInvalidateRange(void*, uint32_t) {}

void DCFlushRange(void*, uint32_t) {}

void DCStoreRange(void*, uint32_t) {}
