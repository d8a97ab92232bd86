/*
 * Gathers debug lines as coloured vertex pairs and draws them in one call. The box and cylinder
 * helpers break their shape into DrawLine calls, so the vertex count stays even. Flush hands the
 * batcher itself to the render interface as a vertex stream, whose layout and bytes come from
 * GetComponents and GetStreamData, so the vertices must stay in place until the draw is issued.
 */
#include "Engine/Render/LineBatcher.h"

#include "Core/Foundation/MathTypes.h"
#include "Engine/Render/BuiltInShaders.h"

void FLineBatcher::DrawLine(const FVector& Start, const FVector& End, FColor Color) {
  Vertices.AddItem(FLineVertex{Start, Color});
  Vertices.AddItem(FLineVertex{End, Color});
}

void FLineBatcher::DrawBox(const FBox& Box, FColor Color) {
  const FVector* Corners[2] = {&Box.Min, &Box.Max};
  // The four pairs of i and j each give one edge along each axis, so 4 x 3 makes the twelve edges
  // with none repeated.
  for (INT i = 0; i < 2; i++)
    for (INT j = 0; j < 2; j++) {
      const FVector& A = *Corners[i];
      const FVector& B = *Corners[j];
      // Along Z at (A.X, B.Y), along X at (A.Y, B.Z), along Y at (B.X, A.Z).
      DrawLine(FVector(A.X, B.Y, Box.Min.Z), FVector(A.X, B.Y, Box.Max.Z), Color);
      DrawLine(FVector(Box.Min.X, A.Y, B.Z), FVector(Box.Max.X, A.Y, B.Z), Color);
      DrawLine(FVector(B.X, Box.Min.Y, A.Z), FVector(B.X, Box.Max.Y, A.Z), Color);
    }
}

void FLineBatcher::DrawCylinder(FRenderInterface* InRI, const FVector& Base, const FVector& X, const FVector& Y,
                                const FVector& Z, FColor Color, FLOAT Radius, FLOAT HalfHeight, INT NumSides) {
  const FLOAT AngleStep = 2.f * 3.14159265f / FLOAT(NumSides);
  const FVector Up = Z * HalfHeight;
  FVector Last = Base + X * Radius;
  for (INT i = 0; i < NumSides; i++) {
    // 65536 angle units to a turn.
    const INT Angle = appFastTruncate(FLOAT(i + 1) * AngleStep * 10430.378f);
    const FVector Vertex = Base + (X * GMath.CosTab(Angle) + Y * GMath.SinTab(Angle)) * Radius;
    DrawLine(Last - Up, Vertex - Up, Color);
    DrawLine(Last + Up, Vertex + Up, Color);
    DrawLine(Vertex - Up, Vertex + Up, Color);
    Last = Vertex;
  }
}

void FLineBatcher::Flush(DWORD) {
  // The destructor flushes too, so an empty batch must pass through here harmlessly. Without a
  // render interface the vertices are kept.
  if (!Vertices.Num() || !RI)
    return;
  // The shared final blend, set up for lines with this batcher's depth
  // switches (the next caller of GetFinalBlend gets it back reset).
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  Blend->Material = FBuiltInShaders::GetScreenEffect_LineMaterial();
  auto Switch = [Blend](DWORD Bit, bool bOn) {
    Blend->FinalBlendFlags = bOn ? (Blend->FinalBlendFlags | Bit) : (Blend->FinalBlendFlags & ~Bit);
  };
  Switch(UFinalBlend::bZTest, bDepthTest > 0);
  Switch(UFinalBlend::bZWrite, bDepthWrite != 0);
  Switch(UFinalBlend::bFinalBlendFlag5, true);
  // The stream is set first because the call returns the base vertex index that the next line
  // needs.
  const INT BaseVertexIndex = RI->SetDynamicStream(this);
  RI->SetIndexBuffer(nullptr, BaseVertexIndex);
  // Geometry type 5: the line shaders.
  RI->SetMaterial(5, Blend, nullptr, nullptr, nullptr);
  // Two vertices make a line: one box is 24 vertices, so 12 primitives.
  RI->DrawPrimitive(0, PT_LineList, Vertices.Num() / 2);
  Vertices.Empty(Vertices.Num());
}

INT FLineBatcher::GetComponents(FVertexComponent* Components) {
  // The order and types must match FLineVertex: 12 bytes of position, then 4 of colour.
  Components[0] = FVertexComponent{CT_Float3, FVF_Position};
  Components[1] = FVertexComponent{CT_Color, FVF_Diffuse};
  return 2;
}

void FLineBatcher::GetStreamData(void* Dest) {
  // Dest must have room for GetSize() bytes, 16 for each vertex.
  appMemcpy(Dest, Vertices.GetData(), size_t(GetSize()));
}
