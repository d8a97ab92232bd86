// Camera effects: the overlay's colour, the sub-action's alpha and the
// manager events it raises, and the capture's material after a collection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/CanvasUtilBase.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/Material.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

// A manager that records the events raised on it.
class UTestRecordingEffectManager : public UCameraEffectManager {
  DECLARE_CLASS(UTestRecordingEffectManager, UCameraEffectManager, 0, "EngineTest")

public:
  // Borrowed from the test, which points it at a vector on its own stack; while it is null, events
  // are dropped without a record.
  std::vector<std::string>* Events;

  // ConditionalDestroy runs here because virtual calls still reach this class's overrides; in a
  // base destructor they no longer would.
  virtual ~UTestRecordingEffectManager() { ConditionalDestroy(); }
  // Stores the function's name and does not forward to the base, so no script runs and Parms and
  // Result stay untouched.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Events)
      Events->push_back(Function->GetName());
  }
};
IMPLEMENT_CLASS(UTestRecordingEffectManager)
BEGIN_SCRIPT_LAYOUT(UTestRecordingEffectManager)
  SCRIPT_NATIVE(Events)
END_SCRIPT_LAYOUT(UTestRecordingEffectManager)

namespace {

class CameraEffectTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  FRecordingRenderInterface RI;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
  }
};

TEST_F(CameraEffectTest, AnOverlayWithoutMaterialDrawsNothing) {
  // OverlayMaterial is left unset while alpha and colour are both visible values, so the absent
  // material is what keeps the call log empty.
  UCamOverlay* Overlay = (UCamOverlay*)Make(UCamOverlay::StaticClass(), "Overlay");
  Overlay->Alpha = 0.5f;
  Overlay->OverlayColor = FColor(10, 20, 30, 200);
  Overlay->PostRender(Viewport, &RI);
  EXPECT_TRUE(RI.Calls.empty());
  EXPECT_EQ(Overlay->NeedsPostOpaqueRender(), 0);
  UCamSituationalAwareness* Awareness = (UCamSituationalAwareness*)Make(UCamSituationalAwareness::StaticClass());
  EXPECT_EQ(Awareness->NeedsPostOpaqueRender(), 1);
}

// Keeps the vertices of each dynamic stream it is given.
class FStreamKeeper : public FRecordingRenderInterface {
public:
  std::vector<FCanvasVertex> Vertices;
  // Copies a stream only when its stride is that of a canvas vertex; bytes in another layout would
  // read as meaningless colours.
  INT SetDynamicStream(FVertexStream* InStream) override {
    if (InStream->GetStride() == INT(sizeof(FCanvasVertex))) {
      std::vector<BYTE> Bytes(InStream->GetSize());
      InStream->GetStreamData(Bytes.data());
      const size_t Count = Bytes.size() / sizeof(FCanvasVertex);
      // First is the old end, so streams add up: with 6 vertices held and 6 arriving, the copy
      // fills 6 to 11. The address is taken after the resize, which may move the storage.
      const size_t First = Vertices.size();
      Vertices.resize(First + Count);
      memcpy(&Vertices[First], Bytes.data(), Count * sizeof(FCanvasVertex));
    }
    return FRecordingRenderInterface::SetDynamicStream(InStream);
  }
};

TEST_F(CameraEffectTest, AnOverlayScalesItsColoursAlphaByItsOwn) {
  UCamOverlay* Overlay = (UCamOverlay*)Make(UCamOverlay::StaticClass(), "Overlay");
  Overlay->OverlayMaterial = FBuiltInShaders::GetOpaqueWhiteTexture();
  ASSERT_NE(Overlay->OverlayMaterial, nullptr);
  Overlay->Alpha = 0.5f;
  Overlay->OverlayColor = FColor(10, 20, 30, 200);
  FStreamKeeper Keeper;
  Overlay->PostRender(Viewport, &Keeper);
  // Without this stop an overlay that drew nothing would pass, as the loop below would check no
  // vertex.
  ASSERT_FALSE(Keeper.Vertices.empty());
  for (const FCanvasVertex& V : Keeper.Vertices) {
    // 200 * 0.5 = 100; the colour channels are not scaled.
    EXPECT_EQ(V.Color.A, 100);
    EXPECT_EQ(V.Color.R, 10);
    EXPECT_EQ(V.Color.B, 30);
  }
  EXPECT_TRUE(Keeper.Balanced());
}

TEST_F(CameraEffectTest, TheSubActionSetsAlphaAndRaisesTheManagersEvents) {
  std::vector<std::string> Events;
  UTestRecordingEffectManager* Manager =
      (UTestRecordingEffectManager*)Make(UTestRecordingEffectManager::StaticClass(), "Manager");
  Manager->Events = &Events;
  // Links the pieces: the scene's ViewActor is the player, the player's LevelInfo is Info, and
  // slot 0 of Info holds the recording manager.
  Info->CameraEffectManagers[0] = Manager;
  APlayerController* Player = Viewport->PlayerActor;
  Player->LevelInfo = Info;
  ASceneManager* Scene = (ASceneManager*)Place(ASceneManager::StaticClass(), "Scene", FVector(0, 0, 0));
  Scene->ViewActor = Player;
  UCamOverlay* Effect = (UCamOverlay*)Make(UCamOverlay::StaticClass(), "Effect");
  USubActionCameraEffect* Sub = (USubActionCameraEffect*)Make(USubActionCameraEffect::StaticClass(), "Sub");
  Sub->CameraEffect = Effect;
  Sub->StartAlpha = 0.2f;
  Sub->EndAlpha = 0.8f;
  // A linear blend halfway from 0.2 to 0.8 would give 0.5; a zero duration skips the blend, so
  // Update(0.5) sets 0.8.
  Sub->Duration = 0.f;
  Sub->StartFraction = 0.f;
  Sub->EndFraction = 1.f;
  Sub->SpanFraction = 1.f;
  EXPECT_TRUE(Sub->Update(0.5f, Scene));
  EXPECT_FLOAT_EQ(Effect->Alpha, 0.8f) << "no duration: the end alpha at once";
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0], "SetCustomCameraEffect");
  Sub->EndAlpha = 0.f;
  // Clears what the first Update left in Status, so that the second call runs afresh.
  Sub->Status = 0;
  EXPECT_TRUE(Sub->Update(0.5f, Scene));
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[1], "RestoreDefaultEffect") << "faded out: the default effect again";
  // Events is local to this body while Info belongs to the fixture, so the slot is emptied before
  // tear-down could raise an event into a vector that is gone.
  Info->CameraEffectManagers[0] = nullptr;
}

TEST_F(CameraEffectTest, AfterACollectionTheCaptureDrawsThroughALiveMaterial) {
  UCamRenderTarget* Capture = (UCamRenderTarget*)Make(UCamRenderTarget::StaticClass(), "Capture");
  Capture->PreRender(Viewport, &RI);
  Capture->PostRender(Viewport, &RI);
  ASSERT_NE(UCamRenderTarget::CaptureMaterial, nullptr);
  // The temporary-objects root clears the pointer at a collection.
  UCamRenderTarget::CaptureMaterial = nullptr;
  Capture->PreRender(Viewport, &RI);
  Capture->PostRender(Viewport, &RI);
  ASSERT_NE(UCamRenderTarget::CaptureMaterial, nullptr) << "made again";
  // The remade material must show this capture's own target, not merely exist.
  EXPECT_EQ(UCamRenderTarget::CaptureMaterial->TextureInterface, (FBaseTexture*)Capture->Target);
  EXPECT_TRUE(RI.Balanced());
  Capture->ConditionalDestroy();
  EXPECT_EQ(Capture->Target, nullptr);
}

}  // namespace
