// The base of the canvas batchers: a vertex stream of batched 2D primitives
// with the batcher operations (CanvasUtil.h implements them); destroying one
// is destroying the vertex stream (a copy a render device still holds is
// dropped from its cache). Engine code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Render/RenderDevice.h"

class UMaterial;

// One batched vertex, also the stream's record (24 bytes; floats in host order).
struct FCanvasVertex {
  FVector Position;  // canvas pixels (or already transformed), Z from the caller
  FColor Color;
  FLOAT U;
  FLOAT V;

  FCanvasVertex() = default;
  FCanvasVertex(const FVector& InPosition, FColor InColor, FLOAT InU, FLOAT InV)
      : Position(InPosition), Color(InColor), U(InU), V(InV) {}
  FCanvasVertex(const FCanvasVertex&) = default;
  FCanvasVertex& operator=(const FCanvasVertex&) = default;
};
static_assert(sizeof(FCanvasVertex) == 24, "position, colour, U, V");

class FCanvasUtilBase : public FVertexStream {
public:
  ~FCanvasUtilBase() override = default;

  // Draws what is batched (when anything is) and empties the batch; then,
  // with UnlockFontCache, releases the glyphs batched text kept in use.
  virtual void Flush(INT UnlockFontCache) = 0;
  // Opens a batch of Type and Material, flushing first when either differs
  // from the open batch or the batch holds over 1250 vertices.
  virtual void BeginPrimitive(EPrimitiveType Type, UMaterial* Material) = 0;
  virtual void AddVertex(const FCanvasVertex& Vertex) = 0;
  virtual void AddPrimitives(INT Count) = 0;
  virtual FMatrix& GetScreenToCanvas() = 0;
  virtual FMatrix& GetCanvasToScreen() = 0;
  // Stores the matrix and its inverse.
  virtual void SetCanvasToScreen(const FMatrix& Matrix) = 0;
  // Neither flushes.
  virtual void SetRenderInterface(FRenderInterface* RI) = 0;
  virtual FRenderInterface* GetRenderInterface() = 0;
  virtual void DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color) = 0;
  // The rectangle's outline as four lines.
  virtual void DrawPoint(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT Z, FColor Color) = 0;
  // Texture coordinates in texels of the material.
  virtual void DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                        UMaterial* Material, const FColor& Color) = 0;
  // Texture coordinates already normalised.
  virtual void DrawTileExplicitUV(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2,
                                  FLOAT Z, UMaterial* Material, const FColor& Color) = 0;
  // The tile, then strips ExtendX to the right and ExtendY below repeating
  // the last half texel.
  virtual void DrawTileForDownfilter(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2,
                                     FLOAT Z, UMaterial* Material, const FColor& Color, INT ExtendX,
                                     INT ExtendY) = 0;
  // The tile's corners transformed as points by Transform.
  virtual void DrawTileTransformed(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2,
                                   FLOAT Z, UMaterial* Material, const FColor& Color, const FMatrix& Transform) = 0;
};
