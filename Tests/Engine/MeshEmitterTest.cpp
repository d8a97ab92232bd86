// The mesh emitter: the mesh extent and collision extent, the bounds growth,
// lighting on lit and unlit viewports, the section-by-section draw and the
// per-particle transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Core/Foundation/Random.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/MeshEmitter.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

// Checks mesh emitters by filling one with hand-made particles, drawing it into a recorder in
// place of a real device and reading back the calls. SetUp places the emitter's actor and ties a
// viewport and the level to the scene node. A test then builds a mesh with Mesh, passes it to
// MakeMeshes and calls RenderParticles, UpdateParticles or ParticleTransform on the result. The
// recorder keeps the last ambient colour apart from the call list, since the lighting test
// compares it as a colour. TearDown releases the light data and the global streams the test itself
// made.
class FAmbientRecorder : public FRecordingRenderInterface {
public:
  // Starts at a colour that no test expects, so a draw that sets no ambient light at all shows up
  // as a mismatch.
  FColor Ambient = FColor(1, 1, 1, 1);
  void SetAmbientLight(FColor Color) override {
    Ambient = Color;
    FRecordingRenderInterface::SetAmbientLight(Color);
  }
  INT Count(const std::string& Prefix) const {
    // rfind with position 0 can match at the start alone, so this is a starts-with test. A prefix
    // that ends in a number also matches longer numbers: "SetTransform 0" would count
    // "SetTransform 01".
    return INT(std::count_if(Calls.begin(), Calls.end(),
                             [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; }));
  }
};

class MeshEmitterTest : public FEngineLevelTest {
public:
  AEmitter* Actor = nullptr;
  UViewport* Viewport = nullptr;
  FLevelSceneNode Node;
  FAmbientRecorder RI;
  bool bMadeStreams = false;
  AActor* LightActor = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // Both random seeds are set to the same value for each test, so a test's result doesn't depend
    // on those that ran before it.
    appRandInit(1);
    uOtherRandSeed = 1;
    // The streams are global and may exist already. bMadeStreams records that this test allocated
    // them, so TearDown leaves alone the ones it didn't make.
    if (!GStridelessDiffuseStream) {
      AllocStreamGlobals();
      bMadeStreams = true;
    }
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
    Viewport = MakePlayerViewport();
    Node.Viewport = Viewport;
    Node.Level = Level;
  }
  void TearDown() override {
    // The pointer is cleared after the delete and before the base TearDown, so nothing that runs
    // there can find freed render data through the actor.
    if (LightActor) {
      delete LightActor->LightRenderData;
      LightActor->LightRenderData = nullptr;
    }
    if (bMadeStreams)
      FreeStreamGlobals();
    FEngineLevelTest::TearDown();
  }

  // A mesh of the box (-10, -20, 0)-(30, 20, 50): three vertices, and per
  // section one list triangle with a texture (a null material for the
  // sections from Drawable on a final blend without a material: neither a
  // shader nor a texture).
  UStaticMesh* Mesh(INT Sections, INT Drawable) {
    UStaticMesh* M = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
    M->BoundingBox = FBox(FVector(-10.f, -20.f, 0.f), FVector(30.f, 20.f, 50.f));
    for (INT v = 0; v < 3; v++) {
      M->VertexStream.Vertices.AddItem(FVector((FLOAT)v, 0.f, 0.f));
      M->NormalStream_ORB.Vertices.AddItem(FStaticMeshNormal_ORB(FVector(0.f, 0.f, 1.f)));
      M->ColorStream.Vertices.AddItem(FColor(1, 2, 3, 7));
    }
    for (INT s = 0; s < Sections; s++) {
      FStaticMeshSection* S = ::new (M->Sections) FStaticMeshSection();
      // Sections share first index 0 although each appends three indices of its own. The triples
      // are all 0, 1, 2, so the triangle is the same, and the draw test can match a single draw
      // call text for every section.
      S->FirstIndex = 0;
      S->NumTriangles = S->NumPrimitives = 1;
      S->MinVertexIndex = 0;
      S->MaxVertexIndex = 2;
      for (INT c = 0; c < 3; c++)
        M->IndexBuffer.Indices.AddItem(_WORD(c));
      FStaticMeshMaterial Record;
      // The casts give both branches one type, which the conditional operator needs. Sections
      // below Drawable get a texture, the rest a final blend with no material behind it.
      Record.Material = s < Drawable ? (UMaterial*)ConstructObject<UTexture>(UTexture::StaticClass())
                                     : (UMaterial*)ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
      M->Materials.AddItem(Record);
    }
    M->bUpdateStreams = 0;
    return M;
  }

  UMeshEmitter* MakeMeshes(UStaticMesh* M, INT Live) {
    // Live must not exceed 8, the number of particles made here. Live particles fill slots 0 to
    // Live - 1 and stand 10 units apart on X.
    UMeshEmitter* E = (UMeshEmitter*)Make(UMeshEmitter::StaticClass());
    E->MaxParticles = 8;
    // The mesh has to be in place before Initialize: the extent test reads MeshExtent straight
    // after this method, with no PostEditChange between.
    E->StaticMesh = M;
    E->ExtentMultiplier = FVector(1.f, 1.f, 1.f);
    E->LifetimeRange = FRange(5.f, 5.f);
    // -1 stands for no other emitter, so locations, velocities and spawning don't draw on one.
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    E->Initialize(8);
    E->Owner = Actor;
    for (INT i = 0; i < Live; i++) {
      FParticle& P = E->Particles(i);
      P.Flags = PTCL_Alive;
      P.Size = FVector(1.f, 1.f, 1.f);
      P.Color = FColor(200, 100, 50, 255);
      P.Location = FVector(10.f * (FLOAT)i, 0.f, 0.f);
    }
    E->ActiveParticles = Live;
    E->BoundingBox = FBox(FVector(-1.f, -1.f, -1.f), FVector(1.f, 1.f, 1.f));
    return E;
  }
};

TEST_F(MeshEmitterTest, TheMeshBoxGivesTheExtentAndTheCollisionExtent) {
  UMeshEmitter* E = MakeMeshes(Mesh(1, 1), 0);
  // Half the box's size on each axis: (30 + 10) / 2 = 20, (20 + 20) / 2 = 20 and 50 / 2 = 25.
  // Below, a Z multiplier of 0.5 turns 25 into 12.5.
  EXPECT_EQ(E->MeshExtent, FVector(20.f, 20.f, 25.f));
  E->ExtentMultiplier = FVector(1.f, 1.f, 0.5f);
  E->PostEditChange();
  EXPECT_EQ(E->ActiveExtentMultiplier, FVector(20.f, 20.f, 12.5f));
  // Without a mesh the extent stays; the collision extent follows it.
  E->StaticMesh = nullptr;
  E->ExtentMultiplier = FVector(2.f, 2.f, 2.f);
  E->PostEditChange();
  EXPECT_EQ(E->MeshExtent, FVector(20.f, 20.f, 25.f));
  EXPECT_EQ(E->ActiveExtentMultiplier, FVector(40.f, 40.f, 50.f));
}

TEST_F(MeshEmitterTest, TheBoundsGrowByTheLargestMeshAParticleCanBe) {
  struct FCase {
    UBOOL bUniform;
    FLOAT Growth;
  };
  // The growth is the box's height of 50 times the largest start size. With free axes that is the
  // 5 of the Y range, 50 * 5 = 250. With uniform size the X range alone counts, so 50 * 3 = 150.
  for (const FCase& C : {FCase{0, 250.f}, FCase{1, 150.f}}) {
    SCOPED_TRACE(C.bUniform);
    UMeshEmitter* E = MakeMeshes(Mesh(1, 1), 1);
    E->StartSizeRange = FRangeVector(FRange(1.f, 3.f), FRange(2.f, 5.f), FRange(0.f, 0.f));
    E->MaxSizeScale = 1.f;
    if (C.bUniform)
      E->EmitterFlags2 |= UParticleEmitter::bUniformSize;
    E->Particles(0).Flags |= PTCL_JustSpawned;
    E->UpdateParticles(0.01f);
    ASSERT_TRUE(E->BoundingBox.IsValid);
    // Read after the update, so that any movement in the step drops out of the differences. One
    // upper and one lower side on different axes show that the growth is the same both ways.
    const FVector& L = E->Particles(0).Location;
    EXPECT_NEAR(E->BoundingBox.Max.X - L.X, C.Growth, 1e-3f);
    EXPECT_NEAR(L.Z - E->BoundingBox.Min.Z, C.Growth, 1e-3f);
  }
}

TEST_F(MeshEmitterTest, ThreeParticlesAndTwoDrawableSectionsDrawSixTimes) {
  UMeshEmitter* E = MakeMeshes(Mesh(3, 2), 3);
  // Slots 0, 2 and 3 are alive and slot 1 is a gap. ActiveParticles is 4 because it has to cover
  // the highest live slot; three particles in two drawable sections make six draws.
  E->Particles(1).Flags = 0;
  E->Particles(3).Flags = PTCL_Alive;
  E->Particles(3).Size = FVector(1.f, 1.f, 1.f);
  E->ActiveParticles = 4;
  EXPECT_EQ(E->RenderParticles(nullptr, &Node, nullptr, &RI), 6);
  EXPECT_EQ(RI.Count("SetMaterial 1"), 2);
  // The recorder writes the state in decimal, hence to_string: 0x751 is looked up as 1873 and
  // 0x1A0 as 416. The first is committed once per drawable section, the second once per particle
  // drawn.
  EXPECT_EQ(RI.Count("CommitState " + std::to_string(0x751)), 2);
  EXPECT_EQ(RI.Count("SetTransform 0"), 6);
  EXPECT_EQ(RI.Count("SetGlobalColor"), 6);
  EXPECT_EQ(RI.Count("CommitState " + std::to_string(0x1A0)), 6);
  EXPECT_EQ(RI.Count("SetDisplayList"), 6);
  EXPECT_EQ(RI.Count("DrawIndexedPrimitive 0 1 0"), 6);
  // Sections in order, each with every particle: material, commit, then per
  // particle transform .. draw.
  std::vector<std::string> Order;
  // Four letters are enough to tell the two kinds apart, and cutting there drops the arguments,
  // which would make the expected list longer without saying more about the order.
  for (const std::string& C : RI.Calls)
    if (C.rfind("SetMaterial", 0) == 0 || C.rfind("DrawIndexed", 0) == 0)
      Order.push_back(C.substr(0, 4));
  const std::vector<std::string> Expected = {"SetM", "Draw", "Draw", "Draw", "SetM", "Draw", "Draw", "Draw"};
  EXPECT_EQ(Order, Expected);
}

TEST_F(MeshEmitterTest, WithoutAMeshOrVerticesOrParticlesNothingIsDrawn) {
  // The three conditions fail one at a time: no mesh, then a mesh but no particles, then particles
  // but no vertices. The empty call list at the end shows that not even a state was set on the way
  // out.
  UMeshEmitter* E = MakeMeshes(nullptr, 2);
  EXPECT_EQ(E->RenderParticles(nullptr, &Node, nullptr, &RI), 0);
  E->StaticMesh = Mesh(1, 1);
  E->ActiveParticles = 0;
  EXPECT_EQ(E->RenderParticles(nullptr, &Node, nullptr, &RI), 0);
  E->ActiveParticles = 2;
  E->StaticMesh->VertexStream.Vertices.Empty();
  EXPECT_EQ(E->RenderParticles(nullptr, &Node, nullptr, &RI), 0);
  EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(MeshEmitterTest, LitOnAnUnlitViewportDrawsWithZeroAmbientAndNoLights) {
  UMeshEmitter* E = MakeMeshes(Mesh(1, 1), 1);
  E->MeshFlags |= UMeshEmitter::bUseLighting;
  // Kept in the member so that TearDown frees its render data. The lamp stands 20 units above the
  // emitter with a radius of 100, so the emitter is well within its reach.
  LightActor = Place(AActor::StaticClass(), "Lamp", FVector(0.f, 0.f, 20.f));
  LightActor->LightType = 1;
  LightActor->LightBrightness = 100.f;
  LightActor->LightRadius = 100.f;
  TList<FDynamicLight*> Lights(LightActor->GetLightRenderData(), nullptr);
  FDynamicActor* Record = Actor->GetActorRenderData();
  // Drawn lit, the colour arrives halved with the fraction dropped and the alpha untouched: 200,
  // 100, 51 become 100, 50, 25, and 77 stays. The odd 51 is there to show the rounding.
  Record->AmbientColor = FColor(200, 100, 51, 77);
  // Set by hand beforehand, so the test can see that the unlit draw leaves the flag and the lit
  // draw clears it.
  Actor->ActorFlags2 |= AActor::bUnlit;
  Viewport->PlayerActor->ViewMode = 1;  // unlit
  ASSERT_FALSE(Viewport->IsLit());
  EXPECT_EQ(E->RenderParticles(Record, &Node, &Lights, &RI), 1);
  EXPECT_EQ(RI.Ambient, FColor(0, 0, 0, 0));
  EXPECT_EQ(g_NumLights, 0);
  EXPECT_TRUE(Actor->ActorFlags2 & AActor::bUnlit);
  Viewport->PlayerActor->ViewMode = 5;  // lit
  ASSERT_TRUE(Viewport->IsLit());
  EXPECT_EQ(E->RenderParticles(Record, &Node, &Lights, &RI), 1);
  EXPECT_EQ(RI.Ambient, FColor(100, 50, 25, 77));
  EXPECT_EQ(g_NumLights, 1);
  EXPECT_FALSE(Actor->ActorFlags2 & AActor::bUnlit) << "cleared when drawn lit";
  // Without bUseLighting the meshes are unlit on any viewport.
  E->MeshFlags = 0;
  E->RenderParticles(Record, &Node, &Lights, &RI);
  EXPECT_EQ(RI.Ambient, FColor(0, 0, 0, 0));
  EXPECT_EQ(g_NumLights, 0);
}

TEST_F(MeshEmitterTest, ASpinOfAQuarterTurnASecondOnXTurnsTheYaw) {
  UMeshEmitter* E = MakeMeshes(Mesh(1, 1), 1);
  E->EmitterFlags |= UParticleEmitter::bSpinParticles;
  FParticle& P = E->Particles(0);
  P.Location = FVector(0.f, 0.f, 0.f);
  // The angle is rate times time. A full turn is 65536 units, so 16384 a second for one second is
  // a quarter turn. X of the rate turns yaw, Y pitch and Z roll, and each case picks a point that
  // its turn moves.
  P.Time = 1.f;
  struct FCase {
    FVector Rate;
    FVector Point, Expected;
  };
  const FCase Cases[] = {
      {FVector(16384.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f)},  // yaw
      {FVector(0.f, 16384.f, 0.f), FVector(1.f, 0.f, 0.f), FVector(0.f, 0.f, 1.f)},  // pitch
      {FVector(0.f, 0.f, 16384.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f)},  // roll
  };
  for (const FCase& C : Cases) {
    P.SpinRate = C.Rate;
    const FVector Out = E->ParticleTransform(P).TransformFVector(C.Point);
    EXPECT_NEAR(Out.X, C.Expected.X, 1e-4f);
    EXPECT_NEAR(Out.Y, C.Expected.Y, 1e-4f);
    EXPECT_NEAR(Abs(Out.Z), C.Expected.Z, 1e-4f);  // up or down by the matrix's sense
  }
  // Size, then the pivot, then the location.
  E->EmitterFlags &= ~UParticleEmitter::bSpinParticles;
  Actor->PivotOffset = FVector(1.f, 0.f, 0.f);
  P.Size = FVector(2.f, 2.f, 2.f);
  P.Location = FVector(100.f, 0.f, 0.f);
  // Spin is off here, so the rate left from the last case has no effect. The pivot comes off
  // before the size is applied: (3 - 1) * 2 + 100 = 104. Scaling first would give 3 * 2 - 1 + 100
  // = 105.
  EXPECT_EQ(E->ParticleTransform(P).TransformFVector(FVector(3.f, 0.f, 0.f)), FVector(104.f, 0.f, 0.f));
}

}  // namespace
