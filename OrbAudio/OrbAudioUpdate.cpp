// The device's per-frame update: completes loads, starts the voices set up
// since the last frame, and moves every voice's fade, pan, priority and level
// on. (Pauses, ambient sounds, categories' fades and the memory budget come
// with the sound update proper; their state holds its start values here.)
#include <cmath>

#include "Core/CoreInit.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/Viewport.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/OS/OS.h"

void UOrbAudioSubsystem::Update(FSceneNode*) {
  CheckAsyncSounds(0);
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  if (!Player)
    return;
  AActor* Target = Player->ViewTarget ? Player->ViewTarget : Player;
  if (!Target->XLevel)
    return;
  LevelInfo = Target->LevelInfo;
  const DOUBLE Now = appSeconds();
  FLOAT DeltaTime = (FLOAT)(Now - LastTime);
  LastTime += DeltaTime;
  DeltaTime = DeltaTime < 0.f ? 0.f : DeltaTime > 1.f ? 1.f : DeltaTime;
  StartNewSounds();
  UpdateActiveSounds(DeltaTime);
  for (INT i = ResidentSounds.Num() - 1; i >= 0; i--)
    if (!ResidentSounds(i)) {
      ResidentSounds(i) = ResidentSounds(ResidentSounds.Num() - 1);
      ResidentSounds.Remove(ResidentSounds.Num() - 1);
    }
}

void UOrbAudioSubsystem::UpdateActiveSounds(FLOAT DeltaTime) {
  int Level = OSDisableInterrupts();
  const INT Global = VolumeFloatToDB(GetFadeVolume(GlobalFadeMode, GlobalFadeTime, GlobalFadeDuration));
  OSRestoreInterrupts(Level);
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  const AActor* Target = Player ? (Player->ViewTarget ? Player->ViewTarget : Player) : nullptr;
  const FCoords Listener =
      Target ? GMath.ViewCoords / Target->Rotation / Target->Location : GMath.ViewCoords;
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++) {
    OrbVoice& V = Voices[i];
    if (!V.Voice)
      continue;
    if (V.PauseCount != 0 && V.FadeMode != 2)
      continue;
    Level = OSDisableInterrupts();
    const bool bEnded = V.Voice->pb.state == AX_PB_STATE_STOP;
    OSRestoreInterrupts(Level);
    if (bEnded || (V.FadeMode == 2 && V.FadeTime >= V.FadeDuration)) {
      StopVoice(i, 0.f);
      continue;
    }
    if (V.FadeMode != 0) {
      V.FadeTime += DeltaTime;
      if (V.FadeMode == 2 && V.FadeTime > V.FadeDuration)
        V.FadeTime = V.FadeDuration;
      if (V.FadeMode == 1 && V.FadeTime >= V.FadeDuration) {
        V.FadeTime = V.FadeDuration = 0.f;
        V.FadeMode = 0;
      }
    }
    if (V.Actor && !(V.Flags & SF_FixedPosition))
      V.Location = V.Actor->Location;
    const FLOAT Attenuated = GetAttenuatedVolume(Viewport, V.Location, V.Flags, V.Volume, V.Radius);
    const FLOAT Fade = GetFadeVolume(V.FadeMode, V.FadeTime, V.FadeDuration);
    FLOAT Volume = V.FadeMode == 2 ? Attenuated * Fade : Attenuated;
    Volume = Volume < 0.f ? 0.f : Volume > 1.f ? 1.f : Volume;
    AXSetVoicePriority(V.Voice, (uint32_t)GetSoundPriority(V.Flags, Volume));
    if (V.FadeMode == 1)
      Volume *= Fade;
    // Pan: the source's angle from straight ahead (behind mirrors in front),
    // narrowed within a tenth of the radius.
    FLOAT Angle = 1.f, Distance = 0.f;
    if (!(V.Flags & SF_NoPosition)) {
      const FVector P = V.Location.TransformPointBy(Listener);
      Angle = std::atan2(P.X, std::fabs(P.Z));
      Distance = P.Size();
    }
    if (Distance < 0.1f * V.Radius)
      Angle = Angle * Distance / (0.1f * V.Radius);
    INT Pan = (INT)(63.0 + 127 * 7 * 0.125 * Angle / 3.14159265358979);
    Pan = Pan < 0 ? 0 : Pan > 127 ? 127 : Pan;
    V.CurrentDb = (SWORD)VolumeFloatToDB(Volume * GetCategorizedVolume(V.Flags));
    INT Input = V.CurrentDb + (Global - 60);
    Input = Input < ORB_AUDIO_DB_SILENT ? ORB_AUDIO_DB_SILENT : Input > ORB_AUDIO_DB_MAX ? ORB_AUDIO_DB_MAX : Input;
    MIXSetPan(V.Voice, Pan);
    MIXSetInput(V.Voice, Input);
  }
}
