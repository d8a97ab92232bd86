// The skeletal mesh: its records' stored forms with the conversions of older
// tool output, the checks that refuse damaged data, the preparation after
// loading (only the drawn variant keeps its data; its skin is broken up and
// its batch ranges recomputed), precaching and the mesh's upkeep.
#include "Engine/Animation/SkeletalMesh.h"

#include "Core/Object/Class.h"
#include "Core/Object/GarbageCollect.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/MeshArchive.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/RenderDevice.h"

// Moves the skeletal mesh between memory and its stored form, refuses data that does not hang
// together and readies the rest for drawing. Serialize reads the mesh in stored order, and each
// LOD model reads its own sections, streams and index buffers, dropping the undrawn variants as it
// goes. IsDamaged then compares the parts with one another, since a bone, tag or index can only be
// judged once everything is in. PostLoad works on that result, so it must follow a complete load.
// Projector streams hold addresses inside their own model and are pointed again wherever a model
// may have moved.
IMPLEMENT_CLASS(USkeletalMesh)
IMPLEMENT_CLASS(USkeletalMeshInstance)
IMPLEMENT_CLASS(UExtendedSkeletalMesh)
IMPLEMENT_CLASS(UExtendedSkeletalMeshInstance)

BEGIN_SCRIPT_LAYOUT(USkeletalMesh)
  SCRIPT_NATIVE(PropsExtra)
END_SCRIPT_LAYOUT(USkeletalMesh)
BEGIN_SCRIPT_LAYOUT(USkeletalMeshInstance)
  SCRIPT_NATIVE(KRagdoll)
END_SCRIPT_LAYOUT(USkeletalMeshInstance)
BEGIN_SCRIPT_LAYOUT(UExtendedSkeletalMesh)
  SCRIPT_NATIVE(AttachmentGroups)
END_SCRIPT_LAYOUT(UExtendedSkeletalMesh)
BEGIN_SCRIPT_LAYOUT(UExtendedSkeletalMeshInstance)
  SCRIPT_NATIVE(Attachments)
END_SCRIPT_LAYOUT(UExtendedSkeletalMeshInstance)

// Licensee versions at which the stored form changed.
enum : INT {
  SKEL_VER_PACKAGE_FLAG = 3,   // below: legacy sections; the package is flagged
  SKEL_VER_STREAM_TAIL = 9,    // below: a word after each stream
  SKEL_VER_CURRENT_LOD = 16,   // below: the old LOD model and dropped arrays
  SKEL_VER_HIT_NAMES = 20,     // spheres and boxes name their hits
  SKEL_VER_WEDGE_COLOR = 22,
  // below: CollisionExtra loads as 0
  SKEL_VER_COLLISION_EXTRA = 26,
};

FArchive& operator<<(FArchive& Ar, FMeshBone& B) {
  VJointPos& P = B.BonePos;
  Ar << B.Name << B.Flags << P.Orientation << P.Position << P.Length << P.XSize << P.YSize << P.ZSize;
  // The two ints are stored in the opposite order to the fields.
  return Ar << B.ChildExtra << B.ParentIndex;
}

FArchive& operator<<(FArchive& Ar, FSkelBoneSphere& S) {
  Ar << S.BoneName << S.Offset << S.Radius;
  // The test on loading keeps a save at an older version from wiping the name held in memory.
  if (Ar.LicenseeVer() >= SKEL_VER_HIT_NAMES)
    Ar << S.HitName;
  else if (Ar.IsLoading())
    S.HitName = NAME_None;
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FSkelBoneBox& B) {
  Ar << B.BoneName;
  for (INT i = 0; i < 6; i++)
    Ar << B.BoxData[i];
  if (Ar.LicenseeVer() >= SKEL_VER_HIT_NAMES)
    Ar << B.HitName;
  else if (Ar.IsLoading())
    B.HitName = NAME_None;
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FSkelMeshWedge& W) {
  for (INT i = 0; i < 15; i++)
    Ar << W.Values[i];
  for (INT i = 0; i < 8; i++)
    Ar << W.UV[i];
  if (Ar.LicenseeVer() >= SKEL_VER_WEDGE_COLOR)
    Ar << W.Color;
  else if (Ar.IsLoading())
    W.Color = FColor(255, 255, 255, 255);
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FSkelMeshSection& S) {
  Ar << S.MaterialIndex << S.SectionExtra;
  // Sections of versions 3 to 15 come through here too, called from the legacy model loader. The
  // six words must be consumed or NumTriangles would be read from the wrong place.
  if (Ar.LicenseeVer() < SKEL_VER_CURRENT_LOD)
    for (INT i = 0; i < 6; i++) {
      _WORD Dropped = 0;
      Ar << Dropped;
    }
  Ar << S.NumTriangles;
  for (INT v = 0; v < SKIN_VARIANTS; v++)
    Ar << S.BatchLists[v];
  // All four lists have to pass through the archive first to keep it in step; only then may the
  // undrawn ones go. A mesh saved after loading therefore writes them empty.
  for (INT v = 0; v < SKIN_VARIANTS; v++)
    if (v != DRAWN_VARIANT)
      S.BatchLists[v].Empty();
  return Ar;
}

// The stored addresses point into this same object, so they go stale when the model is moved in
// memory. Call this again after anything that can relocate it.
void FStaticLODModel::PointProjectorStreams() {
  for (INT v = 0; v < 3; v++)
    ProjectorStreams[v].SourceStream = &SkinStreams[v];
  AltProjectorStream.SourceStream = &AltSkinStream;
}

// Only the data arrays are emptied. The stream objects stay in place, so the projector streams'
// pointers remain valid.
void FStaticLODModel::ReleaseUndrawnVariants() {
  SkinStreams[0].Buffer.VertexData.Empty();
  SkinStreams[1].Buffer.VertexData.Empty();
  AltSkinStream.Buffer.VertexData.Empty();
  for (INT v = 0; v < SKIN_VARIANTS; v++)
    if (v != DRAWN_VARIANT)
      IndexBuffers[v].Indices.Empty();
}

namespace {

// The LOD model of licensee versions below 16; what is not kept is dropped.
void LoadLegacyLODModel(FArchive& Ar, FStaticLODModel& M) {
  const INT Ver = Ar.LicenseeVer();
  // The reads below follow the stored order exactly; leaving one out would shift everything after
  // it.
  DropRecords(Ar, 4);
  DropRecords(Ar, 16);  // skin points
  DropWords(Ar, 1);
  if (Ver < SKEL_VER_PACKAGE_FLAG) {
    // Two arrays of ten-word legacy sections; the first becomes Sections.
    INT Count = 0;
    Ar << AR_INDEX(Count);
    const SQWORD Left = appArchiveBytesLeft(Ar);
    // A legacy section is ten words, 20 bytes. With 100 bytes left a count of 5 passes, while 6
    // would need 120 and is refused. The product is taken in 64 bits so that a huge count cannot
    // wrap, and a negative Left skips the size test.
    if (RefuseIf(Ar, Ar.GetError() || Count < 0 || (Left >= 0 && (SQWORD)Count * 20 > Left)))
      return;
    M.Sections.Empty(Count);
    for (INT i = 0; i < Count && !Ar.GetError(); i++) {
      _WORD W[10];
      for (INT k = 0; k < 10; k++)
        Ar << W[k];
      FSkelMeshSection* S = ::new (M.Sections) FSkelMeshSection();
      // Only words 0, 1 and 9 are kept. The batch lists stay empty, as this layout gives them no
      // data here.
      S->MaterialIndex = W[0];
      S->SectionExtra = W[1];
      S->NumTriangles = W[9];
    }
    DropRecords(Ar, 20);
  } else {
    Ar << M.Sections;
  }
  FRawIndexBuffer Dropped;
  Ar << Dropped;
  // Only the oldest layout has a second index buffer and a separate legacy vertex stream at this
  // point.
  if (Ver < SKEL_VER_PACKAGE_FLAG) {
    Ar << Dropped;
    DropSkinVertexStreamLegacy(Ar);
  }
  DropLazyArray(Ar);  // influences
  const INT NumWedges = DropLazyArray(Ar);
  Ar << M.Faces;
  DropLazyArray(Ar);  // points
  if (Ar.GetError())
    return;
  // The wedge contents were skipped, but their count is kept by filling the array with zeroed
  // records. This waits for the error test so that nothing is allocated after a failed read.
  M.Wedges.Empty(NumWedges);
  M.Wedges.AddZeroed(NumWedges);
  DropWords(Ar, 6);
  FSkelMeshVertexStream DroppedStream;
  Ar << DroppedStream;
}

}  // namespace

FArchive& operator<<(FArchive& Ar, FStaticLODModel& M) {
  // The legacy path only reads; saving takes the other branch. Both end at the skin streams, which
  // are read alike from there on.
  if (Ar.IsLoading() && Ar.LicenseeVer() < SKEL_VER_CURRENT_LOD)
    LoadLegacyLODModel(Ar, M);
  else
    Ar << M.Sections << M.Wedges << M.Faces;
  for (INT v = 0; v < 3; v++)
    Ar << M.SkinStreams[v];
  Ar << M.AltSkinStream;
  for (INT v = 0; v < SKIN_VARIANTS; v++)
    Ar << M.IndexBuffers[v];
  // This platform draws variant 2 only.
  M.ReleaseUndrawnVariants();
  M.PointProjectorStreams();
  return Ar;
}

void FStaticLODModel::Precache(FRenderInterface* RI) {
  const INT Caps = RI->GetRenderCaps()->SkinningBatchSize();
  // Selects by batch size: 191 gives variant 0, 192 gives 1, and 256 or more gives 2. The result
  // stays within the three skin streams.
  const INT Variant = Caps < 192 ? 0 : Caps < 256 ? 1 : 2;
  RI->LoadResource(&SkinStreams[Variant]);
  RI->LoadResource(&IndexBuffers[Variant]);
  for (INT i = 0; i < Sections.Num(); i++)
    RI->LoadResource(&Sections(i).DisplayList);
}

namespace {

// Object must not be null. An object without an outer is returned itself.
UObject* Outermost(UObject* Object) {
  while (Object->GetOuter())
    Object = Object->GetOuter();
  return Object;
}

// Whether what was read hangs together: bones, tags, and the drawn variant's
// vertices, indices and batches.
bool IsDamaged(const USkeletalMesh& Mesh) {
  const INT NumBones = Mesh.RefSkeleton.Num();
  if (NumBones > MAX_SKELETAL_BONES)
    return true;
  for (INT i = 0; i < NumBones; i++) {
    const INT Parent = Mesh.RefSkeleton(i).ParentIndex;
    // The root must name itself, and any other bone an earlier one: bone 3 may have parent 0, 1 or
    // 2. This rules out cycles and lets a single forward pass find each parent already done.
    if (i == 0 ? Parent != 0 : (Parent < 0 || Parent >= i))
      return true;
  }
  // Bone look-ups index the tag arrays together.
  if (Mesh.TagBoneNames.Num() != Mesh.TagNames.Num() || Mesh.TagCoords.Num() != Mesh.TagNames.Num())
    return true;
  for (INT m = 0; m < Mesh.LODModels.Num(); m++) {
    const FStaticLODModel& Model = Mesh.LODModels(m);
    const FStaticIndexBuffer& Indices = Model.IndexBuffers[DRAWN_VARIANT];
    if (!Model.SkinStreams[DRAWN_VARIANT].Buffer.CanBreakup(Indices))
      return true;
    for (INT s = 0; s < Model.Sections.Num(); s++) {
      const TArray<FBoneRemapTable>& Batches = Model.Sections(s).BatchLists[DRAWN_VARIANT];
      for (INT b = 0; b < Batches.Num(); b++) {
        const FBoneRemapTable& Batch = Batches(b);
        // The sum is widened because 32 bits could wrap: a first index of 0xFFFFFFFF plus 2 would
        // become 1 and pass. In a buffer of 100 indices, first 90 with 10 fits and with 11 does
        // not.
        if ((QWORD)Batch.FirstIndex + Batch.NumIndices > (QWORD)Indices.Indices.Num())
          return true;
        // Palette entries are unsigned bytes, so the upper bound is enough. In a mesh without
        // bones, any entry is refused.
        for (INT k = 0; k < Batch.Bones.Num(); k++)
          if (Batch.Bones(k) >= NumBones)
            return true;
      }
    }
  }
  return false;
}

}  // namespace

void USkeletalMesh::Serialize(FArchive& Ar) {
  ULodMesh::Serialize(Ar);
  const INT Ver = Ar.LicenseeVer();
  // False when saving, so the dropped arrays are only ever consumed and never written back.
  const bool bOld = Ar.IsLoading() && Ver < SKEL_VER_CURRENT_LOD;
  if (bOld)
    DropRecords(Ar, 12);
  Ar << RefSkeleton;
  Ar << (UObject*&)DefaultAnimation;
  Ar << SkeletonExtra;
  if (bOld) {
    // Weight records (an array of words, then an int), then influences.
    const INT Count = ReadRecordCount(Ar, 1);
    if (Ar.GetError())
      return;
    // These records vary in length, so they are dropped one by one. The count was checked against
    // one byte each, only a lower bound; the error test ends the loop when the data runs out.
    for (INT i = 0; i < Count && !Ar.GetError(); i++) {
      DropRecords(Ar, 2);
      DropWords(Ar, 1);
    }
    DropRecords(Ar, 4);
  }
  Ar << TagNames << TagBoneNames << TagCoords;
  {
    // The models' wedges and faces stay on disk until asked for.
    const UBOOL SavedLazy = GLazyLoad;
    // The flag is global, so the earlier setting is put back straight after the models; an early
    // return in between would leave it changed.
    GLazyLoad = 1;
    Ar << LODModels;
    GLazyLoad = SavedLazy;
  }
  // The array may have moved its models while it grew.
  for (INT m = 0; m < LODModels.Num(); m++)
    LODModels(m).PointProjectorStreams();
  if (bOld) {
    Ar << (UObject*&)DefaultAnimationMesh;
    for (INT i = 0; i < 6; i++)
      DropLazyArray(Ar);
  }
  // Packages hold neither array; only archives that are not persistent exchange them.
  if (!Ar.IsPersistent())
    Ar << InfluenceIndex << RefBasesInverse;
  Ar << PropsExtra << (UObject*&)MeshProps << BoneSpheres << BoneBoxes;
  if (Ver >= SKEL_VER_COLLISION_EXTRA)
    Ar << CollisionExtra;
  else if (Ar.IsLoading())
    CollisionExtra = 0;
  SerializeObjectArray(Ar, BoneBoxModels);
  if (Ar.IsLoading()) {
    if (Ver < SKEL_VER_PACKAGE_FLAG)
      if (UPackage* Package = Cast<UPackage>(Outermost(this)))
        Package->PackageFlags = 1;
    // Runs last because it compares parts read at different points, and is skipped after a read
    // error, when they may be incomplete. It only sets the flag; what was read stays in the mesh.
    RefuseIf(Ar, !Ar.GetError() && IsDamaged(*this));
  }
}

void USkeletalMesh::PostLoad() {
  ULodMesh::PostLoad();
  for (INT m = 0; m < LODModels.Num(); m++) {
    FStaticLODModel& Model = LODModels(m);
    FStaticIndexBuffer& Indices = Model.IndexBuffers[DRAWN_VARIANT];
    FSkelMeshVertexBuffer& Buffer = Model.SkinStreams[DRAWN_VARIANT].Buffer;
    // A mesh that failed its load checks was refused; this guards meshes
    // made in memory.
    if (Buffer.CanBreakup(Indices))
      Buffer.BreakupSkinningData(&Indices);
    for (INT s = 0; s < Model.Sections.Num(); s++) {
      FSkelMeshSection& Section = Model.Sections(s);
      if (!Section.NumTriangles)
        continue;
      for (INT b = 0; b < Section.BatchLists[DRAWN_VARIANT].Num(); b++) {
        FBoneRemapTable& Batch = Section.BatchLists[DRAWN_VARIANT](b);
        // An empty batch must be skipped before its first index is read below. The range test is
        // repeated for meshes that never went through Serialize.
        if (!Batch.NumIndices || (QWORD)Batch.FirstIndex + Batch.NumIndices > (QWORD)Indices.Indices.Num())
          continue;
        // Starts both ends at the first index and widens them: indices 7, 4, 9 give 4 and 9. It
        // follows the break-up so that the range describes the index buffer as it stands
        // afterwards.
        Batch.MinVertex = Batch.MaxVertex = Indices.Indices(Batch.FirstIndex);
        for (DWORD i = Batch.FirstIndex; i < Batch.FirstIndex + Batch.NumIndices; i++) {
          Batch.MinVertex = Min<DWORD>(Batch.MinVertex, Indices.Indices(i));
          Batch.MaxVertex = Max<DWORD>(Batch.MaxVertex, Indices.Indices(i));
        }
      }
    }
    Model.PointProjectorStreams();
  }
}

void USkeletalMesh::Precache(FRenderInterface* RI) {
  for (INT m = 0; m < LODModels.Num(); m++)
    LODModels(m).Precache(RI);
}

// True only without bone spheres, without bone boxes and with no ragdolling owner. Owner may be
// null.
UBOOL USkeletalMesh::UseCylinderCollision(const AActor* Owner) {
  if ((Owner && Owner->PhysicsMode == PHYS_KineticRagDoll) || BoneSpheres.Num())
    return 0;
  return BoneBoxes.Num() == 0;
}

UClass* USkeletalMesh::MeshGetInstanceClass() { return USkeletalMeshInstance::StaticClass(); }

// Moves the owned props and box models under this mesh with their names unchanged. Null entries
// and those already in place are passed over.
void USkeletalMesh::FixOuterReferences() {
  if (MeshProps && MeshProps->GetOuter() != this)
    MeshProps->Rename(*FString(*MeshProps->GetFName()), this);
  for (INT i = 0; i < BoneBoxModels.Num(); i++)
    if (UModel* Model = BoneBoxModels(i); Model && Model->GetOuter() != this)
      Model->Rename(*FString(*Model->GetFName()), this);
}

void USkeletalMesh::Destroy() {
  // The children are deleted here only outside a garbage collection, since during one the
  // collector may be destroying them itself. Clearing the array and pointer keeps a later pass
  // from deleting them twice.
  if (!GIsGarbageCollecting) {
    for (INT i = 0; i < BoneBoxModels.Num(); i++)
      delete BoneBoxModels(i);
    BoneBoxModels.Empty();
    delete MeshProps;
    MeshProps = nullptr;
  }
  ULodMesh::Destroy();
}

INT USkeletalMesh::MemFootprint(INT bSkipLazy) {
  // The estimate's constants are the record sizes; element sizes are the host's.
  INT Bytes = INT(sizeof(FMeshBone)) * RefSkeleton.Num() + 4;
  for (INT m = 0; m < LODModels.Num(); m++) {
    FStaticLODModel& Model = LODModels(m);
    for (INT s = 0; s < Model.Sections.Num(); s++) {
      // The three stored words of a section. A batch below adds its four 32-bit fields and a byte
      // per bone, so 20 bones make 36.
      Bytes += 6;
      for (INT v = 0; v < SKIN_VARIANTS; v++)
        for (INT b = 0; b < Model.Sections(s).BatchLists[v].Num(); b++)
          Bytes += 16 + Model.Sections(s).BatchLists[v](b).Bones.Num();
    }
    for (INT v = 0; v < 3; v++)
      Bytes += Model.SkinStreams[v].MemFootprint() + 8;
    Bytes += Model.AltSkinStream.MemFootprint();
    for (INT v = 0; v < SKIN_VARIANTS; v++)
      Bytes += 2 * Model.IndexBuffers[v].Indices.Num();
    Bytes += 160;
  }
  Bytes += 8 + INT(sizeof(FCoords)) * RefBasesInverse.Num() + INT(sizeof(VertInfIndex)) * InfluenceIndex.Num() +
           INT(sizeof(FName)) * (TagNames.Num() + TagBoneNames.Num()) + INT(sizeof(FCoords)) * TagCoords.Num() +
           INT(sizeof(FSkelBoneSphere)) * BoneSpheres.Num() + INT(sizeof(FSkelBoneBox)) * BoneBoxes.Num() + 4 +
           INT(sizeof(UModel*)) * BoneBoxModels.Num() + 8;
  // Unless told to skip them, this loads the lazy arrays, as their counts are needed, so asking
  // for the estimate can itself use memory. Ten wedges and four faces add 960 + 32 + 96 = 1088
  // bytes.
  if (!bSkipLazy)
    for (INT m = 0; m < LODModels.Num(); m++) {
      FStaticLODModel& Model = LODModels(m);
      Model.Wedges.Load();
      Model.Faces.Load();
      Bytes += INT(sizeof(FSkelMeshWedge)) * Model.Wedges.Num() + INT(sizeof(FMeshFace)) * Model.Faces.Num() + 96;
    }
  return Bytes;
}
