// Drawing a terrain through the recording render interface: what is pushed,
// which sectors the distance keeps, how sector passes batch, the per-point
// distance fade, and projections on terrain (static records, the primitive
// that batches them, dynamic per-sector quad lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Core/Foundation/MemStack.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainDecorationDraw.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"
#include "Tools/ScriptKit/TerrainData.h"

// A player whose view event runs OnCalcView, as its script would.
class ATestCalcViewPlayer : public APlayerController {
  DECLARE_CLASS(ATestCalcViewPlayer, APlayerController, 0, "EngineTest")

public:
  static inline std::function<void()> OnCalcView;

  virtual ~ATestCalcViewPlayer() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == ENGINE_PlayerCalcView && OnCalcView)
      OnCalcView();
  }
};
IMPLEMENT_CLASS(ATestCalcViewPlayer)
SCRIPT_LAYOUT_EMPTY(ATestCalcViewPlayer)

namespace {

// Sees everything.
class FSeeAll : public FVisibilityInterface {
public:
  UBOOL Visible(const FBox& Box) override { return 1; }
};

class TerrainRenderTest : public FEngineLevelTest {
public:
  UNullRenderDevice* Device = nullptr;
  std::vector<UZulShader*> Shaders;
  FRecordingRenderInterface RI;
  FSeeAll SeeAll;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    ForgetBuiltInShaders();
    Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
    Level->Engine->RenderDevice = Device;
    for (const TCHAR* Name : {"TER_1Layer", "TER_2Layer", "TER_3Layer", "TER_4Layer"})
      Shaders.push_back(MakeMemoryShader("Terrain", Name, 1, {4}));
  }
  void TearDown() override {
    for (UZulShader* Shader : Shaders) UnrootMemoryShader(Shader);
    ForgetBuiltInShaders();
    FEngineLevelTest::TearDown();
  }

  UTexture* Texture(const FTextureDesc& Desc) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->Format = Desc.Format;
    T->USize = T->UClamp = Desc.USize;
    T->VSize = T->VClamp = Desc.VSize;
    for (const FTextureMipDesc& M : Desc.Mips) {
      FMipmap* Mip = ::new (T->Mips) FMipmap(M.UBits, M.VBits, (INT)M.Data.size());
      Mip->USize = M.USize;
      Mip->VSize = M.VSize;
      appMemcpy(Mip->DataArray.GetData(), M.Data.data(), M.Data.size());
    }
    return T;
  }
  // A flat terrain of Width x Height points, SectorSize quads a sector, with
  // layer k's coverage Alphas[k].
  ATerrainInfo* Terrain(INT Width, INT Height, INT SectorSize, std::vector<FTerrainAlphaFunction> Alphas) {
    ATerrainInfo* T = (ATerrainInfo*)Place(ATerrainInfo::StaticClass(), nullptr, FVector(0, 0, 0));
    T->SectorSize = SectorSize;
    T->TerrainScale = FVector(64.f, 64.f, 64.f);
    T->HeightmapTexture = Texture(TerrainHeightTexture(TEXF_G16, Width, Height, [](INT, INT) { return _WORD(32767); }));
    T->SetupSectors();
    T->CalcCoords();
    for (INT i = 0; i < Width * Height; i++) T->VertexColors.AddItem(FColor(255, 255, 255, 255));
    for (size_t k = 0; k < Alphas.size(); k++) {
      T->Layers[k].Texture = (UMaterial*)Make(UTexture::StaticClass());
      T->Layers[k].AlphaMap = Texture(TerrainAlphaTexture(GX_TF_I8, Width, Height, Alphas[k]));
    }
    T->DataFlags |= ATerrainInfo::DF_Pending;
    return T;
  }
  static BYTE Full(INT, INT) { return 255; }
  static BYTE Half(INT, INT) { return 128; }
  static BYTE None(INT, INT) { return 0; }

  void Draw(ATerrainInfo* T, const FVector& ViewOrigin) {
    FLevelSceneNode Node;
    Node.Level = Level;
    Node.ViewZone = 0;
    Node.ViewOrigin = ViewOrigin;
    T->Render(&Node, &RI, &SeeAll, nullptr, 0, nullptr, 0);
  }
  // A parallel projector of a 256 x 256 texture at Location, looking along
  // Pitch, with its record made (one reference, the projector's).
  AProjector* Projector(const FVector& Location, INT Pitch, INT Depth, DWORD Flags = AProjector::bOnTerrain) {
    AProjector* P = (AProjector*)Make(AProjector::StaticClass());
    P->Location = Location;
    P->Rotation = FRotator(Pitch, 0, 0);
    P->DrawScale = 1.f;
    P->DrawScale3D = FVector(1, 1, 1);
    P->ProjectionDepth = Depth;
    P->ProjectorFlags = Flags;
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->USize = T->VSize = 256;
    P->ProjectedMaterial = T;
    P->CalcMatrix();
    P->RenderInfo = FProjectorRenderInfo::Allocate();
    P->RenderInfo->Initialize(P, 0.f);
    P->RenderInfo->AddReference();
    return P;
  }
  // Makes P's record's frustum the box Min..Max: plane 0 its top, 1 to 4 its
  // sides, 5 (the far plane) its bottom; normals inwards.
  static void Box(AProjector* P, const FVector& Min, const FVector& Max) {
    FPlane* F = P->RenderInfo->FrustumPlanes;
    F[0] = FPlane(0, 0, -1, -Max.Z);
    F[1] = FPlane(1, 0, 0, Min.X);
    F[2] = FPlane(-1, 0, 0, -Max.X);
    F[3] = FPlane(0, 1, 0, Min.Y);
    F[4] = FPlane(0, -1, 0, -Max.Y);
    F[5] = FPlane(0, 0, 1, Min.Z);
  }
  // The terrain's sector 0 given P over all its quads.
  UTerrainSector* Attach(ATerrainInfo* T, AProjector* P) {
    UTerrainSector* S = T->Sectors(0);
    S->AttachProjector(P, P->RenderInfo, 0, 0, S->QuadsX - 1, S->QuadsY - 1);
    return S;
  }
  // Drops the sector's records as its destruction does.
  static void Clear(UTerrainSector* S) {
    for (INT i = 0; i < S->Projectors.Num(); i++) {
      S->Projectors(i)->RenderInfo->RemoveReference();
      delete S->Projectors(i);
    }
    S->Projectors.Empty();
  }
  INT Count(const std::string& Prefix) const {
    return (INT)std::count_if(RI.Calls.begin(), RI.Calls.end(),
                              [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; });
  }
};

TEST_F(TerrainRenderTest, ADisabledTerrainPushesNothing) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->TerrainFlags |= ATerrainInfo::bDisabled;
  Draw(T, FVector(0, 0, 1000));
  EXPECT_TRUE(RI.Calls.empty());
  T->TerrainFlags &= ~ATerrainInfo::bDisabled;
  Draw(T, FVector(0, 0, 1000));
  EXPECT_EQ(Count("DrawIndexedPrimitive 5 49 0"), 1) << "7 x 7 quads";
  EXPECT_TRUE(RI.Balanced());
}

TEST_F(TerrainRenderTest, SectorsAreCulledPastTheDistanceLessTheirDiagonal) {
  struct Case {
    FLOAT FadeEnd, Cull, Offset;
    INT Draws;
  } Cases[] = {{20000.f, 20000.f, -1.f, 1}, {20000.f, 20000.f, 1.f, 0}, {5000.f, 15000.f, -1.f, 1},
               {5000.f, 15000.f, 1.f, 0}};
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FBox& Box = T->Sectors(0)->BoundingBox;
  const FVector Centre = (Box.Min + Box.Max) * 0.5f;
  const FLOAT Diagonal = (Box.Max - Box.Min).Size();
  for (const Case& C : Cases) {
    Info->DistanceFadeStart = 0.f;
    Info->DistanceFadeEnd = C.FadeEnd;
    RI.Calls.clear();
    Draw(T, Centre + FVector(C.Cull + Diagonal + C.Offset, 0.f, 0.f));
    EXPECT_EQ(Count("DrawIndexedPrimitive"), C.Draws) << C.FadeEnd << " " << C.Offset;
  }
}

TEST_F(TerrainRenderTest, FiveLayersInOnePassAreNeverDrawn) {
  Device->Caps.Caps[6] = 5;
  ATerrainInfo* T = Terrain(9, 9, 8, {Full, Half, Half, Half, Half});
  Draw(T, FVector(0, 0, 1000));
  ASSERT_EQ(T->RenderCombinations.Num(), 1);
  EXPECT_EQ(T->RenderCombinations(0).Layers.Num(), 5);
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 0);
  EXPECT_EQ(Count("SetMaterial"), 0);
}

TEST_F(TerrainRenderTest, FirstPassesOfOneCombinationBatchAndSecondPassesNeverJoin) {
  // Two sectors side by side. Layer 1 is absent from the first and covers
  // all of the second: passes (0), (1) and then (1).
  ATerrainInfo* T = Terrain(16, 8, 8, {Full, [](INT X, INT) { return BYTE(X < 8 ? (X < 4 ? 0 : 90) : 255); }});
  Draw(T, FVector(0, 0, 1000));
  ASSERT_EQ(T->Sectors.Num(), 2);
  EXPECT_EQ(T->Sectors(0)->RenderPasses.Num(), 2);
  EXPECT_EQ(T->Sectors(1)->RenderPasses.Num(), 1);
  EXPECT_EQ(Count("SetMaterial 3"), 3) << "the second pass of sector 0 does not join sector 1's first";
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 3);

  // Layer 1 nowhere: both sectors' single passes draw in one batch.
  RI.Calls.clear();
  ATerrainInfo* Plain = Terrain(16, 8, 8, {Full, None});
  Draw(Plain, FVector(0, 0, 1000));
  EXPECT_EQ(Count("SetMaterial 3"), 1);
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 2);
  EXPECT_EQ(Count("SetDisplayList"), 2);
  EXPECT_EQ(Count("SetIndexBuffer 0"), 2);
}

TEST_F(TerrainRenderTest, FadeBytesRunFromFullAtTheStartToNoneAtTheEnd) {
  const FLOAT Near = 100.f, Far = 200.f;
  struct Case {
    FLOAT DistanceSq;
    BYTE Fade;
  } Cases[] = {{Near * Near, 255}, {Far * Far, 0}, {(Near * Near + Far * Far) * 0.5f, 128}, {0.f, 255},
               {4.f * Far * Far, 0}};
  for (const Case& C : Cases) {
    FTerrainVertex V;
    BYTE Out = 7;
    GetTerDistanceFadeAlpha(V, FVector(appSqrt(C.DistanceSq), 0.f, 0.f), Near * Near, Far * Far, &Out);
    EXPECT_EQ(Out, C.Fade) << C.DistanceSq;
  }
}

TEST_F(TerrainRenderTest, EqualFadeDistancesLeaveTheStream) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  Info->DistanceFadeStart = Info->DistanceFadeEnd = 3000.f;
  T->UpdateDistanceFadeStream(FVector(0, 0, 0), Info);
  EXPECT_EQ(T->DistanceFadeStream->Vertices.Num(), 0);
  // A range: the stream gets a byte per point (and four more), full near the
  // viewer, none past the end.
  Info->DistanceFadeStart = 64.f;
  Info->DistanceFadeEnd = 128.f;
  T->UpdateDistanceFadeStream(T->GridPoint(0, 0), Info);
  ASSERT_EQ(T->DistanceFadeStream->Vertices.Num(), 81 + 4);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(0), 255);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(2), 0);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(80), 0);
}

constexpr INT Down = -16384, Up = 16384;  // pitches looking straight down and up

// A grid of as many points as the 16-bit arrays hold has no room for the
// four spare fade bytes: it gets one a point. A viewer past the int range
// fades every point out.
TEST_F(TerrainRenderTest, TheFadeStreamOfTheLargestGridAndOfAFarViewerStaysInItsArray) {
  ATerrainInfo* T = Terrain(16, 4094, 16, {Full});
  T->CheckComputeDataOnLoad();
  ASSERT_EQ(T->VertexStreams(0).Vertices.Num(), 65504);
  Info->DistanceFadeStart = 64.f;
  Info->DistanceFadeEnd = 128.f;
  T->UpdateDistanceFadeStream(T->GridPoint(0, 0), Info);
  ASSERT_EQ(T->DistanceFadeStream->Vertices.Num(), 65504);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(0), 255);
  for (const FVector& Far : {FVector(3e38f, 0.f, 0.f), FVector(-1e30f, 1e30f, 0.f)}) {
    T->UpdateDistanceFadeStream(Far, Info);
    EXPECT_EQ(T->DistanceFadeStream->Vertices(0), 0);
    EXPECT_EQ(T->DistanceFadeStream->Vertices(65503), 0);
  }
}

// A stored sector whose offsets name a column or row past the sector counts
// is found by no dynamic projector: drawing the frame looks up no list past
// the sectors', and the other sectors' projectors are drawn.
TEST_F(TerrainRenderTest, ASectorOffThePlacesOfTheSectorListDrawsNoDynamicProjector) {
  ATerrainInfo* T = Terrain(18, 18, 8, {Full});
  ASSERT_EQ(T->Sectors.Num(), 4);
  UTerrainSector* Odd = T->Sectors(3);
  Odd->OffsetX = Odd->OffsetY = 16;  // the places of column and row 2, of which there are none
  Odd->QuadsX = Odd->QuadsY = 1;
  T->CheckComputeDataOnLoad();
  ASSERT_GT(Odd->IndexBuffer.NumQuads, 0);
  // Over the corner where sectors 0 to 2 meet the odd one's column and row.
  AProjector* Over = Projector(T->GridPoint(8, 8) + FVector(16, 16, 100.f), Down, 200);
  FProjectorRenderInfo* Records[1] = {Over->RenderInfo};
  FLevelSceneNode Node;
  Node.Level = Level;
  Node.ViewZone = 0;
  Node.ViewOrigin = FVector(0, 0, T->GridPoint(8, 8).Z + 1000.f);
  RI.Calls.clear();
  T->Render(&Node, &RI, &SeeAll, nullptr, 0, Records, 1);
  EXPECT_EQ(Count("PushState"), 1 + 3) << "sectors 0 to 2 draw the projector, the odd one none";
  EXPECT_TRUE(RI.Balanced());
}

TEST_F(TerrainRenderTest, AStaticProjectionTakesTheQuadsItsFrustumReachesWithLiftedFadedPoints) {
  // 9 x 9 points 64 apart, the sector's 7 x 7 quads from -256; the frustum
  // is the box from -96 to 160 on each axis, so it reaches the quads from
  // -128 to 192: 5 x 5 of them, over the sector's 8 x 8 points.
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FLOAT Ground = T->GridPoint(4, 4).Z;
  struct Case {
    const char* What;
    FLOAT Z;
    INT Pitch, Depth, RecordFlags;
    FLOAT Far;
    INT Indices;
    FLOAT Fade;
  } Cases[] = {
      {"down, facing", Ground + 100.f, Down, 200, 0, -100.f, 150, 1.f},
      {"up from below, facing away", Ground - 100.f, Up, 200, 0, -100.f, 150, 0.f},
      {"facing away, facing ignored", Ground - 100.f, Up, 200, PRF_NoBackfaceFade, -100.f, 150, 1.f},
      {"down, fading with depth", Ground + 100.f, Down, 200, PRF_Gradient, -100.f, 150, 1.f - (100.f - 3.f) / 200.f},
      {"down, range 0: no fade", Ground + 100.f, Down, 0, PRF_Gradient, -100.f, 150, 1.f},
      {"far plane above the ground", Ground + 100.f, Down, 50, 0, 50.f, 0, 0.f},
  };
  for (const Case& C : Cases) {
    AProjector* P = Projector(FVector(32, 32, C.Z), C.Pitch, C.Depth);
    P->RenderInfo->Flags |= C.RecordFlags;
    Box(P, FVector(-96, -96, Ground + C.Far), FVector(160, 160, Ground + 200.f));
    UTerrainSector* S = Attach(T, P);
    if (!C.Indices) {
      EXPECT_EQ(S->Projectors.Num(), 0) << C.What;
      EXPECT_EQ(P->RenderInfo->ReferenceCount, 1) << C.What;
      P->RenderInfo->RemoveReference();
      continue;
    }
    ASSERT_EQ(S->Projectors.Num(), 1) << C.What;
    FStaticProjectorInfo* R = S->Projectors(0);
    EXPECT_EQ(R->RenderInfo, P->RenderInfo);
    EXPECT_EQ(P->RenderInfo->ReferenceCount, 2) << C.What;
    EXPECT_EQ(R->MatrixValid, 0);
    ASSERT_EQ(R->Vertices.Num(), 64) << C.What;
    EXPECT_EQ(R->Indices.Num(), C.Indices) << C.What;
    EXPECT_NEAR(R->Vertices(36).Position.Z, Ground + GProjectorOffset, 1e-3f) << C.What;
    EXPECT_NEAR(R->Vertices(36).Fade, C.Fade, 1e-4f) << C.What;
    Clear(S);
    EXPECT_EQ(P->RenderInfo->ReferenceCount, 1) << C.What;
    P->RenderInfo->RemoveReference();
  }
}

TEST_F(TerrainRenderTest, StaticProjectionTrianglesFollowTheQuadSplitAndWindingAndSkipHoles) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FLOAT Ground = T->GridPoint(4, 4).Z;
  // A frustum inside quad (3, 3), from -64 to 0 on each axis.
  auto One = [&](UBOOL bTurned, UBOOL bInverted) {
    AProjector* P = Projector(FVector(-32, -32, Ground + 100.f), Down, 200);
    Box(P, FVector(-48, -48, Ground - 100.f), FVector(-16, -16, Ground + 100.f));
    T->SetEdgeTurnBitmap(3, 3, bTurned);
    T->TerrainFlags = bInverted ? ATerrainInfo::bInverted : 0;
    UTerrainSector* S = Attach(T, P);
    std::vector<INT> Got;
    if (S->Projectors.Num())
      for (INT i = 0; i < S->Projectors(0)->Indices.Num(); i++) Got.push_back(S->Projectors(0)->Indices(i));
    const FLOAT Z = S->Projectors.Num() ? S->Projectors(0)->Vertices(0).Position.Z : 0.f;
    P->RenderInfo->RemoveReference();
    return std::make_pair(Got, Z);
  };
  // Local points of quad (3, 3) in rows of 8: a 27, a+1 28, d-1 35, d 36.
  EXPECT_EQ(One(0, 0).first, (std::vector<INT>{27, 35, 36, 27, 36, 28})) << "plain: cut along a-d";
  Clear(T->Sectors(0));
  EXPECT_EQ(One(1, 0).first, (std::vector<INT>{27, 35, 28, 35, 36, 28})) << "turned: cut along d-1 - a+1";
  Clear(T->Sectors(0));
  const auto Inverted = One(0, 1);
  EXPECT_EQ(Inverted.first, (std::vector<INT>{27, 36, 35, 27, 28, 36})) << "inverted: wound the other way";
  EXPECT_NEAR(Inverted.second, T->GridPoint(0, 0).Z - GProjectorOffset, 1e-3f) << "and lifted down";
  Clear(T->Sectors(0));
  // An all-hole sector keeps no record and takes no reference.
  for (INT y = 0; y < 8; y++)
    for (INT x = 0; x < 8; x++) T->SetQuadVisibilityBitmap(x, y, 0);
  AProjector* P = Projector(FVector(32, 32, Ground + 100.f), Down, 200);
  Box(P, FVector(-96, -96, Ground - 100.f), FVector(160, 160, Ground + 100.f));
  EXPECT_EQ(Attach(T, P)->Projectors.Num(), 0);
  EXPECT_EQ(P->RenderInfo->ReferenceCount, 1);
}

TEST_F(TerrainRenderTest, ACapturedProjectionAboveItsHeightLimitIgnoresTheFarPlane) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FLOAT Ground = T->GridPoint(4, 4).Z;
  struct Case {
    FLOAT HeightLimit;
    INT Indices;
  } Cases[] = {{Ground + 10.f, 0}, {Ground - 10.f, 150}};
  for (const Case& C : Cases) {
    // The far plane 50 below the projector lies above the ground.
    AProjector* P = Projector(FVector(32, 32, Ground + 100.f), Down, 50,
                              AProjector::bOnTerrain | AProjector::bOnStaticMeshes);
    P->HeightLimit = C.HeightLimit;
    Box(P, FVector(-96, -96, Ground + 50.f), FVector(160, 160, Ground + 100.f));
    UTerrainSector* S = Attach(T, P);
    ASSERT_EQ(S->Projectors.Num(), C.Indices ? 1 : 0) << C.HeightLimit;
    if (!C.Indices)
      continue;
    const FStaticProjectorInfo* R = S->Projectors(0);
    EXPECT_EQ(R->Indices.Num(), C.Indices);
    EXPECT_EQ(R->MatrixValid, 1);
    EXPECT_EQ(appMemcmp(&R->Matrix, &P->RenderInfo->Matrix, sizeof(FMatrix)), 0);
    EXPECT_NEAR(R->Vertices(36).Position.Z, Ground + 3.f, 1e-3f);
    Clear(S);
  }
}

TEST_F(TerrainRenderTest, TheStaticPrimitiveWritesFadedProjectedVerticesAndOffsetIndices) {
  FProjectorRenderInfo Render;
  Render.Matrix = FMatrix::Identity;
  Render.Matrix.M[3][0] = 10.f;  // u = x + 10
  FStaticProjectorInfo Record;
  Record.RenderInfo = &Render;
  for (FLOAT Fade : {1.f, 0.5f}) {
    FStaticProjectorVertex V;
    V.Position = FVector(1, 2, 3);
    V.Fade = Fade;
    Record.Vertices.AddItem(V);
  }
  for (_WORD I : {0, 1, 1}) Record.Indices.AddItem(I);
  struct Case {
    INT MatrixValid, Flags;
    DOUBLE Expires, Now;
    FLOAT U, W;
    BYTE Full, Half;
  } Cases[] = {{0, 0, 0.0, 5.0, 11.f, 1.f, 255, 127},
               {0, PRF_Perspective, 0.0, 5.0, 11.f, 3.f, 255, 127},
               {1, 0, 0.0, 5.0, 1.f, 1.f, 255, 127},
               {0, 0, 5.5, 5.0, 11.f, 1.f, 127, 63}};
  for (const Case& C : Cases) {
    Record.MatrixValid = C.MatrixValid;
    Record.Matrix = FMatrix::Identity;
    Render.Flags = C.Flags;
    Render.Expires = C.Expires;
    Render.LastRenderTime = C.Now;
    FStaticProjectorPrimitive Primitive(&Record);
    ASSERT_EQ(Primitive.NumVertices, 2);
    ASSERT_EQ(Primitive.NumIndices, 3);
    // 28 bytes a vertex without mask coordinates.
    BYTE Bytes[2 * ProjectorVertexStride + 1];
    Bytes[2 * ProjectorVertexStride] = 0xAB;
    Primitive.GetVertices(Bytes);
    EXPECT_EQ(Bytes[2 * ProjectorVertexStride], 0xAB);
    FProjectorVertex Out[2];
    for (INT v = 0; v < 2; v++) appMemcpy(&Out[v], Bytes + v * ProjectorVertexStride, ProjectorVertexStride);
    EXPECT_EQ(Out[1].Position, FVector(1, 2, 3));
    EXPECT_FLOAT_EQ(Out[0].ProjectorUVW.X, C.U) << C.MatrixValid;
    EXPECT_FLOAT_EQ(Out[0].ProjectorUVW.Z, C.W) << C.Flags;
    EXPECT_EQ(Out[0].Color, FColor(C.Full, C.Full, C.Full, C.Full)) << C.Expires;
    EXPECT_EQ(Out[1].Color, FColor(C.Half, C.Half, C.Half, C.Half)) << C.Expires;
    _WORD Indices[3];
    Primitive.GetIndices(Indices, 7);
    EXPECT_EQ(Indices[0], 7);
    EXPECT_EQ(Indices[2], 8);
  }
}

TEST_F(TerrainRenderTest, LiveStaticRecordsJoinTheFramesBatchesAndExpiredOnesGo) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FLOAT Ground = T->GridPoint(4, 4).Z;
  AProjector* P = Projector(FVector(32, 32, Ground + 100.f), Down, 200);
  Box(P, FVector(-96, -96, Ground - 100.f), FVector(160, 160, Ground + 100.f));
  UTerrainSector* S = Attach(T, P);
  ASSERT_EQ(S->Projectors.Num(), 1);
  FMemMark Mark(GSceneMem);
  GProjectorBatchList = nullptr;
  T->RenderStaticProjectors(&S, 1, 1.0);
  ASSERT_NE(GProjectorBatchList, nullptr);
  FProjectorRenderBatch* Batch = GProjectorBatchList->Element;
  EXPECT_EQ(Batch->NumPrimitives, 1);
  EXPECT_EQ(Batch->ProjectorMaterial, P->ProjectedMaterial);
  EXPECT_EQ(Batch->VertexBytes, 64 * ProjectorVertexStride);
  EXPECT_EQ(Batch->IndexBytes, 2 * 150);
  // Expired: the record goes at the next draw, with its reference.
  P->RenderInfo->Expires = 2.0;
  GProjectorBatchList = nullptr;
  T->RenderStaticProjectors(&S, 1, 3.0);
  EXPECT_EQ(S->Projectors.Num(), 0);
  EXPECT_EQ(GProjectorBatchList, nullptr);
  EXPECT_EQ(P->RenderInfo->ReferenceCount, 1);
  Mark.Pop();
}

TEST_F(TerrainRenderTest, DynamicProjectorsReachEachSectorUnderTheirBoxClampedToIt) {
  // 2 x 2 sectors of 8 x 8 quads, 64 units a quad, centred on the origin:
  // the sectors meet at grid point (8, 8).
  ATerrainInfo* T = Terrain(17, 17, 8, {Full});
  T->CheckComputeDataOnLoad();
  ASSERT_EQ(T->Sectors.Num(), 4);
  const FLOAT Ground = T->GridPoint(8, 8).Z;
  FMemMark Mark(GMem);
  FDynamicTerrainProjector* Heads[4] = {};
  AProjector* Off = Projector(FVector(5000, 5000, Ground + 100.f), Down, 200);
  FProjectorRenderInfo* Records[1] = {Off->RenderInfo};
  T->GatherDynamicProjectors(Records, 1, Heads);
  for (FDynamicTerrainProjector* H : Heads) EXPECT_EQ(H, nullptr) << "a box off the grid reaches none";

  // 256 units around a point a quarter quad past the sectors' corner: grid
  // 6.25 to 10.25 on each axis, so quads 6 and 7 of the first sector of a
  // row or column and quads 0 to 2 of the second, all reached.
  AProjector* Corner = Projector(T->GridPoint(8, 8) + FVector(16, 16, 100.f), Down, 200);
  const FVector Mid = T->GridPoint(8, 8) + FVector(16, 16, 0.f);
  Box(Corner, Mid - FVector(128, 128, 100), Mid + FVector(128, 128, 100));
  Records[0] = Corner->RenderInfo;
  T->GatherDynamicProjectors(Records, 1, Heads);
  const INT From[2] = {6, 0}, To[2] = {7, 2}, First[2] = {6, 8}, N[2] = {2, 3};
  for (INT i = 0; i < 4; i++) {
    const INT X = i % 2, Y = i / 2;
    FDynamicTerrainProjector* D = Heads[i];
    ASSERT_NE(D, nullptr) << i;
    EXPECT_EQ(D->Next, nullptr);
    EXPECT_EQ(D->Sector, T->Sectors(i));
    EXPECT_EQ(D->MinX, From[X]) << i;
    EXPECT_EQ(D->MaxX, To[X]) << i;
    EXPECT_EQ(D->MinY, From[Y]) << i;
    EXPECT_EQ(D->MaxY, To[Y]) << i;
    std::vector<_WORD> Indices(D->GetSize() / 2);
    D->GetContents(Indices.data());
    EXPECT_EQ(D->NumQuads, N[X] * N[Y]) << i;
    EXPECT_EQ(D->MinIndex, T->GetGlobalVertex(First[X], First[Y])) << i;
    EXPECT_EQ(D->MaxIndex, T->GetGlobalVertex(First[X] + N[X], First[Y] + N[Y])) << i;
    const INT a = D->MinIndex;
    EXPECT_EQ(std::vector<_WORD>(Indices.begin(), Indices.begin() + 4),
              (std::vector<_WORD>{_WORD(a), _WORD(a + 17), _WORD(a + 18), _WORD(a + 1)}))
        << "a plain quad: a, d-1, d, a+1";
  }
  // A quad whose corners lie behind one plane gives nothing.
  FDynamicTerrainProjector* D = Heads[0];
  D->MinX = D->MaxX = D->MinY = D->MaxY = 0;
  std::vector<_WORD> Indices(4);
  D->GetContents(Indices.data());
  EXPECT_EQ(D->NumQuads, 0);
  for (INT i = 0; i < 4; i++) Heads[i]->~FDynamicTerrainProjector();
  Mark.Pop();
}

TEST_F(TerrainRenderTest, ADrawnFrameDrawsEachReachedSectorsDynamicProjectorsInAStateOfItsOwn) {
  // 2 x 2 sectors; a projector over the first sector only, then over the
  // corner where all four meet.
  ATerrainInfo* T = Terrain(17, 17, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FLOAT Ground = T->GridPoint(8, 8).Z;
  struct Case {
    FVector Where;
    INT Pushes;
  } Cases[] = {{T->GridPoint(3, 3), 1 + 1}, {T->GridPoint(8, 8) + FVector(16, 16, 0), 1 + 4}};
  for (const Case& C : Cases) {
    AProjector* P = Projector(C.Where + FVector(0, 0, 100.f), Down, 200);
    FProjectorRenderInfo* Records[1] = {P->RenderInfo};
    RI.Calls.clear();
    FLevelSceneNode Node;
    Node.Level = Level;
    Node.ViewZone = 0;
    Node.ViewOrigin = FVector(0, 0, Ground + 1000.f);
    T->Render(&Node, &RI, &SeeAll, nullptr, 0, Records, 1);
    EXPECT_EQ(Count("PushState"), C.Pushes) << C.Where.X;
    EXPECT_TRUE(RI.Balanced());
  }
}

// -- Decoration layers drawn on the GX recorder, one copy a draw.

class TerrainDecorationRenderTest : public TerrainRenderTest {
public:
  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x10000);
  GXRecordingBackEnd Recorder;

  void SetUp() override {
    TerrainRenderTest::SetUp();
    for (const TCHAR* Name : {"DEC_Basic", "DEC_Grass", "DEC_TallGrass"})
      Shaders.push_back(MakeMemoryShader("DecoLayers", Name, 1, {0}));
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(&Recorder);
    // No device sets its baseline here: both faces drawn, whatever a copy's yaw.
    GXSetCullMode(GX_CULL_NONE);
  }
  void TearDown() override {
    gpCurrDisplayList = nullptr;
    gCurrDecoShader = 0;
    IntSortOrder = 1;
    GXSetBackEnd(nullptr);
    TerrainRenderTest::TearDown();
  }
  // A 10 x 20 strip with a material, as the decoration mesh.
  UStaticMesh* Blade() {
    UStaticMesh* M = (UStaticMesh*)Make(UStaticMesh::StaticClass());
    (::new (M->Sections) FStaticMeshSection())->IsStrip = 1;
    ::new (M->Materials) FStaticMeshMaterial();
    M->Materials(0).Material = (UMaterial*)Make(UTexture::StaticClass());
    FStaticMeshUVStream_LUMEN& UV = *::new (M->UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
    UV.UVScale = 1.f;
    const FVector P[4] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 20}, {10, 0, 20}};
    for (INT i = 0; i < 4; i++) {
      M->VertexStream.Vertices.AddItem(P[i]);
      UV.Vertices.AddItem(FStaticMeshUV_LUMEN());
      M->IndexBuffer.Indices.AddItem((_WORD)i);
    }
    M->BoundingBox = FBox(FVector(0, 0, 0), FVector(10, 0, 20));
    return M;
  }
  // A terrain of Width x 9 points whose one layer puts a copy on every quad.
  ATerrainInfo* Dressed(INT Width, INT SectorSize, BYTE SectorOrder) {
    ATerrainInfo* T = Terrain(Width, 9, SectorSize, {Full});
    T->DecoDistanceScale = 1.f;
    FDecorationLayer& L = T->DecoLayers(T->DecoLayers.AddZeroed());
    L.bEnabled = 1;
    L.DecoMesh = Blade();
    L.DensityTexture = Texture(TerrainAlphaTexture(GX_TF_I8, Width, 9, Full));
    L.DensityRange.Min = L.DensityRange.Max = 1.f;
    L.TriesPerQuad = 1;
    L.bOnHiddenQuads = 1;
    L.SectorOrder = SectorOrder;
    return T;
  }
  // Draws T seen from View looking along Direction; the X of each copy drawn.
  std::vector<FLOAT> DrawDecorations(ATerrainInfo* T, const FVector& View, const FVector& Direction) {
    FLevelSceneNode Node;
    Node.Level = Level;
    Node.ViewZone = 0;
    Node.ViewOrigin = View;
    gCamDir = Direction;
    Recorder.Draws.clear();
    T->RenderDecorations(&Node, &RI, &SeeAll);
    std::vector<FLOAT> Xs;
    for (const GXRecordingBackEnd::Draw& D : Recorder.Draws) Xs.push_back(D.State.MatrixMemory[GX_PNMTX2][3]);
    return Xs;
  }
  // The copies the terrain's one layer placed.
  static size_t Placed(ATerrainInfo* T) {
    size_t N = 0;
    for (INT s = 0; s < T->DecoLayerData(0).SectorInfos.Num(); s++) N += T->DecoLayerData(0).SectorInfos(s).DecoInfos.Num();
    return N;
  }
  // The sector column (along X) of the copy standing at X.
  static INT ColumnOf(ATerrainInfo* T, FLOAT X) {
    for (INT s = 0; s < T->DecoLayerData(0).SectorInfos.Num(); s++) {
      const auto& Copies = T->DecoLayerData(0).SectorInfos(s).DecoInfos;
      for (INT i = 0; i < Copies.Num(); i++)
        if (Copies(i).Matrix[0][3] == X)
          return s % T->SectorsX;
    }
    return -1;
  }
};

TEST_F(TerrainDecorationRenderTest, SectorOrderOneDrawsFarSectorsFirstTwoNearFirstZeroByFallingIndex) {
  // Three sectors along X; the viewer right of the last, looking back along -X.
  const struct {
    BYTE Order;
    INT First, Last;
  } Cases[] = {{0, 2, 0}, {1, 0, 2}, {2, 2, 0}};
  for (const auto& C : Cases) {
    ATerrainInfo* T = Dressed(25, 8, C.Order);
    const std::vector<FLOAT> Xs = DrawDecorations(T, T->GridPoint(24, 4) + FVector(300, 0, 100), FVector(-1, 0, 0));
    ASSERT_EQ(T->SectorsX, 3);
    ASSERT_GT(Placed(T), 0u);
    ASSERT_EQ(Xs.size(), Placed(T)) << "every copy is in front of the viewer";
    EXPECT_EQ(ColumnOf(T, Xs.front()), C.First) << int(C.Order);
    EXPECT_EQ(ColumnOf(T, Xs.back()), C.Last) << int(C.Order);
  }
}

// The player's view event, which the pass raises, may run script that
// destroys the terrain or sets its sectors up again (an edit): the pass then
// draws nothing more that frame and reads no sector order past what is left.
TEST_F(TerrainDecorationRenderTest, AViewScriptThatDestroysOrEditsTheTerrainEndsThePass) {
  for (const char* Script : {"destroys", "edits"}) {
    SCOPED_TRACE(Script);
    ATerrainInfo* T = Dressed(25, 8, 1);
    Level->Actors.AddItem(T);
    T->CheckComputeDataOnLoad();
    ASSERT_EQ(T->Sectors.Num(), 3);
    UViewport* Viewport = MakePlayerViewport();
    APlayerController* Viewer =
        (APlayerController*)Place(ATestCalcViewPlayer::StaticClass(), "Viewer", FVector(0, 0, 0));
    Viewport->PlayerActor = Viewer;
    Viewer->Player = Viewport;
    ATestCalcViewPlayer::OnCalcView = [&] {
      if (std::string(Script) == "destroys") {
        Level->DestroyActor(T);
      } else {
        T->SectorSize = 4;
        T->PostEditChange();
      }
    };
    FLevelSceneNode Node;
    Node.Level = Level;
    Node.Viewport = Viewport;
    Node.ViewZone = 0;
    Node.ViewOrigin = T->GridPoint(24, 4) + FVector(300, 0, 100);
    Recorder.Draws.clear();
    T->RenderDecorations(&Node, &RI, &SeeAll);
    ATestCalcViewPlayer::OnCalcView = nullptr;
    EXPECT_TRUE(Recorder.Draws.empty());
  }
}

TEST_F(TerrainDecorationRenderTest, TheSectorOrderFollowsALaterChangeOfTheSectorCount) {
  ATerrainInfo* T = Dressed(25, 8, 1);
  const FVector View = T->GridPoint(24, 4) + FVector(300, 0, 100);
  const size_t First = DrawDecorations(T, View, FVector(-1, 0, 0)).size();
  ASSERT_EQ(First, Placed(T));
  // Smaller sectors: more of them, each drawn once.
  T->SectorSize = 4;
  T->SetupSectors();
  T->DecoLayerData.Empty();  // as editing empties it
  T->DataFlags |= ATerrainInfo::DF_Pending;
  ASSERT_GT(T->Sectors.Num(), 3);
  const std::vector<FLOAT> Xs = DrawDecorations(T, View, FVector(-1, 0, 0));
  ASSERT_EQ(Xs.size(), Placed(T));
  EXPECT_EQ(ColumnOf(T, Xs.front()), 0) << "the farthest column first";
  EXPECT_EQ(ColumnOf(T, Xs.back()), T->SectorsX - 1);
}

// A sector reference the load dropped is skipped by the decoration pass, as
// by every other terrain path: after a placement (its copies are not drawn),
// or before any (no layer data at all).
TEST_F(TerrainDecorationRenderTest, ADroppedSectorIsSkippedAndTheOthersDraw) {
  const FVector Back(-1, 0, 0);
  ATerrainInfo* T = Dressed(25, 8, 1);
  const FVector View = T->GridPoint(24, 4) + FVector(300, 0, 100);
  const size_t All = DrawDecorations(T, View, Back).size();
  ASSERT_EQ(All, Placed(T));
  const INT Dropped = T->DecoLayerData(0).SectorInfos(1).DecoInfos.Num();
  ASSERT_GT(Dropped, 0);
  T->Sectors(1) = nullptr;
  const std::vector<FLOAT> Xs = DrawDecorations(T, View, Back);
  EXPECT_EQ(Xs.size(), Placed(T) - Dropped);
  for (FLOAT X : Xs) EXPECT_NE(ColumnOf(T, X), 1) << X;

  ATerrainInfo* Bare = Dressed(25, 8, 1);
  for (INT i = 0; i < Bare->Sectors.Num(); i++) Bare->Sectors(i) = nullptr;
  EXPECT_EQ(DrawDecorations(Bare, View, Back).size(), 0u);
  EXPECT_EQ(Bare->DecoLayerData.Num(), 0);
}

TEST_F(TerrainDecorationRenderTest, TheDistanceScaleIsClampedAndZeroOrBelowDrawsNothing) {
  const struct {
    FLOAT Scale, Stored;
    bool bDrawn;
  } Cases[] = {{0.f, 0.f, false}, {-1.f, 0.f, false}, {1.f, 1.f, true}, {3.f, 2.f, true}};
  for (const auto& C : Cases) {
    ATerrainInfo* T = Dressed(9, 8, 0);
    T->DecoDistanceScale = C.Scale;
    const size_t Drawn = DrawDecorations(T, T->GridPoint(8, 4) + FVector(300, 0, 100), FVector(-1, 0, 0)).size();
    EXPECT_EQ(Drawn > 0, C.bDrawn) << C.Scale;
    EXPECT_EQ(T->DecoDistanceScale, C.Stored) << C.Scale;
  }
}

TEST_F(TerrainDecorationRenderTest, ALayerWhoseMeshIsNoStripHasNoMaterialOrIsDisabledIsNotDrawn) {
  for (INT Lack = 0; Lack < 5; Lack++) {
    ATerrainInfo* T = Dressed(9, 8, 0);
    FDecorationLayer& L = T->DecoLayers(0);
    if (Lack == 1)
      L.DecoMesh->Sections(0).IsStrip = 0;
    if (Lack == 2)
      L.DecoMesh->Materials(0).Material = nullptr;
    if (Lack == 3)
      L.DecoMesh->UVStreams_LUMEN.Empty();
    if (Lack == 4)
      L.bEnabled = 0;
    const size_t Drawn = DrawDecorations(T, T->GridPoint(8, 4) + FVector(300, 0, 100), FVector(-1, 0, 0)).size();
    ASSERT_GT(Placed(T), 0u);
    EXPECT_EQ(Drawn, Lack == 0 ? Placed(T) : 0u) << Lack;
  }
}

TEST_F(TerrainDecorationRenderTest, TheLayerDrawsThroughItsShaderOnTheFinalBlendWithAlphaTestAt127) {
  const struct {
    INT ShaderType;
    UZulShaderMaterial* (*Getter)();
  } Cases[] = {{0, &FBuiltInShaders::GetDeco_BasicMaterial},
               {1, &FBuiltInShaders::GetDeco_GrassMaterial},
               {2, &FBuiltInShaders::GetDeco_TallGrassMaterial},
               {7, &FBuiltInShaders::GetDeco_BasicMaterial}};
  for (const auto& C : Cases) {
    ATerrainInfo* T = Dressed(9, 8, 0);
    T->DecoLayers(0).ShaderType = C.ShaderType;
    DrawDecorations(T, T->GridPoint(8, 4) + FVector(300, 0, 100), FVector(-1, 0, 0));
    UFinalBlend* Blend = Cast<UFinalBlend>(T->DecoMaterial);
    ASSERT_NE(Blend, nullptr);
    EXPECT_EQ(Blend->Material, C.Getter()) << C.ShaderType;
    EXPECT_EQ(Blend->FinalBlendFlags & (UFinalBlend::bAlphaTest | UFinalBlend::bTwoSided | UFinalBlend::bFinalBlendFlag5),
              UFinalBlend::bAlphaTest | UFinalBlend::bTwoSided);
    EXPECT_EQ(Blend->AlphaRef, 127);
    EXPECT_EQ(gCurrDecoShader, C.ShaderType);
  }
}

}  // namespace
