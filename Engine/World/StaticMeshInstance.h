// The per-actor half of a static mesh stored with the level: for each light
// that can reach the actor, which vertices it reaches, and one colour per
// vertex holding the sum of the static lights, which the renderer binds as
// the first vertex colour. Engine code may include it.
#pragma once

#include "Core/Foundation/VertexStream.h"
#include "Core/Object/Object.h"

class AActor;
class FDynamicActor;
class UStaticMesh;

// One light's reach: bit (v mod 8) of byte v / 8 set when the light reaches
// vertex v; Applied 1 while its contribution is in the colours.
struct FStaticMeshLightInfo {
  AActor* LightActor = nullptr;
  TArray<BYTE> VisibilityBits;
  INT Applied = 0;

  friend FArchive& operator<<(FArchive& Ar, FStaticMeshLightInfo& L);
};

// One colour a vertex. Host: held red first in memory (FColor's B member is
// red), the order the GX renderer consumes.
class FStaticMeshInstanceColorStream : public TVertexStream<FColor> {
public:
  FStaticMeshInstanceColorStream() : TVertexStream<FColor>(CT_Color, FVF_Diffuse) {}
};

class UStaticMeshInstance : public UObject {
  DECLARE_CLASS(UStaticMeshInstance, UObject, 0, "Engine")

public:
  TArray<FStaticMeshLightInfo> LightInfos;
  // An FStaticMeshInstanceColorStream, or one colour for all vertices once
  // the renderer collapses it; owned; null in a new object.
  FVertexStream* ColorStream = nullptr;
  INT bColorsChecked = 0;

  virtual ~UStaticMeshInstance() { ConditionalDestroy(); }
  // Empties and deletes the colour stream, then the base.
  void Destroy() override;
  // The base, the colours (count, four bytes each in file order, a dropped
  // word below licensee version 9), then LightInfos. Loading makes a new
  // per-vertex stream with red and blue exchanged into memory order; saving
  // exchanges them back.
  void Serialize(FArchive& Ar) override;

  // The per-vertex colours, or null when the stream is absent or collapsed.
  FStaticMeshInstanceColorStream* GetVertexColors() const;
};

// Bakes every static light of Instance's records into its colours: zeroed,
// then per record whose light has render data and is neither dynamic nor
// changing, each reached vertex gains the light's colour x 0.5 x the
// record's actor's LightingScale x SampleIntensity at its world position
// and normal (saturating); every record ends Applied (1 when baked, 0 when
// skipped); the alphas come from the mesh's colours. Nothing without byte
// normals.
void CalculateStaticMeshLighting(UStaticMesh* Mesh, UStaticMeshInstance* Instance, FDynamicActor* Record);
