// The BSP model's stored form and the checks a loaded model passes.
#include "Core/Foundation/CompactIndex.h"
#include "Core/Object/Linker.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/RenderTypes.h"

namespace {

// Licensee versions below which older packages carry extra fields.
constexpr INT LICENSEE_VER_NO_SECOND_LIGHTMAP_DATA = 5;
constexpr INT LICENSEE_VER_NO_RESOURCE_WORD = 9;
constexpr INT LICENSEE_VER_NO_LEAF_EXTRA = 27;

// Reads and drops one 32-bit word when the package is older than Version.
void DropWordBelow(FArchive& Ar, INT Version) {
  if (Ar.IsLoading() && Ar.LicenseeVer() < Version) {
    INT Dropped = 0;
    Ar << Dropped;
  }
}

// Damage only the model can see: the reader keeps the description for the
// warning that refuses the file.
void RefuseModelData(FArchive& Ar, const FString& Why) {
  if (ULinkerLoad* Linker = dynamic_cast<ULinkerLoad*>(&Ar))
    Linker->LoadError("%s", *Why);
  Ar.ArIsError = 1;
}

template <class T>
UObject*& AsObjectRef(T*& Ref) {
  return *reinterpret_cast<UObject**>(&Ref);
}

// An array of records whose elements hold resources that must not move once
// read (lazy arrays are known to the reader by address): the count is checked
// against the bytes left at MinRecord bytes each before anything is made.
template <class T>
void SerializeFixedArray(FArchive& Ar, TArray<T>& Array, INT MinRecord) {
  if (!Ar.IsLoading()) {
    Ar << Array;
    return;
  }
  INT Count = 0;
  Ar << AR_INDEX(Count);
  const SQWORD Left = appArchiveBytesLeft(Ar);
  Array.Empty();
  if (Ar.GetError() || Count < 0 || Count > TArray<T>::Limit || (Left >= 0 && Count > Left / MinRecord)) {
    Ar.ArIsError = 1;
    return;
  }
  Array.Empty(Count);
  for (INT i = 0; i < Count && !Ar.GetError(); i++)
    Ar << *::new (Array) T();
}

}  // namespace

FArchive& operator<<(FArchive& Ar, FBspNode& Node) {
  // The usual load, a whole record in the read window with plain indices,
  // takes the same fields from its bytes in one step.
  constexpr INT STORED_SIZE = 16 + 8 + 1 + 7 * 4 + 16 + 16 + 3 + 5 * 4;
  if (appPlainCompactIndex(Ar))
    if (const BYTE* Bytes = Ar.TakeRecordBytes(STORED_SIZE)) {
      FRecordBytes R(Bytes);
      R >> Node.Plane.X >> Node.Plane.Y >> Node.Plane.Z >> Node.Plane.W >> Node.ZoneMask >> Node.NodeFlags;
      R >> Node.iVertPool >> Node.iSurf >> Node.iBack >> Node.iFront >> Node.iPlane >> Node.iCollisionBound >>
          Node.iRenderBound;
      R >> Node.BoundingSphere.X >> Node.BoundingSphere.Y >> Node.BoundingSphere.Z >> Node.BoundingSphere.W;
      R >> Node.Reserved[0] >> Node.Reserved[1] >> Node.Reserved[2] >> Node.Reserved[3];
      R >> Node.iZone[0] >> Node.iZone[1] >> Node.NumVertices;
      R >> Node.iLeaf[0] >> Node.iLeaf[1] >> Node.iSection >> Node.iFirstVertex >> Node.iLightMap;
      Node.NodeFlags &= NF_NodeFlagsStored;
      return Ar;
    }
  Ar << Node.Plane << Node.ZoneMask << Node.NodeFlags;
  Ar << AR_INDEX(Node.iVertPool) << AR_INDEX(Node.iSurf) << AR_INDEX(Node.iBack) << AR_INDEX(Node.iFront)
     << AR_INDEX(Node.iPlane) << AR_INDEX(Node.iCollisionBound) << AR_INDEX(Node.iRenderBound);
  Ar << Node.BoundingSphere;
  for (FLOAT& Value : Node.Reserved)
    Ar << Value;
  Ar << Node.iZone[0] << Node.iZone[1] << Node.NumVertices;
  Ar << Node.iLeaf[0] << Node.iLeaf[1] << Node.iSection << Node.iFirstVertex << Node.iLightMap;
  if (Ar.IsLoading())
    Node.NodeFlags &= NF_NodeFlagsStored;
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FBspSurf& Surf) {
  Ar << AsObjectRef(Surf.Material) << Surf.PolyFlags;
  Ar << AR_INDEX(Surf.pBase) << AR_INDEX(Surf.vNormal) << AR_INDEX(Surf.vTextureU) << AR_INDEX(Surf.vTextureV)
     << AR_INDEX(Surf.iBrushPoly);
  Ar << AsObjectRef(Surf.Actor) << Surf.Plane << Surf.Reserved;
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FLeaf& Leaf) {
  Ar << AR_INDEX(Leaf.iZone) << AR_INDEX(Leaf.iPermeating);
  if (Ar.IsLoading() && Ar.LicenseeVer() < LICENSEE_VER_NO_LEAF_EXTRA) {
    INT Dropped = 0;
    Ar << AR_INDEX(Dropped);
  }
  return Ar << Leaf.VisibleZones;
}

FArchive& operator<<(FArchive& Ar, FZoneProperties& Zone) {
  return Ar << AsObjectRef(Zone.ZoneActor) << Zone.Reserved << Zone.Connectivity << Zone.LastRenderTime;
}

INT FBspVertexStream::GetComponents(FVertexComponent* Components) {
  Components[0] = FVertexComponent{CT_Float3, FVF_Position};
  Components[1] = FVertexComponent{CT_Float3, FVF_Normal};
  Components[2] = FVertexComponent{CT_Float2, FVF_TexCoord0};
  Components[3] = FVertexComponent{CT_Float2, EFixedVertexFunction(FVF_TexCoord0 + 1)};
  return 4;
}

void FBspVertexStream::GetStreamData(void* Dest) { appMemcpy(Dest, Vertices.GetData(), size_t(GetSize())); }

FArchive& operator<<(FArchive& Ar, FBspVertexStream& Stream) {
  Ar << Stream.Vertices;
  DropWordBelow(Ar, LICENSEE_VER_NO_RESOURCE_WORD);
  if (Ar.IsLoading())
    Stream.IncRevision();
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FBspSection& Section) {
  Ar << Section.Vertices << AsObjectRef(Section.Material);
  return Ar << Section.NumNodes << Section.PolyFlags << Section.iLightMapTexture;
}

FArchive& operator<<(FArchive& Ar, FLightBitmap& Bitmap) {
  Ar << AsObjectRef(Bitmap.LightActor) << Bitmap.Bits;
  Ar << Bitmap.Placement << Bitmap.Rows << Bitmap.RowStride;
  return Ar << Bitmap.MinX << Bitmap.MinY << Bitmap.MaxX << Bitmap.MaxY;
}

FArchive& operator<<(FArchive& Ar, FLightMap& LightMap) {
  Ar << AR_INDEX(LightMap.iTexture) << AR_INDEX(LightMap.iSurf) << AR_INDEX(LightMap.iZone)
     << AR_INDEX(LightMap.OffsetX) << AR_INDEX(LightMap.OffsetY) << AR_INDEX(LightMap.SizeX)
     << AR_INDEX(LightMap.SizeY);
  Ar << LightMap.WorldToLightMap;
  Ar << LightMap.Origin << LightMap.UAxis << LightMap.VAxis;
  Ar << LightMap.Bitmaps << AsObjectRef(LightMap.Level);
  DropWordBelow(Ar, LICENSEE_VER_NO_RESOURCE_WORD);
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FStaticLightMapTexture& Texture) {
  Ar << Texture.Data;
  if (Ar.IsLoading() && Ar.LicenseeVer() < LICENSEE_VER_NO_SECOND_LIGHTMAP_DATA) {
    TLazyArray<BYTE> Dropped;
    Ar << Dropped;
  }
  Ar << Texture.Format << Texture.Width << Texture.Height;
  DropWordBelow(Ar, LICENSEE_VER_NO_RESOURCE_WORD);
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FLightMapTexture& Texture) {
  Ar << AsObjectRef(Texture.Level) << Texture.LightMaps;
  DropWordBelow(Ar, LICENSEE_VER_NO_RESOURCE_WORD);
  DropWordBelow(Ar, LICENSEE_VER_NO_RESOURCE_WORD);
  return Ar << Texture.StaticTexture;
}

void UModel::Serialize(FArchive& Ar) {
  UPrimitive::Serialize(Ar);
  // The transaction-aware arrays: a transaction archive leaves out only the
  // shared pools.
  if (!Ar.IsTrans())
    Ar << static_cast<TArray<FVector>&>(Vectors) << static_cast<TArray<FVector>&>(Points);
  Ar << static_cast<TArray<FBspNode>&>(Nodes) << static_cast<TArray<FBspSurf>&>(Surfs)
     << static_cast<TArray<FVert>&>(Verts);
  Ar << NumSharedSides << NumZones;
  if (Ar.IsLoading() && (NumZones < 0 || NumZones > MaxZones)) {
    RefuseModelData(Ar, FString::Printf("%d zones, more than %d", NumZones, MaxZones));
    EmptyModel(1, 0);
    return;
  }
  if (Ar.IsLoading() || Ar.IsSaving()) {
    for (INT i = 0; i < NumZones; i++)
      Ar << Zones[i];
  } else {
    // Reference walkers see every zone's actor.
    for (FZoneProperties& Zone : Zones)
      Ar << Zone;
  }
  Ar << AsObjectRef(Polys);
  if (Polys && !Ar.IsTrans())
    Ar.Preload((UObject*)Polys);
  Ar << Bounds << LeafHulls << Leaves << *reinterpret_cast<TArray<UObject*>*>(&Lights);
  Ar << RootOutside << Linked;
  Ar << Sections << LightMaps;
  // Each page's texel array is known to the reader by its address.
  SerializeFixedArray(Ar, LightMapTextures, 4 + 1 + 4 + 1 + 4 + 4);
  if (!Ar.IsLoading() && !Ar.IsSaving()) {
    for (INT i = 0; i < Nodes.Num(); i++)
      for (INT j = 0; j < Nodes(i).Projectors.Num(); j++) {
        FStaticProjectorInfo* Info = Nodes(i).Projectors(j);
        Ar << AsObjectRef(Info->BitmapMaterial);
        if (Info->RenderInfo)
          Info->RenderInfo->SerializeReferences(Ar);
      }
  }
  if (Ar.IsLoading() && !Ar.GetError()) {
    FString Why;
    if (!CheckIndices(&Why))
      RefuseModelData(Ar, Why);
  }
  // A refused model keeps nothing it read: whatever still reaches it (its
  // PostLoad, a level that refers to it) finds an empty model.
  if (Ar.IsLoading() && Ar.GetError())
    EmptyModel(1, 0);
}

UBOOL UModel::CheckIndices(FString* Why) const {
  auto Fail = [Why](const FString& Text) {
    if (Why)
      *Why = Text;
    return 0;
  };
  auto In = [](INT Index, INT Num) { return Index >= 0 && Index < Num; };
  auto NoneOrIn = [](INT Index, INT Num) { return Index == INDEX_NONE || (Index >= 0 && Index < Num); };
  const INT ZoneLimit = Max(NumZones, 1);

  // Links may not revisit a node: no node has two parents, and every node is
  // reached from one that has none (a loop has no such start). The pass over
  // the nodes counts parents (a second parent is reported once every node has
  // passed its other checks) and copies the links, three to a node, for the
  // walk below. A loop needs a link to a node stored no later than its parent:
  // when every link points forward (as trees are usually stored), there is
  // none and no walk is needed.
  TArray<BYTE, INT, 0x7fffffff> Parents;
  Parents.AddZeroed(Nodes.Num());
  TArray<INT, INT, 0x7fffffff> Links(3 * Nodes.Num());
  INT* Link = Links.GetData();
  INT LinkedTwice = INDEX_NONE;
  UBOOL AllForward = 1;
  for (INT i = 0; i < Nodes.Num(); i++) {
    const FBspNode& Node = Nodes(i);
    if (Node.NumVertices > FPoly::MAX_VERTICES ||
        (Node.NumVertices > 0 && (!In(Node.iVertPool, Verts.Num()) || Node.iVertPool + Node.NumVertices > Verts.Num())))
      return Fail(FString::Printf("node %d has vertex links outside the pool", i));
    if (!NoneOrIn(Node.iSurf, Surfs.Num()))
      return Fail(FString::Printf("node %d has surface %d of %d", i, Node.iSurf, Surfs.Num()));
    if (!NoneOrIn(Node.iBack, Nodes.Num()) || !NoneOrIn(Node.iFront, Nodes.Num()) ||
        !NoneOrIn(Node.iPlane, Nodes.Num()))
      return Fail(FString::Printf("node %d links to a node outside the tree", i));
    if (!NoneOrIn(Node.iCollisionBound, LeafHulls.Num()) || !NoneOrIn(Node.iRenderBound, Bounds.Num()))
      return Fail(FString::Printf("node %d has a bound outside its array", i));
    if (Node.iZone[0] >= ZoneLimit || Node.iZone[1] >= ZoneLimit)
      return Fail(FString::Printf("node %d lies in a zone beyond the %d in use", i, NumZones));
    if (!NoneOrIn(Node.iLeaf[0], Leaves.Num()) || !NoneOrIn(Node.iLeaf[1], Leaves.Num()))
      return Fail(FString::Printf("node %d has a leaf outside its array", i));
    if (!NoneOrIn(Node.iSection, Sections.Num()) || !NoneOrIn(Node.iLightMap, LightMaps.Num()))
      return Fail(FString::Printf("node %d has a section or light map outside its array", i));
    if (Node.NumVertices > 0 && Sections.Num() && Node.iSection != INDEX_NONE &&
        !NoneOrIn(Node.iFirstVertex, Sections(Node.iSection).Vertices.Vertices.Num()))
      return Fail(FString::Printf("node %d starts outside its section", i));
    // A hull list: node entries (bit 30 flips the plane) ended by -1, then the
    // six words of its box.
    if (Node.iCollisionBound != INDEX_NONE) {
      INT At = Node.iCollisionBound;
      while (At < LeafHulls.Num() && LeafHulls(At) != INDEX_NONE) {
        if (!In(LeafHulls(At) & ~0x40000000, Nodes.Num()))
          return Fail(FString::Printf("node %d has a hull plane outside the tree", i));
        At++;
      }
      if (At + 6 >= LeafHulls.Num())
        return Fail(FString::Printf("node %d has a hull list that runs past its array", i));
    }
    for (INT Child : {Node.iBack, Node.iFront, Node.iPlane}) {
      if (Child != INDEX_NONE) {
        if (Parents(Child) && LinkedTwice == INDEX_NONE)
          LinkedTwice = Child;
        Parents(Child) = 1;
      }
      AllForward &= Child == INDEX_NONE || Child > i;
      *Link++ = Child;
    }
  }
  if (LinkedTwice != INDEX_NONE)
    return Fail(FString::Printf("node %d is linked twice", LinkedTwice));
  if (Nodes.Num()) {
    // With one parent at most, a node is pushed once at most: the stack never
    // holds more than every node (plus the slots a push that is not taken
    // writes past the top).
    TArray<INT, INT, 0x7fffffff> Stack(AllForward ? 0 : Nodes.Num() + 3);
    INT* const Bottom = Stack.GetData();
    INT Reached = AllForward ? Nodes.Num() : 0;
    for (INT i = 0; i < Nodes.Num() && !AllForward; i++) {
      if (Parents(i))
        continue;
      INT* Top = Bottom;
      *Top++ = i;
      while (Top != Bottom) {
        const INT* Children = &Links(3 * *--Top);
        Reached++;
        for (INT c = 0; c < 3; c++) {
          *Top = Children[c];
          Top += Children[c] != INDEX_NONE;
        }
      }
    }
    if (Reached != Nodes.Num())
      return Fail(FString("node links form a loop"));
  }
  for (INT i = 0; i < Surfs.Num(); i++) {
    const FBspSurf& Surf = Surfs(i);
    if (!NoneOrIn(Surf.pBase, Points.Num()) || !NoneOrIn(Surf.vNormal, Vectors.Num()) ||
        !NoneOrIn(Surf.vTextureU, Vectors.Num()) || !NoneOrIn(Surf.vTextureV, Vectors.Num()))
      return Fail(FString::Printf("surface %d refers outside the point and vector pools", i));
  }
  for (INT i = 0; i < Verts.Num(); i++)
    if (!In(Verts(i).pVertex, Points.Num()) || !NoneOrIn(Verts(i).iSide, Nodes.Num()))
      return Fail(FString::Printf("vertex link %d refers outside its arrays", i));
  for (INT i = 0; i < Leaves.Num(); i++)
    if (!In(Leaves(i).iZone, ZoneLimit) || !NoneOrIn(Leaves(i).iPermeating, Lights.Num()))
      return Fail(FString::Printf("leaf %d has a zone or light list outside its array", i));
  for (INT i = 0; i < Sections.Num(); i++)
    if (!NoneOrIn(Sections(i).iLightMapTexture, LightMapTextures.Num()))
      return Fail(FString::Printf("section %d has a light-map page outside its array", i));
  for (INT i = 0; i < LightMaps.Num(); i++) {
    const FLightMap& Map = LightMaps(i);
    if (!NoneOrIn(Map.iTexture, LightMapTextures.Num()) || !NoneOrIn(Map.iSurf, Surfs.Num()) ||
        !NoneOrIn(Map.iZone, ZoneLimit))
      return Fail(FString::Printf("light map %d refers outside its arrays", i));
    if (!Map.FitsPage())
      return Fail(FString::Printf("light map %d of %d x %d at (%d, %d) does not fit its 512 x 512 page", i, Map.SizeX,
                                  Map.SizeY, Map.OffsetX, Map.OffsetY));
    for (INT b = 0; b < Map.Bitmaps.Num(); b++) {
      const FLightBitmap& Bitmap = Map.Bitmaps(b);
      if (!Bitmap.HasSoundRows())
        return Fail(FString::Printf("light map %d has a light bitmap of %d rows of %d bytes in %d bytes", i,
                                    Bitmap.Rows, Bitmap.RowStride, Bitmap.Bits.Num()));
    }
  }
  for (INT i = 0; i < LightMapTextures.Num(); i++)
    for (INT j = 0; j < LightMapTextures(i).LightMaps.Num(); j++)
      if (!In(LightMapTextures(i).LightMaps(j), LightMaps.Num()))
        return Fail(FString::Printf("light-map page %d lists a light map outside its array", i));
  return 1;
}
