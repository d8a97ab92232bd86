// The particle kinds drawn through the GX render device into the software back
// end, checked by image hash: for each kind a small fixed scene (an emitter
// actor 300 units ahead of a camera at the origin looking along +X, its
// particles spawned and moved from a fixed seed) drawn over black. Sparks,
// the trail and the beam draw the white texture tinted by their colour; the
// mesh particles are copies of the sample disc's crate (DiscWorld.Crate), lit
// by a white ambient light on a lit viewport, each showing its checked top and
// its brick sides (the sides draw through the final blend over the static mesh
// default material, whatever the blend wrapped before).
#include <gtest/gtest.h>

#include <string>

#include "Core/Foundation/Random.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/BeamEmitter.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/MeshEmitter.h"
#include "Engine/World/SparkEmitter.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TrailEmitter.h"
#include "Tests/GXRender/GXDiscFrameFixture.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tools/ScriptPackages/TexturePackage.h"
#include "Tools/ScriptPackages/WorldPackage.h"

namespace {

// The image hash of each kind's scene.
constexpr struct {
  const char* Kind;
  uint64_t Hash;
} kKindImageHashes[] = {
    {"SparkEmitter", 0x5e107c2be54ccbe3ull},
    {"TrailEmitter", 0xe727a30c5beb325aull},
    {"BeamEmitter", 0xe7d4d9c662ca532eull},
    {"MeshEmitter", 0xc115a22eaccf7a04ull},
};

class GXParticleKindsImageTest : public GXDiscFrameTest {
protected:
  void AddToDisc() override {
    FString Error;
    ASSERT_TRUE(WriteTexturePackage("../System/t_disctest.u", &Error)) << *Error;
    ASSERT_TRUE(WriteWorldPackage("../System/DiscWorld.u", &Error)) << *Error;
  }

  // An emitter of Class owned by a new emitter actor at (300, 0, 0), opaque,
  // depth-tested, white tinted by Colour; its pool not yet made.
  template <class T>
  T* MakeEmitter(const FVector& Colour, INT Max) {
    ULevel* Level = ConstructObject<ULevel>(ULevel::StaticClass(), UObject::GetTransientPackage());
    Actor = ConstructObject<AEmitter>(AEmitter::StaticClass(), UObject::GetTransientPackage());
    Actor->XLevel = Level;
    Actor->Location = FVector(300.f, 0.f, 0.f);
    T* E = ConstructObject<T>(T::StaticClass(), Actor);
    Actor->Emitters.AddItem(E);
    E->Texture = MakeTplTexture(UObject::GetTransientPackage(), FName("White"), 0, 8, 8, GX_TF_RGBA8,
                                FColor(255, 255, 255, 255));
    E->DrawStyle = 0;
    E->EmitterFlags = UParticleEmitter::bZTest | UParticleEmitter::bZWrite;
    E->ColorMultiplierRange =
        FRangeVector(FRange(Colour.X, Colour.X), FRange(Colour.Y, Colour.Y), FRange(Colour.Z, Colour.Z));
    E->Opacity = 1.f;
    E->MaxParticles = Max;
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    return E;
  }

  // Makes the pool, spawns and moves the particles for Steps 30ths of a
  // second from seed 7, draws them and gives the frame's image hash.
  uint64_t Draw(UParticleEmitter* E, INT Steps, INT& Drawn, FDynamicActor* DynActor = nullptr) {
    E->Initialize(E->MaxParticles);
    E->Owner = Actor;
    appRandInit(7);
    uOtherRandSeed = 7;
    for (INT i = 0; i < Steps; i++)
      E->UpdateParticles(1.f / 30.f);
    ClearEfb(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    FRenderInterface* RI = Device->Lock(Viewport, nullptr, nullptr);
    EXPECT_NE(RI, nullptr);
    if (!RI)
      return 0;
    // World X ahead, Y right, Z up; a 90-degree view.
    RI->SetTransform(TT_WorldToCamera, ViewModeAxes(0, 1.f, 1.f, FVector(0.f, 0.f, 0.f)));
    RI->SetTransform(TT_CameraToScreen, FPerspectiveMatrix(0.785398163f, 1.f, 640.f, 480.f, 1.f, 10000.f));
    FLevelSceneNode Node;
    Node.Viewport = Viewport;
    Node.ViewOrigin = FVector(0.f, 0.f, 0.f);
    Drawn = E->RenderParticles(DynActor, &Node, nullptr, RI);
    Device->Unlock(RI);
    return HashRegion(0, 0, 640, 480);
  }

  // Pixels of the frame within Tolerance of the colour (R, G, B).
  INT PixelsNear(BYTE R, BYTE G, BYTE B, INT Tolerance) {
    INT Count = 0;
    for (uint32_t y = 0; y < 480; y++)
      for (uint32_t x = 0; x < 640; x++) {
        const GXColor C = EfbPixel(x, y);
        Count += Abs(C.r - R) <= Tolerance && Abs(C.g - G) <= Tolerance && Abs(C.b - B) <= Tolerance;
      }
    return Count;
  }

  // The frame's hash against Kind's in the table; a differing frame is
  // written out to be looked at.
  void ExpectImage(const char* Kind, uint64_t Hash) {
    for (const auto& Entry : kKindImageHashes)
      if (std::string(Entry.Kind) == Kind) {
        EXPECT_EQ(Hash, Entry.Hash) << Kind << std::hex << ": image hash 0x" << Hash << " "
                                    << (Hash == Entry.Hash ? std::string() : DumpRegion(Kind, 0, 0, 640, 480));
        return;
      }
    ADD_FAILURE() << Kind << " has no image hash in the table";
  }

  AEmitter* Actor = nullptr;
};

TEST_F(GXParticleKindsImageTest, SparksDrawYellowLinesWithTheirImageHash) {
  USparkEmitter* E = MakeEmitter<USparkEmitter>(FVector(1.f, 1.f, 0.2f), 20);
  E->EmitterFlags2 = UParticleEmitter::bAutomaticInitialSpawning;
  E->LifetimeRange = FRange(1.f, 1.f);
  E->StartVelocityRange = FRangeVector(FRange(-20.f, 20.f), FRange(-150.f, 150.f), FRange(50.f, 150.f));
  E->Acceleration = FVector(0.f, 0.f, -300.f);
  E->LineSegmentsRange = FRange(4.f, 4.f);
  E->TimeBetweenSegmentsRange = FRange(0.04f, 0.04f);
  INT Drawn = 0;
  const uint64_t Hash = Draw(E, 15, Drawn);
  EXPECT_EQ(Drawn, E->CountLiveParticles());
  EXPECT_GT(Drawn, 5);
  EXPECT_GT(PixelsNear(255, 255, 51, 8), 100) << "yellow lines";
  ExpectImage("SparkEmitter", Hash);
}

TEST_F(GXParticleKindsImageTest, ATrailCirclingDrawsACyanSheetWithItsImageHash) {
  UTrailEmitter* E = MakeEmitter<UTrailEmitter>(FVector(0.2f, 1.f, 1.f), 1);
  E->InitialParticlesPerSecond = 1000.f;
  E->LifetimeRange = FRange(100.f, 100.f);
  E->StartLocationRange = FRangeVector(FRange(0.f, 0.f), FRange(80.f, 80.f), FRange(0.f, 0.f));
  E->StartSizeRange = FRangeVector(FRange(10.f, 10.f), FRange(10.f, 10.f), FRange(10.f, 10.f));
  E->EmitterFlags |= UParticleEmitter::bUseRevolution;
  // Turning about X: the circle faces the camera.
  E->RevolutionsPerSecondRange = FRangeVector(FRange(0.5f, 0.5f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  E->MaxPointsPerTrail = 20;
  E->DistanceThreshold = 8.f;
  E->TrailFlags = UTrailEmitter::bCrossedSheets;
  INT Drawn = 0;
  const uint64_t Hash = Draw(E, 20, Drawn);
  EXPECT_EQ(Drawn, 1);
  EXPECT_GT(PixelsNear(51, 255, 255, 8), 500) << "a cyan sheet";
  ExpectImage("TrailEmitter", Hash);
}

TEST_F(GXParticleKindsImageTest, ABeamToAFixedEndDrawsMagentaPlanesWithItsImageHash) {
  UBeamEmitter* E = MakeEmitter<UBeamEmitter>(FVector(1.f, 0.2f, 1.f), 1);
  E->InitialParticlesPerSecond = 1000.f;
  E->LifetimeRange = FRange(100.f, 100.f);
  E->StartSizeRange = FRangeVector(FRange(8.f, 8.f), FRange(8.f, 8.f), FRange(8.f, 8.f));
  E->DetermineEndPointBy = 5;  // an absolute end point
  FParticleBeamEndPoint End;
  End.ActorTag = NAME_None;
  End.OffsetRange = FRangeVector(FRange(300.f, 300.f), FRange(150.f, 150.f), FRange(80.f, 80.f));
  End.Weight = 1.f;
  E->BeamEndPoints.AddItem(End);
  E->LowFrequencyPoints = 3;
  E->HighFrequencyPoints = 10;
  E->LowFrequencyNoiseRange = FRangeVector(FRange(-5.f, 5.f), FRange(-10.f, 10.f), FRange(-10.f, 10.f));
  E->HighFrequencyNoiseRange = FRangeVector(FRange(-2.f, 2.f), FRange(-4.f, 4.f), FRange(-4.f, 4.f));
  E->BeamTextureUScale = E->BeamTextureVScale = 1.f;
  E->RowOfPlanes = 2;
  E->BranchEmitter = -1;
  INT Drawn = 0;
  const uint64_t Hash = Draw(E, 2, Drawn);
  EXPECT_EQ(Drawn, 1);
  EXPECT_GT(PixelsNear(255, 51, 255, 8), 300) << "magenta planes";
  ExpectImage("BeamEmitter", Hash);
}

TEST_F(GXParticleKindsImageTest, CrateParticlesDrawTheCratesSectionsWithTheirImageHash) {
  UStaticMesh* Crate = LoadObject<UStaticMesh>(nullptr, "DiscWorld.Crate", nullptr, LOAD_None, nullptr);
  ASSERT_NE(Crate, nullptr);
  UMeshEmitter* E = MakeEmitter<UMeshEmitter>(FVector(1.f, 1.f, 1.f), 4);
  E->StaticMesh = Crate;
  E->EmitterFlags2 = UParticleEmitter::bAutomaticInitialSpawning | UParticleEmitter::bUniformSize;
  E->EmitterFlags |= UParticleEmitter::bSpinParticles;
  E->LifetimeRange = FRange(1.f, 1.f);
  E->StartLocationRange = FRangeVector(FRange(0.f, 0.f), FRange(-120.f, 120.f), FRange(-60.f, 60.f));
  E->StartSizeRange = FRangeVector(FRange(0.8f, 1.2f), FRange(0.8f, 1.2f), FRange(0.8f, 1.2f));
  E->SpinsPerSecondRange = FRangeVector(FRange(0.2f, 0.5f), FRange(0.2f, 0.5f), FRange(0.f, 0.f));
  E->StartSpinRange = FRangeVector(FRange(0.f, 1.f), FRange(0.f, 1.f), FRange(0.f, 1.f));
  E->MeshFlags |= UMeshEmitter::bUseLighting;
  APlayerController* Player =
      ConstructObject<APlayerController>(APlayerController::StaticClass(), UObject::GetTransientPackage());
  Player->ViewMode = 5;  // lit
  Viewport->PlayerActor = Player;
  FDynamicActor Dyn(Actor);
  Dyn.AmbientColor = FColor(255, 255, 255, 255);
  INT Drawn = 0;
  const uint64_t Hash = Draw(E, 15, Drawn, &Dyn);
  Viewport->PlayerActor = nullptr;
  INT Live = 0;
  for (INT i = 0; i < E->ActiveParticles; i++)
    Live += (E->Particles(i).Flags & PTCL_Alive) != 0;
  EXPECT_GT(Live, 1);
  EXPECT_EQ(Drawn, 2 * Live) << "two sections a crate";
  INT Lit = 0;
  for (uint32_t y = 0; y < 480; y += 2)
    for (uint32_t x = 0; x < 640; x += 2) {
      const GXColor C = EfbPixel(x, y);
      Lit += C.r > 40 || C.g > 40 || C.b > 40;
    }
  EXPECT_GT(Lit, 200) << "lit crates";
  ExpectImage("MeshEmitter", Hash);
}

}  // namespace
