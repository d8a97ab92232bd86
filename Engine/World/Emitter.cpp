#include "Engine/World/Emitter.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"

BEGIN_SCRIPT_STRUCT(FParticleColorScale, "ParticleColorScale")
  SCRIPT_PROPERTY(RelativeTime, 0)
  SCRIPT_PROPERTY(Color, 0)
END_SCRIPT_STRUCT(FParticleColorScale)

IMPLEMENT_CLASS(UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticleColorScale, UParticleEmitter)
BEGIN_SCRIPT_LAYOUT(UParticleEmitter)
  SCRIPT_PROPERTY(ColorScale, 0)
END_SCRIPT_LAYOUT(UParticleEmitter)

IMPLEMENT_CLASS(AEmitter)
BEGIN_SCRIPT_LAYOUT(AEmitter)
  SCRIPT_PROPERTY(Emitters, 0)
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

// The particle emitter's finder: its natives come with the particle system.
FNativeEntry GEngineUParticleEmitterNatives[] = {
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, UParticleEmitter)
