// Movie captions: the script's forms and keys, start times after pauses and
// shared starts, colours, justification, the time base, the 16:9 shift, wrapping
// and drawing the visible lines.
#include "OrbDrv/OrbVideoCaption.h"

#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbFont.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"

#include <climits>
#include <cstdlib>
#include <string>

class OrbVideoCaptionTest : public OrbScreenTest {
protected:
  void TearDown() override {
    unsetenv("VMO_ASPECT");
    OrbScreenTest::TearDown();
  }
  // Init on Script; the caption font falls back to the ROM font (no file here).
  static void Load(CVideoCaption& C, const std::string& Script) {
    FString S(Script.c_str());
    ASSERT_EQ(C.Init(S), 1);
  }
  static bool Visible(CVideoCaption& C, INT Ms, INT Line) {
    C.Process(Ms);
    return C.Lines[Line].Visible != 0;
  }
};

TEST_F(OrbVideoCaptionTest, PausesMoveTheStartsAndAMinusOneStartsWithThePreviousLine) {
  CVideoCaption C;
  Load(C, "L1=\"First\" $DUR=2000;\n$DELAY=500;\nL2=\"Second\" $DUR=1000;\n");
  ASSERT_EQ(C.LineCount, 3);
  EXPECT_EQ(C.Lines[0].Start, 0);
  EXPECT_EQ(C.Lines[1].Start, 2000);
  EXPECT_EQ(C.Lines[1].Duration, -1);
  EXPECT_EQ(C.Lines[1].Delay, 500);
  EXPECT_EQ(C.Lines[2].Start, 2500);
  // Times from the first non-zero one: the base is 1000.
  const struct {
    INT E;
    bool First, Second;
  } Cases[] = {{0, true, false},     {1999, true, false}, {2000, false, false}, {2499, false, false},
               {2500, false, true}, {3499, false, true}, {3500, false, false}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.E);
    EXPECT_EQ(Visible(C, 1000 + K.E, 0), K.First);
    EXPECT_EQ(C.Lines[2].Visible != 0, K.Second);
  }
  // Before its start a line is never shown (the unsigned comparison).
  EXPECT_FALSE(Visible(C, 500, 2));

  CVideoCaption D;
  Load(D, "L1=\"A\" $START=4000; $DUR=100;\nL2=\"B\" $START=-1; $DUR=100;\nL3=\"C\" $DUR=100;\n");
  ASSERT_EQ(D.LineCount, 3);
  EXPECT_EQ(D.Lines[1].Start, 4000);
  EXPECT_EQ(D.Lines[2].Start, 0) << "explicit starts neither read nor move the clock";
}

TEST_F(OrbVideoCaptionTest, KeysColoursJustificationAndTheLinesThatAddNothing) {
  CVideoCaption C;
  Load(C,
       "L1=\"Red\" $COLOR=300,0,0,128; $JUST=center; $XPOS=320; $YPOS=400; $SIZE=2; $WRAP=200; $LINESPACE=0.5;\n"
       "L2=\"Three\" $COLOR=255,0,0; $JUST=MIDDLE;\n"
       "\"Hello\"\n"
       "\"Lost\" $XPOS=5;\n"
       "L3=\"Empty keys\" $DUR=; $SIZE=; $JUST=; $COLOR=;\n"
       "L4=no quotes\n"
       "ab\n"
       "$FONTNAME=Caption.big;\n"
       "$DELAY=300\n");
  ASSERT_EQ(C.LineCount, 5);
  const SCaptionLine& A = C.Lines[0];
  EXPECT_EQ(std::string(*A.Text), "Red");
  EXPECT_EQ(A.Colour.r, 255);
  EXPECT_EQ(A.Colour.g, 0);
  EXPECT_EQ(A.Colour.b, 0);
  EXPECT_EQ(A.Colour.a, 128);
  EXPECT_EQ(A.Justify, 2);
  EXPECT_EQ(A.XPos, 320);
  EXPECT_EQ(A.YPos, 400);
  EXPECT_EQ(A.Size, 2);
  EXPECT_EQ(A.LineSpace, 0.5f);
  EXPECT_EQ(A.Wrap, 1);
  EXPECT_EQ(A.WrapWidth, 200);
  const SCaptionLine& B = C.Lines[1];
  EXPECT_EQ(B.Colour.r, 255);
  EXPECT_EQ(B.Colour.g, 0);
  EXPECT_EQ(B.Colour.b, 255);
  EXPECT_EQ(B.Colour.a, 0);
  EXPECT_EQ(B.Justify, 0) << "MIDDLE keeps the left default";
  EXPECT_EQ(std::string(*B.JustifyText), "MIDDLE");
  EXPECT_EQ(std::string(*C.Lines[2].Text), "Hello") << "a quoted text alone";
  // "Lost" lost its text: its first "=" is inside a key.
  const SCaptionLine& E = C.Lines[3];
  EXPECT_EQ(std::string(*E.Text), "Empty keys");
  EXPECT_EQ(E.Duration, 0);
  EXPECT_EQ(E.Size, 1.0f);
  EXPECT_EQ(E.Justify, 0);
  EXPECT_EQ(std::string(*E.JustifyText), "LEFT");
  EXPECT_EQ(E.Colour.r, 255);
  EXPECT_EQ(E.Colour.a, 255);
  EXPECT_EQ(std::string(*C.FontName), "Caption.xpr");
  EXPECT_EQ(C.Lines[4].Text.Len(), 0) << "the font line takes one record";
}

TEST_F(OrbVideoCaptionTest, AFirstProcessAtZeroTakesTheNextCallAsBase) {
  CVideoCaption C;
  Load(C, "L1=\"A\" $START=100; $DUR=50;\n");
  C.Process(0);
  EXPECT_EQ(C.BaseTime, 0);
  EXPECT_FALSE(Visible(C, 5000, 0));
  EXPECT_EQ(C.BaseTime, 5000);
  EXPECT_TRUE(Visible(C, 5120, 0));
}

TEST_F(OrbVideoCaptionTest, OnSixteenByNineEveryCaptionIsTwentyTwoFurtherRight) {
  const std::string Script = "L1=\"A\" $XPOS=100;\nL2=\"B\";\n";
  CVideoCaption Narrow;
  Load(Narrow, Script);
  setenv("VMO_ASPECT", "16:9", 1);
  CVideoCaption Wide;
  Load(Wide, Script);
  EXPECT_EQ(Narrow.Lines[0].XPos, 100);
  EXPECT_EQ(Wide.Lines[0].XPos, 122);
  EXPECT_EQ(Wide.Lines[1].XPos, 22);
}

TEST_F(OrbVideoCaptionTest, WrappingBreaksAtWhiteSpaceAndDrawingPaintsTheVisibleLines) {
  OrbFont Font(true);
  FLOAT W, H;
  Font.GetStringExtent("word", W, H);
  TArray<FString> Rows;
  // Three words, each row holding at most two.
  const FLOAT Width = 2 * W + W / 2 + 10;
  const FLOAT Height = WrapToArray(&Font, "word word word", &Rows, Width);
  ASSERT_EQ(Rows.Num(), 2);
  EXPECT_EQ(std::string(*Rows(0)), "word word");
  EXPECT_EQ(std::string(*Rows(1)), "word");
  EXPECT_FLOAT_EQ(Height, 3 * H);
  EXPECT_EQ(WrapToArray(&Font, nullptr, &Rows, Width), -1);
  // A word longer than the width is cut where the width ran out.
  TArray<FString> Cut;
  WrapToArray(&Font, "wordwordword", &Cut, W + 1);
  ASSERT_GE(Cut.Num(), 2);
  EXPECT_EQ(std::string(*Cut(0)), "word");

  CVideoCaption C;
  Load(C, "L1=\"Shown<B>twice\" $XPOS=50; $YPOS=50; $DUR=1000;\nL2=\"Wrapped text here\" $YPOS=200; $WRAP=120; $START=0; $DUR=1000;\n");
  C.Process(1);
  OrbBase::BeforeRender();
  OrbBase::ClearFrameBuffer();
  C.Draw();
  OrbBase::DoneRender(false);
  ASSERT_FALSE(Frames.empty());
  const std::vector<uint8_t>& F = Frames.back();
  // Some pixels of each drawn row are lit: screen units are the 480-line VI's,
  // the frame has 448 lines. Rows at 50, 80 (24 high, a quarter apart) and 200.
  const auto LitIn = [&](int Y0, int Y1) {
    int Lit = 0;
    for (int y = Y0 * 448 / 480; y < Y1 * 448 / 480; ++y)
      for (int x = 0; x < 640; ++x) Lit += F[(size_t(y) * 640 + x) * 3] > 128;
    return Lit;
  };
  EXPECT_GT(LitIn(50, 76), 20);
  EXPECT_GT(LitIn(80, 106), 20) << "the row after <B>";
  EXPECT_GT(LitIn(200, 226), 20);
  EXPECT_EQ(LitIn(300, 470), 0);
}

// The script's times are whole milliseconds: starts that run past the largest
// integer saturate as the console's conversion does, and a start or movie time
// at either end of the range is compared modulo 2^32 as the unsigned rule
// says, with no signed overflow.
TEST_F(OrbVideoCaptionTest, TimesAtTheEndsOfTheRangeSaturateAndWrap) {
  CVideoCaption C;
  Load(C, "L1=\"A\" $DUR=2000000000;\nL2=\"B\" $DUR=2000000000;\nL3=\"C\" $DUR=2000000000;\n"
          "L4=\"D\" $START=-2147483648; $DUR=100;\n");
  ASSERT_EQ(C.LineCount, 4);
  EXPECT_EQ(C.Lines[1].Start, 2000000000);
  EXPECT_EQ(C.Lines[2].Start, INT_MAX);
  EXPECT_EQ(C.Lines[3].Start, INT_MIN);
  C.Process(-1);
  EXPECT_EQ(C.BaseTime, -1);
  C.Process(INT_MAX);  // e = 2^31 modulo 2^32: the start of the fourth line
  EXPECT_FALSE(C.Lines[0].Visible);
  EXPECT_TRUE(C.Lines[2].Visible) << "one millisecond after its start, 2^31 - 1";
  EXPECT_TRUE(C.Lines[3].Visible);
}

// A long text wrapped narrow gives one row a character; the row array stops at
// its limit (65504 rows) instead of ending the program.
TEST_F(OrbVideoCaptionTest, WrappingStopsAtTheRowLimit) {
  OrbFont Font(true);
  const std::string Text(100, 'x');
  TArray<FString> Rows;
  // Rows of earlier texts fill the array but for ten places.
  const INT First = Rows.Add(65494);
  for (INT i = First; i < Rows.Num(); i++) new (&Rows(i)) FString();
  const FLOAT Height = WrapToArray(&Font, Text.c_str(), &Rows, 1.0f);
  EXPECT_EQ(Rows.Num(), 65504);
  EXPECT_EQ(std::string(*Rows(65503)), "x");
  EXPECT_GT(Height, 0.f);
}
