// The actor base: construction over class defaults, destruction, guarded
// events, the engine's interface events, loading fixes, the transforms and
// their pools, and the small queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/GarbageCollect.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/MatrixPool.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Actors/zulMessageManager.h"
#include "Engine/Render/RenderTypes.h"
#include "Tests/Support/CountingMalloc.h"
#include "Tests/Support/Engine/EngineTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tools/ScriptKit/PackageDump.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// Index of the native that adds two integers, used by the assembled Touch body.
constexpr INT NATIVE_Add_IntInt = 146;

using ActorTest = FEngineTest;

// A script actor whose Touch event counts its calls in Hits.
UClass* ComposeTouchCounter(FEngineTest& Test) {
  // Builds and loads a package from a declaration. The name CountTouch in the text ties the event
  // to the body added in the callback.
  const UObject* Package = Test.ComposeScriptPackage(
      "EngineTestScript",
      "package EngineTestScript\n"
      "class TouchCounter extends Engine.Actor\n"
      "  var int Hits\n"
      "  event Touch body CountTouch\n",
      [](FScriptPackageComposer& Composer) {
        // The body is assembled inside a callback because it needs the handle of Hits, which
        // exists only once the class has been made.
        Composer.AddBody("CountTouch", [](UFunction* Function) {
          UProperty* Hits = FindField<UProperty>(Function->GetOwnerClass(), "Hits");
          const FScriptObject HitsRef(UObject::GetObjectHandle(Hits));
          FScriptAssembler A;
          // Hits = Hits + 1: the target of the Let comes first, then the call with the old value
          // and a one as its arguments.
          A.Let().InstanceVariable(HitsRef).NativeCall(NATIVE_Add_IntInt).InstanceVariable(HitsRef).IntOne().EndParms();
          A.Return().Nothing();
          return A.MemoryForm();
        });
      });
  // A failed build gives null, and the tests then print the collected warnings.
  if (!Package)
    return nullptr;
  return LoadClass<AActor>(nullptr, "EngineTestScript.TouchCounter");
}

INT Hits(AActor* Actor) {
  UIntProperty* P = FindField<UIntProperty>(Actor->GetClass(), "Hits");
  // Reads the script variable at its property offset, since no C++ member exists for it. -1 stands
  // for a class without Hits and can't be taken for a count of zero.
  return P ? *(INT*)((BYTE*)Actor + P->Offset) : -1;
}

// Three guards are tried in turn, a missing level info, actors not yet initialised and a running
// collection, and each one holds the event back. The last call passes them all, and the count of 1
// shows that the held-back events were dropped and not saved up.
TEST_F(ActorTest, EventsReachScriptOnlyOnceActorsAreInitialisedAndOutsideCollection) {
  UClass* Counter = ComposeTouchCounter(*this);
  ASSERT_NE(Counter, nullptr) << Warn.All();
  AActor* Actor = (AActor*)Make(Counter);
  ALevelInfo* Info = MakeLevelInfo();

  Actor->eventTouch(Actor);  // no level info
  EXPECT_EQ(Hits(Actor), 0);
  Actor->LevelInfo = Info;
  Info->LevelFlags &= ~ALevelInfo::bActorsInitialized;
  Actor->eventTouch(Actor);
  EXPECT_EQ(Hits(Actor), 0);
  Info->LevelFlags |= ALevelInfo::bActorsInitialized;
  // Set around a single call only, because other engine code acts differently while the flag is
  // on.
  GIsGarbageCollecting = 1;
  Actor->eventTouch(Actor);
  GIsGarbageCollecting = 0;
  EXPECT_EQ(Hits(Actor), 0);
  Actor->eventTouch(Actor);
  EXPECT_EQ(Hits(Actor), 1);
}

// A declared actor names Engine's struct by its home class and overrides an
// event with a body written as assembler text.
TEST_F(ActorTest, ADeclaredActorUsesEnginesStructsAndATextBody) {
  ASSERT_NE(ComposeScriptPackage("EngineTextScript",
                                 "package EngineTextScript\n"
                                 "class TextCounter extends Engine.Actor\n"
                                 "  var int Hits\n"
                                 "  var struct(Actor.PointRegion) Spot\n"
                                 "  event Touch\n"
                                 "    code\n"
                                 "      let\n"
                                 "      instance Hits\n"
                                 "      native Add_IntInt\n"
                                 "      instance Hits\n"
                                 "      intconst 5\n"
                                 "      endparms\n"
                                 "      return\n"
                                 "      nothing\n"
                                 "    end\n"),
            nullptr);
  UClass* Counter = LoadClass<AActor>(nullptr, "EngineTextScript.TextCounter");
  ASSERT_NE(Counter, nullptr) << Warn.All();
  // The variable names a struct declared inside another class, so the full path below must lead
  // back to Engine's own type.
  UStructProperty* Spot = FindField<UStructProperty>(Counter, "Spot");
  ASSERT_NE(Spot, nullptr);
  EXPECT_STREQ(*Spot->Struct->GetPathName(), "Engine.Actor.PointRegion");
  // The script's struct and the C++ one describe the same memory, so their sizes must agree.
  EXPECT_EQ(Spot->ElementSize, (INT)sizeof(FPointRegion));
  AActor* Actor = (AActor*)Make(Counter);
  Actor->LevelInfo = MakeLevelInfo();
  Actor->eventTouch(Actor);
  Actor->eventTouch(Actor);
  // The body adds 5 on each touch, so two touches give 10.
  EXPECT_EQ(Hits(Actor), 10);
}

TEST_F(ActorTest, AnActorHoldsTheStringAndArrayItsDefaultsGive) {
  // The default object is changed before the new object is made, because construction copies the
  // values at that moment.
  ALevelInfo* Defaults = (ALevelInfo*)ALevelInfo::StaticClass()->GetDefaultObject();
  Defaults->DefaultGameClass = FString("Game.Thing");
  Defaults->Skins.AddItem(nullptr);
  Defaults->Skins.AddItem(nullptr);
  Defaults->Tag = FName("Tagged");
  ALevelInfo* Info = (ALevelInfo*)Make(ALevelInfo::StaticClass());
  EXPECT_STREQ(*Info->DefaultGameClass, "Game.Thing");
  EXPECT_EQ(Info->Skins.Num(), 2);
  EXPECT_EQ(Info->Tag, FName("Tagged"));
  // Each object owns its copies.
  EXPECT_NE((const void*)*Info->DefaultGameClass, (const void*)*Defaults->DefaultGameClass);
}

TEST_F(ActorTest, DestroyRunsOnceThroughADeepHierarchy) {
  // The count is static and lasts beyond one object, so it starts from zero here.
  ATestDeepActor::Destroys = 0;
  UObject* Actor = Make(ATestDeepActor::StaticClass(), "Deep");
  ASSERT_NE(Actor, nullptr);
  // The actor has no reference and no RF_Native flag, so collection deletes it. However many
  // destructors then run, Destroy must have run once.
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(ATestDeepActor::Destroys, 1);
}

// Records the blocks given back, in order.
class FFreeOrderMalloc : public FCountingMalloc {
public:
  using FCountingMalloc::FCountingMalloc;
  std::vector<const void*> Freed;
  // The pointer is noted before the block goes on to the wrapped allocator. Null is left out
  // because freeing it releases nothing.
  void Free(void* Ptr) override {
    if (Ptr) Freed.push_back(Ptr);
    FCountingMalloc::Free(Ptr);
  }
};

// A class and the strings it declares itself (no name is given to them beyond
// their kind and order), after its named fields.
struct FReleasedStrings {
  // The function is kept, not its result, so the class is asked for when the test runs and not
  // when the list of cases is built.
  UClass* (*Class)();
  std::vector<std::string> Own;
};

// Numbers start at 1: Numbered("WeaponString", 3) gives WeaponString1, WeaponString2 and
// WeaponString3.
std::vector<std::string> Numbered(const std::string& Prefix, int Count) {
  std::vector<std::string> Out;
  for (int i = 1; i <= Count; ++i) Out.push_back(Prefix + std::to_string(i));
  return Out;
}

class ReleasedStringsTest : public FEngineTest, public testing::WithParamInterface<FReleasedStrings> {};

// An object's strings come from its class defaults. Destroying the object
// empties them (its properties' values go with its script-visible state);
// what they hold after that, its destructors give back most-derived class
// first, each class's in reverse declaration order: exactly the reverse of
// their places in the object.
TEST_P(ReleasedStringsTest, StringsComeFromTheDefaultsAndDestructorsGiveThemBackInReverseOrder) {
  UClass* Class = GetParam().Class();
  // Below any real offset, so even a string at offset 0 would pass the first comparison.
  INT Previous = -1;
  for (const std::string& Name : GetParam().Own) {
    UStrProperty* P = FindField<UStrProperty>(Class, Name.c_str());
    ASSERT_NE(P, nullptr) << Name;
    // The property must belong to this class itself, not to a parent. The rising offsets show that
    // the names are listed in declaration order.
    EXPECT_EQ(P->GetOwnerClass(), Class) << Name;
    EXPECT_GT(P->Offset, Previous) << Name;
    Previous = P->Offset;
  }
  std::vector<UStrProperty*> Strings;
  // The walk takes in inherited strings too. Static arrays are left out, so that one property
  // stands for exactly one string.
  for (TFieldIterator<UStrProperty> It(Class); It; ++It)
    if (It->ArrayCount == 1) Strings.push_back(*It);
  // The walk does not go by place in the object, and the order check at the end depends on it, so
  // the list is sorted by offset.
  std::sort(Strings.begin(), Strings.end(), [](UStrProperty* A, UStrProperty* B) { return A->Offset < B->Offset; });
  ASSERT_GE(Strings.size(), GetParam().Own.size());

  // Gives the string inside an object by its offset, so one piece of code serves the class
  // defaults and the new object.
  auto At = [](UObject* Object, UStrProperty* P) -> FString& { return *(FString*)((BYTE*)Object + P->Offset); };
  UObject* Defaults = Class->GetDefaultObject();
  // The texts differ by index, so a string copied into the wrong place would be noticed.
  for (size_t i = 0; i < Strings.size(); ++i) At(Defaults, Strings[i]) = FString::Printf("Default %i", INT(i));
  UObject* Object = Make(Class);
  for (size_t i = 0; i < Strings.size(); ++i) {
    EXPECT_EQ(At(Object, Strings[i]), FString::Printf("Default %i", INT(i))) << *Strings[i]->GetFName();
    // The defaults are emptied right after the comparison, which leaves the object with the only
    // copies.
    At(Defaults, Strings[i]) = FString();
  }

  // Runs the destruction but leaves the memory and its C++ members in place, so the strings can be
  // checked and filled again before the object is deleted.
  Object->ConditionalDestroy();
  std::vector<const void*> Blocks;
  for (size_t i = 0; i < Strings.size(); ++i) {
    EXPECT_EQ(At(Object, Strings[i]).Len(), 0) << *Strings[i]->GetFName();
    // The new text makes each string own a block once more. Destroy has run already, so the
    // destructors are left to free these blocks, and the block addresses identify them.
    At(Object, Strings[i]) = FString::Printf("Late %i", INT(i));
    Blocks.push_back(*At(Object, Strings[i]));
  }
  FFreeOrderMalloc Recorder(GMalloc);
  FMalloc* Saved = GMalloc;
  // The recorder is in place only around the collection. It passes work on to the allocator it
  // wraps, so blocks taken earlier are still freed where they came from, and the pointer is put
  // back before the recorder leaves scope.
  GMalloc = &Recorder;
  UObject::CollectGarbage(RF_Native);
  GMalloc = Saved;
  std::vector<size_t> Order;
  for (const void* Block : Blocks) {
    // The first release of the address counts, because the allocator may hand the same address out
    // again later.
    const auto Found = std::find(Recorder.Freed.begin(), Recorder.Freed.end(), Block);
    ASSERT_NE(Found, Recorder.Freed.end()) << "every string is given back";
    Order.push_back(size_t(Found - Recorder.Freed.begin()));
  }
  // Order holds the position of each release, listed by offset in the object. Three strings freed
  // last to first might give 9, 6, 2, which read backwards is rising; other blocks freed in
  // between do no harm.
  EXPECT_TRUE(std::is_sorted(Order.rbegin(), Order.rend())) << "the last string goes back first";
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ReleasedStringsTest,
    testing::Values(FReleasedStrings{APawn::StaticClass, Numbered("PawnString", 5)},
                    FReleasedStrings{AController::StaticClass, {"ControllerString"}},
                    FReleasedStrings{APlayerController::StaticClass, Numbered("PlayerControllerString", 11)},
                    FReleasedStrings{AInventory::StaticClass, Numbered("InventoryString", 2)},
                    FReleasedStrings{AWeapon::StaticClass, Numbered("WeaponString", 3)},
                    FReleasedStrings{APickup::StaticClass, Numbered("PickupString", 3)},
                    FReleasedStrings{AWeaponFire::StaticClass, Numbered("WeaponFireString", 5)},
                    FReleasedStrings{ADamageType::StaticClass, Numbered("DamageTypeString", 4)},
                    FReleasedStrings{AHUD::StaticClass, Numbered("HUDString", 7)},
                    FReleasedStrings{AGameInfo::StaticClass, Numbered("GameInfoString", 23)},
                    FReleasedStrings{ALevelInfo::StaticClass, Numbered("LevelInfoString", 12)},
                    FReleasedStrings{ULevelSummary::StaticClass,
                                     {"Title", "LevelSummaryString2", "LevelSummaryString3"}}));

// Gives every string of the data of Struct at Data a text and every dynamic
// array one element, whose own strings and arrays are filled the same way.
void FillReleasedMembers(UStruct* Struct, BYTE* Data, INT& Filled) {
  // Walks inherited properties too. Filled numbers the texts and counts the strings and arrays
  // given a value, across all levels of the recursion.
  for (TFieldIterator<UProperty> It(Struct); It; ++It) {
    UProperty* P = *It;
    for (INT i = 0; i < P->ArrayCount; i++) {
      // Elements of a static array lie one after another, so element i starts i * ElementSize
      // bytes after the first.
      BYTE* At = Data + P->Offset + i * P->ElementSize;
      if (P->IsA(UStrProperty::StaticClass())) {
        *(FString*)At = FString::Printf("Text %d", Filled++);
      } else if (UArrayProperty* Array = Cast<UArrayProperty>(P)) {
        // The element type is known only at run time, so the array is handled through its untyped
        // base and told the element size explicitly.
        auto* Elements = (FArrayBase<_WORD, 65504>*)At;
        // The element must start as zeroes: the strings and arrays inside it are then valid and
        // empty, and assigning to them does not try to free stray pointers.
        const INT Index = Elements->AddZeroed(Array->Inner->ElementSize);
        Filled++;
        // The data pointer is read after the addition, because growing the array may move it.
        // Elements that are neither structs nor strings stay zero, and the array's own block is
        // what gets tested.
        BYTE* Element = (BYTE*)Elements->GetData() + Index * Array->Inner->ElementSize;
        if (UStructProperty* Inner = Cast<UStructProperty>(Array->Inner))
          FillReleasedMembers(Inner->Struct, Element, Filled);
        else if (Array->Inner->IsA(UStrProperty::StaticClass()))
          *(FString*)Element = FString::Printf("Text %d", Filled++);
      } else if (UStructProperty* Inner = Cast<UStructProperty>(P)) {
        // A struct held directly has its members inside this object, so the recursion goes on at
        // the same place without a new block.
        FillReleasedMembers(Inner->Struct, At, Filled);
      }
    }
  }
}

// An object whose every string and array holds memory gives it all back when
// it is deleted: the live-block count returns to where it was before it was
// made. A first object of the class, made and deleted, takes the one-time
// costs (names, the object table's growth).
struct FReleasedMembersCase {
  // Also used as the suffix of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* Name;
  UClass* (*Class)();
};
class ReleasedMembersTest : public FEngineTest, public testing::WithParamInterface<FReleasedMembersCase> {};

TEST_P(ReleasedMembersTest, AnObjectWhoseMembersAllHoldValuesLeavesNoBlockBehind) {
  UClass* Class = GetParam().Class();
  // The cast is unchecked: the test relies on GMalloc being the tracking allocator.
  auto Live = [] { return static_cast<FMallocAnsiTracked*>(GMalloc)->GetLiveBlockCount(); };
  // Both objects get the same name, so making the second one adds nothing to the name table that
  // would count as a leftover block.
  const FName Name(*FString::Printf("%sProbe", Class->GetName()));
  // The first object is deleted at once, before the count is taken.
  delete Make(Class, *Name);
  const INT Before = Live();
  UObject* Object = Make(Class, *Name);
  INT Filled = 0;
  FillReleasedMembers(Class, (BYTE*)Object, Filled);
  // A loose lower limit: with Filled at 10, more than 5 blocks must have been added. Without it, a
  // fill that did nothing would let the last check pass.
  EXPECT_GT(Live(), Before + Filled / 2) << "the members hold memory of their own";
  delete Object;
  EXPECT_EQ(Live(), Before);
}

INSTANTIATE_TEST_SUITE_P(Classes, ReleasedMembersTest,
                         testing::Values(FReleasedMembersCase{"LevelInfo", &ALevelInfo::StaticClass},
                                         FReleasedMembersCase{"LevelSummary", &ULevelSummary::StaticClass},
                                         FReleasedMembersCase{"GameInfo", &AGameInfo::StaticClass},
                                         FReleasedMembersCase{"HUD", &AHUD::StaticClass}),
                         [](const testing::TestParamInfo<FReleasedMembersCase>& Info) { return Info.param.Name; });

// The HUD's console lines and the level info's preload entries are released
// with their owners, each line's text included.
TEST_F(ActorTest, TheHUDsConsoleLinesAndTheLevelInfosPreloadEntriesAreReleased) {
  AHUD* HUD = (AHUD*)Make(AHUD::StaticClass());
  UStructProperty* Lines = FindField<UStructProperty>(AHUD::StaticClass(), "ConsoleMessages");
  ASSERT_NE(Lines, nullptr);
  EXPECT_EQ(Lines->ArrayCount, AHUD::NumConsoleMessages);
  // The script property must lie exactly where the C++ array does, or the two sides would work on
  // different memory.
  EXPECT_EQ(Lines->Offset, (INT)((BYTE*)&HUD->ConsoleMessages - (BYTE*)HUD));
  ALevelInfo* Info = (ALevelInfo*)Make(ALevelInfo::StaticClass());
  UArrayProperty* Preload = FindField<UArrayProperty>(ALevelInfo::StaticClass(), "PreloadObjects");
  ASSERT_NE(Preload, nullptr);
  // The entries are structs with a string inside, so freeing the array's block alone would leave
  // the texts behind.
  ASSERT_TRUE(Preload->Inner->IsA(UStructProperty::StaticClass()));

  std::vector<const void*> Blocks;
  for (INT i = 0; i < AHUD::NumConsoleMessages; i++) {
    HUD->ConsoleMessages[i].ConsoleMessageString = FString::Printf("Line %d", i);
    // The address of the text is kept, because after the delete it is the one thing left to
    // recognise the block by.
    Blocks.push_back(*HUD->ConsoleMessages[i].ConsoleMessageString);
  }
  // The new entry starts zeroed, so its string is a valid empty one when the name is assigned.
  const INT Entry = Info->PreloadObjects.AddZeroed();
  Info->PreloadObjects(Entry).PreloadName = FString("Engine.Texture");
  Blocks.push_back(*Info->PreloadObjects(Entry).PreloadName);
  FFreeOrderMalloc Recorder(GMalloc);
  FMalloc* Saved = GMalloc;
  // The deletes run with the recorder in place. The order of the releases doesn't matter here,
  // only that each noted block is among them.
  GMalloc = &Recorder;
  delete HUD;
  delete Info;
  GMalloc = Saved;
  for (const void* Block : Blocks)
    EXPECT_NE(std::find(Recorder.Freed.begin(), Recorder.Freed.end(), Block), Recorder.Freed.end());
}

// A map's summary takes its title from the map package's localisation file;
// a map whose file has no title ends with an empty one.
TEST_F(ActorTest, ALevelSummaryTakesItsTitleFromTheMapsLocalisation) {
  // The file carries the map package's name, and the section is LevelInfo0, although the object
  // being loaded is called LevelSummary.
  Disc.SetFile("SummaryMap.int", "[LevelInfo0]\r\nTitle=Into the Town\r\n");
  Disc.SetFile("orbgame.ini", "");
  Disc.SetFile("User.ini", "");
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 1);
  GIsStarted = 1;
  // A local object does the cleaning up, because a failed ASSERT leaves the test at once and a
  // plain line at the end would then be skipped.
  struct FStopConfig {
    ~FStopConfig() {
      GIsStarted = 0;
      delete GConfig;
      GConfig = nullptr;
    }
  } StopConfig;
  for (const char* MapName : {"SummaryMap", "UntitledMap"}) {
    SCOPED_TRACE(MapName);
    UPackage* Map = UObject::CreatePackage(nullptr, MapName);
    ULevelSummary* Summary = (ULevelSummary*)UObject::StaticConstructObject(
        ULevelSummary::StaticClass(), Map, FName("LevelSummary"), RF_Standalone | RF_Public, nullptr, GError, nullptr);
    // Saved with the map, so a title that was merely read back from the package would show up as
    // this text.
    Summary->Title = FString("Stored title");
    const std::string File = std::string("../Maps/") + MapName + ".zulmap";
    ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, File.c_str())) << Warn.All();
    // Without the flag and with no reference the summary can be collected, so the load below must
    // read the file and not find the old object.
    Summary->ClearFlags(RF_Standalone);
    // Renaming frees the package name for the one about to be loaded. Collecting and resetting the
    // loaders then lets go of the old objects and their open files.
    Map->Rename(*FString::Printf("%sSaved", MapName));
    UObject::CollectGarbage(RF_Native);
    UObject::ResetLoaders(nullptr, 0, 1);
    // Messages from saving are dropped, so the check at the end covers loading alone.
    Warn.Lines.clear();
    ULevelSummary* Loaded = (ULevelSummary*)UObject::StaticLoadObject(
        ULevelSummary::StaticClass(), nullptr, *FString::Printf("%s.LevelSummary", MapName), File.c_str(),
        LOAD_None, nullptr);
    ASSERT_NE(Loaded, nullptr) << Warn.All();
    // UntitledMap has no localisation file, so its stored title is replaced by an empty one, and
    // this must happen without a warning.
    EXPECT_STREQ(*Loaded->Title, std::string(MapName) == "SummaryMap" ? "Into the Town" : "");
    EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  }
}

// Arrays of binding records copy deeply from the defaults: each object owns
// its records' strings, and destroying it gives them back.
TEST_F(ActorTest, APlayerControllersBindingsAreItsOwnCopiesOfTheDefaults) {
  APlayerController* Defaults = (APlayerController*)APlayerController::StaticClass()->GetDefaultObject();
  // Records are added zeroed, so the members that aren't set here are empty and copy cleanly.
  const INT Key = Defaults->KeyBindings2.AddZeroed();
  Defaults->KeyBindings2(Key).KeyCode = 7;
  Defaults->KeyBindings2(Key).ButtonToken = FString("Jump");
  const INT Action = Defaults->KeyCommands.AddZeroed();
  Defaults->KeyCommands(Action).Command = FString("Fire");
  // A place in a static array of strings, which is copied element by element and not through a
  // dynamic array.
  Defaults->PlayerControllerStringList2[3] = FString("Last");
  APlayerController* Controller = (APlayerController*)Make(APlayerController::StaticClass());
  ASSERT_EQ(Controller->KeyBindings2.Num(), 1);
  EXPECT_EQ(Controller->KeyBindings2(0).KeyCode, 7);
  EXPECT_EQ(Controller->KeyBindings2(0).ButtonToken, FString("Jump"));
  // Equal texts at different addresses: the copy goes down to the strings inside the records, not
  // just to the array's block.
  EXPECT_NE((const void*)*Controller->KeyBindings2(0).ButtonToken,
            (const void*)*Defaults->KeyBindings2(0).ButtonToken);
  ASSERT_EQ(Controller->KeyCommands.Num(), 1);
  EXPECT_EQ(Controller->KeyCommands(0).Command, FString("Fire"));
  EXPECT_EQ(Controller->PlayerControllerStringList2[3], FString("Last"));
  EXPECT_EQ(Controller->KeyDescriptions.Num(), 0);
  // The class defaults live on after this test, so what was added is taken out again. The
  // controller's copies are untouched by this and go with the controller.
  Defaults->KeyBindings2.Empty();
  Defaults->KeyCommands.Empty();
  Defaults->PlayerControllerStringList2[3] = FString();
  UObject::CollectGarbage(RF_Native);
}

TEST_F(ActorTest, DestroyTellsTheMessageManagerAndFreesTheRenderRecord) {
  ALevelInfo* Info = MakeLevelInfo();
  AzulMessageManager* Manager = (AzulMessageManager*)Make(AzulMessageManager::StaticClass());
  Info->MessageManager = Manager;
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  Actor->LevelInfo = Info;
  // The actor owns this record through a plain pointer and must delete it itself.
  Actor->ActorRenderData = new FDynamicActor(Actor);
  Manager->ManagedActors.AddItem(Actor);
  // Destroying has to take the actor off the manager's list, or the list would go on naming a dead
  // object. The pointer to the record is cleared too, so a later step can't free it a second time.
  Actor->ConditionalDestroy();
  EXPECT_EQ(Manager->ManagedActors.Num(), 0);
  EXPECT_EQ(Actor->ActorRenderData, nullptr);
}

TEST_F(ActorTest, HandleBulletImpactDeliversAnyNonZeroBoolAsTrue) {
  UTestImpactManager* Manager = (UTestImpactManager*)Make(UTestImpactManager::StaticClass());
  UTestImpactManager::Impacts = 0;
  // The flag is passed as 2 on purpose: true in C++, yet neither 1 nor the bit that script tests.
  Manager->eventHandleBulletImpact(nullptr, nullptr, nullptr, 2, 7, FVector(1, 2, 3), FRotator(4, 5, 6));
  ASSERT_EQ(UTestImpactManager::Impacts, 1) << "the engine class declares the event";
  // Any true value becomes the single top bit. Script tests a bool through its property's mask,
  // checked below, so passing on the plain 2 would read as false.
  EXPECT_EQ(UTestImpactManager::LastImpact.bFlag, 0x80000000u);
  EXPECT_EQ(UTestImpactManager::LastImpact.Kind, 7);
  EXPECT_EQ(UTestImpactManager::LastImpact.HitLocation, FVector(1, 2, 3));
  EXPECT_EQ(UTestImpactManager::LastImpact.HitRotation.Yaw, 5);
  UFunction* Function = Manager->FindFunction(ENGINE_HandleBulletImpact);
  ASSERT_NE(Function, nullptr);
  UBoolProperty* Flag = FindField<UBoolProperty>(Function, "bFlag");
  ASSERT_NE(Flag, nullptr);
  // The event's arguments travel as a C++ struct that script reads by property offset, so the two
  // layouts must agree.
  EXPECT_EQ(Flag->Offset, (INT)offsetof(UIImpactManager_eventHandleBulletImpact_Parms, bFlag));
  EXPECT_NE(UTestImpactManager::LastImpact.bFlag & Flag->BitMask, 0u);
  Manager->eventHandleBulletImpact(nullptr, nullptr, nullptr, 0, 0, FVector(0, 0, 0), FRotator(0, 0, 0));
  EXPECT_EQ(UTestImpactManager::LastImpact.bFlag, 0u);
}

// No script body sets a result here. The null and the 0 must therefore come from the parameter
// record being cleared before the call, and not from whatever was on the stack.
TEST_F(ActorTest, EventResultsStartClearedWhenScriptSetsNone) {
  ALevelInfo* Info = MakeLevelInfo();
  EXPECT_EQ(Info->eventGetPawnList(), nullptr);
  UzulMessage* Message = (UzulMessage*)Make(UzulMessage::StaticClass());
  EXPECT_EQ(Message->eventActorWasDeleted(Info), 0);
}

// A saved and reloaded map: objects of the given names in a level package.
class ActorLoadTest : public FEngineTest, public testing::WithParamInterface<INT> {};

TEST_P(ActorLoadTest, StaticMeshActor8TurnsOnlyOnChapter27) {
  const INT MapID = GetParam();
  UPackage* Map = UObject::CreatePackage(nullptr, "TurnMap");
  // The correction goes by the actor's name, so this one and its neighbour StaticMeshActor9 are
  // saved with the same rotation and serve as subject and control.
  AActor* Turned = (AActor*)UObject::StaticConstructObject(AActor::StaticClass(), Map, FName("StaticMeshActor8"),
                                                           RF_Standalone | RF_Public, nullptr, GError, nullptr);
  AActor* Kept = (AActor*)UObject::StaticConstructObject(AActor::StaticClass(), Map, FName("StaticMeshActor9"),
                                                         RF_Standalone | RF_Public, nullptr, GError, nullptr);
  Turned->Rotation = FRotator(0, 1000, 0);
  Kept->Rotation = FRotator(0, 1000, 0);
  ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, "../Maps/TurnMap.zulmap")) << Warn.All();
  Turned->ClearFlags(RF_Standalone);
  Kept->ClearFlags(RF_Standalone);
  // The old package gives up its name and its objects are collected, so the loads below make new
  // actors from the file.
  Map->Rename("TurnMapSaved");
  UObject::CollectGarbage(RF_Native);
  UObject::ResetLoaders(nullptr, 0, 1);

  // The map number must be set before loading, because the rotation is corrected as the actor is
  // loaded. It goes back to 0 before the first ASSERT, so a failure can't leave it set.
  GCurrentMapID = MapID;
  AActor* Loaded8 = (AActor*)UObject::StaticLoadObject(AActor::StaticClass(), nullptr, "TurnMap.StaticMeshActor8",
                                                       nullptr, LOAD_None, nullptr);
  AActor* Loaded9 = (AActor*)UObject::StaticLoadObject(AActor::StaticClass(), nullptr, "TurnMap.StaticMeshActor9",
                                                       nullptr, LOAD_None, nullptr);
  GCurrentMapID = 0;
  ASSERT_NE(Loaded8, nullptr) << Warn.All();
  ASSERT_NE(Loaded9, nullptr);
  // A full turn is 65536, so -16384 is a quarter turn backwards. The yaw is replaced, not added
  // to: 1000 does not become -15384.
  EXPECT_EQ(Loaded8->Rotation.Yaw, MapID == 27 ? -16384 : 1000);
  EXPECT_EQ(Loaded9->Rotation.Yaw, 1000);
}
INSTANTIATE_TEST_SUITE_P(Chapters, ActorLoadTest, testing::Values(27, 26, 0));

TEST_F(ActorTest, ASavedLevelCarriesNoSpeechManager) {
  UPackage* Map = UObject::CreatePackage(nullptr, "SpeechMap");
  ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass(), Map, FName("LevelInfo0"),
                                                                 RF_Standalone | RF_Public, nullptr, GError, nullptr);
  // This actor has no RF_Standalone. It is tied to the save through the Owner link below, which
  // would normally take a referenced object into the file.
  AActor* Speech = (AActor*)UObject::StaticConstructObject(AIAISpeechManager::StaticClass(), Map,
                                                           FName("Speech"), RF_Public, nullptr, GError, nullptr);
  Info->Owner = Speech;
  ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, "../Maps/SpeechMap.zulmap")) << Warn.All();
  const std::string Dump = DumpPackageFile("../Maps/SpeechMap.zulmap");
  // The exports follow their heading, one line each.
  const std::string Exports = Dump.substr(Dump.find("Exports ("));
  EXPECT_EQ(Exports.find("IAISpeechManager"), std::string::npos) << Dump;
  // Makes sure that the level info was saved, so an empty export list can't pass as success.
  EXPECT_NE(Exports.find("SpeechMap.LevelInfo0"), std::string::npos) << Dump;
}

// Transforms and the matrix pools.

void ExpectMatrixNear(const FMatrix& A, const FMatrix& B) {
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      EXPECT_NEAR(A.M[i][j], B.M[i][j], 1e-3f) << i << "," << j;
}

// Sets every value that the transforms are tested with, so the expected numbers don't depend on
// class defaults. The draw scale of 2 makes a forgotten scaling visible.
AActor* PlacedActor(FEngineTest& Test, FVector Location, INT Yaw) {
  AActor* Actor = (AActor*)Test.Make(AActor::StaticClass());
  Actor->Location = Location;
  Actor->Rotation = FRotator(0, Yaw, 0);
  Actor->DrawScale = 2.f;
  Actor->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Actor->PivotOffset = FVector(0.f, 0.f, 0.f);
  return Actor;
}

TEST_F(ActorTest, LocalToWorldMapsAPointThroughPivotScaleRotationAndLocation) {
  // 16384 is a quarter of the full turn of 65536.
  AActor* Actor = PlacedActor(*this, FVector(10, 20, 30), 16384);
  Actor->PivotOffset = FVector(1, 0, 0);
  const FMatrix L2W = Actor->LocalToWorld();
  // (2,0,0) - pivot = (1,0,0), scaled (2,0,0), turned a quarter to (0,2,0).
  const FVector P = L2W.TransformFVector(FVector(2, 0, 0));
  EXPECT_NEAR(P.X, 10.f, 1e-3f);
  // The turned point (0,2,0) plus the location (10,20,30) gives (10,22,30). Scaling before taking
  // off the pivot would give 4 - 1 = 3 and end at Y = 23.
  EXPECT_NEAR(P.Y, 22.f, 1e-3f);
  EXPECT_NEAR(P.Z, 30.f, 1e-3f);
  const FVector Back = Actor->WorldToLocal().TransformFVector(P);
  EXPECT_NEAR(Back.X, 2.f, 1e-3f);
  EXPECT_NEAR(Back.Y, 0.f, 1e-3f);
  EXPECT_NEAR(Back.Z, 0.f, 1e-3f);
}

TEST_F(ActorTest, TheHundredAndFirstRequestTakesTheFirstActorsSlot) {
  std::vector<AActor*> Actors;
  // One actor more than there are slots, so the last request has to take a slot from another
  // actor.
  for (INT i = 0; i < MatrixPool::NumSlots + 1; i++)
    Actors.push_back(PlacedActor(*this, FVector((FLOAT)i, 0, 0), 0));
  // Kept by value, because the slot it comes from is about to be overwritten.
  const FMatrix First = Actors[0]->LocalToWorld();
  FMatrix* FirstSlot = Actors[0]->CachedLocalToWorld;
  for (INT i = 1; i <= MatrixPool::NumSlots; i++)
    Actors[i]->LocalToWorld();
  EXPECT_EQ(Actors[MatrixPool::NumSlots]->CachedLocalToWorld, FirstSlot);
  // The actor that loses its slot must lose both its pointer and its valid flag. Otherwise it
  // would go on using the matrix that now belongs to the last actor.
  EXPECT_EQ(Actors[0]->CachedLocalToWorld, nullptr);
  EXPECT_EQ(Actors[0]->RuntimeFlags & AActor::bLocalToWorldValid, 0u);
  // The first actor's next request rebuilds its own matrix in a new slot.
  const FMatrix Again = Actors[0]->LocalToWorld();
  ExpectMatrixNear(Again, First);
  EXPECT_NE(Actors[0]->CachedLocalToWorld, nullptr);
  // Slots are handed out in turn, so after the first slot comes the second, which belonged to
  // actor 1.
  EXPECT_EQ(Actors[1]->CachedLocalToWorld, nullptr) << "the second actor lost its slot to the first";
}

TEST_F(ActorTest, ADestroyedActorLeavesNoSlotNamingIt) {
  AActor* Actor = PlacedActor(*this, FVector(1, 2, 3), 0);
  Actor->LocalToWorld();
  Actor->WorldToLocal();
  Actor->ConditionalDestroy();
  // Both pools are searched in full. A slot that still named the actor would reach into freed
  // memory when it was next taken over.
  for (INT i = 0; i < MatrixPool::NumSlots; i++) {
    EXPECT_NE(MatrixPool::LocalToWorldPool().SlotOwner(i), Actor);
    EXPECT_NE(MatrixPool::WorldToLocalPool().SlotOwner(i), Actor);
  }
}

TEST_F(ActorTest, TheHardRelMatrixIsFreedWithItsActor) {
  auto Live = [] { return static_cast<FMallocAnsiTracked*>(GMalloc)->GetLiveBlockCount(); };
  // The same life twice, with and without the matrix: only the matrix differs.
  INT Delta[2];
  for (INT WithMatrix = 0; WithMatrix < 2; WithMatrix++) {
    AActor* Actor = (AActor*)Make(AActor::StaticClass());
    if (WithMatrix) {
      EXPECT_NE(Actor->GetHardRelMatrix(), nullptr);
    }
    // Counted after the matrix is made, so Delta holds just the blocks that the delete gives back.
    // With the matrix that must be exactly one more.
    const INT Before = Live();
    delete Actor;
    Delta[WithMatrix] = Before - Live();
  }
  EXPECT_EQ(Delta[1], Delta[0] + 1);
}

// Small queries.

TEST_F(ActorTest, TimedFlagsExpireOnlyWithADurationAboveTheThreshold) {
  ALevelInfo* Info = MakeLevelInfo();
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  Actor->LevelInfo = Info;
  Info->ElapsedTime = 5.f;
  struct FCase {
    FLOAT Duration;
    UBOOL bStillTrue;
  } Cases[] = {{0.f, 1}, {0.00001f, 1}, {1.f, 0}};
  for (const FCase& C : Cases) {
    FFlag Flag{};
    // The clock is set back, because the case before left it at 10.
    Info->ElapsedTime = 5.f;
    Actor->SetFlagValue(Flag, 1);
    EXPECT_EQ(Flag.bJustSet, 1);
    EXPECT_EQ(Flag.SetTime, 5.f);
    Flag.Duration = C.Duration;
    Info->ElapsedTime = 10.f;
    // IsTrue does more than read: on finding the time run out it clears the flag and notes when,
    // so the checks below depend on this call.
    EXPECT_EQ(Actor->IsTrue(Flag), C.bStillTrue) << C.Duration;
    if (!C.bStillTrue) {
      EXPECT_EQ(Flag.bJustCleared, 1);
      EXPECT_EQ(Flag.ClearTime, 10.f);
    }
  }
}

TEST_F(ActorTest, OwnerBaseAndJointChains) {
  AActor* A = (AActor*)Make(AActor::StaticClass());
  AActor* B = (AActor*)Make(AActor::StaticClass());
  // Both walks begin with the actor itself, so it counts as owned by and based on itself even with
  // no owner or base.
  EXPECT_TRUE(A->IsOwnedBy(A));
  EXPECT_TRUE(A->IsBasedOn(A));
  // Two new actors of one class start with the same joint group, yet they are not joined. Equal
  // groups count only once a group is set.
  EXPECT_FALSE(A->IsJoinedTo(B));
  A->RigidJointGroup = B->RigidJointGroup = 7;
  EXPECT_TRUE(A->IsJoinedTo(B));

  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  APawn* Pawn = (APawn*)Make(APawn::StaticClass());
  AWeapon* Weapon = (AWeapon*)Make(AWeapon::StaticClass());
  // Asked before the weapon has an owner, so it answers with itself. Once the pawn owns it, the
  // same call gives the pawn.
  EXPECT_EQ(Weapon->GetProjectorBase(), Weapon);
  Pawn->Owner = PC;
  Weapon->Owner = Pawn;
  // The walk goes from the weapon to the pawn to the controller; an actor without such an owner
  // gives null.
  EXPECT_EQ(Weapon->GetTopPlayerController(), PC);
  EXPECT_EQ(PC->GetTopPlayerController(), PC);
  EXPECT_EQ(Weapon->GetProjectorBase(), Pawn);
  EXPECT_EQ(A->GetTopPlayerController(), nullptr);
}

TEST_F(ActorTest, SimpleOperationsAnswerAsTheEngineClassDoes) {
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  Actor->LightRadius = 0.f;
  // The radius grows as 25 * (LightRadius + 1): 0 gives 25 and 3 gives 100, so even a light of
  // radius 0 reaches some way.
  EXPECT_FLOAT_EQ(Actor->WorldLightRadius(), 25.f);
  Actor->LightRadius = 3.f;
  EXPECT_FLOAT_EQ(Actor->WorldLightRadius(), 100.f);
  // The actor has no skins, so index 0 is already past the end. Both it and a negative index give
  // null instead of reading outside the array.
  EXPECT_EQ(Actor->GetSkin(0), nullptr);
  EXPECT_EQ(Actor->GetSkin(-1), nullptr);
  EXPECT_FLOAT_EQ(((AWeaponFire*)Make(AWeaponFire::StaticClass()))->MaxRange(), 5000.f);
  EXPECT_TRUE(((APawn*)Make(APawn::StaticClass()))->IsAPawn());
  EXPECT_EQ(Actor->GetSortName(), FName("Actor"));
  Actor->SoundVolume = 255;
  // At the highest sound volume, 255, the given 0.5 comes back as 0.5; with the flag set below the
  // result is 1.
  EXPECT_FLOAT_EQ(Actor->GetAmbientVolume(0.5f), 0.5f);
  Actor->ActorFlags2 |= AActor::bFullAmbientVolume;
  EXPECT_FLOAT_EQ(Actor->GetAmbientVolume(0.5f), 1.f);
}

TEST_F(ActorTest, ABrushWithoutPivotTransformsAsAnActorAndBack) {
  ABrush* Brush = (ABrush*)Make(ABrush::StaticClass());
  Brush->Location = FVector(5, 6, 7);
  Brush->Rotation = FRotator(1000, 2000, 3000);
  Brush->PivotOffset = FVector(0, 0, 0);
  const FCoords BrushWorld = Brush->ToWorld();
  // The qualified name bypasses the brush's own version, so the two ways of building the transform
  // can be compared on one object.
  const FCoords ActorWorld = Brush->AActor::ToWorld();
  EXPECT_NEAR(BrushWorld.Origin.X, ActorWorld.Origin.X, 1e-4f);
  EXPECT_NEAR(BrushWorld.XAxis.Y, ActorWorld.XAxis.Y, 1e-4f);
  // With a pivot the two versions need not agree, so from here on only the round trip is checked:
  // to world and back must give the starting point.
  Brush->PivotOffset = FVector(3, -2, 1);
  const FVector P(11, -4, 2);
  const FVector Back = P.TransformPointBy(Brush->ToWorld()).TransformPointBy(Brush->ToLocal());
  EXPECT_NEAR(Back.X, P.X, 1e-3f);
  EXPECT_NEAR(Back.Y, P.Y, 1e-3f);
  EXPECT_NEAR(Back.Z, P.Z, 1e-3f);
}

TEST(SpriteVertexStream, FourVerticesOfPositionColourAndTextureCoordinates) {
  FSpriteVertexStream Stream;
  // Four vertices of 24 bytes: 12 for the position, 4 for the colour and 8 for the texture
  // coordinates.
  EXPECT_EQ(Stream.GetSize(), 96);
  EXPECT_EQ(Stream.GetStride(), 24);
  FVertexComponent Components[8];
  // Three of the eight places are filled, in the order in which the data lies in a vertex.
  ASSERT_EQ(Stream.GetComponents(Components), 3);
  EXPECT_EQ(Components[0].Type, CT_Float3);
  EXPECT_EQ(Components[1].Type, CT_Color);
  EXPECT_EQ(Components[2].Function, FVF_TexCoord0);
  // The stream hands out its own array and not a copy, so the pointer is good only as long as the
  // stream lives.
  EXPECT_EQ(Stream.GetStaticData(), (void*)Stream.Vertices);
  TVertexStream<FColor> Colors(CT_Color, FVF_Diffuse);
  EXPECT_EQ(Colors.GetStride(), 4);
}

}  // namespace
