// Reading a sound's data from its package on the disc when it first plays.
#include <cstring>
#include <new>

#include "Core/Foundation/DiscError.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/Malloc.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "Platform/AX/AX.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/OS/OS.h"

void UOrbAudioSubsystem::RequestAsyncSoundLoad(USound* Sound, OrbVoice* Request) {
  FSoundData& Data = Sound->Data;
  if (Data.GetAsyncDataSize() > SOUND_MAX_ASYNC_BYTES)
    return;
  OrbAsyncBufferInfo* Info = (OrbAsyncBufferInfo*)appMalloc(sizeof(OrbAsyncBufferInfo), "OrbAsyncBufferInfo");
  memset(Info, 0, sizeof(*Info));
  const INT Entry = Data.SavedAr ? Data.SavedAr->GetOrbEntryNum() : INDEX_NONE;
  if (Entry == INDEX_NONE || !DVDFastOpen(Entry, &Info->FileInfo)) {
    appFree(Info);
    return;
  }
  Info->Sound = Sound;
  Info->Voice = *Request;
  void* Buffer = nullptr;
  INT Offset = 0, Length = 0;
  Data.AllocAsyncBuffer(&Buffer, &Offset, &Length);
  Info->Buffer = Buffer;
  if (!appDVDReadAsync(&Info->FileInfo, Buffer, Length, Offset, nullptr, (Request->Flags & SF_Ambient) ? 3 : 2)) {
    // A read the disc refuses never completes: the request is dropped.
    DVDClose(&Info->FileInfo);
    Data.UnloadAsyncData();
    appFree(Info);
    return;
  }
  PendingLoads.AddItem(Info);
  // Host: under the virtual clock a run must be reproducible, but the disc's
  // worker finishes the read at a moment of real time, so the sound would start
  // a frame earlier or later from run to run. The read is waited for here: the
  // sound starts at the device's next update, in every run the same.
  if (HostClockMode() == EHostClock::Virtual)
    HostDVDWaitIdle();
}

void UOrbAudioSubsystem::CheckAsyncSounds(INT bFlush) {
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--) {
    OrbAsyncBufferInfo* Info = PendingLoads(i);
    FOrbDVDError DiscError;
    DiscError.TestForError(DVDGetDriveStatus());
    const INT Status = DVDGetCommandBlockStatus(&Info->FileInfo.cb);
    if (Status == DVD_STATE_END) {
      PendingLoads.Remove(i);
      AsyncSoundIsLoaded(Info, bFlush);
      Info->Buffer = nullptr;
      DVDClose(&Info->FileInfo);
      appFree(Info);
    } else if (Status == DVD_STATE_FATAL_ERROR || Status == DVD_STATE_CANCELED) {
      // A failed read leaves the sound unloaded; a later play tries again.
      PendingLoads.Remove(i);
      DVDClose(&Info->FileInfo);
      Info->Sound->Data.UnloadAsyncData();
      appFree(Info);
    }
  }
}

void UOrbAudioSubsystem::AsyncSoundIsLoaded(OrbAsyncBufferInfo* Info, INT bFlush) {
  USound* Sound = Info->Sound;
  Sound->Data.FinishAsyncLoad();
  Info->Buffer = nullptr;
  if (!bFlush) {
    // A cancelled play starts nothing whatever its pause count became since
    // (pauses and unpauses move it on).
    const SBYTE Pause = Info->Voice.PauseCount;
    if (!Info->bCancelled && (Pause == 0 || (Pause > 0 && !(Info->Voice.Flags & SF_Ambient))))
      StartPlayingVoice(&Info->Voice);
    else
      Sound->LastUseTick = OSGetTick();
  }
  ResidentSounds.AddItem(Sound);
}

void UOrbAudioSubsystem::AsyncSoundIsUnloaded(USound* Sound) {
  // A read still in flight is cancelled first: its buffer must not be freed
  // under the disc.
  for (INT i = PendingLoads.Num() - 1; i >= 0; i--) {
    OrbAsyncBufferInfo* Info = PendingLoads(i);
    if (Info->Sound != Sound)
      continue;
    DVDCancel(&Info->FileInfo.cb);
    DVDClose(&Info->FileInfo);
    PendingLoads.Remove(i);
    appFree(Info);
    Sound->Data.UnloadAsyncData();
  }
  if (!Sound->Data.GetAsyncData())
    return;
  // Voices still reading the buffer (playing, fading, or waiting to be freed by
  // the audio frame) stop reading it before it goes: freeing it under them would
  // let the mixer read freed memory.
  const PTRINT Lo = (PTRINT)Sound->Data.AsyncBuffer, Hi = Lo + (PTRINT)Sound->Data.GetAsyncDataSize();
  auto Reads = [Lo, Hi](const AXVPB* Voice) { return Voice->sampleLo >= Lo && Voice->sampleLo < Hi; };
  bool bRead = false;
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++)
    if (Voices[i].Voice && Reads(Voices[i].Voice)) {
      AXSetVoiceState(Voices[i].Voice, AX_PB_STATE_STOP);
      StopVoice(i, 0.f);
      bRead = true;
    }
  const int Level = OSDisableInterrupts();
  for (INT List = 0; List < 2; List++)
    for (INT i = 0; i < GOrbPendingStops.Count[List]; i++)
      if (Reads(GOrbPendingStops.Voices[List][i])) {
        AXSetVoiceState(GOrbPendingStops.Voices[List][i], AX_PB_STATE_STOP);
        bRead = true;
      }
  OSRestoreInterrupts(Level);
  // A frame the audio thread is mixing took its voices before they stopped and
  // reads their samples outside the lock: the buffer goes once that frame ends.
  if (bRead)
    AXHostWaitForMix();
  for (INT i = 0; i < ResidentSounds.Num(); i++)
    if (ResidentSounds(i) == Sound)
      ResidentSounds(i) = nullptr;
  Sound->Data.UnloadAsyncData();
}
