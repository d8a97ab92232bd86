// Object system start-up and native class registration.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Core/Foundation/Malloc.h"
#include "Core/Object/Class.h"
#include "Core/Object/Factory.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/PreloadDatabase.h"
#include "Core/Object/System.h"
#include "Tests/Support/TestNativePackage.h"
#include "Core/Object/TextBuffer.h"

namespace {

// The search covers every package, so a null result means that no class of that name is registered
// anywhere yet. The name is given without the U prefix of the C++ type.
UClass* FindClass(const TCHAR* Name) { return FindObject<UClass>(ANY_PACKAGE, Name, 1); }

TEST(ObjectStartup, RegistersTheCorePackageClasses) {
  // These are 34 names, the same number of classes that the table-count test below expects. A
  // class added to the Core start-up therefore changes both places.
  const TCHAR* CoreClasses[] = {
      "Object",        "Class",          "Subsystem",     "System",         "Property",    "StructProperty",
      "Field",         "MapProperty",    "ArrayProperty", "FixedArrayProperty", "StrProperty", "NameProperty",
      "ClassProperty", "ObjectProperty", "FloatProperty", "BoolProperty",   "IntProperty", "ShortProperty",
      "ByteProperty",  "DelegateProperty", "Language",    "TextBufferFactory", "Factory",   "Package",
      "Commandlet",    "LinkerSave",     "Linker",        "LinkerLoad",     "Enum",        "TextBuffer",
      "Const",         "Function",       "Struct",        "State"};
  UPackage* Core = FindObject<UPackage>(nullptr, "Core");
  ASSERT_NE(Core, nullptr);
  for (const TCHAR* Name : CoreClasses) {
    // Passing Core as the outer makes this stricter than a search by name: a class registered
    // under another package gives null here.
    UClass* Class = FindObject<UClass>(Core, Name, 1);
    ASSERT_NE(Class, nullptr) << Name;
    EXPECT_TRUE(Class->IsValid()) << Name;
    EXPECT_EQ(Class->GetClass(), UClass::StaticClass()) << Name;
    // Masking and then comparing with the whole mask requires all the bits to be set. A plain
    // truth test would already pass with one of them. The cast keeps both sides of the comparison
    // unsigned.
    EXPECT_EQ(Class->GetFlags() & RF_NativeClassFlags, (DWORD)RF_NativeClassFlags) << Name;
    EXPECT_EQ(Class->ConfigName, FName("System")) << Name;
    EXPECT_EQ(Class->ClassFlags & (CLASS_Compiled | CLASS_Parsed), (DWORD)(CLASS_Compiled | CLASS_Parsed)) << Name;
  }
}

TEST(ObjectStartup, CreatesTheTransientPackageNamedPackage) {
  UPackage* Transient = UObject::GetTransientPackage();
  ASSERT_NE(Transient, nullptr);
  // The expected name is that of the package class itself, not one that says transient, so a
  // lookup by a name such as "Transient" would not find this package.
  EXPECT_STREQ(Transient->GetName(), "Package");
  EXPECT_EQ(Transient->GetOuter(), nullptr);
  // FindItemIndex gives INDEX_NONE for an absent item, so this asserts that the package is in the
  // root table, which keeps it from being collected as garbage.
  EXPECT_NE(GObjRoot.FindItemIndex(Transient), INDEX_NONE);
  EXPECT_EQ(Transient->GetClass(), UPackage::StaticClass());
}

TEST(ObjectStartup, TableHoldsOnlyCoreClassesTheirNativePropertiesAndTwoPackages) {
  // The chain below puts an object into exactly one of these counts. A property counts as such
  // when its outer is a class or another property; one owned by anything else, such as a function,
  // lands in Others and fails the last check.
  INT Classes = 0, Packages = 0, Properties = 0, Others = 0;
  for (FObjectIterator It; It; ++It) {
    if (It->GetClass() == UClass::StaticClass())
      Classes++;
    else if (It->GetClass() == UPackage::StaticClass())
      Packages++;
    else if (It->IsA(UProperty::StaticClass()) && (It->GetOuter()->GetClass() == UClass::StaticClass() ||
                                                   It->GetOuter()->IsA(UProperty::StaticClass())))
      Properties++;  // a class's own, or the inner property of an array
    else
      Others++;
  }
  EXPECT_EQ(Classes, 34);
  // Core and the transient package, both of which the tests above look up. A package that start-up
  // leaves behind by accident raises this number.
  EXPECT_EQ(Packages, 2);
  EXPECT_GT(Properties, 0) << "the system object's configuration";
  EXPECT_EQ(Others, 0);
}

TEST(ObjectStartup, EveryClassHasItsRegisteredParentAndDefaults) {
  for (TObjectIterator<UClass> It; It; ++It) {
    // Defaults is a byte block laid out like an instance, so its length must equal the instance
    // size. A shorter block would let property access run past its end.
    EXPECT_EQ(It->Defaults.Num(), It->GetPropertiesSize()) << It->GetName();
    // The default object has to carry its own class pointer. A block copied from the parent
    // without setting that pointer again would report the parent here.
    EXPECT_EQ(It->GetDefaultObject()->GetClass(), *It) << It->GetName();
    // A class without a parent passes over these checks. The assertion after the loop states that
    // Object is such a class.
    if (UClass* Super = It->GetSuperClass()) {
      EXPECT_TRUE(Super->IsValid()) << It->GetName();
      EXPECT_TRUE(It->IsA(UClass::StaticClass()));
    }
  }
  EXPECT_EQ(UObject::StaticClass()->GetSuperClass(), nullptr);
}

TEST(ObjectStartup, CoreClassFlagsAndWithinClasses) {
  struct FCase {
    UClass* Class;
    DWORD Flags;  // given flags plus what the parent passes on
    UClass* Within;
  };
  // The rows show which bits are inherited. Property is abstract and has CLASS_IsAUProperty, while
  // IntProperty has just the second, so the kind bit passes down and the abstract bit does not.
  // BoolProperty then adds a bit of its own to the inherited one.
  const FCase Cases[] = {
      {UObject::StaticClass(), CLASS_Abstract, UObject::StaticClass()},
      {UField::StaticClass(), CLASS_Abstract, UObject::StaticClass()},
      {UStruct::StaticClass(), 0, UObject::StaticClass()},
      {UState::StaticClass(), CLASS_IsAUState, UObject::StaticClass()},
      {UClass::StaticClass(), CLASS_IsAUState, UPackage::StaticClass()},
      {UFunction::StaticClass(), CLASS_IsAUFunction, UState::StaticClass()},
      {UConst::StaticClass(), 0, UStruct::StaticClass()},
      {UEnum::StaticClass(), 0, UStruct::StaticClass()},
      {UProperty::StaticClass(), CLASS_Abstract | CLASS_IsAUProperty, UField::StaticClass()},
      {UIntProperty::StaticClass(), CLASS_IsAUProperty, UField::StaticClass()},
      {UBoolProperty::StaticClass(), CLASS_IsAUProperty | CLASS_IsAUBoolProperty, UField::StaticClass()},
      {UObjectProperty::StaticClass(), CLASS_IsAUProperty | CLASS_IsAUObjectProperty, UField::StaticClass()},
      {UClassProperty::StaticClass(), CLASS_IsAUProperty | CLASS_IsAUObjectProperty, UField::StaticClass()},
      {ULinker::StaticClass(), CLASS_Transient, UObject::StaticClass()},
      {ULinkerLoad::StaticClass(), CLASS_Transient, UObject::StaticClass()},
      {UCommandlet::StaticClass(), 0x29, UObject::StaticClass()},
      {USubsystem::StaticClass(), 0x9, UObject::StaticClass()},
      // The transient bit passes from Subsystem; the abstract bit does not.
      {USystem::StaticClass(), CLASS_Config | CLASS_Transient, UObject::StaticClass()},
      {ULanguage::StaticClass(), 0x9, UObject::StaticClass()},
      {UFactory::StaticClass(), CLASS_Abstract, UObject::StaticClass()},
      {UExporter::StaticClass(), CLASS_Abstract, UObject::StaticClass()},
  };
  for (const FCase& C : Cases) {
    // The compiled and parsed bits are masked out so that the table can list just what tells the
    // classes apart. The registration test above checks those two bits.
    EXPECT_EQ(C.Class->ClassFlags & ~(DWORD)(CLASS_Compiled | CLASS_Parsed), C.Flags) << C.Class->GetName();
    EXPECT_EQ(C.Class->WithinClass, C.Within) << C.Class->GetName();
  }
}

TEST(ObjectStartup, StaticClassTwiceGivesOneClassRegisteredOnce) {
  // This count must be taken before the first StaticClass call, because that call is what
  // registers the class.
  const INT Before = GObjObjects.Num();
  UClass* First = UTestObject::StaticClass();
  const INT After = GObjObjects.Num();
  EXPECT_EQ(UTestObject::StaticClass(), First);
  EXPECT_EQ(GObjObjects.Num(), After);
  // The check asks for growth rather than for exactly one more object, since registering a class
  // can also create other objects, such as its package.
  EXPECT_GT(After, Before);
  INT Count = 0;
  for (TObjectIterator<UClass> It; It; ++It)
    Count += *It == First;
  // The pointer comparison above can't tell whether the same class object sits in the table twice;
  // counting its appearances can.
  EXPECT_EQ(Count, 1);
}

TEST(ObjectStartup, LazyClassRegistersInsideItsAccessorWithParentFirst) {
  // These lookups must come before any StaticClass call on the two types, which would register
  // them and make the test meaningless.
  EXPECT_EQ(FindClass("TestLazyChild"), nullptr);
  EXPECT_EQ(FindClass("TestLazyBase"), nullptr);
  // NameFindOnly asks for a name without adding it. None therefore shows that the name was absent,
  // and also that the two lookups above did not add it.
  EXPECT_EQ(FName("TestLazyChild", NameFindOnly), FName(NAME_None));

  // The child's accessor is called first on purpose. If it did not register the parent itself, the
  // parent would get its index from the next call, after the child, and the index comparison below
  // would fail.
  UClass* Child = UTestLazyChild::StaticClass();
  UClass* Base = UTestLazyBase::StaticClass();
  ASSERT_TRUE(Child->IsValid());
  ASSERT_TRUE(Base->IsValid());
  EXPECT_EQ(Child->GetSuperClass(), Base);
  EXPECT_LT(Base->GetIndex(), Child->GetIndex());
  UPackage* Package = FindObject<UPackage>(nullptr, "TestPkg");
  ASSERT_NE(Package, nullptr);
  EXPECT_EQ(Child->GetOuter(), Package);
  EXPECT_EQ(FindClass("TestLazyChild"), Child);
  // The parent's configuration flag passes to the child.
  EXPECT_TRUE(Child->ClassFlags & CLASS_Config);
  // Defaults: the parent's value reaches the child's default object.
  EXPECT_EQ(((UTestLazyChild*)Child->GetDefaultObject())->BaseValue, 5);
}

TEST(ObjectStartup, NativeClassSizeIsTheNativeSize) {
  EXPECT_EQ(UTestObject::StaticClass()->GetPropertiesSize(), (INT)sizeof(UTestObject));
  EXPECT_EQ(UClass::StaticClass()->GetPropertiesSize(), (INT)sizeof(UClass));
  EXPECT_EQ(UTestObject::StaticClass()->Defaults.Num(), (INT)sizeof(UTestObject));
}

// An allocator with no room for one more class object; everything else
// passes through.
class FNoClassRoomMalloc : public FMalloc {
public:
  explicit FNoClassRoomMalloc(FMalloc* InInner) : Inner(InInner) {}
  void Free(void* Ptr) override { Inner->Free(Ptr); }
  // Init and Exit do nothing because the wrapped allocator is already running and goes on being
  // used; passing them on would start or stop it a second time.
  void Init(bool, bool) override {}
  void Exit() override {}
  // The request is recognised by its size alone, so any other block of exactly sizeof(UClass)
  // bytes is refused too. Realloc has no such check.
  void* Malloc(DWORD Size, const TCHAR* Tag) override { return Size == sizeof(UClass) ? nullptr : Inner->Malloc(Size, Tag); }
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag) override { return Inner->Realloc(Ptr, Size, Tag); }

private:
  // Borrowed, not owned: this is the allocator that was in GMalloc before, and it has to outlive
  // the wrapper.
  FMalloc* Inner;
};

TEST(ObjectStartup, AClassObjectThatCannotBeAllocatedStopsNamingTheClass) {
  // The statement runs in a child process, so replacing GMalloc there does not reach the other
  // tests. The wrapper is static because GMalloc still points at it after the block ends. The text
  // is matched against the child's error output and must name the class.
  EXPECT_DEATH(
      {
        static FNoClassRoomMalloc NoRoom(GMalloc);
        GMalloc = &NoRoom;
        UTestTransient::StaticClass();
      },
      "Cannot allocate the class object of TestTransient");
}

TEST(ObjectStartup, ShutdownAfterErrorRunsOnceForEveryObject) {
  UObject::StaticShutdownAfterError();
  for (FObjectIterator It; It; ++It)
    EXPECT_TRUE(It->GetFlags() & RF_ErrorShutdown);
  // Created after the first shutdown call, so it shows whether the second call walks the objects
  // again. Its missing flag below proves that the second call did nothing.
  UObject* Later = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Later", 0,
                                                  nullptr, nullptr, nullptr);
  UObject::StaticShutdownAfterError();
  EXPECT_FALSE(Later->GetFlags() & RF_ErrorShutdown);
}

}  // namespace

namespace {

// The engine's devices are marked before the exit purge and forgotten after
// it; the preload list is shut down, so the next start-up finds none.
std::vector<std::pair<INT, UBOOL>> GDeviceCalls;  // phase, whether the device was destroyed by then
// A global, because the exit hook is a plain function whose one argument tells the phase; the
// device has to reach it some other way.
UObject* GDevice = nullptr;
void RecordDevices(UBOOL bForget) {
  if (!bForget) {
    // The garbage flags make the purge pick the device. RF_Native keeps its memory, which the
    // second call needs in order to read the flags of an object that has been destroyed.
    GDevice->SetFlags(RF_Unreachable | RF_TagGarbage | RF_Native);  // native: destroyed, not deleted
    GDeviceCalls.push_back({0, (GDevice->GetFlags() & RF_Destroyed) != 0});
  } else {
    GDeviceCalls.push_back({1, (GDevice->GetFlags() & RF_Destroyed) != 0});
  }
}

TEST(ObjectStartup, StaticExitPurgesTheEnginesDevicesAndShutsThePreloadListDown) {
  GDevice = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Device", 0,
                                           nullptr, nullptr, nullptr);
  // The hook is cleared again after StaticExit, so that a later exit in the same process does not
  // call it with a stale device.
  GExitPurgeDevices = &RecordDevices;
  ASSERT_TRUE(GPreloadDatabase.initialize("TestMap"));
  ASSERT_NE(GPreloadDatabase.ListPath, nullptr);
  UObject::StaticExit();
  GExitPurgeDevices = nullptr;
  ASSERT_EQ(GDeviceCalls.size(), 2u);
  // The pairs together fix the order: in phase 0 the device is not yet destroyed, in phase 1 it
  // is. A purge that ran before the first call would give 1 in both.
  EXPECT_EQ(GDeviceCalls[0], std::make_pair(0, UBOOL(0)));
  EXPECT_EQ(GDeviceCalls[1], std::make_pair(1, UBOOL(1))) << "forgotten once the purge destroyed it";
  EXPECT_FALSE(GPreloadDatabase.bInitialized);
  EXPECT_EQ(GPreloadDatabase.ListPath, nullptr);
  // A second start-up in this process begins without either.
  UObject::StaticInit();
  EXPECT_FALSE(GPreloadDatabase.bInitialized);
  EXPECT_TRUE(UObject::GetInitialized());
}

TEST(ObjectStartup, StaticExitDestroysLoadersAndEmptiesTheTables) {
  ULinkerLoad* Loader = (ULinkerLoad*)UObject::StaticConstructObject(
      ULinkerLoad::StaticClass(), UObject::GetTransientOuter(), NAME_None, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(Loader, nullptr);
  // The loader was constructed directly and not by opening a package, so it is entered in the
  // loader table by hand for StaticExit to find.
  GObjLoaders.AddItem(Loader);
  // An ordinary object, neither a loader nor marked as garbage, to show that the exit drops the
  // tables without destroying what they listed.
  UObject* Kept = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Kept", 0,
                                                 nullptr, nullptr, nullptr);
  UObject::StaticExit();
  EXPECT_FALSE(UObject::GetInitialized());
  EXPECT_EQ(GObjObjects.Num(), 0);
  EXPECT_EQ(GObjLoaders.Num(), 0);
  EXPECT_EQ(GObjRoot.Num(), 0);
  EXPECT_EQ(GObjAvailable.Num(), 0);
  EXPECT_EQ(UObject::GetTransientPackage(), nullptr);
  // Every other object stays as it was, until the heaps go.
  EXPECT_STREQ(Kept->GetName(), "Kept");
  // Reading Kept here relies on StaticExit leaving object memory in place. If the exit ever frees
  // objects, these two checks must go first.
  EXPECT_FALSE(Kept->GetFlags() & RF_Destroyed);
}

}  // namespace
