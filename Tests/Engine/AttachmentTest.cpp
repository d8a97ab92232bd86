// Bases and attachments: the base link with its events and guards, bones of
// a skeletal mesh, and parts at sockets of an extended skeletal mesh.
#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

using Log = std::vector<std::string>;

class AttachmentTest : public FEngineLevelTest {
public:
  AActor* Actor(const TCHAR* Name, const FVector& Location = FVector(0, 0, 0), UClass* Class = nullptr) {
    AActor* A = (AActor*)Make(Class ? Class : ATestEventActor::StaticClass(), Name);
    A->XLevel = Level;
    A->LevelInfo = Info;
    A->Location = Location;
    A->ActorFlags2 |= AActor::bMoveAllowed;
    Level->Actors.AddItem(A);
    return A;
  }

  // An extended skeletal mesh with the bones "Root", "Head" (10 up) and
  // "Hand" (20 up), sockets "Hat" (at the head bone) and "Belt" (no bone,
  // zero scale), parts "Helmet" and "Pouch", and a group.
  UExtendedSkeletalMesh* MakeBody() {
    UExtendedSkeletalMesh* Body =
        (UExtendedSkeletalMesh*)MakeTestChainMesh(3, "Body", UExtendedSkeletalMesh::StaticClass());
    const TCHAR* Bones[3] = {"Root", "Head", "Hand"};
    for (INT b = 0; b < 3; b++)
      Body->RefSkeleton(b).Name = FName(Bones[b]);
    FExtSkelMeshAttachmentSocketDescription Hat{};
    Hat.SocketName = FName("Hat");
    Hat.bAttachToBone = 1;
    Hat.BoneName = FName("Head");
    Hat.AttachScale = FVector(2, 2, 2);
    Hat.AttachOffset = FVector(0, 0, 5);
    Hat.AttachRotation = FRotator(0, 100, 0);
    Body->AttachmentSockets.AddItem(Hat);
    FExtSkelMeshAttachmentSocketDescription Belt{};
    Belt.SocketName = FName("Belt");
    Belt.AttachScale = FVector(0, 0, 0);
    Body->AttachmentSockets.AddItem(Belt);
    for (const TCHAR* Name : {"Helmet", "Pouch"}) {
      FExtSkelMeshAttachmentPartDescription Part{};
      Part.PartName = FName(Name);
      Part.MeshName = FName(*FString::Printf("%sMesh", Name));
      Body->AttachmentParts.AddItem(Part);
      Make(ULodMesh::StaticClass(), *FString::Printf("%sMesh", Name));
    }
    FExtSkelMeshAttachmentGroups Group;
    Group.GroupName = FString("Kit");
    Group.PartNames.AddItem(FString("Helmet"));
    Group.PartNames.AddItem(FString("Pouch"));
    Body->AttachmentGroups.AddItem(Group);
    return Body;
  }
  // Wearer's skeletal mesh posed at unit scale, so that its bones take
  // attachments.
  static void Posed(AActor* Wearer) {
    Wearer->DrawScale = 1.f;
    Wearer->DrawScale3D = FVector(1, 1, 1);
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Wearer->Mesh->MeshGetInstance(Wearer));
    ASSERT_NE(Instance, nullptr);
    INT LODRequest = 0;
    Instance->GetFrame(Wearer, nullptr, nullptr, 0, LODRequest, 0);
  }
  // The extended instance of the mesh Wearer wears, or null.
  static UExtendedSkeletalMeshInstance* Worn(AActor* Wearer) {
    return Cast<UExtendedSkeletalMeshInstance>(Wearer->MeshInstance);
  }
};

TEST_F(AttachmentTest, ABaseNeverLeadsBackToTheActor) {
  AActor* A = Actor("A");
  AActor* B = Actor("B");
  B->SetBase(A);
  ASSERT_EQ(B->Base, A);
  GCollisionLog.clear();
  A->SetBase(A);
  A->SetBase(B);
  EXPECT_EQ(A->Base, nullptr);
  EXPECT_TRUE(GCollisionLog.empty());
  EXPECT_TRUE(A->IsBasedOn(A));
  EXPECT_TRUE(B->IsBasedOn(A));
  EXPECT_FALSE(A->IsBasedOn(B));
}

// An owner chain never leads back to the actor either: the owner walks
// (IsOwnedBy, GetTopOwner, the child iterator, the tick order) would loop.
TEST_F(AttachmentTest, AnOwnerNeverLeadsBackToTheActor) {
  AActor* A = Actor("A");
  AActor* B = Actor("B");
  AActor* C = Actor("C");
  B->SetOwner(A);
  C->SetOwner(B);
  GCollisionLog.clear();
  A->SetOwner(A);
  A->SetOwner(C);
  EXPECT_EQ(A->Owner, nullptr);
  EXPECT_TRUE(GCollisionLog.empty());  // refused before any event
  EXPECT_NE(Warn.All().find("Owner"), std::string::npos) << Warn.All();
  EXPECT_TRUE(C->IsOwnedBy(A));
  EXPECT_FALSE(A->IsOwnedBy(C));
  EXPECT_EQ(C->GetTopOwner(), A);
  // A sane change still raises both events.
  C->SetOwner(A);
  EXPECT_EQ(GCollisionLog, (Log{"B.LostChild(C)", "A.GainedChild(C)"}));
}

// Owner and base chains that a damaged map or save (or a script writing the
// fields) closes into a loop are walked to where the loop closes.
TEST_F(AttachmentTest, WalksOfALoopedOwnerOrBaseChainEnd) {
  AActor* A = Actor("A");
  AActor* B = Actor("B");
  AActor* C = Actor("C");
  AActor* Other = Actor("Other");
  // A -> B -> C -> B: a loop that does not return to the first link.
  A->Owner = B, B->Owner = C, C->Owner = B;
  A->Base = B, B->Base = C, C->Base = B;
  EXPECT_TRUE(A->IsOwnedBy(C));
  EXPECT_FALSE(A->IsOwnedBy(Other));
  EXPECT_NE(A->GetTopOwner(), nullptr);
  EXPECT_EQ(A->GetTopPlayerController(), nullptr);
  EXPECT_TRUE(A->IsBasedOn(C));
  EXPECT_FALSE(A->IsBasedOn(Other));
  EXPECT_FALSE(A->IsJoinedTo(Other));
  A->ActorFlags2 |= AActor::bUseBaseAmbientLight;
  B->ActorFlags2 |= AActor::bUseBaseAmbientLight;
  C->ActorFlags2 |= AActor::bUseBaseAmbientLight;
  EXPECT_NE(A->GetAmbientLightingActor(), nullptr);
  // Basing Other on the loop still terminates, and Other is attached.
  Other->SetBase(A);
  EXPECT_EQ(Other->Base, A);
  // Self-loops too.
  Other->Owner = Other;
  EXPECT_FALSE(Other->IsOwnedBy(A));
  EXPECT_EQ(Other->GetTopOwner(), Other);
}

// The old base's Detach may base the new base on the actor (script runs
// there): the actor is then left without a base instead of closing a loop.
TEST_F(AttachmentTest, ADetachThatWouldCloseALoopLeavesTheActorUnbased) {
  AActor* Old = Actor("Old");
  AActor* New = Actor("New");
  AActor* A = Actor("A");
  A->SetBase(Old);
  GEventLogHook = [&](UObject*, const std::string& Line) {
    if (Line == "Old.Detach(A)")
      New->SetBase(A);
  };
  A->SetBase(New);
  GEventLogHook = nullptr;
  EXPECT_EQ(New->Base, A);
  EXPECT_EQ(A->Base, nullptr);
  EXPECT_FALSE(A->IsBasedOn(New));
  EXPECT_EQ(Old->AttachedActors.Num(), 0);
}

TEST_F(AttachmentTest, RebasingOnTheSameBaseIsQuietUnlessRigid) {
  AActor* Base = Actor("Base", FVector(10, 0, 0));
  AActor* A = Actor("A", FVector(10, 0, 30));
  A->SetBase(Base);
  EXPECT_EQ(A->RelativeLocation, FVector(0, 0, 30));
  EXPECT_EQ(Base->AttachedActors.Num(), 1);
  GCollisionLog.clear();
  A->SetBase(Base);
  EXPECT_TRUE(GCollisionLog.empty());
  A->ActorFlags2 |= AActor::bRigidAttach;
  A->SetBase(Base);
  EXPECT_EQ(GCollisionLog, (Log{"Base.Detach(A)", "Base.Attach(A)", "A.BaseChange"}));
  EXPECT_EQ(Base->AttachedActors.Num(), 1);
  ASSERT_NE(A->HardRelMatrix, nullptr);
  // The pose in the base's frame: 30 units up.
  EXPECT_NEAR(A->HardRelMatrix->M[3][0], 0.f, 1e-4f);
  EXPECT_NEAR(A->HardRelMatrix->M[3][2], 30.f, 1e-4f);
}

TEST_F(AttachmentTest, LevelGeometryKeepsNoListAndClearsTheBone) {
  AActor* Ground = Actor("Ground");
  Ground->ActorFlags |= AActor::bLevelGeometry;
  AActor* A = Actor("A");
  A->AttachBoneName = FName("Head");
  GCollisionLog.clear();
  A->SetBase(Ground);
  EXPECT_EQ(A->Base, Ground);
  EXPECT_EQ(Ground->AttachedActors.Num(), 0);
  EXPECT_EQ(A->AttachBoneName, NAME_None);
  EXPECT_EQ(GCollisionLog, (Log{"A.BaseChange"}));
  // A network client keeps the bone.
  A->SetBase(nullptr);
  A->AttachBoneName = FName("Head");
  Info->NetworkMode = 3;
  A->SetBase(Ground);
  EXPECT_EQ(A->AttachBoneName, FName("Head"));
}

TEST_F(AttachmentTest, APawnKeepsTheFloorNormalOfItsBase) {
  APawn* P = (APawn*)Actor("P", FVector(0, 0, 0), ATestEventPawn::StaticClass());
  AActor* Base = Actor("Base");
  P->SetBase(Base, FVector(0, 1, 0));
  EXPECT_EQ(P->GroundNormal, FVector(0, 1, 0));
  EXPECT_EQ(P->Base, Base);
}

TEST_F(AttachmentTest, TheRelativeRotationIsTheRotationInTheBasesFrame) {
  AActor* Base = Actor("Base");
  AActor* A = Actor("A");
  Base->Rotation = FRotator(0, 16384, 0);
  A->Rotation = FRotator(0, 16384 + 4096, 0);
  A->SetBase(Base);
  EXPECT_NEAR(A->RelativeRotation.Yaw, 4096, 4);
  EXPECT_NEAR(A->RelativeRotation.Pitch, 0, 4);
  EXPECT_NEAR(A->RelativeRotation.Roll, 0, 4);
}

TEST_F(AttachmentTest, BonesOfASkeletalMeshTakeAttachments) {
  AActor* Soldier = Actor("Soldier");
  AActor* Gun = Actor("Gun");
  EXPECT_FALSE(Soldier->AttachToBone(Gun, FName("Hand")));  // no skeletal mesh
  Soldier->Mesh = MakeBody();
  EXPECT_FALSE(Soldier->AttachToBone(Gun, FName("Tail")));
  EXPECT_EQ(Gun->Base, nullptr);
  EXPECT_FALSE(Soldier->AttachToBone(nullptr, FName("Hand")));
  EXPECT_TRUE(Soldier->AttachToBone(Gun, FName("Hand")));
  EXPECT_EQ(Gun->Base, Soldier);
  EXPECT_EQ(Gun->AttachBoneName, FName("Hand"));
  EXPECT_TRUE(Soldier->DetachFromBone(Gun));
  EXPECT_EQ(Gun->Base, nullptr);
  EXPECT_EQ(Gun->AttachBoneName, NAME_None);
  EXPECT_FALSE(Soldier->DetachFromBone(nullptr));
}

TEST_F(AttachmentTest, APartGoesToItsSocketOnceAndComesOffAgain) {
  AActor* Soldier = Actor("Soldier");
  UExtendedSkeletalMesh* Body = MakeBody();
  Soldier->Mesh = Body;
  Posed(Soldier);
  AActor* Helmet = Actor("Helmet");
  GCollisionLog.clear();
  EXPECT_TRUE(Soldier->ExtendedAttachment(Helmet, FName("Hat"), FName("Helmet")));
  EXPECT_TRUE(Soldier->ExtendedAttachment(Helmet, FName("Hat"), FName("Helmet")));
  ASSERT_NE(Worn(Soldier), nullptr);
  ASSERT_EQ(Worn(Soldier)->Attachments.Num(), 1);
  EXPECT_EQ(Worn(Soldier)->Attachments(0).AttachedActor, Helmet);
  EXPECT_EQ(Worn(Soldier)->Attachments(0).Part.PartName, FName("Helmet"));
  EXPECT_EQ(Worn(Soldier)->Attachments(0).BaseMaterialIndex, -1);
  EXPECT_STREQ(Helmet->Mesh->GetName(), "HelmetMesh");
  EXPECT_TRUE(Helmet->ActorFlags & AActor::bHidden);
  EXPECT_EQ(Helmet->DrawScale3D, FVector(2, 2, 2));
  EXPECT_EQ(Helmet->RelativeLocation, FVector(0, 0, 5));
  EXPECT_EQ(Helmet->Rotation, FRotator(0, 100, 0));
  EXPECT_EQ(Helmet->AttachBoneName, FName("Head"));
  // It stands on the head bone (10 up), raised by its offset.
  EXPECT_NEAR(Helmet->Location.X, 0.f, 1e-4f);
  EXPECT_NEAR(Helmet->Location.Y, 0.f, 1e-4f);
  EXPECT_NEAR(Helmet->Location.Z, 15.f, 1e-4f);

  // A socket of zero scale gives the part its own size.
  AActor* Pouch = Actor("Pouch");
  EXPECT_TRUE(Soldier->ExtendedAttachment(Pouch, FName("Belt"), FName("Pouch")));
  EXPECT_EQ(Pouch->DrawScale3D, FVector(1, 1, 1));
  EXPECT_EQ(Worn(Soldier)->Attachments.Num(), 2);

  // Unknown names and missing part meshes are refused.
  EXPECT_FALSE(Soldier->ExtendedAttachment(Pouch, FName("Nowhere"), FName("Pouch")));
  EXPECT_EQ(Soldier->GetExtendedAttachment(FName("Any"), FName("Helmet")),
            FindObject<ULodMesh>(ANY_PACKAGE, "HelmetMesh"));
  EXPECT_EQ(Soldier->GetExtendedAttachment(FName("Any"), FName("Boot")), nullptr);

  EXPECT_TRUE(Soldier->ExtendedDetachment(Helmet));
  EXPECT_FALSE(Helmet->ActorFlags & AActor::bHidden);
  EXPECT_FALSE(Soldier->ExtendedDetachment(Helmet));
  EXPECT_EQ(Worn(Soldier)->Attachments.Num(), 1);
}

TEST_F(AttachmentTest, ANamedGroupAttachesItsPartsToTheirSockets) {
  AActor* Soldier = Actor("Soldier");
  UExtendedSkeletalMesh* Body = MakeBody();
  Soldier->Mesh = Body;
  // Socket i takes the group's i-th part: "Hat" the helmet, "Belt" the
  // pouch. The group's name matches in any letter case; one actor holds one
  // record, so it ends on the last pair.
  AActor* Kit = Actor("Kit");
  EXPECT_FALSE(Soldier->ExtendedAttachmentNamedGroup(Kit, FString("Nothing")));
  EXPECT_TRUE(Soldier->ExtendedAttachmentNamedGroup(Kit, FString("KIT")));
  ASSERT_NE(Worn(Soldier), nullptr);
  ASSERT_EQ(Worn(Soldier)->Attachments.Num(), 1);
  EXPECT_EQ(Worn(Soldier)->Attachments(0).Socket.SocketName, FName("Belt"));
  EXPECT_EQ(Worn(Soldier)->Attachments(0).Part.PartName, FName("Pouch"));
  EXPECT_STREQ(Kit->Mesh->GetName(), "PouchMesh");
  // A group longer than the socket list stops at its last socket.
  Body->AttachmentGroups(0).PartNames.AddItem(FString("Helmet"));
  Body->AttachmentSockets(1).SocketName = FName("Hat2");
  EXPECT_TRUE(Soldier->ExtendedAttachmentNamedGroup(Kit, FString("Kit")));
  ASSERT_EQ(Worn(Soldier)->Attachments.Num(), 1);
  EXPECT_EQ(Worn(Soldier)->Attachments(0).Socket.SocketName, FName("Hat2"));
}

// The first game refuses one paratrooper head on infantry that suppress it.
TEST_F(AttachmentTest, TheFirstGamesInfantryMayRefuseTheParaHead) {
  ASSERT_NE(ComposeScriptPackage("EngineTestInfantry", "package EngineTestInfantry\n"
                                                       "class Infantry extends Engine.Actor\n"
                                                       "  var bool bSuppressParaHead\n"),
            nullptr);
  UClass* Infantry = LoadClass<AActor>(nullptr, "EngineTestInfantry.Infantry");
  ASSERT_NE(Infantry, nullptr) << Warn.All();
  AActor* Soldier = Actor("Soldier", FVector(0, 0, 0), Infantry);
  UExtendedSkeletalMesh* Body = MakeBody();
  Body->AttachmentParts(0).MeshName = FName("Para_Head_A");
  Make(ULodMesh::StaticClass(), "Para_Head_A");
  Soldier->Mesh = Body;
  UBoolProperty* Flag = FindField<UBoolProperty>(Infantry, "bSuppressParaHead");
  ASSERT_NE(Flag, nullptr);
  *(DWORD*)((BYTE*)Soldier + Flag->Offset) |= Flag->BitMask;

  AActor* Head = Actor("Head");
  const INT SavedGame = GIsGWF42;
  GIsGWF42 = 1;
  EXPECT_FALSE(Soldier->ExtendedAttachment(Head, FName("Hat"), FName("Helmet")));
  // Any other part is taken.
  EXPECT_TRUE(Soldier->ExtendedAttachment(Head, FName("Belt"), FName("Pouch")));
  // In the second game the head is taken too.
  GIsGWF42 = 0;
  EXPECT_TRUE(Soldier->ExtendedAttachment(Head, FName("Hat"), FName("Helmet")));
  // And in the first game by infantry that does not suppress it.
  GIsGWF42 = 1;
  *(DWORD*)((BYTE*)Soldier + Flag->Offset) &= ~Flag->BitMask;
  EXPECT_TRUE(Soldier->ExtendedAttachment(Head, FName("Hat"), FName("Helmet")));
  GIsGWF42 = SavedGame;
}

}  // namespace
