// Tokens of property values written as text, and the dangling reference checks.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class UObject;

// '0'-'9', 'a'-'f', 'A'-'F' give 0-15; anything else 0.
INT HexDigit(TCHAR c);

// Cuts the next token out of Buffer into Result (BufferSize bytes, so at most
// BufferSize - 2 characters): a quoted string with \\ and \xx escapes, an
// identifier (letters, digits, '_', '-', and '.' when DottedNames), or one
// other character (the position is then not advanced). Returns the position
// after the token, or null when no valid token could be read. Result is always
// terminated when the result is not null.
const TCHAR* ReadToken(const TCHAR* Buffer, TCHAR* Result, INT BufferSize, UBOOL DottedNames = 0);

// Counts the references to Object held by the object-reference properties
// (fixed and dynamic arrays included) of every object. Reports nothing.
INT FindObjRefs(UObject* Object);
