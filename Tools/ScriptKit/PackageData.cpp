/*
 * Builds the bytes of an export by appending one field after another, so the order of the calls is
 * the stored format. Small writers put out numbers, compact indices, strings and names; property
 * tags, struct bodies and class bodies are chains of these. A property's value is first written to
 * a separate writer from Sub, because the tag in front of it needs its size. Names are added to
 * the package's table as they are met, which ties the bytes to that one package.
 */
#include "Tools/ScriptKit/PackageData.h"

#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/MathTypes.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Core/Foundation/String.h"

namespace {

// Licensee versions from which a struct stores its spelling text, a class drops
// its four words, and a class stores its pool limits.
enum { LICENSEE_STRUCT_TEXT = 14, LICENSEE_NO_CLASS_WORDS = 24, LICENSEE_POOL_LIMITS = 25 };

// Function flag after which a dropped 16-bit value follows.
constexpr DWORD FUNC_DroppedWord = 0x40;

}  // namespace

// The package is kept by address and must outlive the writer. The base constructor takes just the
// licensee version, so the file version is set in the body.
FPackageData::FPackageData(FPackageBuilder& InPackage)
    : FBufferWriter(InPackage.LicenseeVer(), true), Package(&InPackage) {
  ArVer = InPackage.FileVer();
}

FPackageData::FPackageData(INT LicenseeVer) : FBufferWriter(LicenseeVer, true) {}

// A writer without a package gives another without one, so names fail in property values as they
// do in the writer itself.
FPackageData FPackageData::Sub() const { return Package ? FPackageData(*Package) : FPackageData(ArLicenseeVer); }

FPackageData& FPackageData::Byte(BYTE V) {
  *this << V;
  return *this;
}

FPackageData& FPackageData::Word(_WORD V) {
  *this << V;
  return *this;
}

FPackageData& FPackageData::Int(INT V) {
  *this << V;
  return *this;
}

FPackageData& FPackageData::Dword(DWORD V) {
  *this << V;
  return *this;
}

FPackageData& FPackageData::Qword(QWORD V) {
  *this << V;
  return *this;
}

FPackageData& FPackageData::Float(FLOAT V) {
  *this << V;
  return *this;
}

FPackageData& FPackageData::Floats(const FLOAT* V, INT Count) {
  for (INT i = 0; i < Count; i++) Float(V[i]);
  return *this;
}

FPackageData& FPackageData::Index(INT V) {
  *this << AR_INDEX(V);
  return *this;
}

FPackageData& FPackageData::Guid(const FGuid& V) { return Dword(V.A).Dword(V.B).Dword(V.C).Dword(V.D); }

FPackageData& FPackageData::Bytes(const void* V, INT Length) {
  // The cast is needed because Serialize takes a pointer to mutable data.
  Serialize(const_cast<void*>(V), Length);
  return *this;
}

FPackageData& FPackageData::Bytes(const std::vector<BYTE>& V) { return Bytes(V.data(), INT(V.size())); }

FPackageData& FPackageData::String(const char* Text) {
  FString S(Text);
  *this << S;
  return *this;
}

FPackageData& FPackageData::UnicodeString(const std::u16string& Text) {
  // Text ends at its first zero unit, or runs to its end when it has none, since substr accepts
  // npos as a length.
  const std::u16string Units = Text.substr(0, Text.find(u'\0'));
  // The count is in 16-bit units and includes the terminator: "Ab" stores -3, then three units.
  // Empty text stores -1 and a zero unit, unlike String, which stores a lone 0.
  Index(-(INT(Units.size()) + 1));
  for (char16_t U : Units) Word(_WORD(U));
  return Word(0);
}

FPackageData& FPackageData::Name(const char* Text) {
  if (!Package) ScriptKitFail("name '%s' written without a package name table", Text);
  return Index(Package->Name(Text));
}

// The index is not checked against the table, and no package is needed. The parameter hides the
// method of the same name, hence this->.
FPackageData& FPackageData::NameIndex(INT Index) { return this->Index(Index); }

FPackageData& FPackageData::Object(FPackageRef Ref) { return Index(Ref.Value); }

FPackageData& FPackageData::NameArray(std::initializer_list<const char*> Names) {
  Index(INT(Names.size()));
  for (const char* N : Names) Name(N);
  return *this;
}

FPackageData& FPackageData::PropertyTag(const char* Name, BYTE Type, INT Size, INT ArrayIndex,
                                        const char* StructName, bool BoolValue) {
  this->Name(Name);
  // Only the three codes tested below are followed by a size field; with any other, the code alone
  // stands for the size.
  const BYTE SizeCode = PropertyTagSizeCode(Size);
  BYTE Info = BYTE((Type & PROPTAG_TypeMask) | (SizeCode << PROPTAG_SizeShift));
  // The bit is shared: for a bool it is the value, for other types it announces an element index.
  // A bool therefore has to come with ArrayIndex 0, as BoolProperty passes it.
  if (ArrayIndex != 0 || (Type == PTT_Bool && BoolValue)) Info |= PROPTAG_IndexOrBool;
  Byte(Info);
  if (Type == PTT_Struct) this->Name(StructName ? StructName : "None");
  if (SizeCode == PTS_SizeInByte) Byte(BYTE(Size));
  if (SizeCode == PTS_SizeInWord) Word(_WORD(Size));
  if (SizeCode == PTS_SizeInInt) Int(Size);
  if ((Info & PROPTAG_IndexOrBool) && Type != PTT_Bool) {
    // The element index goes most significant byte first, whatever the byte order.
    const DWORD I = DWORD(ArrayIndex);
    // The top bits of the first byte give the length: 5 is stored as 05, 300 as 81 2C and 20000 as
    // C0 00 4E 20. The four-byte form has room for 30 bits, so an index must stay below
    // 0x40000000.
    if (I < 0x80)
      Byte(BYTE(I));
    else if (I < 0x4000)
      Byte(BYTE(0x80 | (I >> 8))).Byte(BYTE(I));
    else
      Byte(BYTE(0xC0 | (I >> 24))).Byte(BYTE(I >> 16)).Byte(BYTE(I >> 8)).Byte(BYTE(I));
  }
  return *this;
}

FPackageData& FPackageData::Property(const char* Name, BYTE Type, const FPackageData& Value, INT ArrayIndex,
                                     const char* StructName, INT SizeOverride) {
  // An override changes the tag alone; the value's bytes are still written in full.
  const INT Size = SizeOverride >= 0 ? SizeOverride : INT(Value.GetBytes().size());
  return PropertyTag(Name, Type, Size, ArrayIndex, StructName).Bytes(Value.GetBytes());
}

FPackageData& FPackageData::ByteProperty(const char* Name, BYTE V, INT ArrayIndex) {
  return Property(Name, PTT_Byte, Sub().Byte(V), ArrayIndex);
}

FPackageData& FPackageData::IntProperty(const char* Name, INT V, INT ArrayIndex) {
  return Property(Name, PTT_Int, Sub().Int(V), ArrayIndex);
}

FPackageData& FPackageData::ShortProperty(const char* Name, _WORD V, INT ArrayIndex) {
  return Property(Name, PTT_Short, Sub().Word(V), ArrayIndex);
}

// A bool has size 0 and no value bytes, as its tag already carries the value.
FPackageData& FPackageData::BoolProperty(const char* Name, bool V) { return PropertyTag(Name, PTT_Bool, 0, 0, nullptr, V); }

FPackageData& FPackageData::FloatProperty(const char* Name, FLOAT V, INT ArrayIndex) {
  return Property(Name, PTT_Float, Sub().Float(V), ArrayIndex);
}

FPackageData& FPackageData::ObjectProperty(const char* Name, FPackageRef V, INT ArrayIndex) {
  return Property(Name, PTT_Object, Sub().Object(V), ArrayIndex);
}

FPackageData& FPackageData::NameProperty(const char* Name, const char* V, INT ArrayIndex) {
  // The argument is evaluated before Property writes the tag, so a new value name enters the table
  // ahead of a new property name.
  return Property(Name, PTT_Name, Sub().Name(V), ArrayIndex);
}

FPackageData& FPackageData::StrProperty(const char* Name, const char* V, INT ArrayIndex) {
  return Property(Name, PTT_Str, Sub().String(V), ArrayIndex);
}

FPackageData& FPackageData::StructProperty(const char* Name, const char* StructName, const FPackageData& V,
                                           INT ArrayIndex) {
  // V goes in as it stands, so if it is a tagged list, the caller must have ended it with
  // EndProperties.
  return Property(Name, PTT_Struct, V, ArrayIndex, StructName);
}

FPackageData& FPackageData::EndProperties() { return Name("None"); }

FPackageData& FPackageData::StateFrame(FPackageRef Node, FPackageRef StateNode, QWORD ProbeMask, INT LatentAction,
                                       INT CodeOffset) {
  Object(Node).Object(StateNode).Qword(ProbeMask).Int(LatentAction);
  if (!Node.IsNull()) Index(CodeOffset);
  return *this;
}

FPackageData& FPackageData::Script(const FScriptAssembler& Code, const FScriptResolver* Resolver) {
  return Int(Code.Size()).CodeOnly(Code, Resolver);
}

FPackageData& FPackageData::CodeOnly(const FScriptAssembler& Code, const FScriptResolver* Resolver) {
  FPackageBuilder* P = Package;
  if (!P) ScriptKitFail("bytecode written without a package name table");
  // Names used by the bytecode are added to the package's table through the callback while the
  // code is written.
  Code.WritePackageForm(*this, [P](const char* Text) { return P->Name(Text); }, Resolver);
  return *this;
}

FPackageData& FPackageData::StructBody(const FStructData& S) {
  Object(S.Super).Object(S.Next);
  Object(FPackageRef()).Object(S.FirstChild);
  // FStructData has no members for these fields, so they get fixed empty values; they must still
  // be written to keep the later fields in place.
  Name("None").Object(FPackageRef()).Int(0).Int(0);
  const INT CodeSize = S.Script ? S.Script->Size() : 0;
  // An override replaces the count alone, and the code after it is still written whole. Without a
  // script the count is 0 and no code follows.
  Int(S.ScriptSizeOverride >= 0 ? S.ScriptSizeOverride : CodeSize);
  if (S.Script) CodeOnly(*S.Script, S.Resolver);
  if (LicenseeVer() >= LICENSEE_STRUCT_TEXT) String(S.SpellingText.c_str());
  return *this;
}

FPackageData& FPackageData::StateBody(const FStateData& S) {
  // The state's fields follow the struct's directly, and ClassBody builds on this in turn, so a
  // change in StructBody shifts all the forms above it.
  return StructBody(S).Qword(S.ProbeMask).Qword(S.IgnoreMask).Word(S.LabelTableOffset).Dword(S.StateFlags);
}

FPackageData& FPackageData::FunctionBody(const FFunctionData& F) {
  StructBody(F).Word(F.NativeIndex).Byte(F.SpareByte).Dword(F.FunctionFlags);
  // The flags just written decide whether the word exists, which keeps the two in step: flags 0x40
  // add two bytes, flags 0 add none.
  if (F.FunctionFlags & FUNC_DroppedWord) Word(F.DroppedWord);
  return *this;
}

FPackageData& FPackageData::ClassBody(const FClassData& C) {
  StateBody(C).Dword(C.ClassFlags);
  // The two version checks leave a gap: version 23 stores the four words, version 24 neither these
  // nor the pool limits, and version 25 the pool limits.
  if (LicenseeVer() < LICENSEE_NO_CLASS_WORDS)
    for (DWORD W : C.DroppedWords) Dword(W);
  Index(0);  // dependencies
  Index(0);  // names
  Object(C.Within).Name(C.ConfigName.c_str());
  Index(0);  // names
  // Defaults are copied unchecked. Their names are already indices, so they must come from a
  // writer of this same package and include the closing "None".
  if (C.Defaults.empty())
    EndProperties();
  else
    Bytes(C.Defaults);
  if (LicenseeVer() >= LICENSEE_POOL_LIMITS) Word(C.PoolKeep).Word(C.PoolLimit);
  return *this;
}

FPackageData& FPackageData::ConstBody(FPackageRef Super, FPackageRef Next, const char* Value) {
  // The value is stored as text, whatever kind of constant it spells.
  return Object(Super).Object(Next).String(Value);
}

FPackageData& FPackageData::EnumBody(FPackageRef Super, FPackageRef Next, std::initializer_list<const char*> Names) {
  // No numbers are stored with the names, so their order is all that tells the entries apart by
  // value.
  return Object(Super).Object(Next).NameArray(Names);
}
