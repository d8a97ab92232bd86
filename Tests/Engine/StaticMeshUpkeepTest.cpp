// The static mesh's upkeep (material choice, the one-time stream trimming,
// the rebuild after an edit), its per-vertex fade groups and curves, and the
// instance's stored colours and baked static lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshInstance.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/MemoryArchive.h"

namespace {

// Drives one mesh or instance routine at a time on small hand-built data, then compares the
// streams, revision counts or colours it leaves behind. Mesh, ShaderWithProgram and Light build
// the inputs, and each test changes just the part that its case is about. The bake fixture further
// down derives from this one and adds an instance, an owner and a render record, which
// CalculateStaticMeshLighting takes together. Light notes every actor it places in a shared list,
// because the render data hung on those actors has to be freed before the level fixture is torn
// down.
class StaticMeshUpkeepTest : public FEngineLevelTest {
public:
  // Filled by Light and emptied by nobody: its size also numbers the next light's name, so the
  // names stay distinct within a test.
  std::vector<AActor*> Lights;

  void TearDown() override {
    // Must run before the base TearDown, while the actors can still be reached. Clearing the
    // pointer keeps later teardown from meeting freed render data.
    for (AActor* A : Lights) {
      delete A->LightRenderData;
      A->LightRenderData = nullptr;
    }
    FEngineLevelTest::TearDown();
  }

  // A mesh of NumVertices vertices along X (normals up, colours alpha 7),
  // one list section over its first triangle, one material record per
  // entry of Materials.
  UStaticMesh* Mesh(INT NumVertices, std::vector<UMaterial*> Materials = {}) {
    // The four vertex streams get one entry per vertex, so their counts agree until a test empties
    // or extends one of them.
    UStaticMesh* M = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
    for (INT v = 0; v < NumVertices; v++) {
      M->VertexStream.Vertices.AddItem(FVector(FLOAT(v), 0, 0));
      M->NormalStream_ORB.Vertices.AddItem(FStaticMeshNormal_ORB(FVector(0, 0, 1)));
      M->ColorStream.Vertices.AddItem(FColor(1, 2, 3, 7));
      M->TangentStream.Vertices.AddItem(FVector(1, 0, 0));
    }
    // Placement new on the array appends the section in place. S points into the array's storage,
    // so it must not be used after another section is added.
    FStaticMeshSection* S = ::new (M->Sections) FStaticMeshSection();
    S->NumTriangles = S->NumPrimitives = 1;
    // These three indices go in whatever NumVertices is. After Mesh(0) they name vertices that do
    // not exist until the caller adds them.
    for (_WORD i : {0, 1, 2})
      M->IndexBuffer.Indices.AddItem(i);
    // A null entry still makes a record, one without a material, which the GetSkin test relies on.
    for (UMaterial* Material : Materials) {
      FStaticMeshMaterial Record;
      Record.Material = Material;
      M->Materials.AddItem(Record);
    }
    return M;
  }

  // A shader material whose first pixel shader runs Program.
  UZulShaderMaterial* ShaderWithProgram(INT Program) {
    UZulPixelShader* Pixel = ConstructObject<UZulPixelShader>(UZulPixelShader::StaticClass());
    Pixel->Instance = new FPixelShader(nullptr);
    // The shader is built from no source, so its id is set by hand. That id is the one thing that
    // differs between the materials made here.
    Pixel->Instance->ShaderId = Program;
    UZulShader* Shader = ConstructObject<UZulShader>(UZulShader::StaticClass());
    Shader->NumPasses = 1;
    Shader->PixelShaders.AddItem(Pixel);
    UZulShaderMaterial* M = ConstructObject<UZulShaderMaterial>(UZulShaderMaterial::StaticClass());
    M->Shader = Shader;
    return M;
  }

  // The radius is fixed at 100, which reaches every vertex of the ten-vertex bake mesh from the
  // positions used below. A vertex that stays dark is therefore dark for some other reason than
  // range.
  AActor* Light(const FVector& Location, FLOAT Brightness) {
    AActor* L = Place(AActor::StaticClass(), *FString::Printf("Light%d", INT(Lights.size())), Location);
    L->LightType = 1;
    L->LightBrightness = Brightness;
    L->LightRadius = 100.f;
    Lights.push_back(L);
    return L;
  }
};

// ---- Stream upkeep -------------------------------------------------------------

struct FTrimCase {
  std::vector<INT> Programs;  // -1: a texture
  bool bKeepsColors;
  // Covers the tangents too: the test expects normals and tangents to be kept or dropped together.
  bool bKeepsNormals;
};

class StaticMeshTrimTest : public StaticMeshUpkeepTest, public testing::WithParamInterface<FTrimCase> {};

// Runs UpdateStreams on a mesh whose materials come from the case, then runs it again to show that
// the flag it cleared stops a second trim.
TEST_P(StaticMeshTrimTest, TheFirstDrawTrimsWhatNoMaterialNeedsOnce) {
  std::vector<UMaterial*> Materials;
  for (INT Program : GetParam().Programs)
    Materials.push_back(Program < 0 ? (UMaterial*)ConstructObject<UTexture>(UTexture::StaticClass())
                                    : ShaderWithProgram(Program));
  UStaticMesh* M = Mesh(3, Materials);
  M->UpdateStreams(nullptr);
  EXPECT_EQ(M->bUpdateStreams, 0);
  EXPECT_EQ(M->ColorStream.Vertices.Num(), GetParam().bKeepsColors ? 3 : 0);
  // The flag mirrors the colour stream: it is set exactly when the colours were dropped.
  EXPECT_EQ(M->bNoVertexColors, GetParam().bKeepsColors ? 0 : 1);
  EXPECT_EQ(M->NormalStream_ORB.Vertices.Num(), GetParam().bKeepsNormals ? 3 : 0);
  EXPECT_EQ(M->TangentStream.Vertices.Num(), GetParam().bKeepsNormals ? 3 : 0);
  // A second pass changes nothing.
  M->ColorStream.Vertices.AddItem(FColor(0, 0, 0, 0));
  M->UpdateStreams(nullptr);
  // One colour was added after the first pass, so the count is 3 + 1 = 4 or 0 + 1 = 1. In the rows
  // that drop colours, a repeated trim would give 0 instead.
  EXPECT_EQ(M->ColorStream.Vertices.Num(), GetParam().bKeepsColors ? 4 : 1);
}

// Read the rows together, one needy material being enough to keep a stream. Program 3 stands in a
// row that loses its colours and in one that loses its normals, so it needs neither, and in {226,
// 3} it is 226 that keeps the colours. Likewise 56 stands in a row without colours, so in {2, 56}
// it is 2 that keeps them. With no materials at all the colours go but the normals stay.
INSTANTIATE_TEST_SUITE_P(Programs, StaticMeshTrimTest,
                         testing::Values(FTrimCase{{19, 19}, false, true}, FTrimCase{{19, -1}, true, true},
                                         FTrimCase{{226, 3}, true, false}, FTrimCase{{3, 37, 56, 221}, false, true},
                                         FTrimCase{{2, 56}, true, true}, FTrimCase{{}, false, true}));

// GetSkin tries the owner's skin first, then the mesh's record, then the default. Index 0 has a
// null skin and falls to the record, index 2 lies past the two skins and finds a record without a
// material, and 5 and -1 lie outside both arrays.
TEST_F(StaticMeshUpkeepTest, ASkinOverridesItsMaterialAndAnIndexPastTheRecordsGetsTheDefault) {
  UTexture* A = ConstructObject<UTexture>(UTexture::StaticClass());
  UTexture* B = ConstructObject<UTexture>(UTexture::StaticClass());
  UStaticMesh* M = Mesh(3, {A, A, nullptr});
  AActor* Owner = Place(AActor::StaticClass(), "Owner", FVector(0, 0, 0));
  Owner->Skins.AddItem(nullptr);
  Owner->Skins.AddItem(B);
  EXPECT_EQ(M->GetSkin(Owner, 0), A);
  EXPECT_EQ(M->GetSkin(Owner, 1), B);
  EXPECT_EQ(M->GetSkin(nullptr, 1), A);
  UMaterial* Default = FBuiltInShaders::GetStaticMesh_DefaultMaterial();
  EXPECT_EQ(M->GetSkin(Owner, 2), Default) << "a record without a material";
  EXPECT_EQ(M->GetSkin(Owner, 5), Default);
  EXPECT_EQ(M->GetSkin(Owner, -1), Default);
}

// The index buffer's revision serves as the rebuild counter: it rises by one for each
// PostEditChange that rebuilds and stays put otherwise.
TEST_F(StaticMeshUpkeepTest, AnUnchangedEditDoesNotRebuildAndAChangedBoolDoesOnce) {
  UStaticMesh* M = Mesh(3, {ConstructObject<UTexture>(UTexture::StaticClass())});
  // Without this the first PostEditChange would rebuild because of the leftover tangents, as the
  // last step of the test shows, and hide the result for an unchanged edit.
  M->TangentStream.Vertices.Empty();  // no material needs tangents
  const INT Revision = M->IndexBuffer.GetRevision();
  M->PostEditChange();
  EXPECT_EQ(M->IndexBuffer.GetRevision(), Revision);
  M->Materials(0).EnableCollision = FStaticMeshMaterial::Set;
  M->PostEditChange();
  EXPECT_EQ(M->IndexBuffer.GetRevision(), Revision + 1);
  // The rebuild copies the new value into the old one. The next edit compares the two, finds them
  // equal and leaves the buffer alone.
  EXPECT_EQ(M->Materials(0).OldEnableCollision, FStaticMeshMaterial::Set);
  M->PostEditChange();
  EXPECT_EQ(M->IndexBuffer.GetRevision(), Revision + 1);
  // Tangents no material reads make the next edit rebuild.
  M->TangentStream.Vertices.AddItem(FVector(1, 0, 0));
  M->PostEditChange();
  EXPECT_EQ(M->IndexBuffer.GetRevision(), Revision + 2);
}

TEST_F(StaticMeshUpkeepTest, StripsThatTheBuilderDoesNotMakeLeaveEachSectionItsListIndices) {
  // Nothing allowed, strips only, and both: all three must end with the same list indices.
  for (DWORD Flags : {0u, UStaticMesh::bAllowTriStrip, UStaticMesh::bAllowTriStrip | UStaticMesh::bAllowTriList}) {
    UStaticMesh* M = Mesh(6);
    M->StaticMeshFlags = Flags;
    M->IndexBuffer.Indices.Empty();
    // The nine indices hold three triangles: 9 9 9 belongs to no section, 3 4 5 to the second and
    // 0 1 2 to the first. BuildStrips gathers them in section order, so the unowned triple
    // disappears, nine indices become six, and the sections start at 0 and 3.
    for (_WORD i : {9, 9, 9, 3, 4, 5, 0, 1, 2})
      M->IndexBuffer.Indices.AddItem(i);
    // Set through the array before the second section is appended, since appending may move the
    // storage.
    M->Sections(0).FirstIndex = 6;
    FStaticMeshSection* Second = ::new (M->Sections) FStaticMeshSection();
    Second->FirstIndex = 3;
    Second->NumTriangles = Second->NumPrimitives = 1;
    M->BuildStrips();
    ASSERT_EQ(M->IndexBuffer.Indices.Num(), 6);
    const _WORD Expected[] = {0, 1, 2, 3, 4, 5};
    for (INT i = 0; i < 6; i++)
      EXPECT_EQ(M->IndexBuffer.Indices(i), Expected[i]);
    EXPECT_EQ(M->Sections(0).FirstIndex, 0);
    EXPECT_EQ(M->Sections(1).FirstIndex, 3);
    EXPECT_EQ(M->Sections(1).IsStrip, 0);
    if (!Flags) {
      EXPECT_TRUE(M->StaticMeshFlags & UStaticMesh::bAllowTriList) << "a list is allowed when nothing was";
    }
  }
}

TEST_F(StaticMeshUpkeepTest, DecodedNormalsAreTheBytesOverSixtyFour) {
  UStaticMesh* M = Mesh(2);
  M->NormalStream_ORB.Vertices(1).X = -32;
  // The mark brackets the call so that whatever it takes from GMem is given back at Pop. N is
  // therefore read before the Pop and not after it.
  FMemMark Mark(GMem);
  const FLOAT* N = M->DecodeNormalStream();
  ASSERT_NE(N, nullptr);
  // Three floats a vertex: N[2] is the first vertex's Z, byte 64 over 64 = 1, and N[3] is the
  // second vertex's X, -32 over 64 = -0.5.
  EXPECT_EQ(N[2], 1.f);
  EXPECT_EQ(N[3], -0.5f);
  Mark.Pop();
  M->NormalStream_ORB.Vertices.Empty();
  EXPECT_EQ(M->DecodeNormalStream(), nullptr);
}

// ---- Fade groups ------------------------------------------------------------------

TEST_F(StaticMeshUpkeepTest, VerticesShareGrowOrStartSpheresAndTheGroupsAreBuiltOnce) {
  // Starts without vertices so that the positions below are the only ones grouped.
  UStaticMesh* M = Mesh(0);
  for (FVector P : {FVector(0, 0, 0), FVector(10, 0, 0), FVector(800, 0, 0), FVector(2000, 0, 0)})
    M->VertexStream.Vertices.AddItem(P);
  M->CreateBoundingSphereArray(0.f, 0.f);
  ASSERT_NE(M->BoundingSphereGroup, nullptr);
  const FBoundingSphereSubGroup& G = *M->BoundingSphereGroup;
  // 10 shares the first; 800 grows it to 800 (within 1000); 2000 is 1200
  // past its centre: a new sphere of 500.
  ASSERT_EQ(G.Spheres.Num(), 2);
  EXPECT_EQ(G.Spheres(0).W, 800.f);
  EXPECT_EQ(G.Spheres(1).W, 500.f);
  const _WORD Expected[] = {0, 0, 0, 1};
  for (INT v = 0; v < 4; v++)
    EXPECT_EQ(G.VertexToSphere(v), Expected[v]);
  // Other arguments on purpose: groups that already exist are kept whatever is passed, so a caller
  // cannot regroup a mesh by calling again.
  M->CreateBoundingSphereArray(1.f, 1.f);
  EXPECT_EQ(M->BoundingSphereGroup->Spheres.Num(), 2) << "not rebuilt";
}

// The point half a unit away starts a sphere of its own although it is so near, while the third
// point, equal to the first, joins sphere 0. Sharing here takes an identical position.
TEST_F(StaticMeshUpkeepTest, ASphereUnderOneUnitHoldsOnlyItsCentre) {
  UStaticMesh* M = Mesh(0);
  for (FVector P : {FVector(0, 0, 0), FVector(0.5f, 0, 0), FVector(0, 0, 0)})
    M->VertexStream.Vertices.AddItem(P);
  M->CreateBoundingSphereArray(0.9f, 0.1f);
  const FBoundingSphereSubGroup& G = *M->BoundingSphereGroup;
  ASSERT_EQ(G.Spheres.Num(), 2);
  EXPECT_EQ(G.VertexToSphere(2), 0);
  EXPECT_EQ(G.VertexToSphere(1), 1);
}

// Distances are given unsquared for reading; the loop squares Near and Far, because the curves
// take squared limits.
struct FCurveCase {
  FLOAT Distance, Near, Far;
  BYTE Normal, Inverse;
};

// Halfway in squared distance between 1000 and 3000 is (1,000,000 + 9,000,000) / 2 = 5,000,000,
// whose root is 2236.068. Both curves give 127.5 there and cut it to 127, so the two bytes need
// not add up to 255. With equal limits, 100 and 600 fall on either side of 500 and give the
// extremes, but all zeros gives 0 on both curves.
TEST_F(StaticMeshUpkeepTest, TheCurvesAreLinearInTheSquaredDistanceAndEqualDistancesSaturate) {
  const FCurveCase Cases[] = {
      {1000.f, 1000.f, 3000.f, 255, 0},   {3000.f, 1000.f, 3000.f, 0, 255},
      {2236.068f, 1000.f, 3000.f, 127, 127}, {5000.f, 1000.f, 3000.f, 0, 255},
      {0.f, 1000.f, 3000.f, 255, 0},      {100.f, 500.f, 500.f, 255, 0},
      {600.f, 500.f, 500.f, 0, 255},      {0.f, 0.f, 0.f, 0, 0},
  };
  for (const FCurveCase& C : Cases) {
    const FVector Centre(C.Distance, 0, 0), View(0, 0, 0);
    EXPECT_EQ(GetDistanceFadeAlpha(Centre, View, C.Near * C.Near, C.Far * C.Far), C.Normal) << C.Distance;
    EXPECT_EQ(GetInverseDistanceFadeAlpha(Centre, View, C.Near * C.Near, C.Far * C.Far), C.Inverse) << C.Distance;
  }
}

TEST_F(StaticMeshUpkeepTest, EachVertexTakesItsSpheresAlpha) {
  FBoundingSphereSubGroup G;
  G.Spheres.AddItem(FSphere(FVector(0, 0, 0), 10.f));
  G.Spheres.AddItem(FSphere(FVector(3000, 0, 0), 10.f));
  // The order 1, 0, 1 differs from the sphere order, so an alpha written by sphere index instead
  // of through the map would show up.
  for (_WORD s : {1, 0, 1})
    G.VertexToSphere.AddItem(s);
  FStaticMeshDistanceFadeStream Stream;
  G.UpdateFadeValues(&Stream, FVector(0, 0, 0), 1000.f * 1000.f, 3000.f * 3000.f, false);
  ASSERT_EQ(Stream.Vertices.Num(), 3);
  EXPECT_EQ(Stream.Vertices(0).Value, 0);
  EXPECT_EQ(Stream.Vertices(1).Value, 255);
  // The last argument picks the inverse curve. The same stream is passed again, and its old values
  // must be overwritten.
  G.UpdateFadeValues(&Stream, FVector(0, 0, 0), 1000.f * 1000.f, 3000.f * 3000.f, true);
  EXPECT_EQ(Stream.Vertices(0).Value, 255);
  EXPECT_EQ(Stream.Vertices(1).Value, 0);
}

// ---- Instance ---------------------------------------------------------------------

TEST_F(StaticMeshUpkeepTest, AnInstanceColourIsHeldRedFirstAndSavedAsItWasRead) {
  // Built by hand in the order Serialize reads: the colours, then the light records.
  std::vector<BYTE> File;
  {
    FTestMemoryWriter Writer(File);
    TArray<FColor> Colors;
    Colors.AddItem(FColor(10, 20, 30, 40));  // stored R, G, B, A: 10 20 30 40
    Writer << Colors;
    // An empty array still has to be written, as the instance reads a light array after the
    // colours.
    TArray<FStaticMeshLightInfo> None;
    Writer << None;
  }
  UStaticMeshInstance* Instance = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass());
  FTestMemoryReader Reader(File);
  Instance->Serialize(Reader);
  ASSERT_FALSE(Reader.GetError());
  FStaticMeshInstanceColorStream* Stream = Instance->GetVertexColors();
  ASSERT_NE(Stream, nullptr);
  ASSERT_EQ(Stream->Vertices.Num(), 1);
  // Looks at raw memory rather than the named components, because the order of the bytes is what
  // is being checked.
  const BYTE* Bytes = (const BYTE*)&Stream->Vertices(0);
  EXPECT_EQ(Bytes[0], 10);
  EXPECT_EQ(Bytes[1], 20);
  EXPECT_EQ(Bytes[2], 30);
  EXPECT_EQ(Bytes[3], 40);
  std::vector<BYTE> Saved;
  FTestMemoryWriter Writer(Saved);
  Instance->Serialize(Writer);
  // Comparing whole files also covers the array counts and the empty light list, not just the
  // colour.
  EXPECT_EQ(Saved, File);
}

class StaticMeshBakeTest : public StaticMeshUpkeepTest {
public:
  UStaticMesh* M = nullptr;
  UStaticMeshInstance* Instance = nullptr;
  FDynamicActor* Record = nullptr;
  AActor* Owner = nullptr;

  void SetUp() override {
    StaticMeshUpkeepTest::SetUp();
    M = Mesh(10);
    Instance = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass());
    FStaticMeshInstanceColorStream* Stream = new FStaticMeshInstanceColorStream;
    Stream->Vertices.AddZeroed(10);
    // A marker no bake produces, since baked alphas are 7. It tells a colour left alone from one
    // baked to black.
    Stream->Vertices(0) = FColor(9, 9, 9, 9);
    Instance->ColorStream = Stream;
    Owner = Place(AActor::StaticClass(), "Owner", FVector(0, 0, 0));
    Record = new FDynamicActor(Owner);
    // With the identity, mesh positions are world positions, so lights can be placed directly over
    // vertices.
    Record->LocalToWorld = FMatrix::Identity;
  }
  void TearDown() override {
    delete Record;
    StaticMeshUpkeepTest::TearDown();
  }
  // Bits holds one bit per vertex, lowest bit first, so ten vertices need two bytes: {0x00, 0x02}
  // is bit 1 of byte 1, vertex 8 + 1 = 9. The returned reference points into the array and lasts
  // only until the next light is added.
  FStaticMeshLightInfo& AddLight(AActor* L, std::vector<BYTE> Bits) {
    FStaticMeshLightInfo Info;
    Info.LightActor = L;
    for (BYTE B : Bits)
      Info.VisibilityBits.AddItem(B);
    Instance->LightInfos.AddItem(Info);
    return Instance->LightInfos.Last();
  }
  const FColor& Colour(INT v) { return Instance->GetVertexColors()->Vertices(v); }
};

TEST_F(StaticMeshBakeTest, OnlyTheVerticesABitNamesAreLitAndTheAlphasAreTheMeshs) {
  AddLight(Light(FVector(9, 0, 20), 100.f), {0x00, 0x02});  // vertex 9 only
  CalculateStaticMeshLighting(M, Instance, Record);
  EXPECT_EQ(Instance->LightInfos(0).Applied, 1);
  EXPECT_GT(Colour(9).R + Colour(9).G + Colour(9).B, 0);
  for (INT v = 0; v < 9; v++) {
    EXPECT_EQ(Colour(v).R + Colour(v).G + Colour(v).B, 0) << "vertex " << v;
    EXPECT_EQ(Colour(v).A, 7) << "vertex " << v;
  }
}

TEST_F(StaticMeshBakeTest, EmptyBitsLightNothingButEndApplied) {
  AddLight(Light(FVector(0, 0, 20), 100.f), {});
  CalculateStaticMeshLighting(M, Instance, Record);
  EXPECT_EQ(Instance->LightInfos(0).Applied, 1);
  // The marker 9 9 9 9 is gone: the colours are reset to black with the mesh's alpha even when no
  // vertex gets light.
  EXPECT_EQ(Colour(0), FColor(0, 0, 0, 7));
}

TEST_F(StaticMeshBakeTest, TwoLightsSaturateAndDynamicOrMissingLightsStayUnapplied) {
  AActor* First = Light(FVector(0, 0, 5), 300.f);
  AddLight(First, {0xFF, 0x03});
  CalculateStaticMeshLighting(M, Instance, Record);
  const FColor One = Colour(0);
  ASSERT_GT(std::max({One.R, One.G, One.B}), 127) << "bright enough that two overflow a byte";
  AActor* Second = Light(FVector(0, 0, 5), 300.f);
  AddLight(Second, {0xFF, 0x03});
  AActor* Moving = Light(FVector(0, 0, 5), 300.f);
  // Same place, brightness and bits as the two counted lights, so only the flag can keep it out.
  Moving->ActorFlags |= AActor::bDynamicLight;
  AddLight(Moving, {0xFF, 0x03});
  AddLight(nullptr, {0xFF, 0x03});
  CalculateStaticMeshLighting(M, Instance, Record);
  EXPECT_EQ(Instance->LightInfos(0).Applied, 1);
  EXPECT_EQ(Instance->LightInfos(1).Applied, 1);
  EXPECT_EQ(Instance->LightInfos(2).Applied, 0);
  EXPECT_EQ(Instance->LightInfos(3).Applied, 0);
  const FColor Two = Colour(0);
  // Each light adds its own whole-byte amount, so two equal lights give exactly twice one, capped
  // at 255. No extra unit from rounding is allowed for here, unlike in the scale test below.
  EXPECT_EQ(Two.R, std::min(255, 2 * One.R));
  EXPECT_EQ(Two.G, std::min(255, 2 * One.G));
  EXPECT_EQ(Two.B, std::min(255, 2 * One.B));
}

TEST_F(StaticMeshBakeTest, TheActorsLightingScaleScalesTheBakedLight) {
  EXPECT_EQ(Owner->LightingScale, 1.f) << "the actor's default";
  AddLight(Light(FVector(0, 0, 20), 100.f), {0x01});
  CalculateStaticMeshLighting(M, Instance, Record);
  const FColor One = Colour(0);
  ASSERT_GT(One.R + One.G + One.B, 0);
  ASSERT_LT(std::max({One.R, One.G, One.B}), 120) << "dim enough that twice stays within a byte";
  Owner->LightingScale = 2.f;
  // The light is already marked applied, yet it is baked again and from black: adding to the old
  // colours would give three times the first result.
  CalculateStaticMeshLighting(M, Instance, Record);
  // Each component is floored after scaling, so twice may gain one more.
  for (INT c = 0; c < 3; c++) {
    const INT Before = c == 0 ? One.R : c == 1 ? One.G : One.B;
    const INT After = c == 0 ? Colour(0).R : c == 1 ? Colour(0).G : Colour(0).B;
    // For example, 10.6 floors to 10, and doubled to 21.2 it floors to 21, which is 2 x 10 + 1.
    EXPECT_GE(After, 2 * Before) << "component " << c;
    EXPECT_LE(After, 2 * Before + 1) << "component " << c;
  }
  Owner->LightingScale = 0.f;
  CalculateStaticMeshLighting(M, Instance, Record);
  EXPECT_EQ(Colour(0), FColor(0, 0, 0, 7));
}

// The bake gives up before it resets anything, so the marker survives and the light is not marked.
// Compare empty bits, where the reset does happen.
TEST_F(StaticMeshBakeTest, AMeshWithoutByteNormalsLeavesTheColoursAlone) {
  AddLight(Light(FVector(0, 0, 20), 100.f), {0xFF, 0x03});
  M->NormalStream_ORB.Vertices.Empty();
  CalculateStaticMeshLighting(M, Instance, Record);
  EXPECT_EQ(Colour(0), FColor(9, 9, 9, 9));
  EXPECT_EQ(Instance->LightInfos(0).Applied, 0);
}

}  // namespace

namespace {

TEST_F(StaticMeshUpkeepTest, APrecacheLoadsEachStreamWithVerticesAndThenTheIndices) {
  UStaticMesh* M = Mesh(3);
  ::new (M->UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
  // The first UV set stays empty so that it must be skipped. This pointer is taken after both sets
  // are appended, so it stays valid.
  FStaticMeshUVStream_LUMEN* Drawn = ::new (M->UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
  Drawn->Vertices.AddZeroed(3);
  FRecordingRenderInterface RI;
  M->Precache(&RI);
  // Positions, byte normals, tangents, the one UV set with vertices, colours, indices.
  ASSERT_EQ(RI.Calls.size(), 6u);
  for (size_t i = 0; i < 5; i++)
    EXPECT_EQ(RI.Calls[i], RI.Calls[0]) << "a vertex stream";
  EXPECT_NE(RI.Calls[5], RI.Calls[0]) << "the index buffer";
  RI.Calls.clear();
  M->ColorStream.Vertices.Empty();
  M->TangentStream.Vertices.Empty();
  M->Precache(&RI);
  // Two emptied streams take two calls away: 6 - 2 = 4.
  EXPECT_EQ(RI.Calls.size(), 4u);
}

}  // namespace
