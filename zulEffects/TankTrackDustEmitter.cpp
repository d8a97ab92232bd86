// The track dust: registration, its native and the tint.
#include "zulEffects/TankTrackDustEmitter.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Physics/SVehicleParts.h"
#include "zulBase/zulTreadCraft.h"

// Tints the dust by the ground a vehicle hovers or drives over. Script calls SetupLighting, which
// goes from the owner to its repulsors, averages their hit colours, turns the average's brightness
// into one scale and writes the two scaled dust colours into the emitters. It works on the colours
// found at that moment, so a change of ground shows only after another call.
IMPLEMENT_CLASS(ATankTrackDustEmitter)

BEGIN_SCRIPT_LAYOUT(ATankTrackDustEmitter)
  SCRIPT_PROPERTY(DustColorA, 0)
  SCRIPT_PROPERTY(DustColorB, 0)
  SCRIPT_PROPERTY(MinBrightnessScale, 0)
  SCRIPT_PROPERTY(MaxBrightnessScale, 0)
END_SCRIPT_LAYOUT(ATankTrackDustEmitter)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(ATankTrackDustEmitter, SetupLighting, -1, 0)

FNativeEntry GzulEffectsATankTrackDustEmitterNatives[] = {
    MAP_NATIVE(ATankTrackDustEmitter, execSetupLighting)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulEffects, ATankTrackDustEmitter)

void ATankTrackDustEmitter::execSetupLighting(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  SetupLighting();
}
IMPLEMENT_FUNCTION(ATankTrackDustEmitter, -1, execSetupLighting)

namespace {

// The colour's red, green and blue times Scale, truncated and clamped; the
// alpha of Into kept.
void SetScaledColor(FColor& Into, FColor From, FLOAT Scale) {
  // The clamp comes before the narrowing to a byte, which would otherwise wrap: 200 at a scale of
  // 1.5 is 300 and is stored as 255.
  auto Channel = [Scale](BYTE C) { return (BYTE)Clamp(appSaturatedTrunc(C * Scale), 0, 255); };
  Into.R = Channel(From.R);
  Into.G = Channel(From.G);
  Into.B = Channel(From.B);
}

}  // namespace

void ATankTrackDustEmitter::SetupLighting() {
  AzulTreadCraft* Craft = Cast<AzulTreadCraft>(Owner);
  UKineticParams* Params = Craft ? Cast<UKineticParams>(Craft->RigidBodyParams) : nullptr;
  if (!Params)
    return;
  // The sums are INT because several byte channels added together exceed 255. Null list entries
  // are left out of Count, so they do not darken the average.
  INT R = 0, G = 0, B = 0, Count = 0;
  for (INT i = 0; i < Params->RepulsorList.Num(); i++) {
    if (AKRepulsor* Repulsor = Params->RepulsorList(i)) {
      R += Repulsor->RepelHitColor.R;
      G += Repulsor->RepelHitColor.G;
      B += Repulsor->RepelHitColor.B;
      Count++;
    }
  }
  // No repulsors: no ground to take a colour from; the dust keeps its own.
  if (!Count)
    return;
  const FColor Ground((BYTE)(R / Count), (BYTE)(G / Count), (BYTE)(B / Count), 255);
  // A linear blend: with limits 0.5 and 1.0, a brightness of 51 gives 0.5 + 0.2 * 0.5 = 0.6.
  const FLOAT Scale = MinBrightnessScale + Ground.FBrightness() / 255.f * (MaxBrightnessScale - MinBrightnessScale);
  for (INT i = 0; i < Emitters.Num(); i++) {
    UParticleEmitter* Emitter = Emitters(i);
    if (!Emitter)
      continue;
    // Scaling starts from DustColorA, not from the entry's present colour, so repeated calls do
    // not compound. An emitter with one entry gets only the first tint.
    if (Emitter->ColorScale.Num() > 0)
      SetScaledColor(Emitter->ColorScale(0).Color, DustColorA, Scale);
    if (Emitter->ColorScale.Num() > 1)
      SetScaledColor(Emitter->ColorScale(1).Color, DustColorB, Scale);
  }
}
