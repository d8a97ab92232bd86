// Commandlets: Main runs the script function "Main", and the script native
// "Main" runs the commandlet's Main, so a native override is reachable from
// script under the same name.
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/TextBuffer.h"
#include "Core/Script/Frame.h"

BEGIN_SCRIPT_LAYOUT(UCommandlet)
  SCRIPT_PROPERTY(HelpCmd, 0)
  SCRIPT_PROPERTY(HelpOneLiner, 0)
  SCRIPT_PROPERTY(HelpUsage, 0)
  SCRIPT_PROPERTY(HelpWebLink, 0)
  SCRIPT_PROPERTY(HelpParm, 0)
  SCRIPT_PROPERTY(HelpDesc, 0)
  SCRIPT_PROPERTY_AS(RunFlags, INT, 0)
END_SCRIPT_LAYOUT(UCommandlet)

// "Main" is a native event: script calls reach execMain, and a script class
// overrides it with its own body.
BEGIN_SCRIPT_EVENT(UCommandlet, Main, FUNC_Native)
  SCRIPT_PARM(Parms, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UCommandlet, Main)

INT UCommandlet::Main(const TCHAR* Parms) { return eventMain(FString(Parms)); }

INT UCommandlet::eventMain(const FString& Parms) {
  UCommandlet_eventMain_Parms EventParms{Parms, 0};
  // The native declaration is no implementation: its body is execMain, which
  // runs Main, which would raise this event again without end.
  UFunction* Function = FindFunction(FName("Main"));
  if (Function && !(Function->FunctionFlags & FUNC_Native))
    ProcessEvent(Function, &EventParms);
  return EventParms.ReturnValue;
}

void UCommandlet::execMain(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Parms);
  P_FINISH;
  *(INT*)Result = Main(*Parms);
}

FNativeEntry GCoreUCommandletNatives[] = {
    MAP_NATIVE(UCommandlet, execMain)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Core, UCommandlet)
