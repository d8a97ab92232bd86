/*
 * Writes skeletal meshes and animation sets field by field, in the layout that the licensee
 * version and the versions inside the descriptions call for. WriteSkeletalMeshData puts out the
 * base mesh, bones, tags, LOD models and collision shapes in turn, and its helpers ask the
 * FPackageData for the licensee version. The data carries no field names, so the order and width
 * of the writes are the format itself. Where an old layout holds something the descriptions lack,
 * marker values fill the place. The file offset given to the package callbacks is handed down to
 * the lazy blocks.
 */
#include "Tools/ScriptKit/MeshData.h"

#include <cmath>

#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

// Licensee versions at which the mesh records changed.
constexpr INT VER_STREAM_TAIL = 9, VER_CURRENT_LOD = 16, VER_LUMEN_SCALES = 17, VER_HIT_NAMES = 20,
              VER_WEDGE_COLOR = 22, VER_COLLISION_EXTRA = 26, VER_NEW_SECTIONS = 3;

void WriteSection(FPackageData& D, const FSectionDesc& S) {
  D.Word(S.MaterialIndex).Word(S.SectionExtra);
  // Below licensee 16 six filler words come first, so NumTriangles lies at byte 16 of the section
  // instead of byte 4.
  if (D.LicenseeVer() < VER_CURRENT_LOD)
    for (INT i = 0; i < 6; i++)
      D.Word(0x5150);
  D.Word(S.NumTriangles);
  // The number of batch lists is not stored, just the length of each, so a reader has to know how
  // many lists follow.
  for (const std::vector<FBatchDesc>& List : S.Batches) {
    D.Index(INT(List.size()));
    for (const FBatchDesc& B : List) {
      D.Dword(B.FirstIndex).Dword(B.NumIndices).Dword(B.MinVertex).Dword(B.MaxVertex);
      D.Index(INT(B.Bones.size()));
      D.Bytes(B.Bones);
    }
  }
}

void WriteIndices(FPackageData& D, const std::vector<_WORD>& Indices) {
  D.Index(INT(Indices.size()));
  for (_WORD I : Indices)
    D.Word(I);
  // Below licensee 9 a trailing integer follows the indices, even when the list is empty.
  if (D.LicenseeVer() < VER_STREAM_TAIL)
    D.Int(0x7A11);
}

// The skin stream of a variant: the buffer, or before licensee 16 the legacy
// 40-byte records built from the buffer's data (which must have that layout).
void WriteSkinStream(FPackageData& D, const FSkinBufferDesc& B) {
  if (D.LicenseeVer() >= VER_CURRENT_LOD) {
    WriteSkinBuffer(D, B);
    return;
  }
  D.Index(B.NumVertices);
  for (INT v = 0; v < B.NumVertices; v++) {
    const BYTE* R = B.Data.data() + size_t(v) * 40;
    // The stored order differs from the one in memory: bytes 0 to 23, then 32 to 39, and last the
    // two four-byte groups at 24 and 28. Bytes 1, 2, 3, 4 of such a group are stored as 3, 2, 1,
    // 4.
    D.Bytes(R, 24).Bytes(R + 32, 8);  // position, normal, coordinates
    // Weights and indices as colours: stored R, G, B, A of memory B, G, R, A.
    for (INT c = 24; c <= 28; c += 4)
      D.Byte(R[c + 2]).Byte(R[c + 1]).Byte(R[c]).Byte(R[c + 3]);
  }
  if (D.LicenseeVer() < VER_STREAM_TAIL)
    D.Int(0x7A11);
}

// Before licensee 16 this is a vertex count and the raw bytes, with no stride or offsets, so Data
// must already have the record layout the reader expects. From 16 it is a full skin buffer, and
// from 17 four scale floats follow it.
void WriteAltStream(FPackageData& D, const FSkinBufferDesc& B) {
  if (D.LicenseeVer() < VER_CURRENT_LOD) {
    D.Index(B.NumVertices).Bytes(B.Data);
    if (D.LicenseeVer() < VER_STREAM_TAIL)
      D.Int(0x7A11);
    return;
  }
  WriteSkinBuffer(D, B);
  if (D.LicenseeVer() >= VER_LUMEN_SCALES)
    for (INT k = 0; k < 4; k++)
      D.Float(1.f / 65535.f);
}

void WriteLODModel(FPackageData& D, const FLODModelDesc& M, INT FileOffset) {
  const INT Ver = D.LicenseeVer();
  // Both layouts store the faces in the same form but at different places. Exactly four words go
  // out per face, without a count, so each inner vector needs at least four.
  auto Faces = [&] {
    D.Index(INT(M.Faces.size()));
    for (const std::vector<_WORD>& F : M.Faces)
      for (INT k = 0; k < 4; k++)
        D.Word(F[size_t(k)]);
  };
  if (Ver >= VER_CURRENT_LOD) {
    D.Index(INT(M.Sections.size()));
    for (const FSectionDesc& S : M.Sections)
      WriteSection(D, S);
    D.Lazy(FileOffset, [&] {
      D.Index(M.NumWedges);
      // A wedge takes 15 * 4 + 8 * 4 = 92 bytes, or 96 with the colour from licensee 22. The
      // fields repeat the wedge's own number, so wedge 2 holds 2 and 2.0 throughout, and a reader
      // that slips out of step shows at once.
      for (INT w = 0; w < M.NumWedges; w++) {
        for (INT i = 0; i < 15; i++)
          D.Dword(DWORD(w));
        for (INT i = 0; i < 8; i++)
          D.Float(FLOAT(w));
        if (Ver >= VER_WEDGE_COLOR)
          D.Byte(10).Byte(20).Byte(30).Byte(40);
      }
    });
    D.Lazy(FileOffset, Faces);
  } else {
    // The old model: dropped arrays with marker values around what is kept.
    D.Index(1).Dword(0xD00D);
    D.Index(1).Float(1.f).Float(2.f).Float(3.f).Int(4);
    D.Int(0x0DD);
    // Below licensee 3 the section list is stored twice, in records of ten words (20 bytes) with
    // fillers 0x1102 to 0x1108 and without batches. From 3 to 15 it is stored once through
    // WriteSection, which then adds its own six fillers.
    if (Ver < VER_NEW_SECTIONS) {
      for (INT Copy = 0; Copy < 2; Copy++) {
        D.Index(INT(M.Sections.size()));
        for (const FSectionDesc& S : M.Sections) {
          D.Word(S.MaterialIndex).Word(S.SectionExtra);
          for (INT i = 2; i < 9; i++)
            D.Word(_WORD(0x1100 + i));
          D.Word(S.NumTriangles);
        }
      }
    } else {
      D.Index(INT(M.Sections.size()));
      for (const FSectionDesc& S : M.Sections)
        WriteSection(D, S);
    }
    WriteIndices(D, {1, 2, 3});
    if (Ver < VER_NEW_SECTIONS) {
      WriteIndices(D, {4, 5, 6});
      D.Int(0x11).Int(0x22);  // the legacy skin stream
      if (Ver < VER_STREAM_TAIL)
        D.Int(0x33);
      // One record of eight integers, with a count in front.
      D.Index(1);
      for (INT i = 0; i < 8; i++)
        D.Int(i);
    }
    D.Lazy(FileOffset, [&] { D.Index(1).Float(0.5f).Word(1).Word(2); });  // influences
    D.Lazy(FileOffset, [&] {
      D.Index(M.NumWedges);
      // Ten bytes per wedge: a word and two integers, again holding the wedge's number.
      for (INT w = 0; w < M.NumWedges; w++)
        D.Word(_WORD(w)).Int(w).Int(w);
    });
    D.Lazy(FileOffset, Faces);
    D.Lazy(FileOffset, [&] { D.Index(1).Float(7.f).Float(8.f).Float(9.f); });
    for (INT i = 0; i < 6; i++)
      D.Int(0x600 + i);
    D.Index(0);  // a dropped legacy skin stream, empty
    // The trailing integer belongs to the empty stream as well.
    if (Ver < VER_STREAM_TAIL)
      D.Int(0x7A11);
  }
  // From here the old and new layouts run alike. Neither the number of streams nor that of index
  // lists is stored, so both must match what the reader expects.
  for (const FSkinBufferDesc& S : M.Streams)
    WriteSkinStream(D, S);
  WriteAltStream(D, M.AltStream);
  for (const std::vector<_WORD>& I : M.Indices)
    WriteIndices(D, I);
}

}  // namespace

// The layout here follows M.MeshVersion, not the licensee version that governs the rest of the
// mesh.
void WriteLodMeshData(FPackageData& D, const FLodMeshDesc& M) {
  // The primitive: an invalid box and a zero sphere.
  for (INT i = 0; i < 6; i++)
    D.Float(0.f);
  D.Byte(0);
  for (INT i = 0; i < 4; i++)
    D.Float(0.f);
  D.Int(M.MeshVersion);
  // The three blocks below are shared by both layouts, which place them differently: from version
  // 5 the placement comes before the materials, in the legacy layout after them, with further data
  // before the mesh materials.
  auto Placement = [&] {
    D.Floats(M.MeshScale, 3);
    D.Floats(M.MeshOrigin, 3);
    for (INT i = 0; i < 3; i++)
      D.Int(M.MeshRotation[i]);
  };
  auto Materials = [&] {
    D.Index(INT(M.Materials.size()));
    for (const FPackageRef& R : M.Materials)
      D.Object(R);
  };
  auto MeshMaterials = [&] {
    D.Index(INT(M.MeshMaterials.size()));
    for (const auto& [Flags, Texture] : M.MeshMaterials)
      D.Dword(Flags).Int(Texture);
  };
  if (M.MeshVersion >= 5) {
    Placement();
    Materials();
    MeshMaterials();
    return;
  }
  // The legacy layout with marker values in what the loader drops.
  D.Int(0x1E9);
  D.Index(2).Dword(1).Dword(2);
  // Versions 0 and 1 have this extra list and eight integers here, and one more list after the
  // placement.
  if (M.MeshVersion < 2) {
    D.Index(1).Word(1).Word(2).Word(3);
    for (INT i = 0; i < 8; i++)
      D.Int(i);
  }
  Materials();
  Placement();
  if (M.MeshVersion < 2)
    D.Index(1).Word(9);
  D.Index(1).Word(7);
  D.Index(1).Word(1).Word(2).Word(3).Word(4);
  D.Index(0);
  D.Index(1).Word(5).Int(6).Int(7);
  MeshMaterials();
  for (INT i = 0; i < 6; i++)
    D.Int(0x60 + i);
  // Later legacy versions add to the end: 3 brings this block, and 4 one more integer after it.
  if (M.MeshVersion >= 3) {
    D.Int(0x1A);
    D.Object(FPackageRef());
    for (INT i = 0; i < 9; i++)
      D.Int(0x90 + i);
    D.Byte(1).Byte(2).Byte(3).Byte(4);
    for (INT i = 0; i < 3; i++)
      D.Int(0x30 + i);
    if (M.MeshVersion >= 4)
      D.Int(0x4A);
  }
}

// A header of offsets that describe one interleaved vertex, followed by the vertex bytes. The
// offsets are written as given and are not checked against Stride or Data.
void WriteSkinBuffer(FPackageData& D, const FSkinBufferDesc& B) {
  D.Int(B.NumVertices).Int(B.Stride).Int(B.PositionOffset).Int(B.NormalOffset);
  // The colour offset goes into the middle of the header, so WeightOffset lies at byte 16 below
  // licensee 22 and at byte 20 from it.
  if (D.LicenseeVer() >= VER_WEDGE_COLOR)
    D.Int(B.ColorOffset);
  D.Int(B.WeightOffset).Int(B.IndexOffset);
  for (INT k = 0; k < 4; k++)
    D.Int(B.TexCoordOffsets[k]);
  // This counts bytes, not vertices: 10 vertices with a stride of 40 give 400.
  D.Index(INT(B.Data.size()));
  D.Bytes(B.Data);
}

void WriteSkeletalMeshData(FPackageData& D, const FSkeletalMeshDesc& M, INT FileOffset) {
  const INT Ver = D.LicenseeVer();
  WriteLodMeshData(D, M.Lod);
  // A list of one vector that exists just in the old layout; its place before the bones is part of
  // the format.
  if (Ver < VER_CURRENT_LOD)
    D.Index(1).Float(1.f).Float(2.f).Float(3.f);
  D.Index(INT(M.Bones.size()));
  for (const FBoneDesc& B : M.Bones) {
    D.Name(B.Name.c_str()).Dword(B.Flags);
    D.Floats(B.Orientation, 4);
    D.Floats(B.Position, 3);
    D.Floats(B.Sizes, 4);
    D.Int(B.ChildExtra).Int(B.ParentIndex);
  }
  D.Object(M.DefaultAnimation);
  D.Int(M.SkeletonExtra);
  if (Ver < VER_CURRENT_LOD) {
    D.Index(1).Index(2).Word(1).Word(2).Int(3);
    D.Index(1).Word(4).Word(5);
  }
  // Tags are stored as three parallel lists (names, bone names, coordinates) that a reader matches
  // by position. Taking all three from M.Tags keeps their lengths and order equal.
  D.Index(INT(M.Tags.size()));
  for (const FTagDesc& T : M.Tags)
    D.Name(T.Name.c_str());
  D.Index(INT(M.Tags.size()));
  for (const FTagDesc& T : M.Tags)
    D.Name(T.BoneName.c_str());
  D.Index(INT(M.Tags.size()));
  for (const FTagDesc& T : M.Tags)
    D.Floats(T.Coords, 12);
  D.Index(INT(M.LODModels.size()));
  for (const FLODModelDesc& L : M.LODModels)
    WriteLODModel(D, L, FileOffset);
  if (Ver < VER_CURRENT_LOD) {
    D.Object(FPackageRef());
    // Record sizes in bytes of six old lazy lists. Each gets one record that counts up from 0, so
    // the first holds the bytes 0 to 11.
    const INT Sizes[6] = {12, 10, 12, 8, 2, 2};
    for (INT Size : Sizes)
      D.Lazy(FileOffset, [&] {
        D.Index(1);
        for (INT i = 0; i < Size; i++)
          D.Byte(BYTE(i));
      });
  }
  D.Int(M.PropsExtra);
  D.Object(M.MeshProps);
  D.Index(INT(M.Spheres.size()));
  for (const FBoneSphereDesc& S : M.Spheres) {
    D.Name(S.BoneName.c_str());
    D.Floats(S.Offset, 3);
    D.Float(S.Radius);
    // From licensee 20 spheres and boxes both end in a hit name, so this test and the one for the
    // boxes must change together.
    if (Ver >= VER_HIT_NAMES)
      D.Name(S.HitName.c_str());
  }
  D.Index(INT(M.Boxes.size()));
  for (const FBoneBoxDesc& B : M.Boxes) {
    D.Name(B.BoneName.c_str());
    D.Floats(B.BoxData, 6);
    if (Ver >= VER_HIT_NAMES)
      D.Name(B.HitName.c_str());
  }
  if (Ver >= VER_COLLISION_EXTRA)
    D.Int(M.CollisionExtra);
  D.Index(INT(M.BoxModels.size()));
  for (const FPackageRef& R : M.BoxModels)
    D.Object(R);
}

std::vector<BYTE> WritePackageWithSkeletalMeshes(
    FPackageBuilder& P, const std::vector<std::pair<FPackageRef, FSkeletalMeshDesc>>& Meshes) {
  // The callbacks hold references into Meshes, so they are valid just as long as that vector stays
  // alive and unchanged.
  std::vector<FPlacedExport> Placed;
  // The entry is captured whole: clang 14 cannot capture a structured binding.
  for (const auto& Entry : Meshes)
    Placed.push_back({Entry.first, [&Entry](FPackageData& D, INT FileOffset) {
                        // The export has no properties of its own, but the end of the property
                        // list must still come before the mesh data.
                        D.EndProperties();
                        WriteSkeletalMeshData(D, Entry.second, FileOffset);
                      }});
  return WritePackageWithPlacedData(P, Placed);
}

// ---- Animation sets ----------------------------------------------------------

namespace {

// Only the number of vectors is stored, not their width, so a reader must know Width. Each inner
// vector needs at least Width floats; two rotations of width 4 take 32 bytes after the count.
void WriteVectors(FPackageData& D, const std::vector<std::vector<FLOAT>>& V, INT Width) {
  D.Index(INT(V.size()));
  for (const std::vector<FLOAT>& E : V)
    D.Floats(E.data(), Width);
}

// Rotations keep all four components here as given, unlike in the flex tracks, which drop the
// fourth.
void WriteAnalogTrack(FPackageData& D, const FAnalogTrackDesc& T) {
  D.Dword(T.Flags);
  WriteVectors(D, T.Rot, 4);
  WriteVectors(D, T.Pos, 3);
  D.Index(INT(T.Times.size()));
  D.Floats(T.Times.data(), INT(T.Times.size()));
}

void WriteWords(FPackageData& D, const std::vector<_WORD>& Words) {
  D.Index(INT(Words.size()));
  for (_WORD W : Words)
    D.Word(W);
}

// Twelve bytes per key. The fourth component is left out because PackQuat makes it non-negative
// and the length 1, so it follows from the other three.
void WritePackedKeys(FPackageData& D, const std::vector<std::vector<FLOAT>>& Rot) {
  D.Index(INT(Rot.size()));
  for (const std::vector<FLOAT>& Q : Rot) {
    FLOAT P[3];
    PackQuat(Q, P);
    D.Floats(P, 3);
  }
}

void WriteQuat16Keys(FPackageData& D, const std::vector<std::vector<FLOAT>>& Rot) {
  D.Index(INT(Rot.size()));
  for (const std::vector<FLOAT>& Q : Rot) {
    // The sign rule without the normalisation: the 16-bit form stores the
    // components as given.
    const FLOAT Sign = Q[3] < 0.f ? -1.f : 1.f;
    for (INT c = 0; c < 3; c++)
      D.Word(EncodeQuat16Component(Sign * Q[size_t(c)]));
  }
}

void WriteFlexTrack(FPackageData& D, const FFlexTrackDesc& T) {
  D.Int(T.Kind);
  switch (T.Kind) {
    // A track that does not move: the first rotation and position, without counts or times. Both
    // lists must have an entry.
    case FLEXDESC_Static: {
      FLOAT P[3];
      PackQuat(T.Rot[0], P);
      D.Floats(P, 3);
      D.Floats(T.Pos[0].data(), 3);
      break;
    }
    case FLEXDESC_Raw:
      WritePackedKeys(D, T.Rot);
      WriteVectors(D, T.Pos, 3);
      WriteWords(D, T.Times);
      break;
    case FLEXDESC_48:
      WriteQuat16Keys(D, T.Rot);
      WriteVectors(D, T.Pos, 3);
      WriteWords(D, T.Times);
      break;
    // One position serves the whole track, and it comes after the times, where the other keyed
    // kinds store their positions before them. Pos must not be empty.
    case FLEXDESC_48RotOnly:
      WriteQuat16Keys(D, T.Rot);
      WriteWords(D, T.Times);
      D.Floats(T.Pos[0].data(), 3);
      break;
    // For other kinds the track is just its Kind number.
    default:
      break;
  }
}

}  // namespace

// Maps -1 to 1 onto 0 to 65534, with 0 at 32767. For 0.5 the product 16383.5 rounds to 16384 and
// gives 49151. Components outside that range do not fit the word.
_WORD EncodeQuat16Component(FLOAT C) { return _WORD(std::lround(DOUBLE(C) * 32767.0) + 32767); }

// A quaternion and its negative are the same rotation, so the sign is flipped where needed to make
// the fourth component non-negative before it is dropped. From (0, 0, 3, -4) come (0, 0, -3, 4)
// and a scale of 1/5, so the third output is -0.6 and the dropped component 0.8.
void PackQuat(const std::vector<FLOAT>& In, FLOAT Out[3]) {
  const FLOAT Sign = In[3] < 0.f ? -1.f : 1.f;
  FLOAT Q[4] = {Sign * In[0], Sign * In[1], Sign * In[2], Sign * In[3]};
  const FLOAT S = Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3];
  // A quaternion of almost no length gives three zeros instead of a division by zero.
  const FLOAT Scale = S >= 0.00001f ? 1.f / std::sqrt(S) : 0.f;
  for (INT c = 0; c < 3; c++)
    Out[c] = Q[c] * Scale;
}

// Three counted lists follow the version: bones, motion chunks and sequences. The lists are not
// checked against each other, so the caller must keep the chunks and sequences in matching order
// if the reader pairs them.
void WriteMeshAnimationData(FPackageData& D, const FMeshAnimationDesc& A) {
  D.Int(A.AnimVersion);
  D.Index(INT(A.Bones.size()));
  for (const FNamedBoneDesc& B : A.Bones)
    D.Name(B.Name.c_str()).Dword(B.Flags).Int(B.BoneExtra);
  D.Index(INT(A.Chunks.size()));
  for (const FMotionChunkDesc& C : A.Chunks) {
    D.Float(0.f).Float(0.f).Float(0.f);  // a vector the engine drops
    D.Float(C.TrackTime).Int(C.StartBone).Int(C.ChunkVersion);
    D.Index(INT(C.BoneIndices.size()));
    for (INT I : C.BoneIndices)
      D.Int(I);
    D.Index(INT(C.AnimTracks.size()));
    for (const FAnalogTrackDesc& T : C.AnimTracks)
      WriteAnalogTrack(D, T);
    WriteAnalogTrack(D, FAnalogTrackDesc());  // a track the engine drops
    // The test is on the chunk's own version, so chunks of one set may differ. From 3 the count is
    // written even when there are no flex tracks; below 3 any that were given are left out.
    if (C.ChunkVersion >= 3) {
      D.Index(INT(C.FlexTracks.size()));
      for (const FFlexTrackDesc& T : C.FlexTracks)
        WriteFlexTrack(D, T);
    }
  }
  D.Index(INT(A.Sequences.size()));
  for (const FAnimSeqDesc& S : A.Sequences) {
    D.Float(S.UpdateSkipDistance).Byte(S.MaxUpdateSkip).Float(S.SeqExtra);
    D.Name(S.Name.c_str());
    D.Index(INT(S.Groups.size()));
    for (const std::string& G : S.Groups)
      D.Name(G.c_str());
    D.Int(S.StartFrame).Int(S.FrameCount);
    D.Index(INT(S.Notifies.size()));
    for (const FAnimNotifyDesc& N : S.Notifies)
      D.Float(N.Time).Name(N.FunctionName.c_str()).Object(N.Object);
    // The rate comes after the groups and notifies, so its distance from the start of the record
    // varies with them.
    D.Float(S.Rate);
  }
}
