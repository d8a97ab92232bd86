// Garbage collection: marking from the root set and native objects, deletion of
// unreachable objects and names, elimination of references (also inside
// bytecode), NOGC, and the exit purge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/GarbageCollect.h"
#include "Core/Object/Package.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Core/Script/ScriptTokens.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageProperties.h"

class UTestGCHolder;
// Every holder a reference collector walked, in order.
static std::vector<UTestGCHolder*> GCollectorWalk;

// Holds object references and a name in native members, which it passes to
// reference collectors in its Serialize; counts how often a collector walked it.
class UTestGCHolder : public UObject {
  DECLARE_CLASS(UTestGCHolder, UObject, 0, "TestPkg")

public:
  UObject* Refs[3];
  FName NameRef;
  INT CollectorVisits;

  UTestGCHolder() {}
  void Serialize(FArchive& Ar) override {
    UObject::Serialize(Ar);
    if (!Ar.IsLoading() && !Ar.IsSaving()) {
      CollectorVisits++;
      GCollectorWalk.push_back(this);
      for (UObject*& Ref : Refs)
        Ar << Ref;
      Ar << NameRef;
    }
  }
  void Destroy() override;
};
IMPLEMENT_CLASS(UTestGCHolder)

// Passes numbers before its reference to reference collectors: the first
// Loose of them one by one, then all of them as an array.
class UTestPassedNumbers : public UObject {
  DECLARE_CLASS(UTestPassedNumbers, UObject, 0, "TestPkg")

public:
  TArray<INT> Numbers;
  INT Loose;
  UObject* Ref;

  UTestPassedNumbers() {}
  void Serialize(FArchive& Ar) override {
    UObject::Serialize(Ar);
    if (!Ar.IsLoading() && !Ar.IsSaving()) {
      for (INT i = 0; i < Loose; i++)
        Ar << Numbers(i);
      Ar << Numbers;
      Ar << Ref;
    }
  }
  void Destroy() override {
    Numbers.Empty();
    UObject::Destroy();
  }
};
IMPLEMENT_CLASS(UTestPassedNumbers)

namespace {

// What each holder's Destroy saw of its first reference.
struct FDestroySeen {
  UObject* Holder;
  UBOOL RefWasValid;
  UBOOL GarbageCollecting;
};
std::vector<FDestroySeen> GDestroySeen;
// Runs inside every holder's Destroy while set.
std::function<void(UTestGCHolder*)> GHolderDestroyHook;

}  // namespace

void UTestGCHolder::Destroy() {
  GDestroySeen.push_back({this, Refs[0] ? Refs[0]->IsValid() : 0, GIsGarbageCollecting});
  if (GHolderDestroyHook)
    GHolderDestroyHook(this);
  UObject::Destroy();
}

namespace {

UTestGCHolder* MakeHolder(const char* Name, UObject* A = nullptr, UObject* B = nullptr, DWORD Flags = 0) {
  UTestGCHolder* H = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), UObject::CreatePackage(nullptr, "GcPkg"),
                                                    Name, Flags);
  H->Refs[0] = A;
  H->Refs[1] = B;
  return H;
}

// An object as the table knows it: gone once its slot no longer holds it.
struct FWatch {
  UObject* Object;
  INT Index;
  explicit FWatch(UObject* InObject) : Object(InObject), Index(InObject->GetIndex()) {}
  bool Alive() const { return UObject::GetIndexedObject(Index) == Object; }
};

// The objects of a name's hash chain, head first.
struct FHashChain : UObject {
  static std::vector<UObject*> Of(FName Name) {
    UObject* UObject::*Next = &FHashChain::ObjectHashNext;
    std::vector<UObject*> Chain;
    for (UObject* It = GObjHash[Name.GetIndex() & (OBJECT_HASH_COUNT - 1)]; It; It = It->*Next)
      Chain.push_back(It);
    return Chain;
  }
};

std::vector<UObject*> Without(std::vector<UObject*> Objects, const std::vector<UObject*>& Gone) {
  std::vector<UObject*> Left;
  for (UObject* Object : Objects)
    if (std::find(Gone.begin(), Gone.end(), Object) == Gone.end())
      Left.push_back(Object);
  return Left;
}

TEST(GarbageCollect, UnreachableChainIsDeleted) {
  UTestObject::StaticClass();
  UTestGCHolder* C = MakeHolder("GcChainC");
  UTestGCHolder* B = MakeHolder("GcChainB", C);
  UTestGCHolder* A = MakeHolder("GcChainA", B);
  const FWatch WA(A), WB(B), WC(C);
  UObject* Package = A->GetOuter();
  const FWatch WPackage(Package);
  const INT Available = GObjAvailable.Num();

  UObject::CollectGarbage(RF_Native);
  EXPECT_FALSE(WA.Alive());
  EXPECT_FALSE(WB.Alive());
  EXPECT_FALSE(WC.Alive());
  // Nothing else refers to their package either.
  EXPECT_FALSE(WPackage.Alive());
  EXPECT_EQ(GObjAvailable.Num(), Available + 4);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "GcChainA"), nullptr);
  // The core survives: native classes, their properties and packages.
  EXPECT_NE(UObject::StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, "TestObject"), nullptr);
  EXPECT_NE(UObject::StaticFindObject(UPackage::StaticClass(), nullptr, "Core"), nullptr);
  EXPECT_NE(UObject::StaticFindObject(nullptr, UTestObject::StaticClass(), "IntValue"), nullptr);
  EXPECT_NE(UObject::GetTransientPackage(), nullptr);
  EXPECT_TRUE(UObject::GetTransientPackage()->IsValid());
}

TEST(GarbageCollect, RootSetKeepsWhatItReachesUntilRemoved) {
  UTestGCHolder* C = MakeHolder("GcRootC");
  UTestGCHolder* B = MakeHolder("GcRootB", nullptr, C);
  UTestGCHolder* R = MakeHolder("GcRoot", B);
  UTestGCHolder* Loose = MakeHolder("GcLoose", C);
  R->AddToRoot();
  const FWatch WR(R), WB(B), WC(C), WLoose(Loose);

  UObject::CollectGarbage(RF_Native);
  EXPECT_TRUE(WR.Alive());
  EXPECT_TRUE(WB.Alive());
  EXPECT_TRUE(WC.Alive());
  EXPECT_FALSE(WLoose.Alive());
  // Survivors stay collection candidates and are reachable.
  for (UObject* O : {(UObject*)R, (UObject*)B, (UObject*)C}) {
    EXPECT_TRUE(O->GetFlags() & RF_TagGarbage) << O->GetName();
    EXPECT_FALSE(O->GetFlags() & RF_Unreachable) << O->GetName();
  }

  R->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_FALSE(WR.Alive());
  EXPECT_FALSE(WB.Alive());
  EXPECT_FALSE(WC.Alive());
}

TEST(GarbageCollect, NativeObjectsAreRootsAndNeverDeleted) {
  UTestGCHolder* Reached = MakeHolder("GcNativeReached");
  UTestGCHolder* Native = MakeHolder("GcNative", Reached, nullptr, RF_Native);
  const FWatch WNative(Native), WReached(Reached);

  UObject::CollectGarbage(RF_Native);
  EXPECT_TRUE(WNative.Alive());
  EXPECT_TRUE(WReached.Alive());

  // Left unreachable, a native object is neither destroyed nor deleted by a
  // purge outside the exit.
  Native->SetFlags(RF_Unreachable | RF_TagGarbage);
  UObject::PurgeGarbage();
  EXPECT_TRUE(WNative.Alive());
  EXPECT_FALSE(Native->GetFlags() & RF_Destroyed);
}

TEST(GarbageCollect, ExitPurgeDestroysNativesButDeletesOnlyTheRest) {
  UTestGCHolder* Native = MakeHolder("GcExitNative", nullptr, nullptr, RF_Native);
  UTestGCHolder* Plain = MakeHolder("GcExitPlain");
  const FWatch WNative(Native), WPlain(Plain);
  Native->SetFlags(RF_Unreachable | RF_TagGarbage);
  Plain->SetFlags(RF_Unreachable | RF_TagGarbage);
  GExitPurge = 1;
  UObject::PurgeGarbage();
  GExitPurge = 0;
  EXPECT_TRUE(WNative.Alive());
  EXPECT_TRUE(Native->GetFlags() & RF_Destroyed);
  EXPECT_FALSE(WPlain.Alive());
}

TEST(GarbageCollect, ReferencesToEliminatedObjectsAreNulled) {
  UTestGCHolder* Doomed = MakeHolder("GcDoomed");
  UTestGCHolder* KeptDoomed = MakeHolder("GcKeptDoomed", nullptr, nullptr, RF_Native);
  UTestGCHolder* Root = MakeHolder("GcElimRoot", Doomed, KeptDoomed);
  Root->Refs[2] = Doomed;
  Root->AddToRoot();
  Doomed->AddToRoot();
  Doomed->SetFlags(RF_EliminateObject);
  KeptDoomed->SetFlags(RF_EliminateObject);
  const FWatch WDoomed(Doomed), WKept(KeptDoomed);

  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(Root->Refs[0], nullptr);
  EXPECT_EQ(Root->Refs[1], nullptr);
  EXPECT_EQ(Root->Refs[2], nullptr);
  // Its root entry was nulled too, so nothing reached it.
  EXPECT_FALSE(WDoomed.Alive());
  EXPECT_NE(GObjRoot.FindItemIndex(nullptr), INDEX_NONE);
  EXPECT_EQ(GObjRoot.FindItemIndex(Doomed), INDEX_NONE);
  // A native one survives as a root, but references to it are gone all the same.
  EXPECT_TRUE(WKept.Alive());
}

TEST(GarbageCollect, NoGCMarksButDeletesNothing) {
  UTestGCHolder* Loose = MakeHolder("GcNoGCLoose");
  UTestGCHolder* Rooted = MakeHolder("GcNoGCRooted");
  Rooted->AddToRoot();
  const FWatch WLoose(Loose);
  const FName LooseName = Loose->GetFName();

  GNoGC = 1;
  UObject::CollectGarbage(RF_Native);
  EXPECT_TRUE(WLoose.Alive());
  EXPECT_TRUE(Loose->GetFlags() & RF_Unreachable);
  EXPECT_FALSE(Loose->GetFlags() & RF_Destroyed);
  EXPECT_FALSE(Rooted->GetFlags() & RF_Unreachable);
  EXPECT_TRUE(FName::IsValid(LooseName.GetIndex()));

  GNoGC = 0;
  UObject::CollectGarbage(RF_Native);
  EXPECT_FALSE(WLoose.Alive());
}

TEST(GarbageCollect, ExitPurgeRunsUnderNoGC) {
  GDestroySeen.clear();
  UTestGCHolder* Loose = MakeHolder("GcNoGCExitLoose");
  UTestGCHolder* Rooted = MakeHolder("GcNoGCExitRooted");
  Rooted->AddToRoot();
  // A holder in the loader list stands for a loader: the exit purges it,
  // rooted or not.
  UTestGCHolder* Loader = MakeHolder("GcNoGCExitLoader");
  Loader->AddToRoot();
  GObjLoaders.AddItem(Loader);
  const FWatch WLoose(Loose), WLoader(Loader);

  GNoGC = 1;
  UObject::CollectGarbage(RF_Native);
  ASSERT_TRUE(WLoose.Alive());
  ASSERT_TRUE(WLoader.Alive());
  ASSERT_TRUE(GDestroySeen.empty());

  UObject::StaticExit();
  GNoGC = 0;
  std::vector<UObject*> Destroyed;
  for (const FDestroySeen& Seen : GDestroySeen)
    Destroyed.push_back(Seen.Holder);
  EXPECT_EQ(Destroyed, (std::vector<UObject*>{Loose, Loader}));
  EXPECT_FALSE(UObject::GetInitialized());
}

TEST(GarbageCollect, UnusedNamesArePurgedUsedAndNativeNamesKept) {
  const FName Unused("GcUnusedName");
  const FName Native("GcNativeName", NameFindOrAddNative);
  UTestGCHolder* Kept = MakeHolder("GcNamedKept");
  Kept->NameRef = FName("GcNameHeld");
  Kept->AddToRoot();
  UTestGCHolder* Dead = MakeHolder("GcNamedDead");
  Dead->NameRef = FName("GcNameOfDead");
  const INT UnusedIndex = Unused.GetIndex(), NativeIndex = Native.GetIndex();
  const INT HeldIndex = Kept->NameRef.GetIndex(), DeadObjectName = Dead->GetFName().GetIndex();
  const INT DeadHeld = Dead->NameRef.GetIndex(), KeptName = Kept->GetFName().GetIndex();

  UObject::CollectGarbage(RF_Native);
  EXPECT_FALSE(FName::IsValid(UnusedIndex));
  EXPECT_FALSE(FName::IsValid(DeadObjectName));
  EXPECT_FALSE(FName::IsValid(DeadHeld));
  EXPECT_TRUE(FName::IsValid(NativeIndex));
  EXPECT_TRUE(FName::IsValid(HeldIndex));
  EXPECT_TRUE(FName::IsValid(KeptName));
  EXPECT_STREQ(*Kept->NameRef, "GcNameHeld");
  // Built-in names are native.
  EXPECT_TRUE(FName::IsValid(NAME_Begin));
}

TEST(GarbageCollect, HashChainsKeepTheirSurvivorsInTheirOrder) {
  // Objects of one name in many packages share a chain; dead and living ones
  // alternate along it, with runs of each.
  std::vector<UTestGCHolder*> Holders;
  std::vector<UObject*> Dead;
  for (INT i = 0; i < 24; i++) {
    UObject* Package = UObject::CreatePackage(nullptr, *FString::Printf("GcChainPkg%i", i));
    Package->AddToRoot();
    UTestGCHolder* H = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), Package, "GcSharedName");
    Holders.push_back(H);
    if (i % 5 == 1 || i % 5 == 2 || i == 23)
      Dead.push_back(H);
    else
      H->AddToRoot();
  }
  const FName Name("GcSharedName");
  const std::vector<UObject*> Before = FHashChain::Of(Name);
  ASSERT_GE(Before.size(), Holders.size());
  std::vector<FWatch> Watches;
  for (UTestGCHolder* H : Holders)
    Watches.emplace_back(H);

  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(FHashChain::Of(Name), Without(Before, Dead));
  for (size_t i = 0; i < Holders.size(); i++) {
    const bool IsDead = std::find(Dead.begin(), Dead.end(), Holders[i]) != Dead.end();
    EXPECT_EQ(Watches[i].Alive(), !IsDead) << i;
    UObject* Package = UObject::StaticFindObject(UPackage::StaticClass(), nullptr, *FString::Printf("GcChainPkg%i", (INT)i));
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(UObject::StaticFindObject(UTestGCHolder::StaticClass(), Package, "GcSharedName"),
              IsDead ? nullptr : Holders[i]);
  }
  for (size_t i = 0; i < Holders.size(); i++) {
    UObject::StaticFindObject(UPackage::StaticClass(), nullptr, *FString::Printf("GcChainPkg%i", (INT)i))->RemoveFromRoot();
    if (Watches[i].Alive())
      Holders[i]->RemoveFromRoot();
  }
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(UObject::StaticFindObject(UTestGCHolder::StaticClass(), ANY_PACKAGE, "GcSharedName"), nullptr);
}

TEST(GarbageCollect, DestructionStillFindsOtherGarbageByName) {
  UTestGCHolder* A = MakeHolder("GcFindsA");
  UTestGCHolder* B = MakeHolder("GcFindsB");
  ASSERT_LT(A->GetIndex(), B->GetIndex());
  std::vector<UObject*> Found;
  GHolderDestroyHook = [&](UTestGCHolder* Holder) {
    Found.push_back(UObject::StaticFindObject(nullptr, ANY_PACKAGE, Holder == A ? "GcFindsB" : "GcFindsA"));
  };
  UObject::CollectGarbage(RF_Native);
  GHolderDestroyHook = nullptr;
  EXPECT_EQ(Found, (std::vector<UObject*>{B, A}));
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "GcFindsA"), nullptr);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "GcFindsB"), nullptr);
}

TEST(GarbageCollect, GarbageReachableAgainAfterDestructionStaysInItsChain) {
  // A's destruction makes B reachable again before the deletions: B is not
  // deleted, and stays where it was in its name's chain.
  UObject* Package = UObject::CreatePackage(nullptr, "GcAgainPkg");
  Package->AddToRoot();
  UTestGCHolder* Older = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), Package, "GcAgain");
  Older->AddToRoot();
  UTestGCHolder* B = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), UObject::CreatePackage(nullptr, "GcAgainPkgB"), "GcAgain");
  UTestGCHolder* Newer = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), UObject::CreatePackage(nullptr, "GcAgainPkgN"), "GcAgain");
  Newer->AddToRoot();
  Newer->GetOuter()->AddToRoot();
  UTestGCHolder* A = MakeHolder("GcAgainA");
  const FName Name("GcAgain");
  const std::vector<UObject*> Before = FHashChain::Of(Name);
  const FWatch WB(B), WA(A);
  GHolderDestroyHook = [&](UTestGCHolder* Holder) {
    if (Holder == A)
      B->ClearFlags(RF_Unreachable);
  };
  UObject::CollectGarbage(RF_Native);
  GHolderDestroyHook = nullptr;
  EXPECT_FALSE(WA.Alive());
  ASSERT_TRUE(WB.Alive());
  EXPECT_EQ(FHashChain::Of(Name), Before);
  EXPECT_EQ(UObject::StaticFindObject(nullptr, B->GetOuter(), "GcAgain"), B);

  for (UObject* O : {(UObject*)Older, (UObject*)Newer, Package, Newer->GetOuter()})
    O->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_FALSE(WB.Alive());
  EXPECT_EQ(UObject::StaticFindObject(nullptr, ANY_PACKAGE, "GcAgain"), nullptr);
}

TEST(GarbageCollect, NamesOfEveryBankArePurgedOrKeptByUse) {
  // Enough names to fill several banks of the name table; every third one is
  // held by a rooted object, the rest are unused.
  std::vector<UTestGCHolder*> Holders;
  std::vector<INT> Held, Unused;
  for (INT i = 0; i < 2600; i++) {
    const FName Name(*FString::Printf("GcBankName%i", i));
    if (i % 3 == 0) {
      UTestGCHolder* H = MakeHolder(*FString::Printf("GcBankHolder%i", i));
      H->NameRef = Name;
      H->AddToRoot();
      Holders.push_back(H);
      Held.push_back(Name.GetIndex());
    } else {
      Unused.push_back(Name.GetIndex());
    }
  }
  UObject::CollectGarbage(RF_Native);
  for (const INT Index : Held)
    EXPECT_TRUE(FName::IsValid(Index)) << Index;
  for (const INT Index : Unused)
    EXPECT_FALSE(FName::IsValid(Index)) << Index;
  for (UTestGCHolder* H : Holders)
    H->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  for (const INT Index : Held)
    EXPECT_FALSE(FName::IsValid(Index)) << Index;
}

TEST(GarbageCollect, RootArrayThenFlaggedObjectsInTableOrderAreWalkedFirst) {
  UTestGCHolder* NativeLow = MakeHolder("GcFirstNativeLow", nullptr, nullptr, RF_Native);
  UTestGCHolder* RootLow = MakeHolder("GcFirstRootLow");
  UTestGCHolder* NativeRooted = MakeHolder("GcFirstNativeRooted", nullptr, nullptr, RF_Native);
  UTestGCHolder* NativeHigh = MakeHolder("GcFirstNativeHigh", nullptr, nullptr, RF_Native);
  UTestGCHolder* RootHigh = MakeHolder("GcFirstRootHigh");
  UTestGCHolder* Reached = MakeHolder("GcFirstReached");
  RootLow->Refs[0] = Reached;
  RootHigh->AddToRoot();
  NativeRooted->AddToRoot();
  RootLow->AddToRoot();
  // Slots are taken from the free list: the names tell nothing of the order.
  if (NativeLow->GetIndex() > NativeHigh->GetIndex())
    std::swap(NativeLow, NativeHigh);
  GCollectorWalk.clear();
  UObject::CollectGarbage(RF_Native);
  std::vector<UTestGCHolder*> Walk;
  for (UTestGCHolder* H : GCollectorWalk)
    if (H == NativeLow || H == RootLow || H == NativeRooted || H == NativeHigh || H == RootHigh || H == Reached)
      Walk.push_back(H);
  // The root array in its order, then the native objects in table order (one
  // already reached is not walked again), then what they reach.
  EXPECT_EQ(Walk, (std::vector<UTestGCHolder*>{RootHigh, NativeRooted, RootLow, NativeLow, NativeHigh, Reached}));
  for (UObject* O : {(UObject*)RootHigh, (UObject*)NativeRooted, (UObject*)RootLow})
    O->RemoveFromRoot();
  for (UObject* O : {(UObject*)NativeLow, (UObject*)NativeRooted, (UObject*)NativeHigh})
    O->ClearFlags(RF_Native);
  UObject::CollectGarbage(RF_Native);
}

// Keep flags that marking leaves alone (the flag walk notes the roots) and
// keep flags that marking clears (the root set is walked instead): either way
// the flagged holder and what it reaches survive and the loose one does not,
// unless the keep flags hold every object.
TEST(GarbageCollect, KeepFlagsKeepTheFlaggedObjectsWhicheverWayTheRootsAreFound) {
  struct FCase {
    DWORD KeepFlags, HolderFlags;
    bool LooseKept;
  } Cases[] = {
      {RF_Native | RF_Marked, RF_Marked, false},
      {RF_Native | RF_DebugSerialize, RF_DebugSerialize, false},
      {RF_Native | RF_Unreachable, 0, true},
  };
  for (const FCase& Case : Cases) {
    UTestGCHolder* Reached = MakeHolder("GcKeepReached");
    UTestGCHolder* Flagged = MakeHolder("GcKeepFlagged", Reached);
    UTestGCHolder* Loose = MakeHolder("GcKeepLoose", Reached);
    Flagged->SetFlags(Case.HolderFlags);
    ASSERT_FALSE(Loose->GetFlags() & Case.KeepFlags);
    const FWatch WReached(Reached), WFlagged(Flagged), WLoose(Loose);
    UObject::CollectGarbage(Case.KeepFlags);
    EXPECT_TRUE(WFlagged.Alive()) << Case.KeepFlags;
    EXPECT_TRUE(WReached.Alive()) << Case.KeepFlags;
    EXPECT_EQ(WLoose.Alive(), Case.LooseKept) << Case.KeepFlags;
    Flagged->ClearFlags(Case.HolderFlags);
    UObject::CollectGarbage(RF_Native);
    EXPECT_FALSE(WFlagged.Alive()) << Case.KeepFlags;
    EXPECT_FALSE(WReached.Alive()) << Case.KeepFlags;
    EXPECT_FALSE(WLoose.Alive()) << Case.KeepFlags;
  }
}

TEST(GarbageCollect, ObjectReachedTwiceIsWalkedOnce) {
  UTestGCHolder* Shared = MakeHolder("GcShared");
  UTestGCHolder* A = MakeHolder("GcShareA", Shared, Shared);
  UTestGCHolder* B = MakeHolder("GcShareB", Shared);
  A->AddToRoot();
  B->AddToRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(Shared->CollectorVisits, 1);
  EXPECT_EQ(A->CollectorVisits, 1);
}

// Roots Root and collects: the holders of Expected (Root among them) are walked
// in that order, among whatever else is walked, and all kept; then unroots it and
// collects again: every one of them is deleted.
void ExpectWalkedInOrderThenDeleted(UTestGCHolder* Root, const std::vector<UTestGCHolder*>& Expected) {
  Root->AddToRoot();
  std::vector<FWatch> Watches;
  for (UTestGCHolder* H : Expected)
    Watches.emplace_back(H);
  GCollectorWalk.clear();
  UObject::CollectGarbage(RF_Native);
  const std::set<UTestGCHolder*> Ours(Expected.begin(), Expected.end());
  std::vector<UTestGCHolder*> Walk;
  for (UTestGCHolder* H : GCollectorWalk)
    if (Ours.count(H))
      Walk.push_back(H);
  EXPECT_EQ(Walk, Expected);
  for (const FWatch& W : Watches)
    ASSERT_TRUE(W.Alive());
  Root->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  for (const FWatch& W : Watches)
    ASSERT_FALSE(W.Alive());
}

TEST(GarbageCollect, LongChainsAreWalkedBreadthFirstAndKeptWhole) {
  // Two chains from one root, longer than the part of the marking queue kept
  // once walked: a collection walks them wave by wave (one object of each
  // chain per wave), keeps every object and then deletes all with the root.
  enum { LENGTH = 6000 };
  std::vector<UTestGCHolder*> Chains[2];
  for (int c = 0; c < 2; c++) {
    UTestGCHolder* Next = nullptr;
    for (int i = LENGTH - 1; i >= 0; i--) {
      const std::string Name = std::string(c ? "GcLongB_" : "GcLongA_") + std::to_string(i);
      Next = MakeHolder(Name.c_str(), Next);
      Chains[c].push_back(Next);
    }
    std::reverse(Chains[c].begin(), Chains[c].end());
  }
  UTestGCHolder* Root = MakeHolder("GcLongRoot", Chains[0][0], Chains[1][0]);
  std::vector<UTestGCHolder*> Expected{Root};
  for (int i = 0; i < LENGTH; i++)
    Expected.insert(Expected.end(), {Chains[0][i], Chains[1][i]});
  ExpectWalkedInOrderThenDeleted(Root, Expected);
}

// Full binary trees of holders: the marking queue holds a whole level at a
// time, so its store grows past its first size and, for the deepest tree, the
// walked front is dropped while the rest of a level still waits in it.
class GarbageCollectWideTreeTest : public ::testing::TestWithParam<INT> {};

TEST_P(GarbageCollectWideTreeTest, TreesAreWalkedLevelByLevelAndKeptWhole) {
  const INT Depth = GetParam();
  const INT Count = (1 << Depth) - 1;
  // Node i holds nodes 2i+1 and 2i+2, so table order from the root is level order.
  std::vector<UTestGCHolder*> Nodes(size_t(Count), nullptr);
  for (INT i = Count - 1; i >= 0; i--) {
    const INT Left = 2 * i + 1, Right = 2 * i + 2;
    const std::string Name = "GcTree" + std::to_string(Depth) + "_" + std::to_string(i);
    Nodes[size_t(i)] = MakeHolder(Name.c_str(), Left < Count ? Nodes[size_t(Left)] : nullptr,
                                  Right < Count ? Nodes[size_t(Right)] : nullptr);
  }
  ExpectWalkedInOrderThenDeleted(Nodes[0], Nodes);
}

// Widest levels of 32, 64 and 4,096 holders.
INSTANTIATE_TEST_SUITE_P(Depths, GarbageCollectWideTreeTest, ::testing::Values(6, 7, 13));

TEST(GarbageCollect, AnObjectMadeDuringDestructionInTheSlotOfDeletedGarbageSurvives) {
  // A's destruction deletes C, which the collection found unreachable as well,
  // and makes D, which takes C's slot: the deletions pass over D, and still
  // take A and the garbage after C.
  UObject* Kept = UObject::CreatePackage(nullptr, "GcSlotKept");
  Kept->AddToRoot();
  UTestGCHolder* A = MakeHolder("GcSlotA");
  UTestGCHolder* C = MakeHolder("GcSlotC");
  UTestGCHolder* E = MakeHolder("GcSlotE");
  ASSERT_LT(A->GetIndex(), C->GetIndex());
  const INT SlotC = C->GetIndex();
  const FWatch WA(A), WE(E);
  UTestGCHolder* D = nullptr;
  GHolderDestroyHook = [&](UTestGCHolder* Holder) {
    if (Holder == A) {
      delete C;
      D = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), Kept, "GcSlotD");
    }
  };
  UObject::CollectGarbage(RF_Native);
  GHolderDestroyHook = nullptr;
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetIndex(), SlotC);
  EXPECT_EQ(UObject::GetIndexedObject(SlotC), D);
  EXPECT_FALSE(D->GetFlags() & RF_Unreachable);
  EXPECT_FALSE(WA.Alive());
  EXPECT_FALSE(WE.Alive());
  Kept->RemoveFromRoot();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(UObject::GetIndexedObject(SlotC), nullptr);
}

TEST(GarbageCollect, DestructionFreesThePropertiesOfGarbageBetweenGarbageWithNone) {
  // Holders (no property needs destruction) alternate in the table with
  // objects whose arrays do: each of the latter has its arrays freed when it
  // is destroyed, before the last holder's destruction looks at them.
  UObject* Package = UObject::CreatePackage(nullptr, "GcExitPkg");
  UTestGCHolder* First = MakeHolder("GcExitFirst");
  UTestPropertyObject* A = ConstructObject<UTestPropertyObject>(UTestPropertyObject::StaticClass(), Package, "GcExitA");
  UTestGCHolder* Middle = MakeHolder("GcExitMiddle");
  UTestPropertyObject* B = ConstructObject<UTestPropertyObject>(UTestPropertyObject::StaticClass(), Package, "GcExitB");
  UTestGCHolder* Last = MakeHolder("GcExitLast");
  ASSERT_TRUE(First->GetIndex() < A->GetIndex() && A->GetIndex() < Middle->GetIndex() &&
              Middle->GetIndex() < B->GetIndex() && B->GetIndex() < Last->GetIndex());
  for (UTestPropertyObject* O : {A, B}) {
    O->StrArray.AddItem(FString("kept until destroyed"));
    O->IntArray.AddItem(7);
  }
  std::vector<INT> Left;
  GHolderDestroyHook = [&](UTestGCHolder* Holder) {
    if (Holder == Last)
      for (UTestPropertyObject* O : {A, B})
        Left.insert(Left.end(), {INT((O->GetFlags() & RF_Destroyed) != 0), O->StrArray.Num(), O->IntArray.Num()});
  };
  UObject::CollectGarbage(RF_Native);
  GHolderDestroyHook = nullptr;
  EXPECT_EQ(Left, (std::vector<INT>{1, 0, 0, 1, 0, 0}));
}

TEST(GarbageCollect, AllGarbageIsDestroyedBeforeAnyIsDeleted) {
  GDestroySeen.clear();
  // B takes the lower slot, so a purge that deleted as it went would free B
  // before A's destruction looks at it.
  UTestGCHolder* B = MakeHolder("GcOrderB");
  UTestGCHolder* A = MakeHolder("GcOrderA", B);
  ASSERT_LT(B->GetIndex(), A->GetIndex());
  UObject::CollectGarbage(RF_Native);
  ASSERT_EQ(GDestroySeen.size(), 2u);
  for (const FDestroySeen& Seen : GDestroySeen)
    EXPECT_TRUE(Seen.GarbageCollecting);
  EXPECT_TRUE(GDestroySeen[1].Holder == A && GDestroySeen[1].RefWasValid);
  EXPECT_FALSE(GIsGarbageCollecting);
}

// Bytecode holds object handles and name indices; the collector sees them as
// references and names.
TEST(GarbageCollect, BytecodeReferencesAreMarkedAndEliminatedOnesNulled) {
  UTestGCHolder* Used = MakeHolder("GcByCode");
  UTestGCHolder* Called = MakeHolder("GcCalledByCode");
  UTestGCHolder* Doomed = MakeHolder("GcDoomedByCode");
  UTestGCHolder* Unused = MakeHolder("GcNotInCode");
  Doomed->SetFlags(RF_EliminateObject);
  const DWORD HUsed = UObject::GetObjectHandle(Used), HCalled = UObject::GetObjectHandle(Called);
  const DWORD HDoomed = UObject::GetObjectHandle(Doomed);
  const INT CodeName = FName("GcCodeName").GetIndex(), LabelName = FName("GcCodeLabel").GetIndex();
  const FWatch WUsed(Used), WCalled(Called), WDoomed(Doomed), WUnused(Unused);

  FScriptAssembler A;
  A.Label("Top")
      .Let().LocalVariable(HDoomed).ObjectConst(HUsed)
      .FinalFunction(HCalled).NameConst(FScriptName::FromIndex(CodeName)).EndParms().DebugInfo(1, 2, "CALL")
      .Label("Second").Return().ObjectConst(HDoomed)
      .LabelTable({{FScriptName::FromIndex(LabelName), "Top"}});
  const std::vector<BYTE> Memory = A.MemoryForm();
  UStruct* Code = new (UObject::CreatePackage(nullptr, "GcCode"), "GcCode") UStruct((UStruct*)nullptr);
  Code->Script.Add(INT(Memory.size()));
  memcpy(Code->Script.GetData(), Memory.data(), Memory.size());
  Code->AddToRoot();

  UObject::CollectGarbage(RF_Native);
  EXPECT_TRUE(WUsed.Alive());
  EXPECT_TRUE(WCalled.Alive());
  EXPECT_FALSE(WDoomed.Alive());
  EXPECT_FALSE(WUnused.Alive());
  EXPECT_TRUE(FName::IsValid(CodeName));
  EXPECT_TRUE(FName::IsValid(LabelName));

  // Only the eliminated object's handles changed: both are 0 now.
  std::vector<BYTE> Expected = Memory;
  const DWORD Zero = 0;
  memcpy(&Expected[2], &Zero, 4);                                  // Let, LocalVariable, handle
  memcpy(&Expected[size_t(A.LabelOffset("Second")) + 2], &Zero, 4);  // Return, ObjectConst, handle
  EXPECT_EQ(std::vector<BYTE>(Code->Script.GetData(), Code->Script.GetData() + Code->Script.Num()), Expected);
}

TEST(GarbageCollect, UnreachableCodeTakesItsReferencesAlong) {
  UTestGCHolder* OnlyByCode = MakeHolder("GcOnlyByDeadCode");
  const FWatch W(OnlyByCode);
  FScriptAssembler A;
  A.Return().ObjectConst(UObject::GetObjectHandle(OnlyByCode));
  const std::vector<BYTE> Memory = A.MemoryForm();
  UStruct* Code = new (UObject::CreatePackage(nullptr, "GcDeadCode"), "GcDeadCode") UStruct((UStruct*)nullptr);
  Code->Script.Add(INT(Memory.size()));
  memcpy(Code->Script.GetData(), Memory.data(), Memory.size());
  const FWatch WCode(Code);
  UObject::CollectGarbage(RF_Native);
  EXPECT_FALSE(W.Alive());
  EXPECT_FALSE(WCode.Alive());
}

TEST(GarbageCollect, DamagedBytecodeDoesNotStopMarkingOthers) {
  // A struct whose script does not parse is walked first; the one after it
  // must still have its bytecode references marked.
  UStruct* Bad = new (UObject::CreatePackage(nullptr, "GcBad"), "GcBad") UStruct((UStruct*)nullptr);
  Bad->Script.AddItem(EX_StringConst);
  Bad->Script.AddItem('x');
  UTestGCHolder* Target = MakeHolder("GcAfterBad");
  FScriptAssembler A;
  A.Return().ObjectConst(UObject::GetObjectHandle(Target));
  const std::vector<BYTE> Memory = A.MemoryForm();
  UStruct* Good = new (UObject::CreatePackage(nullptr, "GcGood"), "GcGood") UStruct((UStruct*)nullptr);
  Good->Script.Add(INT(Memory.size()));
  memcpy(Good->Script.GetData(), Memory.data(), Memory.size());
  UTestGCHolder* Root = MakeHolder("GcBadRoot", Bad, Good);
  Root->AddToRoot();
  const FWatch W(Target);
  UObject::CollectGarbage(RF_Native);
  EXPECT_TRUE(W.Alive());
}

TEST(GarbageCollect, MarkingArchiveWavesAreBreadthFirst) {
  UTestGCHolder* C = MakeHolder("GcWaveC");
  UTestGCHolder* B = MakeHolder("GcWaveB", C);
  UTestGCHolder* A = MakeHolder("GcWaveA", B);
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* O = GObjObjects(i))
      O->SetFlags(RF_Unreachable | RF_TagGarbage);
  FArchiveTagUsed Ar;
  EXPECT_FALSE(Ar.IsLoading() || Ar.IsSaving() || Ar.IsTrans() || Ar.IsPersistent());
  UObject* Ref = A;
  Ar << Ref;
  EXPECT_FALSE(A->GetFlags() & RF_Unreachable);
  EXPECT_TRUE(B->GetFlags() & RF_Unreachable);
  EXPECT_TRUE(Ar.ProcessMarkPass());   // A walked: B reached
  EXPECT_FALSE(B->GetFlags() & RF_Unreachable);
  EXPECT_TRUE(C->GetFlags() & RF_Unreachable);
  EXPECT_TRUE(Ar.ProcessMarkPass());   // B walked: C reached
  EXPECT_FALSE(C->GetFlags() & RF_Unreachable);
  // The waves end once nothing new is reached.
  INT Waves = 0;
  while (Ar.ProcessMarkPass())
    ASSERT_LT(++Waves, 100);
  // Leave the table as a collection would find it.
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* O = GObjObjects(i))
      O->ClearFlags(RF_Unreachable);
}

// How many numbers each object of a chain passes before its reference, one by
// one and in all: below, at and past the bytes the marking archive copies
// numbers into without a call.
struct FNumbersCase {
  INT Loose;
  INT Count;
};

class GarbageCollectNumbersTest : public ::testing::TestWithParam<FNumbersCase> {};

TEST_P(GarbageCollectNumbersTest, ReferencesAfterTheNumbersAreMarkedAndTheNumbersKept) {
  const FNumbersCase Case = GetParam();
  UObject* Package = UObject::CreatePackage(nullptr, "GcNumbersPkg");
  std::vector<UTestPassedNumbers*> Chain;
  UObject* Next = nullptr;
  for (INT n = 0; n < 4; n++) {
    UTestPassedNumbers* O = ConstructObject<UTestPassedNumbers>(UTestPassedNumbers::StaticClass(), Package,
                                                        FName(*FString::Printf("GcNumbers%i", n)));
    for (INT i = 0; i < Case.Count; i++)
      O->Numbers.AddItem(n * 1000 + i);
    O->Loose = Case.Loose;
    O->Ref = Next;
    Next = O;
    Chain.push_back(O);
  }
  Chain.back()->AddToRoot();
  // Garbage that passes as many numbers and references the chain.
  UTestPassedNumbers* Garbage = ConstructObject<UTestPassedNumbers>(UTestPassedNumbers::StaticClass(), Package, "GcNumbersGarbage");
  for (INT i = 0; i < Case.Count; i++)
    Garbage->Numbers.AddItem(i);
  Garbage->Loose = Case.Loose;
  Garbage->Ref = Chain.back();
  const FWatch GarbageWatch(Garbage);
  std::vector<FWatch> Watches;
  for (UTestPassedNumbers* O : Chain)
    Watches.emplace_back(O);

  UObject::CollectGarbage(RF_Native);

  EXPECT_FALSE(GarbageWatch.Alive());
  for (size_t n = 0; n < Chain.size(); n++) {
    ASSERT_TRUE(Watches[n].Alive()) << "object " << n;
    EXPECT_EQ(Chain[n]->Ref, n ? Chain[n - 1] : nullptr);
    ASSERT_EQ(Chain[n]->Numbers.Num(), Case.Count);
    for (INT i = 0; i < Case.Count; i++)
      ASSERT_EQ(Chain[n]->Numbers(i), INT(n) * 1000 + i) << "object " << n << ", number " << i;
  }
  Chain.back()->RemoveFromRoot();
}

INSTANTIATE_TEST_SUITE_P(Counts, GarbageCollectNumbersTest,
                         ::testing::Values(FNumbersCase{0, 0}, FNumbersCase{0, 64}, FNumbersCase{64, 64},
                                           FNumbersCase{63, 63}, FNumbersCase{65, 65}, FNumbersCase{10, 300},
                                           FNumbersCase{300, 300}));

}  // namespace

TEST(GarbageCollectBulkTest, MoreThanSixtyFiveThousandFreedObjectsAndNamesAreKeptForReuse) {
  // The free lists of the object and name tables hold as many slots as the
  // tables themselves: one collection may free more than a 16-bit count holds.
  UObject* Package = UObject::CreatePackage(nullptr, "BulkPkg");
  const INT Count = 70000;
  // The tables grow a few slots at a time, and under the sanitizers every
  // growth copies the whole table: room made up front keeps the test linear.
  GObjObjects.Resize(GObjObjects.Num() + Count + 64);
  GObjAvailable.Resize(GObjAvailable.Num() + Count + 64);
  FName::Available.Resize(FName::Available.Num() + Count + 64);
  for (INT i = 0; i < Count; i++)
    ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), Package, FName(*FString::Printf("BulkObject%i", i)));
  const INT TableSize = GObjObjects.Num();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(FindObject<UTestGCHolder>(ANY_PACKAGE, "BulkObject69999"), nullptr);
  EXPECT_GE(GObjAvailable.Num(), Count);
  EXPECT_GE(FName::Available.Num(), Count);
  UObject* Again = ConstructObject<UTestGCHolder>(UTestGCHolder::StaticClass(), UObject::CreatePackage(nullptr, "BulkPkg"), "Again");
  EXPECT_LT(Again->GetIndex(), TableSize);
}
