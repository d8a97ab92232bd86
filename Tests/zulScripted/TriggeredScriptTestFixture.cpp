/*
 * Gives tests a level with a triggered script whose clock they control, and runs assembled state
 * code on it. SetUp loads the script package and places the script. Start wraps a test's calls in
 * a new state and runs it at once, after which Latent tells which poll is pending.
 */
#include "Tests/zulScripted/TriggeredScriptTestFixture.h"

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "zulScripted/zulScriptedClasses.h"
#include "zulScripted/zulScriptedNames.h"

IMPLEMENT_CLASS(ATestTriggeredScript)

FLOAT ATestTriggeredScript::Now = 0.f;

void ATestTriggeredScript::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  ATriggeredScript::ProcessEvent(Function, Parms, Result);
  // The base call runs first, so this answer replaces whatever it left in ReturnValue.
  if (Function->GetFName() == ZULSCRIPTED_GetAbsoluteTime)
    ((ATriggeredScript_eventGetAbsoluteTime_Parms*)Parms)->ReturnValue = Now;
}

void FTriggeredScriptTest::SetUp() {
  FzulBaseTest::SetUp();
  RegisterzulScriptedClasses();
  // A static initializer runs once per process, so the lookups are not added again for each test.
  static const bool bLookups = [] {
    for (FNativeLookupFunc Find : GzulScriptedNativeLookups)
      AddNativeLookup(Find);
    return true;
  }();
  (void)bLookups;
  FString Error;
  ASSERT_TRUE(WriteComposedTablePackage("zulScripted", &Error)) << *Error;
  ResetOtherLoaders();
  ASSERT_NE(UObject::LoadPackage(nullptr, "zulScripted", 0), nullptr) << Warn.All();
  // Now is static and would otherwise carry over from the previous test.
  ATestTriggeredScript::Now = 0.f;
  ScriptClass = MakeTestScriptClass("TestScript", ATestTriggeredScript::StaticClass());
  Script = (ATestTriggeredScript*)Place(ScriptClass, "Script", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Script->LocalNetRole = ROLE_Authority;
}

FScriptObject FTriggeredScriptTest::Native(const TCHAR* Name) {
  UFunction* Function = Script->FindFunction(FName(Name));
  EXPECT_NE(Function, nullptr) << Name;
  return O(Function);
}

void FTriggeredScriptTest::Start(const std::function<void(FScriptAssembler&)>& Code) {
  // A new name per call, Sequence0 then Sequence1, lets one test start several sequences on the
  // same class.
  UState* State = AddTestState(ScriptClass, *FString::Printf("Sequence%d", StateCount++));
  FScriptAssembler A;
  A.Label("Begin");
  Code(A);
  A.Stop();
  // Read before LabelTable appends its bytes: with code ending at offset 20, the table offset is
  // 21.
  const INT TableOffset = A.Offset() + 1;
  A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
  SetScript(State, A.MemoryForm());
  State->LabelTableOffset = (_WORD)TableOffset;
  if (!Script->GetStateFrame())
    Script->InitExecution();
  ASSERT_EQ(Script->GotoState(State->GetFName()), GOTOSTATE_Success);
  ASSERT_TRUE(Script->GotoLabel(FName("Begin")));
  Script->ProcessState(0.1f);
}

INT FTriggeredScriptTest::Latent() const {
  const FStateFrame* Frame = Script->GetStateFrame();
  return Frame ? Frame->LatentAction : 0;
}
