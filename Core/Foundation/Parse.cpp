/*
 * Pulls values, switches, commands, tokens and lines out of plain text. The key look-ups search
 * for a match and leave the caller's pointer alone; the cursor routines move that pointer past
 * what they consume, so repeated calls walk through one text. Text, name and on/off look-ups all
 * go through FindValue, which settles quoting and where a value ends, while the number look-ups
 * convert straight from the spot after the match. A look-up whose match is absent returns 0 and
 * leaves its output untouched.
 */
#include "Core/Foundation/Parse.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/String.h"

TCHAR GYes[LOCALIZED_WORD_SIZE] = "Yes";
TCHAR GNo[LOCALIZED_WORD_SIZE] = "No";
TCHAR GTrue[LOCALIZED_WORD_SIZE] = "True";
TCHAR GFalse[LOCALIZED_WORD_SIZE] = "False";
TCHAR GNone[LOCALIZED_WORD_SIZE] = "None";

// The longest name text a parsed name keeps.
static constexpr INT NameSize = 64;

// Finds the value after Match: its first character and its length. False when
// Match is absent.
static bool FindValue(const TCHAR* Stream, const TCHAR* Match, const TCHAR*& Start, INT& Len) {
  const TCHAR* Found = appStrfind(Stream, Match);
  if (!Found)
    return false;
  // Match carries its own "=": "NAME=" in "NAME=Pawn_3,X" gives "Pawn_3", length 6.
  Start = Found + appStrlen(Match);
  const TCHAR* End;
  // A quoted value may hold blanks and commas; without a closing quote it runs to the end of the
  // text.
  if (*Start == '"') {
    Start++;
    End = Start;
    while (*End && *End != '"')
      End++;
  } else {
    End = Start;
    while (*End && *End != ' ' && *End != '\r' && *End != '\n' && *End != '\t' && *End != ',')
      End++;
  }
  Len = (INT)(End - Start);
  return true;
}

UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, INT MaxLen) {
  const TCHAR* Start;
  INT Len;
  if (!FindValue(Stream, Match, Start, Len))
    return 0;
  // A longer value is cut, not refused: with MaxLen 4, "Pawn" is stored as "Paw". Below 1 nothing
  // is written, yet the match still counts as found.
  if (MaxLen >= 1) {
    if (Len > MaxLen - 1)
      Len = MaxLen - 1;
    memcpy(Value, Start, (size_t)Len);
    Value[Len] = 0;
  }
  return 1;
}

UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, FString& Value) {
  const TCHAR* Start;
  INT Len;
  if (!FindValue(Stream, Match, Start, Len))
    return 0;
  Value = FString(Len, Start);
  return 1;
}

UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, FName& Name) {
  TCHAR Text[NameSize];
  if (!Parse(Stream, Match, Text, NameSize))
    return 0;
  // Adds the name to the global table when it is missing; an empty value gives "None".
  Name = FName(Text, NameFindOrAdd);
  return 1;
}

UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, INT& Value) {
  const TCHAR* Found = appStrfind(Stream, Match);
  if (!Found)
    return 0;
  Value = appAtoi(Found + appStrlen(Match));
  return 1;
}

UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, DWORD& Value) {
  const TCHAR* Found = appStrfind(Stream, Match);
  if (!Found)
    return 0;
  Value = (DWORD)appStrtoi(Found + appStrlen(Match), nullptr, 10);
  return 1;
}

UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, FLOAT& Value) {
  const TCHAR* Found = appStrfind(Stream, Match);
  if (!Found)
    return 0;
  Value = appAtof(Found + appStrlen(Match));
  return 1;
}

UBOOL ParseUBOOL(const TCHAR* Stream, const TCHAR* Match, INT& OnOff) {
  FString Value;
  if (!Parse(Stream, Match, Value))
    return 0;
  // Any other value, even an empty one, stores 0; the return value tells only that Match was
  // found.
  OnOff = appStricmp(*Value, "On") == 0 || appStricmp(*Value, "True") == 0 || appStricmp(*Value, GTrue) == 0 ||
          appStricmp(*Value, "1") == 0;
  return 1;
}

UBOOL ParseParam(const TCHAR* Stream, const TCHAR* Param) {
  if (!Stream || !*Stream)
    return 0;
  // A hit at the very first character has no dash before it.
  for (const TCHAR* Start = Stream + 1; const TCHAR* Found = appStrfind(Start, Param); Start = Found + 1) {
    if (Found[-1] == '-' || Found[-1] == '/')
      return 1;
  }
  return 0;
}

// Line ends do not count as blanks, so a plain token runs on across them.
static inline bool IsBlank(TCHAR C) { return C == ' ' || C == '\t'; }

// Leading blanks stay consumed even when the command does not match; on a match the stream is left
// at the first argument.
UBOOL ParseCommand(const TCHAR** Stream, const TCHAR* Match) {
  while (IsBlank(**Stream))
    (*Stream)++;
  const INT Len = appStrlen(Match);
  if (appStrnicmp(*Stream, Match, Len) != 0)
    return 0;
  // "SETX" is not the command "SET".
  if (appIsAlnum((*Stream)[Len]))
    return 0;
  *Stream += Len;
  while (IsBlank(**Stream))
    (*Stream)++;
  return 1;
}

// Loops because a ";" comment may be followed by blank lines and further comments.
void ParseNext(const TCHAR** Stream) {
  for (;;) {
    while (**Stream == ' ' || **Stream == '\t' || **Stream == '\r' || **Stream == '\n')
      (*Stream)++;
    if (**Stream != ';')
      return;
    while (**Stream && **Stream != '\r' && **Stream != '\n')
      (*Stream)++;
  }
}

UBOOL ParseToken(const TCHAR*& Str, TCHAR* Result, INT MaxLen, INT UseEscape) {
  INT Len = 0;
  while (IsBlank(*Str))
    Str++;
  if (*Str == '"') {
    Str++;
    while (*Str && *Str != '"' && Len < MaxLen - 1) {
      TCHAR C = *Str++;
      // The escaped character is stored as it stands, so \" puts a quote into the token without
      // ending it, and \n gives a plain "n".
      if (C == '\\' && UseEscape) {
        C = *Str;
        if (!C)
          break;  // a backslash ends the text: nothing is stored
        Str++;
      }
      Result[Len++] = C;
    }
    if (*Str == '"')
      Str++;
  } else {
    // A plain token is consumed whole; what does not fit is dropped.
    for (; *Str && !IsBlank(*Str); Str++) {
      if (Len < MaxLen - 1)
        Result[Len++] = *Str;
    }
  }
  if (MaxLen >= 1)
    Result[Len] = 0;
  // An empty quoted token returns 0 just as a missing one does, though its quotes have been
  // consumed.
  return Len != 0;
}

UBOOL ParseToken(const TCHAR*& Str, FString& Arg, INT UseEscape) {
  // A token is never longer than the text it comes from.
  const INT Size = appStrlen(Str) + 1;
  TArray<TCHAR, INT, 2147483616> Buffer(Size);
  const UBOOL Result = ParseToken(Str, Buffer.GetData(), Size, UseEscape);
  // Arg is replaced even when no token was found, and is then empty.
  Arg = Buffer.GetData();
  return Result;
}

UBOOL ParseLine(const TCHAR** Stream, TCHAR* Result, INT MaxLen, INT Exact) {
  bool GotStream = false, IsQuoted = false, Ignore = false;
  INT Handled = 0, Len = 0;
  // Handled also counts skipped comment characters, so MaxLen limits what is consumed as well as
  // what is stored, and Len can never pass it.
  while (**Stream && **Stream != '\n' && **Stream != '\r' && Handled < MaxLen - 1) {
    // Quotes protect both marks and are kept: in "a//b|c" nothing is cut.
    if (!IsQuoted && !Exact && (*Stream)[0] == '/' && (*Stream)[1] == '/')
      Ignore = true;
    // A "|" ends the command, inside a comment too.
    if (!IsQuoted && !Exact && **Stream == '|')
      break;
    GotStream = true;
    if (**Stream == '"')
      IsQuoted = !IsQuoted;
    if (!Ignore)
      Result[Len++] = **Stream;
    (*Stream)++;
    Handled++;
  }
  // Exact takes a single line end, so "a\n\nb" yields "a", "" and "b"; otherwise the whole run is
  // swallowed and the empty line disappears.
  if (Exact) {
    if (**Stream == '\r')
      (*Stream)++;
    if (**Stream == '\n')
      (*Stream)++;
  } else {
    while (**Stream == '\n' || **Stream == '\r' || **Stream == '|')
      (*Stream)++;
  }
  if (MaxLen >= 1)
    Result[Len] = 0;
  return **Stream != 0 || GotStream;
}

UBOOL ParseLine(const TCHAR** Stream, FString& Result, INT Exact) {
  // A line is never longer than the text it comes from.
  const INT Size = appStrlen(*Stream) + 1;
  TArray<TCHAR, INT, 2147483616> Buffer(Size);
  const UBOOL Got = ParseLine(Stream, Buffer.GetData(), Size, Exact);
  Result = Buffer.GetData();
  return Got;
}
