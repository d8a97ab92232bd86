// The object table: lookup by name and path, unique names, renaming, slots,
// handles, the root set, identity and path names.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Tests/Core/Object/ObjectTestHelpers.h"
#include "Tests/Support/TestNativePackage.h"

namespace {

UPackage* MakePackage(const TCHAR* Name, UObject* Outer = nullptr) { return UObject::CreatePackage(Outer, Name); }

UTestObject* MakeTestObject(UObject* Outer, const TCHAR* Name) {
  return ConstructObject<UTestObject>(UTestObject::StaticClass(), Outer, FName(Name));
}

// A class made at run time, as a loader makes a script class.

TEST(ObjectTable, FindsByNameOuterAndAnyPackage) {
  UPackage* Engine = MakePackage("Engine");
  UPackage* Group = MakePackage("Group", Engine);
  UTestObject* Actor = MakeTestObject(Group, "Actor");

  // A null outer finds only top-level objects.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "Engine"), Engine);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "Actor"), nullptr);
  // The any-package marker finds it anywhere.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "Actor"), Actor);
  // A dotted path with the marker: Actor anywhere inside Engine.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "Engine.Actor"), Actor);
  // With a given outer the path is resolved in it and the object must lie directly in it.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, Engine, "Group.Actor"), Actor);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "Engine.Actor"), nullptr);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, "Engine.Group.Actor"), Actor);
  // Class tests: exact and IsA.
  EXPECT_EQ(UObject::StaticFindObject(UObject::StaticClass(), Group, "Actor"), Actor);
  EXPECT_EQ(UObject::StaticFindObject(UObject::StaticClass(), Group, "Actor", 1), nullptr);
  EXPECT_EQ(UObject::StaticFindObject(UPackage::StaticClass(), Group, "Actor"), nullptr);
  // An unresolvable path.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "Nowhere.Actor"), nullptr);
}

// A look-up by a name answers as the look-up by its text, a dotted name
// included (its text is a path).
TEST(ObjectTable, FindingByNameAnswersAsByItsText) {
  UPackage* Engine = MakePackage("Engine");
  UPackage* Group = MakePackage("Group", Engine);
  UTestObject* Actor = MakeTestObject(Group, "Actor");
  UTestObject* Numbered = MakeTestObject(Group, "Pawn_12");
  MakeTestObject(Group, "pawn_012");
  UObject* const Outers[] = {nullptr, ANY_PACKAGE, Engine, Group};
  UClass* const Classes[] = {nullptr, UObject::StaticClass(), UTestObject::StaticClass(), UPackage::StaticClass()};
  const TCHAR* const Names[] = {"Engine", "Group", "Actor", "actor", "Pawn_12", "PAWN_12", "pawn_012", "Pawn_13",
                                "Group.Actor", "Engine.Group", "None", "NeverFoundHere"};
  INT Found = 0;
  for (const TCHAR* Text : Names) {
    const FName Name(Text, NameFindOrAdd);
    for (UObject* Outer : Outers)
      for (UClass* Class : Classes)
        for (UBOOL Exact : {0, 1}) {
          UObject* ByText = UObject::StaticFindObject(Class, Outer, Text, Exact);
          EXPECT_EQ(UObject::StaticFindObject(Class, Outer, Name, Exact), ByText)
              << Text << " in " << (Outer == ANY_PACKAGE ? "any package" : Outer ? Outer->GetName() : "null") << " of "
              << (Class ? Class->GetName() : "any class") << (Exact ? " exactly" : "");
          Found += ByText != nullptr;
        }
  }
  // The table finds something: the cases are not all misses.
  EXPECT_GT(Found, 20);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, Group, FName("Pawn_12")), Numbered);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, Group, FName("Actor")), Actor);
  // The dotted name is a path: Engine.Group, then Actor in it.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, FName("Group.Actor")), nullptr);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, Engine, FName("Group.Actor")), Actor);
}

TEST(ObjectTable, UnknownNameIsNotAdded) {
  const INT Before = FName::Names.Num();
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "NeverEnteredName"), nullptr);
  EXPECT_EQ(FName::Names.Num(), Before);
  EXPECT_EQ(FName("NeverEnteredName", NameFindOnly), FName(NAME_None));
}

TEST(ObjectTable, SameNameInTwoOuters) {
  UPackage* A = MakePackage("PkgA");
  UPackage* B = MakePackage("PkgB");
  UTestObject* InA = MakeTestObject(A, "Twin");
  UTestObject* InB = MakeTestObject(B, "Twin");
  EXPECT_EQ(UObject::StaticFindObject(nullptr, A, "Twin"), InA);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, B, "Twin"), InB);
  // Without a package in the path, the most recently hashed one.
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "Twin"), InB);
}

TEST(ObjectTable, UniqueNamesCountUpPerClass) {
  UPackage* A = MakePackage("PkgA");
  UPackage* B = MakePackage("PkgB");
  UClass* Canvas = MakeScriptClass(A, "Canvas", UObject::StaticClass());
  UObject* C0 = UObject::StaticConstructObject(Canvas, A, NAME_None, 0, nullptr, nullptr, nullptr);
  UObject* C1 = UObject::StaticConstructObject(Canvas, A, NAME_None, 0, nullptr, nullptr, nullptr);
  UObject* C2 = UObject::StaticConstructObject(Canvas, B, NAME_None, 0, nullptr, nullptr, nullptr);
  EXPECT_STREQ(C0->GetName(), "Canvas0");
  EXPECT_STREQ(C1->GetName(), "Canvas1");
  EXPECT_STREQ(C2->GetName(), "Canvas2");
  // A number taken by an object of any class in that outer is skipped.
  MakeTestObject(A, "Canvas3");
  UObject* C4 = UObject::StaticConstructObject(Canvas, A, NAME_None, 0, nullptr, nullptr, nullptr);
  EXPECT_STREQ(C4->GetName(), "Canvas4");
}

TEST(ObjectTable, UniqueNameBaseDropsTrailingDigitsAndStaysWithin62) {
  UPackage* A = MakePackage("PkgA");
  UClass* Light2 = MakeScriptClass(A, "Light2", UObject::StaticClass());
  EXPECT_STREQ(*UObject::MakeUniqueObjectName(A, Light2), "Light0");
  const FString Seventy = "LongClassNameWithSeventyCharactersInItToTestTheCutOfUniqueNamesXYZabcd";
  ASSERT_EQ(Seventy.Len(), 70);
  UClass* Long = MakeScriptClass(A, *Seventy, UObject::StaticClass());
  for (INT i = 0; i < 11; i++) {
    const FName Unique = UObject::MakeUniqueObjectName(A, Long);
    EXPECT_EQ(appStrlen(*Unique), 62) << *Unique;
    if (i == 10) {
      EXPECT_STREQ(*Unique, *(Seventy.Left(60) + "10"));
    }
  }
}

TEST(ObjectTable, RenameMovesTheObjectInTheHash) {
  UPackage* A = MakePackage("PkgA");
  UPackage* B = MakePackage("PkgB");
  UTestObject* Obj = MakeTestObject(A, "Before");
  Obj->Rename("After");
  EXPECT_EQ(UObject::StaticFindObject(nullptr, A, "Before"), nullptr);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, A, "After"), Obj);
  Obj->Rename("Moved", B);
  EXPECT_EQ(Obj->GetOuter(), B);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, B, "Moved"), Obj);
  // Without a name: a fresh unique name in the new outer.
  Obj->Rename(nullptr, A);
  EXPECT_EQ(Obj->GetOuter(), A);
  EXPECT_STREQ(Obj->GetName(), "TestObject0");
  EXPECT_EQ(UObject::StaticFindObject(nullptr, A, "TestObject0"), Obj);
}

// A name the table has just added names no object: a look-up by it answers
// at once. Any way an object comes to bear the name (creation, renaming)
// makes it findable, with the name given as a name or as a text.
TEST(ObjectTable, FreshNamesNameNoObjectUntilOneBearsThem) {
  UPackage* P = MakePackage("FreshNames");
  const FName Made("FreshNameMade", NameFindOrAdd);
  const FName Renamed("FreshNameRenamed", NameFindOrAdd);
  EXPECT_TRUE(FName::NamesNoObject(Made.GetIndex()));
  EXPECT_TRUE(FName::NamesNoObject(Renamed.GetIndex()));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, P, Made), nullptr);

  UTestObject* Obj = MakeTestObject(P, "FreshNameMade");
  EXPECT_FALSE(FName::NamesNoObject(Made.GetIndex()));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, P, Made), Obj);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, Made), Obj);

  Obj->Rename("FreshNameRenamed");
  EXPECT_FALSE(FName::NamesNoObject(Renamed.GetIndex()));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, P, Renamed), Obj);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, P, "FreshNameRenamed"), Obj);
  // The old name keeps no mark once it has named an object.
  EXPECT_FALSE(FName::NamesNoObject(Made.GetIndex()));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, P, Made), nullptr);

  // A name with a '.' is a path: never marked, it finds the object it leads to.
  const FName Path("FreshNames.FreshNameRenamed", NameFindOrAdd);
  EXPECT_FALSE(FName::NamesNoObject(Path.GetIndex()));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, nullptr, Path), Obj);
}

TEST(ObjectTable, DestroyedObjectSlotIsReused) {
  UPackage* A = MakePackage("PkgA");
  UTestObject* Victim = MakeTestObject(A, "Victim");
  const INT Slot = Victim->GetIndex();
  delete Victim;
  EXPECT_EQ(UObject::GetIndexedObject(Slot), nullptr);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, A, "Victim"), nullptr);
  UTestObject* Next = MakeTestObject(A, "Next");
  EXPECT_EQ(Next->GetIndex(), Slot);
}

TEST(ObjectTable, IndexedObjectAndHandlesAreChecked) {
  UTestObject* Obj = MakeTestObject(UObject::GetTransientOuter(), "Handled");
  EXPECT_EQ(UObject::GetIndexedObject(-1), nullptr);
  EXPECT_EQ(UObject::GetIndexedObject(GObjObjects.Num()), nullptr);
  EXPECT_EQ(UObject::GetIndexedObject(Obj->GetIndex()), Obj);

  const FObjectHandle Handle = UObject::GetObjectHandle(Obj);
  EXPECT_EQ(Handle, (FObjectHandle)Obj->GetIndex() + 1);
  EXPECT_EQ(UObject::GetHandleObject(Handle), Obj);
  EXPECT_EQ(UObject::GetObjectHandle(nullptr), 0u);
  EXPECT_EQ(UObject::GetHandleObject(0), nullptr);
  EXPECT_EQ(UObject::GetHandleObject((FObjectHandle)GObjObjects.Num() + 1), nullptr);
  EXPECT_EQ(UObject::GetHandleObject(0xFFFFFFFFu), nullptr);
  // A default object has no slot and no handle.
  EXPECT_EQ(UObject::GetObjectHandle(UTestObject::StaticClass()->GetDefaultObject()), 0u);
  // A freed slot gives null.
  const INT Slot = Obj->GetIndex();
  delete Obj;
  EXPECT_EQ(UObject::GetHandleObject((FObjectHandle)Slot + 1), nullptr);
}

TEST(ObjectTable, RootSet) {
  UTestObject* Obj = MakeTestObject(UObject::GetTransientOuter(), "Rooted");
  const INT Before = GObjRoot.Num();
  Obj->AddToRoot();
  Obj->AddToRoot();
  EXPECT_EQ(GObjRoot.Num(), Before + 2);
  Obj->RemoveFromRoot();
  EXPECT_EQ(GObjRoot.Num(), Before);
}

TEST(ObjectIdentity, IsAIsInAndIsValid) {
  UPackage* P = MakePackage("P");
  UPackage* G = MakePackage("G", P);
  UTestObject* Obj = MakeTestObject(G, "Obj");
  EXPECT_TRUE(Obj->IsA(nullptr));
  EXPECT_TRUE(Obj->IsA(UObject::StaticClass()));
  EXPECT_TRUE(Obj->IsA(UTestObject::StaticClass()));
  EXPECT_FALSE(Obj->IsA(UClass::StaticClass()));
  EXPECT_TRUE(Obj->IsIn(nullptr));
  EXPECT_TRUE(Obj->IsIn(G));
  EXPECT_TRUE(Obj->IsIn(P));
  EXPECT_FALSE(Obj->IsIn(Obj));
  EXPECT_TRUE(Obj->IsValid());
  EXPECT_FALSE(UObject::IsValidObject(nullptr));
  EXPECT_FALSE(UObject::IsValidObject(UTestObject::StaticClass()->GetDefaultObject()));
}

TEST(ObjectIdentity, PathAndFullNames) {
  UPackage* P = MakePackage("P");
  UPackage* G = MakePackage("G", P);
  UTestObject* Tex = MakeTestObject(G, "Tex");
  EXPECT_STREQ(*P->GetPathName(), "P");
  EXPECT_STREQ(*Tex->GetPathName(), "P.G.Tex");
  EXPECT_STREQ(*Tex->GetPathName(G), "Tex");
  EXPECT_STREQ(*Tex->GetPathName(P), "G.Tex");
  EXPECT_STREQ(*G->GetPathName(G), "None");
  EXPECT_STREQ(*Tex->GetFullName(), "TestObject P.G.Tex");
  EXPECT_STREQ(*UObject::GetFullNameOf(nullptr), "None");
  // CreatePackage makes every part of a dotted name.
  UPackage* Deep = UObject::CreatePackage(nullptr, "X.Y.Z");
  EXPECT_STREQ(*Deep->GetPathName(), "X.Y.Z");
  EXPECT_EQ(UObject::CreatePackage(nullptr, "X.Y.Z"), Deep);
}

}  // namespace

namespace {

TEST(ObjectTable, ConfigurationReferencesThatCannotBeReadResolveToNothing) {
  UPackage* P = UObject::CreatePackage(nullptr, "Engine");
  UObject* Obj = ConstructObject<UTestObject>(UTestObject::StaticClass(), P, "Missing");
  UObject* Outer = nullptr;
  const TCHAR* Name = "ini:Engine.Engine.Missing";
  EXPECT_FALSE(UObject::ResolveName(Outer, Name, 0, 0));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "usr:Engine.Engine.Missing"), nullptr);
  // Without a dot the text is an ordinary name.
  Outer = nullptr;
  Name = "ini:NoDot";
  EXPECT_TRUE(UObject::ResolveName(Outer, Name, 0, 0));
  EXPECT_STREQ(Name, "ini:NoDot");
  EXPECT_NE(Obj, nullptr);
}

}  // namespace
