// The particle emitter's per-frame update: spawning what is due, then ageing,
// moving, colliding, scaling and colouring every live particle; and the push
// of touching actors.
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/Random.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/World/Emitter.h"

namespace {

// Age over lifetime, clamped to 0..1; 0 without a lifetime.
FLOAT RelativeAge(const FParticle& P) {
  return P.MaxLifetime != 0.f ? Clamp(P.Time / P.MaxLifetime, 0.f, 1.f) : 0.f;
}

// The segment of a scale table at relative age R repeated 1 + Repeats times
// over a life: the entry that ends it and the blend factor from the previous
// point (the entry before, or time 0 with the neutral value). False when no
// entry lies at or after the age.
template <class TEntry>
UBOOL FindScaleSegment(const TArray<TEntry>& Table, FLOAT R, FLOAT Repeats, INT& Entry, FLOAT& Factor) {
  // Below 2^23 and not negative (a relative age with its repeats) the
  // fraction is the value less its truncation, as appFractional finds it.
  const FLOAT Scaled = R * (1.f + Repeats);
  const FLOAT T = Scaled >= 0.f && Scaled < 8388608.f ? Scaled - (FLOAT)(INT)Scaled : appFractional(Scaled);
  for (INT i = 0; i < Table.Num(); i++) {
    const FLOAT Time = Table(i).RelativeTime;
    if (Time >= T) {
      const FLOAT Previous = i > 0 ? Table(i - 1).RelativeTime : 0.f;
      // An unsorted table's step backwards blends as a step (no division by
      // zero or by a negative span).
      Factor = (Time == 0.f || Time <= Previous) ? 1.f : (T - Previous) / (Time - Previous);
      Entry = i;
      return 1;
    }
  }
  return 0;
}

// A vector table's value at the age: Neutral before the first entry; false
// (value untouched) when no entry is found.
template <class TEntry, class TGet>
UBOOL LookupVectorScale(const TArray<TEntry>& Table, FLOAT R, FLOAT Repeats, TGet Get, FVector& Out) {
  INT Entry;
  FLOAT Factor;
  if (!FindScaleSegment(Table, R, Repeats, Entry, Factor))
    return 0;
  const FVector Previous = Entry > 0 ? Get(Table(Entry - 1)) : FVector(1.f, 1.f, 1.f);
  Out = Previous + (Get(Table(Entry)) - Previous) * Factor;
  return 1;
}

// appFastTruncate of a float: inside the int range the float truncates as
// its double would, without the trip through double; the rest (and NaN)
// saturates as there.
INT TruncateFloat(FLOAT Value) {
  return Value > -2147483648.f && Value < 2147483648.f ? (INT)Value : appFastTruncate(Value);
}

// Each channel from Previous towards Next by Factor, truncated, keeping the
// low eight bits. With SSE2 the four channels are four lanes taking the same
// steps (so the same bytes), TruncateFloat's saturation included: the
// conversion gives INT_MIN outside the int range, and lanes of 2^31 or more
// take INT_MAX.
FColor BlendColor(FColor Previous, FColor Next, FLOAT Factor) {
#if defined(__SSE2__)
  DWORD PreviousBits, NextBits;
  std::memcpy(&PreviousBits, &Previous, 4);
  std::memcpy(&NextBits, &Next, 4);
  const __m128i Zero = _mm_setzero_si128();
  const __m128i P = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(INT(PreviousBits)), Zero), Zero);
  const __m128i N = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(INT(NextBits)), Zero), Zero);
  const __m128 Value =
      _mm_add_ps(_mm_cvtepi32_ps(P), _mm_mul_ps(_mm_set1_ps(Factor), _mm_cvtepi32_ps(_mm_sub_epi32(N, P))));
  __m128i I = _mm_cvttps_epi32(Value);
  const __m128i Above = _mm_and_si128(_mm_cmpeq_epi32(I, _mm_set1_epi32(INT_MIN)),
                                      _mm_castps_si128(_mm_cmpgt_ps(Value, _mm_setzero_ps())));
  I = _mm_and_si128(_mm_add_epi32(I, Above), _mm_set1_epi32(0xFF));
  const DWORD OutBits = DWORD(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(I, Zero), Zero)));
  FColor Out;
  std::memcpy(&Out, &OutBits, 4);
  return Out;
#else
  auto Blend = [Factor](BYTE From, BYTE To) {
    return (BYTE)TruncateFloat((FLOAT)From + Factor * (FLOAT)((INT)To - (INT)From));
  };
  return FColor(Blend(Previous.R, Next.R), Blend(Previous.G, Next.G), Blend(Previous.B, Next.B),
                Blend(Previous.A, Next.A));
#endif
}

// A channel scaled and truncated, keeping the product's low eight bits.
BYTE WrapByte(FLOAT Value) { return (BYTE)(TruncateFloat(Value) & 0xFF); }

BYTE ClampByte(FLOAT Value) { return (BYTE)Clamp(TruncateFloat(Value), 0, 255); }

// -1, 0 or +1.
INT Sign(FLOAT V) { return V > 0.f ? 1 : V < 0.f ? -1 : 0; }

}  // namespace

INT UParticleEmitter::UpdateParticles(FLOAT DeltaTime) {
  BoundingBox.Init();
  if (!Owner)
    return 0;
  const INT LastEmitter = Owner->Emitters.Num() - 1;
  if (AddLocationFromOtherEmitter >= 0)
    AddLocationFromOtherEmitter = Min(AddLocationFromOtherEmitter, LastEmitter);
  if (AddVelocityFromOtherEmitter >= 0)
    AddVelocityFromOtherEmitter = Min(AddVelocityFromOtherEmitter, LastEmitter);
  if (SpawnFromOtherEmitter >= 0)
    SpawnFromOtherEmitter = Min(SpawnFromOtherEmitter, LastEmitter);

  // Joints of the skeletal mesh actor.
  INT Joints = 0;
  if (SkeletalMeshActor && SkeletalMeshSpawning != 0 && !SkeletalMeshActor->IsPendingKill() &&
      SkeletalMeshActor->Mesh && SkeletalMeshActor->Mesh->IsA(USkeletalMesh::StaticClass())) {
    UMeshInstance* Instance = SkeletalMeshActor->Mesh->MeshGetInstance(SkeletalMeshActor);
    if (Instance && Instance->IsA(USkeletalMeshInstance::StaticClass()))
      Joints = ((USkeletalMeshInstance*)Instance)
                   ->GetMeshJointsAndNormals(SkeletalMeshActor, &JointPositionsAndNormals, 0);
  }

  // The spawn rate.
  FLOAT Rate;
  if (ActiveParticles < MaxActiveParticles)
    Rate = (EmitterFlags2 & bAutomaticInitialSpawning)
               ? (FLOAT)MaxActiveParticles / ((LifetimeRange.Max + LifetimeRange.Min) * 0.5f)
               : InitialParticlesPerSecond;
  else
    Rate = ParticlesPerSecond;
  if (TriggerSpawnBudget != 0)
    Rate += TriggerSpawnRate;
  if (Rate > 0.f && !(StateFlags & bKilled))
    SpawnFraction = SpawnParticles(SpawnFraction, Rate, DeltaTime);

  INT Dead = 0;
  if (SpawnFraction == -1.f) {
    // Culled by distance: everything counts as dead unless it respawns.
    ActiveParticles = MaxActiveParticles;
    Rate = 0.f;
    SpawnFraction = 0.f;
    Dead = MaxActiveParticles;
  }

  // Particles requested by the native SpawnParticle.
  if (!(StateFlags & bKilled)) {
    const INT Count = Clamp(PendingSpawnCount, 0, Max(MaxActiveParticles, 0));
    for (INT i = 0; i < Count; i++) {
      SpawnParticle(ParticleIndex, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
      AdvanceRing();
    }
    PendingSpawnCount = 0;
  }

  // The bound is read before every slot, as collisions may spawn into this
  // emitter; the pool's real size bounds it too.
  for (INT i = 0; i < Min(Min(ActiveParticles, MaxActiveParticles), Particles.Num()); i++) {
    if (!(Particles(i).Flags & PTCL_Alive)) {
      Dead++;
      continue;
    }
    if (!UpdateLiveParticle(i, DeltaTime, Joints))
      Dead++;
  }

  MaxSizeScale = 1.f;
  if ((EmitterFlags & bUseSizeScale) && !(EmitterFlags2 & bShrinkWithAge))
    for (INT i = 0; i < SizeScale.Num(); i++)
      MaxSizeScale = Max(MaxSizeScale, SizeScale(i).RelativeSize);

  if ((Dead >= MaxActiveParticles || Dead == ActiveParticles) && Rate == 0.f &&
      !(EmitterFlags & bRespawnDeadParticles))
    StateFlags |= bAllParticlesDead;
  else
    StateFlags &= ~bAllParticlesDead;
  return ActiveParticles - Dead;
}

// The respawn in place of a particle in slot Index: SpawnParticle with the
// part of the age past its lifetime (plus an initial-age draw) modulo the
// lifetime.
static FLOAT RespawnAge(FParticle& P, const FRange& InitialTimeRange) {
  const FLOAT Over = P.Time - P.MaxLifetime + InitialTimeRange.GetRand();
  return P.MaxLifetime != 0.f ? std::fmod(Over, P.MaxLifetime) : 0.f;
}

UBOOL UParticleEmitter::UpdateLiveParticle(INT Index, FLOAT DeltaTime, INT Joints) {
  FParticle* P = &Particles(Index);
  UBOOL bMove = !((P->Flags & PTCL_Stopped) && CoordinateSystem != 1);
  if (P->Flags & PTCL_JustSpawned) {
    P->Flags &= ~PTCL_JustSpawned;
    bMove = 0;
  } else {
    P->Time += DeltaTime;
  }
  if ((EmitterFlags & bRestartAgeAfterSpawn) && !(StateFlags & bAgeRestarted)) {
    P->Time = 0.f;
    StateFlags |= bAgeRestarted;
  }

  UBOOL bCollided = 0;
  FVector HitLocation(0.f, 0.f, 0.f), HitNormal(0.f, 0.f, 0.f);
  if (P->Time > P->MaxLifetime) {
    if (!(EmitterFlags & bRespawnDeadParticles)) {
      P->Flags &= ~PTCL_Alive;
      return 0;
    }
    SpawnParticle(Index, RespawnAge(*P, InitialTimeRange), 0, 0, FVector(0.f, 0.f, 0.f));
    // A beam's spawn raises events whose script may rebuild or empty the pool.
    if (Index >= Particles.Num())
      return 0;
    P = &Particles(Index);
  } else {
    if (bMove) {
      P->Velocity += Acceleration * DeltaTime;
      P->OldLocation = P->Location;
      P->Location += (P->Velocity * P->VelocityMultiplier) * DeltaTime;
      if (Joints > 0 && SkeletalMeshSpawning == 2 && P->BoneIndex * 2 < JointPositionsAndNormals.Num()) {
        const FVector NewOffset = JointPositionsAndNormals(P->BoneIndex * 2) * SkeletalScale;
        P->Location += NewOffset - P->BoneOffset;
        P->BoneOffset = NewOffset;
      }
    }
    if (bMove && (EmitterFlags & bUseRevolution)) {
      FVector D = P->Location - P->RevolutionCenter;
      uOtherRandSeed = ((DWORD)P->Seed >> 2) ^ ((DWORD)P->Seed << 2);
      const FVector R = RevolutionsPerSecondRange.GetOtherRand();
      const FLOAT Turn = 65535.f * DeltaTime;
      D = D.RotateAngleAxis(appFastTruncate(Turn * R.X * P->RevolutionsMultiplier.X), FVector(1.f, 0.f, 0.f));
      D = D.RotateAngleAxis(appFastTruncate(Turn * R.Y * P->RevolutionsMultiplier.Y), FVector(0.f, 1.f, 0.f));
      D = D.RotateAngleAxis(appFastTruncate(Turn * R.Z * P->RevolutionsMultiplier.Z), FVector(0.f, 0.f, 1.f));
      P->Location = P->RevolutionCenter + D;
    }
  }
  {
    if (bMove && CoordinateSystem != 1) {
      UBOOL bHit = 0;
      ULevel* Level = Owner->XLevel;
      if ((EmitterFlags & bUseCollision) && Level) {
        const FVector Offset = (P->Location - P->OldLocation).SafeNormal() * ActiveExtentMultiplier * P->Size;
        FCheckResult Hit;
        if (!Level->SingleLineCheck(Hit, Owner, P->Location + Offset, P->OldLocation, 0x84)) {
          bHit = 1;
          HitNormal = Hit.Normal;
          HitLocation = Hit.Location - Offset;
        }
      }
      if ((EmitterFlags & bPredictCollision) && (P->Flags & PTCL_PredictPending) && Level) {
        const FVector Move = (P->Location - P->OldLocation).SafeNormal();
        const FLOAT Speed = P->Velocity.Size();
        FCheckResult Hit;
        FLOAT Predicted;
        if (!Level->SingleLineCheck(Hit, Owner, P->Location + Move * CollisionPredictionDistance, P->OldLocation,
                                    0x10097)) {
          const FLOAT D = (Hit.Location - P->Location).Size();
          HitNormal = Hit.Normal;
          HitLocation = Hit.Location;
          Predicted = P->Time + D / Speed;
          if (D >= 0.0001f)
            P->MaxLifetime = Predicted;
        } else {
          Predicted = P->Time + CollisionPredictionDistance / Speed;
        }
        if (!(Predicted > P->Time))
          P->Flags |= PTCL_PredictReached;
        P->Flags &= ~PTCL_PredictPending;
      }
      if (P->Flags & PTCL_PredictReached)
        bHit = 1;
      if ((EmitterFlags & bUseCollisionPlanes) && !bHit)
        for (INT k = 0; k < CollisionPlanes.Num(); k++) {
          const FPlane& Plane = CollisionPlanes(k);
          if (Sign(Plane.PlaneDot(P->OldLocation)) != Sign(Plane.PlaneDot(P->Location))) {
            bHit = 1;
            HitLocation = FLinePlaneIntersection(P->Location, P->OldLocation, Plane);
            HitNormal = FVector(Plane.X, Plane.Y, Plane.Z);
            break;
          }
        }
      bCollided = bHit;
    }
    if (bCollided) {
      if (CollisionSound != 0 && Sounds.Num() > 0) {
        INT Number = 0;
        if (CollisionSound == 1)
          Number = CollisionSoundCounter++;
        else if (CollisionSound == 2)
          Number = P->HitCount;
        else if (CollisionSound == 3)
          Number = appFastTruncate(appSRand() * 1000.f);
        PlayParticleSound(Number, CollisionSoundIndex, appFastTruncate(CollisionSoundIndex.Min),
                          CollisionSoundProbability, HitLocation, 0);
      }
      UBOOL bBounce = 1;
      if ((EmitterFlags & bUseMaxCollisions) && (FLOAT)(P->HitCount + 1) >= std::floor(MaxCollisions.GetRand())) {
        if (!(EmitterFlags & bRespawnDeadParticles)) {
          P->Flags &= ~PTCL_Alive;
          return 0;
        }
        SpawnParticle(Index, 0.5f * DeltaTime, 0, 0, FVector(0.f, 0.f, 0.f));
        if (Index >= Particles.Num())
          return 0;
        P = &Particles(Index);
        bBounce = 0;
      }
      if (bBounce) {
        P->Velocity -= Acceleration * (0.5f * DeltaTime);
        P->Velocity -= HitNormal * (2.f * (P->Velocity | HitNormal));
        P->Velocity *= DampingFactorRange.GetRand();
        if (EmitterFlags & bDampRotation)
          P->SpinRate *= RotationDampingFactorRange.GetRand();
        P->Location = P->OldLocation = HitLocation + HitNormal * 0.01f;
        P->HitCount++;
      }
      SpawnIntoOtherEmitter(DeltaTime, HitLocation, HitNormal);
      // A spawn into a beam raises events whose script may rebuild or empty
      // this emitter's pool too.
      if (Index >= Particles.Num())
        return 0;
      P = &Particles(Index);
    }
  }

  // Size, velocity and revolution scales over the life.
  const FLOAT R = RelativeAge(*P);
  FLOAT SizeFactor = 1.f;
  if (EmitterFlags & bUseSizeScale) {
    if (EmitterFlags2 & bShrinkWithAge) {
      SizeFactor = 1.f / (1.f + P->Time);
    } else if (P->MaxLifetime != 0.f) {
      INT Entry;
      FLOAT Factor;
      if (FindScaleSegment(SizeScale, R, SizeScaleRepeats, Entry, Factor)) {
        const FLOAT Previous = Entry > 0 ? SizeScale(Entry - 1).RelativeSize : 1.f;
        SizeFactor = Previous + (SizeScale(Entry).RelativeSize - Previous) * Factor;
      }
    }
  }
  FVector StartSize;
  GetStartSize(P->Seed, StartSize);
  P->Size = StartSize * SizeFactor;
  if ((EmitterFlags2 & bUseVelocityScale) && P->MaxLifetime != 0.f)
    LookupVectorScale(VelocityScale, R, VelocityScaleRepeats,
                      [](const FParticleVelocityScale& E) { return E.RelativeVelocity; }, P->VelocityMultiplier);
  if ((EmitterFlags & bUseRevolutionScale) && P->MaxLifetime != 0.f)
    LookupVectorScale(RevolutionScale, R, RevolutionScaleRepeats,
                      [](const FParticleRevolutionScale& E) { return E.RelativeRevolution; },
                      P->RevolutionsMultiplier);

  P->Color = ParticleColor(*P, R);
  BoundingBox += P->Location;
  for (INT Axis = 0; Axis < 3; Axis++) {
    const FLOAT Limit = MaxAbsVelocity[Axis];
    if (Limit != 0.f)
      P->Velocity[Axis] = Clamp(P->Velocity[Axis], -Limit, Limit);
  }
  P->Velocity -= P->Velocity * VelocityLossRange.GetRand() * DeltaTime;
  if (bCollided && P->Velocity.SizeSquared() < MinSquaredVelocity)
    P->Flags |= PTCL_Stopped;
  UpdateParticle(DeltaTime, Index);
  return 1;
}

FColor UParticleEmitter::ParticleColor(const FParticle& P, FLOAT R) const {
  FColor C(255, 255, 255, 255);
  if ((EmitterFlags & bUseColorScale) && P.MaxLifetime != 0.f) {
    INT Entry;
    FLOAT Factor;
    if (FindScaleSegment(ColorScale, R, ColorScaleRepeats, Entry, Factor)) {
      const FColor Previous = Entry > 0 ? ColorScale(Entry - 1).Color : FColor(255, 255, 255, 255);
      const FColor& Next = ColorScale(Entry).Color;
      C = BlendColor(Previous, Next, Factor);
      if (DrawStyle != 1)
        C.A = 255;
    }
  }
  C.R = WrapByte((FLOAT)C.R * P.ColorMultiplier.X);
  C.G = WrapByte((FLOAT)C.G * P.ColorMultiplier.Y);
  C.B = WrapByte((FLOAT)C.B * P.ColorMultiplier.Z);

  const FPlane* Fade = nullptr;
  FLOAT Amount = 0.f;
  if ((EmitterFlags & bFadeOut) && P.Time > FadeOutStartTime && P.MaxLifetime != FadeOutStartTime) {
    Amount = 255.f * (P.Time - FadeOutStartTime) / (P.MaxLifetime - FadeOutStartTime);
    Fade = &FadeOutFactor;
  } else if ((EmitterFlags & bFadeIn) && P.Time < FadeInEndTime && FadeInEndTime != 0.f) {
    Amount = 255.f * (FadeInEndTime - P.Time) / FadeInEndTime;
    Fade = &FadeInFactor;
  }
  if (Fade) {
    if (DrawStyle == 2) {
      C = FColor(127, 127, 127, (BYTE)((255 - appFastTruncate(Amount * Fade->W)) & 0xFF));
    } else if (DrawStyle == 1) {
      C.A = ClampByte((FLOAT)C.A - Amount * Fade->W);
    } else {
      C.R = ClampByte((FLOAT)C.R - Amount * Fade->X);
      C.G = ClampByte((FLOAT)C.G - Amount * Fade->Y);
      C.B = ClampByte((FLOAT)C.B - Amount * Fade->Z);
      C.A = ClampByte((FLOAT)C.A - Amount * Fade->W);
    }
  }
  if (Opacity < 1.f && DrawStyle != 0) {
    if (DrawStyle == 1 || DrawStyle == 2 || DrawStyle == 4) {
      C.A = (BYTE)appFastTruncate((FLOAT)C.A * Opacity);
    } else {
      C.R = (BYTE)appFastTruncate((FLOAT)C.R * Opacity);
      C.G = (BYTE)appFastTruncate((FLOAT)C.G * Opacity);
      C.B = (BYTE)appFastTruncate((FLOAT)C.B * Opacity);
    }
  }
  return C;
}

void UParticleEmitter::SpawnIntoOtherEmitter(FLOAT DeltaTime, const FVector& HitLocation, const FVector& HitNormal) {
  if (SpawnFromOtherEmitter < 0 || DeltaTime == 0.f)
    return;
  UParticleEmitter* E = OwnerEmitter(SpawnFromOtherEmitter);
  // A target that Destroy cleared from the list is skipped.
  if (!E || !(E->StateFlags & bInitialized) || !E->Owner)
    return;
  for (INT i = 0; i < SpawnAmount; i++) {
    const INT Slot = E->ParticleIndex;
    E->SpawnParticle(Slot, DeltaTime, 0, 0x03, HitLocation + HitNormal * 0.01f);
    if ((EmitterFlags & bUseSpawnedVelocityScale) && Slot >= 0 && Slot < E->Particles.Num())
      E->Particles(Slot).Velocity += HitNormal * SpawnedVelocityScaleRange.GetRand();
    E->AdvanceRing();
  }
}

void UParticleEmitter::HandleActorForce(AActor* Actor, FLOAT DeltaTime) {
  if (!Actor || Actor->ForceType != 1 || Actor->ForceRadius == 0.f)
    return;
  const FLOAT RadiusSquared = Actor->ForceRadius * Actor->ForceRadius;
  const FLOAT ActorSpeed = Actor->Velocity.Size();
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++) {
    FParticle& P = Particles(i);
    if ((P.Flags & (PTCL_Alive | PTCL_ActorForces)) != (PTCL_Alive | PTCL_ActorForces))
      continue;
    const FLOAT D2 = (P.Location - Actor->Location).SizeSquared();
    if (D2 >= RadiusSquared)
      continue;
    FVector D = (P.Location - Actor->Location).SafeNormal();
    if (!((Actor->Velocity | D) > 0.f))
      D = -D;
    const FLOAT S = ActorSpeed - (D | P.Velocity);
    if (S > 0.f) {
      const FLOAT F = S * DeltaTime * Actor->ForceScale;
      if (F > 0.f) {
        P.Velocity += D * (F * D2 / RadiusSquared);
        P.Flags &= ~PTCL_Stopped;
      }
    }
  }
}
