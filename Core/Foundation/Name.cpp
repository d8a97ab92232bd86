// The global name table, its string pool and the composition ring.
#include "Core/Foundation/Name.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/String.h"

FNameTable FName::Names;
TArray<INT, INT, 2147483616> FName::Available;
INT FName::NameHash[NAME_HASH_SIZE];
UBOOL FName::Initialized = 0;
std::vector<BYTE> FName::NoObjectMarks;

TCHAR FNameEntry::NameRing[NAME_RING_BYTES];
INT FNameEntry::NameRingCursor = 0;

const FNameEntry::FFlagMapRow FNameEntry::FlagMap[8] = {
    {0x00000002, 0x01}, {0x00000010, 0x02}, {0x00000400, 0x04}, {0x00001000, 0x08},
    {0x00010000, 0x10}, {0x00020000, 0x20}, {0x00040000, 0x40}, {0x04000000, 0x80},
};

namespace {

// A text that needs more room than the whole ring is composed here instead;
// it stays valid until the next such text.
TCHAR* GLongNameBuffer = nullptr;
INT GLongNameBufferSize = 0;

INT DecimalDigits(DWORD Value) {
  INT Digits = 1;
  while (Value >= 10) {
    Value /= 10;
    Digits++;
  }
  return Digits;
}

INT BucketOfText(const TCHAR* Text) { return (INT)(appStrihash(Text) & (NAME_HASH_SIZE - 1)); }

// appToLower without a branch.
inline TCHAR LowerChar(TCHAR C) { return (TCHAR)(C | ((BYTE)(C - 'A') < 26 ? 0x20 : 0)); }

// Eight characters with ASCII capitals made small (bytes from 0x80 up stay as
// they are), as appToLower does one at a time.
inline QWORD FoldLowerWord(QWORD Chars) {
  const QWORD Low7 = Chars & 0x7F7F7F7F7F7F7F7Full;
  const QWORD AtLeastA = Low7 + 0x3F3F3F3F3F3F3F3Full;  // high bit set from 'A' (0x41) on
  const QWORD BeyondZ = Low7 + 0x2525252525252525ull;   // high bit set from '[' (0x5B) on
  const QWORD Capital = AtLeastA & ~BeyondZ & ~Chars & 0x8080808080808080ull;
  return Chars | (Capital >> 2);
}

// The Count (1 to 7) characters at Text as a little-endian load of them
// would place them, read without touching the bytes after them.
inline QWORD LoadShort(const TCHAR* Text, size_t Count) {
  if (Count >= 4) {
    DWORD Lo, Hi;
    memcpy(&Lo, Text, 4);
    memcpy(&Hi, Text + Count - 4, 4);
    return (QWORD)Lo | ((QWORD)Hi << (8 * (Count - 4)));
  }
  if (Count >= 2) {
    _WORD Lo, Hi;
    memcpy(&Lo, Text, 2);
    memcpy(&Hi, Text + Count - 2, 2);
    return (QWORD)Lo | ((QWORD)Hi << (8 * (Count - 2)));
  }
  return (QWORD)(BYTE)Text[0];
}

// The last Count (1 to 7) characters of a text of Length characters (at least
// 8) from Text, as LoadShort gives them: one load ending at the text's end.
inline QWORD LoadLast(const TCHAR* Text, size_t Length, size_t Count) {
  QWORD Chars;
  memcpy(&Chars, Text + Length - 8, 8);
  return Chars >> (8 * (8 - Count));
}

// Whether the Count characters at Text are Number's decimal digits (no sign,
// no leading zero); none at all when Number is -1.
bool NumberEquals(INT Number, const TCHAR* Text, size_t Count) {
  if (Number == -1)
    return Count == 0;
  if (Count == 0 || Count > 10)
    return false;
  if (*Text == '0')
    return Count == 1 && Number == 0;
  QWORD Value = 0;
  for (size_t i = 0; i < Count; i++) {
    const DWORD Digit = (DWORD)(BYTE)Text[i] - '0';
    if (Digit > 9)
      return false;
    Value = Value * 10 + Digit;
  }
  return Value == (QWORD)(DWORD)Number;
}

// Whether the rest of a text after the base is Number's decimal digits (no
// sign, no leading zero); nothing at all when Number is -1.
bool NumberEquals(INT Number, const TCHAR* Text) {
  if (Number == -1)
    return *Text == 0;
  if (*Text == '0')
    return Text[1] == 0 && Number == 0;
  QWORD Value = 0;
  INT Digits = 0;
  for (; *Text; Text++) {
    if (*Text < '0' || *Text > '9' || ++Digits > 10)
      return false;
    Value = Value * 10 + (QWORD)(*Text - '0');
  }
  return Digits > 0 && Value == (QWORD)(DWORD)Number;
}

// Whether Text equals an entry's composed text (base text and decimal number)
// ignoring letter case, as appStricmp against Name() would answer, without
// composing the text: the base is compared in place and the rest of Text must
// be the number's decimal digits (no sign, no leading zero).
bool TextEquals(const TCHAR* Base, INT Number, const TCHAR* Text) {
  if (!Base)
    return false;
  for (; *Base; Base++, Text++)
    if (LowerChar(*Base) != LowerChar(*Text))
      return false;
  return NumberEquals(Number, Text);
}

// The look-up index beside the hash chains: open addressing over (hash, index)
// slots, at most half full, so a look-up compares stored hashes in one
// contiguous run and reads only entries whose hash matches. The chains stay as
// they are (HashNext is public); the index answers the look-ups. Where two live
// entries carry the same text, the newer one comes first in the probe run, as
// it stood first in its chain. Host memory: the engine heaps see no change.
// A slot carries what a look-up compares, so it does not read the entry: a
// text of up to SHORT_TEXT characters whole, in the slot's two words; a longer
// one as the entry's base text and the number's decimal digits.
constexpr size_t SHORT_TEXT = 16;
struct alignas(32) FNameSlot {
  DWORD Hash;
  INT Index;  // INDEX_NONE: empty
  INT Length;       // of the composed text
  BYTE DigitCount;  // digits of the number; 0 when the name has none
  BYTE Dotted;      // the text holds a '.' (a look-up for an object resolves it as a path)
  union {
    // A short text: ShortWords of it.
    QWORD Words[2];
    // A longer one.
    struct {
      const TCHAR* Base;
      QWORD Digits;  // up to eight digits as a little-endian load places them; 0 beyond
    } Long;
  };
};
std::vector<FNameSlot> GNameIndex;
INT GNameIndexUsed = 0;
// Half the index's slots: the most it holds before it grows.
INT GNameIndexHalf = 0;

// By name index: the look-up index hash and the chain bucket of the entry the
// table added there, so that deleting it neither composes nor hashes its text
// (both hashes ignore letter case, so a case rewrite leaves them valid). A
// bucket of INDEX_NONE: nothing recorded.
struct FNameHashes {
  DWORD IndexHash;
  INT Bucket;
};
std::vector<FNameHashes> GNameHashes;

// Grows the record to hold Index. Out of line: the table rarely grows.
__attribute__((noinline)) void GrowNameHashes(INT Index) {
  GNameHashes.resize(size_t(Index) + 1 + GNameHashes.size() / 2, FNameHashes{0, INDEX_NONE});
}

FORCEINLINE void RecordNameHashes(INT Index, DWORD IndexHash, INT Bucket) {
  if ((size_t)Index >= GNameHashes.size())
    GrowNameHashes(Index);
  GNameHashes[size_t(Index)] = FNameHashes{IndexHash, Bucket};
}

FNameSlot EmptySlot() {
  FNameSlot Slot{};
  Slot.Index = INDEX_NONE;
  return Slot;
}

// A text of up to SHORT_TEXT characters as two words: the first eight
// characters (fewer as LoadShort places them), then the rest (as LoadLast
// places them; 0 when there is none).
FORCEINLINE void ShortWords(const TCHAR* Text, size_t Length, QWORD* Words) {
  if (Length >= 8) {
    memcpy(&Words[0], Text, 8);
    Words[1] = Length > 8 ? LoadLast(Text, Length, Length - 8) : 0;
  } else {
    Words[0] = Length ? LoadShort(Text, Length) : 0;
    Words[1] = 0;
  }
}

// Whether a short text's words are those of the slot's text ignoring letter
// case (the slot's text being as long).
FORCEINLINE bool ShortWordsEqual(const FNameSlot& Slot, const QWORD* Words) {
  if (__builtin_expect(Words[0] == Slot.Words[0] && Words[1] == Slot.Words[1], 1))
    return true;
  return FoldLowerWord(Words[0]) == FoldLowerWord(Slot.Words[0]) && FoldLowerWord(Words[1]) == FoldLowerWord(Slot.Words[1]);
}

// The slot of entry Index (Hash being its text's NameIndexHash): its base text
// Base (BaseLength characters, the pool's) followed by the DigitCount digits
// of its number at Digits.
FNameSlot NameSlotOf(DWORD Hash, INT Index, const TCHAR* Base, size_t BaseLength, const TCHAR* Digits,
                     size_t DigitCount) {
  FNameSlot Slot{};
  Slot.Hash = Hash;
  Slot.Index = Index;
  Slot.Dotted = BaseLength && memchr(Base, '.', BaseLength);
  Slot.DigitCount = (BYTE)DigitCount;
  Slot.Length = (INT)(BaseLength + DigitCount);
  if ((size_t)Slot.Length <= SHORT_TEXT) {
    TCHAR Text[SHORT_TEXT + 1] = {};
    if (BaseLength)
      memcpy(Text, Base, BaseLength);
    memcpy(Text + BaseLength, Digits, DigitCount);
    if (Slot.Length)
      ShortWords(Text, (size_t)Slot.Length, Slot.Words);
  } else {
    Slot.Long.Base = Base;
    if (DigitCount <= 8)
      memcpy(&Slot.Long.Digits, Digits, DigitCount);
  }
  return Slot;
}

// Whether the Length (at most SHORT_TEXT) characters at A and at B are the same.
FORCEINLINE bool SameShortText(const TCHAR* A, const TCHAR* B, size_t Length) {
  QWORD WordsA[2], WordsB[2];
  ShortWords(A, Length, WordsA);
  ShortWords(B, Length, WordsB);
  return WordsA[0] == WordsB[0] && WordsA[1] == WordsB[1];
}

// Whether either of two words holds a '.' among its bytes (the bytes past a
// short text's end, zeros, hold none): both tested at once, without a branch.
FORCEINLINE bool WordsHaveDot(QWORD First, QWORD Second) {
  const QWORD X = First ^ 0x2E2E2E2E2E2E2E2Eull, Y = Second ^ 0x2E2E2E2E2E2E2E2Eull;
  return (((X - 0x0101010101010101ull) & ~X) | ((Y - 0x0101010101010101ull) & ~Y)) & 0x8080808080808080ull;
}

// Makes Slot, in its place, what NameSlotOf gives for a text of Length (1 to
// SHORT_TEXT) characters at Text that is the base text as pooled followed by
// DigitCount digits. Field by field: every field a look-up reads is written.
FORCEINLINE void SetShortNameSlot(FNameSlot& Slot, DWORD Hash, INT Index, const TCHAR* Text, size_t Length,
                                  size_t DigitCount) {
  QWORD Words[2];
  ShortWords(Text, Length, Words);
  Slot.Hash = Hash;
  Slot.Index = Index;
  Slot.Length = (INT)Length;
  Slot.DigitCount = (BYTE)DigitCount;
  // Digits hold no '.': the whole text answers for its base.
  Slot.Dotted = WordsHaveDot(Words[0], Words[1]);
  Slot.Words[0] = Words[0];
  Slot.Words[1] = Words[1];
}

FNameSlot MakeNameSlot(DWORD Hash, INT Index) {
  const FNameEntry& Entry = FName::Names(Index);
  TCHAR Digits[11] = {};
  if (Entry.Number != -1)
    appItoaForName((DWORD)Entry.Number, Digits, 10);
  return NameSlotOf(Hash, Index, Entry.BaseText, Entry.BaseText ? strlen(Entry.BaseText) : 0, Digits, strlen(Digits));
}

// Whether the Count characters at Text are the number of entry Index (one of
// more than eight digits); out of line, as such numbers are rare.
__attribute__((noinline)) bool LongNumberEquals(INT Index, const TCHAR* Text, size_t Count) {
  return NumberEquals(FName::Names(Index).Number, Text, Count);
}

// Whether Text (Length characters, more than SHORT_TEXT) is the composed text
// of a slot of a longer text ignoring letter case, as TextEquals answers: the
// base eight characters at a time (folded only where they differ as they
// are), the digits in one load.
__attribute__((noinline)) bool LongTextEquals(const FNameSlot& Slot, const TCHAR* Text, size_t Length) {
  const size_t BaseLength = Length - Slot.DigitCount;
  const TCHAR* const Base = Slot.Long.Base;
  size_t i = 0;
  for (; i + 8 <= BaseLength; i += 8) {
    QWORD A, B;
    memcpy(&A, Base + i, 8);
    memcpy(&B, Text + i, 8);
    if (__builtin_expect(A != B, 0) && FoldLowerWord(A) != FoldLowerWord(B))
      return false;
  }
  if (i < BaseLength) {
    const size_t Rest = BaseLength - i;
    const QWORD A = i ? LoadLast(Base, BaseLength, Rest) : LoadShort(Base, Rest);
    const QWORD B = i ? LoadLast(Text, BaseLength, Rest) : LoadShort(Text, Rest);
    if (__builtin_expect(A != B, 0) && FoldLowerWord(A) != FoldLowerWord(B))
      return false;
  }
  const size_t Count = (size_t)Slot.DigitCount;
  if (Count == 0)
    return true;
  if (Count > 8)
    return LongNumberEquals(Slot.Index, Text + BaseLength, Count);
  return LoadLast(Text, Length, Count) == Slot.Long.Digits;
}

// Whether Text (Length characters) is the slot's entry's composed text ignoring
// letter case, as TextEquals answers (the digits, not being letters, compare
// the same folded). A short text is compared whole, folded only where the
// words differ as they are.
FORCEINLINE bool SlotTextEquals(const FNameSlot& Slot, const TCHAR* Text, size_t Length) {
  if (Length != (size_t)Slot.Length)
    return false;
  if (Length > SHORT_TEXT)
    return LongTextEquals(Slot, Text, Length);
  QWORD Words[2];
  ShortWords(Text, Length, Words);
  return ShortWordsEqual(Slot, Words);
}

// Hash of a whole text, the same for texts that TextEquals finds equal: every
// character is hashed with its 0x20 bit set, which makes capitals and small
// letters one (and a few other pairs, such as '@' and '`', which only share a
// hash). A short text is hashed from its two words, a longer one eight
// characters at a time; the high half of the last product depends on every
// bit before it.
constexpr QWORD HASH_K = 0x9E3779B97F4A7C15ull;
constexpr QWORD CASE_BITS = 0x2020202020202020ull;
FORCEINLINE DWORD ShortTextHash(const QWORD* Words, size_t Length) {
  QWORD Hash = (Length * HASH_K ^ (Words[0] | CASE_BITS)) * HASH_K;
  Hash ^= Hash >> 29;
  Hash = (Hash ^ (Words[1] | CASE_BITS)) * HASH_K;
  return (DWORD)(Hash >> 32);
}

FORCEINLINE DWORD NameIndexHash(const TCHAR* Text, size_t Length) {
  if (Length <= SHORT_TEXT) {
    QWORD Words[2];
    ShortWords(Text, Length, Words);
    return ShortTextHash(Words, Length);
  }
  constexpr QWORD K = HASH_K;
  QWORD Hash = Length * K;
  size_t i = 0;
  for (; i + 8 <= Length; i += 8) {
    QWORD Chars;
    memcpy(&Chars, Text + i, 8);
    Hash = (Hash ^ (Chars | CASE_BITS)) * K;
    Hash ^= Hash >> 29;
  }
  if (i < Length) {
    // The last characters, placed as a little-endian load would place them.
    const QWORD Chars = i ? LoadLast(Text, Length, Length - i) : LoadShort(Text, Length);
    Hash = (Hash ^ (Chars | CASE_BITS)) * K;
  }
  return (DWORD)(Hash >> 32);
}

DWORD NameIndexHash(const TCHAR* Text) { return NameIndexHash(Text, strlen(Text)); }

// The first empty place of the run that starts at Hash's slot.
FORCEINLINE FNameSlot& NameIndexEmptyPlace(DWORD Hash) {
  const size_t Mask = GNameIndex.size() - 1;
  size_t i = Hash & Mask;
  while (GNameIndex[i].Index != INDEX_NONE)
    i = (i + 1) & Mask;
  return GNameIndex[i];
}

// The slot comes by reference and is copied here (the copy is swapped along the
// probe): a 32-byte-aligned type passed by value draws GCC's note on an old ABI change.
FORCEINLINE void NameIndexPlace(const FNameSlot& Placed, const TCHAR* Text) {
  const size_t Mask = GNameIndex.size() - 1;
  if (!Text) {
    // Nothing moves: the slot goes to the first empty place of its run. It is
    // copied field by field: a slot just made was written so, and a wide read
    // of narrow writes waits for them to reach the cache.
    FNameSlot& At = NameIndexEmptyPlace(Placed.Hash);
    At.Hash = Placed.Hash;
    At.Index = Placed.Index;
    At.Length = Placed.Length;
    At.DigitCount = Placed.DigitCount;
    At.Dotted = Placed.Dotted;
    At.Words[0] = Placed.Words[0];
    At.Words[1] = Placed.Words[1];
    return;
  }
  FNameSlot Slot = Placed;
  for (size_t i = Slot.Hash & Mask;; i = (i + 1) & Mask) {
    FNameSlot& At = GNameIndex[i];
    if (At.Index == INDEX_NONE) {
      At = Slot;
      return;
    }
    // An older entry of the same text moves behind the newer one.
    if (Text && At.Hash == Slot.Hash && TextEquals(FName::Names(At.Index).BaseText, FName::Names(At.Index).Number, Text))
      std::swap(At, Slot);
  }
}

// Grows the index when one more slot would make it over half full.
inline void NameIndexMakeRoom();

// Places Slot in the index, growing it first when it would be over half full;
// Text as NameIndexPlace takes it (null when no live entry holds the text).
inline void NameIndexAddSlot(const FNameSlot& Slot, const TCHAR* Text);

void NameIndexAdd(DWORD Hash, INT Index, const TCHAR* Text) { NameIndexAddSlot(MakeNameSlot(Hash, Index), Text); }

// Doubles the index (2048 slots at first), placing every slot again. Out of
// line: additions rarely grow the index.
__attribute__((noinline)) void NameIndexGrow() {
  std::vector<FNameSlot> Old(GNameIndex.size() < 1024 ? 2048 : GNameIndex.size() * 2, EmptySlot());
  Old.swap(GNameIndex);
  GNameIndexHalf = INT(GNameIndex.size() / 2);
  // Rehashing keeps the order of equal texts: starting at an empty slot, each
  // run is re-placed front to back.
  size_t Start = 0;
  while (Start < Old.size() && Old[Start].Index != INDEX_NONE)
    Start++;
  for (size_t n = 0; n < Old.size(); n++) {
    const FNameSlot& Moved = Old[(Start + n) % Old.size()];
    if (Moved.Index != INDEX_NONE)
      NameIndexPlace(Moved, nullptr);
  }
}

inline void NameIndexMakeRoom() {
  if (GNameIndexUsed >= GNameIndexHalf)
    NameIndexGrow();
}

inline void NameIndexAddSlot(const FNameSlot& Slot, const TCHAR* Text) {
  NameIndexMakeRoom();
  NameIndexPlace(Slot, Text);
  GNameIndexUsed++;
}

void NameIndexRemove(DWORD Hash, INT Index) {
  if (GNameIndex.empty())
    return;
  const size_t Mask = GNameIndex.size() - 1;
  size_t Hole = Hash & Mask;
  while (GNameIndex[Hole].Index != Index) {
    if (GNameIndex[Hole].Index == INDEX_NONE)
      return;
    Hole = (Hole + 1) & Mask;
  }
  // Backward-shift deletion: later members of the run move into the hole when
  // their home lies at or before it; their order is kept.
  for (size_t i = (Hole + 1) & Mask; GNameIndex[i].Index != INDEX_NONE; i = (i + 1) & Mask) {
    const size_t Home = GNameIndex[i].Hash & Mask;
    if (((i - Home) & Mask) >= ((i - Hole) & Mask)) {
      GNameIndex[Hole] = GNameIndex[i];
      Hole = i;
    }
  }
  GNameIndex[Hole].Index = INDEX_NONE;
  GNameIndexUsed--;
}

}  // namespace

// Flag map

BYTE FNameEntry::TranslateFlagsToFNameSpace(DWORD ObjectFlags) {
  BYTE Result = 0;
  for (const FFlagMapRow& Row : FlagMap)
    if (ObjectFlags & Row.ObjectFlag)
      Result |= Row.NameFlag;
  return Result;
}

DWORD FNameEntry::TranslateFlagsToObjectSpace(BYTE NameFlags) {
  DWORD Result = 0;
  for (const FFlagMapRow& Row : FlagMap)
    if (NameFlags & Row.NameFlag)
      Result |= Row.ObjectFlag;
  return Result;
}

// Splitting and composing

namespace {

// Reads the pool's last text again when Text is it (its letter case rewritten).
void NotePoolTextRewritten(const TCHAR* Text);

// SplitNameText for a text whose last eight characters are all digits: one
// pass back over the run of trailing digits, however long. Out of line: such
// texts are rare.
__attribute__((noinline)) UBOOL SplitLongDigitRun(const TCHAR* Text, INT Length, INT* Pivot, INT* Number) {
  // Where the run starts, where its first digit that is not a zero stands,
  // and the value of the digits from there. The value is exact while they
  // are at most ten (the arithmetic wraps beyond, and such a text is not
  // split).
  INT RunStart = Length, P = Length;
  QWORD Value = 0, Scale = 1;
  for (DWORD Digit; RunStart > 0 && (Digit = (DWORD)(BYTE)Text[RunStart - 1] - '0') <= 9; Scale *= 10) {
    RunStart--;
    if (Digit) {
      P = RunStart;
      Value += Digit * Scale;
    }
  }
  if (RunStart == 0)
    return 0;  // digits only
  if (P >= Length || P < 4)
    return 0;  // only zeros, or too short a base
  // The number must compose back to the same digits: texts whose digits
  // would saturate in the conversion stay whole.
  if (Length - P > 10 || Value > 2147483647ull)
    return 0;
  *Pivot = P;
  *Number = (INT)Value;
  return 1;
}

// The number of at most seven digits' values in the top bytes of Digits, the
// first in the lowest of them, the bytes below it zeros: pairs, then fours,
// then the eight as one number.
FORCEINLINE INT DigitBytesValue(QWORD Digits) {
  QWORD Value = Digits * 10 + (Digits >> 8);
  Value = ((Value & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
           ((Value >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
          32;
  return (INT)Value;
}

// SplitNameText's answer from the text's last eight characters, Tail (the
// last in the top byte; a text of Length below 8 has zero bytes, not digits,
// below its first): 1 split (*Pivot and *Number set), 0 not split, -1 a run
// of digits that fills the word (the long way). The run of trailing digits,
// its first digit that is not a zero and its value come from the word at once.
FORCEINLINE int SplitTailWord(QWORD Tail, INT Length, INT* Pivot, INT* Number) {
  // A digit's byte becomes its value; the top bit of each byte of NotDigit
  // marks a byte whose value is not 0 to 9.
  const QWORD Values = Tail ^ 0x3030303030303030ull;
  const QWORD NotDigit = (((Values & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | Values) & 0x8080808080808080ull;
  if (__builtin_expect(NotDigit == 0, 0))
    return -1;
  const INT Run = __builtin_clzll(NotDigit) >> 3;
  if (Run == 0 || Run == Length)
    return 0;  // no trailing digit, or digits only
  const QWORD RunBytes = ~0ull << (64 - 8 * Run);
  const QWORD NotZero = (((Values & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | Values) & 0x8080808080808080ull & RunBytes;
  if (!NotZero)
    return 0;  // only zeros
  // Leading zeros belong to the base.
  const INT P = Length - 8 + (__builtin_ctzll(NotZero) >> 3);
  if (P < 4)
    return 0;  // too short a base
  *Pivot = P;
  *Number = DigitBytesValue(Values & RunBytes);
  return 1;
}

// FindStringPivotPoint that also gives the number after the pivot (the value
// appAtoi would read there). Inline: every new name is split. The text's last
// eight characters are read as one word (SplitTailWord); a run of digits that
// fills the word goes on the long way.
FORCEINLINE UBOOL SplitNameText(const TCHAR* Text, INT Length, INT* Pivot, INT* Number) {
  if (!Text || Length <= 0)
    return 0;
  QWORD Tail;
  if (Length >= 8)
    memcpy(&Tail, Text + Length - 8, 8);
  else
    Tail = LoadShort(Text, (size_t)Length) << (8 * (8 - Length));
  const int Split = SplitTailWord(Tail, Length, Pivot, Number);
  if (__builtin_expect(Split < 0, 0))
    return SplitLongDigitRun(Text, Length, Pivot, Number);
  return (UBOOL)Split;
}

}  // namespace

UBOOL FindStringPivotPoint(const TCHAR* Text, INT Length, INT* Pivot) {
  INT Number = 0;
  return SplitNameText(Text, Length, Pivot, &Number);
}

void appItoaForName(DWORD Value, TCHAR* Out, INT Radix) {
  if (Radix < 2 || Radix > 16)
    Radix = 10;
  TCHAR Digits[33];
  INT Count = 0;
  do {
    Digits[Count++] = "0123456789abcdef"[Value % (DWORD)Radix];
    Value /= (DWORD)Radix;
  } while (Value);
  for (INT i = 0; i < Count; i++)
    Out[i] = Digits[Count - 1 - i];
  Out[Count] = 0;
}

const TCHAR* FNameEntry::Name() const {
  if (!BaseText)
    return nullptr;
  if (Number == -1)
    return BaseText;
  const INT Length = appStrlen(BaseText);
  // The ring reserves the base, six digits and a terminator; a longer number
  // reserves what it really needs so nothing is written past the ring.
  const INT Needed = Length + DecimalDigits((DWORD)Number) + 1;
  const INT Reserve = Needed > Length + 7 ? Needed : Length + 7;
  TCHAR* Out;
  if (Reserve > NAME_RING_BYTES - 1) {
    if (Needed > GLongNameBufferSize) {
      TCHAR* Grown = (TCHAR*)appRealloc(GLongNameBuffer, (DWORD)Needed);
      if (!Grown)
        return BaseText;
      GLongNameBuffer = Grown;
      GLongNameBufferSize = Needed;
    }
    Out = GLongNameBuffer;
  } else {
    if (NameRingCursor + Reserve > NAME_RING_BYTES - 1)
      NameRingCursor = 0;
    Out = NameRing + NameRingCursor;
    NameRingCursor += Reserve;
  }
  appMemcpy(Out, BaseText, (size_t)Length);
  appItoaForName((DWORD)Number, Out + Length, 10);
  return Out;
}

void FNameEntry::UpdateName(const TCHAR* Text) {
  if (!BaseText || !Text)
    return;
  // Works on Text itself rather than a fixed-size copy, so texts of any length
  // are rewritten whole; only as many characters as the pooled text holds are
  // ever written.
  const INT TextLength = appStrlen(Text);
  INT Pivot = 0;
  const INT BaseLength = FindStringPivotPoint(Text, TextLength, &Pivot) ? Pivot : TextLength;
  if (BaseLength != appStrlen(BaseText) || appStrnicmp(BaseText, Text, BaseLength) != 0)
    return;
  appMemcpy(BaseText, Text, (size_t)BaseLength);
  NotePoolTextRewritten(BaseText);
}

// String pool
//
// A node is packed: the link to the next node of its bucket, a length byte (the
// length modulo 256), the characters and a terminating zero. The link is a host
// pointer (8 bytes here), so a node of a text of length L takes L + 10 bytes
// rather than the L + 6 of a 4-byte link; the block keeps its size. Links are
// read and written with memcpy because nodes are not aligned.

BYTE* StringHashBlockPtr = nullptr;
INT gTotalStringSize = 0;

namespace {

BYTE* GStringHashTable[NAME_HASH_SIZE];
constexpr INT POOL_NODE_HEADER = (INT)sizeof(BYTE*) + 1;

BYTE* PoolNodeNext(const BYTE* Node) {
  BYTE* Next;
  appMemcpy(&Next, Node, sizeof(Next));
  return Next;
}
void SetPoolNodeNext(BYTE* Node, BYTE* Next) { appMemcpy(Node, &Next, sizeof(Next)); }
BYTE PoolNodeLength(const BYTE* Node) { return Node[sizeof(BYTE*)]; }
TCHAR* PoolNodeText(BYTE* Node) { return (TCHAR*)(Node + POOL_NODE_HEADER); }
// Whether a node's text is Length characters long. The length byte holds the
// length modulo 256: a longer text whose byte matches ends later than Length,
// so the character at Length is inside it and not its terminator.
bool PoolNodeHasLength(BYTE* Node, size_t Length) {
  return PoolNodeLength(Node) == Length && PoolNodeText(Node)[Length] == 0;
}
bool IsInPoolBlock(const BYTE* Node) {
  return StringHashBlockPtr && Node >= StringHashBlockPtr && Node < StringHashBlockPtr + NAME_STRING_POOL_BYTES;
}

// One character's step of appStrihash, the character already in upper case.
FORCEINLINE DWORD StrihashStep(DWORD Hash, BYTE Upper) { return (Hash >> 8) ^ GCRCTable[(Hash ^ Upper) & 0xFF]; }

}  // namespace

DWORD appStrnihash(const TCHAR* Text, INT Count) {
  DWORD Hash = 0;
  for (INT i = 0; i < Count && Text[i]; i++)
    Hash = StrihashStep(Hash, (BYTE)appToUpper(Text[i]));
  return Hash;
}

namespace {

// The node StringHashTableAdd returned last. It stands first in its bucket (a
// node found moves there, a new one goes there), so the same text asked for
// again is answered by it, as the bucket walk would answer.
BYTE* GLastPoolNode = nullptr;
// The appStrnihash of the text that node was asked for: its own text's.
DWORD GLastPoolHash = 0;
// Whether that node's text holds a '.': 1 or 0, -1 until asked (a letter
// case rewrite of the text leaves it as it is).
signed char GLastPoolDots = -1;
// GLastPoolHash gone on over k zero characters, for k of 0 to 7 (see
// DigitsChainHash).
DWORD GLastPoolShifted[8];

// The first characters of that node's text as the short way compares a base
// with them, for a length byte of 4 to 15: the first eight (fewer, as
// LoadShort places them) and, from eight on, the eight ending at that length.
QWORD GLastPoolFirst = 0, GLastPoolLast = 0;
// The bytes of a text's first word that hold GLastPoolFirst's characters.
QWORD GLastPoolFirstBytes = 0;
// The length of that node's text when the short way may take it as a base:
// 4 to 15 characters, not all digits, any digits it ends in zeros (so a
// text of it and digits from 1 to 9 on splits right after it); else 0.
size_t GLastPoolBaseLength = 0;

// Reads GLastPoolFirst and GLastPoolLast from the pool's last node.
void ReadLastPoolWords() {
  const size_t Length = PoolNodeLength(GLastPoolNode);
  const TCHAR* const Text = PoolNodeText(GLastPoolNode);
  GLastPoolBaseLength = 0;
  if (Length < 4 || Length > SHORT_TEXT - 1)
    return;
  if (Text[Length] != 0) {
    // A text of 256 characters or more: no base matches words of zeros.
    GLastPoolFirst = GLastPoolLast = 0;
    return;
  }
  // Its last character that is not a zero (the first, if all are).
  const TCHAR* Before = Text + Length - 1;
  while (Before > Text && *Before == '0')
    Before--;
  if ((BYTE)(*Before - '0') > 9)
    GLastPoolBaseLength = Length;
  if (Length >= 8) {
    memcpy(&GLastPoolFirst, Text, 8);
    memcpy(&GLastPoolLast, Text + Length - 8, 8);
    GLastPoolFirstBytes = ~0ull;
  } else {
    GLastPoolFirst = LoadShort(Text, Length);
    GLastPoolFirstBytes = (1ull << (8 * Length)) - 1;
  }
}

FORCEINLINE void SetLastPoolNode(BYTE* Node, DWORD Hash) {
  GLastPoolNode = Node;
  GLastPoolHash = Hash;
  GLastPoolDots = -1;
  for (INT k = 0; k < 8; k++, Hash = StrihashStep(Hash, 0))
    GLastPoolShifted[k] = Hash;
  ReadLastPoolWords();
}

// Whether the first Length (4 to 15, the pool's last node's length byte)
// characters of a text of at least eight, whose first eight are First, are
// those of the pool's last text as they stand (as SameShortText answers).
FORCEINLINE bool IsLastPoolText(const TCHAR* Text, QWORD First, size_t Length) {
  if (Length >= 8) {
    QWORD Last;
    memcpy(&Last, Text + Length - 8, 8);
    return First == GLastPoolFirst && Last == GLastPoolLast;
  }
  return (First & GLastPoolFirstBytes) == GLastPoolFirst;
}

void NotePoolTextRewritten(const TCHAR* Text) {
  if (GLastPoolNode && Text == PoolNodeText(GLastPoolNode))
    ReadLastPoolWords();
}

// The chain hash's steps over a number's digits, two digits a look-up. A step
// is linear in the hash and the character taken together, so the hash after
// k digits is the base's hash after k zero characters (GLastPoolShifted)
// combined with the hash from 0 over the digits. Pair p of a word (its bytes
// 6 - 2p and 7 - 2p, the later character higher) stands 2p characters before
// the end: row p holds, for each byte pair's 11 * first + second with each
// byte a digit's value plus one (0: no character), the hash from 0 over the
// pair's digits followed by 2p zero characters.
DWORD GDigitPairSteps[4][121];

void InitDigitPairSteps() {
  // AfterDigit[m][d]: the hash from 0 over digit d then m zero characters.
  DWORD AfterDigit[8][10];
  for (INT d = 0; d < 10; d++) {
    DWORD Hash = StrihashStep(0, BYTE('0' + d));
    for (INT m = 0; m < 8; m++, Hash = StrihashStep(Hash, 0))
      AfterDigit[m][d] = Hash;
  }
  for (INT p = 0; p < 4; p++)
    for (INT First = 0; First < 11; First++)
      for (INT Second = 0; Second < 11; Second++)
        GDigitPairSteps[p][11 * First + Second] = (First ? AfterDigit[2 * p + 1][First - 1] : 0) ^
                                                  (Second ? AfterDigit[2 * p][Second - 1] : 0);
}

// The chain hash of the pool's last text followed by the Count (1 to 7)
// digits whose values are in the top bytes of Digits (DigitBytes marks
// them), as Count steps would give it. The pairs beyond the last four
// digits, none for the usual number, are looked up only when there are some.
FORCEINLINE DWORD DigitsChainHash(QWORD Digits, QWORD DigitBytes, size_t Count) {
  const QWORD Ones = Digits + (0x0101010101010101ull & DigitBytes);
  // Each byte 11 * its own plus the next one's: at most 120, no carries.
  const QWORD Pairs = Ones * 11 + (Ones >> 8);
  DWORD Hash = GLastPoolShifted[Count] ^ GDigitPairSteps[0][(Pairs >> 48) & 0xFF] ^ GDigitPairSteps[1][(Pairs >> 32) & 0xFF];
  if (__builtin_expect(Count > 4, 0))
    Hash ^= GDigitPairSteps[2][(Pairs >> 16) & 0xFF] ^ GDigitPairSteps[3][Pairs & 0xFF];
  return Hash;
}

// Whether the text of the pool's last node holds a '.'.
FORCEINLINE bool LastPoolNodeDotted() {
  if (__builtin_expect(GLastPoolDots < 0, 0))
    GLastPoolDots = memchr(PoolNodeText(GLastPoolNode), '.', PoolNodeLength(GLastPoolNode)) != nullptr;
  return GLastPoolDots;
}

// Whether the Length characters at A and at B are equal ignoring letter case,
// as appStrnicmp answers for texts without a zero among them: eight
// characters at a time, folded only where they differ as they are.
FORCEINLINE bool FoldEquals(const TCHAR* A, const TCHAR* B, size_t Length, bool* Exact) {
  bool Same = true;
  size_t i = 0;
  for (; i + 8 <= Length; i += 8) {
    QWORD X, Y;
    memcpy(&X, A + i, 8);
    memcpy(&Y, B + i, 8);
    if (X != Y) {
      Same = false;
      if (FoldLowerWord(X) != FoldLowerWord(Y))
        return false;
    }
  }
  if (i < Length) {
    const size_t Rest = Length - i;
    const QWORD X = i ? LoadLast(A, Length, Rest) : LoadShort(A, Rest);
    const QWORD Y = i ? LoadLast(B, Length, Rest) : LoadShort(B, Rest);
    if (X != Y) {
      Same = false;
      if (FoldLowerWord(X) != FoldLowerWord(Y))
        return false;
    }
  }
  *Exact = Same;
  return true;
}

FORCEINLINE bool FoldEquals(const TCHAR* A, const TCHAR* B, size_t Length) {
  bool Exact;
  return FoldEquals(A, B, Length, &Exact);
}

// Whether a pool node holds the Length characters at Text, as the pool
// matches them. Plain: Text holds no zero among them (then neither does a
// node that matches, whose text is at least as long).
template <bool Plain>
FORCEINLINE bool PoolNodeMatches(BYTE* Node, const TCHAR* Text, INT Length) {
  if (Length < 0 || !PoolNodeHasLength(Node, (size_t)Length))
    return false;
  return Plain ? FoldEquals(PoolNodeText(Node), Text, (size_t)Length)
               : appStrnicmp(PoolNodeText(Node), Text, Length) == 0;
}

// StringHashTableAdd for the Length characters at Text, whose appStrnihash is
// Hash.
template <bool Plain>
const TCHAR* StringHashTableAddHashed(const TCHAR* Text, INT Length, DWORD Hash) {
  if (GLastPoolNode && PoolNodeMatches<Plain>(GLastPoolNode, Text, Length))
    return PoolNodeText(GLastPoolNode);
  BYTE*& Head = GStringHashTable[Hash & (NAME_HASH_SIZE - 1)];
  BYTE* Prev = nullptr;
  for (BYTE* Node = Head; Node; Prev = Node, Node = PoolNodeNext(Node)) {
    if (PoolNodeMatches<Plain>(Node, Text, Length)) {
      if (Prev) {
        SetPoolNodeNext(Prev, PoolNodeNext(Node));
        SetPoolNodeNext(Node, Head);
        Head = Node;
      }
      SetLastPoolNode(Node, Hash);
      return PoolNodeText(Node);
    }
  }
  const INT NodeSize = Length + POOL_NODE_HEADER + 1;
  BYTE* Node;
  if (StringHashBlockPtr && (SQWORD)gTotalStringSize + NodeSize < NAME_STRING_POOL_BYTES)
    Node = StringHashBlockPtr + gTotalStringSize;
  else
    Node = (BYTE*)appMalloc((DWORD)NodeSize);
  // The offset keeps growing past the block, so once one node has not fitted
  // every later one is allocated separately.
  if (gTotalStringSize < 0x7fffffff - NodeSize)
    gTotalStringSize += NodeSize;
  else
    gTotalStringSize = 0x7fffffff;
  SetPoolNodeNext(Node, Head);
  Node[sizeof(BYTE*)] = (BYTE)Length;
  appMemcpy(PoolNodeText(Node), Text, (size_t)Length);
  PoolNodeText(Node)[Length] = 0;
  Head = Node;
  SetLastPoolNode(Node, Hash);
  return PoolNodeText(Node);
}

}  // namespace

const TCHAR* StringHashTableAdd(const TCHAR* Text, INT Length) {
  if (Length < 0)
    Length = 0;
  return StringHashTableAddHashed<false>(Text, Length, appStrnihash(Text, Length));
}

void StringHashTableInit() {
  if (!StringHashBlockPtr)
    StringHashBlockPtr = (BYTE*)appMalloc(NAME_STRING_POOL_BYTES);
  gTotalStringSize = 0;
  appMemzero(GStringHashTable, sizeof(GStringHashTable));
  GLastPoolNode = nullptr;
  GLastPoolBaseLength = 0;
}

void StringHashTableExit() {
  // Nodes allocated outside the block are given back too, so that a new life
  // of the table leaks nothing.
  for (BYTE*& Head : GStringHashTable) {
    for (BYTE* Node = Head; Node;) {
      BYTE* Next = PoolNodeNext(Node);
      if (!IsInPoolBlock(Node))
        appFree(Node);
      Node = Next;
    }
    Head = nullptr;
  }
  appFree(StringHashBlockPtr);
  StringHashBlockPtr = nullptr;
  gTotalStringSize = 0;
  GLastPoolNode = nullptr;
  GLastPoolBaseLength = 0;
}

INT StringHashTableSizeInBytes() { return NAME_STRING_POOL_BYTES; }

void StringHashTableDump() {}

// Entries

FNameEntry AllocateNameEntry(const TCHAR* Text, DWORD /*Index*/, DWORD ObjectFlags, DWORD HashNext) {
  FNameEntry Entry;
  const INT Length = appStrlen(Text);
  INT Pivot = 0, Number = -1;
  const UBOOL Split = SplitNameText(Text, Length, &Pivot, &Number);
  Entry.HashNext = (INT)HashNext;
  Entry.BaseText = (TCHAR*)StringHashTableAdd(Text, Split ? Pivot : Length);
  Entry.Number = Split ? Number : -1;
  Entry.Flags = FNameEntry::TranslateFlagsToFNameSpace(ObjectFlags);
  return Entry;
}

FArchive& operator<<(FArchive& Ar, FNameEntry& Entry) {
  if (Ar.IsSaving() && !Ar.IsLoading()) {
    // The bytes an FString of the text writes (its count, its characters with
    // the terminating zero), without building one; a text longer than the
    // copy here takes the FString below.
    const TCHAR* Text = Entry.Name();
    const INT Length = Text ? appStrlen(Text) : 0;
    TCHAR Copy[256];
    if (Length < (INT)sizeof(Copy)) {
      INT Count = Length ? Length + 1 : 0;
      if (Count)
        appMemcpy(Copy, Text, (size_t)Count);
      Ar.CountBytes((SIZE_T)Count, (SIZE_T)((Count + 31) / 32 * 32));  // as the FString's store would count
      Ar << AR_INDEX(Count);
      if (Count)
        Ar.Serialize(Copy, Count);
      DWORD ObjectFlags = FNameEntry::TranslateFlagsToObjectSpace(Entry.Flags);
      Ar.ByteOrderSerialize(&ObjectFlags, sizeof(ObjectFlags));
      return Ar;
    }
  }
  if (!Ar.IsLoading()) {
    const TCHAR* Text = Entry.Name();
    FString Str(Text ? Text : "");
    DWORD ObjectFlags = FNameEntry::TranslateFlagsToObjectSpace(Entry.Flags);
    Ar << Str;
    Ar.ByteOrderSerialize(&ObjectFlags, sizeof(ObjectFlags));
    return Ar;
  }
  FString Str;
  Ar << Str;
  TCHAR Text[64];
  appStrcpy(Text, *Str);  // at most 63 characters
  const INT Length = appStrlen(Text);
  INT Pivot = 0, Number = -1;
  INT BaseLength = Length;
  if (SplitNameText(Text, Length, &Pivot, &Number)) {
    BaseLength = Pivot;
    Entry.Number = Number;
  }
  Entry.BaseText = (TCHAR*)StringHashTableAdd(Text, BaseLength);
  DWORD ObjectFlags = 0;
  Ar.ByteOrderSerialize(&ObjectFlags, sizeof(ObjectFlags));
  Entry.Flags = FNameEntry::TranslateFlagsToFNameSpace(ObjectFlags);
  return Ar;
}

// Table

INT FNameTable::Add(INT /*Count*/) {
  const INT Banks = NamesBank.Num();
  if (!Banks || NamesBank(Banks - 1)->Num() >= NAME_BANK_SIZE) {
    // The bank's storage is reserved once for all its entries and never moves.
    FBank* Bank = ::new (appMalloc(sizeof(FBank))) FBank();
    Bank->Empty(NAME_BANK_SIZE);
    NamesBank.AddItem(Bank);
  }
  FBank* Last = NamesBank(NamesBank.Num() - 1);
  const INT Slot = Last->Add(1);
  EntryAddresses.push_back(&(*Last)(Slot));
  return NAME_BANK_SIZE * (NamesBank.Num() - 1) + Slot;
}

INT FNameTable::AddItem(const FNameEntry& Entry) {
  const INT Index = Add(1);
  (*this)(Index) = Entry;
  return Index;
}

void FNameTable::Empty() {
  for (INT i = 0; i < NamesBank.Num(); i++) {
    NamesBank(i)->~FBank();
    appFree(NamesBank(i));
  }
  NamesBank.Empty();
  std::vector<FNameEntry*>().swap(EntryAddresses);
}

void FNameTable::CountBytes(FArchive& Ar) const {
  for (INT i = 0; i < NamesBank.Num(); i++)
    NamesBank(i)->CountBytes(Ar);
}

FNameEntry* ConvertIndexToEntry(DWORD Index) {
  if (Index == (DWORD)INDEX_NONE || Index >= (DWORD)FName::Names.Num())
    return nullptr;
  return &FName::Names((INT)Index);
}

INT ConvertEntryToIndex(FNameEntry* Entry) {
  static INT LastBank = 0;
  if (!Entry)
    return INDEX_NONE;
  TArray<FNameTable::FBank*>& Banks = FName::Names.NamesBank;
  auto IndexIn = [&](INT Bank) -> INT {
    FNameEntry* First = Banks(Bank)->GetData();
    if (First && Entry >= First && Entry < First + Banks(Bank)->Num())
      return (INT)(Entry - First) + NAME_BANK_SIZE * Bank;
    return INDEX_NONE;
  };
  if (LastBank < Banks.Num()) {
    const INT Index = IndexIn(LastBank);
    if (Index != INDEX_NONE)
      return Index;
  }
  for (INT Bank = 0; Bank < Banks.Num(); Bank++) {
    const INT Index = IndexIn(Bank);
    if (Index != INDEX_NONE) {
      LastBank = Bank;
      return Index;
    }
  }
  return INDEX_NONE;
}

FNameEntry* HashLinkListNext(FNameEntry* Entry) { return Entry ? ConvertIndexToEntry((DWORD)Entry->HashNext) : nullptr; }

// FName

const TCHAR* FName::operator*() const {
  if (Index < 0 || Index >= Names.Num())
    return nullptr;
  return Names(Index).Name();
}

DWORD FName::GetFlags() const {
  return IsValid(Index) ? FNameEntry::TranslateFlagsToObjectSpace(Names(Index).Flags) : 0;
}

void FName::SetFlags(DWORD ObjectFlags) const {
  if (IsValid(Index))
    Names(Index).Flags |= FNameEntry::TranslateFlagsToFNameSpace(ObjectFlags);
}

void FName::ClearFlags(DWORD ObjectFlags) const {
  if (IsValid(Index))
    Names(Index).Flags &= (BYTE)~FNameEntry::TranslateFlagsToFNameSpace(ObjectFlags);
}

namespace {

// The slot of the live entry whose text is the Length characters at Text
// (Hash is their NameIndexHash), or null; then *Empty is the first empty
// place of the run, where the text's slot would go (null without an index).
// Slots and Mask: the index's slots and its size less one, as a run of
// look-ups keeps them.
FORCEINLINE const FNameSlot* NameIndexProbeIn(FNameSlot* Slots, size_t Mask, const TCHAR* Text, size_t Length,
                                              DWORD Hash, FNameSlot** Empty) {
  size_t i = Hash & Mask;
  for (; Slots[i].Index != INDEX_NONE; i = (i + 1) & Mask)
    if (Slots[i].Hash == Hash && SlotTextEquals(Slots[i], Text, Length))
      return &Slots[i];
  *Empty = &Slots[i];
  return nullptr;
}

FORCEINLINE const FNameSlot* NameIndexProbe(const TCHAR* Text, size_t Length, DWORD Hash, FNameSlot** Empty) {
  FNameSlot* const Slots = GNameIndex.data();
  if (!Slots) {
    *Empty = nullptr;
    return nullptr;
  }
  return NameIndexProbeIn(Slots, GNameIndex.size() - 1, Text, Length, Hash, Empty);
}

FORCEINLINE const FNameSlot* NameIndexFindSlot(const TCHAR* Text, size_t Length, DWORD Hash) {
  FNameSlot* Empty;
  return NameIndexProbe(Text, Length, Hash, &Empty);
}

// Starts fetching the first slot of Hash's run.
FORCEINLINE void NameIndexPrefetch(const FNameSlot* Slots, size_t Mask, DWORD Hash) { __builtin_prefetch(Slots + (Hash & Mask)); }

// The index a new entry takes: the last one freed, else a new slot.
FORCEINLINE INT TakeNameIndex() { return FName::Available.Num() ? FName::Available.Pop() : FName::Names.Add(1); }

// The flags of a new entry added as FindType asks.
FORCEINLINE BYTE NewNameFlags(EFindName FindType) {
  return FindType == NameFindOrAddNative ? FNameEntry::TranslateFlagsToFNameSpace(NAMEFLAG_Native) : 0;
}

// What a new entry at Index notes beside the table: its hashes for its
// deletion, and whether its text holds a '.' (only an undotted text, which
// object look-ups do not take as a path, is marked as naming no object).
// An index below GNameNotesRoom has its place in both GNameHashes and
// NoObjectMarks (neither shrinks while the table lives), so a new name makes
// one test for the two.
size_t GNameNotesRoom = 0;

// Grows what needs it for Index to have its place in both. Out of line: the
// table rarely grows.
__attribute__((noinline)) void GrowNameNotes(INT Index) {
  if ((size_t)Index >= GNameHashes.size())
    GrowNameHashes(Index);
  if ((size_t)Index >= FName::NoObjectMarks.size())
    FName::NoObjectMarks.resize(size_t(Index) + 1 + FName::NoObjectMarks.size() / 2);
  GNameNotesRoom = std::min(GNameHashes.size(), FName::NoObjectMarks.size());
}

FORCEINLINE void NoteNewName(FNameEntry& Entry, INT Index, DWORD Hash, INT Bucket, bool Dotted) {
  if ((size_t)Index >= GNameNotesRoom)
    GrowNameNotes(Index);
  GNameHashes[size_t(Index)] = FNameHashes{Hash, Bucket};
  Entry.Undotted = !Dotted;
  FName::NoObjectMarks[size_t(Index)] = !Dotted;
}

// The chain's hash goes on from the base's over the number's digits, a step
// each: digits have no case to fold.
FORCEINLINE INT ChainBucket(DWORD BaseHash, const TCHAR* Digits, size_t Count) {
  DWORD ChainHash = BaseHash;
  for (size_t i = 0; i < Count; i++)
    ChainHash = StrihashStep(ChainHash, (BYTE)Digits[i]);
  return (INT)(ChainHash & (NAME_HASH_SIZE - 1));
}

// NameTableAdd for any text. The entry is the one AllocateNameEntry builds,
// and the chain bucket and the pool's hash come from one pass over the text.
__attribute__((noinline)) INT NameTableAddAny(const TCHAR* Text, size_t Length, DWORD Hash, EFindName FindType) {
  INT Pivot = 0, Number = -1;
  const UBOOL Split = SplitNameText(Text, (INT)Length, &Pivot, &Number);
  const size_t BaseLength = Split ? (size_t)Pivot : Length;
  // A base text the pool gave last (names of one kind come in runs) has its
  // hash at hand.
  // Whether it is the text's base as it stands comes from the same compare.
  bool SameBaseExact = false;
  const UBOOL SameBase = GLastPoolNode && PoolNodeHasLength(GLastPoolNode, BaseLength) &&
                         FoldEquals(PoolNodeText(GLastPoolNode), Text, BaseLength, &SameBaseExact);
  const DWORD BaseHash = SameBase ? GLastPoolHash : appStrihashRun(0, Text, BaseLength);
  const INT Bucket = ChainBucket(BaseHash, Text + BaseLength, Length - BaseLength);
  const INT Index = TakeNameIndex();
  FNameEntry& Entry = FName::Names(Index);
  Entry.HashNext = FName::NameHash[Bucket];
  Entry.BaseText = SameBase ? PoolNodeText(GLastPoolNode)
                            : (TCHAR*)StringHashTableAddHashed<true>(Text, (INT)BaseLength, BaseHash);
  Entry.Number = Split ? Number : -1;
  Entry.Flags = NewNameFlags(FindType);
  FName::NameHash[Bucket] = Index;
  // The slot MakeNameSlot would make: the number's digits are the text's last
  // characters (a split number has no leading zero). A short text whose
  // pooled base is its own base as it stands is the composed text itself.
  const size_t PooledLength = SameBase || Entry.BaseText[BaseLength] == 0 ? BaseLength : strlen(Entry.BaseText);
  const size_t DigitCount = Split ? Length - BaseLength : 0;
  const bool ShortOwn = Length <= SHORT_TEXT &&
                        (SameBase ? SameBaseExact : PooledLength == BaseLength && SameShortText(Entry.BaseText, Text, BaseLength));
  // No live entry holds the text: the slot is made in the first empty place
  // of its run, where NameIndexAddSlot would copy it.
  NameIndexMakeRoom();
  FNameSlot& Slot = NameIndexEmptyPlace(Hash);
  GNameIndexUsed++;
  if (ShortOwn)
    SetShortNameSlot(Slot, Hash, Index, Text, Length, DigitCount);
  else
    Slot = NameSlotOf(Hash, Index, Entry.BaseText, PooledLength, Text + BaseLength, DigitCount);
  NoteNewName(Entry, Index, Hash, Bucket, Slot.Dotted);
  return Index;
}

// Adds Text (Length characters, its NameIndexHash is Hash), which the table
// does not hold, as a new entry; returns its index. Only the short way, which
// the usual new name goes, is inline in the look-ups; every other text takes
// NameTableAddAny, out of line. The short way: 8 to 16 characters ending in a
// number of at most seven digits, whose base as it stands is the text the
// pool gave last (names of one kind come in runs), a freed index to take and
// room in the look-up index. It makes what NameTableAddAny makes, from the
// text's first and last words; its slot goes to Empty, the first empty place
// of its run, which the look-up that missed the text has found.
// Slots and Mask, the index as the caller keeps it, are read again when the
// general way may have grown it.
FORCEINLINE INT NameTableAdd(const TCHAR* Text, size_t Length, DWORD Hash, EFindName FindType, BYTE NewFlags,
                             FNameSlot* Empty, FNameSlot*& Slots, size_t& Mask) {
  // The text would be the pool's last text and 1 to 7 digits after it.
  const size_t BaseLength = GLastPoolBaseLength;
  const size_t DigitCount = Length - BaseLength;
  if (DigitCount - 1 < 7 && Length - 8 <= SHORT_TEXT - 8 && FName::Available.Num() &&
      GNameIndexUsed < GNameIndexHalf) {
    QWORD First, Tail;
    memcpy(&First, Text, 8);
    memcpy(&Tail, Text + Length - 8, 8);
    // The last DigitCount characters: digits, the first not a zero (the base
    // ends in no digit but zeros, so the text splits after the base). Their
    // values are read from the lowest byte up, with zeros shifted in above
    // them, which pass as digits.
    const unsigned Shift = unsigned(8 * (8 - DigitCount));
    const QWORD Low = (Tail ^ 0x3030303030303030ull) >> Shift;
    const QWORD NotDigit = (((Low & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | Low) & 0x8080808080808080ull;
    if (NotDigit == 0 && (Low & 0xFF) && IsLastPoolText(Text, First, BaseLength)) {
      const QWORD Digits = Low << Shift;
      const INT Number = DigitBytesValue(Digits);
      const INT Bucket = (INT)(DigitsChainHash(Digits, ~0ull << Shift, DigitCount) & (NAME_HASH_SIZE - 1));
      const INT Index = FName::Available.Pop();
      FNameEntry& Entry = FName::Names(Index);
      Entry.HashNext = FName::NameHash[Bucket];
      Entry.BaseText = PoolNodeText(GLastPoolNode);
      Entry.Number = Number;
      Entry.Flags = NewFlags;
      FName::NameHash[Bucket] = Index;
      // The digits hold no '.': the base answers for the whole text.
      const bool Dotted = LastPoolNodeDotted();
      FNameSlot& Slot = *Empty;
      GNameIndexUsed++;
      Slot.Hash = Hash;
      Slot.Index = Index;
      Slot.Length = (INT)Length;
      Slot.DigitCount = (BYTE)DigitCount;
      Slot.Dotted = Dotted;
      // The words ShortWords gives: the last one is Tail's top Length - 8 characters.
      Slot.Words[0] = First;
      Slot.Words[1] = Length > 8 ? Tail >> (8 * (SHORT_TEXT - Length)) : 0;
      NoteNewName(Entry, Index, Hash, Bucket, Dotted);
      return Index;
    }
  }
  const INT Index = NameTableAddAny(Text, Length, Hash, FindType);
  Slots = GNameIndex.data();
  Mask = GNameIndex.size() - 1;
  return Index;
}

// The index of the text's entry (Length characters, not empty, Hash their
// NameIndexHash), added as FindType asks when the table lacks it (NewFlags
// its flags then); NAME_None when it is only looked for and not there. Slots
// and Mask as NameIndexProbeIn takes them, read again after an addition that
// may have grown the index.
FORCEINLINE INT FindOrAddHashed(FNameSlot*& Slots, size_t& Mask, const TCHAR* Text, size_t Length, DWORD Hash,
                                EFindName FindType, BYTE NewFlags) {
  FNameSlot* Empty;
  const FNameSlot* const Found = NameIndexProbeIn(Slots, Mask, Text, Length, Hash, &Empty);
  if (Found) {
    if (FindType == NameFindOrAddNative)
      FName::Names(Found->Index).Flags |= FNameEntry::TranslateFlagsToFNameSpace(NAMEFLAG_Native);
    return Found->Index;
  }
  if (FindType == NameFindOnly)
    return NAME_None;
  return NameTableAdd(Text, Length, Hash, FindType, NewFlags, Empty, Slots, Mask);
}

}  // namespace

FORCEINLINE void FName::ConstructHashed(const TCHAR* Text, size_t Length, DWORD Hash, EFindName FindType) {
  FNameSlot* Slots = GNameIndex.data();
  size_t Mask = GNameIndex.size() - 1;
  if (Slots)
    Index = FindOrAddHashed(Slots, Mask, Text, Length, Hash, FindType, NewNameFlags(FindType));
  else if (FindType != NameFindOnly)
    Index = NameTableAddAny(Text, Length, Hash, FindType);  // no index yet: nothing to find
}

void FName::Construct(const TCHAR* Text, EFindName FindType) {
  Index = NAME_None;
  if (!Text || !*Text || !Initialized)
    return;
  const size_t Length = strlen(Text);
  ConstructHashed(Text, Length, NameIndexHash(Text, Length), FindType);
}

// FindUndotted the whole way: of a text the quick look-up below has found not
// to be in the table (Search false), or of any other.
static __attribute__((noinline)) FName FindUndottedOther(const TCHAR* Text, size_t Length, bool* HasDot, bool Search) {
  FName Name(NAME_None);
  const FNameSlot* Slot = nullptr;
  if (Search && Length && FName::Initialized)
    Slot = NameIndexFindSlot(Text, Length, NameIndexHash(Text, Length));
  if (!Slot) {
    *HasDot = memchr(Text, '.', Length) != nullptr;
  } else if (Slot->Dotted) {
    *HasDot = true;
  } else {
    *HasDot = false;
    Name = FName::FromIndex(Slot->Index);
  }
  return Name;
}

FName FName::FindUndotted(const TCHAR* Text, size_t Length, bool* HasDot) {
  // A text the table holds tells from its slot whether it has a '.' (equal
  // texts differ in letter case only); only another text is searched for one.
  // A short text is read once, into the words that give both its hash and
  // the compare; one that matches a slot's text only in another letter case
  // is left to the whole way.
  if (Length - 1 < SHORT_TEXT && Initialized && !GNameIndex.empty()) {
    QWORD Words[2];
    ShortWords(Text, Length, Words);
    const DWORD Hash = ShortTextHash(Words, Length);
    const FNameSlot* const Slots = GNameIndex.data();
    const size_t Mask = GNameIndex.size() - 1;
    for (size_t i = Hash & Mask; Slots[i].Index != INDEX_NONE; i = (i + 1) & Mask) {
      const FNameSlot& Slot = Slots[i];
      if (Slot.Hash == Hash && (size_t)Slot.Length == Length) {
        if (Words[0] != Slot.Words[0] || Words[1] != Slot.Words[1])
          return FindUndottedOther(Text, Length, HasDot, true);
        *HasDot = Slot.Dotted;
        return FromIndex(Slot.Dotted ? (INT)NAME_None : Slot.Index);
      }
    }
    return FindUndottedOther(Text, Length, HasDot, false);
  }
  return FindUndottedOther(Text, Length, HasDot, true);
}

// Flattened: every call the inline short way of an addition makes (the free
// index list's pop among them) is inline too; the general addition and the
// rare paths stay out of line, as they are marked.
__attribute__((flatten)) void FName::LookupMany(const TCHAR* const* Texts, const INT* Lengths, INT Count, EFindName FindType, FName* Out) {
  // Each text's slot run is fetched a few texts ahead, so that the look-ups'
  // cache misses overlap instead of following one another. The look-ups and
  // additions themselves happen in order, as one FName after another would.
  constexpr INT AHEAD = 8;
  // Nothing below can end the table's life: without one every name is "None".
  if (!Initialized) {
    for (INT i = 0; i < Count; i++)
      Out[i].Index = NAME_None;
    return;
  }
  if (!Lengths || GNameIndex.empty()) {
    // Texts to measure here (the loader gives their lengths), or no index yet.
    for (INT i = 0; i < Count; i++) {
      const size_t Length = Texts[i] ? (Lengths ? size_t(Lengths[i] > 0 ? Lengths[i] : 0) : strlen(Texts[i])) : 0;
      Out[i].Index = NAME_None;
      if (Length)
        Out[i].ConstructHashed(Texts[i], Length, NameIndexHash(Texts[i], Length), FindType);
    }
    return;
  }
  const BYTE NewFlags = NewNameFlags(FindType);
  // The index as the look-ups read it, kept in locals (stores of bytes to the
  // table would otherwise have them read again for every name); the general
  // way of an addition reads them again, as it may grow the index.
  FNameSlot* Slots = GNameIndex.data();
  size_t Mask = GNameIndex.size() - 1;
  // A text's length and look-up hash, made AHEAD texts before its look-up
  // and kept in a ring until then.
  struct FKey {
    size_t Length;
    DWORD Hash;
  };
  auto KeyOf = [Texts, Lengths](INT i) -> FKey {
    const TCHAR* Text = Texts[i];
    const size_t Length = Text && Lengths[i] > 0 ? size_t(Lengths[i]) : 0;
    return FKey{Length, Length ? NameIndexHash(Text, Length) : 0};
  };
  FKey Ring[AHEAD];
  for (INT i = 0; i < AHEAD && i < Count; i++) {
    Ring[i] = KeyOf(i);
    NameIndexPrefetch(Slots, Mask, Ring[i].Hash);
  }
  for (INT i = 0; i < Count; i++) {
    const FKey Key = Ring[i % AHEAD];
    if (i + AHEAD < Count) {
      Ring[i % AHEAD] = KeyOf(i + AHEAD);
      NameIndexPrefetch(Slots, Mask, Ring[i % AHEAD].Hash);
    }
    Out[i].Index =
        Key.Length ? FindOrAddHashed(Slots, Mask, Texts[i], Key.Length, Key.Hash, FindType, NewFlags) : (INT)NAME_None;
  }
}

void FName::Hardcode(INT Index, FNameEntry Entry) {
  while (Names.Num() <= Index)
    Names.AddItem(FNameEntry{INDEX_NONE, nullptr, -1, 0});
  const TCHAR* Text = Entry.Name();
  const INT Bucket = BucketOfText(Text);
  Entry.HashNext = NameHash[Bucket];
  Names(Index) = Entry;
  NameHash[Bucket] = Index;
  if (Text) {
    const DWORD Hash = NameIndexHash(Text);
    NameIndexAdd(Hash, Index, Text);
    RecordNameHashes(Index, Hash, Bucket);
  }
}

void FName::DeleteEntry(INT Index) {
  if (!IsValid(Index))
    return;
  FNameEntry& Entry = Names(Index);
  // The hashes recorded at the entry's addition; an entry without them has
  // its text composed and hashed.
  FNameHashes Hashes = (size_t)Index < GNameHashes.size() ? GNameHashes[size_t(Index)] : FNameHashes{0, INDEX_NONE};
  if (Hashes.Bucket == INDEX_NONE) {
    const TCHAR* Text = Entry.Name();
    Hashes = FNameHashes{NameIndexHash(Text), BucketOfText(Text)};
  }
  NameIndexRemove(Hashes.IndexHash, Index);
  INT& Head = NameHash[Hashes.Bucket];
  if (Head == Index) {
    Head = Entry.HashNext;
  } else {
    for (INT i = Head; i != INDEX_NONE; i = Names(i).HashNext) {
      if (Names(i).HashNext == Index) {
        Names(i).HashNext = Entry.HashNext;
        break;
      }
    }
  }
  Entry.BaseText = nullptr;
  Available.AddItem(Index);
}

void FName::UpdateName(const TCHAR* Text) {
  FName Name(Text, NameFindOrAdd);
  if (FNameEntry* Entry = GetEntry(Name.Index))
    Entry->UpdateName(Text);
}

bool FName::SafeSuppressed(EName Index) {
  return Initialized && (INT)Index >= 0 && (INT)Index < Names.Num() &&
         (FNameEntry::TranslateFlagsToObjectSpace(Names((INT)Index).Flags) & NAMEFLAG_Suppress) != 0;
}

INT FName::GetMemoryOverhead() {
  FArchiveCountMem Ar;
  Available.CountBytes(Ar);
  Names.CountBytes(Ar);
  return (INT)Ar.GetMax() + (INT)sizeof(NameHash) + StringHashTableSizeInBytes();
}

void FName::StaticInit() {
  if (Initialized)
    return;
  Initialized = 1;
  InitDigitPairSteps();
  StringHashTableInit();
  for (INT& Head : NameHash)
    Head = INDEX_NONE;
#define NAME_ENTRY(Index, Text, Keyword) \
  Hardcode(Index, AllocateNameEntry(#Text, Index, NAMEFLAG_Native | ((Keyword) ? NAMEFLAG_Keyword : 0), INDEX_NONE));
#include "Core/Foundation/BuiltinNames.inc"
#undef NAME_ENTRY
}

void FName::StaticExit() {
  for (INT i = 0; i < Names.Num(); i++)
    Names(i).BaseText = nullptr;
  Names.Empty();
  Available.Empty();
  std::vector<FNameSlot>().swap(GNameIndex);
  std::vector<BYTE>().swap(NoObjectMarks);
  std::vector<FNameHashes>().swap(GNameHashes);
  GNameNotesRoom = 0;
  GNameIndexUsed = 0;
  GNameIndexHalf = 0;
  Initialized = 0;
  StringHashTableExit();
  appFree(GLongNameBuffer);
  GLongNameBuffer = nullptr;
  GLongNameBufferSize = 0;
}
