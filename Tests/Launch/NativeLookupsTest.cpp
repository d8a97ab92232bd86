// The native lookup functions a life enters: the thirteen before the core
// starts, in their order, and Engine's after its classes.
#include "Launch/Life.h"

#include "Core/Object/NativeFunction.h"
#include "Core/Object/TextBuffer.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"

#include <gtest/gtest.h>

TEST(NativeLookupsTest, TheFirstGroupEntersItsThirteenFindersInOrder) {
  EnterFirstNativeLookups();
  const FNativeLookupFunc Expected[] = {
      FindCoreUObjectNative,          FindCoreUCommandletNative,      FindEngineAActorNative,
      FindEngineALevelInfoNative,     FindEngineAGameInfoNative,      FindEngineAZoneInfoNative,
      FindEngineAWarpZoneInfoNative,  FindEngineAControllerNative,    FindEngineAPlayerControllerNative,
      FindEngineUCanvasNative,        FindEngineAProjectorNative,     FindEngineAVolumeNative,
      FindEngineUParticleEmitterNative};
  for (INT i = 0; i < 13; i++)
    EXPECT_TRUE(GNativeLookupFuncs[i] == Expected[i]) << "entry " << i;
  for (INT i = 13; i < MAX_NATIVE_LOOKUPS; i++)
    EXPECT_TRUE(GNativeLookupFuncs[i] == nullptr) << "entry " << i;
  // The particle emitter's finder answers its natives.
  EXPECT_NE(FindEngineUParticleEmitterNative("intUParticleEmitterexecSpawnParticle"), nullptr);
  EXPECT_EQ(FindEngineUParticleEmitterNative("intUParticleEmitterexecNoSuchNative"), nullptr);
  ClearNativeLookups();
}
