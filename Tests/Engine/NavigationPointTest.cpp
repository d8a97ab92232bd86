// Navigation points: cover sectors and measurement, links, the script natives,
// the saved form and door set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/ScriptTokens.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"

namespace {

// A threat 1000 away from the origin at exactly Yaw.
FVector AtYaw(INT Yaw) {
  for (DOUBLE Angle = (Yaw - 3) * 2.0 * M_PI / 65536.0;; Angle += 1e-7) {
    const FVector V(1000.f * (FLOAT)std::cos(Angle), 1000.f * (FLOAT)std::sin(Angle), 0.f);
    if ((V.Rotation().Yaw & 0xFFFF) == (Yaw & 0xFFFF))
      return V;
  }
}

// Script frames for calling a native directly: the argument tokens, then
// the end of the parameters.
struct FNativeCode {
  std::vector<BYTE> Bytes;
  FNativeCode& Vector(const FVector& V) {
    Bytes.push_back(EX_VectorConst);
    Append(&V.X, 4), Append(&V.Y, 4), Append(&V.Z, 4);
    return *this;
  }
  FNativeCode& Int(INT I) {
    Bytes.push_back(EX_IntConst);
    Append(&I, 4);
    return *this;
  }
  void Append(const void* Data, size_t Size) {
    const BYTE* B = (const BYTE*)Data;
    Bytes.insert(Bytes.end(), B, B + Size);
  }
  template <class T, class TResult>
  TResult Call(T* Object, void (T::*Native)(FFrame&, void* const)) {
    Bytes.push_back(EX_EndFunctionParms);
    Bytes.push_back(EX_Nothing);
    FFrame Stack(Object);
    Stack.Code = Bytes.data();
    TResult Result{};
    (Object->*Native)(Stack, &Result);
    EXPECT_EQ(Stack.Code, Bytes.data() + Bytes.size() - 1) << "the native reads its whole argument list";
    return Result;
  }
};

// Collects the map-check reports.
class FMapCheckCapture : public FEngineCaptureWarn {
public:
  std::vector<std::pair<INT, std::string>> Checks;
  std::vector<void*> Objects;
  void MapCheck_Add(INT Kind, void* Object, const TCHAR* Message) override {
    Checks.emplace_back(Kind, Message);
    Objects.push_back(Object);
  }
};

class NavigationPointTest : public FEngineLevelTest {
public:
  APathNode* Node(const FVector& Location) {
    return (APathNode*)Place(APathNode::StaticClass(), nullptr, Location, 10.f, 30.f, 0, 0);
  }
  UReachSpec* Link(UActorLite* From, UActorLite* To, SWORD Distance) {
    UReachSpec* Reach = LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), From, To);
    Reach->Distance = Distance;
    return Reach;
  }
  AMover* Mover(const char* Tag, INT Group = 0) {
    AMover* M = (AMover*)Place(AMover::StaticClass(), nullptr, FVector(0, 0, 0));
    M->Tag = FName(Tag);
    M->MoverGroup = Group;
    Level->Actors.AddItem(M);
    return M;
  }
};

TEST_F(NavigationPointTest, CoverSectorsSpanAQuarterTurnEighthAroundEachDirection) {
  APathNode* Point = Node(FVector(0, 0, 0));
  UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  Point->CoverBits[2] = Lite->CoverBits[2] = 1 << 0;  // standing, sector 0 only
  struct FCase {
    FVector Threat;
    UBOOL bCovered;
  };
  const FCase Cases[] = {
      {AtYaw(4095), 1}, {AtYaw(4096), 0}, {AtYaw(-4096), 1}, {AtYaw(-4097), 0},
      {FVector(0, 0, 500), 1},   // straight above: yaw 0
      {FVector(0, 0, -500), 1},  // and below
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(Point->ProvidesCoverFrom(Case.Threat, 2, nullptr), Case.bCovered) << Case.Threat.Y;
    EXPECT_EQ(Lite->ProvidesCoverFrom(Case.Threat, 2), Case.bCovered) << Case.Threat.Y;
  }
  // Sector 1 alone covers the threat at 4096.
  Point->CoverBits[2] = 1 << 1;
  EXPECT_TRUE(Point->ProvidesCoverFrom(AtYaw(4096), 2, nullptr));
  // A posture level whose byte is zero, or no level at all, never covers.
  Point->CoverBits[2] = 0xFF;
  EXPECT_FALSE(Point->ProvidesCoverFrom(AtYaw(0), 1, nullptr));
  EXPECT_FALSE(Point->ProvidesDoubleCoverFrom(AtYaw(0), 0, nullptr));
  EXPECT_FALSE(Point->ProvidesCoverFrom(AtYaw(0), 3, nullptr));
  EXPECT_FALSE(Point->ProvidesCoverFrom(AtYaw(0), -1, nullptr));
}

TEST_F(NavigationPointTest, DoubleCoverNeedsTheNeighbourSectorOnTheThreatsSide) {
  APathNode* Point = Node(FVector(0, 0, 0));
  UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  struct FCase {
    INT Yaw;
    BYTE Bits;
    UBOOL bCovered;
  };
  const FCase Cases[] = {
      {-1, 0x81, 1},       // sector 0 below its centre: sectors 0 and 7
      {-1, 0x03, 0},       // not 0 and 1
      {0, 0x03, 1},        // at the centre: 0 and 1
      {0, 0x81, 0},
      {8191 - 4096, 0x03, 1},
      {7 * 8192 + 10, 0x81, 1},  // sector 7 past its centre: 7 and 0
      {7 * 8192 + 10, 0xC0, 0},
      {7 * 8192 - 10, 0xC0, 1},  // below it: 7 and 6
      {0, 0x01, 0},              // one sector is not double cover
  };
  for (const FCase& Case : Cases) {
    Point->CoverBits[1] = Lite->CoverBits[1] = Case.Bits;
    EXPECT_EQ(Point->ProvidesDoubleCoverFrom(AtYaw(Case.Yaw), 1, nullptr), Case.bCovered)
        << Case.Yaw << " " << (INT)Case.Bits;
    EXPECT_EQ(Lite->ProvidesDoubleCoverFrom(AtYaw(Case.Yaw), 1), Case.bCovered) << Case.Yaw;
  }
}

TEST_F(NavigationPointTest, CoverIsMeasuredFromTheFloorAtThreeEyeHeights) {
  Model->AddSolid(FBox(FVector(-1000, -1000, -300), FVector(1000, 1000, -100)));  // floor top at -100
  Model->AddSolid(FBox(FVector(150, -1000, -100), FVector(300, 1000, 0)));        // a wall 100 high, east
  APathNode* Point = Node(FVector(0, 0, 0));
  Point->CoverCheckDistance = 400.f;
  Point->EditDetermineCover();
  // Prone rays (eye 48 above the floor) are 200 long and reach the wall
  // only straight east; crouched ones (eye 90) are 300 long and reach it on
  // the diagonals too; standing ones (eye 168) look over it.
  EXPECT_EQ(Point->CoverBits[0], 0x01);
  EXPECT_EQ(Point->CoverBits[1], 0x83);
  EXPECT_EQ(Point->CoverBits[2], 0);
  Point->Location = FVector(-100, 0, 0);
  Point->EditDetermineCover();
  EXPECT_EQ(Point->CoverBits[0], 0);
  EXPECT_EQ(Point->CoverBits[1], 0x01);
  // The hit of the blocking ray is reported.
  FVector Hit(0, 0, 0);
  EXPECT_TRUE(Point->CheckForCover(FVector(0, 0, -60), FVector(5, 0, 0), 400.f, &Hit));
  EXPECT_NEAR(Hit.X, 150.f, 1.f);
  EXPECT_FALSE(Point->CheckForCover(FVector(0, 0, -60), FVector(-1, 0, 0), 400.f, &Hit));
  // A ray just over the wall is clear, but the lower corner rays 8 below it hit.
  EXPECT_TRUE(Point->CheckForCover(FVector(0, 0, 5), FVector(1, 0, 0), 400.f, &Hit));
  EXPECT_FALSE(Point->CheckForCover(FVector(0, 0, 9), FVector(1, 0, 0), 400.f, &Hit));
  // No floor within 400 below: no cover at all.
  Point->Location = FVector(0, 0, 500);
  Point->CoverBits[0] = 0x55;
  Point->EditDetermineCover();
  EXPECT_EQ(Point->CoverBits[0] | Point->CoverBits[1] | Point->CoverBits[2], 0);
}

TEST_F(NavigationPointTest, LinksAndTheNearestUnclaimedNeighbour) {
  APathNode* Point = Node(FVector(0, 0, 0));
  APathNode* A = Node(FVector(100, 0, 0));
  APathNode* B = Node(FVector(0, 100, 0));
  APathNode* C = Node(FVector(0, 500, 0));
  using FNeighbor = FNativeCode;
  EXPECT_EQ(Point->GetReachSpecTo(A), nullptr);
  EXPECT_EQ((FNeighbor().Call<ANavigationPoint, UActorLite*>(Point, &ANavigationPoint::execFindNearestUnclaimedNeighbor)),
            nullptr);
  UReachSpec* ToC = Link(Point, C, 500);
  UReachSpec* ToA = Link(Point, A, 100);
  Link(Point, B, 100);
  Link(Point, A, 50);  // a second link to A
  EXPECT_EQ(Point->GetReachSpecTo(A), ToA);
  EXPECT_EQ(Point->GetReachSpecTo(C), ToC);
  EXPECT_EQ(NodeReachSpecTo(Point, A), ToA);
  EXPECT_EQ(Point->GetReachSpecTo(Point), nullptr);
  auto Nearest = [&]() {
    return FNeighbor().Call<ANavigationPoint, UActorLite*>(Point, &ANavigationPoint::execFindNearestUnclaimedNeighbor);
  };
  EXPECT_EQ(Nearest(), A);  // the shortest link, 50
  APawn* Claimer = (APawn*)Make(APawn::StaticClass());
  A->ClaimedBy = Claimer;
  EXPECT_EQ(Nearest(), B);  // of C (500) and B (100), B
  B->ClaimedBy = Claimer;
  EXPECT_EQ(Nearest(), C);
  C->ClaimedBy = Claimer;
  EXPECT_EQ(Nearest(), nullptr);
  // Equal distances: the earlier link's end.
  A->ClaimedBy = B->ClaimedBy = C->ClaimedBy = nullptr;
  ToA->Distance = 100;
  Point->PathList.Remove(3);
  EXPECT_EQ(Nearest(), A);
  // The light point answers the same.
  UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  Link(Lite, B, 100);
  Link(Lite, A, 100);
  EXPECT_EQ(Lite->GetReachSpecTo(A), Lite->PathList(1));
  EXPECT_EQ((FNeighbor().Call<UNavigationPointLite, UActorLite*>(Lite,
                                                                  &UNavigationPointLite::execFindNearestUnclaimedNeighbor)),
            B);
}

TEST_F(NavigationPointTest, CoverAndLocationNativesReadTheirArguments) {
  APathNode* Point = Node(FVector(0, 0, 0));
  UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  Point->CoverBits[0] = Lite->CoverBits[0] = 0x03;
  EXPECT_EQ((FNativeCode().Vector(AtYaw(0)).Int(0).Call<ANavigationPoint, DWORD>(
                Point, &ANavigationPoint::execProvidesCoverFrom)),
            SCRIPT_TRUE);
  EXPECT_EQ((FNativeCode().Vector(AtYaw(0)).Int(1).Call<ANavigationPoint, DWORD>(
                Point, &ANavigationPoint::execProvidesCoverFrom)),
            0u);
  EXPECT_EQ((FNativeCode().Vector(AtYaw(0)).Int(0).Call<ANavigationPoint, DWORD>(
                Point, &ANavigationPoint::execProvidesDoubleCoverFrom)),
            SCRIPT_TRUE);
  EXPECT_EQ((FNativeCode().Vector(AtYaw(16384)).Int(0).Call<UNavigationPointLite, DWORD>(
                Lite, &UNavigationPointLite::execProvidesCoverFrom)),
            0u);
  EXPECT_EQ((FNativeCode().Vector(AtYaw(-1)).Int(0).Call<UNavigationPointLite, DWORD>(
                Lite, &UNavigationPointLite::execProvidesDoubleCoverFrom)),
            0u);
  EXPECT_EQ((FNativeCode().Vector(FVector(1, 2, 3)).Call<UNavigationPointLite, DWORD>(
                Lite, &UNavigationPointLite::execSetLocation)),
            SCRIPT_TRUE);
  EXPECT_EQ(Lite->Location, FVector(1, 2, 3));
  // Script finds all seven by name.
  for (const TCHAR* Name : {"intANavigationPointexecProvidesCoverFrom", "intANavigationPointexecProvidesDoubleCoverFrom",
                            "intANavigationPointexecFindNearestUnclaimedNeighbor"})
    EXPECT_NE(FindEngineANavigationPointNative(Name), nullptr) << Name;
  for (const TCHAR* Name :
       {"intUNavigationPointLiteexecProvidesCoverFrom", "intUNavigationPointLiteexecProvidesDoubleCoverFrom",
        "intUNavigationPointLiteexecFindNearestUnclaimedNeighbor", "intUNavigationPointLiteexecSetLocation"})
    EXPECT_NE(FindEngineUNavigationPointLiteNative(Name), nullptr) << Name;
}

// An archive that only carries a licensee version.
class FVersionArchive : public FArchive {
public:
  explicit FVersionArchive(INT LicenseeVersion) { ArLicenseeVer = LicenseeVersion; }
};

TEST_F(NavigationPointTest, PointsSavedBeforeTheKindBitsGetTheActorBit) {
  APathNode* Point = Node(FVector(0, 0, 0));
  struct FCase {
    INT Licensee;
    DWORD Before, After;
  };
  const FCase Cases[] = {{10, 0, UActorLite::KIND_ActorNavPoint},
                         {11, 0, 0},
                         {12, UActorLite::KIND_LightNavPoint, UActorLite::KIND_LightNavPoint}};
  for (const FCase& Case : Cases) {
    Point->KindFlags = Case.Before;
    FVersionArchive Ar(Case.Licensee);
    Point->Serialize(Ar);
    EXPECT_EQ(Point->KindFlags, Case.After) << Case.Licensee;
  }
}

TEST_F(NavigationPointTest, ADoorChainsItsMoversAndReportsWhatIsWrong) {
  FMapCheckCapture Capture;
  FFeedbackContext* Saved = GWarn;
  GWarn = &Capture;
  ADoor* Door = (ADoor*)Place(ADoor::StaticClass(), "Door", FVector(0, 0, 0));
  // No tag: nothing happens.
  Door->InitForPathFinding();
  EXPECT_TRUE(Capture.Checks.empty());
  Door->DoorTag = FName("Gate");
  Door->InitForPathFinding();
  ASSERT_EQ(Capture.Checks.size(), 1u);
  EXPECT_EQ(Capture.Checks[0], std::make_pair(1, std::string("No Mover found for this Door")));
  EXPECT_EQ(Capture.Objects[0], Door);
  EXPECT_EQ(Door->MyDoor, nullptr);
  EXPECT_EQ(Door->AssociatedLevelGeometry(), nullptr);
  Capture.Checks.clear();
  Capture.Objects.clear();
  // Two movers of one group and a third of the same group without the tag.
  AMover* First = Mover("Gate", 5);
  AMover* Other = Mover("Elsewhere");
  AMover* Second = Mover("Gate", 5);
  AMover* Grouped = Mover("Wing", 5);
  Door->InitForPathFinding();
  EXPECT_TRUE(Capture.Checks.empty());
  EXPECT_EQ(Door->MyDoor, First);
  EXPECT_EQ(First->Leader, First);
  EXPECT_EQ(First->Follower, Grouped);  // each inserted right after the first
  EXPECT_EQ(Grouped->Follower, Second);
  EXPECT_EQ(Second->Follower, nullptr);
  EXPECT_EQ(Second->Leader, First);
  EXPECT_EQ(Grouped->DoorMarker, Door);
  EXPECT_EQ(Other->DoorMarker, nullptr);
  EXPECT_EQ(Door->AssociatedLevelGeometry(), First);
  EXPECT_TRUE(Door->HasAssociatedLevelGeometry(Second));
  EXPECT_TRUE(Door->HasAssociatedLevelGeometry(Grouped));
  EXPECT_FALSE(Door->HasAssociatedLevelGeometry(Other));
  EXPECT_FALSE(Door->HasAssociatedLevelGeometry(nullptr));
  // A tagged mover outside the first one's group belongs to another door.
  AMover* Stray = Mover("Gate");
  Door->InitForPathFinding();
  ASSERT_EQ(Capture.Checks.size(), 2u);
  EXPECT_EQ(Capture.Checks[0], std::make_pair(0, std::string("Door has same tag as another door")));
  EXPECT_EQ(Capture.Objects[0], First);
  EXPECT_EQ(Capture.Objects[1], Stray);
  EXPECT_TRUE(Door->HasAssociatedLevelGeometry(Stray));
  GWarn = Saved;
  // Level geometry stands for itself, anything else for nothing.
  EXPECT_EQ(Other->AssociatedLevelGeometry(), nullptr);
  Other->ActorFlags |= AActor::bLevelGeometry;
  EXPECT_EQ(Other->AssociatedLevelGeometry(), Other);
  EXPECT_TRUE(Other->HasAssociatedLevelGeometry(Other));
  EXPECT_FALSE(Other->HasAssociatedLevelGeometry(First));

  // A follower chain from the map that loops, back to the first mover or
  // to a later one, is walked to where its loop closes.
  AMover* Third = Mover("Third");
  struct FCase {
    const char* What;
    AMover* LoopBackTo;
  };
  for (const FCase& Case : {FCase{"the first mover", First}, FCase{"a later mover", Grouped},
                            FCase{"the last mover itself", Third}}) {
    SCOPED_TRACE(Case.What);
    Door->MyDoor = First;
    First->Follower = Grouped;
    Grouped->Follower = Third;
    Third->Follower = Case.LoopBackTo;
    EXPECT_TRUE(Door->HasAssociatedLevelGeometry(Third));
    EXPECT_FALSE(Door->HasAssociatedLevelGeometry(Other));
  }
}

}  // namespace
