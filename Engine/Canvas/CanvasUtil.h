// The canvas batcher: collects 2D primitives in canvas pixels (tiles, lines,
// rectangle outlines, raw triangles) and hands each run of one primitive type
// and material to the render interface as one draw, reading the vertices
// straight out of itself as a vertex stream. The canvas owns one for its life;
// scene nodes and projections make their own for one drawing call (its
// destructor flushes). Main thread only.
#pragma once

#include "Engine/Canvas/CanvasUtilBase.h"

class FRenderTarget;

template <class TVertex>
class FCanvasUtilTemplate : public FCanvasUtilBase {
public:
  EPrimitiveType PrimitiveType;  // PT_TriangleList or PT_LineList
  UMaterial* Material;           // of the batch; may be null
  INT NumPrimitives;
  FRenderInterface* RenderInterface;  // not owned
  FMatrix ScreenToCanvas;             // always the inverse of CanvasToScreen
  FMatrix CanvasToScreen;
  TArray<TVertex> Vertices;

  // Canvas pixels of Target mapped onto the screen with a half-pixel shift:
  // x' = (x - W/2 - 0.5) * 2/W, y' = -(y - H/2 - 0.5) * 2/H.
  FCanvasUtilTemplate(FRenderTarget* Target, FRenderInterface* RI);
  // Flushes with the glyph cache released, then frees the vertices.
  ~FCanvasUtilTemplate() override;

  INT GetStride() override { return INT(sizeof(TVertex)); }
  INT GetSize() override { return Vertices.Num() * INT(sizeof(TVertex)); }
  INT GetComponents(FVertexComponent* Components) override;
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;

  void Flush(INT UnlockFontCache) override;
  void BeginPrimitive(EPrimitiveType Type, UMaterial* InMaterial) override;
  void AddVertex(const FCanvasVertex& Vertex) override { Vertices.AddItem(Vertex); }
  void AddPrimitives(INT Count) override { NumPrimitives += Count; }
  FMatrix& GetScreenToCanvas() override { return ScreenToCanvas; }
  FMatrix& GetCanvasToScreen() override { return CanvasToScreen; }
  void SetCanvasToScreen(const FMatrix& Matrix) override;
  void SetRenderInterface(FRenderInterface* RI) override { RenderInterface = RI; }
  FRenderInterface* GetRenderInterface() override { return RenderInterface; }
  void DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color) override;
  void DrawPoint(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT Z, FColor Color) override;
  void DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                UMaterial* InMaterial, const FColor& Color) override;
  void DrawTileExplicitUV(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                          UMaterial* InMaterial, const FColor& Color) override;
  void DrawTileForDownfilter(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                             UMaterial* InMaterial, const FColor& Color, INT ExtendX, INT ExtendY) override;
  void DrawTileTransformed(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, FLOAT Z,
                           UMaterial* InMaterial, const FColor& Color, const FMatrix& Transform) override;

private:
  // Six vertices of the quad (X1, Y1)-(X2, Y2) in the batcher's order: two
  // triangles sharing the diagonal from the first corner to the second.
  void AddQuad(const FVector& P11, const FVector& P22, const FVector& P21, const FVector& P12, FLOAT U1, FLOAT V1,
               FLOAT U2, FLOAT V2, const FColor& Color);
};

extern template class FCanvasUtilTemplate<FCanvasVertex>;

class FCanvasUtil : public FCanvasUtilTemplate<FCanvasVertex> {
public:
  FCanvasUtil(FRenderTarget* Target, FRenderInterface* RI) : FCanvasUtilTemplate<FCanvasVertex>(Target, RI) {}
};
