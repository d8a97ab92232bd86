// Bullet impacts (package "zulBase"): the level's impact manager picks a
// handler actor by the surface type of the material a bullet hit, lets the
// handler's script make the effect and the sound, keeps a ring of reusable
// bullet-hole projectors and tells the shooter through a message object.
// Hit-scan fire and script reach the manager through the engine's
// UIImpactManager event or its natives. Main thread only.
#pragma once

#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Render/Projector.h"

class APlayerController;

struct AMaterialImpact_eventHandleBulletImpact_Parms {
  AActor* HitActor;
  AActor* Shooter;
  BYTE ImpactType;
  FVector HitLocation;
  FRotator HitRotation;
  DWORD bLowDetail;  // a script bool
};
struct AMaterialImpact_eventPlayBulletImpactSound_Parms {
  BYTE ImpactType;
  FVector HitLocation;
};

// The base of the impact handlers: script spawns the effects and plays the
// sounds; native code only reads its decal materials.
class AMaterialImpact : public AActor {
  DECLARE_CLASS(AMaterialImpact, AActor, 0, "zulBase")

public:
  UMaterial* DecalMaterials[4];  // bullet-hole materials; a hole picks one at random
  FStringNoInit ImpactTexts[5];  // script's

  virtual ~AMaterialImpact() { ConditionalDestroy(); }

  void eventHandleBulletImpact(AActor* HitActor, AActor* Shooter, BYTE ImpactType, FVector HitLocation,
                               FRotator HitRotation, UBOOL bLowDetail);
  void eventPlayBulletImpactSound(BYTE ImpactType, FVector HitLocation);
};

// The handler classes, one per kind of surface; script gives them their
// effects.
#define IMPACT_HANDLER_CLASS(TClass)                   \
  class TClass : public AMaterialImpact {              \
    DECLARE_CLASS(TClass, AMaterialImpact, 0, "zulBase") \
                                                       \
  public:                                              \
    virtual ~TClass() { ConditionalDestroy(); }        \
  };
IMPACT_HANDLER_CLASS(AImpactHandlerDefault)
IMPACT_HANDLER_CLASS(AImpactHandlerDirt)
IMPACT_HANDLER_CLASS(AImpactHandlerGrass)
IMPACT_HANDLER_CLASS(AImpactHandlerMetal)
IMPACT_HANDLER_CLASS(AImpactHandlerPlaster)
IMPACT_HANDLER_CLASS(AImpactHandlerShrubbery)
IMPACT_HANDLER_CLASS(AImpactHandlerStone)
IMPACT_HANDLER_CLASS(AImpactHandlerWood)
IMPACT_HANDLER_CLASS(AImpactHandlerAsparagus)
IMPACT_HANDLER_CLASS(AImpactHandlerAirExplosions)
IMPACT_HANDLER_CLASS(AImpactHandlerWater)
IMPACT_HANDLER_CLASS(AImpactHandlerHay)
IMPACT_HANDLER_CLASS(AImpactHandlerFlesh)
#undef IMPACT_HANDLER_CLASS

// A bullet hole: a projector the manager moves from impact to impact.
class AzulBulletImpactDecal : public AProjector {
  DECLARE_CLASS(AzulBulletImpactDecal, AProjector, 0, "zulBase")

public:
  static constexpr DWORD bRandomRoll = 0x80000000u;  // each hole gets a random roll
  static constexpr DWORD bDecalFlag_80000000 = 0x80000000u;  // not read natively
  static constexpr DWORD bDecalAttached = 0x40000000u;       // projected at the moment

  DWORD DecalFlags;       // bRandomRoll
  FLOAT DecalScale;       // base draw scale
  DWORD DecalStateFlags;  // bDecalAttached

  // Defaults: a small parallel projection onto the world, randomly rolled,
  // movable.
  void StaticConstructor();
  virtual ~AzulBulletImpactDecal() { ConditionalDestroy(); }

  // Moves the hole to HitLocation facing Rotation (its roll replaced when
  // randomly rolled), shows Material at a random size about DecalScale and
  // projects it onto HitActor.
  void RefreshImpactDecal(AActor* HitActor, UMaterial* Material, const FVector& HitLocation, FRotator& Rotation);
};

struct UImpactManager_execHandleBulletImpact_Parms {
  AActor* HitActor;
  AActor* Shooter;
  UMaterial* HitMaterial;
  DWORD bFlesh;  // a script bool
  BYTE ImpactType;
  FVector HitLocation;
  FRotator HitRotation;
};
struct UImpactManager_execGetCorrectHandler_Parms {
  BYTE SurfaceType;
  AMaterialImpact* ReturnValue;
};

class UImpactManager : public UIImpactManager {
  DECLARE_CLASS(UImpactManager, UIImpactManager, 0xC, "zulBase")

public:
  static constexpr DWORD bSoundDistanceCheck = 0x80000000u;
  static constexpr DWORD bViewConeCheck = 0x40000000u;  // effects and holes only within 45 degrees of the view

  // Handler slots, chosen by surface type (GetCorrectHandler); Handler9 is
  // script's.
  AMaterialImpact* Handler1;
  AMaterialImpact* Handler2;
  AMaterialImpact* Handler3;
  AMaterialImpact* Handler4;
  AMaterialImpact* Handler5;
  AMaterialImpact* Handler6;
  AMaterialImpact* Handler7;
  AMaterialImpact* Handler8;
  AMaterialImpact* Handler9;
  AMaterialImpact* Handler10;  // also impacts on flesh without a material
  AMaterialImpact* Handler11;
  AMaterialImpact* DefaultHandler;
  UClass* ImpactMessageClass;           // posted to the shooter; none: no message
  APlayerController* LocalController;  // the viewer when the engine has no client
  TArrayNoInit<AzulBulletImpactDecal*> Decals;  // the bullet-hole ring; script fixes its size
  INT DecalSetting;                    // holes only while above 0
  INT NextDecal;                       // ring index of the next hole
  INT DecalDistanceSq;                 // holes only nearer the viewer than this
  INT SoundDistanceSq;                 // with bSoundDistanceCheck, sounds only up to this
  DWORD ImpactFlags;                   // bSoundDistanceCheck, bViewConeCheck

  virtual ~UImpactManager() { ConditionalDestroy(); }

  // The handler serving a surface type: none for 18, DefaultHandler for
  // types without a slot of their own.
  AMaterialImpact* GetCorrectHandler(BYTE SurfaceType);
  // One bullet's impact (nothing without a shooter): effect and hole when the
  // viewer can see it, sound unless too far, then the shooter's message.
  void HandleBulletImpact(AActor* HitActor, AActor* Shooter, UMaterial* HitMaterial, UBOOL bFlesh, BYTE ImpactType,
                          FVector& HitLocation, FRotator HitRotation);

  DECLARE_FUNCTION(execHandleBulletImpact);
  DECLARE_FUNCTION(execGetCorrectHandler);
};

// The decal material a random R in 0..1 picks: trunc(4 R), held to 3 (the
// generator can give 1 itself).
INT DecalMaterialIndex(FLOAT R);

extern FNativeEntry GzulBaseUImpactManagerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, UImpactManager)
