#include "Core/Foundation/String.h"

#include <cstdio>

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CompactIndex.h"

#include "Core/Foundation/MathUtils.h"

namespace {

// Upper case by the Windows-1252 letter pairs; every other byte unchanged.
TCHAR ToUpperLoc(TCHAR C) {
  const BYTE B = (BYTE)C;
  if (B >= 'a' && B <= 'z')
    return (TCHAR)(B - 0x20);
  if (B >= 0xE0 && B <= 0xFE && B != 0xF7)
    return (TCHAR)(B - 0x20);
  if (B == 0x9A || B == 0x9C || B == 0x9E)
    return (TCHAR)(B - 0x10);
  if (B == 0xFF)
    return (TCHAR)0x9F;
  return C;
}

} // namespace

FString::FString(const TCHAR* Text) : FCharArray(Text && *Text ? appStrlen(Text) + 1 : 0) {
  appMemcpy(GetData(), Text, (size_t)ArrayNum);
}

// A count at the array's limit is refused by the array (fatal).
FString::FString(INT Count, const TCHAR* Text) : FCharArray(Count <= 0 ? 0 : Count < 2147483616 ? Count + 1 : -1) {
  if (ArrayNum) {
    // As strncpy with Count + 1 and a forced terminator, without reading
    // Text[Count].
    const size_t Copied = strnlen(Text, (size_t)Count);
    appMemcpy(GetData(), Text, Copied);
    appMemzero(GetData() + Copied, (size_t)ArrayNum - Copied);
  }
}

FString& FString::operator=(const FString& Other) {
  if (this != &Other) {
    ArrayNum = ArrayMax = Other.ArrayNum;
    Realloc(1);
    appMemcpy(GetData(), Other.GetData(), (size_t)ArrayNum);
  }
  return *this;
}

FString& FString::operator=(const TCHAR* Other) {
  if (Other == **this)
    return *this;
  if (IsInStore(Other)) {
    // Part of this string's own text: copy it out before reallocating.
    const FString Copy(Other);
    return *this = Copy;
  }
  const INT Length = Other ? appStrlen(Other) : 0;
  ArrayNum = ArrayMax = Length ? Length + 1 : 0;
  Realloc(1);
  if (ArrayNum)
    appStringConvert(GetData(), ArrayNum, Other);
  return *this;
}

FString& FString::operator=(const UNICHAR* Other) {
  const INT Length = Other ? appStrlen(Other) : 0;
  ArrayNum = ArrayMax = Length ? Length + 1 : 0;
  Realloc(1);
  if (ArrayNum)
    appStringConvert(GetData(), ArrayNum, Other);
  return *this;
}

FString& FString::operator+=(const TCHAR* Str) {
  if (!Str || !*Str)
    return *this;
  if (IsInStore(Str)) {
    const FString Copy(Str);
    return *this += Copy;
  }
  const INT Length = appStrlen(Str);
  if (ArrayNum) {
    const INT Index = ArrayNum - 1;
    Add(Length);
    appMemcpy(GetData() + Index, Str, (size_t)Length + 1);
  } else {
    Add(Length + 1);
    appMemcpy(GetData(), Str, (size_t)Length + 1);
  }
  return *this;
}

FString& FString::operator*=(const TCHAR* Str) {
  if (Str && IsInStore(Str)) {
    const FString Copy(Str);
    return *this *= *Copy;
  }
  if (ArrayNum > 1 && GetData()[ArrayNum - 2] != '/')
    *this += "/";
  return *this += Str;
}

FString FString::Left(INT Count) const { return FString(Clamp(Count, 0, Len()), **this); }

FString FString::LeftChop(INT Count) const {
  const INT Length = Len();
  // Len - Count in 64 bits: a very negative Count must not overflow.
  const SQWORD Keep = (SQWORD)Length - Count;
  return FString((INT)(Keep < 0 ? 0 : Keep > Length ? Length : Keep), **this);
}

FString FString::Right(INT Count) const {
  const INT Keep = Clamp(Count, 0, Len());
  return FString(Keep, **this + Len() - Keep);
}

FString FString::Mid(INT Start, INT Count) const {
  const DWORD Length = (DWORD)Len();
  const DWORD End = (DWORD)Start + (DWORD)Count;
  const DWORD S = Min((DWORD)Start, Length);
  const DWORD E = Clamp(End, S, Length);
  return FString((INT)(E - S), **this + S);
}

INT FString::InStr(const TCHAR* Sub, UBOOL FromRight, UBOOL IgnoreCase) const {
  if (!FromRight) {
    const TCHAR* Found = IgnoreCase ? appStristr(**this, Sub) : appStrstr(**this, Sub);
    return Found ? (INT)(Found - **this) : INDEX_NONE;
  }
  const TCHAR* Text = **this;
  for (INT i = Len() - 1; i >= 0; i--) {
    INT j = 0;
    for (; Sub[j]; j++) {
      const TCHAR A = IgnoreCase ? appToLower(Text[i + j]) : Text[i + j];
      const TCHAR B = IgnoreCase ? appToLower(Sub[j]) : Sub[j];
      if (A != B || !Text[i + j])
        break;
    }
    if (!Sub[j])
      return i;
  }
  return INDEX_NONE;
}

UBOOL FString::Split(const FString& Sub, FString* LeftPart, FString* RightPart, UBOOL FromRight) const {
  const INT Index = InStr(*Sub, FromRight, 0);
  if (Index < 0)
    return 0;
  // Build both parts first: an output may be this string itself.
  FString L = Left(Index);
  FString R = Mid(Index + Sub.Len(), 2147483647);
  if (LeftPart)
    *LeftPart = L;
  if (RightPart)
    *RightPart = R;
  return 1;
}

FString FString::Caps() const {
  FString Result(*this);
  for (INT i = 0; i < Result.ArrayNum; i++)
    Result.GetData()[i] = appToUpper(Result.GetData()[i]);
  return Result;
}

FString FString::Locs() const {
  FString Result(*this);
  for (INT i = 0; i < Result.ArrayNum; i++)
    Result.GetData()[i] = appToLower(Result.GetData()[i]);
  return Result;
}

FString FString::CapsL() const {
  FString Result(*this);
  for (INT i = 0; i < Result.ArrayNum; i++)
    Result.GetData()[i] = ToUpperLoc(Result.GetData()[i]);
  return Result;
}

INT FString::ParseIntoArray(const TCHAR* Delim, TArray<FString>* Out) const {
  FString S(*this);
  auto Find = [&]() {
    const TCHAR* Found = appStrstr(*S, Delim);
    return Found ? (INT)(Found - *S) : INDEX_NONE;
  };
  for (INT i = Find(); i > 0; i = Find()) {
    new (*Out) FString(S.Left(i));
    S = S.Mid(i + 1, S.Len());
  }
  new (*Out) FString(S);
  return Out->Num();
}

FString FString::Printf(const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  FString Result = PrintfV(Format, Args);
  va_end(Args);
  return Result;
}

FString FString::PrintfV(const TCHAR* Format, va_list Args) {
  // Measure first, then format into a store of the exact size: the result is
  // never cut.
  va_list Measure;
  va_copy(Measure, Args);
  const int Length = vsnprintf(nullptr, 0, Format, Measure);
  va_end(Measure);
  FString Result;
  if (Length > 0) {
    Result.ArrayNum = Result.ArrayMax = Length + 1;
    Result.Realloc(1);
    vsnprintf(Result.GetData(), (size_t)Length + 1, Format, Args);
  }
  return Result;
}

// Stored form: the length with its terminator as a compact index (0 for the
// empty string), then the characters. A negative length on load means 16-bit
// characters, each narrowed (256 to 0xFEFF become 127).
FArchive& operator<<(FArchive& Ar, FString& S) {
  S.CountBytes(Ar);
  if (!Ar.IsLoading()) {
    INT SaveNum = S.ArrayNum;
    Ar << AR_INDEX(SaveNum);
    if (S.ArrayNum)
      Ar.Serialize(S.GetData(), S.ArrayNum);
    return Ar;
  }

  INT SaveNum = 0;
  Ar << AR_INDEX(SaveNum);
  const SQWORD Length = SaveNum < 0 ? -(SQWORD)SaveNum : (SQWORD)SaveNum;
  if (Ar.ArMaxSerializeSize && Length > Ar.ArMaxSerializeSize) {
    Ar.ArIsError = 1;
    Ar.ArIsCriticalError = 1;
    return Ar;
  }
  // A length beyond the array's limit or the bytes left is a damaged file.
  const SQWORD Left = appArchiveBytesLeft(Ar);
  const SQWORD Bytes = SaveNum < 0 ? 2 * Length : Length;
  if (Length > FString::FCharArray::Limit || (Left >= 0 && Bytes > Left)) {
    Ar.ArIsError = 1;
    return Ar;
  }
  // The store is sized to the text as Realloc rounds it (32 bytes at a
  // time); one of that size already (a string read into again) is kept.
  S.ArrayNum = (INT)Length;
  if (!S.GetData() || S.ArrayMax != (INT)((Length + 31) / 32 * 32)) {
    S.ArrayMax = (INT)Length;
    S.Realloc(1);
  }
  TCHAR* Chars = S.GetData();
  if (SaveNum >= 0) {
    if (Length)
      Ar.Serialize(Chars, (INT)Length);
  } else {
    for (INT i = 0; i < (INT)Length; i++) {
      _WORD Unit = 0;
      Ar << Unit;
      Chars[i] = (Unit < 256 || Unit >= 0xFF00) ? (TCHAR)(Unit & 0xFF) : (TCHAR)127;
    }
  }
  // The text must end inside its store whatever the file held.
  if (Length)
    Chars[Length - 1] = 0;
  if (S.ArrayNum == 1)
    S.Empty();
  return Ar;
}

const TCHAR* appFromAnsi(FString& Str, const TCHAR* Src) {
  Str = Src;
  return *Str;
}

const TCHAR* appFromUnicode(FString& Str, const UNICHAR* Src) {
  Str = Src;
  return *Str;
}
