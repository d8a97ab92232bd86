// The scroll text over a canvas that records its calls: the wrap and its
// restart, appending at the bottom, the line limit, the reveal with its block
// cursor, and the word under the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"

namespace {

using Lines = std::vector<std::string>;

// A scroll text at (100, 100), 200 x 100, in a font whose glyphs are 6 x 10
// (so 10 slots of 10 pixels), lines broken at '|'.
class GUIScrollTextTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Recorder = RecordingCanvas();
    Controller->ResScale = Controller->ResScaleX = Controller->ResScaleY = 1.f;
    Controller->WhiteTile = NewTexture(32, 32, "White");
    Controller->PulseAlphaB = 200.7f;
    UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
    Style->Controller = Controller;
    Style->TextScaleX = Style->TextScaleY = 1.f;
    UGUIFont* Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "TextFont");
    Font->FontArrayNames.AddItem(PageFont("Face")->GetPathName());
    Font->FontScaleX = Font->FontScaleY = 1.f;
    for (INT State = 0; State < GUI_MENU_STATES; State++) {
      Style->Fonts[State] = Font;
      Style->RenderStyles[State] = 1;
    }
    Text = (UGUIScrollText*)MakeComponent(UGUIScrollText::StaticClass(), nullptr, 100, 100, 200, 100, "Text");
    Text->Style = Style;
    Text->LineBreak = "|";
    Text->CurrentItem = -1;
  }
  Lines Entries() const {
    Lines Out;
    for (INT i = 0; i < Text->Entries.Num(); i++)
      Out.push_back(*Text->Entries(i).Text);
    return Out;
  }
  Lines Draw() {
    Text->PreDraw(Recorder);
    Calls.clear();
    Text->Draw(Recorder);
    return Calls;
  }
  UTestRecordingCanvas* Recorder = nullptr;
  UGUIScrollText* Text = nullptr;
};

TEST_F(GUIScrollTextTest, TheRevealDrawsPartOfTheLineAndABlockAfterIt) {
  Text->FullText = "Hello";
  Text->PreDraw(Recorder);
  EXPECT_EQ(Text->SlotHeight, 10);
  EXPECT_EQ(Text->VisibleCount, 10);
  EXPECT_EQ(Entries(), Lines{"Hello"});
  EXPECT_EQ(Text->RevealLine, 0);
  Text->RevealChars = 3;
  Lines Seen = Draw();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].rfind("DrawTextJustified Hel Face", 0), 0u) << Seen[0];
  EXPECT_EQ(Seen[1].substr(0, Seen[1].find(" |")), "DrawTile White 118 100 5 10 0 0 1 1") << "half as wide as high";
  EXPECT_EQ(Seen[1].back(), '5') << "the block's render style";
  Text->RevealFlags |= UGUIScrollText::bNoRevealCursor;
  EXPECT_EQ(Draw().size(), 1u);
}

TEST_F(GUIScrollTextTest, RevealAllDrawsEveryLineWithoutCursor) {
  Text->FullText = "one|two|six";
  Text->ScrollTextFlags |= UGUIScrollText::bRevealAll;
  const Lines Seen = Draw();
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[2].rfind("DrawTextJustified six Face", 0), 0u) << Seen[2];
  EXPECT_EQ(Text->CurrentItem, -1);
}

TEST_F(GUIScrollTextTest, AppendingScrollsOnlyAViewAtTheBottom) {
  Text->FullText = "l0|l1|l2|l3|l4|l5|l6|l7|l8|l9";
  Text->PreDraw(Recorder);
  ASSERT_EQ(Text->NumItems, 10);
  Text->PendingText = "l10";
  Text->PreDraw(Recorder);
  EXPECT_EQ(Text->NumItems, 11);
  EXPECT_EQ(Text->FirstVisible, 2) << "NumItems - VisibleCount + 1";
  EXPECT_EQ(Text->FullText, "l0|l1|l2|l3|l4|l5|l6|l7|l8|l9|l10");
  EXPECT_EQ(Text->PendingText, "");
  EXPECT_EQ(Text->RevealLine, 0) << "appending keeps the reveal";
  Text->FirstVisible = 0;
  Text->PendingText = "l11";
  Text->PreDraw(Recorder);
  EXPECT_EQ(Text->NumItems, 12);
  EXPECT_EQ(Text->FirstVisible, 0);
}

TEST_F(GUIScrollTextTest, TheLineLimitDropsTheFirstLinesAndTheirText) {
  Text->FullText = "aa|bbb|c";
  Text->LineLimit = 3;
  Text->PreDraw(Recorder);
  Text->PendingText = "dd";
  Text->PreDraw(Recorder);
  EXPECT_EQ(Entries(), (Lines{"bbb", "c", "dd"}));
  EXPECT_EQ(Text->FullText, "bbb|c|dd");
  EXPECT_EQ(Text->NumItems, 3);
}

TEST_F(GUIScrollTextTest, ANewWidthWrapsAgainAndRestartsTheReveal) {
  Text->FullText = "aaaa bbbb";
  Text->PreDraw(Recorder);
  EXPECT_EQ(Entries(), Lines{"aaaa bbbb"});
  Text->RevealChars = 4;
  Text->LayoutWidth = 40.f;  // 6 glyphs
  Text->PreDraw(Recorder);
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Text->WrapWidth, 40);
  EXPECT_EQ(Text->RevealLine, 0);
  EXPECT_EQ(Text->RevealChars, 0);
  // Empty text: no lines, nothing revealed or drawn.
  Text->FullText = "";
  Text->ScrollTextFlags |= UGUIScrollText::bRewrap;
  EXPECT_EQ(Draw(), Lines{});
  EXPECT_EQ(Text->RevealLine, -1);
  EXPECT_EQ(Text->NumItems, 0);
}

TEST_F(GUIScrollTextTest, TheWordUnderThePointer) {
  Text->FullText = "ab cd ef|\x1b" "123ab cd";
  Text->PreDraw(Recorder);
  struct Case {
    FLOAT X, Y;
    const char* Word;
  };
  for (const Case& Test : {Case{125, 105, "cd"}, Case{101, 105, "ab"}, Case{115, 105, ""} /* the space */,
                           Case{147, 105, "ef"}, Case{149, 105, ""} /* right of the line */,
                           Case{101, 115, "\x1b" "123ab"} /* the colour code takes no width */,
                           Case{121, 115, "cd"}, Case{99, 105, ""}, Case{125, 125, ""} /* no third line */}) {
    Controller->MouseX = Test.X;
    Controller->MouseY = Test.Y;
    EXPECT_EQ(Text->GetWordUnderCursor(), Test.Word) << Test.X << ", " << Test.Y;
  }
}

// Script may append text without a line limit, or wrap a text of more lines
// than the list holds: the list keeps its first lines (one warning) instead
// of stopping the program at the array's limit.
TEST_F(GUIScrollTextTest, AppendingPastTheArraysLimitKeepsTheFirstLines) {
  Text->FullText = "x";
  Text->PreDraw(Recorder);
  Text->PendingText = FString(std::string(TArray<FGUIListElem>::Limit + 5, '|').c_str());
  Warn.Lines.clear();
  Text->PreDraw(Recorder);
  EXPECT_EQ(Text->Entries.Num(), TArray<FGUIListElem>::Limit);
  EXPECT_EQ(Text->NumItems, TArray<FGUIListElem>::Limit);
  EXPECT_FALSE(Warn.Lines.empty());
}

// The second pulse is a script value: the cursor's alpha from one beyond the
// integers (or NaN) saturates instead of converting undefined; and a reveal
// line and first line at the ends of the integers count without wrapping.
TEST_F(GUIScrollTextTest, APulseOrRevealBeyondTheIntegersDrawsSoundly) {
  Text->FullText = "Hello";
  Text->PreDraw(Recorder);
  Text->RevealChars = 3;
  for (const FLOAT Pulse : {1e30f, -1e30f, std::nanf("")}) {
    SCOPED_TRACE(Pulse);
    Controller->PulseAlphaB = Pulse;
    const Lines Seen = Draw();
    ASSERT_EQ(Seen.size(), 2u);
  }
  Text->RevealLine = 0x7FFFFFFF;
  Text->VisibleCount = -0x7FFFFFFF - 1;
  Text->Draw(Recorder);
  EXPECT_EQ(Text->FirstVisible, 0x7FFFFFFF);
}

}  // namespace
