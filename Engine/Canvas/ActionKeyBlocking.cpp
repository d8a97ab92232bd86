// Action-key blocking: the player controller turns action bits into the keys
// bound to their commands and blocks, unblocks or checks those keys. Blocked
// keys still go through the input object's bookkeeping; their bindings do not
// run (UInput::Process).
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"

struct APlayerController_eventMenuIsActive_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_EVENT(APlayerController, MenuIsActive, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(APlayerController, MenuIsActive)
SCRIPT_EVENT_NO_PARMS(APlayerController, InitKeyBindings, 0)

struct APlayerController_execBlockActionKeys_Parms {
  // Bits 0 to 26 each select one action; -1 is a separate case in the block and unblock calls that
  // covers the whole key table.
  INT Mask;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, BlockActionKeys, -1, 0)
  SCRIPT_PARM(Mask, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, BlockActionKeys, -1)
typedef APlayerController_execBlockActionKeys_Parms APlayerController_execUnblockActionKeys_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, UnblockActionKeys, -1, 0)
  SCRIPT_PARM(Mask, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, UnblockActionKeys, -1)
typedef APlayerController_execBlockActionKeys_Parms APlayerController_execBlockLumenButtons_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, BlockLumenButtons, -1, 0)
  SCRIPT_PARM(Mask, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, BlockLumenButtons, -1)
typedef APlayerController_execBlockActionKeys_Parms APlayerController_execUnblockLumenButtons_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, UnblockLumenButtons, -1, 0)
  SCRIPT_PARM(Mask, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, UnblockLumenButtons, -1)

namespace {

// The loops test bits 0 to 26. Higher bits of a mask are recorded in BlockActionMask but select no
// keys.
enum { NUM_ACTION_BITS = 27, BIT_MOVE = 16, BIT_LOOK = 17 };

// Calls Func(Key) for each key (0 to 255) bound to one of the bit's commands.
template <class TFunc>
void ForEachActionKey(APlayerController* PC, INT Bit, UBOOL bCheck, TFunc&& Func) {
  const TArray<FString> Commands = PC->GetActionCommands(Bit, bCheck);
  for (INT c = 0; c < Commands.Num(); c++) {
    // Index is the resume point of the search. With a command bound in entries 3 and 7 it goes
    // from -1 to 3 to 7, and the next call returns -1. A key bound to several of the commands is
    // passed to Func more than once.
    INT Index = -1;
    for (INT Key; (Key = PC->GetInputKey(Commands(c), &Index)) != -1;)
      if (Key >= 0 && Key < 256)
        Func(Key);
  }
}

// Releases a held key through the engine, as a real release: it passes the
// interactions and runs the key's binding, so its buttons fall back to 0.
void ReleaseIfHeld(APlayerController* PC, INT Key) {
  UViewport* Viewport = Cast<UViewport>(PC->Player);
  UInput* Input = Viewport ? Viewport->Input : nullptr;
  // A player without a viewport, or a key that is already up, needs no release.
  if (!Input || !Input->KeyDownTable[Clamp(Key, 0, INPUT_NUM_KEYS - 1)])
    return;
  ULevel* Level = PC->GetLevel();
  if (Level && Level->Engine)
    Level->Engine->InputEvent(Viewport, (EInputKey)Key, IST_Release, 0.f, 0);
}

// Runs an action-key operation with bUpdatingActionKeys set, asking script for
// the key lists first when they are not ready.
template <class TFunc>
auto WithKeyLists(APlayerController* PC, TFunc&& Func) {
  // The flag is a single bit, not a counter, so a nested call would clear it before the outer one
  // ends.
  PC->KeyBindingFlags |= APlayerController::bUpdatingActionKeys;
  // Nothing here sets bKeyBindingsReady, so script is asked again on each operation for as long as
  // it stays clear.
  if (!(PC->KeyBindingFlags & APlayerController::bKeyBindingsReady))
    PC->eventInitKeyBindings();
  // The result is held so the flag can be cleared after Func; Func therefore has to return a
  // value, which is why the block and unblock lambdas return 0.
  auto Result = Func();
  PC->KeyBindingFlags &= ~APlayerController::bUpdatingActionKeys;
  return Result;
}

}  // namespace

UBOOL APlayerController::eventMenuIsActive() {
  // Zeroed first, so the answer is false if no script code writes a result.
  APlayerController_eventMenuIsActive_Parms Parms{0};
  RaiseScriptEvent(this, ENGINE_MenuIsActive, &Parms);
  return Parms.ReturnValue != 0;
}

void APlayerController::eventInitKeyBindings() { RaiseScriptEvent(this, ENGINE_InitKeyBindings, nullptr); }

// Movement and look have two lists: the check looks for the movement commands and mouse axes,
// while blocking looks for the combined axes. Other bits from 0 to 26 use their ActionCommands
// entry; a bit outside that range gives an empty list, so no key is visited.
TArray<FString> APlayerController::GetActionCommands(INT Bit, UBOOL bInterceptCheck) {
  TArray<FString> Commands;
  auto Add = [&](const TCHAR* Text) { new (Commands) FString(Text); };
  if (Bit == BIT_MOVE && bInterceptCheck) {
    for (const TCHAR* Text : {"StrafeLeft", "StrafeRight", "MoveForward", "MoveBackward"})
      Add(Text);
  } else if (Bit == BIT_MOVE) {
    Add("Axis aStrafe");
    Add("Axis aBaseY");
  } else if (Bit == BIT_LOOK && bInterceptCheck) {
    Add("Axis aMouseX");
    Add("Axis aMouseY");
  } else if (Bit == BIT_LOOK) {
    Add("Axis aBaseX");
    Add("Axis aLookup");
  } else if (Bit >= 0 && Bit < NUM_ACTION_BITS) {
    Add(*ActionCommands[Bit]);
  }
  return Commands;
}

// The search starts after *Index, or at 0 when it is negative, and leaves *Index at the match. The
// whole command is compared without regard to case: "moveforward" matches "MoveForward", but a
// longer command that merely contains it does not.
INT APlayerController::GetInputKey(const FString& Command, INT* Index) {
  for (INT i = *Index < 0 ? 0 : *Index + 1; i < KeyCommands.Num(); i++) {
    *Index = i;
    if (appStricmp(*KeyCommands(i).Command, *Command) == 0)
      return KeyCommands(i).KeyCode;
  }
  return -1;
}

void APlayerController::BlockActionKeys(INT Mask) {
  WithKeyLists(this, [&] {
    BlockActionMask |= Mask;
    if (Mask == -1) {
      for (INT Key = 0; Key < 256; Key++) {
        // The release comes before the block: a blocked key no longer runs its binding, so its
        // button would otherwise stay pressed.
        ReleaseIfHeld(this, Key);
        KeyBlockTable[Key] = 1;
      }
      // The pause and home-menu buttons keep working.
      for (INT i = 0; i < KeyDescriptions.Num(); i++) {
        const FKeyBindingStruct& Entry = KeyDescriptions(i);
        // The range test guards the 256-entry table. These keys were released above like the rest;
        // only their block is lifted.
        if (Entry.KeyName.Len() && Entry.KeyCode >= 0 && Entry.KeyCode < 256 &&
            (appStricmp(*Entry.ButtonToken, "%button_START%") == 0 ||
             appStricmp(*Entry.ButtonToken, "%button_orb_2%") == 0))
          KeyBlockTable[Entry.KeyCode] = 0;
      }
      LookInputFlags |= bBlockLookInput;
      return 0;
    }
    for (INT Bit = 0; Bit < NUM_ACTION_BITS; Bit++) {
      // A mask of 0x20001 selects bit 0 and bit 17, the look axes.
      if (!(Mask & (1 << Bit)))
        continue;
      // The movement and look axes are blocked without releasing their keys.
      const UBOOL bRelease = Bit != BIT_MOVE && Bit != BIT_LOOK;
      ForEachActionKey(this, Bit, 0, [&](INT Key) {
        if (bRelease)
          ReleaseIfHeld(this, Key);
        KeyBlockTable[Key] = 1;
      });
      // Set even when no key is bound to the look axes.
      if (Bit == BIT_LOOK)
        LookInputFlags |= bBlockLookInput;
    }
    return 0;
  });
}

void APlayerController::UnblockActionKeys(INT Mask) {
  WithKeyLists(this, [&] {
    // Clears just the given bits: after a full block, unblocking 0x4 leaves 0xFFFFFFFB. A mask of
    // -1 clears them all.
    BlockActionMask &= ~Mask;
    if (Mask == -1) {
      appMemzero(KeyBlockTable, sizeof(KeyBlockTable));
      LookInputFlags &= ~bBlockLookInput;
      return 0;
    }
    for (INT Bit = 0; Bit < NUM_ACTION_BITS; Bit++) {
      if (!(Mask & (1 << Bit)))
        continue;
      // The table holds one flag per key, not a count, so a single unblock ends several blocks of
      // the same key. Nothing is pressed again here.
      ForEachActionKey(this, Bit, 0, [&](INT Key) { KeyBlockTable[Key] = 0; });
      if (Bit == BIT_LOOK)
        LookInputFlags &= ~bBlockLookInput;
    }
    return 0;
  });
}

UBOOL APlayerController::CheckForInterceptedActionKeys(INT Mask) {
  return WithKeyLists(this, [&] {
    UBOOL bIntercepted = 0;
    for (INT Bit = 0; Bit < NUM_ACTION_BITS; Bit++)
      if (Mask & (1 << Bit))
        ForEachActionKey(this, Bit, 1, [&](INT Key) { bIntercepted |= InterceptedKeys[Key] != 0; });
    return bIntercepted;
  });
}

void APlayerController::execBlockActionKeys(FFrame& Stack, RESULT_DECL) {
  // The argument is read from the script code, and P_FINISH closes the parameter list before the
  // native does its work.
  P_GET_INT(Mask);
  P_FINISH;
  BlockActionKeys(Mask);
}
// The -1 registers the native without a fixed index, matching the -1 in its declaration above.
IMPLEMENT_FUNCTION(APlayerController, -1, execBlockActionKeys)

void APlayerController::execUnblockActionKeys(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Mask);
  P_FINISH;
  UnblockActionKeys(Mask);
}
IMPLEMENT_FUNCTION(APlayerController, -1, execUnblockActionKeys)

// The Lumen-button natives read their argument and do nothing.
void APlayerController::execBlockLumenButtons(FFrame& Stack, RESULT_DECL) {
  // The argument still has to be consumed, or script execution would go on in the middle of the
  // call's parameters.
  P_GET_INT(Mask);
  P_FINISH;
}
IMPLEMENT_FUNCTION(APlayerController, -1, execBlockLumenButtons)

void APlayerController::execUnblockLumenButtons(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Mask);
  P_FINISH;
}
IMPLEMENT_FUNCTION(APlayerController, -1, execUnblockLumenButtons)
