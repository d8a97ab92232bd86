// Word helpers shared by the declaration parser and the composer.
#pragma once

#include <cctype>
#include <string>

#include "Core/Foundation/CoreTypes.h"

// Lowers its own copy, so the caller's spelling survives; the composer keys its maps on the result
// to match names whatever their case.
inline std::string ScriptLower(std::string Text) {
  for (char& C : Text) C = (char)tolower((unsigned char)C);
  return Text;
}

inline UBOOL IsScriptIdentifier(const std::string& Text) {
  // Testing for empty first keeps Text[0] meaningful: "_a1" passes, "1a" and "" fail.
  if (Text.empty() || !(isalpha((unsigned char)Text[0]) || Text[0] == '_'))
    return 0;
  for (char C : Text)
    if (!(isalnum((unsigned char)C) || C == '_'))
      return 0;
  return 1;
}

// The terminating zero is not blank, so ImportValue's skipping loop stops at the text's end.
inline UBOOL IsScriptBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f';
}
