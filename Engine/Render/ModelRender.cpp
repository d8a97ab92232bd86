// The BSP model's render side: the leaves a box touches, the render sections
// built from the tree's polygons, brush outlines, and the actor queries
// around brushes.
#include <cmath>

#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/HitProxies.h"
#include "Engine/Render/LineBatcher.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"

namespace {

// The leaf search's stack; it keeps its size from one search to the next.
TArray<INT, INT, 0x7fffffff> NodeCache;

// Node flags of the surface flags that group polygons into sections.
constexpr DWORD SectionFlagMask = 0x2400000;

// The blend that draws brush vertex handles: the "Engine.S_Vertex" texture
// with depth test and two-sidedness off. Made once, a temporary object; none
// while the texture cannot be found, so a later load can still supply it.
UFinalBlend* GVertexHandleBlend = nullptr;

UFinalBlend* VertexHandleBlend() {
  if (GVertexHandleBlend && GVertexHandleBlend->Material)
    return GVertexHandleBlend;
  UMaterial* Texture = Cast<UMaterial>(
      UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, "Engine.S_Vertex", nullptr, LOAD_None, nullptr));
  if (!Texture || (!GVertexHandleBlend && !MakeBuiltIn(GVertexHandleBlend)))
    return nullptr;
  GVertexHandleBlend->Material = Texture;
  GVertexHandleBlend->FinalBlendFlags &= ~(UFinalBlend::bZTest | UFinalBlend::bTwoSided);
  return GVertexHandleBlend;
}

// Each point (world space) drawn as a tile of the handle texture's size
// centred where it projects, in Colour; under hit collection each inside its
// own vertex proxy. Points behind the camera have no place on screen and
// are left out.
void DrawVertexHandles(ABrush* Brush, const TArray<FVector>& Points, FColor Colour, FSceneNode* SceneNode,
                       FRenderInterface* RI, UBOOL bHit) {
  UFinalBlend* Blend = VertexHandleBlend();
  UMaterial* Texture = Blend ? Blend->Material : nullptr;
  if (!Texture || !SceneNode->RenderTarget)
    return;
  const FLOAT W = FLOAT(Texture->MaterialUSize()), H = FLOAT(Texture->MaterialVSize());
  FCanvasUtil Canvas(SceneNode->RenderTarget, RI);
  for (INT i = 0; i < Points.Num(); i++) {
    const FPlane S = SceneNode->Project(Points(i));
    if (S.W <= 0.f)
      continue;
    const FVector C = Canvas.GetScreenToCanvas().TransformFVector(FVector(S.X, S.Y, S.Z));
    if (bHit) {
      HBrushVertex Proxy(Brush, Points(i));
      SceneNode->Viewport->PushHit((const BYTE*)&Proxy, sizeof(Proxy));
    }
    Canvas.DrawTile(C.X - W * 0.5f, C.Y - H * 0.5f, C.X + W * 0.5f, C.Y + H * 0.5f, 0.f, 0.f, W, H, 0.f, Blend,
                    Colour);
    if (bHit) {
      Canvas.Flush(0);
      SceneNode->Viewport->PopHit(0);
    }
  }
}

}  // namespace

void UModel::BoxLeaves(const FBox& Box, TArray<INT>& OutLeaves) const {
  if (!Nodes.Num() || !Box.IsValid)
    return;
  const FVector Extent = (Box.Max - Box.Min) * 0.5f;
  const FVector Centre = Box.Min + Extent;
  // A compact box tests as its bounding sphere.
  const FLOAT Smallest = Min(Extent.X, Min(Extent.Y, Extent.Z));
  const FLOAT Largest = Max3(Extent.X, Extent.Y, Extent.Z);
  const UBOOL bSphere = 2.f * Smallest > Largest;
  const FLOAT SphereRadius = Extent.Size();

  NodeCache.Empty(NodeCache.Num());
  NodeCache.AddItem(0);
  // A loaded tree never revisits a node; the count guards a hand-made one.
  for (INT Visits = 0; NodeCache.Num() && Visits < Nodes.Num(); Visits++) {
    const INT iNode = NodeCache.Pop();
    if (iNode < 0 || iNode >= Nodes.Num())
      continue;
    const FBspNode& Node = Nodes(iNode);
    const FLOAT R = bSphere ? SphereRadius : FBoxPushOut(Node.Plane, Extent);
    const FLOAT D = Node.Plane.PlaneDot(Centre);
    if (D < R) {
      if (Node.iBack != INDEX_NONE)
        NodeCache.AddItem(Node.iBack);
      else if (Node.iLeaf[0] != INDEX_NONE)
        OutLeaves.AddItem(Node.iLeaf[0]);
    }
    // A flat box lying in the plane reaches neither side by the strict tests:
    // it goes to the front, where a point on the plane belongs.
    if (-D < R || (R <= 0.f && D == 0.f)) {
      if (Node.iFront != INDEX_NONE)
        NodeCache.AddItem(Node.iFront);
      else if (Node.iLeaf[1] != INDEX_NONE)
        OutLeaves.AddItem(Node.iLeaf[1]);
    }
  }
}

void UModel::ClearRenderData(URenderDevice* RenDev) {
  if (!Sections.Num())
    return;
  if (RenDev)
    for (INT i = 0; i < Sections.Num(); i++)
      RenDev->FlushResource(Sections(i).Vertices.GetCacheID(), ECacheHint(0));
  for (INT i = 0; i < Nodes.Num(); i++) {
    Nodes(i).iSection = INDEX_NONE;
    Nodes(i).iFirstVertex = INDEX_NONE;
  }
  Sections.Empty();
}

void UModel::BuildRenderData() {
  ClearRenderData(nullptr);
  for (INT iNode = 0; iNode < Nodes.Num(); iNode++) {
    FBspNode& Node = Nodes(iNode);
    if (!Node.NumVertices || Node.iSurf < 0 || Node.iSurf >= Surfs.Num())
      continue;
    const FBspSurf& Surf = Surfs(Node.iSurf);
    const FLightMap* LightMap =
        Node.iLightMap >= 0 && Node.iLightMap < LightMaps.Num() ? &LightMaps(Node.iLightMap) : nullptr;
    UMaterial* Material = Surf.Material ? Surf.Material : UMaterial::DefaultMaterial();
    const DWORD Flags = Surf.PolyFlags & SectionFlagMask;
    const INT Page = LightMap ? LightMap->iTexture : INDEX_NONE;

    // The first section of the same key with room for the polygon.
    INT iSection = INDEX_NONE;
    for (INT i = 0; i < Sections.Num() && iSection == INDEX_NONE; i++) {
      const FBspSection& S = Sections(i);
      if (S.Material == Material && S.PolyFlags == Flags && S.iLightMapTexture == Page &&
          S.Vertices.Vertices.Num() + Node.NumVertices < 65535)
        iSection = i;
    }
    if (iSection == INDEX_NONE) {
      iSection = Sections.Num();
      FBspSection* S = new (Sections) FBspSection();
      S->Material = Material;
      S->PolyFlags = Flags;
      S->iLightMapTexture = Page;
    }
    FBspSection& Section = Sections(iSection);
    Node.iSection = iSection;
    Node.iFirstVertex = Section.Vertices.Vertices.Num();

    // Texture coordinates along the surface's axes from its base point.
    const FVector Base = Points(Surf.pBase);
    const FVector AxisU = Vectors(Surf.vTextureU), AxisV = Vectors(Surf.vTextureV);
    const FLOAT USize = Material && Material->MaterialUSize() ? FLOAT(Material->MaterialUSize()) : 1.f;
    const FLOAT VSize = Material && Material->MaterialVSize() ? FLOAT(Material->MaterialVSize()) : 1.f;
    const FVector Normal(Node.Plane.X, Node.Plane.Y, Node.Plane.Z);
    FLOAT SumU = 0.f, SumV = 0.f;
    const INT First = Section.Vertices.Vertices.Add(Node.NumVertices);
    for (INT i = 0; i < Node.NumVertices; i++) {
      const FVector P = Points(Verts(Node.iVertPool + i).pVertex);
      FBspVertex& V = Section.Vertices.Vertices(First + i);
      V.Position = P;
      V.Normal = Normal;
      V.U = ((P - Base) | AxisU) / USize;
      V.V = ((P - Base) | AxisV) / VSize;
      V.LightMapU = V.LightMapV = 0.f;
      if (LightMap) {
        const FVector Texel = LightMap->WorldToLightMap.TransformFVector(P);
        V.LightMapU = (LightMap->OffsetX + Texel.X) / 512.f;
        V.LightMapV = (LightMap->OffsetY + Texel.Y) / 512.f;
      }
      SumU += V.U;
      SumV += V.V;
    }
    // Texture coordinates recentred near zero.
    const FLOAT ShiftU = FLOAT(appRound(SumU / Node.NumVertices));
    const FLOAT ShiftV = FLOAT(appRound(SumV / Node.NumVertices));
    for (INT i = 0; i < Node.NumVertices; i++) {
      Section.Vertices.Vertices(First + i).U -= ShiftU;
      Section.Vertices.Vertices(First + i).V -= ShiftV;
    }
    Section.NumNodes++;
    Section.Vertices.IncRevision();
  }
}

void UModel::Render(FDynamicActor* Record, FLevelSceneNode* SceneNode, FRenderInterface* RI) {
  ABrush* Brush = Record ? Cast<ABrush>(Record->Actor) : nullptr;
  if (!Brush || !RI || !Polys)
    return;
  // The selection flag is the actor's editor highlight; the game sets it
  // on no brush, so static brushes stay unseen there.
  const UBOOL bSelected = (Brush->ActorFlags2 & AActor::bEditorHighlight) != 0;
  const UBOOL bStatic = Brush->IsStaticBrush();
  if (bStatic && !bSelected)
    return;
  UEngine* Engine = Brush->XLevel ? Brush->XLevel->Engine : nullptr;
  auto EngineColour = [&](INT i) { return Engine ? Engine->BrushColors[i] : FColor(255, 255, 255, 255); };
  FColor Colour = FColor(255, 255, 255, 255);
  if (bStatic) {
    if (Brush->bColored)
      Colour = Brush->BrushColor;
    else if (Brush->CsgOper == 2)
      Colour = EngineColour(0);
    else if (Brush->CsgOper == 1)
      Colour = EngineColour((Brush->PolyFlags & 0x4000000) ? 1
                            : (Brush->PolyFlags & PF_NotSolid) ? 2
                            : (Brush->PolyFlags & PF_Semisolid) ? 3
                                                                 : 4);
    else
      Colour = EngineColour(5);
  } else if (Brush->IsAVolume()) {
    Colour = EngineColour(6);
  }
  constexpr DWORD SHOW_Selected = 0x20000;
  if (!(bSelected && SceneNode && (SceneNode->ShowFlags() & SHOW_Selected)))
    Colour = FColor(Colour.R / 2, Colour.G / 2, Colour.B / 2, Colour.A);
  auto Brighter = [](BYTE C) { return BYTE(Min(255, appFastTruncate(FLOAT(C) * 1.2f))); };
  const FColor HandleColour(Brighter(Colour.R), Brighter(Colour.G), Brighter(Colour.B), Brighter(Colour.A));

  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  const UBOOL bHit = Viewport && Viewport->HitTestActive;
  if (bHit) {
    HActor Proxy(Brush);
    Viewport->PushHit((const BYTE*)&Proxy, sizeof(Proxy));
  }
  const FMatrix LocalToWorld = Brush->LocalToWorld();
  RI->SetTransform(TT_LocalToWorld, LocalToWorld);
  {
    FLineBatcher Lines(RI);
    for (INT p = 0; p < Polys->Element.Num(); p++) {
      const FPoly& Poly = Polys->Element(p);
      for (INT v = 0; v < Poly.NumVertices; v++)
        Lines.DrawLine(Poly.Vertex[v], Poly.Vertex[(v + 1) % Poly.NumVertices], Colour);
    }
  }
  if (bHit)
    Viewport->PopHit(0);

  // A selected brush's vertices and pivot as handles.
  if (bSelected && SceneNode) {
    TArray<FVector> Points;
    for (INT p = 0; p < Polys->Element.Num(); p++) {
      const FPoly& Poly = Polys->Element(p);
      for (INT v = 0; v < Poly.NumVertices; v++)
        Points.AddItem(LocalToWorld.TransformFVector(Poly.Vertex[v]));
    }
    Points.AddItem(Brush->Location);
    DrawVertexHandles(Brush, Points, HandleColour, SceneNode, RI, bHit);
  }
}

UBOOL AActor::IsStaticBrush() {
  return Brush && IsABrush() && (ActorFlags & bNotMovable) && !IsAVolume();
}
