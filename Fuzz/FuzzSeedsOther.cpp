// Seeds of the targets other than the package target.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/FileManagerArc.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectFlags.h"
#include "Core/Script/ScriptTokens.h"
#include "Fuzz/FuzzSeedsParts.h"
#include "Fuzz/PropertyFuzzSupport.h"
#include "Fuzz/RecordingLoad.h"
#include "Tests/Support/ArchiveBuilder.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tests/Support/RecordingBuilder.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace fs = std::filesystem;

namespace {

// Copies the files of one disc folder whose extension, dot included, matches exactly, and keeps
// their names as seed names. The error code passed to the iterator turns a missing folder into an
// empty walk instead of an exception.
void FromDisc(const char* Target, const fs::path& Disc, const char* Folder, const char* Extension) {
  std::error_code Error;
  for (const auto& Entry : fs::directory_iterator(Disc / Folder, Error))
    if (Entry.path().extension() == Extension)
      WriteSeed(Target, Entry.path().filename().string(), ReadSeedFile(Entry.path()));
}

std::string Gzip(const std::string& Plain) {
  z_stream S;
  // Zeroed fields give zlib null allocator pointers, which make it use its own; deflateInit2 reads
  // them.
  memset(&S, 0, sizeof(S));
  // Window bits of 31 are 15, the largest window, plus 16, which asks for a gzip header and
  // trailer instead of the zlib ones.
  deflateInit2(&S, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // A single deflate call with Z_FINISH completes only when all the output fits, so the buffer is
  // sized from deflateBound with 32 bytes to spare. It is cut to total_out afterwards.
  std::string Out(deflateBound(&S, uLong(Plain.size())) + 32, '\0');
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Plain.data()));
  S.avail_in = uInt(Plain.size());
  S.next_out = reinterpret_cast<Bytef*>(Out.data());
  S.avail_out = uInt(Out.size());
  deflate(&S, Z_FINISH);
  Out.resize(S.total_out);
  deflateEnd(&S);
  return Out;
}

void IniSeeds(const fs::path& Disc) {
  FromDisc("IniFuzz", Disc, "System", ".ini");
  FromDisc("IniFuzz", Disc, "System", ".int");
  WriteSeed("IniFuzz", "key-like-a-header", "[]\n[=\"]\"\nafter=1\nquoted=\"\"x\"\"\n");
  // Mixes both line endings in one file, with a repeated key, a section without keys, and spaces
  // around a name and its value.
  WriteSeed("IniFuzz", "built", "[Engine.Engine]\r\nGameEngine=Engine.GameEngine\r\nKey=1\nKey=2\n\n[Empty]\n"
                                "Spaced = value with spaces \n[Core.System]\nPaths=../System/*.u\nPaths=../Maps/*.zulmap\n");
}

void ParseSeeds() {
  // Buffer size, key length, key, text.
  WriteSeed("TravelURLFuzz", "port-without-host", "//:9/Map");
  WriteSeed("TravelURLFuzz", "protocol-case-colon-map", "vMo:\xff\xff::a");
  WriteSeed("TravelURLFuzz", "drive-portal", "C:\\Maps\\A.zulmap?Team=2#Gate");
  WriteSeed("TravelURLFuzz", "host-options", "vmo://host.net:7777/Menu_map?Name=Ann?SKIPLOGOS#P");
  WriteSeed("TravelURLFuzz", "empty-map", "////");
  WriteSeed("TravelURLFuzz", "empty-map-port", "//:x//");
  WriteSeed("TravelURLFuzz", "empty-map-portal", "////.");
  WriteSeed("TravelURLFuzz", "empty-map-slashed-portal", "////?a#P/Q");
  // After the NUL: relative travel from the URL before it.
  WriteSeed("TravelURLFuzz", "port-then-drive", std::string("//:9/Base") + '\0' + "C:/Maps/Town.zulmap");
  // The NUL is added as a char because a string built from a plain literal ends at the first NUL.
  WriteSeed("TravelURLFuzz", "empty-then-portal", std::string("////") + '\0' + "?x#a/b");
  // The first byte gives 16 for the buffer and the second 4, the length of "INI=".
  WriteSeed("ParseFuzz", "keyed", std::string("\x10\x04") + "INI=" + "Map?INI=a.ini -NOSOUND LOG=\"quoted value\" ");
  WriteSeed("ParseFuzz", "numbers", std::string("\x08\x03") + "NB=" + "NB=-12 NB=0x1f NB=12.5e3");
  WriteSeed("ParseFuzz", "lines", std::string("\x20\x02") + "-s" + "first | second // comment\r\nthird \"a|b\"\n\n");
  WriteSeed("ParseFuzz", "tokens", std::string("\x05\x00") + "token \"quoted \\\" token\" tail");
}

void BitStreamSeeds() {
  const BYTE Program[] = {40, 0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 1, 3, 'a', 'b', 'c', 2, 100, 0, 0, 0, 42, 0, 0, 0,
                          0, 64, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88, 2, 0xff, 0xff, 0xff, 0xff, 7, 7, 7, 7};
  WriteSeed("BitStreamFuzz", "program", std::string(reinterpret_cast<const char*>(Program), sizeof(Program)));
  // The length is given because the second byte is NUL: three leading bytes and eight of 0x55 make
  // 11.
  WriteSeed("BitStreamFuzz", "small", std::string("\x01\x00\x09\x55\x55\x55\x55\x55\x55\x55\x55", 11));
}

void HeapBudgetSeeds(const fs::path& Disc) {
  FromDisc("HeapBudgetFuzz", Disc, "Mem", ".mem");
  std::string Budget;
  // Writes 256 values of four bytes, highest byte first, 1024 bytes in all. Class 7 gets 1000 +
  // 210 = 1210, stored as 00 00 04 BA; classes that are not multiples of seven get 0.
  for (uint32_t Class = 0; Class < 256; Class++) {
    const uint32_t Units = Class % 7 == 0 ? 1000 + Class * 30 : 0;
    for (int Shift = 24; Shift >= 0; Shift -= 8) Budget += char((Units >> Shift) & 0xFF);
  }
  WriteSeed("HeapBudgetFuzz", "every-seventh", Budget);
  // Forty bytes hold just the first ten values, so the table breaks off early.
  WriteSeed("HeapBudgetFuzz", "short", Budget.substr(0, 40));
}

void ArchiveSeeds() {
  FPackedArchiveBuilder Builder;
  Builder.Lead("LEAD").Add("System\\Core.u", "core-package-bytes").Add("Maps\\Town.zulmap", "town-map").Add("System\\Empty.u", "");
  WriteSeed("PackedArchiveFuzz", "table-last", Builder.Build());
  WriteSeed("PackedArchiveFuzz", "table-first", Builder.TableFirst().Build());
  WriteSeed("PackedArchiveFuzz", "recording-archive", FuzzRecordingArchive());
}

// The same text goes behind the same head three ways: compressed, in gzip's stored form and not
// zipped at all. The head is built with an explicit length because it contains a NUL.
void GzipSeeds() {
  std::string Text;
  for (int i = 0; i < 200; i++) Text += "recorded bytes " + std::to_string(i * i) + "\n";
  // Buffer size and read sizes, then the file.
  const std::string Head("\x03\x01\x05\x00\x20", 5);
  WriteSeed("GzipFuzz", "deflated", Head + Gzip(Text));
  WriteSeed("GzipFuzz", "stored", Head + GzipStored(Text, 700));
  WriteSeed("GzipFuzz", "plain", Head + Text);
}

void RecordingSeeds() {
  FTestMemoryFileManager Inner;
  Inner.SetFile(GFuzzArchivePath, FuzzRecordingArchive());
  // These load and save modes are global, so they are cleared before the managers below are set
  // up.
  GLinearLoad = GLinearSave = GLinearSaveIndirect = 0;
  {
    // The managers are stacked: the archive manager reads through the linear one, which reads from
    // Inner. Loads made through Arc thus pass the linear manager, which is set to save a copy
    // under LinearFilename. Both are destroyed at the end of the block, Arc first, before the
    // recording is fetched from Inner.
    FFileManagerLinear Linear(&Inner, GFuzzArchivePath);
    Linear.Mode = LINEAR_SaveCopy;
    Linear.LinearFilename = GFuzzRecordingPath;
    FFileManagerArc Arc(&Linear, GFuzzArchivePath);
    Arc.Init(0);
    FuzzRecordingLoad(Arc);
    Arc.CloseAr();
  }
  // The recorded seed is written only if the load produced a recording; the built one does not
  // depend on it.
  if (Inner.HasFile(GFuzzRecordingPath)) WriteSeed("RecordingFuzz", "recorded", Inner.GetFile(GFuzzRecordingPath));
  WriteSeed("RecordingFuzz", "built", BuildRecording(int32_t(FuzzRecordingArchive().size()), {"abc", "defg"}, "Town?Game=x"));
}

void PreloadSeeds(const fs::path& Disc) {
  FromDisc("PreloadFuzz", Disc, "Maps", ".prl");
  // Varies the record form: both line endings, a nested object name, a class in quote form, cached
  // and uncached entries, and a last record that has no class.
  WriteSeed("PreloadFuzz", "records",
            "RESOURCE:  [TestLoadRecord Town.A] [Class TestPkg.TestLoadRecord] [NOT-CACHED]\r\n"
            "RESOURCE:  [TestLoadRecord Save.SP_SAVE_GAME1] [Class TestPkg.TestLoadRecord] [NOT-CACHED]\n"
            "RESOURCE:  [Package Town.Group] [Class Core.Package] [NOT-CACHED]\n"
            "RESOURCE:  [TestLoadRecord Town.Group.B] [Class'TestPkg.TestLoadRecord] [CACHED]\n"
            "RESOURCE:  [TestLoadLazy Town.Bulk] [Class TestPkg.TestLoadLazy] [NOT-CACHED]\n"
            "RESOURCE:  [Class Core.Object] [Class Core.Class] [CACHED]\n"
            "RESOURCE:  [TestLoadRecord Town.Missing]\n");
}

// An object of the property class with a value in most properties, set by text.
void PropertySeeds() {
  // Has to precede the use of the property list and tables below.
  FuzzPropertyStart();
  const std::pair<const char*, const char*> Values[] = {
      {"IntValue", "12"},          {"FloatValue", "2.5"},          {"ByteValue", "7"},
      {"ShortValue", "-3"},        {"NameValue", "Named"},         {"StrValue", "\"some text\""},
      {"IntArray", "(1,2,3)"},     {"StrArray", "(\"a\",\"b,c\")"}, {"PointArray", "((X=1.0),(),(Y=2.0,Label=\"q\"))"},
      {"FixedInts", "4"},          {"Point", "(X=4.0,Label=\"a\")"}, {"Location", "(X=1.0,Y=2.0,Z=3.0)"},
      {"StaticInts", "9"},         {"ObjectRef", "None"}};
  UTestPropertyObject* A = FuzzNewPropertyObject();
  // Index is also the number stored in the seed's first byte, so the order of FuzzProperties
  // decides which property a seed addresses.
  for (size_t Index = 0; Index < FuzzProperties().size(); Index++) {
    UProperty* P = FuzzProperties()[Index];
    for (const auto& [Name, Text] : Values) {
      // Names are compared without regard to case. A property with no entry in the table gets no
      // text seed and keeps its initial value in A.
      if (appStricmp(P->GetName(), Name) != 0) continue;
      // The value is set in A itself, so after the loops the object carries every imported value
      // for the tagged list below.
      P->ImportText(Text, (BYTE*)A + P->Offset, PPF_Delimited);
      FString Exported;
      // The seed holds the text the engine exports, not the text in the table, so it is in the
      // form the exporter produces.
      P->ExportText(0, Exported, (BYTE*)A, (BYTE*)A, PPF_Delimited);
      // The top bit is set and the low seven bits hold the index: property 5 gives 0x85. Indexes
      // from 128 up would not fit.
      const std::string Seed(1, char(0x80 | Index));
      WriteSeed("PropertyTextFuzz", Name, Seed + *Exported);
    }
  }
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, FuzzPropertyTables());
  A->GetClass()->SerializeTaggedProperties(Writer, (BYTE*)A, A->GetClass());
  WriteSeed("TaggedPropertiesFuzz", "most-kinds", std::string(Bytes.begin(), Bytes.end()));
  // Takes the final byte of the full list on its own. Bytes must not be empty, or end() - 1 would
  // be invalid.
  WriteSeed("TaggedPropertiesFuzz", "empty", std::string(Bytes.end() - 1, Bytes.end()));
}

// Scripts from the assembler, in the package form the bytecode target reads
// (the in-memory size in two bytes first).
void BytecodeSeeds() {
  // Serves as a holder for both scripts, because SerializeExpr works on the Script array of a
  // struct.
  UStruct* Function = (UStruct*)UObject::StaticConstructObject(UFunction::StaticClass(), UTestPropertyObject::StaticClass(),
                                                               FName("SeedFunction"), 0, nullptr, nullptr, nullptr);
  // The script in memory names an object by handle, so the class is turned into one before
  // assembly.
  const DWORD ClassHandle = UObject::GetObjectHandle(UTestPropertyObject::StaticClass());
  FScriptAssembler Loop;
  // Covers a jump in each direction: the conditional one forward to End and the plain one back to
  // Top.
  Loop.Label("Top")
      .JumpIfNot("End").IntConst(1)
      .Let().IntConst(2).IntConst(3)
      .StringConst("text")
      .NameConst(FScriptName::FromIndex(0))
      .Token(EX_ObjectConst).Object(FScriptObject(ClassHandle))
      .Jump("Top")
      .Label("End")
      .Return().Nothing();
  FScriptAssembler Calls;
  Calls.NativeCall(130).IntConst(5).IntConst(6).EndParms().Return().IntConst(7);
  int Number = 0;
  for (const FScriptAssembler* Code : {&Loop, &Calls}) {
    const std::vector<BYTE> Memory = Code->MemoryForm();
    // Emptied before Add so that Script is exactly as long as this script, with nothing left from
    // the one before.
    Function->Script.Empty();
    Function->Script.Add(INT(Memory.size()));
    memcpy(Function->Script.GetData(), Memory.data(), Memory.size());
    std::vector<BYTE> Bytes;
    FTestMappingWriter Writer(Bytes, FuzzPropertyTables());
    // SerializeExpr moves CodePos past each expression it writes, so the loop goes through the
    // script one top-level expression at a time and stops early if the writer reports an error.
    INT CodePos = 0;
    while (CodePos < Function->Script.Num() && !Writer.GetError()) Function->SerializeExpr(CodePos, Writer);
    std::string Seed;
    // Low byte first: a size of 300 is stored as 2C 01. It is the size of Memory, not of Bytes,
    // since the two forms can differ in length, and it must stay below 65536 to fit.
    Seed += char(Memory.size() & 0xFF);
    Seed += char(Memory.size() >> 8);
    Seed.append(Bytes.begin(), Bytes.end());
    WriteSeed("BytecodeFuzz", "script-" + std::to_string(Number++), Seed);
  }
}

}  // namespace

// PropertySeeds runs before BytecodeSeeds, which uses the property class and tables but does not
// call FuzzPropertyStart itself.
void OtherSeeds(const fs::path& Disc) {
  IniSeeds(Disc);
  ParseSeeds();
  BitStreamSeeds();
  HeapBudgetSeeds(Disc);
  ArchiveSeeds();
  GzipSeeds();
  RecordingSeeds();
  PreloadSeeds(Disc);
  PropertySeeds();
  BytecodeSeeds();
}
