// Particle emitters from any package bytes through the real loader, with the
// engine's classes started from their tables on an in-memory disc: the
// emitters the file holds (the first MaxEmitters) are ticked together as one
// effect actor ticks its list (each one's warm-up, which stays within its
// bound, then some frames), so that their references to each other (donors,
// collision spawns, beam branches) are followed, and drawn after each frame
// through a recording render interface. The owner is an effect actor of the
// harness outside any level, so nothing reaches a level's collision. Nothing
// of the file is left after a collection and no load is open.
#include <string>
#include <vector>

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
// The emitters of a file ticked together at most.
constexpr size_t MaxEmitters = 16;
std::vector<UParticleEmitter*> GFileEmitters;

void TickAndDraw() {
  GOwner->Emitters.Empty();
  for (UParticleEmitter* E : GFileEmitters) {
    GOwner->Emitters.AddItem(E);
    E->Owner = GOwner;
    if (!(E->StateFlags & UParticleEmitter::bInitialized))
      E->Initialize(E->MaxParticles);
    FUZZ_CHECK(E->Particles.Num() <= UParticleEmitter::MaxPoolSize, "a pool past its bound");
  }
  for (UParticleEmitter* E : GFileEmitters) {
    const INT Steps = E->WarmupSteps();
    FUZZ_CHECK(Steps >= 0 && Steps <= UParticleEmitter::MaxWarmupSteps, "a warm-up past its bound");
    for (INT Step = 0; Step < Min(Steps, HarnessWarmupSteps); Step++) {
      E->Owner = GOwner;
      E->UpdateParticles(1.f / E->WarmupTicksPerSecond);
    }
    E->StateFlags |= UParticleEmitter::bWarmedUp;
  }
  for (INT Frame = 0; Frame < 6; Frame++) {
    for (UParticleEmitter* E : GFileEmitters) {
      E->Owner = GOwner;
      E->UpdateParticles(Frame == 3 ? 1.5f : 0.1f);
    }
    for (UParticleEmitter* E : GFileEmitters) {
      E->Owner = GOwner;
      GEmitterRI.Calls.clear();
      GEmitterRI.StreamVertexCounts.clear();
      E->RenderParticles(nullptr, nullptr, nullptr, &GEmitterRI);
      for (INT Count : GEmitterRI.StreamVertexCounts)
        FUZZ_CHECK(Count >= 0 && Count <= UParticleEmitter::MaxDrawEntries + 32,
                   "a particle draw past what 16-bit counts hold: " + std::to_string(Count));
    }
  }
  for (UParticleEmitter* E : GFileEmitters) E->Owner = nullptr;
  GOwner->Emitters.Empty();
  GFileEmitters.clear();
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
  FuzzLoadUseAndCollect(
      GEmitterDisc, EmitterFuzzFile, Data, Size,
      [](UObject* Object) {
        if (UParticleEmitter* Emitter = Cast<UParticleEmitter>(Object))
          if (GFileEmitters.size() < MaxEmitters)
            GFileEmitters.push_back(Emitter);
      },
      TickAndDraw);
  return 0;
}
