// The disc-error screens: the full-screen message, in the console's language,
// that FOrbDVDError::IndicateError shows while the drive reports no disc, a
// wrong disc, an unreadable disc or a failed drive. Drawn with the video base
// and the ROM font outside the renderer, by whichever thread owns GX; the main
// thread makes the font. InstallOrbDVDError registers the screen with the core's
// disc check (GDiscErrorIndicate).
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/DiscError.h"

#include <atomic>

class APlayerController;
class APlayerReplicationInfo;
class OrbFont;

// Six lines of Latin-1 text; empty lines are null and not drawn.
struct ErrorMessage {
  const char* Lines[6] = {};
};

void GetEnglishErrorMessage(ErrorMessage& Msg, INT Status);
void GetGermanErrorMessage(ErrorMessage& Msg, INT Status);
void GetFrenchErrorMessage(ErrorMessage& Msg, INT Status);
void GetSpanishErrorMessage(ErrorMessage& Msg, INT Status);
void GetItalianErrorMessage(ErrorMessage& Msg, INT Status);
// By the console's language: German, French, Spanish, Italian, else English.
void GetLocalizedErrorMessage(ErrorMessage& Msg, INT Status);

// The reset and power callback of the fatal screen: does nothing.
void NullCallback();

// The font the main thread publishes for the GX-owning thread to draw with;
// empty outside an error. The owner marks it taken while it draws and empties
// it when done; the main thread takes back a font nobody took once the error
// has cleared.
extern std::atomic<OrbFont*> GDVDErrorFont;

// Called by the error screen's frames after each swap: the controller frame end
// (the launcher registers it); null: nothing.
extern void (*GOrbSystemScreenFrameEnd)();

// The controller's player record ("PlayerReplicationInfo"), or null.
APlayerReplicationInfo* PlayerRecordOf(APlayerController* Controller);

// Points the core's disc check at IndicateError.
void InstallOrbDVDError();
