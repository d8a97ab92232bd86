// Sounds and cues: the stored forms of every licensee version, the sample-data
// record and its read, and the picks, volumes and pitches of cues.
#include "Engine/Client/Sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/Random.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/MemoryArchive.h"

namespace {

class SoundTest : public FEngineTest {
public:
  USound* MakeSound(const TCHAR* Name = nullptr) { return (USound*)Make(USound::StaticClass(), Name); }
  UCue* MakeCue(INT Entries, BYTE Mode) {
    UCue* Cue = (UCue*)Make(UCue::StaticClass());
    for (INT i = 0; i < Entries; i++) {
      FCueSound Entry{MakeSound()};
      Cue->Sounds.AddItem(Entry);
    }
    Cue->SelectionMode = Mode;
    return Cue;
  }
};

// The bytes of a sample-data record holding Data, written at Version.
void WriteRecord(FArchive& Ar, const std::vector<BYTE>& Data) {
  INT EndPlaceholder = 0;
  const INT Start = Ar.Tell();
  Ar << EndPlaceholder;
  INT Count = (INT)Data.size();
  Ar << AR_INDEX(Count);
  Ar.Serialize(const_cast<BYTE*>(Data.data()), Count);
  INT End = Ar.Tell();
  Ar.Seek(Start);
  Ar << End;
  Ar.Seek(End);
}

// The stored fields of a sound after its tagged properties, in the order of
// Version; returns where the sample data starts.
INT WriteSound(std::vector<BYTE>& Bytes, INT Version, INT Flags, const char* CueName, const std::vector<BYTE>& Data,
               const std::vector<BYTE>& LipSync) {
  FTestMemoryWriter W(Bytes);
  W.ArLicenseeVer = Version;
  FString Cue(CueName);
  INT DataStart = 0;
  auto Record = [&] {
    DataStart = W.Tell() + 4 + (Version >= LICENSEE_VER_PLAIN_INDEX ? 4 : 2);  // end position, count
    WriteRecord(W, Data);
  };
  if (Version >= 39) {
    W << Flags << Cue;
    Record();
  } else if (Version >= 35) {
    W << Cue;
    Record();
    W << Flags;
  } else {
    Record();
    W << Flags;
  }
  if (Version >= 21) {
    TArray<BYTE> Lip;
    for (BYTE B : LipSync) Lip.AddItem(B);
    W << Lip;
  }
  return DataStart;
}

}  // namespace

TEST_F(SoundTest, ANewSoundIsUnregisteredWithoutDuration) {
  USound* Sound = MakeSound();
  EXPECT_EQ(Sound->Handle, -1);
  EXPECT_EQ(Sound->Duration, -1.f);
  EXPECT_EQ(Sound->Data.DataSize, -1);
  EXPECT_EQ(Sound->Data.Owner, Sound);
  Sound->SetCueName("Bell");
  EXPECT_EQ(Sound->GetCueName(), FString("Bell"));
}

// Version 34, 37 and 41 copies store the fields in three orders and load the
// same flags (the ambient bit cleared), cue name and data position.
// Version 34, 37 and 41 copies store the fields in three orders and load the
// same flags (the ambient bit cleared) and data position; the cue name is
// stored from 35 on.
TEST_F(SoundTest, LicenseeVersions34And37And41LoadTheSameFields) {
  std::vector<BYTE> Data(200);
  for (size_t i = 0; i < Data.size(); i++) Data[i] = BYTE(i * 3);
  for (INT Version : {34, 37, 41}) {
    std::vector<BYTE> Bytes;
    const INT DataStart = WriteSound(Bytes, Version, 0x1010, "Thunder", Data, {});
    USound* Sound = MakeSound();
    FTestMemoryReader R(Bytes);
    R.ArLicenseeVer = Version;
    Sound->Serialize(R);
    EXPECT_FALSE(R.GetError()) << Version;
    EXPECT_EQ(Sound->Flags, 0x10) << Version;
    EXPECT_EQ(Sound->CueName, Version >= 35 ? FName("Thunder") : FName(NAME_None)) << Version;
    EXPECT_EQ(Sound->Data.DataSize, 200) << Version;
    EXPECT_EQ(Sound->Data.DataPosition, DataStart) << Version;
    ASSERT_NE(Sound->Data.Header, nullptr);
    EXPECT_EQ(memcmp(Sound->Data.Header, Data.data(), SOUND_HEADER_BYTES), 0);
    // Only the header was read: the array stays empty, the archive at the end.
    EXPECT_EQ(Sound->Data.Num(), 0);
    EXPECT_EQ(R.Tell(), (INT)Bytes.size());
  }
}

TEST_F(SoundTest, LipSyncBytesReadAsLittleEndianWordsAndAreDroppedBefore21) {
  for (INT Version : {41, 20}) {
    std::vector<BYTE> Bytes;
    WriteSound(Bytes, Version, 0, "Talk", std::vector<BYTE>(10, 0), {1, 2, 3, 4, 5, 6, 7, 8});
    USound* Sound = MakeSound();
    Sound->LipSyncData.AddItem(9);
    FTestMemoryReader R(Bytes);
    R.ArLicenseeVer = Version;
    Sound->Serialize(R);
    ASSERT_FALSE(R.GetError()) << Version;
    EXPECT_EQ(Sound->Data.Header, nullptr);  // below 96 bytes: no header
    if (Version < 21) {
      EXPECT_EQ(Sound->LipSyncData.Num(), 0);
      continue;
    }
    ASSERT_EQ(Sound->LipSyncData.Num(), 8);
    DWORD Words[2];
    memcpy(Words, &Sound->LipSyncData(0), 8);
    EXPECT_EQ(Words[0], 0x04030201u);
    EXPECT_EQ(Words[1], 0x08070605u);
  }
}

TEST_F(SoundTest, ARecordWhoseDataRunsPastItsEndIsRefused) {
  std::vector<BYTE> Bytes;
  FTestMemoryWriter W(Bytes);
  INT End = 12, Count = 100;
  W << End << AR_INDEX(Count);
  Bytes.resize(200);
  USound* Sound = MakeSound();
  FTestMemoryReader R(Bytes);
  R << Sound->Data;
  EXPECT_TRUE(R.GetError());
  EXPECT_EQ(Sound->Data.Header, nullptr);
}

TEST_F(SoundTest, ReadsStartFromAFourByteAlignedPositionAndTheDataMovesToTheBufferStart) {
  USound* Sound = MakeSound();
  FSoundData& Data = Sound->Data;
  Data.DataSize = 100;
  Data.DataPosition = 1001;
  void* Buffer = nullptr;
  INT Offset = 0, Length = 0;
  Data.AllocAsyncBuffer(&Buffer, &Offset, &Length);
  EXPECT_EQ(Offset, 1000);
  EXPECT_EQ(Data.AsyncOffset, 1);
  EXPECT_EQ(Length, 128);  // 100 + 1 rounded up to 32
  EXPECT_EQ((PTRINT)Buffer % 32, 0u);
  EXPECT_TRUE(Data.IsAsyncLoading());
  EXPECT_EQ(Data.GetAsyncData(), nullptr);
  for (INT i = 0; i < Length; i++) ((BYTE*)Buffer)[i] = BYTE(i);
  Data.FinishAsyncLoad();
  ASSERT_NE(Data.GetAsyncData(), nullptr);
  EXPECT_EQ(Data.AsyncOffset, 0);
  EXPECT_EQ(Data.GetAsyncData()[0], 1);
  EXPECT_EQ(Data.GetAsyncData()[99], 100);
  EXPECT_FALSE(Data.IsAsyncLoading());
  Data.UnloadAsyncData();
  EXPECT_EQ(Data.GetAsyncData(), nullptr);
}

TEST_F(SoundTest, ModeZeroAlternatesBetweenTwoEntriesStartingAtTheSecond) {
  UCue* Cue = MakeCue(2, 0);
  for (INT i = 0; i < 6; i++)
    EXPECT_EQ(Cue->GetNextSound(), Cue->Sounds(i % 2 == 0 ? 1 : 0).Sound) << i;
}

TEST_F(SoundTest, InOrderModesWrapAndRestartWhenTheLastIndexIsPastTheCount) {
  UCue* Cue = MakeCue(3, 2);
  for (INT Expected : {1, 2, 0, 1}) EXPECT_EQ(Cue->GetNextSound(), Cue->Sounds(Expected).Sound);
  Cue->LastIndex = 7;  // the cue lost entries since its last pick
  EXPECT_EQ(Cue->GetNextSound(), Cue->Sounds(0).Sound);
  EXPECT_EQ(MakeCue(0, 2)->GetNextSound(), nullptr);
  UCue* One = MakeCue(1, 0);
  EXPECT_EQ(One->GetNextSound(), One->Sounds(0).Sound);
}

TEST_F(SoundTest, PitchAndVolumeStepsGiveTheirFactors) {
  UCue* Cue = MakeCue(1, 0);
  Cue->PitchStep = 85;
  Cue->VolumeDb = 1;
  EXPECT_EQ(Cue->GetNextPitch(), 1.0f);
  EXPECT_FLOAT_EQ(Cue->GetNextVolume(), 1.0f);
  Cue->VolumeDb = 0;
  EXPECT_NEAR(Cue->GetNextVolume(), 0.891f, 0.001f);
  Cue->PitchStep = 0;
  EXPECT_EQ(Cue->GetNextPitch(), 0.501953125f);
  Cue->PitchStep = 255;
  EXPECT_EQ(Cue->GetNextPitch(), 1.99609375f);
}

TEST_F(SoundTest, ALegacyCueConvertsItsPitchRangeAndVolumeIntoSteps) {
  std::vector<BYTE> Bytes;
  FTestMemoryWriter W(Bytes);
  BYTE A = 0, RandomPitch = 1, RandomVolume = 1;
  W << A << RandomPitch << RandomVolume;
  FLOAT F[8] = {1.f, 0.8f, 1.2f, -3.f, 1.f, 4.f, 1.f, 25.f};
  for (FLOAT& V : F) W << V;
  UCue* Cue = MakeCue(0, 0);
  FTestMemoryReader R(Bytes);
  R.ArLicenseeVer = 40;
  Cue->Serialize(R);
  EXPECT_EQ(Cue->PitchStep, 51);
  EXPECT_EQ(Cue->PitchStepRange, 69);
  EXPECT_EQ((SBYTE)Cue->VolumeDb, -2);
  EXPECT_EQ((SBYTE)Cue->VolumeDbRange, 3);
  EXPECT_EQ(Cue->Radius, 25.f);
}

// The legacy floats come from the package: numbers no byte holds saturate as
// the console's conversion does (1e30 to the largest integer, -1e30 and NaN
// to the smallest) and the steps stay within 0 to 255.
TEST_F(SoundTest, ALegacyCueWithFloatsNoByteHoldsSaturates) {
  const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN(), Inf = std::numeric_limits<FLOAT>::infinity();
  const struct {
    FLOAT Volume, PitchLo, PitchHi;
    BYTE VolumeDb, PitchStep, PitchStepRange;
  } Cases[] = {
      {NaN, NaN, NaN, 0x00, 0, 0},          {1e30f, 1e30f, 1e30f, 0xFF, 255, 0},
      {-1e30f, -1e30f, 1e30f, 0x00, 0, 255}, {Inf, -Inf, Inf, 0xFF, 0, 255},
      {-Inf, 0.8f, NaN, 0x00, 51, 0},
  };
  for (const auto& C : Cases) {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter W(Bytes);
    BYTE A = 0, RandomPitch = 1, RandomVolume = 0;
    W << A << RandomPitch << RandomVolume;
    FLOAT F[8] = {1.f, C.PitchLo, C.PitchHi, C.Volume, 0.f, 0.f, 1.f, 25.f};
    for (FLOAT& V : F) W << V;
    UCue* Cue = MakeCue(0, 0);
    FTestMemoryReader R(Bytes);
    R.ArLicenseeVer = 40;
    Cue->Serialize(R);
    EXPECT_EQ(Cue->VolumeDb, C.VolumeDb) << C.Volume;
    EXPECT_EQ(Cue->VolumeDbRange, 0) << C.Volume;
    EXPECT_EQ(Cue->PitchStep, C.PitchStep) << C.PitchLo << " " << C.PitchHi;
    EXPECT_EQ(Cue->PitchStepRange, C.PitchStepRange) << C.PitchLo << " " << C.PitchHi;
  }
}
