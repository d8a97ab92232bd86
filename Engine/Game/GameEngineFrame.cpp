// The game engine's frame: the tick, drawing a viewport, client travel and
// the travel text.
#include "Engine/Game/GameEngine.h"

#include "Core/Foundation/OutputDevice.h"
#include "Engine/Client/Viewport.h"

void UGameEngine::Tick(FLOAT DeltaSeconds) {}

void UGameEngine::Draw(UViewport* Viewport, INT Blit, BYTE* HitData, INT* HitSize) {}

void UGameEngine::SetClientTravel(UPlayer* Player, const TCHAR* NextURL, INT bItems, ETravelType TravelType) {}

void ExportTravel(FOutputDevice& Out, AActor* Actor) {}

UBOOL UViewport::IsOrtho() { return 0; }
