// Light records and light choice: sort keys, the per-actor light cache, the
// vertex-lighting constants, palette and long-running animations, life
// fractions; and the BSP model's leaf search and render sections.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Texture.h"
#include "Platform/GX/GX.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Fixture for the light tests. Light() places a light actor at a given point and remembers it in
// Placed; the tests then take its record or build one on the stack. TearDown deletes the records
// of the remembered actors.
class DynamicLightTest : public FEngineLevelTest {
public:
  INT Count = 0;
  void SetUp() override {
    FEngineLevelTest::SetUp();
    // The cache is a global that outlives a single test, so it is initialised once and only
    // flushed afterwards. The flush keeps light lists stored by an earlier test from being found
    // by this one.
    if (!GCache.IsInitialized())
      GCache.Init(65536, 1024, nullptr, 0);
    GCache.Flush();
  }
  std::vector<AActor*> Placed;
  AActor* Light(const FVector& Location, BYTE Effect = 0, FLOAT Brightness = 100.f, FLOAT Radius = 10.f) {
    // Count gives each light of a test its own name. It starts again at 0 in each test, because
    // gtest builds a new fixture object every time.
    AActor* L = Place(AActor::StaticClass(), *FString::Printf("Light%d", Count++), Location);
    L->LightType = 1;
    L->LightEffect = Effect;
    L->LightBrightness = Brightness;
    L->LightRadius = Radius;  // world radius 25 x 11 = 275
    Placed.push_back(L);
    return L;
  }
  void TearDown() override {
    // The records go before the base class tears the level down, and the pointers are cleared so
    // that nothing later sees a deleted record. Deleting null does nothing, so a light without a
    // record needs no check.
    for (AActor* A : Placed) {
      delete A->LightRenderData;
      A->LightRenderData = nullptr;
    }
    FEngineLevelTest::TearDown();
  }
};

TEST_F(DynamicLightTest, SunlightRanksFirstAtAnyDistance) {
  AActor* Sun = Light(FVector(0, 0, 0), LE_Sunlight);
  FDynamicLight* Record = Sun->GetLightRenderData();
  // The farthest sphere is 1e7 units away, far beyond the 275 of the light's own radius, yet the
  // key stays the same: one below the largest 32-bit signed integer.
  for (FLOAT Far : {0.f, 1e4f, 1e7f}) {
    CalcSortKey(Record, nullptr, FSphere(FVector(Far, 0, 0), 10.f));
    EXPECT_EQ(Record->SortKey, 2147483646);
  }
}

TEST_F(DynamicLightTest, BeyondBothRadiiTheKeyIsNotPositive) {
  FDynamicLight* Record = Light(FVector(0, 0, 0))->GetLightRenderData();
  ASSERT_FLOAT_EQ(Record->Radius, 275.f);
  // The light's radius of 275 and the sphere's 10 add up to a reach of 285. A distance of 200 is
  // inside it and gives a positive key, 285 is the exact limit, and 400 is beyond it.
  CalcSortKey(Record, nullptr, FSphere(FVector(200, 0, 0), 10.f));
  EXPECT_GT(Record->SortKey, 0);
  CalcSortKey(Record, nullptr, FSphere(FVector(285, 0, 0), 10.f));
  EXPECT_LE(Record->SortKey, 0);
  CalcSortKey(Record, nullptr, FSphere(FVector(400, 0, 0), 10.f));
  EXPECT_LT(Record->SortKey, 0);
}

TEST_F(DynamicLightTest, AFullCacheTakesANewLightOnlyInPlaceOfASmallerKey) {
  AActor* Lit = Place(AActor::StaticClass(), "Lit", FVector(0, 0, 0));
  FDynamicActor Record(Lit);
  const FSphere Sphere(FVector(0, 0, 0), 10.f);
  // Sixteen lights of brightness 10 to 25 at the actor.
  FDynamicLight* Lights[17];
  for (INT i = 0; i < 16; i++)
    Lights[i] = Light(FVector(0, 0, 0), 0, 10.f + i)->GetLightRenderData();
  // The mark brackets the calls below, so that scene memory they take is given back by the Pop at
  // the end.
  FMemMark Mark(GSceneMem);
  GetRelevantLights(nullptr, &Record, Sphere, Lights, 16);
  // Reads back which lights the cache holds for the actor. A failed EXPECT_NE does not leave the
  // lambda, so the loop tests Cache itself, and an item that was found is unlocked before
  // returning so that it does not stay locked in the cache.
  auto Cached = [&] {
    std::set<AActor*> In;
    FMemCache::FCacheItem* Item = nullptr;
    FActorLightCache* Cache = (FActorLightCache*)GCache.Get(ActorLightCacheId(Lit), Item);
    EXPECT_NE(Cache, nullptr);
    for (INT i = 0; Cache && i < Cache->NumLights; i++)
      In.insert(Cache->Lights[i].Light);
    if (Item)
      Item->Unlock();
    return In;
  };
  EXPECT_EQ(Cached().size(), 16u);
  // (The call ranks the candidate array in place, brightest first.)
  AActor* Dimmest = Lights[15]->Actor;
  // Guards the assumption that index 15 holds the dimmest light after the ranking; the replacement
  // check below means nothing otherwise.
  ASSERT_EQ(Dimmest->LightBrightness, 10.f);
  // A dimmer light than all sixteen stays out.
  AActor* Dim = Light(FVector(0, 0, 0), 0, 5.f);
  Lights[16] = Dim->GetLightRenderData();
  GetRelevantLights(nullptr, &Record, Sphere, Lights, 17);
  EXPECT_FALSE(Cached().count(Dim));
  // A brighter one takes the dimmest one's place.
  AActor* Bright = Light(FVector(0, 0, 0), 0, 50.f);
  // With the array ranked brightest first, the light of brightness 5 is still last, at index 16.
  // Overwriting that slot therefore drops only it and keeps the sixteen earlier candidates.
  Lights[16] = Bright->GetLightRenderData();
  GetRelevantLights(nullptr, &Record, Sphere, Lights, 17);
  EXPECT_TRUE(Cached().count(Bright));
  EXPECT_FALSE(Cached().count(Dimmest));
  // The count shows a replacement, not an addition: one light of brightness 50 came in and the one
  // of 10 went out.
  EXPECT_EQ(Cached().size(), 16u);
  Mark.Pop();
}

TEST_F(DynamicLightTest, TheBudgetCutsTheListAndTheBrightestComesLast) {
  AActor* Lit = Place(AActor::StaticClass(), "Lit", FVector(0, 0, 0));
  // Five candidates of brightness 10 to 50 compete for three places, so 10 and 20 are cut. The
  // returned list runs upwards, 30, 40, 50.
  Lit->MaxLights = 3;
  FDynamicActor Record(Lit);
  FDynamicLight* Lights[5];
  for (INT i = 0; i < 5; i++)
    Lights[i] = Light(FVector(0, 0, 0), 0, 10.f * (i + 1))->GetLightRenderData();
  FMemMark Mark(GSceneMem);
  TList<FDynamicLight*>* List = GetRelevantLights(nullptr, &Record, FSphere(FVector(0, 0, 0), 10.f), Lights, 5);
  std::vector<FLOAT> Brightness;
  for (TList<FDynamicLight*>* L = List; L; L = L->Next)
    Brightness.push_back(L->Element->Actor->LightBrightness);
  EXPECT_EQ(Brightness, (std::vector<FLOAT>{30.f, 40.f, 50.f}));
  Mark.Pop();
}

TEST_F(DynamicLightTest, ANinthPointLightIsIgnoredAndSpotlightsAreNotVertexLights) {
  // The light count is a global that SetLightForVertexShader adds to, so the test zeroes it before
  // each part and again at the end, leaving no lights behind for other tests.
  g_NumLights = 0;
  FDynamicLight* Point = Light(FVector(1, 2, 3), 0, 255.f)->GetLightRenderData();
  FDynamicLight* Spot = Light(FVector(0, 0, 0), LE_Spotlight)->GetLightRenderData();
  SetLightForVertexShader(Spot, FSphere(FVector(0, 0, 0), 1.f), 1.f);
  EXPECT_EQ(g_NumLights, 0);
  // The same light is passed nine times and each of the first eight calls takes a new slot, so
  // repeats are not merged. The ninth leaves the count at 8, with index 7 the last slot filled.
  for (INT i = 0; i < 9; i++)
    SetLightForVertexShader(Point, FSphere(FVector(0, 0, 0), 1.f), 1.f);
  EXPECT_EQ(g_NumLights, 8);
  // The fourth component of the position carries the light's world radius.
  EXPECT_EQ(g_PointLightPositions[7], FPlane(1, 2, 3, 275.f));
  EXPECT_NEAR(g_PointLightAttenuations[0].Y, -6.f / 275.f, 1e-6f);
  // Colour times alpha, halved.
  Point->Alpha = 0.5f;
  g_NumLights = 0;
  SetLightForVertexShader(Point, FSphere(FVector(0, 0, 0), 1.f), 1.f);
  // An alpha of 0.5 times the fixed half gives the factor 0.25.
  EXPECT_NEAR(g_PointLightColors[0].X, Point->Color.X * 0.25f, 1e-6f);
  EXPECT_EQ(g_PointLightColors[0].W, 1.f);
  g_NumLights = 0;
}

TEST_F(DynamicLightTest, PaletteLightsNeverUseTheLastEntry) {
  AActor* L = Light(FVector(0, 0, 0));
  L->LightType = 9;
  L->LightPeriod = 1;
  UTexture* Skin = (UTexture*)Make(UTexture::StaticClass());
  Skin->Palette = (UPalette*)Make(UPalette::StaticClass());
  // Entries 0 to 254 are the same dark red and only 255 is white, so a single read of the last
  // entry would show as a jump in brightness.
  for (INT i = 0; i < 256; i++)
    Skin->Palette->Colors.AddItem(i == 255 ? FColor(255, 255, 255, 255) : FColor(10, 0, 0, 255));
  L->Skins.AddItem(Skin);
  Info->LightBrightnessScale = 1.f;
  const FLOAT Dim = 2.8f * FColor(10, 0, 0, 255).FBrightness();
  for (INT Step = 0; Step < 600; Step++) {
    Info->ElapsedTime = Step / 256.f / 35.f;
    // The record is built anew at each step, so its colour is worked out for the time just set.
    FDynamicLight Record(L);
    // Dividing by the light's own brightness fraction, 100 / 255, leaves the palette's share
    // alone, which is compared with Dim.
    const FLOAT Brightness = Record.Color.X / (L->LightBrightness / 255.f);
    EXPECT_NEAR(Brightness, Dim, 1e-3f) << Step;
  }
}

TEST_F(DynamicLightTest, ALongRunningLevelStillAnimatesItsLights) {
  AActor* L = Light(FVector(0, 0, 0));
  L->LightType = 2;
  L->LightPeriod = 1;
  std::set<FLOAT> Seen;
  for (INT Step = 0; Step < 8; Step++) {
    // Near 100000 a float moves in steps of 1/128, about 0.008, so times 0.05 apart remain
    // distinct. More than four different colours in eight samples show that the animation has not
    // frozen.
    Info->ElapsedTime = 100000.f + Step * 0.05f;
    FDynamicLight Record(L);
    Seen.insert(Record.Color.X);
  }
  EXPECT_GT(Seen.size(), 4u);
}

TEST_F(DynamicLightTest, LifeFractionOfAClassWithoutALifeSpanIsZero) {
  AActor* A = Place(AActor::StaticClass(), "Mortal", FVector(0, 0, 0));
  // Three seconds remain but there is no span to divide them by; the result has to be 0, not an
  // infinity.
  A->LifeRemaining = 3.f;
  EXPECT_EQ(A->LifeFraction(), 0.f);
}

// The BSP model's render side.

class ModelRenderTest : public FEngineTest {
public:
  UModel* Model = nullptr;
  void SetUp() override {
    FEngineTest::SetUp();
    Model = (UModel*)Make(UModel::StaticClass());
    // One point and three vectors serve every surface: vector 0 is the normal, 1 the U axis and 2
    // the V axis, the indices AddSurf writes.
    Model->Points.AddItem(FVector(0, 0, 0));
    Model->Vectors.AddItem(FVector(0, 0, 1));
    Model->Vectors.AddItem(FVector(1, 0, 0));
    Model->Vectors.AddItem(FVector(0, 1, 0));
    // A node's vertex count is a BYTE, so 255 entries are enough for the largest node. They all
    // name point 0 until a test changes them.
    for (INT i = 0; i < 255; i++)
      Model->Verts.AddItem(FVert{0, INDEX_NONE});
  }
  // Adds a surface and returns its index for AddNode. Its Material stays null unless the test sets
  // one.
  INT AddSurf(DWORD Flags) {
    FBspSurf Surf{};
    Surf.PolyFlags = Flags;
    Surf.vNormal = 0;
    Surf.vTextureU = 1;
    Surf.vTextureV = 2;
    Surf.iBrushPoly = INDEX_NONE;
    return Model->Surfs.AddItem(Surf);
  }
  INT AddNode(INT iSurf, BYTE NumVertices, const FPlane& Plane = FPlane(0, 0, 1, 0)) {
    FBspNode Node{};
    Node.Plane = Plane;
    Node.iSurf = iSurf;
    Node.NumVertices = NumVertices;
    // Zero is a valid index, so the links must be set to INDEX_NONE explicitly; left zeroed, they
    // would point at node 0.
    Node.iBack = Node.iFront = Node.iPlane = Node.iCollisionBound = Node.iRenderBound = INDEX_NONE;
    Node.iLeaf[0] = Node.iLeaf[1] = INDEX_NONE;
    Node.iLightMap = INDEX_NONE;
    return Model->Nodes.AddItem(Node);
  }
};

TEST_F(ModelRenderTest, FlagsThatDifferOutsideTheGroupShareASection) {
  // The first two surfaces share 0x2400000 and differ only in a solidity flag, so they merge: 3 +
  // 4 = 7 vertices, the second node starting at 3. The third lacks 0x2000000 and gets its own
  // section.
  AddNode(AddSurf(0x2400000 | PF_NotSolid), 3);
  AddNode(AddSurf(0x2400000 | PF_Semisolid), 4);
  AddNode(AddSurf(0x0400000), 3);
  Model->BuildRenderData();
  ASSERT_EQ(Model->Sections.Num(), 2);
  EXPECT_EQ(Model->Sections(0).NumNodes, 2);
  EXPECT_EQ(Model->Sections(0).Vertices.Vertices.Num(), 7);
  EXPECT_EQ(Model->Nodes(1).iSection, 0);
  EXPECT_EQ(Model->Nodes(1).iFirstVertex, 3);
  EXPECT_EQ(Model->Nodes(2).iSection, 1);
  Model->ClearRenderData(nullptr);
  EXPECT_EQ(Model->Sections.Num(), 0);
  // Clearing also resets the nodes' section indices, which would otherwise refer to sections that
  // no longer exist.
  EXPECT_EQ(Model->Nodes(1).iSection, INDEX_NONE);
}

// A surface without a material draws with the material class's default, the
// one a mesh section without a material takes, and shares its section with
// the surfaces that name that material.
TEST_F(ModelRenderTest, ASurfaceWithoutAMaterialTakesTheDefaultMaterial) {
  UMaterial* Default = FBuiltInShaders::GetStaticMesh_DefaultMaterial();
  ASSERT_NE(Default, nullptr);
  UTexture* Brick = (UTexture*)Make(UTexture::StaticClass());
  AddNode(AddSurf(0), 3);
  const INT iNamed = AddSurf(0);
  Model->Surfs(iNamed).Material = Default;
  AddNode(iNamed, 3);
  const INT iBrick = AddSurf(0);
  Model->Surfs(iBrick).Material = Brick;
  AddNode(iBrick, 3);
  Model->BuildRenderData();
  ASSERT_EQ(Model->Sections.Num(), 2);
  EXPECT_EQ(Model->Sections(0).Material, Default);
  EXPECT_EQ(Model->Sections(0).NumNodes, 2);
  EXPECT_EQ(Model->Sections(1).Material, Brick);
  EXPECT_EQ(Model->Surfs(0).Material, nullptr) << "the surface itself keeps no material";
}

TEST_F(ModelRenderTest, AFullSectionMakesANewOneOfTheSameKey) {
  const INT iSurf = AddSurf(0);
  for (INT i = 0; i < 256; i++)
    AddNode(iSurf, 255);  // 65280 vertices
  AddNode(iSurf, 254);    // 65534: still below 65535
  AddNode(iSurf, 1);      // would make 65535
  Model->BuildRenderData();
  ASSERT_EQ(Model->Sections.Num(), 2);
  EXPECT_EQ(Model->Sections(0).Vertices.Vertices.Num(), 65534);
  EXPECT_EQ(Model->Sections(1).NumNodes, 1);
  // Node 257 is the one-vertex node. All nodes use one surface, so only the vertex limit can have
  // split them, and numbering restarts at 0 in the new section.
  EXPECT_EQ(Model->Nodes(257).iSection, 1);
  EXPECT_EQ(Model->Nodes(257).iFirstVertex, 0);
}

TEST_F(ModelRenderTest, TextureCoordinatesAreRecentredNearZero) {
  Model->Points.AddItem(FVector(1000, 0, 0));
  Model->Points.AddItem(FVector(1010, 0, 0));
  // The three vertices get U values of 1000, 1010 and 1010. Their average is 3020 / 3 = 1006.67,
  // which fits the expected offset of 1007 and leaves -7 and 3.
  Model->Verts(0).pVertex = 1;
  Model->Verts(1).pVertex = 2;
  Model->Verts(2).pVertex = 2;
  AddNode(AddSurf(0), 3);
  Model->BuildRenderData();
  const auto& V = Model->Sections(0).Vertices.Vertices;
  EXPECT_FLOAT_EQ(V(0).U, 1000.f - 1007.f);
  EXPECT_FLOAT_EQ(V(1).U, 1010.f - 1007.f);
}

TEST_F(ModelRenderTest, ACompactBoxTestsAsASphereAndAFlatOneAsABox) {
  FBspNode Node{};
  Node.Plane = FPlane(1, 0, 0, 0);
  Node.NumVertices = 3;
  Node.iSurf = Node.iBack = Node.iFront = Node.iPlane = INDEX_NONE;
  Node.iLeaf[0] = 0;  // behind X = 0
  Node.iLeaf[1] = 1;  // in front
  Model->Nodes.AddItem(Node);
  auto Leaves = [&](const FVector& Extent) {
    TArray<INT> Found;
    // The box is centred 15 in front of the plane X = 0, so the back leaf is found only when the
    // tested shape reaches more than 15 along X. As a sphere the second extent would have a radius
    // of 28.7 and reach it too.
    Model->BoxLeaves(FBox(FVector(15, 0, 0) - Extent, FVector(15, 0, 0) + Extent), Found);
    return Found.Num();
  };
  // (10, 10, 15): a sphere of radius 20.6 reaches behind the plane.
  EXPECT_EQ(Leaves(FVector(10, 10, 15)), 2);
  // (10, 10, 25): a box pushes out only 10 along X.
  EXPECT_EQ(Leaves(FVector(10, 10, 25)), 1);
}

TEST_F(ModelRenderTest, APointOnASplittingPlaneFindsTheFrontLeaf) {
  FBspNode Node{};
  Node.Plane = FPlane(1, 0, 0, 640);
  Node.NumVertices = 3;
  Node.iSurf = Node.iBack = Node.iFront = Node.iPlane = INDEX_NONE;
  Node.iLeaf[0] = 0;
  Node.iLeaf[1] = 1;
  Model->Nodes.AddItem(Node);
  TArray<INT> Found;
  // The box has no size and lies exactly on the plane X = 640, so its distance is 0 and the tie
  // must go to the front, leaf 1.
  Model->BoxLeaves(FBox(FVector(640, 0, -214), FVector(640, 0, -214)), Found);
  ASSERT_EQ(Found.Num(), 1);
  EXPECT_EQ(Found(0), 1);
  // A box with depth across the plane still finds both sides.
  Found.Empty();
  Model->BoxLeaves(FBox(FVector(639, -50, -50), FVector(641, 50, 50)), Found);
  EXPECT_EQ(Found.Num(), 2);
}

TEST_F(ModelRenderTest, ARecordWithoutAPrimitiveHasASphereOfRadiusOne) {
  // An actor outside any level has no primitive (not even the cylinder).
  AActor* A = (AActor*)Make(AActor::StaticClass());
  A->DrawType = 3;
  A->Location = FVector(5, 6, 7);
  A->DrawScale = 1.f;
  A->DrawScale3D = FVector(1, 1, 1);
  FDynamicActor Record(A);
  Record.Update();
  ASSERT_EQ(A->GetPrimitive(), nullptr);
  EXPECT_EQ(Record.BoundingSphere, FSphere(FVector(5, 6, 7), 1.f));
  // The box shrinks to the actor's location, with no extent, while the sphere keeps a radius of 1.
  EXPECT_EQ(Record.BoundingBox.Min, FVector(5, 6, 7));
  EXPECT_EQ(Record.BoundingBox.Max, FVector(5, 6, 7));
  EXPECT_EQ(Record.Revision, A->RenderRevision);
}

TEST_F(ModelRenderTest, ClippingIsOnOnlyWithinTwoRadiiOfTheViewer) {
  FDynamicActor Record(nullptr);
  Record.BoundingSphere = FSphere(FVector(0, 0, 0), 100.f);
  // The two radii count from the sphere's surface, which makes three from its centre: 3 x 100 =
  // 300. At 299 clipping is on, and at exactly 300 it is already off.
  EXPECT_EQ(Record.SetupOrbClipping(FVector(299, 0, 0)), GX_CLIP_ENABLE);
  EXPECT_EQ(Record.SetupOrbClipping(FVector(300, 0, 0)), GX_CLIP_DISABLE);
}

TEST_F(ModelRenderTest, SpecialSortBytesMapToSortClasses) {
  // Bytes 0, 3, 8 and 9 all give class 4; the other six each have a class of their own.
  const INT Expected[10] = {4, 0, 1, 4, 6, 5, 2, 3, 4, 4};
  for (INT i = 0; i < 10; i++)
    EXPECT_EQ(SpecialSortClass(BYTE(i)), Expected[i]) << i;
}

TEST_F(ModelRenderTest, AHiddenAttachmentDoesNotMakeItsParentTranslucent) {
  AActor* Parent = (AActor*)Make(AActor::StaticClass());
  AActor* Child = (AActor*)Make(AActor::StaticClass());
  Parent->DrawType = 2;
  Child->DrawType = 3;  // brushes always sort
  Parent->AttachedActors.AddItem(Child);
  // The parent sorts here only because of its child, as the second check proves: hiding the child
  // is the one change, and it takes effect on the next call.
  EXPECT_TRUE(RequiresSorting(Parent));
  Child->ActorFlags |= AActor::bHidden;
  EXPECT_FALSE(RequiresSorting(Parent));
}

}  // namespace
