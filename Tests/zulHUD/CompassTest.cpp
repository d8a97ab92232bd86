// The HUD compass on a recording canvas: the needle's rate and overshoot,
// Skip, and the beacons' markers and distance arcs.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Tests/Support/Engine/CanvasTestFixture.h"
#include "zulHUD/KettrowHUD.h"
#include "zulBase/zulBeacons.h"

// A beacon whose closest-waypoint answer a test can empty.
class ATestQuietBeacon : public AzulBeacons {
  DECLARE_CLASS(ATestQuietBeacon, AzulBeacons, 0, "zulHUDTest")

public:
  static bool bEmptyAnswer;
  virtual ~ATestQuietBeacon() { ConditionalDestroy(); }
  AActor* FindClosestWaypoint(APawn* Pawn) override {
    return bEmptyAnswer ? nullptr : AzulBeacons::FindClosestWaypoint(Pawn);
  }
};
IMPLEMENT_CLASS(ATestQuietBeacon)
bool ATestQuietBeacon::bEmptyAnswer = false;

namespace {

class KettrowHUDCompassTest : public FCanvasTestBase {
public:
  void SetUp() override {
    FCanvasTestBase::SetUp();
    Info = (ALevelInfo*)Make(ALevelInfo::StaticClass());
    HUD = (AKettrowHUD*)Make(AKettrowHUD::StaticClass());
    HUD->LevelInfo = Info;
    HUD->IconScaleX = HUD->IconScaleY = HUD->IconScale = 1.f;
    HUD->HudAtlas = NewTexture(256, 256, "HudAtlas");
    HUD->CompassX = 10.f;
    HUD->CompassY = 20.f;
    HUD->MarkerWidth = HUD->MarkerHeight = 16.f;
    Viewer = (APawn*)Make(APawn::StaticClass());
    HUD->ViewerPawn = Viewer;
  }
  // One frame DeltaTime after the last with the viewer looking along Yaw.
  void Frame(FLOAT DeltaTime, INT Yaw) {
    Info->ElapsedTime += DeltaTime;
    Viewer->Rotation = FRotator(0, Yaw, 0);
    HUD->DrawCompass(Canvas, 0);
  }
  AzulBeacons* Beacon(const FVector& Location, FLOAT Radius, UClass* Class = AzulBeacons::StaticClass()) {
    AzulBeacons* B = (AzulBeacons*)Make(Class);
    B->Location = Location;
    B->CollisionRadius = Radius;
    B->BeaconFlags |= AzulBeacons::bBeaconActive;
    return B;
  }
  // Triangles recorded since the last clear (tiles are two each).
  size_t Triangles() {
    Canvas->CanvasUtil->Flush(1);
    size_t N = 0;
    for (const auto& B : RI.Batches)
      N += B.size() / 3;
    RI.Batches.clear();
    return N;
  }

  ALevelInfo* Info = nullptr;
  AKettrowHUD* HUD = nullptr;
  APawn* Viewer = nullptr;
};

TEST_F(KettrowHUDCompassTest, TheNeedleTurnsAtItsRateThenSwingsPastAndSettles) {
  // Nearly a half turn: at most 30000 x dt a frame.
  Frame(0.1f, 30000);
  EXPECT_EQ(HUD->NeedleYaw, 3000);
  INT Frames = 0;
  while (HUD->NeedleYaw != 30000 && Frames++ < 100)
    Frame(0.1f, 30000);
  ASSERT_EQ(HUD->NeedleYaw, 30000);
  EXPECT_TRUE(HUD->KettrowHUDFlags & AKettrowHUD::bNeedleOvershoot);
  EXPECT_EQ(HUD->OvershootTarget, 1500);  // min(30000 / 5, 1500)
  EXPECT_FLOAT_EQ(HUD->OvershootSpeed, 10000.f);
  // Swings out to 1500, back by half, and so on until below 200.
  std::vector<INT> Targets;
  for (INT i = 0; i < 200 && (HUD->KettrowHUDFlags & AKettrowHUD::bNeedleOvershoot); i++) {
    const INT Before = HUD->OvershootTarget;
    Frame(0.01f, 30000);
    if (HUD->OvershootTarget != Before)
      Targets.push_back(HUD->OvershootTarget);
  }
  EXPECT_FALSE(HUD->KettrowHUDFlags & AKettrowHUD::bNeedleOvershoot);
  EXPECT_EQ(Targets, (std::vector<INT>{-750, 375, -187, 0}));
  EXPECT_EQ(HUD->OvershootOffset, 0);
  EXPECT_EQ(HUD->LargestTurn, 0);
  EXPECT_EQ(HUD->CompassYaw, 30000);
}

TEST_F(KettrowHUDCompassTest, SmallTurnsEndWithoutOvershootAndSkipKeepsTheState) {
  Frame(0.1f, 1400);
  EXPECT_EQ(HUD->NeedleYaw, 1400);
  EXPECT_FALSE(HUD->KettrowHUDFlags & AKettrowHUD::bNeedleOvershoot);
  EXPECT_EQ(HUD->CompassYaw, 1400);
  EXPECT_GT(Triangles(), 0u);  // background and rose
  Viewer->Rotation = FRotator(0, 30000, 0);
  Info->ElapsedTime += 0.1f;
  HUD->DrawCompass(Canvas, 1);
  EXPECT_EQ(HUD->NeedleYaw, 1400);
  EXPECT_EQ(Triangles(), 0u);
}

TEST_F(KettrowHUDCompassTest, BeaconsDrawMarkersAndArcsByTheirDistance) {
  // Background and rose alone: two tiles.
  Frame(0.1f, 0);
  const size_t Base = Triangles();
  EXPECT_EQ(Base, 4u);

  // 6000 beyond its radius: the arrow, no arc.
  AzulBeacons* Far = Beacon(FVector(6100, 0, 0), 100.f);
  HUD->CompassBeacons[0] = Far;
  Frame(0.3f, 0);
  EXPECT_EQ(Triangles(), Base + 2);

  // Within its waypoint's radius: a full ring of 64 triangles (and at most a
  // sliver the single-precision steps leave), no arrow.
  HUD->CompassBeacons[0] = nullptr;
  HUD->CompassBeacons[3] = Beacon(FVector(30, 0, 0), 100.f);
  Frame(0.3f, 0);
  const size_t Ring = Triangles();
  EXPECT_GE(Ring, Base + 64);
  EXPECT_LE(Ring, Base + 65);

  // Inactive or hidden beacons cost nothing.
  HUD->CompassBeacons[3]->BeaconFlags &= ~AzulBeacons::bBeaconActive;
  Frame(0.3f, 0);
  EXPECT_EQ(Triangles(), Base);
  HUD->CompassBeacons[3]->BeaconFlags |= AzulBeacons::bBeaconActive;
  HUD->CompassBeacons[3]->CompassFlags |= AzulBeacons::bHiddenOnCompass;
  Frame(0.3f, 0);
  EXPECT_EQ(Triangles(), Base);
}

// The waypoint is asked again at most every 0.2 s; an empty answer hides the
// beacon's slot for that frame only, and the frames after it draw the waypoint
// asked for before.
TEST_F(KettrowHUDCompassTest, AnEmptyWaypointAnswerHidesTheSlotForThatFrameOnly) {
  Frame(0.1f, 0);
  const size_t Base = Triangles();
  HUD->CompassBeacons[2] = Beacon(FVector(6100, 0, 0), 100.f, ATestQuietBeacon::StaticClass());
  Frame(0.3f, 0);
  EXPECT_EQ(Triangles(), Base + 2);  // the arrow

  ATestQuietBeacon::bEmptyAnswer = true;
  Frame(0.3f, 0);  // asked again: no waypoint
  EXPECT_EQ(Triangles(), Base);
  Frame(0.05f, 0);  // not asked: the stored waypoint draws
  EXPECT_EQ(Triangles(), Base + 2);
  ATestQuietBeacon::bEmptyAnswer = false;
}

}  // namespace
