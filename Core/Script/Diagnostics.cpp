// Script diagnostics: the frame log device, the current script line from the
// debug-information records, the script stack print and the tracing switch.
#include <cstdarg>

#include "Core/Object/Class.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/CoreInit.h"
#include "Core/Script/Frame.h"

INT GLineNo = INDEX_NONE;
FFrameLogDevice FFrame::LogDevice;

// Reports never stop the program. On this host they go on to the log (the
// console's device discards them), so script faults show where lines are read.
void FFrameLogDevice::Serialize(const TCHAR* Text, EName Event) {
  if (Event == NAME_Critical || GIsStrict)
    FatalCount++;
  FOutputDevice* Target = Forward ? Forward : GLog;
  if (Target)
    Target->Serialize(Text, Event);
}

void FFrame::Log(const TCHAR* Text) { Logf(NAME_Log, "%s", Text); }

void FFrame::Logf(const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  LogDevice.Frame = this;
  LogDevice.LogfV(NAME_Log, Format, Args);
  va_end(Args);
}

void FFrame::Logf(EName Event, const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  LogDevice.Frame = this;
  LogDevice.LogfV(Event, Format, Args);
  va_end(Args);
}

// A record of the compiler: version, line, text position and the operation's
// text. A record of another version than 100 is reported and passed over as a
// whole (the console would stop in front of it and run it again for ever).
void UObject::execDebugInfo(FFrame& Stack, RESULT_DECL) {
  const INT Version = Stack.ReadInt();
  const INT Line = Stack.ReadInt();
  Stack.ReadInt();
  while (*Stack.Code++)
    ;
  if (Version != SCRIPT_DEBUG_INFO_VERSION) {
    Stack.Logf(NAME_Critical, "Debug information of version %i passed over", Version);
    return;
  }
  GLineNo = Line;
}
IMPLEMENT_FUNCTION(UObject, EX_DebugInfo, execDebugInfo)

FString UObject::PrintScriptStack(FFrame& Frame) {
  FString Out;
  INT Depth = 1;
  for (FFrame* F = &Frame; F; F = F->PreviousFrame, Depth++) {
    FString Line;
    for (INT i = 0; i < Depth; i++)
      Line += ">";
    UStruct* Node = F->Node;
    UClass* Owner = Node ? Node->GetOwnerClass() : nullptr;
    Line += FString::Printf("[%s] %s::%s", F->Object ? F->Object->GetName() : "None", Owner ? Owner->GetName() : "None",
                            Node ? Node->GetName() : "None");
    Line += "  Params:";
    if (Node && F->Locals && (Node->GetClass()->ClassFlags & CLASS_IsAUFunction)) {
      for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Node); It; ++It) {
        if (!(It->PropertyFlags & CPF_Parm) || !(It->GetFlags() & RF_Public))
          continue;
        FString Value;
        It->ExportText(0, Value, F->Locals, F->Locals, 0);
        Line += FString::Printf(" %s = %s ", It->GetName(), *Value);
      }
    }
    Out += Line;
    Out += "\n";
  }
  return Out;
}

void UObject::execPrintScriptStack(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  const FString Text = PrintScriptStack(Stack);
  Stack.Log(*Text);
}
IMPLEMENT_FUNCTION(UObject, -1, execPrintScriptStack)

void UObject::execSetUTracing(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bNewUTracing);
  P_FINISH;
  GIsUTracing = bNewUTracing ? ~(UBOOL)0 : 0;
  *(DWORD*)Result = 0;
}
IMPLEMENT_FUNCTION(UObject, -1, execSetUTracing)

void UObject::execIsUTracing(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = GIsUTracing ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(UObject, -1, execIsUTracing)
