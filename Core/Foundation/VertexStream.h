// Vertex streams: the vertex stream interface the render device reads, its
// component list, and the stream templates: `TVertexStream` (a stream of one
// vertex component kept in a dynamic array), `TStridelessVertexStream` (one
// value that serves every vertex) and `FParticleVertexStream` (vertices that
// list their own components).
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/RenderResource.h"

// Data type of one vertex component (32 bits). Types from 0x1000 up are packed.
enum EComponentType : INT {
  CT_SkinData = 0,         // skinning data, not passed to the hardware as is
  CT_Color = 1,            // four bytes
  CT_Float1 = 2,
  CT_Float2 = 3,
  CT_Float3 = 4,
  CT_PackedUV = 0x1001,    // texture coordinates in four bytes
  CT_PackedSkin = 0x1006,
  CT_PackedNormal4 = 0x100C,
  CT_PackedNormal3 = 0x100D,
  CT_PackedTerrainPosition = 0x100E,
  CT_PackedTerrainColor = 0x100F,
  CT_Byte = 0x1010,
};

// What a vertex component means to the fixed pipeline (32 bits).
enum EFixedVertexFunction : INT {
  FVF_Position = 1,
  FVF_Normal = 2,
  FVF_Diffuse = 3,
  FVF_Specular = 4,
  FVF_TexCoord0 = 5,       // set n is FVF_TexCoord0 + n, n from 0 to 7
  FVF_DistanceFade = 13,
  FVF_Tangent = 14,
  FVF_Binormal = 15,
  FVF_BlendWeights = 16,
  FVF_BlendIndices = 17,
  FVF_LayerWeight0 = 18,   // terrain layer n is FVF_LayerWeight0 + n, n from 0 to 7
};

// One entry of a stream's component list, in the order the components lie in a vertex.
struct FVertexComponent {
  EComponentType Type;
  EFixedVertexFunction Function;
};
static_assert(sizeof(FVertexComponent) == 8, "two 32-bit fields");

// A stream of vertices as the render device reads it.
class FVertexStream : public FRenderResource {
public:
  FVertexStream() : FRenderResource(RRT_VertexStream) {}

  // Bytes per vertex.
  virtual INT GetStride() = 0;
  // Bytes of vertex data.
  virtual INT GetSize() = 0;
  // Nonzero when the data changes every frame.
  virtual INT HintDynamic() { return 0; }
  // The most components a stream may name: callers give GetComponents room
  // for this many.
  static constexpr INT MaxComponents = 256;
  // Writes the component list to Components (at most MaxComponents); returns
  // how many it wrote.
  virtual INT GetComponents(FVertexComponent* Components) = 0;
  virtual INT NumVerts() { return -1; }
  // Drops the data.
  virtual void Empty() {}
  // Copies GetSize() bytes of vertex data to Dest.
  virtual void GetStreamData(void* Dest) = 0;
  // Vertex data the device may read in place, or null.
  virtual void* GetStaticData() { return nullptr; }
};

// A stream whose vertices are one component each, of type T.
template <class T>
class TVertexStream : public FVertexStream {
public:
  TArray<T> Vertices;
  EComponentType ComponentType;
  EFixedVertexFunction VertexFunction;

  TVertexStream(EComponentType InComponentType, EFixedVertexFunction InVertexFunction)
      : ComponentType(InComponentType), VertexFunction(InVertexFunction) {}

  INT GetStride() override { return INT(sizeof(T)); }
  INT GetSize() override { return Vertices.Num() * INT(sizeof(T)); }
  INT GetComponents(FVertexComponent* Components) override {
    Components[0].Type = ComponentType;
    Components[0].Function = VertexFunction;
    return 1;
  }
  INT NumVerts() override { return Vertices.Num(); }
  void Empty() override { Vertices.Empty(); }
  void GetStreamData(void* Dest) override { appMemcpy(Dest, Vertices.GetData(), size_t(GetSize())); }
  void* GetStaticData() override {
    appMemFlush(Vertices.GetData(), size_t(GetSize()));
    return Vertices.GetData();
  }
};

// One value of type T that serves every vertex drawn with it: stride 0, one
// element, and emptying keeps the value.
template <class T>
class TStridelessVertexStream : public TVertexStream<T> {
public:
  TStridelessVertexStream(EComponentType InComponentType, EFixedVertexFunction InVertexFunction, const T& Value)
      : TVertexStream<T>(InComponentType, InVertexFunction) {
    this->Vertices.Empty(1);
    this->Vertices.AddItem(Value);
    this->IncRevision();
  }

  INT GetStride() override { return 0; }
  INT GetSize() override { return INT(sizeof(T)); }
  INT NumVerts() override { return 1; }
  void Empty() override {}
};

class FLevelSceneNode;

// A stream of vertices of type T whose components T lists
// (static INT GetComponents(FVertexComponent*)).
template <class T>
class FParticleVertexStream : public FVertexStream {
public:
  TArray<T> Vertices;
  // The scene node being drawn, and the distance alpha fade of the draw
  // (alpha = 255 * (distance * FogScale + FogBias)), which Engine computes.
  FLevelSceneNode* SceneNode = nullptr;
  FLOAT FogScale = 0.f;
  FLOAT FogBias = 1.f;

  INT GetStride() override { return INT(sizeof(T)); }
  INT GetSize() override { return Vertices.Num() * INT(sizeof(T)); }
  INT GetComponents(FVertexComponent* Components) override { return T::GetComponents(Components); }
  INT NumVerts() override { return Vertices.Num(); }
  void GetStreamData(void* Dest) override { appMemcpy(Dest, Vertices.GetData(), size_t(GetSize())); }
  void* GetStaticData() override {
    appMemFlush(Vertices.GetData(), size_t(GetSize()));
    return Vertices.GetData();
  }
};
