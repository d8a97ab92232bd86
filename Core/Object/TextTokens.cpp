// Text tokens of property values and the dangling reference scans.
#include "Core/Object/TextTokens.h"

#include "Core/Object/Class.h"

// Cuts property text into tokens and scans the global object table for references to an object.
// ReadToken turns quoted escapes into characters through HexDigit, which gives 0 for a non-hex
// character rather than failing. The reference scans walk GObjObjects, pass over its null slots
// and share CountRefsIn, which looks through one holder's properties.
INT HexDigit(TCHAR c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return 0;
}

const TCHAR* ReadToken(const TCHAR* Buffer, TCHAR* Result, INT BufferSize, UBOOL DottedNames) {
  if (!Buffer || !Result || BufferSize < 2)
    return nullptr;
  INT Count = 0;
  if (*Buffer == '"') {
    Buffer++;
    // One byte is kept for the terminator: with BufferSize 8 the loop stops at 7 characters, and
    // the check after it rejects the token as too long.
    while (*Buffer && *Buffer != '"' && *Buffer != '\n' && *Buffer != '\r' && Count < BufferSize - 1) {
      if (*Buffer != '\\') {
        Result[Count++] = *Buffer++;
      } else if (Buffer[1] == '\\') {
        Result[Count++] = '\\';
        Buffer += 2;
      } else if (Buffer[1] && Buffer[2]) {
        // Two hex digits make one character: \41 gives 4 * 16 + 1 = 65, 'A'. A quote written as
        // \22 does not end the string, since the loop tests only the source text.
        Result[Count++] = (TCHAR)(HexDigit(Buffer[1]) * 16 + HexDigit(Buffer[2]));
        Buffer += 3;
      } else {
        // The text ends inside an escape: unterminated.
        Result[Count] = 0;
        return nullptr;
      }
    }
    Result[Count < BufferSize ? Count : BufferSize - 1] = 0;
    if (Count >= BufferSize - 1 || *Buffer != '"')
      return nullptr;
    return Buffer + 1;
  }
  // The first character must be a letter or digit, so a leading '_' or '-' comes back as a
  // single-character token.
  if (appIsAlnum(*Buffer)) {
    while ((appIsAlnum(*Buffer) || *Buffer == '_' || *Buffer == '-' || (DottedNames && *Buffer == '.')) &&
           Count < BufferSize - 1)
      Result[Count++] = *Buffer++;
    Result[Count] = 0;
    if (Count >= BufferSize - 1)
      return nullptr;
    return Buffer;
  }
  // At the end of the text this gives an empty Result and a non-null position.
  Result[0] = *Buffer;
  Result[1] = 0;
  return Buffer;
}

// References to Object held by one object's properties.
static INT CountRefsIn(UObject* Holder, UObject* Object) {
  INT Count = 0;
  BYTE* Data = (BYTE*)Holder;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Holder->GetClass()); It; ++It) {
    UProperty* P = *It;
    if (P->GetClass()->ClassFlags & CLASS_IsAUObjectProperty) {
      for (INT i = 0; i < P->ArrayCount; i++)
        if (*(UObject**)(Data + P->Offset + i * P->ElementSize) == Object)
          Count++;
    } else if (P->GetClass() == UArrayProperty::StaticClass()) {
      UProperty* Inner = ((UArrayProperty*)P)->Inner;
      // Only arrays whose elements are object references are walked; references inside struct
      // elements are not counted.
      if (!Inner || !(Inner->GetClass()->ClassFlags & CLASS_IsAUObjectProperty))
        continue;
      const FArrayBase<unsigned short, 65504>* Array = (const FArrayBase<unsigned short, 65504>*)(Data + P->Offset);
      const BYTE* Elements = (const BYTE*)Array->GetData();
      for (INT i = 0; i < Array->Num(); i++)
        if (*(UObject* const*)(Elements + i * Inner->ElementSize) == Object)
          Count++;
    }
  }
  return Count;
}

INT FindObjRefs(UObject* Object) {
  INT Count = 0;
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* Holder = GObjObjects(i))
      Count += CountRefsIn(Holder, Object);
  return Count;
}

void UObject::CheckDanglingRefs(UObject* Object) {
  for (INT i = 0; i < GObjObjects.Num(); i++) {
    UObject* Holder = GObjObjects(i);
    if (Holder && CountRefsIn(Holder, Object))
      FindObjRefs(Holder);
  }
}

void UObject::CheckDanglingOuter(UObject* Object) {
  INT Count = 0;
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (GObjObjects(i) && GObjObjects(i)->GetOuter() == Object)
      Count++;
  (void)Count;
}
