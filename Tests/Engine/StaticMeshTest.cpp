// The static mesh's stored form at every licensee gate (written by the kit's
// static-mesh writer, not the engine's saver), a save and reload at the
// current version, the packed and byte normals, the 16-bit UV sets, the
// collision model's discard and move, the mesh's release, and a corpus of
// damaged meshes, each refused naming the file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshActor.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tools/ScriptKit/BufferWriter.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/StaticMeshData.h"

namespace {

// Put gives this to Mesh0 and to Hull alike. The save test later clears RF_Standalone on the
// loaded mesh before it collects garbage.
constexpr DWORD kStaticMeshExportFlags = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

// A quad of two triangles in one list section at licensee version Ver, with
// everything that version stores: normals (0, 0, 2), colours (10 + v, 20,
// 30, 40), one UV set between 0.2 and 0.8 for coordinate index 1, tangents
// (1, 0, 0), a one-leaf tree, two raw triangles and a carried word.
FStaticMeshDesc Quad(INT Ver) {
  // The loader's choices show because most streams hold values that no other stream could supply.
  // A few, such as the auxiliary indices and the extra tree, are filled just so a test can see
  // them gone after the load.
  FStaticMeshDesc M;
  M.Box[3] = M.Box[4] = 100.f;
  M.Sphere[3] = 71.f;
  // The section covers vertices 0 to 3 and two list triangles. These take 2 * 3 = 6 indices,
  // exactly the length of Indices, so moving the start by one already runs past the end.
  M.Sections.push_back({0, 0, 0, 3, 2, 2});
  M.Positions = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  // The length of 2 is deliberate: the byte normal comes out as 64 only if the vector is
  // normalised first. Scaled as it stands, 2 * 64 = 128 would not fit a signed byte.
  M.Normals.assign(4, {0, 0, 2});
  for (INT v = 0; v < 4; v++)
    M.Colors.push_back({BYTE(10 + v), 20, 30, 40});
  // Unlike every value in Colors, so a loader that kept the second stream by mistake would fail
  // the check for (13, 20, 30, 40).
  M.SecondColors.assign(4, {99, 99, 99, 99});
  FStaticMeshUVSetDesc Set;
  Set.UVs = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}};
  Set.CoordinateIndex = 1;
  M.UVSets.push_back(Set);
  M.Indices = {0, 1, 2, 0, 2, 3};
  M.AuxIndices = {3, 2, 1};
  M.OldCollisionTriangles = 2;
  M.OldCollisionNodes = 1;
  FKDOPNodeDesc Leaf;
  Leaf.Max[0] = Leaf.Max[1] = 100.f;
  Leaf.bIsLeaf = 1;
  Leaf.A = 2;
  M.Tree.Nodes = {Leaf};
  M.Tree.Triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  // A filled copy rather than an empty tree, so the load test's expectation of zero nodes and
  // triangles shows that the loader drops it.
  M.ExtraTree = M.Tree;
  M.Tangents.assign(4, {1, 0, 0});
  M.Binormals.assign(4, {0, 1, 0});
  // The load test looks at these packed words only to see that none is kept, so their bits need
  // not agree with the float vectors above.
  M.PackedNormals.assign(4, 0x12345678u);
  M.PackedTangents.assign(4, 0x9ABCDEF0u);
  M.PackedBinormals.assign(4, 0x0F0F0F0Fu);
  M.ByteNormals.assign(4, {0, 0, 64});
  for (INT t = 0; t < 2; t++) {
    FStaticMeshRawTriangleDesc T;
    // The first corner's X is the triangle's number, so a reader can tell triangle 1 from triangle
    // 0.
    T.Vertices[0] = FLOAT(t);
    T.NumUVs = 1;
    // Three corners of one set, U before V: corner 2 has U 0.5 and V 0.6.
    T.UVs = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    T.Colors[0] = 200;
    T.MaterialIndex = t;
    T.SmoothingMask = 5;
    // Nine floats make three vectors, so element 8 is the Z of vector 2 (2 * 3 + 2).
    T.CornerVectors[8] = 3.f;
    T.ExtraValue = 9;
    M.RawTriangles.push_back(T);
  }
  // Differs from the 12 that a save writes, so the save test can see the number change.
  M.InternalVersion = 7;
  M.CarriedValue = 77;
  FStaticMeshPackedUVSetDesc Packed;
  // The same corners as the float set: (0.2 - 0.5) * 65535 = -19660.5, truncated to -19660, which
  // decodes to -19660 / 65535 + 0.5, about 0.20001.
  Packed.UVs = {{-19660, -19660}, {19660, -19660}, {19660, 19660}, {-19660, 19660}};
  Packed.UVScale = 1.f / 65535.f;
  Packed.UVOffset = 0.5f;
  Packed.CoordinateIndex = 1;
  // Below 29 the description has the float set alone, so the 16-bit set found after such a load
  // must have been generated from it. With equal values in both forms, one set of expectations
  // serves every version.
  if (Ver >= 29)
    M.PackedUVSets.push_back(Packed);
  return M;
}

class StaticMeshTest : public FEngineTest {
public:
  // A file holding Mesh as "<Name>.Mesh0" at licensee version Ver; with
  // Hull, a second mesh "<Name>.Hull" is Mesh0's collision model.
  void Put(const std::string& Name, FStaticMeshDesc Mesh, INT Ver, bool bHull = false) {
    FPackageBuilder P(Ver);
    // The class reference needs its package first: Engine is imported as a Core package, then
    // StaticMesh as a class inside it.
    const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
    const FPackageRef Class = P.Import("Core", "Class", Engine, "StaticMesh");
    const FPackageRef Export = P.Export(Class, FPackageRef(), FPackageRef(), "Mesh0", kStaticMeshExportFlags);
    std::vector<std::pair<FPackageRef, FStaticMeshDesc>> Meshes;
    if (bHull) {
      const FPackageRef Hull = P.Export(Class, FPackageRef(), FPackageRef(), "Hull", kStaticMeshExportFlags);
      // Mesh was passed by value, so the caller's description keeps its own collision model.
      Mesh.CollisionModel = Hull;
      Meshes.push_back({Hull, Quad(Ver)});
    }
    // Mesh0 goes to the front, which puts the list in the order of the exports: Mesh0, then Hull.
    Meshes.insert(Meshes.begin(), {Export, Mesh});
    std::vector<BYTE> File = WritePackageWithStaticMeshes(P, Meshes);
    // The file's base name becomes the package name that Load asks for, so Put must run before
    // Load with the same Name.
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
  }
  // Asks for "<Name>.<Object>". The result is null when the package is refused, so tests that go
  // on to use the mesh assert on it first.
  UStaticMesh* Load(const std::string& Name, const char* Object = "Mesh0") {
    return (UStaticMesh*)UObject::StaticLoadObject(UStaticMesh::StaticClass(), nullptr,
                                                   *FString::Printf("%s.%s", Name.c_str(), Object), nullptr,
                                                   LOAD_None, nullptr);
  }
};

// ---- Loads at the licensee gates ------------------------------------------

struct FLoadCase {
  INT Ver;
  INT Tangents;   // tangents kept
  INT TreeNodes;  // nodes of the kDOP tree
};
// Googletest finds this overload by argument type and prints the version in a failure instead of
// the raw bytes of the struct.
void PrintTo(const FLoadCase& C, std::ostream* Os) { *Os << "licensee " << C.Ver; }

// The base is already a fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second testing::Test.
class StaticMeshLoadTest : public StaticMeshTest, public testing::WithParamInterface<FLoadCase> {};

TEST_P(StaticMeshLoadTest, EveryGateLeavesTheDrawnStreamsAndDropsTheRest) {
  const FLoadCase& C = GetParam();
  // Each version gets its own package name, so no case can pick up a mesh loaded under another
  // one.
  const std::string Name = "Quad" + std::to_string(C.Ver);
  Put(Name, Quad(C.Ver), C.Ver);
  UStaticMesh* Mesh = Load(Name);
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  EXPECT_EQ(Mesh->BoundingBox.Max.Y, 100.f);
  EXPECT_EQ(Mesh->BoundingSphere.W, 71.f);
  ASSERT_EQ(Mesh->Sections.Num(), 1);
  EXPECT_EQ(Mesh->Sections(0).MaxVertexIndex, 3);
  EXPECT_EQ(Mesh->Sections(0).NumPrimitives, 2);
  ASSERT_EQ(Mesh->VertexStream.Vertices.Num(), 4);
  EXPECT_EQ(Mesh->VertexStream.Vertices(2), FVector(100, 100, 0));
  // The colour stream (the second one of old files is skipped, every tail
  // consumed, or the later fields would be off).
  ASSERT_EQ(Mesh->ColorStream.Vertices.Num(), 4);
  // Vertex 3 was written with red 10 + 3 = 13.
  EXPECT_EQ(Mesh->ColorStream.Vertices(3), FColor(13, 20, 30, 40));
  // Byte normals, read or encoded from the float ones, which are gone with
  // the packed streams.
  ASSERT_EQ(Mesh->NormalStream_ORB.Vertices.Num(), 4);
  // The Z of a unit normal times 64. Float normals of length 2 and stored byte normals must agree
  // here.
  EXPECT_EQ(Mesh->NormalStream_ORB.Vertices(1).Z, 64);
  EXPECT_EQ(Mesh->GetNormal(1), FVector(0, 0, 1));
  EXPECT_EQ(Mesh->NormalStream.Vertices.Num(), 0);
  EXPECT_EQ(Mesh->NormalStream_LUMEN.Vertices.Num(), 0);
  EXPECT_EQ(Mesh->TangentStream_LUMEN.Vertices.Num(), 0);
  // None at version 0, four from version 1 on. The count is asserted before the element is read,
  // as Vertices(0) does not exist in the first case.
  ASSERT_EQ(Mesh->TangentStream.Vertices.Num(), C.Tangents);
  if (C.Tangents) {
    EXPECT_EQ(Mesh->TangentStream.Vertices(0), FVector(1, 0, 0));
  }
  // The 16-bit UV set, stored or made from the float one (the same here).
  EXPECT_EQ(Mesh->UVStreams.Num(), 0);
  ASSERT_EQ(Mesh->UVStreams_LUMEN.Num(), 1);
  const FStaticMeshUVStream_LUMEN& UV = Mesh->UVStreams_LUMEN(0);
  ASSERT_EQ(UV.Vertices.Num(), 4);
  // One step of the 16-bit scale, which leaves room for the truncated half step: 19660 stands for
  // 19660.5.
  EXPECT_NEAR(UV.DecodeU(1), 0.8f, 1.f / 65535.f);
  EXPECT_NEAR(UV.DecodeV(1), 0.2f, 1.f / 65535.f);
  EXPECT_EQ(UV.CoordinateIndex, 1) << "read before an old stream's tail";
  EXPECT_EQ(Mesh->IndexBuffer.Indices.Num(), 6);
  EXPECT_EQ(Mesh->AuxIndexBuffer.Indices.Num(), 0);
  EXPECT_EQ(Mesh->kDOPTree.Nodes.Num(), C.TreeNodes);
  EXPECT_EQ(Mesh->kDOPTree.Triangles.Num(), C.TreeNodes ? 2 : 0);
  EXPECT_EQ(Mesh->ExtraKDOPTree.Nodes.Num(), 0);
  EXPECT_EQ(Mesh->ExtraKDOPTree.Triangles.Num(), 0);
  EXPECT_EQ(Mesh->InternalVersion, 7);
  EXPECT_EQ(Mesh->CarriedValue, 77);
  // The raw triangles stay on disc until asked for.
  EXPECT_EQ(Mesh->RawTriangles.Num(), 0);
  // Until this call the array reports zero elements, so the count and the triangles can be checked
  // only after it.
  Mesh->RawTriangles.Load();
  ASSERT_EQ(Mesh->RawTriangles.Num(), 2);
  const FStaticMeshTriangle& T = Mesh->RawTriangles(1);
  EXPECT_EQ(T.Vertices[0].X, 1.f);
  EXPECT_EQ(T.NumUVs, 1);
  EXPECT_EQ(T.UVs[0][2].V, 0.6f);
  EXPECT_EQ(T.Colors[0], FColor(200, 0, 0, 0));
  EXPECT_EQ(T.MaterialIndex, 1);
  EXPECT_EQ(T.SmoothingMask, 5u);
  // The description sets these two fields at every version, but they come back only from 28 on;
  // older files must leave them zero.
  EXPECT_EQ(T.CornerVectors[2].Z, C.Ver >= 28 ? 3.f : 0.f);
  EXPECT_EQ(T.ExtraValue, C.Ver >= 28 ? 9u : 0u);
  EXPECT_EQ(GLazyLoad, 0) << "the lazy switch is restored";
}

// The values sit around the changes the test expects: tangents between 0 and 1, the tree between 9
// and 14, the raw triangles' extra fields at 28 and the packed UV sets at 29.
INSTANTIATE_TEST_SUITE_P(Gates, StaticMeshLoadTest,
                         testing::Values(FLoadCase{0, 0, 0}, FLoadCase{1, 4, 0}, FLoadCase{8, 4, 0},
                                         FLoadCase{9, 4, 0}, FLoadCase{14, 4, 1}, FLoadCase{28, 4, 1},
                                         FLoadCase{29, 4, 1}, FLoadCase{30, 4, 1}, FLoadCase{36, 4, 1},
                                         FLoadCase{37, 4, 1}, FLoadCase{40, 4, 1}, FLoadCase{41, 4, 1}));

TEST_F(StaticMeshTest, ASavedMeshReloadsEqualWithVersion12AndTwoZeroWordsAfterItsTrees) {
  Put("Saved", Quad(41), 41);
  UStaticMesh* Mesh = Load("Saved");
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  // Set before the save so that the discard word is 1 and can be told from the two zero words
  // before it. This quad has no collision model, so the flag has nothing to drop.
  Mesh->StaticMeshFlags |= UStaticMesh::bGameDiscardCollisionModel;
  UPackage* Package = (UPackage*)Mesh->GetOuter();
  ASSERT_TRUE(SavePackage(Package, nullptr, RF_Standalone, "../Maps/Resaved.zulmap")) << Warn.All();
  // The save changes the mesh in memory too: it was loaded with 7.
  EXPECT_EQ(Mesh->InternalVersion, 12);
  // The tree, then two zero words and the discard word: no stream tails
  // anywhere, so they follow one another.
  FBufferWriter Expected(41);
  // The expected bytes come from the same stream operators and the same mesh, so the search tests
  // their order and that nothing lies between them, not the tree's own layout.
  Expected << Mesh->kDOPTree << Mesh->ExtraKDOPTree;
  INT Zero = 0, Discard = 1;
  Expected << Zero << Zero << Discard;
  const std::string File = Disc.GetFile("../Maps/Resaved.zulmap");
  const std::string Wanted(Expected.GetBytes().begin(), Expected.GetBytes().end());
  EXPECT_NE(File.find(Wanted), std::string::npos);

  Package->Rename("SavedGone");
  Mesh->ClearFlags(RF_Standalone);
  // The first mesh may be destroyed here, so Mesh must not be used below; the remaining checks go
  // through Again.
  UObject::CollectGarbage(RF_Native);
  UObject::ResetLoaders(nullptr, 0, 1);
  UStaticMesh* Again = Load("Resaved");
  ASSERT_NE(Again, nullptr) << Warn.All();
  EXPECT_EQ(Again->InternalVersion, 12);
  EXPECT_EQ(Again->CarriedValue, 77);
  EXPECT_NE(Again->StaticMeshFlags & UStaticMesh::bGameDiscardCollisionModel, 0u);
  ASSERT_EQ(Again->VertexStream.Vertices.Num(), 4);
  EXPECT_EQ(Again->VertexStream.Vertices(2), FVector(100, 100, 0));
  ASSERT_EQ(Again->ColorStream.Vertices.Num(), 4);
  EXPECT_EQ(Again->ColorStream.Vertices(3), FColor(13, 20, 30, 40));
  ASSERT_EQ(Again->NormalStream_ORB.Vertices.Num(), 4);
  EXPECT_EQ(Again->NormalStream_ORB.Vertices(0).Z, 64);
  EXPECT_EQ(Again->TangentStream.Vertices.Num(), 4);
  ASSERT_EQ(Again->UVStreams_LUMEN.Num(), 1);
  // Corner 2 has U 0.8, and 0.3 * 65535 = 19660.5 truncates to 19660. The stored value came
  // through the save without being encoded again with another scale.
  EXPECT_EQ(Again->UVStreams_LUMEN(0).Vertices(2).U, -19660 * -1);
  EXPECT_EQ(Again->UVStreams_LUMEN(0).UVOffset, 0.5f);
  EXPECT_EQ(Again->IndexBuffer.Indices.Num(), 6);
  EXPECT_EQ(Again->kDOPTree.Nodes.Num(), 1);
  // The test never loaded the first mesh's raw triangles itself, so finding both here shows that a
  // save does not lose triangles still on disc.
  Again->RawTriangles.Load();
  ASSERT_EQ(Again->RawTriangles.Num(), 2);
  EXPECT_EQ(Again->RawTriangles(1).ExtraValue, 9u);
}

// ---- Encodings -----------------------------------------------------------

TEST(StaticMeshNormals, PackedAndByteNormalsTakeTheUnitVector) {
  struct FCase {
    FVector In;
    // X takes the low 11 bits, Y the next 11 and Z the top 10. A negative part is masked to its
    // field in two's complement: -1023 & 0x7FF is 1025, and -511 & 0x3FF is 513.
    DWORD Packed;
    SBYTE Byte[3];
  };
  // The zero vector has no direction and must give zeros. The lengths 3 and 2 in the next cases
  // show that the input is normalised before it is scaled.
  const FCase Cases[] = {
      {FVector(0, 0, 0), 0u, {0, 0, 0}},
      {FVector(3, 0, 0), 1023u, {64, 0, 0}},
      {FVector(0, -2, 0), (DWORD(-1023) & 0x7FFu) << 11, {0, -64, 0}},
      {FVector(0, 0, -1), (DWORD(-511) & 0x3FFu) << 22, {0, 0, -64}},
      // 0.6 * 1023 = 613.8 and 0.8 * 511 = 408.8 truncate; 38.4 and 51.2 round.
      {FVector(0.6f, 0, 0.8f), (408u << 22) | 613u, {38, 0, 51}},
  };
  for (const FCase& C : Cases) {
    EXPECT_EQ(FStaticMeshNormal_LUMEN(C.In).Packed, C.Packed) << C.In.X << " " << C.In.Y << " " << C.In.Z;
    const FStaticMeshNormal_ORB B(C.In);
    EXPECT_EQ(B.X, C.Byte[0]);
    EXPECT_EQ(B.Y, C.Byte[1]);
    EXPECT_EQ(B.Z, C.Byte[2]);
  }
  // A whole stream: a new revision, one value a vertex.
  FStaticMeshNormalStream Floats;
  Floats.Vertices.AddItem(FVector(0, 0, 1));
  Floats.Vertices.AddItem(FVector(1, 0, 0));
  FStaticMeshNormalStream_ORB Bytes;
  const INT Revision = Bytes.GetRevision();
  Bytes = Floats;
  // Assigning the float stream raises the revision by exactly one for the whole stream, not by one
  // for each vertex.
  EXPECT_EQ(Bytes.GetRevision(), Revision + 1);
  ASSERT_EQ(Bytes.Vertices.Num(), 2);
  EXPECT_EQ(Bytes.Vertices(1).X, 64);
}

class StaticMeshUVTest : public StaticMeshTest {
public:
  // Builds a mesh with one float UV stream for each inner list, each value serving as both U and
  // V, then generates the 16-bit streams from them.
  UStaticMesh* WithSets(const TCHAR* Name, const std::vector<std::vector<FLOAT>>& Sets) {
    UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass(), Name);
    for (const std::vector<FLOAT>& Values : Sets) {
      // Placement new on the array appends an element, so Num() already counts this stream and
      // Num() - 1 is its own index. The reference is used only until the next append, which may
      // move the elements.
      FStaticMeshUVStream& S = *::new (Mesh->UVStreams) FStaticMeshUVStream();
      S.CoordinateIndex = Mesh->UVStreams.Num() - 1;
      for (FLOAT V : Values)
        S.Vertices.AddItem(FStaticMeshUV{V, V});
    }
    Mesh->GenerateLUMENUVStreams();
    return Mesh;
  }
};

TEST_F(StaticMeshUVTest, CoordinatesAreScaledIntoSixteenBitsAndDecodeBack) {
  UStaticMesh* Inside = WithSets("Inside", {{0.2f, 0.5f, 0.8f}});
  ASSERT_EQ(Inside->UVStreams_LUMEN.Num(), 1);
  const FStaticMeshUVStream_LUMEN& A = Inside->UVStreams_LUMEN(0);
  // The scale is R / 65535. Values from 0.2 to 0.8 fit in one unit, so R is 1 and the offset 0.5
  // lies in the middle of it.
  EXPECT_EQ(A.UVScale, 1.f / 65535.f);
  EXPECT_EQ(A.UVOffset, 0.5f);
  const FLOAT Values[3] = {0.2f, 0.5f, 0.8f};
  for (INT v = 0; v < 3; v++)
    EXPECT_NEAR(A.DecodeU(v), Values[v], 1.f / 65535.f);

  // A negative range: R 2, shifted by one whole unit.
  UStaticMesh* Below = WithSets("Below", {{-0.3f, -0.1f}});
  const FStaticMeshUVStream_LUMEN& B = Below->UVStreams_LUMEN(0);
  EXPECT_EQ(B.UVScale, 2.f / 65535.f);
  EXPECT_EQ(B.UVOffset, 1.f);
  // Truncation toward zero and the half-step offset: within one and a half steps.
  EXPECT_NEAR(B.DecodeU(0), -0.3f + 1.f, 3.f / 65535.f);
  // Decoding gives the shifted coordinate, 0.9 rather than -0.1; a shift by a whole unit looks the
  // same on a repeating texture.
  EXPECT_NEAR(B.DecodeU(1), -0.1f + 1.f, 3.f / 65535.f);

  // Stored values stay within -32767..32767.
  UStaticMesh* Wide = WithSets("Wide", {{0.f, 3.f}});
  EXPECT_EQ(Wide->UVStreams_LUMEN(0).UVScale, 3.f / 65535.f);
  // Half of 65535 is 32767.5, so the ends of the range truncate to -32767 and 32767, and -32768 is
  // not reached.
  EXPECT_EQ(Wide->UVStreams_LUMEN(0).Vertices(0).U, -32767);
  EXPECT_EQ(Wide->UVStreams_LUMEN(0).Vertices(1).U, 32767);
}

TEST_F(StaticMeshUVTest, OnlyTheHouseMeshsSecondSetIsWrapped) {
  for (const TCHAR* Name : {"aa_HOUSE_01a", "AA_house_01b"}) {
    SCOPED_TRACE(Name);
    // The comparison ignores case, so "aa_HOUSE_01a" counts as the special mesh while
    // "AA_house_01b" differs in its last letter and does not.
    const bool bSpecial = appStricmp(Name, "AA_house_01a") == 0;
    // Both sets hold the same value, so any difference between the results comes from the set's
    // index or the mesh's name.
    UStaticMesh* Mesh = WithSets(Name, {{1.25f}, {1.25f}});
    ASSERT_EQ(Mesh->UVStreams_LUMEN.Num(), 2);
    EXPECT_EQ(Mesh->UVStreams_LUMEN(0).UVScale, 2.f / 65535.f) << "set 0 is never wrapped";
    // Wrapped, 1.25 becomes 0.25 and fits in one unit, R 1; left alone it reaches into the second
    // unit, R 2.
    EXPECT_EQ(Mesh->UVStreams_LUMEN(1).UVScale, (bSpecial ? 1.f : 2.f) / 65535.f);
    EXPECT_NEAR(Mesh->UVStreams_LUMEN(1).DecodeU(0), bSpecial ? 0.25f : 1.25f, 2.f / 65535.f);
    EXPECT_EQ(Mesh->UVStreams_LUMEN(1).CoordinateIndex, 1);
  }
}

// ---- The collision model, release and defaults -----------------------------

TEST_F(StaticMeshTest, ADiscardedCollisionModelIsDroppedAndAKeptOneMovesWithTheMesh) {
  FStaticMeshDesc Discarded = Quad(41);
  // The hull is still written to the file and referred to by the mesh, so a null pointer after the
  // load is the flag's doing.
  Discarded.bGameDiscardCollisionModel = 1;
  Put("Discarded", Discarded, 41, true);
  UStaticMesh* Mesh = Load("Discarded");
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  EXPECT_EQ(Mesh->CollisionModel, nullptr);

  Put("Kept", Quad(41), 41, true);
  UStaticMesh* Kept = Load("Kept");
  ASSERT_NE(Kept, nullptr) << Warn.All();
  UStaticMesh* Hull = Cast<UStaticMesh>(Kept->CollisionModel);
  ASSERT_NE(Hull, nullptr);
  UPackage* Elsewhere = UObject::CreatePackage(nullptr, "Elsewhere");
  // A rename into another package takes the hull along to the new outer, but the hull keeps its
  // own name.
  Kept->Rename("Moved", Elsewhere);
  EXPECT_EQ(Kept->GetOuter(), Elsewhere);
  EXPECT_STREQ(Kept->GetName(), "Moved");
  EXPECT_EQ(Hull->GetOuter(), Elsewhere);
  EXPECT_STREQ(Hull->GetName(), "Hull");
  // A rename in place leaves the model where it is.
  Kept->Rename("MovedAgain");
  EXPECT_EQ(Hull->GetOuter(), Elsewhere);
}

// The recorder is a free function with no object to write to, so the calls gather here. A test
// must clear the list before it installs the hook.
std::vector<std::string> GStaticMeshKineticCalls;
void RecordStaticMeshKineticCall(const TCHAR* Call, AActor*, INT) { GStaticMeshKineticCalls.push_back(Call); }

TEST_F(StaticMeshTest, DestroyReleasesTheGeometriesAndTheSphereGroup) {
  UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
  // A null entry is enough to make the list non-empty without creating a real geometry; the scale
  // beside it keeps the two arrays the same length.
  Mesh->PhysicsGeometries.AddItem(nullptr);
  Mesh->PhysicsGeometryScales.AddItem(FVector(1, 1, 1));
  // Handed over to the mesh: the test never deletes it and expects the pointer to be null after
  // the destroy.
  Mesh->BoundingSphereGroup = new FBoundingSphereSubGroup;
  Mesh->BoundingSphereGroup->Spheres.AddItem(FSphere(FVector(0, 0, 0), 5.f));
  GStaticMeshKineticCalls.clear();
  GKineticCallHook = RecordStaticMeshKineticCall;
  Mesh->ConditionalDestroy();
  // Taken off before the checks, so the recorder does not stay installed for later tests.
  GKineticCallHook = nullptr;
  // Compares the whole list, so a second call or a different one fails as well.
  EXPECT_EQ(GStaticMeshKineticCalls, std::vector<std::string>{"KTermStaticMeshCollision"});
  EXPECT_EQ(Mesh->BoundingSphereGroup, nullptr);
  EXPECT_EQ(Mesh->PhysicsGeometries.Num(), 0);
}

TEST_F(StaticMeshTest, ANewMeshHasTheScriptDefaults) {
  UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
  EXPECT_EQ(Mesh->StaticMeshFlags, UStaticMesh::UseSimpleLineCollision | UStaticMesh::UseSimpleBoxCollision |
                                       UStaticMesh::UseSimpleKineticCollision | UStaticMesh::bAllowTriList |
                                       UStaticMesh::bAllowTriStrip);
  EXPECT_EQ(Mesh->bUpdateStreams, 1);
  EXPECT_EQ(Mesh->bNoVertexColors, 0);
  EXPECT_EQ(Mesh->Materials.Num(), 0);
  EXPECT_EQ(Mesh->BoundingSphereGroup, nullptr);
  const FStaticMeshSection Section;
  // A section that has not been filled in starts with both ends of its vertex range at 65535, not
  // 0.
  EXPECT_EQ(Section.MinVertexIndex, 65535);
  EXPECT_EQ(Section.MaxVertexIndex, 65535);
  const FStaticMeshUVStream_LUMEN UV;
  EXPECT_EQ(UV.UVScale, 1.f);
  EXPECT_EQ(UV.UVOffset, 0.f);
}

// ---- Damaged meshes --------------------------------------------------------

struct FStaticMeshDamage {
  // Printed on failure and also hashed into the file name, so two entries should not share a text.
  const char* What;
  std::function<void(FStaticMeshDesc&)> Damage;
};
void PrintTo(const FStaticMeshDamage& C, std::ostream* Os) { *Os << C.What; }

// Each entry damages a fresh Quad(41), which loads when left alone. With six indices and four
// vertices, a section starting at 1 needs 1 + 6 = 7 indices, and 4 is the first vertex index out
// of range. Nine UV sets are refused though each is sound.
const FStaticMeshDamage StaticMeshDamages[] = {
    {"a section past the index buffer", [](FStaticMeshDesc& M) { M.Sections[0].FirstIndex = 1; }},
    {"a strip section past the index buffer",
     [](FStaticMeshDesc& M) {
       // A strip of N triangles uses N + 2 indices, so five need 7 of the 6 there are; four would
       // still fit.
       M.Sections[0].IsStrip = 1;
       M.Sections[0].NumPrimitives = 5;
     }},
    {"an index past the vertices", [](FStaticMeshDesc& M) { M.Indices[4] = 4; }},
    {"a section's range past the vertices", [](FStaticMeshDesc& M) { M.Sections[0].MaxVertexIndex = 4; }},
    {"a colour stream of three", [](FStaticMeshDesc& M) { M.Colors.resize(3); }},
    {"a tangent stream of five", [](FStaticMeshDesc& M) { M.Tangents.resize(5); }},
    {"byte normals of two", [](FStaticMeshDesc& M) { M.ByteNormals.resize(2); }},
    {"a UV set of one", [](FStaticMeshDesc& M) { M.PackedUVSets[0].UVs.resize(1); }},
    {"nine UV sets", [](FStaticMeshDesc& M) { M.PackedUVSets.resize(9, M.PackedUVSets[0]); }},
    {"a damaged tree", [](FStaticMeshDesc& M) { M.Tree.Nodes[0].A = 3; }},
};

class StaticMeshDamageTest : public StaticMeshTest, public testing::WithParamInterface<FStaticMeshDamage> {};

TEST_P(StaticMeshDamageTest, ADamagedMeshIsRefusedNamingTheFile) {
  FStaticMeshDesc Mesh = Quad(41);
  GetParam().Damage(Mesh);
  // The texts contain spaces and apostrophes, so a number made from the hash stands in for them in
  // the package name.
  const std::string Name = "DamagedStaticMesh" + std::to_string(std::hash<std::string>()(GetParam().What) % 100000);
  Put(Name, Mesh, 41);
  EXPECT_EQ(Load(Name), nullptr);
  // A null result alone could also mean that the file was not found; the warning shows that it was
  // opened and refused.
  EXPECT_NE(Warn.All().find(Name + ".zulmap' refused"), std::string::npos) << Warn.All();
}
INSTANTIATE_TEST_SUITE_P(Corpus, StaticMeshDamageTest, testing::ValuesIn(StaticMeshDamages));

TEST_F(StaticMeshTest, OldFilesWithNineFloatUVSetsAreRefused) {
  // Version 20 is below 29, so the sets are float ones and the limit is tested on the old reading
  // path, which the corpus at 41 does not reach.
  FStaticMeshDesc Mesh = Quad(20);
  Mesh.UVSets.resize(9, Mesh.UVSets[0]);
  Put("NineSets20", Mesh, 20);
  EXPECT_EQ(Load("NineSets20"), nullptr);
  EXPECT_NE(Warn.All().find("NineSets20.zulmap' refused"), std::string::npos) << Warn.All();
}

TEST_F(StaticMeshTest, AnUndamagedMeshLoadsSoTheCorpusTestsTheDamage) {
  // The control for the corpus: if the plain quad failed to load, every damage case would pass for
  // the wrong reason.
  Put("WholeStaticMesh", Quad(41), 41);
  EXPECT_NE(Load("WholeStaticMesh"), nullptr) << Warn.All();
}

TEST_F(StaticMeshTest, ARawTriangleOfNineUVSetsEndsTheReadBeforeIt) {
  FStaticMeshDesc Mesh = Quad(41);
  Mesh.RawTriangles[1].NumUVs = 9;
  // Nine sets of three corners with two floats each make 54, so the count and the data agree and
  // only the number of sets is wrong.
  Mesh.RawTriangles[1].UVs.assign(54, 0.5f);
  Put("NineRawSets", Mesh, 41);
  UStaticMesh* Loaded = Load("NineRawSets");
  // The mesh itself still loads, because its raw triangles are not read until Load is called on
  // them.
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  Loaded->RawTriangles.Load();
  // Triangle 0 was read whole and is kept; the bad triangle 1 is not counted.
  EXPECT_EQ(Loaded->RawTriangles.Num(), 1);
}

}  // namespace
