/*
 * Turns in-memory BSP models and polygon lists into the bytes of package exports. The data carries
 * no field tags, so the order and width of the writer calls are the format itself: moving one
 * field shifts what a reader takes for the rest. ModelPackageFile wraps both in a package,
 * exporting the polygon list first to get its reference, then writing the model in two passes
 * because some stored positions depend on where it lands.
 */
#include "Tests/Support/EngineFixtures/ModelData.h"

#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"

namespace {

// A null object or an empty map gives the default reference without a call, so a map reached
// through here need not handle null.
FPackageRef RefOf(const FObjectRefMap& Refs, const UObject* Object) {
  return Refs && Object ? Refs(Object) : FPackageRef();
}

void Vector(FPackageData& D, const FVector& V) { D.Float(V.X).Float(V.Y).Float(V.Z); }
void Plane(FPackageData& D, const FPlane& P) { D.Float(P.X).Float(P.Y).Float(P.Z).Float(P.W); }

// The marker an old package's extra word carries.
constexpr INT OldWord = 0x0DDBA11;

}  // namespace

// The count is stored unclamped, while the loop stops at MAX_VERTICES to stay inside the vertex
// array: a NumVertices of 40 stores 40, then 32 vertices.
void WritePolyRecord(FPackageData& D, const FPoly& Poly) {
  D.Index(Poly.NumVertices);
  for (const FVector& V : {Poly.Base, Poly.Normal, Poly.TextureU, Poly.TextureV})
    Vector(D, V);
  for (INT i = 0; i < Poly.NumVertices && i < FPoly::MAX_VERTICES; i++)
    Vector(D, Poly.Vertex[i]);
  // Both object references go out as none whatever the polygon holds, which is why this writer
  // takes no reference map.
  D.Dword(Poly.PolyFlags).Object(FPackageRef()).Object(FPackageRef()).Name(*Poly.ItemName);
  D.Index(Poly.iLink).Index(Poly.iBrushPoly).Float(Poly.TexelScale);
}

void WritePolysData(FPackageData& D, const std::vector<FPoly>& Polys) {
  D.Int(INT(Polys.size())).Int(INT(Polys.size()));
  for (const FPoly& Poly : Polys)
    WritePolyRecord(D, Poly);
}

void WriteModelData(FPackageData& D, const UModel& M, const FObjectRefMap& Refs, INT FileOffset) {
  const INT Licensee = D.LicenseeVer();
  Vector(D, M.BoundingBox.Min);
  Vector(D, M.BoundingBox.Max);
  D.Byte(M.BoundingBox.IsValid);
  Plane(D, M.BoundingSphere);

  D.Index(M.Vectors.Num());
  for (INT i = 0; i < M.Vectors.Num(); i++)
    Vector(D, M.Vectors(i));
  D.Index(M.Points.Num());
  for (INT i = 0; i < M.Points.Num(); i++)
    Vector(D, M.Points(i));

  D.Index(M.Nodes.Num());
  for (INT i = 0; i < M.Nodes.Num(); i++) {
    const FBspNode& N = M.Nodes(i);
    Plane(D, N.Plane);
    D.Qword(N.ZoneMask).Byte(N.NodeFlags);
    // These seven indices go through Index, but the five from iLeaf[0] to iLightMap go through
    // Int; the encodings differ in size and cannot be swapped.
    D.Index(N.iVertPool).Index(N.iSurf).Index(N.iBack).Index(N.iFront).Index(N.iPlane).Index(N.iCollisionBound)
        .Index(N.iRenderBound);
    Plane(D, N.BoundingSphere);
    for (FLOAT F : N.Reserved)
      D.Float(F);
    D.Byte(N.iZone[0]).Byte(N.iZone[1]).Byte(N.NumVertices);
    D.Int(N.iLeaf[0]).Int(N.iLeaf[1]).Int(N.iSection).Int(N.iFirstVertex).Int(N.iLightMap);
  }
  D.Index(M.Surfs.Num());
  for (INT i = 0; i < M.Surfs.Num(); i++) {
    const FBspSurf& S = M.Surfs(i);
    D.Object(RefOf(Refs, (const UObject*)S.Material)).Dword(S.PolyFlags);
    D.Index(S.pBase).Index(S.vNormal).Index(S.vTextureU).Index(S.vTextureV).Index(S.iBrushPoly);
    D.Object(RefOf(Refs, (const UObject*)S.Actor));
    Plane(D, S.Plane);
    D.Dword(S.Reserved);
  }
  D.Index(M.Verts.Num());
  for (INT i = 0; i < M.Verts.Num(); i++)
    D.Index(M.Verts(i).pVertex).Index(M.Verts(i).iSide);

  D.Int(M.NumSharedSides).Int(M.NumZones);
  // The second bound keeps the read inside Zones when NumZones exceeds MaxZones; the stored count
  // then promises more zone records than follow.
  for (INT i = 0; i < M.NumZones && i < UModel::MaxZones; i++) {
    const FZoneProperties& Z = M.Zones[i];
    D.Object(RefOf(Refs, (const UObject*)Z.ZoneActor)).Qword(Z.Reserved).Qword(Z.Connectivity).Float(Z.LastRenderTime);
  }
  // The polygon list's reference is asked for even when the model has none.
  D.Object(Refs ? Refs((const UObject*)M.Polys) : FPackageRef());

  D.Index(M.Bounds.Num());
  for (INT i = 0; i < M.Bounds.Num(); i++) {
    Vector(D, M.Bounds(i).Min);
    Vector(D, M.Bounds(i).Max);
    D.Byte(M.Bounds(i).IsValid);
  }
  D.Index(M.LeafHulls.Num());
  for (INT i = 0; i < M.LeafHulls.Num(); i++)
    D.Int(M.LeafHulls(i));
  D.Index(M.Leaves.Num());
  for (INT i = 0; i < M.Leaves.Num(); i++) {
    D.Index(M.Leaves(i).iZone).Index(M.Leaves(i).iPermeating);
    // Below version 27 a leaf has one more index between iPermeating and VisibleZones, filled with
    // a fixed 7 as a marker.
    if (Licensee < 27)
      D.Index(7);
    D.Qword(M.Leaves(i).VisibleZones);
  }
  D.Index(M.Lights.Num());
  for (INT i = 0; i < M.Lights.Num(); i++)
    D.Object(RefOf(Refs, (const UObject*)M.Lights(i)));
  D.Int(M.RootOutside).Int(M.Linked);

  D.Index(M.Sections.Num());
  for (INT i = 0; i < M.Sections.Num(); i++) {
    const FBspSection& S = M.Sections(i);
    D.Index(S.Vertices.Vertices.Num());
    for (INT v = 0; v < S.Vertices.Vertices.Num(); v++) {
      const FBspVertex& V = S.Vertices.Vertices(v);
      Vector(D, V.Position);
      D.Float(V.U).Float(V.V).Float(V.LightMapU).Float(V.LightMapV);
      Vector(D, V.Normal);
    }
    if (Licensee < 9)
      D.Int(OldWord);
    D.Object(RefOf(Refs, (const UObject*)S.Material)).Int(S.NumNodes).Dword(S.PolyFlags).Int(S.iLightMapTexture);
  }
  D.Index(M.LightMaps.Num());
  for (INT i = 0; i < M.LightMaps.Num(); i++) {
    const FLightMap& L = M.LightMaps(i);
    D.Index(L.iTexture).Index(L.iSurf).Index(L.iZone).Index(L.OffsetX).Index(L.OffsetY).Index(L.SizeX).Index(L.SizeY);
    for (INT r = 0; r < 4; r++)
      for (INT c = 0; c < 4; c++)
        D.Float(L.WorldToLightMap.M[r][c]);
    for (const FVector& V : {L.Origin, L.UAxis, L.VAxis})
      D.Float(V.X).Float(V.Y).Float(V.Z);
    D.Index(L.Bitmaps.Num());
    for (INT b = 0; b < L.Bitmaps.Num(); b++) {
      const FLightBitmap& B = L.Bitmaps(b);
      D.Object(RefOf(Refs, (const UObject*)B.LightActor)).Index(B.Bits.Num());
      for (INT k = 0; k < B.Bits.Num(); k++)
        D.Byte(B.Bits(k));
      D.Int(B.Placement).Int(B.Rows).Int(B.RowStride);
      D.Int(B.MinX).Int(B.MinY).Int(B.MaxX).Int(B.MaxY);
    }
    D.Object(RefOf(Refs, (const UObject*)L.Level));
    if (Licensee < 9)
      D.Int(OldWord);
  }
  D.Index(M.LightMapTextures.Num());
  for (INT i = 0; i < M.LightMapTextures.Num(); i++) {
    const FLightMapTexture& T = M.LightMapTextures(i);
    D.Object(RefOf(Refs, (const UObject*)T.Level)).Index(T.LightMaps.Num());
    for (INT k = 0; k < T.LightMaps.Num(); k++)
      D.Int(T.LightMaps(k));
    if (Licensee < 9)
      D.Int(OldWord).Int(OldWord);
    // Lazy arrays: the absolute position after the array, then the array.
    auto Lazy = [&D, FileOffset](const TLazyArray<BYTE>& Data) {
      // The end position is unknown until the array is written, so an Int is reserved here and
      // filled in afterwards. With FileOffset 1000, SkipAt 200 and three data bytes after a
      // one-byte count, End is 208 and 1208 is stored.
      const INT SkipAt = D.Tell();
      D.Int(0).Index(Data.Num());
      for (INT k = 0; k < Data.Num(); k++)
        D.Byte(Data(k));
      const INT End = D.Tell();
      D.Seek(SkipAt);
      D.Int(FileOffset + End);
      // Without this seek the next write would land on the count and the array just written.
      D.Seek(End);
    };
    Lazy(T.StaticTexture.Data);
    // Below version 5 the same texels are stored twice in a row, each copy with its own end
    // position.
    if (Licensee < 5)
      Lazy(T.StaticTexture.Data);
    D.Byte(T.StaticTexture.Format).Int(T.StaticTexture.Width).Int(T.StaticTexture.Height);
    if (Licensee < 9)
      D.Int(OldWord);
  }
}

std::vector<BYTE> ModelPackageFile(const UModel& Model, INT Licensee, const std::vector<FPoly>* Polys) {
  constexpr DWORD Flags = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone
  FPackageBuilder P(Licensee);
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef ModelClass = P.Import("Core", "Class", Engine, "Model");
  FPackageRef PolysRef;
  if (Polys) {
    const FPackageRef PolysClass = P.Import("Core", "Class", Engine, "Polys");
    FPackageData D = P.Data();
    D.EndProperties();
    WritePolysData(D, *Polys);
    PolysRef = P.Export(PolysClass, FPackageRef(), FPackageRef(), "Polys0", Flags, D.GetBytes());
  }
  // Exported without data for now: the reference is needed to set the data in each pass and to
  // look up the model's offset.
  const FPackageRef ModelRef = P.Export(ModelClass, FPackageRef(), FPackageRef(), "Model0", Flags);
  // Matches by pointer, though the list's contents come from the Polys argument. WriteModelData
  // passes Model.Polys even when null, and null matches null here, so a model without its own list
  // still refers to Polys0.
  const FObjectRefMap Refs = [&](const UObject* Object) {
    return Object == (const UObject*)Model.Polys ? PolysRef : FPackageRef();
  };
  // Twice: the model's data lands where the first pass put it, and its lazy
  // arrays need that place.
  INT Offset = 0;
  // The first pass uses offset 0 just to learn the real one from the layout. Two passes are enough
  // because the positions are fixed-size Ints: new values leave the data's length, and so the
  // layout, unchanged.
  for (INT Pass = 0; Pass < 2; Pass++) {
    FPackageData D = P.Data();
    D.EndProperties();
    WriteModelData(D, Model, Refs, Offset);
    P.SetData(ModelRef, D);
    FPackageLayout Layout;
    std::vector<BYTE> File = P.Write(&Layout);
    if (Pass == 1)
      return File;
    Offset = Layout.ExportDataOffsets[size_t(ModelRef.ExportIndex())];
  }
  return {};
}
