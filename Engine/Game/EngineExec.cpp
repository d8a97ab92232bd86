// The engine's console commands. A line goes first to the core services (the
// system object, the object system, the memory cache, the client and the audio
// device), then to the engine's own words: cache flushing, the statistics
// pages ("STAT") with their report files, a URL dump, clipping-plane and
// projector tuning values and setting one property of an actor or of a
// class's defaults ("SetActor").
#include <initializer_list>

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Object/System.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderTuning.h"

namespace {

// Appends a statistics report to its file, through the file managers (on the
// console the name lands in flash memory, never on the host). The memory
// reports these pages ask for (static meshes, skeletal mesh instances,
// skeletal meshes, mesh animations, the audio device) write nothing in this
// system, so the file is created empty or left as it was. A file that does
// not open is skipped.
void AppendStatReport(const TCHAR* Filename) {
  const FString Name = GFileManager->GetFilename(Filename, 0, Filename);
  if (FArchive* File = GFileManager->CreateFileWriter(*Name, FWF_Append)) {
    File->Close();
    delete File;
  }
}

// The statistics pages that flip one switch.
struct FStatSwitchPage {
  const TCHAR* Word;
  INT UEngine::*Switch;
};
constexpr FStatSwitchPage StatSwitchPages[] = {
    {"HARDWARE", &UEngine::bStatHardware},     {"GAME", &UEngine::bStatGame},
    {"NAVIGATION", &UEngine::bStatNavigation}, {"ORBREMOTE", &UEngine::bStatOrbRemote},
    {"HISTOGRAPH", &UEngine::bStatHistograph}, {"LUMENMEM", &UEngine::bStatLumenMem},
    {"SCENE", &UEngine::bStatScene},       {"AUDIO", &UEngine::bStatAudio},
    {"NET", &UEngine::bStatNet},
};

// The switches "DEFAULT", "ALL" and "NONE" set together; each page names
// which of them it leaves alone.
constexpr INT UEngine::*StatGroupSwitches[] = {
    &UEngine::bStatAnim,       &UEngine::bStatFPS,        &UEngine::StatRenderLevel, &UEngine::bStatHardware,
    &UEngine::bStatScene,    &UEngine::bStatGame,       &UEngine::bStatNavigation, &UEngine::bStatOrbRemote,
    &UEngine::bStatAudio,      &UEngine::bStatNet,        &UEngine::bStatHistograph, &UEngine::bStatMem,
    &UEngine::StatMemSimple,
};

void SetStatGroup(UEngine* Engine, INT Value, std::initializer_list<INT UEngine::*> Kept) {
  for (INT UEngine::*Switch : StatGroupSwitches) {
    bool bKept = false;
    for (INT UEngine::*K : Kept) bKept |= K == Switch;
    if (!bKept)
      Engine->*Switch = Value;
  }
}

void FlipStat(INT& Switch) { Switch = Switch == 0; }

// The first live actor named Name (any letter case), in object-table order.
AActor* FindLiveActorNamed(const TCHAR* Name) {
  for (TObjectIterator<AActor> It; It; ++It)
    if (!It->IsPendingKill() && !appStricmp(It->GetName(), Name))
      return *It;
  return nullptr;
}

// The page of "STAT" at Str; 0 for an unknown page.
UBOOL ExecEngineStatPage(UEngine* Engine, const TCHAR* Str) {
  if (ParseCommand(&Str, "REPORTALL"))
    return 1;
  const struct {
    const TCHAR* Word;
    const TCHAR* File;
  } ReportPages[] = {
      {"MAP", "Z:\\System\\MapReport.txt"},
      {"SOUND", "Z:\\System\\SoundReport.txt"},
      {"STATICMESH", "Z:\\System\\StaticMeshReport.txt"},
      {"SKELMESHINST", "Z:\\System\\SkeletalMeshInstanceReport.txt"},
      {"SKELMESHTYPE", "Z:\\System\\SkeletalMeshTypeReport.txt"},
      {"SKELANIM", "Z:\\System\\SkeletalAnimationReport.txt"},
  };
  for (const auto& Page : ReportPages)
    if (ParseCommand(&Str, Page.Word)) {
      AppendStatReport(Page.File);
      return 1;
    }
  if (Engine->RenderDevice && ParseCommand(&Str, "TEXLIST")) {
    ParseCommand(&Str, "ALL");
    AppendStatReport("Z:\\System\\TextureReport.txt");
    return 1;
  }
  if (ParseCommand(&Str, "ANIM")) {
    AActor* const Before = Engine->StatAnimActor;
    Engine->StatAnimActor = nullptr;
    FString Name;
    if (Parse(Str, "Name=", Name))
      Engine->StatAnimActor = FindLiveActorNamed(*Name);
    if (!Engine->StatAnimActor || Engine->StatAnimActor == Before)
      FlipStat(Engine->bStatAnim);
    else
      Engine->bStatAnim = 1;
    return 1;
  }
  if (ParseCommand(&Str, "DEFAULT") || ParseCommand(&Str, "RESET")) {
    SetStatGroup(Engine, 0, {&UEngine::bStatFPS, &UEngine::bStatLumenMem});
    return 1;
  }
  if (ParseCommand(&Str, "PRINTALL"))
    return 1;
  if (ParseCommand(&Str, "FPS")) {
    FlipStat(Engine->bStatFPS);
    return 1;
  }
  if (ParseCommand(&Str, "RENDER")) {
    Engine->StatRenderLevel = Engine->StatRenderLevel >= 4 ? 0 : Engine->StatRenderLevel + 1;
    return 1;
  }
  for (const FStatSwitchPage& Page : StatSwitchPages)
    if (ParseCommand(&Str, Page.Word)) {
      FlipStat(Engine->*Page.Switch);
      return 1;
    }
  if (ParseCommand(&Str, "MEM")) {
    FlipStat(ParseCommand(&Str, "SIMPLE") ? Engine->StatMemSimple : Engine->bStatMem);
    return 1;
  }
  if (ParseCommand(&Str, "ALL")) {
    SetStatGroup(Engine, 1, {&UEngine::bStatAnim, &UEngine::bStatHistograph});
    return 1;
  }
  if (ParseCommand(&Str, "NONE")) {
    SetStatGroup(Engine, 0, {&UEngine::bStatHistograph});
    return 1;
  }
  return 0;
}

// "CRACKURL": the parts of an absolute URL, one line each.
void ExecEngineCrackURL(const TCHAR* Str, FOutputDevice& Ar) {
  const FURL URL(nullptr, Str, TRAVEL_Absolute);
  if (!URL.bValid) {
    Ar.Log("BAD URL");
    return;
  }
  Ar.Logf("     Protocol: %s", *URL.Protocol);
  Ar.Logf("         Host: %s", *URL.Host);
  Ar.Logf("         Port: %i", URL.Port);
  Ar.Logf("          Map: %s", *URL.Map);
  Ar.Logf("   NumOptions: %i", URL.Options.Num());
  for (INT i = 0; i < URL.Options.Num(); i++)
    Ar.Logf("     Option %i: %s", i, *URL.Options(i));
  Ar.Logf("       Portal: %s", *URL.Portal);
  Ar.Logf("       String: '%s'", *URL.String());
}

// "SetActor": one property of a class's defaults ("Defaults Class=<class>"),
// of the actor of a class nearest to the player ("Class=<class>") or of the
// actor of a name ("Name=<name>"), then the property's name and value.
void ExecEngineSetActor(UEngine* Engine, const TCHAR* Str, FOutputDevice& Ar) {
  FString ClassName;
  const UBOOL bClassOption = Parse(Str, "Class=", ClassName);
  UClass* Class = bClassOption ? FindObject<UClass>(ANY_PACKAGE, *ClassName) : nullptr;
  FString Skipped;
  UObject* Target = nullptr;
  if (ParseCommand(&Str, "Defaults")) {
    ParseToken(Str, Skipped, 0);
    if (Class)
      Target = Class->GetDefaultObject();
  } else if (bClassOption && !appStrnicmp(Str, "Class=", 6)) {
    ParseToken(Str, Skipped, 0);
    // The nearest live actor of the class in the player's level; without a
    // player, the first.
    UClient* Client = Engine->Client;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
    FLOAT Best = 999999.f;
    for (TObjectIterator<AActor> It; Class && It; ++It) {
      AActor* Actor = *It;
      if (!Actor->IsA(Class) || Actor->IsPendingKill() || (Player && Actor->XLevel != Player->XLevel))
        continue;
      const FLOAT Distance = Player ? FDist(Actor->Location, Player->Location) : 0.f;
      if (Distance < Best) {
        Best = Distance;
        Target = Actor;
      }
    }
  } else if (!bClassOption && !appStrnicmp(Str, "Name=", 5)) {
    FString Name;
    Parse(Str, "Name=", Name);
    ParseToken(Str, Skipped, 0);
    Target = FindLiveActorNamed(*Name);
  }
  if (!Target) {
    Ar.Log("Target not found");
    return;
  }
  TCHAR PropertyName[256];
  TCHAR Value[256];
  if (!ParseToken(Str, PropertyName, sizeof(PropertyName), 1) || !ParseToken(Str, Value, sizeof(Value), 1))
    return;
  UProperty* Property = FindField<UProperty>(Target->GetClass(), PropertyName);
  if (Property && (Property->GetFlags() & RF_Public) && !(Property->PropertyFlags & CPF_Edit))
    Property->ImportText(Value, (BYTE*)Target + Property->Offset, PPF_Localized);
}

}  // namespace

UBOOL UEngine::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  if ((GSys && GSys->Exec(Cmd, Ar)) || UObject::StaticExec(Cmd, Ar) || GCache.Exec(Cmd, Ar) ||
      (Client && Client->Exec(Cmd, Ar)) || (AudioDevice && AudioDevice->Exec(Cmd, Ar)))
    return 1;

  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "FLUSH")) {
    Flush(1);
    Ar.Log("Flushed engine caches");
    return 1;
  }
  if (ParseCommand(&Str, "RELOADSHADERS")) {
    Ar.Log("Reloading all shaders");
    return 1;
  }
  if (ParseCommand(&Str, "SHOWHOTTERRAIN")) {
    GShowHotTerrain = !GShowHotTerrain;
    return 1;
  }
  if (ParseCommand(&Str, "STAT"))
    return ExecEngineStatPage(this, Str);
  if (ParseCommand(&Str, "CRACKURL")) {
    ExecEngineCrackURL(Str, Ar);
    return 1;
  }
  if (ParseCommand(&Str, "DUMPTIMERS") || ParseCommand(&Str, "CLEARTIMERS"))
    return 1;
  const struct {
    const TCHAR* Word;
    FLOAT* Value;
    bool bOnlyWithText;
  } TuningValues[] = {
      {"NEARCLIP", &NEAR_CLIPPING_PLANE, true},          {"FARCLIP", &FAR_CLIPPING_PLANE, true},
      {"PROJECTORBIASNEAR", &GProjectorBiasNear, false}, {"PROJECTORBIASFAR", &GProjectorBiasFar, false},
      {"PROJECTOROFFSET", &GProjectorOffset, false},
  };
  for (const auto& Tuning : TuningValues)
    if (ParseCommand(&Str, Tuning.Word)) {
      if (*Str || !Tuning.bOnlyWithText)
        *Tuning.Value = appAtof(Str);
      return 1;
    }
  if (ParseCommand(&Str, "PIXELASPECT")) {
    GPixelAspectRatio = *Str ? Clamp(appAtof(Str), 0.5f, 2.f) : 1.f;
    return 1;
  }
  if (ParseCommand(&Str, "SetActor")) {
    ExecEngineSetActor(this, Str, Ar);
    return 1;
  }
  return 0;
}
