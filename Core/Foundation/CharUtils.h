// Character and C-string functions of the engine. All text is 8-bit; bytes
// 0x80 to 0xFF are never letters. Case-insensitive operations fold ASCII only.
//
// Functions that write into a caller's buffer take its size (or deduce it from
// an array), and never write past it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Core/Foundation/CoreTypes.h"

// MSB-first CRC-32 table of the polynomial 0x04C11DB7; the text hash's table.
// Constant from the start of the program.
extern DWORD GCRCTable[256];

inline TCHAR appToUpper(TCHAR C) { return (C >= 'a' && C <= 'z') ? (TCHAR)(C - 'a' + 'A') : C; }
inline TCHAR appToLower(TCHAR C) { return (C >= 'A' && C <= 'Z') ? (TCHAR)(C - 'A' + 'a') : C; }
inline bool appIsDigit(TCHAR C) { return C >= '0' && C <= '9'; }
inline bool appIsAlnum(TCHAR C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || appIsDigit(C); }

// Compares the lower-cased characters; at the first pair that differs returns
// the difference of the two characters as they stand (signed 8-bit), so
// appStricmp("a", "B") is positive. 0 when both end together.
INT appStricmp(const TCHAR* A, const TCHAR* B);
// As appStricmp, also 0 after N equal characters; 0 when N < 1.
INT appStrnicmp(const TCHAR* A, const TCHAR* B, INT N);

inline INT appStrcmp(const TCHAR* A, const TCHAR* B) { return strcmp(A, B); }
inline INT appStrncmp(const TCHAR* A, const TCHAR* B, INT N) { return N > 0 ? strncmp(A, B, (size_t)N) : 0; }
inline INT appStrlen(const TCHAR* S) { return (INT)strlen(S); }
inline const TCHAR* appStrstr(const TCHAR* Str, const TCHAR* Find) { return strstr(Str, Find); }
inline TCHAR* appStrstr(TCHAR* Str, const TCHAR* Find) { return strstr(Str, Find); }
inline const TCHAR* appStrchr(const TCHAR* Str, INT C) { return strchr(Str, C); }
inline TCHAR* appStrchr(TCHAR* Str, INT C) { return strchr(Str, C); }

// 16-bit text.
INT appStrlen(const UNICHAR* S);
INT appStrcmp(const UNICHAR* A, const UNICHAR* B);
INT appStrncmp(const UNICHAR* A, const UNICHAR* B, INT N);
const UNICHAR* appStrchr(const UNICHAR* Str, INT C);
const UNICHAR* appStrstr(const UNICHAR* Str, const UNICHAR* Find);

// Case-insensitive substring search; the match's position in Str, or null.
const TCHAR* appStristr(const TCHAR* Str, const TCHAR* Find);
// Case-insensitive search that matches only at the start of a word (the
// character before is not a letter or digit): "INI=" is found in "-x INI=a"
// but not in "MYINI=a". The match's position in Str, or null.
const TCHAR* appStrfind(const TCHAR* Str, const TCHAR* Find);

// Copies with truncation to the destination array; the result always ends
// within it.
template <size_t N>
inline TCHAR* appStrcpy(TCHAR (&Dest)[N], const TCHAR* Src) {
  const size_t Len = strnlen(Src, N - 1);
  memcpy(Dest, Src, Len);
  Dest[Len] = 0;
  return Dest;
}
template <size_t N>
inline TCHAR* appStrcat(TCHAR (&Dest)[N], const TCHAR* Src) {
  const size_t Used = strnlen(Dest, N - 1);
  const size_t Len = strnlen(Src, N - 1 - Used);
  memcpy(Dest + Used, Src, Len);
  Dest[Used + Len] = 0;
  return Dest;
}
// Lower-cases ASCII letters in place.
TCHAR* appStrlwr(TCHAR* Str);
// strncpy with MaxLen (the rest is zero-filled), then Dest[MaxLen - 1] = 0.
// MaxLen counts the terminator; below 1 nothing is written.
TCHAR* appStrncpy(TCHAR* Dest, const TCHAR* Src, INT MaxLen);

// Formats into Dest, which holds Count bytes: at most Count - 1 characters and
// a terminator are written (nothing when Count < 1). Returns the number of
// characters stored.
INT appSnprintf(TCHAR* Dest, INT Count, const TCHAR* Format, ...) __attribute__((format(printf, 3, 4)));
INT appVsnprintf(TCHAR* Dest, INT Count, const TCHAR* Format, va_list Args) __attribute__((format(printf, 3, 0)));
// Formats into a character array, cut to fit it. Returns the number of
// characters stored.
template <size_t N>
inline INT appSprintf(TCHAR (&Dest)[N], const TCHAR* Format, ...) __attribute__((format(printf, 2, 3)));
template <size_t N>
inline INT appSprintf(TCHAR (&Dest)[N], const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const INT Result = appVsnprintf(Dest, (INT)N, Format, Args);
  va_end(Args);
  return Result;
}

// Decimal text to int; values beyond 32 bits saturate (as on the 32-bit console).
INT appAtoi(const TCHAR* Str);
FLOAT appAtof(const TCHAR* Str);
// strtoul with the console's 32-bit unsigned long, taken as a signed 32-bit int.
INT appStrtoi(const TCHAR* Start, TCHAR** End, INT Base);
void appQsort(void* Base, INT Num, INT Size, int (*Compare)(const void*, const void*));

// Decimal text of N in a shared buffer that the next call overwrites.
const TCHAR* appItoa(INT N);
// N spaces (0 to 255) in a shared buffer; rewritten only when N changes.
const TCHAR* appSpc(INT N);
// The extension of a file name, or its last path component when it has no dot.
const TCHAR* appFExt(const TCHAR* Name);

// appStrncpy(Dest, Src, Size).
TCHAR* appStringConvert(TCHAR* Dest, INT Size, const TCHAR* Src);
// Each 16-bit unit becomes its low 8 bits, up to and including the terminator,
// at most Size bytes; the result always ends within Size bytes.
TCHAR* appStringConvert(TCHAR* Dest, INT Size, const UNICHAR* Src);
// Null Src gives an empty Dest; otherwise appStringConvert.
TCHAR* appToAnsi(TCHAR* Dest, INT Size, const TCHAR* Src);
// Every text is 8-bit.
inline bool appIsPureAnsi(const TCHAR*) { return true; }

// Case-insensitive text hash (ASCII letters fold): the name table's and the
// string-keyed maps' bucket hash. "abc" and "ABC" give 0xCDC14898, "" gives 0.
DWORD appStrihash(const TCHAR* Text);
// appStrihash carried on from Hash over the Count characters at Text (zeros
// included): appStrihashRun(0, T, strlen(T)) is appStrihash(T), and the hash of
// a text continues from the hash of any of its beginnings.
DWORD appStrihashRun(DWORD Hash, const TCHAR* Text, size_t Count);

inline INT appIsDebuggerPresent() { return 0; }
inline void appRestoreDefaultFPUPrecision() {}
// The floating-point unit's precision modes; this machine has one precision,
// so setting a mode does nothing.
enum EFPUPrecisionMode {
  FPU_Precision_Single = 0,
  FPU_Precision_Double = 1,
};
inline void appSetFPUPrecisionMode(EFPUPrecisionMode) {}

// The engine runs on one thread; a critical section has no state and no lock.
class FCriticalSection {};
