// Utility poles, the wire manager, its primitive and the wire vertices.
#include "Engine/World/WireManager.h"

#include <cmath>
#include <new>

#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"

// Hangs sagging wires between linked poles and draws them all as a single triangle strip.
// UpdatePoleList gathers the poles that lead to another, and ForEachWire is the one walk behind
// counting, generating and the overflow warning, which keeps their results in agreement. Render
// publishes itself and the scene through the global WireVertexStream, refreshes the cached
// vertices there, and then draws. The cache is rebuilt when the vertex count differs or
// bRebuildWires is set; moving a pole changes neither. UWirePrimitive only answers for bounds.
IMPLEMENT_CLASS(AUtilityPole)
IMPLEMENT_CLASS(AWireManager)
IMPLEMENT_CLASS(UWirePrimitive)

BEGIN_SCRIPT_LAYOUT(AUtilityPole)
  SCRIPT_PROPERTY(NextPole, CPF_Edit)
  SCRIPT_FIXED_ARRAY(AttachOffsets, CPF_Edit)
  SCRIPT_FIXED_ARRAY(WireSegments, CPF_Edit)
  SCRIPT_FIXED_ARRAY(WireSag, CPF_Edit)
  SCRIPT_FIXED_ARRAY(WireWidth, CPF_Edit)
  SCRIPT_FIXED_ARRAY(WireTarget, CPF_Edit)
  SCRIPT_FIXED_ARRAY(WireEnabled, CPF_Edit)
END_SCRIPT_LAYOUT(AUtilityPole)
BEGIN_SCRIPT_LAYOUT(AWireManager)
  SCRIPT_PROPERTY(Poles, 0)
  SCRIPT_PROPERTY(WireBounds, 0)
  SCRIPT_PROPERTY(WirePrimitive, 0)
  SCRIPT_BOOL(WireFlags, bBoundsValid, ThisClass::bBoundsValid, 0)
  SCRIPT_BOOL(WireFlags, bRebuildWires, ThisClass::bRebuildWires, 0)
END_SCRIPT_LAYOUT(AWireManager)
BEGIN_SCRIPT_LAYOUT(UWirePrimitive)
  SCRIPT_PROPERTY(WireManager, 0)
END_SCRIPT_LAYOUT(UWirePrimitive)

namespace {
alignas(FWireVertexStream) unsigned char WireVertexStreamStorage[sizeof(FWireVertexStream)];
}  // namespace
// Built in place in static storage, so its destructor does not run when the program exits.
FWireVertexStream& WireVertexStream = *::new (WireVertexStreamStorage) FWireVertexStream;
INT gNumWireVerts = 0;

// The single float under the binormal semantic carries the signed half width, and the tangent
// gives the wire's direction.
INT FWireVertex::GetComponents(FVertexComponent* Components) {
  Components[0] = {CT_Float3, FVF_Position};
  Components[1] = {CT_Color, FVF_Diffuse};
  Components[2] = {CT_Float2, FVF_TexCoord0};
  Components[3] = {CT_Float3, FVF_Tangent};
  Components[4] = {CT_Float1, FVF_Binormal};
  return 5;
}

namespace {

// The stream exists before any manager has drawn, so it may be asked for data while these are
// still null.
UBOOL StreamServes(const FWireVertexStream& Stream) {
  return Stream.SceneNode && Stream.SceneNode->Viewport && Stream.Manager;
}

// Appends to an array or writes through an advancing pointer.
struct FWireAppender {
  TArray<FWireVertex>& Out;
  void operator()(const FWireVertex& V) { Out.AddItem(V); }
};
// Holds a reference to the caller's pointer, so successive wires continue where the last one
// ended. It checks no bounds: the buffer must have room for the counted vertices.
struct FWireWriter {
  FWireVertex*& Out;
  void operator()(const FWireVertex& V) { *Out++ = V; }
};

// Emits (Segments + 2) * 2 vertices, for example 12 for 4 segments. ForEachWire uses the same
// formula to count, so the two must change together.
template <class TEmit>
void GenerateWire(TEmit Emit, const FPlane& A, const FPlane& B, INT Segments, FLOAT Width, FLOAT Sag) {
  if (Segments < 1)
    Segments = 1;
  FMemMark Mark(GMem);
  FVector* Points = NewZeroed<FVector>(GMem, Segments + 1);
  FVector* Tangents = NewZeroed<FVector>(GMem, Segments + 1);
  const FVector From(A.X, A.Y, A.Z), To(B.X, B.Y, B.Z);
  for (INT i = 0; i <= Segments; i++)
    Points[i] = From + (To - From) * (FLOAT(i) / FLOAT(Segments));
  // A sine arc from 9/8 to 15/8 of pi, shifted so the ends stay put and
  // scaled so the middle hangs exactly Sag low.
  constexpr FLOAT PiLeft = 3.534292f, PiRight = 5.890486f;
  const FLOAT S0 = std::sin(PiLeft);
  // The sine is about -0.383 at both ends and -1 in the middle. A Sag of 100 gives K = 162, which
  // lowers the middle by 162 * 0.617 = 100 and leaves the ends at 0.
  const FLOAT K = Sag / (1.f - std::fabs(S0));
  for (INT i = 1; i < Segments; i++)
    Points[i].Z += K * (std::sin(PiLeft + (FLOAT(i) / FLOAT(Segments)) * (PiRight - PiLeft)) - S0);
  FVector D(0, 0, 0);
  for (INT i = 0; i < Segments; i++) {
    const FVector Step = Points[i + 1] - Points[i];
    // A step too short to have a direction reuses the previous one instead of normalising almost
    // nothing.
    if (Step.Size() >= 1e-4f)
      D = Step.SafeNormal();
    // Inner points add the outgoing direction to the incoming one stored by the previous pass, and
    // are normalised afterwards. This relies on the array starting at zero.
    Tangents[i] += D;
    Tangents[i + 1] = D;
  }
  for (INT i = 1; i < Segments; i++)
    Tangents[i] = Tangents[i].SafeNormal();
  // Both vertices of a point share its position and differ only in V and the sign of Offset. The
  // strip has no width until that offset is applied.
  const FLOAT H = Width * 0.5f;
  // The wire colour is never generated: opaque white leaves the material's.
  auto Vertex = [&](INT i, FLOAT V, FLOAT Offset) {
    FWireVertex W;
    W.Position = Points[i];
    W.Color = FColor(255, 255, 255, 255);
    W.U = 0.f;
    W.V = V;
    W.Tangent = Tangents[i];
    W.Offset = Offset;
    Emit(W);
  };
  // The first and last vertices are emitted twice. Between two wires this makes triangles of no
  // area, so separate wires can share one strip, and the even count per wire keeps the facing of
  // the triangles the same.
  Vertex(0, 1.f, H);
  for (INT i = 0; i <= Segments; i++) {
    Vertex(i, 1.f, H);
    Vertex(i, 0.f, -H);
  }
  Vertex(Segments, 0.f, -H);
  Mark.Pop();
}

// A pole's scale, and where its space lies in the level: a pole in a
// parallax sky box is mapped back to the playable level.
FVector PoleScale(const AUtilityPole* Pole) {
  FVector Scale = Pole->DrawScale3D * Pole->DrawScale;
  // Dividing undoes the miniature: a ParallaxScale of 0.1 makes the pole ten times larger. Zero is
  // skipped because it is the divisor.
  if (const AParallaxSkyZoneInfo* Sky = Cast<AParallaxSkyZoneInfo>(Pole->Region.Zone))
    if (Sky->ParallaxScale != 0.f)
      Scale = Scale / Sky->ParallaxScale;
  return Scale;
}

// Measures the pole from the sky's anchor, enlarges that offset and applies it at the reference.
// With a scale of 0.1, a pole 10 units from the anchor lands 100 units from the reference.
FVector PoleOrigin(const AUtilityPole* Pole) {
  const AParallaxSkyZoneInfo* Sky = Cast<AParallaxSkyZoneInfo>(Pole->Region.Zone);
  // A ParallaxScale of 0 maps no pole: the sky box does not move with the
  // viewer, so there is no point of the level it stands for.
  if (Sky && Sky->ParallaxReference && Sky->ParallaxAnchor && Sky->ParallaxScale != 0.f)
    return Sky->ParallaxReference->Location + (Pole->Location - Sky->ParallaxAnchor->Location) / Sky->ParallaxScale;
  return Pole->Location;
}

FVector AttachPoint(const AUtilityPole* Pole, INT Point) {
  const FVector Scale = PoleScale(Pole);
  // The offset is scaled along the pole's own axes before it is rotated; the other order would
  // skew it under uneven scales. Point counts from 0.
  const FVector Local = Pole->AttachOffsets[Point] * Scale;
  return PoleOrigin(Pole) + FRotationMatrix(Pole->Rotation).TransformNormal(Local);
}

}  // namespace

void GenerateWireVertices(TArray<FWireVertex>& Out, const FPlane& A, const FPlane& B, const FVector& ViewOrigin,
                          INT Segments, FLOAT Width, FLOAT Sag) {
  GenerateWire(FWireAppender{Out}, A, B, Segments, Width, Sag);
}

void GenerateWireVertices(FWireVertex*& Out, const FPlane& A, const FPlane& B, const FVector& ViewOrigin,
                          INT Segments, FLOAT Width, FLOAT Sag) {
  GenerateWire(FWireWriter{Out}, A, B, Segments, Width, Sag);
}

void FWireVertexStream::GetStreamData(void* Dest) {
  if (StreamServes(*this))
    Manager->EmitVertices(SceneNode, Dest);
}

// Hands out the cached array itself, so the pointer is good only until the next rebuild. It is
// null while the stream has no owner or the cache is empty.
void* FWireVertexStream::GetStaticData() {
  return StreamServes(*this) ? Manager->GetCachedWireVertices(SceneNode) : nullptr;
}

UBOOL AUtilityPole::HasWire(INT W) const {
  // WireTarget counts from 1, so 0 means no wire and 3 reads entry 2 of the next pole. The range
  // test must come before that read.
  if (!NextPole || !WireEnabled[W] || WireTarget[W] < 1 || WireTarget[W] > NumWires)
    return 0;
  return NextPole->WireEnabled[WireTarget[W] - 1] != 0;
}

UPrimitive* AWireManager::GetPrimitive() {
  // Created on first request and linked back to this manager, from which it takes its bounds.
  if (!WirePrimitive) {
    WirePrimitive = (UWirePrimitive*)UObject::StaticConstructObject(UWirePrimitive::StaticClass(), GetOuter());
    WirePrimitive->WireManager = this;
  }
  if (!(WireFlags & bBoundsValid))
    UpdateBounds();
  return WirePrimitive;
}

void AWireManager::PostLoadGame() {
  AActor::PostLoadGame();
  UpdatePoleList();
}

void AWireManager::UpdatePoleList() {
  if (XLevel) {
    Poles.Empty();
    for (INT i = 0; i < XLevel->Actors.Num(); i++) {
      AUtilityPole* Pole = Cast<AUtilityPole>(XLevel->Actors(i));
      // A pole without a NextPole starts no wire. It can still be an end, reached through the pole
      // that points to it.
      if (Pole && Pole->NextPole)
        Poles.AddItem(Pole);
    }
  }
  WireFlags &= ~bBoundsValid;
}

void AWireManager::UpdateBounds() {
  // A fixed cube around the world origin, 1048576 units a side, and not a measurement of the
  // wires. It needs no refresh when poles move.
  WireBounds = FBox(FVector(-524288.f, -524288.f, -524288.f), FVector(524288.f, 524288.f, 524288.f));
  RenderRevision++;
  WireFlags |= bBoundsValid;
}

template <class TFunc>
INT AWireManager::ForEachWire(TFunc Func, INT* All) {
  INT Count = 0, Wanted = 0;
  UBOOL bFull = 0;
  for (INT p = 0; p < Poles.Num(); p++) {
    AUtilityPole* Pole = Poles(p);
    if (!Pole)
      continue;
    for (INT w = 0; w < AUtilityPole::NumWires; w++) {
      if (!Pole->HasWire(w))
        continue;
      // Written back to the pole, so the count here and the segments generated later agree.
      if (Pole->WireSegments[w] < 1)
        Pole->WireSegments[w] = 1;
      const INT Vertices = (Pole->WireSegments[w] + 2) * 2;
      Wanted += Vertices;
      // Once one wire does not fit, the flag stays set and later wires are passed over even if
      // they are shorter. Wanted keeps growing, so the caller can tell how much was left out.
      bFull |= Count + Vertices > MaxWireVertices;
      if (bFull)
        continue;
      Count += Vertices;
      Func(Pole, w);
    }
  }
  if (All)
    *All = Wanted;
  return Count;
}

INT AWireManager::GetNumVertices() {
  return ForEachWire([](AUtilityPole*, INT) {});
}

// The type of Out picks the overload: an array is appended to, while a pointer is written through
// and advanced.
template <class TOut>
void AWireManager::GenerateAllWires(FLevelSceneNode* SceneNode, TOut& Out) {
  const FVector ViewOrigin = SceneNode ? SceneNode->ViewOrigin : FVector(0, 0, 0);
  ForEachWire([&](AUtilityPole* Pole, INT w) {
    const FVector A = AttachPoint(Pole, w);
    const FVector B = AttachPoint(Pole->NextPole, Pole->WireTarget[w] - 1);
    // A WireWidth of 2 gives a strip 14 units wide, with offsets of 7 and -7.
    GenerateWireVertices(Out, FPlane(A.X, A.Y, A.Z, 0.f), FPlane(B.X, B.Y, B.Z, 0.f), ViewOrigin,
                         Pole->WireSegments[w], 7.f * Pole->WireWidth[w], Pole->WireSag[w]);
  });
}

void AWireManager::UpdateCacheWireVertexStream(FLevelSceneNode* SceneNode) {
  const INT Count = GetNumVertices();
  gNumWireVerts = Count;
  TArray<FWireVertex>& Cache = WireVertexStream.Vertices;
  // The generated vertices do not depend on the viewer, so a moving view can go on using the
  // cache.
  if (Cache.Num() == Count && !(WireFlags & bRebuildWires))
    return;
  // A changed count drops the device's copy. The flush must come before the id is reset, since it
  // needs the old id. A rebuild of the same size keeps the id and only raises the revision.
  if (Cache.Num() && Cache.Num() != Count && WireVertexStream.CacheId != FRenderResource::NotCached) {
    if (WireVertexStream.Device)
      WireVertexStream.Device->FlushResource(WireVertexStream.CacheId, CH_VertexStream);
    WireVertexStream.SetCacheID(FRenderResource::NotCached, nullptr);
  }
  Cache.Empty(Count);
  GenerateAllWires(SceneNode, Cache);
  WireVertexStream.IncRevision();
  // Said once a rebuild: the wires past what the cache holds are not drawn.
  INT All = 0;
  // Walks again because the count above covers only the wires that fit.
  ForEachWire([](AUtilityPole*, INT) {}, &All);
  if (All > Count)
    GWarn->Logf(NAME_Warning, "%s: the poles' wires take %i vertices, more than the %i a draw holds; %i are drawn",
                *GetFullName(), All, MaxWireVertices, Count);
}

void* AWireManager::GetCachedWireVertices(FLevelSceneNode* SceneNode) {
  return WireVertexStream.Vertices.Num() ? WireVertexStream.Vertices.GetData() : nullptr;
}

// Dest must hold as many vertices as GetNumVertices reports.
void AWireManager::EmitVertices(FLevelSceneNode* SceneNode, void* Dest) {
  FWireVertex* Out = (FWireVertex*)Dest;
  GenerateAllWires(SceneNode, Out);
}

void AWireManager::Render(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                          FRenderInterface* RI) {
  if (!(WireFlags & bBoundsValid))
    UpdateBounds();
  const INT Count = GetNumVertices();
  // A strip needs at least three vertices, and the draw below asks for Count - 2 triangles.
  if (!SceneNode || !SceneNode->Viewport || Count <= 2 || !RI)
    return;
  // The light count is cleared before this draw's lights are added, so none are left over from an
  // earlier one. Lights are added only with a Record, whose bounding sphere they are set up
  // against.
  g_NumLights = 0;
  g_SunlightColor[0] = FPlane(0.f, 0.f, 0.f, 0.f);
  FColor Ambient = Record ? Record->AmbientColor : FColor(0, 0, 0, 255);
  Ambient.R /= 2;
  Ambient.G /= 2;
  Ambient.B /= 2;
  RI->SetAmbientLight(Ambient);
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  for (TList<FDynamicLight*>* L = Lights; L && Record; L = L->Next)
    SetLightForVertexShader(L->Element, Record->BoundingSphere, 1.f);
  // The stream has to name this manager and scene before it is bound, because its data calls
  // return nothing without them.
  WireVertexStream.Manager = this;
  WireVertexStream.SceneNode = SceneNode;
  WireVertexStream.NumVertices = Count;
  UpdateCacheWireVertexStream(SceneNode);
  FVertexStreamMap Streams;
  Streams.Streams[Streams.NumStreams++] = &WireVertexStream;
  RI->SetVertexStreams(Streams);
  // No index buffer is used: the strip takes the vertices in the order they were generated.
  RI->SetIndexBuffer(nullptr, 0);
  RI->SetMaterial(5, ActorMaterial);
  RI->DrawPrimitive(0, PT_TriangleStrip, Count - 2);
}

FBox UWirePrimitive::GetRenderBoundingBox(const AActor* Owner) {
  return WireManager ? WireManager->WireBounds : FBox(0);
}

// The two opposite corners are enough to span the box.
FSphere UWirePrimitive::GetRenderBoundingSphere(const AActor* Owner) {
  const FBox Box = GetRenderBoundingBox(Owner);
  const FVector Corners[2] = {Box.Min, Box.Max};
  return FSphere(Corners, 2);
}

FBox UWirePrimitive::GetCollisionBoundingBox(const AActor* Owner) const {
  FBox Box(0);
  // Adding a point turns the empty box into a valid one of no size at the world origin, so the
  // wires take up no collision space.
  Box += FVector(0, 0, 0);
  return Box;
}
