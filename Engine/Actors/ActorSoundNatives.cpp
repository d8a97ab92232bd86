// The sound natives of actors and player controllers: playing sounds and cues
// through the hearing offers (plain, owned, local and remote dispatch), music,
// stops, categories, queries and loading cues; and the voice-chat natives.
#include "Core/CoreInit.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Actors/VoiceChatScriptStructs.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"

namespace {

// The script function flag that keeps a plain play from the non-local
// controllers.
constexpr DWORD LocalPlayersOnlyFlag = 0x100;

// An actor without a level has no engine, so callers must be ready for null here.
UEngine* EngineOf(const AActor* Actor) { return Actor->XLevel ? Actor->XLevel->Engine : nullptr; }

// The device is looked up at each call instead of being kept. Null can mean no level, no engine or
// no audio device, and the natives below treat the three alike, by doing nothing or returning a
// neutral value.
UAudioSubsystem* AudioOf(const AActor* Actor) {
  UEngine* Engine = EngineOf(Actor);
  return Engine ? Engine->AudioDevice : nullptr;
}

// The play routines' parameters after the common preparation.
struct FSoundPlay {
  USound* Sound;
  // Packs actor, slot and override flag into one number, so two plays share an Id only when all
  // three agree.
  INT Id;
  // Holds volume in X, radius in Y and pitch in Z. The receiver takes the vector apart by
  // position, so the order matters.
  FVector Parameters;
  // The same scaled radius as Parameters.Y, passed again as an argument of its own.
  FLOAT Radius;
  INT bAttenuate;
  INT bLipSync;
  FName Tag;
};

}  // namespace

// The common end of the play routines. It makes sure the sound is registered, settles volume,
// pitch and flags for the kind of dispatch, then makes two separate rounds of offers: one over the
// level's controllers for non-local hearers, one through the client for local players. It returns
// the play's handle, or -1 when there is no sound, no level or no registration. A handle does not
// mean that somebody heard the sound, since the hearers' answers are not looked at.
INT AActor::PlaySoundDispatch(ESoundDispatch Dispatch, USound* Sound, BYTE Slot, FLOAT Volume, INT bNoOverride,
                              FLOAT Pitch, INT bAttenuate, INT bLipSync, FName Tag, UBOOL bNoRemote) {
  // The level is needed later for the handle counter, so it is checked before anything is changed.
  if (!Sound || !XLevel)
    return -1;
  // Handle -1 marks a sound that is not registered yet, so registration happens on first use.
  if (Sound->Handle == -1) {
    if (UAudioSubsystem* Audio = AudioOf(this))
      Audio->RegisterSound(Sound, Sound->Flags);
    // The second test is needed because there may be no device, or registration may have left the
    // handle at -1. Leaving here means that nobody gets an offer and the level's handle counter
    // stays where it is.
    if (Sound->Handle == -1)
      return -1;
  }
  // A local play ignores the caller's volume, pitch, lip sync and tag. Because the pawn's scale
  // sits in the else branch, it does not touch local plays either.
  if (Dispatch == SD_Local) {
    Volume = Pitch = 1.f;
    bLipSync = 0;
    Tag = NAME_None;
  } else if (ResponsiblePawn && (ResponsiblePawn == this || ResponsiblePawn == Owner)) {
    // Applies to the responsible pawn itself and to actors it owns directly. A volume of 0.8 with
    // a scale of 0.5 is offered as 0.4.
    Volume *= ResponsiblePawn->SoundVolumeScale;
  }
  // Must come before the Id is built, so that local and remote plays have the lowest Id bit clear.
  if (Dispatch == SD_Local || Dispatch == SD_Remote)
    bNoOverride = 0;
  // The sound's own radius is used, scaled down by 100: a Radius of 5000 is offered as 50.
  const FLOAT Radius = Sound->Radius / 100.f;
  // Bit 0 is the no-override flag, bits 1 to 3 the slot, and the actor's index starts at bit 4.
  // Index 5, slot 1 and no override give 80 + 2 + 1 = 83. The mask keeps a slot above 7 out of the
  // index bits, so slot 9 counts as slot 1.
  const FSoundPlay Play{Sound,  GetIndex() * 16 + (Slot & 7) * 2 + (bNoOverride ? 1 : 0),
                        FVector(Volume, Radius, Pitch), Radius, bAttenuate, bLipSync, Tag};
  // Read once before the offers, so that all hearers and the caller get the same number. The
  // counter moves on only after the last offer.
  const INT Handle = XLevel->CurrentSoundHandle();
  // Without level info the play counts as standalone.
  const BYTE NetMode = LevelInfo ? LevelInfo->NetworkMode : (BYTE)NM_Standalone;
  // Decides on the controller round. Local plays never have it, and remote plays have it in every
  // net mode. Plain and owned plays have it except on a client.
  bool bOthers = Dispatch != SD_Local;
  if ((Dispatch == SD_Plain || Dispatch == SD_Owned) && NetMode == NM_Client)
    bOthers = false;
  // Only plain plays obey bNoRemote. The local round further down still takes place.
  if (Dispatch == SD_Plain && bNoRemote)
    bOthers = false;
  if (bOthers && LevelInfo) {
    // On a server the owning pawn's own remote player made the sound itself.
    AController* Skipped = nullptr;
    if (Dispatch == SD_Owned && NetMode != NM_Standalone) {
      // The owning pawn is this actor if it is a pawn, otherwise its direct owner if that is one.
      // Owners further up are not searched, so an item owned by a weapon owned by a pawn finds no
      // pawn here.
      APawn* OwningPawn = IsAPawn() ? GetAPawn() : (Owner && Owner->IsAPawn() ? Owner->GetAPawn() : nullptr);
      // Only a controller that is not a local player is remembered. A local one is passed over by
      // the loop anyway.
      if (OwningPawn && OwningPawn->Controller && !OwningPawn->Controller->LocalPlayerController())
        Skipped = OwningPawn->Controller;
    }
    // Watches the walk along the linked controllers. The loop ends at the end of the chain or as
    // soon as Step returns false.
    FChainGuard Guard;
    for (AController* C = LevelInfo->FirstController; C && Guard.Step(C); C = C->NextController) {
      // Local players are left to the client round below; an offer here as well would reach them
      // twice. A remote play has no client round, so it makes no offer to them at all.
      if (C == Skipped || C->LocalPlayerController())
        continue;
      if (C->IsAPlayerController() && ((APlayerController*)C)->Player)
        continue;
      C->CheckHearSound(this, Play.Id, Sound, Play.Parameters, Play.Radius, bAttenuate, bLipSync, Handle, Tag);
    }
  }
  // Everything but a remote play goes to the local side, whatever was decided about the other
  // controllers. With no engine this round is simply left out and the handle is still returned.
  if (Dispatch != SD_Remote)
    if (UEngine* Engine = EngineOf(this))
      SplitScreenFriendlyCheckHearSound(Engine->Client, XLevel, this, Play.Id, Sound, Play.Parameters, Play.Radius,
                                        bAttenuate, bLipSync, Handle, Tag);
  // Moves the counter on so that the next play gets a number of its own. The value returned is the
  // one read before this step.
  XLevel->IncrementSoundHandle();
  return Handle;
}

// The unnamed FLOAT is the caller's radius. It is accepted and dropped, because the dispatch takes
// the radius from the sound.
INT AActor::PlayOwnedSoundNative(USound* Sound, BYTE Slot, FLOAT Volume, INT bNoOverride, FLOAT, FLOAT Pitch,
                                 INT bAttenuate, INT bLipSync, FName Tag) {
  return PlaySoundDispatch(SD_Owned, Sound, Slot, Volume, bNoOverride, Pitch, bAttenuate, bLipSync, Tag, 0);
}

// The volume and pitch given here only fill the parameters, since the dispatch sets both to 1 for
// a local play.
INT AActor::PlayLocalSoundNative(USound* Sound, BYTE Slot, INT bAttenuate) {
  return PlaySoundDispatch(SD_Local, Sound, Slot, 1.f, 0, 1.f, bAttenuate, 0, NAME_None, 0);
}

// Volume starts at 1 but, unlike in a local play, the responsible pawn's scale can still change
// it.
INT AActor::PlayRemoteSoundNative(USound* Sound, BYTE Slot, INT bAttenuate, INT bLipSync, FName Tag) {
  return PlaySoundDispatch(SD_Remote, Sound, Slot, 1.f, 0, 1.f, bAttenuate, bLipSync, Tag, 0);
}

// Script declarations.

struct AActor_execPlaySound_Parms {
  USound* Sound;
  BYTE Slot;
  FLOAT Volume;
  // Script bools take a whole DWORD in these parameter blocks and are declared with the BOOL form
  // of the macros.
  DWORD bNoOverride;
  FLOAT Radius;
  FLOAT Pitch;
  DWORD bAttenuate;
  DWORD bLipSync;
  FName Tag;
  INT ReturnValue;
};
// The parameters that the plain and owned plays of sounds and cues have in common, after the
// leading Sound or Cue. Their order must stay the same as in P_GET_SOUND_PLAY_ARGS, which reads
// the arguments one after another.
#define SOUND_PLAY_PARMS                       \
  SCRIPT_PARM(Slot, CPF_OptionalParm)          \
  SCRIPT_PARM(Volume, CPF_OptionalParm)        \
  SCRIPT_BOOL_PARM(bNoOverride, CPF_OptionalParm) \
  SCRIPT_PARM(Radius, CPF_OptionalParm)        \
  SCRIPT_PARM(Pitch, CPF_OptionalParm)         \
  SCRIPT_BOOL_PARM(bAttenuate, CPF_OptionalParm) \
  SCRIPT_BOOL_PARM(bLipSync, CPF_OptionalParm) \
  SCRIPT_PARM(Tag, CPF_OptionalParm)           \
  SCRIPT_RETURN(ReturnValue)
// The number 264 appears three times, here, at the end of the block and in IMPLEMENT_FUNCTION, and
// must agree. Natives declared with -1 have no fixed number.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlaySound, 264, 0)
  SCRIPT_PARM(Sound, 0)
  SOUND_PLAY_PARMS
END_SCRIPT_NATIVE_FUNCTION(AActor, PlaySound, 264)
struct AActor_execPlayOwnedSound_Parms : AActor_execPlaySound_Parms {};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayOwnedSound, -1, 0)
  SCRIPT_PARM(Sound, 0)
  SOUND_PLAY_PARMS
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayOwnedSound, -1)
struct AActor_execPlaySoundCue_Parms {
  // Takes the place of Sound, the other fields being the same. The cue is turned into a sound only
  // inside the native.
  UCue* Cue;
  BYTE Slot;
  FLOAT Volume;
  DWORD bNoOverride;
  FLOAT Radius;
  FLOAT Pitch;
  DWORD bAttenuate;
  DWORD bLipSync;
  FName Tag;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlaySoundCue, -1, 0)
  SCRIPT_PARM(Cue, 0)
  SOUND_PLAY_PARMS
END_SCRIPT_NATIVE_FUNCTION(AActor, PlaySoundCue, -1)
struct AActor_execPlayOwnedSoundCue_Parms : AActor_execPlaySoundCue_Parms {};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayOwnedSoundCue, -1, 0)
  SCRIPT_PARM(Cue, 0)
  SOUND_PLAY_PARMS
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayOwnedSoundCue, -1)
#undef SOUND_PLAY_PARMS
struct AActor_execPlayLocalSound_Parms {
  USound* Sound;
  BYTE Slot;
  DWORD bAttenuate;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayLocalSound, -1, 0)
  SCRIPT_PARM(Sound, 0)
  SCRIPT_PARM(Slot, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAttenuate, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayLocalSound, -1)
struct AActor_execPlayLocalSoundCue_Parms {
  UCue* Cue;
  BYTE Slot;
  DWORD bAttenuate;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayLocalSoundCue, -1, 0)
  SCRIPT_PARM(Cue, 0)
  SCRIPT_PARM(Slot, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAttenuate, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayLocalSoundCue, -1)
struct AActor_execPlayRemoteSound_Parms {
  USound* Sound;
  BYTE Slot;
  DWORD bAttenuate;
  DWORD bLipSync;
  FName Tag;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayRemoteSound, -1, 0)
  SCRIPT_PARM(Sound, 0)
  SCRIPT_PARM(Slot, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAttenuate, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bLipSync, CPF_OptionalParm)
  SCRIPT_PARM(Tag, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayRemoteSound, -1)
struct AActor_execPlayRemoteSoundCue_Parms {
  UCue* Cue;
  BYTE Slot;
  DWORD bAttenuate;
  DWORD bLipSync;
  FName Tag;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayRemoteSoundCue, -1, 0)
  SCRIPT_PARM(Cue, 0)
  SCRIPT_PARM(Slot, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAttenuate, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bLipSync, CPF_OptionalParm)
  SCRIPT_PARM(Tag, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayRemoteSoundCue, -1)
struct AActor_execDemoPlaySound_Parms {
  USound* Sound;
  BYTE Slot;
  FLOAT Volume;
  DWORD bNoOverride;
  FLOAT Radius;
  FLOAT Pitch;
  DWORD bAttenuate;
  DWORD bLipSync;
  // Sits before Tag, so the tail differs from the ordinary plays and cannot use their shared
  // macro. It is an input here, not a result.
  INT Handle;
  FName Tag;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, DemoPlaySound, -1, 0)
  SCRIPT_PARM(Sound, 0)
  SCRIPT_PARM(Slot, CPF_OptionalParm)
  SCRIPT_PARM(Volume, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bNoOverride, CPF_OptionalParm)
  SCRIPT_PARM(Radius, CPF_OptionalParm)
  SCRIPT_PARM(Pitch, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAttenuate, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bLipSync, CPF_OptionalParm)
  SCRIPT_PARM(Handle, CPF_OptionalParm)
  SCRIPT_PARM(Tag, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, DemoPlaySound, -1)
struct AActor_execPlayMusic_Parms {
  FString Song;
  FLOAT FadeInTime;
  // An out parameter: the native hands the song's length back through it.
  FLOAT Duration;
  DWORD bLoop;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayMusic, -1, 0)
  SCRIPT_PARM(Song, 0)
  SCRIPT_PARM(FadeInTime, CPF_OptionalParm)
  SCRIPT_OUT_PARM(Duration, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bLoop, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayMusic, -1)
struct AActor_execStopMusic_Parms {
  INT SongHandle;
  FLOAT FadeOutTime;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, StopMusic, -1, 0)
  SCRIPT_PARM(SongHandle, 0)
  SCRIPT_PARM(FadeOutTime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, StopMusic, -1)
struct AActor_execStopAllMusic_Parms {
  FLOAT FadeOutTime;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, StopAllMusic, -1, 0)
  SCRIPT_PARM(FadeOutTime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, StopAllMusic, -1)
struct AActor_execStopAllSounds_Parms {
  FLOAT FadeOutTime;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, StopAllSounds, -1, 0)
  SCRIPT_PARM(FadeOutTime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, StopAllSounds, -1)
struct AActor_execStopSound_Parms {
  INT Handle;
  FLOAT FadeOutTime;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, StopSound, -1, 0)
  SCRIPT_PARM(Handle, 0)
  SCRIPT_PARM(FadeOutTime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, StopSound, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, StopCurrentStereoAmbientSound, -1, 0)
struct AActor_execEnableSoundCategory_Parms {
  BYTE Category;
  DWORD bEnable;
  FLOAT FadeTime;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, EnableSoundCategory, -1, 0)
  SCRIPT_PARM(Category, 0)
  SCRIPT_BOOL_PARM(bEnable, 0)
  SCRIPT_PARM(FadeTime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, EnableSoundCategory, -1)
struct AActor_execSetCinematicFadeInTime_Parms {
  FLOAT Time;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetCinematicFadeInTime, -1, 0)
  SCRIPT_PARM(Time, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetCinematicFadeInTime, -1)
struct AActor_execSetCinematicFadeOutTime_Parms : AActor_execSetCinematicFadeInTime_Parms {};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetCinematicFadeOutTime, -1, 0)
  SCRIPT_PARM(Time, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetCinematicFadeOutTime, -1)
struct AActor_execSetSoundGainDuringCinematic_Parms {
  FLOAT Gain;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetSoundGainDuringCinematic, -1, 0)
  SCRIPT_PARM(Gain, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetSoundGainDuringCinematic, -1)
struct AActor_execGetSoundDuration_Parms {
  USound* Sound;
  FLOAT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetSoundDuration, -1, 0)
  SCRIPT_PARM(Sound, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetSoundDuration, -1)
struct AActor_execIsSplitscreen_Parms {
  // A bool result is also a DWORD, so the native must write through a DWORD pointer.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, IsSplitscreen, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, IsSplitscreen, -1)
struct AActor_execGetCueVariationFromSound_Parms {
  USound* Sound;
  UCue* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetCueVariationFromSound, -1, 0)
  SCRIPT_PARM(Sound, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetCueVariationFromSound, -1)
struct AActor_execLoadSound_Parms {
  FString Name;
  UCue* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, LoadSound, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, LoadSound, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APlayerController, LeaveVoiceChat, -1, 0)
struct APlayerController_execChangeVoiceChatter_Parms {
  FLumenAddrMirror Address;
  INT Handle;
  DWORD bFlagA;
  DWORD bFlagB;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, ChangeVoiceChatter, -1, 0)
  SCRIPT_PARM(Address, 0)
  SCRIPT_PARM(Handle, 0)
  SCRIPT_BOOL_PARM(bFlagA, 0)
  SCRIPT_BOOL_PARM(bFlagB, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, ChangeVoiceChatter, -1)
struct APlayerController_execGetNextVoiceChatterHandle_Parms {
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, GetNextVoiceChatterHandle, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, GetNextVoiceChatterHandle, -1)

// The play natives.

#define P_GET_SOUND_PLAY_ARGS                \
  P_GET_BYTE_OPTX(Slot, 1);                  \
  P_GET_FLOAT_OPTX(Volume, 1.f);             \
  P_GET_UBOOL_OPTX(bNoOverride, 0);          \
  P_GET_FLOAT_OPTX(Radius, 0.f);             \
  P_GET_FLOAT_OPTX(Pitch, 1.f);              \
  P_GET_UBOOL_OPTX(bAttenuate, bAttenuateDefault); \
  P_GET_UBOOL_OPTX(bLipSync, 0);             \
  P_GET_NAME_OPTX(Tag, NAME_None);           \
  P_FINISH;                                  \
  (void)Radius;

namespace {

// The cue's pick, or none.
USound* CueSound(UCue* Cue) { return Cue ? Cue->GetNextSound() : nullptr; }

}  // namespace

// The step between the script natives and the dispatch. It adds the check for plain plays and
// finds out whether the calling script limits the sound to local players. The other dispatches go
// on without level info, in which case the dispatch leaves out its controller round.
INT AActor::PlaySoundFromScript(FFrame& Stack, USound* Sound, ESoundDispatch Dispatch, BYTE Slot, FLOAT Volume,
                                INT bNoOverride, FLOAT Pitch, INT bAttenuate, INT bLipSync, FName Tag) {
  // A plain play needs a level that is not going away.
  if (Dispatch == SD_Plain && (!LevelInfo || IsPendingKill()))
    return -1;
  // Stack.Node is the script code making the call, so the flag belongs to the caller and not to
  // the play native. The dispatch looks at the result for plain plays only.
  const UBOOL bNoRemote = Stack.Node && (((UFunction*)Stack.Node)->FunctionFlags & LocalPlayersOnlyFlag);
  return PlaySoundDispatch(Dispatch, Sound, Slot, Volume, bNoOverride, Pitch, bAttenuate, bLipSync, Tag, bNoRemote);
}

void AActor::execPlaySound(FFrame& Stack, RESULT_DECL) {
  // Arguments are read from the script stream in declared order, so the sound has to be fetched
  // before the macro reads the rest.
  P_GET_OBJECT(USound, Sound);
  // The macro refers to this name for an omitted bAttenuate, so it must be declared before the
  // macro is used. Plain plays attenuate by default, owned plays do not.
  const DWORD bAttenuateDefault = 1;
  // Also reads Radius, although nothing uses it: skipping it would make Pitch and all later
  // arguments read the wrong bytes. The macro ends with P_FINISH, so no argument can be read after
  // it.
  P_GET_SOUND_PLAY_ARGS
  *(INT*)Result = PlaySoundFromScript(Stack, Sound, SD_Plain, Slot, Volume, bNoOverride, Pitch, bAttenuate, bLipSync, Tag);
}
IMPLEMENT_FUNCTION(AActor, 264, execPlaySound)

void AActor::execPlaySoundCue(FFrame& Stack, RESULT_DECL) {
  // The cue picks its sound after all arguments are read. The pick is made even if the play is
  // then refused, and a null cue becomes a null sound, which the dispatch answers with -1.
  P_GET_OBJECT(UCue, Cue);
  const DWORD bAttenuateDefault = 1;
  P_GET_SOUND_PLAY_ARGS
  *(INT*)Result =
      PlaySoundFromScript(Stack, CueSound(Cue), SD_Plain, Slot, Volume, bNoOverride, Pitch, bAttenuate, bLipSync, Tag);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlaySoundCue)

void AActor::execPlayOwnedSound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(USound, Sound);
  // Differs from the plain play's default of 1, so a script that leaves out bAttenuate gets an
  // owned sound without attenuation.
  const DWORD bAttenuateDefault = 0;
  P_GET_SOUND_PLAY_ARGS
  *(INT*)Result = PlaySoundFromScript(Stack, Sound, SD_Owned, Slot, Volume, bNoOverride, Pitch, bAttenuate, bLipSync, Tag);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayOwnedSound)

void AActor::execPlayOwnedSoundCue(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCue, Cue);
  const DWORD bAttenuateDefault = 0;
  P_GET_SOUND_PLAY_ARGS
  *(INT*)Result =
      PlaySoundFromScript(Stack, CueSound(Cue), SD_Owned, Slot, Volume, bNoOverride, Pitch, bAttenuate, bLipSync, Tag);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayOwnedSoundCue)
#undef P_GET_SOUND_PLAY_ARGS

void AActor::execPlayLocalSound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(USound, Sound);
  P_GET_BYTE_OPTX(Slot, 1);
  // Off by default for local plays, while the remote plays below default to 1.
  P_GET_UBOOL_OPTX(bAttenuate, 0);
  P_FINISH;
  *(INT*)Result = PlaySoundFromScript(Stack, Sound, SD_Local, Slot, 1.f, 0, 1.f, bAttenuate, 0, NAME_None);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayLocalSound)

void AActor::execPlayLocalSoundCue(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCue, Cue);
  P_GET_BYTE_OPTX(Slot, 1);
  P_GET_UBOOL_OPTX(bAttenuate, 0);
  P_FINISH;
  *(INT*)Result = PlaySoundFromScript(Stack, CueSound(Cue), SD_Local, Slot, 1.f, 0, 1.f, bAttenuate, 0, NAME_None);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayLocalSoundCue)

void AActor::execPlayRemoteSound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(USound, Sound);
  P_GET_BYTE_OPTX(Slot, 1);
  P_GET_UBOOL_OPTX(bAttenuate, 1);
  P_GET_UBOOL_OPTX(bLipSync, 0);
  P_GET_NAME_OPTX(Tag, NAME_None);
  P_FINISH;
  *(INT*)Result = PlaySoundFromScript(Stack, Sound, SD_Remote, Slot, 1.f, 0, 1.f, bAttenuate, bLipSync, Tag);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayRemoteSound)

void AActor::execPlayRemoteSoundCue(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCue, Cue);
  P_GET_BYTE_OPTX(Slot, 1);
  P_GET_UBOOL_OPTX(bAttenuate, 1);
  P_GET_UBOOL_OPTX(bLipSync, 0);
  P_GET_NAME_OPTX(Tag, NAME_None);
  P_FINISH;
  *(INT*)Result = PlaySoundFromScript(Stack, CueSound(Cue), SD_Remote, Slot, 1.f, 0, 1.f, bAttenuate, bLipSync, Tag);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayRemoteSoundCue)

// A recorded play: the local players of this level hear it directly, with the
// recording's handle and the radius in world units.
void AActor::execDemoPlaySound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(USound, Sound);
  P_GET_BYTE_OPTX(Slot, 1);
  P_GET_FLOAT_OPTX(Volume, 1.f);
  P_GET_UBOOL_OPTX(bNoOverride, 0);
  // An omitted radius becomes 100000, not the sound's own. Only an explicit 0 reaches the fallback
  // to Sound->Radius.
  P_GET_FLOAT_OPTX(Radius, 100000.f);
  P_GET_FLOAT_OPTX(Pitch, 1.f);
  P_GET_UBOOL_OPTX(bAttenuate, 1);
  P_GET_UBOOL_OPTX(bLipSync, 0);
  // Comes from the recording, so this native neither reads nor advances the level's handle
  // counter.
  P_GET_INT_OPTX(Handle, 0);
  P_GET_NAME_OPTX(Tag, NAME_None);
  P_FINISH;
  UEngine* Engine = EngineOf(this);
  if (!Sound || !Engine || !Engine->Client)
    return;
  // Registers on first use like the ordinary play, but goes on with the offers even if the handle
  // is still -1.
  if (Sound->Handle == -1 && Engine->AudioDevice)
    Engine->AudioDevice->RegisterSound(Sound, Sound->Flags);
  if (ResponsiblePawn && (ResponsiblePawn == this || ResponsiblePawn == Owner))
    Volume *= ResponsiblePawn->SoundVolumeScale;
  // Not divided by 100, unlike in PlaySoundDispatch: a sound with Radius 5000 is offered with 5000
  // here.
  const FLOAT OfferRadius = Radius != 0.f ? Radius : Sound->Radius;
  // The same packing as in PlaySoundDispatch. Change both together, or a replayed sound no longer
  // matches the Id its actor and slot had in an ordinary play.
  const INT Id = GetIndex() * 16 + (Slot & 7) * 2 + (bNoOverride ? 1 : 0);
  for (INT i = 0; i < Engine->Client->Viewports.Num(); i++) {
    UViewport* Viewport = Engine->Client->Viewports(i);
    // A viewport may be empty or have no player yet. Players whose actor belongs to another level
    // get no offer.
    APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
    if (Player && Player->XLevel == XLevel)
      Player->CheckHearSound(this, Id, Sound, FVector(Volume, Radius, Pitch), OfferRadius, bAttenuate, bLipSync,
                             Handle, Tag);
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execDemoPlaySound)

// Music, stops and categories.

void AActor::execPlayMusic(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Song);
  P_GET_FLOAT_OPTX(FadeInTime, 0.f);
  P_GET_FLOAT_REF(Duration);
  P_GET_UBOOL_OPTX(bLoop, 0);
  P_FINISH;
  *(INT*)Result = 0;
  // Checked only after P_FINISH, because the arguments must be consumed even when nothing is
  // played. The script then gets handle 0 and its Duration is not written here.
  if (ParseParam(appCmdLine(), "nomusic"))
    return;
  // Every dot is replaced, so "Act1.Theme.Loop" is asked for as "Act1_Theme_Loop". Only the
  // native's own copy of the string changes.
  for (INT i = 0; i < Song.Len(); i++)
    if (Song[i] == '.')
      Song[i] = '_';
  // The duration is always asked for: the first read is synchronous.
  if (UAudioSubsystem* Audio = AudioOf(this))
    *(INT*)Result = Audio->PlayMusic(Song, FadeInTime, Duration, bLoop ? 1 : 0);
}
IMPLEMENT_FUNCTION(AActor, -1, execPlayMusic)

void AActor::execStopMusic(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(SongHandle);
  P_GET_FLOAT_OPTX(FadeOutTime, 0.f);
  P_FINISH;
  // With no device there is no music to stop, and the call ends quietly. The other stop and
  // setting natives follow the same pattern.
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->StopMusic(SongHandle, FadeOutTime);
}
IMPLEMENT_FUNCTION(AActor, -1, execStopMusic)

void AActor::execStopAllMusic(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(FadeOutTime, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->StopAllMusic(FadeOutTime);
}
IMPLEMENT_FUNCTION(AActor, -1, execStopAllMusic)

void AActor::execStopAllSounds(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(FadeOutTime, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->StopAllSounds(FadeOutTime);
}
IMPLEMENT_FUNCTION(AActor, -1, execStopAllSounds)

void AActor::execStopSound(FFrame& Stack, RESULT_DECL) {
  // Names one play and not a sound asset, since each successful dispatch moves the level's counter
  // on.
  P_GET_INT(Handle);
  P_GET_FLOAT_OPTX(FadeOutTime, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->StopSoundHandle(Handle, FadeOutTime);
}
IMPLEMENT_FUNCTION(AActor, -1, execStopSound)

void AActor::execStopCurrentStereoAmbientSound(FFrame& Stack, RESULT_DECL) {
  // Needed even without parameters: it steps over the end marker of the call, and without it the
  // script would go on at the wrong place.
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->StopCurrentStereoAmbientSound();
}
IMPLEMENT_FUNCTION(AActor, -1, execStopCurrentStereoAmbientSound)

void AActor::execEnableSoundCategory(FFrame& Stack, RESULT_DECL) {
  // Arrives as a raw byte and is cast to ESoundCategory, so the script's values must follow the
  // numbering of that enum.
  P_GET_BYTE(Category);
  P_GET_UBOOL(bEnable);
  P_GET_FLOAT_OPTX(FadeTime, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->EnableSoundCategory((ESoundCategory)Category, bEnable != 0, FadeTime);
}
IMPLEMENT_FUNCTION(AActor, -1, execEnableSoundCategory)

void AActor::execSetCinematicFadeInTime(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Time, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->SetCinematicFadeInTime(Time);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetCinematicFadeInTime)

void AActor::execSetCinematicFadeOutTime(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Time, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->SetCinematicFadeOutTime(Time);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetCinematicFadeOutTime)

void AActor::execSetSoundGainDuringCinematic(FFrame& Stack, RESULT_DECL) {
  // An omitted gain is 0 and not 1, so a script that wants the sound unchanged has to say so.
  P_GET_FLOAT_OPTX(Gain, 0.f);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->SetSoundGainDuringCinematic(Gain);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetSoundGainDuringCinematic)

// Queries and loading.

void AActor::execGetSoundDuration(FFrame& Stack, RESULT_DECL) {
  // A null sound has length 0, which a script cannot tell from a sound whose Duration is 0.
  P_GET_OBJECT(USound, Sound);
  P_FINISH;
  *(FLOAT*)Result = Sound ? Sound->Duration : 0.f;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetSoundDuration)

void AActor::execIsSplitscreen(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // True only with more than one viewport. No engine or no client counts as not split.
  UEngine* Engine = EngineOf(this);
  *(DWORD*)Result = Engine && Engine->Client && Engine->Client->Viewports.Num() > 1 ? 1 : 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execIsSplitscreen)

void AActor::execGetCueVariationFromSound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(USound, Sound);
  P_FINISH;
  *(UCue**)Result = nullptr;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetCueVariationFromSound)

void AActor::execLoadSound(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  *(UCue**)Result = nullptr;
  // The result was set to null beforehand, so this early return hands the script a valid empty
  // answer.
  if (Name.Len() == 0)
    return;
  // "Weapons.Rifle" is the cue Weapons_Rifle of the sound package; a name
  // without a dot names nothing.
  const INT Dot = Name.InStr(".");
  FString Path = "EVERYTHING.";
  // Only the first dot is replaced, unlike in PlayMusic: "A.B.C" becomes "EVERYTHING.A_B.C".
  if (Dot != INDEX_NONE)
    Path += Name.Left(Dot) + "_" + Name.Mid(Dot + 1);
  UCue* Cue = (UCue*)StaticLoadObject(UCue::StaticClass(), nullptr, *Path, nullptr, 2, nullptr);
  UAudioSubsystem* Audio = AudioOf(this);
  // Registers ahead of time, so that a later play of one of these sounds finds its handle set.
  // Without a device the cue is still returned, and its sounds are left for the first play to
  // register.
  if (Cue && Audio) {
    Audio->RegisterSoundCue(Cue, 0);
    // Entries without a sound are passed over, as are sounds that already have a handle, because
    // another cue or an earlier play may have registered them.
    for (INT i = 0; i < Cue->Sounds.Num(); i++)
      if (USound* S = Cue->Sounds(i).Sound)
        if (S->Handle == -1)
          Audio->RegisterSound(S, S->Flags);
  }
  *(UCue**)Result = Cue;
}
IMPLEMENT_FUNCTION(AActor, -1, execLoadSound)

// Voice chat: the device's operations (they do nothing on this console).

void APlayerController::execLeaveVoiceChat(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->LeaveVoiceChat();
}
IMPLEMENT_FUNCTION(APlayerController, -1, execLeaveVoiceChat)

void APlayerController::execChangeVoiceChatter(FFrame& Stack, RESULT_DECL) {
  // Read into a local of this native, so the pointer given to the device is good only during the
  // call.
  P_GET_STRUCT(FLumenAddrMirror, Address);
  // Signed in script but passed on as a DWORD, so -1 reaches the device as 4294967295.
  P_GET_INT(Handle);
  P_GET_UBOOL(bFlagA);
  P_GET_UBOOL(bFlagB);
  P_FINISH;
  if (UAudioSubsystem* Audio = AudioOf(this))
    Audio->ChangeVoiceChatter(&Address, (DWORD)Handle, bFlagA != 0, bFlagB != 0);
}
IMPLEMENT_FUNCTION(APlayerController, -1, execChangeVoiceChatter)

void APlayerController::execGetNextVoiceChatterHandle(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Without a device the script gets 0 as the handle.
  UAudioSubsystem* Audio = AudioOf(this);
  *(INT*)Result = Audio ? Audio->GetNextVoiceChatterHandle() : 0;
}
IMPLEMENT_FUNCTION(APlayerController, -1, execGetNextVoiceChatterHandle)
