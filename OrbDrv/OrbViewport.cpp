// The Orb's viewport: opening, drawing, input and its own commands.
#include "OrbDrv/OrbViewport.h"

#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderDevice.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbHomeMenu.h"
#include "OrbDrv/OrbInputManager.h"
#include "Core/CoreInit.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"

IMPLEMENT_CLASS(UOrbViewport)

BEGIN_SCRIPT_LAYOUT(UOrbViewport)
  SCRIPT_NATIVE(PortIndex)
END_SCRIPT_LAYOUT(UOrbViewport)

UOrbViewport::UOrbViewport() {
  SizeX = UOrbClient::ScreenWidth;
  SizeY = UOrbClient::ScreenHeight;
}

void UOrbViewport::OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX, INT OpenY) {
  RenderDevice = GRenderDevice;
  SizeX = NewX != -1 ? NewX : Client ? Client->FullscreenViewportX : UOrbClient::ScreenWidth;
  SizeY = NewY != -1 ? NewY : Client ? Client->FullscreenViewportY : UOrbClient::ScreenHeight;
  UpdateWindowFrame();
  if (GLog)
    GLog->Logf(NAME_Init, "Opened viewport %d (port %d): %ix%i", ClientIndex, PortIndex, SizeX, SizeY);
  Repaint(1);
}

void UOrbViewport::Repaint(UBOOL Blit) {
  if (Client && Client->Engine)
    Client->Engine->Draw(this, Blit, nullptr, nullptr);
}

void UOrbViewport::UpdateInput(UBOOL bReset, FLOAT DeltaSeconds) {
  if (PortIndex != 0 || !Client || !Client->IsA(UOrbClient::StaticClass()))
    return;
  if (UOrbInputManager* Manager = ((UOrbClient*)Client)->InputManager)
    Manager->Tick(DeltaSeconds);
}

UBOOL UOrbViewport::CauseInputEvent(INT Key, INT Action, FLOAT Delta) {
  if (Key < 0 || Key >= 255 || !Client || !Client->Engine)
    return 0;
  return Client->Engine->InputEvent(this, (EInputKey)Key, (EInputAction)Action, Delta, 0);
}

UBOOL UOrbViewport::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  if (UViewport::Exec(Cmd, Ar))
    return 1;
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "VIBRATE")) {
    // Rumble comes with the input manager's effects; the length is read only.
    FLOAT Length = 0.f;
    Parse(Str, "Length=", Length);
    return 1;
  }
  if (ParseCommand(&Str, "HOMEMENU")) {
    ShowHomeMenu();
    return 1;
  }
  return 0;
}

void UOrbViewport::ShowHomeMenu() {
  // 1. Pause the player's level unless it is paused already.
  ALevelInfo* Paused = nullptr;
  if (PlayerActor && PlayerActor->GetLevel() && !PlayerActor->GetLevel()->IsPaused()) {
    ALevelInfo* Info = PlayerActor->GetLevel()->GetLevelInfo();
    APlayerController* Top = PlayerActor->GetTopPlayerController();
    if (Info && Top) {
      Info->PausingPlayer = PlayerRecordOf(Top);
      Paused = Info;
    }
  }
  // 2. and 3. No rumble, and no B or Z held across the menu.
  UOrbInputManager* Manager =
      Client && Client->IsA(UOrbClient::StaticClass()) ? ((UOrbClient*)Client)->InputManager : nullptr;
  if (Manager) Manager->KillRumbling();
  // A release can run a bound command that closes this viewport
  // ("CLEARSPLIT" deletes the last one): then the opening ends there, with the
  // level as it found it.
  UClient* const Owner = Client;
  for (INT Key : {201, 207}) {
    UBOOL& Flag = UOrbInputManager::mButtonTriggered[Key - 200];
    if (Flag) {
      Flag = 0;
      CauseInputEvent(Key, 3 /* release */, 0.f);
      if (Owner && Owner->Viewports.FindItemIndex(this) == INDEX_NONE) {
        if (Paused) Paused->PausingPlayer = nullptr;
        return;
      }
    }
  }
  // 4. The menu.
  const DOUBLE Start = appSeconds();
  OrbHomeMenu* Menu = new OrbHomeMenu;
  Menu->Init();
  Menu->ShowMenu();
  Menu->Shutdown();
  delete Menu;
  // 5. The brightness again.
  if (GEngine && GEngine->RenderDevice && GEngine->Client && GEngine->Client->Viewports.Num() > 0)
    if (APlayerController* Player = GEngine->Client->Viewports(0)->PlayerActor)
      GEngine->RenderDevice->Exec(*FString::Printf("ORBBRIGHTNESS %d", Player->GetBrightnessSetting()), *GLog);
  // 6. and 7.
  GHomeMenuOffset += appSeconds() - Start;
  if (Paused) Paused->PausingPlayer = nullptr;
}
