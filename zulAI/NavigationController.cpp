// Registration and script tables of the route follower and the mount
// controller, and the follower's step height.
#include "zulAI/NavigationController.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "zulAI/Mind.h"

// Makes the mount controller and the route follower known to the script system and defines the
// upward offset the follower's traces use. The layout blocks tie script property names to C++
// members, with the follower's entries in the order the header declares them. Script and the C++
// steps therefore work on the same storage: a value script sets, such as a destination or a flag,
// is what the next step reads. The 35 units are added to a trace's start and lift it away from the
// ground the pawn stands on.
const FVector vStepHeight(0.f, 0.f, 35.f);

// The mount controller packs nine script bools into one DWORD, each picked out by its mask. The
// masks run down without a gap from 0x80000000 to 0x00800000, so the entries named after their
// mask hold the places around the two the C++ code uses: bHoldMountRotation is the seventh at
// 0x02000000 and bPausedForClimb the ninth. The follower's NavigationFlags further down follow the
// same scheme, from bNavigating at the top bit to bCollisionOff at 0x00080000.
IMPLEMENT_CLASS(AMountController)
BEGIN_SCRIPT_LAYOUT(AMountController)
  SCRIPT_BOOL(MountFlags, bMountFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(MountFlags, bMountFlags_40000000, 0x40000000u, 0)
  SCRIPT_BOOL(MountFlags, bMountFlags_20000000, 0x20000000u, 0)
  SCRIPT_BOOL(MountFlags, bMountFlags_10000000, 0x10000000u, 0)
  SCRIPT_BOOL(MountFlags, bMountFlags_08000000, 0x08000000u, 0)
  SCRIPT_BOOL(MountFlags, bMountFlags_04000000, 0x04000000u, 0)
  SCRIPT_BOOL(MountFlags, bHoldMountRotation, ThisClass::bHoldMountRotation, 0)
  SCRIPT_BOOL(MountFlags, bMountFlags_01000000, 0x01000000u, 0)
  SCRIPT_BOOL(MountFlags, bPausedForClimb, ThisClass::bPausedForClimb, 0)
END_SCRIPT_LAYOUT(AMountController)

IMPLEMENT_CLASS(ANavigationController)
BEGIN_SCRIPT_LAYOUT(ANavigationController)
  SCRIPT_PROPERTY(Mind, 0)
  SCRIPT_PROPERTY(PawnController, 0)
  SCRIPT_PROPERTY(MountActor, 0)
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(NextNavigateTime, 0)
  SCRIPT_PROPERTY(LastStuckCheckTime, 0)
  SCRIPT_PROPERTY(LastStuckCheckLocation, 0)
  SCRIPT_PROPERTY(FacingPolicy, 0)
  SCRIPT_PROPERTY(SavedFacingPolicy, 0)
  SCRIPT_PROPERTY(CoverWeight, 0)
  SCRIPT_PROPERTY(CoverPosture, 0)
  SCRIPT_PROPERTY(CurrentPosture, 0)
  SCRIPT_PROPERTY(DestinationLocation, 0)
  SCRIPT_PROPERTY(DestinationPoint, 0)
  SCRIPT_PROPERTY(NextNavPoint, 0)
  SCRIPT_PROPERTY(LastNavPoint, 0)
  SCRIPT_PROPERTY(JumpTime, 0)
  SCRIPT_PROPERTY(IgnorePawnUntil, 0)
  SCRIPT_PROPERTY(IgnoredPawn, 0)
  SCRIPT_PROPERTY(SteerTimeoutTime, 0)
  SCRIPT_PROPERTY(CoverRouteMinLength, 0)
  SCRIPT_PROPERTY(AvoidNodes, 0)
  SCRIPT_PROPERTY(InitialRouteLength, 0)
  SCRIPT_PROPERTY(TempAvoidNodes, 0)
  SCRIPT_PROPERTY(ThreatLocation, 0)
  SCRIPT_PROPERTY(ClimbSpec, 0)
  SCRIPT_PROPERTY(ClimbStart, 0)
  SCRIPT_PROPERTY(ClimbEnd, 0)
  SCRIPT_PROPERTY(ClimbStartLocation, 0)
  SCRIPT_PROPERTY(ClimbEndLocation, 0)
  SCRIPT_PROPERTY(ClimbToucher, 0)
  SCRIPT_PROPERTY(SavedMoveTimer, 0)
  SCRIPT_PROPERTY(ToucherWaitUntil, 0)
  SCRIPT_PROPERTY(ClimbFocus, 0)
  SCRIPT_PROPERTY(ClimbStandLocation, 0)
  SCRIPT_PROPERTY(ClimbRotation, 0)
  SCRIPT_BOOL(NavigationFlags, bNavigating, ThisClass::bNavigating, 0)
  SCRIPT_BOOL(NavigationFlags, bStepReady, ThisClass::bStepReady, 0)
  SCRIPT_BOOL(NavigationFlags, bJumpPending, ThisClass::bJumpPending, 0)
  SCRIPT_BOOL(NavigationFlags, bClimbPending, ThisClass::bClimbPending, 0)
  SCRIPT_BOOL(NavigationFlags, bUseUnitLeash, ThisClass::bUseUnitLeash, 0)
  SCRIPT_BOOL(NavigationFlags, bClimbing, ThisClass::bClimbing, 0)
  SCRIPT_BOOL(NavigationFlags, bClimbNodeOnRoute, ThisClass::bClimbNodeOnRoute, 0)
  SCRIPT_BOOL(NavigationFlags, bWaitingForToucher, ThisClass::bWaitingForToucher, 0)
  SCRIPT_BOOL(NavigationFlags, bNavigationFlags_00800000, 0x00800000u, 0)
  SCRIPT_BOOL(NavigationFlags, bMounting, ThisClass::bMounting, 0)
  SCRIPT_BOOL(NavigationFlags, bDirectLeg, ThisClass::bDirectLeg, 0)
  SCRIPT_BOOL(NavigationFlags, bRestoreAfterClimb, ThisClass::bRestoreAfterClimb, 0)
  SCRIPT_BOOL(NavigationFlags, bCollisionOff, ThisClass::bCollisionOff, 0)
END_SCRIPT_LAYOUT(ANavigationController)
