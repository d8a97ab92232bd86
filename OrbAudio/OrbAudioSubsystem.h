// The Orb's audio device (package "OrbAudio"): plays sounds on the AX voice
// library and the MIX mixer (Platform/AX), one listener, 96 voices. Start-up
// creates it from the configuration and it becomes GAudioDevice; the engine
// calls it from the main thread. The audio-frame callback (AudioFrameCallback)
// runs in interrupt context, under the interrupt lock, and shares only the
// pending-stop lists with the main thread, which changes them with interrupts
// disabled.
//
// A voice's road: PlaySound accepts a request, reads the sound's data
// asynchronously when it is not loaded (RequestAsyncSoundLoad; CheckAsyncSounds
// completes it), StartPlayingVoice sets an AX voice up at silence, and the next
// Update starts it (StartNewSounds) and fades it in. StopVoice fades a voice out,
// or hands it to the callback, which silences it in the next audio frame and
// frees it in the one after.
#pragma once

#include "Core/Foundation/Map.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Sound.h"
#include "Platform/DVD/DVD.h"

struct AXVPB;
class ALevelInfo;

// Fixed numbers of the device.
constexpr INT ORB_AUDIO_VOICES = 96;
constexpr INT ORB_AUDIO_MUSIC_STREAMS = 4;
constexpr INT ORB_AUDIO_DB_SILENT = -904;
constexpr INT ORB_AUDIO_DB_MAX = 60;
// The one block Init takes: AX memory for 96 voices, four 64 KB music rings,
// MIX memory.
constexpr INT ORB_AUDIO_BLOCK_BYTES = 350848;
constexpr INT ORB_AUDIO_MUSIC_RING_OFFSET = 71424;
constexpr INT ORB_AUDIO_MUSIC_RING_BYTES = 65536;
constexpr INT ORB_AUDIO_MIX_OFFSET = 333568;

// One played sound; the same record is the play request a pending load carries.
struct OrbVoice {
  USound* Sound;
  AXVPB* Voice;      // null when the slot is free
  AActor* Actor;     // null for a detached voice
  FVector Location;
  FLOAT Radius;
  FLOAT Volume;
  FLOAT Pitch;
  FLOAT FadeTime;
  FLOAT FadeDuration;
  SWORD CurrentDb;   // 0.1 dB, -904..60
  BYTE FadeMode;     // 0 none, 1 in, 2 out
  SBYTE PauseCount;  // negative: stops when unpaused; a pending load plays nothing
  BYTE NeedsStart;
  INT Flags;         // ESoundFlags
  INT Handle;
  BYTE* LipSyncData;
  INT LipSyncCount;
  INT Id;            // source actor's index × 16 + slot × 2 + no-override bit
};

// One asynchronous read of a sound's data.
struct OrbAsyncBufferInfo {
  USound* Sound;
  DVDFileInfo FileInfo;
  void* Buffer;      // the buffer being read; handed to the sound when the read ends
  OrbVoice Voice;    // the play request that started the read
  BYTE bCancelled;   // a stop cancelled the play: the finished read starts nothing
};

// One music stream: a file of "/Music" streamed through a 64 KB ring (fixed per
// stream at Init) into one AX voice that loops over the ring. The main thread,
// the audio frame and the disc callbacks share it under the interrupt lock.
struct OrbMusic {
  DVDFileInfo FileInfo;  // the open file
  AXVPB* Voice;          // null when none
  _WORD Format;          // the voice's sample format
  INT BytesLeft;         // bytes of the file not yet read
  INT FileOffset;        // file position of the next read
  BYTE EmptyReads;       // refills that found nothing left
  BYTE State;            // 0 free, 1 opening, 2 header loading, 3 playing, 4 ending, 5 released
  BYTE FillHalf;         // the ring half the last refill filled
  BYTE ReadPending;      // a disc read is in flight
  BYTE Loop;             // restart behind the header at the end of the file
  BYTE FadeMode;         // 0 none, 1 in, 2 out
  SBYTE PauseCount;      // frozen while positive
  FLOAT FadeTime;
  FLOAT FadeDuration;
  FLOAT Volume;
  INT Handle;            // -1 before Init, 0 until the first play
  BYTE* Buffer;          // 64 KB ring
  BYTE* SecondHalf;      // Buffer + 0x8000
  DWORD SrcRatio;        // converter ratio to resume with
  BYTE Damage;           // 1 the file is shorter than its header's samples, 2 its header names no format, 3 it is shorter than a header
  TCHAR Path[256];       // the disc path opened, for the main thread to name a damaged file
};

class UOrbAudioSubsystem : public UAudioSubsystem {
  DECLARE_CLASS(UOrbAudioSubsystem, UAudioSubsystem, CLASS_Config, "OrbAudio")

public:
  static constexpr DWORD ReverseStereo = 0x80000000u;
  static constexpr DWORD Monaural = 0x40000000u;

  UViewport* Viewport;
  ALevelInfo* LevelInfo;
  INT Initialized;
  DWORD OptionFlags;  // ReverseStereo, Monaural: declared, not acted on
  DOUBLE LastTime;
  OrbVoice Voices[ORB_AUDIO_VOICES];
  TArray<USound*> RegisteredSounds;
  TMultiMap<FName, UCue*> CueMap;
  INT MusicHandleCounter;
  OrbMusic Music[ORB_AUDIO_MUSIC_STREAMS];
  FLOAT MasterVolume;
  FLOAT CategoryVolume[4];
  FLOAT CategoryFadeTime[4];
  FLOAT CategoryFadeDuration[4];
  BYTE CategoryState[4];
  BYTE DuckState;
  SBYTE PauseDepth;
  BYTE DuckActive;
  FLOAT DuckTime;
  FLOAT DuckDuration;
  FLOAT CinematicFadeInTime;
  FLOAT CinematicFadeOutTime;
  FLOAT DuckGain;
  INT GameRunning;
  INT MenuPaused;
  INT StreamsRunning;
  INT StreamsMenuPaused;
  // What the music update on the audio thread needs of the viewport, its
  // player and the level: taken by the main thread's Update under the
  // interrupt lock, because a map load clears or destroys those objects while
  // the audio frame runs. bKnown is 0 while there is no player in a level.
  struct FMusicView {
    INT bKnown;
    INT bRunning;
    INT bMenu;
  };
  FMusicView MusicView;
  FLOAT GlobalFadeTime;
  FLOAT GlobalFadeDuration;
  BYTE GlobalFadeMode;
  TArray<OrbAsyncBufferInfo*> PendingLoads;
  TArray<USound*> ResidentSounds;
  BYTE* Block;  // the block Init took

  UOrbAudioSubsystem();
  void StaticConstructor();
  virtual ~UOrbAudioSubsystem() { ConditionalDestroy(); }

  // UObject
  void Destroy() override;
  void Serialize(FArchive& Ar) override;
  void ShutdownAfterError() override;
  void PostEditChange() override;

  // UAudioSubsystem
  UBOOL Init() override;
  void SetViewport(UViewport* Viewport) override;
  void Update(FSceneNode* SceneNode) override;
  void RegisterSound(USound* Sound, INT Flags) override;
  UCue* RegisterSoundCue(USound* Sound) override;
  void RegisterSoundCue(UCue* Cue, INT bReplace) override;
  void UnregisterSound(USound* Sound) override;
  void UnregisterSoundCue(UCue* Cue) override;
  INT PlaySound(AActor* Actor, INT Id, USound* Sound, FVector Location, FLOAT Volume, FLOAT Radius, FLOAT Pitch,
                INT Flags, FLOAT FadeInTime, FLOAT ExtraFloat, INT ViewportIndex, INT bLipSync, INT Handle,
                INT ExtraInt, FName Tag) override;
  UBOOL StopSound(AActor* Actor, USound* Sound) override;
  INT StopSoundHandle(INT Handle, FLOAT FadeTime) override;
  UBOOL StopSoundName(AActor* Actor, FString Name) override;
  void StopAllSounds(FLOAT FadeTime) override;
  void NoteDestroy(AActor* Actor) override;
  UViewport* GetViewport() override { return Viewport; }
  void CleanUp() override;
  INT GetNumRegisteredSounds() override { return RegisteredSounds.Num(); }

  // Cues (Sound cues).
  void GetSoundCueProperties(USound* Sound, FLOAT& Volume, FLOAT& Radius, FLOAT& Pitch);
  FLOAT GetSoundCueRadius(USound* Sound);

  // Loading a sound's data.
  void RequestAsyncSoundLoad(USound* Sound, OrbVoice* Request);
  void CheckAsyncSounds(INT bFlush);
  void AsyncSoundIsLoaded(OrbAsyncBufferInfo* Info, INT bFlush);
  void AsyncSoundIsUnloaded(USound* Sound);

  // Voices.
  void StartPlayingVoice(OrbVoice* Request);
  // Sets an AX voice up from a DSPADPCM header that lies right before its data
  // (DataBytes long, header included); false when the header's addresses lie
  // outside the data.
  UBOOL InitializeVoiceParameterBlocks(AXVPB* Voice, const BYTE* Header, INT DataBytes, INT bStream, FLOAT Pitch);
  void StartNewSounds();
  void UpdateActiveSounds(FLOAT DeltaTime);
  FLOAT GetCategorizedVolume(INT Flags);
  FLOAT GetCategorizedVolume(ESoundCategory Category, INT bNoDuck);

  // The per-frame update (OrbAudioUpdate.cpp).
  void UpdateAmbientSounds();
  void UpdateSoundCategories(FLOAT DeltaTime);
  void EnableSoundCategory(ESoundCategory Category, bool bEnable, FLOAT FadeTime) override;
  void SetCinematicFadeInTime(FLOAT Time) override;
  void SetCinematicFadeOutTime(FLOAT Time) override;
  void SetSoundGainDuringCinematic(FLOAT) override {}
  // Pauses nest; with bStreams the music streams pause or resume first.
  void PauseAllSounds(INT bStreams) override;
  void UnpauseAllSounds(INT bStreams) override;
  void PauseAllVoices();
  void UnpauseAllVoices();
  // The fade around the system's home menu: 0.3 s to silence, then everything
  // pauses; the fade-in resumes it. PumpHomeMenuFade runs in the audio frame.
  void BeginHomeMenuFadeOut();
  void BeginHomeMenuFadeIn();
  void PumpHomeMenuFade();
  void WaitForHomeMenuFade();
  // Unloads silent resident sound data beyond Budget bytes, least recently
  // used first; FlushMemory unloads all of it (the allocator's last resort).
  void FlushUnusedSounds(INT Budget);
  void FlushMemory() override;
  // "SetMasterVolume N": 0.1 × N, within 0..1.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  // The game camera's state word of the viewport's player (0 without one).
  DWORD GameCameraState();

  // Music (OrbAudioMusic.cpp).
  INT PlayMusic(FString Song, FLOAT FadeInTime, INT bLoop) override;
  INT PlayMusic(FString Song, FLOAT FadeInTime, FLOAT* OutDuration, INT bLoop) override;
  void StopMusic(INT Handle, FLOAT FadeTime) override { StopMusicHandle(Handle, FadeTime); }
  void StopAllMusic(FLOAT FadeTime) override { StopAllMusicCount(FadeTime); }
  // Whether a stream of that handle was found and changed.
  INT StopMusicHandle(INT Handle, FLOAT FadeTime);
  // How many streams reacted.
  INT StopAllMusicCount(FLOAT FadeTime);
  INT StopMusic(OrbMusic& Stream, FLOAT FadeTime);
  void ShutupMusic();
  void PauseAllStreams();
  void UnpauseAllStreams();
  // Main thread: takes MusicView from the viewport (Update calls it first).
  void SnapshotMusicView();
  // Names each stream's damaged file in a warning, once a run per file (main thread).
  void TellDamagedMusic();
  // Audio thread (the audio frame, under the interrupt lock): music streaming.
  void UpdateMusic();
  void GetMusicData(OrbMusic& Stream);
  void GetMusicData(OrbMusic& Stream, BYTE* Dest, INT Length);
  OrbMusic* FindMusic(const DVDFileInfo* FileInfo);
  void MusicHeaderStreamed(OrbMusic& Stream);
  void DataStreamed(OrbMusic& Stream);
  void LoopingDataStreamed(OrbMusic& Stream);

  // Stopping (the audio frame).
  void StopVoice(INT Index, FLOAT FadeTime);
  void DropVoice(INT Index);

private:
  void Shutdown(UBOOL bAfterError);
  // Cancels a pending play: its finished load starts nothing. A play is
  // cancelled once; its pause count takes the cancel's -16 only then, so that
  // repeated stops cannot wrap the count round to a positive one.
  static void CancelPendingPlay(OrbAsyncBufferInfo* Info) {
    if (Info->bCancelled)
      return;
    Info->bCancelled = 1;
    Info->Voice.PauseCount -= 16;
  }
};

// Shared computations of the device.
// 0.1 dB of a linear level: round(200 / ln 10 × ln v) + 60, within -904..60.
INT VolumeFloatToDB(FLOAT Volume);
// 30 for ambient sounds, else 1 + 29 × the level.
INT GetSoundPriority(INT Flags, FLOAT Volume);
// The level of a fade: 1 without one, T / D fading in, 1 - T / D fading out.
FLOAT GetFadeVolume(INT Mode, FLOAT Time, FLOAT Duration);
// Lets a frozen voice's converter run again at Ratio (16.16), its fraction and
// history cleared.
void ResumeVoiceSrc(AXVPB* Voice, DWORD Ratio);
// Moves a voice's or stream's fade on by Step: a fade-out stops at its end, a
// fade-in ends there (mode 0, both times 0).
void AdvanceFade(BYTE& Mode, FLOAT& Time, FLOAT& Duration, FLOAT Step);
// Starts a fade from the present level to silence in exactly FadeTime, unless
// a fade-out with less time left runs already.
void FadeOutFromPresentLevel(BYTE& Mode, FLOAT& Time, FLOAT& Duration, FLOAT FadeTime);
// Volume × (1 - distance / Radius) from the viewport's listener (the view target
// of its player controller, else the controller); negative beyond the radius.
FLOAT GetAttenuatedVolume(UViewport* Viewport, const FVector& Location, INT Flags, FLOAT Volume, FLOAT Radius);

// The AX drop callback and the audio-frame callback.
void SoundDroppedCallback(void* Voice);
void AudioFrameCallback();

// The voices stopped at once, waiting for the callback to silence and free
// them: two lists, the active one receiving new stops. Guarded by the
// interrupt lock.
struct FOrbPendingStops {
  AXVPB* Voices[2][ORB_AUDIO_VOICES];
  INT Count[2];
  INT Active;
};
extern FOrbPendingStops GOrbPendingStops;

// The start offset handed to lip sync (widened to a double); nothing
// changes it.
extern FLOAT gLipSyncOffsetTime;

// Lip sync runs on the main thread only. The pawns of lip-synced voices that
// AX dropped, posted by the drop callback under the interrupt lock; the
// device's update resets their lip sync.
struct FOrbPendingLipSyncResets {
  AActor* Pawns[ORB_AUDIO_VOICES];
  INT Count;
};
extern FOrbPendingLipSyncResets GOrbPendingLipSyncResets;
// Resets the lip sync of every posted pawn (main thread).
void OrbRunPostedLipSyncResets();
// Forgets the posts of an actor being destroyed.
void OrbForgetLipSyncResets(AActor* Actor);
// The animated pawn whose lip sync voice V drives, or null.
class AAnimPawn;
AAnimPawn* OrbLipSyncPawn(const OrbVoice& V);

// Registers the package's classes; returns how many.
INT RegisterOrbAudioClasses();
