// A GUI page drawn through the GX render device into the software back end,
// checked by image hash: the sample disc's GUI package (composed from its
// declarations), its menu textures and fonts saved to a memory disc and loaded
// back, the GUI controller opening the disc's title page through its script
// (dark checked background, the framed panel and the title its style draws)
// and drawing it with the pointer over it, at the full width and again with
// the design space narrowed to 0.75 of the canvas.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Core/Object/NativeFunction.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "GUI/GUIClasses.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/GXRender/GXDiscFrameFixture.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptPackages/FontPackage.h"
#include "Tools/ScriptPackages/TexturePackage.h"

// The client the GUI controller finds its viewport through; it opens none.
class UGUIImageClient : public UClient {
  DECLARE_CLASS(UGUIImageClient, UClient, CLASS_Transient, "GXRenderTest")

public:
  virtual ~UGUIImageClient() { ConditionalDestroy(); }
  UViewport* NewViewport(FName Name) override { return nullptr; }
};
IMPLEMENT_CLASS(UGUIImageClient)
SCRIPT_LAYOUT_EMPTY(UGUIImageClient)

DECLARE_NATIVE_LOOKUP(Core, UObject)

namespace {

class GXGUIPageImageTest : public GXDiscFrameTest {
protected:
  void AddToDisc() override {
    FString Error;
    UPackage* Fonts = MakeFontPackage(DEJAVU_SANS_TTF, &Error);
    ASSERT_NE(Fonts, nullptr) << *Error;
    SaveToDisc(Fonts, "../System/t_zulfonts.u", "t_zulfontsMade");

    RegisterGUIClasses();
    // The title page's script calls the object's natives and the GUI's.
    static const bool bLookups = [] {
      AddNativeLookup(FindCoreUObjectNative);
      for (FNativeLookupFunc Find : GGUINativeLookups)
        AddNativeLookup(Find);
      return true;
    }();
    (void)bLookups;
    RegisterNamesGUI();
    // The menu textures are in memory while the package is composed: its
    // objects and defaults name them.
    UPackage* Textures = MakeGUITexturePackage(&Error);
    ASSERT_NE(Textures, nullptr) << *Error;
    // The controller's defaults name two sounds of "Everything": empty sounds
    // of those names stand for them here (nothing is played).
    UPackage* Sounds = UObject::CreatePackage(nullptr, "Everything");
    for (const char* Name : {"OneShot", "Pcm16"})
      ASSERT_NE(UObject::StaticConstructObject(USound::StaticClass(), Sounds, FName(Name), RF_Public | RF_Standalone),
                nullptr);
    std::ifstream File(GUI_DECLARATIONS, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    ASSERT_TRUE(File) << GUI_DECLARATIONS;
    FScriptPackageComposer Composer;
    ASSERT_TRUE(Composer.ParseDeclarations(Text.str(), GUI_DECLARATIONS, &Error)) << *Error;
    ASSERT_TRUE(Composer.ComposeAndSave("GUI", "../System/GUI.u", &Error)) << *Error;
    // Saved and renamed without a collection, which would take the events the
    // composer gave the native classes.
    ASSERT_TRUE(SavePackage(Textures, nullptr, RF_Standalone, "../System/t_gui.u"));
    Textures->Rename("t_guiMade");
    ASSERT_TRUE(SavePackage(Sounds, nullptr, RF_Standalone, "../System/Everything.u"));
    Sounds->Rename("EverythingMade");
    UObject::ResetLoaders(nullptr, 0, 1);
    ASSERT_NE(UObject::LoadPackage(nullptr, "GUI", 0), nullptr);
  }
  void SetUp() override {
    GXDiscFrameTest::SetUp();
    if (HasFatalFailure())
      return;
    Viewport->SafeAreaWidth = 640, Viewport->SafeAreaHeight = 480;
    UClass* ControllerClass = LoadClass<UGUIController>(nullptr, "GUI.GUIController", nullptr, 0, nullptr);
    ASSERT_NE(ControllerClass, nullptr);
    UGUIImageClient* Client =
        ConstructObject<UGUIImageClient>(UGUIImageClient::StaticClass(), UObject::GetTransientPackage());
    Client->Viewports.AddItem(Viewport);
    Viewport->Client = Client;
    UInteractionMaster* Master =
        ConstructObject<UInteractionMaster>(UInteractionMaster::StaticClass(), UObject::GetTransientPackage());
    Master->Client = Client;
    Client->InteractionMaster = Master;
    Controller = ConstructObject<UGUIController>(ControllerClass, UObject::GetTransientPackage());
    Controller->Master = Master;
    Controller->ViewportOwner = Viewport;
    // The Remote points at the panel's lower right, fully present.
    Player = ConstructObject<APlayerController>(APlayerController::StaticClass(), UObject::GetTransientPackage());
    Player->PointerConfidence = 255;
    Viewport->PlayerActor = Player;
    ASSERT_TRUE(Controller->eventOpenMenu("GUI.zul_DlgMenuPressStart", "", "", 0));
    ASSERT_NE(Controller->ActivePage, nullptr);
    Controller->MouseX = 440.f, Controller->MouseY = 300.f;
  }
  void TearDown() override {
    GFontCache.Shutdown();
    GXDiscFrameTest::TearDown();
  }

  // Draws one frame of the controller on a new canvas.
  void DrawFrame() {
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass(), UObject::GetTransientPackage());
    Canvas->PresetFontName1 = "t_zulfonts.SmallFont";
    Canvas->PresetFontName2 = "t_zulfonts.MediumFont";
    Canvas->PresetFontName3 = "t_zulfonts.LargeFont";
    Canvas->Init(Viewport);
    Viewport->RenderInterface = Device->Lock(Viewport, nullptr, nullptr);
    ASSERT_NE(Viewport->RenderInterface, nullptr);
    Canvas->Update();
    ASSERT_NE(Canvas->CanvasUtil, nullptr);
    Controller->NativePreRender(Canvas);
    Controller->NativePostRender(Canvas);
    Canvas->CanvasUtil->Flush(1);
    Device->Unlock(Viewport->RenderInterface);
  }

  UGUIController* Controller = nullptr;
  APlayerController* Player = nullptr;
};

// Whether the region holds a pixel brighter than Level in every channel.
bool Bright(uint32_t X0, uint32_t Y0, uint32_t W, uint32_t H, uint8_t Level) {
  for (uint32_t y = Y0; y < Y0 + H; y++)
    for (uint32_t x = X0; x < X0 + W; x++) {
      const GXColor C = EfbPixel(x, y);
      if (C.r > Level && C.g > Level && C.b > Level)
        return true;
    }
  return false;
}

uint32_t PixelKey(GXColor C) { return uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b; }

TEST_F(GXGUIPageImageTest, TheTitlePageAndThePointerDrawWithTheirImageHashAtBothWidths) {
  struct FCase {
    FLOAT WidthFactor;
    uint32_t PanelLeft;  // the panel's left edge: its frame's light rim
    uint64_t Hash;
  } Cases[] = {
      {1.f, 128, 0x30cb0535d9a1cb02ull},
      {0.75f, 176, 0xbc613b30188e5387ull},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.WidthFactor);
    Controller->WidthFactor = C.WidthFactor;
    DrawFrame();
    const GXColor Rim = EfbPixel(C.PanelLeft + 1, 240), Outside = EfbPixel(C.PanelLeft - 20, 240);
    EXPECT_GT(Rim.r, 180);
    EXPECT_LT(Outside.r, 80);
    EXPECT_TRUE(Bright(440, 300, 16, 16, 240)) << "the pointer";
    // Right of the arrow's steep edge, inside its 16 x 16 square, the page shows
    // through unchanged.
    EXPECT_FALSE(Bright(449, 300, 7, 3, 100)) << "beside the arrow";
    EXPECT_EQ(PixelKey(EfbPixel(454, 301)), PixelKey(EfbPixel(454, 297))) << "beside the arrow";
    // The title in the panel's middle, warm white; nothing of it above the panel.
    EXPECT_FALSE(Bright(0, 0, 640, 140, 200)) << "above the panel";
    EXPECT_TRUE(Bright(240, 228, 160, 24, 170)) << "the title";
    const uint64_t Hash = HashRegion(0, 0, 640, 480);
    EXPECT_EQ(Hash, C.Hash) << std::hex << Hash << " "
                            << DumpRegion("GUIPage" + std::to_string(INT(C.WidthFactor * 100)), 0, 0, 640, 480);
  }
}

}  // namespace
