// Stopping voices: fades, immediate stops through the audio-frame callback,
// voices that AX takes away, and the device's stop operations.
#include <cmath>
#include <cstring>

#include "Core/Foundation/Name.h"
#include "Core/Object/Class.h"
#include "Engine/Animation/AnimPawn.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/OS/OS.h"

extern UOrbAudioSubsystem* GOrbAudio;

FOrbPendingStops GOrbPendingStops = {};
FOrbPendingLipSyncResets GOrbPendingLipSyncResets = {};

AAnimPawn* OrbLipSyncPawn(const OrbVoice& V) {
  return (V.Flags & SF_LipSync) && V.LipSyncData ? Cast<AAnimPawn>(V.Actor) : nullptr;
}

void OrbRunPostedLipSyncResets() {
  AActor* Pawns[ORB_AUDIO_VOICES];
  const int Level = OSDisableInterrupts();
  const INT Count = GOrbPendingLipSyncResets.Count;
  for (INT i = 0; i < Count; i++)
    Pawns[i] = GOrbPendingLipSyncResets.Pawns[i];
  GOrbPendingLipSyncResets.Count = 0;
  OSRestoreInterrupts(Level);
  for (INT i = 0; i < Count; i++)
    if (AAnimPawn* Pawn = Cast<AAnimPawn>(Pawns[i]))
      Pawn->ResetLipSync();
}

void OrbForgetLipSyncResets(AActor* Actor) {
  const int Level = OSDisableInterrupts();
  FOrbPendingLipSyncResets& P = GOrbPendingLipSyncResets;
  for (INT i = P.Count - 1; i >= 0; i--)
    if (P.Pawns[i] == Actor)
      P.Pawns[i] = P.Pawns[--P.Count];
  OSRestoreInterrupts(Level);
}

namespace {

constexpr FLOAT StopFade = 0.05f;

}  // namespace

void UOrbAudioSubsystem::StopVoice(INT Index, FLOAT FadeTime) {
  // Music streams keep their own voices outside the table: stopping a table
  // slot never reaches one (music stops through StopMusic and StopAllMusic).
  OrbVoice& V = Voices[Index];
  if (!V.Voice)
    return;
  // A fade time that is no finite number (script's) would fade for ever and
  // hold the voice: it stops at once.
  if (FadeTime > 0.001f && std::isfinite(FadeTime)) {
    FadeOutFromPresentLevel(V.FadeMode, V.FadeTime, V.FadeDuration, FadeTime);
  } else {
    const int Level = OSDisableInterrupts();
    FOrbPendingStops& P = GOrbPendingStops;
    P.Voices[P.Active][P.Count[P.Active]++] = V.Voice;
    V.Voice = nullptr;
    OSRestoreInterrupts(Level);
    if (V.Sound) {
      V.Sound->ActiveVoices--;
      V.Sound->LastUseTick = OSGetTick();
    }
  }
  if (V.Flags & SF_LipSync) {
    // The mouth goes back to rest and lets go of the sound's track.
    if (AAnimPawn* Pawn = OrbLipSyncPawn(V))
      Pawn->ResetLipSync();
    V.LipSyncData = nullptr;
    V.Flags &= ~SF_LipSync;
  }
  V.Actor = nullptr;
}

void UOrbAudioSubsystem::DropVoice(INT Index) {
  const int Level = OSDisableInterrupts();
  OrbVoice& V = Voices[Index];
  if (V.Voice) {
    if (V.Flags & SF_LipSync) {
      // The callback runs on the audio thread: the pawn's reset is posted
      // to the main thread's next update.
      FOrbPendingLipSyncResets& P = GOrbPendingLipSyncResets;
      if (OrbLipSyncPawn(V) && P.Count < ORB_AUDIO_VOICES)
        P.Pawns[P.Count++] = V.Actor;
      V.LipSyncData = nullptr;
      V.Flags &= ~SF_LipSync;
    }
    V.Voice = nullptr;
    if (V.Sound) {
      V.Sound->ActiveVoices--;
      V.Sound->LastUseTick = OSGetTick();
    }
  } else {
    // Stopped and waiting in a pending list: AX has it now, so the callback
    // must neither silence nor free it.
    FOrbPendingStops& P = GOrbPendingStops;
    for (INT List = 0; List < 2; List++)
      for (INT i = P.Count[List] - 1; i >= 0; i--)
        if ((INT)P.Voices[List][i]->index == Index)
          P.Voices[List][i] = P.Voices[List][--P.Count[List]];
  }
  OSRestoreInterrupts(Level);
}

void SoundDroppedCallback(void* Voice) {
  if (GOrbAudio && Voice)
    GOrbAudio->DropVoice((INT)static_cast<AXVPB*>(Voice)->index);
}

void AudioFrameCallback() {
  MIXUpdateSettings();
  FOrbPendingStops& P = GOrbPendingStops;
  for (INT i = P.Count[P.Active] - 1; i >= 0; i--)
    MIXSetInput(P.Voices[P.Active][i], ORB_AUDIO_DB_SILENT);
  P.Active ^= 1;
  for (INT i = P.Count[P.Active] - 1; i >= 0; i--) {
    AXVPB* Voice = P.Voices[P.Active][i];
    MIXReleaseChannel(Voice);
    // The converter's history is cleared and reloaded by AX.
    memset(Voice->pb.src.lastSamples, 0, sizeof(Voice->pb.src.lastSamples));
    Voice->sync |= AX_SYNC_USER_SRC;
    AXFreeVoice(Voice);
  }
  P.Count[P.Active] = 0;
  if (GOrbAudio) {
    GOrbAudio->UpdateMusic();
    GOrbAudio->PumpHomeMenuFade();
  }
}

UBOOL UOrbAudioSubsystem::StopSound(AActor* Actor, USound* Sound) {
  UBOOL bMatched = 0;
  for (INT i = ORB_AUDIO_VOICES - 1; i >= 0; i--) {
    const OrbVoice& V = Voices[i];
    if (V.Voice && (!Actor || V.Actor == Actor) && (!Sound || V.Sound == Sound)) {
      StopVoice(i, StopFade);
      bMatched = 1;
    }
  }
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--) {
    OrbAsyncBufferInfo* Info = PendingLoads(i);
    if ((!Actor || Info->Voice.Actor == Actor) && (!Sound || Info->Sound == Sound)) {
      CancelPendingPlay(Info);
      bMatched = 1;
    }
  }
  return bMatched;
}

INT UOrbAudioSubsystem::StopSoundHandle(INT Handle, FLOAT FadeTime) {
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++)
    if (Voices[i].Voice && Voices[i].Handle == Handle) {
      StopVoice(i, FadeTime > StopFade ? FadeTime : StopFade);
      return 1;
    }
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--)
    if (PendingLoads(i)->Voice.Handle == Handle) {
      CancelPendingPlay(PendingLoads(i));
      return 1;
    }
  return 0;
}

UBOOL UOrbAudioSubsystem::StopSoundName(AActor*, FString Name) {
  const FName SoundName(*Name);
  UBOOL bMatched = 0;
  for (INT i = ORB_AUDIO_VOICES - 1; i >= 0; i--)
    if (Voices[i].Voice && Voices[i].Sound && Voices[i].Sound->GetFName() == SoundName) {
      StopVoice(i, StopFade);
      bMatched = 1;
    }
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--)
    if (PendingLoads(i)->Sound->GetFName() == SoundName) {
      CancelPendingPlay(PendingLoads(i));
      bMatched = 1;
    }
  return bMatched;
}

void UOrbAudioSubsystem::StopAllSounds(FLOAT FadeTime) {
  for (INT i = ORB_AUDIO_VOICES - 1; i >= 0; i--)
    StopVoice(i, FadeTime > StopFade ? FadeTime : StopFade);
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--)
    CancelPendingPlay(PendingLoads(i));
}

void UOrbAudioSubsystem::NoteDestroy(AActor* Actor) {
  if (!Actor)
    return;
  OrbForgetLipSyncResets(Actor);
  for (INT i = ORB_AUDIO_VOICES - 1; i >= 0; i--) {
    OrbVoice& V = Voices[i];
    if (!V.Voice || V.Actor != Actor)
      continue;
    if (V.Flags & SF_Ambient)
      StopVoice(i, StopFade);
    else
      V.Actor = nullptr;
  }
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--) {
    OrbAsyncBufferInfo* Info = PendingLoads(i);
    if (Info->Voice.Actor != Actor)
      continue;
    if (Info->Voice.Flags & SF_Ambient)
      CancelPendingPlay(Info);
    else
      Info->Voice.Actor = nullptr;
  }
  if ((AActor*)LevelInfo == Actor)
    LevelInfo = nullptr;
}
