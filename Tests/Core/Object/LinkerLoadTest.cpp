// The package loader itself: the summary and maps it reads, names by context,
// the export hash and Create, CreateExport's rules, the maps dropped and read
// again, object data read with the versions of its own file, and detaching.
#include "Tests/Core/Object/LoaderTestFixture.h"

namespace {

using LinkerLoadTest = FLoaderTest;

UPackage* TestPkgPackage() { return FindObject<UPackage>(nullptr, "TestPkg"); }

// A class made at run time in TestPkg, deriving from the record class (its
// objects load as records), flagged so that imports find it in memory.
UClass* MakeRecordClass(const char* Name) {
  return new (TestPkgPackage(), Name, RF_Public | RF_Native | RF_Transient) UClass(UTestLoadRecord::StaticClass());
}

TEST_F(LinkerLoadTest, ReadsTheSummaryAndTheMaps) {
  FRecordPackage R;
  R.P.Guid = FGuid(0x11, 0x22, 0x33, 0x44);
  R.P.PackageFlags = 0x21;
  R.P.Generations = {{1, 3}, {2, 7}};
  R.Record("A", 5);
  FPackageLayout Layout;
  Put("../Maps/Summary.zulmap", R.P.Write(&Layout));

  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Summary.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(L, nullptr) << Warn.All();
  EXPECT_EQ(L->Success, 1);
  EXPECT_FALSE(L->IsRefused());
  EXPECT_FALSE(L->bFromFlash);
  const FPackageFileSummary& S = L->Summary;
  EXPECT_EQ(S.Tag, 0x9E2A83C1u);
  EXPECT_EQ(S.GetFileVersion(), 127);
  EXPECT_EQ(S.GetFileVersionLicensee(), 41);
  EXPECT_EQ(S.PackageFlags, 0x21u);
  EXPECT_EQ(S.Guid, FGuid(0x11, 0x22, 0x33, 0x44));
  ASSERT_EQ(S.Generations.Num(), 2);
  EXPECT_EQ(S.Generations(1).ExportCount, 2);
  EXPECT_EQ(S.Generations(1).NameCount, 7);
  EXPECT_EQ(S.NameOffset, Layout.NameOffset);
  EXPECT_EQ(S.ImportOffset, Layout.ImportOffset);
  EXPECT_EQ(S.ExportOffset, Layout.ExportOffset);
  // The archive reads with the file's versions.
  EXPECT_EQ(L->Ver(), 127);
  EXPECT_EQ(L->LicenseeVer(), 41);
  EXPECT_TRUE(L->IsLoading());
  EXPECT_TRUE(L->IsPersistent());
  EXPECT_FALSE(L->ForEdit());

  ASSERT_EQ(L->NameMap.Num(), INT(R.P.Names.size()));
  for (size_t i = 0; i < R.P.Names.size(); i++)
    EXPECT_STREQ(*L->NameMap(INT(i)), R.P.Names[i].Text.c_str());
  ASSERT_EQ(L->ImportMap.Num(), 2);
  EXPECT_EQ(L->ImportMap(1).ClassPackage, NAME_Core);
  EXPECT_EQ(L->ImportMap(1).ClassName, NAME_Class);
  EXPECT_EQ(L->ImportMap(1).ObjectName, FName("TestLoadRecord"));
  EXPECT_EQ(L->ImportMap(1).PackageIndex, -1);
  ASSERT_EQ(L->ExportMap.Num(), 1);
  EXPECT_EQ(L->ExportMap(0).ClassIndex, -2);
  EXPECT_EQ(L->ExportMap(0).SerialOffset, Layout.ExportDataOffsets[0]);
  EXPECT_EQ(L->ExportMap(0).SerialSize, INT(R.P.Exports[0].Data.size()));
  EXPECT_EQ(L->ExportObjectCache.Num(), 1);
  // The package takes the file's flags; the imports were bound.
  EXPECT_EQ(((UPackage*)L->LinkerRoot)->PackageFlags, 0x21u);
  EXPECT_TRUE(L->Verified);
  EXPECT_EQ(L->ImportMap(1).XObject, UTestLoadRecord::StaticClass());
  EXPECT_NE(GObjLoaders.FindItemIndex(L), INDEX_NONE);
}

TEST_F(LinkerLoadTest, NamesDependOnReachSpecsAndTheLoadContext) {
  FRecordPackage R;
  const INT Numbered = R.P.AddName("ReachSpec12");
  const INT Plain = R.P.AddName("ReachSpec");
  const INT Lower = R.P.AddName("reachspec12");
  const INT EditorOnly = R.P.AddName("EditorThing", 0x00040000);
  const INT ServerOnly = R.P.AddName("ServerThing", 0x00020000);
  Put("../Maps/Names.zulmap", R.P);
  GIsServer = 0;
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Names.zulmap", 0, nullptr, nullptr);
  GIsServer = 1;
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->NameMap(Numbered), FName(NAME_Transient));
  EXPECT_STREQ(*L->NameMap(Plain), "ReachSpec");
  // (Names ignore letter case: it reads back in the spelling stored first.)
  EXPECT_EQ(L->NameMap(Lower), FName("reachspec12"));
  EXPECT_NE(L->NameMap(Lower), FName(NAME_Transient));
  // A client loads no name meant only for the editor or the server.
  EXPECT_EQ(L->ContextFlags, (DWORD)RF_LoadForClient);
  EXPECT_EQ(L->NameMap(EditorOnly), FName(NAME_None));
  EXPECT_EQ(L->NameMap(ServerOnly), FName(NAME_None));
}

// Names read straight from the read window (plain counts) and through the
// string read (packed counts) come out the same: texts cut to 63
// characters, empty texts, reach specifications and flags alike, for tables
// far longer than the read-ahead.
TEST_F(LinkerLoadTest, NameTablesReadTheSameAtEveryLicenseeVersion) {
  std::vector<std::string> Texts = {"", "A", "Abcd12", "ReachSpec7", "ReachSpec", std::string(63, 'k'),
                                    std::string(64, 'm') + "9", std::string(200, 'n'), "Tail_0"};
  for (INT i = 0; i < 600; i++)
    Texts.push_back("Many_" + std::to_string(i) + (i % 7 ? "" : std::string(40, 'z')));
  std::vector<std::vector<FName>> Maps;
  for (const INT Licensee : {32, 33, 41}) {
    SCOPED_TRACE(Licensee);
    FRecordPackage R(Licensee);
    std::vector<INT> At;
    for (size_t i = 0; i < Texts.size(); i++)
      At.push_back(R.P.AddName(Texts[i].c_str(), i >= 9 && i % 5 == 4 ? (DWORD)0x00040000 : (DWORD)PACKAGE_NAME_FLAGS));
    R.Record("A", 1);
    const std::string File = "../Maps/NameVersion" + std::to_string(Licensee) + ".zulmap";
    Put(File.c_str(), R.P);
    GIsServer = 0;
    ULinkerLoad* L = UObject::GetPackageLinker(nullptr, File.c_str(), 0, nullptr, nullptr);
    GIsServer = 1;
    ASSERT_NE(L, nullptr) << Warn.All();
    std::vector<FName> Map;
    for (INT Index : At)
      Map.push_back(L->NameMap(Index));
    EXPECT_EQ(Map[0], FName(NAME_None));
    EXPECT_STREQ(*Map[1], "A");
    EXPECT_EQ(Map[3], FName(NAME_Transient));
    EXPECT_STREQ(*Map[4], "ReachSpec");
    EXPECT_EQ(std::string(*Map[5]), std::string(63, 'k'));
    EXPECT_EQ(std::string(*Map[6]), std::string(63, 'm'));
    EXPECT_EQ(std::string(*Map[7]), std::string(63, 'n'));
    EXPECT_EQ(Map[9], FName(NAME_None));  // an editor-only name on a client
    EXPECT_STREQ(*Map[10], "Many_1");
    Maps.push_back(Map);
  }
  EXPECT_EQ(Maps[0], Maps[1]);
  EXPECT_EQ(Maps[0], Maps[2]);
}

// A zero inside a stored name's text ends it, wherever it lies: in short
// texts measured in the read window at once, in longer ones, and in texts
// read through the string read (packed counts).
TEST_F(LinkerLoadTest, AZeroInsideANameEndsItsText) {
  const std::string Letters = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::vector<FName>> Maps;
  for (const INT Licensee : {32, 41}) {
    SCOPED_TRACE(Licensee);
    FRecordPackage R(Licensee);
    std::vector<INT> At;
    // '#' marks the zero, written over the finished file: no other text holds one.
    for (size_t k = 0; k <= 20; k++)
      At.push_back(R.P.AddName((Letters.substr(0, k) + "#tail" + std::to_string(k)).c_str()));
    At.push_back(R.P.AddName((Letters.substr(0, 16) + "#").c_str()));
    R.Record("A", 1);
    std::vector<BYTE> File = R.P.Write();
    for (BYTE& B : File)
      if (B == '#')
        B = 0;
    const std::string Name = "../Maps/ZeroInName" + std::to_string(Licensee) + ".zulmap";
    Put(Name, File);
    ULinkerLoad* L = UObject::GetPackageLinker(nullptr, Name.c_str(), 0, nullptr, nullptr);
    ASSERT_NE(L, nullptr) << Warn.All();
    std::vector<FName> Map;
    for (INT Index : At)
      Map.push_back(L->NameMap(Index));
    EXPECT_EQ(Map[0], FName(NAME_None));
    for (size_t k = 1; k <= 20; k++)
      EXPECT_EQ(Map[k], FName(Letters.substr(0, k).c_str())) << k;
    EXPECT_EQ(Map[21], FName(Letters.substr(0, 16).c_str()));
    Maps.push_back(Map);
  }
  EXPECT_EQ(Maps[0], Maps[1]);
}

TEST_F(LinkerLoadTest, AServerAlsoLoadsServerNames) {
  ASSERT_TRUE(GIsServer);  // the game runs as client and server
  FRecordPackage R;
  const INT ServerOnly = R.P.AddName("ServerThing", 0x00020000);
  Put("../Maps/Server.zulmap", R.P);
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Server.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->ContextFlags, (DWORD)(RF_LoadForClient | RF_LoadForServer));
  EXPECT_STREQ(*L->NameMap(ServerOnly), "ServerThing");
}

TEST_F(LinkerLoadTest, ExportsOutsideTheLoadContextAreNotCreated) {
  FRecordPackage R;
  R.Record("EditorOnly", 1, FPackageRef(), "None", FPackageRef(), RF_Public | RF_LoadForEdit);
  Put("../Maps/Context.zulmap", R.P);
  EXPECT_EQ(LoadObject<UTestLoadRecord>(nullptr, "Context.EditorOnly"), nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(LinkerLoadTest, CreatedObjectsKeepTheSavedFlagsAndAwaitLoading) {
  FRecordPackage R;
  R.Record("A", 1, FPackageRef(), "None", FPackageRef(), TEST_EXPORT_FLAGS | RF_Standalone | RF_TagImp | RF_Marked);
  Put("../Maps/Flags.zulmap", R.P);
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Flags.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(L, nullptr);
  UObject::BeginLoad();
  UObject* A = L->CreateExport(0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetFlags() & ~RF_DebugPostLoad,
            (DWORD)(TEST_EXPORT_FLAGS | RF_Standalone | RF_NeedLoad | RF_NeedPostLoad));
  EXPECT_EQ(A->GetLinker(), L);
  EXPECT_EQ(A->GetLinkerIndex(), 0);
  EXPECT_EQ(L->ExportMap(0).Object, A);
  EXPECT_EQ(L->ExportObjectCache(0), A);
  EXPECT_NE(GObjLoaded.FindItemIndex(A), INDEX_NONE);
  // Made once.
  EXPECT_EQ(L->CreateExport(0), A);
  EXPECT_EQ(L->CreateExport(1), nullptr);
  EXPECT_EQ(L->CreateExport(-1), nullptr);
  UObject::EndLoad();
  EXPECT_FALSE(A->GetFlags() & (RF_NeedLoad | RF_NeedPostLoad));
}

TEST_F(LinkerLoadTest, AFileCannotMakeItsObjectsNative) {
  // Native objects are roots of every collection: only registration makes them.
  FRecordPackage R;
  R.Record("A", 1, FPackageRef(), "None", FPackageRef(), TEST_EXPORT_FLAGS | RF_Native);
  Put("../Maps/Native.zulmap", R.P);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Native.A");
  ASSERT_NE(A, nullptr) << Warn.All();
  EXPECT_EQ(A->GetFlags() & RF_Native, 0u);
  UObject::ResetLoaders(nullptr, 0, 0);
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "A"), nullptr);
}

TEST_F(LinkerLoadTest, CreateAskedForMeshFindsALodMesh) {
  UClass* Mesh = MakeRecordClass("Mesh");
  MakeRecordClass("LodMesh");
  FPackageBuilder P;
  FPackageRef TestPkg = P.Import("Core", "Package", FPackageRef(), "TestPkg");
  FPackageRef LodMesh = P.Import("Core", "Class", TestPkg, "LodMesh");
  FRecordPackage Data;
  P.Export(LodMesh, FPackageRef(), FPackageRef(), "Rock", TEST_EXPORT_FLAGS, P.Data().Int(9).Object({}).Name("None").Index(0).GetBytes());
  Put("../Maps/Meshes.zulmap", P);
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Meshes.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(L, nullptr) << Warn.All();
  EXPECT_EQ(L->Create(Mesh, "Rock", LOAD_Probe), INVALID_OBJECT);
  EXPECT_EQ(L->ExportMap(0).Object, nullptr);
  UObject::BeginLoad();
  UObject* Rock = L->Create(Mesh, "Rock", 0);
  UObject::EndLoad();
  ASSERT_NE(Rock, nullptr) << DumpPackage(L);
  EXPECT_STREQ(Rock->GetClass()->GetName(), "LodMesh");
  EXPECT_EQ(((UTestLoadRecord*)Rock)->Number, 9);
}

TEST_F(LinkerLoadTest, CamerasAndPlayerInputsAreNeverLoaded) {
  MakeRecordClass("Camera");
  MakeRecordClass("PlayerInput");
  FRecordPackage R;
  FPackageRef Camera = R.P.Import("Core", "Class", R.TestPkg, "Camera");
  FPackageRef Input = R.P.Import("Core", "Class", R.TestPkg, "PlayerInput");
  FPackageRef Cam = R.P.Export(Camera, FPackageRef(), FPackageRef(), "Cam", TEST_EXPORT_FLAGS, R.RecordData(1));
  R.P.Export(Input, FPackageRef(), FPackageRef(), "Keys", TEST_EXPORT_FLAGS, R.RecordData(2));
  R.Record("Holder", 3, Cam);
  Put("../Maps/Cameras.zulmap", R.P);
  UTestLoadRecord* Holder = LoadObject<UTestLoadRecord>(nullptr, "Cameras.Holder");
  ASSERT_NE(Holder, nullptr) << Dump("../Maps/Cameras.zulmap");
  EXPECT_EQ(Holder->Ref, nullptr);
  EXPECT_EQ(LoadObject<UObject>(nullptr, "Cameras.Cam"), nullptr);
  EXPECT_EQ(LoadObject<UObject>(nullptr, "Cameras.Keys"), nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// Adds the class ScriptRecord, a script class below the record class, as an export.
FPackageRef AddScriptRecordClass(FRecordPackage& R) {
  FPackageRef Script = R.P.Export(FPackageRef(), R.RecordClass, FPackageRef(), "ScriptRecord", TEST_EXPORT_FLAGS);
  FClassData C;
  C.Super = R.RecordClass;
  R.P.SetData(Script, R.P.Data().ClassBody(C));
  return Script;
}

TEST_F(LinkerLoadTest, CreateFindsObjectsOfDerivedClasses) {
  FRecordPackage R;
  FPackageRef Script = AddScriptRecordClass(R);
  R.P.Export(Script, FPackageRef(), FPackageRef(), "Derived", TEST_EXPORT_FLAGS, R.RecordData(42));
  Put("../System/Derived.u", R.P);
  UTestLoadRecord* D = LoadObject<UTestLoadRecord>(nullptr, "Derived.Derived");
  ASSERT_NE(D, nullptr) << Dump("../System/Derived.u") << Warn.All();
  EXPECT_STREQ(D->GetClass()->GetName(), "ScriptRecord");
  EXPECT_EQ(D->Number, 42);
  // The exact class is not asked for: found through the class chain.
  ULinkerLoad* L = D->GetLinker();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->FindExportIndex(FName("TestLoadRecord"), FName("TestPkg"), FName("Derived"), INDEX_NONE), 1);
  EXPECT_EQ(L->FindExportIndex(FName("ScriptRecord"), FName("Derived"), FName("Derived"), INDEX_NONE), 1);
  EXPECT_EQ(L->FindExportIndex(FName("ScriptRecord"), FName("Derived"), FName("Derived"), 5), INDEX_NONE);
  EXPECT_EQ(L->FindExportIndex(FName("Package"), NAME_Core, FName("Derived"), INDEX_NONE), INDEX_NONE);
  EXPECT_TRUE(L->LinksToCode());
}

TEST_F(LinkerLoadTest, TheExportHashChainsRunFromTheHighestIndex) {
  FRecordPackage R;
  FPackageRef Group = R.Group("Group");
  R.Record("Twin", 1);
  R.Record("Twin", 2, FPackageRef(), "None", Group);
  Put("../Maps/Twins.zulmap", R.P);
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Twins.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(L, nullptr);
  const FName Class("TestLoadRecord"), Package("TestPkg"), Twin("Twin");
  EXPECT_EQ(L->FindExportIndex(Class, Package, Twin, INDEX_NONE), 2);
  EXPECT_EQ(L->FindExportIndex(Class, Package, Twin, 0), 1);
  EXPECT_EQ(L->FindExportIndex(Class, Package, Twin, 1), 2);
  EXPECT_FALSE(L->LinksToCode());
  EXPECT_STREQ(*L->GetExportFullName(2), "TestLoadRecord Twins.Group.Twin");
  EXPECT_STREQ(*L->GetExportFullName(1, "Elsewhere"), "TestLoadRecord Elsewhere.Twin");
  EXPECT_STREQ(*L->GetExportFullName(0), "Package Twins.Group");
  EXPECT_STREQ(*L->GetExportFullName(3), "");
}

// The export table's checks and hash are taken entry by entry as the table is
// read: a table read a window of the file at a time, and one whose first
// object's class the file defines after it, are checked and hashed as any other.
TEST_F(LinkerLoadTest, ExportsAreFoundWhereverTheirClassesStand) {
  const FName Record("TestLoadRecord"), Pkg("TestPkg"), Script("ScriptRecord");
  {
    FRecordPackage R;
    for (INT i = 0; i < 600; i++)
      R.Record(("Many_" + std::to_string(i)).c_str(), i);
    Put("../Maps/Many.zulmap", R.P);
    ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Many.zulmap", 0, nullptr, nullptr);
    ASSERT_NE(L, nullptr) << Warn.All();
    for (INT i = 0; i < 600; i += 37)
      EXPECT_EQ(L->FindExportIndex(Record, Pkg, FName(("Many_" + std::to_string(i)).c_str()), INDEX_NONE), i) << i;
    EXPECT_EQ(L->FindExportIndex(Record, Pkg, FName("Many_600"), INDEX_NONE), INDEX_NONE);
  }
  FRecordPackage R;
  R.P.Export(FPackageRef::Export(1), FPackageRef(), FPackageRef(), "Early", TEST_EXPORT_FLAGS, R.RecordData(7));
  FPackageRef Class = AddScriptRecordClass(R);
  R.P.Export(Class, FPackageRef(), FPackageRef(), "Late", TEST_EXPORT_FLAGS, R.RecordData(8));
  R.Record("Plain", 9);
  Put("../System/Order.u", R.P);
  UTestLoadRecord* Early = LoadObject<UTestLoadRecord>(nullptr, "Order.Early");
  ASSERT_NE(Early, nullptr) << Dump("../System/Order.u") << Warn.All();
  EXPECT_STREQ(Early->GetClass()->GetName(), "ScriptRecord");
  EXPECT_EQ(Early->Number, 7);
  ULinkerLoad* L = Early->GetLinker();
  ASSERT_NE(L, nullptr);
  const FName Order("Order");
  EXPECT_EQ(L->FindExportIndex(Script, Order, FName("Early"), INDEX_NONE), 0);
  EXPECT_EQ(L->FindExportIndex(Script, Order, FName("Late"), INDEX_NONE), 2);
  EXPECT_EQ(L->FindExportIndex(Record, Pkg, FName("Plain"), INDEX_NONE), 3);
  EXPECT_EQ(L->FindExportIndex(FName(NAME_Class), NAME_Core, Script, INDEX_NONE), 1);
}

TEST_F(LinkerLoadTest, DeeplyNestedExportsLoad) {
  FRecordPackage R;
  FPackageRef Outer;
  for (INT i = 0; i < 200; i++)
    Outer = R.P.Export(R.RecordClass, FPackageRef(), Outer, i == 199 ? "Innermost" : "Nest", TEST_EXPORT_FLAGS, R.RecordData(i));
  Put("../Maps/Nested.zulmap", R.P);
  UTestLoadRecord* Innermost = LoadObject<UTestLoadRecord>(nullptr, "Nested.Innermost");
  ASSERT_NE(Innermost, nullptr) << Warn.All();
  EXPECT_EQ(Innermost->Number, 199);
  INT Depth = 0;
  for (UObject* O = Innermost->GetOuter(); O && O->IsA(UTestLoadRecord::StaticClass()); O = O->GetOuter()) Depth++;
  EXPECT_EQ(Depth, 199);
}

TEST_F(LinkerLoadTest, DroppedMapsComeBackWhenNeeded) {
  FRecordPackage R;
  R.Record("A", 1);
  R.Record("B", 2);
  Put("../Maps/Drop.zulmap", R.P);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Drop.A");
  ASSERT_NE(A, nullptr);
  ULinkerLoad* L = A->GetLinker();
  L->UnloadAllMaps();
  EXPECT_EQ(L->NameMap.Num() + L->ImportMap.Num() + L->ExportMap.Num(), 0);
  // A made object is found without reading the file.
  const int Reads = Disc.Stats("../Maps/Drop.zulmap").Reads;
  EXPECT_EQ(L->Create(UTestLoadRecord::StaticClass(), "A", 0), A);
  EXPECT_EQ(Disc.Stats("../Maps/Drop.zulmap").Reads, Reads);
  EXPECT_EQ(L->ExportMap.Num(), 0);
  // Another brings the maps back, and the made object is theirs again.
  UTestLoadRecord* B = LoadObject<UTestLoadRecord>(nullptr, "Drop.B");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Number, 2);
  ASSERT_EQ(L->ExportMap.Num(), 2);
  EXPECT_EQ(L->ExportMap(0).Object, A);
  EXPECT_GT(Disc.Stats("../Maps/Drop.zulmap").Reads, Reads);
}

// Reads are served a stretch of the file at a time: a read failure in bytes
// that no read under way asks for harms nothing; one in an object's own data
// refuses the file, as a failure met by that read itself does.
// Small reads come straight out of the loader's read-ahead; the position they
// leave behind, seeks between them and the file's end are those of reads one
// by one through the reader.
TEST_F(LinkerLoadTest, SmallReadsGiveTheFilesBytesAndKeepThePosition) {
  FRecordPackage R;
  // Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
  for (INT i = 0; i < 40; i++) R.Record(std::string("R").append(std::to_string(i)).c_str(), i);
  const std::vector<BYTE> File = R.P.Write();
  Put("../Maps/Small.zulmap", File);
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Small.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(L, nullptr) << Warn.All();
  const INT Size = INT(File.size());
  ASSERT_GT(Size, 64);

  L->Seek(0);
  for (INT i = 0; i < Size; i++) {
    BYTE B = 0xEE;
    *L << B;
    ASSERT_EQ(B, File[size_t(i)]) << "at " << i;
    if (i % 7 == 3) {
      ASSERT_EQ(L->Tell(), i + 1);
    }
  }
  EXPECT_FALSE(L->GetError());
  // Wider numbers, after seeks backwards and forwards.
  for (INT At : {Size - 4, 0, 17, 3, Size / 2, 1}) {
    L->Seek(At);
    DWORD D = 0;
    *L << D;
    const DWORD Want = DWORD(File[size_t(At)]) | DWORD(File[size_t(At) + 1]) << 8 | DWORD(File[size_t(At) + 2]) << 16 |
                       DWORD(File[size_t(At) + 3]) << 24;
    EXPECT_EQ(D, Want) << "at " << At;
    EXPECT_EQ(L->Tell(), At + 4);
  }
  EXPECT_FALSE(L->GetError());
  // Objects load between small reads of the tables.
  L->Seek(0);
  DWORD Tag = 0;
  *L << Tag;
  EXPECT_EQ(Tag, 0x9E2A83C1u);
  UTestLoadRecord* Last = LoadObject<UTestLoadRecord>(nullptr, "Small.R39");
  ASSERT_NE(Last, nullptr) << Warn.All();
  EXPECT_EQ(Last->Number, 39);
  EXPECT_EQ(L->Tell(), 4);
  // The last byte reads; the one after it is past the file's end.
  L->Seek(Size - 1);
  BYTE End = 0;
  *L << End;
  EXPECT_EQ(End, File.back());
  EXPECT_FALSE(L->GetError());
  BYTE Past = 0xEE;
  *L << Past;
  EXPECT_EQ(Past, 0);
  EXPECT_TRUE(L->GetError());
}

// Object and name references read as a compact index read by the general
// archive path would give them, checked and resolved: at every position of
// the file (the last ones running past its end), with the read window open
// (a byte read just before) and closed (right after a seek), in files of
// plain and of packed indices.
TEST_F(LinkerLoadTest, ReferencesReadAsTheGeneralIndexReadAtEveryPosition) {
  for (const INT Licensee : {INT(LICENSEE_VER_PLAIN_INDEX) - 1, INT(PACKAGE_FILE_VERSION_LICENSEE)}) {
    SCOPED_TRACE(Licensee);
    FRecordPackage R(Licensee);
    const FPackageRef A = R.Record("A", 1);
    R.Record("B", 2, A, "A");
    R.Record("C", 3);
    const std::vector<BYTE> File = R.P.Write();
    const std::string Name = "../Maps/RefRead" + std::to_string(Licensee) + ".zulmap";
    Put(Name, File);
    ULinkerLoad* L = UObject::GetPackageLinker(nullptr, Name.c_str(), 0, nullptr, nullptr);
    ASSERT_NE(L, nullptr) << Warn.All();
    const INT Size = INT(File.size());
    for (INT At = 1; At <= Size; At++) {
      for (const bool Open : {true, false}) {
        SCOPED_TRACE(testing::Message() << "at " << At << (Open ? ", window open" : ", window closed"));
        auto SeekTo = [&] {
          L->ArIsError = 0;
          L->Seek(Open ? At - 1 : At);
          if (Open) {
            BYTE Before = 0;
            *L << Before;
          }
        };
        SeekTo();
        INT Index = 0;
        *L << AR_INDEX(Index);
        const UBOOL IndexError = L->ArIsError;
        const INT IndexEnd = L->Tell();

        SeekTo();
        FName ReadName = NAME_Class;
        *L << ReadName;
        const bool NameInside = Index >= 0 && Index < L->NameMap.Num();
        EXPECT_EQ(ReadName, NameInside ? L->NameMap(Index) : FName(NAME_None));
        EXPECT_EQ(L->ArIsError, IndexError || !NameInside);
        EXPECT_EQ(L->Tell(), IndexEnd);

        SeekTo();
        UObject* ReadObject = UObject::StaticClass();
        *L << ReadObject;
        const bool ObjectInside = Index >= -L->ImportMap.Num() && Index <= L->ExportMap.Num();
        EXPECT_EQ(ReadObject, ObjectInside ? L->IndexToObject(Index) : nullptr);
        EXPECT_EQ(L->ArIsError, IndexError || !ObjectInside);
        EXPECT_EQ(L->Tell(), IndexEnd);
      }
    }
    L->ArIsError = 0;
  }
}

TEST_F(LinkerLoadTest, AReadFailureCountsOnlyForTheBytesItHits) {
  FRecordPackage R;
  R.Record("A", 1);
  R.Record("B", 2);
  R.Record("C", 3);
  FPackageLayout Layout;
  Put("../Maps/Failing.zulmap", R.P.Write(&Layout));
  // The failing bytes lie inside B's data, behind the summary, the names and A.
  const INT BData = Layout.ExportDataOffsets[1];
  Disc.FailReadsIn("../Maps/Failing.zulmap", BData + 1, BData + 2);

  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Failing.A");
  ASSERT_NE(A, nullptr) << Warn.All();
  EXPECT_EQ(A->Number, 1);
  UTestLoadRecord* C = LoadObject<UTestLoadRecord>(nullptr, "Failing.C");
  ASSERT_NE(C, nullptr) << Warn.All();
  EXPECT_EQ(C->Number, 3);
  ULinkerLoad* L = A->GetLinker();
  ASSERT_NE(L, nullptr);
  EXPECT_FALSE(L->IsRefused()) << Warn.All();

  EXPECT_EQ(LoadObject<UTestLoadRecord>(nullptr, "Failing.B"), nullptr);
  EXPECT_TRUE(L->IsRefused());
  EXPECT_NE(Warn.All().find("cannot be read"), std::string::npos) << Warn.All();
}

TEST_F(LinkerLoadTest, DetachingCutsAnObjectLoose) {
  FRecordPackage R;
  R.Record("A", 1);
  Put("../Maps/Detach.zulmap", R.P);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Detach.A");
  ASSERT_NE(A, nullptr);
  ULinkerLoad* L = A->GetLinker();
  L->ForgetExport(7);
  L->ForgetExport(-1);
  L->DetachExport(3);
  EXPECT_EQ(A->GetLinker(), L);
  L->DetachExport(0);
  EXPECT_EQ(A->GetLinker(), nullptr);
  EXPECT_EQ(A->GetLinkerIndex(), INDEX_NONE);
  EXPECT_EQ(L->ExportMap(0).Object, nullptr);
  EXPECT_EQ(L->ExportObjectCache(0), nullptr);
}

TEST_F(LinkerLoadTest, WithoutVerificationImportsBindOnFirstUse) {
  FRecordPackage R;
  R.Record("A", 1);
  Put("../Maps/Late.zulmap", R.P);
  ULinkerLoad* L = UObject::GetPackageLinker(nullptr, "../Maps/Late.zulmap", LOAD_NoVerify, nullptr, nullptr);
  ASSERT_NE(L, nullptr);
  EXPECT_FALSE(L->Verified);
  EXPECT_EQ(L->ImportMap(1).SourceLinker, nullptr);
  EXPECT_EQ(L->CreateImport(1), UTestLoadRecord::StaticClass());
  EXPECT_NE(L->ImportMap(1).SourceLinker, nullptr);
  EXPECT_EQ(L->IndexToObject(0), nullptr);
  EXPECT_EQ(L->IndexToObject(-2), UTestLoadRecord::StaticClass());
  EXPECT_EQ(L->IndexToObject(-3), nullptr);
  EXPECT_EQ(L->IndexToObject(2), nullptr);
}

// Object data is read with the versions of its own file: packed compact
// indices below licensee version 33, plain ones from it on.
class LinkerLoadVersionTest : public FLoaderTest, public testing::WithParamInterface<INT> {};

TEST_P(LinkerLoadVersionTest, RecordsLoadAtEveryLicenseeVersion) {
  const INT Licensee = GetParam();
  FRecordPackage R(Licensee);
  FPackageRef B = R.Record("B", -70000, FPackageRef(), "Label");
  R.P.Export(R.RecordClass, FPackageRef(), FPackageRef(), "A", TEST_EXPORT_FLAGS,
             R.RecordData(8192, B, "Other", {1, -1, 100000}));
  FPackageLayout Layout;
  Put("../Maps/Versioned.zulmap", R.P.Write(&Layout));
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Versioned.A");
  ASSERT_NE(A, nullptr) << Dump("../Maps/Versioned.zulmap") << Warn.All();
  EXPECT_EQ(A->GetLinker()->LicenseeVer(), Licensee);
  EXPECT_EQ(A->Number, 8192);
  EXPECT_EQ(A->Label, FName("Other"));
  ASSERT_EQ(A->Values.Num(), 3);
  EXPECT_EQ(A->Values(2), 100000);
  ASSERT_NE(A->Ref, nullptr);
  EXPECT_EQ(((UTestLoadRecord*)A->Ref)->Number, -70000);
  EXPECT_EQ(((UTestLoadRecord*)A->Ref)->Label, FName("Label"));
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

INSTANTIATE_TEST_SUITE_P(Licensees, LinkerLoadVersionTest, testing::Values(0, 13, 14, 22, 23, 24, 25, 32, 33, 41));

// A package of a script class deriving from the record class, with one
// property of the class Kind, and a record Rec of the script class.
struct FScriptRecordPackage : FRecordPackage {
  FPackageRef Core, ObjectClass, Class, Property, Rec;
  FScriptRecordPackage(INT Licensee, const char* ClassName, const char* Kind, const char* PropertyName)
      : FRecordPackage(Licensee) {
    Core = P.Import("Core", "Package", FPackageRef(), "Core");
    FPackageRef KindClass = P.Import("Core", "Class", Core, Kind);
    ObjectClass = P.Import("Core", "Class", Core, "Object");
    Class = P.Export(FPackageRef(), RecordClass, FPackageRef(), ClassName, TEST_EXPORT_FLAGS);
    Property = P.Export(KindClass, FPackageRef(), Class, PropertyName, TEST_EXPORT_FLAGS);
    Rec = P.Export(Class, FPackageRef(), FPackageRef(), "Rec", TEST_EXPORT_FLAGS, RecordData(5));
  }
};

TEST_F(LinkerLoadTest, AnObjectThatItsClassDefaultsReferLoadsFirstThroughThem) {
  // Making Rec reads its class, whose defaults refer to Rec: the load comes
  // back to Rec while Rec is being made, and the inner load makes it.
  FScriptRecordPackage R(PACKAGE_FILE_VERSION_LICENSEE, "PairedRecord", "ObjectProperty", "Partner");
  R.P.SetData(R.Property, R.P.Data()
                           .EndProperties()
                           .Object(FPackageRef())
                           .Object(FPackageRef())
                           .Word(1)
                           .Dword(CPF_Edit)
                           .Name("None")
                           .Object(R.ObjectClass));
  FClassData C;
  C.Super = R.RecordClass;
  C.FirstChild = R.Property;
  C.Within = R.ObjectClass;
  C.Defaults = R.P.Data().ObjectProperty("Partner", R.Rec).EndProperties().GetBytes();
  R.P.SetData(R.Class, R.P.Data().ClassBody(C));
  Put("../System/Paired.u", R.P);

  UTestLoadRecord* Object = LoadObject<UTestLoadRecord>(nullptr, "Paired.Rec");
  ASSERT_NE(Object, nullptr) << Dump("../System/Paired.u") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  EXPECT_EQ(Object->Number, 5);
  UObjectProperty* P = FindField<UObjectProperty>(Object->GetClass(), "Partner");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(*(UObject**)(Object->GetClass()->GetDefaults() + P->Offset), Object);
}

TEST_F(LinkerLoadTest, AnOldFileReadsItsOwnFormInsideANewerLoad) {
  // Old (packed indices) holds the referred record; New (plain) refers to it.
  FRecordPackage Old(32);
  Old.Record("Inside", 300, FPackageRef(), "OldName");
  Put("../System/OldPkg.u", Old.P);
  FRecordPackage New(41);
  FPackageRef OldPkg = New.P.Import("Core", "Package", FPackageRef(), "OldPkg");
  FPackageRef Inside = New.P.Import("TestPkg", "TestLoadRecord", OldPkg, "Inside");
  New.Record("Outside", 1, Inside);
  Put("../Maps/NewMap.zulmap", New.P);
  UTestLoadRecord* Outside = LoadObject<UTestLoadRecord>(nullptr, "NewMap.Outside");
  ASSERT_NE(Outside, nullptr) << Warn.All();
  ASSERT_NE(Outside->Ref, nullptr) << Dump("../Maps/NewMap.zulmap");
  UTestLoadRecord* In = (UTestLoadRecord*)Outside->Ref;
  EXPECT_EQ(In->Number, 300);
  EXPECT_EQ(In->Label, FName("OldName"));
  EXPECT_EQ(In->GetLinker()->LicenseeVer(), 32);
  EXPECT_EQ(Outside->GetLinker()->LicenseeVer(), 41);
}

}  // namespace

namespace {

// A package with one lazy array of Count numbers 0, 1, 2, ...
void PutLazy(FLoaderTest& T, INT Count, INT SkipPastEnd = 0) {
  FRecordPackage R;
  FPackageRef LazyClass = R.P.Import("Core", "Class", R.TestPkg, "TestLoadLazy");
  FPackageRef Lazy = R.P.Export(LazyClass, FPackageRef(), FPackageRef(), "Lazy", TEST_EXPORT_FLAGS);
  auto Data = [&](INT SkipPos) {
    FPackageData D = R.P.Data();
    D.Int(SkipPos).Index(Count);
    for (INT i = 0; i < Count; i++) D.Int(i);
    return D.GetBytes();
  };
  R.P.SetData(Lazy, Data(0));
  FPackageLayout Layout;
  R.P.Write(&Layout);
  const INT Start = Layout.ExportDataOffsets[0];
  R.P.SetData(Lazy, Data(Start + INT(R.P.Exports[0].Data.size()) + SkipPastEnd));
  T.Put("../Maps/Lazy.zulmap", R.P);
}

TEST_F(LinkerLoadTest, LazyArraysStayOnDiscUntilLoadedOrReset) {
  PutLazy(*this, 5);
  GLazyLoad = 1;
  UTestLoadLazy* Lazy = LoadObject<UTestLoadLazy>(nullptr, "Lazy.Lazy");
  GLazyLoad = 0;
  ASSERT_NE(Lazy, nullptr) << Warn.All();
  ULinkerLoad* L = Lazy->GetLinker();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(Lazy->Bulk.Num(), 0);
  EXPECT_EQ(Lazy->Bulk.SavedAr, (FArchive*)L);
  EXPECT_GT(Lazy->Bulk.SavedPos, 0);
  ASSERT_EQ(L->LazyLoaders.Num(), 1);
  // Loaded later, outside any object's load.
  Lazy->Bulk.Load();
  ASSERT_EQ(Lazy->Bulk.Num(), 5);
  EXPECT_EQ(Lazy->Bulk(4), 4);
  EXPECT_FALSE(L->GetError());
  Lazy->Bulk.Unload();
  EXPECT_EQ(Lazy->Bulk.Num(), 0);
  // Resetting the package's loaders loads the data first, then lets go.
  UObject::ResetLoaders(Lazy->GetOuter(), 0, 1);
  EXPECT_EQ(Lazy->Bulk.Num(), 5);
  EXPECT_EQ(Lazy->Bulk.SavedAr, nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// A disc whose readers count every seek and position query made of them,
// whether it moves the reader or not.
class FCallCountingDisc : public FTestMemoryFileManager {
public:
  int Seeks = 0, Tells = 0;

  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override {
    FArchive* Inner = FTestMemoryFileManager::CreateFileReader(Filename, ReadFlags, Error);
    return Inner ? new FCountingReader(Inner, *this) : nullptr;
  }

private:
  class FCountingReader : public FArchive {
  public:
    FCountingReader(FArchive* InInner, FCallCountingDisc& InDisc) : Inner(InInner), Disc(InDisc) {
      ArIsLoading = ArIsPersistent = 1;
    }
    ~FCountingReader() override { delete Inner; }
    void Serialize(void* V, INT Length) override {
      Inner->Serialize(V, Length);
      ArIsError |= Inner->ArIsError;
    }
    void Seek(INT InPos) override {
      Disc.Seeks++;
      Inner->Seek(InPos);
    }
    INT Tell() override {
      Disc.Tells++;
      return Inner->Tell();
    }
    INT TotalSize() override { return Inner->TotalSize(); }
    INT Precache(INT HintCount) override { return Inner->Precache(HintCount); }

  private:
    FArchive* Inner;
    FCallCountingDisc& Disc;
  };
};

// An object's data read from the read-ahead neither asks the reader where it
// stands nor seeks it back there: a package of 40 small records makes as many
// reader calls as one of 10. Each package ends with a record too large for
// the read-ahead, so that the reader stands outside the small records' data
// (and moves for the large one's), and every record reads whole.
TEST_F(LinkerLoadTest, ObjectsReadFromTheReadAheadMakeNoReaderCalls) {
  // The first load also reads the native packages' files: it is not compared.
  const std::pair<const char*, INT> Cases[] = {
      {"../Maps/First.zulmap", 1}, {"../Maps/Ten.zulmap", 10}, {"../Maps/Forty.zulmap", 40}};
  const INT LargeCount = 2000;  // values of the last record: more than the read-ahead holds
  FCallCountingDisc Counting;
  Counting.Files = Disc.Files;
  std::vector<int> Seeks, Tells;
  for (const auto& [File, Small] : Cases) {
    FRecordPackage R;
    auto ValuesOf = [&](INT i) {
      std::vector<INT> Values(size_t(i < Small ? 2 : LargeCount), i);
      Values.back() = -i;
      return Values;
    };
    for (INT i = 0; i <= Small; i++)
      R.P.Export(R.RecordClass, FPackageRef(), FPackageRef(), std::string("R").append(std::to_string(i)).c_str(),
                 TEST_EXPORT_FLAGS, R.RecordData(i * 3, FPackageRef(), "Label", ValuesOf(i)));
    const std::vector<BYTE> Bytes = R.P.Write();
    Counting.SetFile(File, std::string(Bytes.begin(), Bytes.end()));
    GFileManager = &Counting;
    Counting.Seeks = Counting.Tells = 0;
    UObject* Package = UObject::LoadPackage(nullptr, File, 0);
    GFileManager = &Disc;
    ASSERT_NE(Package, nullptr) << File << Warn.All();
    EXPECT_TRUE(Warn.Lines.empty()) << File << Warn.All();
    Seeks.push_back(Counting.Seeks);
    Tells.push_back(Counting.Tells);
    for (INT i = 0; i <= Small; i++) {
      UTestLoadRecord* Record = FindObject<UTestLoadRecord>(Package, std::string("R").append(std::to_string(i)).c_str());
      ASSERT_NE(Record, nullptr) << File << " R" << i;
      const std::vector<INT> Values = ValuesOf(i);
      EXPECT_EQ(Record->Number, i * 3);
      EXPECT_EQ(Record->Label, FName("Label"));
      ASSERT_EQ(Record->Values.Num(), INT(Values.size())) << File << " R" << i;
      EXPECT_EQ(Record->Values(0), i);
      EXPECT_EQ(Record->Values(Record->Values.Num() - 1), -i);
    }
  }
  EXPECT_EQ(Seeks[1], Seeks[2]);
  EXPECT_EQ(Tells[1], Tells[2]);
}

TEST_F(LinkerLoadTest, ALazyArrayThatSkipsPastItsObjectsDataIsRefused) {
  PutLazy(*this, 2, 8);
  EXPECT_EQ(LoadObject<UTestLoadLazy>(nullptr, "Lazy.Lazy"), nullptr);
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Lazy.Lazy"), std::string::npos) << Warn.All();
}

TEST_F(LinkerLoadTest, ADestroyedLoaderLetsGoOfLazyArraysWithoutLoadingThem) {
  PutLazy(*this, 3);
  GLazyLoad = 1;
  UTestLoadLazy* Lazy = LoadObject<UTestLoadLazy>(nullptr, "Lazy.Lazy");
  GLazyLoad = 0;
  ASSERT_NE(Lazy, nullptr);
  UObject::ResetLoaders(nullptr, 0, 0);
  EXPECT_EQ(Lazy->Bulk.SavedAr, nullptr);
  EXPECT_EQ(Lazy->Bulk.Num(), 0);
  Lazy->Bulk.Load();  // nothing left to read from
  EXPECT_EQ(Lazy->Bulk.Num(), 0);
}

}  // namespace

namespace {

// A script class at each licensee version the stored forms branch on: the
// spelling text of structs (14), the width of a property's array count (23),
// the dropped words (below 24) and pool limits (from 25) of classes, and
// packed compact indices (below 33).
class ScriptClassVersionTest : public FLoaderTest, public testing::WithParamInterface<INT> {};

TEST_P(ScriptClassVersionTest, AScriptClassAndItsObjectLoad) {
  const INT Licensee = GetParam();
  FScriptRecordPackage R(Licensee, "ScriptRecord", "IntProperty", "Extra");
  const FPackageRef Class = R.Class, Extra = R.Property, ObjectClass = R.ObjectClass;

  FPackageData Property = R.P.Data();
  Property.EndProperties().Object(FPackageRef()).Object(FPackageRef());
  if (Licensee < 23)
    Property.Int(1);
  else
    Property.Word(1);
  Property.Dword(CPF_Edit).Name("None");
  R.P.SetData(Extra, Property);

  FClassData C;
  C.Super = R.RecordClass;
  C.FirstChild = Extra;
  C.ClassFlags = CLASS_Config;
  C.Within = ObjectClass;
  C.ConfigName = "System";
  C.SpellingText = "SCRIPTrecord";
  C.Defaults = R.P.Data().IntProperty("Extra", 77).EndProperties().GetBytes();
  C.PoolKeep = 3;
  C.PoolLimit = 9;
  C.DroppedWords[0] = 0xDEAD;
  R.P.SetData(Class, R.P.Data().ClassBody(C));
  Put("../System/Scripts.u", R.P);

  UTestLoadRecord* Object = LoadObject<UTestLoadRecord>(nullptr, "Scripts.Rec");
  ASSERT_NE(Object, nullptr) << Dump("../System/Scripts.u") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  EXPECT_EQ(Object->Number, 5);
  UClass* Loaded = Object->GetClass();
  EXPECT_STREQ(Loaded->GetName(), Licensee >= 14 ? "SCRIPTrecord" : "ScriptRecord");
  EXPECT_EQ(Loaded->GetSuperClass(), UTestLoadRecord::StaticClass());
  EXPECT_TRUE(Loaded->ClassFlags & CLASS_Config);
  EXPECT_EQ(Loaded->ConfigName, FName("System"));
  EXPECT_EQ(Loaded->WithinClass, UObject::StaticClass());
  EXPECT_EQ(Loaded->PoolKeep, Licensee >= 25 ? 3 : 0);
  EXPECT_EQ(Loaded->PoolLimit, Licensee >= 25 ? 9 : 0);
  // The property sits after the native part, and objects start from the
  // class's defaults.
  UIntProperty* P = FindField<UIntProperty>(Loaded, "Extra");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->ArrayCount, 1);
  EXPECT_EQ(P->PropertyFlags, CPF_Edit);
  EXPECT_GE(P->Offset, UTestLoadRecord::StaticClass()->UnpaddedSize);
  EXPECT_GE(Loaded->GetPropertiesSize(), P->Offset + 4);
  EXPECT_EQ(*(INT*)(Loaded->GetDefaults() + P->Offset), 77);
  EXPECT_EQ(*(INT*)((BYTE*)Object + P->Offset), 77);
}

INSTANTIATE_TEST_SUITE_P(Licensees, ScriptClassVersionTest, testing::Values(13, 14, 22, 23, 24, 25, 32, 33, 41));

}  // namespace
