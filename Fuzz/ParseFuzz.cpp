// The parse functions over any text: values, numbers, switches, commands,
// tokens and lines. Buffer forms write within their buffer (sized exactly, so
// the address sanitizer sees one byte past it) and agree with the string
// forms; token and line loops always move forward.
#include <memory>
#include <string>

#include "Core/Foundation/Name.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/String.h"
#include "Fuzz/FuzzSupport.h"

namespace {

// The first MaxLen - 1 characters of Whole: what a buffer of MaxLen holds.
std::string Clip(const std::string& Whole, INT MaxLen) {
  return MaxLen < 1 ? std::string() : Whole.substr(0, size_t(MaxLen - 1));
}

void Values(const char* Stream, const char* Match, INT MaxLen) {
  FString Whole;
  const UBOOL Found = Parse(Stream, Match, Whole);
  std::unique_ptr<TCHAR[]> Buffer(new TCHAR[size_t(MaxLen > 0 ? MaxLen : 1)]);
  Buffer[0] = 'x';
  const UBOOL FoundInBuffer = Parse(Stream, Match, Buffer.get(), MaxLen);
  FUZZ_CHECK(Found == FoundInBuffer, "the buffer and string forms disagree whether the value is there");
  if (Found && MaxLen >= 1)
    FUZZ_CHECK(std::string(Buffer.get()) == Clip(*Whole, MaxLen), "the buffer holds another value than the string");
  FName Name;
  Parse(Stream, Match, Name);
  INT I;
  DWORD D;
  FLOAT F;
  Parse(Stream, Match, I);
  Parse(Stream, Match, D);
  Parse(Stream, Match, F);
  ParseUBOOL(Stream, Match, I);
  ParseParam(Stream, Match);
  const char* Command = Stream;
  ParseCommand(&Command, Match);
  FUZZ_CHECK(Command >= Stream && Command <= Stream + strlen(Stream), "ParseCommand left the text");
  const char* Next = Stream;
  ParseNext(&Next);
  FUZZ_CHECK(Next >= Stream && Next <= Stream + strlen(Stream), "ParseNext left the text");
}

void Tokens(const char* Stream, INT MaxLen, INT UseEscape) {
  const char* End = Stream + strlen(Stream);
  std::unique_ptr<TCHAR[]> Buffer(new TCHAR[size_t(MaxLen > 0 ? MaxLen : 1)]);
  for (const char* P = Stream;;) {
    const char* Before = P;
    if (!ParseToken(P, Buffer.get(), MaxLen, UseEscape)) break;
    FUZZ_CHECK(P > Before && P <= End, "a token was read without moving forward");
    if (MaxLen >= 1) FUZZ_CHECK(strlen(Buffer.get()) < size_t(MaxLen), "a token fills more than its buffer");
  }
  FString Arg;
  for (const char* P = Stream;;) {
    const char* Before = P;
    if (!ParseToken(P, Arg, UseEscape)) break;
    FUZZ_CHECK(P > Before && P <= End, "a token was read without moving forward");
  }
}

void Lines(const char* Stream, INT MaxLen, INT Exact) {
  const char* End = Stream + strlen(Stream);
  std::unique_ptr<TCHAR[]> Buffer(new TCHAR[size_t(MaxLen > 0 ? MaxLen : 1)]);
  // A buffer with no room for a character takes nothing of a line: one call only.
  if (MaxLen < 2) {
    const char* P = Stream;
    ParseLine(&P, Buffer.get(), MaxLen, Exact);
    return;
  }
  for (const char* P = Stream;;) {
    const char* Before = P;
    if (!ParseLine(&P, Buffer.get(), MaxLen, Exact)) break;
    FUZZ_CHECK(P > Before || (P == End && Before == End), "a line was read without moving forward");
    if (P == Before) break;
    FUZZ_CHECK(P <= End, "a line ends past the text");
  }
  FString Line;
  for (const char* P = Stream;;) {
    const char* Before = P;
    if (!ParseLine(&P, Line, Exact)) break;
    if (P == Before) break;
    FUZZ_CHECK(P <= End, "a line ends past the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  return 0;
}

// Input: the buffer size (first byte), the key's length (second byte), the key,
// then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const INT MaxLen = Data[0] % 40;
  const size_t MatchLen = std::min<size_t>(Data[1] % 16, Size - 2);
  const std::string Match(reinterpret_cast<const char*>(Data) + 2, MatchLen);
  const std::string Stream(reinterpret_cast<const char*>(Data) + 2 + MatchLen, Size - 2 - MatchLen);
  Values(Stream.c_str(), Match.c_str(), MaxLen);
  for (INT Flag = 0; Flag < 2; Flag++) {
    Tokens(Stream.c_str(), MaxLen, Flag);
    Lines(Stream.c_str(), MaxLen, Flag);
  }
  return 0;
}
