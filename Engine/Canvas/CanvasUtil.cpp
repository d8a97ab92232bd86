// The canvas batcher.
#include "Engine/Canvas/CanvasUtil.h"

#include "Core/Foundation/MemUtils.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"

namespace {

// A material's size as the texture coordinates divide by it; 1 without one.
void MaterialSize(UMaterial* Material, FLOAT& USize, FLOAT& VSize) {
  USize = Material ? FLOAT(Material->MaterialUSize()) : 1.f;
  VSize = Material ? FLOAT(Material->MaterialVSize()) : 1.f;
}

}  // namespace

// For a target 640 wide, x 0.5 maps to -1 and x 640.5 to +1. The negative Y scale turns canvas Y,
// which grows downwards, into screen Y, which grows upwards.
template <class TVertex>
FCanvasUtilTemplate<TVertex>::FCanvasUtilTemplate(FRenderTarget* Target, FRenderInterface* RI)
    : PrimitiveType(PT_LineList), Material(nullptr), NumPrimitives(0), RenderInterface(RI) {
  const FLOAT W = FLOAT(Target->GetWidth()), H = FLOAT(Target->GetHeight());
  CanvasToScreen = FTranslationMatrix(FVector(-W / 2.f - 0.5f, -H / 2.f - 0.5f, 0.f)) *
                   FScaleMatrix(FVector(2.f / W, -2.f / H, 1.f));
  ScreenToCanvas = CanvasToScreen.Inverse();
}

// What is still batched is drawn here, so the render interface must outlive the batcher.
template <class TVertex>
FCanvasUtilTemplate<TVertex>::~FCanvasUtilTemplate() {
  Flush(1);
}

// The order and types must match the layout of FCanvasVertex: 12 bytes of position, 4 of colour
// and 8 of texture coordinates make its 24.
template <class TVertex>
INT FCanvasUtilTemplate<TVertex>::GetComponents(FVertexComponent* Components) {
  Components[0] = {CT_Float3, FVF_Position};
  Components[1] = {CT_Color, FVF_Diffuse};
  Components[2] = {CT_Float2, FVF_TexCoord0};
  return 3;
}

// Dest must have room for GetSize() bytes.
template <class TVertex>
void FCanvasUtilTemplate<TVertex>::GetStreamData(void* Dest) {
  appMemcpy(Dest, Vertices.GetData(), size_t(GetSize()));
}

// The pointer leads into the live array, so it holds only until a vertex is added or the batch is
// emptied.
template <class TVertex>
void* FCanvasUtilTemplate<TVertex>::GetStaticData() {
  return Vertices.GetData();
}

// Nothing is flushed here, and Flush reads the matrix only when it draws. Primitives already
// batched would be drawn with the new matrix, so flush first if they belong to the old one.
template <class TVertex>
void FCanvasUtilTemplate<TVertex>::SetCanvasToScreen(const FMatrix& Matrix) {
  CanvasToScreen = Matrix;
  ScreenToCanvas = Matrix.Inverse();
}

// Draws the batch as one call, with the render state pushed before and popped after so that the
// caller's state survives.
template <class TVertex>
void FCanvasUtilTemplate<TVertex>::Flush(INT UnlockFontCache) {
  if (NumPrimitives > 0) {
    FRenderInterface* RI = RenderInterface;
    RI->PushState();
    RI->SetDistanceFog(0, 0.f, 0.f, GColorBlack);
    // Vertices are already in canvas pixels, so the first two transforms are identities and
    // CanvasToScreen does all the mapping.
    RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
    RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
    RI->SetTransform(TT_CameraToScreen, CanvasToScreen);
    // The batcher passes itself as the vertex stream. The returned value goes on to
    // SetIndexBuffer, so that drawing from vertex 0 finds this batch's data.
    const INT First = RI->SetDynamicStream(this);
    RI->SetIndexBuffer(nullptr, First);
    // Line batches are drawn with the built-in line material; their own Material only decides in
    // BeginPrimitive where a batch ends.
    UMaterial* Drawn = PrimitiveType == PT_LineList ? (UMaterial*)FBuiltInShaders::GetScreenEffect_LineMaterial()
                                                    : Material;
    RI->SetMaterial(0, Drawn, nullptr, nullptr, nullptr);
    RI->SetCullMode((ECullMode)2);
    RI->DrawPrimitive(0, PrimitiveType, NumPrimitives);
    RI->PopState();
    Vertices.Empty(Vertices.ArrayMaxForMemoryTracking());
    NumPrimitives = 0;
  }
  // The glyphs are released even when nothing was batched, and only after the draw: batched tiles
  // refer to texels in the cache pages, which must not be reused before then.
  if (UnlockFontCache)
    GFontCache.UnlockAllCharacters(false);
}

template <class TVertex>
void FCanvasUtilTemplate<TVertex>::BeginPrimitive(EPrimitiveType Type, UMaterial* InMaterial) {
  // The count is tested before new vertices are added, so a batch can grow past 1250. At 1248
  // vertices, 208 quads, another quad still joins and makes 1254; the one after it flushes first.
  if (Type != PrimitiveType || InMaterial != Material || Vertices.Num() > 1250) {
    Flush(1);
    PrimitiveType = Type;
    Material = InMaterial;
  }
}

// In the corner names the first digit selects X and the second Y, so P21 is (X2, Y1) and takes
// (U2, V1). The caller must have opened a PT_TriangleList batch, as NumPrimitives counts triangles
// here.
template <class TVertex>
void FCanvasUtilTemplate<TVertex>::AddQuad(const FVector& P11, const FVector& P22, const FVector& P21,
                                           const FVector& P12, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2,
                                           const FColor& Color) {
  AddVertex(FCanvasVertex(P11, Color, U1, V1));
  AddVertex(FCanvasVertex(P22, Color, U2, V2));
  AddVertex(FCanvasVertex(P21, Color, U2, V1));
  AddVertex(FCanvasVertex(P11, Color, U1, V1));
  AddVertex(FCanvasVertex(P12, Color, U1, V2));
  AddVertex(FCanvasVertex(P22, Color, U2, V2));
  NumPrimitives += 2;
}

template <class TVertex>
void FCanvasUtilTemplate<TVertex>::DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FColor Color) {
  BeginPrimitive(PT_LineList, nullptr);
  AddVertex(FCanvasVertex(FVector(X1, Y1, 0.f), Color, 0.f, 0.f));
  AddVertex(FCanvasVertex(FVector(X2, Y2, 0.f), Color, 0.f, 0.f));
  NumPrimitives += 1;
}

// Draws an outline, not a point: four lines join neighbouring corners, and the % 4 leads the last
// one back to the first corner.
template <class TVertex>
void FCanvasUtilTemplate<TVertex>::DrawPoint(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT Z, FColor Color) {
  UFinalBlend* FinalBlend = FBuiltInShaders::GetFinalBlend();
  // The blend material comes from the built-in shaders and is not owned here, so its inner
  // material is set again on each call.
  if (FinalBlend)
    FinalBlend->Material = FBuiltInShaders::GetOpaqueWhiteTexture();
  BeginPrimitive(PT_LineList, FinalBlend);
  const FVector Corners[4] = {FVector(X1, Y1, Z), FVector(X2, Y1, Z), FVector(X2, Y2, Z), FVector(X1, Y2, Z)};
  for (INT i = 0; i < 4; i++) {
    AddVertex(FCanvasVertex(Corners[i], Color, 0.f, 0.f));
    AddVertex(FCanvasVertex(Corners[(i + 1) % 4], Color, 0.f, 0.f));
  }
  NumPrimitives += 4;
}

template <class TVertex>
void FCanvasUtilTemplate<TVertex>::DrawTile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2,
                                            FLOAT V2, FLOAT Z, UMaterial* InMaterial, const FColor& Color) {
  FLOAT USize, VSize;
  MaterialSize(InMaterial, USize, VSize);
  // Texels become fractions of the material's size: U 64 in a material 256 wide gives 0.25.
  const FLOAT RU = 1.f / USize, RV = 1.f / VSize;
  BeginPrimitive(PT_TriangleList, InMaterial);
  AddQuad(FVector(X1, Y1, Z), FVector(X2, Y2, Z), FVector(X2, Y1, Z), FVector(X1, Y2, Z), U1 * RU, V1 * RV, U2 * RU,
          V2 * RV, Color);
}

template <class TVertex>
void FCanvasUtilTemplate<TVertex>::DrawTileExplicitUV(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1,
                                                      FLOAT U2, FLOAT V2, FLOAT Z, UMaterial* InMaterial,
                                                      const FColor& Color) {
  BeginPrimitive(PT_TriangleList, InMaterial);
  AddQuad(FVector(X1, Y1, Z), FVector(X2, Y2, Z), FVector(X2, Y1, Z), FVector(X1, Y2, Z), U1, V1, U2, V2, Color);
}

template <class TVertex>
void FCanvasUtilTemplate<TVertex>::DrawTileForDownfilter(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1,
                                                         FLOAT U2, FLOAT V2, FLOAT Z, UMaterial* InMaterial,
                                                         const FColor& Color, INT ExtendX, INT ExtendY) {
  BeginPrimitive(PT_TriangleList, InMaterial);
  FLOAT USize, VSize;
  MaterialSize(InMaterial, USize, VSize);
  const FLOAT RU = 1.f / USize, RV = 1.f / VSize;
  AddQuad(FVector(X1, Y1, Z), FVector(X2, Y2, Z), FVector(X2, Y1, Z), FVector(X1, Y2, Z), U1 * RU, V1 * RV, U2 * RU,
          V2 * RV, Color);
  const FLOAT EX = FLOAT(ExtendX), EY = FLOAT(ExtendY);
  // This is the centre of the tile's last texel: with U2 128 and USize 256 it is 127.5 / 256.
  // Sampling there keeps filtering from mixing in the texel beyond the tile.
  const FLOAT LastU = (U2 - 0.5f) / USize, LastV = (V2 - 0.5f) / VSize;
  if (ExtendX) {
    // The strip's U is the last half texel everywhere; V runs top to bottom.
    AddQuad(FVector(X2, Y1, Z), FVector(X2 + EX, Y2, Z), FVector(X2 + EX, Y1, Z), FVector(X2, Y2, Z), LastU,
            V1 * RV, LastU, V2 * RV, Color);
  }
  // Below the tile, V is held at the last texel while U runs across as in the tile itself.
  if (ExtendY) {
    AddQuad(FVector(X1, Y2, Z), FVector(X2, Y2 + EY, Z), FVector(X2, Y2, Z), FVector(X1, Y2 + EY, Z), U1 * RU,
            LastV, U2 * RU, LastV, Color);
  }
  // The two strips leave the corner between them open, so it is filled with the tile's last texel
  // in both directions.
  if (ExtendX && ExtendY) {
    AddQuad(FVector(X2, Y2, Z), FVector(X2 + EX, Y2 + EY, Z), FVector(X2 + EX, Y2, Z), FVector(X2, Y2 + EY, Z), LastU,
            LastV, LastU, LastV, Color);
  }
}

template <class TVertex>
void FCanvasUtilTemplate<TVertex>::DrawTileTransformed(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1,
                                                       FLOAT U2, FLOAT V2, FLOAT Z, UMaterial* InMaterial,
                                                       const FColor& Color, const FMatrix& Transform) {
  FLOAT USize, VSize;
  MaterialSize(InMaterial, USize, VSize);
  const FLOAT RU = 1.f / USize, RV = 1.f / VSize;
  // The corners are transformed before batching, so tiles with different transforms can share one
  // batch and draw call.
  const FVector P11 = Transform.TransformFVector(FVector(X1, Y1, Z));
  const FVector P21 = Transform.TransformFVector(FVector(X2, Y1, Z));
  const FVector P12 = Transform.TransformFVector(FVector(X1, Y2, Z));
  const FVector P22 = Transform.TransformFVector(FVector(X2, Y2, Z));
  BeginPrimitive(PT_TriangleList, InMaterial);
  AddQuad(P11, P22, P21, P12, U1 * RU, V1 * RV, U2 * RU, V2 * RV, Color);
}

// The method bodies are in this file and the header declares this instance extern, so users link
// against the code generated here. Another vertex type would need its own line.
template class FCanvasUtilTemplate<FCanvasVertex>;
