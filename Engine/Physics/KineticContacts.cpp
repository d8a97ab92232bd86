// Contact generation: the narrow phase of the pairs a contact update found,
// each pair's collision contacts turned into the dynamics contacts of its
// contact group, and every contact's friction, restitution, softness and
// penetration set from the actors' parameters, with impacts reported to
// script.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Material.h"
#include "Platform/Physics/KineticBatch.h"

namespace {

constexpr INT BatchContacts = 256;       // collision contacts of one batch
constexpr INT SimplifyContacts = 512;    // raw contacts of one pair before simplification
constexpr INT AggregateContacts = 400;   // contacts an aggregate collects from its elements

FLOAT Square3(const float* V) { return V[0] * V[0] + V[1] * V[1] + V[2] * V[2]; }
FLOAT Length3(const float* V) { return std::sqrt(Square3(V)); }

// A body's motion: its linear and angular velocity and its centre of mass.
struct FBodyMotion {
  MeVector3 V, W, C;
  void Read(FKdtBody* Body) {
    KdtBodyGetLinearVelocity(Body, V);
    KdtBodyGetAngularVelocity(Body, W);
    KdtBodyGetCenterOfMassPosition(Body, C);
  }
  // The velocity at a world point.
  void PointVelocity(const float* Point, float* Out) const {
    const float R[3] = {Point[0] - C[0], Point[1] - C[1], Point[2] - C[2]};
    Out[0] = V[0] + W[1] * R[2] - W[2] * R[1];
    Out[1] = V[1] + W[2] * R[0] - W[0] * R[2];
    Out[2] = V[2] + W[0] * R[1] - W[1] * R[0];
  }
};

UKineticParamsCollision* ImpactParamsOf(AActor* Actor) {
  return Actor ? Cast<UKineticParamsCollision>(Actor->RigidBodyParams) : nullptr;
}

void SetContactingWorld(UKineticParamsCollision* Params) {
  if (Params)
    Params->CollisionFlags |= UKineticParamsCollision::bContactingWorld;
}

// What the contact callback reads of one actor alone: its collision
// parameters (of the parameters object it had then), whether it is a tyre,
// whether it listens to KImpact and its level's friction model. An object's
// class never changes; the rest only script changes.
struct FActorFacts {
  AActor* Actor = nullptr;
  UObject* Params = nullptr;
  UKineticParamsCollision* Collision = nullptr;
  AKTire* Tire = nullptr;
  bool bListens = false;
  bool bStaticFriction = false;

  void Read(AActor* InActor) {
    Actor = InActor;
    Params = InActor->RigidBodyParams;
    Collision = ImpactParamsOf(InActor);
    Tire = Cast<AKTire>(InActor);
    bListens = InActor->IsProbing(ENGINE_KImpact);
    const ALevelInfo* Info = InActor->XLevel ? InActor->XLevel->GetLevelInfo() : nullptr;
    bStaticFriction = Info && (Info->LevelFlags & ALevelInfo::bStaticFriction);
  }
};

// What the contact callback reads of a pair that is the same for each of
// its contacts: its models' actors, parameters, shapes and bodies, who
// listens to KImpact, the level's friction model, the tyres, and the bodies'
// motion (read when first needed). Read once per pair and again after a
// KImpact event, whose script may change any of them; what is read of an
// actor alone is kept (an actor has pairs with several others) until script
// may have run (Forget).
struct FPairFacts {
  FMcdModelPair* Pair = nullptr;
  AActor *A1, *A2;
  UKineticParamsCollision *P1, *P2;
  INT T1, T2;
  bool bWithoutParams;  // an actor without KParams: its contacts stay as they are
  FKdtBody *B1, *B2;    // the contact's bodies: its group's, in the group's order
  FKdtBody *ModelBody1, *ModelBody2;
  bool bListens1, bListens2;
  bool bStaticFriction;
  AKTire *Tire1, *Tire2;
  bool bMotion;
  FBodyMotion Motion1, Motion2;
  // Actors' facts and bodies' motion, each in a slot found from its address:
  // the next pairs of the same actor or body (one has pairs with several
  // others) read it no more, until script may have changed it (Forget).
  static constexpr INT KnownBits = 6, KnownSlots = 1 << KnownBits;
  FActorFacts Known[KnownSlots];
  struct FKnownMotion {
    FKdtBody* Body = nullptr;
    FBodyMotion Motion;
  } Motions[KnownSlots];

  static size_t SlotOf(const void* Address) {
    return size_t((uintptr_t(Address) * 0x9E3779B97F4A7C15ull) >> (64 - KnownBits));
  }

  // Actor's facts (empty for none): the kept ones while they are of its
  // parameters object, else read anew.
  FActorFacts Of(AActor* Actor) {
    if (!Actor)
      return FActorFacts{};
    FActorFacts& Slot = Known[SlotOf(Actor)];
    if (Slot.Actor != Actor || Slot.Params != Actor->RigidBodyParams)
      Slot.Read(Actor);
    return Slot;
  }

  void Read(FMcdModelPair* InPair) {
    Pair = InPair;
    FMcdModel* M1 = Pair->Model1;
    FMcdModel* M2 = Pair->Model2;
    A1 = KModelGetActor(M1);
    A2 = KModelGetActor(M2);
    T1 = McdGeometryGetType(McdModelGetGeometry(M1));
    T2 = McdGeometryGetType(McdModelGetGeometry(M2));
    bWithoutParams = (A1 && !A1->RigidBodyParams) || (A2 && !A2->RigidBodyParams);
    const FActorFacts F1 = Of(A1), F2 = Of(A2);
    P1 = F1.Collision;
    P2 = F2.Collision;
    ModelBody1 = McdModelGetBody(M1);
    ModelBody2 = McdModelGetBody(M2);
    FKdtContactGroup* Group = (FKdtContactGroup*)Pair->ResponseData;
    FKdtConstraint* Constraint = Group ? KdtContactGroupGetConstraint(Group) : nullptr;
    B1 = Constraint ? KdtConstraintGetBody(Constraint, 0) : ModelBody1;
    B2 = Constraint ? KdtConstraintGetBody(Constraint, 1) : ModelBody2;
    bListens1 = F1.bListens;
    bListens2 = F2.bListens;
    bStaticFriction = (A1 ? F1 : F2).bStaticFriction;
    Tire1 = F1.Tire;
    Tire2 = F2.Tire;
    bMotion = false;
  }

  // Script may have run: nothing kept is believed.
  void Forget() {
    Pair = nullptr;
    std::fill(Known, Known + KnownSlots, FActorFacts{});
    for (FKnownMotion& M : Motions)
      M.Body = nullptr;
  }

  // Motion becomes Body's (untouched for none): the kept one, else read.
  void TakeMotion(FKdtBody* Body, FBodyMotion& Motion) {
    if (!Body)
      return;
    FKnownMotion& Slot = Motions[SlotOf(Body)];
    if (Slot.Body != Body) {
      Slot.Motion.Read(Body);
      Slot.Body = Body;
    }
    Motion = Slot.Motion;
  }

  // The bodies' motion, at the pair's first contact that needs it.
  [[gnu::noinline]] void TakeMotions() {
    TakeMotion(B1, Motion1);
    TakeMotion(B2, Motion2);
    bMotion = true;
  }

  // The velocity of the contact point on B2 less that on B1 (kit units; zero
  // for a side without a body). Inline: every contact of a listening pair
  // asks, and its sums stay in registers.
  [[gnu::always_inline]] void RelativeVelocity(const float* Point, float* Out) {
    if (!bMotion)
      TakeMotions();
    float V1[3] = {0, 0, 0}, V2[3] = {0, 0, 0};
    if (B1)
      Motion1.PointVelocity(Point, V1);
    if (B2)
      Motion2.PointVelocity(Point, V2);
    for (INT k = 0; k < 3; k++)
      Out[k] = V2[k] - V1[k];
  }
};

// The tyre model of a contact of one tyre held by a car-wheel joint: drops
// the world's edge contacts that repeat the first contact's direction, aims
// the friction along the rolling direction, and reports the ground contact
// into the tyre. V is the contact's relative velocity when the impacts
// found it, else it is found here from the pair's bodies. 0 drops the
// contact.
INT KTireContact(FMcdIntersectResult* Result, FMcdContact* Collision, FKdtContact* Contact, FPairFacts& Facts,
                 const FKTriSurface* S, INT D, const float* V) {
  AKTire* Tire1 = Facts.Tire1;
  AKTire* Tire2 = Facts.Tire2;
  if ((Tire1 == nullptr) == (Tire2 == nullptr))
    return 1;
  AKTire* Tire = Tire1 ? Tire1 : Tire2;
  AActor* Other = Tire1 ? Facts.A2 : Facts.A1;
  FKdtCarWheel* CarWheel =
      Tire->ChassisJoint ? KdtConstraintDCastCarWheel(Tire->ChassisJoint->getKConstraint()) : nullptr;
  FKdtBody* Body = McdModelGetBody(Tire1 ? Result->Pair->Model1 : Result->Pair->Model2);
  if (!CarWheel || !Body)
    return 1;
  const float* N = Contact->Normal;
  // On the world, edge and vertex contacts that point like the first
  // contact add nothing but bumps.
  if (!Other && Result->ContactCount > 0 && Collision != &Result->Contacts[0] && D != 2) {
    const float* First = Result->Contacts[0].Normal;
    if (Collision->Normal[0] * First[0] + Collision->Normal[1] * First[1] + Collision->Normal[2] * First[2] > 0.5f)
      return 0;
  }
  MeVector3 Axis;
  KdtCarWheelGetHingeAxis(CarWheel, Axis);
  MeVector3 Direction = {Axis[1] * N[2] - Axis[2] * N[1], Axis[2] * N[0] - Axis[0] * N[2],
                         Axis[0] * N[1] - Axis[1] * N[0]};
  const FLOAT DirectionSq = Direction[0] * Direction[0] + Direction[1] * Direction[1] + Direction[2] * Direction[2];
  if (DirectionSq < 0.0001f) {
    MeVector3 Second;
    MeVector3PlaneSpace(N, Direction, Second);
  } else {
    const FLOAT Scale = 1.f / std::sqrt(DirectionSq);
    for (INT k = 0; k < 3; k++)
      Direction[k] *= Scale;
  }
  KdtContactSetDirection(Contact, Direction[0], Direction[1], Direction[2]);
  FKdtContactParams& Params = Contact->Params;
  // A tyre on its side slides.
  if (std::fabs(Axis[0] * N[0] + Axis[1] * N[1] + Axis[2] * N[2]) > 0.7071f) {
    KdtContactParamsSetType(&Params, 0);
    return 1;
  }
  KdtContactParamsSetType(&Params, 2);
  KdtContactParamsSetFrictionModel(&Params, 1);
  const FLOAT Grip = S ? S->FrictionScale : 1.f;
  KdtContactParamsSetPrimaryFrictionCoeff(&Params, Tire->ForwardFriction * Grip);
  KdtContactParamsSetSecondaryFrictionCoeff(&Params, Tire->SideFriction * Grip);
  MeVector3 Spin;
  KdtBodyGetAngularVelocity(Body, Spin);
  const FLOAT SpinRate = std::fabs(Axis[0] * Spin[0] + Axis[1] * Spin[1] + Axis[2] * Spin[2]);
  Tire->WheelSpinRate = 10430.219f * SpinRate;
  const FLOAT Slip = Tire->BaseSlip + SpinRate * Tire->SlipPerSpin;
  KdtContactParamsSetPrimarySlip(&Params, std::fabs(std::min(Tire->ForwardSlipLimit, Slip)));
  KdtContactParamsSetSecondarySlip(&Params, std::fabs(std::min(Tire->SideSlipLimit, Slip)));
  KdtContactParamsSetRestitution(&Params, Tire->TireRestitution);
  KdtContactParamsSetMaxAdhesiveForce(&Params, Tire->TireAdhesion);
  KdtContactParamsSetSoftness(&Params, Tire->TireSoftness);
  Tire->TireFlags |= AKTire::bTouchingGround;
  float Found[3];
  if (!V) {
    Facts.RelativeVelocity(Contact->Position, Found);
    V = Found;
  }
  const FLOAT Along = V[0] * N[0] + V[1] * N[1] + V[2] * N[2];
  const float Tangent[3] = {V[0] - Along * N[0], V[1] - Along * N[1], V[2] - Along * N[2]};
  Tire->ContactSlipSpeed = Length3(Tangent);
  KME2UPosition(&Tire->ContactSlipVelocity, Tangent);
  Tire->ContactMaterial = S && S->SurfaceMaterial ? S->SurfaceMaterial->GetSurfaceType() : 0;
  return 1;
}

INT PerContact(FPairFacts& Facts, FMcdIntersectResult* Result, FMcdContact* Collision, FKdtContact* Contact);

// A normal's length lies within 0.98 to 1.02. Its square within 0.97 to
// 1.03 answers without the root (whose rounded root lies within 0.984 to
// 1.015); only a square outside takes the root, so the answer is the
// root's own.
bool NormalWithinBounds(const float* N) {
  const FLOAT Square = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
  if (Square >= 0.97f && Square <= 1.03f)
    return true;
  const FLOAT Length = std::sqrt(Square);
  return !(Length < 0.98f || Length > 1.02f);
}

// Script may have run: a narrow phase in progress counts the level's meshes
// with triangles again before its next world query.
void MeshCensusStale() {
  if (KGData->MeshCensus != KCENSUS_Off)
    KGData->MeshCensus = KCENSUS_Stale;
}

}  // namespace

namespace {

FMcdFramework* CurrentFramework() { return KGData ? KGData->Framework : McdFrameworkGetCurrent(); }

INT GeometryTypeOf(FMcdModel* Model) { return McdGeometryGetType(McdModelGetGeometry(Model)); }

// A greeted pair's request: the framework's default (kept as it is without one).
void TakeDefaultRequest(FMcdFramework* Framework, FMcdModelPair* Pair) {
  if (!Framework)
    return;
  const int* Request = McdFrameworkGetDefaultRequestPtr(Framework);
  Pair->Request[0] = Request[0];
  Pair->Request[1] = Request[1];
}

// KSimpleHello on a pair whose models' geometry types are known; they come
// back in the pair's order.
void SimpleHelloTyped(FMcdFramework* Framework, FMcdModelPair* Pair, INT& T1, INT& T2) {
  const FMcdInteractions* Entry = McdFrameworkGetInteractions(Framework, T1, T2);
  if (Entry && Entry->bSwap) {
    Exchange(Pair->Model1, Pair->Model2);
    Exchange(T1, T2);
  }
  TakeDefaultRequest(Framework, Pair);
}

// The contacts a pair's narrow phase wrote into Result (Result->ContactCount
// of them, the pair's raw contacts) simplified to the pair's request into
// Own, never more than its room OwnCapacity (the request's count only when
// it fits: a request of 0 would keep them all); Result then holds them.
// Contacts an element's own simplification kept whole (an aggregate's) are
// not simplified again where that would keep them whole too.
void CullInto(FMcdFramework* Framework, const FMcdModelPair* Pair, FMcdIntersectResult* Result, FMcdContact* Own,
              INT OwnCapacity) {
  INT Count = 0;
  if (OwnCapacity > 0) {
    const int Request[2] = {Pair->Request[0] > 0 ? std::min(Pair->Request[0], (int)OwnCapacity) : (int)OwnCapacity,
                            Pair->Request[1]};
    Count = McdContactSimplify(Result->Normal, Result->Contacts, Result->ContactCount, Own, Request,
                               Framework ? McdFrameworkGetLengthScale(Framework) : 1.f, &Result->Kept);
  } else {
    Result->Kept.bValid = 0;
  }
  Result->Contacts = Own;
  Result->Capacity = OwnCapacity;
  Result->ContactCount = Count;
}

INT AggregateIntersect(FMcdFramework* Framework, FMcdModelPair* Pair, FMcdIntersectResult* Result);

// KIntersect on a pair whose models' geometry types are known.
INT IntersectTyped(FMcdFramework* Framework, FMcdModelPair* Pair, FMcdIntersectResult* Result, INT T1, INT T2) {
  Result->Pair = Pair;
  const FMcdInteractions* Entry = McdFrameworkGetInteractions(Framework, T1, T2);
  Result->Kept.bValid = 0;
  if (!Entry || !Entry->Intersect) {
    Result->Touch = 0;
    Result->ContactCount = 0;
    return 0;
  }
  FMcdContact* Own = Result->Contacts;
  const INT OwnCapacity = Result->Capacity;
  // On the stack and not cleared: the narrow phase writes what it counts.
  FMcdContact Scratch[SimplifyContacts];
  if (Entry->bCull) {
    Result->Contacts = Scratch;
    Result->Capacity = SimplifyContacts;
  }
  INT Touch;
  if (T1 == MCD_Aggregate || T2 == MCD_Aggregate)
    Touch = AggregateIntersect(Framework, Pair, Result);
  else if (T1 == MCD_Box && T2 == MCD_TriangleList)
    Touch = KBoxTriangleListIntersect(Pair, Result);
  else
    Touch = Entry->Intersect(Pair, Result);
  Result->Touch = Touch;
  if (!Entry->bCull)
    return Touch;
  CullInto(Framework, Pair, Result, Own, OwnCapacity);
  return 1;
}

// What an aggregate collects from its elements' pairs: their contacts (each
// pair's written at Contacts + Count), the contacts' summed normals, whether
// any touched, and what the one element that gave contacts knew of them.
struct FAggregateCollection {
  FMcdContact Contacts[AggregateContacts];  // not cleared: each pair writes what it counts
  INT Count = 0;
  INT Touch = 0;
  FMcdKeptWhole Kept{};
  INT Giving = 0;
  float Normal[3] = {0, 0, 0};

  // Takes in an element pair's result: with the pair swapped, its normals
  // turned to point from the other model to the aggregate and its element
  // pointers moved to the second side; a primitive element names itself as
  // the first.
  void Add(FMcdIntersectResult& Sub, bool bSwapped, FMcdGeometry* Element, INT ElementType) {
    Touch = 1;
    for (INT n = 0; n < Sub.ContactCount; n++) {
      FMcdContact& C = Sub.Contacts[n];
      if (bSwapped) {
        for (INT k = 0; k < 3; k++)
          C.Normal[k] = -C.Normal[k];
        C.Element2 = C.Element1;
      }
      if (ElementType != MCD_TriangleList && ElementType != MCD_Aggregate)
        C.Element1 = Element;
    }
    if (bSwapped)
      for (INT k = 0; k < 3; k++)
        Sub.Normal[k] = -Sub.Normal[k];
    for (INT k = 0; k < 3; k++)
      Normal[k] += Sub.ContactCount * Sub.Normal[k];
    Count += Sub.ContactCount;
    if (Sub.ContactCount > 0 && Giving++ == 0)
      Kept = Sub.Kept;
  }

  // The aggregate pair's result: the normalised normal, the contacts up to
  // its room (copied unless it is this collection's own) and what is known
  // of them whole.
  INT Finish(FMcdIntersectResult* Result) const {
    const FLOAT Length = Length3(Normal);
    for (INT k = 0; k < 3; k++)
      Result->Normal[k] = Length > 0.f ? Normal[k] / Length : 0.f;
    const INT Copied = std::max(0, std::min(Count, (INT)Result->Capacity));
    if (Result->Contacts != Contacts)
      std::copy(Contacts, Contacts + Copied, Result->Contacts);
    Result->ContactCount = Copied;
    // Contacts of two elements were never measured against each other.
    Result->Kept = Kept;
    Result->Kept.bValid = Giving == 1 && Kept.bValid && Kept.Count == Copied;
    Result->Touch = Touch;
    return Touch;
  }
};

// A model standing for each element of an aggregate in turn: taken from the
// framework's scratch models at the first element, with the aggregate's
// user data so that its contacts name the aggregate's actor, placed by TM;
// given back by the destructor.
struct FElementModel {
  FMcdFramework* Framework;
  FMcdModel* Model = nullptr;
  MeMatrix4 TM;
  const FMcdPlacedElement* Placed = nullptr;  // the element stood for, with its box

  explicit FElementModel(FMcdFramework* InFramework) : Framework(InFramework) {}
  ~FElementModel() { McdScratchModelGive(Framework, Model); }
  FElementModel(const FElementModel&) = delete;
  FElementModel& operator=(const FElementModel&) = delete;

  // The model of element Index of the aggregate model Aggregate (of
  // Geometry), placed where the aggregate model keeps it, with Data: Ready;
  // Skip for an empty slot or one not placed, Stop when no model can be had.
  enum EStand { Skip, Stop, Ready };
  EStand StandFor(FMcdModel* Aggregate, FMcdGeometry* Geometry, INT Index, void* Data, FMcdGeometry*& Element) {
    Element = McdAggregateGetElementGeometry(Geometry, Index);
    if (!Element)
      return Skip;
    // Placed once per transform of the aggregate: the model keeps them.
    Placed = McdModelGetPlacedElementRecord(Aggregate, Index);
    if (!Placed)
      return Skip;
    std::memcpy(TM, Placed->M, sizeof(MeMatrix4));
    return Stand(Element, Data) ? Ready : Stop;
  }

 private:
  // The model of Element, with Data; false when none can be had.
  bool Stand(FMcdGeometry* Element, void* Data) {
    if (!Model)
      Model = McdScratchModelTake(Framework, Element);
    else
      McdModelSetGeometry(Model, Element);
    if (!Model)
      return false;
    McdModelSetUserData(Model, Data);
    McdModelSetTransformPtr(Model, &TM);
    return true;
  }
};

// An element's model against the other model of an aggregate pair, whose
// request it takes: greeted, intersected (its contacts written at
// Collection.Contacts + Count) and taken into the collection.
void IntersectElement(FMcdFramework* Framework, FAggregateCollection& Collection, FMcdModel* ElementModel,
                      FMcdGeometry* Element, INT ElementType, FMcdModel* Other, INT OtherType, const int* Request) {
  FMcdModelPair TempPair{ElementModel, Other, {Request[0], Request[1]}, nullptr, nullptr};
  INT T1 = ElementType, T2 = OtherType;
  SimpleHelloTyped(Framework, &TempPair, T1, T2);
  FMcdIntersectResult Sub{};
  Sub.Contacts = Collection.Contacts + Collection.Count;
  Sub.Capacity = AggregateContacts - Collection.Count;
  IntersectTyped(Framework, &TempPair, &Sub, T1, T2);
  McdGoodbye(&TempPair);
  if (Sub.Touch)
    Collection.Add(Sub, TempPair.Model1 != ElementModel, Element, ElementType);
}

// Whether an element of ElementType against an aggregate goes the way the
// nested intersection below takes: the pair greeted the other way round
// (the aggregate first), its contacts simplified.
bool NestsAsSecond(FMcdFramework* Framework, INT ElementType) {
  if (ElementType == MCD_Aggregate)
    return false;
  const FMcdInteractions* Hello = McdFrameworkGetInteractions(Framework, ElementType, MCD_Aggregate);
  const FMcdInteractions* Entry = McdFrameworkGetInteractions(Framework, MCD_Aggregate, ElementType);
  return Hello && Hello->bSwap && Entry && Entry->Intersect && Entry->bCull;
}

// An aggregate pair (the aggregate first) element by element into Result.
// Against another aggregate, an element whose own box is kept goes the way
// greeting and intersecting its model against that aggregate would: the
// other aggregate's elements against it, each pair simplified, then their
// contacts simplified to the framework's request into this collection. It
// is done here directly, on the boxes kept with the placed elements, with
// the same contacts, order and simplifications, without a pair and table
// look-ups of its own.
INT AggregateIntersect(FMcdFramework* Framework, FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  Result->Touch = 0;
  Result->ContactCount = 0;
  FMcdModel* Aggregate = Pair->Model1;
  FMcdModel* Other = Pair->Model2;
  FMcdGeometry* Geometry = McdModelGetGeometry(Aggregate);
  MeMatrix4* ModelTM = McdModelGetTransformPtr(Aggregate);
  if (!Geometry || !ModelTM || McdGeometryGetType(Geometry) != MCD_Aggregate)
    return 0;
  FAggregateCollection Collected;
  FElementModel Temp(Framework);
  void* AggregateData = McdModelGetUserData(Aggregate);
  const INT OtherType = GeometryTypeOf(Other);
  // Nothing in the loop changes the aggregates' elements or transforms.
  const INT Elements = McdAggregateGetElementCount(Geometry);
  FMcdGeometry* OtherGeometry = McdModelGetGeometry(Other);
  const bool bOtherNested = OtherType == MCD_Aggregate && McdModelGetTransformPtr(Other);
  float OtherMin[3], OtherMax[3];
  if (bOtherNested)
    McdModelGetAABB(Other, OtherMin, OtherMax);
  const INT OtherElements = bOtherNested ? McdAggregateGetElementCount(OtherGeometry) : 0;
  void* OtherData = bOtherNested ? McdModelGetUserData(Other) : nullptr;
  for (INT i = 0; i < Elements && Collected.Count < AggregateContacts; i++) {
    FMcdGeometry* Element;
    const FElementModel::EStand Stood = Temp.StandFor(Aggregate, Geometry, i, AggregateData, Element);
    if (Stood == FElementModel::Stop)
      break;
    if (Stood == FElementModel::Skip)
      continue;
    const INT ElementType = McdGeometryGetType(Element);
    if (!bOtherNested || !NestsAsSecond(Framework, ElementType) || !Temp.Placed->bBox) {
      if (CheckModelOverlap(Temp.Model, Other))
        IntersectElement(Framework, Collected, Temp.Model, Element, ElementType, Other, OtherType, Pair->Request);
      continue;
    }
    float Min[3], Max[3];
    std::copy(Temp.Placed->Min, Temp.Placed->Min + 3, Min);
    std::copy(Temp.Placed->Max, Temp.Placed->Max + 3, Max);
    if (!BoxesOverlap(Min, Max, OtherMin, OtherMax))
      continue;
    // The other aggregate's elements against this one, as the other
    // aggregate's own pair with this element's model would collect them.
    FMcdModelPair Nested{Other, Temp.Model, {Pair->Request[0], Pair->Request[1]}, nullptr, nullptr};
    TakeDefaultRequest(Framework, &Nested);
    FAggregateCollection NestedCollected;
    // The other aggregate's element model, taken at its first element and
    // given back when they are done, as that pair's own would be.
    FElementModel Inner(Framework);
    for (INT j = 0; j < OtherElements && NestedCollected.Count < AggregateContacts; j++) {
      FMcdGeometry* OtherElement;
      const FElementModel::EStand Stood = Inner.StandFor(Other, OtherGeometry, j, OtherData, OtherElement);
      if (Stood == FElementModel::Stop)
        break;
      if (Stood == FElementModel::Skip)
        continue;
      const bool bOverlap = Inner.Placed->bBox ? BoxesOverlap(Inner.Placed->Min, Inner.Placed->Max, Min, Max)
                                               : CheckModelOverlap(Inner.Model, Temp.Model);
      if (bOverlap)
        IntersectElement(Framework, NestedCollected, Inner.Model, OtherElement, McdGeometryGetType(OtherElement),
                         Temp.Model, ElementType, Nested.Request);
    }
    FMcdIntersectResult Sub{};
    Sub.Pair = &Nested;
    Sub.Contacts = NestedCollected.Contacts;
    Sub.Capacity = SimplifyContacts;
    NestedCollected.Finish(&Sub);
    CullInto(Framework, &Nested, &Sub, Collected.Contacts + Collected.Count, AggregateContacts - Collected.Count);
    if (Sub.Touch)
      Collected.Add(Sub, true, Element, ElementType);
  }
  return Collected.Finish(Result);
}

}  // namespace

void KSimpleHello(FMcdModelPair* Pair) {
  INT T1 = GeometryTypeOf(Pair->Model1), T2 = GeometryTypeOf(Pair->Model2);
  SimpleHelloTyped(CurrentFramework(), Pair, T1, T2);
}

INT KIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  return IntersectTyped(CurrentFramework(), Pair, Result, GeometryTypeOf(Pair->Model1), GeometryTypeOf(Pair->Model2));
}

INT KAggregateGenericIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  return AggregateIntersect(CurrentFramework(), Pair, Result);
}

INT KIntersectEach(FMcdModelPairContainer* Container, INT* Iterator, FMcdIntersectResult* Results,
                   INT* ResultCount, INT MaxResults, FMcdContact* Contacts, INT* ContactCount, INT MaxContacts) {
  *ContactCount = 0;
  *ResultCount = 0;
  while (*Iterator < McdModelPairContainerGetStayingEnd(Container)) {
    if (*ContactCount >= MaxContacts || *ResultCount >= MaxResults)
      return 0;
    FMcdModelPair* Pair = McdModelPairContainerGetPair(Container, (*Iterator)++);
    FMcdIntersectResult& R = Results[(*ResultCount)++];
    R = FMcdIntersectResult{};
    R.Contacts = Contacts + *ContactCount;
    R.Capacity = MaxContacts - *ContactCount;
    KIntersect(Pair, &R);
    *ContactCount += R.ContactCount;
  }
  return 1;
}

FKdtContactGroup* CreateContactGroup(FKdtWorld* World, FMcdModelPair* Pair) {
  const DWORD K1 = McdModelGetSortKey(Pair->Model1) & 0xffff, K2 = McdModelGetSortKey(Pair->Model2) & 0xffff;
  FKdtBody* B1 = McdModelGetBody(Pair->Model1);
  FKdtBody* B2 = McdModelGetBody(Pair->Model2);
  if ((!B1 && !B2) || B1 == B2)
    return nullptr;
  FKdtContactGroup* Group = KdtContactGroupCreate(World);
  if (!Group)
    return nullptr;
  // The key wraps as a 32-bit word: k x 32768 + k overflows a signed int for
  // the largest keys.
  if (B1) {
    KdtConstraintSetBodies(KdtContactGroupGetConstraint(Group), B1, B2);
    KdtContactGroupSetSortKey(Group, (INT)(0u - (K1 * 32768u + K2)));
    KdtContactGroupSetSwapped(Group, 0);
  } else {
    KdtConstraintSetBodies(KdtContactGroupGetConstraint(Group), B2, B1);
    KdtContactGroupSetSortKey(Group, (INT)(0u - (K2 * 32768u + K1)));
    KdtContactGroupSetSwapped(Group, 1);
  }
  KdtContactGroupSetGenerator(Group, Pair);
  Pair->ResponseData = Group;
  return Group;
}

// The sense of the normal is chosen once, not per component.
void ConvertCollisionContact(const FKdtContactParams* Params, const FMcdContact* Collision, FKdtContact* Contact,
                             INT bSwapped) {
  const float* N = Collision->Normal;
  if (bSwapped) {
    Contact->Normal[0] = -N[0];
    Contact->Normal[1] = -N[1];
    Contact->Normal[2] = -N[2];
  } else {
    Contact->Normal[0] = N[0];
    Contact->Normal[1] = N[1];
    Contact->Normal[2] = N[2];
  }
  for (INT k = 0; k < 3; k++)
    Contact->Position[k] = Collision->Position[k];
  Contact->Penetration = -Collision->Separation;
  Contact->Params = *Params;
}

void KHandleCollisions(FMcdModelPairContainer* Container, ULevel* Level) {
  const INT Pairs = McdModelPairContainerGetStayingEnd(Container);
  if (Pairs <= 0 || !Level || !Level->RigidBodyWorld || !Level->RigidBodySpace)
    return;
  FKdtWorld* World = Level->RigidBodyWorld;
  FMstBridge* Bridge = Level->RigidBodySpace;
  McdBatchContextReset(MstBridgeGetBatchContext(Bridge));
  // The results of every pair, in a store kept from update to update (each
  // result is set afresh before use). A nested call, were a script event
  // ever to bring one, finds the store taken and makes its own.
  thread_local std::vector<FMcdIntersectResult> SpareResults;
  std::vector<FMcdIntersectResult> Results;
  Results.swap(SpareResults);
  if (Results.size() < size_t(Pairs))
    Results.resize(Pairs);
  FMcdContact Contacts[BatchContacts] = {};
  FPairFacts Facts;
  // The world queries of this narrow phase count the level's meshes once; a
  // nested phase (from a script event) leaves the outer one's count stale.
  const INT OuterCensus = KGData->MeshCensus;
  KGData->MeshCensus = KCENSUS_Stale;
  INT Iterator = 0;
  for (INT bDone = 0; !bDone;) {
    INT ResultCount = 0, ContactCount = 0;
    bDone = KIntersectEach(Container, &Iterator, Results.data(), &ResultCount, Pairs, Contacts, &ContactCount,
                           BatchContacts);
    for (INT r = 0; r < ResultCount; r++) {
      FMcdIntersectResult& R = Results[r];
      FMcdModelPair* Pair = R.Pair;
      const INT M1 = McdModelGetMaterial(Pair->Model1), M2 = McdModelGetMaterial(Pair->Model2);
      FKdtContactGroup* Group = (FKdtContactGroup*)Pair->ResponseData;
      if (!Group)
        Group = CreateContactGroup(World, Pair);
      if (!Group)
        continue;
      const FKdtContactParams* Params = MstBridgeGetContactParams(Bridge, M1, M2);
      MstPerContactCB Callback = MstBridgeGetPerContactCB(Bridge, M1, M2);
      if (!Params)
        continue;
      // The engine's callback reads what the pair's contacts share once.
      Facts.Pair = nullptr;
      const INT bSwapped = KdtContactGroupIsSwapped(Group);
      // Existing contacts are reused in order; a dropped contact's slot takes
      // the next collision contact.
      FKdtContact* Dynamic = KdtContactGroupGetFirstContact(Group);
      for (INT n = 0; n < R.ContactCount; n++) {
        if (!Dynamic)
          Dynamic = KdtContactGroupCreateContact(Group);
        if (!Dynamic)
          break;
        ConvertCollisionContact(Params, &R.Contacts[n], Dynamic, bSwapped);
        INT bKeep = 1;
        if (Callback == KPerContactCB) {
          bKeep = PerContact(Facts, &R, &R.Contacts[n], Dynamic);
        } else if (Callback) {
          bKeep = Callback(&R, &R.Contacts[n], Dynamic);
          Facts.Forget();
          MeshCensusStale();
        }
        if (bKeep)
          Dynamic = KdtContactGroupGetNextContact(Group, Dynamic);
      }
      while (Dynamic) {
        FKdtContact* Next = KdtContactGroupGetNextContact(Group, Dynamic);
        KdtContactGroupDestroyContact(Group, Dynamic);
        Dynamic = Next;
      }
      if (MstPerPairCB PairCallback = MstBridgeGetPerPairCB(Bridge, M1, M2)) {
        PairCallback(&R, Group);
        if (PairCallback != KPerPairCB)
          Facts.Forget();
      }
      FKdtConstraint* Constraint = KdtContactGroupGetConstraint(Group);
      const INT bHasContacts = KdtContactGroupGetCount(Group) > 0;
      if (bHasContacts && !KdtConstraintIsEnabled(Constraint))
        KdtConstraintEnable(Constraint);
      else if (!bHasContacts && KdtConstraintIsEnabled(Constraint))
        KdtConstraintDisable(Constraint);
    }
    if (!bDone && ResultCount == 0)
      break;
  }
  KGData->MeshCensus = OuterCensus == KCENSUS_Off ? KCENSUS_Off : KCENSUS_Stale;
  SpareResults.swap(Results);
}

INT KPerPairCB(FMcdIntersectResult*, FKdtContactGroup*) { return 1; }

namespace {

// The contact callback with the pair's facts, read here when they are not
// the result's pair's.
INT PerContact(FPairFacts& Facts, FMcdIntersectResult* Result, FMcdContact* Collision, FKdtContact* Contact) {
  const FLOAT P = std::max(Contact->Penetration - KGData->PenetrationAllowance, 0.f);
  Contact->Penetration = P * KGData->PenetrationScale;
  if (!NormalWithinBounds(Contact->Normal))
    return 0;

  if (Facts.Pair != Result->Pair)
    Facts.Read(Result->Pair);
  if (Facts.bWithoutParams)
    return 1;
  AActor* A1 = Facts.A1;
  AActor* A2 = Facts.A2;
  UKineticParamsCollision* P1 = Facts.P1;
  UKineticParamsCollision* P2 = Facts.P2;
  FKdtBody* B1 = Facts.B1;
  FKdtBody* B2 = Facts.B2;
  float W[3] = {0, 0, 0};

  // The world's surface under the contact and the contact's feature on it.
  const FKTriSurface* S = nullptr;
  INT D = 0;
  FLOAT F, R;
  if (!A1) {
    if (!A2 || !P2)
      return 1;
    S = (const FKTriSurface*)Collision->Element1;
    D = Collision->Dims & 0xff;
    F = P2->KFriction * (S ? S->FrictionScale : 1.f);
    R = P2->KRestitution * (S ? S->RestitutionScale : 1.f);
    SetContactingWorld(P2);
  } else if (!A2) {
    if (!P1)
      return 1;
    S = (const FKTriSurface*)Collision->Element2;
    D = (Collision->Dims >> 8) & 0xff;
    F = P1->KFriction * (S ? S->FrictionScale : 1.f);
    R = P1->KRestitution * (S ? S->RestitutionScale : 1.f);
    SetContactingWorld(P1);
  } else if (A1 == A2) {
    F = R = 0.f;
  } else if (!Facts.ModelBody1 || !Facts.ModelBody2) {
    // One side is a model without a body: the other's parameters alone, and
    // a moving bodiless side carries the contact along and wakes the body.
    const bool bFirstBodiless = !Facts.ModelBody1;
    AActor* Moving = bFirstBodiless ? A1 : A2;
    UKineticParamsCollision* RestingParams = bFirstBodiless ? P2 : P1;
    F = RestingParams ? RestingParams->KFriction : 0.f;
    R = RestingParams ? RestingParams->KRestitution : 0.f;
    if (!(Moving->ActorFlags & AActor::bNotMovable)) {
      W[0] = Moving->Velocity.X * 0.02f;
      W[1] = Moving->Velocity.Y * 0.02f;
      W[2] = Moving->Velocity.Z * 0.02f;
      if (FKdtBody* Body = bFirstBodiless ? Facts.ModelBody2 : Facts.ModelBody1)
        KdtBodyEnable(Body);
    }
    SetContactingWorld(RestingParams);
  } else {
    F = (P1 ? P1->KFriction : 0.f) * (P2 ? P2->KFriction : 0.f);
    R = (P1 ? P1->KRestitution : 0.f) * (P2 ? P2->KRestitution : 0.f);
  }

  FKdtContactParams& Params = Contact->Params;
  if (F < 0.01f) {
    KdtContactParamsSetType(&Params, 0);
  } else {
    KdtContactParamsSetType(&Params, 2);
    if (Facts.bStaticFriction) {
      KdtContactParamsSetFrictionModel(&Params, 1);
      KdtContactParamsSetFrictionCoeff(&Params, 0.5f * F);
      KdtContactParamsSetSlip(&Params, 0.f);
    } else {
      KdtContactParamsSetFrictionModel(&Params, 0);
      KdtContactParamsSetFrictionCoeff(&Params, 3.4028235e+38f);
      KdtContactParamsSetFriction(&Params, 3.4028235e+38f);
      KdtContactParamsSetSlip(&Params, std::max(1.f / F - 1.f, KGData->WorldEpsilon));
    }
  }
  KdtContactParamsSetRestitution(&Params, R);
  KdtContactParamsSetSoftness(&Params, KGData->ContactSoftness);
  std::copy(W, W + 3, Contact->WorldVelocity);

  // A body may not be pushed out by more than it moves in a step plus the
  // allowed depth (round shapes roll out on their own).
  const INT T1 = Facts.T1, T2 = Facts.T2;
  const bool bRound = T1 == MCD_Sphere || T1 == MCD_Sphyl || T2 == MCD_Sphere || T2 == MCD_Sphyl;
  if ((B1 == nullptr) != (B2 == nullptr) && !bRound) {
    MeVector3 V;
    KdtBodyGetLinearVelocity(B1 ? B1 : B2, V);
    const FLOAT Move = Length3(V) * KGData->StepTime;
    if (P > Move + KGData->MaxPenetrationDepth)
      Contact->Penetration = Move + KGData->MaxPenetrationDepth;
  } else if (B1 && B2 && P > KGData->MaxPenetrationDepth) {
    Contact->Penetration = KGData->MaxPenetrationDepth;
  }

  // The relative velocity serves impacts and tyres only; it is found before
  // the impacts (their script may change the bodies) where one of them
  // needs it.
  const bool bListens1 = Facts.bListens1, bListens2 = Facts.bListens2;
  float V[3];
  const bool bFoundV = bListens1 || bListens2;
  if (bFoundV) {
    Facts.RelativeVelocity(Contact->Position, V);
    const FLOAT SpeedSq = Square3(V);
    const bool bImpact1 = bListens1 && P1 && KImpactAbove(SpeedSq, P1->KImpactThreshold);
    // Two listeners of the same threshold (the usual pair of alike bodies)
    // answer alike.
    const bool bSameThreshold = bListens1 && P1 && P2 && P2->KImpactThreshold == P1->KImpactThreshold;
    const bool bImpact2 =
        bListens2 && P2 && (bSameThreshold ? bImpact1 : KImpactAbove(SpeedSq, P2->KImpactThreshold));
    // Script runs: what it may change is read again for the next contact.
    if (bImpact1 || bImpact2) {
      Facts.Forget();
      MeshCensusStale();
      FVector Pos, Vel;
      KME2UPosition(&Pos, Contact->Position);
      KME2UPosition(&Vel, V);
      const FVector Normal(Contact->Normal[0], Contact->Normal[1], Contact->Normal[2]);
      if (bImpact1)
        A1->eventKImpact(A2, Pos, Vel, Normal);
      if (bListens2 && P2 && KImpactAbove(SpeedSq, P2->KImpactThreshold))
        A2->eventKImpact(A1, Pos, Vel, Normal);
    }
  }
  return KTireContact(Result, Collision, Contact, Facts, S, D, bFoundV ? V : nullptr);
}

}  // namespace

// The root's and the product's rounding move the product's square by less
// than 2^-21 of itself: where the squares lie farther apart than 2^-20 they
// answer alike without the root's wait.
UBOOL KImpactAbove(FLOAT SpeedSq, FLOAT Threshold) {
  if (Threshold > 0.f && SpeedSq >= 0.f) {
    const double Square = 2500.0 * SpeedSq, Limit = double(Threshold) * Threshold;
    if (Square * (1.0 + 0x1p-20) < Limit)
      return false;
    if (Square * (1.0 - 0x1p-20) > Limit)
      return true;
  }
  return 50.f * std::sqrt(SpeedSq) > Threshold;
}

INT KPerContactCB(FMcdIntersectResult* Result, FMcdContact* Collision, FKdtContact* Contact) {
  FPairFacts Facts;
  return PerContact(Facts, Result, Collision, Contact);
}
