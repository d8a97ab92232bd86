// BSP draw lists and projector batches. The visibility walk adds each visible
// BSP polygon to the draw list of its render section, with the projections
// that fall on it; the level render pass draws each list with one indexed
// draw and the projections in batches of equal material set-up. Every list,
// batch and primitive lives on GSceneMem for one level render pass. Main
// thread only; the level render pass and the projector code use it.
#pragma once

#include "Core/Foundation/List.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Render/ProjectorRenderInfo.h"

class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class FSceneNode;
class UMaterial;
class UModel;

// The node indices of one render section drawn in one pass.
class FBspNodeList {
public:
  // An empty one-node list (section -1) for the translucent pass.
  explicit FBspNodeList(UModel* InModel);
  // An empty list of Section with room on GSceneMem for all its nodes.
  FBspNodeList(UModel* InModel, INT InSection);

  // Appends a node that has render data; counts its triangles.
  void AddNode(INT iNode);

  UModel* Model;
  INT iSection;
  INT NumNodes;
  INT NumTriangles;
  INT* Nodes;

private:
  INT Capacity;
};

class FBspDrawList : public FBspNodeList {
public:
  using FBspNodeList::FBspNodeList;

  // Adds the node and queues the projections on it (its static ones that
  // still live, and every dynamic projector given whose frustum reaches its
  // polygon) into GProjectorBatchList. The lights are not used here.
  void AddNode(INT iNode, FDynamicLight** Lights, INT NumLights, FProjectorRenderInfo** Projectors,
               INT NumProjectors, FLevelSceneNode* SceneNode);
  // Draws the list by the player's render mode: one indexed draw, or node by
  // node in the debug colour views. A lit view draws a lit section with its
  // light-map page (its stored texels until the page is lit again), else
  // with the built-in grey texture.
  void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};

// 16-bit triangle fans of a node list, tracking the vertex range written.
class FBspIndexBuffer : public FIndexBuffer {
public:
  explicit FBspIndexBuffer(FBspNodeList* InList) : List(InList) {}
  INT GetSize() override;
  INT GetIndexSize() override { return 2; }
  void GetContents(void* Dest) override;

  FBspNodeList* List;
  INT MinIndex = 32767;
  INT MaxIndex = 0;
};

// One piece of geometry a projector batch draws.
class FProjectorRenderPrimitive {
public:
  virtual ~FProjectorRenderPrimitive() = default;
  virtual void GetVertices(BYTE* Dest) = 0;
  // Triangles over vertices from Base.
  virtual void GetIndices(_WORD* Dest, _WORD Base) = 0;

  INT NumIndices = 0;
  INT NumVertices = 0;
};

// A projector vertex: position, colour, projected coordinates and, with a
// base material, the base's coordinates.
struct FProjectorVertex {
  FVector Position;
  FColor Color;
  FVector ProjectorUVW;
  FLOAT BaseU, BaseV;
};
inline constexpr INT ProjectorVertexStride = 28;
inline constexpr INT ProjectorVertexStrideWithBase = 36;

// A static projection kept on a BSP node.
class FStaticBspProjectorPrimitive : public FProjectorRenderPrimitive {
public:
  FStaticBspProjectorPrimitive(FStaticProjectorInfo* InInfo, INT InStride);
  void GetVertices(BYTE* Dest) override;
  void GetIndices(_WORD* Dest, _WORD Base) override;

  FStaticProjectorInfo* Info;
  INT Stride;
};

// A static projection with its own triangle list (a terrain sector's, a
// static mesh's): its record's vertices with the projected coordinates of
// the record's captured matrix, or else its render record's, faded as the
// render record nears its expiry (read at the record's last draw-time test).
class FStaticProjectorPrimitive : public FProjectorRenderPrimitive {
public:
  explicit FStaticProjectorPrimitive(FStaticProjectorInfo* InInfo);
  // Base plus each stored index.
  void GetIndices(_WORD* Dest, _WORD Base) override;
  // 28 bytes a vertex, 36 with the record's mask coordinates.
  void GetVertices(BYTE* Dest) override;

  FStaticProjectorInfo* Info;
};

// A dynamic projection clipped to a BSP polygon this frame.
class FDynamicBspProjectorPrimitive : public FProjectorRenderPrimitive {
public:
  FDynamicBspProjectorPrimitive(UMaterial* InBaseMaterial, const FVector& InNormal, FProjectorRenderInfo* InInfo,
                                FVector* InVertices, INT InNumVertices, DOUBLE InTime);
  void GetVertices(BYTE* Dest) override;
  void GetIndices(_WORD* Dest, _WORD Base) override;

  UMaterial* BaseMaterial;
  FVector Normal;
  FProjectorRenderInfo* RenderInfo;
  FVector* Vertices;
  DOUBLE Time;
};

// Projector primitives sharing one material set-up, drawn with one draw.
class FProjectorRenderBatch {
public:
  static constexpr INT ChunkSize = 32;
  static constexpr INT MaxVertexBytes = 0x18000;
  struct FChunk {
    FProjectorRenderPrimitive* Primitives[ChunkSize];
    INT Base;
    FChunk* Next;
  };

  FProjectorRenderBatch(EProjectorArchetype InArchetype, INT InBlendEquation, INT InSrcBlend, INT InDstBlend,
                        UMaterial* InBaseMaterial, UMaterial* InProjectorMaterial, INT InSwitch11,
                        BYTE InAlphaFunction, BYTE InAlphaRef, INT InOptionA, INT InOptionB, INT InOptionC,
                        FColor InTransparentFactor, FColor InTransparentColor, FColor InMaterialColor);

  // Appends P (a new chunk on GSceneMem when the last is full) and counts its bytes.
  void AddPrimitive(FProjectorRenderPrimitive* P);
  // Draws every primitive with the projector material of the set-up.
  void Render(FSceneNode* SceneNode, FRenderInterface* RI);
  // Whether the batch takes a primitive of this set-up.
  UBOOL Matches(const FProjectorRenderBatch& Other) const;
  template <class TFunc>
  void ForEachPrimitive(TFunc Func) const {
    for (FChunk* C = First; C; C = C->Next)
      for (INT i = 0; i < ChunkSize && C->Base + i < NumPrimitives; i++)
        Func(C->Primitives[i]);
  }

  FChunk* First = nullptr;
  FChunk* Last = nullptr;
  INT NumPrimitives = 0;
  EProjectorArchetype Archetype;
  INT BlendEquation, SrcBlend, DstBlend;
  UMaterial* BaseMaterial;
  UMaterial* ProjectorMaterial;
  INT Switch11;
  BYTE AlphaFunction, AlphaRef;
  INT Stride;
  INT VertexBytes = 0;
  INT IndexBytes = 0;
  INT OptionA, OptionB, OptionC;
  FColor TransparentFactor, TransparentColor, MaterialColor;
};

// The batches queued by the current pass, newest first (the level render
// pass saves, clears and restores it around each view).
extern TList<FProjectorRenderBatch*>* GProjectorBatchList;

// The batch of GProjectorBatchList that takes Proto's set-up (the last match
// walking from the newest, below the vertex limit), or a new one pushed on
// its front.
FProjectorRenderBatch* FindProjectorBatch(const FProjectorRenderBatch& Proto);

// Queues each static projection of Records that still lives at Time (level
// seconds) as an FStaticProjectorPrimitive on the batch of its set-up; an
// expired one is deleted and leaves the array.
void BatchStaticProjectors(TArray<FStaticProjectorInfo*>& Records, DOUBLE Time);

// A batch's primitives as one vertex stream.
class FCompositeVertexStream : public FVertexStream {
public:
  FCompositeVertexStream(FProjectorRenderBatch* InBatch, INT InSize) : Batch(InBatch), Size(InSize) {}
  INT GetSize() override { return Size; }
  INT GetStride() override { return Batch->Stride; }
  INT GetComponents(FVertexComponent* Components) override;
  void GetStreamData(void* Dest) override;
  // Gives no raw data.
  INT GetRawStreamData(void** Dest, INT FirstVertex) { return 0; }

  FProjectorRenderBatch* Batch;
  INT Size;
};

// A batch's primitives' indices, each over its own vertex range.
class FCompositeIndexBuffer : public FIndexBuffer {
public:
  FCompositeIndexBuffer(FProjectorRenderBatch* InBatch, INT InSize) : Batch(InBatch), Size(InSize) {}
  INT GetSize() override { return Size; }
  INT GetIndexSize() override { return 2; }
  void GetContents(void* Dest) override;

  FProjectorRenderBatch* Batch;
  INT Size;
};
