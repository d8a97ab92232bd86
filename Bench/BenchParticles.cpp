// Particle emitters: the update of 64 emitters of 256 particles with colour,
// size and velocity tables beside a plain loop of the same arithmetic over a
// flat array, and the sprite fill of 16,384 particles (square facing, spin,
// 4 x 4 sub-images) beside a plain loop writing the same quads.
#include "Bench/BenchPairs.h"

#include <cmath>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/World/SpriteEmitter.h"

// A named namespace: the benchmarks build in unity batches, where another
// file's anonymous names would clash.
namespace BenchParticles {

constexpr INT EMITTERS = 64;
constexpr INT PARTICLES = 256;
constexpr INT SPRITES = EMITTERS * PARTICLES;
constexpr FLOAT DT = 1.f / 60.f;

// 64 sprite emitters of one effect, every slot live, each emitter with three
// entries in each of its colour, size and velocity tables.
struct FParticleSet {
  AEmitter* Actor = nullptr;
  std::vector<USpriteEmitter*> Emitters;
};

void FillPool(USpriteEmitter* E, INT Which) {
  for (INT i = 0; i < PARTICLES; i++) {
    FParticle& P = E->Particles(i);
    P.Flags = PTCL_Alive;
    P.Location = P.OldLocation = FVector((FLOAT)i, (FLOAT)Which, 0.f);
    P.Velocity = FVector(1.f + i % 7, 2.f, 30.f + i % 5);
    P.VelocityMultiplier = P.ColorMultiplier = FVector(1.f, 1.f, 1.f);
    P.Size = FVector(10.f, 10.f, 10.f);
    P.SpinRate = FVector((i & 1) ? 9000.f : -7000.f, 0.f, 0.f);
    P.Time = 0.001f * (FLOAT)i;
    // Long lives: every particle stays live through the run.
    P.MaxLifetime = 1.0e7f;
    P.Subdivision = -1;
    P.Seed = (_WORD)(i * 97 + Which);
  }
  E->ActiveParticles = PARTICLES;
}

FParticleSet& Set() {
  static FParticleSet* S = [] {
    GMath.InitSinCosTable();
    RegisterEngineClasses();
    FParticleSet* New = new FParticleSet;
    New->Actor = (AEmitter*)UObject::StaticConstructObject(AEmitter::StaticClass(), UObject::GetTransientPackage(),
                                                           NAME_None, 0, nullptr, GError, nullptr);
    New->Actor->AddToRoot();
    for (INT k = 0; k < EMITTERS; k++) {
      USpriteEmitter* E = (USpriteEmitter*)UObject::StaticConstructObject(
          USpriteEmitter::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError, nullptr);
      E->AddToRoot();
      E->MaxParticles = PARTICLES;
      E->DrawStyle = 1;
      E->Opacity = 1.f;
      E->Acceleration = FVector(0.f, 0.f, -20.f);
      E->StartSizeRange = FRangeVector(FRange(8.f, 16.f), FRange(8.f, 16.f), FRange(8.f, 16.f));
      E->StartSpinRange = FRangeVector(FRange(0.f, 1.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
      E->VelocityLossRange = FRangeVector(FRange(0.1f, 0.2f), FRange(0.1f, 0.2f), FRange(0.1f, 0.2f));
      E->EmitterFlags = UParticleEmitter::bUseColorScale | UParticleEmitter::bUseSizeScale |
                        UParticleEmitter::bSpinParticles;
      E->EmitterFlags2 = UParticleEmitter::bUseVelocityScale | UParticleEmitter::bUniformSize;
      E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
      const FLOAT Times[3] = {0.3f, 0.7f, 1.f};
      for (INT t = 0; t < 3; t++) {
        FParticleColorScale C;
        C.RelativeTime = Times[t];
        C.Color = FColor((BYTE)(200 - 50 * t), (BYTE)(100 + 40 * t), 80, (BYTE)(255 - 60 * t));
        E->ColorScale.AddItem(C);
        FParticleTimeScale Sz;
        Sz.RelativeTime = Times[t];
        Sz.RelativeSize = 1.f + (FLOAT)t;
        E->SizeScale.AddItem(Sz);
        FParticleVelocityScale V;
        V.RelativeTime = Times[t];
        V.RelativeVelocity = FVector(1.f, 1.f, 1.f - 0.3f * (FLOAT)t);
        E->VelocityScale.AddItem(V);
      }
      E->ColorScaleRepeats = E->SizeScaleRepeats = E->VelocityScaleRepeats = 0.f;
      E->TextureUSubdivisions = E->TextureVSubdivisions = 4;
      E->Initialize(PARTICLES);
      E->Owner = New->Actor;
      New->Actor->Emitters.AddItem(E);
      FillPool(E, k);
      New->Emitters.push_back(E);
    }
    return New;
  }();
  return *S;
}

void UpdateOurs(benchmark::State& State) {
  FParticleSet& S = Set();
  for (auto _ : State) {
    for (USpriteEmitter* E : S.Emitters)
      benchmark::DoNotOptimize(E->UpdateParticles(DT));
    benchmark::ClobberMemory();
  }
}

// The peer's particles are the same records in one flat array, so both sides
// move the same bytes; its tables are plain entries.
using FFlatParticle = FParticle;
struct FFlatEntry {
  FLOAT Time;
  FColor Color;
  FLOAT Size;
  FVector Velocity;
};

// The segment of a three-entry table at relative age R (once over the life):
// the entry and the blend factor from the previous one.
inline INT Segment(const FFlatEntry* T, FLOAT R, FLOAT& Factor) {
  const FLOAT A = appFractional(R);
  INT Entry = 0;
  while (Entry < 2 && T[Entry].Time < A)
    Entry++;
  const FLOAT Previous = Entry > 0 ? T[Entry - 1].Time : 0.f;
  Factor = T[Entry].Time <= Previous ? 1.f : (A - Previous) / (T[Entry].Time - Previous);
  return Entry;
}

inline BYTE BlendChannel(BYTE X, BYTE Y, FLOAT Factor) {
  return (BYTE)appFastTruncate((FLOAT)X + Factor * (FLOAT)((INT)Y - (INT)X));
}

struct FPeerSet {
  std::vector<FFlatParticle> Particles;
  FFlatEntry Table[3];
  FBox Boxes[EMITTERS];
};

FPeerSet& Peer() {
  static FPeerSet* P = [] {
    FPeerSet* New = new FPeerSet;
    New->Particles.resize(SPRITES, FFlatParticle{});
    for (INT i = 0; i < SPRITES; i++) {
      FFlatParticle& F = New->Particles[i];
      F.Location = F.OldLocation = FVector((FLOAT)(i % PARTICLES), (FLOAT)(i / PARTICLES), 0.f);
      F.Velocity = FVector(1.f + i % 7, 2.f, 30.f + i % 5);
      F.VelocityMultiplier = FVector(1.f, 1.f, 1.f);
      F.Time = 0.001f * (FLOAT)(i % PARTICLES);
      F.MaxLifetime = 1.0e7f;
      F.Seed = (_WORD)((i % PARTICLES) * 97 + i / PARTICLES);
      F.Flags = PTCL_Alive;
    }
    const FLOAT Times[3] = {0.3f, 0.7f, 1.f};
    for (INT t = 0; t < 3; t++)
      New->Table[t] = {Times[t], FColor((BYTE)(200 - 50 * t), (BYTE)(100 + 40 * t), 80, (BYTE)(255 - 60 * t)),
                       1.f + (FLOAT)t, FVector(1.f, 1.f, 1.f - 0.3f * (FLOAT)t)};
    return New;
  }();
  return *P;
}

// The same steps as the emitter's update of a live particle that neither
// collides nor revolves: age, move, the three tables at the relative age,
// the start size from the seed's generator, the colour multiplier, the box,
// the velocity loss drawn from the shared generator.
void UpdatePeer(benchmark::State& State) {
  FPeerSet& S = Peer();
  const FVector Acceleration(0.f, 0.f, -20.f);
  const FRange Size(8.f, 16.f), Loss(0.1f, 0.2f);
  for (auto _ : State) {
    for (INT e = 0; e < EMITTERS; e++) {
      FBox Box(0);
      for (INT i = e * PARTICLES; i < (e + 1) * PARTICLES; i++) {
        FFlatParticle& P = S.Particles[i];
        if (!(P.Flags & PTCL_Alive))
          continue;
        P.Time += DT;
        if (P.Time > P.MaxLifetime)
          continue;
        P.Velocity += Acceleration * DT;
        P.OldLocation = P.Location;
        P.Location += (P.Velocity * P.VelocityMultiplier) * DT;
        const FLOAT R = P.MaxLifetime != 0.f ? Clamp(P.Time / P.MaxLifetime, 0.f, 1.f) : 0.f;
        FLOAT Factor;
        INT Entry = Segment(S.Table, R, Factor);
        const FLOAT PreviousSize = Entry > 0 ? S.Table[Entry - 1].Size : 1.f;
        uOtherRandSeed = P.Seed;
        const FLOAT Start = Size.GetOtherRand();
        P.Size = FVector(Start, Start, Start) * (PreviousSize + (S.Table[Entry].Size - PreviousSize) * Factor);
        Entry = Segment(S.Table, R, Factor);
        const FVector PreviousVelocity = Entry > 0 ? S.Table[Entry - 1].Velocity : FVector(1.f, 1.f, 1.f);
        P.VelocityMultiplier = PreviousVelocity + (S.Table[Entry].Velocity - PreviousVelocity) * Factor;
        Entry = Segment(S.Table, R, Factor);
        const FColor A = Entry > 0 ? S.Table[Entry - 1].Color : FColor(255, 255, 255, 255);
        const FColor& B = S.Table[Entry].Color;
        P.Color = FColor((BYTE)(appFastTruncate((FLOAT)BlendChannel(A.R, B.R, Factor)) & 0xFF),
                         (BYTE)(appFastTruncate((FLOAT)BlendChannel(A.G, B.G, Factor)) & 0xFF),
                         (BYTE)(appFastTruncate((FLOAT)BlendChannel(A.B, B.B, Factor)) & 0xFF),
                         BlendChannel(A.A, B.A, Factor));
        Box += P.Location;
        const FLOAT LZ = Loss.GetRand(), LY = Loss.GetRand(), LX = Loss.GetRand();
        P.Velocity -= P.Velocity * FVector(LX, LY, LZ) * DT;
      }
      S.Boxes[e] = Box;
    }
    benchmark::DoNotOptimize(S.Particles.data());
    benchmark::ClobberMemory();
  }
}

std::vector<FSpriteParticleVertex>& Vertices() {
  static std::vector<FSpriteParticleVertex> V(SPRITES * 4);
  return V;
}

const FVector Up(0.f, 0.f, 1.f), Right(0.f, 1.f, 0.f), Facing(1.f, 0.f, 0.f), Viewer(-500.f, 0.f, 0.f);

void FillOurs(benchmark::State& State) {
  FParticleSet& S = Set();
  for (USpriteEmitter* E : S.Emitters)
    FillPool(E, 0);
  FSpriteParticleVertex* Out = Vertices().data();
  for (auto _ : State) {
    INT Written = 0;
    for (USpriteEmitter* E : S.Emitters)
      Written += E->FillVertices(Out + Written, PARTICLES * 4, Up, Right, Facing, Viewer);
    benchmark::DoNotOptimize(Written);
    benchmark::ClobberMemory();
  }
}

// The same quads as the fill in mode 0: the start spin from the seed's
// generator, the turn so far, both half-axes turned about the facing axis by
// the sine table, the sub-image of the age in a 4 x 4 grid.
void FillPeer(benchmark::State& State) {
  FParticleSet& S = Set();
  FSpriteParticleVertex* Out = Vertices().data();
  const FRange Spin(0.f, 1.f);
  for (auto _ : State) {
    INT Written = 0;
    for (USpriteEmitter* E : S.Emitters)
      for (INT i = 0; i < PARTICLES; i++) {
        const FParticle& P = E->Particles(i);
        if (!(P.Flags & PTCL_Alive))
          continue;
        uOtherRandSeed = ((DWORD)P.Seed >> 1) ^ ((DWORD)P.Seed << 1);
        appOtherRand();
        appOtherRand();
        const FLOAT Start = Spin.GetOtherRand() * 65535.f;
        const FLOAT W = P.SpinRate.X;
        const INT Angle = W >= 0.f ? (appRound(P.Time * W + Start) & 0xFFFF)
                                   : 65535 - (appRound(P.Time * -W + Start) & 0xFFFF);
        const FVector A = (Up * P.Size.X).RotateAngleAxis(Angle, Facing);
        const FVector B = (Right * P.Size.X).RotateAngleAxis(Angle, Facing);
        const FLOAT R = P.MaxLifetime != 0.f ? Clamp(P.Time / P.MaxLifetime, 0.f, 1.f) : 0.f;
        const INT F = Clamp(appFloor(R * 16.f), 0, 15);
        const FLOAT U0 = (FLOAT)(F / 4) / 4.f, V0 = (FLOAT)(F % 4) / 4.f;
        const FLOAT U1 = Min(U0 + 0.25f, 1.f), V1 = Min(V0 + 0.25f, 1.f);
        const FVector L = P.Location;
        const FVector Corners[4] = {L - A - B, L - A + B, L + A - B, L + A + B};
        const FLOAT Us[4] = {U0, U1, U0, U1}, Vs[4] = {V1, V1, V0, V0};
        for (INT k = 0; k < 4; k++) {
          FSpriteParticleVertex& V = Out[Written++];
          V.Position = Corners[k];
          V.Color = P.Color;
          V.Color2 = FColor(0, 0, 0, 0);
          V.U = V.U2 = Us[k];
          V.V = V.V2 = Vs[k];
        }
      }
    benchmark::DoNotOptimize(Written);
    benchmark::ClobberMemory();
  }
}

}  // namespace BenchParticles

void RegisterParticleBenchmarks() {
  using namespace BenchParticles;
  AddBenchPair("UpdateParticles (64 emitters x 256, colour, size and velocity tables)",
               "plain loop of the same arithmetic over a flat array", SPRITES, UpdateOurs, UpdatePeer, 1.5);
  AddBenchPair("Sprite FillVertexBuffer (16,384 sprites, mode 0, spin, 4 x 4 sub-images)",
               "plain loop writing the same quads", SPRITES, FillOurs, FillPeer, 1.3);
}
