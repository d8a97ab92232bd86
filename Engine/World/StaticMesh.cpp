/*
 * Loads and saves static meshes across many stored versions, and answers collision queries against
 * them. Serialize reads or derives the compact vertex streams, releases the full-precision ones
 * they came from, and lets CheckStreams reject a mesh whose indices or streams do not fit
 * together. Line and point checks go to the owner's cylinder, to a simpler collision model or to
 * the mesh's own kDOP tree, in that order. Calls passed to a collision model share one depth
 * counter, which ends chains of meshes that refer to each other.
 */
#include "Engine/World/StaticMesh.h"

#include <cmath>

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/MeshArchive.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Material.h"
#include "Engine/World/StaticMeshActor.h"

BEGIN_SCRIPT_STRUCT(FStaticMeshMaterial, "StaticMeshMaterial")
  SCRIPT_PROPERTY(Material, 0)
  SCRIPT_BOOL(EnableCollision, EnableCollision, FStaticMeshMaterial::Set, 0)
  SCRIPT_NATIVE(OldEnableCollision)
  SCRIPT_BOOL(DisableCastShadows, DisableCastShadows, FStaticMeshMaterial::Set, 0)
  SCRIPT_NATIVE(OldDisableCastShadows)
  SCRIPT_BOOL(NODRAW, NODRAW, FStaticMeshMaterial::Set, 0)
END_SCRIPT_STRUCT(FStaticMeshMaterial)

IMPLEMENT_CLASS(UStaticMesh)
SCRIPT_STRUCT_HOME(FStaticMeshMaterial, UStaticMesh)
BEGIN_SCRIPT_LAYOUT(UStaticMesh)
  SCRIPT_NATIVE(AuxIndexBuffer)
  SCRIPT_PROPERTY(Materials, 0)
  SCRIPT_NATIVE(ExtraKDOPTree)
  SCRIPT_BOOL(StaticMeshFlags, UseSimpleLineCollision, ThisClass::UseSimpleLineCollision, 0)
  SCRIPT_BOOL(StaticMeshFlags, UseSimpleBoxCollision, ThisClass::UseSimpleBoxCollision, 0)
  SCRIPT_BOOL(StaticMeshFlags, UseSimpleKineticCollision, ThisClass::UseSimpleKineticCollision, 0)
  SCRIPT_BOOL(StaticMeshFlags, bGameDiscardCollisionModel, ThisClass::bGameDiscardCollisionModel, 0)
  SCRIPT_BOOL(StaticMeshFlags, bAllowTriList, ThisClass::bAllowTriList, 0)
  SCRIPT_BOOL(StaticMeshFlags, bAllowTriStrip, ThisClass::bAllowTriStrip, 0)
  SCRIPT_NATIVE_TO(SL_UNPADDED)
END_SCRIPT_LAYOUT(UStaticMesh)

IMPLEMENT_CLASS(AStaticMeshActor)
BEGIN_SCRIPT_LAYOUT(AStaticMeshActor)
  SCRIPT_BOOL(StaticMeshActorFlags, bZeroCollisionPassThrough, ThisClass::bZeroCollisionPassThrough, 0)
END_SCRIPT_LAYOUT(AStaticMeshActor)

// ---- Vertex records and streams -------------------------------------------

namespace {

// Truncated toward zero and clamped to -Limit..Limit.
INT PackComponent(FLOAT Value, INT Limit) {
  // Truncation makes 0.5 with a limit of 1023 into 511. The clamp is symmetric, so the lowest
  // two's complement value is not produced.
  const INT Scaled = appSaturatedTrunc(Value * (FLOAT)Limit);
  return Clamp(Scaled, -Limit, Limit);
}

INT TwoComponents(FVertexComponent* Components, EComponentType Type, EFixedVertexFunction First,
                  EFixedVertexFunction Second) {
  Components[0] = {Type, First};
  Components[1] = {Type, Second};
  return 2;
}

}  // namespace

// X takes bits 0 to 10, Y bits 11 to 21 and Z bits 22 to 31, each in two's complement. The masks
// cut off the sign bits that would spill into the neighbours: (0, 0, -1) has Z = -511, masked to
// 0x201, and packs to 0x80400000.
FStaticMeshNormal_LUMEN::FStaticMeshNormal_LUMEN(const FVector& V) {
  const FVector N = V.SafeNormal();
  const DWORD X = DWORD(PackComponent(N.X, 1023)) & 0x7FFu;
  const DWORD Y = DWORD(PackComponent(N.Y, 1023)) & 0x7FFu;
  const DWORD Z = DWORD(PackComponent(N.Z, 511)) & 0x3FFu;
  Packed = (Z << 22) | (Y << 11) | X;
}

// A unit component is stored as 64, well within a signed byte; 0.5 becomes 32. Unlike the packed
// form above, this one rounds.
FStaticMeshNormal_ORB::FStaticMeshNormal_ORB(const FVector& V) {
  const FVector N = V.SafeNormal();
  X = SBYTE(appRound(N.X * 64.f));
  Y = SBYTE(appRound(N.Y * 64.f));
  Z = SBYTE(appRound(N.Z * 64.f));
}

INT FStaticMeshUVStream::GetComponents(FVertexComponent* Components) {
  // The stream's index picks the texture coordinate slot, so several UV sets can be bound together
  // without clashing.
  Components[0] = {ComponentType, EFixedVertexFunction(FVF_TexCoord0 + CoordinateIndex)};
  return 1;
}

INT FStaticMeshUVStream_LUMEN::GetComponents(FVertexComponent* Components) {
  Components[0] = {ComponentType, EFixedVertexFunction(FVF_TexCoord0 + CoordinateIndex)};
  return 1;
}

// Position and normal lie side by side in one record, in the order named here.
INT FStaticMeshVertexStream_LEGACY::GetComponents(FVertexComponent* Components) {
  return TwoComponents(Components, CT_Float3, FVF_Position, FVF_Normal);
}

INT FStaticMeshTangentBinormalStream_LEGACY::GetComponents(FVertexComponent* Components) {
  return TwoComponents(Components, CT_Float3, FVF_Tangent, FVF_Binormal);
}

namespace {

// Bumps Target's revision, then encodes Source into it vertex by vertex.
template <class TTarget>
void EncodeStream(TTarget& Target, const TVertexStream<FStaticMeshNormal>& Source) {
  // The element type comes from the target's own array, so each packed stream is encoded by its
  // element's constructor.
  typedef std::remove_reference_t<decltype(Target.Vertices(0))> TElement;
  Target.IncRevision();
  // The argument reserves room for the additions that follow.
  Target.Vertices.Empty(Source.Vertices.Num());
  for (INT i = 0; i < Source.Vertices.Num(); i++)
    Target.Vertices.AddItem(TElement(Source.Vertices(i)));
}

}  // namespace

// Assigning replaces the old contents with a packed copy at lower precision. Serialize uses this
// for archives that hold no packed streams.
FStaticMeshNormalStream_LUMEN& FStaticMeshNormalStream_LUMEN::operator=(
    const TVertexStream<FStaticMeshNormal>& Source) {
  EncodeStream(*this, Source);
  return *this;
}

FStaticMeshTangentStream_LUMEN& FStaticMeshTangentStream_LUMEN::operator=(
    const TVertexStream<FStaticMeshNormal>& Source) {
  EncodeStream(*this, Source);
  return *this;
}

// Serves archives older than the stored byte normals; Serialize must assign before it empties the
// full normals.
FStaticMeshNormalStream_ORB& FStaticMeshNormalStream_ORB::operator=(const TVertexStream<FStaticMeshNormal>& Source) {
  EncodeStream(*this, Source);
  return *this;
}

// Loading and saving share this field order. The set count goes ahead of the sets because only
// that many of the eight are stored.
FArchive& operator<<(FArchive& Ar, FStaticMeshTriangle& T) {
  for (FVector& V : T.Vertices)
    Ar << V;
  Ar << T.NumUVs;
  // The record holds eight sets: more is a damaged file.
  if (T.NumUVs < 0 || T.NumUVs > FStaticMeshTriangle::MaxUVs) {
    // The count is reset as well as the error set, so that no later loop over the sets runs past
    // the array.
    T.NumUVs = 0;
    Ar.ArIsError = 1;
    return Ar;
  }
  for (INT i = 0; i < T.NumUVs; i++)
    for (FStaticMeshUV& UV : T.UVs[i])
      Ar << UV;
  for (FColor& C : T.Colors)
    Ar << C;
  Ar << T.MaterialIndex << T.SmoothingMask;
  // Older archives lack these fields: loading zeroes them so that they hold defined values, and
  // saving in an older form drops them.
  if (Ar.LicenseeVer() >= 28) {
    for (FVector& V : T.CornerVectors)
      Ar << V;
    Ar << T.ExtraValue;
  } else if (Ar.IsLoading()) {
    for (FVector& V : T.CornerVectors)
      V = FVector(0.f, 0.f, 0.f);
    T.ExtraValue = 0;
  }
  return Ar;
}

// ---- Stored form -------------------------------------------------------------

namespace {

// Licensee versions where the stored form changes.
enum : INT {
  // These numbers describe data already stored. Moving one makes Serialize expect a field where
  // there is none, or miss one, and everything after it is read from the wrong place.
  SM_VER_STREAMS = 9,          // separate streams, no stream tails, packed streams stored
  SM_VER_KDOP = 13,            // the kDOP tree replaces the old collision arrays
  SM_VER_ONE_COLOR = 15,       // the second colour stream is gone
  SM_VER_TREE_WORD = 18,       // one word after the tree
  SM_VER_CORNERS = 28,         // raw triangles keep corner vectors
  SM_VER_LUMEN_UV = 29,        // 16-bit UV streams stored
  SM_VER_TANGENTS = 30,        // no binormal streams
  SM_VER_DISCARD = 32,         // the discard flag stored
  SM_VER_TWO_TREES = 37,       // both trees stored, two words after them
  SM_VER_ORB_NORMALS = 40,     // byte normals stored
};

// A stream's tail before version 9: one word, dropped (written as 0).
void StreamTail(FArchive& Ar) {
  if (Ar.LicenseeVer() < SM_VER_STREAMS) {
    INT Tail = 0;
    Ar << Tail;
  }
}

// A stream's vertices, then the stream's own fields (a UV set's coordinate
// index), then its tail.
template <class TStream, class... TFields>
void SerializeStream(FArchive& Ar, TStream& Stream, TFields&... Fields) {
  // The order is part of the stored form. The revision changes only on loading, since saving
  // leaves the vertices as they are.
  Ar << Stream.Vertices;
  ((Ar << Fields), ...);
  StreamTail(Ar);
  if (Ar.IsLoading())
    Stream.IncRevision();
}

// The collision records of versions below 13, read and dropped: triangles
// (four planes, then three vertex indices and a material index) and nodes
// (four indices and a box).
void DropOldCollision(FArchive& Ar) {
  // The second argument is the least size of a record: four planes of 16 bytes and four compact
  // indices of at least one byte each, 68 in all.
  const INT NumTriangles = ReadRecordCount(Ar, 16 * 4 + 4);
  for (INT i = 0; i < NumTriangles && !Ar.GetError(); i++) {
    FPlane Planes[4];
    INT Indices[4];
    for (FPlane& P : Planes)
      Ar << P;
    for (INT& I : Indices)
      Ar << AR_INDEX(I);
  }
  if (Ar.GetError())
    return;
  // Again the least size: four compact indices of at least one byte, then a box of two vectors and
  // a validity byte, 25 bytes.
  const INT NumNodes = ReadRecordCount(Ar, 4 + 25);
  for (INT i = 0; i < NumNodes && !Ar.GetError(); i++) {
    INT Indices[4];
    FBox Box;
    for (INT& I : Indices)
      Ar << AR_INDEX(I);
    Ar << Box;
  }
}

// Keeps the archive position right for a word whose value is not wanted; saving writes 0.
void DropWord(FArchive& Ar) {
  INT Dropped = 0;
  Ar << Dropped;
}

}  // namespace

FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream& S) {
  SerializeStream(Ar, S, S.CoordinateIndex);
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream_LUMEN& S) {
  // No tail is handled here, because these streams are stored only from version 29 on and tails
  // ended at version 9.
  Ar << S.Vertices << S.CoordinateIndex << S.UVScale << S.UVOffset;
  if (Ar.IsLoading())
    S.IncRevision();
  return Ar;
}

void UStaticMesh::StaticConstructor() {
  // Simple collision and both triangle forms start switched on; the discard flag is left alone.
  StaticMeshFlags |= UseSimpleLineCollision | UseSimpleBoxCollision | UseSimpleKineticCollision | bAllowTriList |
                     bAllowTriStrip;
  bUpdateStreams = 1;
}

// One pass serves loading, saving and other archives, so each step must move the same fields in
// the same order whichever way the data goes. Several stages return early once the archive reports
// an error, leaving the later members as they were. Fields a version lacks are derived from those
// it has, which is why the full-precision streams are emptied only after their packed copies
// exist.
void UStaticMesh::Serialize(FArchive& Ar) {
  UPrimitive::Serialize(Ar);
  const INT Ver = Ar.LicenseeVer();
  const UBOOL bLoading = Ar.IsLoading();
  Ar << Sections;
  Ar << BoundingBox;

  // Vertices: before version 9 positions and normals share one stream.
  if (Ver < SM_VER_STREAMS) {
    FStaticMeshVertexStream_LEGACY Legacy;
    // Saving in the old form joins the two streams again; a vertex without a normal gets a zero
    // one.
    if (!bLoading)
      for (INT i = 0; i < VertexStream.Vertices.Num(); i++)
        Legacy.Vertices.AddItem({VertexStream.Vertices(i), i < NormalStream.Vertices.Num()
                                                               ? NormalStream.Vertices(i)
                                                               : FVector(0.f, 0.f, 0.f)});
    SerializeStream(Ar, Legacy);
    if (bLoading) {
      VertexStream.Vertices.Empty(Legacy.Vertices.Num());
      NormalStream.Vertices.Empty(Legacy.Vertices.Num());
      for (INT i = 0; i < Legacy.Vertices.Num(); i++) {
        VertexStream.Vertices.AddItem(Legacy.Vertices(i).Position);
        NormalStream.Vertices.AddItem(Legacy.Vertices(i).Normal);
      }
      VertexStream.IncRevision();
      NormalStream.IncRevision();
    }
  } else {
    SerializeStream(Ar, VertexStream);
    SerializeStream(Ar, NormalStream);
  }
  SerializeStream(Ar, ColorStream);
  if (Ver < SM_VER_ONE_COLOR) {
    // The second colour stream is read into a local only to step over it.
    FStaticMeshColorStream Dropped;
    SerializeStream(Ar, Dropped);
  }
  Ar << UVStreams;
  Ar << IndexBuffer;
  // Read to keep the position in the archive, then emptied on loading.
  Ar << AuxIndexBuffer;
  if (bLoading)
    AuxIndexBuffer.Indices.Empty();
  // The reference is read as a plain object, so the compiler cannot vouch for its class; the test
  // below does.
  Ar << (UObject*&)CollisionModel;
  // A reference to anything but a primitive is damaged data.
  if (bLoading && CollisionModel && !CollisionModel->IsA(UPrimitive::StaticClass())) {
    CollisionModel = nullptr;
    Ar.ArIsError = 1;
  }
  if (Ar.GetError())
    return;

  // Collision trees.
  if (Ver < SM_VER_KDOP) {
    // The old records are not converted. kDOPTree gets nothing from such an archive, and with no
    // nodes the checks below report no hit unless the cylinder or a collision model answers.
    if (bLoading)
      DropOldCollision(Ar);
  } else {
    Ar << kDOPTree;
    if (Ver >= SM_VER_TWO_TREES)
      Ar << ExtraKDOPTree;
    else if (bLoading)
      ExtraKDOPTree = kDOPTree;
  }
  // The newer version is tested first, since it would pass the older test too and then read one
  // word too few.
  if (Ver >= SM_VER_TWO_TREES) {
    DropWord(Ar);
    DropWord(Ar);
  } else if (Ver >= SM_VER_TREE_WORD) {
    DropWord(Ar);
  }
  if (bLoading) {
    // The queries here use kDOPTree alone. The second tree has to be read to reach what follows
    // it, and is then let go.
    ExtraKDOPTree.Nodes.Empty();
    ExtraKDOPTree.Triangles.Empty();
  }
  if (Ver >= SM_VER_DISCARD) {
    // The flag is stored as a whole word, not as a bit. When it is set on loading, the reference
    // to the collision model is dropped, and queries fall to the mesh's own tree.
    INT bDiscard = (StaticMeshFlags & bGameDiscardCollisionModel) ? 1 : 0;
    Ar << bDiscard;
    if (bLoading) {
      StaticMeshFlags = bDiscard ? StaticMeshFlags | bGameDiscardCollisionModel
                                 : StaticMeshFlags & ~bGameDiscardCollisionModel;
      if (bDiscard)
        CollisionModel = nullptr;
    }
  }

  // Tangents.
  if (Ver == 1) {
    // Version 1 interleaves tangents with binormals; version 0 stores neither. Only the tangents
    // are kept, and saving writes zero binormals.
    FStaticMeshTangentBinormalStream_LEGACY Legacy;
    if (!bLoading)
      for (INT i = 0; i < TangentStream.Vertices.Num(); i++)
        Legacy.Vertices.AddItem({TangentStream.Vertices(i), FVector(0.f, 0.f, 0.f)});
    SerializeStream(Ar, Legacy);
    if (bLoading) {
      TangentStream.Vertices.Empty(Legacy.Vertices.Num());
      for (INT i = 0; i < Legacy.Vertices.Num(); i++)
        TangentStream.Vertices.AddItem(Legacy.Vertices(i).Tangent);
      TangentStream.IncRevision();
    }
  } else if (Ver >= 2) {
    SerializeStream(Ar, TangentStream);
    if (Ver < SM_VER_TANGENTS) {
      // Versions 2 to 29 follow the tangents with a binormal stream, which is stepped over.
      FStaticMeshBinormalStream Binormals;
      SerializeStream(Ar, Binormals);
    }
  }

  // Packed normals and tangents.
  if (Ver < SM_VER_STREAMS) {
    if (bLoading) {
      // Both are encoded from the full-precision streams, so this must come before NormalStream is
      // emptied below.
      NormalStream_LUMEN = NormalStream;
      TangentStream_LUMEN = TangentStream;
    }
  } else {
    SerializeStream(Ar, NormalStream_LUMEN);
    SerializeStream(Ar, TangentStream_LUMEN);
    if (Ver < SM_VER_TANGENTS) {
      FStaticMeshBinormalStream_LUMEN Binormals;
      SerializeStream(Ar, Binormals);
    }
  }
  if (Ver >= SM_VER_ORB_NORMALS)
    SerializeStream(Ar, NormalStream_ORB);
  else if (bLoading)
    NormalStream_ORB = NormalStream;
  // From here on only the byte normals and the full tangents remain in memory. This happens on
  // saving too, so nothing later may count on the emptied streams.
  NormalStream.Empty();
  NormalStream_LUMEN.Empty();
  TangentStream_LUMEN.Empty();
  if (Ar.GetError())
    return;

  {
    // The build triangles stay on disc until asked for.
    const UBOOL SavedLazy = GLazyLoad;
    // Lazy loading is forced on for this one array and the former setting put back, so other loads
    // are not affected.
    GLazyLoad = 1;
    Ar << RawTriangles;
    GLazyLoad = SavedLazy;
  }
  if (bLoading) {
    Ar << InternalVersion;
  } else if (Ar.IsSaving()) {
    // Saving stamps the current number whatever was loaded. Archives that neither load nor save do
    // not see this field.
    InternalVersion = CurrentInternalVersion;
    Ar << InternalVersion;
  }
  Ar << PhysicsProps;
  Ar << CarriedValue;

  // UVStreams is the source for older archives, so it may be emptied only after the conversion.
  if (Ver >= SM_VER_LUMEN_UV) {
    Ar << UVStreams_LUMEN;
  } else if (bLoading) {
    // Over eight sets is refused below, before any is compressed.
    if (UVStreams.Num() <= FStaticMeshTriangle::MaxUVs)
      GenerateLUMENUVStreams();
    else
      Ar.ArIsError = 1;
  }
  UVStreams.Empty();
  // The check comes last because it compares streams filled at different stages. A failure names
  // the mesh in the log and marks the archive as bad.
  if (bLoading && !Ar.GetError()) {
    const FString Why = CheckStreams();
    if (Why.Len()) {
      GWarn->Logf(NAME_Warning, "StaticMesh %s: %s", *GetPathName(), *Why);
      Ar.ArIsError = 1;
    }
  }
}

// Returns an empty string for a consistent mesh, otherwise the first mismatch found.
FString UStaticMesh::CheckStreams() const {
  const INT NumVerts = VertexStream.Vertices.Num();
  const INT NumIndices = IndexBuffer.Indices.Num();
  for (INT i = 0; i < NumIndices; i++)
    if (IndexBuffer.Indices(i) >= NumVerts)
      return FString::Printf("index %d is past the %d vertices", i, NumVerts);
  for (INT s = 0; s < Sections.Num(); s++) {
    const FStaticMeshSection& S = Sections(s);
    // A section may claim more triangles than its index range suggests, so the larger need counts:
    // a list of 10 triangles needs 30 indices. A strip shares indices between triangles, so the
    // factor of three does not apply.
    const INT Used = Max(S.NumIndices(), S.IsStrip ? 0 : S.NumTriangles * 3);
    if (S.FirstIndex + Used > NumIndices)
      return FString::Printf("section %d runs past the %d indices", s, NumIndices);
    // A section that draws nothing may hold any vertex range.
    if (Used && (S.MinVertexIndex > S.MaxVertexIndex || S.MaxVertexIndex >= NumVerts))
      return FString::Printf("section %d's vertex range is past the %d vertices", s, NumVerts);
  }
  // These streams are optional: empty passes, but a partly filled one would be read past its end
  // when drawn.
  auto Fits = [NumVerts](INT Num) { return Num == 0 || Num == NumVerts; };
  if (!Fits(ColorStream.Vertices.Num()) || !Fits(TangentStream.Vertices.Num()) ||
      !Fits(NormalStream_ORB.Vertices.Num()))
    return FString::Printf("a stream does not hold one value a vertex");
  if (UVStreams_LUMEN.Num() > FStaticMeshTriangle::MaxUVs)
    return FString::Printf("%d UV sets", UVStreams_LUMEN.Num());
  for (INT i = 0; i < UVStreams_LUMEN.Num(); i++)
    if (!Fits(UVStreams_LUMEN(i).Vertices.Num()))
      return FString::Printf("UV set %d does not hold one value a vertex", i);
  return FString();
}

// Fits each UV set into signed 16-bit numbers with one scale and one offset for both axes.
// Coordinates are first shifted by whole tiles to start at 0 or above, then spread over the R
// tiles the set covers.
void UStaticMesh::GenerateLUMENUVStreams() {
  const UBOOL bSpecial = appStricmp(GetName(), "AA_house_01a") == 0;
  UVStreams_LUMEN.Empty(UVStreams.Num());
  for (INT s = 0; s < UVStreams.Num(); s++) {
    FStaticMeshUVStream& Source = UVStreams(s);
    FStaticMeshUVStream_LUMEN& Target = *::new (UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
    Target.IncRevision();
    Target.CoordinateIndex = Source.CoordinateIndex;
    const INT Num = Source.Vertices.Num();
    Target.Vertices.AddZeroed(Num);
    // This one mesh's second set is wrapped into 0..1 first.
    if (bSpecial && s == 1)
      for (INT v = 0; v < Num; v++) {
        FStaticMeshUV& UV = Source.Vertices(v);
        // Subtracting the floor takes 2.25 to 0.25 and -0.25 to 0.75. This changes the source set,
        // so the range below is measured on wrapped values.
        UV.U -= std::floor(UV.U);
        UV.V -= std::floor(UV.V);
      }
    // The range always holds 0.
    FLOAT MinU = 0.f, MaxU = 0.f, MinV = 0.f, MaxV = 0.f;
    for (INT v = 0; v < Num; v++) {
      const FStaticMeshUV& UV = Source.Vertices(v);
      MinU = Min(MinU, UV.U);
      MaxU = Max(MaxU, UV.U);
      MinV = Min(MinV, UV.V);
      MaxV = Max(MaxV, UV.V);
    }
    // The span counts whole tiles: -0.25 to 1.5 runs from floor -1 to ceiling 2, so 3. The larger
    // of the two axes is used for both, as there is a single scale.
    const INT SpanU = Max(1, appCeil(MaxU) - appFloor(MinU));
    const INT SpanV = Max(1, appCeil(MaxV) - appFloor(MinV));
    INT R = Max(SpanU, SpanV);
    // Whole-number shifts, so the coordinates keep their wrap-around.
    const FLOAT FracU = (FLOAT)std::fmod((DOUBLE)MinU, 1.0);
    const FLOAT FracV = (FLOAT)std::fmod((DOUBLE)MinV, 1.0);
    // The offset is a whole number of tiles: for a minimum of -2.25 the remainder is -0.25 and the
    // offset 2. The step below adds one more, so the minimum lands on 0.75.
    FLOAT OffU = FracU - MinU, OffV = FracV - MinV;
    if (R == 1 && (FracU < 0.f || FracV < 0.f))
      R = 2;
    if (FracU < 0.f)
      OffU += 1.f;
    if (FracV < 0.f)
      OffV += 1.f;
    // A stored value times UVScale plus UVOffset gives back the shifted coordinate, to within
    // about one step. With R = 1, 0.5 is stored as 0 and comes back as 0.5.
    Target.UVScale = (FLOAT)R / 65535.f;
    Target.UVOffset = (FLOAT)R * 0.5f;
    const FLOAT Step = 65535.f / (FLOAT)R;
    for (INT v = 0; v < Num; v++) {
      const FStaticMeshUV& UV = Source.Vertices(v);
      // The upper end needs the clamp: a shifted coordinate equal to R comes out as 32768, one
      // more than 16 bits hold.
      Target.Vertices(v).U = SWORD(Clamp(appSaturatedTrunc(Step * (UV.U + OffU) - 32767.f), -32767, 32767));
      Target.Vertices(v).V = SWORD(Clamp(appSaturatedTrunc(Step * (UV.V + OffV) - 32767.f), -32767, 32767));
    }
  }
}

void UStaticMesh::PostLoad() { UPrimitive::PostLoad(); }

void UStaticMesh::Destroy() {
  // Physics lets go of the mesh first, while its geometry arrays are still filled. The sphere
  // group belongs to the mesh and is deleted here; the base class goes last.
  KTermStaticMeshCollision(this);
  PhysicsGeometries.Empty();
  PhysicsGeometryScales.Empty();
  delete BoundingSphereGroup;
  BoundingSphereGroup = nullptr;
  UPrimitive::Destroy();
}

namespace {

// Static meshes whose call goes on to their collision model right now. A
// collision model may itself be a static mesh with a model of its own; meshes
// that name each other (or themselves) would recurse without end, so a mesh
// passes a call on only while fewer than MaxCollisionModelDepth do so.
INT GCollisionModelDepth = 0;
constexpr INT MaxCollisionModelDepth = 4;

struct FCollisionModelCall {
  // Counting in the constructor and destructor keeps the depth right on each way out of the
  // caller.
  FCollisionModelCall() { GCollisionModelDepth++; }
  ~FCollisionModelCall() { GCollisionModelDepth--; }
};

}  // namespace

// At the limit the mesh acts as if it had no model. A mesh that names itself passes a call on at
// depths 0 to 3, and at depth 4 answers from its own tree.
UPrimitive* UStaticMesh::UsableCollisionModel() const {
  return GCollisionModelDepth < MaxCollisionModelDepth ? CollisionModel : nullptr;
}

void UStaticMesh::Rename(const TCHAR* NewName, UObject* NewOuter) {
  UPrimitive* Model = UsableCollisionModel();
  // A model that shares this mesh's outer moves along with it and keeps its name. The outers must
  // be compared before the base call below changes this mesh's own.
  if (NewOuter && Model && Model->GetOuter() == GetOuter()) {
    const FCollisionModelCall Call;
    Model->Rename(Model->GetName(), NewOuter);
  }
  UPrimitive::Rename(NewName, NewOuter);
}

// ---- Collision -------------------------------------------------------------

namespace {

// The line check's pull-back: 0.1 of the trace for lengths 1 to 40, 4 units'
// worth beyond, 0.1 unit's below.
FLOAT PulledBack(FLOAT Time, const FVector& Start, const FVector& End) {
  // With length 20 the hit moves back by 0.1, which is 2 units; with length 100 by 0.04, or 4
  // units, so a hit at 0.5 becomes 0.46. With length 0.5 it is 0.2, or 0.1 unit. A trace of no
  // length skips the division.
  const FLOAT Length = (End - Start).Size();
  const FLOAT Back = Length > 0.f ? Clamp(0.1f, 0.1f / Length, 4.f / Length) : 0.f;
  return Clamp(Time - Back, 0.f, 1.f);
}

}  // namespace

namespace {

// A material for a hit that has none: the first record's.
void FillMaterial(FCheckResult& Result, const TArray<FStaticMeshMaterial>& Materials) {
  if (!Result.Material && Materials.Num())
    Result.Material = Materials(0).Material;
}

UBOOL OwnerUsesCylinder(const AActor* Owner) {
  return Owner && (Owner->ActorFlags2 & AActor::bUseCylinderCollision);
}

}  // namespace

UBOOL UStaticMesh::UseCylinderCollision(const AActor* Owner) { return OwnerUsesCylinder(Owner); }

// Returns 1 when the way is clear and 0 on a hit; note that End comes before Start. Result is
// filled by whichever shape decides, and a hit on the mesh itself gets its actor, primitive, time,
// location and material here.
UBOOL UStaticMesh::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                             const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  const UBOOL bZeroExtent = Extent == FVector(0.f, 0.f, 0.f);
  // The cylinder or the simpler model decide, unless the trace asks for the
  // mesh itself.
  const UBOOL bSimple = !(TraceFlags & TB_ShadowTrace);
  // Lines and boxes have separate flags, so a mesh can use its simple model for one and its own
  // triangles for the other.
  const DWORD SimpleBit = bZeroExtent ? UseSimpleLineCollision : UseSimpleBoxCollision;
  UPrimitive* Model = UsableCollisionModel();
  // The cylinder wins over the model when both apply. A null Model, whether unset or at the depth
  // limit, falls through to the mesh's tree.
  if (bSimple && (OwnerUsesCylinder(Owner) || (Model && (StaticMeshFlags & SimpleBit)))) {
    const FCollisionModelCall Call;
    const UBOOL bClear = OwnerUsesCylinder(Owner)
                             ? UPrimitive::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags)
                             : Model->LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    if (!bClear)
      FillMaterial(Result, Materials);
    return bClear;
  }
  if (!kDOPTree.Nodes.Num())
    return 1;
  // A time of 1 is the end of the trace, and also what a miss leaves behind.
  Result.Time = 1.f;
  UBOOL bHit = 0;
  // Remembers where the trace that counted began, since the retry below moves it and the hit time
  // is a fraction of that longer path.
  FVector From = Start;
  if (bZeroExtent) {
    FkDOPLineCollisionCheck Check(&Result, Owner, this, kDOPTree, VertexStream.Vertices, Start, End);
    bHit = kDOPTree.LineCheck(Check);
    if (bHit)
      Result.Normal = Check.GetHitNormal();
  } else {
    FkDOPBoxCollisionCheck Check(&Result, Owner, this, kDOPTree, VertexStream.Vertices, Start, End, Extent);
    bHit = kDOPTree.BoxCheck(Check);
    if (bHit) {
      Result.Normal = Check.GetHitNormal();
    } else if (Check.bStartsPenetrating) {
      // Started touching the mesh: once more from 5 units back.
      From = Start - (End - Start).SafeNormal() * 5.f;
      FkDOPBoxCollisionCheck Retry(&Result, Owner, this, kDOPTree, VertexStream.Vertices, From, End, Extent);
      bHit = kDOPTree.BoxCheck(Retry);
      if (bHit)
        Result.Normal = Retry.GetHitNormal();
    }
  }
  if (!bHit) {
    Result.Time = 1.f;
    return 1;
  }
  Result.Actor = Owner;
  Result.Primitive = this;
  // The time is reduced before the location is worked out from it, so the two describe the same
  // point just short of the surface.
  Result.Time = PulledBack(Result.Time, From, End);
  Result.Location = From + (End - From) * Result.Time;
  // A mesh without a material record keeps none.
  FillMaterial(Result, Materials);
  return 0;
}

// Follows the same order as LineCheck and also returns 1 for no hit, but has no trace flags to
// bypass the simple shapes. A point is tested with an extent, so the box flag governs the model.
UBOOL UStaticMesh::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                              DWORD ExtraNodeFlags) {
  if (OwnerUsesCylinder(Owner))
    return UPrimitive::PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
  if (UPrimitive* Model = UsableCollisionModel(); Model && (StaticMeshFlags & UseSimpleBoxCollision)) {
    const FCollisionModelCall Call;
    return Model->PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
  }
  if (!kDOPTree.Nodes.Num())
    return 1;
  FkDOPPointCollisionCheck Check(&Result, Owner, this, kDOPTree, VertexStream.Vertices, Location, Extent);
  if (!kDOPTree.PointCheck(Check))
    return 1;
  Result.Normal = Check.GetHitNormal().SafeNormal();
  Result.Location = Check.GetHitLocation();
  Result.Actor = Owner;
  Result.Primitive = this;
  return 0;
}

// The result encloses everything the owner could be hit by: the mesh, its collision model and its
// kinetic model. Without an owner the mesh's box stays in its own space.
FBox UStaticMesh::GetCollisionBoundingBox(const AActor* Owner) const {
  if (OwnerUsesCylinder(Owner))
    return UPrimitive::GetCollisionBoundingBox(Owner);
  FBox Box = Owner ? BoundingBox.TransformBy(const_cast<AActor*>(Owner)->LocalToWorld()) : BoundingBox;
  // The model's box is added whatever the simple collision flags say, so the bounds do not depend
  // on the kind of check.
  if (UPrimitive* Model = UsableCollisionModel()) {
    const FCollisionModelCall Call;
    Box += Model->GetCollisionBoundingBox(Owner);
  }
  if (Owner && (Owner->ActorFlags2 & AActor::bHasKineticModel))
    if (FMcdModel* Model = (FMcdModel*)Owner->getKModel()) {
      FLOAT Min[3], Max[3];
      McdModelGetAABB(Model, Min, Max);
      // An inverted box, with a minimum above its maximum, is left out.
      if (Min[0] <= Max[0] && Min[1] <= Max[1] && Min[2] <= Max[2]) {
        FVector WorldMin, WorldMax;
        // Kinetic positions are converted to world units before they join the box, which grows to
        // hold each corner.
        KME2UPosition(&WorldMin, Min);
        KME2UPosition(&WorldMax, Max);
        Box += WorldMin;
        Box += WorldMax;
      }
    }
  return Box;
}

// The extent is half the size: a box from 0 to 10 gives 5. It pairs with GetEncroachCenter, which
// measures the same box.
FVector UStaticMesh::GetEncroachExtent(AActor* Owner) {
  FVector Center, Extent;
  GetCollisionBoundingBox(Owner).GetCenterAndExtents(Center, Extent);
  return Extent;
}

FVector UStaticMesh::GetEncroachCenter(AActor* Owner) {
  const FBox Box = GetCollisionBoundingBox(Owner);
  return (Box.Min + Box.Max) * 0.5f;
}
