// Tokens of property text.
#include <gtest/gtest.h>

#include "Core/Object/TextTokens.h"

namespace {

struct FTokenCase {
  const TCHAR* Text;
  INT Size;
  UBOOL Dotted;
  bool Valid;
  const TCHAR* Token;
  INT Consumed;
};

TEST(TextTokens, ReadTokenTable) {
  const FTokenCase Cases[] = {
      {"\"A\\41B\"x", 64, 0, true, "AAB", 7},
      {"\"back\\\\slash\"", 64, 0, true, "back\\slash", 13},
      {"\"open", 64, 0, false, nullptr, 0},
      {"\"ends\\", 64, 0, false, nullptr, 0},
      {"\"ends\\4", 64, 0, false, nullptr, 0},
      {"\"line\nbreak\"", 64, 0, false, nullptr, 0},
      {"\"abc\"", 5, 0, true, "abc", 5},
      {"\"abcd\"", 5, 0, false, nullptr, 0},
      {"abc def", 5, 0, true, "abc", 3},
      {"abcd", 5, 0, false, nullptr, 0},
      {"Engine.Actor", 64, 0, true, "Engine", 6},
      {"Engine.Actor", 64, 1, true, "Engine.Actor", 12},
      {"a_b-c+d", 64, 0, true, "a_b-c", 5},
      {"(", 64, 0, true, "(", 0},
      {"", 64, 0, true, "", 0},
  };
  for (const FTokenCase& C : Cases) {
    TCHAR Buffer[64];
    const TCHAR* Rest = ReadToken(C.Text, Buffer, C.Size, C.Dotted);
    if (!C.Valid) {
      EXPECT_EQ(Rest, nullptr) << C.Text;
      continue;
    }
    ASSERT_NE(Rest, nullptr) << C.Text;
    EXPECT_STREQ(Buffer, C.Token) << C.Text;
    EXPECT_EQ(Rest - C.Text, C.Consumed) << C.Text;
  }
}

TEST(TextTokens, HexDigit) {
  EXPECT_EQ(HexDigit('0'), 0);
  EXPECT_EQ(HexDigit('9'), 9);
  EXPECT_EQ(HexDigit('a'), 10);
  EXPECT_EQ(HexDigit('F'), 15);
  EXPECT_EQ(HexDigit('g'), 0);
  EXPECT_EQ(HexDigit(' '), 0);
}

TEST(TextTokens, TokenNeverWritesPastTheBuffer) {
  TCHAR Buffer[8];
  for (INT i = 0; i < 8; i++)
    Buffer[i] = 'Z';
  EXPECT_EQ(ReadToken("\"0123456789\"", Buffer, 4), nullptr);
  EXPECT_EQ(Buffer[4], 'Z');
  EXPECT_EQ(ReadToken("0123456789", Buffer, 4), nullptr);
  EXPECT_EQ(Buffer[4], 'Z');
}

}  // namespace
