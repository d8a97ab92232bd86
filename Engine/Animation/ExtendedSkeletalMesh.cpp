// The extended skeletal mesh (sockets, parts and groups, with the stored
// forms of older licensee versions) and its instance's drawing: the base
// mesh, its skeletal parts on the base's palette and lighting, and other
// attached actors drawn on their own.
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/MeshArchive.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Animation/SkeletalRender.h"
#include "Engine/Render/RenderTypes.h"

namespace {

// Licensee versions at which the stored form changed.
enum : INT {
  EXT_VER_SOCKET_TAIL = 4,  // below: three more values a socket, dropped
  EXT_VER_NO_HINTS = 6,     // below: a legacy hint array, dropped
};

// Reads past the legacy hint array: per hint its material hints, each of
// two arrays of 16-bit values and one of vectors.
void DropLegacyHints(FArchive& Ar) {
  const INT NumHints = ReadRecordCount(Ar, 1);
  // Both loops also stop on an archive error, so a damaged count does not keep them running.
  // Nothing is kept; the reads only bring the archive to the data that follows.
  for (INT h = 0; h < NumHints && !Ar.GetError(); h++) {
    const INT NumMaterials = ReadRecordCount(Ar, 3);
    for (INT m = 0; m < NumMaterials && !Ar.GetError(); m++) {
      DropRecords(Ar, 2);
      DropRecords(Ar, 2);
      DropRecords(Ar, 12);
    }
  }
}

// Drawn-actor nesting of the extended draws: the contexts' scratch is
// released when the outermost ends.
INT GExtendedRenderDepth = 0;

}  // namespace

FArchive& operator<<(FArchive& Ar, FExtSkelMeshAttachmentSocketDescription& S) {
  // One operator both loads and saves, so the order of these fields is the stored format.
  Ar << S.SocketName << S.BaseMaterialName << S.SocketUnused << S.bAttachToBone << S.BoneName;
  Ar << S.AttachRotation.Pitch << S.AttachRotation.Yaw << S.AttachRotation.Roll;
  Ar << S.AttachScale.X << S.AttachScale.Y << S.AttachScale.Z;
  Ar << S.AttachOffset.X << S.AttachOffset.Y << S.AttachOffset.Z;
  // The extra values are read into locals only to reach the start of the next socket. Skipping
  // them would shift everything stored after this one.
  if (Ar.LicenseeVer() < EXT_VER_SOCKET_TAIL) {
    INT Dropped = 0;
    FLOAT DroppedA = 0.f, DroppedB = 0.f;
    Ar << Dropped << DroppedA << DroppedB;
  }
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FExtSkelMeshAttachmentPartDescription& P) {
  return Ar << P.PartName << P.PartMaterialName << P.PartUnused << P.MeshName;
}

FArchive& operator<<(FArchive& Ar, FExtSkelMeshAttachmentGroups& G) { return Ar << G.GroupName << G.PartNames; }

void UExtendedSkeletalMesh::Serialize(FArchive& Ar) {
  USkeletalMesh::Serialize(Ar);
  // A failure in the base data ends here, before array counts are read from an archive that can no
  // longer supply them.
  if (Ar.GetError())
    return;
  Ar << AttachmentSockets << AttachmentParts << AttachmentGroups;
  if (Ar.LicenseeVer() < EXT_VER_NO_HINTS) {
    if (Ar.IsLoading()) {
      DropLegacyHints(Ar);
    } else {
      // An empty array is stored as its count alone, which DropLegacyHints reads back as no hints.
      INT NoHints = 0;
      Ar << AR_INDEX(NoHints);
    }
  }
}

// UMesh::MeshGetInstance builds the class named here, which is why Render can cast a part's
// instance to the extended type.
UClass* UExtendedSkeletalMesh::MeshGetInstanceClass() { return UExtendedSkeletalMeshInstance::StaticClass(); }

INT UExtendedSkeletalMesh::MemFootprint(INT bSkipLazy) {
  // Fixed sizes per record plus 12 and the length for each part name. A group holding "Head" and
  // "Arm" counts 20 + 16 + 15 = 51 bytes.
  INT Bytes = USkeletalMesh::MemFootprint(bSkipLazy) + 56 * AttachmentSockets.Num() + 16 * AttachmentParts.Num() +
              20 * AttachmentGroups.Num();
  for (INT g = 0; g < AttachmentGroups.Num(); g++)
    for (INT p = 0; p < AttachmentGroups(g).PartNames.Num(); p++)
      Bytes += 12 + AttachmentGroups(g).PartNames(p).Len();
  return Bytes;
}

// Static, hence shared by all instances. Base and part have separate contexts, so drawing the
// parts leaves the base's context intact for a base that is drawn last.
ExSkelRenderContext UExtendedSkeletalMeshInstance::BaseMeshContext;
ExSkelRenderContext UExtendedSkeletalMeshInstance::PartMeshContext;
INT UExtendedSkeletalMeshInstance::s_bSuperOptimize = 0;

void UExtendedSkeletalMeshInstance::Render(FDynamicActor* DA, FLevelSceneNode* SceneNode,
                                           TList<FDynamicLight*>* Lights, TList<FProjectorRenderInfo*>* Projectors,
                                           FRenderInterface* RI) {
  if (!DA || !DA->Actor || !RI)
    return;
  SetSmallObjectClipping(DA);
  FSkeletalRenderScope Scope(DA, SceneNode, Lights, Projectors, RI);
  // Every path from here must reach the decrement at the end. A return added in between would keep
  // the depth above 0, and the scratch would not be emptied again.
  GExtendedRenderDepth++;
  s_bSuperOptimize = 0;
  if (_render_ResolveMesh(nullptr, &BaseMeshContext)) {
    AActor* Actor = BaseMeshContext.Actor;
    const UBOOL bBaseLast = (Actor->ActorFlags2 & AActor::bDrawBaseLast) != 0;
    if (!bBaseLast) {
      _render_Mesh(nullptr, &BaseMeshContext, 0);
    } else if (Attachments.Num()) {
      // The base is drawn only after its attachments, so GetFrame is run for it here, before they
      // are drawn. With no attachments the call is not needed.
      INT LODRequest = 0;
      GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 2);
    }

    // Skeletal parts, on the palette, transform and lighting of the base.
    s_bSuperOptimize = 1;
    for (INT i = 0; i < Attachments.Num(); i++) {
      FExtSkelMeshAttachmentInstance& Record = Attachments(i);
      AActor* Part = Record.AttachedActor;
      if (!Part || !Part->Mesh || !Part->Mesh->IsA(UExtendedSkeletalMesh::StaticClass()))
        continue;
      // Copied directly on every draw, so the part stays with the base however the base moved.
      // Rotation is not copied.
      Part->Location = Actor->Location;
      UExtendedSkeletalMeshInstance* PartInstance =
          Cast<UExtendedSkeletalMeshInstance>(Part->Mesh->MeshGetInstance(Part));
      if (!PartInstance)
        continue;
      PartMeshContext.Instance = PartInstance;
      // Runs on the part's instance, yet Context->Actor comes from ExSkelRenderHelp::Owner and not
      // from Part. The part itself reaches the draw through Record, as the owner of the materials.
      if (PartInstance->_render_ResolveMesh(&Record, &PartMeshContext))
        PartInstance->_render_Mesh(&Record, &PartMeshContext, 1);
    }

    // Every other attached actor, drawn as an actor of its own.
    s_bSuperOptimize = 0;
    // With the flag back at 0, a base drawn last sets up transform and lighting for itself again
    // after these draws.
    for (INT i = 0; i < Attachments.Num(); i++) {
      AActor* Other = Attachments(i).AttachedActor;
      if (!Other || !Other->Mesh || Other->Mesh->IsA(UExtendedSkeletalMesh::StaticClass()))
        continue;
      FDynamicActor Record(Other);
      Record.Update();
      Record.Render(SceneNode, Lights, Projectors, RI);
    }

    if (bBaseLast)
      _render_Mesh(nullptr, &BaseMeshContext, 0);
  }
  if (--GExtendedRenderDepth == 0) {
    BaseMeshContext.MaterialEnabled.Empty();
    PartMeshContext.MaterialEnabled.Empty();
  }
}

INT UExtendedSkeletalMeshInstance::_render_ResolveMesh(FExtSkelMeshAttachmentInstance* Attachment,
                                                       ExSkelRenderContext* Context) {
  if (!Context)
    return 0;
  FDynamicActor* Owner = ExSkelRenderHelp::Owner;
  // With the owner gone or destroyed, the instance lets go of its actor and reports 0, which makes
  // the caller skip the draw.
  if (!Owner || !Owner->Actor || (Owner->Actor->ActorFlags & AActor::bDestroyed)) {
    SetActor(nullptr);
    return 0;
  }
  AActor* Actor = Owner->Actor;
  AActor* AnimOwner = Actor->Owner;
  Context->Actor = Actor;
  // Lighting is taken from the owning actor only when the flag is set and that owner exists and is
  // not destroyed; in other cases the actor lights itself.
  Context->LightingActor = (Actor->ActorFlags2 & AActor::bAnimateByOwner) && AnimOwner &&
                                   !(AnimOwner->ActorFlags & AActor::bDestroyed)
                               ? AnimOwner
                               : Actor;
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  Context->Mesh = SkelMesh;
  Context->Instance = this;
  if (!SkelMesh || !SkelMesh->LODModels.Num())
    return 0;
  MeshToWorld(Context->MeshToWorld);
  Context->WorldToMesh = Context->MeshToWorld.Inverse();
  Context->ActorLocation = Actor->Location;
  // These draws use level 0, the same level whose sections are tested below.
  LODIndex = 0;
  LODLevel = 0.f;
  ExSkelRenderHelp::bDrawWireframe = bWireframe;
  // Parts skip evaluation, since they are drawn on the palette already made for the base.
  if (!s_bSuperOptimize) {
    INT LODRequest = 0;
    GetFrame(Actor, ExSkelRenderHelp::SceneNode, nullptr, 0, LODRequest, 0);
  }
  // The palette is computed for the base alone, and only if the skin is visible and level 0 has
  // sections to draw.
  if (!Attachment && !s_bSuperOptimize && SkeletalSkinVisible(ExSkelRenderHelp::SceneNode) &&
      SkelMesh->LODModels(0).Sections.Num()) {
    ExSkelRenderHelp::RI->SetTransform(TT_LocalToWorld, Context->MeshToWorld);
    ComputeSkinningBones(SkelMesh, this, nullptr);
  }
  SetDrawnBoneNames(SkelMesh);
  const INT NumSlots = SkelMesh->Materials.Num();
  // The shared array grows but does not shrink here. After a mesh with 8 slots, one with 3 finds 8
  // entries and resets only the first 3 to 1, so entries past NumSlots may be left from another
  // mesh.
  if (Context->MaterialEnabled.Num() < NumSlots)
    Context->MaterialEnabled.AddZeroed(NumSlots - Context->MaterialEnabled.Num());
  for (INT i = 0; i < NumSlots; i++)
    Context->MaterialEnabled(i) = 1;
  return 1;
}

void UExtendedSkeletalMeshInstance::_render_Mesh(FExtSkelMeshAttachmentInstance* Attachment,
                                                 ExSkelRenderContext* Context, INT bIsPart) {
  if (!Context || !Context->Mesh)
    return;
  FSkeletalDrawSetup Setup;
  // Off for parts, which use the transform and lighting set up by the base.
  Setup.bTransformAndLighting = !s_bSuperOptimize;
  Setup.bSetTransform = 1;
  Setup.bClipAfterSetup = 1;
  // A part takes materials from its own attached actor, so parts on one base can look different.
  Setup.MaterialOwner = bIsPart && Attachment ? Attachment->AttachedActor : Context->Actor;
  // Passed by pointer, so the context must stay unchanged until DrawSkeletalMesh returns.
  Setup.MaterialEnabled = &Context->MaterialEnabled;
  DrawSkeletalMesh(*Context, Setup);
}
