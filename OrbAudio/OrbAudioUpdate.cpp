// The device's per-frame update: completes loads, follows the game's pauses,
// keeps nearby ambient sounds playing, starts the voices set up since the last
// frame, moves category and ducking fades on, recomputes every voice's fade,
// pan, priority and level, and holds resident sound data to a budget. Also the
// volume model (master, categories, ducking, the home-menu fade), pausing, the
// out-of-memory flush and the device's console command.
#include <cmath>

#include "Core/CoreInit.h"
#include "Core/Foundation/Parse.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/OS/OS.h"

// Turns game state into AX and MIX settings on two clocks. Update works at the game's frame rate
// and rebuilds each running voice's pan, priority and level, while PumpHomeMenuFade moves the
// global fade by one audio frame per call and, fading out, sets levels itself from the CurrentDb
// that UpdateActiveSounds stored. The two share the global fade fields and the pause counts, which
// the game side changes with interrupts off. Pauses nest: a PauseAllVoices must be matched by one
// UnpauseAllVoices, and while PauseDepth is not zero no ambient sound is started and category
// levels are ignored.
extern AXPBSRC GOrbPauseSrc;

namespace {

// Loaded sound data beyond what plays is held to this many bytes.
constexpr INT ResidentBudget = 0x80000;
// The audio frame's period, the step of the home-menu fade.
constexpr FLOAT AudioFramePeriod = 0.003f;
constexpr FLOAT HomeMenuFadeTime = 0.3f;
// The game camera's state bits that pause sound (the camera's own menus).
constexpr DWORD CameraPauseBits = 0x80000000u | 0x10000000u;

AActor* ListenerOf(UViewport* Viewport) {
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  if (!Player)
    return nullptr;
  return Player->ViewTarget ? Player->ViewTarget : Player;
}

// Advances a fade that stops at its end (Stays) or ends there (returns true).
bool AdvanceSteadyFade(FLOAT& Time, FLOAT& Duration, FLOAT Step, bool bStays) {
  Time += Step;
  if (Time < Duration)
    return false;
  if (bStays) {
    Time = Duration;
    return false;
  }
  Time = Duration = 0.f;
  return true;
}

}  // namespace

DWORD UOrbAudioSubsystem::GameCameraState() {
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  return Player ? Player->GetGameCameraState() : 0;
}

void UOrbAudioSubsystem::Update(FSceneNode*) {
  SnapshotMusicView();
  CheckAsyncSounds(0);
  // Loads were completed above this point, so they move on even when there is no player or level
  // to listen from.
  AActor* Target = ListenerOf(Viewport);
  if (!Target || !Target->XLevel)
    return;
  LevelInfo = Target->XLevel->GetLevelInfo();

  // The two pause causes are tracked apart, and only a change in one adds or removes a level. With
  // the game stopped and a camera menu open the depth is 2; closing the menu leaves 1, so the
  // voices stay paused.
  const INT Running = Viewport->IsRealtime() && !Target->XLevel->IsLowLevelPaused();
  if (GameRunning && !Running)
    PauseAllVoices();
  else if (!GameRunning && Running)
    UnpauseAllVoices();
  GameRunning = Running;
  const INT Menu = (GameCameraState() & CameraPauseBits) != 0;
  if (Menu && !MenuPaused)
    PauseAllVoices();
  else if (!Menu && MenuPaused)
    UnpauseAllVoices();
  MenuPaused = Menu;

  const DOUBLE Now = appSeconds();
  FLOAT DeltaTime = (FLOAT)(Now - LastTime);
  // The clock takes the unclamped step and the fades the clamped one: after a three-second stall
  // the fades move by one second and the other two are dropped, not made up later.
  LastTime += DeltaTime;
  DeltaTime = DeltaTime < 0.f ? 0.f : DeltaTime > 1.f ? 1.f : DeltaTime;
  if (PauseDepth == 0)
    UpdateAmbientSounds();
  StartNewSounds();
  UpdateSoundCategories(DeltaTime);
  UpdateActiveSounds(DeltaTime);
  FlushUnusedSounds(ResidentBudget);
  // Walking down from the end means the entry moved into a hole has already been checked, so one
  // pass removes the empty slots. The order of the list is not kept.
  for (INT i = ResidentSounds.Num() - 1; i >= 0; i--)
    if (!ResidentSounds(i)) {
      ResidentSounds(i) = ResidentSounds(ResidentSounds.Num() - 1);
      ResidentSounds.Remove(ResidentSounds.Num() - 1);
    }
}

void UOrbAudioSubsystem::UpdateActiveSounds(FLOAT DeltaTime) {
  OrbRunPostedLipSyncResets();
  // The three fade fields are read with interrupts off so that an audio frame cannot move the fade
  // between them and give a mixed value.
  int Level = OSDisableInterrupts();
  const INT Global = VolumeFloatToDB(GetFadeVolume(GlobalFadeMode, GlobalFadeTime, GlobalFadeDuration));
  OSRestoreInterrupts(Level);
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  const AActor* Target = Player ? (Player->ViewTarget ? Player->ViewTarget : Player) : nullptr;
  const FCoords Listener =
      Target ? GMath.ViewCoords / Target->Rotation / Target->Location : GMath.ViewCoords;
  UBOOL bDucking = 0;
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++) {
    OrbVoice& V = Voices[i];
    if (!V.Voice)
      continue;
    // A paused voice keeps its last settings, but one that is fading out still goes on, so that
    // its fade can end and free it.
    if (V.PauseCount != 0 && V.FadeMode != 2)
      continue;
    Level = OSDisableInterrupts();
    const bool bEnded = V.Voice->pb.state == AX_PB_STATE_STOP;
    OSRestoreInterrupts(Level);
    // The check comes before AdvanceFade, so a voice whose fade reaches its end in this pass is
    // still set to that last level and is stopped on the next one.
    if (bEnded || (V.FadeMode == 2 && V.FadeTime >= V.FadeDuration)) {
      StopVoice(i, 0.f);
      continue;
    }
    AdvanceFade(V.FadeMode, V.FadeTime, V.FadeDuration, DeltaTime);
    if (V.Actor && !(V.Flags & SF_FixedPosition))
      V.Location = V.Actor->Location;
    // Priority is taken with the fade-out but without the fade-in. A voice fading in is therefore
    // ranked at the level it is heading for and not treated as near silent, while one fading out
    // gives up its rank as it goes.
    const FLOAT Attenuated = GetAttenuatedVolume(Viewport, V.Location, V.Flags, V.Volume, V.Radius);
    const FLOAT Fade = GetFadeVolume(V.FadeMode, V.FadeTime, V.FadeDuration);
    FLOAT Volume = V.FadeMode == 2 ? Attenuated * Fade : Attenuated;
    // Within 0 to 1; a level that is no number (a source moved to no place) is 0.
    Volume = Volume > 0.f ? (Volume < 1.f ? Volume : 1.f) : 0.f;
    AXSetVoicePriority(V.Voice, (uint32_t)GetSoundPriority(V.Flags, Volume));
    if (V.FadeMode == 1)
      Volume *= Fade;
    // Pan: the source's angle from straight ahead (behind mirrors in front),
    // narrowed within a tenth of the radius.
    FLOAT Angle = 1.f, Distance = 0.f;
    // The angle runs from -pi/2 to pi/2, as the depth is made positive. Fully right gives 63 +
    // 111.125 / 2 = 118 and fully left 7, so a source never sits wholly on one side. With a radius
    // of 1000, a source 50 units away and fully right has its angle halved and lands at 90.
    if (!(V.Flags & SF_NoPosition)) {
      const FVector P = V.Location.TransformPointBy(Listener);
      Angle = std::atan2(P.X, std::fabs(P.Z));
      Distance = P.Size();
    }
    if (Distance < 0.1f * V.Radius)
      Angle = Angle * Distance / (0.1f * V.Radius);
    // A source at no place has no angle: it sounds from the centre.
    if (!std::isfinite(Angle))
      Angle = 0.f;
    INT Pan = (INT)(63.0 + 127 * 7 * 0.125 * Angle / 3.14159265358979);
    Pan = Pan < 0 ? 0 : Pan > 127 ? 127 : Pan;
    // CurrentDb leaves out the global fade, because PumpHomeMenuFade adds its own newer value to
    // it between updates. The sum and clamp below must match the ones there, or levels would jump
    // when the two take turns.
    V.CurrentDb = (SWORD)VolumeFloatToDB(Volume * GetCategorizedVolume(V.Flags));
    INT Input = V.CurrentDb + (Global - 60);
    Input = Input < ORB_AUDIO_DB_SILENT ? ORB_AUDIO_DB_SILENT : Input > ORB_AUDIO_DB_MAX ? ORB_AUDIO_DB_MAX : Input;
    MIXSetPan(V.Voice, Pan);
    MIXSetInput(V.Voice, Input);
    if (AAnimPawn* Pawn = OrbLipSyncPawn(V))
      Pawn->UpdateLipSyncAnimation();
    if (V.Flags & SF_Cinematic)
      bDucking = 1;
  }
  // No cinematic voice was updated in this pass, so the other categories rise from DuckGain back
  // to full over CinematicFadeOutTime.
  if (DuckActive && !bDucking) {
    DuckTime = 0.f;
    DuckDuration = CinematicFadeOutTime;
    DuckState = 2;
    DuckActive = 0;
  }
}

void UOrbAudioSubsystem::UpdateAmbientSounds() {
  AActor* L = ListenerOf(Viewport);
  if (!L || !L->XLevel)
    return;
  auto Within = [L](const AActor* Actor, FLOAT Radius) {
    return (Actor->Location - L->Location).SizeSquared() <= Radius * Radius;
  };
  // Ambient voices are checked before new ones are asked for. One goes when its actor is gone, the
  // actor's ambient cue has changed, or the listener has left the cue's radius.
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++) {
    OrbVoice& V = Voices[i];
    if (!V.Voice || !(V.Flags & SF_Ambient))
      continue;
    USound* Ambient = V.Actor ? V.Actor->AmbientSound : nullptr;
    if (!Ambient || !V.Sound || Ambient->CueName != V.Sound->CueName || !Within(V.Actor, GetSoundCueRadius(Ambient)))
      StopVoice(i, 0.1f);
  }
  ULevel* Level = L->XLevel;
  // Each actor in range asks again on every update. The id packs actor, slot and bit: index 3
  // gives 3 * 16 + 4 * 2 + 1 = 57. A SoundVolume of 255 and a SoundPitch of 64 both come out as
  // 1.0.
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    AActor* Actor = Level->Actors(i);
    if (!Actor || !Actor->AmbientSound || Actor->IsPendingKill())
      continue;
    const FLOAT Radius = GetSoundCueRadius(Actor->AmbientSound);
    if (!Within(Actor, Radius))
      continue;
    // Slot 4 with the no-override bit: a voice already playing for the actor
    // stays.
    PlaySound(Actor, Actor->GetIndex() * 16 + 9, Actor->AmbientSound, Actor->Location, Actor->SoundVolume / 255.f,
              Radius, Actor->SoundPitch / 64.f, SF_Ambient, 0.1f, 0.f, 0, 0, 0, 0, NAME_None);
  }
}

// State 1 ends by falling back to 0, while state 2 is parked with its time equal to its duration.
// For a category, parked means silent until it is enabled again; for ducking, it means back at
// full level. The inequality tests skip parked fades.
void UOrbAudioSubsystem::UpdateSoundCategories(FLOAT DeltaTime) {
  if (DuckState != 0 && DuckTime != DuckDuration && AdvanceSteadyFade(DuckTime, DuckDuration, DeltaTime, DuckState == 2))
    DuckState = 0;
  for (INT C = 0; C < 4; C++)
    if (CategoryState[C] != 0 && CategoryFadeTime[C] != CategoryFadeDuration[C] &&
        AdvanceSteadyFade(CategoryFadeTime[C], CategoryFadeDuration[C], DeltaTime, CategoryState[C] == 2))
      CategoryState[C] = 0;
}

// The first matching flag wins, so a sound flagged both music and cinematic counts as music, and
// one with none of the three is an effect.
FLOAT UOrbAudioSubsystem::GetCategorizedVolume(INT Flags) {
  const ESoundCategory Category = (Flags & SF_Music)       ? SOUNDCAT_Music
                                  : (Flags & SF_Cinematic) ? SOUNDCAT_Cinematic
                                  : (Flags & SF_Ambient)   ? SOUNDCAT_Ambient
                                                           : SOUNDCAT_Effects;
  return GetCategorizedVolume(Category, (Flags & SF_NoDuck) != 0);
}

FLOAT UOrbAudioSubsystem::GetCategorizedVolume(ESoundCategory Category, INT bNoDuck) {
  // During a pause only the master volume counts, so a sound started then is heard even if its
  // category is faded out or ducked.
  if (PauseDepth != 0)
    return MasterVolume;
  FLOAT Duck = 1.f;
  // With a DuckGain of 0.25, state 2 halfway gives 0.25 + 0.75 * 0.5 = 0.625, and state 1 a
  // quarter of the way gives 0.8125. State 0 with DuckActive set holds at 0.25.
  if (!bNoDuck && Category != SOUNDCAT_Cinematic && (DuckActive || DuckState != 0)) {
    if (DuckState == 2)
      Duck = DuckGain + (1.f - DuckGain) * DuckTime / DuckDuration;
    else if (DuckState == 1)
      Duck = DuckGain + (1.f - DuckGain) * (1.f - DuckTime / DuckDuration);
    else
      Duck = DuckGain;
  }
  const FLOAT Level = Duck * MasterVolume * CategoryVolume[Category];
  if (CategoryState[Category] == 1)
    return Level * CategoryFadeTime[Category] / CategoryFadeDuration[Category];
  if (CategoryState[Category] == 2)
    return Level * (1.f - CategoryFadeTime[Category] / CategoryFadeDuration[Category]);
  return Level;
}

void UOrbAudioSubsystem::EnableSoundCategory(ESoundCategory Category, bool bEnable, FLOAT FadeTime) {
  if (Category > SOUNDCAT_Effects)
    return;
  const BYTE State = bEnable ? 1 : 2;
  // Asking for the state already set leaves its fade running instead of restarting it.
  if (CategoryState[Category] == State)
    return;
  CategoryState[Category] = State;
  if (FadeTime == 0.f) {
    // Equal, nonzero values make a finished fade: the ratio is 1, giving full level or silence at
    // once, with no division by zero, and UpdateSoundCategories leaves it alone.
    CategoryFadeTime[Category] = CategoryFadeDuration[Category] = 1.f;
  } else {
    CategoryFadeTime[Category] = FadeTime < 0.01f ? FadeTime : 0.01f;
    CategoryFadeDuration[Category] = FadeTime;
  }
}

// The floor keeps the duration, which the ducking formula divides by, above zero; a time that is
// not a number also becomes 0.05.
void UOrbAudioSubsystem::SetCinematicFadeInTime(FLOAT Time) { CinematicFadeInTime = Time > 0.05f ? Time : 0.05f; }

void UOrbAudioSubsystem::SetCinematicFadeOutTime(FLOAT Time) { CinematicFadeOutTime = Time > 0.05f ? Time : 0.05f; }

void UOrbAudioSubsystem::PauseAllSounds(INT bStreams) {
  if (bStreams) {
    const int Level = OSDisableInterrupts();
    PauseAllStreams();
    OSRestoreInterrupts(Level);
  }
  PauseAllVoices();
}

void UOrbAudioSubsystem::UnpauseAllSounds(INT bStreams) {
  if (bStreams) {
    const int Level = OSDisableInterrupts();
    UnpauseAllStreams();
    OSRestoreInterrupts(Level);
  }
  UnpauseAllVoices();
}

void UOrbAudioSubsystem::PauseAllVoices() {
  const int Level = OSDisableInterrupts();
  PauseDepth++;
  for (INT i = ORB_AUDIO_VOICES - 1; i >= 0; i--) {
    OrbVoice& V = Voices[i];
    if (!V.Voice)
      continue;
    // Ambient voices are stopped, not held, since UpdateAmbientSounds starts them again once the
    // depth is back to zero.
    if (V.Flags & SF_Ambient) {
      StopVoice(i, 0.1f);
      continue;
    }
    // Only the first of several nested pauses changes the converter and the lip sync; later ones
    // just count.
    if (++V.PauseCount == 1) {
      if (AAnimPawn* Pawn = OrbLipSyncPawn(V))
        Pawn->PauseLipSyncAnimation();
      AXSetVoiceSrc(V.Voice, &GOrbPauseSrc);
    }
  }
  // Sounds still loading carry the count too, so that it agrees with the pauses in force when they
  // become voices.
  for (INT i = 0; i < PendingLoads.Num(); i++)
    PendingLoads(i)->Voice.PauseCount++;
  OSRestoreInterrupts(Level);
}

void UOrbAudioSubsystem::UnpauseAllVoices() {
  const int Level = OSDisableInterrupts();
  PauseDepth--;
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++) {
    OrbVoice& V = Voices[i];
    if (!V.Voice)
      continue;
    --V.PauseCount;
    // Zero means the last pause holding this voice is gone. Below zero means the voice was not
    // paused when this pause was lifted, as with one started during it, and it is faded out.
    if (V.PauseCount == 0) {
      // The sound's own rate: a pitched cue variation resumes unpitched.
      const DWORD Rate = V.Sound && V.Sound->Data.Header ? HostReadBE32(V.Sound->Data.Header + SHO_SampleRate) : 32000;
      // The ratio is 16.16 against a 32 kHz output: 32000 gives 65536, and 22050 gives 45158.
      ResumeVoiceSrc(V.Voice, (DWORD)(65536.0 * Rate / 32000.0));
      if (AAnimPawn* Pawn = OrbLipSyncPawn(V))
        Pawn->ResumeLipSyncAnimation();
    } else if (V.PauseCount < 0) {
      StopVoice(i, 0.05f);
    }
  }
  for (INT i = 0; i < PendingLoads.Num(); i++)
    PendingLoads(i)->Voice.PauseCount--;
  OSRestoreInterrupts(Level);
}

// The home-menu fade

void UOrbAudioSubsystem::BeginHomeMenuFadeOut() {
  const int Level = OSDisableInterrupts();
  const FLOAT Present = GetFadeVolume(GlobalFadeMode, GlobalFadeTime, GlobalFadeDuration);
  // The fade starts partway so that it continues from the present level and always has 0.3 seconds
  // left. At 0.5 the duration is 0.6 and the time 0.3. Near zero the division would blow up, hence
  // the other branch.
  if (Present > 0.001f) {
    GlobalFadeDuration = HomeMenuFadeTime / Present;
    GlobalFadeTime = GlobalFadeDuration - HomeMenuFadeTime;
  } else {
    GlobalFadeTime = 0.f;
    GlobalFadeDuration = HomeMenuFadeTime;
  }
  GlobalFadeMode = 2;
  OSRestoreInterrupts(Level);
}

void UOrbAudioSubsystem::BeginHomeMenuFadeIn() {
  const int Level = OSDisableInterrupts();
  const FLOAT Present = GetFadeVolume(GlobalFadeMode, GlobalFadeTime, GlobalFadeDuration);
  // The mirror of the fade-out: at 0.25 the duration is 0.4 and the time 0.1. The other branch
  // takes back one pause level, so a completed fade-out must have come first.
  if (Present < 0.999f) {
    GlobalFadeDuration = HomeMenuFadeTime / (1.f - Present);
    GlobalFadeTime = GlobalFadeDuration - HomeMenuFadeTime;
    GlobalFadeMode = 1;
  } else {
    // The fade-out ended and paused everything.
    GlobalFadeTime = 0.f;
    GlobalFadeDuration = HomeMenuFadeTime;
    GlobalFadeMode = 1;
    UnpauseAllStreams();
    UnpauseAllVoices();
  }
  OSRestoreInterrupts(Level);
}

void UOrbAudioSubsystem::PumpHomeMenuFade() {
  if (GlobalFadeMode == 0)
    return;
  // A full fade takes about 100 calls. The call that reaches the end only sets the level; the
  // following one pauses and clears the mode, so the voices are already faded down when they are
  // held.
  if (GlobalFadeTime < GlobalFadeDuration) {
    GlobalFadeTime += AudioFramePeriod;
    if (GlobalFadeTime > GlobalFadeDuration)
      GlobalFadeTime = GlobalFadeDuration;
    if (GlobalFadeMode == 2) {
      const INT Global = VolumeFloatToDB(GetFadeVolume(GlobalFadeMode, GlobalFadeTime, GlobalFadeDuration));
      for (INT i = 0; i < ORB_AUDIO_VOICES; i++)
        if (Voices[i].Voice) {
          INT Input = Global - 60 + Voices[i].CurrentDb;
          Input = Input < ORB_AUDIO_DB_SILENT ? ORB_AUDIO_DB_SILENT : Input > ORB_AUDIO_DB_MAX ? ORB_AUDIO_DB_MAX : Input;
          MIXSetInput(Voices[i].Voice, Input);
        }
    }
    return;
  }
  if (GlobalFadeMode == 2) {
    PauseAllStreams();
    PauseAllVoices();
  }
  GlobalFadeMode = 0;
}

void UOrbAudioSubsystem::WaitForHomeMenuFade() {
  // One audio frame per poll: a zero sleep would never advance the virtual
  // clock, so the frames that move the fade would never run.
  const OSTime Frame = OSMillisecondsToTicks(3);
  // Returns only when PumpHomeMenuFade has cleared the mode, so audio frames must keep running
  // while this waits.
  for (;;) {
    const int Level = OSDisableInterrupts();
    const BYTE Mode = GlobalFadeMode;
    OSRestoreInterrupts(Level);
    if (Mode == 0)
      return;
    OSSleepTicks(Frame);
  }
}

// Memory

void UOrbAudioSubsystem::FlushUnusedSounds(INT Budget) {
  TArray<USound*> Candidates;
  INT Total = 0;
  for (INT i = ResidentSounds.Num() - 1; i >= 0; i--) {
    // The index is checked again because unloading inside this loop may shorten the list.
    USound* Sound = i < ResidentSounds.Num() ? ResidentSounds(i) : nullptr;
    if (!Sound || Sound->ActiveVoices != 0 || !Sound->Data.GetAsyncData())
      continue;
    const INT Size = Sound->Data.GetAsyncDataSize();
    if (Size <= Budget) {
      Candidates.AddItem(Sound);
      Total += Size;
    } else {
      AsyncSoundIsUnloaded(Sound);
    }
  }
  const DWORD Now = OSGetTick();
  while (Total > Budget && Candidates.Num() > 0) {
    INT Oldest = Candidates.Num() - 1;
    DWORD OldestAge = 0;
    for (INT i = Candidates.Num() - 1; i >= 0; i--) {
      // Unsigned subtraction stays right when the tick counter wraps: 0x10 - 0xFFFFFFF0 is 0x20.
      const DWORD Age = Now - Candidates(i)->LastUseTick;
      if (Age > OldestAge) {
        OldestAge = Age;
        Oldest = i;
      }
    }
    USound* Sound = Candidates(Oldest);
    // The size must be read before the unload, while the data is still there.
    Total -= Sound->Data.GetAsyncDataSize();
    AsyncSoundIsUnloaded(Sound);
    Candidates(Oldest) = Candidates(Candidates.Num() - 1);
    Candidates.Remove(Candidates.Num() - 1);
  }
}

// With a budget of zero, any idle sound that holds data is over it and is unloaded; sounds with
// active voices stay.
void UOrbAudioSubsystem::FlushMemory() { FlushUnusedSounds(0); }

UBOOL UOrbAudioSubsystem::Exec(const TCHAR* Cmd, FOutputDevice&) {
  if (!ParseCommand(&Cmd, "SetMasterVolume"))
    return 0;
  while (*Cmd == ' ' || *Cmd == '\t')
    Cmd++;
  if (*Cmd) {
    // A word that is not a number reads as 0; so does "nan", which the
    // conversion reads as one.
    const FLOAT Volume = 0.1f * (FLOAT)appAtof(Cmd);
    MasterVolume = Volume > 0.f ? (Volume < 1.f ? Volume : 1.f) : 0.f;
  }
  return 1;
}
