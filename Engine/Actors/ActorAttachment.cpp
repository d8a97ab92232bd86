// Owner, base and attachments: the owner and base links with their events,
// rotation relative to the base, attachment at bones of a skeletal mesh and
// of parts at sockets of an extended skeletal mesh, and the natives that
// script reaches them through.
#include "Core/Foundation/Malloc.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderTypes.h"

// The paratrooper head of the first game that an infantry actor flagged to
// suppress it refuses (a part's mesh name, compared exactly).
constexpr const TCHAR* ParaHeadMeshName = "Para_Head_A";
// The infantry class and its flag, found by name: the game package defines
// both.
constexpr const TCHAR* InfantryClassName = "Infantry";
constexpr const TCHAR* SuppressParaHeadName = "bSuppressParaHead";

namespace {

// Level geometry can serve as a base, but SetBase treats it apart: no AttachedActors entry, no
// Attach or Detach event, and no relative offset worked out from it.
UBOOL IsLevelGeometry(const AActor* Actor) { return (Actor->ActorFlags & AActor::bLevelGeometry) != 0; }

// An actor without a LevelInfo does not count as a client, so SetBase clears its bone name as on a
// server.
UBOOL IsNetworkClient(const AActor* Actor) { return Actor->LevelInfo && Actor->LevelInfo->NetworkMode == NM_Client; }

// Whether the actor is an infantry actor whose suppress-the-para-head flag is
// set.
UBOOL SuppressesParaHead(AActor* Actor) {
  UClass* Class = Actor->GetClass();
  UBOOL bInfantry = 0;
  // The walk up the superclasses lets a class derived from the infantry class match too. The name
  // compare ignores case.
  for (UClass* C = Class; C && !bInfantry; C = C->GetSuperClass())
    bInfantry = appStricmp(C->GetName(), InfantryClassName) == 0;
  if (!bInfantry)
    return 0;
  // The flag is looked up from the actor's own class. If it has no such property, the answer is
  // no.
  UBoolProperty* Flag = FindField<UBoolProperty>(Class, SuppressParaHeadName);
  // The result is the masked bit itself, not necessarily 1, so test it against zero only.
  return Flag && (*(DWORD*)((BYTE*)Actor + Flag->Offset) & Flag->BitMask);
}

// The index of the last material named Name, or -1.
INT LastMaterialNamed(const TArray<UMaterial*>& Materials, FName Name) {
  // The scan runs to the end on purpose, so a later duplicate wins: for the names A, B, A a search
  // for A gives 2. Null slots are skipped.
  INT Found = -1;
  for (INT i = 0; i < Materials.Num(); i++)
    if (Materials(i) && Materials(i)->GetFName() == Name)
      Found = i;
  return Found;
}

// The part's mesh: loaded in any package, else loaded from the package of
// Base's mesh.
ULodMesh* FindPartMesh(UMesh* BaseMesh, FName MeshName) {
  // The search in memory comes first, so a mesh that is already loaded is used whichever package
  // it came from.
  if (ULodMesh* Mesh = FindObject<ULodMesh>(ANY_PACKAGE, *MeshName))
    return Mesh;
  if (!BaseMesh)
    return nullptr;
  // Climbs from the mesh to its outermost object, the package, because the part is named relative
  // to that and not to a group inside it.
  UObject* Package = BaseMesh;
  while (Package->GetOuter())
    Package = Package->GetOuter();
  return LoadObject<ULodMesh>(Package, *MeshName, nullptr, LOAD_None, nullptr);
}

}  // namespace

// Owner and base.

// An actor is never owned by itself or by anything it owns: the owner walks
// (IsOwnedBy, GetTopOwner, the child iterator, the tick order) would loop.
void AActor::SetOwner(AActor* NewOwner) {
  // The warning dereferences NewOwner, so ChainReaches has to answer no for a null owner, which is
  // how an owner is cleared.
  if (ChainReaches(NewOwner, this, [](AActor* A) { return A->Owner; })) {
    GWarn->Logf(NAME_Warning, "%s: Owner %s refused: it is owned by this actor", *GetPathName(),
                *NewOwner->GetPathName());
    return;
  }
  // LostChild runs while Owner still names the old owner, and GainedChild runs once the new link
  // is in place. There is no test for an unchanged owner, so setting the same one again raises
  // both events.
  if (Owner)
    Owner->eventLostChild(this);
  Owner = NewOwner;
  if (Owner)
    Owner->eventGainedChild(this);
  RuntimeFlags |= bTransformChanged;
}

// Moves the actor from its old base to NewBase: unlink and Detach, store the link, derive the
// relative pose, link and Attach, then BaseChange if asked for. A null NewBase just unbases.
// NewFloor matters only to the pawn override. The events run script, so code after one must not
// assume that the earlier state still holds.
void AActor::SetBase(AActor* NewBase, FVector NewFloor, INT bNotifyActor) {
  // An actor is never based on itself or on anything based on it.
  auto BaseOf = [](AActor* A) { return A->Base; };
  if (ChainReaches(NewBase, this, BaseOf))
    return;

  // With an unchanged base nothing happens, unless the actor is rigidly attached: then the whole
  // sequence runs again, which captures its current pose in the base's frame anew.
  if (NewBase != Base || (ActorFlags2 & bRigidAttach)) {
    if (Base && !IsLevelGeometry(Base)) {
      // The entry leaves the old base's list before Detach runs, so script that walks
      // AttachedActors there no longer finds this actor, though Base still points at the old base.
      Base->AttachedActors.RemoveItem(this);
      Base->eventDetach(this);
      // The old base's Detach may have based the new base on this actor:
      // then it stays unbased rather than close a loop.
      if (ChainReaches(NewBase, this, BaseOf))
        NewBase = nullptr;
    }
    Base = NewBase;
    // An actor with a bone name keeps its relative values, since they are offsets from the bone
    // and not from the base's origin. The flag lets other actors keep theirs as well.
    if (Base && !IsLevelGeometry(Base) && AttachBoneName == NAME_None && !(ActorFlags & bKeepsRelativeOffsetOnRebase)) {
      // A rigidly attached actor takes new relative values only where it has authority; elsewhere
      // the ones it holds stay.
      if (!(ActorFlags2 & bRigidAttach) || LocalNetRole == ROLE_Authority) {
        // This is a plain difference along the world axes, not turned into the base's frame: a
        // base at (100,0,0) and an actor at (150,0,0) give (50,0,0) whatever way the base faces.
        RelativeLocation = Location - Base->Location;
        UpdateRelativeRotation();
      }
      // The product takes the actor's space to the world and then the world to the base's space,
      // so unlike RelativeLocation its translation follows the base's axes. With the base turned a
      // quarter in yaw, a world offset of (50,0,0) becomes (0,-50,0) here.
      if (ActorFlags2 & bRigidAttach) {
        // The actor's pose in the base's frame.
        *GetHardRelMatrix() = (FRotationMatrix(Rotation) * FTranslationMatrix(Location)) *
                              (FTranslationMatrix(-Base->Location) * FInverseRotationMatrix(Base->Rotation));
      }
    }
    // Linking comes after the relative values are set, so script in Attach already reads the new
    // offsets.
    if (Base && !IsLevelGeometry(Base)) {
      Base->AttachedActors.AddItem(this);
      Base->eventAttach(this);
    }
    if (bNotifyActor)
      eventBaseChange();
  }

  // This also runs when the base did not change. An actor with no base, or based on level
  // geometry, can't hang on a bone, so the name goes; a network client keeps it.
  if ((!Base || IsLevelGeometry(Base)) && !IsNetworkClient(this))
    AttachBoneName = NAME_None;
}

// The floor normal is stored before the base is handled, so it is updated even when the base is
// unchanged or refused, and script run by the base events sees the new value.
void APawn::SetBase(AActor* NewBase, FVector NewFloor, INT bNotifyActor) {
  GroundNormal = NewFloor;
  AActor::SetBase(NewBase, NewFloor, bNotifyActor);
}

// Derives RelativeRotation from the two world rotations. It does nothing without a base, on level
// geometry, or on a bone, where the value is relative to the bone.
void AActor::UpdateRelativeRotation() {
  if (!Base || IsLevelGeometry(Base) || AttachBoneName != NAME_None)
    return;
  // Multiplying the unit axes by the base's rotation yields the inverse turn, and the next line
  // applies that to the actor's axes. With the base at yaw 16384 and the actor at 24576 the result
  // is yaw 8192. The detour through axes is needed because subtracting rotators per component
  // fails once pitch and roll mix with yaw.
  const FRotator BaseRotation = (GMath.UnitCoords * Base->Rotation).OrthoRotation();
  RelativeRotation = ((GMath.UnitCoords / Rotation) / BaseRotation).OrthoRotation();
}

// Bones and sockets.

UBOOL AActor::AttachToBone(AActor* Attachment, FName BoneName) {
  // The skeletal mesh is this actor's, the one that carries the bone; the attachment needs no mesh
  // of its own.
  if (!Mesh || !Mesh->IsA(USkeletalMesh::StaticClass()))
    return 0;
  USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(this));
  // MatchRefBone gives a negative index for a bone that the mesh lacks, so an unknown name is
  // refused before the attachment is touched.
  if (!Instance || Instance->MatchRefBone(BoneName) < 0 || !Attachment || !Attachment->IsValid())
    return 0;
  // The bone name has to be set before SetBase: seeing it, SetBase leaves RelativeLocation and
  // RelativeRotation as the caller chose them instead of overwriting them with the current offset.
  Attachment->AttachBoneName = BoneName;
  Attachment->SetBase(this, FVector(0.f, 0.f, 1.f), 1);
  return 1;
}

// Unbases the attachment whatever its base is; whether it hangs on this actor is not checked. If
// this actor has no skeletal mesh, it returns 0 and the attachment stays as it is.
UBOOL AActor::DetachFromBone(AActor* Attachment) {
  if (!Attachment || !Mesh || !Mesh->IsA(USkeletalMesh::StaticClass()))
    return 0;
  Attachment->SetBase(nullptr, FVector(0.f, 0.f, 1.f), 1);
  // SetBase keeps the bone name on a network client, so it is cleared here for both cases.
  Attachment->AttachBoneName = NAME_None;
  return 1;
}

// Looks up the socket and the part by name and hands them to the overload below. The first match
// in each table counts, and if either name is unknown nothing changes and the result is 0.
UBOOL AActor::ExtendedAttachment(AActor* Attachment, FName SocketName, FName PartName) {
  UExtendedSkeletalMesh* ExtMesh = Cast<UExtendedSkeletalMesh>(Mesh);
  if (!ExtMesh || !Attachment)
    return 0;
  // These point into the mesh's arrays, so they hold only as long as the arrays are not changed or
  // moved.
  FExtSkelMeshAttachmentSocketDescription* Socket = nullptr;
  for (INT i = 0; i < ExtMesh->AttachmentSockets.Num() && !Socket; i++)
    if (ExtMesh->AttachmentSockets(i).SocketName == SocketName)
      Socket = &ExtMesh->AttachmentSockets(i);
  FExtSkelMeshAttachmentPartDescription* Part = nullptr;
  for (INT i = 0; i < ExtMesh->AttachmentParts.Num() && !Part; i++)
    if (ExtMesh->AttachmentParts(i).PartName == PartName)
      Part = &ExtMesh->AttachmentParts(i);
  if (!Socket || !Part)
    return 0;
  // Copies: detaching may not touch the mesh's tables, but the descriptions
  // are read after calls that run script.
  FExtSkelMeshAttachmentSocketDescription SocketCopy = *Socket;
  FExtSkelMeshAttachmentPartDescription PartCopy = *Part;
  return ExtendedAttachment(Attachment, &SocketCopy, &PartCopy);
}

// Attaches one part: frees the attachment from earlier places, gives it the part's mesh and the
// socket's pose, then records it in this actor's mesh instance. The freeing comes before the mesh,
// instance and part checks, so a 0 from one of those leaves the attachment already detached.
UBOOL AActor::ExtendedAttachment(AActor* Attachment, FExtSkelMeshAttachmentSocketDescription* Socket,
                                 FExtSkelMeshAttachmentPartDescription* Part) {
  if (!Attachment || !Socket || !Part)
    return 0;
  if (UEngine::IsGWF42() && appStrcmp(*Part->MeshName, ParaHeadMeshName) == 0 && SuppressesParaHead(this))
    return 0;
  // The entry lives in the mesh instance of the actor it was attached to, so that actor has to
  // remove it; this one can't reach that table.
  if (Attachment->Base && Attachment->Base != this)
    Attachment->Base->ExtendedDetachment(Attachment);
  // Each successful call removes one entry, so the loop goes on until none is left for this
  // attachment. The last call, which returns 0, still unhides and unbases it.
  while (ExtendedDetachment(Attachment)) {
  }

  UExtendedSkeletalMesh* ExtMesh = Cast<UExtendedSkeletalMesh>(Mesh);
  if (!ExtMesh)
    return 0;
  UExtendedSkeletalMeshInstance* Instance = Cast<UExtendedSkeletalMeshInstance>(Mesh->MeshGetInstance(this));
  if (!Instance)
    return 0;

  // A name that is not found gives -1, which is stored in the entry as it is and does not stop the
  // attachment.
  const INT BaseMaterialIndex = LastMaterialNamed(ExtMesh->Materials, Socket->BaseMaterialName);
  ULodMesh* PartMesh = FindPartMesh(Mesh, Part->MeshName);
  if (!PartMesh)
    return 0;
  const INT PartMaterialIndex = LastMaterialNamed(PartMesh->Materials, Part->PartMaterialName);

  // The socket's offset goes straight into the world fields too, without a move through the level,
  // so the cached matrices must be marked stale right after.
  Attachment->Location = Attachment->RelativeLocation = Socket->AttachOffset;
  Attachment->Rotation = Attachment->RelativeRotation = Socket->AttachRotation;
  Attachment->RuntimeFlags &= ~(bLocalToWorldValid | bWorldToLocalValid);
  // A scale of about zero in all components counts as not set and becomes 1; used as it is, it
  // would shrink the part to nothing.
  Attachment->DrawScale3D = Socket->AttachScale.IsNearlyZero() ? FVector(1.f, 1.f, 1.f) : Socket->AttachScale;
  Attachment->Mesh = PartMesh;
  // Drawn as part of this actor's mesh, not by itself.
  Attachment->ActorFlags |= bHidden;

  // On a bone, only the name is set here and the mesh places the attachment. Otherwise the
  // attachment ends with no base and no bone name, and the entry below is its tie to this actor.
  if (Socket->bAttachToBone && Socket->BoneName != NAME_None) {
    Attachment->AttachBoneName = Socket->BoneName;
    ExtMesh->SetAttachmentLocation(this, Attachment);
  } else {
    DetachFromBone(Attachment);
  }

  // Appends to the instance's list. The entry is zeroed before the fields are filled, so that a
  // field not assigned below starts at zero. The socket and part are stored by value, so the entry
  // outlives the caller's copies.
  FExtSkelMeshAttachmentInstance* Entry = new (Instance->Attachments) FExtSkelMeshAttachmentInstance();
  appMemzero(Entry, sizeof(*Entry));
  Entry->AttachedActor = Attachment;
  Entry->Socket = *Socket;
  Entry->Part = *Part;
  Entry->BaseMaterialIndex = BaseMaterialIndex;
  Entry->PartMaterialIndex = PartMaterialIndex;
  return 1;
}

// Unhides and unbases the attachment first, then removes one entry for it. A 0 therefore means
// that no entry was found, not that nothing changed.
UBOOL AActor::ExtendedDetachment(AActor* Attachment) {
  if (!Attachment)
    return 0;
  Attachment->ActorFlags &= ~bHidden;
  DetachFromBone(Attachment);
  if (!Mesh || !Mesh->IsA(UExtendedSkeletalMesh::StaticClass()))
    return 0;
  UExtendedSkeletalMeshInstance* Instance = Cast<UExtendedSkeletalMeshInstance>(Mesh->MeshGetInstance(this));
  if (!Instance)
    return 0;
  for (INT i = 0; i < Instance->Attachments.Num(); i++) {
    if (Instance->Attachments(i).AttachedActor == Attachment) {
      // Removing shifts the later entries down, which does no harm because the loop is left at
      // once. Further entries for the same actor need further calls.
      Instance->Attachments.Remove(i);
      return 1;
    }
  }
  return 0;
}

// Walks the parts of the first group with the given name and attaches each through its socket. It
// returns 0 only if there is no extended mesh or no such group; the results of the single
// attachments are not passed on.
UBOOL AActor::ExtendedAttachmentNamedGroup(AActor* Attachment, const FString& GroupName) {
  UExtendedSkeletalMesh* ExtMesh = Cast<UExtendedSkeletalMesh>(Mesh);
  if (!ExtMesh)
    return 0;
  INT iGroup = INDEX_NONE;
  for (INT i = 0; i < ExtMesh->AttachmentGroups.Num() && iGroup == INDEX_NONE; i++)
    if (ExtMesh->AttachmentGroups(i).GroupName == GroupName)
      iGroup = i;
  if (iGroup == INDEX_NONE)
    return 0;
  // Socket i takes the group's i-th part. The counts are read anew: script
  // may change the mesh.
  for (INT i = 0; i < ExtMesh->AttachmentGroups(iGroup).PartNames.Num() && i < ExtMesh->AttachmentSockets.Num();
       i++) {
    // Parts beyond the last socket are left out: three parts and two sockets give two attachments.
    // The group stores names as strings, hence the conversion.
    const FName PartName(*ExtMesh->AttachmentGroups(iGroup).PartNames(i));
    const FName SocketName = ExtMesh->AttachmentSockets(i).SocketName;
    ExtendedAttachment(Attachment, SocketName, PartName);
    // Script run by the attachment may have swapped the mesh or shortened its groups. This test
    // must come before the loop condition, which indexes AttachmentGroups with iGroup again.
    if (Mesh != ExtMesh || iGroup >= ExtMesh->AttachmentGroups.Num())
      break;
  }
  return 1;
}

// Gives the mesh that the named part stands for, loading it if need be. It reads the mesh's
// description table, not the current attachments, so a part need not be attached to be found.
ULodMesh* AActor::GetExtendedAttachment(FName SocketName, FName PartName) {
  UExtendedSkeletalMesh* ExtMesh = Cast<UExtendedSkeletalMesh>(Mesh);
  if (!ExtMesh)
    return nullptr;
  for (INT i = 0; i < ExtMesh->AttachmentParts.Num(); i++)
    if (ExtMesh->AttachmentParts(i).PartName == PartName)
      return FindPartMesh(Mesh, ExtMesh->AttachmentParts(i).MeshName);
  return nullptr;
}

// Natives.

struct AActor_execSetOwner_Parms {
  // Mirrors the script parameters in their declared order; the declaration below and the reads in
  // the exec function have to follow the same order.
  AActor* NewOwner;
};
// The index 272 is repeated at the end of this declaration and in IMPLEMENT_FUNCTION; the three
// must agree. Natives given -1 have no fixed index.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetOwner, 272, 0)
  SCRIPT_PARM(NewOwner, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetOwner, 272)

struct AActor_execSetBase_Parms {
  AActor* NewBase;
  // Optional in script; execSetBase supplies straight up, (0,0,1), when it is left out.
  FVector NewFloor;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetBase, 298, 0)
  SCRIPT_PARM(NewBase, 0)
  SCRIPT_PARM(NewFloor, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetBase, 298)

struct AActor_execSetRelativeLocation_Parms {
  FVector NewLocation;
  // Script booleans are 32 bits wide here, so the exec function writes its result through a DWORD
  // pointer.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetRelativeLocation, -1, 0)
  SCRIPT_PARM(NewLocation, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetRelativeLocation, -1)

struct AActor_execSetRelativeRotation_Parms {
  FRotator NewRotation;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetRelativeRotation, -1, 0)
  SCRIPT_PARM(NewRotation, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetRelativeRotation, -1)

struct AActor_execAttachToBone_Parms {
  AActor* Attachment;
  FName BoneName;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AttachToBone, -1, 0)
  SCRIPT_PARM(Attachment, 0)
  SCRIPT_PARM(BoneName, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, AttachToBone, -1)

struct AActor_execDetachFromBone_Parms {
  AActor* Attachment;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, DetachFromBone, -1, 0)
  SCRIPT_PARM(Attachment, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, DetachFromBone, -1)

struct AActor_execExtendedAttachment_Parms {
  // No return value is declared, so script can't tell from the call whether the part was attached.
  AActor* Attachment;
  FName SocketName;
  FName PartName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, ExtendedAttachment, -1, 0)
  SCRIPT_PARM(Attachment, 0)
  SCRIPT_PARM(SocketName, 0)
  SCRIPT_PARM(PartName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, ExtendedAttachment, -1)

struct AActor_execExtendedDetachment_Parms {
  AActor* Attachment;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, ExtendedDetachment, -1, 0)
  SCRIPT_PARM(Attachment, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, ExtendedDetachment, -1)

struct AActor_execExtendedAttachmentNamedGroup_Parms {
  AActor* Attachment;
  FString GroupName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, ExtendedAttachmentNamedGroup, -1, 0)
  SCRIPT_PARM(Attachment, 0)
  SCRIPT_PARM(GroupName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, ExtendedAttachmentNamedGroup, -1)

struct AActor_execGetExtendedAttachment_Parms {
  FName SocketName;
  FName PartName;
  // Declared as the base class UMesh, so the exec function converts its ULodMesh pointer before
  // storing it.
  UMesh* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetExtendedAttachment, -1, 0)
  SCRIPT_PARM(SocketName, 0)
  SCRIPT_PARM(PartName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetExtendedAttachment, -1)

void AActor::execSetOwner(FFrame& Stack, RESULT_DECL) {
  // The reads advance through the script's code, so they must match the declared parameters in
  // number, type and order, and P_FINISH must close the list before any work is done.
  P_GET_OBJECT(AActor, NewOwner);
  P_FINISH;
  SetOwner(NewOwner);
}
IMPLEMENT_FUNCTION(AActor, 272, execSetOwner)

void AActor::execSetBase(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, NewBase);
  P_GET_STRUCT_OPTX(FVector, NewFloor, FVector(0.f, 0.f, 1.f));
  P_FINISH;
  SetBase(NewBase, NewFloor, 1);
}
IMPLEMENT_FUNCTION(AActor, 298, execSetBase)

void AActor::execSetRelativeLocation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, NewLocation);
  P_FINISH;
  UBOOL bResult = 0;
  // On a bone the value is only stored, with no move and no collision test, and the call succeeds.
  if (AttachBoneName != NAME_None) {
    RelativeLocation = NewLocation;
    bResult = 1;
  } else if (Base && XLevel) {
    // The offset is meant along the base's own axes. With the base at (100,0,0) turned a quarter
    // in yaw, an offset of (50,0,0) leads to the target (100,50,0).
    const FCoords Axes = GMath.UnitCoords / Base->Rotation;
    const FVector Target =
        Base->Location + Axes.XAxis * NewLocation.X + Axes.YAxis * NewLocation.Y + Axes.ZAxis * NewLocation.Z;
    bResult = XLevel->FarMoveActor(this, Target, 0, 0, 1);
    // Base is tested again because the move may have run script that unbased the actor. The offset
    // is taken from where the actor really ended, along world axes as in SetBase: (0,50,0) in the
    // example above.
    if (Base)
      RelativeLocation = Location - Base->Location;
  }
  *(DWORD*)Result = bResult;
}
IMPLEMENT_FUNCTION(AActor, -1, execSetRelativeLocation)

void AActor::execSetRelativeRotation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FRotator, NewRotation);
  P_FINISH;
  if (AttachBoneName != NAME_None) {
    RelativeRotation = NewRotation;
    *(DWORD*)Result = 1;
    return;
  }
  // Without a base the given rotation is taken as a world rotation.
  FRotator WorldRotation = NewRotation;
  if (Base) {
    const UBOOL bBlocks = (ActorFlags2 & (bBlocksActors | bBlocksPlayers)) != 0;
    // A rigid attachment that blocks nothing goes through its stored matrix; the rest compose the
    // rotation directly and leave that matrix alone.
    if (!(ActorFlags2 & bRigidAttach) || bBlocks) {
      // Turns the relative rotation into a world one, the reverse of UpdateRelativeRotation:
      // relative yaw 8192 on a base at yaw 16384 gives 24576.
      WorldRotation = ((GMath.UnitCoords / NewRotation) * (GMath.UnitCoords / Base->Rotation).Transpose())
                          .OrthoRotation();
    } else {
      // Rel is a reference, so the stored pose is changed in place. Its translation, held in row
      // 3, is read out first because the new product replaces the whole matrix.
      FMatrix& Rel = *GetHardRelMatrix();
      const FVector Translation(Rel.M[3][0], Rel.M[3][1], Rel.M[3][2]);
      Rel = FRotationMatrix(NewRotation) * FTranslationMatrix(Translation);
      const FMatrix World = Rel * FRotationMatrix(Base->Rotation) * FTranslationMatrix(Base->Location);
      WorldRotation = (GMath.UnitCoords * World.Coords()).OrthoRotation();
    }
  }
  // The turn goes through MoveActor with a zero distance, so the level handles it like any other
  // move; Hit only receives the outcome. Without a level the result is 0.
  FCheckResult Hit(1.f);
  *(DWORD*)Result = XLevel ? XLevel->MoveActor(this, FVector(0.f, 0.f, 0.f), WorldRotation, Hit) : 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execSetRelativeRotation)

void AActor::execAttachToBone(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Attachment);
  P_GET_NAME(BoneName);
  P_FINISH;
  *(DWORD*)Result = AttachToBone(Attachment, BoneName);
}
IMPLEMENT_FUNCTION(AActor, -1, execAttachToBone)

void AActor::execDetachFromBone(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Attachment);
  P_FINISH;
  *(DWORD*)Result = DetachFromBone(Attachment);
}
IMPLEMENT_FUNCTION(AActor, -1, execDetachFromBone)

void AActor::execExtendedAttachment(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Attachment);
  P_GET_NAME(SocketName);
  P_GET_NAME(PartName);
  P_FINISH;
  ExtendedAttachment(Attachment, SocketName, PartName);
}
IMPLEMENT_FUNCTION(AActor, -1, execExtendedAttachment)

void AActor::execExtendedDetachment(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Attachment);
  P_FINISH;
  ExtendedDetachment(Attachment);
}
IMPLEMENT_FUNCTION(AActor, -1, execExtendedDetachment)

void AActor::execExtendedAttachmentNamedGroup(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Attachment);
  P_GET_STR(GroupName);
  P_FINISH;
  ExtendedAttachmentNamedGroup(Attachment, GroupName);
}
IMPLEMENT_FUNCTION(AActor, -1, execExtendedAttachmentNamedGroup)

void AActor::execGetExtendedAttachment(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(SocketName);
  P_GET_NAME(PartName);
  P_FINISH;
  *(UMesh**)Result = GetExtendedAttachment(SocketName, PartName);
}
IMPLEMENT_FUNCTION(AActor, -1, execGetExtendedAttachment)
