// The HUD's line native: a line drawn in the world through the player's
// viewport.
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/LineBatcher.h"

// Lets script draw a world-space line from a HUD, going from the HUD to its player controller, to
// that controller's player and, when the player is a viewport, to its render interface.
// GetPlayerController searches the level's controller list anew on each call. A missing link
// anywhere ends the draw without a message.
APlayerController* AHUD::GetPlayerController() {
  if (!LevelInfo)
    return nullptr;
  FChainGuard Guard;
  for (AController* C = LevelInfo->FirstController; C && Guard.Step(C); C = C->NextController)
    if (C->IsAPlayerController() && static_cast<APlayerController*>(C)->HudObject == this)
      return static_cast<APlayerController*>(C);
  return nullptr;
}

struct AHUD_execDraw3DLine_Parms {
  FVector Start;
  FVector End;
  FColor LineColor;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AHUD, Draw3DLine, -1, 0)
  SCRIPT_PARM(Start, 0)
  SCRIPT_PARM(End, 0)
  SCRIPT_PARM(LineColor, 0)
END_SCRIPT_NATIVE_FUNCTION(AHUD, Draw3DLine, -1)

// Drawn only while the player's viewport holds a render interface.
void AHUD::execDraw3DLine(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Start);
  P_GET_STRUCT(FVector, End);
  P_GET_STRUCT(FColor, LineColor);
  // The parameters are read in the order of the Parms record, and before any return below, so the
  // script stream stands past the call even when nothing is drawn.
  P_FINISH;
  APlayerController* PC = GetPlayerController();
  UPlayer* Player = PC ? PC->Player : nullptr;
  if (!Player || !Player->IsA(UViewport::StaticClass()))
    return;
  UViewport* Viewport = static_cast<UViewport*>(Player);
  if (!Viewport->RenderInterface)
    return;
  FLineBatcher Batcher(Viewport->RenderInterface);
  Batcher.DrawLine(Start, End, LineColor);
}
IMPLEMENT_FUNCTION(AHUD, -1, execDraw3DLine)
