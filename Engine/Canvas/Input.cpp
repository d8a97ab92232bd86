// The input object: configuration, the held-key table, the per-key state of
// the player, running bindings, hold events and the analog axes.
#include "Engine/Canvas/Input.h"

#include <cmath>

#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"

// Turns key and axis events into bound command texts and into writes to the input variables of the
// viewport's actor. PreProcess filters an event against the held-key table, then Process updates
// the player controller's per-key state and runs the key's binding. While commands run, the event
// sits in CurrentKey, CurrentAction and CurrentDelta, where Exec reads it. Analog values skip the
// events and enter through DirectAxis or HandleOrbDirectAxis. Actor variables are found through a
// per-class list kept in the memory cache. StaticInitInput must run before bindings can come from
// the configuration, and Init before the object has an actor to act on.
IMPLEMENT_CLASS(UInput)

BEGIN_SCRIPT_STRUCT(FAlias, "Alias")
  SCRIPT_PROPERTY(Alias, CPF_Config)
  SCRIPT_PROPERTY(Command, CPF_Config)
END_SCRIPT_STRUCT(FAlias)

// Aliases and Bindings are native here: StaticInitInput gives them their
// configuration properties.
BEGIN_SCRIPT_LAYOUT(UInput)
  SCRIPT_NATIVE(InputKeys)
  SCRIPT_PROPERTY(CurrentKey, CPF_Transient)
  SCRIPT_PROPERTY(CurrentAction, CPF_Transient)
  SCRIPT_PROPERTY(CurrentDelta, CPF_Transient)
  SCRIPT_NATIVE(KeyDownTable)
END_SCRIPT_LAYOUT(UInput)

UBOOL UInput::InAlias = 0;

namespace {

// The input variables of an actor's class, walked with the cache item held.
template <class TFunc>
void ForEachInputVar(AActor* Actor, TFunc&& Func) {
  if (!Actor)
    return;
  FMemCache::FCacheItem* Item = nullptr;
  // Get hands back a locked cache item, so a Func that stops the walk does so by returning true;
  // the loop then breaks and still reaches the Unlock below.
  FInputVarCache* Vars = FInputVarCache::Get(Actor->GetClass(), Item);
  if (!Vars)
    return;
  for (INT i = 0; i < Vars->Count; i++)
    if (Func(Vars->Properties()[i]))
      break;
  Item->Unlock();
}

// The address of the first input variable of that name and property class.
BYTE* FindInputVar(AActor* Actor, const TCHAR* Name, UClass* PropertyClass) {
  if (!Actor || !Name || !*Name)
    return nullptr;
  // A find-only lookup adds nothing to the name table: a name never registered comes back as
  // NAME_None, and no property can have it.
  const FName Wanted(Name, NameFindOnly);
  if (Wanted == NAME_None)
    return nullptr;
  BYTE* Found = nullptr;
  ForEachInputVar(Actor, [&](UProperty* Property) {
    if (Property->GetFName() == Wanted && Property->IsA(PropertyClass)) {
      Found = (BYTE*)Actor + Property->Offset;
      return true;
    }
    return false;
  });
  return Found;
}

}  // namespace

// FInputVarCache

FInputVarCache* FInputVarCache::Get(UClass* Class, FMemCache::FCacheItem*& Item) {
  if (!Class || !GCache.IsInitialized())
    return nullptr;
  // The class index fills the bits above the low byte, so two classes never share an id: index 300
  // gives 300 * 256 + 2 = 76802. The DWORD cast keeps the widening from extending a sign.
  const QWORD Id = ((QWORD)(DWORD)Class->GetIndex() << 8) | 2;
  if (BYTE* Data = GCache.Get(Id, Item))
    return (FInputVarCache*)Data;
  INT Count = 0;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Class); It; ++It)
    Count += (It->PropertyFlags & CPF_Input) != 0;
  // The count, then host-size property pointers.
  const INT Size = 8 + (INT)sizeof(UProperty*) * Count;
  // The size is rounded up to a multiple of 16: with 8-byte pointers, four properties need 8 + 32
  // = 40 bytes and get 48. The pointers start at byte 8, where Properties() reads them.
  BYTE* Data = GCache.Create(Id, Item, (Size + 15) & ~15, 16);
  if (!Data)
    return nullptr;
  FInputVarCache* Vars = (FInputVarCache*)Data;
  Vars->Count = Count;
  UProperty** Out = (UProperty**)(Data + 8);
  TArray<UProperty*> Ordered;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Class); It; ++It)
    if (It->PropertyFlags & CPF_Input)
      Ordered.AddItem(*It);
  // The walk visits a class's own fields before its parents'; sorting by
  // offset gives field order across the whole chain.
  for (INT i = 1; i < Ordered.Num(); i++)
    for (INT j = i; j > 0 && Ordered(j - 1)->Offset > Ordered(j)->Offset; j--)
      Exchange(Ordered(j - 1), Ordered(j));
  for (INT i = 0; i < Count; i++)
    Out[i] = Ordered(i);
  return Vars;
}

// Configuration

// Where the configuration properties go in an input object.
SCRIPT_LAYOUT_WARNINGS_OFF
constexpr INT ALIASES_OFFSET = (INT)__builtin_offsetof(UInput, Aliases);
constexpr INT BINDINGS_OFFSET = (INT)__builtin_offsetof(UInput, Bindings);
SCRIPT_LAYOUT_WARNINGS_ON

void UInput::StaticInitInput() {
  UClass* Class = StaticClass();
  UEnum* Keys = UInteractions::GetInputKeyEnum();
  // The "Aliases" property marks a class that is already set up. Adding the members twice would
  // duplicate them, so a later call goes straight to loading the configuration.
  if (!FindField<UProperty>(Class, "Aliases")) {
    // The structure comes before the "Aliases" member, which is an array of it.
    BuildScriptStruct(TScriptType<FAlias>::Layout, Class);
    // The category texts ("Aliases", "RawKeys") are not kept by properties.
    const FScriptMember AliasesMember =
        MakeScriptMember<FAlias[INPUT_NUM_ALIASES]>("Aliases", CPF_Config, ALIASES_OFFSET);
    AddScriptMembers(Class, Class, &AliasesMember, 1, AliasesMember.Offset, 1);
    for (INT Key = 0; Key < INPUT_NUM_KEYS && Key < Keys->Names.Num(); Key++) {
      const FString Name = FString(*Keys->Names(Key));
      if (Keys->Names(Key) == NAME_None || Name.Len() <= 3)
        continue;
      // Drops the three-character prefix, so "IK_OrbA" (code 200) becomes the configuration key
      // "OrbA", stored at Bindings[200].
      const FString Short = Name.Mid(3);
      const FScriptMember Binding = MakeScriptMember<FString>(
          *Short, CPF_Config, BINDINGS_OFFSET + Key * (INT)sizeof(FStringNoInit));
      AddScriptMembers(Class, Class, &Binding, 1, Binding.Offset, 1);
    }
    // Links the class again now that its property list has grown, before its defaults load their
    // configuration through those properties.
    Class->Link(GArchiveDummySave, 0);
  }
  if (UInput* Defaults = (UInput*)Class->GetDefaultObject()) {
    Defaults->InputKeys = Keys;
    Defaults->LoadConfig();
  }
}

void UInput::Destroy() {
  // Bindings of keys without a configuration property have no property to
  // release them.
  for (FStringNoInit& Binding : Bindings)
    Binding.Empty();
  for (FAlias& Alias : Aliases)
    Alias.Command.Empty();
  USubsystem::Destroy();
}

void UInput::Serialize(FArchive& Ar) {
  USubsystem::Serialize(Ar);
  // InputKeys is declared native in the script layout, so the archive gets this object reference
  // explicitly.
  Ar << *(UObject**)&InputKeys;
}

// Events

void UInput::Init(UViewport* InViewport) {
  // The viewport must be set first: ResetInput reaches the actor and the viewport's UpdateInput
  // through it.
  Viewport = InViewport;
  if (!InputKeys)
    InputKeys = UInteractions::GetInputKeyEnum();
  ResetInput();
}

UBOOL UInput::PreProcess(EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) {
  // For a BYTE code this catches just 255, which has no slot in the table. Its presses and
  // releases are dropped; other actions pass.
  if ((INT)Key >= INPUT_NUM_KEYS)
    return Action != IST_Press && Action != IST_Release;
  if (Action == IST_Press) {
    // A repeated press is dropped here, so a binding sees one press until the key's release clears
    // the entry.
    if (KeyDownTable[Key])
      return 0;
    KeyDownTable[Key] = 1;
  } else if (Action == IST_Release) {
    if (!KeyDownTable[Key])
      return 0;
    KeyDownTable[Key] = 0;
  }
  return 1;
}

UBOOL UInput::Process(FOutputDevice& Ar, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) {
  if ((INT)Key >= INPUT_NUM_KEYS)
    return 0;
  if (APlayerController* PC = Viewport ? Cast<APlayerController>(Viewport->PlayerActor) : nullptr) {
    if (Action == IST_Press && (PC->AnyKeyFlags & APlayerController::bWaitingForAnyKey))
      PC->AnyKeyFlags |= APlayerController::bAnyKeyPressed;
    // A key with a hold time is intercepted late: pressed at 10.0 with a hold time of 0.5, it is
    // marked by the first hold event after 10.5. Releasing it sets the press time to -1, which
    // disarms the test. A key without a hold time is marked at the press itself, with Extra when
    // that is non-zero.
    if (PC->KeyHoldTimes[Key] > 0.f) {
      const FLOAT Now = PC->XLevel ? (FLOAT)PC->XLevel->ElapsedTime : 0.f;
      if (Action == IST_Hold) {
        if (PC->KeyPressTimes[Key] > 0.f && PC->KeyPressTimes[Key] + PC->KeyHoldTimes[Key] < Now)
          PC->InterceptedKeys[Key] = 1;
      } else if (Action == IST_Release) {
        PC->KeyPressTimes[Key] = -1.f;
      } else if (Action == IST_Press) {
        PC->KeyPressTimes[Key] = Now;
      }
    } else if (Action == IST_Press) {
      PC->InterceptedKeys[Key] = Extra ? Extra : 1;
    }
    // Tested after the bookkeeping above, so a blocked key still counts for the any-key wait and
    // interception. Returning 1 reports the event as handled although its binding does not run.
    if (PC->KeyBlockTable[Key])
      return 1;
  }
  if (Bindings[Key].Len() == 0)
    return 0;
  // The commands take no event argument and read it from the object, so it must be set before they
  // run and cleared afterwards.
  SetInputAction(Action, Delta, Key);
  ExecInputCommands(*Bindings[Key], Ar);
  SetInputAction(IST_None, 0.f, 0);
  return 1;
}

void UInput::SetInputAction(INT Action, FLOAT Delta, INT Key) {
  CurrentAction = Action;
  CurrentDelta = Delta;
  CurrentKey = Key;
}

void UInput::ExecInputCommands(const TCHAR* Cmd, FOutputDevice& Ar) {
  TCHAR Line[256];
  while (ParseLine(&Cmd, Line, (INT)ARRAY_COUNT(Line), 0)) {
    const TCHAR* Str = Line;
    if (CurrentAction == IST_Press) {
      if (Viewport)
        Viewport->Exec(Str, Ar);
      else
        Exec(Str, Ar);
    } else if (CurrentAction == IST_Release && ParseCommand(&Str, "OnRelease")) {
      if (Viewport)
        Viewport->Exec(Str, Ar);
      else
        Exec(Str, Ar);
    } else {
      Exec(Line, Ar);
    }
  }
}

void UInput::ReadInput(FLOAT DeltaSeconds, FOutputDevice& Ar) {
  if (!GIsRunning)
    return;
  AActor* Actor = GetActor();
  if (DeltaSeconds != -1.f)
    for (INT Key = 0; Key < INPUT_NUM_KEYS; Key++)
      if (KeyDownTable[Key])
        Process(GLog ? *GLog : *GNull, (EInputKey)Key, IST_Hold, DeltaSeconds, 0);
  // Axis variables accumulate, so an ordinary step multiplies them by 1 and keeps what the hold
  // events just added. The step of -1 multiplies by 0. Byte variables are left alone either way.
  const FLOAT Scale = DeltaSeconds == -1.f ? 0.f : 1.f;
  ForEachInputVar(Actor, [&](UProperty* Property) {
    if (Property->IsA(UFloatProperty::StaticClass()))
      *(FLOAT*)((BYTE*)Actor + Property->Offset) *= Scale;
    return false;
  });
}

void UInput::ResetInput() {
  // A key still physically down now counts as up: its release will be dropped, and its next press
  // accepted.
  appMemzero(KeyDownTable, sizeof(KeyDownTable));
  CheckBindings();
  AActor* Actor = GetActor();
  ForEachInputVar(Actor, [&](UProperty* Property) {
    if (Property->IsA(UByteProperty::StaticClass()))
      *((BYTE*)Actor + Property->Offset) = 0;
    else if (Property->IsA(UFloatProperty::StaticClass()))
      *(FLOAT*)((BYTE*)Actor + Property->Offset) = 0.f;
    return false;
  });
  SetInputAction(IST_None, 0.f, 0);
  if (Viewport)
    Viewport->UpdateInput(1, 0.f);
}

void UInput::DirectAxis(EInputKey Key, FLOAT Amount, FLOAT Delta) {
  if ((INT)Key >= INPUT_NUM_KEYS)
    return;
  // The amount goes at the end of the text, so in a binding of several commands it belongs to the
  // last one. "AXIS aStrafe" with 0.5 becomes "AXIS aStrafe Speed=0.500000".
  const FString Text = FString::Printf("%s Speed=%f", *Bindings[Key], Amount);
  SetInputAction(IST_Hold, Delta, Key);
  ExecInputCommands(*Text, GLog ? *GLog : *GNull);
  SetInputAction(IST_None, 0.f, 0);
}

FLOAT ShapeAxisInput(AActor* Actor, const TCHAR* Options, FLOAT Value, FLOAT DeadZone, FLOAT FullScale,
                     FLOAT Scale, FLOAT MinOutput, FLOAT Exponent, FLOAT Invert) {
  // Written as a negated comparison so that NaN also returns zero.
  if (!(std::fabs(Value) > DeadZone))
    return 0.f;
  // Measures from the edge of the dead zone, so output starts at zero there instead of jumping.
  // With dead zone 0.3 and full scale 0.85, 0.575 gives 0.275 / 0.55 = 0.5, and -0.575 gives -0.5.
  // An input of 1.0 gives about 1.27 and is clamped to 1.
  FLOAT V = Value > 0.f ? (Value - DeadZone) / (FullScale - DeadZone) : (Value + DeadZone) / (FullScale - DeadZone);
  if (V > 1.f)
    V = 1.f;
  if (V < -1.f)
    V = -1.f;
  INT LookModeX = 0, LookModeY = 0;
  Parse(Options, "LookModeX=", LookModeX);
  Parse(Options, "LookModeY=", LookModeY);
  if (APlayerController* PC = Cast<APlayerController>(Actor); PC && (LookModeX || LookModeY)) {
    // An index of 2 or more falls back to the first curve. LookModeX wins when both options are
    // set.
    const INT Mode = PC->LookModeIndex < 2 ? PC->LookModeIndex : 0;
    V = (LookModeX ? PC->LookCurvesX[Mode] : PC->LookCurvesY[Mode]).Eval(V);
  }
  // The sign is taken after the look curve, which may change V. A V of exactly 0 has sign 0, so
  // MinOutput cannot turn it into movement.
  const FLOAT Sign = V > 0.f ? 1.f : V < 0.f ? -1.f : 0.f;
  // With V = 0.5, exponent 1.5 and scale 500 this gives about 177. With V = 0.1 it gives about 16,
  // which a MinOutput of 100 raises to 100.
  FLOAT Magnitude = (FLOAT)std::pow((double)std::fabs(V), (double)Exponent) * Scale;
  if (Magnitude < MinOutput)
    Magnitude = MinOutput;
  return Sign * Invert * Magnitude;
}

UBOOL UInput::HandleOrbDirectAxis(EInputKey Key, FLOAT Value, FLOAT Delta, const FLOAT* SpeedOverride,
                                  const FLOAT* DeadZoneOverride) {
  AActor* Actor = GetActor();
  if (APlayerController* PC = Cast<APlayerController>(Actor); PC && PC->KeyBlockTable[Key])
    return 0;
  SetInputAction(IST_Hold, Delta, Key);
  struct FAxisCurve {
    BYTE Key;
    const TCHAR* Variable;
    FLOAT Scale, DeadZone, MinOutput, FullScale, Exponent;
  };
  static const FAxisCurve Curves[] = {
      {IK_JoyU, "aBaseX", 0.95f, 0.25f, 0.f, 1.f, 1.5f},
      {IK_JoyV, "aBaseY", 500.f, 0.3f, 100.f, 0.85f, 1.5f},
      {IK_JoyX, "aStrafe", 500.f, 0.3f, 100.f, 0.85f, 1.5f},
      {IK_JoyY, "aLookUp", 1.5f, 0.25f, 0.f, 1.f, 1.5f},
  };
  // A key without a row changes no variable, yet the call still returns 1; 0 is kept for a blocked
  // key.
  for (const FAxisCurve& Curve : Curves) {
    if (Curve.Key != Key)
      continue;
    FLOAT* Variable = FindAxisName(Actor, Curve.Variable);
    const FLOAT DeadZone = DeadZoneOverride ? *DeadZoneOverride : Curve.DeadZone;
    if (Variable && std::fabs(Value) > DeadZone) {
      // The binding is not run here. Its text just supplies options: INVERT= below and the look
      // modes inside ShapeAxisInput.
      const TCHAR* Binding = (INT)Key < INPUT_NUM_KEYS ? *Bindings[Key] : "";
      FLOAT Invert = 1.f;
      Parse(Binding, "INVERT=", Invert);
      *Variable += ShapeAxisInput(Actor, Binding, Value, DeadZone, Curve.FullScale,
                                  SpeedOverride ? *SpeedOverride : Curve.Scale, Curve.MinOutput, Curve.Exponent,
                                  Invert);
    }
  }
  SetInputAction(IST_None, 0.f, 0);
  return 1;
}

// Key names and input variables

const TCHAR* UInput::GetKeyName(EInputKey Key) const {
  // Read by index with a bound: a shorter enumeration gives empty names.
  UEnum* Keys = InputKeys ? InputKeys : UInteractions::GetInputKeyEnum();
  if ((INT)Key >= INPUT_NUM_KEYS || !Keys || (INT)Key >= Keys->Names.Num())
    return "";
  const TCHAR* Name = *Keys->Names(Key);
  // Returns a pointer into the name's own text, not a copy. The NAME_None test is needed besides
  // the length: "None" has four characters and would otherwise yield "e".
  return appStrlen(Name) > 3 && Keys->Names(Key) != NAME_None ? Name + 3 : "";
}

FString UInput::GetLocalizedKeyName(EInputKey Key) { return FString(GetKeyName(Key)); }

UBOOL UInput::FindKeyName(const TCHAR* KeyName, EInputKey& Key) const {
  const FName Name(*FString::Printf("IK_%s", KeyName), NameFindOnly);
  UEnum* Keys = InputKeys ? InputKeys : UInteractions::GetInputKeyEnum();
  if (Name == NAME_None || !Keys)
    return 0;
  const INT Index = Keys->Names.FindItemIndex(Name);
  // On each failure Key is left unwritten, so callers must test the result before using it.
  if (Index < 0 || Index >= INPUT_NUM_KEYS)
    return 0;
  Key = (EInputKey)Index;
  return 1;
}

BYTE* UInput::FindButtonName(AActor* Actor, const TCHAR* ButtonName) const {
  // A null actor gives null, which lets the button commands pass a pawn that may not exist. A
  // float variable of the same name does not match.
  return FindInputVar(Actor, ButtonName, UByteProperty::StaticClass());
}

FLOAT* UInput::FindAxisName(AActor* Actor, const TCHAR* AxisName) const {
  // The cast holds because the search accepts float properties only.
  return (FLOAT*)FindInputVar(Actor, AxisName, UFloatProperty::StaticClass());
}

AActor* UInput::GetActor() const { return Viewport ? Viewport->PlayerActor : nullptr; }
