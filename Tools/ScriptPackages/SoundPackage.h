// The sample disc's sound package "Everything": test sounds and their cues,
// the package the audio device looks cues up in ("Everything.<cue>").
//
//   OneShot   DSP-ADPCM, 32 kHz, a quarter second of 440 Hz
//   Looping   DSP-ADPCM, 32 kHz, a tenth of a second of 320 Hz looping whole
//   FarHum    DSP-ADPCM, 32 kHz, a tenth of a second of 800 Hz looping whole
//   Pcm16     16-bit PCM (big-endian), 16 kHz, a quarter second of 660 Hz
//   Spoken    DSP-ADPCM with lip-sync values 0x04030201 and 0x08070605
//   Damaged   DSP-ADPCM whose header counts more nibbles than its data holds
//             (the device refuses it at play with a warning)
//
// Each sound names the cue "<Sound>Cue" (one entry, volume 1.0, pitch 1.0,
// radius 5000 world units).
#pragma once

#include "Core/Foundation/String.h"

class UPackage;

// Builds the package "Everything" in memory (the engine's native sound and
// cue classes must be registered); null with Error when it cannot.
UPackage* MakeSoundPackage(FString* Error);

// Builds it and saves it with SavePackage to Filename (through GFileManager).
bool WriteSoundPackage(const TCHAR* Filename, FString* Error);
