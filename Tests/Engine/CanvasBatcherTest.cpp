// The canvas batcher: what a flush hands the render interface, when batches
// break, the vertices of each drawing operation and the canvas-to-screen matrix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"

namespace {

using Log = std::vector<std::string>;

struct FTestTarget : public FRenderTarget {
  INT W, H;
  FTestTarget(INT InW, INT InH) : W(InW), H(InH) {}
  INT GetWidth() override { return W; }
  INT GetHeight() override { return H; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
};

// Keeps a copy of every canvas batch it is handed.
class FBatchRecorder : public FRecordingRenderInterface {
public:
  std::vector<std::vector<FCanvasVertex>> Batches;
  // Copies at once because the batcher empties its vertex array after a flush. The size is divided
  // by sizeof(FCanvasVertex) with no stride test, so a stream given here has to hold canvas
  // vertices.
  INT SetDynamicStream(FVertexStream* InStream) override {
    std::vector<FCanvasVertex> Vertices(size_t(InStream->GetSize()) / sizeof(FCanvasVertex));
    InStream->GetStreamData(Vertices.data());
    Batches.push_back(Vertices);
    return FRecordingRenderInterface::SetDynamicStream(InStream);
  }
  // rfind from position 0 matches only at the start, so "DrawPrimitive 0 4" counts whatever its
  // arguments are.
  INT Draws() const { return INT(std::count_if(Calls.begin(), Calls.end(), [](const std::string& C) {
    return C.rfind("DrawPrimitive", 0) == 0;
  })); }
};

class CanvasBatcherTest : public FEngineTest {
public:
  void SetUp() override {
    FEngineTest::SetUp();
    // The built-ins are forgotten before SCR_Line is made in memory, so that a line material kept
    // from an earlier test is not used.
    ForgetBuiltInShaders();
    MakeMemoryShader("ScreenEffects", "SCR_Line", 1, {1});
  }
  void TearDown() override {
    // Runs after each test, including those that never initialised the cache, and before the base
    // tear-down, since the cache may hold a texture the fixture made.
    GFontCache.Shutdown();
    FEngineTest::TearDown();
  }
  // Sets only the size, which is what turns texels into 0..1 coordinates: 32 texels of a 64-wide
  // texture become 0.5. The name matters where the call log shows it.
  UTexture* NewTexture(INT U, INT V, const TCHAR* Name = nullptr) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass(), Name);
    T->USize = U;
    T->VSize = V;
    return T;
  }
  FTestTarget Target{640, 480};
  FBatchRecorder RI;
};

TEST_F(CanvasBatcherTest, TwoTilesOfOneMaterialAreOneDrawOfTwelveVertices) {
  UTexture* T = NewTexture(64, 32, "Tiles");
  FCanvasUtil Batcher(&Target, &RI);
  // The arguments are two corners, not a corner and a size: (10, 20) to (30, 60), then texels (0,
  // 0) to (32, 16), then Z.
  Batcher.DrawTile(10, 20, 30, 60, 0, 0, 32, 16, 0.5f, T, FColor(1, 2, 3, 4));
  Batcher.DrawTile(0, 0, 8, 8, 16, 8, 64, 32, 0.f, T, FColor(1, 2, 3, 4));
  EXPECT_TRUE(RI.Calls.empty()) << "nothing drawn before the flush";
  Batcher.Flush(0);
  EXPECT_EQ(RI.Calls, (Log{"PushState", "SetDistanceFog 0", "SetTransform 0", "SetTransform 1", "SetTransform 2",
                           "SetDynamicStream", "SetIndexBuffer None 0", "SetMaterial 0 Tiles", "SetCullMode 2",
                           "DrawPrimitive 0 4", "PopState"}));
  ASSERT_EQ(RI.Batches.size(), 1u);
  const std::vector<FCanvasVertex>& V = RI.Batches[0];
  ASSERT_EQ(V.size(), 12u);
  // (X1, Y1), (X2, Y2), (X2, Y1), (X1, Y1), (X1, Y2), (X2, Y2); texels over the size.
  const FLOAT Expected[6][4] = {{10, 20, 0, 0}, {30, 60, .5f, .5f}, {30, 20, .5f, 0},
                                {10, 20, 0, 0}, {10, 60, 0, .5f},   {30, 60, .5f, .5f}};
  for (INT i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(V[i].Position, FVector(Expected[i][0], Expected[i][1], 0.5f));
    EXPECT_EQ(V[i].U, Expected[i][2]);
    EXPECT_EQ(V[i].V, Expected[i][3]);
    EXPECT_EQ(V[i].Color, FColor(1, 2, 3, 4));
  }
  // Vertex 7 is the second tile's (X2, Y2) corner, at texel 64 of 64.
  EXPECT_EQ(V[7].U, 1.f);
  EXPECT_EQ(Batcher.Vertices.Num(), 0) << "emptied";
  EXPECT_EQ(Batcher.NumPrimitives, 0);
  EXPECT_EQ(Batcher.Material, T) << "the batch state stays";
  // Three floats of position, a 4-byte colour and two floats of texture coordinates: 12 + 4 + 8.
  EXPECT_EQ(Batcher.GetStride(), 24);
  FVertexComponent Components[4];
  ASSERT_EQ(Batcher.GetComponents(Components), 3);
  EXPECT_EQ(Components[0].Type, CT_Float3);
  EXPECT_EQ(Components[1].Function, FVF_Diffuse);
  EXPECT_EQ(Components[2].Type, CT_Float2);
}

TEST_F(CanvasBatcherTest, ANewMaterialOrALineAfterATileFlushesFirst) {
  UTexture* A = NewTexture(8, 8, "A");
  UTexture* B = NewTexture(8, 8, "B");
  FCanvasUtil Batcher(&Target, &RI);
  Batcher.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, A, FColor(0, 0, 0));
  Batcher.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, B, FColor(0, 0, 0));
  // Adding B's tile has drawn only A's batch; B itself still waits, until the line pushes it out.
  EXPECT_EQ(RI.Draws(), 1);
  EXPECT_EQ(RI.Material, A);
  Batcher.DrawLine(0, 0, 5, 5, FColor(9, 9, 9));
  EXPECT_EQ(RI.Draws(), 2);
  EXPECT_EQ(RI.Material, B);
  Batcher.Flush(0);
  // A line batch draws with the built-in line material, whatever opened it.
  EXPECT_EQ(RI.Material, FBuiltInShaders::GetScreenEffect_LineMaterial());
  EXPECT_EQ(RI.Calls.back(), "PopState");
  EXPECT_EQ(RI.Calls[RI.Calls.size() - 2], "DrawPrimitive 4 1");
  ASSERT_EQ(RI.Batches.back().size(), 2u);
  EXPECT_EQ(RI.Batches.back()[1].Position, FVector(5, 5, 0));

  // DrawPoint opens a line batch with the final blend: a DrawLine after it breaks it.
  const INT Before = RI.Draws();
  Batcher.DrawPoint(1, 1, 3, 3, 0.f, FColor(1, 1, 1));
  EXPECT_EQ(Batcher.Vertices.Num(), 8);
  EXPECT_EQ(Batcher.NumPrimitives, 4);
  Batcher.DrawLine(0, 0, 1, 1, FColor(1, 1, 1));
  EXPECT_EQ(RI.Draws(), Before + 1);
  EXPECT_EQ(RI.Calls[RI.Calls.size() - 2], "DrawPrimitive 4 4");
  EXPECT_EQ(RI.Batches.back()[7].Position, FVector(1, 1, 0)) << "the last edge closes the outline";
}

TEST_F(CanvasBatcherTest, OverTwelveHundredFiftyVerticesTheNextPrimitiveFlushesFirst) {
  struct FCase {
    INT Lines;
    INT DrawsAfterOneMore;
  };
  // 625 lines are 1250 vertices, not over the limit, so one more still fits. 626 are 1252, so the
  // next line flushes first. The check comes before adding: the 626th line sees exactly 1250 and
  // is let in.
  for (const FCase& C : {FCase{625, 0}, FCase{626, 1}}) {
    SCOPED_TRACE(C.Lines);
    FBatchRecorder Recorder;
    FCanvasUtil Batcher(&Target, &Recorder);
    for (INT i = 0; i < C.Lines; i++)
      Batcher.DrawLine(0, 0, 1, 1, FColor(0, 0, 0));
    EXPECT_EQ(Recorder.Draws(), 0);
    Batcher.DrawLine(0, 0, 1, 1, FColor(0, 0, 0));
    EXPECT_EQ(Recorder.Draws(), C.DrawsAfterOneMore);
    Batcher.Flush(0);
  }
}

TEST_F(CanvasBatcherTest, AnEmptyFlushDrawsNothingAndTheFontCacheFlagStillUnlocks) {
  GFontCache.Initialize(NewTexture(64, 64));
  FFontCache::gHead->bInUse = 1;
  FCanvasUtil Batcher(&Target, &RI);
  Batcher.Flush(0);
  EXPECT_TRUE(RI.Calls.empty());
  EXPECT_EQ(FFontCache::gHead->bInUse, 1);
  // Flush(1) clears bInUse where Flush(0) left it, and does so with no vertices waiting; an early
  // return for an empty batch must not skip the unlocking.
  Batcher.Flush(1);
  EXPECT_TRUE(RI.Calls.empty());
  EXPECT_EQ(FFontCache::gHead->bInUse, 0);
}

TEST_F(CanvasBatcherTest, DownfilterStripsRepeatTheLastHalfTexel) {
  UTexture* T = NewTexture(16, 8);
  FCanvasUtil Batcher(&Target, &RI);
  // The last two arguments extend the tile by 4 to the right and 0 down. The extra strip from X 16
  // to 20 takes U 15.5 / 16 at all six vertices, the middle of the last texel.
  Batcher.DrawTileForDownfilter(0, 0, 16, 8, 0, 0, 16, 8, 0, T, FColor(0, 0, 0), 4, 0);
  EXPECT_EQ(Batcher.Vertices.Num(), 12);
  EXPECT_EQ(Batcher.NumPrimitives, 4);
  for (INT i = 6; i < 12; i++)
    EXPECT_EQ(Batcher.Vertices(i).U, 15.5f / 16.f);
  EXPECT_EQ(Batcher.Vertices(7).Position, FVector(20, 8, 0));
  EXPECT_EQ(Batcher.Vertices(7).V, 1.f);
  // Extending both ways makes four quads: the tile, two strips and the corner between them, so 24
  // more vertices; index 35 is the far corner (20, 10).
  Batcher.DrawTileForDownfilter(0, 0, 16, 8, 0, 0, 16, 8, 0, T, FColor(0, 0, 0), 4, 2);
  EXPECT_EQ(Batcher.Vertices.Num(), 12 + 24);
  EXPECT_EQ(Batcher.Vertices(35).Position, FVector(20, 10, 0));
  EXPECT_EQ(Batcher.Vertices(35).V, 7.5f / 8.f);
  Batcher.DrawTileForDownfilter(0, 0, 16, 8, 0, 0, 16, 8, 0, T, FColor(0, 0, 0), 0, 0);
  EXPECT_EQ(Batcher.Vertices.Num(), 42) << "no extension: one tile";
  Batcher.Flush(0);
}

TEST_F(CanvasBatcherTest, CanvasToScreenShiftsHalfAPixelAndStaysInvertible) {
  FCanvasUtil Batcher(&Target, &RI);
  // X maps to (X - 0.5) * 2 / 640 - 1, so 320.5 gives 0 and 0 gives -641/640. Y runs the other
  // way: 0 gives 1 + 1/480.
  const FVector Centre = Batcher.GetCanvasToScreen().TransformFVector(FVector(320.5f, 240.5f, 7.f));
  EXPECT_FLOAT_EQ(Centre.X, 0.f);
  EXPECT_FLOAT_EQ(Centre.Y, 0.f);
  EXPECT_FLOAT_EQ(Centre.Z, 7.f);
  const FVector Corner = Batcher.GetCanvasToScreen().TransformFVector(FVector(0, 0, 0));
  EXPECT_FLOAT_EQ(Corner.X, -641.f / 640.f);
  EXPECT_FLOAT_EQ(Corner.Y, 481.f / 480.f);
  const FVector Back = Batcher.GetScreenToCanvas().TransformFVector(Corner);
  // The inverse multiplies by half the target's size, so rounding errors grow and the comparison
  // needs a tolerance.
  EXPECT_NEAR(Back.X, 0.f, 1e-3f);
  EXPECT_NEAR(Back.Y, 0.f, 1e-3f);

  const FMatrix M = FTranslationMatrix(FVector(3, -4, 1)) * FScaleMatrix(FVector(2, 5, 1));
  Batcher.SetCanvasToScreen(M);
  EXPECT_EQ(Batcher.GetCanvasToScreen(), M);
  // SetCanvasToScreen must refresh the inverse too; a stale one would still undo the half-pixel
  // matrix.
  EXPECT_EQ(Batcher.GetScreenToCanvas(), M.Inverse());
  // Transformed tiles take the matrix's corners.
  Batcher.DrawTileTransformed(1, 1, 2, 3, 0, 0, 1, 1, 0, nullptr, FColor(0, 0, 0), M);
  EXPECT_EQ(Batcher.Vertices(1).Position, M.TransformFVector(FVector(2, 3, 0)));
  Batcher.Flush(0);
}

}  // namespace
