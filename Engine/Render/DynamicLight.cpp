// Light records, falloffs, per-actor light ranking and the vertex-lighting
// constants.
#include "Engine/Render/DynamicLight.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"

namespace {

// The level time of an actor's level, in seconds.
DOUBLE LevelTime(const AActor* Actor) { return Actor->LevelInfo ? Actor->LevelInfo->ElapsedTime : 0.0; }

// An animation angle in 65536ths of a turn: the phase plus Cycles turns,
// taken in double and wrapped to 16 bits so a long-running level never
// overflows the conversion (a float-to-int of the plain product freezes the
// light after 936 periods).
INT AnimationAngle(BYTE Phase, DOUBLE Cycles) {
  // For example, phase 64 with 1.5 cycles gives 16384 + 98304 = 114688, which wraps to 49152,
  // three quarters of a turn.
  const DOUBLE Angle = Phase * 256.0 + 65536.0 * Cycles;
  return INT(std::fmod(std::trunc(Angle), 65536.0));
}

// The palette of the actor's first skin, when it is a texture with one.
UPalette* SkinPalette(AActor* Actor) {
  // An empty palette counts as none here, because PaletteColor clamps to the number of colours
  // less one and so needs at least one entry.
  UTexture* Texture = Actor->Skins.Num() ? Cast<UTexture>(Actor->Skins(0)) : nullptr;
  return Texture && Texture->Palette && Texture->Palette->Colors.Num() ? Texture->Palette : nullptr;
}

// Palette entry Index, kept within the palette.
FColor PaletteColor(UPalette* Palette, INT Index) {
  return Palette->Colors(Clamp(Index, 0, Palette->Colors.Num() - 1));
}

FVector ColorVector(FColor C) { return FVector(C.R, C.G, C.B); }

UBOOL IsSpot(BYTE Effect) { return Effect == LE_Spotlight || Effect == LE_StaticSpot; }

// The brightness animation of the light types; Base may be replaced by a
// palette colour.
FLOAT BrightnessFactor(AActor* Actor, FVector& Base) {
  const DOUBLE T = LevelTime(Actor);
  switch (Actor->LightType) {
    case 1:
      return 1.f;
    case 2:
      return 0.6f + 0.39f * GMath.SinTab(AnimationAngle(Actor->LightPhase, 35.0 * T / Max<INT>(Actor->LightPeriod, 1)));
    case 3:
      return (AnimationAngle(Actor->LightPhase, 35.0 * T / (Actor->LightPeriod + 1)) & 1) ? 0.f : 1.f;
    case 4: {
      const FLOAT R = appFrand();
      return R < 0.5f ? 0.f : R;
    }
    case 5: {
      // One toggle for every light of this type, flipped once per new time.
      static DOUBLE LastUpdateTime = -1.0;
      static UBOOL Toggle = 0;
      if (T != LastUpdateTime) {
        LastUpdateTime = T;
        Toggle = !Toggle;
      }
      return Toggle ? 0.f : 1.f;
    }
    case 7:
      return 0.9f + 0.09f * GMath.SinTab(AnimationAngle(Actor->LightPhase, 35.0 * T / Max<INT>(Actor->LightPeriod, 1)));
    case 8: {
      UPalette* Palette = SkinPalette(Actor);
      if (!Palette)
        return 0.f;
      const FColor C = PaletteColor(Palette, INT(std::floor(255.f * Actor->LifeFraction())));
      // The palette entry is split into a unit-length colour in Base and a brightness in the
      // result, which Update multiplies together again afterwards.
      Base = ColorVector(C).SafeNormal();
      return 2.8f * C.FBrightness();
    }
    case 9: {
      UPalette* Palette = SkinPalette(Actor);
      if (!Palette)
        return 0.f;
      const DOUBLE Cycle = Actor->LightPhase + 35.0 * T / Max<INT>(Actor->LightPeriod, 1);
      // The fraction of the cycle picks the entry: cycle 2.5 gives 640, whose low byte is 128. The
      // final remainder turns 255 into 0, so the last of 256 entries is not used.
      const INT Entry = (INT(std::fmod(std::trunc(256.0 * Cycle), 65536.0)) & 255) % 255;
      const FColor C = PaletteColor(Palette, Entry);
      Base = ColorVector(C).UnsafeNormal();
      return 2.8f * C.FBrightness();
    }
    case 10:
      // Full strength lasts for the first third of the life, then falls in a straight line: 1.5 *
      // (1 - 2/3) gives 0.5 at two thirds, and the end gives 0.
      return Min(1.f, 1.5f * (1.f - Actor->LifeFraction()));
    default:
      return 0.f;
  }
}

}  // namespace

// The zeroes matter, since Update leaves Position and Radius untouched for sunlight and Direction
// untouched for point lights. Without an actor Update returns at once and the record stays black
// with revision -1.
FDynamicLight::FDynamicLight(AActor* InActor)
    : Actor(InActor),
      Revision(-1),
      Color(0.f, 0.f, 0.f, 0.f),
      Position(0.f, 0.f, 0.f),
      Direction(0.f, 0.f, 0.f),
      Radius(0.f),
      Dynamic(0),
      Changed(0),
      SortKey(0),
      Alpha(1.f) {
  Update();
}

void FDynamicLight::Update() {
  if (!Actor)
    return;
  FVector HSV, Base;
  QuorinHSV_to_HSV(HSV, FVector(Actor->LightHue, Actor->LightSaturation, 255.f));
  HSV_to_RGB(Base, HSV);
  // This runs before Base is used because it may replace it. The animated factor is sampled at the
  // level time of this call and held in Color until the next Update.
  const FLOAT Factor = BrightnessFactor(Actor, Base);
  const FLOAT Scale = Actor->LevelInfo ? Actor->LevelInfo->LightBrightnessScale : 1.f;
  const FVector C = Base * ((Actor->LightBrightness / 255.f) * Factor * Scale);
  Color = FPlane(C.X, C.Y, C.Z, 0.f);

  if (Actor->LightEffect == LE_Sunlight) {
    Direction = Actor->Rotation.Vector();
  } else {
    Position = Actor->Location;
    Radius = Actor->WorldLightRadius();
    if (IsSpot(Actor->LightEffect))
      Direction = Actor->Rotation.Vector();
  }
  Alpha = 1.f;
  Dynamic = (Actor->ActorFlags & AActor::bDynamicLight) != 0;
  Changed = !Dynamic && ((Actor->ActorFlags2 & AActor::bLightChanged) || (Actor->ActorFlags & AActor::bDestroyed));
  Revision = Actor->LightRevision;
}

// V is not normalised, so Dot is the distance times the cosine of the angle, and the distance
// cancels out: the result is 2 * cosine * Falloff. Facing the light at distance 50 of radius 100,
// T is 0.5, Falloff is 0.5 and the result is 1.
FLOAT QuorinAttenuation(FLOAT Distance, FLOAT Radius, const FVector& V, const FVector& N) {
  const FLOAT Dot = V | N;
  if (Dot <= 0.f || Distance > Radius || Radius <= 0.f || Distance <= 0.f)
    return 0.f;
  const FLOAT T = Distance / Radius;
  const FLOAT Falloff = 1.f - 3.f * T * T + 2.f * T * T * T;
  return 2.f * Abs(Dot / Radius) * Falloff / T;
}

FLOAT FDynamicLight::SampleIntensity(FVector P, FVector N) const {
  if (!Actor)
    return 0.f;
  const FVector V = Position - P;
  const FLOAT D = V.Size();
  const FLOAT R = Radius;
  switch (Actor->LightEffect) {
    case LE_Sunlight: {
      // Direction is the way the light travels, so a surface facing the sun has a negative dot
      // product; head on it gives the full 2.
      const FLOAT Dot = Direction | N;
      return Dot < 0.f ? -2.f * Dot : 0.f;
    }
    case LE_Cylinder:
      return D < R ? 2.f * Max(0.f, 1.f - (V.X * V.X + V.Y * V.Y) / (R * R)) : 0.f;
    case LE_Shell:
      return (V | N) > 0.f && D < R ? 2.f * appSqrt(1.02f - D / R) : 0.f;
    case LE_QuadraticNonIncidence:
      return (V | N) > 0.f && D * D < R * R ? 2.f * (1.02f - D * D / (R * R)) : 0.f;
    case LE_Spotlight:
    case LE_StaticSpot: {
      // A positive result here also proves that D is not 0, which the division by D below relies
      // on.
      const FLOAT A = QuorinAttenuation(D, R, V, N);
      if (A <= 0.f)
        return 0.f;
      // C is the cosine at the cone's edge and S is D times the cosine off the axis. With a cone
      // of 128, C is 0.5: on the axis the factor is 1, at a cosine of 0.75 it is 0.25, and at the
      // edge it is 0.
      const FLOAT C = 1.f - Actor->LightCone / 256.f;
      const FLOAT S = (-V) | Direction;
      if (S > 0.f && S * S > C * C * D * D)
        return A * Square((S / D - C) / (1.f - C));
      return 0.f;
    }
    default:
      return QuorinAttenuation(D, R, V, N);
  }
}

FLOAT AActor::LifeFraction() {
  const AActor* Default = GetClass() ? (const AActor*)GetClass()->GetDefaultObject() : nullptr;
  const FLOAT Span = Default ? Default->LifeRemaining : 0.f;
  // A class without a life span has no fraction of it spent.
  if (Span == 0.f)
    return 0.f;
  return Clamp(1.f - LifeRemaining / Span, 0.f, 1.f);
}

FDynamicLight* AActor::GetLightRenderData() {
  if (!LightRenderData)
    LightRenderData = new FDynamicLight(this);
  if (LightRenderData->Revision != LightRevision)
    LightRenderData->Update();
  return LightRenderData;
}

QWORD ActorLightCacheId(const AActor* Actor) { return (QWORD)Actor->GetIndex() * 256 + 3; }

// The key is written into the light's record, which is shared by the actors it lights, so it holds
// only until the same light is ranked for another actor.
void CalcSortKey(FDynamicLight* Light, FDynamicActor* Actor, FSphere Sphere) {
  AActor* LightActor = Light->Actor;
  const FLOAT Brightness = LightActor ? LightActor->LightBrightness : 0.f;
  const BYTE Effect = LightActor ? LightActor->LightEffect : 0;
  if (Effect == LE_Sunlight) {
    Light->SortKey = 2147483646;
    return;
  }
  const FVector Centre(Sphere.X, Sphere.Y, Sphere.Z);
  // The key falls with the squared distance and reaches 0 where the light's radius just touches
  // the sphere. Brightness 100, radius 300, sphere radius 100 and distance 200 give 102400 * (1 -
  // 40000 / 160000) = 76800.
  const FLOAT Reach = Square(Light->Radius + Sphere.W);
  const FLOAT Key = Reach > 0.f ? 1024.f * Brightness * (1.f - (Centre - Light->Position).SizeSquared() / Reach)
                                : -1.f;
  if (IsSpot(Effect)) {
    const FVector U = (Centre - Light->Position).SafeNormal();
    const FLOAT Dot = U | Light->Direction;
    // Squaring the cosine limit makes this test wider than the one in SampleIntensity, so an actor
    // whose centre lies just outside the cone can still be ranked: a cone of 128 passes above 0.25
    // instead of 0.5. A key of 0 keeps the light out of the cache.
    if (!(Dot > 0.f && Dot > Square(1.f - LightActor->LightCone / 256.f))) {
      Light->SortKey = 0;
      return;
    }
  }
  Light->SortKey = appRound(Key);
}

INT Compare(FActorLightInfluence& A, FActorLightInfluence& B) {
  const INT KeyA = A.Light && A.Light->LightRenderData ? A.Light->LightRenderData->SortKey : 0;
  const INT KeyB = B.Light && B.Light->LightRenderData ? B.Light->LightRenderData->SortKey : 0;
  // Two comparisons are used because subtracting a negative key from the sunlight key would
  // overflow an INT.
  return (KeyB > KeyA) - (KeyB < KeyA);
}

namespace {

// Whether a cached light still stands for the same, living light.
UBOOL CachedLightLives(const FActorLightInfluence& Entry) {
  AActor* Light = Entry.Light;
  // The stored pointer may outlive its object, so it is dereferenced only once the object table
  // still returns it for the stored index.
  if (!Light || UObject::GetIndexedObject(Entry.LightIndex) != Light || Light->GetClass() != Entry.LightClass)
    return 0;
  return !(Light->ActorFlags & AActor::bDestroyed) && Light->LightRenderData;
}

INT KeyOf(const FActorLightInfluence& Entry) { return Entry.Light->LightRenderData->SortKey; }

}  // namespace

namespace {

// The lighting overlay: with the engine's light-debug switch on, a pawn drawn
// in its viewport's current view lists its cached lights on the canvas.
void DrawLightDebug(FSceneNode* SceneNode, AActor* Actor, const FSphere& Sphere, const FActorLightCache& Cache) {
  UEngine* Engine = Actor->XLevel ? Actor->XLevel->Engine : nullptr;
  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  if (!Engine || !Engine->bLightDebug || !Actor->IsA(APawn::StaticClass()) || !Viewport ||
      Viewport->CurrentSceneNode != SceneNode)
    return;
  UCanvas* Canvas = Cast<UCanvas>(Viewport->Canvas);
  if (!Canvas)
    return;
  const FColor Yellow(255, 255, 0, 255);
  Canvas->PenY += 16.f;
  _DrawStat(Canvas, Yellow, 4, " Lighting - actor:%s sphereradius %f ", Actor->GetName(), Sphere.W);
  Canvas->PenY += 3.f;
  for (INT i = 0; i < Cache.NumLights; i++) {
    const FActorLightInfluence& Entry = Cache.Lights[i];
    const FDynamicLight* Light = Entry.Light ? Entry.Light->LightRenderData : nullptr;
    if (!Light)
      continue;
    const FLOAT Distance = (Light->Position - FVector(Sphere.X, Sphere.Y, Sphere.Z)).Size();
    _DrawStat(Canvas, Yellow, 4,
              "[%i]{%2i}(%s) Rad %4.4f Col %3.2f %3.2f %3.2f Alph %4.4f Dst %4.5f Ky %i br %3.2f v=%u lv=%u", i,
              INT(Entry.Light->LightType), Entry.Light->GetName(), Light->Radius, Light->Color.X, Light->Color.Y,
              Light->Color.Z, Light->Alpha, Distance, Light->SortKey, Entry.Light->LightBrightness,
              unsigned(Entry.Visible), unsigned(Entry.WasVisible));
  }
}

}  // namespace

// Entries carry over from the last call: stale ones are dropped, candidates join or displace
// weaker ones, and the rest are ranked, tested for visibility and cut to the budget. Alpha, like
// SortKey, goes into the shared light record.
TList<FDynamicLight*>* GetRelevantLights(FSceneNode* SceneNode, FDynamicActor* Record, FSphere Sphere,
                                         FDynamicLight** Lights, INT NumLights) {
  AActor* Actor = Record ? Record->Actor : nullptr;
  if (!Actor)
    return nullptr;
  const DOUBLE Now = SceneNode && SceneNode->Viewport ? SceneNode->Viewport->FrameTime : 0.0;
  constexpr DOUBLE FadeTime = 0.35;

  FMemCache::FCacheItem* Item = nullptr;
  const QWORD Id = ActorLightCacheId(Actor);
  // A found or created item stays in use until the Unlock at the end; the early return above comes
  // before it, so no path leaves it locked.
  FActorLightCache* Cache = GCache.IsInitialized() ? (FActorLightCache*)GCache.Get(Id, Item) : nullptr;
  if (!Cache && GCache.IsInitialized())
    if ((Cache = (FActorLightCache*)GCache.Create(Id, Item, sizeof(FActorLightCache))))
      Cache->NumLights = 0;
  // Without the memory cache the choice starts empty each time.
  FActorLightCache Scratch;
  if (!Cache) {
    Cache = &Scratch;
    Cache->NumLights = 0;
    Item = nullptr;
  }

  // Keep the cached lights that still live and still reach the actor.
  INT Kept = 0;
  for (INT i = 0; i < Cache->NumLights; i++) {
    FActorLightInfluence& Entry = Cache->Lights[i];
    if (!CachedLightLives(Entry))
      continue;
    // The old key may belong to another actor, so it is computed again before it is judged; 0 or
    // less means out of reach.
    CalcSortKey(Entry.Light->LightRenderData, Record, Sphere);
    if (KeyOf(Entry) <= 0)
      continue;
    Entry.Relevant = 0;
    Cache->Lights[Kept++] = Entry;
  }
  Cache->NumLights = Kept;

  // Rank the candidates and give each a cache entry when it earns one.
  for (INT i = 0; i < NumLights; i++)
    CalcSortKey(Lights[i], Record, Sphere);
  // This reorders the caller's array. Going from strongest to weakest means a later candidate
  // cannot displace an earlier one, because displacing needs a strictly smaller key.
  std::stable_sort(Lights, Lights + NumLights,
                   [](const FDynamicLight* A, const FDynamicLight* B) { return A->SortKey > B->SortKey; });
  for (INT i = 0; i < NumLights; i++) {
    FDynamicLight* Light = Lights[i];
    FActorLightInfluence* Entry = nullptr;
    for (INT j = 0; j < Cache->NumLights && !Entry; j++)
      if (Cache->Lights[j].Light == Light->Actor)
        Entry = &Cache->Lights[j];
    if (!Entry && Light->SortKey > 0) {
      if (Cache->NumLights < FActorLightCache::MaxLights) {
        Entry = &Cache->Lights[Cache->NumLights++];
      } else {
        // With the cache full, the weakest entry below the candidate gives way: among keys 500,
        // 700 and 900, a candidate of 600 replaces 500, while one of 400 finds no place.
        for (INT j = 0; j < Cache->NumLights; j++)
          if (KeyOf(Cache->Lights[j]) < Light->SortKey && (!Entry || KeyOf(Cache->Lights[j]) < KeyOf(*Entry)))
            Entry = &Cache->Lights[j];
      }
      if (Entry) {
        Entry->Light = Light->Actor;
        Entry->LightIndex = Light->Actor->GetIndex();
        Entry->LightClass = Light->Actor->GetClass();
        Entry->FadeStart = -FadeTime;
        Entry->Visible = Entry->WasVisible = 0;
      }
    }
    if (Entry)
      Entry->Relevant = 1;
  }
  std::stable_sort(Cache->Lights, Cache->Lights + Cache->NumLights,
                   [](const FActorLightInfluence& A, const FActorLightInfluence& B) {
                     return Compare(const_cast<FActorLightInfluence&>(A), const_cast<FActorLightInfluence&>(B)) < 0;
                   });

  // Visibility tests, at most one per light every FadeTime.
  for (INT i = 0; i < Cache->NumLights; i++) {
    FActorLightInfluence& Entry = Cache->Lights[i];
    if (Entry.FadeStart > Now - FadeTime)
      continue;
    FDynamicLight* Light = Entry.Light->LightRenderData;
    const FVector Target(Sphere.X, Sphere.Y, Sphere.Z);
    // Sunlight has no position, so the trace starts 65536 units back along its direction.
    const FVector Source =
        Entry.Light->LightEffect == LE_Sunlight ? Target - Light->Direction * 65536.f : Light->Position;
    Entry.WasVisible = Entry.Visible;
    Entry.Visible = 0;
    if (Entry.Relevant) {
      Entry.Visible = 1;
      // Only immovable lights on actors that ask for it are traced; any other candidate counts as
      // visible.
      if ((Actor->ActorFlags2 & AActor::bOcclusionTestedStaticLights) &&
          (Entry.Light->ActorFlags & AActor::bNotMovable) && Actor->XLevel) {
        FCheckResult Hit;
        Entry.Visible = Actor->XLevel->SingleLineCheck(Hit, Actor, Source, Target, 0x304);
      }
    }
    Entry.FadeStart = Now - FadeTime;
  }

  // The budget's worth of visible (or fading) lights, last taken first.
  TList<FDynamicLight*>* Result = nullptr;
  const INT Budget = Min<INT>(Actor->MaxLights, 8);
  INT Taken = 0;
  for (INT i = 0; i < Cache->NumLights && Taken < Budget; i++) {
    FActorLightInfluence& Entry = Cache->Lights[i];
    if (!Entry.Visible && !Entry.WasVisible)
      continue;
    FDynamicLight* Light = Entry.Light->LightRenderData;
    const FLOAT P = Entry.WasVisible ? 1.f : 0.f, C = Entry.Visible ? 1.f : 0.f;
    Light->Alpha = P + (C - P) * FLOAT((Now - Entry.FadeStart) / FadeTime);
    Result = new (GSceneMem) TList<FDynamicLight*>(Light, Result);
    Taken++;
  }
  DrawLightDebug(SceneNode, Actor, Sphere, *Cache);
  // The debug lines above read the cache, so they come before the unlock; the scratch cache has no
  // item to release.
  if (Item)
    Item->Unlock();
  return Result;
}

void _DrawStat(UCanvas* Canvas, FColor Color, INT X, const char* Format, ...) {
  if (!Canvas || !Format)
    return;
  // The whole text, however long the names in it.
  va_list Args;
  va_start(Args, Format);
  va_list Again;
  // The measuring call below uses up Args, so the second pass needs its own copy.
  va_copy(Again, Args);
  const int Length = vsnprintf(nullptr, 0, Format, Args);
  va_end(Args);
  std::string Text(size_t(Length > 0 ? Length : 0), '\0');
  if (Length > 0)
    vsnprintf(Text.data(), Text.size() + 1, Format, Again);
  va_end(Again);
  Canvas->DrawColor = Color;
  Canvas->PenX = FLOAT(X);
  Canvas->WrappedPrintf(Canvas->Font, 0, "%s", Text.c_str());
  Canvas->PenY -= 4.f;
}

void SetLightForVertexShader(const FDynamicLight* Light, const FSphere& Sphere, FLOAT SunlightScale) {
  if (!Light || !Light->Actor)
    return;
  const BYTE Effect = Light->Actor->LightEffect;
  const FVector Colour = FVector(Light->Color.X, Light->Color.Y, Light->Color.Z) * Light->Alpha;
  if (Effect == LE_Sunlight) {
    const FVector Sun = Colour * SunlightScale;
    // Sunlight has one slot and leaves g_NumLights alone, so a later sunlight replaces an earlier
    // one. The vector is negated to point towards the sun.
    g_SunlightColor[0] = FPlane(Sun.X, Sun.Y, Sun.Z, 1.f);
    g_SunlightVector[0] = FPlane(-Light->Direction.X, -Light->Direction.Y, -Light->Direction.Z, 0.f);
    return;
  }
  if (IsSpot(Effect) || g_NumLights >= 8 || g_NumLights < 0)
    return;
  const FVector Half = Colour * 0.5f;
  const FLOAT R = Light->Radius;
  g_PointLightColors[g_NumLights] = FPlane(Half.X, Half.Y, Half.Z, 1.f);
  g_PointLightPositions[g_NumLights] = FPlane(Light->Position.X, Light->Position.Y, Light->Position.Z, R);
  // Taken as factors of 1, D, D * D and 1 / D, the point-light terms give 2R / D - 6D / R + 4D * D
  // / (R * R), which equals the 2 * Falloff / T of QuorinAttenuation. At D 50 and R 100 both come
  // to 2.
  g_PointLightAttenuations[g_NumLights] = Effect == LE_QuadraticNonIncidence
                                              ? FPlane(2.f, 0.f, -2.f / (R * R), 0.f)
                                              : FPlane(0.f, -6.f / R, 4.f / (R * R), 2.f * R);
  // Nothing here resets the count, so it must be back at 0 before the first light of a new set.
  g_NumLights++;
}
