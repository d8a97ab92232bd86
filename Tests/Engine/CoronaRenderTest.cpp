// Coronas: colour and size rules, the visible list, the 64 slots and fading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/Render/HitProxies.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"

namespace {

class CoronaRenderTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  FCoronaRender Render;
  UTexture* Glow = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
    Glow = (UTexture*)Make(UTexture::StaticClass());
    Glow->USize = Glow->VSize = 16;
  }
  AActor* Light(const FVector& Location, FLOAT FadeRate = 1.f, UClass* Class = AActor::StaticClass()) {
    AActor* L = Place(Class, nullptr, Location);
    L->SetCollision(0, 0, 0);  // the occlusion trace starts at it
    L->ActorFlags |= AActor::bCorona;
    L->Skins.AddItem(Glow);
    L->CoronaFadeRate = FadeRate;
    L->DrawScale = 1.f;
    L->DrawScale3D = FVector(1, 1, 1);
    Level->Actors.AddItem(L);
    return L;
  }
  // Draws the coronas at viewport time Time, from the origin looking along X.
  INT DrawAt(DOUBLE Time) {
    Viewport->FrameTime = Time;
    FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f,
                          NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
    FRecordingRenderInterface RI;
    Render.RenderCoronas(&Node, &RI);
    INT Drawn = 0;
    for (const std::string& Call : RI.Calls) Drawn += Call.rfind("DrawPrimitive", 0) == 0;
    return Drawn;
  }
  FCoronaInfo* Info(AActor* L) {
    for (FCoronaInfo& I : Render.Coronas)
      if (I.Actor == L)
        return &I;
    return nullptr;
  }
};

TEST_F(CoronaRenderTest, HueAndSaturationGiveTheColour) {
  const FVector C = FCoronaRender::HueColor(200, 0);
  EXPECT_NEAR(C.X, 30.f / 85.f, 1e-6f);
  EXPECT_NEAR(C.Y, 0.f, 1e-6f);
  EXPECT_NEAR(C.Z, 55.f / 84.f, 1e-6f);
  const FVector White = FCoronaRender::HueColor(40, 255);
  EXPECT_NEAR(White.X, 1.f, 1e-6f);
  EXPECT_NEAR(White.Y, 1.f, 1e-6f);
  EXPECT_NEAR(White.Z, 1.f, 1e-6f);
  const FVector Green = FCoronaRender::HueColor(85, 0);
  EXPECT_NEAR(Green.Y, 1.f, 1e-6f);
}

TEST_F(CoronaRenderTest, BetweenTenAndTenThousandUnitsTheScreenSizeStaysPut) {
  for (FLOAT D : {10.f, 100.f, 2500.f, 10000.f})
    EXPECT_NEAR(FCoronaRender::DistanceFactor(D) / D, 1.f / 1000.f, 1e-9f) << D;
  EXPECT_EQ(FCoronaRender::DistanceFactor(2.f), 0.01f);
  EXPECT_EQ(FCoronaRender::DistanceFactor(50000.f), 10.f);
}

TEST_F(CoronaRenderTest, TheVisibleListHoldsEachLightOnceAndWrapsAtSixtyFour) {
  AActor* First = Light(FVector(100, 0, 0));
  Render.AddVisibleLight(First);
  Render.AddVisibleLight(First);
  EXPECT_EQ(Render.VisibleCount, 1);
  for (INT i = 1; i < 64; i++) Render.AddVisibleLight(Light(FVector(100, (FLOAT)i, 0)));
  EXPECT_EQ(Render.VisibleCount, 0) << "64 entries: the count wrapped";
  AActor* Extra = Light(FVector(100, 0, 10));
  Render.AddVisibleLight(Extra);
  EXPECT_EQ(Render.VisibleLights[0], Extra) << "the 65th overwrote the first";
  Render.Reset();
  EXPECT_EQ(Render.VisibleLights[0], nullptr);
}

// After the count wrapped, a light already listed this frame (in a slot above
// the count) is not listed a second time; a light of an earlier frame is gone
// once the list is cleared.
TEST_F(CoronaRenderTest, AfterTheCountWrappedALightIsStillListedOnce) {
  std::vector<AActor*> Lights;
  for (INT i = 0; i < 64; i++) {
    Lights.push_back(Light(FVector(100, (FLOAT)i, 0)));
    Render.AddVisibleLight(Lights.back());
  }
  ASSERT_EQ(Render.VisibleCount, 0);
  for (INT Again : {10, 63, 1}) {
    Render.AddVisibleLight(Lights[size_t(Again)]);
    EXPECT_EQ(Render.VisibleCount, 0) << Again;
    EXPECT_EQ(Render.VisibleLights[0], Lights[0]) << Again;
    INT Slots = 0;
    for (AActor* Listed : Render.VisibleLights) Slots += Listed == Lights[size_t(Again)];
    EXPECT_EQ(Slots, 1) << Again;
  }
  Render.ClearVisibleLights();
  EXPECT_EQ(Render.VisibleCount, 0);
  for (AActor* Listed : Render.VisibleLights) EXPECT_EQ(Listed, nullptr);
}

// A lamp the level destroys leaves the corona renderer at once: neither its
// corona nor its visible slot keeps a pointer that a collection could leave
// dangling. Other lights keep theirs.
TEST_F(CoronaRenderTest, ADestroyedLampLeavesItsCoronaAndItsVisibleSlot) {
  GCoronaRender.Reset();
  AActor* Lamp = Light(FVector(100, 0, 0));
  AActor* Other = Light(FVector(100, 50, 0));
  for (AActor* L : {Lamp, Other}) {
    GCoronaRender.AddVisibleLight(L);
    GCoronaRender.AddCoronaLight(nullptr, L, 0.25f);
  }
  ASSERT_TRUE(Level->DestroyActor(Lamp));
  for (const FCoronaInfo& I : GCoronaRender.Coronas) EXPECT_NE(I.Actor, Lamp);
  for (AActor* Listed : GCoronaRender.VisibleLights) EXPECT_NE(Listed, Lamp);
  EXPECT_EQ(GCoronaRender.VisibleLights[1], Other);
  INT Kept = 0;
  for (const FCoronaInfo& I : GCoronaRender.Coronas) Kept += I.Actor == Other;
  EXPECT_EQ(Kept, 1);
  GCoronaRender.Reset();
}

TEST_F(CoronaRenderTest, ASixtyFifthLightWaitsForAFreeSlot) {
  for (INT i = 0; i < 64; i++) Render.AddCoronaLight(nullptr, Light(FVector(100, (FLOAT)i, 0)), 0.25f);
  AActor* Waiting = Light(FVector(100, 0, 50));
  Render.AddCoronaLight(nullptr, Waiting, 0.25f);
  EXPECT_EQ(Info(Waiting), nullptr);
  EXPECT_NEAR(Render.Coronas[0].Brightness, 0.5f, 1e-6f);
  Render.Coronas[5] = FCoronaInfo();
  Render.NextFree = 0;
  Render.AddCoronaLight(nullptr, Waiting, 0.25f);
  EXPECT_EQ(Info(Waiting), &Render.Coronas[5]);
}

TEST_F(CoronaRenderTest, ASecondFrameGivesFadeStepOneAndAnOccludedLightFadesOut) {
  AActor* L = Light(FVector(500, 0, 0), 0.25f);
  Render.AddVisibleLight(L);
  EXPECT_EQ(DrawAt(0.2), 1) << "first seen: fades in";
  EXPECT_NEAR(Render.FadeStep, 0.6f, 1e-6f);
  EXPECT_NEAR(Info(L)->Brightness, 2 * 0.6f * 0.25f, 1e-5f);
  DrawAt(1.2);
  EXPECT_EQ(Render.FadeStep, 1.f) << "a 1 s frame gives 1.0, not 3.0";
  EXPECT_NEAR(Info(L)->Brightness, 0.3f - 0.25f + 0.5f, 1e-5f);
  // Occluded at its last test: it keeps fading though still reported.
  Info(L)->Occluded = 1;
  Info(L)->LastTestTime = 1.2;
  const FLOAT Before = Info(L)->Brightness;
  DrawAt(1.3);
  ASSERT_NE(Info(L), nullptr);
  EXPECT_NEAR(Info(L)->Brightness, Before - 0.3f * 0.25f, 1e-5f);
  // A light that left the level frees its slot at the next draw.
  Level->Actors.RemoveItem(L);
  EXPECT_EQ(DrawAt(1.35), 0);
  EXPECT_EQ(Info(L), nullptr);
}

TEST_F(CoronaRenderTest, ALightsOwnSettingsLimitTurnAndDrawItsCoronaAndAHitNamesIt) {
  ALight* L = (ALight*)Light(FVector(1000, 0, 0), 1.f, ALight::StaticClass());
  EXPECT_EQ(L->MinCoronaSize, 0.f);
  EXPECT_GE(L->MaxCoronaSize, 100000.f) << "no upper limit by default";
  // Its own quad at distance 1000 without limits: half sizes 512.
  Render.AddVisibleLight(L);
  DrawAt(0.5);
  const FVector Centre(1000, 0, 0);
  EXPECT_NEAR((Screen.Vertices[0].Position - Centre).Size(), 512.f * appSqrt(2.f), 0.5f);
  const FVector Corner1 = Screen.Vertices[1].Position;

  // Limited to 100 and turned a quarter: the first corner lies where the
  // second was, drawn to the limit.
  L->MaxCoronaSize = 100.f;
  L->CoronaRotationOffset = 16384.f;
  DrawAt(0.6);
  const FVector Limited = Centre + (Corner1 - Centre) * (100.f / 512.f);
  EXPECT_NEAR((Screen.Vertices[0].Position - Limited).Size(), 0.f, 0.05f);
  L->MinCoronaSize = 300.f;
  L->MaxCoronaSize = 400.f;
  L->DrawScale = 0.1f;
  DrawAt(0.7);
  EXPECT_NEAR((Screen.Vertices[0].Position - Centre).Size(), 300.f * appSqrt(2.f), 0.5f) << "grown to the floor";

  // Drawn through the final blend, or its skin as it is; a hit names it.
  FRecordingRenderInterface RI;
  Viewport->RenderInterface = &RI;
  Viewport->HitTestActive = 1;
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f,
                        NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  auto Drawn = [&](DOUBLE Time) {
    RI.Calls.clear();
    Viewport->FrameTime = Time;
    Render.RenderCoronas(&Node, &RI);
    std::string Calls;
    for (const std::string& Call : RI.Calls)
      if (Call.rfind("SetMaterial", 0) == 0 || Call.rfind("PushHit", 0) == 0 || Call.rfind("PopHit", 0) == 0)
        Calls += Call + ";";
    return Calls;
  };
  const std::string Hit = "PushHit " + std::to_string(sizeof(HActor));
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  ASSERT_NE(Blend, nullptr);
  EXPECT_EQ(Drawn(0.8), Hit + ";SetMaterial 0 " + Blend->GetName() + ";PopHit " + std::to_string(sizeof(HActor)) + ";");
  L->LightFlags |= ALight::bDirectCorona;
  EXPECT_NE(Drawn(0.9).find(std::string("SetMaterial 0 ") + Glow->GetName()), std::string::npos);
  Viewport->HitTestActive = 0;
  Viewport->RenderInterface = nullptr;
}

}  // namespace
