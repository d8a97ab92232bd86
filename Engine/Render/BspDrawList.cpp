// BSP draw lists, their index buffers, and projector batches with their BSP
// primitives and composite streams.
#include "Engine/Render/BspDrawList.h"

#include <cmath>

#include "Core/Foundation/MemStack.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/HitProxies.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"

// Collects BSP nodes into lists by section and draws them, and gathers the projector polygons that
// fall on them. Adding a node stores its index and turns its static and dynamic projections into
// primitives, held in batches of equal render state on this global list. A node list then draws
// from its section's vertices through a 16-bit index buffer, while a batch has its primitives
// write themselves into one composite vertex and index stream. Node arrays, batches and primitives
// come from GSceneMem, so they and this head are good only while that memory is held.
TList<FProjectorRenderBatch*>* GProjectorBatchList = nullptr;

namespace {

// Section flags: no projectors (and unlit), and the two-sided group.
constexpr DWORD SectionNoProjectors = 0x400000;
// Two bits, and Render compares the masked flags with the whole value, so a section with just one
// of them is still culled.
constexpr DWORD SectionTwoSided = 0x4000100;
constexpr DWORD SectionZoneOverlay = 0x2000000;
constexpr DWORD SHOW_ZoneOverlay = 0x20000;

// The debug colour of a number: a hash spread over the three channels.
FColor HashColour(INT N, FLOAT Scale) {
  // The mask keeps the low byte of the product, so a Scale of at most 1 stays within a BYTE. N = 1
  // at full scale gives (67, 91, 199), and N = 0 gives black.
  auto C = [&](INT M) { return BYTE(appFloor(FLOAT((M * N) & 255) * Scale)); };
  return FColor(C(67), C(1371), C(1991));
}

// The stand-in light map: the built-in opaque grey texture.
FBaseTexture* GreyLightMap() {
  UProxyBitmapMaterial* Grey = FBuiltInShaders::GetOpaqueGreyTexture();
  return Grey ? Grey->GetRenderInterface() : nullptr;
}

// The light map a section draws with in a lit view: its page's stored texels
// while the page has not been lit again since (equal revisions), else the
// page itself, lit from its maps. Null for an unlit view or section, or one
// without a page. Stored texels of no size (a page built without them) leave
// the page to light itself.
FBaseTexture* SectionLightMap(UModel* Model, const FBspSection& Section, UViewport* Viewport) {
  if (!Viewport || !Viewport->IsLit() || (Section.PolyFlags & SectionNoProjectors) || Section.iLightMapTexture < 0 ||
      Section.iLightMapTexture >= Model->LightMapTextures.Num())
    return nullptr;
  FLightMapTexture& Page = Model->LightMapTextures(Section.iLightMapTexture);
  FStaticLightMapTexture& Stored = Page.StaticTexture;
  if (Stored.GetRevision() == Page.GetRevision() && Stored.Width > 0 && Stored.Height > 0)
    return &Stored;
  return &Page;
}

// A section flagged against projectors still takes those that carry PRF_ProjectAnyway.
UBOOL SkipsProjector(const FBspSection& Section, const FProjectorRenderInfo* Info) {
  return (Section.PolyFlags & SectionNoProjectors) && !(Info->Flags & PRF_ProjectAnyway);
}

}  // namespace

// Without a known section there is room for a single node; FBspDrawList::AddNode later takes the
// section from that node.
FBspNodeList::FBspNodeList(UModel* InModel)
    : Model(InModel), iSection(-1), NumNodes(0), NumTriangles(0), Nodes(nullptr), Capacity(0) {
  // One node, on the list's own stack frame memory.
  Nodes = NewZeroed<INT>(GSceneMem, 1);
  Capacity = 1;
}

FBspNodeList::FBspNodeList(UModel* InModel, INT InSection)
    : Model(InModel), iSection(InSection), NumNodes(0), NumTriangles(0), Nodes(nullptr), Capacity(0) {
  // The section's node count bounds the list. A bad section index leaves Capacity at 0, so AddNode
  // refuses everything, though one slot is still allocated to keep Nodes valid.
  Capacity = Model && iSection >= 0 && iSection < Model->Sections.Num() ? Model->Sections(iSection).NumNodes : 0;
  Nodes = NewZeroed<INT>(GSceneMem, Max(Capacity, 1));
}

// Silently drops a node that has no vertices in a section buffer, or one past Capacity. A convex
// polygon is drawn as a fan, so five vertices add three triangles.
void FBspNodeList::AddNode(INT iNode) {
  const FBspNode& Node = Model->Nodes(iNode);
  if (Node.iFirstVertex == INDEX_NONE || NumNodes >= Capacity)
    return;
  Nodes[NumNodes++] = iNode;
  NumTriangles += Node.NumVertices - 2;
}

// FBspDrawList.

void FBspDrawList::AddNode(INT iNode, FDynamicLight** Lights, INT NumLights, FProjectorRenderInfo** Projectors,
                           INT NumProjectors, FLevelSceneNode* SceneNode) {
  FBspNode& Node = Model->Nodes(iNode);
  // A node without a surface draws nothing (nor takes projectors).
  if (Node.iSurf < 0 || Node.iSurf >= Model->Surfs.Num())
    return;
  FBspNodeList::AddNode(iNode);
  // A list made without a section adopts that of its first node; Render later reads the material,
  // flags and vertices from it.
  if (iSection < 0)
    iSection = Node.iSection;
  if (iSection < 0 || iSection >= Model->Sections.Num())
    return;
  const FBspSection& Section = Model->Sections(iSection);
  // Expiry and fading of projectors are measured against the level's clock, which counts as 0 when
  // there is no scene node or level.
  const DOUBLE Time = SceneNode && SceneNode->Level ? SceneNode->Level->ElapsedTime : 0.0;

  // Static projections: the expired ones go; the rest are batched.
  for (INT i = 0; i < Node.Projectors.Num(); i++) {
    FStaticProjectorInfo* Info = Node.Projectors(i);
    if (!Info->RenderInfo->Render(Time)) {
      delete Info;
      // Stepping i back makes the loop visit the record that slides into the freed slot: removing
      // index 2 sets i to 1, and the increment returns it to 2.
      Node.Projectors.Remove(i--);
      continue;
    }
    FProjectorRenderInfo* R = Info->RenderInfo;
    if (SkipsProjector(Section, R))
      continue;
    // The batch picks its own Stride by the same test on the same material. The two must agree,
    // because the composite stream advances by the batch's stride while the primitive writes with
    // this one.
    const INT Stride = Info->BitmapMaterial ? ProjectorVertexStrideWithBase : ProjectorVertexStride;
    // A stack object used as a search key; FindProjectorBatch copies it into scene memory when no
    // existing batch matches.
    FProjectorRenderBatch Proto(EProjectorArchetype(R->Archetype), R->BlendEquation, R->SrcBlend, R->DstBlend,
                                Info->BitmapMaterial, R->Material, Info->Switch11, Info->AlphaFunction,
                                Info->AlphaRef, R->MaterialOptionA, R->MaterialOptionB, R->MaterialOptionC,
                                R->TransparentFactor, R->TransparentColor, R->MaterialColor);
    FindProjectorBatch(Proto)->AddPrimitive(new (GSceneMem) FStaticBspProjectorPrimitive(Info, Stride));
  }

  // Dynamic projectors: the polygon cut to each frustum, lifted off the surface.
  const FBspSurf& Surf = Model->Surfs(Node.iSurf);
  for (INT p = 0; p < NumProjectors; p++) {
    FProjectorRenderInfo* R = Projectors[p];
    if (!R || SkipsProjector(Section, R))
      continue;
    // Each projector cuts a fresh copy of the node's polygon, since splitting changes the vertices
    // in place. Vertices beyond FPoly's fixed limit are left out.
    FPoly Poly;
    Poly.NumVertices = Min<INT>(Node.NumVertices, FPoly::MAX_VERTICES);
    for (INT v = 0; v < Poly.NumVertices; v++)
      Poly.Vertex[v] = Model->Points(Model->Verts(Node.iVertPool + v).pVertex);
    Poly.Normal = Node.Plane;
    Poly.Base = Poly.Vertex[0];
    INT Left = Poly.NumVertices;
    for (INT f = 0; f < 6 && Left >= 3; f++) {
      // Split takes a normal and a point on the plane. For a unit normal, normal times W is such a
      // point: normal (0, 0, 1) with W = 64 gives (0, 0, 64). Once fewer than three vertices are
      // left, nothing of the polygon lies inside the frustum.
      const FPlane& F = R->FrustumPlanes[f];
      Left = Poly.Split(FVector(F), FVector(F) * F.W);
    }
    if (Left < 3)
      continue;
    UBitmapMaterial* Mask = nullptr;
    INT CoordinateIndex = 0, Switch11 = 0;
    BYTE AlphaFunction = 0, AlphaRef = 0;
    GetAlphaMaterialForProjector(Mask, CoordinateIndex, Switch11, AlphaFunction, AlphaRef, Surf.Material);
    FProjectorRenderBatch Proto(EProjectorArchetype(R->Archetype), R->BlendEquation, R->SrcBlend, R->DstBlend, Mask,
                                R->Material, Switch11, AlphaFunction, AlphaRef, R->MaterialOptionA,
                                R->MaterialOptionB, R->MaterialOptionC, R->TransparentFactor, R->TransparentColor,
                                R->MaterialColor);
    FProjectorRenderBatch* Batch = FindProjectorBatch(Proto);
    // Drawn in the surface's own plane, the polygon would fight with it in the depth buffer.
    const FVector Lift = FVector(Node.Plane) * GProjectorOffset;
    // The primitive keeps just the pointer and is read when the batch renders, long after Poly has
    // left the stack, so the vertices are copied to scene memory.
    FVector* Vertices = NewZeroed<FVector>(GSceneMem, Poly.NumVertices);
    // The order is reversed because FanIndices winds (0, i-1, i) while FBspIndexBuffer winds (0,
    // i, i-1). For v0 v1 v2 the fan then yields v2 v1 v0, which turns the same way as v0 v2 v1.
    for (INT v = 0; v < Poly.NumVertices; v++)
      Vertices[v] = Poly.Vertex[Poly.NumVertices - 1 - v] + Lift;
    Batch->AddPrimitive(new (GSceneMem)
                            FDynamicBspProjectorPrimitive(Mask, Node.Plane, R, Vertices, Poly.NumVertices, Time));
  }
}

// Picks a material from the view mode and the section, then issues one draw for the whole list, or
// one per node when nodes need their own colour or hit record. State changes lie between PushState
// and PopState. SceneNode must not be null.
void FBspDrawList::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI) {
  if (NumTriangles == 0 || !RI)
    return;
  FBspSection& S = Model->Sections(iSection);
  UViewport* Viewport = SceneNode->Viewport;
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  const INT Mode = Player ? Player->ViewMode : 0;
  // Modes 2 to 4 replace the section's material with flat colours: by zone, by material and plain
  // white.
  const UBOOL bDebugColours = Mode >= 2 && Mode <= 4;
  const UBOOL bHits = Viewport && Viewport->HitTestActive;
  RI->PushState();
  FBaseTexture* LightMap = SectionLightMap(Model, S, Viewport);
  if (!LightMap)
    LightMap = GreyLightMap();
  FVertexStreamMap Streams;
  Streams.Streams[Streams.NumStreams++] = &S.Vertices;
  RI->SetVertexStreams(Streams);
  UMaterial* Material;
  if (bDebugColours) {
    // In these modes the colour comes from the ambient light set before each node's draw, so no
    // light map is bound.
    RI->SetLightmap(nullptr);
    Material = FBuiltInShaders::GetBsp_ZoneMaterial();
  } else if (Mode == 7) {
    RI->SetLightmap(LightMap);
    Material = FBuiltInShaders::GetBsp_LightingOnlyMaterial();
  } else {
    RI->SetLightmap(LightMap);
    if (S.Material && S.Material->IsA(UZulShaderMaterial::StaticClass())) {
      Material = S.Material;
    } else if (S.Material && S.Material->IsA(UBitmapMaterial::StaticClass())) {
      UZulShaderMaterial* Lightmapped = FBuiltInShaders::GetBsp_LightmappedMaterial();
      // The built-in material is shared, so its first texture slot is overwritten for each section
      // drawn this way and must be set before SetMaterial. The count checks guard against a
      // material that has no such slot.
      if (Lightmapped && Lightmapped->Textures.Num() > 0 && Lightmapped->Textures(0).Textures.Num() > 0)
        Lightmapped->Textures(0).Textures(0) = S.Material;
      Material = Lightmapped;
    } else {
      Material = FBuiltInShaders::GetBsp_LightingOnlyMaterial();
    }
  }
  RI->SetMaterial(0, Material);
  FBspIndexBuffer Indices(this);
  // GetContents widens MinIndex and MaxIndex as it writes, so the draws that read them must come
  // after this call. FirstIndex is where the list's indices begin in the dynamic buffer.
  const INT FirstIndex = RI->SetDynamicIndexBuffer(&Indices, 0);
  if ((S.PolyFlags & SectionTwoSided) == SectionTwoSided)
    RI->SetCullMode(ECullMode(2));
  if (!bHits && !bDebugColours) {
    RI->DrawIndexedPrimitive(0, PT_TriangleList, NumTriangles, FirstIndex, Indices.MinIndex, Indices.MaxIndex);
  } else {
    INT Index = FirstIndex;
    for (INT n = 0; n < NumNodes; n++) {
      const INT iNode = Nodes[n];
      const FBspNode& Node = Model->Nodes(iNode);
      RI->CommitState(~0xA0);
      if (!bDebugColours)
        RI->CommitState(0xA0);
      if (Mode == 3) {
        // A section without a material hashes 0 and shows black.
        RI->SetAmbientLight(HashColour(S.Material ? S.Material->GetIndex() : 0, 1.f));
      } else if (Mode == 2) {
        // Takes the zone on the viewer's side of the node's plane: entry 1 when the view origin is
        // in front, entry 0 when it is behind or on the plane.
        const INT Zone = Node.iZone[(Node.Plane.PlaneDot(SceneNode->ViewOrigin) > 0.f) ? 1 : 0];
        // Eight brightness steps from 0.5 to 0.9375 keep neighbouring nodes of one zone apart.
        // Node 13 gives 13 % 8 = 5 and a scale of 0.8125, so white becomes 207.
        const FLOAT Scale = 0.5f + 0.0625f * FLOAT(iNode % 8);
        const FColor Base = Zone == 0 ? FColor(255, 255, 255) : HashColour(Zone, 1.f);
        RI->SetAmbientLight(FColor(BYTE(Base.R * Scale), BYTE(Base.G * Scale), BYTE(Base.B * Scale), 255));
      } else if (Mode == 4) {
        RI->SetAmbientLight(FColor(255, 255, 255));
      }
      if (bHits) {
        // The hit record names the node's surface and covers just this node's draw, so the push
        // must be matched by the pop after it.
        HBspSurf Hit(Node.iSurf);
        Viewport->PushHit((const BYTE*)&Hit, sizeof(Hit));
      }
      const INT Triangles = Node.NumVertices - 2;
      RI->DrawIndexedPrimitive(1, PT_TriangleList, Triangles, Index, Node.iFirstVertex,
                               Node.iFirstVertex + Node.NumVertices - 1);
      // Nodes are walked in the order GetContents wrote them, so a running offset finds each one's
      // indices. A five-vertex node has three triangles and moves Index on by 9.
      Index += Triangles * 3;
      if (bHits)
        Viewport->PopHit(0);
    }
  }
  // A second pass over the same vertices and indices tints the section. It is left out while hit
  // testing, where it would draw outside any hit record.
  if (!bHits && (S.PolyFlags & SectionZoneOverlay) && SceneNode && (SceneNode->ShowFlags() & SHOW_ZoneOverlay)) {
    UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
    // The final blend is a shared built-in too, so its fields are set anew before use. Depth
    // writing is turned off so that the tint leaves the depth buffer as the first pass made it.
    Blend->Material = FBuiltInShaders::GetBsp_ZoneMaterial();
    Blend->FrameBufferBlending = 6;
    Blend->FinalBlendFlags &= ~UFinalBlend::bZWrite;
    RI->SetAmbientLight(FColor(10, 5, 60));
    RI->SetMaterial(0, Blend);
    RI->DrawIndexedPrimitive(0, PT_TriangleList, NumTriangles, FirstIndex, Indices.MinIndex, Indices.MaxIndex);
  }
  RI->PopState();
}

// FBspIndexBuffer.

INT FBspIndexBuffer::GetSize() { return List->NumTriangles * 6; }

// Writes one fan per node in list order and records the vertex range used. A four-vertex node
// starting at 10 writes 10 12 11 and 10 13 12, with a range of 10 to 13. Indices are truncated to
// 16 bits, so a section's vertices must be numbered below 65536.
void FBspIndexBuffer::GetContents(void* Dest) {
  _WORD* Out = static_cast<_WORD*>(Dest);
  for (INT n = 0; n < List->NumNodes; n++) {
    const FBspNode& Node = List->Model->Nodes(List->Nodes[n]);
    if (Node.NumVertices <= 0)
      continue;
    const INT F = Node.iFirstVertex;
    for (INT i = 2; i < Node.NumVertices; i++) {
      *Out++ = _WORD(F);
      *Out++ = _WORD(F + i);
      *Out++ = _WORD(F + i - 1);
    }
    MinIndex = Min(MinIndex, F);
    MaxIndex = Max(MaxIndex, F + Node.NumVertices - 1);
  }
}

// Projector primitives.

namespace {

// Fans a convex polygon whose first vertex is Base, winding opposite to FBspIndexBuffer. Fewer
// than three vertices write nothing.
void FanIndices(_WORD* Dest, _WORD Base, INT NumVertices) {
  for (INT i = 2; i < NumVertices; i++) {
    *Dest++ = Base;
    *Dest++ = _WORD(Base + i - 1);
    *Dest++ = _WORD(Base + i);
  }
}

// Fills a whole vertex but copies just Stride bytes, so the shorter stride cuts off the base
// coordinates. That works only while BaseU and BaseV are the last members.
void WriteVertex(BYTE* Dest, INT Stride, const FVector& P, FColor Colour, const FVector& UVW, FLOAT U, FLOAT V) {
  FProjectorVertex Vertex;
  Vertex.Position = P;
  Vertex.Color = Colour;
  Vertex.ProjectorUVW = UVW;
  Vertex.BaseU = U;
  Vertex.BaseV = V;
  appMemcpy(Dest, &Vertex, Stride);
}

// Projects the position here on the CPU, which lets one batch hold projectors with different
// matrices.
void WriteVertex(BYTE* Dest, INT Stride, const FVector& P, FColor Colour, const FMatrix& Matrix, FLOAT U, FLOAT V) {
  const FPlane T = Matrix.TransformFPlane(FPlane(P, 1.f));
  WriteVertex(Dest, Stride, P, Colour, FVector(T.X, T.Y, T.Z), U, V);
}

}  // namespace

// WriteVertex copies up to this many bytes out of an FProjectorVertex; a larger stride would read
// past it, and padding would shift what GetComponents declares.
static_assert(sizeof(FProjectorVertex) == ProjectorVertexStrideWithBase, "position, colour, three and two floats");

FStaticBspProjectorPrimitive::FStaticBspProjectorPrimitive(FStaticProjectorInfo* InInfo, INT InStride)
    : Info(InInfo), Stride(InStride) {
  NumVertices = Info->Vertices.Num();
  // The counts must equal what GetVertices and GetIndices write, since AddPrimitive sizes the
  // batch's buffers from them. The clamp keeps a degenerate polygon from subtracting indices.
  NumIndices = Max(NumVertices - 2, 0) * 3;
}

void FStaticBspProjectorPrimitive::GetVertices(BYTE* Dest) {
  for (INT v = 0; v < NumVertices; v++, Dest += Stride) {
    const FStaticProjectorVertex& S = Info->Vertices(v);
    const BYTE Fade = BYTE(Clamp(appFloor(S.Fade * 255.f), 0, 255));
    // A record with fewer texture coordinates than vertices gets zeros for the rest.
    const FLOAT U = v < Info->TexCoords.Num() ? Info->TexCoords(v).U : 0.f;
    const FLOAT V = v < Info->TexCoords.Num() ? Info->TexCoords(v).V : 0.f;
    WriteVertex(Dest, Stride, S.Position, FColor(Fade, Fade, Fade, Fade), Info->RenderInfo->Matrix, U, V);
  }
}

void FStaticBspProjectorPrimitive::GetIndices(_WORD* Dest, _WORD Base) { FanIndices(Dest, Base, NumVertices); }

// Unlike the BSP primitives, this one carries its own triangle list in the record, so its vertices
// need not form a fan.
FStaticProjectorPrimitive::FStaticProjectorPrimitive(FStaticProjectorInfo* InInfo) : Info(InInfo) {
  NumVertices = Info->Vertices.Num();
  NumIndices = Info->Indices.Num();
}

void FStaticProjectorPrimitive::GetIndices(_WORD* Dest, _WORD Base) {
  // The record numbers its vertices from 0; Base is the count of vertices that precede this
  // primitive in the batch.
  for (INT i = 0; i < NumIndices; i++) Dest[i] = _WORD(Base + Info->Indices(i));
}

// Relies on the record's Render(Time) having run first, as BatchStaticProjectors does, because the
// remaining life is measured from LastRenderTime.
void FStaticProjectorPrimitive::GetVertices(BYTE* Dest) {
  const FProjectorRenderInfo& R = *Info->RenderInfo;
  const INT Stride = Info->BitmapMaterial ? ProjectorVertexStrideWithBase : ProjectorVertexStride;
  // A record may carry its own matrix, which then replaces the projector's.
  const FMatrix& Matrix = Info->MatrixValid ? Info->Matrix : R.Matrix;
  // The render record's draw-time test stamped the current time.
  const FLOAT Life = R.Expires != 0.0 ? Clamp(FLOAT(R.Expires - R.LastRenderTime), 0.f, 1.f) : 1.f;
  for (INT v = 0; v < NumVertices; v++, Dest += Stride) {
    const FStaticProjectorVertex& S = Info->Vertices(v);
    const FPlane T = Matrix.TransformFPlane(FPlane(S.Position, 1.f));
    // An Expires of 0 means no fading; otherwise brightness falls over the last unit of time. With
    // Fade 1 and 0.25 left, C is 63.
    const BYTE C = BYTE(Clamp(appFloor(255.f * S.Fade * Life), 0, 255));
    const FLOAT U = v < Info->TexCoords.Num() ? Info->TexCoords(v).U : 0.f;
    const FLOAT V = v < Info->TexCoords.Num() ? Info->TexCoords(v).V : 0.f;
    // The third coordinate carries depth just for perspective projectors. For the others it is 1,
    // so dividing by it changes nothing.
    WriteVertex(Dest, Stride, S.Position, FColor(C, C, C, C),
                FVector(T.X, T.Y, (R.Flags & PRF_Perspective) ? T.Z : 1.f), U, V);
  }
}

FDynamicBspProjectorPrimitive::FDynamicBspProjectorPrimitive(UMaterial* InBaseMaterial, const FVector& InNormal,
                                                             FProjectorRenderInfo* InInfo, FVector* InVertices,
                                                             INT InNumVertices, DOUBLE InTime)
    : BaseMaterial(InBaseMaterial), Normal(InNormal), RenderInfo(InInfo), Vertices(InVertices), Time(InTime) {
  // Expects at least three vertices, as the index count is not clamped; AddNode skips polygons cut
  // below that. The vertices and the render info are borrowed and must last until the batch is
  // drawn.
  NumVertices = InNumVertices;
  NumIndices = (InNumVertices - 2) * 3;
}

void FDynamicBspProjectorPrimitive::GetVertices(BYTE* Dest) {
  const INT Stride = BaseMaterial ? ProjectorVertexStrideWithBase : ProjectorVertexStride;
  const FProjectorRenderInfo& R = *RenderInfo;
  const FLOAT L = R.Expires != 0.0 ? Clamp(FLOAT(R.Expires - Time), 0.f, 1.f) : 1.f;
  // The cosine between the surface normal and the direction back to the projector: 1 when hit head
  // on, 0 when edge on or facing away. PRF_NoBackfaceFade keeps it at 1.
  const FLOAT A = (R.Flags & PRF_NoBackfaceFade) ? 1.f : Max(0.f, Normal | -R.Direction);
  for (INT v = 0; v < NumVertices; v++, Dest += Stride) {
    const FVector& P = Vertices[v];
    FLOAT D = 1.f;
    // Fades linearly from the origin to ProjectionDepth, and a zero depth skips the division. A
    // point 50 units along a depth of 200 gives 0.75, so Value is 191 when the other factors are
    // 1.
    if ((R.Flags & PRF_Gradient) && R.ProjectionDepth != 0.f)
      D = Clamp(1.f - ((P - R.Origin) | R.Direction) / R.ProjectionDepth, 0.f, 1.f);
    const BYTE Value = BYTE(Clamp(appFloor(255.f * L * A * D), 0, 255));
    WriteVertex(Dest, Stride, P, FColor(Value, Value, Value, Value), R.Matrix, 0.f, 0.f);
  }
}

void FDynamicBspProjectorPrimitive::GetIndices(_WORD* Dest, _WORD Base) { FanIndices(Dest, Base, NumVertices); }

// FProjectorRenderBatch.

FProjectorRenderBatch::FProjectorRenderBatch(EProjectorArchetype InArchetype, INT InBlendEquation, INT InSrcBlend,
                                             INT InDstBlend, UMaterial* InBaseMaterial,
                                             UMaterial* InProjectorMaterial, INT InSwitch11, BYTE InAlphaFunction,
                                             BYTE InAlphaRef, INT InOptionA, INT InOptionB, INT InOptionC,
                                             FColor InTransparentFactor, FColor InTransparentColor,
                                             FColor InMaterialColor)
    : Archetype(InArchetype),
      BlendEquation(InBlendEquation),
      SrcBlend(InSrcBlend),
      DstBlend(InDstBlend),
      BaseMaterial(InBaseMaterial),
      ProjectorMaterial(InProjectorMaterial),
      Switch11(InSwitch11),
      AlphaFunction(InAlphaFunction),
      AlphaRef(InAlphaRef),
      Stride(InBaseMaterial ? ProjectorVertexStrideWithBase : ProjectorVertexStride),
      OptionA(InOptionA),
      OptionB(InOptionB),
      OptionC(InOptionC),
      TransparentFactor(InTransparentFactor),
      TransparentColor(InTransparentColor),
      MaterialColor(InMaterialColor) {}

// Primitives sit in fixed-size chunks linked in order of arrival, and a chunk's Base is the batch
// number of its first primitive. When the last chunk is full, a zeroed one is linked and the
// primitive goes into its slot 0.
void FProjectorRenderBatch::AddPrimitive(FProjectorRenderPrimitive* P) {
  if (!Last || NumPrimitives - Last->Base >= ChunkSize) {
    FChunk* Chunk = NewZeroed<FChunk>(GSceneMem);
    Chunk->Base = NumPrimitives;
    (Last ? Last->Next : First) = Chunk;
    Last = Chunk;
  }
  Last->Primitives[NumPrimitives - Last->Base] = P;
  NumPrimitives++;
  // Render sizes both streams from these totals, so a primitive's counts must be final before it
  // is added. Indices take two bytes.
  VertexBytes += P->NumVertices * Stride;
  IndexBytes += P->NumIndices * 2;
}

// Compares everything that affects the draw state. Stride is left out because it follows from
// BaseMaterial.
UBOOL FProjectorRenderBatch::Matches(const FProjectorRenderBatch& O) const {
  return ProjectorMaterial == O.ProjectorMaterial && BaseMaterial == O.BaseMaterial && Archetype == O.Archetype &&
         BlendEquation == O.BlendEquation && SrcBlend == O.SrcBlend && DstBlend == O.DstBlend &&
         Switch11 == O.Switch11 && AlphaFunction == O.AlphaFunction && AlphaRef == O.AlphaRef &&
         OptionA == O.OptionA && OptionB == O.OptionB && OptionC == O.OptionC &&
         TransparentFactor == O.TransparentFactor && TransparentColor == O.TransparentColor &&
         MaterialColor == O.MaterialColor;
}

// New batches go to the head and the search runs to the end, so the oldest matching batch with
// room wins. The size is tested before the primitive is added, so a batch may pass MaxVertexBytes
// by its last one.
FProjectorRenderBatch* FindProjectorBatch(const FProjectorRenderBatch& Proto) {
  FProjectorRenderBatch* Found = nullptr;
  for (TList<FProjectorRenderBatch*>* It = GProjectorBatchList; It; It = It->Next)
    if (It->Element->Matches(Proto) && It->Element->VertexBytes < FProjectorRenderBatch::MaxVertexBytes)
      Found = It->Element;
  if (Found)
    return Found;
  FProjectorRenderBatch* Batch = new (GSceneMem) FProjectorRenderBatch(Proto);
  // The copy must start empty, whatever primitives and totals the prototype held.
  Batch->First = Batch->Last = nullptr;
  Batch->NumPrimitives = Batch->VertexBytes = Batch->IndexBytes = 0;
  GProjectorBatchList = new (GSceneMem) TList<FProjectorRenderBatch*>(Batch, GProjectorBatchList);
  return Batch;
}

// Batches records that bring their own triangle lists. Expired records are deleted and taken out
// of the caller's array, so no other pointer to them may be kept.
void BatchStaticProjectors(TArray<FStaticProjectorInfo*>& Records, DOUBLE Time) {
  for (INT i = 0; i < Records.Num(); i++) {
    FStaticProjectorInfo* Record = Records(i);
    if (!Record->RenderInfo->Render(Time)) {
      delete Record;
      Records.Remove(i--);
      continue;
    }
    const FProjectorRenderInfo& R = *Record->RenderInfo;
    FProjectorRenderBatch Proto(EProjectorArchetype(R.Archetype), R.BlendEquation, R.SrcBlend, R.DstBlend,
                                Record->BitmapMaterial, R.Material, Record->Switch11, Record->AlphaFunction,
                                Record->AlphaRef, R.MaterialOptionA, R.MaterialOptionB, R.MaterialOptionC,
                                R.TransparentFactor, R.TransparentColor, R.MaterialColor);
    FindProjectorBatch(Proto)->AddPrimitive(new (GSceneMem) FStaticProjectorPrimitive(Record));
  }
}

void FProjectorRenderBatch::Render(FSceneNode* SceneNode, FRenderInterface* RI) {
  if (!RI || !NumPrimitives)
    return;
  // The material lookup takes a bitmap mask, so a base material of another class counts as none.
  UBitmapMaterial* Mask =
      BaseMaterial && BaseMaterial->IsA(UBitmapMaterial::StaticClass()) ? (UBitmapMaterial*)BaseMaterial : nullptr;
  UMaterial* M = FProjectorRenderInfo::GetProjectorMaterial(
      SceneNode, ProjectorMaterial, Archetype, PC_ClippedStaticMesh, Mask, BYTE(BlendEquation), BYTE(SrcBlend),
      BYTE(DstBlend), Switch11, AlphaFunction, AlphaRef, OptionA, OptionB, OptionC, MaterialColor);
  if (!M)
    return;
  RI->PushState();
  // The primitives' positions are already in world space.
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RI->SetTransform(TT_WorldToCamera, SceneNode->WorldToCamera);
  RI->SetTransform(TT_CameraToScreen, SceneNode->ProjectorCameraToScreen);
  FCompositeVertexStream Vertices(this, VertexBytes);
  FCompositeIndexBuffer Indices(this, IndexBytes);
  RI->SetDynamicStream(&Vertices);
  const INT FirstIndex = RI->SetDynamicIndexBuffer(&Indices, 0);
  // GetVertices has already applied each projector's matrix, so the shader's own must be the
  // identity or the coordinates would be transformed twice.
  g_ProjectorMatrix[0] = FPlane(1, 0, 0, 0);
  g_ProjectorMatrix[1] = FPlane(0, 1, 0, 0);
  g_ProjectorMatrix[2] = FPlane(0, 0, 1, 0);
  g_ProjectorMatrix[3] = FPlane(0, 0, 0, 1);
  g_TransparentFactor = FPlane(TransparentFactor.R, TransparentFactor.G, TransparentFactor.B, TransparentFactor.A);
  g_TransparentColor = FPlane(TransparentColor.R, TransparentColor.G, TransparentColor.B, TransparentColor.A);
  g_ProjectorVector = g_ProjectorPosition = FPlane(0, 0, 0, 1);
  RI->SetMaterial(0, M);
  // Six bytes of indices make a triangle. Two four-vertex fans hold 24 index bytes and 8 vertices,
  // giving 4 triangles and a highest vertex of 7.
  RI->DrawIndexedPrimitive(0, PT_TriangleList, IndexBytes / 6, FirstIndex, 0, VertexBytes / Stride - 1);
  RI->PopState();
}

// Composite stream and index buffer.

INT FCompositeVertexStream::GetComponents(FVertexComponent* Components) {
  // The order and sizes must mirror what WriteVertex copies: 12 + 4 + 12 = 28 bytes, and 8 more
  // for the base coordinates when the batch has a base material.
  INT N = 0;
  Components[N++] = {CT_Float3, FVF_Position};
  Components[N++] = {CT_Color, FVF_Diffuse};
  Components[N++] = {CT_Float3, FVF_TexCoord0};
  if (Batch->BaseMaterial)
    Components[N++] = {CT_Float2, EFixedVertexFunction(FVF_TexCoord0 + 1)};
  return N;
}

// Visits primitives in the same order as FCompositeIndexBuffer::GetContents; the indices fit the
// vertices only while both walks agree.
void FCompositeVertexStream::GetStreamData(void* Dest) {
  BYTE* Out = static_cast<BYTE*>(Dest);
  Batch->ForEachPrimitive([&](FProjectorRenderPrimitive* P) {
    P->GetVertices(Out);
    Out += P->NumVertices * Batch->Stride;
  });
}

void FCompositeIndexBuffer::GetContents(void* Dest) {
  _WORD* Out = static_cast<_WORD*>(Dest);
  _WORD Base = 0;
  Batch->ForEachPrimitive([&](FProjectorRenderPrimitive* P) {
    P->GetIndices(Out, Base);
    Out += P->NumIndices;
    // Moves past this primitive's vertices: after a first one with 4, the second's indices start
    // at 4. The sum is 16-bit, so a batch must stay below 65536 vertices.
    Base = _WORD(Base + P->NumVertices);
  });
}
