// Registration and script tables of the navigation points and reach specs.
#include "Engine/Actors/NavigationPoint.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(ANavigationPoint)
SCRIPT_LAYOUT_EMPTY(ANavigationPoint)
IMPLEMENT_CLASS(ADoor)
SCRIPT_LAYOUT_EMPTY(ADoor)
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
SCRIPT_LAYOUT_EMPTY(AInventorySpot)
IMPLEMENT_CLASS(ALadder)
SCRIPT_LAYOUT_EMPTY(ALadder)
IMPLEMENT_CLASS(AAutoLadder)
SCRIPT_LAYOUT_EMPTY(AAutoLadder)
IMPLEMENT_CLASS(APlayerStart)
SCRIPT_LAYOUT_EMPTY(APlayerStart)
IMPLEMENT_CLASS(ATeleporter)
SCRIPT_LAYOUT_EMPTY(ATeleporter)
IMPLEMENT_CLASS(AWarpZoneMarker)
SCRIPT_LAYOUT_EMPTY(AWarpZoneMarker)
IMPLEMENT_CLASS(UNavigationPointLite)
SCRIPT_LAYOUT_EMPTY(UNavigationPointLite)
IMPLEMENT_CLASS(UPathNodeLite)
SCRIPT_LAYOUT_EMPTY(UPathNodeLite)
IMPLEMENT_CLASS(UReachSpec)
SCRIPT_LAYOUT_EMPTY(UReachSpec)

// Natives by name; the navigation natives fill them.
FNativeEntry GEngineANavigationPointNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, ANavigationPoint)
FNativeEntry GEngineUNavigationPointLiteNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, UNavigationPointLite)
