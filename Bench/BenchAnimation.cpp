// The skeletal instance's pose evaluation: GetFrame of a 60-bone character
// playing three channels (a looping base, an upper-body channel from bone 20
// at half weight and a global channel at 0.3), beside a plain loop that samples
// the same tracks, blends them and composes the bone frames into arrays.
#include "Bench/BenchPairs.h"

#include <cmath>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace AnimationBench {

constexpr INT BONES = 60;
// Also the length of the loop in key times: keys sit at 0 to 29, and the stretch from 29 to 30
// blends the last key back into the first.
constexpr INT FRAMES = 30;
constexpr INT CHANNELS = 3;
constexpr INT UPPER_BODY = 20;  // channel 1's first bone
const char* const SEQUENCES[CHANNELS] = {"Walk", "Aim", "Breathe"};
// Entry 0 is never read: the base channel is copied outright by the peer and gets no
// SetBlendParams call in Character.
const FLOAT ALPHAS[CHANNELS] = {1.f, 0.5f, 0.3f};

// Builds the quaternion from the half angle, so it has unit length for axes 0 to 2; an angle of
// zero gives (0, 0, 0, 1).
FQuat Turn(FLOAT Angle, INT Axis) {
  const FLOAT S = std::sin(Angle * 0.5f), C = std::cos(Angle * 0.5f);
  return FQuat(Axis == 0 ? S : 0.f, Axis == 1 ? S : 0.f, Axis == 2 ? S : 0.f, C);
}

// Sequence s: a key a frame for every bone, each bone swinging about an axis
// of its own and bobbing along its length.
void AddSwingSequence(UMeshAnimation* Set, INT s) {
  // The peer looks chunks up by channel number, so they must be appended in channel order,
  // starting at index 0.
  MotionChunk& C = *::new (Set->MotionChunks) MotionChunk();
  C.TrackTime = (FLOAT)FRAMES;
  for (INT b = 0; b < BONES; b++) {
    AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
    for (INT k = 0; k < FRAMES; k++) {
      const FLOAT Phase = 6.2831853f * (FLOAT)k / FRAMES;
      // For bone 21 of sequence 1 the axis is 22 % 3 = 1 (Y) and the swing runs 3.1 radians ahead
      // of Phase.
      T.RotKeys.AddItem(Turn(0.3f * std::sin(Phase + 0.1f * b + s), (b + s) % 3));
      // The root stays at the origin; other bones move between 9 and 11 units from their parent.
      T.PosKeys.AddItem(FVector(0.f, 0.f, b ? 10.f + std::sin(Phase) : 0.f));
      T.KeyTimes.AddItem((FLOAT)k);
    }
  }
  FMeshAnimSeq& S = *::new (Set->Sequences) FMeshAnimSeq();
  S.SeqName = FName(SEQUENCES[s]);
  S.FrameCount = FRAMES;
  S.Rate = 30.f;
  S.UpdateSkipDistance = 0.f;
}

struct FCharacter {
  USkeletalMesh* Mesh = nullptr;
  UMeshAnimation* Set = nullptr;
  APawn* Pawn = nullptr;
  USkeletalMeshInstance* Instance = nullptr;
};

// Built on the first call and shared by both sides. Instance doubles as the built flag.
FCharacter& Character() {
  static FCharacter C;
  if (C.Instance)
    return C;
  RegisterEngineClasses();
  GMath.InitSinCosTable();  // rotators become frames through the sine table
  C.Mesh = MakeTestChainMesh(BONES);
  C.Set = MakeTestChainSet(BONES);
  for (INT s = 0; s < CHANNELS; s++)
    AddSwingSequence(C.Set, s);
  C.Mesh->DefaultAnimation = C.Set;
  C.Pawn = (APawn*)UObject::StaticConstructObject(APawn::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0,
                                                  nullptr, GError, nullptr);
  // The static struct's plain pointers are invisible to the garbage collector, so the objects are
  // rooted.
  for (UObject* O : {(UObject*)C.Mesh, (UObject*)C.Set, (UObject*)C.Pawn})
    O->AddToRoot();
  C.Pawn->Mesh = C.Mesh;
  C.Pawn->DrawType = 2;
  C.Pawn->DrawScale = 1.f;
  C.Pawn->DrawScale3D = FVector(1.f, 1.f, 1.f);
  C.Instance = Cast<USkeletalMeshInstance>(C.Mesh->MeshGetInstance(C.Pawn));
  for (INT s = 0; s < CHANNELS; s++)
    C.Instance->PlayAnim(s, FName(SEQUENCES[s]), 1.f, 0.f, 1, 0);
  // The peer makes the same split by index, which agrees only while every bone from 20 on descends
  // from B20.
  C.Instance->SetBlendParams(1, ALPHAS[1], 0.f, 0.f, FName(*FString::Printf("B%d", UPPER_BODY)), 0);
  C.Instance->SetBlendParams(2, ALPHAS[2], 0.f, 0.f, NAME_None, 0);
  return C;
}

// Each evaluation is a new tick at a new frame, so none is skipped.
void Ours(benchmark::State& State) {
  FCharacter& C = Character();
  INT LODRequest = 0;
  for (auto _ : State) {
    GTicks++;
    C.Instance->UpdateAnimation(1.f / 60.f);
    C.Instance->GetFrame(C.Pawn, nullptr, nullptr, 0, LODRequest, 0);
    benchmark::DoNotOptimize(C.Instance->SpaceBases(BONES - 1).Origin.Z);
  }
}

// The peer: the same tracks sampled at the same times, normalised-lerp
// blends, then parent-first composition into row-major 3x4 matrices.
struct FPeer {
  std::vector<FQuat> Rot;
  std::vector<FVector> Pos;
  // Each bone has three rows of four; entries 3, 7 and 11 hold its translation.
  std::vector<FLOAT> World;  // 12 per bone
  std::vector<INT> Parent;
  std::vector<bool> InUpper;
  FLOAT Time = 0.f;
};

void SampleTrack(const AnalogTrack& T, FLOAT Time, FQuat& Q, FVector& P) {
  const INT N = T.KeyTimes.Num();
  // Stands when no later key exists: at 29.5 Key is 29, Next wraps to 0, Span is 30 - 29 = 1 and A
  // is 0.5.
  INT Key = N - 1;
  for (INT i = 1; i < N; i++)
    if (Time < T.KeyTimes(i)) {
      Key = i - 1;
      break;
    }
  const INT Next = Key + 1 < N ? Key + 1 : 0;
  const FLOAT Span = (Key + 1 < N ? T.KeyTimes(Next) : (FLOAT)FRAMES) - T.KeyTimes(Key);
  const FLOAT A = Span > 0.f ? (Time - T.KeyTimes(Key)) / Span : 0.f;
  const FQuat& QA = T.RotKeys(Key);
  FQuat QB = T.RotKeys(Next);
  // Q and -Q are the same rotation; without the flip, a negative dot product would blend the long
  // way round.
  if (QA.X * QB.X + QA.Y * QB.Y + QA.Z * QB.Z + QA.W * QB.W < 0.f)
    QB = FQuat(-QB.X, -QB.Y, -QB.Z, -QB.W);
  Q = FQuat(QA.X + (QB.X - QA.X) * A, QA.Y + (QB.Y - QA.Y) * A, QA.Z + (QB.Z - QA.Z) * A, QA.W + (QB.W - QA.W) * A);
  // A linear blend shortens the quaternion, and the matrix formula in Peer holds only at unit
  // length.
  const FLOAT L = 1.f / std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
  Q = FQuat(Q.X * L, Q.Y * L, Q.Z * L, Q.W * L);
  P = T.PosKeys(Key) + (T.PosKeys(Next) - T.PosKeys(Key)) * A;
}

void Peer(benchmark::State& State) {
  FCharacter& C = Character();
  static FPeer P;
  // P is static, so the arrays are filled once and Time carries on across repeated runs.
  if (P.Parent.empty()) {
    P.Rot.resize(BONES);
    P.Pos.resize(BONES);
    P.World.resize(12 * BONES);
    for (INT b = 0; b < BONES; b++) {
      P.Parent.push_back(C.Mesh->RefSkeleton(b).ParentIndex);
      P.InUpper.push_back(b >= UPPER_BODY);
    }
  }
  for (auto _ : State) {
    // Half a key per iteration, matching 1/60 s at the sequences' rate of 30. FRAMES stands in for
    // that rate here, so the two must change together. The 59th step gives 29.5 and the 60th wraps
    // to 0.
    P.Time = std::fmod(P.Time + FRAMES / 60.f, (FLOAT)FRAMES);
    for (INT c = 0; c < CHANNELS; c++) {
      const MotionChunk& Chunk = C.Set->MotionChunks(c);
      for (INT b = 0; b < BONES; b++) {
        if (c == 1 && !P.InUpper[b])
          continue;
        FQuat Q;
        FVector V;
        SampleTrack(Chunk.AnimTracks(b), P.Time, Q, V);
        // The base overwrites the last iteration's pose, so it must come first. Later channels mix
        // into the running result: an upper-body position ends as 0.35 base, 0.35 channel 1 and
        // 0.3 channel 2.
        if (c == 0) {
          P.Rot[b] = Q;
          P.Pos[b] = V;
          continue;
        }
        const FLOAT W = ALPHAS[c];
        FQuat& R = P.Rot[b];
        // Negating the weight does the same job as the sign flip in SampleTrack.
        const FLOAT Sign = R.X * Q.X + R.Y * Q.Y + R.Z * Q.Z + R.W * Q.W < 0.f ? -W : W;
        R = FQuat(R.X * (1.f - W) + Q.X * Sign, R.Y * (1.f - W) + Q.Y * Sign, R.Z * (1.f - W) + Q.Z * Sign,
                  R.W * (1.f - W) + Q.W * Sign);
        const FLOAT L = 1.f / std::sqrt(R.X * R.X + R.Y * R.Y + R.Z * R.Z + R.W * R.W);
        R = FQuat(R.X * L, R.Y * L, R.Z * L, R.W * L);
        P.Pos[b] = P.Pos[b] * (1.f - W) + V * W;
      }
    }
    // Reads the parent's finished matrix, so each parent must have a lower index than its
    // children.
    for (INT b = 0; b < BONES; b++) {
      const FQuat& Q = P.Rot[b];
      const FLOAT L[12] = {1 - 2 * (Q.Y * Q.Y + Q.Z * Q.Z), 2 * (Q.X * Q.Y - Q.W * Q.Z), 2 * (Q.X * Q.Z + Q.W * Q.Y),
                           P.Pos[b].X, 2 * (Q.X * Q.Y + Q.W * Q.Z), 1 - 2 * (Q.X * Q.X + Q.Z * Q.Z),
                           2 * (Q.Y * Q.Z - Q.W * Q.X), P.Pos[b].Y, 2 * (Q.X * Q.Z - Q.W * Q.Y),
                           2 * (Q.Y * Q.Z + Q.W * Q.X), 1 - 2 * (Q.X * Q.X + Q.Y * Q.Y), P.Pos[b].Z};
      FLOAT* Out = &P.World[12 * b];
      if (b == 0) {
        for (INT i = 0; i < 12; i++)
          Out[i] = L[i];
        continue;
      }
      const FLOAT* M = &P.World[12 * P.Parent[b]];
      for (INT r = 0; r < 3; r++) {
        for (INT c = 0; c < 3; c++)
          Out[4 * r + c] = M[4 * r] * L[c] + M[4 * r + 1] * L[4 + c] + M[4 * r + 2] * L[8 + c];
        // The translation column also adds the parent's own origin, as the unstored fourth row
        // would be 0, 0, 0, 1.
        Out[4 * r + 3] = M[4 * r] * L[3] + M[4 * r + 1] * L[7] + M[4 * r + 2] * L[11] + M[4 * r + 3];
      }
    }
    // Index 719 is the last bone's Z translation, the counterpart of the value Ours reads. It
    // depends on the whole chain of parents above it.
    benchmark::DoNotOptimize(P.World[12 * BONES - 1]);
  }
}

}  // namespace AnimationBench

void RegisterAnimationBenchmarks() {
  AddBenchPair("Skeletal pose (60 bones, 3 channels)", "plain sample, blend and compose", 1, AnimationBench::Ours,
               AnimationBench::Peer, 1.5);
}
