// Commandlets: Main runs the script function "Main", and the script native
// "Main" runs the commandlet's Main, so a native override is reachable from
// script under the same name.
#include "Class.h"
#include "TextBuffer.h"

INT UCommandlet::Main(const TCHAR* Parms) { return eventMain(FString(Parms)); }

INT UCommandlet::eventMain(const FString& Parms) {
  // The parameter block of the script function: the string, then the result.
  struct FMainParms {
    FString Parms;
    INT ReturnValue;
  } EventParms{Parms, 0};
  if (UFunction* Function = FindFunction(FName("Main")))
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
