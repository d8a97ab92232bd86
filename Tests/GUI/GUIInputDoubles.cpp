/*
 * Replaces script event dispatch with a log and canned answers, so tests can check the order of
 * events without running script. Each ProcessEvent override funnels into Answer, which appends to
 * GGUIEvents, runs GGUIHook, then looks up GAnswers. Both the log and the answers are globals
 * shared by all doubles.
 */
#include "Tests/GUI/GUIInputDoubles.h"

#include "Core/Object/Class.h"
#include "GUI/GUINames.h"
#include "Tests/GUI/GUITestFixture.h"

IMPLEMENT_CLASS(UTestInputComponent)
IMPLEMENT_CLASS(UTestInputTab)
IMPLEMENT_CLASS(UTestInputMulti)
IMPLEMENT_CLASS(UTestInputPage)
IMPLEMENT_CLASS(UTestExecViewport)

std::map<std::string, bool> GAnswers;

namespace {

void Answer(UObject* Self, UFunction* Function, void* Parms) {
  if (!Function) {
    GGUIEvents.push_back(std::string(Self->GetName()) + " ?");
    return;
  }
  // The casts below need the state byte or hint string to sit first in Parms.
  std::string Line = std::string(Self->GetName()) + " " + *Function->GetFName();
  // Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
  if (Function->GetFName() == GUI_MenuStateChange)
    Line.append(" ").append(std::to_string(*(BYTE*)Parms));
  else if (Function->GetFName() == GUI_ChangeHint)
    Line.append(" \"").append(**(FString*)Parms).append("\"");
  GGUIEvents.push_back(Line);
  // Runs before the lookup, so a hook can still change the answer to this very event.
  if (GGUIHook)
    GGUIHook(Self, Function->GetFName(), Parms);
  auto Found = GAnswers.find(std::string(Self->GetName()) + " " + *Function->GetFName());
  // The object's own entry wins: "Page OnCanClose" is tried before "OnCanClose".
  if (Found == GAnswers.end())
    Found = GAnswers.find(*Function->GetFName());
  // An offset of 0xFFFF means no return value, so Parms stays unwritten.
  if (Found != GAnswers.end() && Function->ReturnValueOffset != 0xFFFF)
    *(DWORD*)((BYTE*)Parms + Function->ReturnValueOffset) = Found->second ? 0x80000000u : 0u;
}

}  // namespace

void UTestInputComponent::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  Answer(this, Function, Parms);
}

void UTestInputTab::ProcessEvent(UFunction* Function, void* Parms, void* Result) { Answer(this, Function, Parms); }

void UTestInputMulti::ProcessEvent(UFunction* Function, void* Parms, void* Result) { Answer(this, Function, Parms); }

void UTestInputPage::ProcessEvent(UFunction* Function, void* Parms, void* Result) { Answer(this, Function, Parms); }

UBOOL UTestInputPage::NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) {
  // Logged before the base call, so "Page Key 27 3" precedes the "Page OnCanClose" it triggers.
  GGUIEvents.push_back(std::string(GetName()) + " Key " + std::to_string(Key) + " " + std::to_string(State));
  return UGUIPage::NativeKeyEvent(Key, State, Delta);
}

UBOOL UTestInputPage::XControllerEvent(INT Id, eXControllerCodes Code) {
  GGUIEvents.push_back(std::string(GetName()) + " Code " + std::to_string((INT)Code));
  return UGUIPage::XControllerEvent(Id, Code);
}

UBOOL UTestExecViewport::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  GGUIEvents.push_back(std::string("Exec ") + Cmd);
  return 0;
}
