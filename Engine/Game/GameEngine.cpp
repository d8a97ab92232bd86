// The game engine: registration, start-up, shut-down, serialization and the
// mouse.
#include "Engine/Game/GameEngine.h"

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Level.h"

IMPLEMENT_CLASS(UGameEngine)

INT GPreViewportInitHack = 0;

// Script sees the three menu settings.
BEGIN_SCRIPT_LAYOUT(UGameEngine)
  SCRIPT_NATIVE(UnusedWordB)
  SCRIPT_PROPERTY(FallbackMenu, CPF_Config)
  SCRIPT_NATIVE(UnusedStringB)
  SCRIPT_PROPERTY(PendingMenu, CPF_Config)
  SCRIPT_PROPERTY(PendingMenuArg, CPF_Config)
  SCRIPT_NATIVE(UnusedStrings)
END_SCRIPT_LAYOUT(UGameEngine)

UGameEngine::UGameEngine() { new (&LastTravelURL) FURL(""); }

UGameEngine::~UGameEngine() {
  ConditionalDestroy();
  LastTravelURL.~FURL();
}

void UGameEngine::Destroy() { UEngine::Destroy(); }

void UGameEngine::Serialize(FArchive& Ar) {
  UEngine::Serialize(Ar);
  Ar << *reinterpret_cast<UObject**>(&CurrentLevel) << *reinterpret_cast<UObject**>(&EntryLevel)
     << *reinterpret_cast<UObject**>(&PendingLevel);
}

void UGameEngine::PreInit() { UEngine::PreInit(); }
void UGameEngine::Init() { UEngine::Init(); }
void UGameEngine::PostInit() { UEngine::PostInit(); }
UBOOL UGameEngine::Exec(const TCHAR* Cmd, FOutputDevice& Ar) { return UEngine::Exec(Cmd, Ar); }

void UGameEngine::MouseDelta(UViewport* Viewport, DWORD Buttons, FLOAT DX, FLOAT DY) {}
void UGameEngine::MousePosition(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) {}

INT UGameEngine::ChallengeResponse(INT Challenge) { return 0; }

void UGameEngine::CancelPending() {}

void UGameEngine::SaveGame(INT Slot) {}
INT UGameEngine::SaveGameExists(INT Slot) { return 0; }
void UGameEngine::SaveGameDelete(INT Slot) {}
INT UGameEngine::ShouldCheckpointSaveActor(AActor* Actor) { return 0; }
void UGameEngine::SaveCheckpoint() {}
void UGameEngine::LoadCheckpoint() {}

FURL UGameEngine::ParseCommandLineURL() { return FURL(nullptr); }
