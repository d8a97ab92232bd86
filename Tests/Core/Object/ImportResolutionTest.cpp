// Import resolution: imports bound to exports of other packages' loaders or to
// native objects in memory, the outer that picks between objects of one name,
// public exports and the broken-links mark, and what the end of a load and
// ResetLoaders undo.
#include "Tests/Core/Object/LoaderTestFixture.h"

namespace {

using ImportResolutionTest = FLoaderTest;

// "Lib" (../System/Lib.u): top-level records, two groups with a record "Same"
// each, a non-public record.
//   0 Same (top level)  1 G1  2 G2  3 G1.Same  4 G2.Same  5 Secret (not public)
void PutLib(FLoaderTest& T) {
  FRecordPackage R;
  R.Record("Same", 0);
  FPackageRef G1 = R.Group("G1");
  FPackageRef G2 = R.Group("G2");
  R.Record("Same", 1, FPackageRef(), "None", G1);
  R.Record("Same", 2, FPackageRef(), "None", G2);
  R.Record("Secret", 5, FPackageRef(), "None", FPackageRef(), TEST_EXPORT_FLAGS & ~RF_Public);
  T.Put("../System/Lib.u", R.P);
}

// A map whose record "User" refers to Lib's object at the given group path
// (empty: top level).
void PutUser(FLoaderTest& T, const char* Group, const char* Name, const char* ClassPackage = "TestPkg",
             const char* ClassName = "TestLoadRecord") {
  FRecordPackage R;
  FPackageRef Outer = R.P.Import("Core", "Package", FPackageRef(), "Lib");
  if (Group && *Group) Outer = R.P.Import("Core", "Package", Outer, Group);
  FPackageRef Target = R.P.Import(ClassPackage, ClassName, Outer, Name);
  R.Record("User", 99, Target);
  T.Put("../Maps/User.zulmap", R.P);
}

UTestLoadRecord* LoadUser(DWORD Flags = 0) {
  return (UTestLoadRecord*)UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "User.User", nullptr,
                                                     Flags, nullptr);
}

TEST_F(ImportResolutionTest, AnImportLoadsFromTheOtherPackagesFile) {
  PutLib(*this);
  PutUser(*this, "", "Same");
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr) << Warn.All();
  ASSERT_NE(User->Ref, nullptr) << Dump("../Maps/User.zulmap");
  UTestLoadRecord* Same = (UTestLoadRecord*)User->Ref;
  EXPECT_EQ(Same->GetPathName(), FString("Lib.Same"));
  EXPECT_EQ(Same->Number, 0);
  EXPECT_EQ(Same->PostLoads, 1);
  ULinkerLoad* Lib = LoaderOf(FindObject<UPackage>(nullptr, "Lib"));
  ASSERT_NE(Lib, nullptr);
  EXPECT_EQ(Same->GetLinker(), Lib);
  // The binding stays; the resolved object is looked up afresh after the load.
  const FObjectImport& Import = User->GetLinker()->ImportMap(3);
  EXPECT_EQ(Import.SourceLinker, Lib);
  EXPECT_EQ(Import.SourceIndex, 0);
  EXPECT_EQ(Import.XObject, nullptr);
  EXPECT_EQ(GImportCount, 0);
  // Native objects stay resolved.
  EXPECT_EQ(User->GetLinker()->ImportMap(1).XObject, UTestLoadRecord::StaticClass());
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// The outer import picks between objects of one name and class.
struct FGroupCase {
  const char* Group;
  INT Number;
};
class ImportResolutionGroupTest : public FLoaderTest, public testing::WithParamInterface<FGroupCase> {};

TEST_P(ImportResolutionGroupTest, TheOuterImportSelectsTheExport) {
  PutLib(*this);
  PutUser(*this, GetParam().Group, "Same");
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  ASSERT_NE(User->Ref, nullptr) << Dump("../Maps/User.zulmap");
  EXPECT_EQ(((UTestLoadRecord*)User->Ref)->Number, GetParam().Number) << GetParam().Group;
}

// G3 is not in Lib: its import binds no export, so "Same" in it is the
// top-level one.
INSTANTIATE_TEST_SUITE_P(Groups, ImportResolutionGroupTest,
                         testing::Values(FGroupCase{"", 0}, FGroupCase{"G1", 1}, FGroupCase{"G2", 2},
                                         FGroupCase{"G3", 0}));

TEST_F(ImportResolutionTest, ANonPublicExportIsBoundUnlessLoadingForgives) {
  PutLib(*this);
  PutUser(*this, "", "Secret");
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  ASSERT_NE(User->Ref, nullptr);
  EXPECT_EQ(((UTestLoadRecord*)User->Ref)->Number, 5);
  EXPECT_FALSE(((UPackage*)User->GetOuter())->PackageFlags & PKG_BrokenLinks);
}

TEST_F(ImportResolutionTest, UnderForgivingLoadsANonPublicExportStaysUnboundAndMarksThePackage) {
  PutLib(*this);
  PutUser(*this, "", "Secret");
  UTestLoadRecord* User = LoadUser(LOAD_Forgiving);
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, nullptr);
  EXPECT_TRUE(((UPackage*)User->GetOuter())->PackageFlags & PKG_BrokenLinks);
  EXPECT_EQ(User->GetLinker()->ImportMap(3).SourceIndex, INDEX_NONE);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ImportResolutionTest, AClassMissingFromMemoryMarksThePackageOnlyUnderForgiving) {
  PutLib(*this);
  PutUser(*this, "", "Nothing", "NoSuchPackage", "NoSuchClass");
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, nullptr);
  EXPECT_FALSE(((UPackage*)User->GetOuter())->PackageFlags & PKG_BrokenLinks);
  UObject::ResetLoaders(nullptr, 0, 0);
  User = LoadUser(LOAD_Forgiving);
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, nullptr);
  EXPECT_TRUE(((UPackage*)User->GetOuter())->PackageFlags & PKG_BrokenLinks);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ImportResolutionTest, ANativeObjectInMemoryResolvesWithoutAnExport) {
  // TestPkg.u holds nothing; the class lives only in memory.
  PutLib(*this);
  FRecordPackage R;
  R.Record("User", 1, R.RecordClass);
  Put("../Maps/User.zulmap", R.P);
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, UTestLoadRecord::StaticClass());
  EXPECT_EQ(User->GetLinker()->ImportMap(1).SourceIndex, INDEX_NONE);
}

TEST_F(ImportResolutionTest, AnObjectInMemoryWithoutTheNativeFlagsStaysUnbound) {
  UPackage* TestPkg = FindObject<UPackage>(nullptr, "TestPkg");
  ConstructObject<UTestLoadRecord>(UTestLoadRecord::StaticClass(), TestPkg, "Plain", RF_Public);
  FRecordPackage R;
  R.Record("User", 1, R.P.Import("TestPkg", "TestLoadRecord", R.TestPkg, "Plain"));
  Put("../Maps/User.zulmap", R.P);
  UTestLoadRecord* User = LoadUser(LOAD_Forgiving);
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, nullptr);
  EXPECT_FALSE(((UPackage*)User->GetOuter())->PackageFlags & PKG_BrokenLinks);
}

TEST_F(ImportResolutionTest, ImportsOfAMissingPackageLoadAsNull) {
  PutUser(*this, "", "Same");  // no Lib.u
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, nullptr);
  EXPECT_EQ(User->GetLinker()->ImportMap(2).SourceLinker, nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ImportResolutionTest, NamesForAnotherContextAreNeverResolved) {
  PutLib(*this);
  FRecordPackage R;
  FPackageRef Lib = R.P.Import("Core", "Package", FPackageRef(), "Lib");
  // The object's name is an editor-only entry: it loads as None.
  FPackageImport Import;
  Import.ClassPackage = R.P.Name("TestPkg");
  Import.ClassName = R.P.Name("TestLoadRecord");
  Import.Outer = Lib.Value;
  Import.ObjectName = R.P.AddName("Same", 0x00040000);
  R.P.Imports.push_back(Import);
  R.Record("User", 1, FPackageRef::Import(INT(R.P.Imports.size()) - 1));
  Put("../Maps/User.zulmap", R.P);
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  EXPECT_EQ(User->Ref, nullptr);
  const FObjectImport& I = User->GetLinker()->ImportMap(INT(R.P.Imports.size()) - 1);
  EXPECT_EQ(I.ObjectName, FName(NAME_None));
  EXPECT_EQ(I.SourceLinker, nullptr);
}

TEST_F(ImportResolutionTest, ASecondVerifyDoesNothing) {
  PutLib(*this);
  PutUser(*this, "", "Nothing", "NoSuchPackage", "NoSuchClass");
  UTestLoadRecord* User = LoadUser(LOAD_Forgiving);
  ASSERT_NE(User, nullptr);
  UPackage* Package = (UPackage*)User->GetOuter();
  ULinkerLoad* L = User->GetLinker();
  ASSERT_TRUE(Package->PackageFlags & PKG_BrokenLinks);
  EXPECT_TRUE(L->Verified);
  L->Verify();
  EXPECT_TRUE(Package->PackageFlags & PKG_BrokenLinks);
  Package->PackageFlags &= ~PKG_BrokenLinks;
  L->Verify();
  EXPECT_FALSE(Package->PackageFlags & PKG_BrokenLinks);
}

TEST_F(ImportResolutionTest, ResettingAPackageUnbindsTheImportsIntoIt) {
  PutLib(*this);
  PutUser(*this, "", "Same");
  UTestLoadRecord* User = LoadUser();
  ASSERT_NE(User, nullptr);
  ULinkerLoad* L = User->GetLinker();
  ASSERT_NE(L->ImportMap(3).SourceLinker, nullptr);
  UObject::ResetLoaders(FindObject<UPackage>(nullptr, "Lib"), 0, 0);
  EXPECT_EQ(L->ImportMap(3).SourceLinker, nullptr);
  EXPECT_EQ(L->ImportMap(3).SourceIndex, INDEX_NONE);
  EXPECT_EQ(LoaderOf(FindObject<UPackage>(nullptr, "Lib")), nullptr);
  // Used again, the import binds anew (to a new loader of Lib).
  UObject::BeginLoad();
  UObject* Again = L->CreateImport(3);
  UObject::EndLoad();
  EXPECT_EQ(Again, User->Ref);
  EXPECT_NE(LoaderOf(FindObject<UPackage>(nullptr, "Lib")), nullptr);
}

TEST_F(ImportResolutionTest, PackagesImportingEachOtherLoad) {
  // Ping refers to Pong's record and Pong to Ping's.
  FRecordPackage Ping;
  Ping.Record("PingRec", 1, Ping.P.Import("TestPkg", "TestLoadRecord", Ping.P.Import("Core", "Package", FPackageRef(), "Pong"), "PongRec"));
  Put("../System/Ping.u", Ping.P);
  FRecordPackage Pong;
  Pong.Record("PongRec", 2, Pong.P.Import("TestPkg", "TestLoadRecord", Pong.P.Import("Core", "Package", FPackageRef(), "Ping"), "PingRec"));
  Put("../System/Pong.u", Pong.P);
  UTestLoadRecord* PingRec = LoadObject<UTestLoadRecord>(nullptr, "Ping.PingRec");
  ASSERT_NE(PingRec, nullptr);
  ASSERT_NE(PingRec->Ref, nullptr);
  UTestLoadRecord* PongRec = (UTestLoadRecord*)PingRec->Ref;
  EXPECT_EQ(PongRec->Number, 2);
  EXPECT_EQ(PongRec->Ref, PingRec);
  EXPECT_EQ(PingRec->PostLoads, 1);
  EXPECT_EQ(PongRec->PostLoads, 1);
}

}  // namespace
