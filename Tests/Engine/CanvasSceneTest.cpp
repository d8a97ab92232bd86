// The 3D world on the canvas through the level renderer's scene nodes on a
// recording render interface: projection, tiles at world points, single
// actors and portals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/CanvasTestFixture.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// Draws actors, tiles and portals in world space through the canvas and checks the projected
// points, the tile corners and the calls that reach the recording render interface. The viewing
// player made in set-up supplies the camera, so it must be in place before anything is projected.
// Most tests put unusual values in the player or viewport, make one drawing call, then check that
// those values came back and that the interface's state is balanced. Canvas tiles stay pending
// until a flush, and the tests rely on this to tell which drawing calls end the batch.
class CanvasSceneTest : public FCanvasTestBase {
public:
  // Made anew for each test and not freed here. It stays reachable when a test puts another player
  // in the viewport, so its level can still be borrowed.
  APlayerController* PC = nullptr;

  void SetUp() override {
    FCanvasTestBase::SetUp();
    PC = MakeViewingPlayer();
  }
  void TearDown() override {
    Viewport->PlayerActor = nullptr;
    FCanvasTestBase::TearDown();
  }
  // The render record a drawing made; these actors are never destroyed.
  static void ForgetRenderData(AActor* Actor) {
    // Deleting null is harmless, so this also works for an actor whose drawing made no record, and
    // clearing the pointer makes a second call harmless.
    delete Actor->ActorRenderData;
    Actor->ActorRenderData = nullptr;
  }
  size_t CountCalls(const std::string& Prefix) const {
    // rfind with position 0 can match only at the start of the string, so a call counts whatever
    // arguments follow the prefix.
    return size_t(std::count_if(RI.Calls.begin(), RI.Calls.end(),
                                [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; }));
  }
};

TEST_F(CanvasSceneTest, APointStraightAheadProjectsToTheCanvasCentre) {
  const FVector P = Canvas->ScreenProject(FVector(1000.f, 0.f, 0.f));
  EXPECT_NEAR(P.X, 320.f, 0.01f);
  EXPECT_NEAR(P.Y, 240.f, 0.01f);
  // Depth 1 is the far plane, so a visible point must come out below it.
  EXPECT_LT(P.Z, 1.f);
  const FVector Up = Canvas->ScreenProject(FVector(1000.f, 0.f, 100.f));
  EXPECT_LT(Up.Y, 240.f) << "higher in the world is higher on the canvas";
  // Without a view actor every point projects to zero.
  Viewport->PlayerActor = (APlayerController*)Make(APlayerController::StaticClass());
  // The new player shares the level but has no view actor, which leaves that as the reason for the
  // zero result.
  Viewport->PlayerActor->LevelInfo = PC->LevelInfo;
  const FVector Zero = Canvas->ScreenProject(FVector(1000.f, 0.f, 0.f));
  EXPECT_EQ(Zero, FVector(0.f, 0.f, 0.f));
}

TEST_F(CanvasSceneTest, TilesAtWorldPointsAreAlignedOnTheProjectedPoint) {
  UTexture* Texture = NewTexture(16, 16);
  // The size is in canvas pixels and does not shrink with distance. The point lands at (320, 240)
  // and an alignment of 0.5 takes off half the size: 320 - 10 = 310 and 240 - 5 = 235.
  Canvas->DrawTile3D(Texture, FVector(1000.f, 0.f, 0.f), 20.f, 10.f, 0.f, 0.f, 16.f, 16.f, 0.5f, 0.5f);
  // Beyond the far plane nothing is drawn.
  Canvas->DrawTile3D(Texture, FVector(200000.f, 0.f, 0.f), 20.f, 10.f, 0.f, 0.f, 16.f, 16.f, 0.5f, 0.5f);
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 1u);
  EXPECT_NEAR(Tiles[0].X1, 310.f, 0.01f);
  EXPECT_NEAR(Tiles[0].Y1, 235.f, 0.01f);
  EXPECT_NEAR(Tiles[0].X2, 330.f, 0.01f);
  EXPECT_NEAR(Tiles[0].Y2, 245.f, 0.01f);
}

TEST_F(CanvasSceneTest, APositionedActorKeepsItsPivotAndScaleAndTheViewIsRestored) {
  ALight* Actor = (ALight*)Make(ALight::StaticClass());
  Actor->LevelInfo = PC->LevelInfo;
  UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
  Mesh->BoundingSphere = FSphere(FVector(1.f, 2.f, 3.f), 50.f);
  Actor->StaticMesh = Mesh;
  Canvas->SetClip(0, 0, 320, 480);  // right and bottom edges here
  PC->ViewMode = 5;
  Viewport->RenderInterface = nullptr;  // no drawing, the set-up only
  Canvas->DrawPositionedActor(Actor, 1, 1, 60.f, FRotator(0, 0, 0));
  EXPECT_EQ(Actor->PivotOffset, FVector(1.f, 2.f, 3.f));
  EXPECT_FLOAT_EQ(Actor->DrawScale, 20.f);
  EXPECT_EQ(PC->ViewMode, 5);
  EXPECT_FLOAT_EQ(Viewport->ProjectionScaleX, 1.f);
  EXPECT_FLOAT_EQ(Viewport->ProjectionScaleY, 1.f);

  // A sphere of no size would divide by zero: nothing is drawn or changed.
  Mesh->BoundingSphere = FSphere(FVector(7.f, 7.f, 7.f), 0.f);
  // The sphere's centre was moved to 7 as well, so a pivot written before the size check would
  // show up below.
  Canvas->DrawPositionedActor(Actor, 0, 0, 60.f, FRotator(0, 0, 0));
  EXPECT_EQ(Actor->PivotOffset, FVector(1.f, 2.f, 3.f));
  EXPECT_FLOAT_EQ(Actor->DrawScale, 20.f);

  // With an interface: depth cleared, the half-width rectangle as viewport,
  // state balanced.
  Viewport->RenderInterface = &RI;
  // The radius must be above zero again, or the call would return without drawing and the counts
  // below would be 0.
  Mesh->BoundingSphere = FSphere(FVector(1.f, 2.f, 3.f), 50.f);
  Canvas->DrawPositionedActor(Actor, 0, 1, 60.f, FRotator(0, 0, 0));
  EXPECT_EQ(CountCalls("ClearDepthBuffer"), 1u);
  EXPECT_EQ(CountCalls("SetViewport 0 0 320 480"), 1u);
  EXPECT_TRUE(RI.Balanced());
  ForgetRenderData(Actor);
}

TEST_F(CanvasSceneTest, DrawActorEndsTheBatchAndRestoresTheView) {
  UTexture* Texture = NewTexture(16, 16);
  // Left pending on purpose: the actor draws straight to the interface, so the batch has to go out
  // first to keep the drawing order.
  Canvas->DrawTile(Texture, 0.f, 0.f, 10.f, 10.f, 0.f, 0.f, 16.f, 16.f, 0.f, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
  ALight* Actor = (ALight*)Make(ALight::StaticClass());
  Actor->LevelInfo = PC->LevelInfo;
  // Neither this nor the view mode below is left at a value the test takes for granted, so a reset
  // to some default would not pass for a restore.
  Viewport->AspectScale = 0.75f;
  PC->ViewMode = 3;
  Actor->RenderColor = FColor(10, 20, 30, 40);
  Canvas->DrawActor(Actor, 55.f);
  EXPECT_EQ(PC->RenderColor, FColor(10, 20, 30, 40)) << "the actor's colour copied and kept";
  EXPECT_EQ(RI.Batches.size(), 1u) << "the pending tile drawn first";
  EXPECT_EQ(Canvas->CanvasUtil->Vertices.Num(), 0);
  // Only a lower bound, as the number of transforms a node sets is not what is tested.
  EXPECT_GE(CountCalls("SetTransform"), 1u) << "the actor's node rendered";
  EXPECT_EQ(PC->ViewMode, 3);
  EXPECT_FLOAT_EQ(Viewport->AspectScale, 0.75f);
  EXPECT_TRUE(RI.Balanced());
  ForgetRenderData(Actor);
}

TEST_F(CanvasSceneTest, AWidescreenPortalLandsAtRenderTargetPixels) {
  GPixelAspectRatio = 4.f / 3.f;
  Canvas->Update();
  // 640 * 4/3 = 853.33, cut to a whole number.
  ASSERT_EQ(Canvas->CanvasWidth, 853);
  UTexture* Texture = NewTexture(16, 16);
  Canvas->DrawTile(Texture, 0.f, 0.f, 10.f, 10.f, 0.f, 0.f, 16.f, 16.f, 0.f, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
  Canvas->DrawPortal(100, 50, 200, 100, nullptr, FVector(0.f, 0.f, 0.f), FRotator(0, 0, 0), 70);
  // The blackout tile in render-target pixels at the far depth.
  ASSERT_EQ(RI.Batches.size(), 1u);
  // The canvas tile has not been flushed, so the first recorded batch is the portal's own.
  const std::vector<FCanvasVertex>& Black = RI.Batches[0];
  ASSERT_EQ(Black.size(), 6u);
  EXPECT_FLOAT_EQ(Black[0].Position.X, 100.f);
  // Vertex 1 is the far corner: 100 + 200 = 300 across and 50 + 100 = 150 down, with no scaling
  // from the 853-wide canvas.
  EXPECT_FLOAT_EQ(Black[1].Position.X, 300.f);
  EXPECT_FLOAT_EQ(Black[1].Position.Y, 150.f);
  EXPECT_FLOAT_EQ(Black[0].Position.Z, 1.f);
  EXPECT_EQ(Black[0].Color, GColorBlack);
  EXPECT_EQ(CountCalls("SetViewport 100 50 200 100"), 1u);
  EXPECT_FLOAT_EQ(PC->FieldOfView, 90.f) << "the field of view swapped back";
  // Six vertices are the one tile drawn before the portal, which, unlike DrawActor, does not end
  // the canvas batch.
  EXPECT_EQ(Canvas->CanvasUtil->Vertices.Num(), 6) << "the canvas batch stays pending";
  EXPECT_TRUE(RI.Balanced());
}

// The portal's rectangle comes from script integers: its far corner is
// summed without wrapping round.
TEST_F(CanvasSceneTest, APortalsFarCornerPastTheIntegersDoesNotWrap) {
  Canvas->DrawPortal(0x7FFFFF00, -0x7FFFFF00, 0x1000, -0x1000, nullptr, FVector(0.f, 0.f, 0.f), FRotator(0, 0, 0),
                     70);
  ASSERT_EQ(RI.Batches.size(), 1u);
  const std::vector<FCanvasVertex>& Black = RI.Batches[0];
  ASSERT_EQ(Black.size(), 6u);
  // 2147483392 + 4096 = 2147487488, which is past the largest 32-bit integer, 2147483647. A
  // wrapped sum would give -2147479808. The expected value is a multiple of 256, the float step at
  // this size, so it is held exactly.
  EXPECT_FLOAT_EQ(Black[1].Position.X, 2147487488.f);
  EXPECT_FLOAT_EQ(Black[1].Position.Y, -2147487488.f);
  EXPECT_TRUE(RI.Balanced());
}

}  // namespace
