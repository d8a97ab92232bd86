// The Orb audio device: start-up and shutdown, registration of sounds and
// cues, and the road of a play request to a running voice.
#include "OrbAudio/OrbAudioSubsystem.h"

#include <cmath>
#include <cstring>

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/CoreInit.h"
#include "Platform/Host/ByteOrder.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Client/Viewport.h"
#include "OrbAudio/OrbAudioVoice.h"
#include "Platform/AX/AI.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/OS/OS.h"

// Brings the Orb audio device up and down, keeps the tables of registered sounds and cues, and
// turns a play request into a set-up AX voice. PlaySound settles overrides, the cue's pick and the
// data checks, then passes an OrbVoice record to StartPlayingVoice at once or lets a disc read
// carry it. StartPlayingVoice copies the record into the slot of the acquired voice, and
// StartNewSounds later sets that voice running. Init registers the audio-frame callback only after
// the shared state is ready, and Shutdown removes it before taking that state apart. A sound's
// Handle is its index in RegisteredSounds, which registration and removal must keep true.
IMPLEMENT_CLASS(UOrbAudioSubsystem)

// Script sees the two options.
BEGIN_SCRIPT_LAYOUT(UOrbAudioSubsystem)
  SCRIPT_NATIVE(Initialized)
  SCRIPT_BOOL(OptionFlags, ReverseStereo, ThisClass::ReverseStereo, CPF_Config | CPF_Edit)
  SCRIPT_BOOL(OptionFlags, Monaural, ThisClass::Monaural, CPF_Config | CPF_Edit)
  SCRIPT_NATIVE(Block)
END_SCRIPT_LAYOUT(UOrbAudioSubsystem)

namespace {

using FStaticClass = UClass* (*)();
const FStaticClass GOrbAudioClasses[] = {&UOrbAudioSubsystem::StaticClass};

}  // namespace

INT RegisterOrbAudioClasses() {
  // The count returned below comes from the table's size, so a new class needs only a new entry in
  // the table.
  for (FStaticClass StaticClass : GOrbAudioClasses)
    StaticClass();
  return (INT)(sizeof(GOrbAudioClasses) / sizeof(GOrbAudioClasses[0]));
}

// The drop and audio-frame callbacks reach the device through this pointer and test it first; it
// is null while no device runs.
UOrbAudioSubsystem* GOrbAudio = nullptr;
BYTE* GOrbZeroBuffer = nullptr;
// All zero, so its ratio is 0: a converter given it takes in no samples, and the voice holds its
// position while still in the run state.
AXPBSRC GOrbPauseSrc = {};
// 20 × log10(v) in tenths of a decibel is 200 / ln 10 × ln v, about 86.86 × ln v.
const DOUBLE GLoge2dB = 200.0 / std::log(10.0);

namespace {

// The allocator's last resort before it retries: sound data not in use goes.
void FlushAudioMemory() {
  if (GOrbAudio)
    GOrbAudio->FlushMemory();
}

}  // namespace

// Shared computations

INT VolumeFloatToDB(FLOAT Volume) {
  // Written as a negated comparison so that a NaN also ends here as silence, as zero and negative
  // levels do, before the logarithm.
  if (!(Volume > 0.f))
    return ORB_AUDIO_DB_SILENT;
  // A level of 1 gives 0 + 60 = 60, the maximum; 0.5 gives -60 + 60 = 0; 2 gives 120, which is cut
  // to 60. The clamp works on the double, before the conversion to INT.
  const DOUBLE Db = std::round(GLoge2dB * std::log((DOUBLE)Volume)) + 60.0;
  return Db < ORB_AUDIO_DB_SILENT ? ORB_AUDIO_DB_SILENT : Db > ORB_AUDIO_DB_MAX ? ORB_AUDIO_DB_MAX : (INT)Db;
}

INT GetSoundPriority(INT Flags, FLOAT Volume) {
  if (Flags & SF_Ambient)
    return 30;
  // Levels are 0 to 1; one that is no number (a source placed at none) counts
  // as silence.
  const FLOAT Level = Volume > 0.f ? (Volume < 1.f ? Volume : 1.f) : 0.f;
  // The result lies within 1 to 30: silence gives 1, a level of 0.5 gives 14 + 1 = 15, and full
  // level gives 30, level with ambient sounds.
  return (INT)(29.f * Level) + 1;
}

FLOAT GetFadeVolume(INT Mode, FLOAT Time, FLOAT Duration) {
  // Duration must not be 0 in modes 1 and 2. PlaySound keeps its fade-in at 0.05 s or more, and
  // AdvanceFade leaves mode 1 when it zeroes the duration.
  if (Mode == 1)
    return Time / Duration;
  if (Mode == 2)
    return 1.f - Time / Duration;
  return 1.f;
}

void ResumeVoiceSrc(AXVPB* Voice, DWORD Ratio) {
  AXPBSRC Src;
  memset(&Src, 0, sizeof(Src));
  // The 16.16 ratio is split into its whole and fractional halves: 0x00018000 becomes 1 and
  // 0x8000, one and a half source samples per output sample.
  Src.ratioHi = (uint16_t)(Ratio >> 16);
  Src.ratioLo = (uint16_t)(Ratio & 0xFFFF);
  AXSetVoiceSrc(Voice, &Src);
}

void AdvanceFade(BYTE& Mode, FLOAT& Time, FLOAT& Duration, FLOAT Step) {
  if (Mode == 0)
    return;
  Time += Step;
  // A finished fade-out stays in mode 2 with Time equal to Duration, so its level remains 0 and a
  // caller can still see that it has ended.
  if (Mode == 2 && Time > Duration)
    Time = Duration;
  if (Mode == 1 && Time >= Duration) {
    Time = Duration = 0.f;
    // Mode 0 must go with the zeroed duration, or GetFadeVolume would divide 0 by 0.
    Mode = 0;
  }
}

void FadeOutFromPresentLevel(BYTE& Mode, FLOAT& Time, FLOAT& Duration, FLOAT FadeTime) {
  // A fade-out that ends sooner is kept, so repeated stops cannot prolong a sound.
  if (Mode == 2 && Duration - Time < FadeTime)
    return;
  const FLOAT Level = GetFadeVolume(Mode, Time, Duration);
  // The fade is laid out as if it had begun earlier at full level. From level 0.5 with FadeTime
  // 0.1, Duration becomes 0.2 and Time 0.1: the level starts at 1 - 0.1 / 0.2 = 0.5 and reaches 0
  // after 0.1 s. From level 0 the fade is placed at its end.
  Duration = Level > 0.f ? FadeTime / Level : FadeTime;
  Time = Level > 0.f ? Duration - FadeTime : Duration;
  Mode = 2;
}

FLOAT GetAttenuatedVolume(UViewport* Viewport, const FVector& Location, INT Flags, FLOAT Volume, FLOAT Radius) {
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  // With no player there is no listener to measure from, so the volume passes unchanged.
  if (!Player)
    return Volume;
  const AActor* Listener = Player->ViewTarget ? Player->ViewTarget : Player;
  // Linear falloff: volume 0.8 at distance 500 with radius 2000 gives 0.8 × 0.75 = 0.6. Radius
  // must not be 0. A negative result is left as it is, because StartPlayingVoice uses it to refuse
  // the play.
  return Volume * (1.f - (Location - Listener->Location).Size() / Radius);
}

// The device

UOrbAudioSubsystem::UOrbAudioSubsystem() {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void UOrbAudioSubsystem::StaticConstructor() {
  for (INT i = 0; i < 4; i++) {
    CategoryVolume[i] = 1.f;
    CategoryFadeTime[i] = CategoryFadeDuration[i] = 0.f;
    CategoryState[i] = 0;
  }
  DuckState = 0;
  for (OrbMusic& Stream : Music)
    Stream.Handle = -1;
  MusicHandleCounter = 0;
  // Both properties share one word and differ only in their bit mask, so they take the same
  // offset.
  const INT Offset = (INT)__builtin_offsetof(UOrbAudioSubsystem, OptionFlags);
  new (GetClass(), "Monaural", RF_Public) UBoolProperty(EC_CppProperty, Offset, Monaural, "Options", CPF_Config | CPF_Edit);
  new (GetClass(), "ReverseStereo", RF_Public)
      UBoolProperty(EC_CppProperty, Offset, ReverseStereo, "Options", CPF_Config | CPF_Edit);
}
#pragma GCC diagnostic pop

UBOOL UOrbAudioSubsystem::Init() {
  LastTime = appSeconds();
  AIInit(nullptr);
  // The music rings take disc reads, whose buffers must lie on 32-byte
  // boundaries; the heaps promise 16, so the block is laid out from the first
  // 32-byte boundary inside it (Block keeps what was allocated, for the free).
  Block = (BYTE*)appMalloc(ORB_AUDIO_BLOCK_BYTES + 31, "OrbAudio");
  // An address ending in 0x10 moves up to the next one ending in 0x20; the 31 extra bytes
  // allocated make room for the largest shift.
  BYTE* const Base = (BYTE*)(((PTRINT)Block + 31) & ~(PTRINT)31);
  AXInitSpecifyMem(ORB_AUDIO_VOICES, Base);
  MIXInitSpecifyMem(Base + ORB_AUDIO_MIX_OFFSET);
  for (INT k = 0; k < ORB_AUDIO_MUSIC_STREAMS; k++) {
    OrbMusic& Stream = Music[k];
    // The four rings follow one another: the last ends at 71424 + 4 × 65536 = 333568, exactly
    // where the MIX memory begins. The ring offset and size are multiples of 32, so each ring
    // keeps the alignment of Base.
    Stream.Buffer = Base + ORB_AUDIO_MUSIC_RING_OFFSET + k * ORB_AUDIO_MUSIC_RING_BYTES;
    Stream.SecondHalf = Stream.Buffer + 0x8000;
    Stream.State = 0;
    Stream.Voice = nullptr;
    Stream.ReadPending = 0;
    Stream.FillHalf = 0;
    Stream.Handle = 0;
  }
  DuckActive = 0;
  DuckGain = 0.85f;
  memset(Voices, 0, sizeof(Voices));
  if (!GOrbZeroBuffer)
    GOrbZeroBuffer = (BYTE*)appMalloc(256, "OrbAudioZero");
  memset(GOrbZeroBuffer, 0, 256);
  // The DSP reads main memory and not the CPU's cache, so the zeros must be written out before a
  // voice can play them.
  DCFlushRange(GOrbZeroBuffer, 256);
  memset(&GOrbPauseSrc, 0, sizeof(GOrbPauseSrc));
  GameRunning = StreamsRunning = 1;
  MenuPaused = StreamsMenuPaused = 0;
  MusicView = FMusicView();
  // Unregistering a sound goes through StopSound, which walks Voices, so the table has to be
  // cleared first.
  CleanUp();
  USound::Audio = this;
  GOrbAudio = this;
  Initialized = 1;
  MasterVolume = 1.f;
  // The categories start at full volume with no fade here too: a device made
  // from its class bound to the script package starts from defaults whose
  // native part the static constructor's values did not reach (every sound
  // would play silent).
  for (INT i = 0; i < 4; i++) {
    CategoryVolume[i] = 1.f;
    CategoryFadeTime[i] = CategoryFadeDuration[i] = 0.f;
    CategoryState[i] = 0;
  }
  DuckState = 0;
  PauseDepth = 0;
  LevelInfo = nullptr;
  CinematicFadeInTime = CinematicFadeOutTime = 0.05f;
  GlobalFadeMode = 0;
  {
    // The audio frame and the drop callback use these lists under the interrupt lock, so they are
    // emptied under it too.
    const int Level = OSDisableInterrupts();
    memset(&GOrbPendingStops, 0, sizeof(GOrbPendingStops));
    memset(&GOrbPendingLipSyncResets, 0, sizeof(GOrbPendingLipSyncResets));
    OSRestoreInterrupts(Level);
  }
  // From here on the callback can run at any audio frame, so the pending lists, the music streams
  // and GOrbAudio must be set by now.
  AXRegisterCallback(AudioFrameCallback);
  GMallocFlushMemory = &FlushAudioMemory;
  OSReport("Init: Audio device %s: AX and MIX started, %d voices\n", GetClass()->GetName(), ORB_AUDIO_VOICES);
  return 1;
}

void UOrbAudioSubsystem::Shutdown(UBOOL bAfterError) {
  if (!Initialized)
    return;
  // This comes first, so that no audio frame works on voices, streams or lists while they are torn
  // down.
  AXRegisterCallback(nullptr);
  // The hook is taken back only if it is still this device's own; another owner's is left in
  // place.
  if (GMallocFlushMemory == &FlushAudioMemory)
    GMallocFlushMemory = nullptr;
  ShutupMusic();
  // A disc read in flight still writes into its buffer, so the teardown waits until no load is
  // left, polling every 100 microseconds.
  while (PendingLoads.Num() > 0) {
    CheckAsyncSounds(1);
    if (PendingLoads.Num() > 0)
      OSSleepTicks(OSMicrosecondsToTicks(100));
  }
  USound::Audio = nullptr;
  // After an error the viewport, and with it the stopping and unregistering of sounds, is left
  // alone, and no exit message is printed.
  if (!bAfterError)
    SetViewport(nullptr);
  MIXQuit();
  AXQuit();
  AIReset();
  {
    const int Level = OSDisableInterrupts();
    // The lists may hold voices that ended with AXQuit; a later Init must not find them.
    memset(&GOrbPendingStops, 0, sizeof(GOrbPendingStops));
    memset(&GOrbPendingLipSyncResets, 0, sizeof(GOrbPendingLipSyncResets));
    OSRestoreInterrupts(Level);
  }
  memset(Voices, 0, sizeof(Voices));
  // AX and MIX work inside this block, so it is freed only after both have quit.
  if (Block)
    appFree(Block);
  Block = nullptr;
  if (GOrbAudio == this)
    GOrbAudio = nullptr;
  if (GOrbZeroBuffer)
    appFree(GOrbZeroBuffer);
  GOrbZeroBuffer = nullptr;
  // A second Shutdown now returns at once, so Destroy may follow ShutdownAfterError.
  Initialized = 0;
  if (!bAfterError)
    OSReport("Exit: Audio device stopped AX and MIX\n");
}

void UOrbAudioSubsystem::Destroy() {
  Shutdown(0);
  // Sounds and cues left registered are forgotten (the objects outlive it).
  RegisteredSounds.Empty();
  ResidentSounds.Empty();
  PendingLoads.Empty();
  CueMap.Empty();
  UAudioSubsystem::Destroy();
}

void UOrbAudioSubsystem::ShutdownAfterError() {
  Shutdown(1);
  UAudioSubsystem::ShutdownAfterError();
}

void UOrbAudioSubsystem::PostEditChange() {
  UAudioSubsystem::PostEditChange();
  // SetVolumes: nothing on this device.
}

void UOrbAudioSubsystem::Serialize(FArchive& Ar) {
  UAudioSubsystem::Serialize(Ar);
  // The tables are run-time state and are neither saved nor loaded; only other archives go on to
  // the sounds and cues.
  if (Ar.IsLoading() || Ar.IsSaving())
    return;
  // Each registered sound and cue is handed the archive, so that what it
  // refers to is reached; the device itself holds no reference to them (it
  // would keep their packages for ever). One that goes unregisters itself.
  for (INT i = RegisteredSounds.Num() - 1; i >= 0; i--)
    if (RegisteredSounds(i))
      RegisteredSounds(i)->Serialize(Ar);
  for (TMultiMap<FName, UCue*>::TIterator It(CueMap); It; ++It)
    if (It.Value())
      It.Value()->Serialize(Ar);
}

void UOrbAudioSubsystem::SetViewport(UViewport* InViewport) {
  // With both arguments null this matches every voice and pending load, so all sounds stop even
  // when the viewport stays the same.
  StopSound(nullptr, nullptr);
  if (InViewport == Viewport)
    return;
  Viewport = InViewport;
  // The new listener's controller is marked when its word is set.
  if (APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr)
    if (Player->AudioViewportWord && !Player->AudioViewportFlag)
      Player->AudioViewportFlag = 1;
  // Each handle goes back to -1 here; otherwise RegisterSound below would skip the sounds as
  // already registered.
  CleanUp();
  if (Viewport && Viewport->PlayerActor)
    for (TObjectIterator<USound> It; It; ++It)
      RegisterSound(*It, 0);
}

// Sounds

void UOrbAudioSubsystem::RegisterSound(USound* Sound, INT) {
  // A handle of -1 marks an unregistered sound, so registering twice does nothing.
  if (!Sound || Sound->Handle != -1)
    return;
  // A handle is a signed 16-bit index: a sound past the largest one is not
  // registered (its handle would wrap, and it could never be unregistered).
  if (RegisteredSounds.Num() > 32767) {
    static UBOOL bTold = 0;
    if (!bTold)
      GWarn->Logf(NAME_Warning, "Sound %s not registered: %d sounds are registered already, the most the device takes",
                  *Sound->GetPathName(), RegisteredSounds.Num());
    bTold = 1;
    return;
  }
  // AddItem returns the new entry's index, which becomes the handle; UnregisterSound finds the
  // entry through it.
  Sound->Handle = (SWORD)RegisteredSounds.AddItem(Sound);
  // The radius is settled once here and stored in the sound, and later plays read it from there.
  Sound->Radius = GetSoundCueRadius(Sound);
  Sound->ActiveVoices = 0;
  if (const BYTE* Header = Sound->Data.Header) {
    const DWORD Samples = HostReadBE32(Header + SHO_NumSamples), Rate = HostReadBE32(Header + SHO_SampleRate);
    // The header is big-endian, hence the reads above. 48000 samples at 32000 Hz give 1.5 seconds.
    Sound->Duration = (FLOAT)Samples / (FLOAT)Rate;
  }
}

void UOrbAudioSubsystem::UnregisterSound(USound* Sound) {
  // The entry must point back to this sound, so a stale or foreign handle cannot remove another
  // sound.
  if (!Sound || Sound->Handle < 0 || Sound->Handle >= RegisteredSounds.Num() || RegisteredSounds(Sound->Handle) != Sound)
    return;
  // Voices and pending loads of the sound are stopped while it is still registered.
  StopSound(nullptr, Sound);
  const INT Index = Sound->Handle, Last = RegisteredSounds.Num() - 1;
  // The last entry fills the gap, so removal moves one sound only, and that sound's handle must
  // follow it. Table order is not kept.
  RegisteredSounds(Index) = RegisteredSounds(Last);
  RegisteredSounds(Index)->Handle = (SWORD)Index;
  RegisteredSounds.Remove(Last);
  // This has to come after the swap: when the sound is itself the last entry, the line that
  // renumbers the moved entry has just written its old index back.
  Sound->Handle = -1;
  AsyncSoundIsUnloaded(Sound);
}

void UOrbAudioSubsystem::CleanUp() {
  for (INT i = RegisteredSounds.Num() - 1; i >= 0; i--)
    if (i < RegisteredSounds.Num())
      UnregisterSound(RegisteredSounds(i));
}

// Cues

UCue* UOrbAudioSubsystem::RegisterSoundCue(USound* Sound) {
  if (!Sound || Sound->CueName == NAME_None)
    return nullptr;
  // An entry may hold null, which records that the cue could not be loaded; it is returned as it
  // is, without another try.
  if (const UCue* const* Found = CueMap.Find(Sound->CueName))
    return const_cast<UCue*>(*Found);
  UCue* Cue = (UCue*)StaticLoadObject(UCue::StaticClass(), nullptr,
                                      *FString::Printf("Everything.%s", *Sound->CueName), nullptr, 2, nullptr);
  // The failed load is remembered, so later plays of this sound do not search for the cue again.
  if (!Cue)
    CueMap.Add(Sound->CueName, nullptr);
  return Cue;
}

void UOrbAudioSubsystem::RegisterSoundCue(UCue* Cue, INT bReplace) {
  if (!Cue)
    return;
  if (bReplace || !CueMap.Find(Cue->GetFName()))
    CueMap.Add(Cue->GetFName(), Cue);
}

void UOrbAudioSubsystem::UnregisterSoundCue(UCue* Cue) {
  if (Cue)
    CueMap.Remove(Cue->GetFName());
}

FLOAT UOrbAudioSubsystem::GetSoundCueRadius(USound* Sound) {
  // A positive radius already in the sound wins, including one stored by an earlier registration,
  // so the cue is asked only when there is none.
  if (Sound->Radius > 0.f)
    return Sound->Radius;
  // A cue whose radius is not positive counts as none: a radius of 0 would
  // divide the attenuation by zero.
  UCue* Cue = RegisterSoundCue(Sound);
  // A cue's radius of 25 becomes 2500 in the units of actor locations.
  if (Cue && Cue->Radius > 0.f)
    return 100.f * Cue->Radius;
  return 100000.f;
}

void UOrbAudioSubsystem::GetSoundCueProperties(USound* Sound, FLOAT& Volume, FLOAT& Radius, FLOAT& Pitch) {
  // The radius is the one registration stored, not the cue's raw value, which lacks the factor of
  // 100.
  Radius = Sound->Radius;
  if (UCue* Cue = RegisterSoundCue(Sound)) {
    Volume = Cue->GetNextVolume();
    Pitch = Cue->GetNextPitch();
  } else {
    Volume = Pitch = 1.f;
  }
}

// Plays

INT UOrbAudioSubsystem::PlaySound(AActor* Actor, INT Id, USound* Sound, FVector Location, FLOAT, FLOAT, FLOAT,
                                  INT Flags, FLOAT FadeInTime, FLOAT, INT, INT bLipSync, INT Handle, INT, FName) {
  // The caller's volume, radius and pitch are unnamed and unused; StartPlayingVoice takes these
  // values from the cue and the sound.
  if (!Viewport || !Sound || Sound->CueName == NAME_None)
    return 0;
  // The low bit of Id is the no-override bit and the next three hold the slot; slot 0 never
  // replaces anything. Index 5 with slot 2 gives 84, or 85 with the bit set, and both match the
  // same voice.
  if (Id & 0xE) {
    for (INT i = 0; i < ORB_AUDIO_VOICES; i++) {
      OrbVoice& V = Voices[i];
      if (!V.Voice || (V.Id & ~1) != (Id & ~1))
        continue;
      // With the no-override bit a voice still sounding refuses the new play; one already fading
      // out does not.
      if ((Id & 1) && V.FadeMode != 2)
        return 0;
      StopVoice(i, 0.1f);
    }
  }
  if (UCue* Cue = RegisterSoundCue(Sound)) {
    // While any load is pending the cue is asked through GetNextLoadedSound instead. A pick
    // without a header is passed over and the requested sound stays.
    USound* Pick = PendingLoads.Num() > 0 ? Cue->GetNextLoadedSound() : Cue->GetNextSound();
    if (Pick && Pick->Data.Header)
      Sound = Pick;
  }
  if (!Sound->Data.Header)
    return 0;
  // A damaged header (addresses past its data) would make AX stop the voice
  // at once or read another sound's memory: such a sound is refused here.
  if (!SoundHeaderFitsData(Sound->Data.Header, Sound->Data.DataSize)) {
    GWarn->Logf(NAME_Warning, "Sound %s has a header whose addresses lie outside its data; not played", *Sound->GetPathName());
    return 0;
  }
  Flags |= Sound->Flags;
  // The value 8 in these bits is slot 4, whose sounds count as ambient whatever flags were passed.
  if ((Id & 0xE) == 8)
    Flags |= SF_Ambient;
  if (Actor && !(Flags & (SF_Music | SF_NoPosition)))
    Actor->SoundEmission = 3;
  if (Sound->Handle == -1) {
    RegisterSound(Sound, 0);
    // RegisterSound refuses when the table is full, so the handle is tested again.
    if (Sound->Handle == -1)
      return 0;
  }
  // The minimum also keeps the division in GetFadeVolume away from a zero duration.
  if (FadeInTime < 0.05f)
    FadeInTime = 0.05f;
  OrbVoice Request;
  memset(&Request, 0, sizeof(Request));
  Request.Sound = Sound;
  Request.Actor = Actor;
  Request.Location = Location;
  Request.FadeTime = 0.f;
  Request.FadeDuration = FadeInTime;
  // Mode 1 at time 0 means level 0, so the voice begins silent and rises over FadeDuration.
  Request.FadeMode = 1;
  Request.PauseCount = 0;
  Request.Flags = Flags;
  Request.Handle = Handle;
  Request.Id = Id;
  if (bLipSync && Actor && Actor->IsA(AAnimPawn::StaticClass()) && Sound->LipSyncData.Num()) {
    Request.LipSyncData = Sound->LipSyncData.GetData();
    Request.LipSyncCount = Sound->LipSyncData.Num();
    Request.Flags |= SF_LipSync;
  }
  if (Sound->Data.GetAsyncData())
    StartPlayingVoice(&Request);
  else if (!Sound->Data.IsAsyncLoading())
    RequestAsyncSoundLoad(Sound, &Request);
  // 1 means the request was accepted, not that a voice plays: the sound may be out of range, or AX
  // may have no voice to give.
  return 1;
}

void UOrbAudioSubsystem::StartPlayingVoice(OrbVoice* Request) {
  USound* Sound = Request->Sound;
  GetSoundCueProperties(Sound, Request->Volume, Request->Radius, Request->Pitch);
  FLOAT Attenuated = GetAttenuatedVolume(Viewport, Request->Location, Request->Flags, Request->Volume, Request->Radius);
  // Beyond the radius, or at a place that is no number (script hands the
  // location in): nothing starts.
  if (!(Attenuated >= 0.f))
    return;
  if (Attenuated > 1.f)
    Attenuated = 1.f;
  // The attenuated level sets the priority, so near and loud sounds rank above distant ones. AX
  // calls SoundDroppedCallback if it later takes the voice away.
  AXVPB* Voice = AXAcquireVoice((uint32_t)GetSoundPriority(Request->Flags, Attenuated), SoundDroppedCallback, 0);
  if (!Voice)
    return;
  if (!InitializeVoiceParameterBlocks(Voice, Sound->Data.GetAsyncData(), Sound->Data.DataSize, 0, Request->Pitch)) {
    AXFreeVoice(Voice);
    return;
  }
  // Balanced by the decrement in StopVoice or DropVoice, whichever ends the voice.
  Sound->ActiveVoices++;
  // The slot number is AX's own voice index, which lets the drop callback find the slot from the
  // voice alone.
  OrbVoice& Slot = Voices[Voice->index];
  Slot = *Request;
  // Set after the copy, since the request's own Voice is null and would overwrite it.
  Slot.Voice = Voice;
  // DuckActive lets only the first cinematic sound start the ducking fade; others leave it
  // running.
  if ((Slot.Flags & SF_Cinematic) && !DuckActive) {
    DuckTime = 0.f;
    DuckDuration = CinematicFadeInTime;
    DuckState = 1;
    DuckActive = 1;
  }
  Slot.CurrentDb = (SWORD)VolumeFloatToDB(GetCategorizedVolume(Slot.Flags) *
                                          GetFadeVolume(Slot.FadeMode, Slot.FadeTime, Slot.FadeDuration) * Attenuated);
  // Only marks the slot; StartNewSounds sets up the mixer channel and runs the voice.
  Slot.NeedsStart = 1;
}

UBOOL UOrbAudioSubsystem::InitializeVoiceParameterBlocks(AXVPB* Voice, const BYTE* Header, INT DataBytes, INT bStream,
                                                          FLOAT Pitch) {
  // A stream's header describes the whole file, not the ring it plays from:
  // only its format is checked.
  if (!Header || (bStream ? !OrbFormatIsKnown(HostReadBE16(Header + SHO_Format)) : !SoundHeaderFitsData(Header, DataBytes)))
    return 0;
  const FOrbVoiceAddresses A = OrbVoiceAddresses(Voice, Header, DataBytes, bStream, GOrbZeroBuffer);
  AXPBADDR Addr;
  memset(&Addr, 0, sizeof(Addr));
  Addr.loopFlag = A.LoopFlag;
  Addr.format = A.Format;
  Addr.loopAddress = A.Loop;
  Addr.endAddress = A.End;
  Addr.currentAddress = A.Current;
  AXSetVoiceAddr(Voice, &Addr);

  AXPBADPCM Adpcm;
  // Sixteen coefficients, eight pairs of the DSP ADPCM predictor, each converted from big-endian.
  for (INT i = 0; i < 16; i++)
    Adpcm.coefs[i] = (int16_t)HostReadBE16(Header + SHO_Coefs + 2 * i);
  Adpcm.gain = HostReadBE16(Header + SHO_Gain);
  Adpcm.predScale = HostReadBE16(Header + SHO_PredScale);
  Adpcm.yn1 = (int16_t)HostReadBE16(Header + SHO_Yn1);
  Adpcm.yn2 = (int16_t)HostReadBE16(Header + SHO_Yn2);
  AXSetVoiceAdpcm(Voice, &Adpcm);
  // Looping ADPCM needs the decoder state at the loop point. A stream gets none, because it wraps
  // at the ring's end and not at a loop point of the file.
  if (!bStream && A.LoopFlag) {
    AXPBADPCMLOOP Loop;
    Loop.loopPredScale = HostReadBE16(Header + SHO_LoopPredScale);
    Loop.loopYn1 = (int16_t)HostReadBE16(Header + SHO_LoopYn1);
    Loop.loopYn2 = (int16_t)HostReadBE16(Header + SHO_LoopYn2);
    AXSetVoiceAdpcmLoop(Voice, &Loop);
  }
  AXPBSRC Src;
  memset(&Src, 0, sizeof(Src));
  const uint32_t Ratio = OrbSrcRatio(Pitch, HostReadBE32(Header + SHO_SampleRate));
  Src.ratioHi = (uint16_t)(Ratio >> 16);
  Src.ratioLo = (uint16_t)(Ratio & 0xFFFF);
  AXSetVoiceSrc(Voice, &Src);
  AXSetVoiceSrcType(Voice, AX_SRC_TYPE_4TAP_16K);
  AXSetVoiceType(Voice, bStream ? AX_PB_TYPE_STREAM : AX_PB_TYPE_NORMAL);
  // The envelope starts at 0 with no step, so the voice makes no sound before the mixer sets its
  // level.
  const AXPBVE Ve = {0, 0};
  AXSetVoiceVe(Voice, &Ve);
  return 1;
}

FLOAT gLipSyncOffsetTime = 0.f;

void UOrbAudioSubsystem::StartNewSounds() {
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++) {
    OrbVoice& V = Voices[i];
    if (!V.Voice || !V.NeedsStart)
      continue;
    // Cleared before anything else, so each voice is started once.
    V.NeedsStart = 0;
    AAnimPawn* Pawn = OrbLipSyncPawn(V);
    if (Pawn) {
      Pawn->InitLipSync(V.LipSyncCount, V.LipSyncData, gLipSyncOffsetTime);
      Pawn->StartLipSync();
    }
    // The lock keeps the audio frame from running between the channel's set-up and its level, and
    // AX from dropping the voice halfway.
    const int Level = OSDisableInterrupts();
    MIXInitChannel(V.Voice, 0, ORB_AUDIO_DB_SILENT, ORB_AUDIO_DB_SILENT, ORB_AUDIO_DB_SILENT, ORB_AUDIO_DB_SILENT, 64,
                   127, 0);
    AXSetVoiceState(V.Voice, AX_PB_STATE_RUN);
    MIXSetInput(V.Voice, V.CurrentDb);
    // A voice paused before its start is still set running, but with the zero ratio, so it waits
    // at its first sample until the pause ends.
    if (V.PauseCount != 0)
      AXSetVoiceSrc(V.Voice, &GOrbPauseSrc);
    OSRestoreInterrupts(Level);
    // The pawn's lip sync was started above and has to be halted too, or the mouth would run ahead
    // of the frozen voice.
    if (Pawn && V.PauseCount != 0)
      Pawn->PauseLipSyncAnimation();
  }
}
