#include "Core/Foundation/CharUtils.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr DWORD CRCEntry(DWORD I) {
  DWORD C = I << 24;
  for (INT Bit = 0; Bit < 8; Bit++)
    C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : (C << 1);
  return C;
}

} // namespace

#define CRC4(i) CRCEntry(i), CRCEntry(i + 1), CRCEntry(i + 2), CRCEntry(i + 3)
#define CRC16(i) CRC4(i), CRC4(i + 4), CRC4(i + 8), CRC4(i + 12)
#define CRC64(i) CRC16(i), CRC16(i + 16), CRC16(i + 32), CRC16(i + 48)
DWORD GCRCTable[256] = {CRC64(0u), CRC64(64u), CRC64(128u), CRC64(192u)};
#undef CRC4
#undef CRC16
#undef CRC64

INT appStricmp(const TCHAR* A, const TCHAR* B) {
  for (;; A++, B++) {
    if (appToLower(*A) != appToLower(*B))
      return (SBYTE)*A - (SBYTE)*B;
    if (!*A)
      return 0;
  }
}

INT appStrnicmp(const TCHAR* A, const TCHAR* B, INT N) {
  for (; N > 0; N--, A++, B++) {
    if (appToLower(*A) != appToLower(*B))
      return (SBYTE)*A - (SBYTE)*B;
    if (!*A)
      return 0;
  }
  return 0;
}

INT appStrlen(const UNICHAR* S) {
  INT Len = 0;
  while (S[Len])
    Len++;
  return Len;
}

INT appStrcmp(const UNICHAR* A, const UNICHAR* B) {
  for (; *A && *A == *B; A++, B++) {
  }
  return (INT)*A - (INT)*B;
}

INT appStrncmp(const UNICHAR* A, const UNICHAR* B, INT N) {
  for (; N > 0; N--, A++, B++) {
    if (*A != *B)
      return (INT)*A - (INT)*B;
    if (!*A)
      return 0;
  }
  return 0;
}

const UNICHAR* appStrchr(const UNICHAR* Str, INT C) {
  for (;; Str++) {
    if (*Str == (UNICHAR)C)
      return Str;
    if (!*Str)
      return nullptr;
  }
}

const UNICHAR* appStrstr(const UNICHAR* Str, const UNICHAR* Find) {
  const INT Len = appStrlen(Find);
  for (; *Str; Str++)
    if (appStrncmp(Str, Find, Len) == 0)
      return Str;
  return Len == 0 ? Str : nullptr;
}

const TCHAR* appStristr(const TCHAR* Str, const TCHAR* Find) {
  const INT Len = appStrlen(Find);
  for (;; Str++) {
    INT i = 0;
    while (i < Len && appToLower(Str[i]) == appToLower(Find[i]))
      i++;
    if (i == Len)
      return Str;
    if (!*Str)
      return nullptr;
  }
}

const TCHAR* appStrfind(const TCHAR* Str, const TCHAR* Find) {
  const TCHAR First = appToUpper(*Find);
  const INT Len = appStrlen(Find);
  bool AfterAlnum = false;
  for (; *Str; Str++) {
    const TCHAR C = appToUpper(*Str);
    if (!AfterAlnum && C == First && appStrnicmp(Str + 1, Find + 1, Len - 1) == 0)
      return Str;
    AfterAlnum = (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
  }
  return nullptr;
}

TCHAR* appStrlwr(TCHAR* Str) {
  for (TCHAR* C = Str; *C; C++)
    *C = appToLower(*C);
  return Str;
}

TCHAR* appStrncpy(TCHAR* Dest, const TCHAR* Src, INT MaxLen) {
  if (MaxLen < 1)
    return Dest;
  strncpy(Dest, Src, (size_t)MaxLen);
  Dest[MaxLen - 1] = 0;
  return Dest;
}

INT appVsnprintf(TCHAR* Dest, INT Count, const TCHAR* Format, va_list Args) {
  if (Count < 1)
    return 0;
  const int Needed = vsnprintf(Dest, (size_t)Count, Format, Args);
  if (Needed < 0) {
    Dest[0] = 0;
    return 0;
  }
  return Needed < Count ? Needed : Count - 1;
}

INT appSnprintf(TCHAR* Dest, INT Count, const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const INT Result = appVsnprintf(Dest, Count, Format, Args);
  va_end(Args);
  return Result;
}

INT appAtoi(const TCHAR* Str) {
  // strtol of a 32-bit long: out-of-range values saturate.
  const long long Value = strtoll(Str, nullptr, 10);
  return Value > INT_MAX ? INT_MAX : Value < INT_MIN ? INT_MIN : (INT)Value;
}

FLOAT appAtof(const TCHAR* Str) { return (FLOAT)atof(Str); }

INT appStrtoi(const TCHAR* Start, TCHAR** End, INT Base) {
  // strtoul of a 32-bit unsigned long: a magnitude beyond 32 bits gives
  // 0xFFFFFFFF; a leading minus negates modulo 2^32.
  const TCHAR* P = Start;
  while (*P == ' ' || (*P >= '\t' && *P <= '\r'))
    P++;
  const bool Negative = *P == '-';
  if (*P == '-' || *P == '+')
    P++;
  if (*P == '-' || *P == '+' || *P == ' ' || (*P >= '\t' && *P <= '\r')) {
    // The digits must follow the sign directly.
    if (End)
      *End = (TCHAR*)Start;
    return 0;
  }
  TCHAR* Stop = nullptr;
  errno = 0;
  const unsigned long long Magnitude = strtoull(P, &Stop, Base);
  if (Stop == P) {
    if (End)
      *End = (TCHAR*)Start;
    return 0;
  }
  if (End)
    *End = Stop;
  DWORD Result;
  if (errno == ERANGE || Magnitude > 0xFFFFFFFFull)
    Result = 0xFFFFFFFFu;
  else
    Result = Negative ? (DWORD)(0u - (DWORD)Magnitude) : (DWORD)Magnitude;
  return (INT)Result;
}

void appQsort(void* Base, INT Num, INT Size, int (*Compare)(const void*, const void*)) {
  if (Num > 1)
    qsort(Base, (size_t)Num, (size_t)Size, Compare);
}

const TCHAR* appItoa(INT N) {
  static TCHAR Buffer[20];
  memset(Buffer, 0, sizeof(Buffer));
  snprintf(Buffer, sizeof(Buffer), "%d", N);
  return Buffer;
}

const TCHAR* appSpc(INT N) {
  static TCHAR Buffer[256];
  static INT Count = -1;
  // 0 to 255 spaces; a count outside is a caller error and is clamped.
  N = N < 0 ? 0 : N > 255 ? 255 : N;
  if (N != Count) {
    memset(Buffer, ' ', (size_t)N);
    Buffer[N] = 0;
    Count = N;
  }
  return Buffer;
}

const TCHAR* appFExt(const TCHAR* Name) {
  if (const TCHAR* Colon = strchr(Name, ':'))
    Name = Colon + 1;
  while (const TCHAR* Slash = strchr(Name, '/'))
    Name = Slash + 1;
  while (const TCHAR* Dot = strchr(Name, '.'))
    Name = Dot + 1;
  return Name;
}

TCHAR* appStringConvert(TCHAR* Dest, INT Size, const TCHAR* Src) { return appStrncpy(Dest, Src, Size); }

TCHAR* appStringConvert(TCHAR* Dest, INT Size, const UNICHAR* Src) {
  if (Size < 1)
    return Dest;
  INT i = 0;
  for (; i < Size; i++) {
    Dest[i] = (TCHAR)(Src[i] & 0xFF);
    if (!Src[i])
      return Dest;
  }
  Dest[Size - 1] = 0;
  return Dest;
}

TCHAR* appToAnsi(TCHAR* Dest, INT Size, const TCHAR* Src) {
  if (!Src) {
    if (Size > 0)
      Dest[0] = 0;
    return Dest;
  }
  return appStringConvert(Dest, Size, Src);
}

namespace {

// The byte step of appStrihash, Hash = (Hash >> 8) ^ Table[(Hash ^ Byte) & 0xFF],
// is linear over XOR (so is the table), so four steps fold into one with four
// tables: Slices[0] is the table and Slices[k][i] is Slices[k-1][i] taken one
// byte step further with a zero byte.
struct FCRCSlices {
  DWORD T[4][256];
};

constexpr FCRCSlices MakeCRCSlices() {
  FCRCSlices S{};
  for (DWORD i = 0; i < 256; i++)
    S.T[0][i] = CRCEntry(i);
  for (INT k = 1; k < 4; k++)
    for (DWORD i = 0; i < 256; i++)
      S.T[k][i] = (S.T[k - 1][i] >> 8) ^ S.T[0][S.T[k - 1][i] & 0xFF];
  return S;
}

constexpr FCRCSlices GCRCSlices = MakeCRCSlices();

// Four characters upper-cased at once, each as appToUpper does it ('a' to 'z'
// only; bytes of 0x80 and above stay).
inline DWORD UpperFour(DWORD X) {
  const DWORD Low = X & 0x7F7F7F7Fu;
  const DWORD AtLeastA = Low + 0x1F1F1F1Fu;  // high bit set where the byte >= 'a'
  const DWORD AboveZ = Low + 0x05050505u;    // high bit set where the byte > 'z'
  const DWORD Lower = AtLeastA & ~AboveZ & ~X & 0x80808080u;
  return X - (Lower >> 2);
}

}  // namespace

DWORD appStrihashRun(DWORD Hash, const TCHAR* Text, size_t Count) {
  // The table is GCRCTable's (both are built the same way); whole groups of four
  // characters take one step of the sliced tables.
  size_t Left = Count;
  for (; Left >= 4; Left -= 4, Text += 4) {
    // The characters in text order, the first in the low byte.
    const BYTE* B = (const BYTE*)Text;
    const DWORD Four = UpperFour(DWORD(B[0]) | DWORD(B[1]) << 8 | DWORD(B[2]) << 16 | DWORD(B[3]) << 24) ^ Hash;
    Hash = GCRCSlices.T[3][Four & 0xFF] ^ GCRCSlices.T[2][(Four >> 8) & 0xFF] ^
           GCRCSlices.T[1][(Four >> 16) & 0xFF] ^ GCRCSlices.T[0][Four >> 24];
  }
  for (; Left; Left--, Text++) {
    const BYTE U = (BYTE)appToUpper(*Text);
    Hash = (Hash >> 8) ^ GCRCTable[(Hash ^ U) & 0xFF];
  }
  return Hash;
}

DWORD appStrihash(const TCHAR* Text) { return appStrihashRun(0, Text, strlen(Text)); }
