// Sounds, cues and the reverb-settings object: their stored forms and the
// picks a cue makes for one play.
#include "Engine/Client/Sound.h"

#include <bit>
#include <cstring>
#include <cmath>
#include <utility>

#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Platform/OS/OS.h"

FLOAT GAudioDefaultRadius = 80.f;

IMPLEMENT_CLASS(USound)
IMPLEMENT_CLASS(UCue)
IMPLEMENT_CLASS(UI3DL2Listener)

// Script sees none of a sound's members.
BEGIN_SCRIPT_LAYOUT(USound)
  SCRIPT_NATIVE(ActiveVoices)
END_SCRIPT_LAYOUT(USound)

BEGIN_SCRIPT_STRUCT(FCueSound, "CueSound")
  SCRIPT_PROPERTY(Sound, CPF_Edit)
END_SCRIPT_STRUCT(FCueSound)
SCRIPT_STRUCT_HOME(FCueSound, UCue)

BEGIN_SCRIPT_LAYOUT(UCue)
  SCRIPT_PROPERTY(Sounds, CPF_Edit)
  SCRIPT_PROPERTY(SelectionMode, CPF_Edit)
  SCRIPT_PROPERTY(LastIndex, 0)
  SCRIPT_PROPERTY(VolumeDb, CPF_Edit)
  SCRIPT_PROPERTY(VolumeDbRange, CPF_Edit)
  SCRIPT_PROPERTY(PitchStep, CPF_Edit)
  SCRIPT_PROPERTY(PitchStepRange, CPF_Edit)
  SCRIPT_PROPERTY(Radius, CPF_Edit)
END_SCRIPT_LAYOUT(UCue)

BEGIN_SCRIPT_LAYOUT(UI3DL2Listener)
  SCRIPT_PROPERTY(EnvironmentSize, CPF_Edit)
  SCRIPT_PROPERTY(EnvironmentDiffusion, CPF_Edit)
  SCRIPT_PROPERTY(Room, CPF_Edit)
  SCRIPT_PROPERTY(RoomHF, CPF_Edit)
  SCRIPT_PROPERTY(RoomLF, CPF_Edit)
  SCRIPT_PROPERTY(DecayTime, CPF_Edit)
  SCRIPT_PROPERTY(DecayHFRatio, CPF_Edit)
  SCRIPT_PROPERTY(DecayLFRatio, CPF_Edit)
  SCRIPT_PROPERTY(Reflections, CPF_Edit)
  SCRIPT_PROPERTY(ReflectionsDelay, CPF_Edit)
  SCRIPT_PROPERTY(ReflectionsPan, CPF_Edit)
  SCRIPT_PROPERTY(Reverb, CPF_Edit)
  SCRIPT_PROPERTY(ReverbDelay, CPF_Edit)
  SCRIPT_PROPERTY(ReverbPan, CPF_Edit)
  SCRIPT_PROPERTY(EchoTime, CPF_Edit)
  SCRIPT_PROPERTY(EchoDepth, CPF_Edit)
  SCRIPT_PROPERTY(ModulationTime, CPF_Edit)
  SCRIPT_PROPERTY(ModulationDepth, CPF_Edit)
  SCRIPT_PROPERTY(RoomRolloffFactor, CPF_Edit)
  SCRIPT_PROPERTY(AirAbsorptionHF, CPF_Edit)
  SCRIPT_PROPERTY(HFReference, CPF_Edit)
  SCRIPT_PROPERTY(LFReference, CPF_Edit)
  SCRIPT_PROPERTY(Updated, CPF_Transient)
END_SCRIPT_LAYOUT(UI3DL2Listener)

UAudioSubsystem* USound::Audio = nullptr;

// FSoundData

FSoundData::~FSoundData() {
  if (Header)
    appFree(Header);
  UnloadAsyncData();
  Header = nullptr;
}

void FSoundData::AllocAsyncBuffer(void** Buffer, INT* ReadOffset, INT* ReadLength) {
  // The read starts on a 4-byte boundary at or below the data, and AsyncOffset remembers the extra
  // leading bytes: DataPosition 1002 gives Start 1000 and AsyncOffset 2.
  const INT Start = DataPosition & ~3;
  AsyncOffset = DataPosition - Start;
  *ReadOffset = Start;
  *ReadLength = GetAsyncDataSize();
  UnloadAsyncData();
  // The 32 spare bytes leave room to round the address up to a 32-byte boundary. AsyncAllocation
  // keeps the address appFree needs: 0x1008 there gives AsyncBuffer 0x1020.
  AsyncAllocation = (BYTE*)appMalloc((DWORD)*ReadLength + 32, "SoundData");
  AsyncBuffer = (BYTE*)(((PTRINT)AsyncAllocation + 31) & ~(PTRINT)31);
  AsyncReady = 0;
  *Buffer = AsyncBuffer;
}

void FSoundData::FinishAsyncLoad() {
  AsyncReady = 1;
  // Slides the data down over the alignment bytes; the ranges overlap, hence memmove. Clearing
  // AsyncOffset keeps a second call from shifting again.
  if (AsyncOffset != 0 && AsyncBuffer) {
    memmove(AsyncBuffer, AsyncBuffer + AsyncOffset, (size_t)DataSize);
    AsyncOffset = 0;
  }
  // Must follow the move: the flush writes the CPU's cached bytes to main memory, where hardware
  // that bypasses the cache reads them.
  if (AsyncBuffer)
    DCFlushRange(AsyncBuffer, (uint32_t)DataSize);
}

void FSoundData::UnloadAsyncData() {
  if (AsyncAllocation)
    appFree(AsyncAllocation);
  AsyncAllocation = AsyncBuffer = nullptr;
  AsyncReady = 0;
}

FArchive& operator<<(FArchive& Ar, FSoundData& Data) {
  if (!Ar.IsLoading()) {
    // Saving writes the array (read from its package first when it is still
    // there); other archives pass it.
    return Ar << static_cast<TLazyArray<BYTE>&>(Data);
  }
  INT EndPos = 0;
  Ar << EndPos;
  if (Ar.GetError())
    return Ar;
  const INT Here = Ar.Tell(), Size = Ar.TotalSize();
  // The end must lie past the current position and within the archive, since the final Seek relies
  // on it. Archives that report negative positions skip the test.
  if (Here >= 0 && Size >= 0 && (EndPos <= Here || EndPos > Size)) {
    Ar.ArIsError = 1;
    return Ar;
  }
  Ar.AttachLazyLoader(&Data);
  INT DataSize = 0;
  Ar << AR_INDEX(DataSize);
  // Comparing with EndPos - DataStart avoids the overflow that DataStart + DataSize could hit with
  // a huge stored count.
  const INT DataStart = Ar.Tell();
  // The data lies inside the record.
  if (Ar.GetError() || DataSize < 0 || (DataStart >= 0 && DataSize > EndPos - DataStart)) {
    Ar.ArIsError = 1;
    return Ar;
  }
  Data.DataSize = DataSize;
  Data.DataPosition = Ar.OrbAsyncTell();
  if (Data.Header) {
    appFree(Data.Header);
    Data.Header = nullptr;
  }
  // Only the header is copied now; Seek then passes the rest. Data shorter than a header leaves
  // Header null.
  if (DataSize >= SOUND_HEADER_BYTES) {
    Data.Header = (BYTE*)appMalloc(SOUND_HEADER_BYTES, "SoundHeader");
    Ar.Serialize(Data.Header, SOUND_HEADER_BYTES);
  }
  Ar.Seek(EndPos);
  return Ar;
}

// USound

USound::USound() : Data(this), Duration(-1.f), Handle(-1) {}

void USound::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  if (!Ar.IsLoading() && !Ar.IsSaving()) {
    Ar << Data;
    Ar.CountBytes(LipSyncData.Num(), LipSyncData.Num());
    Ar << CueName;
    Ar.CountBytes(sizeof(USound), sizeof(USound));
    return;
  }
  // An unused name keeps its place in the stored form; without it every later field would be read
  // from the wrong position.
  FName Unused = NAME_None;
  Ar << Unused;
  // The cue name is stored as text. Packages below 35 hold none, so Cue keeps the current name and
  // the assignment after loading changes nothing.
  FString Cue = *CueName;
  const INT Version = Ar.LicenseeVer();
  // Field order depends on the version: 36, for example, reads Cue, Data, Flags. Saving writes the
  // newest order whatever the version.
  if (Ar.IsSaving() || Version >= 39)
    Ar << Flags << Cue << Data;
  else if (Version >= 35)
    Ar << Cue << Data << Flags;
  else
    Ar << Data << Flags;
  if (Ar.IsSaving() || Version >= 21) {
    Ar << LipSyncData;
    // The stored values are little-endian 32-bit words; a big-endian host
    // turns each into its own order.
    if (Ar.IsLoading() && std::endian::native == std::endian::big)
      for (INT i = 0; i + 3 < LipSyncData.Num(); i += 4) {
        std::swap(LipSyncData(i), LipSyncData(i + 3));
        std::swap(LipSyncData(i + 1), LipSyncData(i + 2));
      }
  } else {
    LipSyncData.Empty();
  }
  if (Ar.IsLoading()) {
    CueName = FName(*Cue);
    Flags &= ~SF_Ambient;
  }
}

void USound::PostLoad() {
  UObject::PostLoad();
  if (Audio)
    Audio->RegisterSound(this, 0);
}

void USound::Destroy() {
  if (Audio)
    Audio->UnregisterSound(this);
  UObject::Destroy();
}

// UCue

void UCue::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // From version 41 the base class's property data is the whole cue; saving writes nothing more.
  if (!Ar.IsLoading() || Ar.LicenseeVer() >= 41)
    return;
  // The older form: each sound again with a weight, then the pitch and volume
  // settings as floats, converted into steps and decibels.
  for (INT i = 0; i < Sounds.Num(); i++) {
    // Sounds already has its length from the properties read above; the weight is read only to
    // move past it.
    UObject* Sound = nullptr;
    FLOAT Weight = 0.f;
    Ar << Sound << Weight;
    Sounds(i).Sound = Cast<USound>(Sound);
  }
  BYTE Unused = 0, bRandomPitch = 0, bRandomVolume = 0;
  Ar << Unused << bRandomPitch << bRandomVolume;
  // Defaults for values a short record lacks: with 10 bytes left, two floats are read and F[2]
  // onward keep these.
  FLOAT F[8] = {1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 100000.f};
  for (FLOAT& Value : F) {
    if (Ar.Tell() >= 0 && Ar.TotalSize() >= 0 && Ar.TotalSize() - Ar.Tell() < (INT)sizeof(FLOAT))
      break;
    Ar << Value;
  }
  // The floats are the package's: their integer parts saturate as the
  // console's conversion does (NaN gives the smallest integer).
  VolumeDb = (BYTE)appSaturatedTrunc(bRandomVolume ? F[3] + F[4] : F[3]);
  // With F[3] -6, F[4] -3 and F[5] 2, VolumeDb is -9, held as byte 247, and the range is 5.
  // GetNextVolume reads both as signed.
  VolumeDbRange = (BYTE)appSaturatedTrunc(bRandomVolume ? F[5] - F[4] : 0.f);
  FLOAT Lo = bRandomPitch ? F[1] : F[0];
  FLOAT Hi = bRandomPitch ? F[2] : F[0];
  if (Hi < Lo)
    std::swap(Lo, Hi);
  const auto Clamp = [](double V) {
    const INT I = appSaturatedTrunc(V);
    return (BYTE)(I < 0 ? 0 : I > 255 ? 255 : I);
  };
  // The inverse of GetNextPitch: pitch 1.0 gives step 85. Random limits 0.9 and 1.1 give step 68
  // and, rounded up, range 35.
  PitchStep = Clamp(std::round((Lo - 0.501953125) / 0.005859375));
  PitchStepRange = Clamp(std::ceil((Hi - Lo) / 0.005859375));
  Radius = F[7];
}

void UCue::PostLoad() {
  UObject::PostLoad();
  if (USound::Audio)
    USound::Audio->RegisterSoundCue(this, 0);
}

void UCue::Destroy() {
  if (USound::Audio)
    USound::Audio->UnregisterSoundCue(this);
  UObject::Destroy();
}

void UCue::PostEditChange() {
  UObject::PostEditChange();
  // Each sound carries the name of its cue; one shared by several cues ends up with the name of
  // the cue edited last.
  for (INT i = 0; i < Sounds.Num(); i++) {
    USound* Sound = Sounds(i).Sound;
    if (Sound && appStricmp(*Sound->CueName, GetName()) != 0)
      Sound->CueName = GetFName();
  }
}

USound* UCue::GetNextSound() {
  const INT Count = Sounds.Num();
  if (Count == 0)
    return nullptr;
  if (Count == 1)
    return Sounds(0).Sound;
  if (SelectionMode == 0) {
    // Draws from the other Count - 1 entries, so the last pick is not repeated: with 4 sounds and
    // LastIndex 1, draws 0, 1, 2 become 0, 2, 3.
    INT Pick = appRand() % (Count - 1);
    if (Pick >= LastIndex)
      Pick++;
    LastIndex = (BYTE)Pick;
    return Sounds(Pick).Sound;
  }
  // Independent draws: repeats can occur and LastIndex stays as it was.
  if (SelectionMode == 4)
    return Sounds(appRand() % Count).Sound;
  // In order. A LastIndex at or past the count (a cue shortened after its last
  // pick) starts again at the first entry.
  INT Next = (BYTE)(LastIndex + 1);
  if (Next >= Count)
    Next = 0;
  LastIndex = (BYTE)Next;
  return Sounds(Next).Sound;
}

// Chooses evenly, whatever SelectionMode says, among sounds whose async data is present, without
// moving LastIndex. With none, GetNextSound decides, and its pick may be null or not loaded.
USound* UCue::GetNextLoadedSound() {
  TArray<USound*> Loaded;
  for (INT i = Sounds.Num() - 1; i >= 0; i--)
    if (Sounds(i).Sound && Sounds(i).Sound->Data.GetAsyncData())
      Loaded.AddItem(Sounds(i).Sound);
  if (Loaded.Num() > 0)
    return Loaded(appRand() % Loaded.Num());
  return GetNextSound();
}

FLOAT UCue::GetNextVolume(FLOAT) {
  const FLOAT F = appFrand();
  // Turns decibels into a gain, with a fixed 1 dB taken off: VolumeDb 0 and range 0 give about
  // 0.89.
  return (FLOAT)std::pow(10.0, ((SBYTE)VolumeDb + F * (SBYTE)VolumeDbRange - 1.0) / 20.0);
}

FLOAT UCue::GetNextPitch(FLOAT) {
  const FLOAT F = appFrand();
  // Step 68 with range 35 spans about 0.90 to 1.11.
  return 0.501953125f + 0.005859375f * (PitchStep + F * PitchStepRange);
}

// UI3DL2Listener

void UI3DL2Listener::PostEditChange() {
  UObject::PostEditChange();
  Updated = 1;
}
