// Builds, once at attach time, the part of a static static-mesh actor that a
// projector's frustum reaches: one static projector record per mesh section
// (world-space vertices with a fade each, optional mask coordinates and a
// triangle list), appended to the actor's static projector list. Works in the
// projector's homogeneous texture space, where the frustum is a box. Called by
// AProjector::Attach.
#pragma once

#include "Engine/Render/ProjectorRenderInfo.h"

class AActor;

// What the clipper reads of a static mesh, in the mesh's local space.
struct FProjectorClipSection {
  TArray<_WORD> Indices;
  UBOOL bStrip = 0;     // a strip: every second triangle reversed
  UBOOL bSkip = 0;      // the mesh's material entry refuses projections
  UMaterial* Skin = nullptr;
};
struct FProjectorClipMesh {
  TArray<FVector> Positions;
  TArray<FVector> Normals;  // decoded, one per position
  TArray<TArray<FStaticProjectorUV>> UVStreams;
  TArray<FProjectorClipSection> Sections;
};
// Fills Mesh from Actor's static mesh; false when it has no geometry to clip.
// Set by the static-mesh subsystem; while null nothing is clipped.
typedef UBOOL (*FProjectorClipMeshSource)(AActor* Actor, FProjectorClipMesh& Mesh);
extern FProjectorClipMeshSource GProjectorClipMeshSource;

struct FUnclippedVertex {
  FVector Position;   // world space
  FVector Projected;  // u, v, w
  FLOAT Fade;
  BYTE ClipCode;
};
struct FClippedVertex : FUnclippedVertex {
  INT ParentA;
  INT ParentB;
  BYTE ClipBit;
};

// Clip-code bits: the side a vertex lies outside of.
enum EProjectorClipBits : BYTE {
  PCB_ULow = 1,
  PCB_UHigh = 2,
  PCB_VLow = 4,
  PCB_VHigh = 8,
  PCB_Near = 16,
  PCB_Far = 32,
};

class FTriangleClipper {
public:
  AActor* Actor;
  TArray<FUnclippedVertex> Unclipped;
  TArray<FClippedVertex> Clipped;
  TArray<INT> Used;  // references used by the section being built; indices are positions here
  FProjectorRenderInfo* RenderInfo;
  FLOAT NearW;
  FLOAT FarW;

  // Does all the work; the object is done with right after.
  FTriangleClipper(AActor* InActor, FProjectorRenderInfo* InRenderInfo);

  // Reference i >= 0 names Clipped(i), r < 0 names Unclipped(-1 - r).
  FUnclippedVertex& GetVertex(INT Reference) {
    return Reference >= 0 ? (FUnclippedVertex&)Clipped(Reference) : Unclipped(-1 - Reference);
  }
  void CalculateClipCode(FUnclippedVertex& Vertex) const;
  // A new vertex where the edge A to B crosses side ClipBit.
  INT AddClippedVertex(INT A, INT B, BYTE ClipBit);
  // Clips one triangle to the frustum and appends its fan to OutIndices.
  void ClipTriangle(TArray<_WORD>& OutIndices, INT A, INT B, INT C);

private:
  // Appends Reference's position in Used (adding it when new) to OutIndices.
  void AddIndex(TArray<_WORD>& OutIndices, INT Reference);
  // Whole or clipped, in the actor's winding.
  void AddTriangle(TArray<_WORD>& OutIndices, INT A, INT B, INT C, UBOOL bClip);
  UBOOL bMirrored;
};
