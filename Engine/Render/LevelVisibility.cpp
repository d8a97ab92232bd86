// The BSP visibility walk of the level render pass: zone volumes, the
// front-to-back walk with its light and projector splits, surfaces (sky
// views, portals, warp views, anti-portal surfaces), leaves with their
// actors, and the culling tests.
#include <cmath>
#include <cstring>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/ConvexVolume.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/LightBloomRender.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"

namespace {

// A null-terminated copy of a list on GSceneMem; null when empty.
template <class T>
T** TerminatedCopy(T** List, INT Count) {
  if (Count <= 0)
    return nullptr;
  // The extra zeroed slot is the terminator: a list of 3 gets 4 slots, and the last stays null
  // after the copy.
  T** Copy = NewZeroed<T*>(GSceneMem, Count + 1);
  appMemcpy(Copy, List, Count * sizeof(T*));
  return Copy;
}

// One entry of the walk's stack, with its light and projector arrays behind it.
struct FNodeStack {
  // The walk's stack is this linked list; a pushed entry points at the one below it.
  FNodeStack* Next;
  INT iNode;
  INT Outside;
  // The far child and far leaf are written by the split and read back once Visited is set, so the
  // zeroes left by Allocate are never taken for node or leaf 0.
  INT iFarNode;
  INT FarOutside;
  INT iFarLeaf;
  // 0 while the node still has to be culled and split, 1 once its near side has been put ahead of
  // it. WalkBsp sets it back to 0 when it reuses the entry for the far child.
  INT Visited;
  FProjectorRenderInfo** Projectors;
  FDynamicLight** Lights;
  INT NumLights;
  INT NumProjectors;

  // Header and both arrays share one block: lights start right behind the header, projectors right
  // behind the lights. The two counts therefore fix the capacity for the entry's whole life. The
  // header alone is cleared, so the caller must fill both arrays before they are read.
  static FNodeStack* Allocate(INT NumLights, INT NumProjectors) {
    const INT Size = INT(sizeof(FNodeStack)) + (NumLights + NumProjectors) * INT(sizeof(void*));
    FNodeStack* Entry = reinterpret_cast<FNodeStack*>(GSceneMem.PushBytes(Size, FMemStack::DefaultAlignment));
    memset(Entry, 0, sizeof(FNodeStack));
    Entry->Lights = reinterpret_cast<FDynamicLight**>(Entry + 1);
    Entry->Projectors = reinterpret_cast<FProjectorRenderInfo**>(Entry->Lights + NumLights);
    Entry->NumLights = NumLights;
    Entry->NumProjectors = NumProjectors;
    return Entry;
  }
};

// The zone actor of the view's own zone, not of the zone being drawn. The result can be null, and
// callers test it before use.
AZoneInfo* StateZoneActor(FRenderState& S) { return S.Level->GetZoneActor(S.ViewZone()); }

// The node's brush polygon in world space, facing the viewer when Facing.
UBOOL WorldBrushPolygon(const FBspSurf& Surf, FPoly& Poly, UModel* Model = nullptr, INT iNode = INDEX_NONE) {
  // Fails with 0 when the surface has no brush polygon to offer. The polygon keeps its stored
  // facing; ProcessNode reverses it where the viewer is behind.
  AActor* Brush = Surf.Actor;
  if (!Brush || !Brush->Brush || !Brush->Brush->Polys || Surf.iBrushPoly < 0)
    return 0;
  if (Model && iNode >= 0 && Brush->Brush->Polys->Element.Num() == 0) {
    // A loaded brush keeps none of its polygons (loading reads past them), so
    // no loaded map's portal would open: on this host a portal whose brush
    // lost its polygons is seen through its node's own polygon, already in
    // world space.
    const FBspNode& Node = Model->Nodes(iNode);
    // The vertex count and pool range are checked before anything is copied, because FPoly holds a
    // fixed number of vertices and the indices come from the loaded model.
    if (Node.NumVertices < 3 || Node.NumVertices > FPoly::MAX_VERTICES || Node.iVertPool < 0 ||
        Node.iVertPool + Node.NumVertices > Model->Verts.Num())
      return 0;
    Poly = FPoly();
    Poly.NumVertices = Node.NumVertices;
    for (INT v = 0; v < Node.NumVertices; v++) {
      const INT Point = Model->Verts(Node.iVertPool + v).pVertex;
      if (Point < 0 || Point >= Model->Points.Num())
        return 0;
      Poly.Vertex[v] = Model->Points(Point);
    }
    Poly.Normal = Node.Plane;
    Poly.Base = Poly.Vertex[0];
    Poly.PolyFlags = Surf.PolyFlags;
    return 1;
  }
  if (Surf.iBrushPoly >= Brush->Brush->Polys->Element.Num())
    return 0;
  Poly = Brush->Brush->Polys->Element(Surf.iBrushPoly);
  // The normal is brought back to unit length after the transform, since a scaled brush would
  // stretch it and plane distances taken from it would be off.
  const FMatrix M = Brush->LocalToWorld();
  Poly.Normal = M.TransformNormal(Poly.Normal).SafeNormal();
  for (INT v = 0; v < Poly.NumVertices; v++)
    Poly.Vertex[v] = M.TransformFVector(Poly.Vertex[v]);
  Poly.Base = M.TransformFVector(Poly.Base);
  return 1;
}

// WalkBsp hands such a light to both sides of a plane, whatever its position and radius.
UBOOL IsSunlight(FDynamicLight* Light) { return Light->Actor && Light->Actor->LightEffect == LE_Sunlight; }

// Whether a zone actor is listed in another's excludes.
UBOOL Excludes(AZoneInfo* Zone, AZoneInfo* Other) {
  // The test runs one way: Zone's own list is searched, not Other's. A missing actor on either
  // side counts as not excluded.
  if (!Zone || !Other)
    return 0;
  for (INT i = 0; i < Zone->ManualExcludes.Num(); i++)
    if (Zone->ManualExcludes(i) == Other)
      return 1;
  return 0;
}

// An edge index of an anti-portal volume stored in a float slot.
INT EdgeIndex(FLOAT Value) {
  // The slot may hold raw integer bits or a real float, and the size of the bits tells which. A
  // raw 3 has bits 0x00000003 and is returned as it is; 3.0f has bits 0x40400000, above the limit,
  // and is converted to 3. Zero reads as 0 either way.
  INT Bits;
  appMemcpy(&Bits, &Value, sizeof(Bits));
  return (Bits >= 0 && Bits < 0x10000) ? Bits : INT(Value);
}

}  // namespace

// FZoneInfo.

namespace {

// Check returns bit 1 when part of the shape is inside a volume and bit 2 when part is outside.
// One frustum touching the shape is enough to see it, and one anti-portal holding it completely is
// enough to hide it. A zone without frustums sees nothing, so volumes must be pushed before
// anything in the zone is tested.
template <class TCheck>
UBOOL ZoneSees(const FZoneInfo& Zone, TCheck Check) {
  UBOOL bSeen = 0;
  for (TList<FConvexVolume*>* It = Zone.Frustums; It && !bSeen; It = It->Next)
    bSeen = (Check(*It->Element) & 1) != 0;
  if (!bSeen)
    return 0;
  for (TList<FConvexVolume*>* It = Zone.AntiPortals; It; It = It->Next)
    if (!(Check(*It->Element) & 2))
      return 0;
  return 1;
}

}  // namespace

UBOOL FZoneInfo::Visible(const FBox& Box) {
  // The box check wants a centre and half sizes: an axis running from 10 to 30 gives 20 and 10. A
  // box with Min equal to Max has no extent and tests a single point, which the corona test relies
  // on.
  const FVector Centre = (Box.Min + Box.Max) * 0.5f, Extent = (Box.Max - Box.Min) * 0.5f;
  return ZoneSees(*this, [&](const FConvexVolume& V) { return V.BoxCheck(Centre, Extent); });
}

UBOOL FZoneInfo::Visible(const FSphere& Sphere) {
  return ZoneSees(*this, [&](const FConvexVolume& V) { return V.SphereCheck(Sphere); });
}

// Culling tests.

FLOAT BoxDistanceSqr(FDynamicActor* Record, FVector& P) {
  // Adds up, per axis, how far the point lies outside the box; a point inside gives 0. For a box
  // from 0 to 10 on each axis, the point (13, -4, 5) is off by 3, 4 and 0, giving 25.
  const FBox& B = Record->BoundingBox;
  FLOAT Sum = 0.f;
  for (INT a = 0; a < 3; a++) {
    const FLOAT D = P[a] < B.Min[a] ? B.Min[a] - P[a] : P[a] > B.Max[a] ? P[a] - B.Max[a] : 0.f;
    Sum += D * D;
  }
  return Sum;
}

// Returns 1 to keep the actor. A CullDistance of zero or less means no limit.
INT CheckCullDistance(FVector& View, FDynamicActor* Record, UViewport* Viewport) {
  const FLOAT C = Record->Actor->CullDistance;
  if (C == 0.f || (Viewport && Viewport->bBypassVisibility == 1))
    return 1;
  if (C < 0.f)
    return 1;
  const APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  const FLOAT Fov = Player ? Player->FieldOfView : 90.f;
  // Pi / 360 halves the angle and turns it into radians. The distance is scaled by the tangent of
  // the half angle, so a zoomed view keeps actors further out: with CullDistance 1000, the limit
  // is 1000 at 90 degrees (tangent 1) and about 2414 at 45 degrees (tangent 0.414).
  const FLOAT T = std::tan(Fov * 3.14159265f / 360.f);
  const FLOAT Q = BoxDistanceSqr(Record, View) * T * T;
  return C * C >= Q;
}

// Returns 1 when the actor is too far, the opposite sense to CheckCullDistance. Actors in a sky
// zone are exempt.
INT FarPlaneCheck(FRenderState& S, FDynamicActor* Record, FLOAT Far) {
  AActor* Actor = Record->Actor;
  if ((Actor->ActorFlags & AActor::bNeverFarCull) || (Actor->Region.Zone && Actor->Region.Zone->IsA(ASkyZoneInfo::StaticClass())))
    return 0;
  AZoneInfo* Zone = StateZoneActor(S);
  // Alpha fog can only shorten the range. An AlphaFogEnd of 0 means no such limit, and actors that
  // fade the other way round, near the viewer, skip it.
  if (Zone && !(Actor->ActorFlags & AActor::bInverseDistanceFade) && Zone->AlphaFogEnd != 0.f)
    Far = Min(Far, Zone->AlphaFogEnd * Zone->AlphaFogScale);
  const FVector& V = S.SceneNode->ViewOrigin;
  const FBox& B = Record->BoundingBox;
  // Distance is measured per axis, so the limit is a cube around the viewer and not a sphere. With
  // Far at 1000, a box starting 800 away on both X and Y is kept although it is about 1131 away.
  for (INT a = 0; a < 3; a++)
    if (V[a] - B.Max[a] > Far || B.Min[a] - V[a] > Far)
      return 1;
  return 0;
}

// Volumes.

FConvexVolume* ExtrudeAntiPortal(FVector View, FDynamicActor* Record) {
  // Builds the region hidden behind a convex shape: its faces turned to the viewer close the near
  // end, and planes through the viewer and the silhouette edges close the sides. Without a shape
  // the volume comes back with no planes.
  FConvexVolume* Volume = new (GSceneMem) FConvexVolume;
  UConvexVolume* Shape = Record->Actor->ConvexVolume;
  if (!Shape)
    return Volume;
  // Signed distance from the viewer to each face; the edge loop needs the signs to find the
  // silhouette.
  FLOAT* Sides = NewZeroed<FLOAT>(GSceneMem, Max(Shape->Faces.Num(), 1));
  const FMatrix& M = Record->LocalToWorld;
  // The determinant and adjoint are the same for all faces, so they are worked out once before the
  // loop.
  const FLOAT Det = M.Determinant();
  const FMatrix TA = M.TransposeAdjoint();
  for (INT f = 0; f < Shape->Faces.Num() && Volume->NumPlanes < FConvexVolume::MaxPlanes; f++) {
    const FLOAT* P = Shape->Faces(f).Values;
    const FPlane World = FPlane(P[0], P[1], P[2], P[3]).TransformByUsingAdjointT(M, Det, TA);
    Sides[f] = World.PlaneDot(View);
    if (Sides[f] > 0.f)
      Volume->BoundingPlanes[Volume->NumPlanes++] = World;
  }
  for (INT e = 0; e < Shape->Edges.Num() && Volume->NumPlanes < FConvexVolume::MaxPlanes; e++) {
    const FLOAT* E = Shape->Edges(e).Values;
    // An edge names its two faces first, then one vertex in each of those faces' own vertex lists.
    // All four are range-checked before use.
    const INT Face[2] = {EdgeIndex(E[0]), EdgeIndex(E[1])};
    const INT Vert[2] = {EdgeIndex(E[2]), EdgeIndex(E[3])};
    if (Face[0] < 0 || Face[1] < 0 || Face[0] >= Shape->Faces.Num() || Face[1] >= Shape->Faces.Num())
      continue;
    // An edge is on the silhouette when one of its faces looks at the viewer and the other looks
    // away. Distances 5 and -2 multiply to -10 and pass; 5 and 3 give 15 and are skipped, as is a
    // face seen exactly edge-on.
    if (Sides[Face[0]] * Sides[Face[1]] >= 0.f)
      continue;
    // K picks the face turned away from the viewer. A is taken from that face and B from the one
    // facing the viewer, which gives the side planes a consistent direction; swapping the two
    // would turn the plane round.
    const INT K = Sides[Face[1]] > 0.f ? 0 : 1;
    const TArray<FVector>& VA = Shape->Faces(Face[K]).FaceVertices;
    const TArray<FVector>& VB = Shape->Faces(Face[1 - K]).FaceVertices;
    if (Vert[K] < 0 || Vert[K] >= VA.Num() || Vert[1 - K] < 0 || Vert[1 - K] >= VB.Num())
      continue;
    const FVector A = M.TransformFVector(VA(Vert[K]));
    const FVector B = M.TransformFVector(VB(Vert[1 - K]));
    Volume->BoundingPlanes[Volume->NumPlanes++] = FPlane(View, B, A);
  }
  return Volume;
}

// Makes the volume seen through a polygon, or hidden by it: the polygon's plane, then one plane
// through the viewer and each edge. The polygon must face the viewer, or the first plane would
// bound the wrong side. An empty polygon gives a volume without planes.
FConvexVolume* ExtrudePolygon(FRenderState& S, FPoly& Poly, INT bFarPlane) {
  FConvexVolume* Volume = new (GSceneMem) FConvexVolume;
  if (Poly.NumVertices <= 0)
    return Volume;
  Volume->BoundingPlanes[Volume->NumPlanes++] = FPlane(Poly.Normal, Poly.Normal | Poly.Vertex[0]);
  const FVector& View = S.SceneNode->ViewOrigin;
  // The limit of MaxPlanes - 1 keeps a slot free for the fog plane below. The modulo closes the
  // outline: with 4 vertices, edge 3 runs from vertex 3 back to vertex 0.
  for (INT i = 0; i < Poly.NumVertices && Volume->NumPlanes < FConvexVolume::MaxPlanes - 1; i++)
    Volume->BoundingPlanes[Volume->NumPlanes++] =
        FPlane(View, Poly.Vertex[i], Poly.Vertex[(i + 1) % Poly.NumVertices]);
  AZoneInfo* Zone = StateZoneActor(S);
  // Distance fog of the viewer's zone closes the far end of a frustum. Anti-portal surfaces pass 0
  // here, so what they hide has no far limit.
  if (bFarPlane && Zone && (Zone->ZoneFlags & AZoneInfo::bDistanceFog) && (S.ShowFlags() & SHOW_Fog)) {
    // The middle of the screen is deprojected to get the view direction. The plane stands across
    // it at DistanceFogEnd: from x = 100 looking along +X with fog ending at 5000, it lies at x =
    // 5100.
    const FVector Dir = (S.SceneNode->Deproject(FPlane(0.f, 0.f, 0.f, NEAR_CLIPPING_PLANE)) - View).SafeNormal();
    Volume->BoundingPlanes[Volume->NumPlanes++] = FPlane(Dir, (View + Dir * Zone->DistanceFogEnd) | Dir);
  }
  return Volume;
}

// Adds the volumes of a zone's anti-portal actors to that zone. The zone needs its frustums first,
// because an actor the zone cannot see is not extruded. Anti-portals already in the list also
// count, so one hidden behind another adds nothing.
void BuildAntiPortals(FRenderState& S, INT Zone) {
  if (S.Bypass() || Zone < 0 || Zone >= S.Level->ZoneRenderData.Num())
    return;
  FVector View = S.SceneNode->ViewOrigin;
  TArray<AActor*>& Actors = S.Level->ZoneRenderData(Zone).RenderActors;
  for (INT i = 0; i < Actors.Num(); i++) {
    if (!Actors(i))
      continue;
    FDynamicActor* R = Actors(i)->GetActorRenderData();
    if (!R || R->VisibilityTag == INT(CurrentVisibilityTag))
      continue;
    if (S.ZoneInfos[Zone].Visible(R->BoundingBox) && CheckCullDistance(View, R, S.Viewport())) {
      PushSceneList(S.ZoneInfos[Zone].AntiPortals, ExtrudeAntiPortal(View, R));
      if (S.ShowFlags() & SHOW_AntiPortals)
        PushSceneList(S.NormalActors, R);
    }
    // The tag is shared with ProcessLeafActor, so an actor handled here is not processed again
    // from a leaf in the same view.
    R->VisibilityTag = INT(CurrentVisibilityTag);
  }
}

// Surfaces.

void ProcessNode(FRenderState& S, INT iNode, FDynamicLight** Lights, INT NumLights,
                 FProjectorRenderInfo** Projectors, INT NumProjectors) {
  // Handles a node and the nodes coplanar with it, linked through iPlane. WalkBsp calls it after
  // the near side and before the far side, so the zones and volumes that portals add here are in
  // place when the far side is culled.
  UModel* Model = S.Model;
  FLevelSceneNode* Node = S.SceneNode;
  const INT ViewZone = S.ViewZone();
  const DWORD Show = S.ShowFlags();
  for (; iNode != INDEX_NONE; iNode = Model->Nodes(iNode).iPlane) {
    FBspNode& BspNode = Model->Nodes(iNode);
    // A node without a surface (-1, which the loader lets through) has
    // nothing to test or draw, and no visited bit: its branch ends here and
    // the coplanar chain goes on.
    if (BspNode.iSurf < 0 || BspNode.iSurf >= Model->Surfs.Num())
      continue;
    const FBspSurf& Surf = Model->Surfs(BspNode.iSurf);
    const DWORD Flags = Surf.PolyFlags;
    // Front also indexes the node's zone pair: iZone[Front] is the viewer's side and iZone[1 -
    // Front] the side beyond.
    const FLOAT D = BspNode.Plane.PlaneDot(Node->ViewOrigin);
    const INT Front = D > 0.f;
    // 1. Back faces of one-sided surfaces, unless viewed from zone 0.
    if (!Front && !(Flags & (0x100 | PF_Portal)) && ViewZone != 0)
      continue;
    // 2. The zone on the viewer's side must see the polygon.
    const INT NearZone = BspNode.iZone[Front];
    // A view from zone 0 has no zone culling: all surfaces are then tested against the volumes in
    // slot 0.
    const INT Z = ViewZone != 0 ? NearZone : 0;
    if (!S.ZoneInfos[Z].Visible(BspNode.BoundingSphere))
      continue;
    const UBOOL bVisited = (S.VisitedPortals[BspNode.iSurf >> 3] >> (BspNode.iSurf & 7)) & 1;
    // The bit belongs to the surface, not the node, so a surface cut into several nodes opens its
    // portal or casts its anti-portal once. Surface 13 uses bit 5 of byte 1.
    auto MarkVisited = [&] { S.VisitedPortals[BspNode.iSurf >> 3] |= BYTE(1 << (BspNode.iSurf & 7)); };
    UBOOL bDraw;
    if (Flags & PF_FakeBackdrop) {
      // 3. Sky: opens the sky zone's view once.
      bDraw = !(Flags & PF_Invisible);
      AZoneInfo* ZoneActor = S.Level->GetZoneActor(Z);
      AZoneInfo* ViewActor = StateZoneActor(S);
      // Recursion below 1 restricts this to the outermost view, so a sky view cannot open another
      // sky view.
      if ((Show & SHOW_Sky) && Node->Recursion < 1 && ZoneActor && ZoneActor->SkyZone &&
          !(ViewActor && (ViewActor->ZoneFlags & AZoneInfo::bZoneFlags_40000000))) {
        AZoneInfo* Sky = ZoneActor->SkyZone;
        INT SkyZone = -1;
        // Finds the number of the sky actor's zone. Zone 0 is left out, and with no match the
        // surface stays an ordinary one.
        for (INT z = 1; z < Model->NumZones && z < UModel::MaxZones; z++)
          if (Model->Zones[z].ZoneActor == Sky)
            SkyZone = z;
        if (SkyZone > 0) {
          Model->Zones[SkyZone].LastRenderTime = FLOAT(S.Level->ElapsedTime);
          if (AParallaxSkyZoneInfo* Parallax = Cast<AParallaxSkyZoneInfo>(Sky))
            Parallax->UpdatePosition(Node->ViewOrigin);
          UBOOL bHave = 0;
          // Many sky surfaces can lead to the same sky zone; an existing child view of that zone
          // is enough for all of them.
          for (TList<FLevelSceneNode*>* It = S.ChildSceneNodes; It; It = It->Next)
            bHave |= It->Element->ViewZone == SkyZone;
          if (!bHave)
            PushSceneList(S.ChildSceneNodes, (FLevelSceneNode*)new FSkySceneNode(Node, SkyZone));
          // The sky view takes the place of the surface, so the surface itself is not drawn.
          bDraw = 0;
        }
      }
    } else if ((Flags & PF_Portal) && ViewZone != 0) {
      // 4. Portals grow the far zone's volumes.
      bDraw = 1;
      const INT FarZone = BspNode.iZone[1 - Front];
      FPoly Poly;
      if (WorldBrushPolygon(Surf, Poly, Model, iNode)) {
        // A portal already opened, or one with the same zone on both sides, has nothing to add and
        // is treated as a plain surface.
        if (bVisited || BspNode.iZone[0] == BspNode.iZone[1]) {
          bDraw = !(Flags & PF_Invisible);
        } else {
          // Turns the polygon towards the viewer, which ExtrudePolygon depends on for its first
          // plane.
          if (!Front)
            Poly.Reverse();
          AZoneInfo* FarActor = S.Level->GetZoneActor(FarZone);
          AZoneInfo* ViewActor = StateZoneActor(S);
          if (FarActor && FarActor->IsA(AWarpZoneInfo::StaticClass())) {
            AWarpZoneInfo* Warp = (AWarpZoneInfo*)FarActor;
            // A half-made link is dropped and the zone asked to link again.
            if (!Warp->OtherSideActor || !Warp->OtherSideLevel) {
              Warp->OtherSideLevel = nullptr;
              Warp->eventGenerate();
            }
            if (Warp->OtherSideActor && Warp->OtherSideLevel && Node->Recursion < 1) {
              UBOOL bHave = 0;
              // The child is built before the search because its ViewZone is known only after
              // construction. If a child view of that zone already exists, the new one is deleted
              // at once.
              FWarpZoneSceneNode* Child = new FWarpZoneSceneNode(Node, Warp);
              for (TList<FLevelSceneNode*>* It = S.ChildSceneNodes; It; It = It->Next)
                bHave |= It->Element->ViewZone == Child->ViewZone;
              if (bHave)
                delete Child;
              else
                PushSceneList(S.ChildSceneNodes, (FLevelSceneNode*)Child);
            }
          } else {
            bDraw = 0;
            // A closed portal adds no frustum and does not make the far zone visible. Either
            // zone's flag closes it, and so does the viewer's zone excluding the far one.
            const UBOOL bClosed = (FarActor && (FarActor->ZoneFlags & AZoneInfo::bZoneFlags_40000000)) ||
                                  (ViewActor && (ViewActor->ZoneFlags & AZoneInfo::bZoneFlags_40000000)) ||
                                  Excludes(ViewActor, FarActor);
            if (!bClosed && FarZone < FRenderState::MaxZones) {
              // Compares the portal's area with the part inside each anti-portal. For an area of
              // 100, a covered part of 100 hides the portal, 40 lets it open but carries the
              // anti-portal into the far zone, and 0 is ignored.
              const FLOAT Area = Poly.Area();
              UBOOL bHidden = 0;
              for (TList<FConvexVolume*>* It = S.ZoneInfos[Z].AntiPortals; It && !bHidden; It = It->Next) {
                const FLOAT Clipped = It->Element->ClipPolygon(Poly).Area();
                if (Clipped >= Area)
                  bHidden = 1;
                else if (Clipped > 0.f)
                  PushSceneList(S.ZoneInfos[FarZone].AntiPortals, It->Element);
              }
              if (!bHidden) {
                // Each frustum that reaches the portal is narrowed to it and handed on. The two
                // zones differ here, so the pushes never alter the list being walked.
                for (TList<FConvexVolume*>* It = S.ZoneInfos[Z].Frustums; It; It = It->Next) {
                  // With the viewer within one unit of the portal's plane, planes through the
                  // viewer and the edges nearly collapse into one. The frustum is then passed on
                  // unclipped.
                  if (D >= -1.f && D <= 1.f) {
                    PushSceneList(S.ZoneInfos[FarZone].Frustums, It->Element);
                  } else {
                    FPoly Clipped = It->Element->ClipPolygon(Poly);
                    if (Clipped.NumVertices > 0)
                      PushSceneList(S.ZoneInfos[FarZone].Frustums, ExtrudePolygon(S, Clipped, 1));
                  }
                }
                const UBOOL bKnown = FarZone < 32 ? (S.VisibleZoneMask >> FarZone) & 1 : 0;
                if (!bKnown) {
                  // Marking the zone visible is what lets WalkBsp descend into subtrees that hold
                  // it. Its anti-portals come after the frustums above, since they are tested
                  // against them.
                  S.AddVisibleZone(FarZone);
                  BuildAntiPortals(S, FarZone);
                }
              }
            }
          }
          MarkVisited();
          if (!(Flags & PF_Invisible))
            bDraw = 1;
        }
      }
    } else if (Flags & 0x08000000) {
      // 5. Anti-portal surfaces hide what lies behind them.
      FPoly Poly;
      // No model is passed, so there is no fallback to the node's polygon: a brush without
      // polygons casts nothing.
      if (!bVisited && WorldBrushPolygon(Surf, Poly)) {
        // The viewer must be on the polygon's front side before extruding, so that the volume lies
        // behind it.
        if (((Node->ViewOrigin - Poly.Base) | Poly.Normal) < 0.f)
          Poly.Reverse();
        PushSceneList(S.ZoneInfos[Z].AntiPortals, ExtrudePolygon(S, Poly, 0));
        MarkVisited();
      }
      bDraw = !(Flags & PF_Invisible);
    } else {
      // 6.
      bDraw = (Flags & PF_Invisible) ? !(Show & SHOW_OccludeAntiPortals) : 1;
    }
    // 7. Into a draw list or the translucent items.
    if (!bDraw || NearZone == Node->InvisibleZone || BspNode.iSection < 0 || !(Show & SHOW_Bsp))
      continue;
    if ((Flags & 0x20000000) && (Flags & PF_Invisible))
      continue;
    // Materials that need sorting are queued node by node with the translucent actors instead of
    // being batched by section.
    if (Surf.Material && Surf.Material->RequiresSorting()) {
      FTranslucentDrawItem* Item = NewZeroed<FTranslucentDrawItem>(GSceneMem);
      Item->IsBsp = 1;
      Item->iNode = iNode;
      // The lists are copied because the walk reuses its arrays for the far side as soon as this
      // call returns.
      Item->Lights = TerminatedCopy(Lights, NumLights);
      Item->NumLights = NumLights;
      Item->Projectors = TerminatedCopy(Projectors, NumProjectors);
      Item->NumProjectors = NumProjectors;
      PushSceneList(S.TranslucentItems, Item);
      continue;
    }
    // A reference to the section's slot, so the list made for its first visible node is found
    // again by later ones. UsedSections gets the section once, at that moment.
    FBspDrawList*& List = S.DrawLists[BspNode.iSection];
    if (!List) {
      List = new (GSceneMem) FBspDrawList(Model, BspNode.iSection);
      PushSceneList(S.UsedSections, BspNode.iSection);
    }
    List->AddNode(iNode, Lights, NumLights, Projectors, NumProjectors, Node);
  }
}

// Leaves.

namespace {

// One actor of a visible leaf: culled, or put on the normal or translucent
// list (and offered to the corona and bloom renderers), then tagged.
void ProcessLeafActor(FRenderState& S, FDynamicActor* R, INT Z, FLOAT Far, UBOOL bStatic) {
  AActor* Actor = R->Actor;
  FLevelSceneNode* Node = S.SceneNode;
  FVector View = Node->ViewOrigin;
  UViewport* Viewport = S.Viewport();
  // An actor can be listed in several leaves; the tag makes sure it is queued once per view.
  if (R->VisibilityTag == INT(CurrentVisibilityTag))
    return;
  const UBOOL bZoneTest = bStatic || !(Actor->ActorFlags & AActor::bSkipZoneVolumeTest);
  // This return leaves the actor untagged on purpose of the test: another leaf may lie in a zone
  // that does see it. Static actors always take the zone test, while others can opt out by flag.
  if (((bZoneTest && !S.ZoneInfos[Z].Visible(R->BoundingBox)) || !CheckCullDistance(View, R, Viewport)) &&
      !S.Bypass())
    return;
  // Bloom is offered ahead of the far check, so a static actor too far to be drawn still adds its
  // bloom.
  if (bStatic && (Actor->ActorFlags2 & AActor::bLightBloom))
    GLightBloomRender.AddBloom(Node, S.RI, Actor);
  // Far depends on the view and not on the leaf, so the answer would be the same elsewhere;
  // tagging the actor saves asking again.
  if (FarPlaneCheck(S, R, Far)) {
    R->VisibilityTag = INT(CurrentVisibilityTag);
    return;
  }
  UBOOL bTranslucent = R->Translucent;
  AZoneInfo* Zone = StateZoneActor(S);
  if ((Actor->ActorFlags2 & AActor::bDistanceFade) && (Actor->ActorFlags & AActor::bAllowDistanceFade) && Zone) {
    const FLOAT Dist = (FVector(R->BoundingSphere) - View).Size(), Radius = R->BoundingSphere.W;
    const FLOAT Scale = Zone->AlphaFogScale;
    // A fade range counts as active when its two distances differ; equal values, such as both 0,
    // switch it off.
    const UBOOL bFarActive = Max(Zone->AlphaFogStart, Zone->AlphaFogEnd) - Min(Zone->AlphaFogStart, Zone->AlphaFogEnd) != 0.f;
    const UBOOL bNearActive =
        Max(Zone->NearAlphaFogInner, Zone->NearAlphaFogOuter) - Min(Zone->NearAlphaFogInner, Zone->NearAlphaFogOuter) != 0.f;
    const UBOOL bInverse = (Actor->ActorFlags & AActor::bInverseDistanceFade) != 0;
    // The sphere's nearest or farthest point decides. With AlphaFogStart 4000, scale 1 and radius
    // 200, a centre 3900 away reaches 4100 and fades. In the inverse case with an outer distance
    // of 500, a centre 600 away comes as near as 400 and fades.
    const UBOOL bFading = bInverse ? bNearActive && Dist - Radius < Zone->NearAlphaFogOuter * Scale
                                   : bFarActive && Dist + Radius > Zone->AlphaFogStart * Scale;
    R->VisibilityMarker = bFading;
    if (bFading)
      bTranslucent = 1;
    // Such static actors stay on the normal list even while fading; VisibilityMarker still records
    // the fade.
    if (bStatic && R->SpecialSort == 0)
      bTranslucent = 0;
  } else {
    R->VisibilityMarker = 0;
  }
  // Comes last so that it overrides both the actor's own translucency and the fade.
  if (S.PostOpaqueEffectOn && (Actor->ActorFlags & AActor::bDrawBeforePostOpaqueEffects))
    bTranslucent = 0;
  if (bTranslucent) {
    FTranslucentDrawItem* Item = NewZeroed<FTranslucentDrawItem>(GSceneMem);
    Item->Actor = R;
    PushSceneList(S.TranslucentItems, Item);
  } else {
    PushSceneList(S.NormalActors, R);
  }
  if (S.Client && (S.Client->DisplayFlags & UClient::Coronas) && (Actor->ActorFlags & AActor::bCorona)) {
    const FLOAT Reach = Actor->WorldLightRadius();
    // The corona needs the light's own position to be visible, not just some part of the actor's
    // box. The viewer must also be within the light's reach, unless LightRadius is 0.
    if (((Actor->Location - View).SizeSquared() < Reach * Reach || Actor->LightRadius == 0.f) &&
        S.ZoneInfos[Z].Visible(FBox(Actor->Location, Actor->Location)) && CheckCullDistance(View, R, Viewport))
      GCoronaRender.AddVisibleLight(Actor);
  }
  R->VisibilityTag = INT(CurrentVisibilityTag);
}

}  // namespace

// Works out the view's draw distance, then sends the leaf's static and dynamic actors through
// ProcessLeafActor. A leaf in the view's InvisibleZone or outside the zone table is skipped.
void ProcessLeaf(FRenderState& S, INT iLeaf) {
  FLevelSceneNode* Node = S.SceneNode;
  const INT ViewZone = S.ViewZone();
  const INT Z = ViewZone != 0 ? S.Model->Leaves(iLeaf).iZone : 0;
  if (Z == Node->InvisibleZone || Z < 0 || Z >= FRenderState::MaxZones)
    return;
  // The smallest limit wins. With zone fog ending at 5000, the player's at 8000 and ZoneFarClip at
  // 6000, fog gives the larger 8000 and the clip brings it down to 6000, provided the far clipping
  // plane is no nearer.
  FLOAT Far = FAR_CLIPPING_PLANE;
  AZoneInfo* Zone = StateZoneActor(S);
  APlayerController* Player = S.Viewport() ? S.Viewport()->PlayerActor : nullptr;
  if (Zone && (Zone->ZoneFlags & AZoneInfo::bDistanceFog) && (S.ShowFlags() & SHOW_Fog))
    Far = Min(Far, Max(Zone->DistanceFogEnd, Player ? Player->CurrentFogEnd : 0.f));
  if (Zone && Zone->ZoneFarClip != 0.f)
    Far = Min(Far, Zone->ZoneFarClip);
  // Static actors, each asked of the filter once until the view's SHOW resets it.
  if (iLeaf < S.Level->LeafRenderData.Num()) {
    TArray<AActor*>& Statics = S.Level->LeafRenderData(iLeaf).RenderActors;
    for (INT i = 0; i < Statics.Num(); i++) {
      AActor* Actor = Statics(i);
      if (!Actor)
        continue;
      // 0 means not asked yet, 1 accepted and 2 rejected.
      if (Actor->RenderCacheState == 0)
        Actor->RenderCacheState = Node->FilterActor(Actor) ? 1 : 2;
      if (Actor->RenderCacheState != 1)
        continue;
      if (FDynamicActor* R = Actor->GetActorRenderData())
        ProcessLeafActor(S, R, Z, Far, 1);
    }
  }
  const UBOOL bOccluders = (S.ShowFlags() & SHOW_OccludeAntiPortals) != 0;
  if (S.LeafActors)
    for (TList<FDynamicActor*>* It = S.LeafActors[iLeaf]; It; It = It->Next) {
      if (bOccluders && It->Element->Actor->DrawType == 11)
        continue;
      ProcessLeafActor(S, It->Element, Z, Far, 0);
    }
}

// The walk.

void WalkBsp(FRenderState& S, FDynamicLight** Lights, INT NumLights, FProjectorRenderInfo** Projectors,
             INT NumProjectors) {
  // Walks the tree with an explicit stack, front to back: near side, the node's own surfaces, far
  // side. The model must have at least one node, since the walk starts at node 0.
  UModel* Model = S.Model;
  const INT ViewZone = S.ViewZone();
  const FVector View = S.SceneNode->ViewOrigin;
  auto StoreLeaf = [&](INT iLeaf, FDynamicLight** L, INT NL, FProjectorRenderInfo** P, INT NP) {
    if (iLeaf < 0 || iLeaf >= Model->Leaves.Num())
      return;
    // The leaf gets its own copies, because the arrays passed in are scratch or stack arrays that
    // later splits overwrite.
    S.LeafLights[iLeaf] = TerminatedCopy(L, NL);
    S.LeafProjectors[iLeaf] = TerminatedCopy(P, NP);
    ProcessLeaf(S, iLeaf);
  };
  FNodeStack* Top = FNodeStack::Allocate(NumLights, NumProjectors);
  appMemcpy(Top->Lights, Lights, NumLights * sizeof(FDynamicLight*));
  appMemcpy(Top->Projectors, Projectors, NumProjectors * sizeof(FProjectorRenderInfo*));
  Top->iNode = 0;
  Top->Outside = Model->RootOutside;
  // Scratch lists of one split.
  FDynamicLight** SideLights[2] = {NewZeroed<FDynamicLight*>(GSceneMem, NumLights + 1),
                                   NewZeroed<FDynamicLight*>(GSceneMem, NumLights + 1)};
  FProjectorRenderInfo** SideProjectors[2] = {NewZeroed<FProjectorRenderInfo*>(GSceneMem, NumProjectors + 1),
                                              NewZeroed<FProjectorRenderInfo*>(GSceneMem, NumProjectors + 1)};
  while (Top) {
    FNodeStack* E = Top;
    // Second visit: the near side is finished, so the node's surfaces are handled now. The entry
    // is then reused for the far child, or popped, with the far leaf processed if there is one.
    if (E->Visited) {
      ProcessNode(S, E->iNode, E->Lights, E->NumLights, E->Projectors, E->NumProjectors);
      if (E->iFarNode != INDEX_NONE) {
        E->iNode = E->iFarNode;
        E->Outside = E->FarOutside;
        E->Visited = 0;
        continue;
      }
      Top = E->Next;
      if (E->iFarLeaf != INDEX_NONE)
        StoreLeaf(E->iFarLeaf, E->Lights, E->NumLights, E->Projectors, E->NumProjectors);
      continue;
    }
    const FBspNode& Node = Model->Nodes(E->iNode);
    // Drops the whole subtree when none of its zones is visible yet. Because a node's portals are
    // opened before its far side is visited, a zone just added is already in the mask.
    if (ViewZone != 0 && !(DWORD(Node.ZoneMask) & S.VisibleZoneMask)) {
      Top = E->Next;
      continue;
    }
    if (Node.iRenderBound != INDEX_NONE && Node.iRenderBound < Model->Bounds.Num()) {
      const FBox& Bound = Model->Bounds(Node.iRenderBound);
      UBOOL bVisible = 0;
      if (ViewZone != 0) {
        // The bound has to be seen by a zone that is both visible and present in this subtree;
        // other zones' volumes say nothing about it.
        for (TList<INT>* It = S.VisibleZones; It && !bVisible; It = It->Next)
          bVisible = It->Element < 64 && ((Node.ZoneMask >> It->Element) & 1) &&
                     S.ZoneInfos[It->Element].Visible(Bound);
      } else {
        bVisible = S.ZoneInfos[0].Visible(Bound);
      }
      if (!bVisible) {
        Top = E->Next;
        continue;
      }
    }
    // Split the lights and projectors by the plane (index 1 the front).
    INT NL[2] = {0, 0}, NP[2] = {0, 0};
    for (INT i = 0; i < E->NumLights; i++) {
      FDynamicLight* Light = E->Lights[i];
      if (IsSunlight(Light)) {
        SideLights[0][NL[0]++] = SideLights[1][NL[1]++] = Light;
        continue;
      }
      const FLOAT D = Node.Plane.PlaneDot(Light->Position), R2 = Light->Radius * Light->Radius;
      if (D > -R2)
        SideLights[1][NL[1]++] = Light;
      if (D < R2)
        SideLights[0][NL[0]++] = Light;
    }
    for (INT i = 0; i < E->NumProjectors; i++) {
      FProjectorRenderInfo* P = E->Projectors[i];
      // Push is how far the projector's box reaches along the plane's normal. With a push of 30, a
      // centre at distance 10 goes to both sides, and one at 50 only to the front.
      const FLOAT Push = FBoxPushOut(Node.Plane, P->BoxExtent), D = Node.Plane.PlaneDot(P->BoxCenter);
      if (D > -Push)
        SideProjectors[1][NP[1]++] = P;
      if (D < Push)
        SideProjectors[0][NP[0]++] = P;
    }
    const INT Front = Node.Plane.PlaneDot(View) > 0.f;
    const INT Children[2] = {Node.iBack, Node.iFront};
    const UBOOL bCsg = Node.IsCsg(0);
    // A CSG plane settles the state: its front is outside and its back is not. Other planes pass
    // the parent's state on unchanged.
    auto OutsideOf = [&](INT Side) { return Side == 1 ? (E->Outside || bCsg) : (E->Outside && !bCsg); };
    const INT Far = 1 - Front;
    E->Visited = 1;
    E->iFarNode = Children[Far];
    E->FarOutside = OutsideOf(Far);
    E->iFarLeaf = Node.iLeaf[Far];
    const INT NearOutside = OutsideOf(Front);
    // The far lists go into the entry's own arrays, which hold at least as many.
    E->NumLights = NL[Far];
    E->NumProjectors = NP[Far];
    appMemcpy(E->Lights, SideLights[Far], NL[Far] * sizeof(FDynamicLight*));
    appMemcpy(E->Projectors, SideProjectors[Far], NP[Far] * sizeof(FProjectorRenderInfo*));
    if (Children[Front] != INDEX_NONE) {
      // The near child goes on top of the stack, so its whole subtree is finished before this
      // entry comes up again.
      FNodeStack* Near = FNodeStack::Allocate(NL[Front], NP[Front]);
      appMemcpy(Near->Lights, SideLights[Front], NL[Front] * sizeof(FDynamicLight*));
      appMemcpy(Near->Projectors, SideProjectors[Front], NP[Front] * sizeof(FProjectorRenderInfo*));
      Near->iNode = Children[Front];
      Near->Outside = NearOutside;
      Near->Next = Top;
      Top = Near;
    } else if (Node.iLeaf[Front] != INDEX_NONE) {
      // With no near child the leaf is processed at once, still ahead of the node's own surfaces
      // and the far side.
      StoreLeaf(Node.iLeaf[Front], SideLights[Front], NL[Front], SideProjectors[Front], NP[Front]);
    }
  }
}
