// Meshes: the making and reuse of mesh instances and their base answers; the
// LOD mesh's two layouts; the skeletal mesh's stored form at the licensee
// gates (written by the kit's mesh writers, not the engine's saver); what a
// load keeps of the render variants; blend-weight packing and the skin
// breakup; index buffers; and a corpus of damaged meshes, each refused
// naming the file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KMeshProps.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/NullRefWriter.h"
#include "Tools/ScriptKit/BufferWriter.h"
#include "Tools/ScriptKit/MeshData.h"
#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

constexpr DWORD EXPORT_FLAGS = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

// ---- Vertex records ------------------------------------------------------

struct FVertexSpec {
  // X identifies the vertex after reordering, because SkinBuffer writes it both as the position's
  // first float and as the first coordinate.
  FLOAT X;
  BYTE W[3];
  BYTE I[3];
  BYTE BoneCount = 0;  // the fourth weight byte (0: not packed)
};

// Records of the 44-byte layout (position 0, normal 12, colour 24, weights
// 28, indices 32, coordinates 36) or, without colour, the 40-byte one
// (weights 24, indices 28, coordinates 32). Vertex v's position is (X, v, 0),
// its colour (v, 1, 2, 3) and its coordinates (X, -X).
FSkinBufferDesc SkinBuffer(const std::vector<FVertexSpec>& Vertices, bool bColor) {
  FSkinBufferDesc B;
  B.NumVertices = INT(Vertices.size());
  B.Stride = bColor ? 44 : 40;
  B.PositionOffset = 0;
  B.NormalOffset = 12;
  B.ColorOffset = bColor ? 24 : -1;
  B.WeightOffset = bColor ? 28 : 24;
  // The weight and index fields take four bytes each, so the coordinates land at 36 with colour
  // and 32 without. Their eight bytes then end exactly at the stride: 36 + 8 = 44, 32 + 8 = 40.
  B.IndexOffset = B.WeightOffset + 4;
  B.TexCoordOffsets[0] = B.IndexOffset + 4;
  // Zero filling matters because later copies leave a gap: only three of the four index bytes are
  // written per record, and the last must hold a known value.
  B.Data.assign(size_t(B.NumVertices * B.Stride), 0);
  for (INT v = 0; v < B.NumVertices; v++) {
    BYTE* R = B.Data.data() + size_t(v * B.Stride);
    const FVertexSpec& S = Vertices[size_t(v)];
    // Six floats cover bytes 0 to 23: the position (X, v, 0) followed by the normal (0, 0, 1). The
    // second float records the original vertex number, which the breakup test reads back after the
    // vertices have moved.
    const FLOAT P[6] = {S.X, FLOAT(v), 0.f, 0.f, 0.f, 1.f};
    std::memcpy(R, P, 24);
    if (bColor) {
      // The first colour byte repeats the vertex number, so static data can be matched to its
      // vertex separately from the position.
      const BYTE C[4] = {BYTE(v), 1, 2, 3};
      std::memcpy(R + 24, C, 4);
    }
    std::memcpy(R + B.WeightOffset, S.W, 3);
    R[B.WeightOffset + 3] = S.BoneCount;
    std::memcpy(R + B.IndexOffset, S.I, 3);
    const FLOAT UV[2] = {S.X, -S.X};
    std::memcpy(R + B.TexCoordOffsets[0], UV, 8);
  }
  return B;
}

// Each row's weights sum to 255. Grouped by bone count this gives 2, 1 and 1 vertices: 0 and 3,
// then 1, then 2. Vertex 3 keeps its only weight in the second slot, with bone 2, so packing has
// to move it to the front before its group can be written.
const std::vector<FVertexSpec> FourVertices = {
    {10.f, {255, 0, 0}, {0, 0, 0}},     // one bone
    {11.f, {100, 155, 0}, {0, 1, 0}},   // two
    {12.f, {85, 85, 85}, {0, 1, 2}},    // three
    {13.f, {0, 255, 0}, {1, 2, 0}},     // one
};

// A character of three bones with a tag, a sphere and two boxes, one LOD
// model whose four variants all hold data, in the layout licensee Ver can
// store (colour from 22).
FSkeletalMeshDesc Character(INT Ver) {
  FSkeletalMeshDesc M;
  M.Lod.MeshScale[0] = 2.f;
  M.Lod.MeshMaterials = {{0x11, 0}};
  const char* Names[3] = {"Root", "Spine", "Head"};
  for (INT b = 0; b < 3; b++) {
    FBoneDesc Bone;
    Bone.Name = Names[b];
    Bone.Flags = 0xF0 + b;
    Bone.Position[2] = 10.f * b;
    // The root stores 0, its own index, as its parent; any other bone must name one before it.
    // Here that gives parents 0, 0, 1, a simple chain, and the damage table breaks this rule in
    // three ways.
    Bone.ParentIndex = b == 0 ? 0 : b - 1;
    Bone.ChildExtra = 100 + b;
    M.Bones.push_back(Bone);
  }
  M.SkeletonExtra = 5;
  FTagDesc Tag;
  Tag.Name = "Eyes";
  Tag.BoneName = "Head";
  Tag.Coords[0] = 4.f;
  M.Tags.push_back(Tag);
  FBoneSphereDesc Sphere;
  Sphere.BoneName = "Head";
  Sphere.HitName = "HeadHit";
  Sphere.Radius = 6.f;
  M.Spheres.push_back(Sphere);
  // Two boxes, so that the gate test can check the second one and show that the reader stayed
  // aligned across the first, whether or not hit names are stored.
  for (const char* Bone : {"Spine", "Head"}) {
    FBoneBoxDesc Box;
    Box.BoneName = Bone;
    Box.HitName = std::string(Bone) + "Hit";
    Box.BoxData[3] = 1.f;
    M.Boxes.push_back(Box);
  }
  M.CollisionExtra = 7;
  M.PropsExtra = 9;
  FLODModelDesc L;
  // Colour must match the version: the offsets and stride written here are what the gate table
  // expects back, 44 bytes with colour at 24 from licensee 22 and 40 bytes without colour before
  // it.
  const bool bColor = Ver >= 22;
  for (INT v = 0; v < 3; v++)
    L.Streams[v] = SkinBuffer(FourVertices, bColor);
  // One vertex in a denser record than the main streams: the offsets leave 4 bytes for the normal,
  // 3 for weights, 3 for indices and 4 for coordinates, which makes 26. It is given data so that
  // the gate test can see the load drop it.
  L.AltStream.NumVertices = 1;
  L.AltStream.Stride = 26;
  L.AltStream.PositionOffset = 0;
  L.AltStream.NormalOffset = 12;
  L.AltStream.WeightOffset = 16;
  L.AltStream.IndexOffset = 19;
  L.AltStream.TexCoordOffsets[0] = 22;
  L.AltStream.Data.assign(26, 7);
  // Each variant's batch is a strip of four indices: two triangles.
  for (INT v = 0; v < 4; v++)
    L.Indices[v] = {0, 1, 2, 3};
  FSectionDesc S;
  // Must agree with the strip: n indices draw n - 2 triangles, so four indices give 2.
  S.NumTriangles = 2;
  S.SectionExtra = 3;
  for (INT v = 0; v < 4; v++)
    S.Batches[v] = {FBatchDesc{0, 4, 0, 0, {0, 1, 2}}};
  L.Sections.push_back(S);
  L.NumWedges = 2;
  L.Faces = {{1, 2, 3, 4}};
  M.LODModels.push_back(L);
  return M;
}

// Shared base for the mesh tests, including the gate and damage suites. Put writes a description
// to the test disc and Load fetches it by the same name, so a test calls them in that order.
class SkeletalMeshTest : public FEngineTest {
public:
  // A file holding Mesh as "<Name>.Mesh0" at licensee version Ver.
  // Cut: only the first half of the file.
  void Put(const std::string& Name, const FSkeletalMeshDesc& Mesh, INT Ver, bool bCut = false) {
    FPackageBuilder P(Ver);
    const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
    const FPackageRef Class = P.Import("Core", "Class", Engine, "SkeletalMesh");
    // The export is made without data here; the mesh writer below receives it paired with its
    // description and supplies the stored bytes.
    const FPackageRef Export = P.Export(Class, FPackageRef(), FPackageRef(), "Mesh0", EXPORT_FLAGS);
    std::vector<BYTE> File = WritePackageWithSkeletalMeshes(P, {{Export, Mesh}});
    if (bCut)
      File.resize(File.size() / 2);
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
  }
  // Gives null when the load is refused, with the reason left in the captured warnings. Tests that
  // expect success therefore stop on null before reading any member.
  USkeletalMesh* Load(const std::string& Name) {
    return (USkeletalMesh*)UObject::StaticLoadObject(USkeletalMesh::StaticClass(), nullptr,
                                                     *FString::Printf("%s.Mesh0", Name.c_str()), nullptr, LOAD_None,
                                                     nullptr);
  }
};

// ---- Mesh instances ------------------------------------------------------

TEST_F(SkeletalMeshTest, WithoutAnOwnerEveryCallGivesTheMeshsOneDefaultInstance) {
  UMesh* Plain = (UMesh*)Make(UMesh::StaticClass());
  UMeshInstance* First = Plain->MeshGetInstance(nullptr);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(Plain->MeshGetInstance(nullptr), First);
  EXPECT_EQ(Plain->DefaultInstance, First);
  EXPECT_EQ(First->GetClass(), UMeshInstance::StaticClass());
  // Masking first means that the three required flag bits must all be set, while any further flags
  // on the instance are ignored.
  EXPECT_EQ(First->GetFlags() & 0x84004u, 0x84004u);
  // The inert answers of the base.
  EXPECT_EQ(First->AnimGetRate(nullptr), 15.f);
  EXPECT_EQ(First->GetActor(), nullptr);
  FMatrix M;
  // One diagonal entry and one translation entry are sampled, as an identity matrix would have
  // them.
  First->MeshToWorld(M);
  EXPECT_EQ(M.M[0][0], 1.f);
  EXPECT_EQ(M.M[3][0], 0.f);

  // The same call on a derived mesh must make that mesh's own instance class, so the exact class
  // is compared for the LOD mesh and again for the skeletal mesh.
  ULodMesh* Lod = (ULodMesh*)Make(ULodMesh::StaticClass());
  UMeshInstance* LodInstance = Lod->MeshGetInstance(nullptr);
  EXPECT_EQ(LodInstance->GetClass(), ULodMeshInstance::StaticClass());
  EXPECT_EQ(LodInstance->GetMesh(), Lod);
  EXPECT_EQ(LodInstance->GetActor(), nullptr);
  USkeletalMesh* Skel = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
  EXPECT_EQ(Skel->MeshGetInstance(nullptr)->GetClass(), USkeletalMeshInstance::StaticClass());
}

// An actor on its way out must not gain a new instance of its own. It is lent the mesh's shared
// one, which answers with that actor while the actor's own pointer stays null.
TEST_F(SkeletalMeshTest, AnActorBeingDestroyedGetsTheDefaultInstanceAndKeepsItsOwnReference) {
  ULodMesh* Mesh = (ULodMesh*)Make(ULodMesh::StaticClass());
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  Actor->ActorFlags2 |= AActor::bBeingDestroyed;
  UMeshInstance* Instance = Mesh->MeshGetInstance(Actor);
  EXPECT_EQ(Instance, Mesh->DefaultInstance);
  EXPECT_EQ(Instance->GetActor(), Actor);
  EXPECT_EQ(Actor->MeshInstance, nullptr);
  // A second call still finds nothing stored on the actor, so it goes through the same path and
  // must arrive at the same shared instance.
  EXPECT_EQ(Mesh->MeshGetInstance(Actor), Instance);
}

// Goes from A to B and back to A with one actor. The status of the instance being replaced decides
// whether it is deleted during the switch or only marked, and both outcomes are covered in turn.
TEST_F(SkeletalMeshTest, SwitchingMeshesReplacesTheInstanceOrMarksItMidUpdate) {
  ULodMesh* A = (ULodMesh*)Make(ULodMesh::StaticClass());
  ULodMesh* B = (ULodMesh*)Make(ULodMesh::StaticClass());
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  UMeshInstance* OfA = A->MeshGetInstance(Actor);
  EXPECT_EQ(Actor->MeshInstance, OfA);
  EXPECT_EQ(A->MeshGetInstance(Actor), OfA);  // reused
  // Mid-update: marked to delete itself, not deleted.
  OfA->SetStatus(ULodMeshInstance::STATUS_Updating);
  UMeshInstance* OfB = B->MeshGetInstance(Actor);
  EXPECT_NE(OfB, OfA);
  EXPECT_EQ(OfB->GetMesh(), B);
  EXPECT_EQ(OfB->GetActor(), Actor);
  EXPECT_EQ(Actor->MeshInstance, OfB);
  EXPECT_EQ(OfA->GetStatus(), ULodMeshInstance::STATUS_DeleteAfterUpdate);
  // The marked instance would go away at the end of its update, but no update runs in this test.
  // The actor already points at B's instance, so the test frees the old one itself.
  delete OfA;
  // Not updating: deleted at once (the sanitizer build sees a use after free
  // if anything still touched it).
  UMeshInstance* Again = A->MeshGetInstance(Actor);
  // OfB was freed by the call above, so from here on only the new instance may be read.
  EXPECT_EQ(Again->GetMesh(), A);
  EXPECT_EQ(Actor->MeshInstance, Again);
}

// For this class the match is on the mesh alone. The instance is given a different actor from the
// one asking, and must still be returned rather than replaced.
TEST_F(SkeletalMeshTest, AnExtendedInstanceIsReusedForItsMeshWhateverItsActor) {
  USkeletalMesh* Mesh = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  AActor* Other = (AActor*)Make(AActor::StaticClass());
  auto* Extended = (UExtendedSkeletalMeshInstance*)Make(UExtendedSkeletalMeshInstance::StaticClass());
  Extended->SetMesh(Mesh);
  Extended->SetActor(Other);
  // Stored directly, because MeshGetInstance on a plain skeletal mesh makes the ordinary instance
  // class and would not produce this one.
  Actor->MeshInstance = Extended;
  EXPECT_EQ(Mesh->MeshGetInstance(Actor), Extended);
}

// ---- LOD mesh layouts ----------------------------------------------------

TEST_F(SkeletalMeshTest, ALegacyLodMeshOfVersionThreeLoadsAndSavesAsFive) {
  // The four versions run through the same checks, so whichever stored layout is read, the object
  // in memory and its saved bytes must come out the same.
  for (INT Version : {1, 3, 4, 5}) {
    FLodMeshDesc Desc;
    Desc.MeshVersion = Version;
    Desc.MeshScale[1] = 3.f;
    Desc.MeshOrigin[2] = -4.f;
    Desc.MeshRotation[1] = 16384;
    Desc.MeshMaterials = {{0xABCD, 2}, {0, 5}};
    FPackageBuilder P(PACKAGE_FILE_VERSION_LICENSEE);
    const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
    const FPackageRef Class = P.Import("Core", "Class", Engine, "LodMesh");
    FPackageData D = P.Data();
    // An object's data begins with its property list. An empty one has to be closed before the
    // mesh bytes, or the loader would read the mesh as properties.
    D.EndProperties();
    WriteLodMeshData(D, Desc);
    P.Export(Class, FPackageRef(), FPackageRef(), "Lod0", EXPORT_FLAGS, D.GetBytes());
    const std::vector<BYTE> File = P.Write();
    // A separate name per version gives each pass its own package, so a load cannot be answered by
    // the object from the previous pass.
    const std::string Name = "LodMesh" + std::to_string(Version);
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
    ULodMesh* Mesh = (ULodMesh*)UObject::StaticLoadObject(ULodMesh::StaticClass(), nullptr,
                                                          *FString::Printf("%s.Lod0", Name.c_str()), nullptr,
                                                          LOAD_None, nullptr);
    ASSERT_NE(Mesh, nullptr) << Version << Warn.All();
    EXPECT_EQ(Mesh->MeshVersion, 5);
    // Only Y was set in the description; the ones in X and Z are its defaults and show that the
    // neighbouring components were not disturbed.
    EXPECT_EQ(Mesh->MeshScale, FVector(1.f, 3.f, 1.f));
    EXPECT_EQ(Mesh->MeshOrigin, FVector(0.f, 0.f, -4.f));
    EXPECT_EQ(Mesh->MeshRotation.Yaw, 16384);
    ASSERT_EQ(Mesh->MeshMaterials.Num(), 2);
    EXPECT_EQ(Mesh->MeshMaterials(0).MaterialFlags, 0xABCDu);
    EXPECT_EQ(Mesh->MeshMaterials(1).TextureIndex, 5);
    // Saved: the short layout at version 5, byte for byte what the kit writes.
    FNullRefWriter Saved;
    // The qualified name calls this class's own serializer directly, without virtual dispatch.
    Mesh->ULodMesh::Serialize(Saved);
    FPackageData Expected(PACKAGE_FILE_VERSION_LICENSEE);
    Expected.Int(0);  // the property list's end as the writer above writes an empty one
    FLodMeshDesc Current = Desc;
    // Only the version differs from what was stored. For a file written as 1, the expected bytes
    // are therefore the same values in the version 5 layout.
    Current.MeshVersion = 5;
    WriteLodMeshData(Expected, Current);
    EXPECT_EQ(Saved.GetBytes(), Expected.GetBytes()) << Version;
  }
}

// ---- The skeletal mesh at the licensee gates ------------------------------

struct FGateCase {
  INT Ver;
  INT Stride0, Color0, Weight0, Tex0;  // variant 0's header after the load
  // The stored value is 7 at every version that has the field. Files before the gate carry
  // nothing, and the member must then read 0.
  INT CollisionExtra;
  bool bHitNames;
  // The fallback is opaque white where wedges have no stored colour. Rows below licensee 16 also
  // give it, but the test does not compare wedge values there.
  FColor WedgeColor;
};

// Adds only the table row to the fixture; each row writes and loads its own file.
class SkeletalMeshGateTest : public SkeletalMeshTest, public testing::WithParamInterface<FGateCase> {};

TEST_P(SkeletalMeshGateTest, TheMeshLoadsAtItsGatesAndKeepsOnlyTheDrawnVariant) {
  const FGateCase& C = GetParam();
  const std::string Name = "Gate" + std::to_string(C.Ver);
  Put(Name, Character(C.Ver), C.Ver);
  USkeletalMesh* Mesh = Load(Name);
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  EXPECT_EQ(Mesh->MeshVersion, 5);
  EXPECT_EQ(Mesh->MeshScale.X, 2.f);
  ASSERT_EQ(Mesh->RefSkeleton.Num(), 3);
  // Checks every bone, as one field read at the wrong width would shift all the bones after it.
  for (INT b = 0; b < 3; b++) {
    EXPECT_EQ(Mesh->RefSkeleton(b).ChildExtra, 100 + b);
    EXPECT_EQ(Mesh->RefSkeleton(b).ParentIndex, b == 0 ? 0 : b - 1);
    EXPECT_EQ(Mesh->RefSkeleton(b).Flags, DWORD(0xF0 + b));
    EXPECT_EQ(Mesh->RefSkeleton(b).BonePos.Position.Z, 10.f * b);
  }
  EXPECT_EQ(Mesh->RefSkeleton(2).Name, FName("Head"));
  EXPECT_EQ(Mesh->SkeletonExtra, 5);
  ASSERT_EQ(Mesh->TagNames.Num(), 1);
  EXPECT_EQ(Mesh->TagBoneNames(0), FName("Head"));
  EXPECT_EQ(Mesh->TagCoords(0).Origin.X, 4.f);
  EXPECT_EQ(Mesh->PropsExtra, 9);
  EXPECT_EQ(Mesh->CollisionExtra, C.CollisionExtra);
  ASSERT_EQ(Mesh->BoneBoxes.Num(), 2);
  ASSERT_EQ(Mesh->BoneSpheres.Num(), 1);
  // Without stored hit names the member must be None, not garbage or the bone's name. The box and
  // sphere are gated together.
  EXPECT_EQ(Mesh->BoneBoxes(1).HitName, C.bHitNames ? FName("HeadHit") : FName(NAME_None));
  EXPECT_EQ(Mesh->BoneSpheres(0).HitName, C.bHitNames ? FName("HeadHit") : FName(NAME_None));
  EXPECT_EQ(Mesh->BoneSpheres(0).Radius, 6.f);

  ASSERT_EQ(Mesh->LODModels.Num(), 1);
  FStaticLODModel& L = Mesh->LODModels(0);
  const FSkelMeshVertexBuffer& V0 = L.SkinStreams[0].Buffer;
  // The header of variant 0 is kept even though its vertices are dropped, so it shows the stored
  // layout untouched. Variant 2 cannot serve for this because the breakup rewrites its offsets.
  EXPECT_EQ(V0.Stride, C.Stride0);
  EXPECT_EQ(V0.PositionOffset, 0);
  EXPECT_EQ(V0.NormalOffset, 12);
  EXPECT_EQ(V0.ColorOffset, C.Color0);
  EXPECT_EQ(V0.WeightOffset, C.Weight0);
  EXPECT_EQ(V0.IndexOffset, C.Weight0 + 4);
  EXPECT_EQ(V0.TexCoordOffsets[0], C.Tex0);
  EXPECT_EQ(V0.TexCoordOffsets[1], -1);
  // Only variant 2 holds data.
  EXPECT_EQ(L.SkinStreams[0].Buffer.VertexData.Num(), 0);
  EXPECT_EQ(L.SkinStreams[1].Buffer.VertexData.Num(), 0);
  EXPECT_EQ(L.AltSkinStream.Buffer.VertexData.Num(), 0);
  for (INT v : {0, 1, 3}) {
    EXPECT_EQ(L.IndexBuffers[v].Indices.Num(), 0) << v;
    EXPECT_EQ(L.Sections(0).BatchLists[v].Num(), 0) << v;
  }
  ASSERT_EQ(L.IndexBuffers[2].Indices.Num(), 4);
  EXPECT_EQ(L.Sections(0).NumTriangles, 2);
  // Sections of the ten-word form (before 3) have no batches.
  ASSERT_EQ(L.Sections(0).BatchLists[2].Num(), C.Ver >= 3 ? 1 : 0);
  // Addresses are compared, not contents: a projector stream refers to the skin stream inside the
  // same LOD model, so it depends on that model staying where it is.
  EXPECT_EQ(L.ProjectorStreams[2].SourceStream, &L.SkinStreams[2]);
  EXPECT_EQ(L.AltProjectorStream.SourceStream, &L.AltSkinStream);
  // Variant 2 is broken up: static records of the coordinates (and colour).
  const FSkelMeshVertexBuffer& V2 = L.SkinStreams[2].Buffer;
  EXPECT_EQ(V2.VertexData.Num(), 0);
  // The breakup takes 32 bytes out of each record: 24 of position and normal and 8 of weights and
  // indices. That leaves 44 - 32 = 12 with colour, or 40 - 32 = 8 with coordinates alone.
  EXPECT_EQ(V2.Stride, C.Stride0 - 32);
  EXPECT_EQ(V2.StaticData.Num(), 4 * (C.Stride0 - 32));
  // Grouping may reorder vertices but must not lose or duplicate one, so the three counts add up
  // to the original four.
  EXPECT_EQ(V2.GroupVertexCounts[0] + V2.GroupVertexCounts[1] + V2.GroupVertexCounts[2], 4);
  // Batch ranges recomputed over the rewritten indices.
  if (C.Ver >= 3) {
    const FBoneRemapTable& Batch = L.Sections(0).BatchLists[2](0);
    EXPECT_EQ(Batch.MinVertex, 0u);
    // The highest vertex is 3 and the range is inclusive. Reordering permutes the four indices,
    // yet the strip still uses all four vertices.
    EXPECT_EQ(Batch.MaxVertex, 3u);
  }
  // Wedges stay on disk until asked for.
  L.Wedges.Load();
  ASSERT_EQ(L.Wedges.Num(), 2);
  if (C.Ver >= 16) {
    EXPECT_EQ(L.Wedges(1).Values[14], 1u);
    EXPECT_EQ(L.Wedges(1).Color, C.WedgeColor);
  }
  // Faces load on demand in the same way as the wedges, and have no elements to read before this
  // call.
  L.Faces.Load();
  ASSERT_EQ(L.Faces.Num(), 1);
  EXPECT_EQ(L.Faces(0).Values[3], 4);
  EXPECT_GT(Mesh->MemFootprint(0), Mesh->MemFootprint(1));
}

// Rows sit around the format changes: hit names appear between 19 and 21, colour between 21 and
// 22, and the collision value between 25 and 26. Licensee 2 covers the old section form. A new
// gate needs a row on each side of it.
INSTANTIATE_TEST_SUITE_P(
    Licensees, SkeletalMeshGateTest,
    testing::Values(FGateCase{2, 40, -1, 24, 32, 0, false, FColor(255, 255, 255, 255)},
                    FGateCase{8, 40, -1, 24, 32, 0, false, FColor(255, 255, 255, 255)},
                    FGateCase{15, 40, -1, 24, 32, 0, false, FColor(255, 255, 255, 255)},
                    FGateCase{19, 40, -1, 24, 32, 0, false, FColor(255, 255, 255, 255)},
                    FGateCase{21, 40, -1, 24, 32, 0, true, FColor(255, 255, 255, 255)},
                    FGateCase{22, 44, 24, 28, 36, 0, true, FColor(10, 20, 30, 40)},
                    FGateCase{25, 44, 24, 28, 36, 0, true, FColor(10, 20, 30, 40)},
                    FGateCase{26, 44, 24, 28, 36, 7, true, FColor(10, 20, 30, 40)},
                    FGateCase{41, 44, 24, 28, 36, 7, true, FColor(10, 20, 30, 40)}),
    [](const testing::TestParamInfo<FGateCase>& I) { return "Licensee" + std::to_string(I.param.Ver); });

TEST_F(SkeletalMeshTest, AMeshOfLicenseeTwoFlagsItsPackage) {
  Put("Ancient", Character(2), 2);
  USkeletalMesh* Mesh = Load("Ancient");
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  // The package is the outermost object, the one whose own outer is null. Climbing until then
  // works however deeply the mesh is nested, and makes the cast below valid.
  UObject* Outer = Mesh;
  while (Outer->GetOuter())
    Outer = Outer->GetOuter();
  EXPECT_EQ(((UPackage*)Outer)->PackageFlags, 1u);
  // Sections of the ten-word form: material, extra, triangles.
  EXPECT_EQ(Mesh->LODModels(0).Sections(0).SectionExtra, 3);
  EXPECT_EQ(Mesh->LODModels(0).Sections(0).NumTriangles, 2);
}

TEST_F(SkeletalMeshTest, ColourBytesLoadAsRedGreenBlueAlpha) {
  FPackageData D(PACKAGE_FILE_VERSION_LICENSEE);
  D.Byte(10).Byte(20).Byte(30).Byte(40);
  FColor C;
  struct FReader : FArchive {
    const std::vector<BYTE>& Bytes;
    size_t Pos = 0;
    // The colour operator works in both directions; the loading flag makes it fill C from the
    // bytes instead of writing C out.
    explicit FReader(const std::vector<BYTE>& B) : Bytes(B) { ArIsLoading = ArIsPersistent = 1; }
    void Serialize(void* V, INT Length) override {
      std::memcpy(V, Bytes.data() + Pos, size_t(Length));
      // Advancing by the length asked for lets the colour be read as four single bytes or as one
      // block, with the same result.
      Pos += size_t(Length);
    }
  } Reader(D.GetBytes());
  Reader << C;
  // Fields are checked by name, so the test does not depend on the order in which the colour keeps
  // them in memory.
  EXPECT_EQ(C.R, 10);
  EXPECT_EQ(C.G, 20);
  EXPECT_EQ(C.B, 30);
  EXPECT_EQ(C.A, 40);
}

// A bare mesh uses the cylinder. A box, a sphere or ragdoll physics is each enough to turn that
// off, and each is removed before the next is tried so that no answer can come from an earlier
// cause.
TEST_F(SkeletalMeshTest, CollisionChoiceFollowsSpheresBoxesAndRagdolls) {
  USkeletalMesh* Mesh = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  EXPECT_TRUE(Mesh->UseCylinderCollision(Actor));
  Mesh->BoneBoxes.AddZeroed();
  EXPECT_FALSE(Mesh->UseCylinderCollision(Actor));
  Mesh->BoneBoxes.Empty();
  Mesh->BoneSpheres.AddZeroed();
  EXPECT_FALSE(Mesh->UseCylinderCollision(Actor));
  Mesh->BoneSpheres.Empty();
  Actor->PhysicsMode = PHYS_KineticRagDoll;
  EXPECT_FALSE(Mesh->UseCylinderCollision(Actor));
}

TEST_F(SkeletalMeshTest, FixOuterReferencesMovesOwnedObjectsUnderTheMeshAndDestroyFreesThem) {
  USkeletalMesh* Mesh = (USkeletalMesh*)Make(USkeletalMesh::StaticClass(), "Owner");
  Mesh->MeshProps = (UKMeshProps*)Make(UKMeshProps::StaticClass(), "Props");
  Mesh->FixOuterReferences();
  // The move changes the outer but keeps the name, so lookups by name under the mesh find the same
  // object.
  EXPECT_EQ(Mesh->MeshProps->GetOuter(), Mesh);
  EXPECT_EQ(Mesh->MeshProps->GetFName(), FName("Props"));
  // Destroying runs the clean-up without releasing the mesh's own memory, so its member can still
  // be read to see that the pointer was cleared.
  Mesh->ConditionalDestroy();
  EXPECT_EQ(Mesh->MeshProps, nullptr);
}

// ---- Blend weights and the breakup -----------------------------------------

struct FWeightCase {
  BYTE W[3], I[3];
  BYTE OutW[3], OutI[3];
  BYTE Bones;
};

// An empty slot is filled from the highest used one. With two or three bones the weights are
// raised to total 256: {0, 100, 155} becomes {155, 101, 0}, with bone 3 first and bone 2 second. A
// single bone stays at 255, the most a byte can hold. A slot emptied by a move gets index 0, while
// an unused slot that was not touched keeps its old index.
TEST(SkinWeights, PackingKeepsAtMostThreeBonesWithTheCountInTheFourthByte) {
  const FWeightCase Cases[] = {
      {{255, 0, 0}, {4, 7, 9}, {255, 0, 0}, {4, 7, 9}, 1},
      {{0, 255, 0}, {4, 7, 9}, {255, 0, 0}, {7, 0, 9}, 1},
      {{0, 0, 255}, {4, 7, 9}, {255, 0, 0}, {9, 7, 0}, 1},
      {{0, 100, 155}, {1, 2, 3}, {155, 101, 0}, {3, 2, 0}, 2},
      {{100, 0, 155}, {1, 2, 3}, {101, 155, 0}, {1, 3, 0}, 2},
      {{100, 155, 0}, {1, 2, 3}, {101, 155, 0}, {1, 2, 3}, 2},
      {{85, 85, 85}, {1, 2, 3}, {86, 85, 85}, {1, 2, 3}, 3},
  };
  for (const FWeightCase& C : Cases) {
    FSkinBufferDesc D = SkinBuffer({{1.f, {C.W[0], C.W[1], C.W[2]}, {C.I[0], C.I[1], C.I[2]}}}, false);
    FSkelMeshVertexBuffer B;
    B.NumVertices = 1;
    B.Stride = D.Stride;
    B.WeightOffset = D.WeightOffset;
    B.IndexOffset = D.IndexOffset;
    B.VertexData.Add(D.Stride);
    std::memcpy(B.VertexData.GetData(), D.Data.data(), D.Data.size());
    // Starting at -1 exposes a count that is never written: the three must add up to 1 at the end,
    // which one leftover -1 would spoil.
    INT N[3] = {-1, -1, -1};
    PackBlendWeights(&B, N[0], N[1], N[2]);
    const BYTE* W = &B.VertexData(B.WeightOffset);
    const BYTE* I = &B.VertexData(B.IndexOffset);
    const std::string What = std::to_string(C.W[0]) + "," + std::to_string(C.W[1]) + "," + std::to_string(C.W[2]);
    for (INT k = 0; k < 3; k++) {
      EXPECT_EQ(W[k], C.OutW[k]) << What << " weight " << k;
      EXPECT_EQ(I[k], C.OutI[k]) << What << " index " << k;
    }
    EXPECT_EQ(W[3], C.Bones) << What;
    EXPECT_EQ(N[C.Bones - 1], 1) << What;
    EXPECT_EQ(N[0] + N[1] + N[2], 1) << What;
  }
}

// One bone needs no weight, so its record is just the index. Two bones store two weights then two
// indices, three bones store three and three. The sizes 1, 4 and 6 are what the group offsets in
// the breakup test are built from.
TEST(SkinWeights, BlendRecordsAreOneFourAndSixBytes) {
  const BYTE W[3] = {1, 2, 3}, I[3] = {7, 8, 9};
  BYTE Out[6] = {};
  CopyBlendData(Out, 1, W, I);
  EXPECT_EQ(Out[0], 7);
  CopyBlendData(Out, 2, W, I);
  EXPECT_EQ(std::vector<BYTE>(Out, Out + 4), (std::vector<BYTE>{1, 2, 7, 8}));
  CopyBlendData(Out, 3, W, I);
  EXPECT_EQ(std::vector<BYTE>(Out, Out + 6), (std::vector<BYTE>{1, 2, 3, 7, 8, 9}));
}

// Builds the engine's buffer straight from a description, without a file or a load. The data is
// still interleaved, which is the state the breakup expects to start from.
FSkelMeshVertexBuffer BufferOf(const FSkinBufferDesc& D) {
  FSkelMeshVertexBuffer B;
  B.NumVertices = D.NumVertices;
  B.Stride = D.Stride;
  B.PositionOffset = D.PositionOffset;
  B.NormalOffset = D.NormalOffset;
  B.ColorOffset = D.ColorOffset;
  B.WeightOffset = D.WeightOffset;
  B.IndexOffset = D.IndexOffset;
  for (INT k = 0; k < 4; k++)
    B.TexCoordOffsets[k] = D.TexCoordOffsets[k];
  B.VertexData.Add(INT(D.Data.size()));
  std::memcpy(B.VertexData.GetData(), D.Data.data(), D.Data.size());
  return B;
}

TEST(SkinBreakup, VerticesRegroupByBoneCountAndIndicesFollow) {
  FSkelMeshVertexBuffer B = BufferOf(SkinBuffer(FourVertices, true));
  FStaticIndexBuffer Indices;
  for (_WORD I : {0, 1, 2, 1, 3, 2, 3, 0})
    Indices.Indices.AddItem(I);
  // The breakup rewrites the indices in place, so a copy is needed to pair each new index with its
  // old vertex.
  const TArray<_WORD> Before = Indices.Indices;
  ASSERT_TRUE(B.CanBreakup(Indices));
  B.BreakupSkinningData(&Indices);
  EXPECT_EQ(B.Stride, 12);
  EXPECT_EQ(B.StaticStride, 12);
  EXPECT_EQ(B.SkinStride, 24);
  EXPECT_EQ(B.ColorOffset, 0);
  EXPECT_EQ(B.TexCoordOffsets[0], 4);
  EXPECT_EQ(B.PositionOffset, -1);
  EXPECT_EQ(B.NormalOffset, -1);
  // Position and normal are marked as gone, but the weight offset keeps its value of 28, and the
  // stream below still reports blend weights.
  EXPECT_EQ(B.WeightOffset, 28);
  EXPECT_EQ(B.VertexData.Num(), 0);
  EXPECT_EQ(B.GroupVertexCounts[0], 2);
  EXPECT_EQ(B.GroupVertexCounts[1], 1);
  EXPECT_EQ(B.GroupVertexCounts[2], 1);
  // Two vertices of one bone take 2 bytes, one of two bones takes 4 and one of three takes 6, so
  // 12 in all.
  EXPECT_EQ(B.BlendData.Num(), 2 * 1 + 4 + 6);
  // Groups lie one after another. The second starts after two 24-byte skin records, at 48, and the
  // third group's blend data after 2 + 4 bytes, at 6.
  EXPECT_EQ(B.GroupSkinData[1], B.SkinData.GetData() + 48);
  EXPECT_EQ(B.GroupBlendData[2], B.BlendData.GetData() + 6);
  // Each index names its vertex in the new order: positions (X, v, 0) tell
  // old vertex v, and the static record holds its colour and coordinates.
  for (INT i = 0; i < Indices.Indices.Num(); i++) {
    // With the order 0, 3, 1, 2, old vertex 3 becomes 1, 1 becomes 2 and 2 becomes 3. The list 0,
    // 1, 2, 1, 3, 2, 3, 0 turns into 0, 2, 3, 2, 1, 3, 1, 0.
    const INT New = Indices.Indices(i), Old = Before(i);
    FLOAT P[2], UV;
    std::memcpy(P, &B.SkinData(24 * New), 8);
    EXPECT_EQ(P[1], FLOAT(Old)) << i;
    EXPECT_EQ(B.StaticData(12 * New), Old) << i;  // the colour's first byte
    std::memcpy(&UV, &B.StaticData(12 * New + 4), 4);
    EXPECT_EQ(UV, P[0]) << i;
  }
  // Group 1 keeps the old order: vertices 0 then 3; its blend records are the
  // bone (vertex 3's weight moved from its second slot).
  EXPECT_EQ(B.BlendData(0), 0);
  EXPECT_EQ(B.BlendData(1), 2);
  // The stream hands out the static data and reports its components.
  FSkelMeshVertexStream S;
  S.Buffer = B;
  EXPECT_EQ(S.GetSize(), 4 * 12);
  FVertexComponent C[16];
  ASSERT_EQ(S.GetComponents(C), 4);
  EXPECT_EQ(C[0].Type, CT_Color);
  EXPECT_EQ(C[1].Function, FVF_BlendWeights);
  EXPECT_EQ(C[3].Function, FVF_TexCoord0);
  FRemappedSkelMeshVertexStream R;
  // The remapping stream holds only a pointer, so S has to outlive it. It reports the same four
  // components, with coordinate set 0 announced as set 2.
  R.SourceStream = &S;
  R.TexCoordMap[0] = 2;
  ASSERT_EQ(R.GetComponents(C), 4);
  EXPECT_EQ(C[3].Function, FVF_TexCoord0 + 2);
}

TEST(SkinBreakup, PrePackedWeightsTakeTheirGroupsFromTheStoredCounts) {
  // A non-zero fourth byte marks the weights as packed already, so they must not be packed again.
  // Doing so would raise the 100 to 101, and the last check would fail. That byte sits at position
  // 1 in the blend data, right after the single-bone record.
  std::vector<FVertexSpec> Packed = {{1.f, {255, 0, 0}, {0, 0, 0}, 1},
                                     {2.f, {100, 155, 0}, {0, 1, 0}, 2},
                                     {3.f, {100, 155, 0}, {0, 1, 0}, 2}};
  FSkelMeshVertexBuffer B = BufferOf(SkinBuffer(Packed, false));
  FStaticIndexBuffer Indices;
  ASSERT_TRUE(B.CanBreakup(Indices));
  B.BreakupSkinningData(&Indices);
  EXPECT_EQ(B.GroupVertexCounts[0], 1);
  EXPECT_EQ(B.GroupVertexCounts[1], 2);
  EXPECT_EQ(B.GroupVertexCounts[2], 0);
  // Weights stay as stored.
  EXPECT_EQ(B.BlendData(1), 100);
}

TEST(IndexBuffers, RawIndicesStoreWithAWordBeforeLicenseeNine) {
  for (INT Ver : {8, 9}) {
    FStaticIndexBuffer B;
    B.Indices.AddItem(3);
    B.Indices.AddItem(65535);
    FBufferWriter W(Ver);
    W << B;
    // Two elements take one byte of count and 4 bytes of indices, 5 in all; before licensee 9 an
    // extra 4 bytes make it 9.
    EXPECT_EQ(W.GetBytes().size(), size_t(1 + 4 + (Ver < 9 ? 4 : 0))) << Ver;
    // The size is in bytes, two indices of two bytes each, not the number of indices.
    EXPECT_EQ(B.GetSize(), 4);
    EXPECT_EQ(B.GetIndexSize(), 2);
    EXPECT_EQ(B.GetStaticData(), (void*)B.Indices.GetData());
    _WORD Out[2];
    B.GetContents(Out);
    EXPECT_EQ(Out[1], 65535);
  }
}

// ---- Damaged meshes --------------------------------------------------------

struct FMeshDamage {
  const char* What;
  std::function<void(FSkeletalMeshDesc&)> Damage;
};
// Found by the test framework when it reports a parameter, so a failing case shows its description
// instead of raw bytes.
void PrintTo(const FMeshDamage& C, std::ostream* Os) { *Os << C.What; }

// Variant 2 is the one whose data the load keeps, so damage placed here is in the data that will
// be used.
FSkinBufferDesc& Drawn(FSkeletalMeshDesc& M) { return M.LODModels[0].Streams[2]; }

// Most rows go just one step over a limit: index 4 with four vertices, bone 3 with bones 0 to 2, 5
// indices out of 4. A coordinate offset of 40 needs bytes up to 48, more than either stride. The
// first index 0xFFFFFFFF is chosen because adding the count of 4 in 32 bits wraps round to 3,
// which looks valid to a check that simply adds them.
const FMeshDamage MeshDamages[] = {
    {"a stride too small for the skin part",
     [](FSkeletalMeshDesc& M) {
       FSkinBufferDesc& B = Drawn(M);
       // 28 is below the 32 bytes that the breakup removes. The other values are adjusted so that
       // nothing else is wrong: both remaining fields end at 28, the other offsets are -1 and the
       // data matches four records, leaving the stride as the one reason to refuse.
       B.Stride = 28;
       B.ColorOffset = B.TexCoordOffsets[0] = -1;
       B.WeightOffset = 24;
       B.IndexOffset = 24;
       B.Data.resize(size_t(B.NumVertices * 28));
     }},
    {"vertex data shorter than its count", [](FSkeletalMeshDesc& M) { Drawn(M).NumVertices = 5; }},
    {"an offset past the stride", [](FSkeletalMeshDesc& M) { Drawn(M).TexCoordOffsets[1] = 40; }},
    {"an offset below -1", [](FSkeletalMeshDesc& M) { Drawn(M).ColorOffset = -2; }},
    {"an index past the vertices", [](FSkeletalMeshDesc& M) { M.LODModels[0].Indices[2][3] = 4; }},
    {"a batch past the index buffer",
     [](FSkeletalMeshDesc& M) { M.LODModels[0].Sections[0].Batches[2][0].NumIndices = 5; }},
    {"a batch starting past the index buffer",
     [](FSkeletalMeshDesc& M) { M.LODModels[0].Sections[0].Batches[2][0].FirstIndex = 0xFFFFFFFFu; }},
    {"a batch bone past the skeleton", [](FSkeletalMeshDesc& M) { M.LODModels[0].Sections[0].Batches[2][0].Bones[2] = 3; }},
    {"129 bones",
     [](FSkeletalMeshDesc& M) {
       // The character has three bones already, so 126 are added. They leave the parent at its
       // default, so the count is meant to be the only fault.
       while (M.Bones.size() < 129) {
         FBoneDesc B;
         B.Name = "Extra" + std::to_string(M.Bones.size());
         M.Bones.push_back(B);
       }
     }},
    {"a parent after its bone", [](FSkeletalMeshDesc& M) { M.Bones[1].ParentIndex = 2; }},
    {"a bone its own parent", [](FSkeletalMeshDesc& M) { M.Bones[2].ParentIndex = 2; }},
    {"a root with a parent", [](FSkeletalMeshDesc& M) { M.Bones[0].ParentIndex = 1; }},
    {"a packed bone count of four",
     [](FSkeletalMeshDesc& M) {
       FSkinBufferDesc& B = Drawn(M);
       // All vertices get a count so that the buffer reads as packed from the first one on; only
       // vertex 2 holds the bad value.
       for (INT v = 0; v < B.NumVertices; v++)
         B.Data[size_t(v * B.Stride + B.WeightOffset + 3)] = v == 2 ? 4 : 1;
     }},
    {"a packed bone count of zero after the first",
     [](FSkeletalMeshDesc& M) { Drawn(M).Data[size_t(Drawn(M).WeightOffset + 3)] = 1; }},
};

class SkeletalMeshDamageTest : public SkeletalMeshTest, public testing::WithParamInterface<FMeshDamage> {};

TEST_P(SkeletalMeshDamageTest, ADamagedMeshIsRefusedNamingTheFile) {
  FSkeletalMeshDesc Mesh = Character(PACKAGE_FILE_VERSION_LICENSEE);
  // The damage is done to the description before writing, so the package around the mesh stays
  // well formed and the refusal has to come from the mesh's own checks.
  GetParam().Damage(Mesh);
  // The descriptions contain spaces, so a number made from the text serves as the file name, and
  // each case loads from its own package.
  const std::string Name = "DamagedMesh" + std::to_string(std::hash<std::string>()(GetParam().What) % 100000);
  Put(Name, Mesh, PACKAGE_FILE_VERSION_LICENSEE);
  EXPECT_EQ(Load(Name), nullptr);
  EXPECT_NE(Warn.All().find(Name + ".zulmap' refused"), std::string::npos) << Warn.All();
}
INSTANTIATE_TEST_SUITE_P(Corpus, SkeletalMeshDamageTest, testing::ValuesIn(MeshDamages));

TEST_F(SkeletalMeshTest, CutMeshFilesAreRefusedNamingTheFile) {
  // One version from the older layout and one from the newer, since the halfway cut falls on
  // different data in each.
  for (INT Ver : {15, 41}) {
    const std::string Name = "CutMesh" + std::to_string(Ver);
    Put(Name, Character(Ver), Ver, true);
    EXPECT_EQ(Load(Name), nullptr) << Name;
    EXPECT_NE(Warn.All().find(Name), std::string::npos) << Warn.All();
  }
}

TEST_F(SkeletalMeshTest, AnUndamagedMeshLoadsSoTheCorpusTestsTheDamage) {
  // Uses the same character and version as the damage cases. If this failed, their refusals would
  // prove nothing about the damage.
  Put("Whole", Character(PACKAGE_FILE_VERSION_LICENSEE), PACKAGE_FILE_VERSION_LICENSEE);
  EXPECT_NE(Load("Whole"), nullptr) << Warn.All();
}

}  // namespace
