/*
 * Prepares the renderer for a particle draw. SetUpParticleDraw sets the transform, picks a
 * built-in material and passes it through SetParticleRenderSettings and
 * SetZulBlendModeFromDrawStyle, which fill its overrides from the emitter's flags and a table of
 * blends. That path also writes global transparency constants, so it has to be run again before
 * drawing an emitter with another style. CalcAlphaFog and FParticleZoneTint stand apart from it:
 * one derives a fade from the viewer's distance, the other a colour scale from the actor's zone.
 */
#include "Engine/World/ParticleDraw.h"

#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/World/Emitter.h"

void CalcAlphaFog(FLevelSceneNode* SceneNode, FLOAT& FogScale, FLOAT& FogBias, INT bApply, FDynamicActor* DynActor,
                  FRenderInterface* RI) {
  // Scale 0 and bias 1 make the fade factor 1 at any distance, which is what a draw without fading
  // keeps.
  FogScale = 0.f;
  FogBias = 1.f;
  if (!SceneNode)
    return;
  BYTE Alpha = 255;
  AActor* Actor = DynActor ? DynActor->Actor : nullptr;
  AZoneInfo* Zone = Actor && (Actor->ActorFlags2 & AActor::bDistanceFade) && SceneNode->Level
                        ? SceneNode->Level->GetZoneActor(SceneNode->ViewZone)
                        : nullptr;
  if (Zone) {
    // An emitter fading in near the viewer takes the zone's near pair (clear
    // at the outer distance); any other the far pair (near is its end, far
    // its start). Both scaled.
    const FLOAT S = Zone->AlphaFogScale;
    const UBOOL bInverse = (Actor->ActorFlags & AActor::bInverseDistanceFade) != 0;
    const FLOAT Near = (bInverse ? Zone->NearAlphaFogInner : Zone->AlphaFogEnd) * S;
    const FLOAT Far = (bInverse ? Zone->NearAlphaFogOuter : Zone->AlphaFogStart) * S;
    // Equal distances would divide by zero, so they leave the draw unfaded.
    if (Near != Far) {
      FogScale = 1.f / (Far - Near);
      // The factor is 0 at Near and 1 at Far. With Near 4000 and Far 1000 the scale is -1/3000 and
      // the bias 1.333, so distance 2500 gives 0.5 and an alpha of about 128.
      FogBias = -Near * FogScale;
      const FLOAT Distance = (SceneNode->ViewOrigin - FVector(DynActor->BoundingSphere)).Size();
      Alpha = (BYTE)Clamp(appFastTruncate(255.f * (Distance * FogScale + FogBias) + 0.5f), 0, 255);
      RI->SetOverrideAlpha(Alpha);
    }
  }
  // Without a fade this passes 255, so a scale from an earlier draw does not linger.
  if (bApply)
    RI->SetAlphaRefScale(Alpha);
}

const FParticleBlend& ParticleBlendForDrawStyle(BYTE DrawStyle) {
  // The row number is the draw style. The fog colour is one that leaves the background as it was:
  // style 2 sums source times destination twice, so mid grey gives 2 * 0.5 = 1 times the
  // background, while black adds nothing in style 3.
  static const FParticleBlend Rows[7] = {
      {1, 2, 2, 2, 0, FColor(0, 0, 0, 0), {0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
      {1, 1, 5, 6, 0, FColor(0, 0, 0, 0), {0.f, 0.f, 1.f, 0.f}, {0.f, 0.f, 0.f, 0.f}},
      {1, 1, 9, 3, 1, FColor(127, 127, 127, 0), {0.f, 0.f, 0.f, 1.f}, {0.5f, 0.5f, 0.5f, 0.f}},
      {1, 1, 2, 2, 1, FColor(0, 0, 0, 0), {0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
      {1, 1, 2, 6, 1, FColor(0, 0, 0, 0), {0.f, 0.f, 1.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
      {1, 1, 1, 4, 1, FColor(0, 0, 0, 0), {0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
      {1, 1, 2, 4, 1, FColor(0, 0, 0, 0), {0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.f, 0.f}},
  };
  return Rows[DrawStyle <= 6 ? DrawStyle : 0];
}

void SetZulBlendModeFromDrawStyle(UZulShaderMaterial* Material, BYTE DrawStyle) {
  const FParticleBlend& B = ParticleBlendForDrawStyle(DrawStyle);
  Material->BlendEquationOverride = B.Equation;
  Material->AlphaBlendOverride = B.Blending;
  Material->SrcBlendOverride = B.Source;
  // The flag is cleared as well as set, because one material can serve emitters of different
  // styles.
  Material->DstBlendOverride = B.Destination;
  // The fifth material flag asks the renderer to fog towards ShaderColor.
  if (B.bFogColorOverride)
    Material->ShaderMaterialFlags |= UZulShaderMaterial::bMaterialFlag5;
  else
    Material->ShaderMaterialFlags &= ~UZulShaderMaterial::bMaterialFlag5;
  Material->ShaderColor = B.FogColor;
  g_TransparentFactor = FPlane(B.TransparentFactor[0], B.TransparentFactor[1], B.TransparentFactor[2],
                               B.TransparentFactor[3]);
  g_TransparentColor = FPlane(B.TransparentColor[0], B.TransparentColor[1], B.TransparentColor[2],
                              B.TransparentColor[3]);
}

void SetParticleRenderSettings(UZulShaderMaterial* Material, const UParticleEmitter* Emitter) {
  const DWORD F = Emitter->EmitterFlags;
  // Wireframe off: the override byte before the depth write stands for it
  // (the renderer reads no wireframe state).
  Material->MaterialByte1 = 0;
  Material->ZWriteOverride = (F & UParticleEmitter::bZWrite) ? 1 : 2;
  Material->DepthFunctionOverride = (F & UParticleEmitter::bZTest) ? 4 : 8;
  Material->AlphaFunctionOverride = (F & UParticleEmitter::bAlphaTest) ? 5 : 8;
  // The low eight bits are kept, so 300 becomes 44.
  Material->AlphaRefOverride = (BYTE)(Emitter->AlphaRef & 0xFF);
  SetZulBlendModeFromDrawStyle(Material, Emitter->DrawStyle);
  Material->Switch11Override = 1;  // two-sided: no face culling
}

FParticleZoneTint::FParticleZoneTint(const UParticleEmitter* Emitter) {
  const AEmitter* Owner = Emitter ? Emitter->Owner : nullptr;
  if (Owner && (Emitter->EmitterFlags & UParticleEmitter::bTintByZone) && Owner->Region.ZoneNumber != 0 &&
      Owner->Region.Zone) {
    // Apply divides by 256, so even a tint of 255 darkens slightly: 200 * 255 / 256 gives 199.
    bTint = 1;
    Tint = Owner->Region.Zone->ParticleTint;
  }
}

UZulShaderMaterial* SetUpParticleDraw(UParticleEmitter* Emitter, FLevelSceneNode* SceneNode, FRenderInterface* RI,
                                      UBOOL bBlended, UBOOL bIdentity) {
  AEmitter* Owner = Emitter->Owner;
  // Rotation comes before translation, so particle offsets turn about the actor and not about the
  // world origin.
  if (!bIdentity && Emitter->CoordinateSystem == 1 && Owner)
    RI->SetTransform(TT_LocalToWorld, FRotationMatrix(Owner->Rotation) * FTranslationMatrix(Owner->Location));
  else
    RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  const UBOOL bModulate = Emitter->DrawStyle == 2;
  UZulShaderMaterial* Material =
      bBlended ? (bModulate ? FBuiltInShaders::GetScreenEffect_ParticleBlendedModulateMaterial()
                            : FBuiltInShaders::GetScreenEffect_ParticleBlendedMaterial())
               : (bModulate ? FBuiltInShaders::GetScreenEffect_ParticleModulateMaterial()
                            : FBuiltInShaders::GetScreenEffect_ParticleMaterial());
  // The transform has already been changed when null is returned.
  if (!Material)
    return nullptr;
  SetParticleRenderSettings(Material, Emitter);
  // Render mode 7 shows the lighting alone: no texture.
  APlayerController* Player = SceneNode && SceneNode->Viewport ? SceneNode->Viewport->PlayerActor : nullptr;
  Material->SetTextureAll(Player && Player->ViewMode == 7 ? nullptr : Emitter->Texture);
  return Material;
}
