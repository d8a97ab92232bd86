// Picking values out of text: keyed values ("INI=a.ini" anywhere in a text),
// switches ("-NOSOUND" or "/NOSOUND"), leading command words, tokens and lines.
// Comparisons ignore ASCII letter case. A key or switch matches only at the start
// of a word (the character before it is not a letter or digit).
//
// A false result leaves the outputs untouched unless a function says otherwise.
// Functions that write into a caller's buffer of MaxLen bytes store at most
// MaxLen - 1 characters and a terminator, and nothing when MaxLen < 1. The
// FString forms keep the whole value.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FString;
class FName;

// The localised common words: "Yes", "No", "True", "False", "None" until the
// language is set.
enum { LOCALIZED_WORD_SIZE = 64 };
extern TCHAR GYes[LOCALIZED_WORD_SIZE];
extern TCHAR GNo[LOCALIZED_WORD_SIZE];
extern TCHAR GTrue[LOCALIZED_WORD_SIZE];
extern TCHAR GFalse[LOCALIZED_WORD_SIZE];
extern TCHAR GNone[LOCALIZED_WORD_SIZE];

// The value right after Match: when it starts with a double quote, the text up
// to the next double quote (or the end); otherwise the text up to the first
// space, carriage return, line feed, tab or comma. An empty value is a success.
UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, INT MaxLen);
UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, FString& Value);
// The value (at most 63 characters) as a name, added to the name table when
// missing.
UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, FName& Name);
// Numbers: the text right after Match converted as far as it is a number (no
// digits gives 0, and true).
UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, INT& Value);
UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, DWORD& Value);
UBOOL Parse(const TCHAR* Stream, const TCHAR* Match, FLOAT& Value);
// A truth value: OnOff = 1 when the value is "On", "True", GTrue or "1"
// (ignoring case), else 0.
UBOOL ParseUBOOL(const TCHAR* Stream, const TCHAR* Match, INT& OnOff);

// Whether the switch Param follows a "-" or "/" somewhere after the first
// character of Stream. The character after it is not examined: "-SILENTLY"
// holds the switch "Silent".
UBOOL ParseParam(const TCHAR* Stream, const TCHAR* Param);

// Skips spaces and tabs (kept even on false), then: true when the text starts
// with the word Match (not followed by a letter or digit), leaving *Stream at
// the arguments after the blanks that follow it. On a mismatch *Stream stays
// just after the leading blanks.
UBOOL ParseCommand(const TCHAR** Stream, const TCHAR* Match);

// Skips white space and ";" comments (to the end of their line).
void ParseNext(const TCHAR** Stream);

// The next token after spaces and tabs: a double-quoted text (with UseEscape, a
// backslash takes the next character literally) or a run of characters up to a
// space or tab. Result is always terminated (when MaxLen >= 1); true when the
// token holds at least one character. Characters of a plain token beyond the
// buffer are consumed and dropped; those of a quoted one stay in the text.
UBOOL ParseToken(const TCHAR*& Str, TCHAR* Result, INT MaxLen, INT UseEscape);
// The same into a string; Arg receives the token (empty on false).
UBOOL ParseToken(const TCHAR*& Str, FString& Arg, INT UseEscape);

// The next line. Unless Exact, a "|" outside quotes ends a command, "//" outside
// quotes starts a comment that is dropped, and every line ending and "|" after
// the command is consumed (so empty lines are skipped). With Exact the line is
// taken as it is and one line ending (CR, LF or CRLF) is consumed. Result is
// always terminated (when MaxLen >= 1); true when more text follows or this line
// held something.
UBOOL ParseLine(const TCHAR** Stream, TCHAR* Result, INT MaxLen, INT Exact);
UBOOL ParseLine(const TCHAR** Stream, FString& Result, INT Exact);
