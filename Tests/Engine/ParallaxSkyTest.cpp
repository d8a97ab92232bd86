// The parallax sky zone's view point, the rotation about an arbitrary axis and
// the inventory attachment's field-of-view location.
#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

constexpr FLOAT kPi = 3.14159265f;

// Compares each component by itself, so a failure names the axis that is off; the tolerance is
// absolute, not relative to the length.
void ExpectNear(const FVector& A, const FVector& B, FLOAT Tolerance = 1e-3f) {
  EXPECT_NEAR(A.X, B.X, Tolerance);
  EXPECT_NEAR(A.Y, B.Y, Tolerance);
  EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

class ParallaxSkyTest : public FEngineLevelTest {};

// The expected place is the anchor plus the viewer's offset from the reference times
// ParallaxScale. In the second case (300, 0, 50) less (100, 0, 0) is (200, 0, 50), a tenth of
// which moves the sky to (5020, 5000, 5005). Scale 0 pins it to the anchor.
TEST_F(ParallaxSkyTest, TheViewPointFollowsTheViewerScaledFromTheAnchor) {
  AParallaxSkyZoneInfo* Sky = (AParallaxSkyZoneInfo*)Make(AParallaxSkyZoneInfo::StaticClass(), "Sky");
  AActor* Reference = Place(AActor::StaticClass(), "Reference", FVector(100, 0, 0));
  AActor* Anchor = Place(AActor::StaticClass(), "Anchor", FVector(5000, 5000, 5000));
  // A location unlike zero, the anchor and the reference, so that a write made with one marker
  // missing would show.
  Sky->Location = FVector(1, 2, 3);
  // Without both markers nothing moves.
  Sky->ParallaxReference = Reference;
  Sky->UpdatePosition(FVector(300, 0, 0));
  EXPECT_EQ(Sky->Location, FVector(1, 2, 3));

  Sky->ParallaxAnchor = Anchor;
  const struct {
    FLOAT Scale;
    FVector View, Expected;
  } Cases[] = {
      {0.f, FVector(900, 40, -7), FVector(5000, 5000, 5000)},
      {0.1f, FVector(300, 0, 50), FVector(5020, 5000, 5005)},
      {1.f, FVector(100, -30, 0), FVector(5000, 4970, 5000)},
  };
  for (const auto& C : Cases) {
    Sky->ParallaxScale = C.Scale;
    Sky->UpdatePosition(C.View);
    ExpectNear(Sky->Location, C.Expected);
  }
}

// A quarter turn about +Z takes +X to +Y, which fixes the sign of the angle. With a zero axis the
// cross and dot product terms vanish and only V times the cosine is left, so the length is not
// kept there.
TEST(ArbitraryRotateVectorTest, TurnsRightHandedAboutTheUnitAxis) {
  const struct {
    FLOAT Angle;
    FVector Axis, V, Expected;
  } Cases[] = {
      {kPi / 2, FVector(0, 0, 1), FVector(1, 0, 0), FVector(0, 1, 0)},
      {kPi / 2, FVector(0, 0, 7), FVector(1, 0, 0), FVector(0, 1, 0)},  // the axis is made unit
      {kPi / 2, FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},
      {kPi, FVector(0, 1, 0), FVector(1, 0, 1), FVector(-1, 0, -1)},
      {0.3f, FVector(0, 0, 0), FVector(2, 0, 0), FVector(2 * std::cos(0.3f), 0, 0)},  // zero axis: V cos
  };
  for (const auto& C : Cases)
    ExpectNear(ArbitraryRotateVector(C.Angle, C.Axis, C.V), C.Expected);
}

class FieldOfViewLocationTest : public FEngineLevelTest {
public:
  AInventoryAttachment* Attachment = nullptr;
  APawn* Holder = nullptr;
  APlayerController* Player = nullptr;

  // Builds the chain the lookup walks: attachment, ResponsiblePawn, Controller, Player. The holder
  // stands at the origin with an eye height of 50, so the eye is at (0, 0, 50).
  void SetUp() override {
    FEngineLevelTest::SetUp();
    UViewport* Viewport = MakePlayerViewport();
    Player = (APlayerController*)Viewport->PlayerActor;
    Holder = (APawn*)Place(APawn::StaticClass(), "Holder", FVector(0, 0, 0));
    Holder->LiveEyeHeight = 50.f;
    Holder->Controller = Player;
    Player->Rotation = FRotator(0, 0, 0);  // looking along +X
    Player->FieldOfView = 90.f;
    Attachment = (AInventoryAttachment*)Make(AInventoryAttachment::StaticClass(), "Attachment");
    Attachment->ResponsiblePawn = Holder;
  }
};

// The angle is multiplied by the player's field of view over the base one, while the distance from
// the eye is kept: 45 degrees times 90 / 180 gives 22.5, which is kPi / 8.
TEST_F(FieldOfViewLocationTest, ScalesTheAngleFromTheViewDirectionByTheFieldsOfView) {
  // 45 degrees left of the view direction, 100 from the eye at (0, 0, 50).
  const FLOAT R = 100.f / std::sqrt(2.f);
  const FVector In(R, R, 50);
  // Equal fields of view: the location itself.
  ExpectNear(Attachment->GetFOVLocation(In, 90.f), In);
  // Seen with 180 degrees, shown with 90: half the angle.
  ExpectNear(Attachment->GetFOVLocation(In, 180.f),
             FVector(100 * std::cos(kPi / 8), 100 * std::sin(kPi / 8), 50), 1e-2f);
  // A point on the view direction stays there.
  ExpectNear(Attachment->GetFOVLocation(FVector(300, 0, 50), 45.f), FVector(300, 0, 50), 1e-2f);
}

TEST_F(FieldOfViewLocationTest, WithoutALocalPlayerOrABaseFieldOfViewTheInputReturns) {
  const FVector In(30, 40, 50);
  // BaseFOV 0 (the script's default) has no meaning.
  EXPECT_EQ(Attachment->GetFOVLocation(In, 0.f), In);
  // The links are cut from the far end towards the attachment and stay cut. Clearing
  // ResponsiblePawn first would end every later lookup there and leave the other two checks
  // without meaning. The point lies off the view direction, so scaling by 90 / 45 would move it.
  Player->Player = nullptr;
  EXPECT_EQ(Attachment->GetFOVLocation(In, 45.f), In);
  Holder->Controller = nullptr;
  EXPECT_EQ(Attachment->GetFOVLocation(In, 45.f), In);
  Attachment->ResponsiblePawn = nullptr;
  EXPECT_EQ(Attachment->GetFOVLocation(In, 45.f), In);
  EXPECT_NE(FindEngineAInventoryAttachmentNative("intAInventoryAttachmentexecGetFOVLocation"), nullptr);
}

}  // namespace
