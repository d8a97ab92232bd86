// Loading objects by path: GetPackageLinker, StaticLoadObject, StaticLoadClass,
// LoadPackage, the load bracket with its post-load once, ResetLoaders and
// DestroyLinkers, and the typed LoadObject/LoadClass.
#include "Tests/Core/Object/LoaderTestFixture.h"

namespace {

using ObjectLoadTest = FLoaderTest;

// A map package "Town": records A (referring to B) and B, and a group "Inner"
// holding a record "Deep".
void PutTown(FLoaderTest& T, const char* File = "../Maps/Town.zulmap") {
  FRecordPackage R;
  FPackageRef Group = R.Group("Inner");
  FPackageRef B = R.Record("B", 2, FPackageRef(), "Bee");
  R.Record("A", 1, B, "Ay");
  R.Record("Deep", 3, FPackageRef(), "None", Group);
  T.Put(File, R.P);
}

TEST_F(ObjectLoadTest, LoadsAnObjectByDottedPathWithItsReferences) {
  PutTown(*this);
  UObject* Result = UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A", nullptr, 0, nullptr);
  ASSERT_NE(Result, nullptr) << Dump("../Maps/Town.zulmap") << Warn.All();
  UTestLoadRecord* A = (UTestLoadRecord*)Result;
  EXPECT_EQ(A->GetPathName(), FString("Town.A"));
  EXPECT_EQ(A->Number, 1);
  EXPECT_EQ(A->Label, FName("Ay"));
  ASSERT_NE(A->Ref, nullptr);
  UTestLoadRecord* B = (UTestLoadRecord*)A->Ref;
  EXPECT_EQ(B->GetPathName(), FString("Town.B"));
  EXPECT_EQ(B->Number, 2);
  EXPECT_EQ(B->Label, FName("Bee"));
  // Both finished: data read, post-loaded once.
  EXPECT_FALSE(A->GetFlags() & (RF_NeedLoad | RF_NeedPostLoad | RF_Preloading));
  EXPECT_FALSE(B->GetFlags() & (RF_NeedLoad | RF_NeedPostLoad));
  EXPECT_EQ(A->PostLoads, 1);
  EXPECT_EQ(B->PostLoads, 1);
  EXPECT_EQ(GObjBeginLoadCount, 0);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ObjectLoadTest, GroupsOnThePathDoNotNarrowTheSearch) {
  PutTown(*this);
  // "Deep" lives in the group Inner; asked for under another group it is
  // found all the same, and the groups on the path are made.
  UObject* Result =
      UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.Elsewhere.Deep", nullptr, 0, nullptr);
  ASSERT_NE(Result, nullptr) << Dump("../Maps/Town.zulmap");
  EXPECT_EQ(Result->GetPathName(), FString("Town.Inner.Deep"));
  UPackage* Town = FindObject<UPackage>(nullptr, "Town");
  ASSERT_NE(Town, nullptr);
  EXPECT_NE(FindObject<UPackage>(Town, "Elsewhere"), nullptr);
}

TEST_F(ObjectLoadTest, MemoryOnlyNeverOpensAFile) {
  PutTown(*this);
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A", nullptr, LOAD_MemoryOnly, nullptr),
            nullptr);
  EXPECT_EQ(Disc.Stats("../Maps/Town.zulmap").Readers, 0);
  EXPECT_EQ(GObjLoaders.Num(), 0);
  // What is in memory is found.
  UPackage* Town = UObject::CreatePackage(nullptr, "Town");
  UTestLoadRecord* Made = ConstructObject<UTestLoadRecord>(UTestLoadRecord::StaticClass(), Town, "A");
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A", nullptr, LOAD_MemoryOnly, nullptr),
            Made);
  EXPECT_EQ(Disc.Stats("../Maps/Town.zulmap").Readers, 0);
}

TEST_F(ObjectLoadTest, ProbeAnswersTheMarkerAndCreatesNothing) {
  PutTown(*this);
  UObject* Result = UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A", nullptr, LOAD_Probe, nullptr);
  EXPECT_EQ(Result, INVALID_OBJECT);
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "A"), nullptr);
  // LoadPackage with the flag makes the loader but no export.
  EXPECT_NE(UObject::LoadPackage(nullptr, "../Maps/Town.zulmap", LOAD_Probe), nullptr);
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "B"), nullptr);
}

TEST_F(ObjectLoadTest, LoadPackageCreatesEveryExport) {
  PutTown(*this);
  UObject* Town = UObject::LoadPackage(nullptr, "../Maps/Town.zulmap", 0);
  ASSERT_NE(Town, nullptr);
  EXPECT_EQ(Town->GetFName(), FName("Town"));
  EXPECT_TRUE(Town->IsA(UPackage::StaticClass()));
  for (const char* Name : {"A", "B", "Deep"}) {
    UTestLoadRecord* R = FindObject<UTestLoadRecord>(ANY_PACKAGE, Name);
    ASSERT_NE(R, nullptr) << Name;
    EXPECT_EQ(R->PostLoads, 1) << Name;
  }
  EXPECT_EQ(GTestLoadEvents.size(), 6u);
}

TEST_F(ObjectLoadTest, LoadPackageWithoutAFileNameOpensNoBracket) {
  EXPECT_EQ(UObject::LoadPackage(nullptr, "", 0), nullptr);
  EXPECT_EQ(UObject::LoadPackage(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GObjBeginLoadCount, 0);
}

TEST_F(ObjectLoadTest, AMissingFileGivesNullWithoutAWarning) {
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Nowhere.A", nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(UObject::LoadPackage(nullptr, "../Maps/Nowhere.zulmap", 0), nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  EXPECT_EQ(GObjBeginLoadCount, 0);
}

TEST_F(ObjectLoadTest, IniNamesResolveThroughTheConfiguration) {
  PutTown(*this);
  // Without the key there is nothing to load.
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "ini:Missing.Section.Key", nullptr, 0, nullptr),
            nullptr);
  // Without any "." the text is a plain name.
  EXPECT_EQ(UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "ini:Plain", nullptr, 0, nullptr), nullptr);
}

TEST_F(ObjectLoadTest, NestedLoadsFinishAtTheOutermostEndLoad) {
  PutTown(*this);
  UObject::BeginLoad();
  UTestLoadRecord* A = (UTestLoadRecord*)UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A",
                                                                   nullptr, 0, nullptr);
  ASSERT_NE(A, nullptr);
  EXPECT_TRUE(A->GetFlags() & RF_NeedLoad);
  EXPECT_TRUE(A->GetFlags() & RF_NeedPostLoad);
  EXPECT_TRUE(GTestLoadEvents.empty());
  UObject::EndLoad();
  EXPECT_FALSE(A->GetFlags() & (RF_NeedLoad | RF_NeedPostLoad));
  EXPECT_EQ(A->Number, 1);
  // Every object is serialized before any is post-loaded.
  ASSERT_EQ(GTestLoadEvents.size(), 4u);
  EXPECT_EQ(GTestLoadEvents[0].rfind("serialize", 0), 0u);
  EXPECT_EQ(GTestLoadEvents[1].rfind("serialize", 0), 0u);
  EXPECT_EQ(GTestLoadEvents[2].rfind("postload", 0), 0u);
  EXPECT_EQ(GTestLoadEvents[3].rfind("postload", 0), 0u);
}

TEST_F(ObjectLoadTest, TwoLoadsShareOneLoaderAndPostLoadOnce) {
  PutTown(*this);
  UTestLoadRecord* A1 = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  UTestLoadRecord* A2 = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(A1, nullptr);
  EXPECT_EQ(A1, A2);
  EXPECT_EQ(A1->PostLoads, 1);
  EXPECT_EQ(GObjLoaders.Num(), 3);  // Town, and the native packages TestPkg and Core
  EXPECT_EQ(Disc.Stats("../Maps/Town.zulmap").Readers, 1);
}

TEST_F(ObjectLoadTest, AGuidMismatchGivesNullAndKeepsTheLoader) {
  FRecordPackage R;
  R.P.Guid = FGuid(1, 2, 3, 4);
  R.Record("A", 1);
  Put("../Maps/Guid.zulmap", R.P);
  FGuid Right(1, 2, 3, 4), Wrong(1, 2, 3, 5);
  ULinkerLoad* First = UObject::GetPackageLinker(nullptr, "../Maps/Guid.zulmap", 0, nullptr, &Right);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(UObject::GetPackageLinker(nullptr, "../Maps/Guid.zulmap", 0, nullptr, &Wrong), nullptr);
  EXPECT_EQ(GObjLoaders.FindItemIndex(First) != INDEX_NONE, true);
  EXPECT_EQ(UObject::GetPackageLinker(nullptr, "../Maps/Guid.zulmap", 0, nullptr, nullptr), First);
  EXPECT_EQ(UObject::GetPackageLinker(First->LinkerRoot, nullptr, 0, nullptr, &Right), First);
}

TEST_F(ObjectLoadTest, AMapFileNameMakesItsTopLevelPackage) {
  PutTown(*this);
  ULinkerLoad* Linker = UObject::GetPackageLinker(nullptr, "../Maps/Town.zulmap", 0, nullptr, nullptr);
  ASSERT_NE(Linker, nullptr);
  UPackage* Town = FindObject<UPackage>(nullptr, "Town");
  ASSERT_NE(Town, nullptr);
  EXPECT_EQ(Linker->LinkerRoot, Town);
  EXPECT_EQ(Town->GetOuter(), nullptr);
  // Found again by the package alone.
  EXPECT_EQ(UObject::GetPackageLinker(Town, nullptr, 0, nullptr, nullptr), Linker);
  // Without a file name or an outer there is nothing to find.
  EXPECT_EQ(UObject::GetPackageLinker(nullptr, nullptr, 0, nullptr, nullptr), nullptr);
}

TEST_F(ObjectLoadTest, AFileLoadsIntoAnExistingPackage) {
  PutTown(*this);
  PutTown(*this, "../Maps/Copy.zulmap");
  UPackage* Town = (UPackage*)UObject::LoadPackage(nullptr, "../Maps/Town.zulmap", 0);
  ASSERT_NE(Town, nullptr);
  ULinkerLoad* Old = LoaderOf(Town);
  ASSERT_NE(Old, nullptr);
  UTestLoadRecord* A = FindObject<UTestLoadRecord>(Town, "A");
  ASSERT_NE(A, nullptr);
  // While Town has a loader, that loader answers whatever the file name.
  EXPECT_EQ(UObject::GetPackageLinker(Town, "../Maps/Copy.zulmap", 0, nullptr, nullptr), Old);
  // Once it is gone the copy goes into Town; the objects, cut loose, are
  // replaced in place by the new file's.
  UObject::ResetLoaders(Town, 0, 1);
  EXPECT_EQ(UObject::LoadPackage(Town, "../Maps/Copy.zulmap", 0), Town);
  ULinkerLoad* New = LoaderOf(Town);
  ASSERT_NE(New, nullptr);
  EXPECT_STREQ(*New->Filename, "../Maps/Copy.zulmap");
  UTestLoadRecord* A2 = FindObject<UTestLoadRecord>(Town, "A");
  EXPECT_EQ(A2, A);
  EXPECT_EQ(A2->GetLinker(), New);
  EXPECT_EQ(A2->Number, 1);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ObjectLoadTest, ResetLoadersDetachesObjectsAndDropsLoaders) {
  PutTown(*this);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(A, nullptr);
  UPackage* Town = FindObject<UPackage>(nullptr, "Town");
  ULinkerLoad* Linker = LoaderOf(Town);
  ASSERT_NE(Linker, nullptr);
  EXPECT_EQ(A->GetLinker(), Linker);
  UObject::ResetLoaders(Town, 0, 1);
  EXPECT_EQ(LoaderOf(Town), nullptr);
  EXPECT_EQ(A->GetLinker(), nullptr);
  EXPECT_EQ(A->GetLinkerIndex(), INDEX_NONE);
  EXPECT_EQ(A->Number, 1);
  // Loading again makes a new loader that takes the objects over.
  EXPECT_EQ(LoadObject<UTestLoadRecord>(nullptr, "Town.A"), A);
  EXPECT_NE(LoaderOf(Town), nullptr);
  // Without a package every loader goes.
  UObject::ResetLoaders(nullptr, 0, 0);
  EXPECT_EQ(GObjLoaders.Num(), 0);
}

TEST_F(ObjectLoadTest, ResetLoadersDynamicOnlyKeepsTheLoaders) {
  PutTown(*this);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(A, nullptr);
  const INT Loaders = GObjLoaders.Num();
  UObject::ResetLoaders(nullptr, 1, 0);
  EXPECT_EQ(GObjLoaders.Num(), Loaders);
  EXPECT_EQ(A->GetLinker(), nullptr);
}

TEST_F(ObjectLoadTest, DestroyLinkersDropsTheMapsWhichComeBackOnUse) {
  PutTown(*this);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(A, nullptr);
  ULinkerLoad* Linker = A->GetLinker();
  ASSERT_NE(Linker, nullptr);
  UObject::DestroyLinkers();
  EXPECT_EQ(Linker->ExportMap.Num(), 0);
  EXPECT_EQ(Linker->NameMap.Num(), 0);
  // Found again through the export object cache, without the file.
  const int ReadsBefore = Disc.Stats("../Maps/Town.zulmap").Reads;
  EXPECT_EQ(LoadObject<UTestLoadRecord>(nullptr, "Town.A"), A);
  EXPECT_EQ(Disc.Stats("../Maps/Town.zulmap").Reads, ReadsBefore);
  // An object not made yet brings the maps back.
  UTestLoadRecord* Deep = LoadObject<UTestLoadRecord>(nullptr, "Town.Deep");
  ASSERT_NE(Deep, nullptr);
  EXPECT_EQ(Deep->Number, 3);
  EXPECT_EQ(Linker->ExportMap.Num(), 4);
  EXPECT_EQ(Linker->ExportMap(0).Object, FindObject<UPackage>(ANY_PACKAGE, "Inner"));
}

TEST_F(ObjectLoadTest, AFailedLoadStillFinishesWhatItCreated) {
  PutTown(*this);
  UObject::BeginLoad();
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(LoadObject<UTestLoadRecord>(nullptr, "Town.Missing"), nullptr);
  UObject::EndLoad();
  EXPECT_EQ(A->PostLoads, 1);
}

TEST_F(ObjectLoadTest, ObjectsReadTheirTaggedProperties) {
  FRecordPackage R;
  FPackageRef TestObject = R.P.Import("Core", "Class", R.TestPkg, "TestObject");
  R.P.Export(TestObject, FPackageRef(), FPackageRef(), "Tagged", TEST_EXPORT_FLAGS,
             R.P.Data().IntProperty("IntValue", 42).FloatProperty("FloatValue", 1.5f).BoolProperty("bFirst", true)
                 .EndProperties().GetBytes());
  Put("../Maps/Tagged.zulmap", R.P);
  UTestObject* Tagged = LoadObject<UTestObject>(nullptr, "Tagged.Tagged");
  ASSERT_NE(Tagged, nullptr) << Dump("../Maps/Tagged.zulmap") << Warn.All();
  EXPECT_EQ(Tagged->IntValue, 42);
  EXPECT_EQ(Tagged->FloatValue, 1.5f);
  // What the list leaves out keeps the class's default.
  EXPECT_EQ(Tagged->ShortValue, -4);
  EXPECT_EQ(Tagged->BoolBits, DWORD(UTestObject::bFirst | UTestObject::bSecond));
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ObjectLoadTest, LoadClassLoadsAClassExport) {
  FPackageBuilder P;
  FPackageRef TestPkg = P.Import("Core", "Package", FPackageRef(), "TestPkg");
  FPackageRef Parent = P.Import("Core", "Class", TestPkg, "TestLoadRecord");
  FPackageRef Class = P.Export(FPackageRef(), Parent, FPackageRef(), "ScriptRecord", TEST_EXPORT_FLAGS);
  FClassData C;
  C.Super = Parent;
  C.ClassFlags = 0x4;
  C.Within = P.Import("Core", "Class", P.Import("Core", "Package", FPackageRef(), "Core"), "Object");
  P.SetData(Class, P.Data().ClassBody(C));
  Put("../System/Scripts.u", P);

  UClass* Loaded = LoadClass<UObject>(nullptr, "Scripts.ScriptRecord");
  ASSERT_NE(Loaded, nullptr) << Dump("../System/Scripts.u") << Warn.All();
  EXPECT_EQ(Loaded->GetClass(), UClass::StaticClass());
  EXPECT_EQ(Loaded->GetSuperClass(), UTestLoadRecord::StaticClass());
  EXPECT_TRUE(Loaded->ClassFlags & 0x4);
  EXPECT_EQ(Loaded->WithinClass, UObject::StaticClass());
  // Bound: objects of it are made with the native parent's constructor.
  EXPECT_EQ(Loaded->ClassConstructor, UTestLoadRecord::StaticClass()->ClassConstructor);
  // The base class places no constraint on the result.
  EXPECT_EQ(LoadClass<UTestObject>(nullptr, "Scripts.ScriptRecord"), Loaded);
  EXPECT_EQ(UObject::StaticLoadClass(UPackage::StaticClass(), nullptr, "Scripts.ScriptRecord", nullptr, 0, nullptr),
            Loaded);
}

TEST_F(ObjectLoadTest, ACollectedObjectLeavesItsLoaderAndLoadsAgain) {
  PutTown(*this);
  UTestLoadRecord* A = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(A, nullptr);
  ULinkerLoad* Linker = A->GetLinker();
  ASSERT_NE(Linker, nullptr);
  const INT Index = A->GetLinkerIndex();
  // A is kept, and B, reached from A, and their loader, reached from both.
  A->AddToRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "A"), A);
  EXPECT_NE(FindObject<UTestLoadRecord>(ANY_PACKAGE, "B"), nullptr);
  EXPECT_EQ(Linker->ExportMap(Index).Object, A);
  // Only B kept: A goes, and its export forgets it.
  UTestLoadRecord* B = FindObject<UTestLoadRecord>(ANY_PACKAGE, "B");
  B->AddToRoot();
  A->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "A"), nullptr);
  ASSERT_NE(GObjLoaders.FindItemIndex(Linker), INDEX_NONE);
  EXPECT_EQ(Linker->ExportMap(Index).Object, nullptr);
  EXPECT_EQ(Linker->ExportObjectCache(Index), nullptr);
  // Nothing kept: the loader goes with its objects, and the next load makes
  // them anew.
  B->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(GObjLoaders.FindItemIndex(Linker), INDEX_NONE);
  UTestLoadRecord* Again = LoadObject<UTestLoadRecord>(nullptr, "Town.A");
  ASSERT_NE(Again, nullptr) << Warn.All();
  EXPECT_EQ(Again->Number, 1);
  ASSERT_NE(Again->Ref, nullptr);
  EXPECT_EQ(((UTestLoadRecord*)Again->Ref)->Number, 2);
}

}  // namespace
