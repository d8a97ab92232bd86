// Collision pairs and the contact update: which pairs of collision models
// may touch, decided before each world step from the level's collision
// octree, and the kit's model pairs kept in step with that decision (a pair
// that starts is greeted, one no longer found is ended).
#include "Core/Foundation/MemStack.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGeometry.h"
#include "Engine/Physics/KineticGlue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

KineticModelUserData* UserDataOf(FMcdModel* Model) {
  return Model ? (KineticModelUserData*)McdModelGetUserData(Model) : nullptr;
}

// The level a model belongs to: its actor's, or for the world model the
// level its triangle list names.
ULevel* LevelOfModel(FMcdModel* Model) {
  if (KineticModelUserData* Data = UserDataOf(Model))
    if (Data->OwnerActor)
      return Data->OwnerActor->XLevel;
  FMcdGeometry* Geometry = Model ? McdModelGetGeometry(Model) : nullptr;
  if (Geometry && McdGeometryGetType(Geometry) == MCD_TriangleList)
    return (ULevel*)McdGeometryGetUserData(Geometry);
  return nullptr;
}

bool HasShape(FMcdModel* Model) {
  FMcdGeometry* Geometry = Model ? McdModelGetGeometry(Model) : nullptr;
  return Geometry && McdGeometryGetType(Geometry) != MCD_Null;
}


void AddCandidate(FMcdModel* M1, FMcdModel* M2, TArray<FMcdModel*>& List1, TArray<FMcdModel*>& List2) {
  List1.AddItem(M1);
  List2.AddItem(M2);
}

// Every bone model from the first to the last physics bone (with
// bShapeOnly, only those with a shape).
template <class FVisit>
void ForEachBone(FKineticRagdollBones* Ragdoll, FVisit Visit, bool bShapeOnly = true) {
  for (INT i = Max(Ragdoll->FirstBone, 0); i <= Ragdoll->LastBone && i < Ragdoll->BoneModels.Num(); i++)
    if (bShapeOnly ? HasShape(Ragdoll->BoneModels(i)) : Ragdoll->BoneModels(i) != nullptr)
      Visit(Ragdoll->BoneModels(i));
}

// The side's model, or each of its ragdoll's bone models.
template <class FVisit>
void ForEachSideModel(FMcdModel* Model, FKineticRagdollBones* Ragdoll, FVisit Visit) {
  if (Model)
    Visit(Model);
  else
    ForEachBone(Ragdoll, Visit, false);
}

// The goodbye lists keep their store from update to update: they are filled
// and emptied for every model each update.
void SetupModelGoodbyeList(FMcdModel* Model, FKineticRagdollBones* Ragdoll) {
  ForEachSideModel(Model, Ragdoll, [](FMcdModel* M) {
    KineticModelUserData* Data = UserDataOf(M);
    if (!Data)
      return;
    // The paired models copied as one block: the store has room for them.
    const INT Count = Data->PairedModels.Num();
    Data->GoodbyeModels.SetEmptyKeepSlack();
    Data->GoodbyeModels.Resize(Count);
    if (Count)
      std::copy(Data->PairedModels.GetData(), Data->PairedModels.GetData() + Count,
                &Data->GoodbyeModels(Data->GoodbyeModels.Add(Count)));
  });
}

// The keys of the pairs one update has handled: open addressing over a
// power-of-two table kept from update to update, whose slots count as empty
// unless stamped with the update's number. Pair keys of neighbouring models
// differ in few bits: a multiplicative hash spreads them.
class FHandledPairs {
public:
  void Begin() {
    Count = 0;
    if (++Stamp == 0) {  // the stamps wrapped: forget every slot
      std::fill(Stamps.begin(), Stamps.end(), 0u);
      Stamp = 1;
    }
  }
  bool Contains(QWORD Key) const {
    if (Keys.empty())
      return false;
    for (size_t i = Slot(Key);; i = (i + 1) & Mask())
      if (Stamps[i] != Stamp)
        return false;
      else if (Keys[i] == Key)
        return true;
  }
  // Adds a key not yet there.
  void Add(QWORD Key) {
    if (2 * (Count + 1) > Keys.size())
      Grow();
    size_t i = Slot(Key);
    while (Stamps[i] == Stamp)
      i = (i + 1) & Mask();
    Keys[i] = Key;
    Stamps[i] = Stamp;
    Count++;
  }

private:
  size_t Mask() const { return Keys.size() - 1; }
  size_t Slot(QWORD Key) const { return size_t((Key * 0x9E3779B97F4A7C15ull) >> Shift); }
  void Grow() {
    std::vector<QWORD> Old;
    for (size_t i = 0; i < Keys.size(); i++)
      if (Stamps[i] == Stamp)
        Old.push_back(Keys[i]);
    const size_t Size = Keys.empty() ? 256 : 2 * Keys.size();
    Keys.assign(Size, 0);
    Stamps.assign(Size, 0u);
    Shift = 64;
    for (size_t s = Size; s > 1; s >>= 1)
      Shift--;
    Count = 0;
    for (QWORD Key : Old)
      Add(Key);
  }

  std::vector<QWORD> Keys;
  std::vector<DWORD> Stamps;
  DWORD Stamp = 0;
  size_t Count = 0;
  INT Shift = 64;
};

// Ends the pairs of the side's models not confirmed in its turn. A pair an
// earlier turn of this update confirmed stays: it is in the pair container
// for this update's contacts. The two turns need not find each other (a
// ragdoll's query finds the rigid bodies that block it, a rigid body's does
// not find the ragdoll), and ending it here would leave the container with
// a destroyed pair.
void ProcessModelGoodbyeList(FMcdModel* Model, FKineticRagdollBones* Ragdoll, ULevel* Level,
                             const FHandledPairs& Handled) {
  ForEachSideModel(Model, Ragdoll, [Level, &Handled](FMcdModel* M) {
    KineticModelUserData* Data = UserDataOf(M);
    if (!Data || !Data->GoodbyeModels.Num())
      return;
    TArray<FMcdModel*> Leaving = Data->GoodbyeModels;
    Data->GoodbyeModels.SetEmptyKeepSlack();
    for (INT i = 0; i < Leaving.Num(); i++)
      if (!Handled.Contains(KModelsToKey(M, Leaving(i))))
        KGoodbyePair(M, Leaving(i), Level);
  });
}

void UpdateModelPairs(TArray<FMcdModel*>& List1, TArray<FMcdModel*>& List2, FHandledPairs& Handled,
                      FMcdModelPairContainer* Container, ULevel* Level) {
  for (INT i = 0; i < List1.Num(); i++) {
    FMcdModel* M1 = List1(i);
    FMcdModel* M2 = List2(i);
    // Confirmed: neither side says goodbye to the other this turn.
    if (KineticModelUserData* Data = UserDataOf(M1))
      Data->GoodbyeModels.RemoveItem(M2, 0);
    if (KineticModelUserData* Data = UserDataOf(M2))
      Data->GoodbyeModels.RemoveItem(M1, 0);
    const QWORD Key = KModelsToKey(M1, M2);
    if (Handled.Contains(Key))
      continue;
    FMcdModelPair* Pair = nullptr;
    if (void** Found = Level->ModelPairMap.Find(Key)) {
      Pair = (FMcdModelPair*)*Found;
    } else {
      Pair = McdModelPairCreate(M1, M2);
      KHelloModelPair(Pair, Level);
    }
    McdModelPairContainerInsertStayingPair(Container, Pair);
    Handled.Add(Key);  // not there: looked for above
  }
}

}  // namespace

// Host: the key packs two 32-bit handles. Addresses are 8 bytes here, so the
// handles are the models' ids (unique while the models live), not their
// addresses.
QWORD KModelsToKey(FMcdModel* M1, FMcdModel* M2) {
  const QWORD A = M1 ? McdModelGetId(M1) : 0;
  const QWORD B = M2 ? McdModelGetId(M2) : 0;
  return A > B ? (A << 32) | B : (B << 32) | A;
}

void KActorContactGen(AActor* Actor, INT bGenerate) {
  if (GKineticCallHook)
    GKineticCallHook("KActorContactGen", Actor, bGenerate);
  ULevel* Level = Actor ? Actor->XLevel : nullptr;
  if (!Level)
    return;
  if (bGenerate)
    Level->ContactActors.AddUniqueItem(Actor);
  else
    Level->ContactActors.RemoveItem(Actor);
}

void AddActiveActorFromBody(FKdtBody* Body) {
  AActor* Actor = KBodyGetActor(Body);
  if (Actor && Actor->getKModel() && !KActorBeingDestroyed(Actor) &&
      (Actor->ActorFlags3 & AActor::bRigidBodyContacts) &&
      Actor->CollidesWithActors())
    KActorContactGen(Actor, 1);
}

void RemoveActiveActorFromBody(FKdtBody* Body) {
  AActor* Actor = KBodyGetActor(Body);
  if (Actor && Actor->getKModel() && !KActorBeingDestroyed(Actor))
    KActorContactGen(Actor, 0);
}

void DestroyContactGroupReferences(FKdtContactGroup* Group) {
  if (FMcdModelPair* Pair = (FMcdModelPair*)KdtContactGroupGetGenerator(Group))
    Pair->ResponseData = nullptr;
}

UBOOL GetModels(AActor* Actor, FMcdModel*& Model, FKineticRagdollBones*& Ragdoll) {
  Model = Actor ? (FMcdModel*)Actor->getKModel() : nullptr;
  USkeletalMeshInstance* Instance = Actor && Actor->PhysicsMode == PHYS_KineticRagDoll ? KSkeletalInstance(Actor) : nullptr;
  Ragdoll = Instance && Instance->KRagdoll.bLive ? &Instance->KRagdoll.Bones : nullptr;
  return Model != nullptr || Ragdoll != nullptr;
}

namespace {

// What ActorsShouldCollide asks of its first actor, found once for an actor
// tried against many.
struct FCollideSide {
  AActor* Actor;
  bool bVolume, bPickup;
  explicit FCollideSide(AActor* InActor)
      : Actor(InActor),
        bVolume(InActor->IsA(ABlockingVolume::StaticClass())),
        bPickup(InActor->IsA(APickup::StaticClass())) {}
};

UBOOL SideShouldCollide(const FCollideSide& Side, AActor* B) {
  AActor* A = Side.Actor;
  const bool RagA = A->PhysicsMode == PHYS_KineticRagDoll, RagB = B->PhysicsMode == PHYS_KineticRagDoll;
  if (RagA || RagB) {
    if (A->PhysicsMode == PHYS_Kinetic || B->PhysicsMode == PHYS_Kinetic)
      return 1;
    if (RagA && RagB)
      return 0;
  }
  // A blocking volume without the flag collides with nothing (the class is
  // asked of the other only where its flag would matter).
  if (Side.bVolume ? !(A->ActorFlags3 & AActor::bRigidBodyContacts)
                   : !(B->ActorFlags3 & AActor::bRigidBodyContacts) && B->IsA(ABlockingVolume::StaticClass()))
    return 0;
  if (Side.bPickup && B->IsA(APickup::StaticClass()))
    return 0;
  return 1;
}

}  // namespace

UBOOL ActorsShouldCollide(AActor* A, AActor* B) { return SideShouldCollide(FCollideSide(A), B); }

UBOOL BoxesOverlap(const float* Min1, const float* Max1, const float* Min2, const float* Max2) {
  for (INT i = 0; i < 3; i++)
    if (Min1[i] > Max2[i] || Min2[i] > Max1[i])
      return 0;
  return 1;
}

UBOOL CheckModelOverlap(FMcdModel* M1, FMcdModel* M2) {
  float Min1[3], Max1[3], Min2[3], Max2[3];
  McdModelGetAABB(M1, Min1, Max1);
  McdModelGetAABB(M2, Min2, Max2);
  return BoxesOverlap(Min1, Max1, Min2, Max2);
}

void GenerateOverlapPairs(FMcdModel* M1, FKineticRagdollBones* R1, FMcdModel* M2, FKineticRagdollBones* R2,
                          TArray<FMcdModel*>& List1, TArray<FMcdModel*>& List2, UBOOL bCheck,
                          TMap<QWORD, INT>& Disabled) {
  if (!M1 && M2) {
    Exchange(M1, M2);
    Exchange(R1, R2);
  }
  auto Consider = [&](FMcdModel* A, FMcdModel* B) {
    if (Disabled.Find(KModelsToKey(A, B)) || (bCheck && !CheckModelOverlap(A, B)))
      return;
    AddCandidate(A, B, List1, List2);
  };
  if (M1 && M2) {
    if (HasShape(M1) && HasShape(M2) && !Disabled.Find(KModelsToKey(M1, M2)))
      AddCandidate(M1, M2, List1, List2);
  } else if (M1 && R2) {
    ForEachBone(R2, [&](FMcdModel* Bone) { Consider(M1, Bone); });
  } else if (R1 && R2) {
    ForEachBone(R1, [&](FMcdModel* A) { ForEachBone(R2, [&](FMcdModel* B) { Consider(A, B); }); });
  }
}

void GenerateSelfOverlapPairs(FKineticRagdollBones* Ragdoll, TArray<FMcdModel*>& List1,
                              TArray<FMcdModel*>& List2) {
  const INT Last = Min(Ragdoll->LastBone, Ragdoll->BoneModels.Num() - 1);
  for (INT i = Max(Ragdoll->FirstBone, 0); i < Last; i++)
    for (INT j = i + 1; j <= Last; j++) {
      FMcdModel* A = Ragdoll->BoneModels(i);
      FMcdModel* B = Ragdoll->BoneModels(j);
      if (HasShape(A) && HasShape(B) && !Ragdoll->DisabledPairs.Find(KModelsToKey(A, B)) && CheckModelOverlap(A, B))
        AddCandidate(A, B, List1, List2);
    }
}

void KHelloModelPair(FMcdModelPair* Pair, ULevel* Level) {
  FMcdGeometry* G1 = McdModelGetGeometry(Pair->Model1);
  FMcdGeometry* G2 = McdModelGetGeometry(Pair->Model2);
  if (McdGeometryGetType(G1) == McdGeometryGetType(G2) &&
      McdModelGetSortKey(Pair->Model2) < McdModelGetSortKey(Pair->Model1))
    Exchange(Pair->Model1, Pair->Model2);
  McdHello(Pair);
  if (KineticModelUserData* Data = UserDataOf(Pair->Model1))
    Data->PairedModels.AddItem(Pair->Model2);
  if (KineticModelUserData* Data = UserDataOf(Pair->Model2))
    Data->PairedModels.AddItem(Pair->Model1);
  Level->ModelPairMap.Set(KModelsToKey(Pair->Model1, Pair->Model2), Pair);
}

void KGoodbyeModelPair(FMcdModelPair* Pair, ULevel* Level) {
  if (Level)
    Level->ModelPairMap.Remove(KModelsToKey(Pair->Model1, Pair->Model2));
  if (FKdtContactGroup* Group = (FKdtContactGroup*)Pair->ResponseData) {
    KdtContactGroupReset(Group);
    KdtContactGroupDestroy(Group);
    Pair->ResponseData = nullptr;
  }
  McdGoodbye(Pair);
  if (KineticModelUserData* Data = UserDataOf(Pair->Model1))
    Data->PairedModels.RemoveItem(Pair->Model2);
  if (KineticModelUserData* Data = UserDataOf(Pair->Model2))
    Data->PairedModels.RemoveItem(Pair->Model1);
  McdModelPairDestroy(Pair);
}

void KGoodbyePair(FMcdModel* M1, FMcdModel* M2, ULevel* Level) {
  if (!Level)
    return;
  if (void** Found = Level->ModelPairMap.Find(KModelsToKey(M1, M2)))
    KGoodbyeModelPair((FMcdModelPair*)*Found, Level);
}

void KGoodbyeAffectedPairs(FMcdModel* Model, ULevel* Level) {
  KineticModelUserData* Data = UserDataOf(Model);
  while (Data && Data->PairedModels.Num()) {
    FMcdModel* Other = Data->PairedModels(0);
    const INT Before = Data->PairedModels.Num();
    KGoodbyePair(Model, Other, Level);
    // A paired model without a live pair (its level gone) is let go here.
    if (Data->PairedModels.Num() == Before)
      Data->PairedModels.RemoveItem(Other);
  }
}

void KGoodbyeAffectedPairs(FMcdModel* Model) { KGoodbyeAffectedPairs(Model, LevelOfModel(Model)); }

void KGoodbyeActorAffectedPairs(AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook("KGoodbyeActorAffectedPairs", Actor, 0);
  FMcdModel* Model;
  FKineticRagdollBones* Ragdoll;
  if (!Actor || !GetModels(Actor, Model, Ragdoll))
    return;
  if (Model) {
    KGoodbyeAffectedPairs(Model, Actor->XLevel);
    return;
  }
  for (INT i = 0; i < Ragdoll->BoneModels.Num(); i++)
    if (Ragdoll->BoneModels(i))
      KGoodbyeAffectedPairs(Ragdoll->BoneModels(i), Actor->XLevel);
}

void KDisablePairCollision(FMcdModel* M1, FMcdModel* M2, ULevel* Level) {
  const QWORD Key = KModelsToKey(M1, M2);
  if (Level->DisabledCollisionPairs.Find(Key))
    return;
  Level->DisabledCollisionPairs.Set(Key, 0);
  KGoodbyePair(M1, M2, Level);
}

void KSetActorCollision(AActor* Actor, INT bBlock) {
  if (!Actor || Actor->IsA(AKConstraint::StaticClass()) || KActorBeingDestroyed(Actor))
    return;
  if (!bBlock)
    KActorContactGen(Actor, 0);
  else if (Actor->CollidesWithActors() &&
           (Actor->PhysicsMode == PHYS_Kinetic || Actor->PhysicsMode == PHYS_KineticRagDoll))
    KActorContactGen(Actor, 1);
  if (Actor->PhysicsMode == PHYS_KineticRagDoll) {
    if (!bBlock)
      KGoodbyeActorAffectedPairs(Actor);
    return;
  }
  FMcdModel* Model = (FMcdModel*)Actor->getKModel();
  if (!Model) {
    if (bBlock)
      KInitActorCollision(Actor, 0);
    return;
  }
  if (!McdModelGetBody(Model) && !bBlock) {
    KTermActorCollision(Actor);
    return;
  }
  FMcdGeometry* Geometry = McdModelGetGeometry(Model);
  if (McdGeometryGetType(Geometry) == MCD_Null) {
    if (bBlock)
      if (FMcdGeometry* Shape = KCreateActorGeometry(Actor))
        McdModelSetGeometry(Model, Shape);
    return;
  }
  if (bBlock || !KGData)
    return;
  // The body stays; the model loses its shape and with it every pair.
  KGoodbyeAffectedPairs(Model, Actor->XLevel);
  McdModelSetGeometry(Model, McdGMGetNullGeometry(KGData->GeomManager));
  McdModelUpdate(Model);
  KGMDestroyGeometry(KGData->GeomManager, Geometry);
}

void KUpdateContacts(TArray<AActor*>& List, ULevel* Level, INT Pass) {
  if (!Level || !Level->CollisionHash || !KGData)
    return;
  const FKineticStepScope Scope;
  FMemMark Mark(GMem);
  // The handled keys' table is kept between updates; a nested update, were
  // a script event ever to bring one, finds it taken and makes its own.
  thread_local FHandledPairs SpareHandled;
  FHandledPairs Handled;
  std::swap(Handled, SpareHandled);
  Handled.Begin();
  FMcdModelPairContainer* Container = KGData->PairContainer;
  McdModelPairContainerReset(Container);
  // One actor's candidate pairs; the store serves every actor in turn.
  TArray<FMcdModel*> List1, List2;
  for (INT n = 0; n < List.Num(); n++) {
    AActor* A = List(n);
    UKineticParams* Params = A ? Cast<UKineticParams>(A->RigidBodyParams) : nullptr;
    if (!Params || ((Params->KineticFlags & UKineticParams::bKSubStepped) != 0) != (Pass != 0))
      continue;
    Params->CollisionFlags &= ~UKineticParamsCollision::bContactingWorld;
    A->preContactUpdate();
    FMcdModel* Model;
    FKineticRagdollBones* Ragdoll;
    if (!GetModels(A, Model, Ragdoll))
      continue;
    SetupModelGoodbyeList(Model, Ragdoll);
    List1.SetEmptyKeepSlack();
    List2.SetEmptyKeepSlack();
    if (A->IsInOctree()) {
      const FCollideSide Side(A);
      for (FCheckResult* Hit = Level->CollisionHash->ActorOverlapCheck(GMem, A, A->HashBox, 1); Hit;
           Hit = Hit->GetNext()) {
        AActor* B = Hit->Actor;
        if (!B || B == A || !B->RigidBodyParams || !SideShouldCollide(Side, B))
          continue;
        FMcdModel* ModelB;
        FKineticRagdollBones* RagdollB;
        if (GetModels(B, ModelB, RagdollB))
          GenerateOverlapPairs(Model, Ragdoll, ModelB, RagdollB, List1, List2, 1, Level->DisabledCollisionPairs);
      }
    }
    if (Level->RigidBodyLevelModel)
      GenerateOverlapPairs(Model, Ragdoll, Level->RigidBodyLevelModel, nullptr, List1, List2, 0,
                           Level->DisabledCollisionPairs);
    if (Ragdoll)
      GenerateSelfOverlapPairs(Ragdoll, List1, List2);
    UpdateModelPairs(List1, List2, Handled, Container, Level);
    ProcessModelGoodbyeList(Model, Ragdoll, Level, Handled);
  }
  std::swap(Handled, SpareHandled);
  Mark.Pop();
  if (McdModelPairContainerGetStayingEnd(Container) > 0)
    KHandleCollisions(Container, Level);
}

UBOOL KActorBeingDestroyed(const AActor* Actor) {
  return (Actor->ActorFlags2 & AActor::bBeingDestroyed) || (Actor->ActorFlags & AActor::bDestroyed);
}
