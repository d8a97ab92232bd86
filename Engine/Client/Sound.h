// Sounds, their sample data, cues and the reverb-settings object. A sound's
// DSP-ADPCM data (a 96-byte big-endian DSPADPCM header, then the frames) stays
// on the disc when its package loads: only the header is copied; the audio
// device reads the whole data asynchronously the first time the sound plays
// (RequestAsyncSoundLoad, OrbAudio). Engine code may include this header; the
// asynchronous-load helpers of FSoundData are the audio device's alone.
#pragma once

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"

class UAudioSubsystem;

// The radius of a sound played without one of its own.
extern FLOAT GAudioDefaultRadius;
class UCue;
class USound;

// Bytes of the DSPADPCM header at the start of every sound's data.
constexpr INT SOUND_HEADER_BYTES = 96;
// The largest read of a sound's data (its rounded size): 2 MB.
constexpr INT SOUND_MAX_ASYNC_BYTES = 0x200000;

// Sound flags (a sound's own, or'ed with a play request's).
enum ESoundFlags : INT {
  SF_Music = 0x8,         // category 0; no actor marking
  SF_NoPosition = 0x10,   // centred pan, no actor marking
  SF_FixedPosition = 0x40,  // the voice does not follow its actor
  SF_LipSync = 0x100,     // lip sync runs for this voice
  SF_Cinematic = 0x200,   // category 2; ducks the others
  SF_NoDuck = 0x400,
  SF_Ambient = 0x1000,    // category 1, priority 30; cleared on every load
};

// Fields of the DSPADPCM header (big-endian; read with HostReadBE*).
enum ESoundHeaderOffset : INT {
  SHO_NumSamples = 0x00,
  SHO_NumNibbles = 0x04,
  SHO_SampleRate = 0x08,
  SHO_LoopFlag = 0x0C,
  SHO_Format = 0x0E,
  SHO_LoopStart = 0x10,
  SHO_LoopEnd = 0x14,
  SHO_CurrentAddress = 0x18,
  SHO_Coefs = 0x1C,
  SHO_Gain = 0x3C,
  SHO_PredScale = 0x3E,
  SHO_Yn1 = 0x40,
  SHO_Yn2 = 0x42,
  SHO_LoopPredScale = 0x44,
  SHO_LoopYn1 = 0x46,
  SHO_LoopYn2 = 0x48,
};

// The sample data of a sound. The inherited byte array stays empty on a
// loaded sound (it holds the data only while a sound is built to be saved);
// DataSize and DataPosition say where the data lies in the package file.
class FSoundData : public TLazyArray<BYTE> {
public:
  USound* Owner;
  INT DataSize = -1;       // bytes of data, header included
  INT DataPosition = -1;   // absolute position in the disc file
  BYTE* AsyncBuffer = nullptr;  // the data once read (GMalloc)
  INT AsyncOffset = -1;    // the data's distance from the buffer start while read
  INT AsyncReady = 0;      // 1 when the buffer holds the whole data
  BYTE* Header = nullptr;  // a copy of the header (GMalloc); null below 96 bytes
  // Host: the allocation AsyncBuffer lies in. Disc reads need a 32-byte aligned
  // buffer and GMalloc aligns to 16, so the buffer starts up to 16 bytes in.
  BYTE* AsyncAllocation = nullptr;

  explicit FSoundData(USound* InOwner) : Owner(InOwner) {}
  FSoundData(const FSoundData&) = delete;
  FSoundData& operator=(const FSoundData&) = delete;
  ~FSoundData();

  // The loaded data (header first), or null while not loaded.
  BYTE* GetAsyncData() const { return AsyncReady && AsyncBuffer ? AsyncBuffer + AsyncOffset : nullptr; }
  // The length of the read: the data and its offset, rounded down to 32.
  INT GetAsyncDataSize() const { return (DataSize + AsyncOffset + 31) & ~31; }
  UBOOL IsAsyncLoading() const { return AsyncBuffer && !AsyncReady; }

  // The audio device's load steps. AllocAsyncBuffer allocates the buffer of a
  // read that starts at DataPosition rounded down to 4 and returns it, its
  // start in the file and its length; FinishAsyncLoad marks the data ready and
  // moves it to the buffer start; UnloadAsyncData frees the buffer.
  void AllocAsyncBuffer(void** Buffer, INT* ReadOffset, INT* ReadLength);
  void FinishAsyncLoad();
  void UnloadAsyncData();

  // The stored record: the end position (4 bytes), the data size (compact
  // index), the data. Loading reads the header copy and skips the rest.
  friend FArchive& operator<<(FArchive& Ar, FSoundData& Data);
};

class USound : public UObject {
  DECLARE_CLASS(USound, UObject, 0, "Engine")

public:
  FSoundData Data;
  TArray<BYTE> LipSyncData;  // whole 32-bit values in host order after loading
  FLOAT Duration;            // seconds; -1 until registered
  INT Flags;                 // ESoundFlags
  FLOAT Radius;              // from the cue at registration
  FName CueName;
  DWORD LastUseTick;         // OSGetTick when its last voice stopped or its data loaded unplayed
  SWORD Handle;              // index in the device's registered sounds; -1 when not registered
  SWORD ActiveVoices;

  // The audio device while it is initialised, else null.
  static UAudioSubsystem* Audio;

  USound();
  virtual ~USound() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Destroy() override;

  virtual FLOAT GetRadius() { return Radius; }
  virtual INT GetFlags() { return Flags; }
  INT GetHandle() const { return Handle; }
  FSoundData& GetData() { return Data; }
  void SetCueName(const FString& Name) { CueName = FName(*Name); }
  FString GetCueName() const { return FString(*CueName); }
};

// One variation of a cue.
struct FCueSound {
  USound* Sound;
};

// The variations of one sound effect, their random volume and pitch, and
// their radius.
class UCue : public UObject {
  DECLARE_CLASS(UCue, UObject, 0, "Engine")

public:
  TArrayNoInit<FCueSound> Sounds;
  BYTE SelectionMode;  // 0 random without repeat, 4 random, others in order
  BYTE LastIndex;
  BYTE VolumeDb;       // signed decibels
  BYTE VolumeDbRange;  // signed decibels
  BYTE PitchStep;
  BYTE PitchStepRange;
  FLOAT Radius;        // in units of 100 world units

  virtual ~UCue() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  void Destroy() override;
  void PostEditChange() override;

  USound* GetNextSound();
  // A variation whose data is loaded, else GetNextSound.
  USound* GetNextLoadedSound();
  FLOAT GetNextVolume(FLOAT Unused = 0.f);
  FLOAT GetNextPitch(FLOAT Unused = 0.f);
};

// Environmental reverb settings; the Orb device applies none.
class UI3DL2Listener : public UObject {
  DECLARE_CLASS(UI3DL2Listener, UObject, 0, "Engine")

public:
  FLOAT EnvironmentSize;
  FLOAT EnvironmentDiffusion;
  INT Room;
  INT RoomHF;
  INT RoomLF;
  FLOAT DecayTime;
  FLOAT DecayHFRatio;
  FLOAT DecayLFRatio;
  INT Reflections;
  FLOAT ReflectionsDelay;
  FVector ReflectionsPan;
  INT Reverb;
  FLOAT ReverbDelay;
  FVector ReverbPan;
  FLOAT EchoTime;
  FLOAT EchoDepth;
  FLOAT ModulationTime;
  FLOAT ModulationDepth;
  FLOAT RoomRolloffFactor;
  FLOAT AirAbsorptionHF;
  FLOAT HFReference;
  FLOAT LFReference;
  INT Updated;  // set by PostEditChange

  virtual ~UI3DL2Listener() { ConditionalDestroy(); }
  void PostEditChange() override;
};
