// The global name table. An `FName` is a 32-bit index into one case-insensitive
// table of texts; names compare by index. Each text is stored split into a pooled
// base text and a trailing decimal number (Pawn_12 and Pawn_13 share "Pawn_").
// The table is built by `FName::StaticInit` with the built-in names at their
// fixed indices and torn down by `FName::StaticExit`. Nothing here is thread-safe.
#pragma once

#include <vector>

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/NameTypes.h"

class FArchive;

// Number of hash buckets of the name table and of the string pool.
enum { NAME_HASH_SIZE = 4096 };
// Entries per bank of the name table.
enum { NAME_BANK_SIZE = 1000 };
// Size of the block the string pool carves its nodes from.
enum { NAME_STRING_POOL_BYTES = 884736 };
// Size of the ring that composed name texts are written into.
enum { NAME_RING_BYTES = 2240 };

// Object flags that names carry in their own flag byte.
constexpr DWORD NAMEFLAG_Unreachable = 0x00000002;
constexpr DWORD NAMEFLAG_Keyword = 0x00000400;
constexpr DWORD NAMEFLAG_Suppress = 0x00001000;
constexpr DWORD NAMEFLAG_Native = 0x04000000;

// One record of the name table.
struct FNameEntry {
  INT HashNext;     // next entry of the same hash bucket; -1 ends the chain
  TCHAR* BaseText;  // pooled base text; null for a deleted or never-used slot
  INT Number;       // number suffix; -1 when the name has none
  BYTE Flags;       // compact object flags (see FlagMap)
  // 1 when the table's addition saw that the text holds no '.' (object
  // look-ups then need not search it); 0 when not known. In the padding.
  BYTE Undotted = 0;

  // One row of the flag map: an object flag and the name-flag bit standing for it.
  struct FFlagMapRow {
    DWORD ObjectFlag;
    BYTE NameFlag;
  };
  static const FFlagMapRow FlagMap[8];

  // The composed text (base text followed by the number), or null when the
  // base text is null. A text with a number is written into a shared ring and
  // stays valid only until the ring wraps over it: copy it to keep it.
  const TCHAR* Name() const;
  // Rewrites the letter case of the pooled base text to that of Text, whose
  // text must equal this entry's ignoring case (otherwise nothing changes).
  void UpdateName(const TCHAR* Text);

  static BYTE TranslateFlagsToFNameSpace(DWORD ObjectFlags);
  static DWORD TranslateFlagsToObjectSpace(BYTE NameFlags);

  // The composition ring and its cursor (exposed for tests).
  static TCHAR NameRing[NAME_RING_BYTES];
  static INT NameRingCursor;
};

// Stored form in package name tables: the composed text as a string, then the
// object flags (32 bits). Loading keeps at most 63 characters, pools the base
// text and replaces the flags; it leaves HashNext alone (such entries are not
// part of the global table). The caller presets Number -1 and BaseText null.
FArchive& operator<<(FArchive& Ar, FNameEntry& Entry);

// The entries, in banks of exactly 1000 whose storage never moves: a pointer to
// an entry stays valid for the life of the table.
class FNameTable {
public:
  typedef TArray<FNameEntry> FBank;

  // The entry at Index, unchecked.
  FNameEntry& operator()(INT Index) { return *EntryAddresses[(DWORD)Index]; }
  // The entry at Index, or null outside the table.
  FNameEntry* EntryAt(INT Index) {
    return (DWORD)Index < EntryAddresses.size() ? EntryAddresses[(DWORD)Index] : nullptr;
  }
  INT Num() const { return (INT)EntryAddresses.size(); }
  // Appends one uninitialised slot (a new bank when the last is full); returns its index.
  INT Add(INT Count = 1);
  INT AddItem(const FNameEntry& Entry);
  // Empties every bank and the bank list.
  void Empty();
  // Counts the storage of every bank.
  void CountBytes(FArchive& Ar) const;

  TArray<FBank*> NamesBank;

private:
  // Every slot's address by index, kept beside the banks (host memory): a
  // look-up is a bounds test and a load, where the banks need a division by
  // the bank size and two bounds tests. The banks never move their storage.
  std::vector<FNameEntry*> EntryAddresses;
};

class FName {
public:
  // Leaves the index unset: names live inside objects whose memory already
  // holds their defaults.
  FName() {}
  FName(EName N) : Index(N) {}
  // The name at a table index, as stored forms (script bytecode) carry it;
  // any index, not only those of the built-in names.
  static FName FromIndex(INT InIndex) {
    FName Name;
    Name.Index = InIndex;
    return Name;
  }
  // Looks Text up (case-insensitive) and adds it as FindType allows. An empty
  // or null text gives "None".
  FName(const TCHAR* Text, EFindName FindType = NameFindOrAdd) { Construct(Text, FindType); }
  // Out[i] = FName(Texts[i], FindType) for each of Count texts, in order (a
  // text may add a name a later one finds); quicker than one at a time when
  // there are many. With Lengths, text i is its first Lengths[i] characters
  // (no terminating zero needed, none among them); without, each is measured.
  static void LookupMany(const TCHAR* const* Texts, const INT* Lengths, INT Count, EFindName FindType, FName* Out);
  // FName(Text, NameFindOnly) for a text of Length characters (Length is
  // strlen(Text)) that holds no '.'; a text holding one gives "None" with
  // *HasDot set (object look-ups resolve such a text as a path first). A
  // text the table holds is not searched for the '.': its slot tells.
  static FName FindUndotted(const TCHAR* Text, size_t Length, bool* HasDot);

  // The composed text; null for a deleted or blank entry or an index outside the table.
  const TCHAR* operator*() const;
  INT GetIndex() const { return Index; }
  bool IsValid() const { return IsValid(Index); }

  bool operator==(const FName& Other) const { return Index == Other.Index; }
  bool operator!=(const FName& Other) const { return Index != Other.Index; }
  bool operator==(EName Other) const { return Index == (INT)Other; }
  bool operator!=(EName Other) const { return Index != (INT)Other; }

  // The entry's flags in object-flag space; setting and clearing translate
  // through the flag map (flags without a name bit are dropped). Nothing
  // happens on a name that is not valid.
  DWORD GetFlags() const;
  void SetFlags(DWORD ObjectFlags) const;
  void ClearFlags(DWORD ObjectFlags) const;

  // Inline: object look-ups and creation ask it for every name they take.
  static bool IsValid(INT Index) { return GetEntry(Index) != nullptr; }
  // The entry of a live name (inside the table, with a base text), or null.
  static FNameEntry* GetEntry(INT Index) {
    FNameEntry* Entry = Names.EntryAt(Index);
    return Entry && Entry->BaseText ? Entry : nullptr;
  }

  // Object look-ups by name: a name without a '.' that the table adds is
  // marked as naming no object until an object is entered in the object hash
  // under it (the hash clears the mark). A look-up of a marked name finds
  // nothing at once.
  static bool NamesNoObject(INT Index) { return (DWORD)Index < NoObjectMarks.size() && NoObjectMarks[(DWORD)Index]; }
  static void NoteObjectNamed(INT Index) {
    if ((DWORD)Index < NoObjectMarks.size())
      NoObjectMarks[(DWORD)Index] = 0;
  }

  static void StaticInit();
  static void StaticExit();
  // Places an entry at a fixed index (built-in names), filling the gap below
  // it with blank entries.
  static void Hardcode(INT Index, FNameEntry Entry);
  // Removes a live entry from the hash and frees its index for reuse.
  static void DeleteEntry(INT Index);
  // Finds or adds Text and rewrites the letter case of its pooled base text
  // (shared: every name with that base text changes).
  static void UpdateName(const TCHAR* Text);
  // True when the table exists, Index is inside it and the name carries the
  // suppression flag.
  static bool SafeSuppressed(EName Index);
  // Storage of the free list and the banks, the hash and the pool block.
  static INT GetMemoryOverhead();

  static FNameTable Names;
  static TArray<INT, INT, 2147483616> Available;  // as wide as the name table it indexes
  static INT NameHash[NAME_HASH_SIZE];
  static UBOOL Initialized;
  // By name index: 1 while the name names no object (see NamesNoObject).
  // Only the table sizes it, and it never shrinks while the table lives.
  static std::vector<BYTE> NoObjectMarks;

private:
  void Construct(const TCHAR* Text, EFindName FindType);
  // Construct for a text that is not empty, of Length characters, whose index hash is Hash.
  void ConstructHashed(const TCHAR* Text, size_t Length, DWORD Hash, EFindName FindType);

  INT Index;
};
static_assert(sizeof(FName) == 4, "a name is one 32-bit index");

inline DWORD GetTypeHash(const FName& N) { return (DWORD)N.GetIndex(); }

// Builds an entry from text: split, pooled base text, translated flags and the
// given chain link. Index is not used.
FNameEntry AllocateNameEntry(const TCHAR* Text, DWORD Index, DWORD ObjectFlags, DWORD HashNext);

// Splits Text (Length characters) into a base text of *Pivot characters and a
// trailing number. False (no split) when there is no trailing digit, the text is
// all digits, the digits after the base are all zeros, the base would be shorter
// than 4 characters, or the number would not read back as the same digits
// (beyond 2147483647).
UBOOL FindStringPivotPoint(const TCHAR* Text, INT Length, INT* Pivot);

// The string pool of base texts. Nodes are carved from one block; once a node
// does not fit, it and every later one are allocated separately. Returns the
// pooled copy of the first Length characters of Text (case-insensitive match).
const TCHAR* StringHashTableAdd(const TCHAR* Text, INT Length);
void StringHashTableInit();
void StringHashTableExit();
INT StringHashTableSizeInBytes();
void StringHashTableDump();
// The pool block and its fill offset (grows by every node, carved or not).
extern BYTE* StringHashBlockPtr;
extern INT gTotalStringSize;

// appStrihash over at most Count characters, stopping at a terminating zero.
DWORD appStrnihash(const TCHAR* Text, INT Count);

// Chain-walking primitives.
FNameEntry* ConvertIndexToEntry(DWORD Index);      // null for -1 (and outside the table)
INT ConvertEntryToIndex(FNameEntry* Entry);        // -1 for null (and for a foreign pointer)
FNameEntry* HashLinkListNext(FNameEntry* Entry);   // the entry HashNext names, or null

inline const TCHAR* appFromName(const TCHAR* Text) { return Text; }
// Writes Value in Radix (2 to 16; the table uses 10) with a terminating zero.
// Out must hold 33 characters for radix 2, 11 for radix 10.
void appItoaForName(DWORD Value, TCHAR* Out, INT Radix);
