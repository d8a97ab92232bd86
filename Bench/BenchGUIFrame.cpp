// One GUI controller frame: the pre-render and post-render of a page of 100
// nested components (4 panels of 4 boxes of 5 labels), each drawn in a framed
// style and each label with its text, into a canvas over a render interface
// that records the vertices it is sent; beside a plain loop that sends the same
// tiles and texts, from rectangles worked out beforehand, to the same canvas.
#include "Bench/BenchGUIFrame.h"
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUIClasses.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

// The client the controller finds its viewport through; it opens none.
class UBenchGUIClient : public UClient {
  DECLARE_CLASS(UBenchGUIClient, UClient, CLASS_Transient, "GUIBench")

public:
  virtual ~UBenchGUIClient() { ConditionalDestroy(); }
  UViewport* NewViewport(FName Name) override { return nullptr; }
};
IMPLEMENT_CLASS(UBenchGUIClient)

// A label: its style's framed image, then its name as its text, centred, as a
// page's script draws a caption through the style.
class UBenchGUILabel : public UGUIComponent {
  DECLARE_CLASS(UBenchGUILabel, UGUIComponent, 0, "GUIBench")

public:
  virtual ~UBenchGUILabel() { ConditionalDestroy(); }
  void Draw(UCanvas* Canvas) override {
    UGUIComponent::Draw(Canvas);
    if (!(ComponentFlags & bVisible) || !Style)
      return;
    Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
    Style->DrawText(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight(), 1,
                    FString(GetName()), 0, 1, 0);
  }
};
IMPLEMENT_CLASS(UBenchGUILabel)

// A namespace of its own: the benchmarks build in unity batches.
namespace GUIFrameBench {

constexpr INT PANELS = 4, BOXES = 4, LABELS = 5;
constexpr INT COMPONENTS = PANELS + PANELS * BOXES + PANELS * BOXES * LABELS;

// The null interface, keeping a copy of every vertex stream it is sent.
class FRecordingInterface : public FNullRenderInterface {
public:
  FRecordingInterface() : FNullRenderInterface(nullptr) {}
  std::vector<BYTE> Vertices;
  long long Bytes = 0, Streams = 0;
  INT SetDynamicStream(FVertexStream* Stream) override {
    const INT Size = Stream->GetSize();
    if (size_t(Size) > Vertices.size())
      Vertices.resize(size_t(Size));
    Stream->GetStreamData(Vertices.data());
    Bytes += Size;
    Streams++;
    return 0;
  }
};

// One draw of the plain loop: a framed tile or a text, with the canvas state
// it is drawn in.
struct FPlainDraw {
  bool bText;
  BYTE Style;
  FColor Color;
  FLOAT X, Y, W, H;
  FString Text;
};

struct FFrameSet {
  FTestMemoryFileManager Disc;
  TArray<FString> Paths;
  FRecordingInterface RI;
  UViewport* Viewport = nullptr;
  UCanvas* Canvas = nullptr;
  UGUIController* Controller = nullptr;
  UGUIStyles* Style = nullptr;
  UFont* Font = nullptr;
  UTexture* Frame = nullptr;
  std::vector<FPlainDraw> Plain;
};

// A font on one 256 x 16 page, every glyph 6 x 10 at U = its code.
UFont* PageFont() {
  UFont* Font = (UFont*)MakeRootedObject(UFont::StaticClass());
  UTexture* Page = (UTexture*)MakeRootedObject(UTexture::StaticClass());
  Page->USize = 256, Page->VSize = 16;
  Font->Textures.AddItem(Page);
  for (INT Code = 0; Code < 256; Code++) {
    FFontCharacter C;
    C.GlyphU = Code;
    C.GlyphWidth = 6;
    C.GlyphHeight = 10;
    C.Font = Font;
    Font->Characters.AddItem(C);
  }
  return Font;
}

UGUIComponent* AddComponent(FFrameSet& S, UClass* Class, UGUIMultiComponent* Owner, INT Index, INT Of) {
  UGUIComponent* C = (UGUIComponent*)MakeRootedObject(Class);
  C->Controller = S.Controller;
  C->OwnerComponent = Owner;
  // Side by side across the owner, inset a little.
  C->LayoutLeft = (FLOAT(Index) + 0.05f) / FLOAT(Of);
  C->LayoutTop = 0.05f;
  C->LayoutWidth = 0.9f / FLOAT(Of);
  C->LayoutHeight = 0.9f;
  C->ComponentFlags |= UGUIComponent::bVisible;
  C->TimerIndex = -1;
  C->Style = S.Style;
  Owner->InitializeControl(C);
  return C;
}

void OursFrame(FFrameSet& S);
void PeerFrame(FFrameSet& S);

FFrameSet* MakeFrameSet() {
  FFrameSet* S = new FFrameSet;
  FFileManager* const SavedFiles = GFileManager;
  GFileManager = &S->Disc;
  S->Paths.AddItem(FString("../System/*.u"));
  GPackageSearch.Paths = &S->Paths;
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  FString Error;
  if (!StartEngineClasses(&Error)) {
    fprintf(stderr, "BenchGUIFrame: %s\n", *Error);
    exit(1);
  }
  for (const char* Package : {"Core", "Engine"})
    if (!UObject::LoadPackage(nullptr, Package, 0)) {
      fprintf(stderr, "BenchGUIFrame: cannot load %s\n", Package);
      exit(1);
    }
  // The GUI package from its tables: the fonts' GetFont event reaches the native.
  RegisterGUIClasses();
  for (FNativeLookupFunc Find : GGUINativeLookups)
    AddNativeLookup(Find);
  RegisterNamesGUI();
  FScriptPackageComposer Composer;
  if (!Composer.ComposeAndSave("GUI", "../System/GUI.u", &Error)) {
    fprintf(stderr, "BenchGUIFrame: GUI: %s\n", *Error);
    exit(1);
  }
  UObject::ResetLoaders(nullptr, 0, 1);
  if (!UObject::LoadPackage(nullptr, "GUI", 0)) {
    fprintf(stderr, "BenchGUIFrame: cannot load GUI\n");
    exit(1);
  }
  GFontCache.Initialize(nullptr);

  S->Viewport = (UViewport*)MakeRootedObject(UViewport::StaticClass());
  S->Viewport->SizeX = 640, S->Viewport->SizeY = 480;
  S->Viewport->SafeAreaWidth = 640, S->Viewport->SafeAreaHeight = 480;
  S->Viewport->RenderTarget.Viewport = S->Viewport;
  S->Viewport->RenderInterface = &S->RI;
  UClient* Client = (UClient*)MakeRootedObject(UBenchGUIClient::StaticClass());
  Client->Viewports.AddItem(S->Viewport);
  S->Viewport->Client = Client;
  UInteractionMaster* Master = (UInteractionMaster*)MakeRootedObject(UInteractionMaster::StaticClass());
  Master->Client = Client;
  Client->InteractionMaster = Master;
  S->Controller = (UGUIController*)MakeRootedObject(UGUIController::StaticClass());
  S->Controller->Master = Master;
  S->Controller->ViewportOwner = S->Viewport;
  S->Controller->WidthFactor = 1.f;

  S->Canvas = (UCanvas*)MakeRootedObject(UCanvas::StaticClass());
  S->Canvas->Viewport = S->Viewport;
  S->Canvas->Update();

  // The framed style: a 32 x 32 frame of 4-texel corners, text over it.
  S->Font = PageFont();
  UGUIFont* GUIFont = (UGUIFont*)MakeRootedObject(UGUIFont::StaticClass());
  new (GUIFont->FontArrayNames) FString("BenchFont");
  GUIFont->FontArrayFonts.AddItem(S->Font);
  GUIFont->FontScaleX = GUIFont->FontScaleY = 1.f;
  S->Frame = (UTexture*)MakeRootedObject(UTexture::StaticClass());
  S->Frame->USize = S->Frame->VSize = 32;
  S->Style = (UGUIStyles*)MakeRootedObject(UGUIStyles::StaticClass());
  S->Style->Controller = S->Controller;
  S->Style->TextScaleX = S->Style->TextScaleY = 1.f;
  for (INT State = 0; State < GUI_MENU_STATES; State++) {
    FStateImage& I = S->Style->StateImages[State];
    I.Image = S->Frame;
    I.Color = FColor(220, 200, 120, 255);
    I.FrameCornerX = I.FrameCornerY = 4.f;
    // Scale 4: the middles in tiles of 64 pixels, so that the frame is not all
    // tile making.
    I.FrameScaleX = I.FrameScaleY = 4.f;
    S->Style->ImageStyles[State] = UGUIStyles::ISTY_Frame;
    S->Style->RenderStyles[State] = STY_Alpha;
    S->Style->FontColors[State] = FColor(250, 240, 220, 255);
    S->Style->Fonts[State] = GUIFont;
  }
  S->Controller->StyleStack.AddItem(S->Style);

  UGUIPage* Page = (UGUIPage*)MakeRootedObject(UGUIPage::StaticClass());
  Page->Controller = S->Controller;
  Page->LayoutWidth = Page->LayoutHeight = 1.f;
  Page->ComponentFlags |= UGUIComponent::bVisible;
  Page->TimerIndex = -1;
  for (INT p = 0; p < PANELS; p++) {
    UGUIMultiComponent* Panel =
        (UGUIMultiComponent*)AddComponent(*S, UGUIMultiComponent::StaticClass(), Page, p, PANELS);
    for (INT b = 0; b < BOXES; b++) {
      UGUIMultiComponent* Box =
          (UGUIMultiComponent*)AddComponent(*S, UGUIMultiComponent::StaticClass(), Panel, b, BOXES);
      Box->LayoutLeft = 0.05f, Box->LayoutWidth = 0.9f;
      Box->LayoutTop = (FLOAT(b) + 0.05f) / FLOAT(BOXES), Box->LayoutHeight = 0.9f / FLOAT(BOXES);
      for (INT l = 0; l < LABELS; l++)
        AddComponent(*S, UBenchGUILabel::StaticClass(), Box, l, LABELS);
    }
  }
  S->Controller->MenuStack.AddItem(Page);
  S->Controller->ActivePage = Page;

  // One frame lays the components out; the plain loop's rectangles are theirs.
  S->Controller->NativePreRender(S->Canvas);
  S->Controller->NativePostRender(S->Canvas);
  S->Canvas->CanvasUtil->Flush(1);
  auto Tile = [&](UGUIComponent* C) {
    S->Plain.push_back({false, STY_Alpha, S->Style->StateImages[C->MenuState].Color, C->ActualLeft(), C->ActualTop(),
                        C->ActualWidth(), C->ActualHeight(), FString()});
  };
  auto Children = [](UGUIComponent* C) -> TArrayNoInit<UGUIComponent*>& { return ((UGUIMultiComponent*)C)->Controls; };
  for (INT p = 0; p < Page->Controls.Num(); p++) {
    UGUIComponent* P = Page->Controls(p);
    Tile(P);
    for (INT b = 0; b < Children(P).Num(); b++) {
      UGUIComponent* B = Children(P)(b);
      Tile(B);
      for (INT l = 0; l < Children(B).Num(); l++) {
        UGUIComponent* L = Children(B)(l);
        Tile(L);
        S->Plain.push_back({true, STY_Alpha, S->Style->FontColors[L->MenuState], (FLOAT)appRound(L->ActualLeft()),
                            (FLOAT)appRound(L->ActualTop()), (FLOAT)appRound(L->ActualWidth()),
                            (FLOAT)appRound(L->ActualHeight()), FString(L->GetName())});
      }
    }
  }

  // Both sides send the same vertices.
  const long long Before = S->RI.Bytes;
  OursFrame(*S);
  const long long Ours = S->RI.Bytes - Before;
  PeerFrame(*S);
  const long long Peer = S->RI.Bytes - Before - Ours;
  if (Ours != Peer || Ours == 0) {
    fprintf(stderr, "BenchGUIFrame: the frame sends %lld vertex bytes, the plain loop %lld\n", Ours, Peer);
    exit(1);
  }

  GIsScriptable = SavedScriptable;
  GPackageSearch.Paths = nullptr;
  GFileManager = SavedFiles;
  return S;
}

FFrameSet& FrameSet() {
  static FFrameSet* Set = MakeFrameSet();
  return *Set;
}

void OursFrame(FFrameSet& S) {
  S.Controller->NativePreRender(S.Canvas);
  S.Controller->NativePostRender(S.Canvas);
  S.Canvas->CanvasUtil->Flush(1);
}

void PeerFrame(FFrameSet& S) {
  UCanvas* Canvas = S.Canvas;
    for (const FPlainDraw& D : S.Plain) {
      Canvas->DrawStyle = D.Style;
      Canvas->DrawColor = D.Color;
      if (D.bText) {
        Canvas->Font = S.Font;
        Canvas->DrawTextJustified(1, D.X, D.Y, D.X + D.W, D.Y + D.H, 1.f, 1.f, "%s", *D.Text);
      } else {
        Canvas->DrawTileTiledClip(S.Frame, D.X, D.Y, D.W, D.H, 0.f, 0.f, 32.f, 32.f, 4.f, 4.f, 4.f, 4.f, 0);
      }
    }
    Canvas->CanvasUtil->Flush(1);
}

FGUIBenchView GUIBenchView() {
  FFrameSet& S = FrameSet();
  return {S.Canvas, S.Controller, S.Style, [] { return FrameSet().RI.Bytes; }};
}

// Times Frame, counting the vertices and batches each frame sends.
void Run(benchmark::State& State, void (*Frame)(FFrameSet&)) {
  FFrameSet& S = FrameSet();
  // Script events run (the style's fonts answer through theirs) as in the game.
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  const long long Bytes = S.RI.Bytes, Streams = S.RI.Streams;
  for (auto _ : State)
    Frame(S);
  GIsScriptable = SavedScriptable;
  const double N = double(State.iterations());
  State.counters["vertices/frame"] = double(S.RI.Bytes - Bytes) / double(sizeof(FCanvasVertex)) / N;
  State.counters["batches/frame"] = double(S.RI.Streams - Streams) / N;
}

}  // namespace GUIFrameBench

void RegisterGUIFrameBenchmarks() {
  AddBenchPair(
      "GUI controller frame (100 components)", "plain draw loop", 1,
      [](benchmark::State& State) { GUIFrameBench::Run(State, GUIFrameBench::OursFrame); },
      [](benchmark::State& State) { GUIFrameBench::Run(State, GUIFrameBench::PeerFrame); }, 2.0);
}
