// The mesh emitter ("MeshEmitter"): every live particle drawn as a whole
// static mesh (debris, casings, leaves), section by section, with a
// per-particle transform and colour.
#pragma once

#include "Engine/World/Emitter.h"

class UStaticMesh;

class UMeshEmitter : public UParticleEmitter {
  DECLARE_CLASS(UMeshEmitter, UParticleEmitter, 0, "Engine")

public:
  // Flag word; its further flags are script's.
  static constexpr DWORD bUseLighting = 0x80000000u;
  // The lit meshes' sunlight scale never falls below this.
  static constexpr FLOAT MinBrightness = 0.3f;

  UStaticMesh* StaticMesh;  // drawn for every particle; null draws nothing
  DWORD MeshFlags;
  FVector MeshExtent;  // half the mesh's box, set by Initialize

  virtual ~UMeshEmitter() { ConditionalDestroy(); }

  // Always re-initialises, so a new mesh or extent multiplier takes effect.
  void PostEditChange() override;
  // The base pool; then the mesh extent and the particles' collision extent.
  void Initialize(INT Max) override;
  // The base update; the box then grows by the largest mesh a particle can be.
  INT UpdateParticles(FLOAT DeltaTime) override;
  // Every live particle's mesh, section by section; the number of section
  // draws (a particle counts once per section).
  INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI) override;

  // Where particle P's mesh vertices go: size, pivot, spin, location and, for
  // the relative coordinate system, the actor's frame.
  FMatrix ParticleTransform(const FParticle& P);
};
