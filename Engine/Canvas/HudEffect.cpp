// HUD screen effects: the particle pools, their creation from the seeded
// random source, the vertices and the one draw.
#include "Engine/Canvas/HudEffect.h"

#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"

// Runs full-screen particle overlays from a fixed pool whose slots are reused once their particles
// have aged past Lifetime. Initialisation loads the material and fills the pool; creation restarts
// expired slots with random values; UpdateActiveParticles copies the live ones into
// ActiveParticles. Render refreshes that list and draws it through FHudParticleVertexStream, which
// works out position, size and alpha from each particle's age alone, so nothing is stepped from
// frame to frame. TimeSource must be set before particles are created or drawn, and an empty
// ActiveParticles list stops Render at once.
IMPLEMENT_CLASS(UHudEffect)
IMPLEMENT_CLASS(UHudEffectBlood)
IMPLEMENT_CLASS(UHudEffectDirt)
IMPLEMENT_CLASS(UHudEffectRain)

BEGIN_SCRIPT_STRUCT(FHudParticle, "HudParticle")
  SCRIPT_PROPERTY(StartTime, 0)
  SCRIPT_PROPERTY(MoveTime, 0)
  SCRIPT_PROPERTY(GrowTime, 0)
  SCRIPT_PROPERTY(MoveDistance, 0)
  SCRIPT_PROPERTY(SlideRate, 0)
  SCRIPT_PROPERTY(FadeInTime, 0)
  SCRIPT_PROPERTY(FadeOutStart, 0)
  SCRIPT_PROPERTY(Extra, 0)
  SCRIPT_PROPERTY(WidthScale, 0)
  SCRIPT_PROPERTY(Size, 0)
  SCRIPT_PROPERTY(MaxAlpha, 0)
  SCRIPT_PROPERTY(Brightness, 0)
  SCRIPT_PROPERTY(Rotation, 0)
  SCRIPT_PROPERTY(HeightScale, 0)
  SCRIPT_PROPERTY(Position, 0)
  SCRIPT_PROPERTY(U0, 0)
  SCRIPT_PROPERTY(V0, 0)
  SCRIPT_PROPERTY(U1, 0)
  SCRIPT_PROPERTY(V1, 0)
END_SCRIPT_STRUCT(FHudParticle)
SCRIPT_STRUCT_HOME(FHudParticle, UHudEffect)

BEGIN_SCRIPT_LAYOUT(UHudEffect)
  SCRIPT_PROPERTY(MaxParticles, 0)
  SCRIPT_PROPERTY(ReferenceDir, 0)
  SCRIPT_PROPERTY(EffectDir, 0)
  SCRIPT_PROPERTY(ScriptValue1, 0)
  SCRIPT_PROPERTY(Lifetime, 0)
  SCRIPT_PROPERTY(Material, 0)
  SCRIPT_PROPERTY(CellsX, 0)
  SCRIPT_PROPERTY(CellsY, 0)
  SCRIPT_PROPERTY(ScriptValue2, 0)
  SCRIPT_PROPERTY(TimeSource, 0)
  SCRIPT_PROPERTY(MoveDir, 0)
  SCRIPT_PROPERTY(SideDir, 0)
  SCRIPT_PROPERTY(Particles, 0)
  SCRIPT_PROPERTY(ActiveParticles, 0)
END_SCRIPT_LAYOUT(UHudEffect)

// The thirty parameters of a subclass, under their own names.
#define HUD_PARAMETER(Name) SCRIPT_PROPERTY_AT(#Name, FLOAT, SL_OFFSET(Params.Name), 0)
#define HUD_EFFECT_LAYOUT(TClass)                                                                                \
  BEGIN_SCRIPT_LAYOUT(TClass)                                                                                    \
  HUD_PARAMETER(AlphaMax) HUD_PARAMETER(AlphaMin) HUD_PARAMETER(BrightnessMax) HUD_PARAMETER(BrightnessMin)     \
  HUD_PARAMETER(WidthParam) HUD_PARAMETER(ExtraParam) HUD_PARAMETER(FadeInBase) HUD_PARAMETER(FadeInVariance)   \
  HUD_PARAMETER(FadeOutBase) HUD_PARAMETER(FadeOutVariance) HUD_PARAMETER(MoveTimeBase)                         \
  HUD_PARAMETER(MoveTimeVariance) HUD_PARAMETER(SizeMax) HUD_PARAMETER(SizeMin) HUD_PARAMETER(SlideMin)         \
  HUD_PARAMETER(MoveDistanceParam) HUD_PARAMETER(DelayPerDistance) HUD_PARAMETER(StartVariance)                 \
  HUD_PARAMETER(GrowTimeBase) HUD_PARAMETER(GrowTimeVariance) HUD_PARAMETER(UnreadParam)                        \
  HUD_PARAMETER(StretchBase) HUD_PARAMETER(StretchRange) HUD_PARAMETER(SlideRange) HUD_PARAMETER(SlideSizeScale) \
  HUD_PARAMETER(AttenConstant) HUD_PARAMETER(AttenLinear) HUD_PARAMETER(AttenQuadratic)                         \
  HUD_PARAMETER(SizeClampMax) HUD_PARAMETER(SizeClampMin)                                                       \
  END_SCRIPT_LAYOUT(TClass)
HUD_EFFECT_LAYOUT(UHudEffectBlood)
HUD_EFFECT_LAYOUT(UHudEffectDirt)
HUD_EFFECT_LAYOUT(UHudEffectRain)
#undef HUD_EFFECT_LAYOUT
#undef HUD_PARAMETER

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UHudEffect, Initialize, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(UHudEffect, ClearParticles, -1, 0)
struct UHudEffect_execCreateParticles_Parms {
  INT Count;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UHudEffect, CreateParticles, -1, 0)
  SCRIPT_PARM(Count, 0)
END_SCRIPT_NATIVE_FUNCTION(UHudEffect, CreateParticles, -1)
struct UHudEffect_execDrawHudEffect_Parms {
  UCanvas* Canvas;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UHudEffect, DrawHudEffect, -1, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_NATIVE_FUNCTION(UHudEffect, DrawHudEffect, -1)
struct UHudEffect_execIsActive_Parms {
  // A script bool comes back as a full DWORD, which is why execIsActive writes four bytes through
  // Result.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UHudEffect, IsActive, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UHudEffect, IsActive, -1)

void UHudEffect::execInitialize(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  Initialize();
}
IMPLEMENT_FUNCTION(UHudEffect, -1, execInitialize)

void UHudEffect::execCreateParticles(FFrame& Stack, RESULT_DECL) {
  // Arguments are read off the script stream in declared order, and P_FINISH closes the list
  // before the native work starts; otherwise the interpreter would resume in the middle of the
  // call.
  P_GET_INT(Count);
  P_FINISH;
  CreateParticles(Count);
}
IMPLEMENT_FUNCTION(UHudEffect, -1, execCreateParticles)

void UHudEffect::execClearParticles(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ClearParticles();
}
IMPLEMENT_FUNCTION(UHudEffect, -1, execClearParticles)

void UHudEffect::execDrawHudEffect(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_FINISH;
  DrawEffect(Canvas);
}
IMPLEMENT_FUNCTION(UHudEffect, -1, execDrawHudEffect)

void UHudEffect::execIsActive(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = IsActive() ? 1 : 0;
}
IMPLEMENT_FUNCTION(UHudEffect, -1, execIsActive)

FNativeEntry GEngineUHudEffectNatives[] = {
    MAP_NATIVE(UHudEffect, execInitialize)
    MAP_NATIVE(UHudEffect, execCreateParticles)
    MAP_NATIVE(UHudEffect, execClearParticles)
    MAP_NATIVE(UHudEffect, execDrawHudEffect)
    MAP_NATIVE(UHudEffect, execIsActive)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, UHudEffect)

namespace {

// Every initialisation writes this into MaxParticles and sizes the pool with it. At six vertices a
// particle, a full pool needs 1500 vertices.
constexpr INT POOL_SIZE = 250;

// The parameter columns of blood, dirt and rain.
constexpr FHudEffectParameters BloodValues = {1, 1, 1, 1, 1, 1, 0.001f, 0.2f, 1, 3, 0.1f, 0.01f, 0.8f, 0.5f, 0,
                                              0.1f, 0.01f, 0.02f, 0.01f, 0, 0, 1, 0, 0, 0.01f, 1, 5, 0, 0.25f, 0.01f};
// The values are positional, so they follow the member order of FHudEffectParameters. Reordering
// that struct changes every effect without a compile error.
constexpr FHudEffectParameters DirtValues = {1, 1, 1, 1, 1, 0, 0.001f, 0.2f, 1, 3, 0.1f, 0.01f, 0.8f, 0.5f, 0,
                                             0, 0.01f, 0.02f, 0.01f, 0, 0, 0, 0, 0, 0.01f, 1, 5, 0, 0.25f, 0.01f};
constexpr FHudEffectParameters RainValues = {1, 1, 0.33f, 0.25f, 1, 0, 0.001f, 0.2f, 1, 3, 0.1f, 0.01f, 2.5f, 2.f, 0,
                                             0, 0.01f, 0.02f, 0.1f, 0, 0, 1, 0, 0, 0.01f, 1, 5, 0, 0.25f, 0.01f};

// A number in -1 to 1 from the seeded source.
FLOAT SignedRand() { return 2.f * (appSRand() - 0.5f); }

}  // namespace

// The cap keeps six vertices per particle within what one vertex array can hold. The buffer size,
// the fill loop and the primitive count all go through this number, so they agree even when the
// list is cut short.
INT UHudEffect::DrawnParticleCount() const {
  return Min(ActiveParticles.Num(), TArray<FHudParticleVertex>::Limit / 6);
}

// Level time narrowed to FLOAT, or 0 when there is no source or the source is in no level.
FLOAT UHudEffect::Now() const {
  return TimeSource && TimeSource->XLevel ? FLOAT(TimeSource->XLevel->ElapsedTime) : 0.f;
}

// Params is the subclass's own block, overwritten whole, so values that script set earlier are
// lost. If the name does not yield a material, Material is null and Render draws nothing.
void UHudEffect::InitializeEffect(FHudEffectParameters& Params, const FHudEffectParameters& Values,
                                  const TCHAR* MaterialName, FLOAT InLifetime) {
  Material = Cast<UMaterial>(StaticLoadObject(UMaterial::StaticClass(), nullptr, MaterialName, nullptr, 2, nullptr));
  Lifetime = InLifetime;
  MaxParticles = POOL_SIZE;
  Params = Values;
  Particles.Empty(POOL_SIZE);
  // The new particles are zeroed (script clears them before use anyway).
  Particles.AddZeroed(MaxParticles);
}

void UHudEffectBlood::Initialize() {
  InitializeEffect(Params, BloodValues, "t_interface_mb.screen_effects.t_splats_finalbl", 5.f);
}
void UHudEffectDirt::Initialize() {
  InitializeEffect(Params, DirtValues, "t_interface_mb.screen_effects.t_dirt_finalbl", 3.f);
}
void UHudEffectRain::Initialize() {
  InitializeEffect(Params, RainValues, "t_interface_mb.screen_effects.t_rain_finalbl", 3.f);
}

// StartTime 0 frees a slot by age: at time 12 with a Lifetime of 5 its age is 12, so creation may
// take it. The other fields stay as they were, since creation rewrites them.
void UHudEffect::ClearParticles() {
  ActiveParticles.Empty(Particles.Num());
  for (INT i = 0; i < Particles.Num(); i++)
    Particles(i).StartTime = 0.f;
}

// Rebuilds the list as copies in pool order, so later changes to the pool show only after the next
// call. A particle whose StartTime is still ahead has a negative age and counts as active, which
// keeps its slot from being reused before it appears.
void UHudEffect::UpdateActiveParticles() {
  ActiveParticles.Empty(Particles.Num());
  const FLOAT Time = Now();
  for (INT i = 0; i < Particles.Num(); i++)
    if (Time - Particles(i).StartTime < Lifetime)
      ActiveParticles.AddItem(Particles(i));
}

// Restarts at most Count expired slots, and fewer when fewer are free; live particles are never
// cut short. The direction members are normalised in place, so the caller's original lengths are
// gone afterwards.
void UHudEffect::CreateEffectParticles(const FHudEffectParameters& P, INT Count, UBOOL bRain) {
  if (!TimeSource)
    return;
  FLOAT Angle;
  // Rain measures its tilt from straight up, as an unsigned angle from 0 to pi. MoveDir and
  // SideDir are not set on this path and keep their earlier values.
  if (bRain) {
    ReferenceDir = FVector(0.f, 0.f, 1.f);
    EffectDir = EffectDir.SafeNormal();
    Angle = std::acos(Clamp(ReferenceDir | EffectDir, -1.f, 1.f));
  } else {
    // Dropping Z leaves only the horizontal turn between the two directions.
    ReferenceDir.Z = 0.f;
    EffectDir.Z = 0.f;
    ReferenceDir = ReferenceDir.SafeNormal();
    EffectDir = EffectDir.SafeNormal();
    // The clamp matters because rounding can push the dot product of two unit vectors just past 1,
    // where acos returns NaN.
    Angle = std::acos(Clamp(ReferenceDir | EffectDir, -1.f, 1.f));
    // acos loses the side, and the cross product restores it: from (1, 0, 0), a direction of (0,
    // 1, 0) gives +pi/2 and (0, -1, 0) gives -pi/2.
    if ((ReferenceDir ^ EffectDir).Z < 0.f)
      Angle = -Angle;
    MoveDir = FVector(-std::sin(Angle), std::cos(Angle), 0.f);
    SideDir = FVector(-std::cos(Angle), -std::sin(Angle), 0.f);
  }
  // Stretch weight: 0 when the directions are parallel or opposite, 1 when they are at right
  // angles.
  const FLOAT K = 1.f - Abs(std::cos(Angle));
  const FLOAT Time = Now();
  INT Made = 0;
  for (INT i = 0; i < Particles.Num() && i < MaxParticles && Made < Count; i++) {
    FHudParticle& H = Particles(i);
    // Also skips slots that are waiting for a delayed start, as their age is negative.
    if (Time - H.StartTime < Lifetime)
      continue;
    Made++;
    // The draws from the seeded source stand in a fixed order. Adding, removing or moving one
    // changes every later value for the same seed.
    H.Position.X = SignedRand();
    H.Position.Y = SignedRand();
    H.Position.Z = 0.f;
    // Distance from the point MoveDir on the unit circle; it both shrinks the particle and delays
    // its start.
    const FLOAT D = (H.Position - MoveDir).Size();
    // The random size is divided by a quadratic in D and then clamped. With a size of 0.6,
    // constant 1, linear 5, quadratic 0 and D 1, the result is 0.6 / 6 = 0.1.
    H.Size = Clamp((P.SizeMin + (P.SizeMax - P.SizeMin) * appSRand()) /
                       (P.AttenConstant + P.AttenLinear * D + P.AttenQuadratic * D * D),
                   P.SizeClampMin, P.SizeClampMax);
    H.StartTime = Time + P.StartVariance * SignedRand();
    H.MoveTime = P.MoveTimeBase + P.MoveTimeVariance * SignedRand();
    H.GrowTime = P.GrowTimeBase + P.GrowTimeVariance * SignedRand();
    H.MoveDistance = P.MoveDistanceParam;
    // Drawn in a statement of its own because C++ does not fix the order in which operands of +
    // are evaluated; two draws in one expression could swap.
    const FLOAT SlideR = appSRand();
    H.SlideRate = P.SlideMin + P.SlideRange * SlideR + P.SlideSizeScale * (H.Size * appSRand());
    H.FadeInTime = P.FadeInBase + P.FadeInVariance * SignedRand();
    H.FadeOutStart = P.FadeOutBase + P.FadeOutVariance * SignedRand();
    H.Extra = P.ExtraParam;
    if (bRain)
      H.WidthScale = 1.f + K * (P.WidthParam + P.StretchRange * appSRand());
    else
      H.WidthScale = P.WidthParam;
    H.MaxAlpha = P.AlphaMin + (P.AlphaMax - P.AlphaMin) * appSRand();
    H.Brightness = P.BrightnessMin + (P.BrightnessMax - P.BrightnessMin) * appSRand();
    // Rain stretches its width and takes its height straight from StretchBase; the other effects
    // stretch the height instead.
    H.HeightScale = bRain ? P.StretchBase : 1.f + K * (P.StretchBase + P.StretchRange * appSRand());
    H.StartTime += D * P.DelayPerDistance;
    H.Rotation = -Angle;
    // The last column and row come up twice as often as the others. The
    // cell counts are script values: the sums are taken in 64 bits.
    const SQWORD Column = Min<SQWORD>(appSaturatedTrunc(FLOAT(SQWORD(CellsX) + 1) * appSRand()), SQWORD(CellsX) - 1);
    const SQWORD Row = Min<SQWORD>(appSaturatedTrunc(FLOAT(SQWORD(CellsY) + 1) * appSRand()), SQWORD(CellsY) - 1);
    // The chosen cell becomes a texture rectangle. With CellsX 4, a draw of 0.9 gives 4.5,
    // truncated to 4 and held to 3, so U runs from 0.75 to 1. The cell counts must be at least 1,
    // as they are divisors here.
    H.U0 = FLOAT(Column) / FLOAT(CellsX);
    H.V0 = FLOAT(Row) / FLOAT(CellsY);
    H.U1 = FLOAT(Column + 1) / FLOAT(CellsX);
    H.V1 = FLOAT(Row + 1) / FLOAT(CellsY);
  }
  // Render leaves early on an empty list, so the first particles have to be listed here. A list
  // that is not empty is refreshed by Render itself.
  if (ActiveParticles.Num() == 0)
    UpdateActiveParticles();
}

void UHudEffect::DrawEffect(UCanvas* Canvas) {
  if (Canvas && Canvas->Viewport && Canvas->Viewport->RenderInterface)
    Render(Canvas->Viewport->RenderInterface);
}

void UHudEffect::Render(FRenderInterface* RI) {
  if (!RI || !TimeSource || ActiveParticles.Num() == 0)
    return;
  // Drops particles that have expired since the last draw and brings in those created meanwhile.
  UpdateActiveParticles();
  if (ActiveParticles.Num() == 0 || !Material)
    return;
  if (DrawnParticleCount() < ActiveParticles.Num()) {
    // Remembers only the last effect that warned, by address, so drawing the same one repeatedly
    // does not log every frame.
    static const UHudEffect* Warned = nullptr;
    if (Warned != this)
      GWarn->Logf(NAME_Warning, "%s: %d active particles; the first %d are drawn", *GetFullName(),
                  ActiveParticles.Num(), DrawnParticleCount());
    Warned = this;
  }
  UMaterial* Drawn = Material;
  // A bare bitmap carries no blend state, so it is wrapped in the built-in shader and final blend.
  // Other materials are drawn as they are, and so is the bitmap if no final blend is available.
  if (Cast<UBitmapMaterial>(Material)) {
    UZulShaderMaterial* Shader = FBuiltInShaders::GetScreenEffect_BasicMaterial();
    UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
    if (Blend) {
      if (Shader)
        Shader->SetTextureAll(Material);
      Blend->Material = Shader ? (UMaterial*)Shader : Material;
      // With depth test and depth write off, the scene's depth cannot hide the overlay, nor does
      // the overlay leave depth behind.
      Blend->FinalBlendFlags &= ~(UFinalBlend::bZWrite | UFinalBlend::bZTest);
      if (UTexture* Texture = Cast<UTexture>(Material)) {
        if (Texture->TextureFlags & UTexture::bAlphaTexture)
          Blend->FrameBufferBlending = 2;
        if (Texture->TextureFlags & UTexture::bMasked) {
          Blend->FinalBlendFlags |= UFinalBlend::bAlphaTest;
          Blend->AlphaRef = 0;
        }
      }
      Drawn = Blend;
    }
  }
  RI->PushState();
  // World and camera are identity, so the vertex positions, scattered over -1 to 1 at creation,
  // reach the orthographic projection unchanged.
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
  RI->SetTransform(TT_CameraToScreen, FOrthoMatrix(1.f, 1.f, 1.f, 0.f));
  FHudParticleVertexStream Stream(this);
  const INT Base = RI->SetDynamicStream(&Stream);
  // No index buffer: vertices are taken in sequence from Base, where the dynamic stream placed
  // them.
  RI->SetIndexBuffer(nullptr, Base);
  RI->SetMaterial(0, Drawn);
  // Two triangles for each particle, matching the six vertices the stream writes.
  RI->DrawPrimitive(0, PT_TriangleList, 2 * DrawnParticleCount());
  RI->PopState();
}

// FHudParticleVertexStream

INT FHudParticleVertexStream::GetSize() { return NumVerts() * INT(sizeof(FHudParticleVertex)); }

INT FHudParticleVertexStream::NumVerts() { return Effect ? 6 * Effect->DrawnParticleCount() : 0; }

// Dest must have room for GetSize() bytes. ActiveParticles must not change between sizing and
// filling, or the two would disagree.
void FHudParticleVertexStream::GetStreamData(void* Dest) {
  if (!Effect)
    return;
  FHudParticleVertex* V = (FHudParticleVertex*)Dest;
  const FLOAT Time = Effect->Now(), Lifetime = Effect->Lifetime;
  for (INT i = 0; i < Effect->DrawnParticleCount(); i++) {
    const FHudParticle& H = Effect->ActiveParticles(i);
    const FLOAT Age = Time - H.StartTime;
    const FLOAT FadeIn = Clamp(Age / H.FadeInTime, 0.f, 1.f);
    // Length of the fade-out. With Lifetime 5 and FadeOutStart 3, an age of 4 gives 1 - 1/2 = 0.5.
    // A length near zero would divide by zero, so it becomes a plain switch from 1 to 0 at
    // FadeOutStart.
    const FLOAT L = Lifetime - H.FadeOutStart;
    const FLOAT FadeOut =
        Abs(L) < 1e-16f ? (Age <= H.FadeOutStart ? 1.f : 0.f) : 1.f - Clamp((Age - H.FadeOutStart) / L, 0.f, 1.f);
    const FLOAT Alpha = H.MaxAlpha * FadeIn * FadeOut;
    // A grow time of 0 means full size from the start, and also avoids the division.
    const FLOAT Grow = H.GrowTime == 0.f ? 1.f : Clamp(Age / H.GrowTime, 0.f, 1.f);
    // The first MoveTime carries the particle over MoveDistance; time after that becomes slide,
    // counted in further move times and capped at 100. With MoveTime 0.1 and age 0.35 the ratio is
    // 3.5, giving Move 1 and Slide 2.5. A MoveTime of 0 gives a finished move and no slide.
    const FLOAT MoveRatio = H.MoveTime == 0.f ? 1.f : Age / H.MoveTime;
    const FLOAT Move = Clamp(MoveRatio, 0.f, 1.f);
    const FLOAT Slide = Clamp(MoveRatio - 1.f, 0.f, 100.f);
    const FLOAT Size = Grow * H.Size;
    // Half extents, since the corners lie on both sides of the centre. Only the width is divided
    // by GPixelAspectRatio, and that happens before the rotation.
    const FLOAT W = H.WidthScale * Size / GPixelAspectRatio * 0.5f, Ht = H.HeightScale * Size * 0.5f;
    FLOAT S, C;
    appSinCos(H.Rotation, S, C);
    // Turns an offset by minus the Rotation angle: at pi/2, (1, 0) becomes (0, -1). Creation
    // stores -Angle, so the quad ends up turned by +Angle.
    auto Corner = [&](FLOAT DX, FLOAT DY) { return FVector(C * DX + S * DY, -S * DX + C * DY, 0.f); };
    const FVector A = Corner(-W, -Ht), B = Corner(W, -Ht), Cc = Corner(-W, Ht), D = Corner(W, Ht);
    // The move runs against MoveDir, while the slide always goes towards negative Y whatever the
    // direction of the effect.
    const FVector Centre =
        H.Position - Effect->MoveDir * (Move * H.MoveDistance) + FVector(0.f, -1.f, 0.f) * (Slide * H.SlideRate);
    // Only the low byte is kept, so Brightness has to stay within 0 to 1: 1.01 would give 257,
    // stored as 1.
    const BYTE Grey = BYTE(appSaturatedTrunc(255.f * H.Brightness) & 0xFF);
    const FColor Colour(Grey, Grey, Grey, BYTE(appSaturatedTrunc(255.f * Alpha) & 0xFF));
    auto Put = [&](const FVector& Offset, FLOAT U, FLOAT TV) {
      V->Position = Centre + Offset;
      V->Color = Colour;
      V->U = U;
      V->V = TV;
      V++;
    };
    // Two triangles, A-D-Cc and A-B-D, share the diagonal A-D and wind the same way. The number of
    // Put calls must match the 6 in NumVerts.
    Put(A, H.U0, H.V0);
    Put(D, H.U1, H.V1);
    Put(Cc, H.U0, H.V1);
    Put(A, H.U0, H.V0);
    Put(B, H.U1, H.V0);
    Put(D, H.U1, H.V1);
  }
}

// Builds the same vertices in the stream's own array. The returned pointer holds only until the
// next call or the end of the stream.
void* FHudParticleVertexStream::GetStaticData() {
  Vertices.Empty(NumVerts());
  Vertices.Add(NumVerts());
  GetStreamData(Vertices.GetData());
  return Vertices.GetData();
}
