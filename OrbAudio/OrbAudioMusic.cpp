// Music streaming: a DSP-ADPCM file of "/Music" plays through a 64 KB ring
// buffer per stream into one AX voice that loops over the ring. The first 32 KB
// (header and first frames) is read when the stream starts; afterwards the
// audio frame watches the voice's playback position and reads the next 32 KB of
// the file into the half the voice has left. A localised version of a track
// ("Theme-frt.dsp") is preferred over the plain one.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Object/Object.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "OrbAudio/OrbAudioVoice.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/OS/OS.h"

extern UOrbAudioSubsystem* GOrbAudio;
extern AXPBSRC GOrbPauseSrc;

namespace {

constexpr INT HalfBytes = 0x8000;
constexpr INT FirstReadBytes = 32768;
constexpr FLOAT MusicFramePeriod = 0.003f;

enum : BYTE { MusicFree = 0, MusicOpening, MusicHeaderLoading, MusicPlaying, MusicEnding, MusicReleased };

void MusicHeaderStreamedCallback(int32_t, DVDFileInfo* FileInfo) {
  if (GOrbAudio)
    if (OrbMusic* Stream = GOrbAudio->FindMusic(FileInfo))
      GOrbAudio->MusicHeaderStreamed(*Stream);
}

void DataStreamedCallback(int32_t, DVDFileInfo* FileInfo) {
  if (GOrbAudio)
    if (OrbMusic* Stream = GOrbAudio->FindMusic(FileInfo))
      GOrbAudio->DataStreamed(*Stream);
}

void LoopingDataStreamedCallback(int32_t, DVDFileInfo* FileInfo) {
  if (GOrbAudio)
    if (OrbMusic* Stream = GOrbAudio->FindMusic(FileInfo))
      GOrbAudio->LoopingDataStreamed(*Stream);
}

// A stream's level before the home-menu fade.
FLOAT StreamLevel(UOrbAudioSubsystem* Device, const OrbMusic& Stream) {
  return Stream.Volume * GetFadeVolume(Stream.FadeMode, Stream.FadeTime, Stream.FadeDuration) *
         Device->GetCategorizedVolume(SOUNDCAT_Music, 0);
}

// Hands a stream's voice to the audio frame to be silenced and freed.
void ReleaseStreamVoice(OrbMusic& Stream) {
  if (Stream.Voice) {
    FOrbPendingStops& P = GOrbPendingStops;
    P.Voices[P.Active][P.Count[P.Active]++] = Stream.Voice;
  }
  Stream.Voice = nullptr;
  Stream.State = MusicReleased;
}

// The voice's playback position in bytes from the ring's start.
INT StreamPosition(const OrbMusic& Stream) {
  const AXPBADDR& Addr = Stream.Voice->pb.addr;
  // The loop address lies two nibbles behind the ring's start (the first
  // frame's header byte), which is 0 samples in PCM.
  if (Addr.format == AX_PB_FORMAT_ADPCM)
    return (INT)((Addr.currentAddress - (Addr.loopAddress - 2)) / 2);
  if (Addr.format == AX_PB_FORMAT_PCM16)
    return (INT)((Addr.currentAddress - Addr.loopAddress) * 2);
  return (INT)(Addr.currentAddress - Addr.loopAddress);
}

// Gives a stream the main thread claimed back, under the interrupt lock the
// audio frame reads its state under.
void FreeStream(OrbMusic& Stream) {
  const int Level = OSDisableInterrupts();
  Stream.State = MusicFree;
  OSRestoreInterrupts(Level);
}

}  // namespace

OrbMusic* UOrbAudioSubsystem::FindMusic(const DVDFileInfo* FileInfo) {
  for (OrbMusic& Stream : Music)
    if (&Stream.FileInfo == FileInfo)
      return &Stream;
  return nullptr;
}

INT UOrbAudioSubsystem::PlayMusic(FString Song, FLOAT FadeInTime, INT bLoop) {
  return PlayMusic(Song, FadeInTime, nullptr, bLoop);
}

INT UOrbAudioSubsystem::PlayMusic(FString Song, FLOAT FadeInTime, FLOAT* OutDuration, INT bLoop) {
  if (FadeInTime < 0.05f)
    FadeInTime = 0.05f;
  MusicHandleCounter++;
  if (Song.Len() == 0)
    return MusicHandleCounter;
  // The audio frame reads and ends streams under the interrupt lock: a stream
  // is claimed, and given back, under it too.
  const int Claim = OSDisableInterrupts();
  OrbMusic* Found = nullptr;
  for (OrbMusic& Stream : Music)
    if (Stream.State == MusicFree) {
      Found = &Stream;
      break;
    }
  if (Found)
    Found->State = MusicOpening;
  OSRestoreInterrupts(Claim);
  if (!Found)
    return -1;
  OrbMusic& Stream = *Found;
  AXVPB* Voice = AXAcquireVoice(31, nullptr, 0);
  if (!Voice) {
    FreeStream(Stream);
    return -1;
  }
  AXSetVoiceState(Voice, AX_PB_STATE_STOP);
  Stream.PauseCount = 0;
  const FString Localised = FString::Printf("/Music/%.239s-%.3s.dsp", *Song, UObject::GetLanguage());
  const FString Plain = FString::Printf("/Music/%.243s.dsp", *Song);
  const int32_t Entry = DVDConvertPathToEntrynum(*Localised);
  const bool bLocalised = Entry >= 0 && DVDFastOpen(Entry, &Stream.FileInfo);
  const bool bOpen = bLocalised || DVDOpen(*Plain, &Stream.FileInfo);
  appStrncpy(Stream.Path, bLocalised ? *Localised : *Plain, ARRAY_COUNT(Stream.Path));
  Stream.Damage = 0;
  if (!bOpen) {
    AXFreeVoice(Voice);
    FreeStream(Stream);
    return -1;
  }
  const INT Length = (INT)DVDGetLength(&Stream.FileInfo);
  const int Level = OSDisableInterrupts();
  Stream.Voice = Voice;
  Stream.State = MusicHeaderLoading;
  Stream.Volume = 1.f;
  Stream.FadeTime = 0.f;
  Stream.FadeDuration = FadeInTime;
  Stream.FadeMode = 1;
  Stream.Loop = bLoop ? 1 : 0;
  Stream.EmptyReads = 0;
  Stream.BytesLeft = Length;
  Stream.FileOffset = 0;
  INT Read = FirstReadBytes;
  if (Length <= FirstReadBytes) {
    Read = Length & ~31;
    memset(Stream.Buffer + Read, 0, HalfBytes - Read);
    DCFlushRange(Stream.Buffer + Read, HalfBytes - Read);
  }
  Stream.ReadPending = 1;
  Stream.BytesLeft -= Read;
  Stream.FileOffset += Read;
  Stream.FillHalf = 0;
  if (Read == 0)
    Stream.EmptyReads++;
  Stream.Handle = MusicHandleCounter;
  OSRestoreInterrupts(Level);
  // The header must arrive whole: a file too short for it, or a first read
  // the disc refuses, would leave the ring with whatever it held before.
  bool bRead = Read >= SOUND_HEADER_BYTES;
  if (!bRead)
    Stream.Damage = 3;
  if (bRead && OutDuration)
    bRead = appDVDReadSync(&Stream.FileInfo, Stream.Buffer, Read, 0) == Read;
  else if (bRead)
    bRead = appDVDReadAsync(&Stream.FileInfo, Stream.Buffer, Read, 0, MusicHeaderStreamedCallback, 2);
  if (!bRead) {
    const int Refused = OSDisableInterrupts();
    AXFreeVoice(Stream.Voice);
    Stream.Voice = nullptr;
    Stream.ReadPending = 0;
    Stream.Handle = 0;
    OSRestoreInterrupts(Refused);
    DVDClose(&Stream.FileInfo);
    FreeStream(Stream);
    if (OutDuration)
      *OutDuration = 0.f;
    return -1;
  }
  if (OutDuration) {
    MusicHeaderStreamed(Stream);
    const DWORD Samples = HostReadBE32(Stream.Buffer + SHO_NumSamples);
    const DWORD Rate = HostReadBE32(Stream.Buffer + SHO_SampleRate);
    *OutDuration = Rate ? (FLOAT)(Samples / Rate) : 0.f;
  }
  return Stream.Handle;
}

void UOrbAudioSubsystem::MusicHeaderStreamed(OrbMusic& Stream) {
  const int Outer = OSDisableInterrupts();
  Stream.ReadPending = 0;
  if (!Stream.Voice) {
    Stream.State = MusicReleased;
    OSRestoreInterrupts(Outer);
    return;
  }
  // A header that names no format a voice can play releases the stream.
  if (!InitializeVoiceParameterBlocks(Stream.Voice, Stream.Buffer, 2 * HalfBytes, 1, 1.f)) {
    AXFreeVoice(Stream.Voice);
    Stream.Voice = nullptr;
    Stream.State = MusicReleased;
    Stream.Damage = 2;
    OSRestoreInterrupts(Outer);
    return;
  }
  // A file cut short of the samples its header counts still plays what it
  // holds; the main thread tells of it.
  if (!SoundHeaderFitsData(Stream.Buffer, INT(DVDGetLength(&Stream.FileInfo))))
    Stream.Damage = 1;
  const DWORD Rate = HostReadBE32(Stream.Buffer + SHO_SampleRate);
  Stream.SrcRatio = (DWORD)(65536.0 * Rate / 32000.0);
  Stream.Format = Stream.Voice->pb.addr.format;
  Stream.Loop = Stream.Loop || HostReadBE16(Stream.Buffer + SHO_LoopFlag);
  const INT Db = VolumeFloatToDB(StreamLevel(this, Stream));
  const int Inner = OSDisableInterrupts();
  Stream.State = MusicPlaying;
  MIXInitChannel(Stream.Voice, 0, ORB_AUDIO_DB_SILENT, ORB_AUDIO_DB_SILENT, ORB_AUDIO_DB_SILENT, ORB_AUDIO_DB_SILENT,
                 64, 127, 0);
  AXSetVoiceState(Stream.Voice, AX_PB_STATE_RUN);
  MIXSetInput(Stream.Voice, Db);
  if (Stream.PauseCount != 0)
    AXSetVoiceSrc(Stream.Voice, &GOrbPauseSrc);
  OSRestoreInterrupts(Inner);
  OSRestoreInterrupts(Outer);
}

void UOrbAudioSubsystem::GetMusicData(OrbMusic& Stream) {
  Stream.ReadPending = 1;
  Stream.FillHalf ^= 1;
  BYTE* Dest = Stream.FillHalf ? Stream.SecondHalf : Stream.Buffer;
  if (!Stream.Loop || Stream.BytesLeft >= HalfBytes) {
    GetMusicData(Stream, Dest, HalfBytes);
    return;
  }
  // The tail of a looping file: the rest of the half follows from behind the
  // header when it has arrived.
  const INT Read = Stream.BytesLeft & ~31;
  // A tail under one block is nothing to read (the disc refuses empty reads):
  // the file wraps at once.
  if (Read == 0) {
    LoopingDataStreamed(Stream);
    return;
  }
  if (!appDVDReadAsync(&Stream.FileInfo, Dest, Read, Stream.FileOffset, LoopingDataStreamedCallback, 1))
    Stream.ReadPending = 0;
}

void UOrbAudioSubsystem::GetMusicData(OrbMusic& Stream, BYTE* Dest, INT Length) {
  INT Read = Length;
  if (Stream.BytesLeft < Length) {
    Read = Stream.BytesLeft & ~31;
    memset(Dest + Read, 0, Length - Read);
    DCFlushRange(Dest + Read, Length - Read);
  }
  const INT Offset = Stream.FileOffset;
  Stream.BytesLeft -= Read;
  Stream.FileOffset += Read;
  if (Read == 0)
    Stream.EmptyReads++;
  // A read of nothing completes at once (the disc refuses empty reads).
  if (Read == 0 || !appDVDReadAsync(&Stream.FileInfo, Dest, Read, Offset, DataStreamedCallback, 1))
    DataStreamed(Stream);
}

void UOrbAudioSubsystem::LoopingDataStreamed(OrbMusic& Stream) {
  const INT Tail = Stream.BytesLeft & ~31;
  Stream.BytesLeft = (INT)DVDGetLength(&Stream.FileInfo) - SOUND_HEADER_BYTES;
  Stream.FileOffset = SOUND_HEADER_BYTES;
  BYTE* Half = Stream.FillHalf ? Stream.SecondHalf : Stream.Buffer;
  GetMusicData(Stream, Half + Tail, HalfBytes - Tail);
}

void UOrbAudioSubsystem::DataStreamed(OrbMusic& Stream) {
  const int Level = OSDisableInterrupts();
  Stream.ReadPending = 0;
  if (Stream.FillHalf == 0 && Stream.Voice) {
    // The decoder continues at the ring's start with the frame header there.
    AXPBADPCMLOOP Loop = {Stream.Buffer[0], 0, 0};
    AXSetVoiceAdpcmLoop(Stream.Voice, &Loop);
  }
  OSRestoreInterrupts(Level);
}

void UOrbAudioSubsystem::SnapshotMusicView() {
  FMusicView View = {};
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  // The player's own level, not the level info the last update kept.
  ALevelInfo* const Info = Player && Player->XLevel ? Player->XLevel->GetLevelInfo() : nullptr;
  if (Player && Info) {
    View.bKnown = 1;
    View.bRunning = Viewport->IsRealtime() && !(Info->LevelFlags & ALevelInfo::bForcePaused) && !Info->PausingPlayer;
    View.bMenu = (Player->GetGameCameraState() & (0x80000000u | 0x10000000u)) != 0;
  }
  const int Level = OSDisableInterrupts();
  MusicView = View;
  OSRestoreInterrupts(Level);
  TellDamagedMusic();
}

void UOrbAudioSubsystem::TellDamagedMusic() {
  static std::set<std::string> Told;
  for (OrbMusic& Stream : Music) {
    const int Level = OSDisableInterrupts();
    const BYTE Damage = Stream.Damage;
    Stream.Damage = 0;
    const std::string Path = Damage ? std::string(Stream.Path) : std::string();
    OSRestoreInterrupts(Level);
    if (!Damage || !Told.insert(Path).second)
      continue;
    if (Damage == 1)
      GWarn->Logf(NAME_Warning, "Music file %s is damaged: shorter than the samples its header counts; it plays what it holds",
                  Path.c_str());
    else if (Damage == 2)
      GWarn->Logf(NAME_Warning, "Music file %s is damaged: its header names no sample format; not played", Path.c_str());
    else
      GWarn->Logf(NAME_Warning, "Music file %s is damaged: too short for its header; not played", Path.c_str());
  }
}

void UOrbAudioSubsystem::UpdateMusic() {
  // The audio frame runs on its own thread, also while a map load clears or
  // destroys the viewport's player and level: it reads only what the main
  // thread's last update took of them.
  if (MusicView.bKnown) {
    const INT Running = MusicView.bRunning;
    if (StreamsRunning && !Running)
      PauseAllStreams();
    else if (!StreamsRunning && Running)
      UnpauseAllStreams();
    StreamsRunning = Running;
    const INT Menu = MusicView.bMenu;
    if (Menu && !StreamsMenuPaused)
      PauseAllStreams();
    else if (!Menu && StreamsMenuPaused)
      UnpauseAllStreams();
    StreamsMenuPaused = Menu;
  }
  const FLOAT Global = GetFadeVolume(GlobalFadeMode, GlobalFadeTime, GlobalFadeDuration);
  for (OrbMusic& Stream : Music) {
    if (Stream.State == MusicPlaying) {
      bool bFinished = false;
      if (!(Stream.PauseCount > 0 && Stream.FadeMode != 2)) {
        if (Stream.FadeMode != 0) {
          if (Stream.FadeMode == 2 && Stream.FadeTime >= Stream.FadeDuration) {
            bFinished = true;
          } else {
            AdvanceFade(Stream.FadeMode, Stream.FadeTime, Stream.FadeDuration, MusicFramePeriod);
          }
        }
        MIXSetInput(Stream.Voice, VolumeFloatToDB(Global * StreamLevel(this, Stream)));
      }
      if (!bFinished) {
        const INT Position = StreamPosition(Stream);
        const bool bInFirst = Position < HalfBytes;
        if (!Stream.ReadPending && ((Stream.FillHalf == 0 && bInFirst) || (Stream.FillHalf == 1 && !bInFirst)))
          GetMusicData(Stream);
        if (Stream.EmptyReads >= 2)
          Stream.State = MusicEnding;
      } else {
        Stream.State = MusicEnding;
      }
    }
    if (Stream.State == MusicEnding) {
      ReleaseStreamVoice(Stream);
    } else if (Stream.State == MusicReleased && !Stream.ReadPending) {
      DVDClose(&Stream.FileInfo);
      Stream.State = MusicFree;
    }
  }
}

INT UOrbAudioSubsystem::StopMusic(OrbMusic& Stream, FLOAT FadeTime) {
  const int Level = OSDisableInterrupts();
  INT Result = 0;
  if (Stream.State == MusicHeaderLoading) {
    AXFreeVoice(Stream.Voice);
    Stream.Voice = nullptr;
    Stream.State = MusicReleased;
    Result = 1;
  } else if (Stream.State == MusicPlaying) {
    const FLOAT Present = GetFadeVolume(Stream.FadeMode, Stream.FadeTime, Stream.FadeDuration);
    // A fade time that is no finite number (script's) would fade for ever and
    // hold the stream: it stops at once.
    if (FadeTime != 0.f && std::isfinite(FadeTime) && Present > 0.001f) {
      FadeOutFromPresentLevel(Stream.FadeMode, Stream.FadeTime, Stream.FadeDuration, FadeTime);
    } else {
      ReleaseStreamVoice(Stream);
    }
    Result = 1;
  } else if (Stream.State == MusicEnding && FadeTime == 0.f) {
    ReleaseStreamVoice(Stream);
    Result = 1;
  }
  OSRestoreInterrupts(Level);
  return Result;
}

INT UOrbAudioSubsystem::StopMusicHandle(INT Handle, FLOAT FadeTime) {
  for (OrbMusic& Stream : Music)
    if (Stream.Handle == Handle)
      return StopMusic(Stream, FadeTime);
  return 0;
}

INT UOrbAudioSubsystem::StopAllMusicCount(FLOAT FadeTime) {
  INT Count = 0;
  for (OrbMusic& Stream : Music)
    Count += StopMusic(Stream, FadeTime);
  return Count;
}

void UOrbAudioSubsystem::ShutupMusic() { StopAllMusicCount(0.f); }

void UOrbAudioSubsystem::PauseAllStreams() {
  for (INT k = ORB_AUDIO_MUSIC_STREAMS - 1; k >= 0; k--) {
    OrbMusic& Stream = Music[k];
    if (Stream.Voice && ++Stream.PauseCount == 1)
      AXSetVoiceSrc(Stream.Voice, &GOrbPauseSrc);
  }
}

void UOrbAudioSubsystem::UnpauseAllStreams() {
  for (OrbMusic& Stream : Music) {
    if (!Stream.Voice)
      continue;
    --Stream.PauseCount;
    if (Stream.PauseCount == 0) {
      ResumeVoiceSrc(Stream.Voice, Stream.SrcRatio);
    } else if (Stream.PauseCount < 0) {
      StopMusic(Stream, 0.1f);
    }
  }
}
