// What every kind of particle emitter shares when it draws: the distance
// alpha fade of its vertex stream and the blend set-up of its draw style.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/VertexStream.h"

class FDynamicActor;
class FRenderInterface;

// The distance alpha fade of a particle draw: sets FogScale and FogBias for
// the scene node and, for an actor that fades with distance, gives the
// render interface its alpha (and, with bApply, the alpha-test scale). The
// stream's vertex type does not matter.
void CalcAlphaFog(FLevelSceneNode* SceneNode, FLOAT& FogScale, FLOAT& FogBias, INT bApply, FDynamicActor* DynActor,
                  FRenderInterface* RI);

template <class T>
void CalcAlphaFog(FParticleVertexStream<T>& Stream, INT bApply, FDynamicActor* DynActor, FRenderInterface* RI) {
  CalcAlphaFog(Stream.SceneNode, Stream.FogScale, Stream.FogBias, bApply, DynActor, RI);
}

// The blend set-up of a particle draw style (above 6 blends as 0).
struct FParticleBlend {
  BYTE Equation;     // 1 add
  BYTE Blending;     // 1 on, 2 off
  BYTE Source;       // blend functions: 1 zero, 2 one, 3 source colour, 4 inverse source colour,
  BYTE Destination;  // 5 source alpha, 6 inverse source alpha, 9 destination colour
  UBOOL bFogColorOverride;
  FColor FogColor;
  FLOAT TransparentFactor[4];
  FLOAT TransparentColor[4];
};
const FParticleBlend& ParticleBlendForDrawStyle(BYTE DrawStyle);

class UParticleEmitter;
class UZulShaderMaterial;

// CommitState's mask of every part but the vertex and pixel shader constants
// (which the beam and mesh emitters commit on their own).
inline constexpr INT ParticleCommitAllButShaderConstants = 0x751;

// The zone tint of an emitter's particles: with bTintByZone and its actor in
// a zone other than 0, every channel times the zone's ParticleTint over 256.
struct FParticleZoneTint {
  UBOOL bTint = 0;
  FColor Tint = FColor(255, 255, 255, 255);

  explicit FParticleZoneTint(const UParticleEmitter* Emitter);
  FColor Apply(FColor C) const {
    if (!bTint)
      return C;
    return FColor((BYTE)(C.R * Tint.R / 256), (BYTE)(C.G * Tint.G / 256), (BYTE)(C.B * Tint.B / 256),
                  (BYTE)(C.A * Tint.A / 256));
  }
};

// Writes a draw style's blend set-up (blending, its functions, the fog colour
// the particles fade towards) into the particle material's overrides and sets
// the renderer's transparency constants.
void SetZulBlendModeFromDrawStyle(UZulShaderMaterial* Material, BYTE DrawStyle);
// Writes an emitter's render settings (wireframe off, depth write and test,
// alpha test and reference, the blend of its draw style, two-sided) into the
// particle material.
void SetParticleRenderSettings(UZulShaderMaterial* Material, const UParticleEmitter* Emitter);

// The common set-up of a particle draw, after the kind has built its stream:
// the local-to-world transform (the actor's frame for the relative coordinate
// system, else the identity; bIdentity forces it), the built-in particle
// material (the modulate variant for draw style 2, the blended ones with
// bBlended) with the emitter's render settings and texture (none when the
// viewing player's render mode is 7). Null when the renderer has no such
// material.
UZulShaderMaterial* SetUpParticleDraw(UParticleEmitter* Emitter, FLevelSceneNode* SceneNode, FRenderInterface* RI,
                                      UBOOL bBlended, UBOOL bIdentity);
