// One frame of a list box (pre-draw and draw) whose text list holds 10,000
// items and shows 25 beside its scroll bar, into the GUI frame benchmark's
// canvas; beside a plain loop that draws the same 25 texts through the
// style's DrawText at the same rectangles.
#include "Bench/BenchGUIFrame.h"
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace GUIListBench {

constexpr INT ITEMS = 10000, SHOWN = 25, FIRST = 5000;

struct FListSet {
  GUIFrameBench::FGUIBenchView View;
  UGUIListBox* Box = nullptr;
  UGUIList* List = nullptr;
};

UGUIComponent* Part(FListSet& S, UClass* Class, UGUIMultiComponent* Owner) {
  UGUIComponent* C = (UGUIComponent*)MakeRootedObject(Class);
  C->Controller = S.View.Controller;
  C->OwnerComponent = Owner;
  C->LayoutWidth = C->LayoutHeight = 20.f;
  C->ComponentFlags |= UGUIComponent::bVisible;
  C->TimerIndex = -1;
  if (Owner)
    Owner->InitializeControl(C);
  return C;
}

void OursFrame(FListSet& S);
void PeerFrame(FListSet& S);

FListSet* MakeListSet() {
  FListSet* S = new FListSet;
  S->View = GUIFrameBench::GUIBenchView();
  // A box 300 x 250 at (100, 100): 25 slots of the font's 10 pixels.
  S->Box = (UGUIListBox*)Part(*S, UGUIListBox::StaticClass(), nullptr);
  S->Box->LayoutLeft = S->Box->LayoutTop = 100.f;
  S->Box->LayoutWidth = 300.f;
  S->Box->LayoutHeight = 250.f;
  S->List = (UGUIList*)Part(*S, UGUIList::StaticClass(), S->Box);
  S->List->Style = S->View.Style;
  S->List->ListFlags |= UGUIListBase::bNoBackground;
  S->List->CurrentItem = -1;
  S->List->FirstVisible = FIRST;
  S->List->Entries.AddZeroed(ITEMS);
  for (INT i = 0; i < ITEMS; i++)
    S->List->Entries(i).Text = FString::Printf("Item %d", i);
  S->List->NumItems = ITEMS;
  UGUIVertScrollBar* Bar = (UGUIVertScrollBar*)Part(*S, UGUIVertScrollBar::StaticClass(), S->Box);
  Bar->List = S->List;
  Bar->ScrollZone = Part(*S, UGUIVertScrollZone::StaticClass(), Bar);
  Bar->UpButton = Part(*S, UGUIComponent::StaticClass(), Bar);
  Bar->DownButton = Part(*S, UGUIComponent::StaticClass(), Bar);
  Bar->GripButton = Part(*S, UGUIComponent::StaticClass(), Bar);
  Bar->GripPos = 0.5f;
  S->List->ListScrollBar = Bar;
  S->Box->BoxList = S->List;
  S->Box->BoxScrollBar = Bar;

  // The first frame measures the slots; both sides then send the same vertices.
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  OursFrame(*S);
  const long long Before = S->View.VertexBytes();
  OursFrame(*S);
  const long long Ours = S->View.VertexBytes() - Before;
  PeerFrame(*S);
  const long long Peer = S->View.VertexBytes() - Before - Ours;
  GIsScriptable = SavedScriptable;
  if (S->List->VisibleCount != SHOWN || Ours != Peer || Ours == 0) {
    fprintf(stderr, "BenchGUIList: %d items shown; the frame sends %lld vertex bytes, the plain loop %lld\n",
            S->List->VisibleCount, Ours, Peer);
    exit(1);
  }
  return S;
}

FListSet& ListSet() {
  static FListSet* Set = MakeListSet();
  return *Set;
}

void OursFrame(FListSet& S) {
  S.Box->PreDraw(S.View.Canvas);
  S.Box->Draw(S.View.Canvas);
  S.View.Canvas->CanvasUtil->Flush(1);
}

void PeerFrame(FListSet& S) {
  UGUIList* List = S.List;
  const FLOAT X = (FLOAT)List->ClientBounds[0], W = (FLOAT)(List->ClientBounds[2] - List->ClientBounds[0]);
  const FLOAT H = (FLOAT)List->SlotHeight;
  for (INT i = 0; i < SHOWN; i++)
    S.View.Style->DrawText(S.View.Canvas, MS_Normal, X, (FLOAT)List->ClientBounds[1] + H * (FLOAT)i, W, H, 0,
                           List->Entries(FIRST + i).Text, 0, 0, 0);
  S.View.Canvas->CanvasUtil->Flush(1);
}

void Run(benchmark::State& State, void (*Frame)(FListSet&)) {
  FListSet& S = ListSet();
  // Script events run (the style's fonts answer through theirs) as in the game.
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  for (auto _ : State)
    Frame(S);
  GIsScriptable = SavedScriptable;
}

}  // namespace GUIListBench

void RegisterGUIListBenchmarks() {
  AddBenchPair(
      "GUI list box frame (10,000 items, 25 shown)", "plain DrawText loop", 1,
      [](benchmark::State& State) { GUIListBench::Run(State, GUIListBench::OursFrame); },
      [](benchmark::State& State) { GUIListBench::Run(State, GUIListBench::PeerFrame); }, 1.3);
}
