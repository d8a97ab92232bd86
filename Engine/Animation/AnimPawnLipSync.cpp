// The animated pawn's lip sync: a voice's track of timed phonemes played as
// visemes on four blend stages over the top lip and the jaw, timed by the
// engine clock (appSeconds). The audio device calls these on the main thread.
#include "Core/CoreInit.h"
#include "Core/Foundation/MathUtils.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Platform/Host/ByteOrder.h"

const INT phoneme_to_viseme[50] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0-9
    2, 1, 1, 2, 6, 2, 1, 5, 9, 8,  // 10-19
    8, 1, 10, 1, 4, 8, 1, 1, 3, 10,  // 20-29
    8, 8, 5, 8, 3, 6, 10, 5, 7, 8,  // 30-39
    9, 8, 8, 10, 10, 4, 7, 8, 8, 9,  // 40-49
};

namespace {

constexpr DOUBLE FrameLead = 0.0166667;  // a phoneme's fade starts one frame early
constexpr DOUBLE CatchUpWindow = 0.05;

// One entry of a track: two little-endian int32, the phoneme's end in
// milliseconds from the sound's start and its code.
struct FLipSyncEntry {
  INT EndMs;
  INT Code;
};

FLipSyncEntry ReadEntry(const BYTE* Data, INT Index) {
  const BYTE* P = Data + (SIZE_T)Index * 8;
  return FLipSyncEntry{(INT)HostReadLE32(P), (INT)HostReadLE32(P + 4)};
}

// A code outside the table shows the rest viseme.
INT VisemeOf(INT Code) { return Code >= 0 && Code < 50 ? phoneme_to_viseme[Code] : 0; }

FName TopLipBone() { return FName("top_lip"); }
FName JawBone() { return FName("jaw"); }

}  // namespace

void AAnimPawn::StartViseme() {
  UnsetSkeletalBranchExclusion(TopLipBone());
  UnsetSkeletalBranchExclusion(JawBone());
  AnimBlendParams(VISEME_BaseTopLip, 1.f, 0.f, 0.f, TopLipBone(), 0);
  AnimBlendParams(VISEME_BaseJaw, 1.f, 0.f, 0.f, JawBone(), 0);
  AnimBlendParams(VISEME_TopLip, 0.f, 0.f, 0.f, TopLipBone(), 0);
  AnimBlendParams(VISEME_Jaw, 0.f, 0.f, 0.f, JawBone(), 0);
}

void AAnimPawn::StopViseme() {
  for (INT Stage = VISEME_BaseTopLip; Stage <= VISEME_Jaw; Stage++)
    AnimBlendToAlpha(Stage, 0.f, 0.1f);
  USkeletalMeshInstance* Instance = GetSkeletalInstance();
  if (!Instance)
    return;
  for (INT Channel = VISEME_BaseTopLip; Channel <= VISEME_Jaw; Channel++)
    Instance->FreezeAnimAt(0.f, Channel);
  if (Instance->Channels.Num() > VISEME_Jaw)
    for (INT Channel = VISEME_BaseTopLip; Channel <= VISEME_Jaw; Channel++)
      Instance->SetAnimSequence(Channel, NAME_None, 0);
}

void AAnimPawn::AnimateViseme(INT On) {
  if (((AnimPawnFlags & bVisemesActive) != 0) == (On != 0))
    return;
  if (On) {
    AnimPawnFlags |= bVisemesActive;
    StartViseme();
  } else {
    AnimPawnFlags &= ~bVisemesActive;
    StopViseme();
  }
}

void AAnimPawn::PlayVisemeBaseAnim(FName Anim, FLOAT Rate, FLOAT TweenTime, FLOAT Weight) {
  AnimBlendParams(VISEME_BaseTopLip, Clamp(Weight * TopLipMaxWeight, 0.f, TopLipMaxWeight), 0.f, 0.f, TopLipBone(), 0);
  AnimBlendParams(VISEME_BaseJaw, Clamp(Weight * JawMaxWeight, 0.f, JawMaxWeight), 0.f, 0.f, JawBone(), 0);
  PlayAnim(VISEME_BaseTopLip, Anim, Rate, TweenTime, 1, 0, 0);
  PlayAnim(VISEME_BaseJaw, Anim, Rate, TweenTime, 1, 0, 0);
}

void AAnimPawn::PlayVisemeAnim(FName Anim, FLOAT Rate, FLOAT TweenTime, FLOAT Weight) {
  // The weight itself, held below each bone's maximum.
  AnimBlendParams(VISEME_TopLip, Clamp(Weight, 0.f, TopLipMaxWeight), 0.f, 0.f, TopLipBone(), 0);
  AnimBlendParams(VISEME_Jaw, Clamp(Weight, 0.f, JawMaxWeight), 0.f, 0.f, JawBone(), 0);
  PlayAnim(VISEME_TopLip, Anim, Rate, TweenTime, 0, 0, 0);
  PlayAnim(VISEME_Jaw, Anim, Rate, TweenTime, 0, 0, 0);
}

void AAnimPawn::InitLipSync(INT SizeInBytes, const void* Data, DOUBLE Offset) {
  LipSyncData = (const BYTE*)Data;
  // A track shorter than one entry (or without data) plays nothing.
  PhonemeCount = Data && SizeInBytes >= 8 ? SizeInBytes / 8 : 0;
  LipSyncOffset = Offset;
  PhonemeIndex = 0;
  PhonemeDuration = 0.0;
}

void AAnimPawn::StartLipSync() {
  if (PhonemeCount <= 0 || PhonemeIndex < 0 || PhonemeIndex >= PhonemeCount)
    return;
  AnimateViseme(1);
  const FLipSyncEntry Entry = ReadEntry(LipSyncData, PhonemeIndex);
  const DOUBLE Duration = Entry.EndMs / 1000.0;
  LipSyncBaseTime = appSeconds() - LipSyncOffset;
  PhonemeDuration = Duration;
  NextVisemeTime = LipSyncBaseTime + 0.5 * Duration;
  PhonemeStartTime = LipSyncBaseTime - FrameLead;
  PhonemeEndTime = LipSyncBaseTime + Duration;
  CurrentViseme = VisemeOf(Entry.Code);
  PlayVisemeBaseAnim(VisemeAnims[0], 1.f, 0.f, 1.f);
}

void AAnimPawn::UpdateLipSyncAnimation() {
  if (PhonemeCount <= 0 || !LipSyncData)
    return;
  const DOUBLE Now = appSeconds();
  // Moves to the next entry; the last one lasts twice as long when a regular
  // step reaches it.
  auto Advance = [this, Now](UBOOL bDoubleLast) {
    const INT PrevEnd = ReadEntry(LipSyncData, PhonemeIndex).EndMs;
    PhonemeIndex++;
    const FLipSyncEntry Entry = ReadEntry(LipSyncData, PhonemeIndex);
    DOUBLE Duration = (Entry.EndMs - PrevEnd) / 1000.0;
    if (bDoubleLast && PhonemeIndex == PhonemeCount - 1)
      Duration *= 2.0;
    PhonemeStartTime = (Now - LipSyncOffset) - FrameLead;
    CurrentViseme = VisemeOf(Entry.Code);
    PhonemeDuration = Duration;
    // The middle of the new phoneme, on a grid of 1/30 s from the start.
    const DOUBLE Middle = PhonemeEndTime + 0.5 * Duration - (LipSyncBaseTime + LipSyncOffset);
    NextVisemeTime = LipSyncBaseTime + (DOUBLE)(SQWORD)(30.0 * Middle) / 30.0;
    PhonemeEndTime += Duration;
  };
  if (NextVisemeTime <= Now) {
    // The viseme faded in so far becomes the base at half weight.
    PlayVisemeBaseAnim(VisemeAnims[CurrentViseme], 1.f, 0.f, 0.5f);
    if (PhonemeIndex + 1 < PhonemeCount) {
      Advance(1);
      while (NextVisemeTime <= Now + CatchUpWindow && PhonemeIndex < PhonemeCount - 1)
        Advance(0);
    }
  }
  if (PhonemeDuration > 0.0) {
    const FLOAT Weight = Clamp((FLOAT)((Now - (PhonemeStartTime + LipSyncOffset)) / PhonemeDuration), 0.f, 1.f);
    PlayVisemeAnim(VisemeAnims[CurrentViseme], 1.f, 0.f, Weight);
  }
}

void AAnimPawn::PauseLipSyncAnimation() { LipSyncPauseTime = appSeconds(); }

void AAnimPawn::ResumeLipSyncAnimation() {
  const DOUBLE Paused = appSeconds() - LipSyncPauseTime;
  LipSyncBaseTime += Paused;
  NextVisemeTime += Paused;
  PhonemeStartTime += Paused;
  PhonemeEndTime += Paused;
}

void AAnimPawn::ResetLipSync() {
  const INT Rest = phoneme_to_viseme[7];
  PlayVisemeBaseAnim(VisemeAnims[Rest], 1.f, 0.f, 1.f);
  PlayVisemeAnim(VisemeAnims[Rest], 1.f, 0.f, 0.f);
  AnimateViseme(0);
  // The track belongs to the dropped sound: it is never read again.
  LipSyncData = nullptr;
  PhonemeCount = 0;
}
