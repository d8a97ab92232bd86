// The level's collision queries: lines, swept boxes and points against the
// BSP model, the zones' terrain and the actors in the collision hash.
//
// Each query collects its hits in its own buffer on the memory stack it was
// given, so queries may nest (a trace filter or an event may trace again).
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"
#include "Engine/World/TerrainInfo.h"

namespace {

// At most this many hits are collected per query.
constexpr INT MAX_QUERY_HITS = 64;

// Only terrain fills a hit's colour, and only when the trace asks for it.
void DropColour(FCheckResult& Hit) {
  Hit.ResultFlags = 0;
  Hit.HitColor = FColor(0, 0, 0, 0);
}

// The shortening factor after a hit of level geometry: later stages trace on
// up to Margin units beyond it.
FLOAT ShortenedFactor(const FCheckResult& Hit, const FVector& Start, FLOAT Margin) {
  const FLOAT Dist = (Hit.Location - Start).Size();
  return Min(1.f, Hit.Time * (Dist + Margin) / (Dist + 0.0001f));
}

// The zone number of a location: 0 without a model.
INT ZoneNumberAt(UModel* Model, ALevelInfo* Info, const FVector& Location) {
  return Model ? Model->PointRegion(Info, Location).ZoneNumber : 0;
}

}  // namespace

FCheckResult* ULevel::MultiLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start,
                                     const FVector& Extent, ALevelInfo* Info, DWORD TraceFlags,
                                     AActor* SourceActor) {
  FCheckResult* Hits = NewZeroed<FCheckResult>(Mem, MAX_QUERY_HITS, 16);
  INT Count = 0;
  FLOAT Factor = 1.f;
  FVector TestEnd = End;

  if (Info && (TraceFlags & TB_WorldBsp) && Model) {
    FCheckResult Hit(1.f);
    if (Model->LineCheck(Hit, nullptr, End, Start, Extent, 0, TraceFlags) == 0) {
      Hit.Actor = Info;
      DropColour(Hit);
      Hits[Count++] = Hit;
      Factor = ShortenedFactor(Hit, Start, 5.f);
      TestEnd = Start + (End - Start) * Factor;
    }
  }

  if (!(Count && (TraceFlags & TB_AnyHit))) {
    if (TraceFlags & TB_WorldBsp) {
      // The terrain of each zone; a hit counts only inside its own zone, and
      // later stages trace on up to 20 units beyond it.
      for (INT iZone = 0; iZone < UModel::MaxZones && Count < MAX_QUERY_HITS; iZone++) {
        AZoneInfo* Zone = GetZoneActor(iZone);
        if (!Zone || !(Zone->ZoneFlags & AZoneInfo::bTerrainZone))
          continue;
        for (INT t = 0; t < Zone->ZoneTerrains.Num() && Count < MAX_QUERY_HITS; t++) {
          ATerrainInfo* Terrain = Cast<ATerrainInfo>(Zone->ZoneTerrains(t));
          FCheckResult Hit(1.f);
          if (!Terrain || Terrain->LineCheck(Hit, TestEnd, Start, Extent, TraceFlags, 0) != 0)
            continue;
          if (ZoneNumberAt(Model, Info, Hit.Location) != iZone)
            continue;
          Hit.Actor = Terrain;
          Hit.Time *= Factor;
          if (!(TraceFlags & TB_HitColor))
            DropColour(Hit);
          Hits[Count++] = Hit;
          // Never beyond what level geometry already allowed.
          Factor = Min(Factor, ShortenedFactor(Hit, Start, 20.f));
          TestEnd = Start + (End - Start) * Factor;
        }
      }
    }

    if ((TraceFlags & TB_HashBits) && CollisionHash) {
      for (FCheckResult* Hit =
               CollisionHash->ActorLineCheck(Mem, TestEnd, Start, Extent, TraceFlags, 0, SourceActor);
           Hit && Count < MAX_QUERY_HITS; Hit = Hit->GetNext()) {
        Hits[Count] = *Hit;
        Hits[Count].Time *= Factor;
        DropColour(Hits[Count]);
        Count++;
      }
    }
  }

  if (!Count)
    return nullptr;
  // By increasing time; equal times keep the order they were found in.
  for (INT i = 1; i < Count; i++) {
    const FCheckResult Hit = Hits[i];
    INT j = i;
    for (; j > 0 && Hits[j - 1].Time > Hit.Time; j--)
      Hits[j] = Hits[j - 1];
    Hits[j] = Hit;
  }
  for (INT i = 0; i < Count; i++)
    Hits[i].Next = i + 1 < Count ? &Hits[i + 1] : nullptr;
  return Hits;
}

UBOOL ULevel::SingleLineCheck(FCheckResult& Hit, AActor* SourceActor, const FVector& End, const FVector& Start,
                              DWORD TraceFlags, const FVector& Extent) {
  ALevelInfo* Info = GetLevelInfo();
  FMemMark Mark(GMem);
  FCheckResult* First = MultiLineCheck(GMem, End, Start, Extent, (TraceFlags & TB_WorldBsp) ? Info : nullptr,
                                       TraceFlags | TB_NearestOnly, SourceActor);
  if (TraceFlags & TB_ShadowTrace) {
    // Shadow traces pass through flagged surfaces of the level's own model.
    while (First && First->Actor && First->Actor == (AActor*)Info && Model &&
           (Model->NodeSurfaceFlags(First->Item) & 0x81))
      First = First->GetNext();
  }
  if (First) {
    Hit = *First;
    Hit.Next = nullptr;  // the rest of the list is released below
  } else {
    Hit = FCheckResult(1.f);
  }
  Mark.Pop();
  return First == nullptr;
}

FCheckResult* ULevel::MultiPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent,
                                      DWORD ExtraNodeFlags, ALevelInfo* Info, UBOOL bActors,
                                      UBOOL bOnlyWorldGeometry, UBOOL bSingleResult) {
  FCheckResult* Result = nullptr;
  if (Info && Model) {
    FCheckResult Hit(1.f);
    if (Model->PointCheck(Hit, nullptr, Location, Extent, 0) == 0) {
      Hit.Actor = Info;
      Hit.Next = nullptr;
      Result = new (Mem, 1, 16) FCheckResult(Hit);
      if (bSingleResult)
        return Result;
    }
  }

  for (INT iZone = 0; iZone < UModel::MaxZones; iZone++) {
    AZoneInfo* Zone = GetZoneActor(iZone);
    if (!Zone || !(Zone->ZoneFlags & AZoneInfo::bTerrainZone))
      continue;
    for (INT t = 0; t < Zone->ZoneTerrains.Num(); t++) {
      ATerrainInfo* Terrain = Cast<ATerrainInfo>(Zone->ZoneTerrains(t));
      FCheckResult Hit(1.f);
      if (!Terrain || Terrain->PointCheck(Hit, Location, Extent, 0) != 0 ||
          ZoneNumberAt(Model, Info, Hit.Location) != iZone)
        continue;
      Hit.Actor = Terrain;
      Hit.Next = Result;
      Result = new (Mem, 1, 16) FCheckResult(Hit);
      if (bSingleResult)
        return Result;
    }
  }

  if (bActors && CollisionHash) {
    FCheckResult* Actors =
        CollisionHash->ActorPointCheck(Mem, Location, Extent, bOnlyWorldGeometry ? TB_WorldGeometry : TB_AllColliding,
                                       ExtraNodeFlags, bSingleResult);
    if (!Result)
      return Actors;
    // Several results asked for: the level geometry's overlaps come first,
    // then the actors'.
    FCheckResult* Last = Result;
    while (Last->Next)
      Last = Last->GetNext();
    Last->Next = Actors;
  }
  return Result;
}

UBOOL ULevel::EncroachingWorldGeometry(FCheckResult& Hit, const FVector& Location, const FVector& Extent,
                                       DWORD ExtraNodeFlags, ALevelInfo* Info) {
  FMemMark Mark(GMem);
  FCheckResult* First = MultiPointCheck(GMem, Location, Extent, ExtraNodeFlags, Info, 1, 1, 1);
  if (First) {
    Hit = *First;
    Hit.Next = nullptr;
  }
  Mark.Pop();
  return First != nullptr;
}
