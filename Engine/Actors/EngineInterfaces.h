// The classes through which the engine holds and calls the game's objects
// (speech manager, pawn list, impact manager, see-and-suppress cache, queued
// messages) and the two extension actors the renderer recognises by class.
// Engine and game code may include it.
#pragma once

#include "Engine/Actors/EngineActors.h"

ENGINE_PLAIN_CLASS(AIAISpeechManager, AActor, 0x8)
ENGINE_PLAIN_CLASS(AIZulPawnList, AActor, 0)
ENGINE_PLAIN_CLASS(AIMG42Factory, AActor, 0)
// A light drawn as a layered screen glow (the light bloom renderer).
class AZulLightBloom : public ALight {
  DECLARE_CLASS(AZulLightBloom, ALight, 0, "Engine")

public:
  UMaterial* BloomTexture;  // the glow's shape
  INT NumLayers;            // glow layers asked for

  virtual ~AZulLightBloom() { ConditionalDestroy(); }
};
ENGINE_PLAIN_CLASS(AZulFluidSurface, AActor, 0)

struct UIImpactManager_eventHandleBulletImpact_Parms {
  AActor* HitActor;
  AActor* Instigator;
  UMaterial* HitMaterial;
  DWORD bFlag;  // a script bool: 0x80000000 for true
  BYTE Kind;
  FVector HitLocation;
  FRotator HitRotation;
};

class UIImpactManager : public UObject {
  DECLARE_CLASS(UIImpactManager, UObject, 0x8, "Engine")

public:
  virtual ~UIImpactManager() { ConditionalDestroy(); }
  // Any non-zero bFlag is true.
  void eventHandleBulletImpact(AActor* HitActor, AActor* Instigator, UMaterial* HitMaterial, DWORD bFlag, BYTE Kind,
                               FVector HitLocation, FRotator HitRotation);
};

class UISeeAndSuppressCache : public UObject {
  DECLARE_CLASS(UISeeAndSuppressCache, UObject, 0x8, "Engine")

public:
  virtual ~UISeeAndSuppressCache() { ConditionalDestroy(); }
  // The first operation after UObject's; the game's cache replaces it.
  virtual void NativeInitialize() {}
};

struct UzulMessage_eventActorWasDeleted_Parms {
  AActor* Actor;
  INT ReturnValue;
};

class UzulMessage : public UObject {
  DECLARE_CLASS(UzulMessage, UObject, 0, "Engine")

public:
  // The actors the message refers to (script declares more fields).
  AActor* MessageActor1;
  AActor* MessageActor2;
  AActor* MessageActor3;
  TArrayNoInit<AActor*> MessageActors;

  virtual ~UzulMessage() { ConditionalDestroy(); }
  // The script's answer; 0 when it sets none or lacks the event.
  INT eventActorWasDeleted(AActor* Actor);
};
