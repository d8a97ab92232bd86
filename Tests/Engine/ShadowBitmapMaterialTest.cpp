// Dynamic shadow materials: the fallback while off or unrendered, and a
// shadow render that leaves the player's view as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderUtil.h"
#include "Engine/Render/ShadowBitmapMaterial.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// Runs a dynamic shadow material's render on a recording interface and checks both the image's
// camera and what is left behind. SetUp gives the player, viewport and caster distinctive values,
// so that state the render borrows and fails to put back shows up. Get answers with the fallback
// until PrepareForProjectorUse has rendered an image, and with the material itself from then on.
// The camera is placed from the caster, LightDirection and LightDistance, and is read back from
// the recorded world-to-camera matrix.
class ShadowBitmapMaterialTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;
  UShadowBitmapMaterial* Shadow = nullptr;
  UTexture* Fallback = nullptr;
  AActor* Caster = nullptr;
  FRecordingRenderInterface RI;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
    Viewport->ProjectionScaleX = 0.75f;
    Viewport->ProjectionScaleY = 1.25f;
    Viewport->CinematicsMode = 1;
    Viewport->RenderInterface = &RI;
    Player = Viewport->PlayerActor;
    Player->Location = FVector(10, 20, 30);
    Player->Rotation = FRotator(100, 200, 300);
    Player->ShowFlags = 0x20000000u | 0x8u;
    Player->ViewMode = 5;
    Caster = Place(AActor::StaticClass(), "Caster", FVector(500, 0, 0));
    Caster->LastRenderedTime = 42.f;
    Fallback = (UTexture*)Make(UTexture::StaticClass());
    Shadow = (UShadowBitmapMaterial*)Make(UShadowBitmapMaterial::StaticClass());
    Shadow->ShadowActor = Caster;
    Shadow->ShadowFallback = Fallback;
    Shadow->LightDirection = FVector(0, 0, 1);
    Shadow->LightDistance = 300.f;
    Shadow->LightFOV = 30.f;
  }
  void TearDown() override {
    Shadow->ConditionalDestroy();
    delete Caster->ActorRenderData;  // made by the shadow render
    // The pointer is cleared because the base teardown still handles the actor after its render
    // data is freed.
    Caster->ActorRenderData = nullptr;
    FEngineLevelTest::TearDown();
  }
};

TEST_F(ShadowBitmapMaterialTest, OffOrUnrenderedItStandsForItsFallback) {
  EXPECT_EQ(Shadow->Get(0.0, Viewport), Fallback) << "before the first render";
  EXPECT_EQ(Shadow->GetRenderInterface(), nullptr);
  // Either flag is enough alone to stop the render. The recorded calls are cleared for each, so
  // the empty list speaks for that flag only.
  for (DWORD Off : {UShadowBitmapMaterial::bShadowOff, UShadowBitmapMaterial::bShadowDisabled}) {
    Shadow->ShadowFlags = Off;
    RI.Calls.clear();
    Shadow->PrepareForProjectorUse(Viewport);
    EXPECT_TRUE(RI.Calls.empty()) << "no image is rendered";
    EXPECT_EQ(Shadow->Get(0.0, Viewport), Fallback);
  }
}

TEST_F(ShadowBitmapMaterialTest, AShadowRenderRestoresTheViewAndTheCastersRenderTime) {
  Shadow->PrepareForProjectorUse(Viewport);
  ASSERT_NE(Shadow->GetRenderInterface(), nullptr);
  EXPECT_EQ(Shadow->Get(0.0, Viewport), Shadow);
  const std::vector<std::string>& Calls = RI.Calls;
  // Shows that an image was really rendered; without it the restore checks below would pass for a
  // call that did nothing.
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), "GetBuiltInRenderTarget 7"), Calls.end());
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), "ClearColorBuffer"), Calls.end());
  EXPECT_TRUE(RI.Balanced());
  EXPECT_EQ(Player->Location, FVector(10, 20, 30));
  EXPECT_EQ(Player->Rotation, FRotator(100, 200, 300));
  EXPECT_EQ(Player->ShowFlags, 0x20000000u | 0x8u);
  EXPECT_EQ(Player->ViewMode, 5);
  EXPECT_EQ(Viewport->ProjectionScaleX, 0.75f);
  EXPECT_EQ(Viewport->ProjectionScaleY, 1.25f);
  EXPECT_EQ(Viewport->CinematicsMode, 1);
  // The viewport's own width, which a render into the shadow's target must not leave changed.
  EXPECT_EQ(Viewport->SizeX, 640);
  EXPECT_EQ(Caster->LastRenderedTime, 42.f) << "the shadow render does not count as seeing the caster";
}

TEST_F(ShadowBitmapMaterialTest, TheShadowCameraLooksAlongTheLightAtTheCasterOrItsRootBone) {
  // A plain caster: 5 above its location, the camera 300 along the light.
  Shadow->PrepareForProjectorUse(Viewport);
  // The camera's own position maps to the origin of camera space, so a length near 0 proves where
  // it stands: the caster at (500, 0, 0), raised by 5, plus 300 along (0, 0, 1) gives (500, 0,
  // 305).
  EXPECT_LT(RI.WorldToCamera.TransformFVector(FVector(500, 0, 305)).Size(), 0.01f);

  // A skeletal caster whose root bone stands away from its location.
  USkeletalMesh* Mesh = MakeTestChainMesh(3, "ShadowChain");
  UMeshAnimation* Anim = MakeTestChainSet(3);
  AddTestRootMotionSequence(Anim, "Walk", 10, FVector(40, 30, 0), FVector(40, 30, 0));
  Mesh->DefaultAnimation = Anim;
  APawn* Pawn = (APawn*)Place(APawn::StaticClass(), "Walker", FVector(-200, 100, 0), 20.f, 40.f);
  Pawn->Mesh = Mesh;
  Pawn->DrawType = 2;
  Pawn->DrawScale = 1.f;
  Pawn->DrawScale3D = FVector(1, 1, 1);
  USkeletalMeshInstance* Inst = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));
  ASSERT_NE(Inst, nullptr);
  Pawn->MeshInstance = Inst;
  Inst->PlayAnim(0, FName("Walk"), 0.f, 0.f, 0, 0);
  const FVector Root = Inst->GetBoneCoords(0).Origin;
  // If the bone stood at the plain aiming point, the camera check below would pass whichever of
  // the two was used.
  ASSERT_GT((Root - (Pawn->Location + FVector(0, 0, 5))).Size(), 10.f) << "the root bone is not the plain origin";
  Shadow->ShadowActor = Pawn;
  RI.Calls.clear();
  Shadow->PrepareForProjectorUse(Viewport);
  // Here the camera aims at bone 0 itself, without the 5 units added for a plain caster.
  EXPECT_LT(RI.WorldToCamera.TransformFVector(Root + FVector(0, 0, 300)).Size(), 0.01f);
  EXPECT_TRUE(RI.Balanced());
  Shadow->ShadowActor = Caster;
  // TearDown frees only Caster's render data, so what this render made for the pawn is freed here.
  delete Pawn->ActorRenderData;
  Pawn->ActorRenderData = nullptr;
}

}  // namespace
