// Particle emitters from any package bytes through the real loader, with the
// engine's classes started from their tables on an in-memory disc: every
// emitter the file holds is ticked as an effect actor ticks it (its warm-up,
// which stays within its bound, then some frames) and drawn after each frame
// through a recording render interface. The owner is an effect actor of the
// harness outside any level, so nothing reaches a level's collision. Nothing
// of the file is left after a collection and no load is open.
#include <string>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/World/Emitter.h"
#include "Fuzz/FuzzEngine.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

const char* const EmitterFuzzFile = "../Maps/Fuzz.zulmap";
FTestMemoryFileManager GEmitterDisc;
FRecordingRenderInterface GEmitterRI;
AEmitter* GOwner = nullptr;

// The warm-up's steps the harness runs at most: the bound itself is checked,
// running all of it would only slow the search.
constexpr INT HarnessWarmupSteps = 64;

void TickAndDraw(UParticleEmitter* E) {
  GOwner->Emitters.Empty();
  GOwner->Emitters.AddItem(E);
  E->Owner = GOwner;
  if (!(E->StateFlags & UParticleEmitter::bInitialized))
    E->Initialize(E->MaxParticles);
  FUZZ_CHECK(E->Particles.Num() <= UParticleEmitter::MaxPoolSize, "a pool past its bound");
  const INT Steps = E->WarmupSteps();
  FUZZ_CHECK(Steps >= 0 && Steps <= UParticleEmitter::MaxWarmupSteps, "a warm-up past its bound");
  for (INT Step = 0; Step < Min(Steps, HarnessWarmupSteps); Step++)
    E->UpdateParticles(1.f / E->WarmupTicksPerSecond);
  E->StateFlags |= UParticleEmitter::bWarmedUp;
  for (INT Frame = 0; Frame < 6; Frame++) {
    E->Owner = GOwner;
    E->UpdateParticles(Frame == 3 ? 1.5f : 0.1f);
    GEmitterRI.Calls.clear();
    GEmitterRI.StreamVertexCounts.clear();
    E->RenderParticles(nullptr, nullptr, nullptr, &GEmitterRI);
    for (INT Count : GEmitterRI.StreamVertexCounts)
      FUZZ_CHECK(Count >= 0 && Count <= UParticleEmitter::MaxDrawEntries + 32,
                 "a particle draw past what 16-bit counts hold: " + std::to_string(Count));
  }
  E->Owner = nullptr;
  GOwner->Emitters.Empty();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartEngine(GEmitterDisc, "EmitterFuzz");
  GOwner = (AEmitter*)UObject::StaticConstructObject(AEmitter::StaticClass(), UObject::GetTransientPackage(),
                                                     FName("FuzzEffect"), RF_Standalone);
  GOwner->AddToRoot();  // outlives every collection
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzLoadUseAndCollect(GEmitterDisc, EmitterFuzzFile, Data, Size, [](UObject* Object) {
    if (UParticleEmitter* Emitter = Cast<UParticleEmitter>(Object))
      TickAndDraw(Emitter);
  });
  return 0;
}
