// Bullet impacts: registration, script tables, the handler choice, the impact
// itself and the bullet-hole ring.
#include "zulBase/ImpactManager.h"

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Material.h"
#include "zulBase/zulBaseNames.h"

// Turns a bullet hit into effects, a sound, a bullet hole and a script message. The manager first
// finds a viewer and tests view and distance, then picks a handler by surface type and raises that
// handler's script events. Holes come from a ring of decal actors, filled on demand and then moved
// from impact to impact. The message goes out last, whether or not a handler was found.
IMPLEMENT_CLASS(AMaterialImpact)
BEGIN_SCRIPT_LAYOUT(AMaterialImpact)
  SCRIPT_FIXED_ARRAY(DecalMaterials, 0)
  SCRIPT_FIXED_ARRAY(ImpactTexts, 0)
END_SCRIPT_LAYOUT(AMaterialImpact)

BEGIN_SCRIPT_EVENT(AMaterialImpact, HandleBulletImpact, 0)
  SCRIPT_PARM(HitActor, 0)
  SCRIPT_PARM(Shooter, 0)
  SCRIPT_PARM(ImpactType, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitRotation, 0)
  SCRIPT_BOOL_PARM(bLowDetail, 0)
END_SCRIPT_EVENT(AMaterialImpact, HandleBulletImpact)
BEGIN_SCRIPT_EVENT(AMaterialImpact, PlayBulletImpactSound, 0)
  SCRIPT_PARM(ImpactType, 0)
  SCRIPT_PARM(HitLocation, 0)
END_SCRIPT_EVENT(AMaterialImpact, PlayBulletImpactSound)

#define IMPACT_HANDLER_TABLES(TClass) \
  IMPLEMENT_CLASS(TClass)             \
  SCRIPT_LAYOUT_EMPTY(TClass)
IMPACT_HANDLER_TABLES(AImpactHandlerDefault)
IMPACT_HANDLER_TABLES(AImpactHandlerDirt)
IMPACT_HANDLER_TABLES(AImpactHandlerGrass)
IMPACT_HANDLER_TABLES(AImpactHandlerMetal)
IMPACT_HANDLER_TABLES(AImpactHandlerPlaster)
IMPACT_HANDLER_TABLES(AImpactHandlerShrubbery)
IMPACT_HANDLER_TABLES(AImpactHandlerStone)
IMPACT_HANDLER_TABLES(AImpactHandlerWood)
IMPACT_HANDLER_TABLES(AImpactHandlerAsparagus)
IMPACT_HANDLER_TABLES(AImpactHandlerAirExplosions)
IMPACT_HANDLER_TABLES(AImpactHandlerWater)
IMPACT_HANDLER_TABLES(AImpactHandlerHay)
IMPACT_HANDLER_TABLES(AImpactHandlerFlesh)
#undef IMPACT_HANDLER_TABLES

IMPLEMENT_CLASS(AzulBulletImpactDecal)
BEGIN_SCRIPT_LAYOUT(AzulBulletImpactDecal)
  SCRIPT_BOOL(DecalFlags, bRandomRoll, ThisClass::bRandomRoll, 0)
  SCRIPT_PROPERTY(DecalScale, 0)
  SCRIPT_BOOL(DecalStateFlags, bDecalFlag_80000000, ThisClass::bDecalFlag_80000000, 0)
  SCRIPT_BOOL(DecalStateFlags, bDecalAttached, ThisClass::bDecalAttached, CPF_Transient)
END_SCRIPT_LAYOUT(AzulBulletImpactDecal)

IMPLEMENT_CLASS(UImpactManager)
BEGIN_SCRIPT_LAYOUT(UImpactManager)
  SCRIPT_PROPERTY(Handler1, 0)
  SCRIPT_PROPERTY(Handler2, 0)
  SCRIPT_PROPERTY(Handler3, 0)
  SCRIPT_PROPERTY(Handler4, 0)
  SCRIPT_PROPERTY(Handler5, 0)
  SCRIPT_PROPERTY(Handler6, 0)
  SCRIPT_PROPERTY(Handler7, 0)
  SCRIPT_PROPERTY(Handler8, 0)
  SCRIPT_PROPERTY(Handler9, 0)
  SCRIPT_PROPERTY(Handler10, 0)
  SCRIPT_PROPERTY(Handler11, 0)
  SCRIPT_PROPERTY(DefaultHandler, 0)
  SCRIPT_CLASS(ImpactMessageClass, UObject, 0)
  SCRIPT_PROPERTY(LocalController, CPF_Transient)
  SCRIPT_PROPERTY(Decals, 0)
  SCRIPT_PROPERTY(DecalSetting, 0)
  SCRIPT_PROPERTY(NextDecal, 0)
  SCRIPT_PROPERTY(DecalDistanceSq, 0)
  SCRIPT_PROPERTY(SoundDistanceSq, 0)
  SCRIPT_BOOL(ImpactFlags, bSoundDistanceCheck, ThisClass::bSoundDistanceCheck, 0)
  SCRIPT_BOOL(ImpactFlags, bViewConeCheck, ThisClass::bViewConeCheck, 0)
END_SCRIPT_LAYOUT(UImpactManager)

// The engine's HandleBulletImpact event is this native.
BEGIN_SCRIPT_NATIVE_FUNCTION(UImpactManager, HandleBulletImpact, -1, FUNC_Event)
  SCRIPT_PARM(HitActor, 0)
  SCRIPT_PARM(Shooter, 0)
  SCRIPT_PARM(HitMaterial, 0)
  SCRIPT_BOOL_PARM(bFlesh, CPF_OptionalParm)
  SCRIPT_PARM(ImpactType, 0)
  SCRIPT_OUT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitRotation, 0)
END_SCRIPT_NATIVE_FUNCTION(UImpactManager, HandleBulletImpact, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(UImpactManager, GetCorrectHandler, -1, 0)
  SCRIPT_PARM(SurfaceType, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UImpactManager, GetCorrectHandler, -1)

FNativeEntry GzulBaseUImpactManagerNatives[] = {
    MAP_NATIVE(UImpactManager, execGetCorrectHandler)
    MAP_NATIVE(UImpactManager, execHandleBulletImpact)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, UImpactManager)

// Handlers

void AMaterialImpact::eventHandleBulletImpact(AActor* HitActor, AActor* Shooter, BYTE ImpactType, FVector HitLocation,
                                              FRotator HitRotation, UBOOL bLowDetail) {
  // The names must be registered before ZULBASE_HandleBulletImpact is used to find the event.
  zulBase_RegisterNames();
  AMaterialImpact_eventHandleBulletImpact_Parms Parms{HitActor,    Shooter,     ImpactType,
                                                      HitLocation, HitRotation, bLowDetail ? SCRIPT_TRUE : 0};
  RaiseScriptEvent(this, ZULBASE_HandleBulletImpact, &Parms);
}

// HitLocation travels by value in the parameter block, so script cannot change the caller's
// vector.
void AMaterialImpact::eventPlayBulletImpactSound(BYTE ImpactType, FVector HitLocation) {
  zulBase_RegisterNames();
  AMaterialImpact_eventPlayBulletImpactSound_Parms Parms{ImpactType, HitLocation};
  RaiseScriptEvent(this, ZULBASE_PlayBulletImpactSound, &Parms);
}

// Bullet holes

void AzulBulletImpactDecal::StaticConstructor() {
  // Defaults for a small projector that may land on level geometry, terrain and static meshes.
  // RefreshImpactDecal multiplies DecalScale by a random factor at each use.
  DecalFlags = bRandomRoll;
  DecalScale = 0.25f;
  ProjectorFlags = bOnBsp | bOnTerrain | bOnStaticMeshes | bClipBsp | bClipStaticMeshes;
  FieldOfView = 0;
  ProjectionDepth = 16;
  ActorFlags2 |= bMoveAllowed;  // moved from impact to impact
}

// Moves the decal to a new impact in a fixed order: detach from the old surface, change material,
// size and place, then attach to the new one. NewRotation is the caller's variable, and its roll
// may be overwritten here.
void AzulBulletImpactDecal::RefreshImpactDecal(AActor* HitActor, UMaterial* Material, const FVector& HitLocation,
                                               FRotator& NewRotation) {
  // The flag records an attachment made by an earlier call, so a freshly spawned decal skips the
  // detach.
  if (DecalStateFlags & bDecalAttached) {
    DecalStateFlags &= ~bDecalAttached;
    Detach(0);
  }
  ProjectedMaterial = Material;
  // The factor runs from 0.9 to 1.5, so the default scale of 0.25 gives holes between 0.225 and
  // 0.375.
  DrawScale = DecalScale * (0.9f + 0.6f * appFrand());
  if (DecalFlags & bRandomRoll)
    NewRotation.Roll = (INT)(65535.f * appFrand());
  if (XLevel) {
    FCheckResult Hit(1.f);
    // The zero delta makes this a pure turn; FarMoveActor then carries the decal to the hit.
    XLevel->MoveActor(this, FVector(0.f, 0.f, 0.f), NewRotation, Hit, 0, 0, 0, 0);
    XLevel->FarMoveActor(this, HitLocation, 0, 0, 0);
  }
  DecalStateFlags |= bDecalAttached;
  // Attaching comes after the move, since the projection depends on where the decal stands and how
  // it is turned.
  Attach(nullptr, HitActor);
}

// Splits 0 to 1 into four equal parts: 0.6 gives index 2. Min keeps R = 1 at index 3, where the
// product alone would give 4.
INT DecalMaterialIndex(FLOAT R) { return Min((INT)(4.f * R), 3); }

// The manager

namespace {

// The handler slot of each surface type below 19; a null slot serves none
// (type 18); types from 19 on take DefaultHandler.
AMaterialImpact* UImpactManager::* const kSurfaceSlots[19] = {
    &UImpactManager::DefaultHandler, &UImpactManager::Handler3,       &UImpactManager::Handler4,
    &UImpactManager::Handler4,       &UImpactManager::Handler6,       &UImpactManager::Handler5,
    &UImpactManager::Handler5,       &UImpactManager::DefaultHandler, &UImpactManager::Handler10,
    &UImpactManager::Handler10,      &UImpactManager::Handler2,       &UImpactManager::Handler1,
    &UImpactManager::Handler1,       &UImpactManager::DefaultHandler, &UImpactManager::Handler8,
    &UImpactManager::Handler11,      &UImpactManager::DefaultHandler, &UImpactManager::Handler7,
    nullptr,
};

}  // namespace

// Returns null both for a type whose table slot is null and for a slot whose handler is unset, so
// callers must test the result.
AMaterialImpact* UImpactManager::GetCorrectHandler(BYTE SurfaceType) {
  if (SurfaceType >= sizeof(kSurfaceSlots) / sizeof(kSurfaceSlots[0]))
    return DefaultHandler;
  // The table holds pointers to members, so it is shared by all managers and reads the handler
  // this one currently has. Type 4, for example, yields this manager's Handler6.
  return kSurfaceSlots[SurfaceType] ? this->*kSurfaceSlots[SurfaceType] : nullptr;
}

// Works through viewer, handler, effects, hole and message in turn. Only a missing Shooter stops
// everything, because the level, its settings and the message call are all reached through it.
void UImpactManager::HandleBulletImpact(AActor* HitActor, AActor* Shooter, UMaterial* HitMaterial, UBOOL bFlesh,
                                        BYTE ImpactType, FVector& HitLocation, FRotator HitRotation) {
  if (!Shooter)
    return;
  // The viewer: the pawn of a player controller looking through its
  // controller's rotation.
  UBOOL bViewer = 0, bInView = 0;
  // Stays at the origin when no viewer is found. DistSq then means nothing, but bViewer and
  // bInView are tested before it is used.
  FVector ViewLocation(0.f, 0.f, 0.f);
  // Records the player as the viewer even when the hit is out of view, so the sound's distance
  // test still has a place to measure from.
  auto Sees = [&](APlayerController* PC) {
    if (!PC || !PC->Pawn)
      return (UBOOL)0;
    bViewer = 1;
    ViewLocation = PC->Pawn->Location;
    // The dot product of two unit vectors is the cosine of their angle, and 0.7071 is that of 45
    // degrees. The hit must lie within 45 degrees of the view direction, unless the cone check is
    // off.
    bInView = !(ImpactFlags & bViewConeCheck) ||
              ((HitLocation - ViewLocation).SafeNormal() | PC->Rotation.Vector()) > 0.7071f;
    return bInView;
  };
  if (UClient* Client = GEngine ? GEngine->Client : nullptr) {
    // With several viewports the first player who sees the hit ends the search. If none does, the
    // last one with a pawn supplies the distance.
    for (INT i = 0; i < Client->Viewports.Num(); i++) {
      UViewport* Viewport = Client->Viewports(i);
      if (Viewport && Sees(Viewport->PlayerActor))
        break;
    }
  } else {
    // Without a client there are no viewports to walk, so the shooter's level names the local
    // player. LocalController is refreshed only on this path.
    LocalController = Shooter->LevelInfo ? Shooter->LevelInfo->GetLocalPlayerController() : nullptr;
    Sees(LocalController);
  }
  // Kept squared to avoid a root; SoundDistanceSq and DecalDistanceSq are squares too.
  const FLOAT DistSq = (HitLocation - ViewLocation).SizeSquared();
  // Without a viewer nothing is known of the distance: the sound plays.
  const UBOOL bSound = !bViewer || !(ImpactFlags & bSoundDistanceCheck) || DistSq <= (FLOAT)SoundDistanceSq;

  // The material decides when there is one, and bFlesh matters only without it. A surface type of
  // 18 leaves Handler null, which skips effects, sound and hole but not the message.
  AMaterialImpact* Handler = HitMaterial ? GetCorrectHandler(HitMaterial->SurfaceType)
                             : bFlesh    ? Handler10
                                         : DefaultHandler;
  if (Handler) {
    ALevelInfo* Info = Shooter->LevelInfo;
    // Low detail applies when the level info is missing, the frame rate flag is set or the detail
    // level is 0.
    const UBOOL bLowDetail = !(Info && !(Info->LevelFlags & ALevelInfo::bBelowMinFrameRate) && Info->DetailLevel != 0);
    if (bInView)
      Handler->eventHandleBulletImpact(HitActor, Shooter, ImpactType, HitLocation, HitRotation, bLowDetail);
    if (bSound)
      Handler->eventPlayBulletImpactSound(ImpactType, HitLocation);
    // A hole needs the hit in view and strictly nearer than the decal distance. The handler's
    // entry may itself be null, which also means no hole.
    UMaterial* Material =
        bInView && DistSq < (FLOAT)DecalDistanceSq ? Handler->DecalMaterials[DecalMaterialIndex(appFrand())] : nullptr;
    // An empty ring makes no hole; an index script left outside the ring is
    // wrapped into it.
    const INT RingSize = Decals.Num();
    // DecalSetting only switches holes on or off here; the number kept at once is the length of
    // Decals.
    if (Material && DecalSetting > 0 && RingSize > 0) {
      // The remainder of a negative index is negative in C++, hence the added RingSize and second
      // remainder. In a ring of 8, -3 becomes 5 and 10 becomes 2.
      NextDecal = ((NextDecal % RingSize) + RingSize) % RingSize;
      // Negated pitch and a half turn of yaw (32768 of 65536) point the decal exactly opposite to
      // HitRotation.
      FRotator Facing(-HitRotation.Pitch, HitRotation.Yaw + 32768, 0);
      // A slot gets its actor on first use and keeps it for later rounds. If the spawn fails the
      // slot stays null, and the next pass over it tries again.
      if (!Decals(NextDecal) && Shooter->XLevel)
        Decals(NextDecal) = Cast<AzulBulletImpactDecal>(
            Shooter->XLevel->SpawnActor(AzulBulletImpactDecal::StaticClass(), NAME_None, HitLocation, Facing, nullptr,
                                        0, 0, Shooter, Shooter->ResponsiblePawn));
      if (Decals(NextDecal))
        Decals(NextDecal)->RefreshImpactDecal(HitActor, Material, HitLocation, Facing);
      // Advances even when no decal was placed. Once the ring is full, the slot that comes next
      // holds the oldest hole.
      NextDecal = (NextDecal + 1) % RingSize;
    }
  }

  // A new message object is built for each impact in the transient package, which is not saved.
  if (ImpactMessageClass) {
    UObject* Message = StaticConstructObject(ImpactMessageClass, GetTransientPackage(), NAME_None, 0);
    // The message class is script's: its location is the vector it names so.
    UStructProperty* Where = Message ? FindField<UStructProperty>(Message->GetClass(), "Location") : nullptr;
    // The size check keeps a struct of another size under that name from being overwritten. The
    // message is then posted without the hit location.
    if (Where && Where->ElementSize == (INT)sizeof(FVector))
      *reinterpret_cast<FVector*>(reinterpret_cast<BYTE*>(Message) + Where->Offset) = HitLocation;
    if (Message)
      Shooter->eventPostZULMessage(Message);
  }
}

void UImpactManager::execHandleBulletImpact(FFrame& Stack, RESULT_DECL) {
  // Reads the arguments in the order the script table declares them; a changed order would misread
  // the bytecode.
  P_GET_OBJECT(AActor, HitActor);
  P_GET_OBJECT(AActor, Shooter);
  P_GET_OBJECT(UMaterial, HitMaterial);
  // An omitted bFlesh reads as 0, so a hit without a material goes to DefaultHandler.
  P_GET_UBOOL_OPTX(bFlesh, 0);
  P_GET_BYTE(ImpactType);
  // The out parameter arrives as a pointer to the script's own vector, which is why it is
  // dereferenced in the call.
  P_GET_STRUCT_REF(FVector, HitLocation);
  P_GET_STRUCT(FRotator, HitRotation);
  P_FINISH;
  HandleBulletImpact(HitActor, Shooter, HitMaterial, bFlesh, ImpactType, *HitLocation, HitRotation);
}
IMPLEMENT_FUNCTION(UImpactManager, -1, execHandleBulletImpact)

void UImpactManager::execGetCorrectHandler(FFrame& Stack, RESULT_DECL) {
  P_GET_BYTE(SurfaceType);
  P_FINISH;
  *(AMaterialImpact**)Result = GetCorrectHandler(SurfaceType);
}
IMPLEMENT_FUNCTION(UImpactManager, -1, execGetCorrectHandler)
