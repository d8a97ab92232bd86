// The sprite emitter ("SpriteEmitter"): each live particle a textured quad
// that faces the camera or a direction, spins, and steps through texture
// sub-images over its life, optionally cross-fading between two.
#pragma once

#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/World/Emitter.h"

// A sprite vertex, 36 bytes: position, colour, second colour (alpha = the
// cross-fade factor), two sets of texture coordinates.
struct FSpriteParticleVertex {
  FVector Position;
  FColor Color;
  FColor Color2;
  FLOAT U, V;
  FLOAT U2, V2;

  static INT GetComponents(FVertexComponent* Components);
};
static_assert(sizeof(FSpriteParticleVertex) == 36, "a sprite vertex is 36 bytes");

class USpriteEmitter;

// Four vertices per live particle, generated on request.
class FSpriteParticleVertexStream : public FParticleVertexStream<FSpriteParticleVertex> {
public:
  USpriteEmitter* Emitter = nullptr;
  INT NumParticles = 0;

  INT GetSize() override { return NumParticles * 144; }
  INT NumVerts() override { return NumParticles * 4; }
  void GetStreamData(void* Dest) override;
};

// Six 16-bit indices per particle: v, v + 1, v + 2, v + 2, v + 1, v + 3.
class FSpriteParticleIndexBuffer : public FIndexBuffer {
public:
  INT NumParticles = 0;

  INT GetSize() override { return NumParticles * 12; }
  void GetContents(void* Dest) override;
  INT GetIndexSize() override { return 2; }
};

class USpriteEmitter : public UParticleEmitter {
  DECLARE_CLASS(USpriteEmitter, UParticleEmitter, 0, "Engine")

public:
  BYTE UseDirectionAs;  // facing mode 0..7
  FVector ProjectionNormal;
  FVector NormalizedProjectionNormal;

  virtual ~USpriteEmitter() { ConditionalDestroy(); }

  void PostEditChange() override;
  void Initialize(INT Max) override;
  // The base update; the box then grows by the largest start size.
  INT UpdateParticles(FLOAT DeltaTime) override;
  INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI) override;
  // Writes four vertices per live particle to Dest, from the scene node's
  // camera axes.
  virtual INT FillVertexBuffer(FSpriteParticleVertex* Dest, FLevelSceneNode* SceneNode,
                               FSpriteParticleVertexStream* Stream);

  // The fill from given camera axes and viewer location (already in the
  // emitter's space): at most MaxVertices vertices; the number written.
  INT FillVertices(FSpriteParticleVertex* Dest, INT MaxVertices, FVector Up, FVector Right, FVector Facing,
                   const FVector& Viewer);
  // Live particles below ActiveParticles.
  INT CountLiveParticles() const;
};
