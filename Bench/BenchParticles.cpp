// Particle emitters: the update of 64 emitters of 256 particles with colour,
// size and velocity tables beside a plain loop of the same arithmetic over a
// flat array, and the sprite fill of 16,384 particles (square facing, spin,
// 4 x 4 sub-images) beside a plain loop writing the same quads.
#include "Bench/BenchPairs.h"

#include <cmath>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathTypes.h"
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

// The peer's particle and tables: the update's fields, nothing else.
struct FFlatParticle {
  FVector Location, OldLocation, Velocity, VelocityMultiplier, Size;
  FColor Color;
  FLOAT Time, MaxLifetime;
  DWORD Seed;
};
struct FFlatEntry {
  FLOAT Time;
  FColor Color;
  FLOAT Size;
  FVector Velocity;
};

// The segment of a three-entry table at relative age R: the entry and the
// blend factor from the previous one (entry -1 = the neutral start at 0).
inline void Segment(const FFlatEntry* T, FLOAT R, INT& Entry, FLOAT& Factor) {
  Entry = 0;
  while (Entry < 2 && T[Entry].Time < R)
    Entry++;
  const FLOAT Previous = Entry > 0 ? T[Entry - 1].Time : 0.f;
  const FLOAT Span = T[Entry].Time - Previous;
  Factor = Span > 0.f ? (R - Previous) / Span : 0.f;
}

inline FLOAT Draw(DWORD& Seed, FLOAT Min, FLOAT Max) {
  Seed = Seed * 196314165u + 907633515u;
  return Max + (Min - Max) * ((FLOAT)((Seed >> 16) & 0xFFFF) / 32767.f);
}

struct FPeerSet {
  std::vector<FFlatParticle> Particles;
  FFlatEntry Table[3];
  FVector BoxMin, BoxMax;
};

FPeerSet& Peer() {
  static FPeerSet* P = [] {
    FPeerSet* New = new FPeerSet;
    New->Particles.resize(SPRITES);
    for (INT i = 0; i < SPRITES; i++) {
      FFlatParticle& F = New->Particles[i];
      F.Location = F.OldLocation = FVector((FLOAT)(i % PARTICLES), (FLOAT)(i / PARTICLES), 0.f);
      F.Velocity = FVector(1.f + i % 7, 2.f, 30.f + i % 5);
      F.VelocityMultiplier = FVector(1.f, 1.f, 1.f);
      F.Time = 0.001f * (FLOAT)(i % PARTICLES);
      F.MaxLifetime = 1.0e7f;
      F.Seed = (DWORD)i;
    }
    const FLOAT Times[3] = {0.3f, 0.7f, 1.f};
    for (INT t = 0; t < 3; t++)
      New->Table[t] = {Times[t], FColor((BYTE)(200 - 50 * t), (BYTE)(100 + 40 * t), 80, (BYTE)(255 - 60 * t)),
                       1.f + (FLOAT)t, FVector(1.f, 1.f, 1.f - 0.3f * (FLOAT)t)};
    return New;
  }();
  return *P;
}

void UpdatePeer(benchmark::State& State) {
  FPeerSet& S = Peer();
  const FVector Acceleration(0.f, 0.f, -20.f);
  for (auto _ : State) {
    for (INT e = 0; e < EMITTERS; e++) {
      FVector Min(1e30f, 1e30f, 1e30f), Max(-1e30f, -1e30f, -1e30f);
      for (INT i = e * PARTICLES; i < (e + 1) * PARTICLES; i++) {
        FFlatParticle& P = S.Particles[i];
        P.Time += DT;
        if (P.Time > P.MaxLifetime)
          continue;
        P.Velocity += Acceleration * DT;
        P.OldLocation = P.Location;
        P.Location += (P.Velocity * P.VelocityMultiplier) * DT;
        const FLOAT R = Clamp(P.Time / P.MaxLifetime, 0.f, 1.f);
        INT Entry;
        FLOAT Factor;
        Segment(S.Table, R, Entry, Factor);
        const FLOAT PreviousSize = Entry > 0 ? S.Table[Entry - 1].Size : 1.f;
        DWORD Seed = P.Seed;
        const FLOAT Start = Draw(Seed, 8.f, 16.f);
        P.Size = FVector(Start, Start, Start) * (PreviousSize + (S.Table[Entry].Size - PreviousSize) * Factor);
        Segment(S.Table, R, Entry, Factor);
        const FVector PreviousVelocity = Entry > 0 ? S.Table[Entry - 1].Velocity : FVector(1.f, 1.f, 1.f);
        P.VelocityMultiplier = PreviousVelocity + (S.Table[Entry].Velocity - PreviousVelocity) * Factor;
        Segment(S.Table, R, Entry, Factor);
        const FColor A = Entry > 0 ? S.Table[Entry - 1].Color : FColor(255, 255, 255, 255);
        const FColor& B = S.Table[Entry].Color;
        auto Blend = [Factor](BYTE X, BYTE Y) { return (BYTE)(INT)((FLOAT)X + Factor * (FLOAT)((INT)Y - (INT)X)); };
        P.Color = FColor(Blend(A.R, B.R), Blend(A.G, B.G), Blend(A.B, B.B), Blend(A.A, B.A));
        Min = FVector(std::min(Min.X, P.Location.X), std::min(Min.Y, P.Location.Y), std::min(Min.Z, P.Location.Z));
        Max = FVector(std::max(Max.X, P.Location.X), std::max(Max.Y, P.Location.Y), std::max(Max.Z, P.Location.Z));
        const FVector Loss(Draw(Seed, 0.1f, 0.2f), Draw(Seed, 0.1f, 0.2f), Draw(Seed, 0.1f, 0.2f));
        P.Velocity -= P.Velocity * Loss * DT;
      }
      S.BoxMin = Min;
      S.BoxMax = Max;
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

void FillPeer(benchmark::State& State) {
  FParticleSet& S = Set();
  FSpriteParticleVertex* Out = Vertices().data();
  for (auto _ : State) {
    INT Written = 0;
    for (USpriteEmitter* E : S.Emitters)
      for (INT i = 0; i < PARTICLES; i++) {
        const FParticle& P = E->Particles(i);
        if (!(P.Flags & PTCL_Alive))
          continue;
        // Spin: the start angle from the seed, then the turn so far.
        DWORD Seed = ((DWORD)P.Seed >> 1) ^ ((DWORD)P.Seed << 1);
        const FLOAT Start = Draw(Seed, 0.f, 1.f) * 65535.f;
        const FLOAT W = P.SpinRate.X;
        const INT Angle = W >= 0.f ? ((INT)std::lround(P.Time * W + Start) & 0xFFFF)
                                   : 65535 - ((INT)std::lround(P.Time * -W + Start) & 0xFFFF);
        const FLOAT Radians = (FLOAT)Angle * (6.2831853f / 65536.f);
        const FLOAT C = std::cos(Radians), Sn = std::sin(Radians);
        const FVector A = (Up * C + (Facing ^ Up) * Sn) * P.Size.X;
        const FVector B = (Right * C + (Facing ^ Right) * Sn) * P.Size.X;
        // The sub-image by age over a 4 x 4 grid.
        const FLOAT R = P.MaxLifetime != 0.f ? Clamp(P.Time / P.MaxLifetime, 0.f, 1.f) : 0.f;
        const INT F = Clamp((INT)(R * 16.f), 0, 15);
        const FLOAT U0 = (FLOAT)(F / 4) * 0.25f, V0 = (FLOAT)(F % 4) * 0.25f;
        const FVector L = P.Location;
        const FVector Corners[4] = {L - A - B, L - A + B, L + A - B, L + A + B};
        const FLOAT Us[4] = {U0, U0 + 0.25f, U0, U0 + 0.25f}, Vs[4] = {V0 + 0.25f, V0 + 0.25f, V0, V0};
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
