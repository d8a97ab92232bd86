// The BSP model: registration, construction, emptying, bounds and the object
// operations it overrides.
#include "Engine/Render/Model.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/RenderTypes.h"

// Manages the life of a BSP model's data: creation, rebuilding after load, emptying, bounds and
// trimming. The nodes own their projector records through raw pointers, so both EmptyModel and
// Destroy release these before the node array goes. The polygon list is a separate object, which
// Rename and Modify carry along with the model.
IMPLEMENT_CLASS(UModel)

BEGIN_SCRIPT_LAYOUT(UModel)
  SCRIPT_NATIVE(Zones)
END_SCRIPT_LAYOUT(UModel)

namespace {
// Object flag 0x1: the object takes part in undo transactions.
constexpr DWORD ModelTransactionalFlag = 0x00000001;
}  // namespace

UModel::UModel()
    : Nodes(this), Verts(this), Vectors(this), Points(this), Surfs(this) {
  RootOutside = 1;
  EmptyModel(1, 0);
}

void UModel::ReleaseStaticProjectors() {
  for (INT i = 0; i < Nodes.Num(); i++) {
    TArray<FStaticProjectorInfo*>& Projectors = Nodes(i).Projectors;
    // Runs backwards so that removing an entry does not shift those still to be visited. The
    // reference on the shared render info is dropped before the record pointing to it is deleted.
    for (INT j = Projectors.Num() - 1; j >= 0; j--) {
      FStaticProjectorInfo* Info = Projectors(j);
      if (Info->RenderInfo)
        Info->RenderInfo->RemoveReference();
      delete Info;
      Projectors.Remove(j);
    }
  }
}

void UModel::PostLoad() {
  // Each surface's list grows once, by its count of nodes (a wall's surface
  // can hold thousands), and is then filled in node order.
  TArray<INT, INT, 0x7fffffff> Next;
  // Next serves first as a count per surface, then as a write position. With nodes on surfaces 1,
  // 0, 1 the counts are 1 and 2, both positions start at 0 in empty lists, and surface 1 ends up
  // with nodes 0 and 2.
  Next.AddZeroed(Surfs.Num());
  for (INT i = 0; i < Nodes.Num(); i++)
    if (Nodes(i).iSurf >= 0 && Nodes(i).iSurf < Surfs.Num())
      Next(Nodes(i).iSurf)++;
  for (INT i = 0; i < Surfs.Num(); i++)
    if (Next(i))
      Next(i) = Surfs(i).Nodes.Add(Next(i), SLACK_None);
  for (INT i = 0; i < Nodes.Num(); i++)
    if (Nodes(i).iSurf >= 0 && Nodes(i).iSurf < Surfs.Num())
      Surfs(Nodes(i).iSurf).Nodes(Next(Nodes(i).iSurf)++) = i;
  UPrimitive::PostLoad();
}

void UModel::Destroy() {
  ReleaseStaticProjectors();
  UPrimitive::Destroy();
}

void UModel::Rename(const TCHAR* NewName, UObject* NewOuter) {
  // This must come before the base rename, which may change the outer compared here.
  if (NewOuter && Polys && Polys->GetOuter() == GetOuter())
    Polys->Rename(Polys->GetName(), NewOuter);
  UPrimitive::Rename(NewName, NewOuter);
}

void UModel::Modify(INT DoTransArrays) {
  UObject::Modify();
  if (Polys)
    Polys->Modify();
}

void UModel::EmptyModel(INT EmptySurfInfo, INT EmptyPolys) {
  ReleaseStaticProjectors();
  Nodes.Empty();
  Bounds.Empty();
  LeafHulls.Empty();
  Leaves.Empty();
  Verts.Empty();
  Lights.Empty();
  LightMaps.Empty();
  DirtyLightMaps.Empty();
  LightMapTextures.Empty();
  Sections.Empty();
  // Surfaces hold indices into Vectors and Points, so the three are emptied together or kept
  // together.
  if (EmptySurfInfo) {
    Vectors.Empty();
    Points.Empty();
    Surfs.Empty();
  }
  if (EmptyPolys)
    Polys = (UPolys*)StaticConstructObject(UPolys::StaticClass(), GetOuter(), NAME_None, ModelTransactionalFlag);
  NumSharedSides = 4;
  NumZones = 0;
  for (FZoneProperties& Zone : Zones) {
    Zone.ZoneActor = nullptr;
    // All 64 bits set: until connectivity is worked out, a zone counts as connected to every zone.
    Zone.Connectivity = ~(QWORD)0;
  }
}

void UModel::BuildBound() {
  if (Polys && Polys->Element.Num()) {
    // Corners shared by polygons are added repeatedly, which does not change the box.
    TArray<FVector, INT, 0x7fffffff> Corners;
    for (INT i = 0; i < Polys->Element.Num(); i++)
      for (INT j = 0; j < Polys->Element(i).NumVertices; j++)
        Corners.AddItem(Polys->Element(i).Vertex[j]);
    BoundingBox = FBox(Corners.GetData(), Corners.Num());
    BoundingSphere = FSphere(Corners.GetData(), Corners.Num());
  } else {
    BoundingBox = FBox(0);
  }
}

void UModel::ShrinkModel() {
  // Only spare room is given up; elements keep their positions, so indices between the arrays stay
  // valid.
  Vectors.Shrink();
  Points.Shrink();
  Verts.Shrink();
  Nodes.Shrink();
  Surfs.Shrink();
  if (Polys)
    Polys->Element.Shrink();
  Bounds.Shrink();
  LeafHulls.Shrink();
}
