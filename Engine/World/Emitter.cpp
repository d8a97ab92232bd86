#include "Engine/World/Emitter.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"

IMPLEMENT_CLASS(AEmitter)
BEGIN_SCRIPT_LAYOUT(AEmitter)
  SCRIPT_PROPERTY(Emitters, 0)
  SCRIPT_BOOL(EmitterActorFlags, bDestroyWhenFinished, AEmitter::bDestroyWhenFinished, 0)
  SCRIPT_BOOL(EmitterActorFlags, bResetWhenFinished, AEmitter::bResetWhenFinished, 0)
  SCRIPT_BOOL(EmitterActorFlags, bDisableAllFogging, AEmitter::bDisableAllFogging, 0)
  SCRIPT_PROPERTY(GlobalOffsetRange, 0)
  SCRIPT_PROPERTY(TimeTillResetRange, 0)
  SCRIPT_PROPERTY(InitState, CPF_Transient)
  SCRIPT_PROPERTY(BoundingBox, CPF_Transient)
  SCRIPT_PROPERTY(ForceCollisionRadius, CPF_Transient)
  SCRIPT_PROPERTY(ForceCollisionHeight, CPF_Transient)
  SCRIPT_BOOL(ForceFlags, bForceCollisionOn, AEmitter::bForceCollisionOn, CPF_Transient)
  SCRIPT_PROPERTY(GlobalOffset, CPF_Transient)
  SCRIPT_PROPERTY(TimeTillReset, CPF_Transient)
  SCRIPT_PROPERTY(OpaqueValue, CPF_Transient)
  SCRIPT_NATIVE(KillRequests)
END_SCRIPT_LAYOUT(AEmitter)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AEmitter, Kill, -1, 0)

void AEmitter::execKill(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  Kill();
}
IMPLEMENT_FUNCTION(AEmitter, -1, execKill)

// Natives by name.
FNativeEntry GEngineAEmitterNatives[] = {
    MAP_NATIVE(AEmitter, execKill)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AEmitter)
