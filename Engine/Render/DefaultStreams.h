// The engine's default vertex streams: single values of stride 0 that supply
// a component a mesh lacks (the static-mesh renderer and the mesh emitter
// bind the diffuse and texture-coordinate ones when a mesh has no colours or
// too few coordinate sets), and the particle vertex layouts. Engine code may
// include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/VertexStream.h"

struct FDefaultVertexPosition {
  FVector Position;
};
struct FDefaultVertexNormal {
  FVector Normal;
};
struct FDefaultVertexUV {
  FLOAT U, V;
};
static_assert(sizeof(FDefaultVertexPosition) == 12 && sizeof(FDefaultVertexNormal) == 12 &&
                  sizeof(FDefaultVertexUV) == 8,
              "default vertex sizes");

// A beam particle's vertex: position, colour, texture coordinates.
struct FBeamVertex {
  FVector Position;
  FColor Color;
  FLOAT U, V;
  // Position (three floats), diffuse (colour), texture set 0 (two floats).
  static INT GetComponents(FVertexComponent* Components);
};
// A HUD particle's vertex: laid out as a beam vertex.
struct FHudParticleVertex {
  FVector Position;
  FColor Color;
  FLOAT U, V;
  static INT GetComponents(FVertexComponent* Components) { return FBeamVertex::GetComponents(Components); }
};
static_assert(sizeof(FBeamVertex) == 24 && sizeof(FHudParticleVertex) == 24, "particle vertices");

// The default streams. The position stream declares the diffuse function
// (3), as the renderer's own table has it; no drawing code binds it.
class FStridelessPositionStream : public TStridelessVertexStream<FDefaultVertexPosition> {
public:
  FStridelessPositionStream();
};
class FStridelessNormalStream : public TStridelessVertexStream<FDefaultVertexNormal> {
public:
  FStridelessNormalStream();
};
class FStridelessTangentStream : public TStridelessVertexStream<FDefaultVertexNormal> {
public:
  FStridelessTangentStream();
};
class FStridelessBinormalStream : public TStridelessVertexStream<FDefaultVertexNormal> {
public:
  FStridelessBinormalStream();
};
class FStridelessDiffuseStream : public TStridelessVertexStream<FColor> {
public:
  FStridelessDiffuseStream();
};
class FStridelessSpecularStream : public TStridelessVertexStream<FColor> {
public:
  FStridelessSpecularStream();
};
// Texture set Index (0 to 3) at (0, 0).
class FStridelessTexcoordStream : public TStridelessVertexStream<FDefaultVertexUV> {
public:
  explicit FStridelessTexcoordStream(INT Index);
};

extern FStridelessPositionStream* GStridelessPositionStream;
extern FStridelessNormalStream* GStridelessNormalStream;
extern FStridelessTangentStream* GStridelessTangentStream;
extern FStridelessBinormalStream* GStridelessBinormalStream;
extern FStridelessDiffuseStream* GStridelessDiffuseStream;
extern FStridelessSpecularStream* GStridelessSpecularStream;
extern FStridelessTexcoordStream* GStridelessTexcoordStreams[4];

// Makes the ten default streams (the engine's pre-initialisation).
void AllocStreamGlobals();
// Deletes every default stream that exists and clears the ten pointers (the
// engine's destruction).
void FreeStreamGlobals();
