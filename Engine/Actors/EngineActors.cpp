// Registration and script tables of the other engine actor and object classes.
#include "Engine/Actors/EngineActors.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(AAntiPortalActor)
SCRIPT_LAYOUT_EMPTY(AAntiPortalActor)
IMPLEMENT_CLASS(ACarriedObject)
SCRIPT_LAYOUT_EMPTY(ACarriedObject)
IMPLEMENT_CLASS(ADecoration)
SCRIPT_LAYOUT_EMPTY(ADecoration)
IMPLEMENT_CLASS(AzulCharacterSpawner)
SCRIPT_LAYOUT_EMPTY(AzulCharacterSpawner)
IMPLEMENT_CLASS(AHUD)
SCRIPT_LAYOUT_EMPTY(AHUD)
IMPLEMENT_CLASS(AKeypoint)
SCRIPT_LAYOUT_EMPTY(AKeypoint)
IMPLEMENT_CLASS(AAIScript)
SCRIPT_LAYOUT_EMPTY(AAIScript)
IMPLEMENT_CLASS(AClipMarker)
SCRIPT_LAYOUT_EMPTY(AClipMarker)
IMPLEMENT_CLASS(AInterpolationPoint)
SCRIPT_LAYOUT_EMPTY(AInterpolationPoint)
IMPLEMENT_CLASS(APolyMarker)
SCRIPT_LAYOUT_EMPTY(APolyMarker)
IMPLEMENT_CLASS(ALight)
SCRIPT_LAYOUT_EMPTY(ALight)
IMPLEMENT_CLASS(ANote)
SCRIPT_LAYOUT_EMPTY(ANote)
IMPLEMENT_CLASS(ASVehicleFactory)
SCRIPT_LAYOUT_EMPTY(ASVehicleFactory)
IMPLEMENT_CLASS(ATriggers)
SCRIPT_LAYOUT_EMPTY(ATriggers)
IMPLEMENT_CLASS(AAvoidMarker)
SCRIPT_LAYOUT_EMPTY(AAvoidMarker)
IMPLEMENT_CLASS(ALineOfSightTrigger)
SCRIPT_LAYOUT_EMPTY(ALineOfSightTrigger)
IMPLEMENT_CLASS(ATrigger)
SCRIPT_LAYOUT_EMPTY(ATrigger)
IMPLEMENT_CLASS(UFontInfo)
SCRIPT_LAYOUT_EMPTY(UFontInfo)
IMPLEMENT_CLASS(ULevelSummary)
SCRIPT_LAYOUT_EMPTY(ULevelSummary)
IMPLEMENT_CLASS(UManifest)
SCRIPT_LAYOUT_EMPTY(UManifest)

// Natives by name; the HUD natives fill it.
FNativeEntry GEngineAHUDNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, AHUD)
