// The actor's owned sounds and its natives for colours, debug drawing,
// profiling, feedback and small queries (language, class lookup, bounding
// sphere), with their tables.
#include "Engine/Actors/ActorPresentation.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/Projector.h"

// Colours.

namespace {

// The clamp comes before the cast because a bare cast to BYTE would wrap: 300 would become 44 and
// -5 would become 251, instead of 255 and 0.
BYTE ClampColorComponent(INT Value) { return (BYTE)Clamp(Value, 0, 255); }

}  // namespace

// With Scale 1.5 a component of 200 gives 300 and ends at 255. With 0.5 a component of 101 gives
// 50.5 and ends at 50. A negative Scale takes the three components to 0.
FColor MultiplyColorFloat(FColor A, FLOAT Scale) {
  FColor C = A;
  C.B = ClampColorComponent(appFastTruncate((FLOAT)A.B * Scale));
  C.G = ClampColorComponent(appFastTruncate((FLOAT)A.G * Scale));
  C.R = ClampColorComponent(appFastTruncate((FLOAT)A.R * Scale));
  return C;
}

// The bytes are added as ints, so 200 + 100 reaches Min as 300 and becomes 255. No lower limit is
// needed, since the sum of two bytes cannot be negative.
FColor AddColorColor(FColor A, FColor B) {
  FColor C = A;
  C.B = (BYTE)Min(A.B + B.B, 255);
  C.G = (BYTE)Min(A.G + B.G, 255);
  C.R = (BYTE)Min(A.R + B.R, 255);
  return C;
}

// The difference is taken as a signed INT, so 50 - 80 is -30 and clamps to 0. Operand order
// matters here, unlike in AddColorColor.
FColor SubtractColorColor(FColor A, FColor B) {
  FColor C = A;
  C.B = ClampColorComponent((INT)A.B - (INT)B.B);
  C.G = ClampColorComponent((INT)A.G - (INT)B.G);
  C.R = ClampColorComponent((INT)A.R - (INT)B.R);
  return C;
}

// Profiling.

FScriptProfiler GScriptProfiler;

// Forgetting the rates as well as the intervals makes the next Begin read GSecondsPerCycle afresh.
void FScriptProfiler::Reset() {
  Level = 0;
  for (INT i = 0; i < MaxLevels; i++) {
    Labels[i].Empty();
    StartCycles[i] = 0;
  }
  bRatesKnown = 0;
  CyclesPerMillisecond = CyclesPerMicrosecond = 0.0;
}

void FScriptProfiler::Begin(const FString& Label) {
  // The rates are worked out at the first Begin and kept until Reset. A clock rate that is not
  // positive falls back to one cycle per second, which avoids a division by zero.
  if (!bRatesKnown) {
    // The OS clock's rate; appCycles times GSecondsPerCycle are seconds.
    const DOUBLE CyclesPerSecond = GSecondsPerCycle > 0.0 ? 1.0 / GSecondsPerCycle : 1.0;
    // At 0.0000001 seconds per cycle there are 10,000,000 cycles a second, so 10,000 a millisecond
    // and 10 a microsecond.
    CyclesPerMillisecond = CyclesPerSecond / 1000.0;
    CyclesPerMicrosecond = CyclesPerSecond / 1000000.0;
    bRatesKnown = 1;
  }
  // Level is the slot the next interval will use. The clock is read after the label is copied, so
  // the copy is not counted in the interval.
  Labels[Level] = Label;
  StartCycles[Level] = appCycles();
  // Holding Level at 15 keeps it a valid index into both arrays however many times Begin is
  // called.
  if (++Level >= MaxLevels)
    Level = MaxLevels - 1;
}

DOUBLE FScriptProfiler::End(UBOOL bMicroseconds, FString* Message) {
  // Level points past the open interval, so it steps back before the slot is read. At level 0 it
  // stays there, and an End with no Begin reads slot 0 again.
  if (Level > 0)
    Level--;
  // The difference is cut to 32 bits, so a counter that wraps once still measures correctly: a
  // start of 0xFFFFFFF0 and an end of 0x10 give 32 cycles. An interval of 2^32 cycles or more
  // loses the whole turns.
  const DOUBLE Cycles = (DOUBLE)(DWORD)(appCycles() - StartCycles[Level]);
  const DOUBLE Quotient = bMicroseconds ? CyclesPerMicrosecond : CyclesPerMillisecond;
  // The level has already stepped back, so an outermost interval has no indent and one at level 2
  // gets six spaces.
  if (Message)
    *Message = FString(appSpc(Level * 3)) + Labels[Level];
  // With 10,000 cycles a millisecond, 25,000 cycles give 2.5. The rates are zero until the first
  // Begin, and the test then answers 0 instead of dividing by zero.
  return Quotient > 0.0 ? Cycles / Quotient : 0.0;
}

// Owned sounds and projectors.

// Asked of each base in turn (a base may answer by its own rule). A base
// chain that loops (a damaged map or save) would ask without end: past as
// many steps as any sane chain has, the actor answers itself.
AActor* AActor::GetProjectorBase() {
  static constexpr INT MaxProjectorBaseDepth = 1024;
  static INT Depth = 0;
  // The walk ends at the first actor that collides with actors, does not accept projectors or has
  // no base. The result is therefore never null.
  if ((ActorFlags2 & bCollidesWithActors) || !(ActorFlags & bAcceptsProjectors) || !Base ||
      Depth >= MaxProjectorBaseDepth)
    return this;
  // Depth is static because the call has no parameter to carry the count. The increment and
  // decrement must stay paired around the call, or later queries would start part way to the
  // limit.
  Depth++;
  AActor* Found = Base->GetProjectorBase();
  Depth--;
  return Found;
}

INT AActor::PlayOwnedSound(USound* Sound, BYTE Slot, FLOAT Volume, INT bNoOverride, FLOAT Radius, FLOAT Pitch,
                           INT A, INT B, FName SoundName) {
  // Without a sound nothing is offered and the handle counter does not move.
  if (!Sound)
    return 0;
  // The pawn's volume scale applies when this actor is the responsible pawn itself or is owned by
  // it.
  if (ResponsiblePawn && (ResponsiblePawn == this || ResponsiblePawn == Owner))
    Volume *= ResponsiblePawn->SoundVolumeScale;
  // The id packs three values: actor index 5, slot 3 and no-override give 80 + 6 + 1 = 87. Slots
  // must stay within 0..7, because slot 8 would add 16 and reach into the ids of the next actor
  // index.
  const INT Id = GetIndex() * 16 + Slot * 2 + (bNoOverride ? 1 : 0);
  // The vector is only a carrier for three numbers: volume in X, radius in Y and pitch in Z.
  const FVector Parameters(Volume, Radius, Pitch);
  // Every listener of this sound gets the level's next handle, and the
  // counter moves on after the offers.
  const INT Handle = XLevel ? XLevel->CurrentSoundHandle() : 0;
  if (LevelInfo && LevelInfo->NetworkMode == NM_Client) {
    // A network client hears through the controllers of its viewports that
    // are in this level.
    if (UClient* Client = GEngine ? GEngine->Client : nullptr)
      for (INT i = 0; i < Client->Viewports.Num(); i++) {
        // A viewport entry may be null or have no player, so both are tested before the level is
        // compared.
        APlayerController* PC = Client->Viewports(i) ? Client->Viewports(i)->PlayerActor : nullptr;
        if (PC && PC->XLevel == XLevel)
          PC->CheckHearSound(this, Id, Sound, Parameters, Sound->GetRadius() / 100.f, A, B, Handle, NAME_None);
      }
  } else if (LevelInfo) {
    APawn* Excluded = nullptr;
    // In a network game the pawn that makes or owns the sound is left out unless it is controlled
    // on this machine. In standalone play nobody is left out.
    if (LevelInfo->NetworkMode != NM_Standalone) {
      // A pawn counts as its own owning pawn. Any other actor looks one step up, to an owner that
      // is a pawn.
      APawn* OwningPawn = IsAPawn() ? GetAPawn() : (Owner && Owner->IsAPawn() ? Owner->GetAPawn() : nullptr);
      if (OwningPawn && !OwningPawn->IsLocallyControlled())
        Excluded = OwningPawn;
    }
    FChainGuard Guard;
    // The guard ends the walk if the controller list loops back on itself. Only players are
    // offered the sound, and one without a pawn must pass by its own test: its null pawn would
    // otherwise equal a null Excluded and silence it.
    for (AController* C = LevelInfo->FirstController; C && Guard.Step(C); C = C->NextController)
      if ((C->ControllerFlags & AController::bIsPlayer) && (!C->Pawn || C->Pawn != Excluded))
        C->CheckHearSound(this, Id, Sound, Parameters, Sound->GetRadius() / 100.f, A, B, Handle, NAME_None);
  }
  // The counter moves once per call, even when there was no listener to offer the sound to.
  if (XLevel)
    XLevel->IncrementSoundHandle();
  // The caller gets the handle the listeners were given, not the one the counter now holds.
  return Handle;
}

void AActor::SetAmbientSound(USound* NewAmbientSound) {
  // The actor is registered only when it goes from no sound to some sound, so swapping one sound
  // for another does not add it again. The test needs the old value and must come before the
  // assignment.
  if (!AmbientSound && NewAmbientSound && GAudioDevice)
    GAudioDevice->AddAmbientActor(this);
  AmbientSound = NewAmbientSound;
}

// A projection attached twice holds one entry and one reference, so the
// actor's destruction, which drops one per entry, releases it.
void AActor::AttachProjector(AProjector* Projector) {
  // Entries that are null or whose Render answers false are dropped first, even when Projector is
  // null. Removing an entry moves the next one into slot i, so i advances only when an entry is
  // kept.
  for (INT i = 0; i < DynamicProjectors.Num();) {
    FProjectorRenderInfo* Info = DynamicProjectors(i);
    if (!Info || !Info->Render((DOUBLE)LevelTime()))
      DynamicProjectors.Remove(i);
    else
      i++;
  }
  FProjectorRenderInfo* Info = Projector ? Projector->RenderInfo : nullptr;
  if (Info && DynamicProjectors.FindItemIndex(Info) == INDEX_NONE)
    DynamicProjectors.AddItem(Info->AddReference());
}

// Natives.

struct AActor_execSetAmbientSound_Parms {
  USound* NewAmbientSound;
};
// Natives with -1 are bound by name and have no number. The -1 must agree with the one in
// IMPLEMENT_FUNCTION.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetAmbientSound, -1, 0)
  SCRIPT_PARM(NewAmbientSound, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetAmbientSound, -1)
struct AActor_execPlayFeedbackEffect_Parms {
  FString EffectName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayFeedbackEffect, 566, 0)
  SCRIPT_PARM(EffectName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayFeedbackEffect, 566)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, ClearScriptedAudioEffect, -1, 0)

struct AActor_execLuminosityFromColor_Parms {
  FColor Color;
  FLOAT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, LuminosityFromColor, -1, 0)
  SCRIPT_PARM(Color, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, LuminosityFromColor, -1)

// The tables of the by-name and numbered natives (the colour operators are
// operators of script, declared with the operators).
struct AActor_execDrawDebugLine_Parms {
  FVector LineStart;
  FVector LineEnd;
  BYTE R;
  BYTE G;
  BYTE B;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, DrawDebugLine, -1, 0)
  SCRIPT_PARM(LineStart, 0)
  SCRIPT_PARM(LineEnd, 0)
  SCRIPT_PARM(R, 0)
  SCRIPT_PARM(G, 0)
  SCRIPT_PARM(B, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, DrawDebugLine, -1)
struct AActor_execGetRenderBoundingSphere_Parms {
  // The sphere travels to script as a plane, with the centre in X, Y and Z and the radius in W.
  FPlane ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetRenderBoundingSphere, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetRenderBoundingSphere, -1)
struct AActor_execStopFeedbackEffect_Parms {
  FString EffectName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, StopFeedbackEffect, 567, 0)
  SCRIPT_PARM(EffectName, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, StopFeedbackEffect, 567)
struct AActor_execForceFeedbackSupported_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, ForceFeedbackSupported, 568, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, ForceFeedbackSupported, 568)
// Clock, UnClock and Perf_Stop take one float by reference.
struct AActor_execClock_Parms {
  FLOAT Time;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Clock, -1, 0)
  SCRIPT_OUT_PARM(Time, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, Clock, -1)
typedef AActor_execClock_Parms AActor_execUnClock_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, UnClock, -1, 0)
  SCRIPT_OUT_PARM(Time, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, UnClock, -1)
typedef AActor_execClock_Parms AActor_execPerf_Stop_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Perf_Stop, -1, 0)
  SCRIPT_OUT_PARM(Time, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, Perf_Stop, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, DebugClock, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, DebugUnclock, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, Perf_End, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, Perf_End_us, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, Perf_Start, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, IncRenderRevision, -1, 0)
struct AActor_execPerf_Begin_Parms {
  FString Label;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Perf_Begin, -1, 0)
  SCRIPT_PARM(Label, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, Perf_Begin, -1)
struct AActor_execSetScriptedAudioEffect_Parms {
  FString Effect;
  FLOAT A;
  FLOAT B;
  FLOAT C;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetScriptedAudioEffect, -1, 0)
  SCRIPT_PARM(Effect, 0)
  SCRIPT_PARM(A, 0)
  SCRIPT_PARM(B, 0)
  SCRIPT_PARM(C, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetScriptedAudioEffect, -1)
struct AActor_execSetSkeletalBranchExclusion_Parms {
  FName BoneName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetSkeletalBranchExclusion, -1, 0)
  SCRIPT_PARM(BoneName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetSkeletalBranchExclusion, -1)
typedef AActor_execSetSkeletalBranchExclusion_Parms AActor_execUnsetSkeletalBranchExclusion_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, UnsetSkeletalBranchExclusion, -1, 0)
  SCRIPT_PARM(BoneName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, UnsetSkeletalBranchExclusion, -1)
struct AActor_execGetLanguage_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetLanguage, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetLanguage, -1)
struct AActor_execFindClassFromString_Parms {
  FString ClassName;
  UClass* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, FindClassFromString, -1, 0)
  SCRIPT_PARM(ClassName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, FindClassFromString, -1)
struct AVolume_execEncompasses_Parms {
  AActor* Other;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AVolume, Encompasses, -1, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AVolume, Encompasses, -1)

void AActor::execLuminosityFromColor(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FColor, Color);
  P_FINISH;
  *(FLOAT*)Result = Color.FBrightness();
}
IMPLEMENT_FUNCTION(AActor, -1, execLuminosityFromColor)

void AActor::execMultiply_ColorFloat(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FColor, A);
  P_GET_FLOAT(B);
  P_FINISH;
  *(FColor*)Result = MultiplyColorFloat(A, B);
}
IMPLEMENT_FUNCTION(AActor, 552, execMultiply_ColorFloat)

void AActor::execMultiply_FloatColor(FFrame& Stack, RESULT_DECL) {
  // The arguments are read in the order script wrote them, number first, and swapped only in the
  // call. Both forms of the product thus share one rounding and clamping rule.
  P_GET_FLOAT(A);
  P_GET_STRUCT(FColor, B);
  P_FINISH;
  *(FColor*)Result = MultiplyColorFloat(B, A);
}
IMPLEMENT_FUNCTION(AActor, 550, execMultiply_FloatColor)

void AActor::execAdd_ColorColor(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FColor, A);
  P_GET_STRUCT(FColor, B);
  P_FINISH;
  *(FColor*)Result = AddColorColor(A, B);
}
IMPLEMENT_FUNCTION(AActor, 551, execAdd_ColorColor)

void AActor::execSubtract_ColorColor(FFrame& Stack, RESULT_DECL) {
  // A is the left operand and B is taken away from it, so swapping these reads would reverse the
  // operator.
  P_GET_STRUCT(FColor, A);
  P_GET_STRUCT(FColor, B);
  P_FINISH;
  *(FColor*)Result = SubtractColorColor(A, B);
}
IMPLEMENT_FUNCTION(AActor, 549, execSubtract_ColorColor)

void AActor::execDrawDebugLine(FFrame& Stack, RESULT_DECL) {
  // Nothing is drawn. The arguments are still read, because the script frame has to move past them
  // before the next instruction can run.
  P_GET_STRUCT(FVector, LineStart);
  P_GET_STRUCT(FVector, LineEnd);
  P_GET_BYTE(R);
  P_GET_BYTE(G);
  P_GET_BYTE(B);
  P_FINISH;
}
IMPLEMENT_FUNCTION(AActor, -1, execDrawDebugLine)

void AActor::execGetRenderBoundingSphere(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // The actor's own transform is the starting value. A mesh actor with an instance replaces it
  // with the instance's mesh-to-world matrix, so the sphere follows the mesh as placed.
  FMatrix Transform = LocalToWorld();
  if (DrawType == 2 && Mesh)
    if (UMeshInstance* Instance = Mesh->MeshGetInstance(this))
      Instance->MeshToWorld(Transform);
  // The primitive's sphere is in local space and is moved to the world by Transform. An actor
  // without a primitive gets a zero radius at the world origin, not at its own location.
  UPrimitive* Primitive = GetPrimitive();
  const FSphere Sphere = Primitive ? Primitive->GetRenderBoundingSphere(this).TransformBy(Transform)
                                   : FSphere(FVector(0.f, 0.f, 0.f), 0.f);
  *(FPlane*)Result = Sphere;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetRenderBoundingSphere)

void AActor::execStopFeedbackEffect(FFrame& Stack, RESULT_DECL) {
  // The name is read only to move the frame on, and no effect is stopped here.
  P_GET_STR_OPTX(EffectName, "@#$%!");
  P_FINISH;
}
IMPLEMENT_FUNCTION(AActor, 567, execStopFeedbackEffect)

void AActor::execForceFeedbackSupported(FFrame& Stack, RESULT_DECL) {
  // The answer is the same for every client, including when there is none.
  P_FINISH;
  *(DWORD*)Result = SCRIPT_TRUE;
}
IMPLEMENT_FUNCTION(AActor, 568, execForceFeedbackSupported)

// The interval is left as it is.
void AActor::execClock(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_REF(Time);
  P_FINISH;
  (void)Time;
}
IMPLEMENT_FUNCTION(AActor, -1, execClock)

void AActor::execUnClock(FFrame& Stack, RESULT_DECL) {
  // Time comes in as a count of cycles and goes out as milliseconds: at 0.0000001 seconds per
  // cycle, 25,000 becomes 2.5. The product is taken in DOUBLE and narrowed once at the end.
  P_GET_FLOAT_REF(Time);
  P_FINISH;
  *Time = (FLOAT)((DOUBLE)*Time * GSecondsPerCycle * 1000.0);
}
IMPLEMENT_FUNCTION(AActor, -1, execUnClock)

void AActor::execDebugClock(FFrame& Stack, RESULT_DECL) { P_FINISH; }
IMPLEMENT_FUNCTION(AActor, -1, execDebugClock)

void AActor::execDebugUnclock(FFrame& Stack, RESULT_DECL) { P_FINISH; }
IMPLEMENT_FUNCTION(AActor, -1, execDebugUnclock)

void AActor::execPerf_Begin(FFrame& Stack, RESULT_DECL) {
  // Every actor shares the one GScriptProfiler, so intervals nest across actors. Each Perf_Begin
  // or Perf_Start needs its own end or stop, in reverse order, or later ends read the wrong slot.
  P_GET_STR(Label);
  P_FINISH;
  GScriptProfiler.Begin(Label);
}
IMPLEMENT_FUNCTION(AActor, -1, execPerf_Begin)

void AActor::execPerf_Start(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // This opens a level just as Perf_Begin does, with an empty label.
  GScriptProfiler.Begin(FString());
}
IMPLEMENT_FUNCTION(AActor, -1, execPerf_Start)

void AActor::execPerf_End(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // The time and the message both stay in this function. The call still matters, because End steps
  // the shared level back.
  FString Message;
  GScriptProfiler.End(0, &Message);
}
IMPLEMENT_FUNCTION(AActor, -1, execPerf_End)

void AActor::execPerf_End_us(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  FString Message;
  GScriptProfiler.End(1, &Message);
}
IMPLEMENT_FUNCTION(AActor, -1, execPerf_End_us)

void AActor::execPerf_Stop(FFrame& Stack, RESULT_DECL) {
  // Of the natives that close an interval, this is the one that hands the time back to script, in
  // milliseconds. It asks for no message, so no string is built.
  P_GET_FLOAT_REF(Interval);
  P_FINISH;
  *Interval = (FLOAT)GScriptProfiler.End(0, nullptr);
}
IMPLEMENT_FUNCTION(AActor, -1, execPerf_Stop)

void AActor::execSetScriptedAudioEffect(FFrame& Stack, RESULT_DECL) {
  // The four arguments are read to keep the frame in step and then dropped, so no audio effect
  // changes.
  P_GET_STR(Effect);
  P_GET_FLOAT(A);
  P_GET_FLOAT(B);
  P_GET_FLOAT(C);
  P_FINISH;
}
IMPLEMENT_FUNCTION(AActor, -1, execSetScriptedAudioEffect)

void AActor::execSetAmbientSound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(USound, NewAmbientSound);
  P_FINISH;
  // Going through the method instead of writing the field keeps the audio device's registration in
  // step.
  SetAmbientSound(NewAmbientSound);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetAmbientSound)

// Only the platform's client rumbles; any other client, or none, ignores it.
void AActor::execPlayFeedbackEffect(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(EffectName);
  P_FINISH;
  if (GEngine && GEngine->Client)
    GEngine->Client->PlayFeedbackEffect(*EffectName);
}
IMPLEMENT_FUNCTION(AActor, 566, execPlayFeedbackEffect)

void AActor::execClearScriptedAudioEffect(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Without an engine or an audio device the call does nothing.
  if (GEngine && GEngine->AudioDevice)
    GEngine->AudioDevice->ClearScriptedI3DL2Effect();
}
IMPLEMENT_FUNCTION(AActor, -1, execClearScriptedAudioEffect)

void AActor::execIncRenderRevision(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // ClearRenderData raises the same counter, but here the cached matrices and zone lists are left
  // alone.
  RenderRevision++;
}
IMPLEMENT_FUNCTION(AActor, -1, execIncRenderRevision)

void AActor::execSetSkeletalBranchExclusion(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(BoneName);
  P_FINISH;
  SetSkeletalBranchExclusion(BoneName);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetSkeletalBranchExclusion)

void AActor::execUnsetSkeletalBranchExclusion(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(BoneName);
  P_FINISH;
  UnsetSkeletalBranchExclusion(BoneName);
}
IMPLEMENT_FUNCTION(AActor, -1, execUnsetSkeletalBranchExclusion)

void AActor::execGetLanguage(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = UObject::GetLanguage();
}
IMPLEMENT_FUNCTION(AActor, -1, execGetLanguage)

UClass* FindLoadedClass(const FString& ClassName) {
  // The search is limited to objects of class UClass, which is what makes the cast valid.
  return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ClassName);
}

void AActor::execFindClassFromString(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(ClassName);
  P_FINISH;
  *(UClass**)Result = FindLoadedClass(ClassName);
}
IMPLEMENT_FUNCTION(AActor, -1, execFindClassFromString)

void AVolume::execEncompasses(FFrame& Stack, RESULT_DECL) {
  // A null actor is never encompassed. Only the actor's Location is tested, so one whose body
  // merely overlaps the volume does not count.
  P_GET_OBJECT(AActor, Other);
  P_FINISH;
  *(DWORD*)Result = Other && Encompasses(Other->Location) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AVolume, -1, execEncompasses)
