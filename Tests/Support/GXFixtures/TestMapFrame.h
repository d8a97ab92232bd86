// One frame of the sample disc's test map drawn through the GX render device,
// for the GX benchmark and its image-hash test. The map is the test map's two
// rooms (FModelBuilder::TwoRooms) with their walls cut into pieces of 29 units,
// two triangles each (some 20,700 triangles), its surfaces naming the room
// textures of "t_disctest" (Tools/ScriptPackages/TexturePackage.h), and one
// render section per texture whose vertices are the nodes' polygons. It is
// saved by the engine's package saver into a memory disc and loaded back by
// the package loader: what is drawn is what a load gives. Each section draws
// with a one-pass shader material over its texture (set-up 40: the texture
// times the rasterised colour), indices from its nodes' polygons, from a fixed
// camera in the first room looking through the doorway into the second.
// Needs no GoogleTest; the engine classes are started on the fixture's own disc.
#pragma once

#include <deque>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/String.h"
#include "Engine/Render/IndexBuffer.h"

class UGXRenderDevice;
class UModel;
class UViewport;
class UZulShaderMaterial;

class FTestMapFrame {
public:
  // The frame of this process, built and loaded on first use; null with the
  // reason in Error when the map cannot be made or loaded.
  static FTestMapFrame* Get(FString* Error);

  // Draws the frame between the device's Lock and Unlock: the camera's
  // transforms, then per section SetMaterial, SetVertexStreams, SetIndexBuffer
  // and DrawIndexedPrimitive. The caller ends the frame (display copy).
  void Draw(UGXRenderDevice* Device, UViewport* Viewport);

  // Triangles the sections' indices hold.
  INT NumTriangles() const;

  struct FSection {
    INT Index;                      // in the model's Sections
    UZulShaderMaterial* Material;   // over the section's texture
    FRawIndexBuffer Indices;        // a fan over each node's polygon
  };
  UModel* Model = nullptr;  // as loaded
  std::deque<FSection> Sections;  // one per model section, in order
  FMatrix WorldToCamera, CameraToScreen;
};
