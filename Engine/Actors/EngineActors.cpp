// Registration and script tables of the other engine actor and object classes.
#include "Engine/Actors/EngineActors.h"

#include "Core/Foundation/Localize.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/Material.h"

// Registers a set of engine classes and describes to the script system which of their C++ members
// script can reach, under which names and with which property flags. A class with an empty layout
// adds no script properties of its own here. Boolean properties are single bits: each entry names
// the DWORD member that holds the bit and the mask that selects it, so several can share one word.
// The few functions pass HUD drawing events to script, give lights their corona defaults and
// localise a map's title after loading.
IMPLEMENT_CLASS(AAntiPortalActor)
SCRIPT_LAYOUT_EMPTY(AAntiPortalActor)
IMPLEMENT_CLASS(ACarriedObject)
SCRIPT_LAYOUT_EMPTY(ACarriedObject)
IMPLEMENT_CLASS(ADecoration)
BEGIN_SCRIPT_LAYOUT(ADecoration)
  SCRIPT_BOOL(DecorationFlags, bPushable, ThisClass::bPushable, CPF_Edit)
  SCRIPT_PROPERTY(NumLandings, 0)
END_SCRIPT_LAYOUT(ADecoration)
IMPLEMENT_CLASS(AzulCharacterSpawner)
SCRIPT_LAYOUT_EMPTY(AzulCharacterSpawner)
BEGIN_SCRIPT_STRUCT(FConsoleMessage, "ConsoleMessage")
  SCRIPT_PROPERTY(ConsoleMessageString, 0)
  SCRIPT_PROPERTY(ConsoleMessageColor, 0)
  SCRIPT_PROPERTY(ConsoleMessageWord, 0)
END_SCRIPT_STRUCT(FConsoleMessage)
SCRIPT_STRUCT_HOME(FConsoleMessage, AHUD)

IMPLEMENT_CLASS(AHUD)
BEGIN_SCRIPT_LAYOUT(AHUD)
  SCRIPT_PROPERTY(HUDString1, 0)
  SCRIPT_PROPERTY(HUDString2, 0)
  SCRIPT_PROPERTY(HUDString3, 0)
  SCRIPT_PROPERTY(HUDString4, 0)
  SCRIPT_PROPERTY(HUDString5, 0)
  SCRIPT_PROPERTY(HUDString6, 0)
  SCRIPT_PROPERTY(HUDString7, 0)
  SCRIPT_PROPERTY(ConsoleMessages, CPF_Transient)
  SCRIPT_PROPERTY(AnimatedPawns, CPF_Transient)
  SCRIPT_PROPERTY(TextScaleX, 0)
  SCRIPT_PROPERTY(TextScaleY, 0)
  SCRIPT_PROPERTY(IconScaleX, 0)
  SCRIPT_PROPERTY(IconScaleY, 0)
  SCRIPT_PROPERTY(IconScale, 0)
  SCRIPT_BOOL(HUDFlags, bUniformIconScale, ThisClass::bUniformIconScale, 0)
  SCRIPT_PROPERTY(HudAtlas, 0)
  SCRIPT_PROPERTY(HudIconMaterial, 0)
END_SCRIPT_LAYOUT(AHUD)
BEGIN_SCRIPT_EVENT(AHUD, ViewRender, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_EVENT(AHUD, ViewRender)
BEGIN_SCRIPT_EVENT(AHUD, PostRender, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_EVENT(AHUD, PostRender)

void AHUD::eventViewRender(UCanvas* Canvas) {
  // The record lives on the stack for this call only, so the canvas pointer is lent to script for
  // the length of the event. Its field has to agree with the SCRIPT_PARM list above, which
  // describes the same record to script.
  AHUD_eventViewRender_Parms Parms{Canvas};
  RaiseScriptEvent(this, ENGINE_ViewRender, &Parms);
}

// Works as eventViewRender does, but with its own record and event name, so script can handle the
// two drawing stages separately.
void AHUD::eventPostRender(UCanvas* Canvas) {
  AHUD_eventPostRender_Parms Parms{Canvas};
  RaiseScriptEvent(this, ENGINE_PostRender, &Parms);
}
// AKeypoint is the base of the four marker classes that follow it, up to APolyMarker.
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

void ALight::StaticConstructor() {
  MinCoronaSize = 0.f;
  // A large finite number stands in for no limit: a half size of 5000 passes, while one above
  // 1000000 would still exceed it.
  MaxCoronaSize = 1000000.f;
}
// LightFlags has no entry of its own; script reaches it only through the bDirectCorona bit, mask
// 0x80000000.
BEGIN_SCRIPT_LAYOUT(ALight)
  SCRIPT_PROPERTY(MinCoronaSize, 0)
  SCRIPT_PROPERTY(MaxCoronaSize, 0)
  SCRIPT_PROPERTY(CoronaRotation, 0)
  SCRIPT_PROPERTY(CoronaRotationOffset, 0)
  SCRIPT_BOOL(LightFlags, bDirectCorona, ThisClass::bDirectCorona, 0)
END_SCRIPT_LAYOUT(ALight)
IMPLEMENT_CLASS(ANote)
SCRIPT_LAYOUT_EMPTY(ANote)
IMPLEMENT_CLASS(ASVehicleFactory)
SCRIPT_LAYOUT_EMPTY(ASVehicleFactory)
IMPLEMENT_CLASS(ATriggers)
SCRIPT_LAYOUT_EMPTY(ATriggers)
IMPLEMENT_CLASS(AAvoidMarker)
SCRIPT_LAYOUT_EMPTY(AAvoidMarker)
IMPLEMENT_CLASS(ALineOfSightTrigger)
BEGIN_SCRIPT_LAYOUT(ALineOfSightTrigger)
  SCRIPT_BOOL(SightFlags, bSightEnabled, ThisClass::bSightEnabled, 0)
  SCRIPT_BOOL(SightFlags, bSightTriggered, ThisClass::bSightTriggered, 0)
  SCRIPT_PROPERTY(WatchedActor, 0)
  SCRIPT_PROPERTY(MaxSightDistance, 0)
  SCRIPT_PROPERTY(MinViewDot, 0)
  SCRIPT_PROPERTY(LastSightCheckTime, 0)
END_SCRIPT_LAYOUT(ALineOfSightTrigger)
IMPLEMENT_CLASS(ATrigger)
BEGIN_SCRIPT_LAYOUT(ATrigger)
  SCRIPT_PROPERTY(TriggerKind, CPF_Edit)
  SCRIPT_BOOL(TriggerFlags, bTriggerActive, ThisClass::bTriggerActive, CPF_Edit)
  SCRIPT_PROPERTY(RequiredTag, CPF_Edit)
  SCRIPT_CLASS(TriggerClass, AActor, CPF_Edit)
  SCRIPT_PROPERTY(ShotDamageThreshold, CPF_Edit)
END_SCRIPT_LAYOUT(ATrigger)
IMPLEMENT_CLASS(UFontInfo)
SCRIPT_LAYOUT_EMPTY(UFontInfo)
IMPLEMENT_CLASS(ULevelSummary)
BEGIN_SCRIPT_LAYOUT(ULevelSummary)
  SCRIPT_PROPERTY(Title, CPF_Edit)
  SCRIPT_PROPERTY(LevelSummaryString2, 0)
  SCRIPT_PROPERTY(LevelSummaryString3, 0)
END_SCRIPT_LAYOUT(ULevelSummary)

void ULevelSummary::PostLoad() {
  // The outer object's name picks the localisation file, so a summary inside a package named Arena
  // looks up its title under Arena. Without an outer, Title keeps the value it was loaded with.
  UObject::PostLoad();
  if (UObject* Map = GetOuter())
    Localize(Title, "LevelInfo0", "Title", Map->GetName(), nullptr, 1);
}

// Natives by name; the HUD natives fill it.
FNativeEntry GEngineAHUDNatives[] = {
    MAP_NATIVE(AHUD, execDraw3DLine)
    {nullptr, nullptr},
};
// The lookup goes with the table above, whose name joins both arguments. The null pair marks the
// table's end, so new natives belong before it.
IMPLEMENT_NATIVE_LOOKUP(Engine, AHUD)
