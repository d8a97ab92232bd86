/*
 * Shows the disc-error message and holds the calling thread until the drive reports something
 * else. IndicateError, reached through the installed callback, sorts callers by two questions: is
 * this the main thread, and does it own GX. A thread that is both draws at once; otherwise the
 * main thread publishes a font in GDVDErrorFont and the GX owner takes it, draws and empties the
 * slot. The GX owner also pauses the game and mutes the sound around the screen. A fatal drive
 * error never leaves Render.
 */
#include "OrbDrv/OrbDVDError.h"

#include "Core/CoreInit.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Foundation/MallocOrb.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbFont.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbViewport.h"
#include "Platform/AX/AX.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SC/SC.h"

// Three states: null (nothing offered), a real font (offered), FontTaken (being drawn with). Both
// threads move a font out of the offered state by compare-exchange, so just one of them gets it.
std::atomic<OrbFont*> GDVDErrorFont{nullptr};
void (*GOrbSystemScreenFrameEnd)() = nullptr;

namespace {

// The first game of the two (the flag set) is "Greywater", as on its save banner.
const char* Title() { return UEngine::IsGWF42() ? "Ironvale: Greywater" : "Ironvale: Stonefall"; }
// Each row is a separate string, so a sentence that ends with the title needs its stop inside the
// title's row.
const char* TitleWithStop() { return UEngine::IsGWF42() ? "Ironvale: Greywater." : "Ironvale: Stonefall."; }

// Resets the message first, so rows not given stay null. It stores the pointers, not the text, so
// the strings must outlive Msg, and a list may hold at most six entries.
void Fill(ErrorMessage& Msg, std::initializer_list<const char*> Lines) {
  Msg = ErrorMessage();
  INT i = 0;
  for (const char* L : Lines) Msg.Lines[i++] = L;
}

void Unhandled(ErrorMessage& Msg) { Fill(Msg, {"Unhandled DVD Error!"}); }

constexpr FLOAT LineY[6] = {210, 235, 260, 285, 310, 335};
constexpr GXColor TextColour = {200, 200, 200, 255};
const OSTime PollTicks = OSMillisecondsToTicks(50);

// Power on the fatal screen. Host rule: the console ignores both buttons there,
// but the host's power (signals, closing the window) must still end the process.
void HostPowerOff() { OSShutdownSystem(); }

// Text comes first and the icon over it. Both set their own GX state, so the font's Begin has to
// run again for every frame.
void DrawFrame(OrbFont* Font, const ErrorMessage& Msg, bool Icon, bool Wait) {
  OrbBase::BeforeRender();
  OrbBase::ClearFrameBuffer();
  if (Font) {
    Font->Begin();
    for (INT i = 0; i < 6; ++i)
      if (Msg.Lines[i]) Font->DrawString(320, LineY[i], Msg.Lines[i], TextColour, OrbFont::JUSTIFY_Centre);
  }
  if (Icon) FOrbHomeMenuBanIcon::GetBanIconInstance()->MaybeRender(255);
  // Text and icon drawing turn depth writes off. The copy below also clears the frame buffer, and
  // its depth is cleared only with depth writes on.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetColorUpdate(GX_TRUE);
  GXCopyDisp(gpCurrentBuffer, GX_TRUE);
  // Waits until GX has finished the copy, so the swap never shows a half-written buffer.
  GXDrawDone();
  OrbBase::SwapBuffers(Wait);
  if (GOrbSystemScreenFrameEnd) GOrbSystemScreenFrameEnd();
}

bool HomeHeld() {
  if (!KPADInitDone) return false;
  KPADStatus Sample;
  // Sample is filled only when a reading was returned, so the count is tested before Held is
  // looked at.
  return KPADRead(0, &Sample, 1) > 0 && (Sample.Held & WPAD_BUTTON_HOME) != 0;
}

// While AllocThread is not yet set, any thread counts as the main one.
bool IsMainThread() { return !AllocThread || OSGetCurrentThread() == AllocThread; }

// The slot's mark while the GX owner draws with the main thread's font: the
// main thread then waits for the slot to empty and may not take the font back.
char GFontTakenMark;
// The address of a private byte can equal neither null nor a real font. It is only compared, never
// followed.
OrbFont* const FontTaken = reinterpret_cast<OrbFont*>(&GFontTakenMark);

// The calling thread's own drive read: the error it waits for has cleared
// (another status than that one and than busy).
bool Cleared(INT Status) {
  // Busy does not count as cleared, since the drive may still return to the same error. A change
  // to another error does: going from no disc to a wrong disc ends this wait.
  const INT Now = DVDGetDriveStatus();
  return Now != Status && Now != DVD_STATE_BUSY;
}
bool OwnsGX() { return GXGetCurrentGXThread() == OSGetCurrentThread(); }

// The level of the first viewport's player, paused by the player's record;
// remembers the level info it paused.
ALevelInfo* PauseGame() {
  if (!GEngine || !GEngine->Client || GEngine->Client->Viewports.Num() == 0) return nullptr;
  UViewport* Viewport = GEngine->Client->Viewports(0);
  APlayerController* Player = Viewport->PlayerActor;
  ALevelInfo* Paused = nullptr;
  // A game that is already paused is left alone and null is returned, so IndicateError later lifts
  // only a pause made here.
  if (Player && Player->GetLevel() && !Player->GetLevel()->IsPaused()) {
    ALevelInfo* Info = Player->GetLevel()->GetLevelInfo();
    APlayerController* Top = Player->GetTopPlayerController();
    if (Info && Top) {
      Info->PausingPlayer = PlayerRecordOf(Top);
      Paused = Info;
    }
  }
  // Rumbling stops whether or not a pause was made.
  if (UOrbViewport* Orb = Cast<UOrbViewport>(Viewport))
    if (UOrbClient* Client = Cast<UOrbClient>(Orb->Client))
      if (Client->InputManager) Client->InputManager->KillRumbling();
  return Paused;
}

}  // namespace

APlayerReplicationInfo* PlayerRecordOf(APlayerController* Controller) {
  // The field is found by its name at run time. NameFindOnly looks the name up without creating
  // it, and a missing field or one of another kind gives null.
  UObjectProperty* Prop =
      Cast<UObjectProperty>(Controller->FindObjectField(FName("PlayerReplicationInfo", NameFindOnly)));
  if (!Prop) return nullptr;
  return Cast<APlayerReplicationInfo>(*(UObject**)((BYTE*)Controller + Prop->Offset));
}

// The five language functions share one shape: a fatal error fills six rows with the second left
// blank, no disc and a wrong disc share a text, and an unknown status gets the English fallback
// line.
void GetEnglishErrorMessage(ErrorMessage& Msg, INT Status) {
  switch (Status) {
    case DVD_STATE_FATAL_ERROR:
      return Fill(Msg, {"An error has occurred.", nullptr, "Press the EJECT Button, remove the Game Disc,",
                        "and turn the power off.", "Please read the Orb Operations Manual", "for more information."});
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      return Fill(Msg, {"Please insert the", Title(), "Game Disc."});
    case DVD_STATE_RETRY:
      return Fill(Msg, {"The Game Disc could not be read.", "Please read the Orb Operations Manual",
                        "for more information."});
    default:
      return Unhandled(Msg);
  }
}

void GetGermanErrorMessage(ErrorMessage& Msg, INT Status) {
  switch (Status) {
    case DVD_STATE_FATAL_ERROR:
      // The literal is split because a hex escape takes in every hex digit that follows: without
      // the break, the c of "cke" would become part of \xFC.
      return Fill(Msg, {"Ein Fehler ist aufgetreten.", nullptr, "Dr\xFC" "cke den Ausgabeknopf, entnimm die Disc",
                        "und schalte die Orb-Konsole aus.", "Bitte lies die Orb-Bedienungsanleitung,",
                        "um weitere Informationen zu erhalten."});
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      // The title is a row of its own, so the message takes three rows, at heights 210, 235 and
      // 260.
      return Fill(Msg, {"Bitte schiebe die", Title(), "-Disc ein."});
    case DVD_STATE_RETRY:
      return Fill(Msg, {"Diese Disc kann nicht gelesen werden.", "Bitte lies die Orb-Bedienungsanleitung,",
                        "um weitere Informationen zu erhalten."});
    default:
      return Unhandled(Msg);
  }
}

void GetFrenchErrorMessage(ErrorMessage& Msg, INT Status) {
  switch (Status) {
    case DVD_STATE_FATAL_ERROR:
      return Fill(Msg, {"Une erreur est survenue.", nullptr, "Appuyez sur le bouton EJECT,",
                        "retirez le disque et \xE9teignez la console.", "Veuillez vous r\xE9" "f\xE9rer au mode d'emploi",
                        "Orb pour plus de d\xE9tails."});
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      return Fill(Msg, {"Veuillez ins\xE9rer le disque de", TitleWithStop()});
    case DVD_STATE_RETRY:
      return Fill(Msg, {"Impossible de lire le disque.", "Veuillez vous r\xE9" "f\xE9rer au mode d'emploi",
                        "Orb pour plus de d\xE9tails."});
    default:
      return Unhandled(Msg);
  }
}

void GetSpanishErrorMessage(ErrorMessage& Msg, INT Status) {
  switch (Status) {
    case DVD_STATE_FATAL_ERROR:
      return Fill(Msg, {"Se ha producido un error.", nullptr, "Pulsa el Bot\xF3n EJECT,",
                        "extrae el disco y apaga la consola.", "Consulta el manual de instrucciones de la",
                        "consola Orb para obtener m\xE1s informaci\xF3n."});
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      return Fill(Msg, {"Inserta el disco de", TitleWithStop()});
    case DVD_STATE_RETRY:
      return Fill(Msg, {"No se puede leer el disco.", "Consulta el manual de instrucciones de la",
                        "consola Orb para obtener m\xE1s informaci\xF3n."});
    default:
      return Unhandled(Msg);
  }
}

void GetItalianErrorMessage(ErrorMessage& Msg, INT Status) {
  switch (Status) {
    case DVD_STATE_FATAL_ERROR:
      return Fill(Msg, {"Si \xE8 verificato un errore.", nullptr, "Premi il pulsante EJECT,",
                        "estrai il disco e spegni la console.", "Per maggiori informazioni, consulta il",
                        "manuale di istruzioni della console Orb."});
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      return Fill(Msg, {"Inserisci il disco di", Title()});
    case DVD_STATE_RETRY:
      return Fill(Msg, {"Impossibile leggere il disco.", "Per maggiori informazioni, consulta il",
                        "manuale di istruzioni della console Orb."});
    default:
      return Unhandled(Msg);
  }
}

void GetLocalizedErrorMessage(ErrorMessage& Msg, INT Status) {
  // Render asks once per error, so the language stays the same while a screen is up.
  switch (SCGetLanguage()) {
    case SC_LANG_GERMAN: return GetGermanErrorMessage(Msg, Status);
    case SC_LANG_FRENCH: return GetFrenchErrorMessage(Msg, Status);
    case SC_LANG_SPANISH: return GetSpanishErrorMessage(Msg, Status);
    case SC_LANG_ITALIAN: return GetItalianErrorMessage(Msg, Status);
    default: return GetEnglishErrorMessage(Msg, Status);
  }
}

void NullCallback() {}

// A thread that is neither the main one nor the GX owner passes through without waiting or
// drawing.
void FOrbDVDError::IndicateError(INT Status) {
  const bool Main = IsMainThread();
  const bool Owner = OwnsGX();
  ALevelInfo* Paused = nullptr;
  uint16_t Volume = 0;
  // Only the GX owner pauses and mutes, so when two threads meet here the volume is saved once,
  // before it is set to 0, and restored by the same thread.
  if (Owner) {
    Paused = PauseGame();
    Volume = AXGetMasterVolume();
    AXSetMasterVolume(0);
  }
  // Each wait for the other thread also ends when the calling thread's own
  // drive read is clear: a tray opened and shut before the other thread read
  // the drive brings that thread never, and neither may wait for it for ever.
  if (Main) {
    OrbFont* Font = new OrbFont(true);
    if (Owner) {
      Render(Font, Status);
    } else {
      // From here the GX owner may be using the font. The main thread may delete it only after
      // seeing the slot empty or after taking it back itself.
      GDVDErrorFont.store(Font);
      for (;;) {
        OrbFont* Seen = GDVDErrorFont.load();
        if (!Seen) break;  // drawn with and handed back
        // Not taken yet and no longer needed: taken back, unless the owner
        // takes it this very moment (then it is handed back when drawn).
        if (Seen == Font && Cleared(Status) && GDVDErrorFont.compare_exchange_strong(Seen, nullptr)) break;
        OSSleepTicks(PollTicks);
      }
    }
    delete Font;
  } else if (Owner) {
    OrbFont* Font = nullptr;
    for (;;) {
      OrbFont* Seen = GDVDErrorFont.load();
      // If the main thread takes the font back between the load and this exchange, the exchange
      // fails and the loop goes on.
      if (Seen && Seen != FontTaken && GDVDErrorFont.compare_exchange_strong(Seen, FontTaken)) {
        Font = Seen;
        break;
      }
      // Tested after the slot, so a font already on offer is still drawn with, even if the error
      // has just cleared.
      if (Cleared(Status)) break;
      OSSleepTicks(PollTicks);
    }
    if (Font) {
      Render(Font, Status);
      // Must come after Render: the empty slot lets the main thread delete the font.
      GDVDErrorFont.store(nullptr);
    }
  }
  if (Owner) {
    AXSetMasterVolume(Volume);
    if (Paused) Paused->PausingPlayer = nullptr;
  }
}

void FOrbDVDError::Render(OrbFont* Font, INT Status) {
  const DOUBLE Start = appSeconds();
  ErrorMessage Msg;
  GetLocalizedErrorMessage(Msg, Status);
  if (Status == DVD_STATE_FATAL_ERROR) {
    // Set before the first frame, so the buttons already behave this way when the message appears.
    OSSetResetCallback(NullCallback);
    OSSetPowerCallback(HostPowerOff);
  }
  // For a fatal error this is the one frame drawn; it stays on screen while the thread sleeps
  // below.
  DrawFrame(Font, Msg, false, false);
  if (Status == DVD_STATE_FATAL_ERROR) {
    for (;;) OSSleepTicks(PollTicks);
  }
  for (;;) {
    const INT Now = DVDGetDriveStatus();
    if (Now != Status && Now != DVD_STATE_BUSY) break;
    // A held button asks again each frame, but StartFadeIn ignores that until the running fade has
    // ended.
    if (HomeHeld()) FOrbHomeMenuBanIcon::GetBanIconInstance()->StartFadeIn();
    DrawFrame(Font, Msg, true, true);
    // This loop keeps the thread from its normal work, so the shutdown check has to be made here.
    MaybeShutdownOrb();
  }
  // Adds the time spent on the screen: 12 seconds of waiting add 12 to the offset.
  GHomeMenuOffset += appSeconds() - Start;
}

void InstallOrbDVDError() {
  // Each error gets a temporary object; what the threads share is in GDVDErrorFont, not in the
  // object.
  GDiscErrorIndicate = [](INT Status) { FOrbDVDError().IndicateError(Status); };
}
