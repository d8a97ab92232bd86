// The engine object's registration, script half and serialization.
#include "Engine/Game/Engine.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManagerWiiNAND.h"
#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Movement/Primitive.h"

IMPLEMENT_CLASS(UEngine)

UEngine* GEngine = nullptr;

// The script half: the cylinder, the configured cache size, the measured tick
// rate and the actor of the animation statistics. The devices, the switches
// and the words no script reads are native only.
BEGIN_SCRIPT_LAYOUT(UEngine)
  SCRIPT_PROPERTY(Cylinder, CPF_Transient)
  SCRIPT_NATIVE(FrameStatWords)
  SCRIPT_PROPERTY(CacheSizeMegs, CPF_Config)
  SCRIPT_NATIVE(UnusedSettingWord)
  SCRIPT_PROPERTY(CurrentTickRate, CPF_Transient)
  SCRIPT_PROPERTY(StatAnimActor, CPF_Transient)
END_SCRIPT_LAYOUT(UEngine)

// The class default of an abstract class is made as a plain UObject, so the
// member's offset comes from the type, never through this object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void UEngine::StaticConstructor() {
  new (GetClass(), "CacheSizeMegs", RF_Public)
      UIntProperty(EC_CppProperty, (INT)__builtin_offsetof(UEngine, CacheSizeMegs), "Settings", CPF_Config);
}
#pragma GCC diagnostic pop

void UEngine::Serialize(FArchive& Ar) {
  USubsystem::Serialize(Ar);
  Ar << *reinterpret_cast<UObject**>(&Cylinder) << *reinterpret_cast<UObject**>(&Client)
     << *reinterpret_cast<UObject**>(&AudioDevice) << *reinterpret_cast<UObject**>(&RenderDevice);
}

UBOOL UEngine::IsGWF42() { return GIsGWF42 != 0; }
