// A batcher of debug lines: collects coloured line vertices and draws them as
// one line list through a render interface when flushed or destroyed. Engine
// code may include it.
#pragma once

#include "Core/Foundation/VertexStream.h"
#include "Engine/Render/RenderTypes.h"

struct FLineVertex {
  FVector Position;
  FColor Color;
};
static_assert(sizeof(FLineVertex) == 16, "position and colour");

class FLineBatcher : public FVertexStream {
public:
  TArray<FLineVertex> Vertices;
  UBOOL bDepthTest;
  UBOOL bDepthWrite;
  FRenderInterface* RI;

  FLineBatcher(FRenderInterface* InRI, UBOOL InDepthTest = 1, UBOOL InDepthWrite = 0)
      : bDepthTest(InDepthTest), bDepthWrite(InDepthWrite), RI(InRI) {}
  ~FLineBatcher() override { Flush(); }

  // Appends the vertices (Start, Color) and (End, Color).
  void DrawLine(const FVector& Start, const FVector& End, FColor Color);
  // Appends the box's twelve edges.
  void DrawBox(const FBox& Box, FColor Color);
  // Appends a cylinder of NumSides sides around Base along Z (X and Y span
  // its rim): per side the bottom and top rim edges and the upright edge.
  void DrawCylinder(FRenderInterface* InRI, const FVector& Base, const FVector& X, const FVector& Y, const FVector& Z,
                    FColor Color, FLOAT Radius, FLOAT HalfHeight, INT NumSides);
  // Draws the collected lines as one line list through the built-in final
  // blend, with the batcher's depth switches, and empties the batch, keeping
  // its room; an empty batch leaves the render interface alone.
  void Flush(DWORD Unused = 0);

  INT GetStride() override { return INT(sizeof(FLineVertex)); }
  INT GetSize() override { return Vertices.Num() * INT(sizeof(FLineVertex)); }
  INT GetComponents(FVertexComponent* Components) override;
  INT NumVerts() override { return Vertices.Num(); }
  void GetStreamData(void* Dest) override;
};
