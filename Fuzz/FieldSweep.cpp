// FieldSweep: inputs for the fuzz targets that each differ from one of a
// target's seeds in exactly one stored numeric field, set to an edge value.
//
//   FieldSweep [--plan] [--only=N [--first=K] [--count=M]] <out folder> <inputs> <seed file>...
//
// Every seed is read as what it is:
// - a package file (its tag): each export's tagged properties are walked
//   (structs and arrays of structs inside them too) and every byte, short,
//   int and float value among them is a field; the stored data after an
//   export's properties is taken a 32-bit word at a time, as are a class's
//   data, the fixed fields of the export table and the summary's words;
// - a text file (only printable characters): each number token is a field,
//   replaced whole;
// - any other file: each 32-bit word, little-endian and then big-endian.
// A field takes each edge value of its kind: 0, 1, -1, 0x7fffffff,
// 0x80000000, 0xffff, 65505 for integers; NaN, the infinities, the largest
// float, 1e30 and -1e30 for floats; words take both lists. Runs of equal
// words give their first two words only, and alike fields (elements of an
// array, objects of one kind, the same field in another seed) holding the
// same value their first two.
//
// At most <inputs> inputs are written over all seeds: a seed that needs
// fewer than an even share gives the rest to the others; within a seed each
// object (an export, or the tables) has an even part in the same way, and an
// object with more fields than its part keeps every value of evenly spaced
// fields. --plan prints each
// seed's number, share and path and writes nothing. With --only=N only the
// inputs of the Nth seed (from 0) are written, as the plan over all of them
// gives it, and of those only M from the Kth on with --first and --count, so
// that a caller can run and drop them a slice at a time. Each input is
// <out folder>/<seed>-<n>; a line of <out folder>/manifest.tsv names its
// file, seed, field and value.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Platform/Host/ByteOrder.h"

namespace fs = std::filesystem;

namespace {

// How a field is written.
enum class EKind { Byte, Short, Int, Float, Word, WordBE, Text };

struct FField {
  size_t Offset = 0;
  size_t Length = 0;  // bytes a text token spans
  EKind Kind = EKind::Word;
  int Group = 0;  // the fields of one object (or the tables) share a part of the seed's inputs
  std::string What;
};

struct FValue {
  uint32_t Bits;
  const char* Label;
};

uint32_t BitsOf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

const std::vector<FValue>& IntValues() {
  static const std::vector<FValue> V = {{0u, "0"},           {1u, "1"},         {0xFFFFFFFFu, "-1"},
                                        {0x7FFFFFFFu, "0x7fffffff"}, {0x80000000u, "0x80000000"},
                                        {0xFFFFu, "0xffff"}, {65505u, "65505"}, {0x40000001u, "0x40000001"}};
  return V;
}
const std::vector<FValue>& FloatValues() {
  static const std::vector<FValue> V = {
      {BitsOf(0.f), "0.0"},
      {BitsOf(-1.f), "-1.0"},
      {BitsOf(65505.f), "65505.0"},
      {BitsOf(std::numeric_limits<float>::quiet_NaN()), "nan"},
      {BitsOf(std::numeric_limits<float>::infinity()), "inf"},
      {BitsOf(-std::numeric_limits<float>::infinity()), "-inf"},
      {BitsOf(std::numeric_limits<float>::max()), "3.4e38"},
      {BitsOf(1e30f), "1e30"},
      {BitsOf(-1e30f), "-1e30"},
  };
  return V;
}
// Both lists, each bit pattern once.
const std::vector<FValue>& WordValues() {
  static const std::vector<FValue> V = [] {
    std::vector<FValue> All = IntValues();
    for (const FValue& F : FloatValues())
      if (std::none_of(All.begin(), All.end(), [&](const FValue& A) { return A.Bits == F.Bits; }))
        All.push_back(F);
    return All;
  }();
  return V;
}
const std::vector<FValue>& ByteValues() {
  static const std::vector<FValue> V = {{0, "0"}, {1, "1"}, {0x7F, "0x7f"}, {0x80, "0x80"}, {0xFF, "0xff"}};
  return V;
}
const std::vector<FValue>& ShortValues() {
  static const std::vector<FValue> V = {{0, "0"}, {1, "1"}, {0x7FFF, "0x7fff"}, {0x8000, "0x8000"}, {0xFFFF, "0xffff"}};
  return V;
}
const std::vector<std::string>& TextValues() {
  static const std::vector<std::string> V = {"0",     "1",    "-1",    "2147483647", "-2147483648",
                                             "4294967295", "65535", "65505", "1e10", "1e30",
                                             "-1e30", "3.4e38", "nan",   "inf",  "-inf"};
  return V;
}

size_t ValueCount(EKind Kind) {
  switch (Kind) {
    case EKind::Byte: return ByteValues().size();
    case EKind::Short: return ShortValues().size();
    case EKind::Int: return IntValues().size();
    case EKind::Float: return FloatValues().size();
    case EKind::Word:
    case EKind::WordBE: return WordValues().size();
    case EKind::Text: return TextValues().size();
  }
  return 0;
}

// The seed with value V of field F in place; Label says what was written.
std::string Mutate(const std::string& Seed, const FField& F, size_t V, std::string& Label) {
  std::string Out = Seed;
  uint8_t* At = reinterpret_cast<uint8_t*>(Out.data()) + F.Offset;
  switch (F.Kind) {
    case EKind::Byte:
      *At = uint8_t(ByteValues()[V].Bits);
      Label = ByteValues()[V].Label;
      break;
    case EKind::Short:
      HostWriteLE16(At, uint16_t(ShortValues()[V].Bits));
      Label = ShortValues()[V].Label;
      break;
    case EKind::Int:
      HostWriteLE32(At, IntValues()[V].Bits);
      Label = IntValues()[V].Label;
      break;
    case EKind::Float:
      HostWriteLE32(At, FloatValues()[V].Bits);
      Label = FloatValues()[V].Label;
      break;
    case EKind::Word:
      HostWriteLE32(At, WordValues()[V].Bits);
      Label = WordValues()[V].Label;
      break;
    case EKind::WordBE:
      HostWriteBE32(At, WordValues()[V].Bits);
      Label = std::string(WordValues()[V].Label) + " (big-endian)";
      break;
    case EKind::Text:
      Label = TextValues()[V];
      Out.replace(F.Offset, F.Length, Label);
      break;
  }
  return Out;
}

// ---- Package files ------------------------------------------------------------

constexpr uint32_t PackageTag = 0x9E2A83C1u;
// Licensee version from which compact indices are plain 32-bit numbers.
constexpr int PlainIndexLicensee = 33;
constexpr uint32_t HasStackFlag = 0x02000000u;

// Little-endian reads within [Pos, End); any read past End clears Ok.
class FReader {
public:
  FReader(const std::string& InBytes, size_t InPos, size_t InEnd, bool bInPlain)
      : Pos(InPos), Bytes(reinterpret_cast<const uint8_t*>(InBytes.data())), End(InEnd), bPlain(bInPlain) {}

  size_t Pos;
  bool Ok = true;

  bool Has(size_t N) {
    if (!Ok || Pos > End || End - Pos < N)
      Ok = false;
    return Ok;
  }
  uint8_t U8() { return Has(1) ? Bytes[Pos++] : 0; }
  uint16_t U16() {
    if (!Has(2)) return 0;
    Pos += 2;
    return HostReadLE16(Bytes + Pos - 2);
  }
  uint32_t U32() {
    if (!Has(4)) return 0;
    Pos += 4;
    return HostReadLE32(Bytes + Pos - 4);
  }
  void Skip(size_t N) {
    if (Has(N)) Pos += N;
  }
  // A compact index: a plain number from the licensee version on, else the
  // packed form (sign and six bits, then up to four bytes of seven or eight).
  int32_t Index() {
    if (bPlain) return int32_t(U32());
    const uint8_t B0 = U8();
    uint32_t V = B0 & 0x3F;
    if (B0 & 0x40) {
      int Shift = 6;
      for (int i = 1; i <= 4 && Ok; i++) {
        const uint8_t B = U8();
        V |= uint32_t(i < 4 ? (B & 0x7F) : B) << Shift;
        Shift += 7;
        if (i < 4 && !(B & 0x80)) break;
      }
    }
    return (B0 & 0x80) ? -int32_t(V) : int32_t(V);
  }
  bool Plain() const { return bPlain; }

private:
  const uint8_t* Bytes;
  size_t End;
  bool bPlain;
};

struct FPackage {
  const std::string& Bytes;
  bool bPlain = true;
  std::vector<std::string> Names;
  std::vector<std::string> ImportNames;
  std::vector<FField>& Out;

  bool NameIs(int32_t I, const char* Text) const {
    return I >= 0 && size_t(I) < Names.size() && strcasecmp(Names[I].c_str(), Text) == 0;
  }
  bool ValidName(int32_t I) const { return I >= 0 && size_t(I) < Names.size(); }

  int Group = 0;  // 0 the tables, else the export's number from 1

  void Add(size_t Offset, EKind Kind, const std::string& What) { Out.push_back({Offset, 0, Kind, Group, What}); }

  // Words of [Begin, End) from Begin; of a run of equal words only the first
  // two.
  void AddWords(size_t Begin, size_t End, const std::string& What) {
    for (size_t At = Begin; At + 4 <= End; At += 4) {
      if (At >= Begin + 8 && std::memcmp(&Bytes[At], &Bytes[At - 4], 4) == 0 &&
          std::memcmp(&Bytes[At], &Bytes[At - 8], 4) == 0)
        continue;
      char Where[32];
      snprintf(Where, sizeof(Where), " +%zu", At - Begin);
      Add(At, EKind::Word, What + Where);
    }
  }

  // One tagged property list in [R.Pos, End) up to its "None"; its numeric
  // values become fields named Prefix + property. False when the bytes are
  // not such a list (the fields found so far are dropped).
  bool Tags(FReader& R, size_t End, const std::string& Prefix, int Depth) {
    const size_t Before = Out.size();
    auto Fail = [&] {
      Out.resize(Before);
      return false;
    };
    if (Depth > 8) return Fail();
    while (R.Ok) {
      const int32_t Name = R.Index();
      if (!R.Ok || !ValidName(Name)) return Fail();
      if (NameIs(Name, "None")) return R.Pos <= End;
      const uint8_t Info = R.U8();
      int Type = Info & 0x0F;
      if (Type == 0) Type = 16;
      int32_t Struct = -1;
      if (Type == 10) {
        Struct = R.Index();
        if (!ValidName(Struct)) return Fail();
      }
      int64_t Size = 0;
      switch ((Info >> 4) & 7) {
        case 0: Size = 1; break;
        case 1: Size = 2; break;
        case 2: Size = 4; break;
        case 3: Size = 12; break;
        case 4: Size = 16; break;
        case 5: Size = R.U8(); break;
        case 6: Size = R.U16(); break;
        default: Size = int32_t(R.U32()); break;
      }
      int64_t Element = 0;
      if ((Info & 0x80) && Type != 3) {
        const uint8_t B0 = R.U8();
        if ((B0 & 0x80) == 0) {
          Element = B0;
        } else if ((B0 & 0xC0) == 0x80) {
          Element = ((B0 & 0x3F) << 8) | R.U8();
        } else {
          const uint8_t B1 = R.U8(), B2 = R.U8(), B3 = R.U8();
          Element = (int64_t(B0 & 0x3F) << 24) | (B1 << 16) | (B2 << 8) | B3;
        }
      }
      if (Type == 3) Size = 0;  // a bool's value is in the info byte
      if (!R.Ok || Size < 0 || R.Pos > End || uint64_t(Size) > End - R.Pos) return Fail();
      std::string What = Prefix + Names[Name];
      if (Element) What += "[" + std::to_string(Element) + "]";
      const size_t Value = R.Pos;
      Item(Type, Struct, Value, size_t(Size), What, Depth);
      R.Pos = Value + size_t(Size);
    }
    return Fail();
  }

  // The fields of one value of a property tag (or array element).
  void Item(int Type, int32_t Struct, size_t Value, size_t Size, const std::string& What, int Depth) {
    switch (Type) {
      case 1:
        if (Size == 1) Add(Value, EKind::Byte, What);
        break;
      case 2:
        if (Size == 4) Add(Value, EKind::Int, What);
        break;
      case 4:
        if (Size == 4) Add(Value, EKind::Float, What);
        break;
      case 16:
        if (Size == 2) Add(Value, EKind::Short, What);
        break;
      case 10:
        if (NameIs(Struct, "Vector") && Size == 12) {
          for (int i = 0; i < 3; i++) Add(Value + 4 * i, EKind::Float, What + "." + "XYZ"[i]);
        } else if (NameIs(Struct, "Rotator") && Size == 12) {
          for (int i = 0; i < 3; i++) Add(Value + 4 * i, EKind::Int, What + "." + std::to_string(i));
        } else if (!NameIs(Struct, "Color")) {
          FReader Inner(Bytes, Value, Value + Size, bPlain);
          if (!Tags(Inner, Value + Size, What + ".", Depth + 1) || Inner.Pos != Value + Size)
            AddWords(Value, Value + Size, What);
        }
        break;
      case 9: {
        // A count, then the elements: structs as one property list each,
        // anything else a word at a time.
        FReader Inner(Bytes, Value, Value + Size, bPlain);
        const int32_t Count = Inner.Index();
        if (!Inner.Ok) break;
        if (bPlain) Add(Value, EKind::Int, What + ".Num");
        const size_t Elements = Inner.Pos;
        const size_t Before = Out.size();
        bool bLists = Count > 0;
        for (int32_t i = 0; i < Count && bLists; i++)
          bLists = Tags(Inner, Value + Size, What + "[" + std::to_string(i) + "].", Depth + 1);
        if (bLists && Inner.Pos == Value + Size && Out.size() > Before) break;
        Out.resize(Before);
        AddWords(Elements, Value + Size, What);
        break;
      }
      case 15: {
        // A fixed array's elements one after another: property lists when
        // they are structs, else words.
        FReader Inner(Bytes, Value, Value + Size, bPlain);
        const size_t Before = Out.size();
        bool bLists = Size > 0;
        for (int i = 0; bLists && Inner.Pos < Value + Size; i++)
          bLists = Tags(Inner, Value + Size, What + "[" + std::to_string(i) + "].", Depth + 1);
        if (bLists && Inner.Pos == Value + Size && Out.size() > Before) break;
        Out.resize(Before);
        AddWords(Value, Value + Size, What);
        break;
      }
      case 14: AddWords(Value, Value + Size, What); break;
      default: break;  // bools, names, strings, object references
    }
  }

  bool Parse() {
    if (Bytes.size() < 36 || HostReadLE32(Bytes.data()) != PackageTag) return false;
    const uint32_t Version = HostReadLE32(&Bytes[4]);
    bPlain = int(Version >> 16) >= PlainIndexLicensee;
    FReader Head(Bytes, 12, Bytes.size(), bPlain);
    const int32_t NameCount = int32_t(Head.U32()), NameOffset = int32_t(Head.U32());
    const int32_t ExportCount = int32_t(Head.U32()), ExportOffset = int32_t(Head.U32());
    const int32_t ImportCount = int32_t(Head.U32()), ImportOffset = int32_t(Head.U32());
    if (!Head.Ok || NameCount < 0 || ExportCount < 0 || ImportCount < 0) return false;
    for (size_t At = 8; At < 36; At += 4) Add(At, EKind::Int, "summary +" + std::to_string(At));

    FReader R(Bytes, size_t(std::max(NameOffset, 0)), Bytes.size(), bPlain);
    for (int32_t i = 0; i < NameCount && R.Ok; i++) {
      const int32_t Length = R.Index();
      std::string Text;
      if (Length > 0) {
        for (int32_t c = 0; c < Length && R.Ok; c++) Text += char(R.U8());
      } else if (Length < 0) {
        for (int64_t c = 0; c < -int64_t(Length) && R.Ok; c++) Text += char(R.U16() & 0x7F);
      }
      if (!Text.empty() && Text.back() == '\0') Text.pop_back();
      R.U32();
      Names.push_back(Text);
    }
    if (!R.Ok) return false;

    R = FReader(Bytes, size_t(std::max(ImportOffset, 0)), Bytes.size(), bPlain);
    for (int32_t i = 0; i < ImportCount && R.Ok; i++) {
      R.Index();
      R.Index();
      Add(R.Pos, EKind::Int, "import " + std::to_string(i) + " package");
      R.U32();
      const int32_t Name = R.Index();
      ImportNames.push_back(ValidName(Name) ? Names[Name] : "?");
    }
    if (!R.Ok) return false;

    struct FExport {
      int32_t Class, Name;
      uint32_t Flags;
      int32_t Size, Offset;
    };
    std::vector<FExport> Exports;
    R = FReader(Bytes, size_t(std::max(ExportOffset, 0)), Bytes.size(), bPlain);
    for (int32_t i = 0; i < ExportCount && R.Ok; i++) {
      FExport E;
      E.Class = R.Index();
      R.Index();
      const std::string Entry = "export " + std::to_string(i) + " ";
      Add(R.Pos, EKind::Int, Entry + "package");
      R.U32();
      E.Name = R.Index();
      Add(R.Pos, EKind::Int, Entry + "flags");
      E.Flags = R.U32();
      if (bPlain) Add(R.Pos, EKind::Int, Entry + "size");
      E.Size = R.Index();
      E.Offset = 0;
      if (E.Size) {
        if (bPlain) Add(R.Pos, EKind::Int, Entry + "offset");
        E.Offset = R.Index();
      }
      Exports.push_back(E);
    }
    if (!R.Ok) return false;

    for (size_t e = 0; e < Exports.size(); e++) {
      const FExport& E = Exports[e];
      Group = int(e) + 1;
      if (E.Size <= 0 || E.Offset < 0 || uint64_t(E.Offset) + uint64_t(E.Size) > Bytes.size()) continue;
      const size_t Begin = size_t(E.Offset), End = Begin + size_t(E.Size);
      std::string Class = "Class";
      if (E.Class < 0 && size_t(-int64_t(E.Class) - 1) < ImportNames.size())
        Class = ImportNames[size_t(-int64_t(E.Class) - 1)];
      else if (E.Class > 0 && size_t(E.Class - 1) < Exports.size() && ValidName(Exports[E.Class - 1].Name))
        Class = Names[Exports[E.Class - 1].Name];
      const std::string What = (ValidName(E.Name) ? Names[E.Name] : std::string("?")) + " (" + Class + ") ";
      if (E.Class == 0) {
        AddWords(Begin, End, What + "class data");
        continue;
      }
      FReader Data(Bytes, Begin, End, bPlain);
      if (E.Flags & HasStackFlag) {
        const int32_t Node = Data.Index();
        Data.Index();
        Data.Skip(12);
        if (Node) Data.Index();
      }
      if (Data.Ok && Tags(Data, End, What, 0))
        AddWords(Data.Pos, End, What + "stored data");
      else
        AddWords(Begin, End, What + "data");
    }
    return true;
  }
};

// ---- Text and other files ------------------------------------------------------

bool IsText(const std::string& Bytes) {
  if (Bytes.empty()) return false;
  for (unsigned char C : Bytes)
    if (!(C == '\t' || C == '\n' || C == '\r' || (C >= 0x20 && C < 0x7F))) return false;
  return true;
}

// Each number token: digits with an optional sign, fraction and exponent,
// not part of a name.
void TextFields(const std::string& T, std::vector<FField>& Out) {
  auto IsDigit = [&](size_t i) { return i < T.size() && T[i] >= '0' && T[i] <= '9'; };
  auto IsNameChar = [&](size_t i) { return std::isalnum((unsigned char)T[i]) || T[i] == '_'; };
  size_t i = 0;
  while (i < T.size()) {
    const bool bSigned = (T[i] == '-' || T[i] == '+') && (IsDigit(i + 1) || (T[i + 1] == '.' && IsDigit(i + 2)));
    const bool bStarts = IsDigit(i) || (T[i] == '.' && IsDigit(i + 1)) || bSigned;
    if (!bStarts || (i > 0 && (IsNameChar(i - 1) || T[i - 1] == '.'))) {
      i++;
      continue;
    }
    size_t j = bSigned ? i + 1 : i;
    while (IsDigit(j)) j++;
    if (j < T.size() && T[j] == '.') {
      j++;
      while (IsDigit(j)) j++;
    }
    if (j < T.size() && (T[j] == 'e' || T[j] == 'E') &&
        (IsDigit(j + 1) || ((T[j + 1] == '-' || T[j + 1] == '+') && IsDigit(j + 2)))) {
      j += 2;
      while (IsDigit(j)) j++;
    }
    if (j < T.size() && IsNameChar(j)) {  // a name that starts with digits
      while (j < T.size() && IsNameChar(j)) j++;
      i = j;
      continue;
    }
    char Where[48];
    snprintf(Where, sizeof(Where), "number at %zu ", i);
    Out.push_back({i, j - i, EKind::Text, 0, Where + T.substr(i, std::min<size_t>(j - i, 16))});
    i = j;
  }
}

void BinaryFields(const std::string& B, std::vector<FField>& Out) {
  for (int Order = 0; Order <= 1; Order++)
    for (size_t At = 0; At + 4 <= B.size(); At += 4) {
      if (At >= 8 && std::memcmp(&B[At], &B[At - 4], 4) == 0 && std::memcmp(&B[At], &B[At - 8], 4) == 0) continue;
      Out.push_back({At, 0, Order == 0 ? EKind::Word : EKind::WordBE, Order, "word +" + std::to_string(At)});
    }
}

// ---- Planning ----------------------------------------------------------------

struct FSeed {
  fs::path Path;
  std::string Bytes;
  std::vector<FField> Fields;
  size_t Inputs = 0;  // all values of all fields
  size_t Share = 0;   // what the plan gives it
};

// A field's name with every number but its offset made "*", and its bytes:
// fields of one key are alike (array elements, objects of a kind, the same
// field of another seed of the target).
std::string FieldKey(const FSeed& S, const FField& F) {
  std::string Key;
  bool bOffset = false;
  for (size_t i = 0; i < F.What.size(); i++) {
    const char C = F.What[i];
    if (C == '+') bOffset = true;
    if (!bOffset && C >= '0' && C <= '9') {
      if (Key.empty() || Key.back() != '*') Key += '*';
      continue;
    }
    if (C == ' ') bOffset = false;
    Key += C;
  }
  Key += '|';
  const size_t Width = F.Kind == EKind::Byte ? 1 : F.Kind == EKind::Short ? 2 : 4;
  Key.append(S.Bytes, F.Offset, std::min(Width, S.Bytes.size() - F.Offset));
  return Key;
}

void FindFields(FSeed& S, std::map<std::string, int>& Seen) {
  FPackage P{S.Bytes, true, {}, {}, S.Fields};
  if (!P.Parse()) {
    S.Fields.clear();
    if (IsText(S.Bytes))
      TextFields(S.Bytes, S.Fields);
    else
      BinaryFields(S.Bytes, S.Fields);
  }
  // Alike fields holding the same value take two inputs' worth at most over
  // all the seeds (text tokens are each their own).
  std::vector<FField> Kept;
  for (FField& F : S.Fields)
    if (F.Kind == EKind::Text || ++Seen[FieldKey(S, F)] <= 2) Kept.push_back(std::move(F));
  S.Fields = std::move(Kept);
  std::stable_sort(S.Fields.begin(), S.Fields.end(),
                   [](const FField& A, const FField& B) { return A.Group < B.Group; });
  for (const FField& F : S.Fields) S.Inputs += ValueCount(F.Kind);
}

// Shares of Total for needs Need: even, those needing least first, what one
// leaves going to the rest.
std::vector<size_t> Shares(const std::vector<size_t>& Need, size_t Total) {
  std::vector<size_t> Order(Need.size()), Share(Need.size(), 0);
  for (size_t i = 0; i < Order.size(); i++) Order[i] = i;
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Need[A] < Need[B]; });
  for (size_t k = 0; k < Order.size(); k++) {
    Share[Order[k]] = std::min(Need[Order[k]], Total / (Order.size() - k));
    Total -= Share[Order[k]];
  }
  return Share;
}

// The fields a seed's share covers: each group (an object, the tables) an
// even part of it, and a group with more fields than its part every value of
// evenly spaced fields.
std::vector<const FField*> Choose(const FSeed& S) {
  std::vector<std::pair<size_t, size_t>> Groups;  // [begin, end) of S.Fields
  std::vector<size_t> Need;
  for (size_t Begin = 0; Begin < S.Fields.size();) {
    size_t End = Begin, N = 0;
    while (End < S.Fields.size() && S.Fields[End].Group == S.Fields[Begin].Group) N += ValueCount(S.Fields[End++].Kind);
    Groups.push_back({Begin, End});
    Need.push_back(N);
    Begin = End;
  }
  const std::vector<size_t> Share = Shares(Need, S.Share);
  std::vector<const FField*> Chosen;
  // What a group's part cannot spend (less than one field's values) goes on
  // to the next group.
  size_t Carry = 0;
  for (size_t g = 0; g < Groups.size(); g++) {
    const auto [Begin, End] = Groups[g];
    size_t Left = Share[g] + Carry;
    if (Need[g] <= Left) {
      for (size_t i = Begin; i < End; i++) Chosen.push_back(&S.Fields[i]);
      Carry = Left - Need[g];
      continue;
    }
    const double Average = double(Need[g]) / double(End - Begin);
    const size_t Take = size_t(double(Left) / Average);
    const double Step = Take ? double(End - Begin) / double(Take) : 0.0;
    for (size_t k = 0; k < Take; k++) {
      const FField& F = S.Fields[Begin + std::min(End - Begin - 1, size_t(double(k) * Step))];
      if (ValueCount(F.Kind) > Left) break;
      Chosen.push_back(&F);
      Left -= ValueCount(F.Kind);
    }
    Carry = Left;
  }
  return Chosen;
}

}  // namespace

int main(int Argc, char** Argv) {
  bool bPlan = false;
  long Only = -1, FirstInput = 0, CountInputs = -1;
  int First = 1;
  for (; First < Argc && std::strncmp(Argv[First], "--", 2) == 0; First++) {
    const char* A = Argv[First];
    if (std::strcmp(A, "--plan") == 0)
      bPlan = true;
    else if (std::strncmp(A, "--only=", 7) == 0)
      Only = std::strtol(A + 7, nullptr, 10);
    else if (std::strncmp(A, "--first=", 8) == 0)
      FirstInput = std::strtol(A + 8, nullptr, 10);
    else if (std::strncmp(A, "--count=", 8) == 0)
      CountInputs = std::strtol(A + 8, nullptr, 10);
    else
      break;
  }
  if (Argc - First < 3) {
    fprintf(stderr,
            "usage: FieldSweep [--plan] [--only=N [--first=K] [--count=M]] <out folder> <inputs> <seed file>...\n");
    return 2;
  }
  const fs::path OutDir = Argv[First];
  const long Budget = std::strtol(Argv[First + 1], nullptr, 10);
  if (Budget <= 0) {
    fprintf(stderr, "FieldSweep: inputs must be a positive number, not %s\n", Argv[First + 1]);
    return 2;
  }
  std::vector<FSeed> Seeds;
  std::map<std::string, int> Seen;
  for (int i = First + 2; i < Argc; i++) {
    FSeed S;
    S.Path = Argv[i];
    std::ifstream In(S.Path, std::ios::binary);
    if (!In) {
      fprintf(stderr, "FieldSweep: cannot read %s\n", Argv[i]);
      return 2;
    }
    S.Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    FindFields(S, Seen);
    Seeds.push_back(std::move(S));
  }
  std::vector<size_t> Need;
  for (const FSeed& S : Seeds) Need.push_back(S.Inputs);
  const std::vector<size_t> Share = Shares(Need, size_t(Budget));
  for (size_t s = 0; s < Seeds.size(); s++) Seeds[s].Share = Share[s];
  if (bPlan) {
    // The share as Choose spends it (whole fields).
    for (size_t s = 0; s < Seeds.size(); s++) {
      size_t n = 0;
      for (const FField* F : Choose(Seeds[s])) n += ValueCount(F->Kind);
      printf("%zu\t%zu\t%s\n", s, n, Seeds[s].Path.string().c_str());
    }
    return 0;
  }

  std::error_code Error;
  fs::create_directories(OutDir, Error);
  std::ofstream Manifest(OutDir / "manifest.tsv", std::ios::app);
  size_t Written = 0;
  for (size_t s = 0; s < Seeds.size(); s++) {
    if (Only >= 0 && size_t(Only) != s) continue;
    const FSeed& S = Seeds[s];
    long n = 0;
    for (const FField* F : Choose(S))
      for (size_t V = 0; V < ValueCount(F->Kind); V++, n++) {
        if (n < FirstInput || (CountInputs >= 0 && n >= FirstInput + CountInputs)) continue;
        std::string Label;
        const std::string Input = Mutate(S.Bytes, *F, V, Label);
        const std::string Name = std::to_string(s) + "-" + std::to_string(n);
        std::ofstream Out(OutDir / Name, std::ios::binary);
        Out.write(Input.data(), std::streamsize(Input.size()));
        Manifest << Name << '\t' << S.Path.filename().string() << '\t' << F->What << '\t' << Label << '\n';
        Written++;
      }
  }
  printf("FieldSweep: %zu inputs written into %s\n", Written, OutDir.string().c_str());
  return 0;
}
