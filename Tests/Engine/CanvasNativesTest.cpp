// The canvas's script natives called from assembled bytecode: their numbers
// and by-name table, left-out arguments, the clipped pen tile and the
// reports of missing materials and fonts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Tests/Support/Engine/CanvasTestFixture.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

// Declared by hand because the test needs the pointer itself: FindEngineUCanvasNative returns null
// for this name.
extern const Native intUCanvasexecDrawPositionedActor;

namespace {

// Turns an object pointer into the handle that the assembler's object operands take.
FScriptObject O(const UObject* Object) { return FScriptObject(UObject::GetObjectHandle(Object)); }

// The script frames' reports, with their categories.
class FReportCapture : public FOutputDevice {
public:
  std::vector<std::pair<std::string, EName>> Lines;
  void Serialize(const TCHAR* Text, EName Event) override { Lines.emplace_back(Text, Event); }
  // Compares whole lines, not parts, and ignores the category.
  bool Has(const char* Text) const {
    for (const auto& L : Lines)
      if (L.first == Text)
        return true;
    return false;
  }
};

class CanvasNativesTest : public FCanvasTestBase {
public:
  UClass* Class = nullptr;
  FReportCapture Reports;
  FOutputDevice* SavedForward = nullptr;

  void SetUp() override {
    // A function-local static runs its initialiser once per process, so the lookup is registered
    // once however many tests set up.
    static const INT Lookup = AddNativeLookup(FindEngineUCanvasNative);
    (void)Lookup;
    // Calls FEngineTest::SetUp directly, past FCanvasTestBase: SetUpCanvas then gets the script
    // class made here, so that functions added to Class by Run can be called on the canvas.
    FEngineTest::SetUp();
    Class = MakeTestScriptClass("ScriptCanvas", UCanvas::StaticClass());
    SetUpCanvas(Class);
    // LogDevice is global, so its target is saved here and put back in TearDown; left in place it
    // would point at Reports after the fixture is gone.
    SavedForward = FFrame::LogDevice.Forward;
    FFrame::LogDevice.Forward = &Reports;
  }
  void TearDown() override {
    FFrame::LogDevice.Forward = SavedForward;
    FCanvasTestBase::TearDown();
  }
  // Finds the natives that the tests call by function object instead of by number.
  static UFunction* Function(const char* Name) {
    return UCanvas::StaticClass()->GetDefaultObject()->FindFunction(FName(Name));
  }
  // Runs the statements in a new function of the canvas's class.
  void Run(const std::function<void(FScriptAssembler&)>& Body) {
    // Each call gets its own name, Run0, Run1 and so on, so two runs in one test do not clash in
    // Class.
    FTestScriptFunction Builder(Class, *FString::Printf("Run%d", Runs++));
    UFunction* F = Builder.Finish();
    FScriptAssembler A;
    Body(A);
    // Run adds the return itself, so a Body holds only its statements.
    A.Return().Nothing();
    SetScript(F, A.MemoryForm());
    // The parameter block is null because the built function declares no parameters.
    Canvas->ProcessEvent(F, nullptr);
  }
  INT Runs = 0;
};

TEST_F(CanvasNativesTest, NumberedNativesSitAtTheirNumbersAndTheTableListsTwentyTwoNamesInOrder) {
  const std::pair<INT, Native> Numbered[] = {
      {464, static_cast<Native>(&UCanvas::execStrLen)},      {465, static_cast<Native>(&UCanvas::execDrawText)},
      {466, static_cast<Native>(&UCanvas::execDrawTile)},    {467, static_cast<Native>(&UCanvas::execDrawActor)},
      {468, static_cast<Native>(&UCanvas::execDrawTileClipped)},
      {469, static_cast<Native>(&UCanvas::execDrawTextClipped)},
      {470, static_cast<Native>(&UCanvas::execTextSize)},    {480, static_cast<Native>(&UCanvas::execDrawPortal)},
  };
  for (const auto& [Number, Func] : Numbered)
    EXPECT_TRUE(GNatives[Number] == Func) << Number;
  const char* Names[] = {"SetPos", "SetDrawColor", "DrawTextBounded", "ScreenProject", "DrawTileTiledClip",
                         "DrawTileStretchedClip", "DrawTextRotated", "DrawTileRotated", "DrawTextJustified",
                         "DrawTileScaled", "DrawTileJustified", "DrawTileStretched", "WrapStringToArray",
                         "DrawPortal", "TextSize", "DrawTextClipped", "DrawTileClipped", "DrawActor",
                         "DrawTile3D", "DrawTile", "DrawText", "StrLen"};
  INT Count = 0;
  // The table ends with an entry whose Name is null. The assert inside the loop stops before
  // Names[Count] could be read past its 22 entries.
  for (FNativeEntry* Entry = GEngineUCanvasNatives; Entry->Name; Entry++, Count++) {
    ASSERT_LT(Count, 22);
    EXPECT_EQ(std::string(Entry->Name), std::string("intUCanvasexec") + Names[Count]);
  }
  EXPECT_EQ(Count, 22);
  // The positioned actor is registered but found by no name.
  EXPECT_TRUE(intUCanvasexecDrawPositionedActor == static_cast<Native>(&UCanvas::execDrawPositionedActor));
  EXPECT_EQ(FindEngineUCanvasNative("intUCanvasexecDrawPositionedActor"), nullptr);
  for (const char* Name : Names)
    EXPECT_NE(Function(Name), nullptr) << Name;
}

TEST_F(CanvasNativesTest, DrawTextWithItsNewLineLeftOutEndsTheLine) {
  Canvas->Font = PageFont();
  Canvas->SetPos(0.f, 5.f);
  // EndParms straight after the text leaves the new-line argument out, and the native then takes
  // it as true.
  Run([&](FScriptAssembler& A) { A.NativeCall(465).StringConst("AB").EndParms(); });
  // One line down (the font's 10), back at X 0.
  EXPECT_FLOAT_EQ(Canvas->PenX, 0.f);
  EXPECT_FLOAT_EQ(Canvas->PenY, 15.f);
  EXPECT_FLOAT_EQ(Canvas->PenLineHeight, 0.f);
  ASSERT_EQ(Flushed().size(), 2u);
  // Told to stay on the line, the pen moves right by the text only; the next
  // text continues the line and its new line moves down once.
  Canvas->SetPos(0.f, 5.f);
  // Flushed returns the tiles of all recorded batches, so the earlier ones are cleared to count
  // from zero; below, both runs' tiles arrive together, 2 + 2.
  RI.Batches.clear();
  Run([&](FScriptAssembler& A) { A.NativeCall(465).StringConst("AB").False().EndParms(); });
  // Two glyphs of 6. The line height of 10 is kept in PenLineHeight so that a later new line knows
  // how far to go down: 5 + 10 = 15.
  EXPECT_FLOAT_EQ(Canvas->PenX, 12.f);
  EXPECT_FLOAT_EQ(Canvas->PenY, 5.f);
  EXPECT_FLOAT_EQ(Canvas->PenLineHeight, 10.f);
  Run([&](FScriptAssembler& A) { A.NativeCall(465).StringConst("AB").EndParms(); });
  const std::vector<FTile> Line = Flushed();
  ASSERT_EQ(Line.size(), 4u);
  EXPECT_FLOAT_EQ(Line[2].Y1, Line[0].Y1) << "the second text on the first one's line";
  EXPECT_FLOAT_EQ(Line[2].X1 - Line[1].X1, Line[1].X1 - Line[0].X1) << "right after it";
  EXPECT_FLOAT_EQ(Canvas->PenX, 0.f);
  EXPECT_FLOAT_EQ(Canvas->PenY, 15.f);
  EXPECT_FLOAT_EQ(Canvas->PenLineHeight, 0.f);
  // Style 0 returns silently; no font with a style is reported as a warning.
  Canvas->Font = nullptr;
  // Font is null in both calls; only the style differs. With STY_None the native leaves before it
  // reports the font, so nothing is logged.
  Canvas->DrawStyle = STY_None;
  Run([&](FScriptAssembler& A) { A.NativeCall(465).StringConst("AB").EndParms(); });
  EXPECT_TRUE(Reports.Lines.empty());
  Canvas->DrawStyle = STY_Normal;
  Run([&](FScriptAssembler& A) { A.NativeCall(465).StringConst("AB").EndParms(); });
  ASSERT_EQ(Reports.Lines.size(), 1u);
  EXPECT_EQ(Reports.Lines[0].first, "DrawText: No font");
  EXPECT_EQ(Reports.Lines[0].second, NAME_Warning);
  EXPECT_STREQ(*FName(Reports.Lines[0].second), "Warning");
}

TEST_F(CanvasNativesTest, DrawTileClippedCutsThePartLeftOfTheOriginFromTileAndTexels) {
  UTexture* Texture = NewTexture(256, 16);
  Canvas->SpacingX = 2.f;
  Canvas->SetPos(-10.f, 0.f);
  Run([&](FScriptAssembler& A) {
    // 80 texels over 40 units are 2 texels per unit. From X -10 the first 10 units are cut, and
    // with them 20 texels, leaving 30 units and 60 texels.
    A.NativeCall(468).ObjectConst(O(Texture)).FloatConst(40.f).FloatConst(10.f).FloatConst(0.f).FloatConst(0.f)
        .FloatConst(80.f).FloatConst(10.f).EndParms();
  });
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 1u);
  EXPECT_FLOAT_EQ(Tiles[0].X1, 0.f);
  EXPECT_FLOAT_EQ(Tiles[0].X2, 30.f);
  EXPECT_FLOAT_EQ(Tiles[0].U1 * 256.f, 20.f);
  EXPECT_FLOAT_EQ((Tiles[0].U2 - Tiles[0].U1) * 256.f, 60.f);
  EXPECT_FLOAT_EQ(Canvas->PenX, 32.f) << "30 + SpacingX";
  // Past the clip's right edge the tile and its texels are cut alike.
  Canvas->SetPos(620.f, 0.f);
  Run([&](FScriptAssembler& A) {
    A.NativeCall(468).ObjectConst(O(Texture)).FloatConst(40.f).FloatConst(10.f).FloatConst(0.f).FloatConst(0.f)
        .FloatConst(80.f).FloatConst(10.f).EndParms();
  });
  // Batches were not cleared, so the new tile is the second one.
  const std::vector<FTile> Cut = Flushed();
  ASSERT_EQ(Cut.size(), 2u);
  // 620 + 40 passes the right edge at 640 by 20, so 20 units and 40 texels remain.
  EXPECT_FLOAT_EQ(Cut[1].X2 - Cut[1].X1, 20.f);
  EXPECT_FLOAT_EQ((Cut[1].U2 - Cut[1].U1) * 256.f, 40.f);
}

TEST_F(CanvasNativesTest, LeftOutArgumentsTakeTheNativesDefaults) {
  Run([&](FScriptAssembler& A) {
    A.FinalFunction(O(Function("SetDrawColor"))).ByteConst(10).ByteConst(20).ByteConst(30).EndParms();
  });
  EXPECT_EQ(Canvas->DrawColor, FColor(10, 20, 30, 255)) << "opaque without an alpha";
  Run([&](FScriptAssembler& A) { A.FinalFunction(O(Function("SetPos"))).FloatConst(7.f).FloatConst(9.f).EndParms(); });
  EXPECT_FLOAT_EQ(Canvas->PenX, 7.f);
  EXPECT_FLOAT_EQ(Canvas->PenY, 9.f);

  // WrapStringToArray breaks at "|" without an end-of-line argument.
  Canvas->Font = PageFont();
  FTestScriptFunction Builder(Class, "Wrap");
  UArrayProperty* Lines = Builder.Param<UArrayProperty>("Lines", CPF_OutParm);
  // An array property needs a property for its elements; it is set before Finish completes the
  // function.
  Lines->Inner = new (Lines, FName("Lines"), RF_Public) UStrProperty;
  UFunction* F = Builder.Finish();
  FScriptAssembler A;
  A.FinalFunction(O(Function("WrapStringToArray")))
      .StringConst("One|Two")
      .LocalVariable(O(Lines))
      .FloatConst(1000.f)
      .EndParms();
  A.Return().Nothing();
  SetScript(F, A.MemoryForm());
  // Mirrors the function's parameters in memory, one array of strings, since ProcessEvent takes
  // only a raw pointer. The out parameter is read from here after the call.
  struct {
    TArray<FString> Lines;
  } Parms;
  Canvas->ProcessEvent(F, &Parms);
  ASSERT_EQ(Parms.Lines.Num(), 2);
  EXPECT_STREQ(*Parms.Lines(0), "One");
  EXPECT_STREQ(*Parms.Lines(1), "Two");

  // TextSize measures at scale 1 with the canvas font.
  FTestScriptFunction Sizer(Class, "Size");
  UFloatProperty* XL = Sizer.Param<UFloatProperty>("XL", CPF_OutParm);
  UFloatProperty* YL = Sizer.Param<UFloatProperty>("YL", CPF_OutParm);
  UFunction* G = Sizer.Finish();
  FScriptAssembler B;
  B.NativeCall(470).StringConst("AAA").LocalVariable(O(XL)).LocalVariable(O(YL)).EndParms();
  B.Return().Nothing();
  SetScript(G, B.MemoryForm());
  // Two floats in the order the parameters were added; swapping them would exchange width and
  // height.
  struct {
    FLOAT XL, YL;
  } Size{0.f, 0.f};
  Canvas->ProcessEvent(G, &Size);
  // Three glyphs of 6, by the font's height of 10.
  EXPECT_FLOAT_EQ(Size.XL, 18.f);
  EXPECT_FLOAT_EQ(Size.YL, 10.f);
}

TEST_F(CanvasNativesTest, MissingMaterialsAndFontsAreReportedToTheScriptLog) {
  Canvas->Font = nullptr;
  const struct {
    const char* Native;
    // Number is used only when Native is null. Floats counts the float arguments after the
    // material.
    INT Number;
    INT Floats;
    const char* Report;
  } Cases[] = {
      {nullptr, 466, 6, "execDrawTile: Missing Material"},
      {nullptr, 468, 6, "DrawTileClipped: Missing Material"},
      {"DrawTileRotated", 0, 8, "DrawTileRotated: Missing Material"},
      {"DrawTileStretchedClip", 0, 6, "execDrawTileStretchedClip: Missing Material"},
      {"DrawTileTiledClip", 0, 6, "execDrawTileTiledClip: Missing Material"},
  };
  for (const auto& C : Cases) {
    Reports.Lines.clear();
    Run([&](FScriptAssembler& A) {
      if (C.Native)
        A.FinalFunction(O(Function(C.Native)));
      else
        A.NativeCall(C.Number);
      // The material argument is the null object, which is what each native must report.
      A.NoObject();
      for (INT i = 0; i < C.Floats; i++)
        A.FloatConst(10.f);
      // In this table a count of 8 marks DrawTileRotated, whose rotation follows its floats.
      if (C.Floats == 8)
        A.RotationConst(0, 0, 0);
      A.EndParms();
    });
    EXPECT_TRUE(Reports.Has(C.Report)) << C.Report;
  }
  Reports.Lines.clear();
  Run([&](FScriptAssembler& A) { A.NativeCall(469).StringConst("A").EndParms(); });
  Run([&](FScriptAssembler& A) {
    A.NativeCall(470).StringConst("A").FloatConst(0.f).FloatConst(0.f).EndParms();
  });
  UFunction* Rotated = Function("DrawTextRotated");
  Run([&](FScriptAssembler& A) {
    // Each Nothing holds the place of an optional argument that is left out, so the rotation after
    // them still lands in its own parameter.
    A.FinalFunction(O(Rotated)).StringConst("A").Nothing().Nothing().Nothing().Nothing().RotationConst(0, 0, 0)
        .EndParms();
  });
  // With the font back, the empty string is the only thing left to report.
  Canvas->Font = PageFont();
  Run([&](FScriptAssembler& A) {
    A.FinalFunction(O(Rotated)).StringConst("").Nothing().Nothing().Nothing().Nothing().RotationConst(0, 0, 0)
        .EndParms();
  });
  // One report for each of the four runs, in the order they ran.
  ASSERT_EQ(Reports.Lines.size(), 4u);
  EXPECT_EQ(Reports.Lines[0].first, "DrawTextClipped: No font");
  EXPECT_EQ(Reports.Lines[1].first, "TextSize: No font");
  EXPECT_EQ(Reports.Lines[2].first, "DrawTextRotated: No font");
  EXPECT_EQ(Reports.Lines[2].second, NAME_Warning);
  EXPECT_EQ(Reports.Lines[3].first, "DrawTextRotated: Missing text");
  EXPECT_TRUE(Flushed().empty());
}

// The rotated glyph: only the first character, turned about its centre;
// with the scales left out it has no size.
TEST_F(CanvasNativesTest, DrawTextRotatedDrawsTheFirstGlyphOnly) {
  Canvas->Font = PageFont();
  Canvas->SetPos(100.f, 50.f);
  UFunction* Rotated = Function("DrawTextRotated");
  Run([&](FScriptAssembler& A) {
    // The first two floats are the scales; the next two optional arguments are left out.
    A.FinalFunction(O(Rotated)).StringConst("AB").FloatConst(2.f).FloatConst(2.f).Nothing().Nothing()
        .RotationConst(0, 0, 0).EndParms();
  });
  std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 1u);
  EXPECT_EQ(GlyphOf(Tiles[0]), 'A');
  EXPECT_FLOAT_EQ(Tiles[0].X1, 100.f);
  EXPECT_FLOAT_EQ(Tiles[0].X2, 112.f) << "6 texels at scale 2";
  // 50 + 10 * 2, the glyph's height at scale 2.
  EXPECT_FLOAT_EQ(Tiles[0].Y2, 70.f);
  EXPECT_FLOAT_EQ(Canvas->PenX, 100.f) << "the pen does not move";
  Run([&](FScriptAssembler& A) {
    A.FinalFunction(O(Rotated)).StringConst("A").Nothing().Nothing().Nothing().Nothing().RotationConst(0, 0, 0)
        .EndParms();
  });
  Tiles = Flushed();
  // The first glyph's batch is still recorded, so the sizeless one is at index 1: it is drawn,
  // with no width or height.
  ASSERT_EQ(Tiles.size(), 2u);
  EXPECT_FLOAT_EQ(Tiles[1].X2 - Tiles[1].X1, 0.f);
  EXPECT_FLOAT_EQ(Tiles[1].Y2 - Tiles[1].Y1, 0.f);
}

}  // namespace
