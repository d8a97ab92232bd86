// The game's player screen and lobby classes: their script tables, and the
// lobby player's native that places its marker at one of its corners.
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "GUI/GUIWidgets.h"

void Uzul_MPLobbyPlayer::BindMarker(UGUIComponent* Marker, INT Corner) {
  if (!Marker || Corner < 0 || Corner > 3)
    return;
  const FLOAT Left = ActualLeft(), Top = ActualTop();
  const FLOAT Right = Left + ActualWidth(), Bottom = Top + ActualHeight();
  // Corners 0 and 1 lie left of the panel, 2 and 3 right of it; 0 and 3 are
  // top-aligned, 1 and 2 bottom-aligned.
  Marker->SetTop(Corner == 0 || Corner == 3 ? Top : Bottom - Marker->ActualHeight());
  Marker->SetLeft(Corner <= 1 ? Left - Marker->ActualWidth() : Right);
}

// Script tables and natives.

BEGIN_SCRIPT_LAYOUT(Uzul_MPLobbyPlayer)
  SCRIPT_PROPERTY(LobbyPlayerText, 0)
END_SCRIPT_LAYOUT(Uzul_MPLobbyPlayer)

BEGIN_SCRIPT_LAYOUT(Uzul_MPLobbyPlayerMarker)
  SCRIPT_PROPERTY(MarkerText, 0)
END_SCRIPT_LAYOUT(Uzul_MPLobbyPlayerMarker)

struct Uzul_MPLobbyPlayer_execBindMarker_Parms {
  UGUIComponent* Marker;
  INT Corner;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(Uzul_MPLobbyPlayer, BindMarker, -1, 0)
  SCRIPT_PARM(Marker, 0)
  SCRIPT_PARM(Corner, 0)
END_SCRIPT_NATIVE_FUNCTION(Uzul_MPLobbyPlayer, BindMarker, -1)
void Uzul_MPLobbyPlayer::execBindMarker(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UGUIComponent, Marker);
  P_GET_INT(Corner);
  P_FINISH;
  BindMarker(Marker, Corner);
}
IMPLEMENT_FUNCTION(Uzul_MPLobbyPlayer, -1, execBindMarker)

FNativeEntry GGUIUzul_MPLobbyPlayerNatives[] = {
    MAP_NATIVE(Uzul_MPLobbyPlayer, execBindMarker)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, Uzul_MPLobbyPlayer)
