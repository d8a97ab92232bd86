// Registration and script tables of the navigation points and their reach links.
#include "Engine/Actors/NavigationPoint.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/PhysicsCommon.h"
#include "Engine/Movement/RouteSearch.h"

// Registers the navigation classes with script and answers cover, link and neighbour queries for
// both the actor node and the light-weight node. The two kinds hold their own PathList and
// CoverBits, so file-local helpers take these as arguments, and the members and script natives are
// thin wrappers around them. EditDetermineCover fills CoverBits by tracing the level; the cover
// queries only read those bits, so they reflect the level as it was when last measured. A door's
// InitForPathFinding builds the mover chain that its geometry query walks.
IMPLEMENT_CLASS(ANavigationPoint)
BEGIN_SCRIPT_LAYOUT(ANavigationPoint)
  SCRIPT_PROPERTY(VisitedCost, 0)
  SCRIPT_PROPERTY(NextQueued, CPF_Transient)
  SCRIPT_PROPERTY(PrevQueued, CPF_Transient)
  SCRIPT_PROPERTY(RouteParent, CPF_Transient)
  SCRIPT_PROPERTY(NodeCost, 0)
  SCRIPT_PROPERTY(BaseCost, CPF_Edit)
  SCRIPT_PROPERTY(TempCost, 0)
  SCRIPT_FIXED_ARRAY(FearCost, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(NavFlags, bNotDestination, ThisClass::bNotDestination, 0)
  SCRIPT_BOOL(NavFlags, bNoFormation, ThisClass::bNoFormation, 0)
  SCRIPT_BOOL(NavFlags, bVehicleOccupied, ANavigationPoint::bVehicleOccupied, 0)
  SCRIPT_BOOL(NavFlags, bAvoided, ThisClass::bAvoided, 0)
  SCRIPT_BOOL(NavFlags, bObstructed, ThisClass::bObstructed, 0)
  SCRIPT_BOOL(NavFlags, bClosed, ThisClass::bClosed, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_01000000, 0x01000000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00800000, 0x00800000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00400000, 0x00400000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00200000, 0x00200000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00100000, 0x00100000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00080000, 0x00080000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00040000, 0x00040000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00020000, 0x00020000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00010000, 0x00010000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00008000, 0x00008000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00004000, 0x00004000u, 0)
  SCRIPT_BOOL(NavFlags, bSpecialPath, ThisClass::bSpecialPath, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00001000, 0x00001000u, 0)
  SCRIPT_BOOL(NavFlags, bTankNode, ThisClass::bTankNode, 0)
  SCRIPT_PROPERTY(FormationUseCount, CPF_Transient)
  SCRIPT_PROPERTY(CoverCheckDistance, CPF_Edit)
  SCRIPT_BOOL(RouteFlags, bRouteGoal, ThisClass::bRouteGoal, CPF_Transient)
  SCRIPT_BOOL(RouteFlags, bNextRouteGoal, ThisClass::bNextRouteGoal, CPF_Transient)
  SCRIPT_PROPERTY(ClaimedBy, CPF_Transient)
  SCRIPT_FIXED_ARRAY(CoverBits, 0)
  SCRIPT_PROPERTY(Team, CPF_Edit)
  SCRIPT_BOOL(MoveHintFlags, bPrepareOnArrival, ThisClass::bPrepareOnArrival, 0)
  SCRIPT_BOOL(MoveHintFlags, bPrepareOnSpecialPath, ThisClass::bPrepareOnSpecialPath, 0)
  SCRIPT_BOOL(MoveHintFlags, bNoSerpentine, ThisClass::bNoSerpentine, 0)
  SCRIPT_BOOL(MoveHintFlags, bNoSerpentineAlt, ThisClass::bNoSerpentineAlt, 0)
  SCRIPT_BOOL(MoveHintFlags, bCarriesSound, ThisClass::bCarriesSound, 0)
  SCRIPT_PROPERTY(InventoryCache, 0)
  SCRIPT_PROPERTY(InventoryDistance, 0)
END_SCRIPT_LAYOUT(ANavigationPoint)
IMPLEMENT_CLASS(ADoor)
BEGIN_SCRIPT_LAYOUT(ADoor)
  SCRIPT_PROPERTY(DoorTag, CPF_Edit)
  SCRIPT_PROPERTY(MyDoor, 0)
END_SCRIPT_LAYOUT(ADoor)
IMPLEMENT_CLASS(AAutoDoor)
SCRIPT_LAYOUT_EMPTY(AAutoDoor)
IMPLEMENT_CLASS(AJumpDest)
SCRIPT_LAYOUT_EMPTY(AJumpDest)
IMPLEMENT_CLASS(AJumpPad)
SCRIPT_LAYOUT_EMPTY(AJumpPad)
IMPLEMENT_CLASS(ALiftCenter)
SCRIPT_LAYOUT_EMPTY(ALiftCenter)
IMPLEMENT_CLASS(ALiftExit)
SCRIPT_LAYOUT_EMPTY(ALiftExit)
IMPLEMENT_CLASS(APathNode)
SCRIPT_LAYOUT_EMPTY(APathNode)
IMPLEMENT_CLASS(ASmallNavigationPoint)
SCRIPT_LAYOUT_EMPTY(ASmallNavigationPoint)
IMPLEMENT_CLASS(AAIMarker)
SCRIPT_LAYOUT_EMPTY(AAIMarker)
IMPLEMENT_CLASS(AInventorySpot)
BEGIN_SCRIPT_LAYOUT(AInventorySpot)
  SCRIPT_PROPERTY(MarkedItem, 0)
END_SCRIPT_LAYOUT(AInventorySpot)
IMPLEMENT_CLASS(ALadder)
BEGIN_SCRIPT_LAYOUT(ALadder)
  SCRIPT_PROPERTY(MyLadder, 0)
END_SCRIPT_LAYOUT(ALadder)
IMPLEMENT_CLASS(AAutoLadder)
SCRIPT_LAYOUT_EMPTY(AAutoLadder)
IMPLEMENT_CLASS(APlayerStart)
SCRIPT_LAYOUT_EMPTY(APlayerStart)
IMPLEMENT_CLASS(ATeleporter)
SCRIPT_LAYOUT_EMPTY(ATeleporter)
IMPLEMENT_CLASS(AWarpZoneMarker)
BEGIN_SCRIPT_LAYOUT(AWarpZoneMarker)
  SCRIPT_PROPERTY(MarkedZone, 0)
END_SCRIPT_LAYOUT(AWarpZoneMarker)
IMPLEMENT_CLASS(UNavigationPointLite)
BEGIN_SCRIPT_LAYOUT(UNavigationPointLite)
  SCRIPT_PROPERTY(CollisionRadius, 0)
  SCRIPT_PROPERTY(CollisionHeight, 0)
  SCRIPT_PROPERTY(Location, 0)
  SCRIPT_PROPERTY(Rotation, 0)
  SCRIPT_PROPERTY(NodeName, 0)
  SCRIPT_PROPERTY(PhysicsVolume, CPF_Transient)
  SCRIPT_PROPERTY(Physics, 0)
  SCRIPT_PROPERTY(NextQueued, CPF_Transient)
  SCRIPT_PROPERTY(PrevQueued, CPF_Transient)
  SCRIPT_PROPERTY(RouteParent, CPF_Transient)
  SCRIPT_PROPERTY(ClaimedBy, CPF_Transient)
  SCRIPT_PROPERTY(VisitedCost, 0)
  SCRIPT_PROPERTY(NodeCost, 0)
  SCRIPT_PROPERTY(BaseCost, 0)
  SCRIPT_PROPERTY(TempCost, 0)
  SCRIPT_FIXED_ARRAY(FearCost, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(NavFlags, bNotDestination, 0x40000000u, 0)
  SCRIPT_BOOL(NavFlags, bNoFormation, 0x20000000u, 0)
  SCRIPT_BOOL(NavFlags, bVehicleOccupied, ANavigationPoint::bVehicleOccupied, 0)
  SCRIPT_BOOL(NavFlags, bAvoided, 0x08000000u, 0)
  SCRIPT_BOOL(NavFlags, bObstructed, 0x04000000u, 0)
  SCRIPT_BOOL(NavFlags, bClosed, 0x02000000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_01000000, 0x01000000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00800000, 0x00800000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00400000, 0x00400000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00200000, 0x00200000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00100000, 0x00100000u, 0)
  SCRIPT_BOOL(NavFlags, bNavFlags_00080000, 0x00080000u, 0)
  SCRIPT_BOOL(NavFlags, bSpecialPath, ThisClass::bSpecialPath, 0)
  SCRIPT_BOOL(NavFlags, bTankNode, ThisClass::bTankNode, 0)
  SCRIPT_FIXED_ARRAY(CoverBits, 0)
  SCRIPT_PROPERTY(Team, 0)
  SCRIPT_BOOL(RouteFlags, bRouteGoal, 0x80000000u, CPF_Transient)
  SCRIPT_BOOL(RouteFlags, bNextRouteGoal, 0x40000000u, CPF_Transient)
  SCRIPT_PROPERTY(InventoryCache, 0)
  SCRIPT_PROPERTY(InventoryDistance, 0)
  SCRIPT_BOOL(MoveHintFlags, bPrepareOnArrival, ANavigationPoint::bPrepareOnArrival, 0)
  SCRIPT_BOOL(MoveHintFlags, bPrepareOnSpecialPath, ANavigationPoint::bPrepareOnSpecialPath, 0)
  SCRIPT_BOOL(MoveHintFlags, bNoSerpentine, ANavigationPoint::bNoSerpentine, 0)
  SCRIPT_BOOL(MoveHintFlags, bNoSerpentineAlt, ANavigationPoint::bNoSerpentineAlt, 0)
  SCRIPT_BOOL(MoveHintFlags, bCarriesSound, ANavigationPoint::bCarriesSound, 0)
  SCRIPT_PROPERTY(FormationUseCount, CPF_Transient)
END_SCRIPT_LAYOUT(UNavigationPointLite)
IMPLEMENT_CLASS(UPathNodeLite)
SCRIPT_LAYOUT_EMPTY(UPathNodeLite)
IMPLEMENT_CLASS(UReachSpec)
BEGIN_SCRIPT_LAYOUT(UReachSpec)
  SCRIPT_PROPERTY(Distance, 0)
  SCRIPT_PROPERTY(CollisionRadius, 0)
  SCRIPT_PROPERTY(CollisionHeight, 0)
  SCRIPT_PROPERTY(MaxLandingSpeed, 0)
  SCRIPT_PROPERTY(Start, 0)
  SCRIPT_PROPERTY(End, 0)
  SCRIPT_PROPERTY(ReachFlags, 0)
  SCRIPT_PROPERTY(bSpecialPath, 0)
  SCRIPT_PROPERTY(CoverProne, 0)
  SCRIPT_PROPERTY(CoverCrouch, 0)
  SCRIPT_PROPERTY(CoverStand, 0)
END_SCRIPT_LAYOUT(UReachSpec)

// The script signatures of the natives.
struct FCoverNativeParms {
  // CoverNative reads its parameters in this order, so these fields, the signature macro and the
  // P_GET lines have to change together.
  FVector ThreatLocation;
  INT Posture;
  DWORD ReturnValue;
};
typedef FCoverNativeParms ANavigationPoint_execProvidesCoverFrom_Parms;
typedef FCoverNativeParms ANavigationPoint_execProvidesDoubleCoverFrom_Parms;
typedef FCoverNativeParms UNavigationPointLite_execProvidesCoverFrom_Parms;
typedef FCoverNativeParms UNavigationPointLite_execProvidesDoubleCoverFrom_Parms;
struct FNearestNeighborParms {
  // Typed as the common base because a link may end at either kind of node.
  UActorLite* ReturnValue;
};
typedef FNearestNeighborParms ANavigationPoint_execFindNearestUnclaimedNeighbor_Parms;
typedef FNearestNeighborParms UNavigationPointLite_execFindNearestUnclaimedNeighbor_Parms;
struct UNavigationPointLite_execSetLocation_Parms {
  FVector NewLocation;
  DWORD ReturnValue;
};
// One signature serves four natives. The -1 means no fixed native number, so the functions are
// bound by name through the tables below; their IMPLEMENT_FUNCTION lines carry the same -1.
#define COVER_NATIVE_SIGNATURE(TClass, Name)  \
  BEGIN_SCRIPT_NATIVE_FUNCTION(TClass, Name, -1, 0) \
    SCRIPT_PARM(ThreatLocation, 0)              \
    SCRIPT_PARM(Posture, 0)                     \
    SCRIPT_BOOL_RETURN(ReturnValue)             \
  END_SCRIPT_NATIVE_FUNCTION(TClass, Name, -1)
#define NEIGHBOR_NATIVE_SIGNATURE(TClass)                              \
  BEGIN_SCRIPT_NATIVE_FUNCTION(TClass, FindNearestUnclaimedNeighbor, -1, 0) \
    SCRIPT_RETURN(ReturnValue)                                         \
  END_SCRIPT_NATIVE_FUNCTION(TClass, FindNearestUnclaimedNeighbor, -1)
COVER_NATIVE_SIGNATURE(ANavigationPoint, ProvidesCoverFrom)
COVER_NATIVE_SIGNATURE(ANavigationPoint, ProvidesDoubleCoverFrom)
NEIGHBOR_NATIVE_SIGNATURE(ANavigationPoint)
COVER_NATIVE_SIGNATURE(UNavigationPointLite, ProvidesCoverFrom)
COVER_NATIVE_SIGNATURE(UNavigationPointLite, ProvidesDoubleCoverFrom)
NEIGHBOR_NATIVE_SIGNATURE(UNavigationPointLite)
BEGIN_SCRIPT_NATIVE_FUNCTION(UNavigationPointLite, SetLocation, -1, 0)
  SCRIPT_PARM(NewLocation, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UNavigationPointLite, SetLocation, -1)

// Natives by name.
FNativeEntry GEngineANavigationPointNatives[] = {
    MAP_NATIVE(ANavigationPoint, execProvidesCoverFrom)
    MAP_NATIVE(ANavigationPoint, execProvidesDoubleCoverFrom)
    MAP_NATIVE(ANavigationPoint, execFindNearestUnclaimedNeighbor)
    {nullptr, nullptr},
};
// A new native needs a signature, an entry above the null pair that closes the table, an exec body
// and an IMPLEMENT_FUNCTION line.
IMPLEMENT_NATIVE_LOOKUP(Engine, ANavigationPoint)
FNativeEntry GEngineUNavigationPointLiteNatives[] = {
    MAP_NATIVE(UNavigationPointLite, execProvidesCoverFrom)
    MAP_NATIVE(UNavigationPointLite, execProvidesDoubleCoverFrom)
    MAP_NATIVE(UNavigationPointLite, execFindNearestUnclaimedNeighbor)
    MAP_NATIVE(UNavigationPointLite, execSetLocation)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, UNavigationPointLite)

namespace {

// The first of Links ending at Dest.
UReachSpec* LinkTo(const TArrayNoInit<UReachSpec*>& Links, UActorLite* Dest) {
  // Null entries are passed over, and of two links to the same Dest the lower index wins.
  for (INT i = 0; i < Links.Num(); i++)
    if (UReachSpec* Reach = Links(i))
      if (Reach->End == Dest)
        return Reach;
  return nullptr;
}

// The cover byte of a posture level; none for a level out of 0..2.
BYTE CoverByte(const BYTE* CoverBits, INT Posture) { return Posture >= 0 && Posture < 3 ? CoverBits[Posture] : 0; }

// Each posture has one byte with a bit for each of eight directions around the node. A posture out
// of range reads as an empty byte, so the answer is no cover.
UBOOL CoversSector(const BYTE* CoverBits, const FVector& NodeLocation, const FVector& ThreatLocation, INT Posture) {
  return (CoverByte(CoverBits, Posture) & ThreatSectorBit(NodeLocation, ThreatLocation)) != 0;
}

// The threat's sector and the neighbouring sector on the threat's side of
// its centre must both be covered.
UBOOL CoversTwoSectors(const BYTE* CoverBits, const FVector& NodeLocation, const FVector& ThreatLocation,
                       INT Posture) {
  // Adding 4096, half a sector, centres sector N on yaw N * 8192, the direction EditDetermineCover
  // traces for bit N. The mask brings the sum into one turn of 65536, so Sector stays in 0..7 for
  // negative yaws too.
  const INT Yaw = ((ThreatLocation - NodeLocation).Rotation().Yaw + 4096) & 0xFFFF;
  const FLOAT F = Yaw / 8192.f;
  const INT Sector = (INT)F;
  // On or past the sector's centre the next sector is taken, short of it the previous one. Yaw
  // 9000 gives F of about 1.6, so sector 1 and neighbour 2; yaw 8000 gives about 1.48, so sector 1
  // and neighbour 0. The & 7 wraps 8 to 0, and adding 7 in place of subtracting 1 keeps sector 0
  // from going negative.
  const INT Neighbour = (FLOAT)(Sector + 1) - F <= 0.5f ? (Sector + 1) & 7 : (Sector + 7) & 7;
  const BYTE Bits = CoverByte(CoverBits, Posture);
  return (Bits & (1 << Sector)) && (Bits & (1 << Neighbour));
}

// The end of the shortest link whose end no pawn claims; the earlier of
// equal links.
UActorLite* NearestUnclaimedNeighbor(const TArrayNoInit<UReachSpec*>& Links) {
  UReachSpec* Best = nullptr;
  for (INT i = 0; i < Links.Num(); i++) {
    UReachSpec* Reach = Links(i);
    // An end that is no navigation point has no claimer and so counts as free.
    if (!Reach || !Reach->End || NodeClaimedBy(Reach->End))
      continue;
    if (!Best || Reach->Distance < Best->Distance)
      Best = Reach;
  }
  // Null when the list is empty or each link is missing, has no end or ends at a claimed node.
  return Best ? Best->End : nullptr;
}

// Cover needs only a yes or no, so its rays may settle for any hit. The floor trace leaves
// TB_AnyHit out because its hit location is used as the floor's height.
constexpr DWORD TRACE_Cover = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit;  // 0x286
constexpr DWORD TRACE_CoverFloor = TB_Movers | TB_WorldBsp | TB_WorldActors;      // 0x86
// The licensee version from which points store their kind bits.
constexpr INT LICENSEE_VER_NAV_KIND_BITS = 11;

}  // namespace

// The two node classes each declare their own GetReachSpecTo, so casts settle the kind first.
UReachSpec* NodeReachSpecTo(UActorLite* Node, UActorLite* Dest) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->GetReachSpecTo(Dest);
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->GetReachSpecTo(Dest);
  return nullptr;
}

// A free node and an object that is no node both give null here; a caller that must tell them
// apart has to ask NodeClaimer, which returns null only for the latter.
APawn* NodeClaimedBy(UActorLite* Node) {
  APawn** Claimer = NodeClaimer(Node);
  return Claimer ? *Claimer : nullptr;
}

UReachSpec* ANavigationPoint::GetReachSpecTo(UActorLite* Dest) { return LinkTo(PathList, Dest); }
UReachSpec* UNavigationPointLite::GetReachSpecTo(UActorLite* Dest) { return LinkTo(PathList, Dest); }

// The pawn is left unnamed because the answer rests on the node alone; the method is virtual, so
// an override may still use it.
UBOOL ANavigationPoint::ProvidesCoverFrom(const FVector& ThreatLocation, INT Posture, APawn*) {
  return CoversSector(CoverBits, Location, ThreatLocation, Posture);
}
UBOOL ANavigationPoint::ProvidesDoubleCoverFrom(const FVector& ThreatLocation, INT Posture, APawn*) {
  return CoversTwoSectors(CoverBits, Location, ThreatLocation, Posture);
}
UBOOL UNavigationPointLite::ProvidesCoverFrom(const FVector& ThreatLocation, INT Posture) {
  return CoversSector(CoverBits, Location, ThreatLocation, Posture);
}
UBOOL UNavigationPointLite::ProvidesDoubleCoverFrom(const FVector& ThreatLocation, INT Posture) {
  return CoversTwoSectors(CoverBits, Location, ThreatLocation, Posture);
}

UBOOL ANavigationPoint::CheckForCover(FVector Start, FVector Direction, FLOAT Length, FVector* HitLocation) {
  if (!XLevel)
    return 0;
  // Normalised so that Length is a distance in world units whatever the size of the vector passed
  // in.
  Direction = Direction.SafeNormal();
  const FVector End = Start + Direction * Length;
  // For a level Direction this is a horizontal vector 8 units long: facing +X it is (0, -8, 0),
  // which puts the corner rays at Y and Z of plus or minus 8. For a Direction straight up or down
  // the cross product is zero and the corner rays coincide in pairs.
  const FVector Side = (Direction ^ FVector(0.f, 0.f, 1.f)) * 8.f;
  const FVector Up(0.f, 0.f, 8.f);
  const FVector Offsets[] = {FVector(0.f, 0.f, 0.f), Up + Side, Up - Side, -Up + Side, -Up - Side};
  for (const FVector& Offset : Offsets) {
    FCheckResult Hit(1.f);
    XLevel->SingleLineCheck(Hit, nullptr, End + Offset, Start + Offset, TRACE_Cover);
    // Time starts at 1, the far end of the ray, and falls below it on a hit. HitLocation is left
    // untouched when all five rays miss.
    if (Hit.Time < 1.f) {
      if (HitLocation)
        *HitLocation = Hit.Location;
      return 1;
    }
  }
  return 0;
}

// Indexed by posture. With a CoverCheckDistance of 400, the prone, crouched and standing rays
// reach 200, 300 and 400 units.
const ANavigationPoint::FCoverLevel ANavigationPoint::CoverLevels[3] = {{48.f, 0.5f}, {90.f, 0.75f}, {168.f, 1.f}};

void ANavigationPoint::EditDetermineCover() {
  // Cleared ahead of the early returns, so a node without a level or a floor ends with no cover
  // instead of its old bits.
  CoverBits[0] = CoverBits[1] = CoverBits[2] = 0;
  if (!XLevel)
    return;
  FCheckResult Floor(1.f);
  // SingleLineCheck returns true when the line is clear, so true here means that nothing was hit
  // within 400 units below the node.
  if (XLevel->SingleLineCheck(Floor, nullptr, Location - FVector(0.f, 0.f, 400.f), Location, TRACE_CoverFloor))
    return;  // no floor: no cover
  const FCoverLevel* Levels = CoverLevels;
  for (INT i = 0; i < 8; i++) {
    // Bit i stands for yaw i * 8192, an eighth of a turn each: bit 2 is yaw 16384, a quarter turn.
    // The sector arithmetic in CoversTwoSectors relies on this numbering.
    const FVector Direction = FRotator(0, i * 8192, 0).Vector();
    for (INT Posture = 0; Posture < 3; Posture++) {
      FVector HitLocation;
      // Eye heights count from the floor that was hit, not from the node, so a node placed higher
      // above the same floor measures the same cover.
      if (CheckForCover(Floor.Location + FVector(0.f, 0.f, Levels[Posture].EyeHeight), Direction,
                        Levels[Posture].LengthScale * CoverCheckDistance, &HitLocation))
        CoverBits[Posture] |= 1 << i;
    }
  }
}

void ANavigationPoint::Serialize(FArchive& Ar) {
  AActor::Serialize(Ar);
  // Added with OR so that the other kind bits survive; version 10 gets the bit here, version 11
  // does not.
  if (Ar.LicenseeVer() < LICENSEE_VER_NAV_KIND_BITS)
    KindFlags |= KIND_ActorNavPoint;
}

AActor* ADoor::AssociatedLevelGeometry() { return MyDoor; }

// Follows Follower from MyDoor, the chain InitForPathFinding builds. A null Other is answered no
// without a walk.
UBOOL ADoor::HasAssociatedLevelGeometry(AActor* Other) {
  // The follower chain comes from the map: one that loops ends where its
  // loop closes.
  return Other && ChainReaches(MyDoor, Other, [](AMover* Mover) { return Mover->Follower; });
}

// Builds the chain in one pass over the level's actors. The first mover tagged DoorTag becomes
// MyDoor and its own Leader; later movers with the tag or in its group join behind it.
void ADoor::InitForPathFinding() {
  // This test comes before the reset, so a door without a tag keeps the MyDoor it already has.
  if (DoorTag == NAME_None)
    return;
  MyDoor = nullptr;
  if (!XLevel)
    return;
  for (INT i = 0; i < XLevel->Actors.Num(); i++) {
    AMover* Mover = Cast<AMover>(XLevel->Actors(i));
    if (!Mover)
      continue;
    // Membership is measured against the first mover, so it can hold only once MyDoor is set.
    // Group 0 counts as no group, so two movers of group 0 are not joined by it.
    const UBOOL bSameGroup = MyDoor && Mover->MoverGroup != 0 && Mover->MoverGroup == MyDoor->MoverGroup;
    if (Mover->Tag != DoorTag && !bSameGroup)
      continue;
    // Two movers with the door's tag but no common group are both reported, yet the second still
    // joins the chain.
    if (MyDoor && !bSameGroup) {
      GWarn->MapCheck_Add(0, MyDoor, "Door has same tag as another door");
      GWarn->MapCheck_Add(0, Mover, "Door has same tag as another door");
    }
    Mover->DoorMarker = this;
    if (!MyDoor) {
      MyDoor = Mover;
      Mover->Leader = Mover;
      Mover->Follower = nullptr;
    } else {
      Mover->Leader = MyDoor;
      // Inserts directly behind the leader, so movers found in the order A, B, C are chained A, C,
      // B. The old follower is taken over before MyDoor->Follower is overwritten; otherwise B
      // would drop out of the chain.
      Mover->Follower = MyDoor->Follower;
      MyDoor->Follower = Mover;
    }
  }
  if (!MyDoor)
    GWarn->MapCheck_Add(1, this, "No Mover found for this Door");
}

namespace {

// The cover natives' body: a threat location and a posture level, then
// Answer's verdict as a script bool.
template <class TAnswer>
void CoverNative(FFrame& Stack, RESULT_DECL, TAnswer&& Answer) {
  // Each read advances through the script's bytecode, so the order must match the declared
  // parameters; P_FINISH then steps past the end of the list.
  P_GET_STRUCT(FVector, ThreatLocation);
  P_GET_INT(Posture);
  P_FINISH;
  *(DWORD*)Result = Answer(ThreatLocation, Posture) ? SCRIPT_TRUE : 0;
}

}  // namespace

void ANavigationPoint::execProvidesCoverFrom(FFrame& Stack, RESULT_DECL) {
  // Script supplies no pawn, hence the nullptr. ProvidesCoverFrom is virtual, so an override in a
  // subclass answers script calls too.
  CoverNative(Stack, Result, [this](const FVector& T, INT P) { return ProvidesCoverFrom(T, P, nullptr); });
}
IMPLEMENT_FUNCTION(ANavigationPoint, -1, execProvidesCoverFrom)

void ANavigationPoint::execProvidesDoubleCoverFrom(FFrame& Stack, RESULT_DECL) {
  CoverNative(Stack, Result, [this](const FVector& T, INT P) { return ProvidesDoubleCoverFrom(T, P, nullptr); });
}
IMPLEMENT_FUNCTION(ANavigationPoint, -1, execProvidesDoubleCoverFrom)

void ANavigationPoint::execFindNearestUnclaimedNeighbor(FFrame& Stack, RESULT_DECL) {
  // There are no parameters, but the end of the list in the bytecode must still be stepped past.
  P_FINISH;
  *(UActorLite**)Result = NearestUnclaimedNeighbor(PathList);
}
IMPLEMENT_FUNCTION(ANavigationPoint, -1, execFindNearestUnclaimedNeighbor)

void UNavigationPointLite::execProvidesCoverFrom(FFrame& Stack, RESULT_DECL) {
  CoverNative(Stack, Result, [this](const FVector& T, INT P) { return ProvidesCoverFrom(T, P); });
}
IMPLEMENT_FUNCTION(UNavigationPointLite, -1, execProvidesCoverFrom)

void UNavigationPointLite::execProvidesDoubleCoverFrom(FFrame& Stack, RESULT_DECL) {
  CoverNative(Stack, Result, [this](const FVector& T, INT P) { return ProvidesDoubleCoverFrom(T, P); });
}
IMPLEMENT_FUNCTION(UNavigationPointLite, -1, execProvidesDoubleCoverFrom)

void UNavigationPointLite::execFindNearestUnclaimedNeighbor(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(UActorLite**)Result = NearestUnclaimedNeighbor(PathList);
}
IMPLEMENT_FUNCTION(UNavigationPointLite, -1, execFindNearestUnclaimedNeighbor)

void UNavigationPointLite::execSetLocation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, NewLocation);
  P_FINISH;
  // Only Location changes: CoverBits and the distances stored in the links stay as they were. The
  // result is true for any location.
  Location = NewLocation;
  *(DWORD*)Result = SCRIPT_TRUE;
}
IMPLEMENT_FUNCTION(UNavigationPointLite, -1, execSetLocation)
