// The viewport's input object: the player's key bindings (one command text
// per key) and the aliases they may call, the table of keys held down, and
// the binding language (Exec) that turns key and axis events into the player
// controller's input variables and console commands. Key events reach it only
// after the interactions declined them (UEngine::InputEvent). Engine code may
// include it; main thread only.
#pragma once

#include "Core/Foundation/MemCache.h"
#include "Core/Object/Subsystem.h"

class AActor;
class UEnum;
class UProperty;
class UViewport;

// Key codes 0 to 254. Their names are the enumeration "EInputKey" of class
// Interactions (UInteractions::GetInputKeyEnum); codes not named here have
// no key.
enum EInputKey : BYTE {
  IK_None = 0,
  // Classic pad buttons.
  IK_PadL = 148,
  IK_PadR = 149,
  IK_PadZ = 150,
  IK_PadStart = 151,
  IK_PadY = 152,
  IK_PadX = 153,
  IK_PadA = 154,
  IK_PadB = 155,
  IK_PadLeft = 156,
  IK_PadRight = 157,
  IK_PadUp = 158,
  IK_PadDown = 159,
  // Motion gestures: a Remote thrust, the grenade gesture, a short and a
  // long SideStick shake.
  IK_Thrust = 164,
  IK_Grenade = 165,
  IK_ShakeShort = 166,
  IK_ShakeLong = 167,
  // Remote and SideStick buttons.
  IK_OrbA = 200,
  IK_OrbB = 201,
  IK_OrbMinus = 202,
  IK_OrbPlus = 203,
  IK_Orb1 = 204,
  IK_Orb2 = 205,
  IK_OrbC = 206,
  IK_OrbZ = 207,
  IK_OrbUp = 208,
  IK_OrbDown = 209,
  IK_OrbLeft = 210,
  IK_OrbRight = 211,
  IK_OrbHome = 212,
  // The four analog axes, which never reach the bindings through events.
  IK_JoyU = 224,
  IK_JoyV = 225,
  IK_JoyX = 232,
  IK_JoyY = 233,
  IK_Pointer = 244,  // the pointer moved
};
enum EInputAction : BYTE {
  IST_None = 0,
  IST_Press = 1,
  IST_Hold = 2,
  IST_Release = 3,
  IST_Axis = 4,
};

enum { INPUT_NUM_KEYS = 255, INPUT_NUM_ALIASES = 50 };

// A named command text; script structure "Alias".
struct FAlias {
  FName Alias;
  FStringNoInit Command;
};

// The input-flagged properties of a class (inherited ones included), in
// field order, kept in GCache under the class's id. Get returns the locked
// item's list (the caller unlocks the item), or null when the cache cannot
// hold it.
class FInputVarCache {
public:
  INT Count;                    // then Count property pointers
  UProperty* const* Properties() const { return (UProperty* const*)((const BYTE*)this + 8); }
  static FInputVarCache* Get(UClass* Class, FMemCache::FCacheItem*& Item);
};

class UInput : public USubsystem {
  DECLARE_CLASS(UInput, USubsystem, CLASS_Config | CLASS_Transient, "Engine")

public:
  static const TCHAR* StaticConfigName() { return "User"; }

  FAlias Aliases[INPUT_NUM_ALIASES];            // configuration "Aliases"
  FStringNoInit Bindings[INPUT_NUM_KEYS];       // configuration: one key per named key
  UViewport* Viewport;                          // set by Init
  UEnum* InputKeys;                             // the key enumeration
  INT CurrentKey;                               // the event whose binding runs
  INT CurrentAction;
  FLOAT CurrentDelta;
  BYTE KeyDownTable[INPUT_NUM_KEYS];            // 1 while the key is down

  // Set while an alias's command text runs (one flag for all input objects).
  static UBOOL InAlias;

  virtual ~UInput() { ConditionalDestroy(); }
  void Destroy() override;
  void Serialize(FArchive& Ar) override;

  // Builds the configuration properties of the class (the "Alias" structure,
  // "Aliases", one string per named key at its binding) and loads the user
  // configuration into the class defaults. The game engine calls it once at
  // start-up; a second call only reloads.
  static void StaticInitInput();

  // Virtual operations after USubsystem's, in slot order.
  // Binds the input to its viewport and resets its state.
  virtual void Init(UViewport* InViewport);
  // The binding language; non-zero when the command was handled.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  // The held-key table: a press only of a key not held, a release only of a
  // held key, every other action; 0 drops the event.
  virtual UBOOL PreProcess(EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra);
  // The player's per-key state (any-key wait, hold times, interception,
  // blocks), then the key's binding; 0 when the key has none.
  virtual UBOOL Process(FOutputDevice& Ar, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra);
  // Runs a key's binding as a hold with "Speed=Amount" appended.
  virtual void DirectAxis(EInputKey Key, FLOAT Amount, FLOAT Delta);
  // Hold events for the held keys; a step of exactly -1.0 raises none and
  // clears every axis variable.
  virtual void ReadInput(FLOAT DeltaSeconds, FOutputDevice& Ar);
  // Clears the held keys and every input variable of the viewport's actor.
  virtual void ResetInput();
  // Reports, once for each class of the viewport's actor, every command of the
  // bindings that names a variable the actor (or, for buttons, its pawn) has
  // no input variable of: one warning naming the key and the command. Its
  // commands still look the name up on every event (a pawn possessed later may
  // have it); while the name stays missing they log nothing more. ResetInput
  // calls it.
  void CheckBindings();
  // The key's short name (its enumeration name without "IK_"); empty for
  // codes outside 0 to 254 and codes without a key.
  virtual const TCHAR* GetKeyName(EInputKey Key) const;
  virtual FString GetLocalizedKeyName(EInputKey Key);
  // The code of a short key name; 0 when no key has it.
  virtual UBOOL FindKeyName(const TCHAR* KeyName, EInputKey& Key) const;
  // The address of a byte (button) or float (axis) input variable of the
  // actor, or null.
  virtual BYTE* FindButtonName(AActor* Actor, const TCHAR* ButtonName) const;
  virtual FLOAT* FindAxisName(AActor* Actor, const TCHAR* AxisName) const;
  // Runs each command of a binding: a press goes through the viewport's Exec,
  // a release's "OnRelease" command too, everything else to Exec only.
  virtual void ExecInputCommands(const TCHAR* Cmd, FOutputDevice& Ar);

  void SetInputAction(INT Action, FLOAT Delta, INT Key);
  // An analog value straight into the axis variable of one of the four axis
  // keys, with the key's response curve; 0 when the key is blocked.
  UBOOL HandleOrbDirectAxis(EInputKey Key, FLOAT Value, FLOAT Delta, const FLOAT* SpeedOverride,
                            const FLOAT* DeadZoneOverride);

private:
  // The binding-language commands (InputBindingLanguage.cpp).
  UBOOL ExecSetInput(const TCHAR* Str);
  void ExecButton(const TCHAR* Str, FOutputDevice& Ar, UBOOL bPulse);
  void ExecToggle(const TCHAR* Str, FOutputDevice& Ar);
  void ExecAxis(const TCHAR* Str, FOutputDevice& Ar);
  void ExecCount(const TCHAR* Str, FOutputDevice& Ar);
  void ExecFunctionBinding(const TCHAR* Str, FOutputDevice& Ar);
  UBOOL ExecAlias(const TCHAR* Str, FOutputDevice& Ar);
  // The viewport's actor, or null.
  AActor* GetActor() const;
};

// The shaped response shared by the AXIS command and the analog axes: Value
// outside the dead zone rescaled to -1..1 over the full-scale input, through
// the player controller's look curve when LookModeX= or LookModeY= in Options
// asks, then sign × Invert × max(Scale × |V|^Exponent, MinOutput). Zero inside
// the dead zone.
FLOAT ShapeAxisInput(AActor* Actor, const TCHAR* Options, FLOAT Value, FLOAT DeadZone, FLOAT FullScale,
                     FLOAT Scale, FLOAT MinOutput, FLOAT Exponent, FLOAT Invert);
