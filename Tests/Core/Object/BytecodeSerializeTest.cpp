// Conversion of script bytecode between memory (handles, name indices, host
// order) and a package (references and names through the archive,
// little-endian), and the refusal of damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/CompactIndex.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Object/Package.h"
#include "Tools/ScriptKit/BufferWriter.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Core/Script/ScriptTokens.h"
#include "Tests/Support/TestNativePackage.h"

namespace {

// The package side as a linker maps it: objects by position in a fixed export
// list (reference = position + 1, 0 for null), names by position in a package
// name table; both as compact indices at the archive's licensee version.
// Unless Strict, an object or name outside the tables (random test data) maps
// to 0.
struct FPackageMap {
  std::vector<UObject*> Objects;
  std::vector<std::string> Names;
  bool Strict = true;

  INT Ref(UObject* Object) const {
    if (!Object)
      return 0;
    for (size_t i = 0; i < Objects.size(); i++)
      if (Objects[i] == Object)
        return INT(i) + 1;
    if (Strict)
      ADD_FAILURE() << "object " << Object->GetName() << " is not in the package";
    return 0;
  }
  INT NameIndex(const char* Text) const {
    for (size_t i = 0; Text && i < Names.size(); i++)
      if (appStricmp(Names[i].c_str(), Text) == 0)
        return INT(i);
    if (Strict)
      ADD_FAILURE() << "name " << (Text ? Text : "(none)") << " is not in the package";
    return 0;
  }
};

class FPackageSaver : public FBufferWriter {
public:
  FPackageSaver(const FPackageMap& InMap, INT Licensee) : FBufferWriter(Licensee, true), Map(InMap) {}
  // The object goes out as a compact index of its package reference. Declaring these two overloads
  // hides the base class's others, so the using line below brings them back.
  FArchive& operator<<(UObject*& Object) override {
    INT Ref = Map.Ref(Object);
    return *this << AR_INDEX(Ref);
  }
  FArchive& operator<<(FName& Name) override {
    INT Index = Map.NameIndex(*Name);
    return *this << AR_INDEX(Index);
  }
  using FArchive::operator<<;

private:
  // Held by reference, so the map has to outlive the archive.
  const FPackageMap& Map;
};

// Rejects references and name indices outside its tables, as a loader does.
class FPackageLoader : public FTestMemoryReader {
public:
  FPackageLoader(const std::vector<BYTE>& Bytes, const FPackageMap& InMap, INT Licensee)
      : FTestMemoryReader(Bytes), Map(InMap) {
    // Decides whether indices are read packed or as four bytes, so it has to be set before the
    // first read.
    ArLicenseeVer = Licensee;
  }
  FArchive& operator<<(UObject*& Object) override {
    INT Ref = 0;
    *this << AR_INDEX(Ref);
    Object = nullptr;
    // References are positions plus one, so a value equal to the size is the last valid one: with
    // three objects 3 is accepted and 4 refused. Object is already null here, so a refused
    // reference leaves no old pointer behind.
    if (Ref < 0 || Ref > INT(Map.Objects.size()))
      ArIsError = 1;
    else if (Ref > 0)
      Object = Map.Objects[size_t(Ref - 1)];
    return *this;
  }
  FArchive& operator<<(FName& Name) override {
    INT Index = 0;
    *this << AR_INDEX(Index);
    // Names count from zero, so here an index equal to the size is refused. The caller still gets
    // a valid name, None.
    if (Index < 0 || Index >= INT(Map.Names.size())) {
      ArIsError = 1;
      Name = FName(NAME_None);
    } else {
      Name = FName(Map.Names[size_t(Index)].c_str(), NameFindOrAdd);
    }
    return *this;
  }
  using FArchive::operator<<;

private:
  const FPackageMap& Map;
};

// Pairs the text with its index in the global name table, adding it there if needed. The memory
// form of a script stores the index; for the package form the text is looked up in the package's
// own table.
FScriptName GlobalName(const char* Text) { return FScriptName(Text, FName(Text, NameFindOrAdd).GetIndex()); }

// One script that passes through many kinds of token, with the objects and names it refers to. Asm
// is kept after assembly because it gives the label offsets and writes the package form that the
// saver's output is compared with.
struct FFixture {
  UObject* A = nullptr;
  UObject* B = nullptr;
  UObject* C = nullptr;
  FPackageMap Map;
  FScriptAssembler Asm;
  std::vector<BYTE> Memory;

  FFixture() {
    A = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "BcA");
    B = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "BcB");
    C = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "BcC");
    Map.Objects = {A, B, C};
    // Fillers first: the fixture's names get indices above 63, which take two
    // bytes as packed compact indices.
    for (INT i = 0; i < 70; i++)
      Map.Names.push_back("Filler" + std::to_string(i));
    // These names get the indices 70 to 77, with None at 70. The None that closes a label table
    // therefore has to be translated like other names and cannot be recognised by a stored zero.
    for (const char* N : {"None", "BcTag", "BcVirtual", "BcGlobal", "BcDelegate", "BcHandler", "Begin", "BcLoop"})
      Map.Names.push_back(N);

    const DWORD HA = UObject::GetObjectHandle(A), HB = UObject::GetObjectHandle(B), HC = UObject::GetObjectHandle(C);
    FScriptAssembler& S = Asm;
    // Labels emit no bytes. Rec1 to Rec4 mark where a call's debug record begins, and the
    // truncation test accepts those offsets as valid ends, so nothing of the same top-level
    // expression may follow such a record. JumpIfNot refers forward to End and the later Jump back
    // to Loop, so labels are resolved in both directions. The test of operands in memory relies on
    // the first three tokens and on the label table being last.
    S.Label("Begin")
        .Let().LocalVariable(HA).IntConst(-5)
        .Let().InstanceVariable(HA).DefaultVariable(HB)
        .Token(0x03)
        .Label("Loop")
        .JumpIfNot("End").NativeCall(0x80).IntConst(1).IntConst(2).EndParms().Label("Rec1").DebugInfo(10, 4, "NATIVE")
        .Switch(4).LocalVariable(HA)
        .Case("Case2").IntZero()
        .Assert(12).False()
        .Jump("SwitchEnd")
        .Label("Case2").Case("Default").IntOne()
        .Label("Default").DefaultCase()
        .Nothing()
        .Label("SwitchEnd")
        .EatString().StringConst("text")
        .EatString().UnicodeStringConst(u"wide\u00e9\u4e2d")
        .Let().DynArrayElement().IntOne().InstanceVariable(HA).NameConst(GlobalName("BcTag"))
        .Let().ArrayElement().IntZero().InstanceVariable(HA).ByteConst(3)
        .Let().DynArrayLength().InstanceVariable(HA).IntConstByte(4)
        .DynArrayInsert().InstanceVariable(HA).IntZero().IntOne()
        .DynArrayRemove().InstanceVariable(HA).IntZero().IntOne()
        .DynArrayRemoveKeepSlack().InstanceVariable(HA).IntZero().IntOne()
        .Let().LocalVariable(HA).New().NoObject().StringConst("").IntZero().ObjectConst(HC)
        .Context().Self().ContextSkip("CtxEnd", 4).VirtualFunction(GlobalName("BcVirtual")).EndParms()
        .Label("Rec2").DebugInfo(40, 3, "CALL")
        .Label("CtxEnd")
        .ClassContext().ObjectConst(HC).ContextSkip("ClassCtxEnd", 0).FinalFunction(HB).IntConst(1).EndParms()
        .Label("ClassCtxEnd")
        .DebugInfo(41, 0, "LINE", 99)
        .Let().LocalVariable(HA).MetaCast(HC).ObjectConst(HC)
        .Let().LocalVariable(HA).DynamicCast(HC).Self()
        .EatString().PrimitiveCast(CST_IntToString).IntConst(0x12345678)
        .Let().LocalVariable(HA).StructCmpEq(HC).VectorConst(1.5f, -2.25f, 3e10f).VectorConst(1, 2, 3)
        .Let().LocalVariable(HA).StructCmpNe(HC).RotationConst(1, -2, 65536).RotationConst(4, 5, 6)
        .Let().StructMember(HA).InstanceVariable(HB).FloatConst(0.1f)
        .LetBool().BoolVariable().InstanceVariable(HA).True()
        .GlobalFunction(GlobalName("BcGlobal")).EndParms().Label("Rec3").DebugInfo(50, 0, "G")
        .DelegateFunction(HA, GlobalName("BcDelegate")).IntOne().EndParms().Label("Rec4").DebugInfo(51, 0, "D")
        .LetDelegate().InstanceVariable(HA).DelegateProperty(GlobalName("BcHandler"))
        .Let().LocalVariable(HA).NativeCall(130).True().Skip("AndEnd").False().EndParms().Label("AndEnd")
        .ExtendedNativeCall(0x123).IntConst(1).EndParms()
        .NativeCall(0x20).EndParms()
        .Iterator().NativeCall(304).ObjectConst(HC).LocalVariable(HA).EndParms().IteratorEnd("IterEnd")
        .Nothing().IteratorNext()
        .Label("IterEnd").IteratorExit()
        .NativeParm(HA)
        .NotForConsoleInstanceVariable(HA).NotForConsoleDefaultVariable(HB)
        .ObjectConst(FScriptObject())
        .GotoLabel().NameConst(GlobalName("Begin"));
    for (BYTE T : {0x15, 0x2B, 0x35, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F})
      S.Token(T);
    for (INT T = 0x49; T <= 0x5F; T++)
      S.Token(BYTE(T));
    S.Jump("Loop")
        .Label("End")
        .Stop()
        .Return().Nothing()
        .Label("Labels")
        .LabelTable({{GlobalName("Begin"), "Begin"}, {GlobalName("BcLoop"), "Loop"}});
    Memory = Asm.MemoryForm();
  }

  // The package form as the assembler writes it, with the same mapping.
  std::vector<BYTE> ExpectedPackageForm(INT Licensee) const {
    FScriptResolver R;
    // Each handle is turned back into its object and then into the map's reference. This path does
    // not go through SerializeExpr, which makes its bytes an independent check on what the saver
    // writes.
    R.PackageRef = [this](DWORD Handle) { return Map.Ref(UObject::GetHandleObject(Handle)); };
    FBufferWriter W(Licensee, true);
    Asm.WritePackageForm(W, [this](const char* Text) { return Map.NameIndex(Text); }, &R);
    return W.GetBytes();
  }
};

UStruct* MakeStruct(const char* Name, const std::vector<BYTE>& Code) {
  UStruct* S = new (UObject::CreatePackage(nullptr, "BcCode"), Name) UStruct((UStruct*)nullptr);
  S->Script.Add(INT(Code.size()));
  if (!Code.empty())
    memcpy(S->Script.GetData(), Code.data(), Code.size());
  return S;
}

std::vector<BYTE> ScriptBytes(UStruct* S) { return std::vector<BYTE>(S->Script.GetData(), S->Script.GetData() + S->Script.Num()); }

// Walks the whole script as the struct serializer does; returns the offsets at
// which each top-level expression ended.
std::vector<INT> WalkAll(UStruct* S, FArchive& Ar) {
  std::vector<INT> Ends;
  INT CodePos = 0;
  while (CodePos < S->Script.Num() && !Ar.GetError()) {
    const INT Before = CodePos;
    S->SerializeExpr(CodePos, Ar);
    // A walk without progress would loop for good, and EXPECT_GT records a failure without
    // stopping, so the break below ends it. After an error the last offset in Ends is where the
    // failed expression stopped, not a real boundary.
    EXPECT_GT(CodePos, Before);
    EXPECT_LE(CodePos, S->Script.Num());
    if (CodePos <= Before)
      break;
    Ends.push_back(CodePos);
  }
  return Ends;
}

// Operands follow one-byte tokens without padding, so they are copied out rather than read through
// a typed pointer. The offset is not checked against the size.
_WORD WordAt(const std::vector<BYTE>& B, INT Offset) {
  _WORD W;
  memcpy(&W, &B[size_t(Offset)], 2);
  return W;
}
INT IntAt(const std::vector<BYTE>& B, INT Offset) {
  INT V;
  memcpy(&V, &B[size_t(Offset)], 4);
  return V;
}

class BytecodeRoundTrip : public testing::TestWithParam<INT> {};

TEST_P(BytecodeRoundTrip, MemoryToPackageToMemoryIsByteForByte) {
  const INT Licensee = GetParam();
  FFixture F;
  UStruct* Source = MakeStruct("Source", F.Memory);

  FPackageSaver Saver(F.Map, Licensee);
  const std::vector<INT> Ends = WalkAll(Source, Saver);
  EXPECT_FALSE(Saver.GetError());
  ASSERT_FALSE(Ends.empty());
  EXPECT_EQ(Ends.back(), INT(F.Memory.size()));
  // Saving reads the script and leaves it as it was.
  EXPECT_EQ(ScriptBytes(Source), F.Memory);

  const std::vector<BYTE> Package = Saver.GetBytes();
  EXPECT_EQ(Package, F.ExpectedPackageForm(Licensee));
  // A plain index takes four bytes, as much as a handle or a name index in memory, so both forms
  // have the same size. Packed, the fixture's references take one byte and its names two, so the
  // package form is shorter.
  if (Licensee >= LICENSEE_VER_PLAIN_INDEX)
    EXPECT_EQ(Package.size(), F.Memory.size());
  else
    EXPECT_LT(Package.size(), F.Memory.size());

  // The size has to be given beforehand, since it tells the walk where to end. The filler 0xCD
  // makes an operand byte that the loader failed to write show up in the final comparison.
  UStruct* Loaded = MakeStruct("Loaded", std::vector<BYTE>(F.Memory.size(), 0xCD));
  FPackageLoader Loader(Package, F.Map, Licensee);
  EXPECT_EQ(WalkAll(Loaded, Loader), Ends);
  EXPECT_FALSE(Loader.GetError());
  EXPECT_EQ(Loader.Tell(), INT(Package.size()));
  EXPECT_EQ(ScriptBytes(Loaded), F.Memory);
}

INSTANTIATE_TEST_SUITE_P(Licensees, BytecodeRoundTrip, testing::Values(32, 41));

TEST(BytecodeSerialize, OperandsInMemoryAreHandlesNameIndicesAndCodeOffsets) {
  FFixture F;
  UStruct* Loaded = MakeStruct("Loaded", std::vector<BYTE>(F.Memory.size(), 0));
  const std::vector<BYTE> Package = F.ExpectedPackageForm(32);
  FPackageLoader Loader(Package, F.Map, 32);
  WalkAll(Loaded, Loader);
  const std::vector<BYTE> M = ScriptBytes(Loaded);

  // Let, LocalVariable + handle of A, IntConst -5.
  EXPECT_EQ(M[0], EX_Let);
  EXPECT_EQ(M[1], EX_LocalVariable);
  EXPECT_EQ(DWORD(IntAt(M, 2)), UObject::GetObjectHandle(F.A));
  EXPECT_EQ(DWORD(IntAt(M, 2)), DWORD(F.A->GetIndex() + 1));
  // Let is at 0, LocalVariable at 1 with its handle at 2 to 5, and IntConst at 6, so the value
  // starts at 7.
  EXPECT_EQ(IntAt(M, 7), -5);
  // The jump word holds the in-memory offset of its label, though the package
  // form before it is shorter.
  const INT Loop = F.Asm.LabelOffset("Loop");
  EXPECT_EQ(M[size_t(Loop)], EX_JumpIfNot);
  EXPECT_EQ(WordAt(M, Loop + 1), F.Asm.LabelOffset("End"));
  EXPECT_EQ(M[size_t(F.Asm.LabelOffset("End"))], EX_Stop);
  // The label table: name index and offset, then None and its offset.
  const INT Table = F.Asm.LabelOffset("Labels");
  EXPECT_EQ(M[size_t(Table)], EX_LabelTable);
  EXPECT_EQ(IntAt(M, Table + 1), FName("Begin").GetIndex());
  EXPECT_EQ(IntAt(M, Table + 5), 0);
  EXPECT_EQ(IntAt(M, Table + 9), FName("BcLoop").GetIndex());
  EXPECT_EQ(IntAt(M, Table + 13), Loop);
  EXPECT_EQ(IntAt(M, Table + 17), NAME_None);
  EXPECT_EQ(IntAt(M, Table + 21), 0xFFFF);
  // One token byte and three entries of name and offset, eight bytes each: 1 + 3 * 8 = 25, which
  // is also the end of the script.
  EXPECT_EQ(Table + 25, INT(M.size()));
}

TEST(BytecodeSerialize, WholeStructRoundTrip) {
  FFixture F;
  UStruct* Source = MakeStruct("Source", F.Memory);
  FPackageSaver Saver(F.Map, PACKAGE_FILE_VERSION_LICENSEE);
  Source->Serialize(Saver);
  ASSERT_FALSE(Saver.GetError());

  // Unlike MakeStruct this sets no script size, so Serialize has to restore the size from the
  // archive before the bytecode can be read.
  UStruct* Loaded = new (UObject::CreatePackage(nullptr, "BcCode"), "Loaded") UStruct((UStruct*)nullptr);
  FPackageLoader Loader(Saver.GetBytes(), F.Map, PACKAGE_FILE_VERSION_LICENSEE);
  Loaded->Serialize(Loader);
  EXPECT_FALSE(Loader.GetError());
  EXPECT_EQ(Loader.Tell(), INT(Saver.GetBytes().size()));
  EXPECT_EQ(ScriptBytes(Loaded), F.Memory);
}

// A walker that moves nothing: the walk runs on the bytes in memory.
INT WalkOne(const std::vector<BYTE>& Code, BYTE* Token = nullptr, UBOOL* Error = nullptr) {
  UStruct* S = MakeStruct("One", Code);
  FArchive Ar;
  INT CodePos = 0;
  const BYTE T = (BYTE)S->SerializeExpr(CodePos, Ar);
  if (Token)
    *Token = T;
  if (Error)
    *Error = Ar.GetError();
  return CodePos;
}

TEST(BytecodeSerialize, NativeCallTakesItsDebugRecordOfTheCurrentVersionOnly) {
  struct FCase {
    const char* What;
    INT DebugVersion;  // 0: no record
    INT ExpectedEnd;   // in bytes of the record-less call (12) plus what the call takes
  };
  // The record: token, three ints, "OP" and its zero.
  const INT Record = 1 + 12 + 3;
  // The call alone is 12 bytes: its token, two five-byte ints and the end of the parameters. A
  // record of the current version adds 16, giving 28. With another version the call ends at 12 and
  // the record stays behind as an expression of its own.
  const FCase Cases[] = {
      {"no record", 0, 12},
      {"version 100", SCRIPT_DEBUG_INFO_VERSION, 12 + Record},
      {"version 99", 99, 12},
      {"version 101", 101, 12},
  };
  for (const FCase& C : Cases) {
    FScriptAssembler A;
    A.NativeCall(0x80).IntConst(1).IntConst(2).EndParms();
    if (C.DebugVersion)
      A.DebugInfo(7, 3, "OP", C.DebugVersion);
    A.Nothing();
    BYTE Token = 0;
    UBOOL Error = 0;
    EXPECT_EQ(WalkOne(A.MemoryForm(), &Token, &Error), C.ExpectedEnd) << C.What;
    EXPECT_EQ(Token, 0x80) << C.What;
    EXPECT_FALSE(Error) << C.What;
  }
}

TEST(BytecodeSerialize, LoadingLooksAheadForTheDebugRecordAndGoesBack) {
  // The package form is read from the archive: the look-ahead reads the next
  // token and version, then seeks back.
  for (INT Version : {INT(SCRIPT_DEBUG_INFO_VERSION), 99}) {
    FScriptAssembler A;
    A.NativeCall(0x90).EndParms().DebugInfo(1, 2, "X", Version).Nothing();
    const std::vector<BYTE> Memory = A.MemoryForm();
    FPackageMap Map;
    // The script refers to no objects or names, so its memory bytes can serve as the package form
    // and an empty map is enough.
    FPackageLoader Loader(Memory, Map, PACKAGE_FILE_VERSION_LICENSEE);
    UStruct* S = MakeStruct("Ahead", std::vector<BYTE>(Memory.size(), 0));
    INT CodePos = 0;
    EXPECT_EQ(S->SerializeExpr(CodePos, Loader), 0x90);
    // The call and its end take two bytes. With a matching record the call runs up to the final
    // Nothing, the last byte. Otherwise the archive has to return to 2 together with CodePos, or
    // the next expression would be read from inside the record.
    const INT CallEnd = Version == SCRIPT_DEBUG_INFO_VERSION ? INT(Memory.size()) - 1 : 2;
    EXPECT_EQ(CodePos, CallEnd);
    EXPECT_EQ(Loader.Tell(), CallEnd);
    while (CodePos < S->Script.Num() && !Loader.GetError())
      S->SerializeExpr(CodePos, Loader);
    EXPECT_FALSE(Loader.GetError());
    EXPECT_EQ(ScriptBytes(S), Memory);
  }
}

TEST(BytecodeSerialize, TokenShapes) {
  struct FCase {
    const char* What;
    std::vector<BYTE> Code;
    INT End;
  };
  std::vector<FCase> Cases;
  {
    FScriptAssembler A;
    A.DefaultCase().IntOne();
    // The token and its word make 3, and the IntOne after them is left for the next expression. An
    // ordinary case, tested next, includes its expression and ends at 4.
    Cases.push_back({"default case has no expression", A.MemoryForm(), 3});
  }
  {
    FScriptAssembler A;
    A.Token(EX_Case).Word(9).IntOne().Nothing();
    Cases.push_back({"a case has its expression", A.MemoryForm(), 4});
  }
  {
    FScriptAssembler A;
    A.Label("L").LabelTable({{GlobalName("Begin"), "L"}}, 0x1234).Nothing();
    // One entry and the closing None, each with its int: 1 + 8 + 8 = 17. The name ends the table,
    // whatever its int holds, here 0x1234.
    Cases.push_back({"label table ends after None and its int", A.MemoryForm(), 17});
  }
  Cases.push_back({"string stops at the first zero", {EX_StringConst, 'a', 'b', 0, 'c', 0}, 4});
  Cases.push_back({"wide string stops at the first zero unit", {EX_UnicodeStringConst, 'a', 1, 0, 0, 'c', 0, 0, 0}, 5});
  Cases.push_back({"empty wide string", {EX_UnicodeStringConst, 0, 0, EX_Nothing}, 3});
  Cases.push_back({"operand-less tokens above the table", {0x49, EX_IntOne}, 1});
  Cases.push_back({"bool variable marks the next expression", {EX_BoolVariable, EX_IntOne}, 1});
  Cases.push_back({"extended native: one more byte", {0x61, 0x05, EX_IntOne, EX_EndFunctionParms, EX_Nothing}, 4});
  {
    FScriptAssembler A;
    A.DelegateFunction(FScriptObject(), FScriptName::FromIndex(0)).IntOne().EndParms().DebugInfo(1, 1, "").Nothing();
    // The property and the name take four bytes each, the parameter and the end one each. The
    // record is its token, three ints and the zero of an empty text: 1 + 12 + 1 = 14.
    Cases.push_back({"delegate call: property, name, parameters, debug record", A.MemoryForm(), 1 + 8 + 2 + 14});
  }
  for (const FCase& C : Cases) {
    UBOOL Error = 1;
    EXPECT_EQ(WalkOne(C.Code, nullptr, &Error), C.End) << C.What;
    EXPECT_FALSE(Error) << C.What;
  }
}

// Damaged bytecode

TEST(BytecodeSerialize, EveryTruncationOfTheFixtureIsRefusedOrEndsOnABoundary) {
  FFixture F;
  UStruct* Whole = MakeStruct("Whole", F.Memory);
  FArchive Plain;
  std::vector<INT> Ends = WalkAll(Whole, Plain);
  ASSERT_FALSE(Plain.GetError());
  // A script may also end where a call's debug record would begin (each of
  // the fixture's records closes its top-level expression).
  for (const char* Record : {"Rec1", "Rec2", "Rec3", "Rec4"})
    Ends.push_back(F.Asm.LabelOffset(Record));

  const std::vector<BYTE> Package = F.ExpectedPackageForm(32);
  for (size_t Length = 1; Length < F.Memory.size(); Length++) {
    // At a boundary the prefix is a complete, shorter script and passes; at other lengths an
    // operand or expression is cut off.
    const bool Boundary = std::find(Ends.begin(), Ends.end(), INT(Length)) != Ends.end();
    const std::vector<BYTE> Prefix(F.Memory.begin(), F.Memory.begin() + Length);

    // Saving a truncated in-memory script.
    UStruct* S = MakeStruct("Cut", Prefix);
    FPackageSaver Saver(F.Map, 32);
    WalkAll(S, Saver);
    EXPECT_EQ(bool(Saver.GetError()), !Boundary) << "save, length " << Length;
    EXPECT_EQ(ScriptBytes(S), Prefix);

    // Loading a whole package form into a script declared too short.
    UStruct* L = MakeStruct("Short", std::vector<BYTE>(Length, 0));
    // The archive holds the whole package form, so running out of data cannot cause the error: the
    // declared script size has to stop the walk. At a boundary the rest of the package stays
    // unread without an error.
    FPackageLoader Loader(Package, F.Map, 32);
    WalkAll(L, Loader);
    EXPECT_EQ(bool(Loader.GetError()), !Boundary) << "load, length " << Length;
  }
}

TEST(BytecodeSerialize, TruncatedPackageFormIsRefused) {
  FFixture F;
  const std::vector<BYTE> Package = F.ExpectedPackageForm(41);
  for (size_t Length = 0; Length < Package.size(); Length += 7) {
    const std::vector<BYTE> Cut(Package.begin(), Package.begin() + Length);
    UStruct* S = MakeStruct("Cut", std::vector<BYTE>(F.Memory.size(), 0));
    FPackageLoader Loader(Cut, F.Map, 41);
    WalkAll(S, Loader);
    EXPECT_TRUE(Loader.GetError()) << Length;
  }
}

TEST(BytecodeSerialize, MalformedStreamsSetTheErrorAndStop) {
  struct FCase {
    const char* What;
    std::vector<BYTE> Code;
  };
  // Each stream breaks off before something the walk still needs, so the script size has to be
  // checked before each read. Let needs two expressions and gets one; the label table holds one
  // entry, 100 and 1, and stops where the next name would begin.
  std::vector<FCase> Cases = {
      {"string without its zero", {EX_StringConst, 'a', 'b'}},
      {"wide string without its zero unit", {EX_UnicodeStringConst, 'a', 0, 'b'}},
      {"int cut short", {EX_IntConst, 1, 2}},
      {"object cut short", {EX_ObjectConst, 1}},
      {"name cut short", {EX_NameConst, 0, 0}},
      {"word cut short", {EX_Jump, 1}},
      {"operand missing", {EX_Let, EX_IntOne}},
      {"parameters without their end", {0x80, EX_IntOne, EX_IntZero}},
      {"extended native without its byte", {0x62}},
      {"label table without None", {EX_LabelTable, 100, 0, 0, 0, 1, 0, 0, 0}},
      {"debug record cut short", {EX_DebugInfo, 100, 0, 0, 0, 1, 0, 0, 0}},
  };
  // Nesting deeper than any compiled expression: refused, not a stack overflow.
  std::vector<BYTE> Deep(60000, EX_Return);
  // Each Return takes one expression, so this chain is complete and ends properly. Nothing but the
  // nesting limit can refuse it.
  Deep.push_back(EX_Nothing);
  Cases.push_back({"nesting 60000 deep", Deep});
  std::vector<BYTE> DeepCalls;
  for (INT i = 0; i < 30000; i++)
    DeepCalls.push_back(0x80);
  Cases.push_back({"calls nested 30000 deep", DeepCalls});

  for (const FCase& C : Cases) {
    UStruct* S = MakeStruct("Bad", C.Code);
    FArchive Plain;
    WalkAll(S, Plain);
    EXPECT_TRUE(Plain.GetError()) << C.What;

    // The same bytes as a package form.
    FPackageMap Map;
    Map.Names = {"None"};
    UStruct* L = MakeStruct("BadLoad", std::vector<BYTE>(C.Code.size(), 0));
    FPackageLoader Loader(C.Code, Map, PACKAGE_FILE_VERSION_LICENSEE);
    WalkAll(L, Loader);
    EXPECT_TRUE(Loader.GetError()) << C.What;
  }
}

TEST(BytecodeSerialize, NestingWithinTheLimitIsAccepted) {
  std::vector<BYTE> Code(500, EX_Return);
  Code.push_back(EX_Nothing);
  UBOOL Error = 1;
  // The whole chain is one expression, 500 Returns and the Nothing, so it ends at 501. Together
  // with the refused chain of 60000 this places the limit somewhere in between.
  EXPECT_EQ(WalkOne(Code, nullptr, &Error), 501);
  EXPECT_FALSE(Error);
}

TEST(BytecodeSerialize, StartOutsideTheScriptIsRefused) {
  UStruct* S = MakeStruct("Outside", {EX_Nothing});
  // 1 is the script's length and so lies just past its single byte. CodePos has to stay as given,
  // which tells the caller that nothing was consumed.
  for (INT Start : {-1, 1, 100}) {
    FArchive Plain;
    INT CodePos = Start;
    S->SerializeExpr(CodePos, Plain);
    EXPECT_TRUE(Plain.GetError()) << Start;
    EXPECT_EQ(CodePos, Start);
  }
}

TEST(BytecodeSerialize, RandomBytesNeverOverrunOrHang) {
  std::mt19937 Random(20240611);
  FPackageMap Map;
  Map.Strict = false;
  Map.Objects = {ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "BcRandom")};
  Map.Names = {"None", "Begin"};
  for (INT Round = 0; Round < 3000; Round++) {
    const size_t Size = Random() % 96;
    std::vector<BYTE> Code(Size);
    for (BYTE& B : Code) {
      // Mostly small values, so that tokens with operands and short indices are common.
      const DWORD R = Random();
      // Three bytes in four fall below 0x50; the rest cover the full range. The choice uses the
      // two lowest bits of R and the value comes from bits 8 to 15, so one does not bias the
      // other.
      B = (R & 3) ? BYTE(R >> 8) % 0x50 : BYTE(R >> 8);
    }
    // In memory: the plain walker and a saver.
    UStruct* S = MakeStruct("Random", Code);
    // Here an error is neither expected nor ruled out. The checks inside WalkAll are the test:
    // each expression has to move forward and stay within the script.
    FArchive Plain;
    WalkAll(S, Plain);
    FPackageSaver Saver(Map, Round & 1 ? 32 : 41);
    WalkAll(S, Saver);
    // As a package form, into scripts of several declared sizes.
    UStruct* L = MakeStruct("RandomLoad", std::vector<BYTE>(Random() % 128, 0));
    // The declared size is drawn apart from the size of the data, so either the archive or the
    // script may run out first. Odd rounds read packed indices, even rounds plain ones.
    FPackageLoader Loader(Code, Map, Round & 1 ? 32 : 41);
    WalkAll(L, Loader);
  }
}

}  // namespace
