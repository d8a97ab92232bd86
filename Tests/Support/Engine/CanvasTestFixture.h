// The canvas tests' fixture: a 640 x 480 viewport over a render interface
// that records every batch the canvas batcher draws, a canvas updated for it
// (normal style, opaque white), and a font on one page whose glyphs are easy
// to tell apart. Canvas, panel, native and HUD-effect tests share it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

// One drawn tile as its first two vertices tell it.
struct FTile {
  FLOAT X1, Y1, X2, Y2;
  FLOAT U1, V1, U2, V2;  // normalised
};

class FTileRecorder : public FRecordingRenderInterface {
public:
  std::vector<std::vector<FCanvasVertex>> Batches;
  INT SetDynamicStream(FVertexStream* InStream) override {
    std::vector<FCanvasVertex> Vertices(size_t(InStream->GetSize()) / sizeof(FCanvasVertex));
    InStream->GetStreamData(Vertices.data());
    Batches.push_back(Vertices);
    return FRecordingRenderInterface::SetDynamicStream(InStream);
  }
  std::vector<FTile> Tiles() const {
    std::vector<FTile> Out;
    for (const auto& B : Batches)
      for (size_t i = 0; i + 5 < B.size(); i += 6)
        Out.push_back({B[i].Position.X, B[i].Position.Y, B[i + 1].Position.X, B[i + 1].Position.Y, B[i].U, B[i].V,
                       B[i + 1].U, B[i + 1].V});
    return Out;
  }
};

class FCanvasTestBase : public FEngineTest {
public:
  // Makes the canvas of CanvasClass (a script subclass, say) when given.
  void SetUpCanvas(UClass* CanvasClass = nullptr) {
    ForgetBuiltInShaders();
    MakeMemoryShader("ScreenEffects", "SCR_Basic", 1, {1});
    GFontCache.Initialize(nullptr);  // no cache texture to load
    Viewport = (UViewport*)Make(UViewport::StaticClass());
    Viewport->SizeX = 640;
    Viewport->SizeY = 480;
    Viewport->SafeAreaX = 32;
    Viewport->SafeAreaY = 24;
    Viewport->SafeAreaWidth = 576;
    Viewport->SafeAreaHeight = 432;
    Viewport->RenderTarget.Viewport = Viewport;
    Viewport->RenderInterface = &RI;
    Canvas = (UCanvas*)Make(CanvasClass ? CanvasClass : UCanvas::StaticClass());
    Canvas->Viewport = Viewport;
    Canvas->Update();
    Canvas->DrawStyle = STY_Normal;
    Canvas->DrawColor = FColor(255, 255, 255, 255);
  }
  void SetUp() override {
    FEngineTest::SetUp();
    SetUpCanvas();
  }
  // Makes the viewport's player one whose PlayerCalcView makes itself the
  // view actor, with a level info and a 90-degree view, so the canvas
  // projects world points through it.
  APlayerController* MakeViewingPlayer() {
    UClass* Class = MakeTestScriptClass("ViewingPlayer", APlayerController::StaticClass());
    FTestScriptFunction Builder(Class, "PlayerCalcView");
    UObjectProperty* ViewActor = Builder.Param<UObjectProperty>("ViewActor", CPF_OutParm);
    ViewActor->PropertyClass = AActor::StaticClass();
    UFunction* F = Builder.Finish();
    FScriptAssembler A;
    A.Let().LocalVariable(FScriptObject(UObject::GetObjectHandle(ViewActor))).Self();
    A.Return().Nothing();
    SetScript(F, A.MemoryForm());
    APlayerController* PC = (APlayerController*)Make(Class);
    PC->LevelInfo = MakeLevelInfo();
    PC->FieldOfView = 90.f;
    Viewport->PlayerActor = PC;
    return PC;
  }
  void TearDown() override {
    if (Viewport)
      Viewport->PlayerActor = nullptr;
    GPixelAspectRatio = 1.f;
    GFontCache.Shutdown();
    FEngineTest::TearDown();
  }
  UTexture* NewTexture(INT U, INT V, const TCHAR* Name = nullptr) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass(), Name);
    T->USize = U;
    T->VSize = V;
    return T;
  }
  // A font on one 256 x 16 page: every glyph 6 x 10 at U = its code, with
  // '&' 7, 'x' 9 and '_' 12 wide.
  UFont* PageFont(const TCHAR* Name = nullptr) {
    UFont* Font = (UFont*)Make(UFont::StaticClass(), Name);
    Font->Textures.AddItem(NewTexture(256, 16, "Page"));
    for (INT Code = 0; Code < 256; Code++) {
      FFontCharacter C;
      C.GlyphU = Code;
      C.GlyphV = 0;
      C.GlyphWidth = Code == '&' ? 7 : Code == 'x' ? 9 : Code == '_' ? 12 : 6;
      C.GlyphHeight = 10;
      C.Font = Font;
      Font->Characters.AddItem(C);
    }
    return Font;
  }
  // The glyph a tile shows: its first texel column.
  static INT GlyphOf(const FTile& T) { return INT(T.U1 * 256.f + 0.5f); }
  std::vector<FTile> Flushed() {
    Canvas->CanvasUtil->Flush(1);
    return RI.Tiles();
  }

  FTileRecorder RI;
  UViewport* Viewport = nullptr;
  UCanvas* Canvas = nullptr;
};
