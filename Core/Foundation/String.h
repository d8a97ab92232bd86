// FString: the engine's dynamic 8-bit string. It is an int-width character
// array that keeps its terminating zero inside (count = length + 1); the empty
// string has count 0 and usually no store, and its text is a shared "".
// Equality ignores ASCII letter case.
#pragma once

#include <cstdarg>

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CharUtils.h"

class FArchive;

class FString : protected TArray<TCHAR, INT, 2147483616> {
public:
  typedef TArray<TCHAR, INT, 2147483616> FCharArray;

  FString() {}
  // Writes nothing: for string members of script-visible objects (FStringNoInit).
  explicit FString(ENoInit) : FCharArray(E_NoInit) {}
  FString(const FString& Other) : FCharArray(Other) {}
  FString(const TCHAR* Text);
  // Count characters from Text and a terminator (count Count + 1); when Text
  // ends first the rest is zeros. Count < 1 gives the empty string.
  FString(INT Count, const TCHAR* Text);

  FString& operator=(const FString& Other);
  FString& operator=(const TCHAR* Other);
  // 16-bit text, each unit narrowed to its low 8 bits.
  FString& operator=(const UNICHAR* Other);

  FString& operator+=(const TCHAR* Str);
  FString& operator+=(const FString& Str) { return *this += *Str; }
  FString operator+(const TCHAR* Str) const { return FString(*this) += Str; }
  FString operator+(const FString& Str) const { return FString(*this) += *Str; }
  // Path join: a "/" goes between unless this is empty or already ends in "/".
  FString& operator*=(const TCHAR* Str);
  FString& operator*=(const FString& Str) { return *this *= *Str; }
  FString operator*(const TCHAR* Str) const { return FString(*this) *= Str; }
  FString operator*(const FString& Str) const { return FString(*this) *= *Str; }

  // The text; never null.
  const TCHAR* operator*() const { return ArrayNum ? GetData() : ""; }

  bool operator==(const FString& Other) const { return appStricmp(**this, *Other) == 0; }
  bool operator!=(const FString& Other) const { return appStricmp(**this, *Other) != 0; }
  bool operator!=(const TCHAR* Other) const { return appStricmp(**this, Other) != 0; }
  // True when the string is not empty.
  explicit operator bool() const { return ArrayNum != 0; }

  TCHAR& operator[](INT Index) { return GetData()[Index]; }
  const TCHAR& operator[](INT Index) const { return GetData()[Index]; }
  FCharArray& GetCharArray() { return *this; }
  const FCharArray& GetCharArray() const { return *this; }

  INT Len() const { return ArrayNum ? ArrayNum - 1 : 0; }
  // Count 0, capacity Slack.
  void Empty(INT Slack = 0) { FCharArray::Empty(Slack); }

  FString Left(INT Count) const;
  FString LeftChop(INT Count) const;
  FString Right(INT Count) const;
  // Characters [Start, Start + Count) clamped to the string, computed in
  // unsigned 32-bit arithmetic (a negative Start yields the empty string).
  FString Mid(INT Start, INT Count = 2147483647) const;
  // Offset of Sub, or -1.
  INT InStr(const TCHAR* Sub, UBOOL FromRight = 0, UBOOL IgnoreCase = 0) const;
  // Splits around the first (or last) case-sensitive match of Sub; false and
  // outputs untouched when there is none.
  UBOOL Split(const FString& Sub, FString* LeftPart, FString* RightPart, UBOOL FromRight = 0) const;
  FString Caps() const;
  FString Locs() const;
  // Upper case by the Windows-1252 letter pairs.
  FString CapsL() const;
  // Appends the fields of this string split at Delim to Out; returns Out's count.
  // One character is dropped after each field, and splitting stops where the
  // remainder begins with Delim.
  INT ParseIntoArray(const TCHAR* Delim, TArray<FString>* Out) const;

  // The whole formatted text, however long.
  static FString Printf(const TCHAR* Format, ...) __attribute__((format(printf, 1, 2)));
  static FString PrintfV(const TCHAR* Format, va_list Args) __attribute__((format(printf, 1, 0)));

  friend FArchive& operator<<(FArchive& Ar, FString& S);

private:
  bool IsInStore(const TCHAR* Text) const {
    return ArrayNum && Text >= GetData() && Text < GetData() + ArrayNum;
  }
};

inline DWORD GetTypeHash(const FString& S) { return appStrihash(*S); }

// A value built in place from an archive: constructed empty, then read (or
// written) through its stored form. Placement new of Arctor<FString>(Ar) over
// uninitialised memory leaves a string loaded from Ar there.
template <class T>
class Arctor : public T {
public:
  explicit Arctor(FArchive& Ar) { Ar << static_cast<T&>(*this); }
};

// A string member of a script-visible object: the object's memory already holds
// its value (or zeros, a valid empty string), so the default constructor writes
// nothing.
class FStringNoInit : public FString {
public:
  FStringNoInit() : FString(E_NoInit) {}
  FStringNoInit& operator=(const FString& Other) {
    FString::operator=(Other);
    return *this;
  }
  FStringNoInit& operator=(const TCHAR* Other) {
    FString::operator=(Other);
    return *this;
  }
};

// Str = Src; returns Str's text.
const TCHAR* appFromAnsi(FString& Str, const TCHAR* Src);
const TCHAR* appFromUnicode(FString& Str, const UNICHAR* Src);
