#include "Engine/Render/LineBatcher.h"

void FLineBatcher::DrawLine(const FVector& Start, const FVector& End, FColor Color) {
  Vertices.AddItem(FLineVertex{Start, Color});
  Vertices.AddItem(FLineVertex{End, Color});
}

void FLineBatcher::Flush() {
  if (!Vertices.Num() || !RI)
    return;
  // The built-in final blend; its depth switches come with the materials.
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  const INT BaseVertexIndex = RI->SetDynamicStream(this);
  RI->SetIndexBuffer(nullptr, BaseVertexIndex);
  // Geometry type 5: the line shaders.
  RI->SetMaterial(5, Blend, nullptr, nullptr, nullptr);
  RI->DrawPrimitive(0, PT_LineList, Vertices.Num() / 2);
  Vertices.Empty(Vertices.Num());
}

INT FLineBatcher::GetComponents(FVertexComponent* Components) {
  Components[0] = FVertexComponent{CT_Float3, FVF_Position};
  Components[1] = FVertexComponent{CT_Color, FVF_Diffuse};
  return 2;
}

void FLineBatcher::GetStreamData(void* Dest) {
  appMemcpy(Dest, Vertices.GetData(), size_t(GetSize()));
}
