// The controller's frame: the stack sort and activation, which pages are
// pre-drawn and drawn, the design view, the pointer, and the tick's GUI time,
// pulses, music start, key repeat and deferred deletes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Render/Texture.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"

namespace {

// Drives a GUI controller frame by frame and tick by tick against recording doubles, then checks
// the order of what was logged. Script events and page passes land as text lines in GGUIEvents,
// while canvas calls land in Calls once a test has swapped in a recording canvas. A frame is
// NativePreRender followed by NativePostRender, and NativeTick advances GUI time separately. The
// derived fixtures add a player with an arrow pointer, or a level info and engine for the tick.
// Both logs accumulate, so a test clears them before the step whose output it compares.
class GUIControllerTest : public FGUITest {
public:
  // Pages of the priorities given, bottom first, named P0, P1, ...
  std::vector<UTestRecordingPage*> Stack(std::initializer_list<BYTE> Priorities) {
    // The returned vector keeps creation order. Tests compare it with MenuStack after the
    // controller has reordered the stack, so Pages[0] stays the page that began at the bottom.
    std::vector<UTestRecordingPage*> Pages;
    for (BYTE Priority : Priorities) {
      UTestRecordingPage* Page = MakePage(*FString::Printf("P%d", (INT)Pages.size()), Priority);
      Controller->MenuStack.AddItem(Page);
      Pages.push_back(Page);
    }
    return Pages;
  }
  // The names of the pages drawn (or pre-drawn) in the last frame, in order.
  std::vector<std::string> Passes(const char* Pass) const {
    std::vector<std::string> Out;
    // Pass is matched as a suffix and has to begin with a space: " Draw" then does not match "P0
    // PreDraw", whose "Draw" follows an "e". The size test comes first because the unsigned
    // subtraction would wrap on a line shorter than Pass.
    for (const std::string& Line : GGUIEvents)
      if (Line.size() > strlen(Pass) && Line.compare(Line.size() - strlen(Pass), strlen(Pass), Pass) == 0)
        Out.push_back(Line.substr(0, Line.find(' ')));
    return Out;
  }
  void Frame() {
    // Without this clear, Passes would also return pages from earlier frames.
    GGUIEvents.clear();
    Controller->NativePreRender(Canvas);
    Controller->NativePostRender(Canvas);
  }
};

TEST_F(GUIControllerTest, APageAboveALowerPriorityMovesUpAndBecomesActive) {
  // P0 with priority 5 starts at the bottom under P1 with priority 1, so the first pre-render has
  // to swap them.
  auto Pages = Stack({5, 1});
  // A hover control is set beforehand so that the null expected below shows the activation
  // dropping it, and not just a field that was never filled.
  Controller->HoverControl = Pages[0];
  Controller->NativePreRender(Canvas);
  ASSERT_EQ(Controller->MenuStack.Num(), 2);
  EXPECT_EQ(Controller->MenuStack(0), Pages[1]);
  EXPECT_EQ(Controller->MenuStack(1), Pages[0]);
  EXPECT_EQ(Pages[0]->BelowPage, Pages[1]);
  EXPECT_EQ(Controller->ActivePage, Pages[0]);
  EXPECT_EQ(Pages[0]->MenuState, MS_Focused);
  EXPECT_EQ(Controller->HoverControl, nullptr);
  const auto Opened = std::find(GGUIEvents.begin(), GGUIEvents.end(), "P0 Opened");
  const auto Activated = std::find(GGUIEvents.begin(), GGUIEvents.end(), "P0 OnActivate");
  ASSERT_NE(Opened, GGUIEvents.end());
  ASSERT_NE(Activated, GGUIEvents.end());
  EXPECT_LT(Opened, Activated);
  // Ordered: the next frame moves and activates nothing.
  GGUIEvents.clear();
  Controller->NativePreRender(Canvas);
  EXPECT_EQ(std::count(GGUIEvents.begin(), GGUIEvents.end(), "P0 Opened"), 0);
}

// Opened runs script, which may set ActivePage to another page or none: the
// page activated still gets its OnActivate, instead of the controller calling
// through whatever ActivePage then holds.
TEST_F(GUIControllerTest, APageWhoseOpenedClearsTheActivePageIsStillActivated) {
  auto Pages = Stack({5, 1});
  // The hook clears ActivePage during P0's Opened, which falls before its OnActivate. The null
  // checked at the end therefore also shows that the controller does not write ActivePage again
  // after Opened.
  GGUIHook = [&](UObject* Object, FName Event, void*) {
    if (Object == Pages[0] && Event == FName("Opened"))
      Controller->ActivePage = nullptr;
  };
  Controller->NativePreRender(Canvas);
  const auto Opened = std::find(GGUIEvents.begin(), GGUIEvents.end(), "P0 Opened");
  const auto Activated = std::find(GGUIEvents.begin(), GGUIEvents.end(), "P0 OnActivate");
  ASSERT_NE(Opened, GGUIEvents.end());
  ASSERT_NE(Activated, GGUIEvents.end());
  EXPECT_LT(Opened, Activated);
  EXPECT_EQ(Controller->ActivePage, nullptr) << "as script left it";
}

TEST_F(GUIControllerTest, PagesOfEqualPriorityKeepTheirOrderWhenTheyMove) {
  // Only P2, with priority 1, is out of place. The order P0, P1, P2 has to become P2, P0, P1; a
  // sort that did not keep equals in order could leave P0 on top and activate it instead of P1.
  auto Pages = Stack({2, 2, 1});
  Controller->NativePreRender(Canvas);
  ASSERT_EQ(Controller->MenuStack.Num(), 3);
  EXPECT_EQ(Controller->MenuStack(0), Pages[2]);
  EXPECT_EQ(Controller->MenuStack(1), Pages[0]);
  EXPECT_EQ(Controller->MenuStack(2), Pages[1]);
  EXPECT_EQ(Controller->ActivePage, Pages[1]);
}

TEST_F(GUIControllerTest, ACoveringPageHidesThePagesBelowIt) {
  struct FCase {
    INT Covering;  // index of the page with bCoversBelow
    std::vector<std::string> Drawn;
  } Cases[] = {
      {2, {"P2"}},
      {1, {"P1", "P2"}},
      {0, {"P0", "P1", "P2"}},
  };
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Covering);
    // Each case builds its own three pages, because a covering flag left on a page of the previous
    // case would hide pages in this one.
    Controller->MenuStack.Empty();
    // Equal priorities keep the sort from moving anything, so the Covering index is also the
    // position in the stack. With Covering 1, P0 is hidden and P1 and P2 go through both passes.
    auto Pages = Stack({0, 0, 0});
    Pages[K.Covering]->PageFlags |= UGUIPage::bCoversBelow;
    Frame();
    EXPECT_EQ(Passes(" PreDraw"), K.Drawn);
    EXPECT_EQ(Passes(" Draw"), K.Drawn);
  }
}

TEST_F(GUIControllerTest, ANullEntryEndsTheDrawWalkButNotThePreDraw) {
  auto Pages = Stack({0});
  // The null sits at index 1, between two pages. Pre-draw steps over it and reaches P2, while the
  // draw walk, going from the bottom up, stops there after P0.
  Controller->MenuStack.AddItem(nullptr);
  Controller->MenuStack.AddItem(MakePage("P2", 0));
  Frame();
  EXPECT_EQ(Passes(" PreDraw"), (std::vector<std::string>{"P0", "P2"}));
  EXPECT_EQ(Passes(" Draw"), (std::vector<std::string>{"P0"}));
}

TEST_F(GUIControllerTest, TheDesignViewDrawsTheActivePageAndTheRedSafeFrame) {
  auto Pages = Stack({0, 0, 0});
  // The active page is the middle one, so neither a walk of the whole stack nor a pick of its top
  // page would give the single P1 expected in both passes.
  Controller->ActivePage = Pages[1];
  Controller->DesignFlags |= UGUIController::bDesignMode;
  Controller->DesignMaterial = NewTexture(4, 4, "Design");
  Controller->SafeFrameX = 0.1f;
  Controller->SafeFrameY = 0.05f;
  Canvas = RecordingCanvas();
  Frame();
  EXPECT_EQ(Passes(" PreDraw"), (std::vector<std::string>{"P1"}));
  EXPECT_EQ(Passes(" Draw"), (std::vector<std::string>{"P1"}));
  // The frame is inset from each edge of the 640 x 480 canvas by the safe fractions: 640 * 0.1 =
  // 64 and 480 * 0.05 = 24. That leaves 640 - 128 = 512 by 480 - 48 = 432.
  const auto Frames = CallsStartingWith("DrawTileStretchedClip Design 64 24 512 432 ");
  ASSERT_EQ(Frames.size(), 1u) << testing::PrintToString(Calls);
  EXPECT_NE(Frames[0].find("| 255 0 0 255"), std::string::npos) << Frames[0];
}

// Adds what a drawn pointer needs: a player and, at cursor index 0, a 32 x 32 arrow with its hot
// spot in the middle. Materials and hot spots are parallel arrays, so an entry added to one needs
// its partner in the other.
class GUIPointerTest : public GUIControllerTest {
public:
  void SetUp() override {
    GUIControllerTest::SetUp();
    Player = MakePlayer();
    Arrow = NewTexture(32, 32, "Arrow");
    Controller->CursorMaterials.AddItem(Arrow);
    Controller->CursorHotSpots.AddItem(FVector(0.5f, 0.5f, 0.f));
    Canvas = RecordingCanvas();
  }
  std::vector<std::string> PointerTiles() const { return CallsStartingWith("DrawTile Arrow "); }
  APlayerController* Player = nullptr;
  UTexture* Arrow = nullptr;
};

TEST_F(GUIPointerTest, ThePointerIsClampedToTheCanvasAndDrawnAtHalfSizeByItsHotSpot) {
  // The hot spot is a fraction of the drawn 16 x 16 tile and is subtracted after the clamp. In the
  // first case X 700 is held to 640 and becomes 640 - 8 = 632, and Y -5 is held to 0 and becomes
  // -8. A hot spot of 1 moves the tile by its full size: 100 - 16 = 84.
  struct FCase {
    FLOAT MouseX, MouseY;
    FVector HotSpot;
    const char* Tile;
  } Cases[] = {
      {700.f, -5.f, FVector(0.5f, 0.5f, 0.f), "DrawTile Arrow 632 -8 16 16 0 0 32 32 | 255 255 255 96 3"},
      {100.f, 50.f, FVector(0.5f, 0.5f, 0.f), "DrawTile Arrow 92 42 16 16 0 0 32 32 | 255 255 255 96 3"},
      {100.f, 50.f, FVector(0.f, 0.f, 0.f), "DrawTile Arrow 100 50 16 16 0 0 32 32 | 255 255 255 96 3"},
      {100.f, 50.f, FVector(1.f, 1.f, 0.f), "DrawTile Arrow 84 34 16 16 0 0 32 32 | 255 255 255 96 3"},
  };
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Tile);
    Calls.clear();
    Controller->MouseX = K.MouseX;
    Controller->MouseY = K.MouseY;
    Controller->CursorHotSpots(0) = K.HotSpot;
    Frame();
    EXPECT_EQ(PointerTiles(), std::vector<std::string>{K.Tile});
  }
  // The loop ended with the pointer inside the canvas, so it is moved out again to see what the
  // frame writes back. MouseX and MouseY hold the clamped position afterwards, while LastMouseX
  // keeps the 700 from before the clamp.
  Controller->MouseX = 700.f;
  Controller->MouseY = -5.f;
  Frame();
  EXPECT_EQ(Controller->MouseX, 640.f);
  EXPECT_EQ(Controller->MouseY, 0.f);
  EXPECT_EQ(Controller->LastMouseX, 700.f);
}

// The pointer and the hot spots are script values: beyond the integers (or
// NaN) they are held to them, and the pointer to the canvas, instead of
// being converted undefined.
TEST_F(GUIPointerTest, APointerOrHotSpotBeyondTheIntegersIsHeldToThem) {
  // A pointer of 1e30 ends at the far corner, 640 - 8 = 632 and 480 - 8 = 472, and NaN ends at 0
  // like the negative value. A huge hot spot saturates to the integer limit and is then subtracted
  // from 100, so its sign flips in the tile; the six printed digits hide the 100.
  struct FCase {
    FLOAT Mouse, HotSpot;
    const char* Tile;
  } Cases[] = {
      {1e30f, 0.5f, "DrawTile Arrow 632 472 16 16 0 0 32 32 | 255 255 255 96 3"},
      {-1e30f, 0.5f, "DrawTile Arrow -8 -8 16 16 0 0 32 32 | 255 255 255 96 3"},
      {std::nanf(""), 0.5f, "DrawTile Arrow -8 -8 16 16 0 0 32 32 | 255 255 255 96 3"},
      {100.f, 1e30f, "DrawTile Arrow -2.14748e+09 -2.14748e+09 16 16 0 0 32 32 | 255 255 255 96 3"},
      {100.f, -1e30f, "DrawTile Arrow 2.14748e+09 2.14748e+09 16 16 0 0 32 32 | 255 255 255 96 3"},
  };
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Tile);
    Calls.clear();
    Controller->MouseX = Controller->MouseY = K.Mouse;
    Controller->CursorHotSpots(0) = FVector(K.HotSpot, K.HotSpot, 0.f);
    Frame();
    EXPECT_EQ(PointerTiles(), std::vector<std::string>{K.Tile});
  }
}

TEST_F(GUIPointerTest, NoPointerWithoutFullPresenceUnderANoCursorPageOrWhenHidden) {
  UGUIComponent* Hover = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  // Index 3 differs from the 0 that CursorShape is reset to before each case, so finding 3 in the
  // viewport proves that the frame wrote it.
  Hover->CursorIndex = 3;
  Controller->HoverControl = Hover;
  Controller->CursorHotSpots.AddItem(FVector(0.f, 0.f, 0.f));
  // This gives index 1 a hot spot but no material, for the last part of the test.
  Controller->CursorMaterials.AddItem(nullptr);
  struct FCase {
    const char* What;
    std::function<void()> Set;
  } Cases[] = {
      {"presence 254", [&] { Player->PointerConfidence = 254; }},
      {"a no-cursor page", [&] {
         UTestRecordingPage* Page = MakePage("NoCursor", 0);
         Page->PageInputFlags |= UGUIPage::bNoCursor;
         Controller->MenuStack.AddItem(Page);
       }},
      {"hidden", [&] { Controller->FrameFlags |= UGUIController::bHideCursor; }},
  };
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.What);
    Calls.clear();
    // Everything that can suppress the pointer is put back before K.Set, so each case fails to
    // draw for its own reason alone. Presence has to be the full 255, and 254 is the nearest value
    // that falls short.
    Viewport->CursorShape = 0;
    Player->PointerConfidence = 255;
    Controller->MenuStack.Empty();
    Controller->FrameFlags &= ~UGUIController::bHideCursor;
    K.Set();
    Frame();
    EXPECT_TRUE(CallsStartingWith("DrawTile ").empty()) << testing::PrintToString(Calls);
    EXPECT_EQ(Viewport->CursorShape, 3) << "the viewport shows the hovered component's shape instead";
  }
  // A shape without a material draws nothing and leaves the byte alone.
  Calls.clear();
  Viewport->CursorShape = 0;
  Player->PointerConfidence = 255;
  Controller->MenuStack.Empty();
  Controller->FrameFlags &= ~UGUIController::bHideCursor;
  Hover->CursorIndex = 1;
  Frame();
  EXPECT_TRUE(CallsStartingWith("DrawTile ").empty());
  EXPECT_EQ(Viewport->CursorShape, 0);
}

// The routing consumes every event once a viewport exists; without one it
// consumes nothing.
TEST_F(GUIPointerTest, ThePointerEventMovesThePointerToThePlayers) {
  Player->PointerCanvasX = 300.f;
  Player->PointerCanvasY = 200.f;
  // The event is sent with a delta of 0, so the new position can only come from the player's
  // canvas coordinates.
  BYTE Key = 244, Action = IST_Axis;
  EXPECT_TRUE(Controller->NativeKeyEvent(Key, Action, 0.f));
  EXPECT_EQ(Controller->MouseX, 300.f);
  EXPECT_EQ(Controller->MouseY, 200.f);
  Key = 13;
  Action = IST_Press;
  EXPECT_TRUE(Controller->NativeKeyEvent(Key, Action, 0.f));
  Client->Viewports.Empty();
  EXPECT_FALSE(Controller->NativeKeyEvent(Key, Action, 0.f));
}

class GUITickTest : public GUIControllerTest {
public:
  void SetUp() override {
    GUIControllerTest::SetUp();
    Info = MakePlayer()->LevelInfo;
    Engine = (UEngine*)Make(UTestGameEngine::StaticClass());
    Client->Engine = Engine;
    // Events logged during set-up are dropped because some tests compare the whole of GGUIEvents.
    GGUIEvents.clear();
  }
  ALevelInfo* Info = nullptr;
  UEngine* Engine = nullptr;
};

TEST_F(GUITickTest, GUITimeUndoesTheDilationAndADilationOfZeroCountsAsOne) {
  struct FCase {
    FLOAT Dilation;
    FLOAT Expected;
  } Cases[] = {{0.5f, 120.f}, {1.f, 110.f}, {0.f, 110.f}, {-2.f, 110.f}};
  // The GUI step is the tick divided by the dilation. At 0.5, a tick of 0.1 counts as 0.2 seconds,
  // and a rate of 100 takes the pulse from 100 to 120. Zero and negative dilations divide by one
  // and give 110. The pulse is reset in each pass since ticks accumulate.
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Dilation);
    Info->TimeScale = K.Dilation;
    Controller->PulseAlphaA = 100.f;
    Controller->PulseRateA = 100.f;
    Controller->PulseDirA = 1;
    Controller->NativeTick(0.1f);
    EXPECT_NEAR(Controller->PulseAlphaA, K.Expected, 1e-3f);
    EXPECT_TRUE(Controller->FrameFlags & UGUIController::bTickSeen);
  }
}

TEST_F(GUITickTest, APulseTurnsAtTheTop) {
  Controller->PulseAlphaB = 250.f;
  Controller->PulseRateB = 100.f;
  Controller->PulseDirB = 1;
  // 250 + 100 * 0.05 reaches the top of 255, and the direction turns within that same tick. The
  // next tick therefore goes straight down to 250 without resting at the top.
  Controller->NativeTick(0.05f);
  EXPECT_EQ(Controller->PulseAlphaB, 255.f);
  EXPECT_EQ(Controller->PulseDirB, -1);
  Controller->NativeTick(0.05f);
  EXPECT_NEAR(Controller->PulseAlphaB, 250.f, 1e-3f);
}

TEST_F(GUITickTest, MusicStartsOnceItsTimeHasCome) {
  Controller->MusicStartTime = 2.f;
  Info->RealElapsedTime = 1.f;
  Controller->NativeTick(0.1f);
  EXPECT_EQ(std::count(GGUIEvents.begin(), GGUIEvents.end(), "Controller StartMusic"), 0);
  // A time equal to MusicStartTime is enough to start. The second of the two ticks must not start
  // the music again, which holds because the start time is set back to 0, meaning that nothing is
  // pending.
  Info->RealElapsedTime = 2.f;
  Controller->NativeTick(0.1f);
  Controller->NativeTick(0.1f);
  EXPECT_EQ(std::count(GGUIEvents.begin(), GGUIEvents.end(), "Controller StartMusic"), 1);
  EXPECT_EQ(Controller->MusicStartTime, 0.f);
}

TEST_F(GUITickTest, ARepeatIsAKeyEventOfItsDeviceWithTheDeviceIndexRestoredAfter) {
  // The word is given a 7, unlike the repeating slot 2, so a device index left behind after the
  // event would show.
  Engine->UnusedSettingWord = 7;
  Controller->RepeatKey[2] = 38;
  Controller->RepeatTime[2] = 0.15f;
  Controller->RepeatDelta[2] = 0.5f;
  // The first tick leaves 0.05 of the 0.15 seconds and sends nothing; the second runs it out. The
  // countdown then restarts from KeyRepeatDelay, without carrying over the overshoot.
  Controller->NativeTick(0.1f);
  EXPECT_TRUE(GGUIEvents.empty()) << testing::PrintToString(GGUIEvents);
  Controller->NativeTick(0.1f);
  EXPECT_EQ(GGUIEvents, std::vector<std::string>{"Key 38 5 2"});
  EXPECT_EQ(Engine->UnusedSettingWord, 7);
  EXPECT_FLOAT_EQ(Controller->RepeatTime[2], Controller->KeyRepeatDelay);
}

TEST_F(GUITickTest, OnlyTheActivePagesTimersRun) {
  UTestRecordingPage* Active = MakePage("Active", 0);
  UTestRecordingPage* Other = MakePage("Other", 0);
  UTestRecordingComponent* A =
      (UTestRecordingComponent*)MakeComponent(UTestRecordingComponent::StaticClass(), Active, 0.f, 0.f, 0.f, 0.f, "A");
  UTestRecordingComponent* B =
      (UTestRecordingComponent*)MakeComponent(UTestRecordingComponent::StaticClass(), Other, 0.f, 0.f, 0.f, 0.f, "B");
  A->SetTimer(0.1f, 1);
  B->SetTimer(0.1f, 1);
  Controller->ActivePage = Active;
  // Undilated, the 0.05 second tick would be too short for a 0.1 second timer, so A firing also
  // shows that timers count GUI time. B has the same interval and differs only in its page.
  Info->TimeScale = 0.5f;
  Controller->NativeTick(0.05f);  // 0.1 seconds of GUI time
  EXPECT_EQ(GGUIEvents, std::vector<std::string>{"A Timer"});
}

TEST_F(GUITickTest, ADeferredComponentStillReferencedIsNoneAfterTheNextCollection) {
  UTestRecordingPage* Page = MakePage("Page", 0);
  // The page and the controller are rooted so that they survive the collection and their
  // references can be inspected afterwards. Both are unrooted at the end, or they would outlive
  // the test.
  Page->AddToRoot();
  Controller->AddToRoot();
  UGUIComponent* Doomed = MakeComponent(UGUIComponent::StaticClass(), Page, 0.f, 0.f, 0.f, 0.f);
  Controller->HoverControl = Doomed;
  Controller->DeferredDeletes.AddItem(Doomed);
  // A null in the list has to be passed over and cleared out with the rest.
  Controller->DeferredDeletes.AddItem(nullptr);
  Controller->NativeTick(0.1f);
  EXPECT_EQ(Controller->DeferredDeletes.Num(), 0);
  // The tick only marks the component; the collection does the removal. From then on the test
  // looks at the places that referred to Doomed and no longer through the pointer itself.
  EXPECT_NE(Doomed->GetFlags() & RF_EliminateObject, 0u);
  UObject::CollectGarbage(RF_Native);
  // The page's array keeps its slot and holds none there, so code walking Controls has to expect
  // null entries.
  ASSERT_EQ(Page->Controls.Num(), 1);
  EXPECT_EQ(Page->Controls(0), nullptr);
  EXPECT_EQ(Controller->HoverControl, nullptr);
  Page->RemoveFromRoot();
  Controller->RemoveFromRoot();
}

TEST_F(GUITickTest, WithoutThePlayersLevelInfoTheTickDoesNothing) {
  Viewport->PlayerActor->LevelInfo = nullptr;
  // With a level info, these values would move the pulse to 110. An unchanged 100 and an unset
  // bTickSeen show that the tick returned before either step.
  Controller->PulseAlphaA = 100.f;
  Controller->PulseRateA = 100.f;
  Controller->PulseDirA = 1;
  Controller->NativeTick(0.1f);
  EXPECT_EQ(Controller->PulseAlphaA, 100.f);
  EXPECT_FALSE(Controller->FrameFlags & UGUIController::bTickSeen);
}

TEST_F(GUIControllerTest, StylesAndFontsAreFoundByKeyNameIgnoringCase) {
  UGUIFont* Font = (UGUIFont*)Make(UGUIFont::StaticClass());
  Font->KeyName = "MenuFont";
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass());
  Style->KeyName = "SquareButton";
  // The null placed ahead of the font shows that the search skips empty entries and goes on.
  Controller->FontStack.AddItem(nullptr);
  Controller->FontStack.AddItem(Font);
  Controller->StyleStack.AddItem(Style);
  EXPECT_EQ(Controller->GetMenuFont("menufont"), Font);
  EXPECT_EQ(Controller->GetStyle("SQUAREBUTTON"), Style);
  EXPECT_EQ(Controller->GetStyle("Other"), nullptr);
  EXPECT_EQ(Controller->GetMenuFont(""), nullptr);
}

}  // namespace
