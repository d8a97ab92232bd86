/*
 * Synthesizes short sine tones, encodes them as DSP-ADPCM or big-endian PCM, and wraps each in a
 * sound object and a cue within one package. The tones are first gathered as plain entries,
 * encoded bytes plus lip-sync and flags; one loop then turns every entry into its pair of objects.
 * Saving builds the package afresh and writes it out. Error is written through on failure, so it
 * must not be null.
 */
#include "Tools/ScriptPackages/SoundPackage.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Sound.h"
#include "Platform/AX/AX.h"
#include "Platform/Host/ByteOrder.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/SoundKit/DspAdpcmEncoder.h"

namespace {

constexpr DWORD SoundObjectFlags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;

// Period is in samples, not seconds: 32000.0 / 440.0, about 72.7 samples, is 440 Hz at 32 kHz.
// Amplitude must stay within 32767, or the rounded value no longer fits the 16-bit sample.
std::vector<int16_t> Sine(uint32_t Count, double Period, double Amplitude) {
  std::vector<int16_t> Samples(Count);
  for (uint32_t i = 0; i < Count; i++)
    Samples[i] = int16_t(std::lround(Amplitude * std::sin(2.0 * std::numbers::pi * double(i) / Period)));
  return Samples;
}

// A DSPADPCM header for 16-bit PCM (addresses in samples), then the samples,
// both big-endian.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& Samples, uint32_t Rate) {
  // Zero-filled, so header fields not set below stay 0; the samples are appended behind it.
  std::vector<uint8_t> Bytes(SOUND_HEADER_BYTES, 0);
  const uint32_t Count = uint32_t(Samples.size());
  HostWriteBE32(&Bytes[SHO_NumSamples], Count);
  HostWriteBE32(&Bytes[SHO_NumNibbles], Count);
  HostWriteBE32(&Bytes[SHO_SampleRate], Rate);
  HostWriteBE16(&Bytes[SHO_Format], AX_PB_FORMAT_PCM16);
  for (int16_t S : Samples) {
    // Going through uint16_t keeps a negative sample's bit pattern: -2 is 0xFFFE, stored as FF
    // then FE.
    Bytes.push_back(uint8_t(uint16_t(S) >> 8));
    Bytes.push_back(uint8_t(S));
  }
  return Bytes;
}

struct FTestSound {
  const char* Name;
  std::vector<uint8_t> Data;
  std::vector<uint8_t> LipSync;
  INT Flags;
};

}  // namespace

UPackage* MakeSoundPackage(FString* Error) {
  // The cue's members are script properties: declared at their native places
  // so that the saver writes them.
  DeclareNativeClassChainProperties(UCue::StaticClass());
  DeclareNativeClassChainProperties(USound::StaticClass());

  std::vector<FTestSound> Sounds;
  Sounds.push_back({"OneShot", DspAdpcmEncode(Sine(8000, 32000.0 / 440.0, 8000.0), 32000).Bytes, {}, 0});
  // The loop runs from sample 0 to 3199, the last one. 3200 samples hold 32 whole periods of 100,
  // so the wrap joins without a jump; FarHum's 40 gives 80.
  Sounds.push_back({"Looping", DspAdpcmEncode(Sine(3200, 100.0, 6000.0), 32000, true, 0, 3199).Bytes, {}, 0});
  Sounds.push_back({"FarHum", DspAdpcmEncode(Sine(3200, 40.0, 6000.0), 32000, true, 0, 3199).Bytes, {}, 0});
  Sounds.push_back({"Pcm16", Pcm16(Sine(4000, 16000.0 / 660.0, 7000.0), 16000), {}, 0});
  Sounds.push_back({"Spoken", DspAdpcmEncode(Sine(4000, 32000.0 / 220.0, 8000.0), 32000).Bytes,
                    {1, 2, 3, 4, 5, 6, 7, 8}, SF_LipSync});
  {
    std::vector<uint8_t> Damaged = DspAdpcmEncode(Sine(1400, 64.0, 8000.0), 32000).Bytes;
    // The header claims twice the nibbles its frames hold.
    HostWriteBE32(&Damaged[SHO_NumNibbles], HostReadBE32(&Damaged[SHO_NumNibbles]) * 2);
    Sounds.push_back({"Damaged", std::move(Damaged), {}, 0});
  }

  UPackage* Package = UObject::CreatePackage(nullptr, "Everything");
  for (const FTestSound& Entry : Sounds) {
    USound* Sound =
        (USound*)UObject::StaticConstructObject(USound::StaticClass(), Package, FName(Entry.Name), SoundObjectFlags);
    const FString CueName = FString::Printf("%sCue", Entry.Name);
    UCue* Cue = (UCue*)UObject::StaticConstructObject(UCue::StaticClass(), Package, FName(*CueName), SoundObjectFlags);
    if (!Sound || !Cue) {
      *Error = FString::Printf("Everything: cannot make %s", Entry.Name);
      return nullptr;
    }
    // The array must be sized before the copy takes the address of its first element.
    Sound->Data.Add((INT)Entry.Data.size());
    appMemcpy(&Sound->Data(0), Entry.Data.data(), (INT)Entry.Data.size());
    for (uint8_t Byte : Entry.LipSync) Sound->LipSyncData.AddItem(Byte);
    Sound->Flags = Entry.Flags;
    Sound->SetCueName(CueName);
    Cue->Sounds.AddItem(FCueSound{Sound});
    Cue->SelectionMode = 0;
    Cue->VolumeDb = 1;  // 10^((1 - 1) / 20): full volume
    Cue->VolumeDbRange = 0;
    Cue->PitchStep = 85;  // pitch 1.0
    Cue->PitchStepRange = 0;
    // In hundreds of world units: 50 reaches 5000.
    Cue->Radius = 50.f;
  }
  return Package;
}

bool WriteSoundPackage(const TCHAR* Filename, FString* Error) {
  UPackage* Package = MakeSoundPackage(Error);
  if (!Package)
    return false;
  // RF_Standalone is among SoundObjectFlags, so every sound and cue carries it.
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    *Error = FString::Printf("Everything: cannot save %s", Filename);
    return false;
  }
  return true;
}
