// Component layout on a 640 x 480 viewport: fractions and absolute sizes,
// the narrowed design space, relative placement, the setters; the order of
// children and their collection; timers; the page's background alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Property.h"
#include "Engine/Client/Client.h"
#include "GUI/GUINames.h"
#include "Tests/GUI/GUITestFixture.h"

namespace {

using GUILayoutTest = FGUITest;

TEST_F(GUILayoutTest, ActualValuesFollowTheDesignSpaceAndTheWidthFactor) {
  struct FCase {
    FLOAT WidthFactor;
    FLOAT Left, Width;
    FLOAT ExpectedLeft, ExpectedWidth;
  } Cases[] = {
      {1.f, 0.25f, 0.5f, 160.f, 320.f},
      {1.f, 100.f, 200.f, 100.f, 200.f},
      {0.75f, 0.f, 1.f, 80.f, 480.f},
      {0.75f, 0.5f, 200.f, 320.f, 150.f},
      {0.75f, 100.f, 0.5f, 155.f, 240.f},
  };
  UGUIComponent* C = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 1.f);
  for (const FCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << "WF " << K.WidthFactor << " left " << K.Left << " width " << K.Width);
    Controller->WidthFactor = K.WidthFactor;
    C->LayoutLeft = K.Left;
    C->LayoutWidth = K.Width;
    EXPECT_EQ(C->ActualLeft(), K.ExpectedLeft);
    EXPECT_EQ(C->ActualWidth(), K.ExpectedWidth);
    EXPECT_EQ(C->ActualHeight(), 480.f) << "a height of exactly 1.0 is the full height";
  }
}

TEST_F(GUILayoutTest, TheSettersStoreTheInverseOfTheNarrowedSpace) {
  Controller->WidthFactor = 0.75f;
  UGUIComponent* C = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  C->SetLeft(320.f);
  C->SetWidth(150.f);
  EXPECT_FLOAT_EQ(C->LayoutLeft, 320.f);
  EXPECT_FLOAT_EQ(C->LayoutWidth, 200.f);
  C->SetLeft(0.5f);
  EXPECT_FLOAT_EQ(C->LayoutLeft, 0.5f) << "below the offset a value stays as given";
  C->SetDims(0.5f, 40.f, 80.f, 12.f);
  EXPECT_FLOAT_EQ(C->LayoutWidth, 0.5f);
  EXPECT_FLOAT_EQ(C->LayoutHeight, 40.f);
  EXPECT_FLOAT_EQ(C->LayoutLeft, 0.f);
  EXPECT_FLOAT_EQ(C->LayoutTop, 12.f);
  Controller->WidthFactor = 1.f;
  UGUIComponent* Other = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.25f, 0.5f, 0.5f, 0.25f);
  C->CloneDims(Other);
  C->UpdateBounds();
  EXPECT_EQ(C->Bounds[0], 160);
  EXPECT_EQ(C->Bounds[1], 240);
  EXPECT_EQ(C->Bounds[2], 480);
  EXPECT_EQ(C->Bounds[3], 360);
}

TEST_F(GUILayoutTest, RelativeChildrenLieInsideTheirParent) {
  UGUIMultiComponent* Parent =
      (UGUIMultiComponent*)MakeComponent(UGUIMultiComponent::StaticClass(), nullptr, 100.f, 50.f, 200.f, 100.f);
  UGUIComponent* Both = MakeComponent(UGUIComponent::StaticClass(), Parent, 0.5f, 0.5f, 0.5f, 0.5f);
  Both->ComponentFlags |= UGUIComponent::bRelativePos | UGUIComponent::bRelativeSize;
  Both->UpdateBounds();
  EXPECT_EQ(Both->Bounds[0], 200);
  EXPECT_EQ(Both->Bounds[1], 100);
  EXPECT_EQ(Both->Bounds[2], 300);
  EXPECT_EQ(Both->Bounds[3], 150);
  UGUIComponent* PositionOnly = MakeComponent(UGUIComponent::StaticClass(), Parent, 0.1f, 0.f, 0.f, 0.f);
  PositionOnly->ComponentFlags |= UGUIComponent::bRelativePos;
  EXPECT_EQ(PositionOnly->ActualLeft(), 164.f);
  // The layout parent overrides the owner.
  UGUIComponent* Other = MakeComponent(UGUIComponent::StaticClass(), nullptr, 10.f, 20.f, 40.f, 40.f);
  PositionOnly->LayoutParent = Other;
  EXPECT_EQ(PositionOnly->ActualLeft(), 74.f);
}

TEST_F(GUILayoutTest, WithoutAViewportEveryValueIsZero) {
  UGUIComponent* C = MakeComponent(UGUIComponent::StaticClass(), nullptr, 100.f, 50.f, 200.f, 100.f);
  Client->Viewports.Empty();
  C->UpdateBounds();
  EXPECT_EQ(C->ActualWidth(), 0.f);
  EXPECT_EQ(C->ActualHeight(), 0.f);
  for (INT i = 0; i < 4; i++)
    EXPECT_EQ(C->Bounds[i], 0);
  C->Controller = nullptr;
  EXPECT_EQ(C->ActualLeft(), 0.f);
}

TEST_F(GUILayoutTest, TheStyleInsetsTheClientBounds) {
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass());
  Style->BorderOffsets[0] = 1;
  Style->BorderOffsets[1] = 2;
  Style->BorderOffsets[2] = 3;
  Style->BorderOffsets[3] = 4;
  UGUIComponent* C = MakeComponent(UGUIComponent::StaticClass(), nullptr, 100.f, 50.f, 200.f, 100.f);
  C->Style = Style;
  C->UpdateBounds();
  EXPECT_EQ(C->ClientBounds[0], 101);
  EXPECT_EQ(C->ClientBounds[1], 52);
  EXPECT_EQ(C->ClientBounds[2], 297);
  EXPECT_EQ(C->ClientBounds[3], 146);
}

TEST_F(GUILayoutTest, ALaterChildOfEqualWeightComesFirst) {
  UGUIMultiComponent* Owner =
      (UGUIMultiComponent*)MakeComponent(UGUIMultiComponent::StaticClass(), nullptr, 0.f, 0.f, 1.f, 1.f);
  UGUIComponent* Made[4];
  const FLOAT Weights[4] = {0.f, 1.f, 1.f, 1.f};
  for (INT i = 0; i < 4; i++) {
    Made[i] = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
    Made[i]->OrderWeight = Weights[i];
  }
  Owner->InitializeControl(Made[0]);
  Owner->InitializeControl(Made[1]);
  Owner->InitializeControl(Made[2]);
  Owner->InitializeControl(nullptr);
  Owner->InitializeControl(Made[3]);
  ASSERT_EQ(Owner->Controls.Num(), 4);
  EXPECT_EQ(Owner->Controls(0), Made[0]);
  EXPECT_EQ(Owner->Controls(1), Made[3]);
  EXPECT_EQ(Owner->Controls(2), Made[2]);
  EXPECT_EQ(Owner->Controls(3), Made[1]);
}

// Properties flagged editinlineuse that hold components, single and arrays,
// are collected in field order; a child referenced twice is added twice.
TEST_F(GUILayoutTest, InitializeControlsCollectsTheFlaggedComponentProperties) {
  ASSERT_NE(ComposeScriptPackage("GUILayoutTest", "package GUILayoutTest\n"
                                                  "class TestPanel extends GUI.GUIMultiComponent\n"
                                                  "  var editinlineuse object(GUI.GUIComponent) First\n"
                                                  "  var editinlineuse array(object(GUI.GUIComponent)) Row\n"
                                                  "  var object(GUI.GUIComponent) NotFlagged\n"
                                                  "  var editinlineuse object(GUI.GUIComponent) Again\n"),
            nullptr)
      << Warn.All();
  UClass* Class = FindObject<UClass>(ANY_PACKAGE, "GUILayoutTest.TestPanel");
  ASSERT_NE(Class, nullptr);
  UGUIMultiComponent* Panel = (UGUIMultiComponent*)Make(Class);
  UGUIComponent* A = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  UGUIComponent* B = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  UGUIComponent* C = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  auto Slot = [&](const char* Name) { return (BYTE*)Panel + FindField<UProperty>(Class, Name)->Offset; };
  *(UGUIComponent**)Slot("First") = A;
  TArray<UGUIComponent*>& Row = *(TArray<UGUIComponent*>*)Slot("Row");
  Row.AddItem(B);
  Row.AddItem(nullptr);
  Row.AddItem(C);
  *(UGUIComponent**)Slot("NotFlagged") = C;
  *(UGUIComponent**)Slot("Again") = A;
  Panel->InitializeControls();
  // All weights are 0, so each later one goes first: the field order is
  // First, Row, Again (own properties in declaration order).
  ASSERT_EQ(Panel->Controls.Num(), 4);
  EXPECT_EQ(Panel->Controls(0), A);
  EXPECT_EQ(Panel->Controls(1), C);
  EXPECT_EQ(Panel->Controls(2), B);
  EXPECT_EQ(Panel->Controls(3), A);
  Panel->InitializeControls();
  EXPECT_EQ(Panel->Controls.Num(), 4) << "a filled list is kept";
}

class GUITimerTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Page = MakePage("Page", 0);
    Ticker = (UTestRecordingComponent*)MakeComponent(UTestRecordingComponent::StaticClass(), Page, 0.f, 0.f, 0.f,
                                                     0.f);
    GGUIEvents.clear();
  }
  INT Fired() const { return (INT)std::count(GGUIEvents.begin(), GGUIEvents.end(), std::string(Ticker->GetName()) + " Timer"); }
  UTestRecordingPage* Page = nullptr;
  UTestRecordingComponent* Ticker = nullptr;
};

TEST_F(GUITimerTest, ARepeatingTimerFiresOnceAUpdateAndCarriesTheRest) {
  struct FCase {
    FLOAT Delta;
    FLOAT CountdownAfter;
  } Cases[] = {{0.7f, 0.3f}, {1.2f, 0.5f}};
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Delta);
    GGUIEvents.clear();
    Ticker->SetTimer(0.5f, 1);
    Page->UpdateTimers(K.Delta);
    EXPECT_EQ(Fired(), 1);
    EXPECT_NEAR(Ticker->TimerCountdown, K.CountdownAfter, 1e-5f);
    EXPECT_EQ(Page->TimerComponents.Num(), 1);
    EXPECT_EQ(Ticker->TimerIndex, 0);
  }
}

TEST_F(GUITimerTest, AOneShotOrKilledTimerLeavesThePageInTheSameUpdate) {
  Ticker->SetTimer(0.5f, 0);
  Page->UpdateTimers(0.6f);
  EXPECT_EQ(Fired(), 1);
  EXPECT_EQ(Page->TimerComponents.Num(), 0);
  EXPECT_EQ(Ticker->TimerIndex, -1);

  GGUIEvents.clear();
  Ticker->SetTimer(0.5f, 1);
  Ticker->bKillInTimer = 1;
  Page->TimerComponents.AddItem(nullptr);
  Page->UpdateTimers(0.6f);
  EXPECT_EQ(Fired(), 1);
  EXPECT_EQ(Page->TimerComponents.Num(), 0) << "killed in its Timer, and the null entry dropped";
  EXPECT_EQ(Ticker->TimerIndex, -1);
}

// A component without a page at the root of its owner chain registers no
// timer; nor does one whose chain script made loop (two components each
// other's owner, one its own), instead of climbing it for ever.
TEST_F(GUITimerTest, AComponentWithoutAPageRootRegistersNoTimer) {
  UTestRecordingComponent* Loose = (UTestRecordingComponent*)MakeComponent(UTestRecordingComponent::StaticClass(),
                                                                           nullptr, 0.f, 0.f, 0.f, 0.f);
  UGUIMultiComponent* Panel =
      (UGUIMultiComponent*)MakeComponent(UGUIMultiComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  Loose->OwnerComponent = Panel;
  Loose->SetTimer(0.5f, 1);
  EXPECT_EQ(Loose->TimerIndex, -1);
  EXPECT_EQ(Page->TimerComponents.Num(), 0);
  Panel->OwnerComponent = Loose;
  Loose->SetTimer(0.5f, 1);
  EXPECT_EQ(Loose->TimerIndex, -1);
  Panel->OwnerComponent = Panel;
  Panel->SetTimer(0.5f, 1);
  EXPECT_EQ(Panel->TimerIndex, -1);
  EXPECT_EQ(Page->TimerComponents.Num(), 0);
}

TEST_F(GUILayoutTest, TheBackgroundAlphaIsZeroOnlyOnMap39) {
  UGUIPage* Page = (UGUIPage*)Make(UGUIPage::StaticClass());
  UFunction* Function = Page->FindFunction(FName("GetBackgroundAlpha"));
  ASSERT_NE(Function, nullptr);
  for (INT Map : {39, 38, 0}) {
    GCurrentMapID = Map;
    INT Result = -1;
    Page->ProcessEvent(Function, &Result);
    EXPECT_EQ(Result, Map == 39 ? 0 : 128) << Map;
  }
}

// Layout parents come from script and may close a loop (a component its own
// parent, two each other's): the walk up the chain stops where a component
// comes round again, which then stands on the screen as a component without
// a parent does. Before, the walk recursed without end.
TEST_F(GUILayoutTest, ALayoutParentLoopEndsWhereItComesRound) {
  UGUIComponent* Self = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.5f, 0.25f, 0.5f, 0.25f);
  Self->ComponentFlags |= UGUIComponent::bRelativePos | UGUIComponent::bRelativeSize;
  Self->LayoutParent = Self;
  // The chain comes round at once: the component's own values on the screen.
  EXPECT_FLOAT_EQ(Self->ActualWidth(), 0.5f * (0.5f * 640.f));
  EXPECT_FLOAT_EQ(Self->ActualLeft(), 0.5f * 320.f + 0.5f * 640.f);
  UGUIComponent* A = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.5f, 0.5f, 0.5f, 0.5f);
  UGUIComponent* B = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.5f, 0.5f, 0.5f, 0.5f);
  A->ComponentFlags |= UGUIComponent::bRelativePos | UGUIComponent::bRelativeSize;
  B->ComponentFlags |= UGUIComponent::bRelativePos | UGUIComponent::bRelativeSize;
  A->LayoutParent = B;
  B->OwnerComponent = A;
  for (UGUIComponent* C : {A, B}) {
    EXPECT_GT(C->ActualWidth(), 0.f);
    EXPECT_GT(C->ActualHeight(), 0.f);
    EXPECT_GT(C->ActualLeft(), 0.f);
    EXPECT_GT(C->ActualTop(), 0.f);
    C->UpdateBounds();
  }
}

// Layout values, the width factor and border offsets are script values: the
// bounds saturate at the ends of the integers instead of converting or
// summing past them.
TEST_F(GUILayoutTest, BoundsBeyondTheIntegersSaturate) {
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass());
  Style->BorderOffsets[0] = Style->BorderOffsets[1] = 0x7FFFFFFF;
  Style->BorderOffsets[2] = Style->BorderOffsets[3] = -0x7FFFFFFF - 1;
  struct FCase {
    const char* What;
    FLOAT WidthFactor, Left, Width;
  };
  const FCase Cases[] = {
      {"a width of 1e30", 1.f, 0.f, 1e30f},
      {"a left of -1e30", 1.f, -1e30f, 10.f},
      {"a width factor of NaN", std::nanf(""), 0.5f, 0.5f},
      {"a width factor of 1e30", 1e30f, 0.5f, 0.5f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Controller->WidthFactor = C.WidthFactor;
    UGUIComponent* Box = MakeComponent(UGUIComponent::StaticClass(), nullptr, C.Left, 0.f, C.Width, 1e30f);
    Box->Style = Style;
    Box->UpdateBounds();
    EXPECT_LE(Box->Bounds[0], Box->Bounds[2]);
    EXPECT_EQ(Box->Bounds[3], 0x7FFFFFFF);
    EXPECT_EQ(Box->ClientBounds[2], (INT)std::min<long long>((long long)Box->Bounds[2] + 2147483648LL, 0x7FFFFFFF))
        << "the right edge less a border of -2^31";
    EXPECT_EQ(Box->ClientBounds[0], (INT)std::min<long long>((long long)Box->Bounds[0] + 0x7FFFFFFF, 0x7FFFFFFF));
  }
  Controller->WidthFactor = 1.f;
}

// A page lists its components' timers; script may name more components than
// an array holds (or reset TimerIndex and set the timer again and again):
// one past the limit runs no timer, with a warning, instead of stopping the
// program.
TEST_F(GUILayoutTest, APagesTimerListStopsAtTheArraysLimit) {
  UTestRecordingPage* Page = MakePage("Page", 0);
  UGUIComponent* Ticker = MakeComponent(UGUIComponent::StaticClass(), Page, 0.f, 0.f, 0.f, 0.f);
  Page->TimerComponents.Empty(TArray<UGUIComponent*>::Limit);  // room for all: the test does not wait on growth
  for (INT i = 0; i < TArray<UGUIComponent*>::Limit; i++) {
    Ticker->TimerIndex = -1;
    Ticker->SetTimer(1.f, 1);
  }
  ASSERT_EQ(Page->TimerComponents.Num(), TArray<UGUIComponent*>::Limit);
  Warn.Lines.clear();
  Ticker->TimerIndex = -1;
  Ticker->SetTimer(1.f, 1);
  EXPECT_EQ(Page->TimerComponents.Num(), TArray<UGUIComponent*>::Limit);
  EXPECT_EQ(Ticker->TimerIndex, -1);
  EXPECT_EQ(Warn.Lines.size(), 1u) << Warn.All();
}

// Properties may name more components than Controls holds: the controls past
// the limit are left out with one warning instead of stopping the program.
TEST_F(GUILayoutTest, AControlPastTheArraysLimitIsLeftOut) {
  UGUIMultiComponent* Panel =
      (UGUIMultiComponent*)MakeComponent(UGUIMultiComponent::StaticClass(), nullptr, 0.f, 0.f, 1.f, 1.f);
  UGUIComponent* A = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 0.f, 0.f);
  Panel->Controls.Add(TArray<UGUIComponent*>::Limit);
  for (INT i = 0; i < Panel->Controls.Num(); i++)
    Panel->Controls(i) = A;
  Warn.Lines.clear();
  Panel->InitializeControl(A);
  Panel->InitializeControl(A);
  EXPECT_EQ(Panel->Controls.Num(), TArray<UGUIComponent*>::Limit);
  EXPECT_EQ(Warn.Lines.size(), 1u) << Warn.All();
}

// A timer's event may change the page's list: remove entries, add them, or
// empty it (freeing its store). The walk goes on from where the component
// stands, and ends when it is gone, instead of removing past the list.
TEST_F(GUITimerTest, ATimerEventThatChangesTheListEndsTheWalkSoundly) {
  UTestRecordingComponent* Other = (UTestRecordingComponent*)MakeComponent(UTestRecordingComponent::StaticClass(),
                                                                           Page, 0.f, 0.f, 0.f, 0.f);
  struct FCase {
    const char* What;
    std::function<void()> Change;
    INT Left;
  };
  const FCase Cases[] = {
      {"emptied", [&] { Page->TimerComponents.Empty(); }, 0},
      {"the entry before removed", [&] { Page->TimerComponents.Remove(0); }, 1},
      {"an entry added before", [&] { Page->TimerComponents.Insert(0); Page->TimerComponents(0) = Other; }, 3},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Page->TimerComponents.Empty();
    Other->TimerIndex = Ticker->TimerIndex = -1;
    Other->SetTimer(5.f, 1);
    Ticker->SetTimer(0.5f, 0);  // fires and stops in this update
    Other->SetTimer(5.f, 1);
    Page->TimerComponents.AddItem(Other);
    GGUIHook = [&](UObject* Object, FName Event, void*) {
      if (Object == Ticker && Event == GUI_Timer)
        C.Change();
    };
    Page->UpdateTimers(0.6f);
    GGUIHook = nullptr;
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(Page->TimerComponents.FindItemIndex(Ticker), INDEX_NONE) << "the one-shot timer is gone";
    EXPECT_EQ(Ticker->TimerIndex, -1);
    EXPECT_EQ(Page->TimerComponents.Num(), C.Left);
    GGUIEvents.clear();
  }
}

}  // namespace
