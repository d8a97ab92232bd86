// Light bloom: a soft, layered screen glow around the first bloom light seen
// in a frame, strongest when the light lies on the viewing axis. The level
// render pass empties the list each top-level frame, the visibility walk
// reports bloom lights (AddBloom) and the drawing passes draw them after the
// coronas (RenderBlooms). One renderer, GLightBloomRender. Engine code and the
// renderers may include it.
#pragma once

#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Render/RenderUtil.h"

class AActor;
class AZulLightBloom;
class FLevelSceneNode;
class FRenderInterface;
class UProxyBitmapMaterial;

// 32 quads: quad 0 the full-screen copy quad in clip space, quads 1 to 31 the
// glow layers in screen pixels.
class FLightBloomVertexStream : public FVertexStream {
public:
  FSpriteVertex Vertices[128];

  INT GetSize() override { return (INT)sizeof(Vertices); }
  INT GetStride() override { return (INT)sizeof(FSpriteVertex); }
  INT GetComponents(FVertexComponent* Components) override { return FSpriteVertexStream::WriteComponents(Components); }
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;
};

// Two triangles per quad of the stream, 192 16-bit indices.
class FLightBloomIndexBuffer : public FIndexBuffer {
public:
  _WORD Indices[192];

  FLightBloomIndexBuffer();
  INT GetSize() override { return (INT)sizeof(Indices); }
  INT GetIndexSize() override { return 2; }
  void GetContents(void* Dest) override;
};

class FLightBloomRender {
public:
  struct FBloom {
    AActor* Actor;
    INT NumLayers;
  };

  INT NumBlooms = 0;  // 0 or 1
  FBloom Blooms[1] = {};
  FBuiltInRenderTarget BloomTarget;
  FBuiltInRenderTarget BackbufferTarget;
  FLightBloomVertexStream VertexStream;
  FLightBloomIndexBuffer IndexBuffer;

  // Records the first bloom light of the frame and builds its quads.
  void AddBloom(FLevelSceneNode* SceneNode, FRenderInterface* RI, AActor* Actor);
  // Draws the recorded bloom.
  void RenderBlooms(FLevelSceneNode* SceneNode, FRenderInterface* RI);
  // Draws one bloom: its mask, the screen copied into the bloom target, the layers.
  void RenderBloom(FRenderInterface* RI, FLevelSceneNode* SceneNode, AZulLightBloom* Light, INT NumLayers,
                   FLOAT DrawScale);

  // The proxies of the two targets; made on first use, cleared by the
  // temporary-objects root.
  static UProxyBitmapMaterial* RenderTargetBackbufferTexture;
  static UProxyBitmapMaterial* RenderTargetBloomTexture;
};

extern FLightBloomRender GLightBloomRender;
