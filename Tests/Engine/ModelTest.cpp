// The BSP model's stored form: the builder's model through the loader at
// old and new licensee versions, field by field; what a load drops; the
// transaction archive's form; load then save; and a corpus of damaged models,
// each refused naming the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Engine/Render/LightMap.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/EngineFixtures/ModelData.h"
#include "Tests/Support/EngineFixtures/NullRefWriter.h"
#include "Tools/ScriptKit/BufferWriter.h"

namespace {

// Writes a two-room BSP model into a map file on the test disc, loads it back and compares the
// two. SetUp makes a new model for each test, AddEveryRecord adds the kinds of record the builder
// leaves out, and Put must run before Load with the same name. The refusal tests spoil the model
// between building and Put, then expect a null result and a warning with the file's name. Other
// tests serialize the model directly, to compare bytes or sizes, or walk its tree to classify
// points.
class ModelTest : public FEngineTest {
public:
  UModel* Built = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Built = (UModel*)Make(UModel::StaticClass());
    FModelBuilder::TwoRooms().Build(Built);
  }

  // Gives the built model one of every record the builder does not make.
  void AddEveryRecord() {
    Built->Nodes(1).NodeFlags = NF_NotCsg | 0x04;
    // The reserved fields get values that differ from zero and from each other, so a field dropped
    // or swapped on the way shows up. The floats are exact in binary, which lets the comparison
    // use plain equality.
    Built->Nodes(2).Reserved[2] = 7.5f;
    Built->Surfs(0).Reserved = 0xABCD1234u;
    Built->Zones[1].Reserved = 0x1122334455667788ull;
    Built->Zones[2].LastRenderTime = 3.25f;
    // A hull list for node 0: one plane, the end, the box.
    Built->Nodes(0).iCollisionBound = 0;
    // Nine words, with node 0 pointing at the first. The list part runs up to the -1, and the last
    // six words are the two corners of the box.
    for (INT Word : {0, 0x40000000 | 1, -1, 1, 2, 3, 4, 5, 6})
      Built->LeafHulls.AddItem(Word);
    // A null entry is enough: it makes index 0 valid for the leaf's iPermeating below without
    // needing a light actor in the file.
    Built->Lights.AddItem(nullptr);
    Built->Leaves(0).iPermeating = 0;
    FBspSection* Section = ::new (Built->Sections) FBspSection();
    Section->NumNodes = 1;
    Section->PolyFlags = 0x2400000;
    // Refers to the page appended to LightMapTextures further down. The records name each other by
    // index, so their order here doesn't matter as long as all of them exist before the model is
    // written.
    Section->iLightMapTexture = 0;
    for (INT i = 0; i < 3; i++)
      Section->Vertices.Vertices.AddItem(FBspVertex{FVector(i, 2.f * i, 3.f), FVector(0.f, 0.f, 1.f), 0.5f * i, 1.f,
                                                    0.25f, 0.125f * i});
    Built->Nodes(0).iSection = 0;
    Built->Nodes(0).iFirstVertex = 0;
    FLightMap* Map = ::new (Built->LightMaps) FLightMap();
    Map->iTexture = 0;
    Map->iSurf = 0;
    Map->iZone = 1;
    Map->OffsetX = 16;
    Map->OffsetY = 32;
    Map->SizeX = 8;
    Map->SizeY = 4;
    // Sixteen different values, 0 to 15, so a transposed or shifted matrix can't pass for the
    // right one. The vectors below go on from 100 for the same reason.
    for (INT r = 0; r < 4; r++)
      for (INT c = 0; c < 4; c++)
        Map->WorldToLightMap.M[r][c] = FLOAT(r * 4 + c);
    Map->Origin = FVector(100.f, 101.f, 102.f);
    Map->UAxis = FVector(103.f, 104.f, 105.f);
    Map->VAxis = FVector(106.f, 107.f, -108.5f);
    FLightBitmap* Bitmap = ::new (Map->Bitmaps) FLightBitmap();
    // Two bytes for two rows of one byte each: the bitmap uses its bits exactly. The light map
    // refusal test below builds on this, where a third row is already one too many.
    Bitmap->Bits.AddItem(0x5A);
    Bitmap->Bits.AddItem(0xC3);
    Bitmap->Placement = 1;
    Bitmap->Rows = 2;
    Bitmap->RowStride = 1;
    Bitmap->MinX = 2;
    Bitmap->MaxY = -9;
    Built->Nodes(0).iLightMap = 0;
    FLightMapTexture* Page = ::new (Built->LightMapTextures) FLightMapTexture();
    Page->LightMaps.AddItem(0);
    // Ten bytes, far fewer than a 512 by 512 page could hold. The page test relies on this short
    // count to see where copying stops.
    for (INT i = 0; i < 10; i++)
      Page->StaticTexture.Data.AddItem(BYTE(i * 3));
    Page->StaticTexture.Format = 5;
    Page->StaticTexture.Width = 512;
    Page->StaticTexture.Height = 512;
  }

  void Put(const char* Name, INT Licensee, const std::vector<FPoly>* Polys = nullptr) {
    // The model is turned into bytes here and now, so changes made to Built after this call don't
    // reach the file.
    const std::vector<BYTE> File = ModelPackageFile(*Built, Licensee, Polys);
    Disc.SetFile(std::string("../Maps/") + Name + ".zulmap", std::string(File.begin(), File.end()));
  }
  UModel* Load(const char* Name) {
    // Model0 is the name under which the model is stored in the package. Tests on damaged files
    // expect null from here, with the reason in Warn.
    return (UModel*)UObject::StaticLoadObject(UModel::StaticClass(), nullptr, *FString::Printf("%s.Model0", Name),
                                              nullptr, LOAD_None, nullptr);
  }
};

// Every stored field of A and B agrees; node flags compare after the load's cut.
void ExpectSameModel(const UModel& A, const UModel& B) {
  // Position and W of spheres and planes are compared separately, here and for nodes and surfaces,
  // since the conversion to FVector drops W.
  EXPECT_EQ(A.BoundingBox.Min, B.BoundingBox.Min);
  EXPECT_EQ(A.BoundingBox.Max, B.BoundingBox.Max);
  EXPECT_EQ(A.BoundingBox.IsValid, B.BoundingBox.IsValid);
  EXPECT_EQ(FVector(A.BoundingSphere), FVector(B.BoundingSphere));
  EXPECT_EQ(A.BoundingSphere.W, B.BoundingSphere.W);
  // Counts are asserted before the elements are compared, so a shorter array is not read past its
  // end. A failed assert leaves this function only; the calling test carries on.
  ASSERT_EQ(A.Vectors.Num(), B.Vectors.Num());
  for (INT i = 0; i < A.Vectors.Num(); i++) EXPECT_EQ(A.Vectors(i), B.Vectors(i));
  ASSERT_EQ(A.Points.Num(), B.Points.Num());
  for (INT i = 0; i < A.Points.Num(); i++) EXPECT_EQ(A.Points(i), B.Points(i));
  ASSERT_EQ(A.Nodes.Num(), B.Nodes.Num());
  for (INT i = 0; i < A.Nodes.Num(); i++) {
    const FBspNode &X = A.Nodes(i), &Y = B.Nodes(i);
    EXPECT_EQ(FVector(X.Plane), FVector(Y.Plane)) << "node " << i;
    EXPECT_EQ(X.Plane.W, Y.Plane.W);
    EXPECT_EQ(X.ZoneMask, Y.ZoneMask);
    // The load drops the flag bits outside this mask, so both sides are masked first. A test that
    // cares about the dropped bits has to check them itself.
    EXPECT_EQ(X.NodeFlags & NF_NodeFlagsStored, Y.NodeFlags & NF_NodeFlagsStored);
    EXPECT_EQ(X.iVertPool, Y.iVertPool);
    EXPECT_EQ(X.iSurf, Y.iSurf);
    EXPECT_EQ(X.iBack, Y.iBack);
    EXPECT_EQ(X.iFront, Y.iFront);
    EXPECT_EQ(X.iPlane, Y.iPlane);
    EXPECT_EQ(X.iCollisionBound, Y.iCollisionBound);
    EXPECT_EQ(X.iRenderBound, Y.iRenderBound);
    EXPECT_EQ(FVector(X.BoundingSphere), FVector(Y.BoundingSphere));
    EXPECT_EQ(X.BoundingSphere.W, Y.BoundingSphere.W);
    for (INT k = 0; k < 4; k++) EXPECT_EQ(X.Reserved[k], Y.Reserved[k]);
    EXPECT_EQ(X.iZone[0], Y.iZone[0]);
    EXPECT_EQ(X.iZone[1], Y.iZone[1]);
    EXPECT_EQ(X.NumVertices, Y.NumVertices);
    EXPECT_EQ(X.iLeaf[0], Y.iLeaf[0]);
    EXPECT_EQ(X.iLeaf[1], Y.iLeaf[1]);
    EXPECT_EQ(X.iSection, Y.iSection);
    EXPECT_EQ(X.iFirstVertex, Y.iFirstVertex);
    EXPECT_EQ(X.iLightMap, Y.iLightMap);
  }
  ASSERT_EQ(A.Surfs.Num(), B.Surfs.Num());
  for (INT i = 0; i < A.Surfs.Num(); i++) {
    const FBspSurf &X = A.Surfs(i), &Y = B.Surfs(i);
    EXPECT_EQ(X.PolyFlags, Y.PolyFlags);
    EXPECT_EQ(X.pBase, Y.pBase);
    EXPECT_EQ(X.vNormal, Y.vNormal);
    EXPECT_EQ(X.vTextureU, Y.vTextureU);
    EXPECT_EQ(X.vTextureV, Y.vTextureV);
    EXPECT_EQ(X.iBrushPoly, Y.iBrushPoly);
    EXPECT_EQ(FVector(X.Plane), FVector(Y.Plane));
    EXPECT_EQ(X.Plane.W, Y.Plane.W);
    EXPECT_EQ(X.Reserved, Y.Reserved);
    ASSERT_EQ(X.Nodes.Num(), Y.Nodes.Num()) << "surface " << i;
    for (INT k = 0; k < X.Nodes.Num(); k++) EXPECT_EQ(X.Nodes(k), Y.Nodes(k));
  }
  ASSERT_EQ(A.Verts.Num(), B.Verts.Num());
  for (INT i = 0; i < A.Verts.Num(); i++) {
    EXPECT_EQ(A.Verts(i).pVertex, B.Verts(i).pVertex);
    EXPECT_EQ(A.Verts(i).iSide, B.Verts(i).iSide);
  }
  EXPECT_EQ(A.NumSharedSides, B.NumSharedSides);
  ASSERT_EQ(A.NumZones, B.NumZones);
  // Zones is a fixed array, and entries from NumZones on are not part of the comparison.
  for (INT i = 0; i < A.NumZones; i++) {
    EXPECT_EQ(A.Zones[i].Connectivity, B.Zones[i].Connectivity);
    EXPECT_EQ(A.Zones[i].LastRenderTime, B.Zones[i].LastRenderTime);
    EXPECT_EQ(A.Zones[i].Reserved, B.Zones[i].Reserved);
  }
  ASSERT_EQ(A.Bounds.Num(), B.Bounds.Num());
  for (INT i = 0; i < A.Bounds.Num(); i++) {
    EXPECT_EQ(A.Bounds(i).Min, B.Bounds(i).Min);
    EXPECT_EQ(A.Bounds(i).Max, B.Bounds(i).Max);
  }
  ASSERT_EQ(A.LeafHulls.Num(), B.LeafHulls.Num());
  for (INT i = 0; i < A.LeafHulls.Num(); i++) EXPECT_EQ(A.LeafHulls(i), B.LeafHulls(i));
  ASSERT_EQ(A.Leaves.Num(), B.Leaves.Num());
  for (INT i = 0; i < A.Leaves.Num(); i++) {
    EXPECT_EQ(A.Leaves(i).iZone, B.Leaves(i).iZone);
    EXPECT_EQ(A.Leaves(i).iPermeating, B.Leaves(i).iPermeating);
    EXPECT_EQ(A.Leaves(i).VisibleZones, B.Leaves(i).VisibleZones);
  }
  // The count alone is compared, as the entries are object references.
  EXPECT_EQ(A.Lights.Num(), B.Lights.Num());
  EXPECT_EQ(A.RootOutside, B.RootOutside);
  EXPECT_EQ(A.Linked, B.Linked);
  ASSERT_EQ(A.Sections.Num(), B.Sections.Num());
  for (INT i = 0; i < A.Sections.Num(); i++) {
    const FBspSection &X = A.Sections(i), &Y = B.Sections(i);
    EXPECT_EQ(X.NumNodes, Y.NumNodes);
    EXPECT_EQ(X.PolyFlags, Y.PolyFlags);
    EXPECT_EQ(X.iLightMapTexture, Y.iLightMapTexture);
    ASSERT_EQ(X.Vertices.Vertices.Num(), Y.Vertices.Vertices.Num());
    // Compared as raw bytes, which is stricter than float equality: a zero that changed its sign
    // would count as a difference.
    for (INT k = 0; k < X.Vertices.Vertices.Num(); k++)
      EXPECT_EQ(memcmp(&X.Vertices.Vertices(k), &Y.Vertices.Vertices(k), sizeof(FBspVertex)), 0);
  }
  ASSERT_EQ(A.LightMaps.Num(), B.LightMaps.Num());
  for (INT i = 0; i < A.LightMaps.Num(); i++) {
    const FLightMap &X = A.LightMaps(i), &Y = B.LightMaps(i);
    EXPECT_EQ(X.iTexture, Y.iTexture);
    EXPECT_EQ(X.iSurf, Y.iSurf);
    EXPECT_EQ(X.iZone, Y.iZone);
    EXPECT_EQ(X.OffsetX, Y.OffsetX);
    EXPECT_EQ(X.OffsetY, Y.OffsetY);
    EXPECT_EQ(X.SizeX, Y.SizeX);
    EXPECT_EQ(X.SizeY, Y.SizeY);
    EXPECT_EQ(memcmp(&X.WorldToLightMap, &Y.WorldToLightMap, sizeof(FMatrix)), 0);
    EXPECT_EQ(X.Origin, Y.Origin);
    EXPECT_EQ(X.UAxis, Y.UAxis);
    EXPECT_EQ(X.VAxis, Y.VAxis);
    ASSERT_EQ(X.Bitmaps.Num(), Y.Bitmaps.Num());
    for (INT b = 0; b < X.Bitmaps.Num(); b++) {
      ASSERT_EQ(X.Bitmaps(b).Bits.Num(), Y.Bitmaps(b).Bits.Num());
      for (INT k = 0; k < X.Bitmaps(b).Bits.Num(); k++) EXPECT_EQ(X.Bitmaps(b).Bits(k), Y.Bitmaps(b).Bits(k));
      EXPECT_EQ(X.Bitmaps(b).Placement, Y.Bitmaps(b).Placement);
      EXPECT_EQ(X.Bitmaps(b).Rows, Y.Bitmaps(b).Rows);
      EXPECT_EQ(X.Bitmaps(b).RowStride, Y.Bitmaps(b).RowStride);
      const FLightBitmap &P = X.Bitmaps(b), &Q = Y.Bitmaps(b);
      // Gathered into one vector so that a failure prints all four limits together.
      EXPECT_EQ(std::vector<INT>({P.MinX, P.MinY, P.MaxX, P.MaxY}), std::vector<INT>({Q.MinX, Q.MinY, Q.MaxX, Q.MaxY}));
    }
  }
  ASSERT_EQ(A.LightMapTextures.Num(), B.LightMapTextures.Num());
  for (INT i = 0; i < A.LightMapTextures.Num(); i++) {
    const FLightMapTexture &X = A.LightMapTextures(i), &Y = B.LightMapTextures(i);
    ASSERT_EQ(X.LightMaps.Num(), Y.LightMaps.Num());
    for (INT k = 0; k < X.LightMaps.Num(); k++) EXPECT_EQ(X.LightMaps(k), Y.LightMaps(k));
    ASSERT_EQ(X.StaticTexture.Data.Num(), Y.StaticTexture.Data.Num());
    for (INT k = 0; k < X.StaticTexture.Data.Num(); k++) EXPECT_EQ(X.StaticTexture.Data(k), Y.StaticTexture.Data(k));
    EXPECT_EQ(X.StaticTexture.Format, Y.StaticTexture.Format);
    EXPECT_EQ(X.StaticTexture.Width, Y.StaticTexture.Width);
    EXPECT_EQ(X.StaticTexture.Height, Y.StaticTexture.Height);
  }
}

// Walks the tree to P: whether it lies in empty space, and the zone of the
// leaf it ends in (0 in solid).
std::pair<bool, INT> Classify(const UModel& Model, const FVector& P) {
  // The walk starts at node 0 without checking that it exists, so the model must have at least one
  // node. It ends because each step goes down to a child; a tree with a loop would keep it
  // running.
  bool bOutside = Model.RootOutside != 0;
  INT iNode = 0, Zone = 0;
  while (iNode != INDEX_NONE) {
    const FBspNode& Node = Model.Nodes(iNode);
    // A point exactly on the plane counts as behind it.
    const bool bFront = Node.Plane.PlaneDot(P) > 0.f;
    const bool bCsg = Node.IsCsg();
    // A solid-bounding node decides the state: its front is empty, its back solid. Another node,
    // such as a portal, passes on the state from above. With bOutside true, going behind a CSG
    // node gives false, and behind a portal leaves it true.
    bOutside = bFront ? (bOutside || bCsg) : (bOutside && !bCsg);
    const INT Next = bFront ? Node.iFront : Node.iBack;
    // Without a child on this side the walk ends, and the leaf is taken from the same side: index
    // 1 in front, 0 behind. No leaf means solid, which is reported as zone 0.
    if (Next == INDEX_NONE) {
      const INT iLeaf = Node.iLeaf[bFront ? 1 : 0];
      Zone = iLeaf == INDEX_NONE ? 0 : Model.Leaves(iLeaf).iZone;
    }
    iNode = Next;
  }
  return {bOutside, Zone};
}

TEST_F(ModelTest, TheBuilderCutsTwoZonedRoomsAndADoorwayFromSolid) {
  ASSERT_TRUE(Built->CheckIndices());
  EXPECT_EQ(Built->NumZones, 3);
  // Bits 1 and 2 are set in both masks: each room connects to itself and to the other through the
  // doorway. Zone 0 is counted in NumZones but belongs to neither room.
  EXPECT_EQ(Built->Zones[1].Connectivity, 0b110u);
  EXPECT_EQ(Built->Zones[2].Connectivity, 0b110u);
  struct FPointCase {
    FVector P;
    bool bEmpty;
    INT Zone;
  };
  // The points at X 600 and 700 lie on either side of the portal in the doorway, so the zone
  // changes between them. The points at X 640 are beside and above the opening and fall in the
  // wall; the last three lie beyond the rooms.
  const FPointCase Cases[] = {
      {FVector(0.f, 0.f, 0.f), true, 1},       {FVector(1000.f, 100.f, 100.f), true, 2},
      {FVector(600.f, 0.f, -100.f), true, 1},  {FVector(700.f, 0.f, -100.f), true, 2},
      {FVector(640.f, 300.f, 0.f), false, 0},  {FVector(640.f, 0.f, 100.f), false, 0},
      {FVector(0.f, 0.f, 300.f), false, 0},    {FVector(-600.f, 0.f, 0.f), false, 0},
      {FVector(2000.f, 0.f, 0.f), false, 0},
  };
  for (const FPointCase& C : Cases) {
    const auto [bEmpty, Zone] = Classify(*Built, C.P);
    EXPECT_EQ(bEmpty, C.bEmpty) << C.P.X << " " << C.P.Y << " " << C.P.Z;
    // The zone is checked for empty points alone, as a solid point has no room to belong to.
    if (C.bEmpty) {
      EXPECT_EQ(Zone, C.Zone) << C.P.X << " " << C.P.Y << " " << C.P.Z;
    }
  }
  // The portal bounds no solid.
  INT Portals = 0;
  for (INT i = 0; i < Built->Nodes.Num(); i++)
    if (Built->Surfs(Built->Nodes(i).iSurf).PolyFlags & PF_Portal) {
      Portals++;
      EXPECT_FALSE(Built->Nodes(i).IsCsg());
    }
  // A single node shows that the portal was not split by other planes.
  EXPECT_EQ(Portals, 1);
}

TEST(BspNodeTest, IsCsgNeedsVerticesAndNoneOfTheFilteredFlags) {
  FBspNode Node{};
  // The zeroed node has no vertices, and that alone keeps it from being CSG whatever its flags.
  EXPECT_FALSE(Node.IsCsg());
  Node.NumVertices = 3;
  EXPECT_TRUE(Node.IsCsg());
  Node.NodeFlags = 0x10;
  // The argument names extra flags that rule a node out. Flag 0x10 passes a filter of 0x02 but not
  // one of 0x10.
  EXPECT_TRUE(Node.IsCsg(0x02));
  EXPECT_FALSE(Node.IsCsg(0x10));
  // These two flags rule the node out without being asked for in the argument.
  for (BYTE Flag : {BYTE(0x01), BYTE(0x20)}) {
    Node.NodeFlags = Flag;
    EXPECT_FALSE(Node.IsCsg()) << int(Flag);
  }
}

// Runs the round trip once per licensee version; the parameter is the version the file is written
// with.
class ModelVersionTest : public ModelTest, public testing::WithParamInterface<INT> {};

TEST_P(ModelVersionTest, EveryRecordSurvivesTheLoaderButFlagBitsAboveFive) {
  AddEveryRecord();
  // 0xE3 has bits 0, 1, 5, 6 and 7 set. The load keeps the lowest two and drops the upper three,
  // which leaves 0x03. The full comparison still agrees because it masks the flags on both sides.
  Built->Nodes(3).NodeFlags = 0xE3;
  // One file name per version, so a package loaded earlier under the same name can't stand in for
  // the new one.
  const std::string Name = "Version" + std::to_string(GetParam());
  Put(Name.c_str(), GetParam());
  UModel* Loaded = Load(Name.c_str());
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  ExpectSameModel(*Built, *Loaded);
  EXPECT_EQ(Loaded->Nodes(3).NodeFlags, 0x03);
}
INSTANTIATE_TEST_SUITE_P(Licensees, ModelVersionTest, testing::Values(8, 26, 41));

TEST_F(ModelTest, AStaticLightMapPageLoadsItsTexelsForEachCopyAndUnloadsThemAfter) {
  AddEveryRecord();
  Put("Page", PACKAGE_FILE_VERSION_LICENSEE);
  UModel* Loaded = Load("Page");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  FStaticLightMapTexture& Page = Loaded->LightMapTextures(0).StaticTexture;
  EXPECT_EQ(Page.GetFormat(), TEXF_RGBA8);
  EXPECT_EQ(Page.GetWidth(), 512);
  EXPECT_EQ(Page.GetUClamp(), 1);
  EXPECT_EQ(Loaded->LightMapTextures(0).GetUClamp(), 0);
  // The second round shows that the texels can be read from the file again after the first copy
  // has unloaded them.
  for (INT Copy = 0; Copy < 2; Copy++) {
    BYTE Dest[16] = {};
    // The stride of 7 plays no part: a page row is 512 * 4 = 2048 bytes, so the ten stored bytes
    // all belong to the first row. They arrive without a gap, and byte 10 keeps its zero.
    Page.GetTextureData(0, Dest, 7, TEXF_RGBA8, 0);
    for (INT i = 0; i < 10; i++)
      EXPECT_EQ(Dest[i], BYTE(i * 3)) << "copy " << Copy << " byte " << i;
    EXPECT_EQ(Dest[10], 0);
    EXPECT_EQ(Page.Data.Num(), 0) << "unloaded after copy " << Copy;
  }
  // Unlike the copying call, this one leaves the texels loaded for the caller until
  // UnloadRawTextureData. Raw must not be read after that. Byte 9 is 9 * 3 = 27.
  const BYTE* Raw = static_cast<const BYTE*>(Page.GetRawTextureData(0));
  ASSERT_NE(Raw, nullptr);
  EXPECT_EQ(Raw[9], 27);
  Page.UnloadRawTextureData(0);
  EXPECT_EQ(Page.Data.Num(), 0);
}

// A page's stored texels go to the caller's image as rows of the page's own
// width at the caller's stride, and no more rows than its height: a file whose
// byte count exceeds its width and height (here 4 x 2 texels and 100 bytes)
// writes nothing past them.
TEST_F(ModelTest, AStoredPageCopiesRowsOfItsOwnSizeAtTheCallersStrideAndNoMore) {
  AddEveryRecord();
  FStaticLightMapTexture& Stored = Built->LightMapTextures(0).StaticTexture;
  Stored.Data.Empty();
  for (INT i = 0; i < 100; i++)
    Stored.Data.AddItem(BYTE(i + 1));
  Stored.Width = 4;
  Stored.Height = 2;
  Put("LongPage", PACKAGE_FILE_VERSION_LICENSEE);
  UModel* Loaded = Load("LongPage");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  // The fill value 0xEE is 238, which lies outside the stored values 1 to 100, so any byte written
  // by mistake can be told from one left alone.
  std::vector<BYTE> Dest(256, 0xEE);
  Loaded->LightMapTextures(0).StaticTexture.GetTextureData(0, Dest.data(), 32, TEXF_RGBA8, 0);
  for (INT i = 0; i < 256; i++) {
    const INT Row = i / 32, Column = i % 32;
    // A row is 4 texels of 4 bytes, so 16 bytes, and rows start 32 apart. Row 0 holds 1 to 16, and
    // row 1 starts at byte 32 with 17 and ends with 32. The stored bytes from 33 to 100 must not
    // appear anywhere.
    const BYTE Expected = Row < 2 && Column < 16 ? BYTE(Row * 16 + Column + 1) : BYTE(0xEE);
    EXPECT_EQ(Dest[i], Expected) << "byte " << i;
  }
}

TEST_F(ModelTest, ALoadedModelSavesTheBytesItWasLoadedFrom) {
  AddEveryRecord();
  Put("Again", PACKAGE_FILE_VERSION_LICENSEE);
  UModel* Loaded = Load("Again");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  FPackageData Expected(PACKAGE_FILE_VERSION_LICENSEE);
  Expected.Int(0);  // the property list's end, as the writer below writes it
  WriteModelData(Expected, *Built);
  FNullRefWriter Saved;
  Loaded->Serialize(Saved);
  // Lazy arrays store absolute positions: compare those apart.
  std::vector<BYTE> A = Expected.GetBytes(), B = Saved.GetBytes();
  ASSERT_EQ(A.size(), B.size());
  // The page's record closes the data: 4 bytes of position, 4 of count, the ten texels, 1 of
  // format and 4 each for width and height, 27 in all. A change to the texels in AddEveryRecord or
  // to the order of the stored fields has to be followed here.
  const size_t Lazy = A.size() - (4 + 4 + 10 + 1 + 4 + 4);
  EXPECT_EQ(std::vector<BYTE>(A.begin(), A.begin() + Lazy), std::vector<BYTE>(B.begin(), B.begin() + Lazy));
  // Skips the four bytes of the position and compares the rest of the tail.
  EXPECT_EQ(std::vector<BYTE>(A.begin() + Lazy + 4, A.end()), std::vector<BYTE>(B.begin() + Lazy + 4, B.end()));
}

TEST_F(ModelTest, AMapSavedWithItsModelLoadsTheSameModelAndFreesItWhole) {
  // Saved through the engine's saver, as the sample disc's maps are. The
  // builder's model outlives the collections below.
  Built->AddToRoot();
  UPackage* Map = UObject::CreatePackage(nullptr, "RoomsMap");
  UModel* Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), Map, FName("Model0"),
                                                          RF_Public | RF_Standalone | RF_LoadForClient |
                                                              RF_LoadForServer | RF_LoadForEdit);
  FModelBuilder::TwoRooms().Build(Model);
  ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, "../Maps/RoomsMap.zulmap")) << Warn.All();
  // A standalone object survives garbage collection, so the flag has to go once the save no longer
  // needs it.
  Model->ClearFlags(RF_Standalone);
  // Frees the name for the load: with a package called RoomsMap still in memory, the lookup could
  // find that one instead of reading the file.
  Map->Rename("RoomsMapSaved");
  UObject::CollectGarbage(RF_Native);
  UObject::ResetLoaders(nullptr, 0, 1);

  auto LoadAndFree = [&](bool bCompare) {
    UModel* Loaded = Load("RoomsMap");
    ASSERT_NE(Loaded, nullptr) << Warn.All();
    if (bCompare)
      ExpectSameModel(*Built, *Loaded);
    // The order matters: without the flag, and with the loaders detached, nothing holds the model
    // any more and the collection can free it. Loaded is dangling afterwards.
    Loaded->ClearFlags(RF_Standalone);
    UObject::ResetLoaders(nullptr, 0, 1);
    UObject::CollectGarbage(RF_Native);
  };
  LoadAndFree(true);
#if VMO_SANITIZE
  // A second load and free leaves no block behind.
  const INT Before = static_cast<FMallocAnsiTracked*>(GMalloc)->GetLiveBlockCount();
  LoadAndFree(false);
  EXPECT_EQ(static_cast<FMallocAnsiTracked*>(GMalloc)->GetLiveBlockCount(), Before);
#endif
  Built->RemoveFromRoot();
}

TEST_F(ModelTest, ATransactionArchiveSkipsVectorsAndPointsButWritesNodesAndSurfaces) {
  FNullRefWriter Plain;
  Built->Serialize(Plain);
  FNullRefWriter Trans;
  Trans.ArIsTrans = 1;
  Built->Serialize(Trans);
  // The object's own part may differ between the two as well.
  FNullRefWriter PlainObject, TransObject;
  TransObject.ArIsTrans = 1;
  Built->UObject::Serialize(PlainObject);
  Built->UObject::Serialize(TransObject);
  const size_t ObjectPart = PlainObject.GetBytes().size() - TransObject.GetBytes().size();
  // What the transaction form leaves out: for each of the two pools a 4-byte count and 12 bytes
  // per entry, three floats. The sizes differ by exactly this amount, so nodes, surfaces and the
  // other arrays take the same space in both forms.
  const size_t Pools = 4 + 12 * size_t(Built->Vectors.Num()) + 4 + 12 * size_t(Built->Points.Num());
  ASSERT_GT(Built->Nodes.Num(), 0);
  // ObjectPart is unsigned and would wrap if the transaction form of the object part were the
  // larger one. The sum still comes out right, because the addition wraps back.
  EXPECT_EQ(Plain.GetBytes().size() - Trans.GetBytes().size(), Pools + ObjectPart);
}

TEST_F(ModelTest, ANewModelIsEmptyWithTheOutsideEmptyAndZonesOpen) {
  UModel* Model = (UModel*)Make(UModel::StaticClass());
  EXPECT_EQ(Model->RootOutside, 1);
  EXPECT_EQ(Model->NumSharedSides, 4);
  EXPECT_EQ(Model->NumZones, 0);
  EXPECT_EQ(Model->Polys, nullptr);
  EXPECT_EQ(Model->Nodes.Num(), 0);
  for (const FZoneProperties& Zone : Model->Zones) {
    EXPECT_EQ(Zone.ZoneActor, nullptr);
    // All 64 bits are set, so until a build narrows the masks each zone counts as connected to
    // every other.
    EXPECT_EQ(Zone.Connectivity, ~(QWORD)0);
  }
  // Creates the polygon list, which a new model doesn't have, inside the same outer as the model.
  Model->EmptyModel(1, 1);
  ASSERT_NE(Model->Polys, nullptr);
  EXPECT_EQ(Model->Polys->GetOuter(), Model->GetOuter());
  // With no polygons there is nothing to enclose, so the box stays invalid rather than becoming a
  // point at the origin.
  Model->BuildBound();
  EXPECT_FALSE(Model->BoundingBox.IsValid);
  FPoly Poly;
  Poly.NumVertices = 3;
  Poly.Vertex[0] = FVector(0.f, 0.f, 0.f);
  Poly.Vertex[1] = FVector(10.f, 0.f, 0.f);
  Poly.Vertex[2] = FVector(0.f, 20.f, 5.f);
  Model->Polys->Element.AddItem(Poly);
  Model->BuildBound();
  EXPECT_TRUE(Model->BoundingBox.IsValid);
  // The largest value on each axis, from different vertices: X from the second, Y and Z from the
  // third.
  EXPECT_EQ(Model->BoundingBox.Max, FVector(10.f, 20.f, 5.f));
}

// Damage written into a model file: each is refused naming the file.
struct FModelDamage {
  const char* What;
  std::function<void(UModel&)> Damage;
};
// GoogleTest finds this overload by argument type and prints the case's name with it; otherwise a
// failure would show the raw bytes of the struct.
void PrintTo(const FModelDamage& C, std::ostream* Os) { *Os << C.What; }

// Applied to the builder's plain model, where sections, light maps, lights and hulls are still
// empty, so index 0 is already out of range for them. Elsewhere an index equal to the count is
// used, the first value that is wrong. The vertex case starts two before the end of the pool, so a
// node of three vertices reaches one past it. The model has three zones, 0 to 2, which makes 3 the
// first bad zone.
const FModelDamage ModelDamages[] = {
    {"65 zones", [](UModel& M) { M.NumZones = 65; }},
    {"a negative zone count", [](UModel& M) { M.NumZones = -1; }},
    {"a node's surface past the surfaces", [](UModel& M) { M.Nodes(1).iSurf = M.Surfs.Num(); }},
    {"a node's vertices past the pool", [](UModel& M) { M.Nodes(1).iVertPool = M.Verts.Num() - 2; }},
    {"a node with 33 vertices", [](UModel& M) { M.Nodes(1).NumVertices = 33; }},
    {"a child past the nodes", [](UModel& M) { M.Nodes(0).iFront = M.Nodes.Num(); }},
    {"a child below -1", [](UModel& M) { M.Nodes(0).iBack = -2; }},
    {"a node that is its own child", [](UModel& M) { M.Nodes(2).iPlane = 2; }},
    {"a loop of two nodes", [](UModel& M) {
       const INT Last = M.Nodes.Num() - 1;
       M.Nodes(Last).iFront = M.Nodes(Last).iFront == INDEX_NONE ? Last - 1 : M.Nodes(Last).iFront;
     }},
    {"a render bound past the bounds", [](UModel& M) { M.Nodes(0).iRenderBound = M.Bounds.Num(); }},
    {"a hull past the hulls", [](UModel& M) { M.Nodes(0).iCollisionBound = 3; }},
    {"a node in zone 3 of 3", [](UModel& M) { M.Nodes(0).iZone[1] = 3; }},
    {"a leaf past the leaves", [](UModel& M) { M.Nodes(0).iLeaf[0] = M.Leaves.Num(); }},
    {"a section that is not there", [](UModel& M) { M.Nodes(0).iSection = 0; }},
    {"a light map that is not there", [](UModel& M) { M.Nodes(0).iLightMap = 0; }},
    {"a surface base past the points", [](UModel& M) { M.Surfs(0).pBase = M.Points.Num(); }},
    {"a surface normal past the vectors", [](UModel& M) { M.Surfs(0).vNormal = M.Vectors.Num(); }},
    {"a vertex link past the points", [](UModel& M) { M.Verts(0).pVertex = M.Points.Num(); }},
    {"a vertex link side past the nodes", [](UModel& M) { M.Verts(0).iSide = M.Nodes.Num(); }},
    {"a leaf in zone 3 of 3", [](UModel& M) { M.Leaves(0).iZone = 3; }},
    {"a leaf light list past the lights", [](UModel& M) { M.Leaves(0).iPermeating = 0; }},
};

class ModelDamageTest : public ModelTest, public testing::WithParamInterface<FModelDamage> {};

TEST_P(ModelDamageTest, ADamagedModelIsRefusedNamingTheFile) {
  // Built is made anew for each case, so the damage doesn't have to be undone.
  GetParam().Damage(*Built);
  // A name of its own: the cases may share a process.
  const std::string Name = "DamagedModel" + std::to_string(std::hash<std::string>()(GetParam().What) % 100000);
  Put(Name.c_str(), PACKAGE_FILE_VERSION_LICENSEE);
  EXPECT_EQ(Load(Name.c_str()), nullptr);
  EXPECT_NE(Warn.All().find(Name + ".zulmap' refused"), std::string::npos) << Warn.All();
}
INSTANTIATE_TEST_SUITE_P(Corpus, ModelDamageTest, testing::ValuesIn(ModelDamages));

// Light maps whose sizes, place or bitmap rows a file can make too large: the
// model is refused naming the file; a map of the whole page and a bitmap whose
// rows just fit its bits load.
TEST_F(ModelTest, ALightMapOffItsPageOrABitmapPastItsBitsIsRefusedNamingTheFile) {
  struct FCase {
    const char* What;
    std::function<void(FLightMap&, FLightBitmap&)> Damage;
    bool bLoads;
  };
  // The map starts at 8 by 4 texels at (16, 32), the bitmap at two rows of one byte. An X offset
  // of 510 fails because 510 + 8 passes 512. The huge size would wrap a 32-bit product to 0, and
  // two rows of 0x40000000 bytes would overflow a signed one. A stride of 65 is more than the 64
  // bytes that 512 bits need; with zero rows no bits are read, so the stride has to be refused on
  // its own.
  const FCase Cases[] = {
      {"the whole page", [](FLightMap& M, FLightBitmap&) { M.OffsetX = M.OffsetY = 0, M.SizeX = M.SizeY = 512; }, true},
      {"rows that just fit", [](FLightMap&, FLightBitmap& B) { B.Rows = 1, B.RowStride = 2; }, true},
      {"a huge size", [](FLightMap& M, FLightBitmap&) { M.SizeX = 0x10000, M.SizeY = 0x10000; }, false},
      {"a negative size", [](FLightMap& M, FLightBitmap&) { M.SizeY = -4; }, false},
      {"a size past the page", [](FLightMap& M, FLightBitmap&) { M.SizeX = 513; }, false},
      {"an offset past the page", [](FLightMap& M, FLightBitmap&) { M.OffsetX = 510; }, false},
      {"a negative offset", [](FLightMap& M, FLightBitmap&) { M.OffsetY = -1; }, false},
      {"rows past the bits", [](FLightMap&, FLightBitmap& B) { B.Rows = 3; }, false},
      {"a stride past the bits", [](FLightMap&, FLightBitmap& B) { B.RowStride = 0x40000000; }, false},
      {"a stride past a page row", [](FLightMap&, FLightBitmap& B) { B.Rows = 0, B.RowStride = 65; }, false},
      {"a negative stride", [](FLightMap&, FLightBitmap& B) { B.RowStride = -1; }, false},
      {"negative rows", [](FLightMap&, FLightBitmap& B) { B.Rows = -2; }, false},
  };
  AddEveryRecord();
  for (const FCase& C : Cases) {
    FLightMap& Map = Built->LightMaps(0);
    FLightBitmap& Bitmap = Map.Bitmaps(0);
    // Holds the six fields the cases change. They are put back right after Put, since the file
    // already has the damage, and the next case then starts from a good model.
    const INT Saved[6] = {Map.OffsetX, Map.OffsetY, Map.SizeX, Map.SizeY, Bitmap.Rows, Bitmap.RowStride};
    C.Damage(Map, Bitmap);
    // The case's index in the table, which works because C is a reference into the array and not a
    // copy.
    const std::string Name = "LightMap" + std::to_string(&C - Cases);
    Put(Name.c_str(), PACKAGE_FILE_VERSION_LICENSEE);
    Map.OffsetX = Saved[0], Map.OffsetY = Saved[1], Map.SizeX = Saved[2], Map.SizeY = Saved[3];
    Bitmap.Rows = Saved[4], Bitmap.RowStride = Saved[5];
    UModel* Loaded = Load(Name.c_str());
    EXPECT_EQ(Loaded != nullptr, C.bLoads) << C.What << ": " << Warn.All();
    if (!C.bLoads) {
      // The load before this might also fail for another reason, so the warning has to say that
      // this very file was refused.
      EXPECT_NE(Warn.All().find(Name + ".zulmap' refused"), std::string::npos) << C.What << ": " << Warn.All();
    }
  }
}

// The size of a lit map's cache item, in 64 bits: sizes a 32-bit product
// would wrap.
TEST(CachedLightMapTest, TheItemSizeIsReckonedIn64Bits) {
  const QWORD Head = sizeof(FCachedLightMap);
  // The header, 4 bytes for each of the 8 * 4 texels, and 4 more for the one entry in the last
  // argument.
  EXPECT_EQ(FCachedLightMap::ItemSize(8, 4, 1), Head + 8 * 4 * 4 + 4);
  // 65536 * 65536 texels are 2 to the power 32, and at 4 bytes each 2 to the power 34. In 32 bits
  // the product would come out as 0.
  EXPECT_EQ(FCachedLightMap::ItemSize(0x10000, 0x10000, 0), Head + (QWORD(1) << 34));
  EXPECT_EQ(FCachedLightMap::ItemSize(0x7fffffff, 2, 0x7fffffff), Head + QWORD(0x7fffffff) * 8 + QWORD(0x7fffffff) * 4);
  // Negative counts are taken as zero: neither -5 * 3 nor -1 takes anything off the header's size.
  EXPECT_EQ(FCachedLightMap::ItemSize(-5, 3, -1), Head);
}

TEST_F(ModelTest, ACutModelFileIsRefusedNamingTheFile) {
  AddEveryRecord();
  std::vector<BYTE> File = ModelPackageFile(*Built, PACKAGE_FILE_VERSION_LICENSEE);
  // The cut is made on the finished bytes, so the file starts like a valid package and ends in the
  // middle. That is why it goes to the disc directly and not through Put.
  File.resize(File.size() / 2);
  Disc.SetFile("../Maps/CutModel.zulmap", std::string(File.begin(), File.end()));
  // The result is left unchecked; what counts here is that the warning names the file.
  Load("CutModel");
  EXPECT_NE(Warn.All().find("CutModel"), std::string::npos) << Warn.All();
}

}  // namespace
