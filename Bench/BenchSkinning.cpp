// The skinning palette of a 128-bone character (ComputeSkinningBones) beside
// a plain loop writing the same rows from the same frames into an array.
#include "Bench/BenchPairs.h"

#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Animation/SkeletalRender.h"

namespace {

// A bone takes three rows in the peer's table, so this count also fixes the 384 rows of PeerTable.
constexpr INT BONES = 128;

struct FSkinningSet {
  USkeletalMesh* Mesh = nullptr;
  USkeletalMeshInstance* Instance = nullptr;
};

// A mesh whose reference frames are turned and moved bone by bone, posed a
// little away from them.
FSkinningSet& Set() {
  // The set is built on the first call and the pointer is kept for the life of the process, so
  // both sides time the same frames and neither pays for the setup.
  static FSkinningSet* S = [] {
    GMath.InitSinCosTable();
    RegisterEngineClasses();
    FSkinningSet* New = new FSkinningSet;
    New->Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass(),
                                                               UObject::GetTransientPackage(), NAME_None, 0, nullptr,
                                                               GError, nullptr);
    New->Instance = (USkeletalMeshInstance*)UObject::StaticConstructObject(
        USkeletalMeshInstance::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError, nullptr);
    New->Mesh->AddToRoot();
    New->Instance->AddToRoot();
    // The three arrays are sized before anything indexes them. The skeleton entries stay zeroed;
    // only the two frame arrays are filled below.
    New->Mesh->RefSkeleton.AddZeroed(BONES);
    New->Mesh->RefBasesInverse.AddZeroed(BONES);
    New->Instance->SpaceBases.AddZeroed(BONES);
    for (INT i = 0; i < BONES; i++) {
      // Each bone gets a frame of its own: bone 2 has origin (2, 4, -3) and is turned by (600,
      // 1000, 200), where 65536 units make a full turn.
      const FCoords Ref = FCoords(FVector((FLOAT)i, 2.f * i, -3.f), FVector(1, 0, 0), FVector(0, 1, 0),
                                  FVector(0, 0, 1)) / FRotator(i * 300, i * 500, i * 100);
      New->Mesh->RefBasesInverse(i) = Ref.PivotInverse();
      // The pose differs from the reference by 200 units of yaw, about 1.1 degrees, so pose times
      // inverse does not collapse to the identity.
      New->Instance->SpaceBases(i) = Ref / FRotator(0, 200, 0);
    }
    // An untimed trial call: any result other than 128 ends the run, so a refused palette is never
    // timed as a fast one.
    if (ComputeSkinningBones(New->Mesh, New->Instance, nullptr) != BONES) {
      fprintf(stderr, "BenchSkinning: the palette was refused\n");
      exit(1);
    }
    return New;
  }();
  return *S;
}

void Ours(benchmark::State& State) {
  FSkinningSet& S = Set();
  for (auto _ : State) {
    benchmark::DoNotOptimize(ComputeSkinningBones(S.Mesh, S.Instance, nullptr));
    // Makes the compiler treat memory as read here, so the palette writes of each iteration have
    // to be completed.
    benchmark::ClobberMemory();
  }
}

struct FRow {
  float X, Y, Z, W;
};
// Bone i owns rows 3i to 3i + 2, so the last bone fills rows 381 to 383.
FRow PeerTable[BONES * 3];

void Peer(benchmark::State& State) {
  FSkinningSet& S = Set();
  // These pointers stay valid because the arrays do not grow once the set is built.
  const FCoords* Pose = &S.Instance->SpaceBases(0);
  const FCoords* Inverse = &S.Mesh->RefBasesInverse(0);
  for (auto _ : State) {
    // The frames may change between iterations, as a pose does between draws.
    benchmark::DoNotOptimize(Pose);
    benchmark::DoNotOptimize(Inverse);
    benchmark::ClobberMemory();
    for (int i = 0; i < BONES; i++) {
      const FCoords& P = Pose[i];
      const FCoords& R = Inverse[i];
      const FVector* Axes[3] = {&P.XAxis, &P.YAxis, &P.ZAxis};
      const float Origin[3] = {P.Origin.X, P.Origin.Y, P.Origin.Z};
      for (int r = 0; r < 3; r++) {
        const FVector& A = *Axes[r];
        FRow& Row = PeerTable[i * 3 + r];
        // The row joins two steps, R first and then axis r of P, so its dot product with a point
        // gives component r of the result.
        Row.X = R.XAxis.X * A.X + R.YAxis.X * A.Y + R.ZAxis.X * A.Z;
        Row.Y = R.XAxis.Y * A.X + R.YAxis.Y * A.Y + R.ZAxis.Y * A.Z;
        Row.Z = R.XAxis.Z * A.X + R.YAxis.Z * A.Y + R.ZAxis.Z * A.Z;
        // The offset is R's origin carried through the pose axis, plus the pose origin. With
        // unturned frames, R.Origin.X = -2 and P.Origin.X = 5, row 0 is (1, 0, 0, 3).
        Row.W = Origin[r] + A.X * R.Origin.X + A.Y * R.Origin.Y + A.Z * R.Origin.Z;
      }
    }
    benchmark::DoNotOptimize(PeerTable);
    benchmark::ClobberMemory();
  }
}

}  // namespace

void RegisterSkinningBenchmarks() {
  AddBenchPair("Skinning palette (128 bones)", "plain loop writing the rows", BONES, Ours, Peer, 1.2);
}
