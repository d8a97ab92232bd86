// Registration, script tables and events of the classes the game implements.
#include "Engine/Actors/EngineInterfaces.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Engine/Render/RenderTypes.h"

// SCRIPT_LAYOUT_EMPTY marks a class that lists no fields of its own for script, while the BEGIN
// and END pairs name the C++ members that script shares. A shared member that is renamed in the
// header must be renamed in its list too.
IMPLEMENT_CLASS(AIAISpeechManager)
SCRIPT_LAYOUT_EMPTY(AIAISpeechManager)
IMPLEMENT_CLASS(AIZulPawnList)
SCRIPT_LAYOUT_EMPTY(AIZulPawnList)
IMPLEMENT_CLASS(AIMG42Factory)
SCRIPT_LAYOUT_EMPTY(AIMG42Factory)
IMPLEMENT_CLASS(AZulLightBloom)
BEGIN_SCRIPT_LAYOUT(AZulLightBloom)
  SCRIPT_PROPERTY(BloomTexture, 0)
  SCRIPT_PROPERTY(NumLayers, 0)
END_SCRIPT_LAYOUT(AZulLightBloom)
IMPLEMENT_CLASS(AZulFluidSurface)
SCRIPT_LAYOUT_EMPTY(AZulFluidSurface)
IMPLEMENT_CLASS(UIImpactManager)
SCRIPT_LAYOUT_EMPTY(UIImpactManager)
IMPLEMENT_CLASS(UISeeAndSuppressCache)
SCRIPT_LAYOUT_EMPTY(UISeeAndSuppressCache)
IMPLEMENT_CLASS(UzulMessage)

BEGIN_SCRIPT_LAYOUT(UzulMessage)
  SCRIPT_PROPERTY(MessageActor1, 0)
  SCRIPT_PROPERTY(MessageActor2, 0)
  SCRIPT_PROPERTY(MessageActor3, 0)
  SCRIPT_PROPERTY(MessageActors, 0)
END_SCRIPT_LAYOUT(UzulMessage)

BEGIN_SCRIPT_EVENT(UIImpactManager, HandleBulletImpact, 0)
  SCRIPT_PARM(HitActor, 0)
  SCRIPT_PARM(Instigator, 0)
  SCRIPT_PARM(HitMaterial, 0)
  SCRIPT_BOOL_PARM(bFlag, 0)
  SCRIPT_PARM(Kind, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitRotation, 0)
END_SCRIPT_EVENT(UIImpactManager, HandleBulletImpact)

BEGIN_SCRIPT_EVENT(UzulMessage, ActorWasDeleted, 0)
  SCRIPT_PARM(Actor, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UzulMessage, ActorWasDeleted)

void UIImpactManager::eventHandleBulletImpact(AActor* HitActor, AActor* Instigator, UMaterial* HitMaterial,
                                              DWORD bFlag, BYTE Kind, FVector HitLocation, FRotator HitRotation) {
  // The initialisers follow the member order of the Parms struct, so the two must change together.
  // A flag of 1 or 2 is stored as 0x80000000, and 0 stays 0.
  UIImpactManager_eventHandleBulletImpact_Parms Parms{HitActor,   Instigator,  HitMaterial, bFlag ? 0x80000000u : 0u,
                                                      Kind,       HitLocation, HitRotation};
  // Parms lives on this stack frame, so its address is good only until this call returns.
  RaiseScriptEvent(this, ENGINE_HandleBulletImpact, &Parms);
}

INT UzulMessage::eventActorWasDeleted(AActor* Actor) {
  // The 0 is the answer that stands if no script code writes ReturnValue.
  UzulMessage_eventActorWasDeleted_Parms Parms{Actor, 0};
  // Passing the address lets the script's result land in Parms, where the next line reads it.
  RaiseScriptEvent(this, ENGINE_ActorWasDeleted, &Parms);
  return Parms.ReturnValue;
}
