// A HUD's world lines in a frame drawn through the GX render device into the
// software back end, checked by image hash: the Engine package composed and
// loaded with the built-in shaders' package, a HUD owned by a player
// controller whose player is the viewport, and the HUD's Draw3DLine native
// called as script calls it between Lock and Unlock under a perspective
// camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/GXRender/GXDiscFrameFixture.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

class GXHUDLineFrameImageTest : public GXDiscFrameTest {
protected:
  void SetUp() override {
    // The HUD's natives bind by name as the Engine package loads.
    static const INT HUDLookup = AddNativeLookup(FindEngineAHUDNative);
    (void)HUDLookup;
    GXDiscFrameTest::SetUp();
    if (HasFatalFailure())
      return;

    UPackage* Package = UObject::CreatePackage(nullptr, "HUDLineFrame");
    Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass(), Package, FName("Info"));
    Info->LevelInfo = Info;
    Info->LevelFlags |= ALevelInfo::bActorsInitialized;  // script runs
    HUDClass = MakeTestScriptClass("LineFrameHUD", AHUD::StaticClass());
    HUD = (AHUD*)UObject::StaticConstructObject(HUDClass, Package, FName("TheHUD"), 0, nullptr, GError, nullptr);
    Player = ConstructObject<APlayerController>(APlayerController::StaticClass(), Package, FName("Player"));
    HUD->LevelInfo = Info;
    Player->HudObject = HUD;
    Player->Player = Viewport;
    Info->FirstController = Player;
    Draw3DLine = AHUD::StaticClass()->GetDefaultObject()->FindFunction(FName("Draw3DLine"));
    ASSERT_NE(Draw3DLine, nullptr);
    Colour = FindField<UStructProperty>(AActor::StaticClass(), "LightingColor");
    ASSERT_NE(Colour, nullptr);
  }
  void AddToDisc() override {
    for (const char* Package : {"Core", "Engine"})
      ASSERT_NE(UObject::LoadPackage(nullptr, Package, 0), nullptr) << Package;
  }
  void TearDown() override {
    if (Info)
      Info->FirstController = nullptr;
    GXDiscFrameTest::TearDown();
  }

  // Calls the HUD's Draw3DLine from a new function of the HUD's class, as
  // script does: vector constants and the HUD's LightingColor set to Color.
  void DrawLine(const FVector& Start, const FVector& End, FColor Color) {
    FTestScriptFunction Builder(HUDClass, *FString::Printf("Line%d", Lines++));
    Builder.Return<UIntProperty>();
    UFunction* Function = Builder.Finish();
    FScriptAssembler A;
    A.Return()
        .FinalFunction(FScriptObject(UObject::GetObjectHandle(Draw3DLine)))
        .VectorConst(Start.X, Start.Y, Start.Z)
        .VectorConst(End.X, End.Y, End.Z)
        .InstanceVariable(FScriptObject(UObject::GetObjectHandle(Colour)))
        .EndParms();
    SetScript(Function, A.MemoryForm());
    HUD->LightingColor = Color;
    INT Result = 0;
    HUD->ProcessEvent(Function, &Result);
  }

  // A camera at (-300, 0, 50) looking along +X, 90 degrees across at 4:3,
  // depth 0 at the near plane and 1 at the far one.
  static void SetCamera(FRenderInterface* RI) {
    FMatrix View = FMatrix::Identity;
    const FVector Eye(-300.f, 0.f, 50.f), Axes[3] = {FVector(0, 1, 0), FVector(0, 0, 1), FVector(1, 0, 0)};
    for (INT c = 0; c < 3; c++) {
      View.M[0][c] = Axes[c].X;
      View.M[1][c] = Axes[c].Y;
      View.M[2][c] = Axes[c].Z;
      View.M[3][c] = -(Eye | Axes[c]);
    }
    const FLOAT Near = 8.f, Far = 8192.f;
    FMatrix Projection = FMatrix::Identity;
    Projection.M[1][1] = 4.f / 3.f;
    Projection.M[2][2] = Far / (Far - Near);
    Projection.M[2][3] = 1.f;
    Projection.M[3][2] = -Near * Far / (Far - Near);
    Projection.M[3][3] = 0.f;
    RI->SetTransform(TT_CameraToScreen, Projection);
    RI->SetTransform(TT_WorldToCamera, View);
    RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  }

  ALevelInfo* Info = nullptr;
  AHUD* HUD = nullptr;
  APlayerController* Player = nullptr;
  UClass* HUDClass = nullptr;
  UFunction* Draw3DLine = nullptr;
  UStructProperty* Colour = nullptr;
  INT Lines = 0;
};

// A square outline on a wall 300 ahead, a floor line running away from the
// camera and a diagonal: each a line list of one line drawn in its colour.
TEST_F(GXHUDLineFrameImageTest, AHUDsWorldLinesInAFrameHaveTheirImageHash) {
  DrawLine(FVector(0, 0, 0), FVector(0, 100, 0), FColor(255, 0, 0, 255));  // no render interface yet: nothing
  Viewport->RenderInterface = Device->Lock(Viewport, nullptr, nullptr);
  ASSERT_NE(Viewport->RenderInterface, nullptr);
  SetCamera(Viewport->RenderInterface);
  const FColor Red(255, 40, 40, 255), Green(40, 255, 40, 255), Blue(80, 120, 255, 255), White(255, 255, 255, 255);
  const FVector Corners[4] = {FVector(0, -100, -50), FVector(0, 100, -50), FVector(0, 100, 150),
                              FVector(0, -100, 150)};
  for (INT i = 0; i < 4; i++)
    DrawLine(Corners[i], Corners[(i + 1) % 4], Red);
  DrawLine(FVector(-250, -40, 0), FVector(600, -40, 0), Green);
  DrawLine(Corners[0], Corners[2], Blue);
  DrawLine(FVector(-100, 120, 0), FVector(-100, 120, 100), White);
  Device->Unlock(Viewport->RenderInterface);
  Viewport->RenderInterface = nullptr;

  // Lines where the camera sees them, and nothing in the corners of the frame.
  auto Inked = [](uint32_t X0, uint32_t Y0, uint32_t W, uint32_t H, bool (*Test)(const GXColor&)) {
    for (uint32_t y = Y0; y < Y0 + H; y++)
      for (uint32_t x = X0; x < X0 + W; x++)
        if (Test(EfbPixel(x, y)))
          return true;
    return false;
  };
  auto AnyInk = [](const GXColor& C) { return C.r || C.g || C.b; };
  auto Reddish = [](const GXColor& C) { return C.r > 200 && C.g < 100 && C.b < 100; };
  // The square's left edge at y = -100, 300 ahead: x = 320 - 320 * 100 / 300.
  EXPECT_TRUE(Inked(209, 150, 6, 120, Reddish)) << "the square's left edge";
  EXPECT_TRUE(Inked(425, 150, 6, 120, Reddish)) << "the square's right edge";
  EXPECT_FALSE(Inked(0, 0, 40, 40, AnyInk)) << "the top left corner";
  EXPECT_FALSE(Inked(600, 440, 40, 40, AnyInk)) << "the bottom right corner";
  EXPECT_EQ(HashRegion(0, 0, 640, 480), 0xfcb3ab68c3fd5610ull) << std::hex << HashRegion(0, 0, 640, 480) << " "
                                              << DumpRegion("HUDLines", 0, 0, 640, 480);
}

}  // namespace
