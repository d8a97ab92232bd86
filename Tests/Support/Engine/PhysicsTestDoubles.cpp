/*
 * Registers a projectile and a mover whose events all go to LogEvent with their parameters; the
 * base ProcessEvent is not called, so no script handler runs.
 */
#include "Tests/Support/Engine/PhysicsTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"

IMPLEMENT_CLASS(ATestPhysicsProjectile)
SCRIPT_LAYOUT_EMPTY(ATestPhysicsProjectile)
IMPLEMENT_CLASS(ATestPhysicsMover)
SCRIPT_LAYOUT_EMPTY(ATestPhysicsMover)

void ATestPhysicsProjectile::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  LogEvent(this, Function, Parms);
}
void ATestPhysicsMover::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  LogEvent(this, Function, Parms);
}
