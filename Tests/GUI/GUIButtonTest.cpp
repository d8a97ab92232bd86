// The graphic button's drawing over a canvas that records its calls: the five
// placements, the source rectangle's defaults, the state's tint, check boxes,
// and the button's background beneath.
#include <gtest/gtest.h>

#include "Engine/Render/Texture.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"

namespace {

class GUIButtonTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Recorder = RecordingCanvas();
    Image = NewTexture(64, 64, "Img");
    Button = (UGUIGFXButton*)MakeComponent(UGUIGFXButton::StaticClass(), nullptr, 100.f, 50.f, 32.f, 16.f, "Button");
    Button->Graphic = Image;
    for (INT State = 0; State < GUI_MENU_STATES; State++)
      Button->GraphicColors[State] = FColor(10 * (State + 1), 0, 0, 255);
  }
  std::vector<std::string> Draw() {
    Calls.clear();
    Button->Draw(Recorder);
    return Calls;
  }
  UTestRecordingCanvas* Recorder = nullptr;
  UTexture* Image = nullptr;
  UGUIGFXButton* Button = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(GUIButtonTest, PlacementsAndSourceRectangle) {
  struct Case {
    BYTE Position;
    INT X, Y, W, H;
    const char* Call;
  };
  for (const Case& Test : {
           // The whole source squeezed into the button.
           Case{0, 0, 0, 0, 0, "DrawTile Img 100 50 32 16 0 0 64 64 | 10 0 0 255 5"},
           // The middle of the source, one texel a pixel.
           Case{1, 0, 0, 0, 0, "DrawTile Img 100 50 32 16 16 24 32 16 | 10 0 0 255 5"},
           Case{2, 0, 0, 0, 0, "DrawTileScaleBound Img 100 50 32 16 | 10 0 0 255 5"},
           // Negative corners read as 0, a width of -3 as the material's.
           Case{0, -5, -7, -3, 8, "DrawTile Img 100 50 32 8 0 0 64 8 | 10 0 0 255 5"},
           Case{7, 4, 2, 8, 8, "DrawTile Img 100 50 8 8 4 2 8 8 | 10 0 0 255 5"},
       }) {
    Button->GraphicPosition = Test.Position;
    Button->GraphicX = Test.X;
    Button->GraphicY = Test.Y;
    Button->GraphicWidth = Test.W;
    Button->GraphicHeight = Test.H;
    EXPECT_EQ(Draw(), Lines{Test.Call}) << (INT)Test.Position;
  }
}

TEST_F(GUIButtonTest, TintFollowsTheStateSourceAndCheckBoxesTheirTick) {
  UGUIComponent* Source = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0, 0, 1, 1);
  Source->MenuState = MS_Focused;
  Button->StateSource = Source;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 100 50 32 16 0 0 64 64 | 30 0 0 255 5"});
  Button->StateSource = nullptr;
  Button->GraphicFlags |= UGUIGFXButton::bCheckBox;
  EXPECT_EQ(Draw(), Lines{}) << "not ticked";
  Button->GraphicFlags |= UGUIGFXButton::bChecked;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 100 50 32 16 0 0 64 64 | 255 255 255 255 5"});
  Button->MenuState = MS_Disabled;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 100 50 32 16 0 0 64 64 | 200 200 200 200 5"});
  Button->ComponentFlags &= ~UGUIComponent::bVisible;
  EXPECT_EQ(Draw(), Lines{});
}

TEST_F(GUIButtonTest, ClientBoundsAndTheStylesBackgroundBeneath) {
  Button->GraphicFlags |= UGUIGFXButton::bUseClientBounds;
  Button->ClientBounds[0] = 102;
  Button->ClientBounds[1] = 52;
  Button->ClientBounds[2] = 130;
  Button->ClientBounds[3] = 64;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 102 52 28 12 0 0 64 64 | 10 0 0 255 5"});
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
  Style->Controller = Controller;
  Style->StateImages[0].Image = NewTexture(8, 8, "Back");
  Style->StateImages[0].Color = FColor(1, 2, 3, 255);
  Style->RenderStyles[0] = 1;
  Button->Style = Style;
  const Lines Seen = Draw();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].rfind("DrawTile Back ", 0), 0u) << Seen[0];
  EXPECT_EQ(Seen[1], "DrawTile Img 102 52 28 12 0 0 64 64 | 10 0 0 255 5");
}

}  // namespace
