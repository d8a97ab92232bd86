// Browsing, menus and map loading. Placeholder bodies until travel lands:
// every browse and map load fails without an error text.
#include "Engine/Game/GameEngine.h"

#include "Engine/Client/Client.h"
#include "Engine/Game/Level.h"

INT UGameEngine::Browse(FURL URL, const FTravelInfo* TravelInfo, FString& Error) {
  Error = "";
  return 0;
}

ULevel* UGameEngine::LoadMap(const FURL& URL, UPendingLevel* Pending, const FTravelInfo* TravelInfo,
                             FString& Error) {
  Error = "";
  return nullptr;
}

void UGameEngine::SetProgress(const TCHAR* Str1, const TCHAR* Str2, FLOAT Seconds) {}
void UGameEngine::PaintProgress() {}
void UGameEngine::UpdateConnectingMessage() {}
void UGameEngine::NotifyLevelChange() {}
void UGameEngine::URLMenuLoad(const FURL& URL, UBaseGUIController* Controller) {}
void UGameEngine::CreateConnectingProgressMessages(const FURL& URL, bool bTravel, TCHAR* Msg1, TCHAR* Msg2) {}
void UGameEngine::RunPostLinearize(bool bLinear) {}
void UGameEngine::PrecacheTextures() {}

void MatchViewportsToActors(UClient* Client, ULevel* Level, const FURL& URL) {}
