// The engine object's registration, script half and serialization.
#include "Engine/Game/Engine.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Random.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/RenderTypes.h"

IMPLEMENT_CLASS(UEngine)

UEngine* GEngine = nullptr;

// The script half: the cylinder, the configured cache size, the current input
// device, the measured tick rate and the actor of the animation statistics.
// The devices, the switches and the words no script reads are native only.
BEGIN_SCRIPT_LAYOUT(UEngine)
  SCRIPT_PROPERTY(Cylinder, CPF_Transient)
  SCRIPT_NATIVE(FrameStatWords)
  SCRIPT_PROPERTY(CacheSizeMegs, CPF_Config)
  SCRIPT_PROPERTY(UnusedSettingWord, CPF_Transient)
  SCRIPT_PROPERTY(CurrentTickRate, CPF_Transient)
  SCRIPT_NATIVE(bCheckDanglingRefs)
  SCRIPT_PROPERTY(StatAnimActor, CPF_Transient)
  SCRIPT_NATIVE(bLightDebug)
  SCRIPT_NATIVE(BrushColors)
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
  if (!Ar.IsLoading() && !Ar.IsSaving()) {
    if (GConfig) {
      INT Num = 0, Max = 0;
      GConfig->GetSizeBytesForMemoryTracking(Num, Max);
      Ar.CountBytes(SIZE_T(Num), SIZE_T(Max));
    }
    Ar << GMem << GEngineMem << GCache << GSceneMem;
    const INT NameOverhead = FName::GetMemoryOverhead();
    Ar.CountBytes(SIZE_T(NameOverhead), SIZE_T(NameOverhead));
  }
}

void UEngine::PreInit() {
  // Every native-to-script event finds its function through these names.
  InitEngineEventNames();
  FURL::StaticInit();
  GEngineMem.Init(65536);
  GCache.Init(25600, 4096, nullptr, 0);
  AllocStreamGlobals();
  // Benchmarks repeat exactly.
  appRandInit(GIsBenchmarking ? 0 : INT(appCycles()));
  Cylinder = ConstructObject<UPrimitive>(UPrimitive::StaticClass(), UObject::GetTransientPackage());
  AddToRoot();
  GGlobalTempObjects =
      ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass(), UObject::GetTransientPackage());
  // Each native class takes its script half (properties, defaults, code).
  BindNativeClassesToPackages();
  StatMemSimple = 0;
  if (GConfig)
    GConfig->GetInt("Engine.Engine", "StatMemSimple", StatMemSimple);
}

void UEngine::Destroy() {
  GFontCache.Shutdown();
  FreeStreamGlobals();
  RemoveFromRoot();
  AudioDevice = nullptr;
  Client = nullptr;
  FURL::StaticExit();
  GEngineMem.Exit();
  GCache.Exit(1);
  USubsystem::Destroy();
}

void UEngine::Flush(INT AllowPrecache) {
  GCache.Flush(0);
  if (Client)
    Client->Flush(AllowPrecache);
}

void UEngine::UpdateGamma() {
  if (Client)
    Client->UpdateGamma();
}

void UEngine::RestoreGamma() {
  if (Client)
    Client->RestoreGamma();
}

INT UEngine::Key(UViewport* Viewport, EInputKey Key, char Unicode) {
  if (!GIsRunning || !Client || !Client->InteractionMaster)
    return 0;
  return Client->InteractionMaster->MasterProcessKeyType(Viewport, Key, Unicode);
}

INT UEngine::InputEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) {
  if (!GIsRunning)
    return 0;
  UInteractionMaster* Master = Client ? Client->InteractionMaster : nullptr;
  if (Master && Master->MasterProcessKeyEvent(Viewport, Key, Action, Delta, Extra)) {
    // The held-key table stays right for releases the interactions took.
    if ((Action == IST_Release || (Master->MasterFlags & UInteractionMaster::bTrackConsumedKeys)) &&
        Viewport && Viewport->Input)
      Viewport->Input->PreProcess(Key, Action, Delta, Extra);
    return 1;
  }
  if (Key == IK_JoyU || Key == IK_JoyV || Key == IK_JoyX || Key == IK_JoyY)
    return 0;
  if (!Viewport || !Viewport->Input || !Viewport->Input->PreProcess(Key, Action, Delta, Extra))
    return 0;
  return Viewport->Input->Process(GLog ? *GLog : *GNull, Key, Action, Delta, Extra) ? 1 : 0;
}

UBOOL UEngine::IsGWF42() { return GIsGWF42 != 0; }
