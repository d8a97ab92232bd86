// The binding language: UInput::Exec and its commands. A command reaches Exec
// with the current event (key, action, delta) set on the input object; button
// commands set the player's byte input variables, axis commands add to its
// float ones, the queries write to the output device, and any other word is
// tried as an alias.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"

namespace {

// The longest variable name a command reads, with its terminator.
enum { VARIABLE_NAME_SIZE = 256 };

// The actor class whose bindings were last checked, and the variables its
// bindings name that it lacks: reported once when checked, silent when pressed.
UClass* GBindingsCheckedClass = nullptr;
// (A host container: it lives past the engine's allocator.)
std::vector<FName> GUnboundInputVariables;

bool IsUnboundInputVariable(const TCHAR* Name) {
  const FName Wanted(Name, NameFindOnly);
  return Wanted != NAME_None &&
         std::find(GUnboundInputVariables.begin(), GUnboundInputVariables.end(), Wanted) != GUnboundInputVariables.end();
}

}  // namespace

void UInput::CheckBindings() {
  AActor* Actor = GetActor();
  if (!Actor || Actor->GetClass() == GBindingsCheckedClass)
    return;
  GBindingsCheckedClass = Actor->GetClass();
  GUnboundInputVariables.clear();
  APlayerController* PC = Cast<APlayerController>(Actor);
  APawn* Pawn = PC ? PC->Pawn : nullptr;
  // Each command of Text (Depth 0: a binding; 1: an alias it calls, which
  // calls no alias in turn).
  auto Check = [&](INT Key, const TCHAR* Text, INT Depth, auto& Self) -> void {
    TCHAR Line[256];
    while (*Text && ParseLine(&Text, Line, (INT)ARRAY_COUNT(Line), 0)) {
      const TCHAR* Str = Line;
      ParseCommand(&Str, "OnRelease");
      const bool bAxis = ParseCommand(&Str, "AXIS");
      TCHAR Name[VARIABLE_NAME_SIZE];
      if (!bAxis && !ParseCommand(&Str, "BUTTON") && !ParseCommand(&Str, "PULSE") && !ParseCommand(&Str, "TOGGLE") &&
          !ParseCommand(&Str, "COUNT")) {
        const FName Word = Depth == 0 && ParseToken(Str, Name, VARIABLE_NAME_SIZE, 0) ? FName(Name, NameFindOnly)
                                                                                      : FName(NAME_None);
        for (INT i = 0; i < INPUT_NUM_ALIASES && Word != NAME_None; i++)
          if (Aliases[i].Alias == Word)
            Self(Key, *Aliases[i].Command, 1, Self);
        continue;
      }
      if (!ParseToken(Str, Name, VARIABLE_NAME_SIZE, 0))
        continue;
      const bool bFound = bAxis ? FindAxisName(Actor, Name) != nullptr
                                : FindButtonName(Actor, Name) != nullptr || FindButtonName(Pawn, Name) != nullptr;
      if (bFound)
        continue;
      if (!IsUnboundInputVariable(Name))
        GUnboundInputVariables.push_back(FName(Name));
      if (GLog)
        GLog->Logf(NAME_Warning, "Input: key %s is bound to \"%s\", but %s has no input variable %s",
                   GetKeyName(EInputKey(Key)), Line, Actor->GetClass()->GetName(), Name);
    }
  };
  for (INT Key = 0; Key < INPUT_NUM_KEYS; Key++) Check(Key, *Bindings[Key], 0, Check);
}

UBOOL UInput::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "SETINPUT"))
    return ExecSetInput(Str);
  if (ParseCommand(&Str, "BUTTON")) {
    ExecButton(Str, Ar, 0);
    return 1;
  }
  if (ParseCommand(&Str, "PULSE")) {
    ExecButton(Str, Ar, 1);
    return 1;
  }
  if (ParseCommand(&Str, "TOGGLE")) {
    ExecToggle(Str, Ar);
    return 1;
  }
  if (ParseCommand(&Str, "AXIS")) {
    ExecAxis(Str, Ar);
    return 1;
  }
  if (ParseCommand(&Str, "COUNT")) {
    ExecCount(Str, Ar);
    return 1;
  }
  if (ParseCommand(&Str, "KEYNAME") || ParseCommand(&Str, "LOCALIZEDKEYNAME")) {
    // Both write the same text: there is no translation of key names.
    const INT Key = appAtoi(Str);
    Ar.Log(Key >= 0 && Key < INPUT_NUM_KEYS ? GetKeyName((EInputKey)Key) : "");
    return 1;
  }
  if (ParseCommand(&Str, "KEYBINDING")) {
    EInputKey Key;
    if (FindKeyName(Str, Key) && Bindings[Key].Len())
      Ar.Log(Bindings[Key]);
    return 1;
  }
  if (ParseCommand(&Str, "FUNCTIONBINDING")) {
    ExecFunctionBinding(Str, Ar);
    return 1;
  }
  return ExecAlias(Cmd, Ar);
}

UBOOL UInput::ExecSetInput(const TCHAR* Str) {
  INT GamepadIndex = 0;
  if (!Parse(Str, "GAMEPAD_INDEX=", GamepadIndex) || !Viewport || GamepadIndex != Viewport->GamepadIndex)
    return 0;
  FString KeyName, Binding;
  if (!Parse(Str, "KEY=", KeyName) || !Parse(Str, "BINDING=", Binding))
    return 0;
  EInputKey Key;
  if (!FindKeyName(*KeyName, Key))
    return 0;
  // Lasts as long as this input object; the configuration is not written.
  Bindings[Key] = Binding;
  return 1;
}

void UInput::ExecButton(const TCHAR* Str, FOutputDevice& Ar, UBOOL bPulse) {
  AActor* Actor = GetActor();
  TCHAR Name[VARIABLE_NAME_SIZE];
  if (!Actor || !ParseToken(Str, Name, VARIABLE_NAME_SIZE, 0)) {
    Ar.Log("Bad Button command");
    return;
  }
  // The name is looked up on every event, so a variable of a pawn possessed
  // after the check (a vehicle entered) works; one the check reported and
  // that is still missing says nothing more.
  auto Missing = [&] {
    if (!IsUnboundInputVariable(Name))
      Ar.Log("Bad Button command");
  };
  APlayerController* PC = Cast<APlayerController>(Actor);
  APawn* Pawn = PC ? PC->Pawn : nullptr;
  if (bPulse) {
    BYTE* Button = FindButtonName(Actor, Name);
    if (!Button)
      Button = FindButtonName(Pawn, Name);
    if (!Button)
      Missing();
    else if (CurrentAction == IST_Press)
      *Button = 1;
    return;
  }

  INT Analog = 0, LessThan = -1, GreaterThan = -1, CheckWeapon = 0;
  Parse(Str, "ANALOG=", Analog);
  Parse(Str, "LESSTHAN=", LessThan);
  Parse(Str, "GREATERTHAN=", GreaterThan);
  Parse(Str, "CHECKWEAPON=", CheckWeapon);
  if (PC) {
    if (PC->eventMenuIsActive() || (PC->XLevel && PC->XLevel->IsPaused())) {
      Analog = 0;
    } else if (AWeapon* Weapon = Pawn ? Pawn->Weapon : nullptr) {
      if ((Weapon->WeaponFlags & AWeapon::bNoAnalogButtons) || PC->eventMenuIsActive()) {
        Analog = 0;
      } else if (CheckWeapon > 0) {
        // The scales are the weapon's script values: a product past the
        // integers saturates.
        if (LessThan > 0)
          LessThan = appSaturatedTrunc((FLOAT)LessThan * Weapon->LessThanScale);
        if (GreaterThan > 0)
          GreaterThan = appSaturatedTrunc((FLOAT)GreaterThan * Weapon->GreaterThanScale);
      }
    }
  }

  const INT Down = KeyDownTable[Clamp(CurrentKey, 0, INPUT_NUM_KEYS - 1)];
  const UBOOL PressOrHold = CurrentAction == IST_Press || CurrentAction == IST_Hold;
  if (BYTE* Button = FindButtonName(Actor, Name)) {
    if (CurrentAction == IST_Release)
      *Button = 0;
    else if (Analog && PressOrHold)
      *Button = GreaterThan >= 0 ? Down > GreaterThan : LessThan >= 0 ? (Down && Down < LessThan) : Down;
    else if (!Analog && CurrentAction == IST_Press)
      *Button = 1;
  } else if (BYTE* PawnButton = FindButtonName(Pawn, Name)) {
    // The pawn's buttons know no thresholds.
    if (CurrentAction == IST_Release)
      *PawnButton = 0;
    else if (Analog && PressOrHold)
      *PawnButton = (BYTE)Down;
    else if (!Analog && CurrentAction == IST_Press)
      *PawnButton = 1;
  } else {
    Missing();
  }
}

void UInput::ExecToggle(const TCHAR* Str, FOutputDevice& Ar) {
  AActor* Actor = GetActor();
  TCHAR Name[VARIABLE_NAME_SIZE];
  BYTE* Button = Actor && ParseToken(Str, Name, VARIABLE_NAME_SIZE, 0) ? FindButtonName(Actor, Name) : nullptr;
  if (!Button && Actor && IsUnboundInputVariable(Name))
    return;
  if (!Button)
    Ar.Log("Bad Toggle command");
  else if (CurrentAction == IST_Press)
    *Button ^= 0x80;
}

void UInput::ExecCount(const TCHAR* Str, FOutputDevice& Ar) {
  AActor* Actor = GetActor();
  TCHAR Name[VARIABLE_NAME_SIZE];
  BYTE* Button = Actor && ParseToken(Str, Name, VARIABLE_NAME_SIZE, 0) ? FindButtonName(Actor, Name) : nullptr;
  if (!Button && Actor && IsUnboundInputVariable(Name))
    return;
  if (!Button)
    Ar.Logf("%s Bad Count command", Str);
  else
    ++*Button;
}

void UInput::ExecAxis(const TCHAR* Str, FOutputDevice& Ar) {
  AActor* Actor = GetActor();
  TCHAR Name[VARIABLE_NAME_SIZE];
  FLOAT* Axis = Actor && ParseToken(Str, Name, VARIABLE_NAME_SIZE, 0) ? FindAxisName(Actor, Name) : nullptr;
  if (!Axis && Actor && IsUnboundInputVariable(Name))
    return;
  if (!Axis) {
    Ar.Logf("%s Bad Axis command", Str);
    return;
  }
  if (appIsNan(*Axis))
    *Axis = 0.f;
  FLOAT Speed = 0.f, SpeedBase = 0.f, DeadZone = 0.f, MinSpeed = 0.f, MaxSpeedThreshold = 1.f, Exponent = 1.f;
  INT Invert = 1;
  Parse(Str, "SPEED=", Speed);
  Parse(Str, "SPEEDBASE=", SpeedBase);
  Parse(Str, "INVERT=", Invert);
  Parse(Str, "DEADZONE=", DeadZone);
  Parse(Str, "MINSPEED=", MinSpeed);
  Parse(Str, "MAXSPEEDTHRESHOLD=", MaxSpeedThreshold);
  Parse(Str, "SMOOTHINGEXPONENT=", Exponent);
  if (SpeedBase > 0.f)
    *Axis += ShapeAxisInput(Actor, Str, Speed, DeadZone, MaxSpeedThreshold, SpeedBase, MinSpeed, Exponent,
                            (FLOAT)Invert);
  else if (CurrentAction == IST_Axis)
    *Axis += (FLOAT)Invert * Speed * 0.01f * CurrentDelta;
  else if (CurrentAction == IST_Hold)
    *Axis += (FLOAT)Invert * Speed * CurrentDelta;
}

void UInput::ExecFunctionBinding(const TCHAR* Str, FOutputDevice& Ar) {
  FString Func;
  if (!Parse(Str, "FUNC=", Func))
    return;
  Func = Func.Locs();
  INT Exact = 0;
  Parse(Str, "EXACT=", Exact);
  auto IsSeparator = [](TCHAR C) { return C == ' ' || C == '|' || C == '\t'; };
  FString Result;
  for (INT Key = 0; Key < INPUT_NUM_KEYS; Key++) {
    if (Bindings[Key].Len() == 0)
      continue;
    UBOOL Counts;
    if (Exact) {
      Counts = appStricmp(*Bindings[Key], *Func) == 0;
    } else {
      // Only the first occurrence is tried.
      const FString Binding = Bindings[Key].Locs();
      const INT At = Func.Len() ? Binding.InStr(*Func) : -1;
      const INT After = At + Func.Len();
      Counts = At >= 0 && (At == 0 || IsSeparator((*Binding)[At - 1])) &&
               (After == Binding.Len() || IsSeparator((*Binding)[After]));
    }
    if (Counts)
      Result += FString::Printf(Result.Len() ? ",%d" : "%d", Key);
  }
  Ar.Log(Result);
}

UBOOL UInput::ExecAlias(const TCHAR* Str, FOutputDevice& Ar) {
  // An alias's text cannot call another alias.
  if (InAlias)
    return 0;
  TCHAR Word[VARIABLE_NAME_SIZE];
  if (!ParseToken(Str, Word, VARIABLE_NAME_SIZE, 0))
    return 0;
  const FName Name(Word, NameFindOnly);
  if (Name == NAME_None)
    return 0;
  for (FAlias& Alias : Aliases) {
    if (Alias.Alias != Name)
      continue;
    InAlias = 1;
    ExecInputCommands(*Alias.Command, Ar);
    InAlias = 0;
    return 1;
  }
  return 0;
}
