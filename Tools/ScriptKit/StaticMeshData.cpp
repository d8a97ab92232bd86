/*
 * Writes a static mesh description as the untagged run of fields that one licensee version stores.
 * Small helpers write an array as its count and then its elements, and the main writer strings
 * them together, choosing by version which streams appear and in what shape. As nothing in the run
 * names a field, its order and the version tests are the whole format. The package writer at the
 * end wraps this in one callback per export, because the raw triangles need the data's place in
 * the file.
 */
#include "Tools/ScriptKit/StaticMeshData.h"

#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

// Licensee versions at which the static mesh's form changed.
constexpr INT VER_STREAMS = 9, VER_KDOP = 13, VER_ONE_COLOR = 15, VER_TREE_WORD = 18, VER_CORNERS = 28,
              VER_LUMEN_UV = 29, VER_TANGENTS = 30, VER_DISCARD = 32, VER_TWO_TREES = 37, VER_ORB_NORMALS = 40;

// A stream's tail before version 9 (any value; the loader drops it).
void Tail(FPackageData& D) {
  if (D.LicenseeVer() < VER_STREAMS)
    D.Int(0x7A11);
}

void Vec(FPackageData& D, const FVec3& V) { D.Float(V[0]).Float(V[1]).Float(V[2]); }

void Vectors(FPackageData& D, const std::vector<FVec3>& V) {
  D.Index(INT(V.size()));
  for (const FVec3& E : V)
    Vec(D, E);
  Tail(D);
}

void Colors(FPackageData& D, const std::vector<std::array<BYTE, 4>>& C) {
  D.Index(INT(C.size()));
  for (const std::array<BYTE, 4>& E : C)
    D.Byte(E[0]).Byte(E[1]).Byte(E[2]).Byte(E[3]);
  Tail(D);
}

void Words(FPackageData& D, const std::vector<_WORD>& W) {
  D.Index(INT(W.size()));
  for (_WORD E : W)
    D.Word(E);
  Tail(D);
}

// No tail is needed: these arrays are written only from version 9, where Tail adds nothing.
void Dwords(FPackageData& D, const std::vector<DWORD>& W) {
  D.Index(INT(W.size()));
  for (DWORD E : W)
    D.Dword(E);
}

// A node takes 32 bytes: 24 for the box, 4 for the leaf flag and 2 for each of the two words.
void Tree(FPackageData& D, const FKDOPTreeDesc& T) {
  D.Index(INT(T.Nodes.size()));
  for (const FKDOPNodeDesc& N : T.Nodes) {
    for (FLOAT F : N.Min)
      D.Float(F);
    for (FLOAT F : N.Max)
      D.Float(F);
    D.Int(N.bIsLeaf).Word(N.A).Word(N.B);
  }
  D.Index(INT(T.Triangles.size()));
  for (const std::array<_WORD, 4>& Tri : T.Triangles)
    D.Word(Tri[0]).Word(Tri[1]).Word(Tri[2]).Word(Tri[3]);
}

void RawTriangle(FPackageData& D, const FStaticMeshRawTriangleDesc& T) {
  for (FLOAT F : T.Vertices)
    D.Float(F);
  D.Int(T.NumUVs);
  // A UV set is six floats, U and V at three corners, so NumUVs = 2 calls for 12 values in UVs.
  // Values past that are left out, and a shorter list is not padded, so the caller has to supply
  // them all.
  for (INT i = 0; i < T.NumUVs * 6 && i < INT(T.UVs.size()); i++)
    D.Float(T.UVs[size_t(i)]);
  for (BYTE B : T.Colors)
    D.Byte(B);
  D.Int(T.MaterialIndex).Int(T.SmoothingMask);
  if (D.LicenseeVer() >= VER_CORNERS) {
    for (FLOAT F : T.CornerVectors)
      D.Float(F);
    D.Int(T.ExtraValue);
  }
}

}  // namespace

void WriteStaticMeshData(FPackageData& D, const FStaticMeshDesc& M, INT FileOffset) {
  const INT Ver = D.LicenseeVer();
  auto Box = [&] {
    for (FLOAT F : M.Box)
      D.Float(F);
    D.Byte(M.BoxValid);
  };
  Box();
  for (FLOAT F : M.Sphere)
    D.Float(F);
  D.Index(INT(M.Sections.size()));
  for (const FStaticMeshSectionDesc& S : M.Sections)
    D.Int(S.IsStrip).Word(S.FirstIndex).Word(S.MinVertexIndex).Word(S.MaxVertexIndex).Word(S.NumTriangles).Word(
        S.NumPrimitives);
  // The same box and validity byte a second time, now after the sections.
  Box();
  // Below version 9 each position is followed by its normal in a single array with one tail. A
  // position without a normal gets a zero one, so that every record keeps its six floats.
  if (Ver < VER_STREAMS) {
    D.Index(INT(M.Positions.size()));
    for (size_t i = 0; i < M.Positions.size(); i++) {
      Vec(D, M.Positions[i]);
      Vec(D, i < M.Normals.size() ? M.Normals[i] : FVec3{0, 0, 0});
    }
    Tail(D);
  } else {
    Vectors(D, M.Positions);
    Vectors(D, M.Normals);
  }
  Colors(D, M.Colors);
  if (Ver < VER_ONE_COLOR)
    Colors(D, M.SecondColors);
  D.Index(INT(M.UVSets.size()));
  for (const FStaticMeshUVSetDesc& S : M.UVSets) {
    D.Index(INT(S.UVs.size()));
    for (const std::pair<FLOAT, FLOAT>& UV : S.UVs)
      D.Float(UV.first).Float(UV.second);
    D.Int(S.CoordinateIndex);
    Tail(D);
  }
  Words(D, M.Indices);
  Words(D, M.AuxIndices);
  D.Object(M.CollisionModel);
  if (Ver < VER_KDOP) {
    // Only the counts of the old records come from the description; their contents are fixed
    // filler of the right shape.
    D.Index(M.OldCollisionTriangles);
    for (INT t = 0; t < M.OldCollisionTriangles; t++) {
      for (INT f = 0; f < 16; f++)
        D.Float(FLOAT(f));
      D.Index(0).Index(1).Index(2).Index(300);  // 300 takes two bytes
    }
    D.Index(M.OldCollisionNodes);
    for (INT n = 0; n < M.OldCollisionNodes; n++) {
      D.Index(n).Index(-1).Index(100).Index(0);
      for (INT f = 0; f < 6; f++)
        D.Float(FLOAT(f));
      D.Byte(1);
    }
  } else {
    Tree(D, M.Tree);
    if (Ver >= VER_TWO_TREES)
      Tree(D, M.ExtraTree);
  }
  // Two values from version 37, one from 18 to 36, none below. The higher version must be tested
  // first, since 37 would pass the second test too.
  if (Ver >= VER_TWO_TREES)
    D.Int(0x51).Int(0x52);
  else if (Ver >= VER_TREE_WORD)
    D.Int(0x53);
  if (Ver >= VER_DISCARD)
    D.Int(M.bGameDiscardCollisionModel);
  // Version 1 interleaves tangents and binormals in one array, later versions store separate
  // arrays, and binormals end with version 29. Version 0 writes neither.
  if (Ver == 1) {
    D.Index(INT(M.Tangents.size()));
    for (size_t i = 0; i < M.Tangents.size(); i++) {
      Vec(D, M.Tangents[i]);
      Vec(D, i < M.Binormals.size() ? M.Binormals[i] : FVec3{0, 0, 0});
    }
    Tail(D);
  } else if (Ver >= 2) {
    Vectors(D, M.Tangents);
    if (Ver < VER_TANGENTS)
      Vectors(D, M.Binormals);
  }
  // The test has no upper limit, so version 40 writes the packed normals and tangents as well,
  // with the byte normals after them.
  if (Ver >= VER_STREAMS) {
    Dwords(D, M.PackedNormals);
    Dwords(D, M.PackedTangents);
    if (Ver < VER_TANGENTS)
      Dwords(D, M.PackedBinormals);
  }
  if (Ver >= VER_ORB_NORMALS) {
    D.Index(INT(M.ByteNormals.size()));
    // The cast keeps the bits of a signed component: -1 is stored as 0xFF.
    for (const std::array<SBYTE, 3>& N : M.ByteNormals)
      D.Byte(BYTE(N[0])).Byte(BYTE(N[1])).Byte(BYTE(N[2]));
  }
  // The one part that uses FileOffset. D must hold the export's data from its first byte, property
  // list included, or the offset does not fit.
  D.Lazy(FileOffset, [&] {
    D.Index(INT(M.RawTriangles.size()));
    for (const FStaticMeshRawTriangleDesc& T : M.RawTriangles)
      RawTriangle(D, T);
  });
  D.Int(M.InternalVersion);
  D.Object(M.PhysicsProps);
  D.Int(M.CarriedValue);
  if (Ver >= VER_LUMEN_UV) {
    // Stored in addition to the float UV sets above, which are written in every version.
    D.Index(INT(M.PackedUVSets.size()));
    for (const FStaticMeshPackedUVSetDesc& S : M.PackedUVSets) {
      D.Index(INT(S.UVs.size()));
      for (const std::pair<SWORD, SWORD>& UV : S.UVs)
        D.Word(_WORD(UV.first)).Word(_WORD(UV.second));
      D.Int(S.CoordinateIndex).Float(S.UVScale).Float(S.UVOffset);
    }
  }
}

std::vector<BYTE> WritePackageWithStaticMeshes(FPackageBuilder& P,
                                               const std::vector<std::pair<FPackageRef, FStaticMeshDesc>>& Meshes) {
  std::vector<FPlacedExport> Placed;
  for (const auto& Entry : Meshes)
    Placed.push_back({Entry.first, [&Entry](FPackageData& D, INT FileOffset) {
                        // Properties carries no end of its own; the end is added here, and with
                        // empty Properties it is the whole list.
                        D.Bytes(Entry.second.Properties).EndProperties();
                        WriteStaticMeshData(D, Entry.second, FileOffset);
                      }});
  return WritePackageWithPlacedData(P, Placed);
}
