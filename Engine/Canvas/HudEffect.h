// HUD screen effects: full-screen particle overlays over the view (blood
// splats, dirt, rain). The game's HUD script owns the effect objects: it calls
// Initialize once, CreateParticles when something happens and DrawHudEffect
// with its canvas every frame. Each effect keeps a fixed pool of textured,
// rotated, growing quads in screen space (-1 to 1) that fade in, move, slide
// down and fade out over the effect's lifetime; all of them are drawn in one
// draw call. Main thread only. Engine code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Object/Object.h"
#include "Engine/Render/DefaultStreams.h"

class AActor;
class FRenderInterface;
class UCanvas;
class UMaterial;

// One particle of an effect's pool (twenty-one floats).
struct FHudParticle {
  FLOAT StartTime;     // level time, seconds
  FLOAT MoveTime;
  FLOAT GrowTime;
  FLOAT MoveDistance;
  FLOAT SlideRate;
  FLOAT FadeInTime;
  FLOAT FadeOutStart;  // age at which the fade-out starts
  FLOAT Extra;         // copied, not read natively
  FLOAT WidthScale;
  FLOAT Size;
  FLOAT MaxAlpha;      // 0 to 1
  FLOAT Brightness;    // 0 to 1
  FLOAT Rotation;      // radians
  FLOAT HeightScale;
  FVector Position;    // screen space, -1 to 1
  FLOAT U0, V0, U1, V1;  // atlas cell
};
static_assert(sizeof(FHudParticle) == 21 * sizeof(FLOAT), "twenty-one floats");

// The thirty parameters each effect's Initialize sets (the script classes
// hold them after the base class's fields, in this order).
struct FHudEffectParameters {
  FLOAT AlphaMax, AlphaMin;
  FLOAT BrightnessMax, BrightnessMin;
  FLOAT WidthParam;
  FLOAT ExtraParam;
  FLOAT FadeInBase, FadeInVariance;
  FLOAT FadeOutBase, FadeOutVariance;
  FLOAT MoveTimeBase, MoveTimeVariance;
  FLOAT SizeMax, SizeMin;
  FLOAT SlideMin;
  FLOAT MoveDistanceParam;
  FLOAT DelayPerDistance;
  FLOAT StartVariance;
  FLOAT GrowTimeBase, GrowTimeVariance;
  FLOAT UnreadParam;
  FLOAT StretchBase, StretchRange;
  FLOAT SlideRange;
  FLOAT SlideSizeScale;
  FLOAT AttenConstant, AttenLinear, AttenQuadratic;
  FLOAT SizeClampMax, SizeClampMin;
};

class UHudEffect : public UObject {
  DECLARE_CLASS(UHudEffect, UObject, 0, "Engine")

public:
  INT MaxParticles;
  FVector ReferenceDir;
  FVector EffectDir;
  INT ScriptValue1;
  FLOAT Lifetime;        // a particle is active while its age is below it
  UMaterial* Material;   // an atlas of CellsX x CellsY cells
  INT CellsX;
  INT CellsY;
  INT ScriptValue2;
  AActor* TimeSource;    // its level's time drives the effect; without it nothing happens
  FVector MoveDir;       // screen direction particles move away from
  FVector SideDir;
  TArrayNoInit<FHudParticle> Particles;
  TArrayNoInit<FHudParticle> ActiveParticles;  // the active ones as of the last update

  UHudEffect() = default;
  virtual ~UHudEffect() { ConditionalDestroy(); }

  // Renders through the canvas viewport's render interface, when it has one.
  virtual void DrawEffect(UCanvas* Canvas);
  // Updates the active set and draws it: one draw, screen coordinates.
  virtual void Render(FRenderInterface* RI);
  virtual void UpdateActiveParticles();
  // Refills up to Count free particles of the pool.
  virtual void CreateParticles(INT Count) {}
  // Every particle starts at time 0 (active until the level time passes the lifetime).
  virtual void ClearParticles();
  virtual void Initialize() {}
  // Whether the last update found active particles.
  virtual UBOOL IsActive() { return ActiveParticles.Num() > 0; }

  // The level time of TimeSource's level.
  FLOAT Now() const;
  // How many of the active particles are drawn: all of them, up to as many
  // as one draw's vertex array holds (six vertices each). Script may grow the
  // pool past that.
  INT DrawnParticleCount() const;

  DECLARE_FUNCTION(execInitialize);
  DECLARE_FUNCTION(execCreateParticles);
  DECLARE_FUNCTION(execClearParticles);
  DECLARE_FUNCTION(execDrawHudEffect);
  DECLARE_FUNCTION(execIsActive);

protected:
  // Sets the common fields and the pool (zero-filled particles) and the
  // parameters from one column of the effects' table.
  void InitializeEffect(FHudEffectParameters& Params, const FHudEffectParameters& Values, const TCHAR* MaterialName,
                        FLOAT InLifetime);
  // The shared creation: blood and dirt, or rain.
  void CreateEffectParticles(const FHudEffectParameters& Params, INT Count, UBOOL bRain);
};

class UHudEffectBlood : public UHudEffect {
  DECLARE_CLASS(UHudEffectBlood, UHudEffect, 0, "Engine")

public:
  FHudEffectParameters Params;
  virtual ~UHudEffectBlood() { ConditionalDestroy(); }
  void CreateParticles(INT Count) override { CreateEffectParticles(Params, Count, 0); }
  void Initialize() override;
};

class UHudEffectDirt : public UHudEffect {
  DECLARE_CLASS(UHudEffectDirt, UHudEffect, 0, "Engine")

public:
  FHudEffectParameters Params;
  virtual ~UHudEffectDirt() { ConditionalDestroy(); }
  void CreateParticles(INT Count) override { CreateEffectParticles(Params, Count, 0); }
  void Initialize() override;
};

class UHudEffectRain : public UHudEffect {
  DECLARE_CLASS(UHudEffectRain, UHudEffect, 0, "Engine")

public:
  FHudEffectParameters Params;
  virtual ~UHudEffectRain() { ConditionalDestroy(); }
  void CreateParticles(INT Count) override { CreateEffectParticles(Params, Count, 1); }
  void Initialize() override;
};

// The vertices of an effect's active particles, six (two triangles) per
// particle, generated straight into the render interface's buffer.
class FHudParticleVertexStream : public FParticleVertexStream<FHudParticleVertex> {
public:
  explicit FHudParticleVertexStream(UHudEffect* InEffect) : Effect(InEffect) {}

  INT GetSize() override;
  INT NumVerts() override;
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;

  UHudEffect* Effect;
};

// The by-name table of the effects' natives.
extern FNativeEntry GEngineUHudEffectNatives[];
