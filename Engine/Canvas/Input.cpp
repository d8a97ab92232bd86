// The viewport's input object: registration and the held-key table.
#include "Engine/Canvas/Input.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UInput)

BEGIN_SCRIPT_LAYOUT(UInput)
  SCRIPT_NATIVE(KeyDownTable)
END_SCRIPT_LAYOUT(UInput)

void UInput::StaticInitInput() {}

void UInput::Init(UViewport* InViewport) {
  Viewport = InViewport;
  ResetInput();
}

UBOOL UInput::PreProcess(EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) {
  if (Action == IST_Press) {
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

UBOOL UInput::Process(FOutputDevice& Ar, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra) { return 0; }

void UInput::ResetInput() {
  for (BYTE& Held : KeyDownTable)
    Held = 0;
}
