// A blood screen effect drawn through the GX render device into the software
// back end, checked by image hash: the sample disc's screen-effects package
// saved to a memory disc and loaded back by the effect's Initialize, twenty
// particles made from a fixed seed, drawn in one draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Canvas/HudEffect.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Material.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/GXRender/GXDiscFrameFixture.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tools/ScriptPackages/TexturePackage.h"

namespace {

class GXHudEffectImageTest : public GXDiscFrameTest {
protected:
  void SetUp() override {
    GXDiscFrameTest::SetUp();
    if (!HasFatalFailure())
      Viewport->SafeAreaWidth = 640, Viewport->SafeAreaHeight = 480;
  }
  void AddToDisc() override {
    FString Error;
    UPackage* Made = MakeScreenEffectsPackage(&Error);
    ASSERT_NE(Made, nullptr) << *Error;
    SaveToDisc(Made, "../System/t_interface_mb.u", "t_interface_mbMade");
  }
};

TEST_F(GXHudEffectImageTest, ABloodEffectFromAFixedSeedDrawsItsImageHash) {
  ULevel* Level = ConstructObject<ULevel>(ULevel::StaticClass(), UObject::GetTransientPackage());
  ALight* Clock = ConstructObject<ALight>(ALight::StaticClass(), UObject::GetTransientPackage());
  Clock->XLevel = Level;
  UHudEffectBlood* Blood = ConstructObject<UHudEffectBlood>(UHudEffectBlood::StaticClass(), UObject::GetTransientPackage());
  Blood->Initialize();
  ASSERT_NE(Blood->Material, nullptr);
  EXPECT_STREQ(Blood->Material->GetName(), "t_splats_finalbl");
  ASSERT_TRUE(Blood->Material->IsA(UFinalBlend::StaticClass()));
  UMaterial* Atlas = ((UFinalBlend*)Blood->Material)->Material;
  ASSERT_NE(Atlas, nullptr);
  EXPECT_STREQ(Atlas->GetName(), "t_splats");
  // The atlas itself is drawn through the built-in screen-effect shader and
  // final blend (GX draws a final blend only over a shader material).
  Blood->Material = Atlas;
  Blood->CellsX = Blood->CellsY = 2;
  Blood->TimeSource = Clock;
  Blood->ReferenceDir = FVector(1.f, 0.f, 0.f);
  Blood->EffectDir = FVector(1.f, 1.f, 0.f);
  Blood->ClearParticles();
  Level->ElapsedTime = 10.0;
  appSRandInit(12345);
  Blood->CreateParticles(20);
  Level->ElapsedTime = 10.5;

  FRenderInterface* RI = Device->Lock(Viewport, nullptr, nullptr);
  ASSERT_NE(RI, nullptr);
  Blood->Render(RI);
  Device->Unlock(RI);
  EXPECT_EQ(Blood->ActiveParticles.Num(), 20);

  bool bInked = false;
  for (uint32_t y = 0; y < 480 && !bInked; y += 2)
    for (uint32_t x = 0; x < 640 && !bInked; x += 2) {
      const GXColor C = EfbPixel(x, y);
      bInked = C.r || C.g || C.b;
    }
  EXPECT_TRUE(bInked) << "the splats reach the frame";
  EXPECT_EQ(HashRegion(0, 0, 640, 480), 0x5ef4058eeaba66e9ull) << std::hex << HashRegion(0, 0, 640, 480) << " "
                                               << DumpRegion("HudEffectBlood", 0, 0, 640, 480);
}

}  // namespace
