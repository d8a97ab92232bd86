// The triggered script's input waits: waits until a key bound to chosen
// player actions is pressed (or held long enough), or until any key is
// pressed, and the natives that block, unblock, clear and check the actions'
// keys. The key handling itself is the player controller's and the input
// object's; these natives set it up and poll it. The remote's own buttons
// have no interception on this platform: their natives read their arguments
// and do nothing.
#include "zulScripted/TriggeredScript.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/ControllerLatent.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Sound.h"

using ControllerLatent::SetLatentAction;

// Script declarations of the natives.

struct ATriggeredScript_execACTION_BlockActionKeys_Parms {
  INT Mask;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_BlockActionKeys, -1, 0)
  SCRIPT_PARM(Mask, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_BlockActionKeys, -1)
typedef ATriggeredScript_execACTION_BlockActionKeys_Parms ATriggeredScript_execACTION_UnblockActionKeys_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_UnblockActionKeys, -1, 0)
  SCRIPT_PARM(Mask, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_UnblockActionKeys, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(ATriggeredScript, ACTION_ClearInterceptedActionKeys, -1, 0)

struct ATriggeredScript_execACTION_CheckForInterceptedActionKeys_Parms {
  INT Mask;
  // A script bool fills a whole DWORD, so the native writes its answer as 0 or 1 through a DWORD
  // pointer.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_CheckForInterceptedActionKeys, -1, 0)
  SCRIPT_PARM(Mask, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_CheckForInterceptedActionKeys, -1)

struct ATriggeredScript_execACTION_WaitForInterceptedActionKeys_Parms {
  // Bit n picks action n, so a mask of 5 waits on the keys of actions 0 and 2.
  INT Mask;
  // When zero or left out, every intercept flag is cleared before the wait. When set, a bound key
  // whose flag is already up ends the wait at its first poll.
  DWORD bKeepIntercepted;
  // Seconds of real level time; zero, a negative value or no argument means no limit.
  FLOAT Timeout;
  DWORD bSilent;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForInterceptedActionKeys, -1, 0)
  SCRIPT_PARM(Mask, 0)
  SCRIPT_BOOL_PARM(bKeepIntercepted, CPF_OptionalParm)
  SCRIPT_PARM(Timeout, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bSilent, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForInterceptedActionKeys, -1)

struct ATriggeredScript_execACTION_WaitForInterceptedActionKeysHeld_Parms {
  INT Mask;
  // Required here, unlike the options after it. Zero or less makes this the same as the plain
  // press wait.
  FLOAT HoldTime;
  DWORD bKeepIntercepted;
  FLOAT Timeout;
  DWORD bSilent;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForInterceptedActionKeysHeld, -1, 0)
  SCRIPT_PARM(Mask, 0)
  SCRIPT_PARM(HoldTime, 0)
  SCRIPT_BOOL_PARM(bKeepIntercepted, CPF_OptionalParm)
  SCRIPT_PARM(Timeout, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bSilent, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForInterceptedActionKeysHeld, -1)

struct ATriggeredScript_execACTION_WaitForAnyKey_Parms {
  FLOAT Timeout;
  // Has no effect on the wait, but it is a required argument and has to stay in the declaration
  // and in the native's reads.
  DWORD bIgnored;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForAnyKey, -1, 0)
  SCRIPT_PARM(Timeout, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bIgnored, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForAnyKey, -1)

struct ATriggeredScript_execACTION_BlockLumenButtons_Parms {
  INT Buttons;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_BlockLumenButtons, -1, 0)
  SCRIPT_PARM(Buttons, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_BlockLumenButtons, -1)
typedef ATriggeredScript_execACTION_BlockLumenButtons_Parms ATriggeredScript_execACTION_UnblockLumenButtons_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_UnblockLumenButtons, -1, 0)
  SCRIPT_PARM(Buttons, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_UnblockLumenButtons, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(ATriggeredScript, ACTION_ClearLumenInterceptedButtons, -1, 0)

struct ATriggeredScript_execACTION_CheckForLumenInterceptedButton_Parms {
  INT Buttons;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_CheckForLumenInterceptedButton, -1, 0)
  SCRIPT_PARM(Buttons, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_CheckForLumenInterceptedButton, -1)

struct ATriggeredScript_execACTION_WaitForLumenInterceptedButton_Parms {
  INT Buttons;
  FLOAT Timeout;
  DWORD bSilent;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForLumenInterceptedButton, -1, 0)
  SCRIPT_PARM(Buttons, 0)
  SCRIPT_PARM(Timeout, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bSilent, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForLumenInterceptedButton, -1)

struct ATriggeredScript_execACTION_WaitForLumenInterceptedButtonHeld_Parms {
  INT Buttons;
  FLOAT HoldTime;
  // Timeout and bSilent are required in the held form and optional in the plain one; the native's
  // reads follow the same split.
  FLOAT Timeout;
  DWORD bSilent;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForLumenInterceptedButtonHeld, -1, 0)
  SCRIPT_PARM(Buttons, 0)
  SCRIPT_PARM(HoldTime, 0)
  SCRIPT_PARM(Timeout, 0)
  SCRIPT_BOOL_PARM(bSilent, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForLumenInterceptedButtonHeld, -1)

namespace {

// The highest action bit a key wait looks at.
constexpr INT LastKeyWaitBit = 22;

// Null without a level info or a local player, so each caller tests the result before using it.
APlayerController* LocalController(ATriggeredScript* Script) {
  return Script->LevelInfo ? Script->LevelInfo->GetLocalPlayerController() : nullptr;
}

// A deadline Timeout seconds of real level time from now; 0 (none) without
// a timeout.
FLOAT DeadlineAfter(ATriggeredScript* Script, FLOAT Timeout) {
  // With the clock at 120, a Timeout of 5 gives 125, while 0 or -1 gives 0, which DeadlinePassed
  // treats as no limit.
  return Timeout > 0.f && Script->LevelInfo ? Script->LevelInfo->RealElapsedTime + Timeout : 0.f;
}

// The compare is strict: a deadline of 125 has not passed at exactly 125, only beyond it. A
// deadline of 0 never passes, nor does one without a level info to read the clock from.
UBOOL DeadlinePassed(ATriggeredScript* Script, FLOAT Deadline) {
  return Deadline > 0.f && Script->LevelInfo && Deadline < Script->LevelInfo->RealElapsedTime;
}

}  // namespace

// PC must not be null: it is used here without a test, and the callers in this file check it
// first.
void ATriggeredScript::ClearInterceptedActionKeys(APlayerController* PC) {
  for (INT Key = 0; Key < 256; Key++) {
    PC->InterceptedKeys[Key] = 0;
    PC->KeyHoldTimes[Key] = -1.f;
    PC->KeyPressTimes[Key] = 0.f;
  }
}

// An empty name names nothing to load; a name that does not load leaves the
// waits silent.
void ATriggeredScript::LoadInterceptSound() {
  // Once loaded, the sound is kept and later waits return here. A failed load leaves
  // InterceptSound null, so the next wait tries again.
  if (InterceptSound || InterceptSoundName.Len() == 0)
    return;
  UObject* Loaded = StaticLoadObject(USound::StaticClass(), nullptr, *InterceptSoundName, nullptr, 2, nullptr);
  // An object of another class casts to null and counts as a failed load.
  InterceptSound = Cast<USound>(Loaded);
}

void ATriggeredScript::PlayInterceptSound() {
  // The pawn is tested as well as the controller, since a player may have no pawn at the moment
  // the wait ends.
  if ((InterceptFlags & bSilentIntercept) || !InterceptSound || !WaitController || !WaitController->Pawn)
    return;
  WaitController->Pawn->PlayOwnedSoundNative(InterceptSound, 1, 1.f, 0, 100000.f, 1.f, 0, 0, NAME_None);
}

// Key waits.

// InterceptedKeys holds 32 keys: the first 32 found, in mask and binding
// order, are kept and the rest dropped, so the wait never writes past it.
// Codes outside 1 to 255 name no key the controller tracks (0 marks an empty
// slot) and are skipped.
void ATriggeredScript::WaitForInterceptedActionKeys(INT Mask, FLOAT HoldTime, UBOOL bKeepIntercepted, FLOAT Timeout,
                                                    UBOOL bSilent) {
  APlayerController* PC = LocalController(this);
  // No poll number has been stored yet, so the calling state code goes on without waiting.
  if (!PC)
    return;
  if (!bKeepIntercepted)
    ClearInterceptedActionKeys(PC);
  // Only the silent bit changes; the other bits of InterceptFlags are kept.
  InterceptFlags = bSilent ? InterceptFlags | bSilentIntercept : InterceptFlags & ~bSilentIntercept;
  // The poll scans all 32 slots rather than a stored count, so slots left from an earlier wait
  // must be zeroed or their keys could end this one.
  appMemzero(InterceptedKeys, sizeof(InterceptedKeys));
  for (INT Key = 0; Key < 256; Key++) {
    // Every key gets the times, not just the bound ones, even when bKeepIntercepted is set: that
    // option saves the intercept flags alone. A HoldTime of 1.5 stores hold 1.5 and press -1 for
    // each key; a HoldTime of 0 stores -1 and 0, the same values a clear leaves.
    PC->KeyHoldTimes[Key] = HoldTime > 0.f ? HoldTime : -1.f;
    PC->KeyPressTimes[Key] = HoldTime > 0.f ? -1.f : 0.f;
  }
  PC->eventInitKeyBindings();
  INT Found = 0;
  // Bits 23 to 31 of Mask are ignored. The table's limit is tested in all three loops, so a full
  // table ends the whole search.
  for (INT Bit = 0; Bit <= LastKeyWaitBit && Found < NUM_INTERCEPTED_KEYS; Bit++) {
    if (!(Mask & (1 << Bit)))
      continue;
    const TArray<FString> Commands = PC->GetActionCommands(Bit, 1);
    for (INT c = 0; c < Commands.Num() && Found < NUM_INTERCEPTED_KEYS; c++) {
      // The cursor is handed back to GetInputKey on each call so that one command can yield
      // several keys until -1 ends the list. It restarts for each command. A key bound to two
      // chosen actions takes two slots, which costs space but does not change when the poll ends.
      INT Cursor = -1;
      for (INT Key; Found < NUM_INTERCEPTED_KEYS && (Key = PC->GetInputKey(Commands(c), &Cursor)) != -1;)
        if (Key > 0 && Key < 256)
          InterceptedKeys[Found++] = Key;
    }
  }
  // Starting the poll with an empty table and no timeout would hold the script forever. The flags,
  // times and silent bit set above stay changed even when no wait starts.
  if (Found == 0)
    return;
  // Set before the poll can run, because the poll gives up at once on a null controller.
  WaitController = PC;
  KeyWaitDeadline = DeadlineAfter(this, Timeout);
  SetLatentAction(this, NATIVE_PollWaitForInterceptedActionKeys);
  // Loaded as the wait starts, so the sound is ready when the key comes.
  LoadInterceptSound();
}

void ATriggeredScript::execACTION_WaitForInterceptedActionKeys(FFrame& Stack, RESULT_DECL) {
  // The arguments must be read in declared order up to P_FINISH, as each read moves the script's
  // code pointer on.
  P_GET_INT(Mask);
  P_GET_UBOOL_OPTX(bKeepIntercepted, 0);
  P_GET_FLOAT_OPTX(Timeout, 0.f);
  P_GET_UBOOL_OPTX(bSilent, 0);
  P_FINISH;
  // The hold time of 0 selects a press wait. The call returns at once; it is the stored poll
  // number that holds the state code.
  WaitForInterceptedActionKeys(Mask, 0.f, bKeepIntercepted, Timeout, bSilent);
}
// The -1 gives this native no fixed number. The polls need theirs, because the state frame stores
// a wait by number.
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForInterceptedActionKeys)

void ATriggeredScript::execACTION_WaitForInterceptedActionKeysHeld(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Mask);
  P_GET_FLOAT(HoldTime);
  P_GET_UBOOL_OPTX(bKeepIntercepted, 0);
  P_GET_FLOAT_OPTX(Timeout, 0.f);
  P_GET_UBOOL_OPTX(bSilent, 0);
  P_FINISH;
  WaitForInterceptedActionKeys(Mask, HoldTime, bKeepIntercepted, Timeout, bSilent);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForInterceptedActionKeysHeld)

void ATriggeredScript::execPollACTION_WaitForInterceptedActionKeys(FFrame& Stack, RESULT_DECL) {
  // The deadline is tested before the keys, so a key intercepted in the tick that finds the
  // deadline passed ends the wait without the sound.
  if (!WaitController || DeadlinePassed(this, KeyWaitDeadline)) {
    SetLatentAction(this, 0);
    return;
  }
  for (INT i = 0; i < NUM_INTERCEPTED_KEYS; i++) {
    const INT Key = InterceptedKeys[i];
    // Empty slots fail the first test, and the range test keeps the index inside the controller's
    // 256 keys. The intercept flag is read but not cleared, so it outlives the wait.
    if (Key > 0 && Key < 256 && WaitController->InterceptedKeys[Key]) {
      SetLatentAction(this, 0);
      PlayInterceptSound();
      return;
    }
  }
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForInterceptedActionKeys,
                   execPollACTION_WaitForInterceptedActionKeys)

// Any-key waits: the input object sets the key-pressed flag while the
// controller waits for any key.

void ATriggeredScript::execACTION_WaitForAnyKey(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Timeout, 0.f);
  P_GET_UBOOL(bIgnored);
  P_FINISH;
  APlayerController* PC = LocalController(this);
  if (!PC)
    return;
  WaitController = PC;
  // Kept apart from KeyWaitDeadline; this field is the one the button poll reads too.
  ButtonWaitDeadline = DeadlineAfter(this, Timeout);
  SetLatentAction(this, NATIVE_PollWaitForAnyKey);
  LoadInterceptSound();
  // The poll leaves the pressed flag set when it ends, so it must be dropped here or an earlier
  // press would end this wait at its first poll.
  PC->AnyKeyFlags = (PC->AnyKeyFlags | APlayerController::bWaitingForAnyKey) & ~APlayerController::bAnyKeyPressed;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForAnyKey)

// The key-pressed flag stays set for script to read.
void ATriggeredScript::execPollACTION_WaitForAnyKey(FFrame& Stack, RESULT_DECL) {
  if (!WaitController) {
    SetLatentAction(this, 0);
    return;
  }
  if (DeadlinePassed(this, ButtonWaitDeadline)) {
    // Both endings that still have a controller drop the waiting flag, or the input object would
    // go on recording key presses after the wait. A timeout plays no sound.
    WaitController->AnyKeyFlags &= ~APlayerController::bWaitingForAnyKey;
    SetLatentAction(this, 0);
    return;
  }
  if (WaitController->AnyKeyFlags & APlayerController::bAnyKeyPressed) {
    WaitController->AnyKeyFlags &= ~APlayerController::bWaitingForAnyKey;
    SetLatentAction(this, 0);
    PlayInterceptSound();
  }
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForAnyKey, execPollACTION_WaitForAnyKey)

// The button wait's poll, kept at its number for compiled scripts; nothing
// starts it here. It ends when its controller is gone, its deadline passes or
// a button of ButtonMask (bits 0 to 19) has been intercepted.
void ATriggeredScript::execPollACTION_WaitForLumenInterceptedButtons(FFrame& Stack, RESULT_DECL) {
  if (!WaitController || DeadlinePassed(this, ButtonWaitDeadline)) {
    SetLatentAction(this, 0);
    return;
  }
  for (INT Button = 0; Button < 20; Button++) {
    // Bit n of the mask matches entry n of the controller's table. With a mask of 0 only the
    // deadline or a lost controller ends the wait.
    if ((ButtonMask & (1 << Button)) && WaitController->InterceptedButtons[Button]) {
      SetLatentAction(this, 0);
      PlayInterceptSound();
      return;
    }
  }
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForLumenInterceptedButtons,
                   execPollACTION_WaitForLumenInterceptedButtons)

// Action keys on the local player controller.

void ATriggeredScript::execACTION_BlockActionKeys(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Mask);
  P_FINISH;
  if (APlayerController* PC = LocalController(this))
    PC->BlockActionKeys(Mask);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_BlockActionKeys)

void ATriggeredScript::execACTION_UnblockActionKeys(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Mask);
  P_FINISH;
  if (APlayerController* PC = LocalController(this))
    PC->UnblockActionKeys(Mask);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_UnblockActionKeys)

void ATriggeredScript::execACTION_ClearInterceptedActionKeys(FFrame& Stack, RESULT_DECL) {
  // Even without arguments, the end of the list has to be consumed before the script can run on.
  P_FINISH;
  if (APlayerController* PC = LocalController(this))
    ClearInterceptedActionKeys(PC);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_ClearInterceptedActionKeys)

void ATriggeredScript::execACTION_CheckForInterceptedActionKeys(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Mask);
  P_FINISH;
  // The whole "and" is the condition of the choice below, so a missing controller answers 0 and
  // any nonzero check becomes 1. A result is written on both paths.
  APlayerController* PC = LocalController(this);
  *(DWORD*)Result = PC && PC->CheckForInterceptedActionKeys(Mask) ? 1 : 0;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_CheckForInterceptedActionKeys)

// The remote's own buttons: no interception on this platform.

void ATriggeredScript::execACTION_BlockLumenButtons(FFrame& Stack, RESULT_DECL) {
  // Reading the unused argument is still needed: skipping it would leave the script's code pointer
  // in the middle of the call.
  P_GET_INT(Buttons);
  P_FINISH;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_BlockLumenButtons)

void ATriggeredScript::execACTION_UnblockLumenButtons(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Buttons);
  P_FINISH;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_UnblockLumenButtons)

void ATriggeredScript::execACTION_ClearLumenInterceptedButtons(FFrame& Stack, RESULT_DECL) { P_FINISH; }
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_ClearLumenInterceptedButtons)

void ATriggeredScript::execACTION_CheckForLumenInterceptedButton(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Buttons);
  P_FINISH;
  *(DWORD*)Result = 0;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_CheckForLumenInterceptedButton)

void ATriggeredScript::execACTION_WaitForLumenInterceptedButton(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Buttons);
  P_GET_FLOAT_OPTX(Timeout, 0.f);
  P_GET_UBOOL_OPTX(bSilent, 0);
  // No poll number is stored, so the state code goes straight on, whatever Timeout was given.
  P_FINISH;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForLumenInterceptedButton)

void ATriggeredScript::execACTION_WaitForLumenInterceptedButtonHeld(FFrame& Stack, RESULT_DECL) {
  // As in the plain form, no wait begins and HoldTime has no effect.
  P_GET_INT(Buttons);
  P_GET_FLOAT(HoldTime);
  P_GET_FLOAT(Timeout);
  P_GET_UBOOL(bSilent);
  P_FINISH;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForLumenInterceptedButtonHeld)
