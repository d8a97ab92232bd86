/*
 * Returns zero without touching any argument, so even null pointers are accepted.
 */
#include "Core/Foundation/Stripify.h"

DWORD Stripify(DWORD, const _WORD*, DWORD*, _WORD**, DWORD) { return 0; }
