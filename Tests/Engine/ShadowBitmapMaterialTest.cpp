// Dynamic shadow materials: the fallback while off or unrendered, and a
// shadow render that leaves the player's view as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderUtil.h"
#include "Engine/Render/ShadowBitmapMaterial.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"

namespace {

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
    Caster->ActorRenderData = nullptr;
    FEngineLevelTest::TearDown();
  }
};

TEST_F(ShadowBitmapMaterialTest, OffOrUnrenderedItStandsForItsFallback) {
  EXPECT_EQ(Shadow->Get(0.0, Viewport), Fallback) << "before the first render";
  EXPECT_EQ(Shadow->GetRenderInterface(), nullptr);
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
  EXPECT_EQ(Viewport->SizeX, 640);
  EXPECT_EQ(Caster->LastRenderedTime, 42.f) << "the shadow render does not count as seeing the caster";
}

}  // namespace
