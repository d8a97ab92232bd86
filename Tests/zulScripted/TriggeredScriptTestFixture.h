// The scripted-sequence tests' fixture: the zulBase level with the
// zulScripted classes registered, their lookups entered and zulScripted.u
// composed and loaded, and a triggered script of a fresh script class (its
// GetAbsoluteTime answers Now) whose state code the tests assemble: each
// call goes to a native of the triggered script found by name.
#pragma once

#include <functional>

#include "Tests/zulBase/zulBaseTestFixture.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "zulScripted/TriggeredScript.h"

// A triggered script whose script time is Now.
class ATestTriggeredScript : public ATriggeredScript {
  DECLARE_CLASS(ATestTriggeredScript, ATriggeredScript, 0, "zulScriptedTest")

public:
  static FLOAT Now;
  virtual ~ATestTriggeredScript() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class FTriggeredScriptTest : public FzulBaseTest {
public:
  UClass* ScriptClass = nullptr;
  ATestTriggeredScript* Script = nullptr;
  INT StateCount = 0;

  void SetUp() override;

  // A name as an assembled script's name constant.
  static FScriptName N(const char* Text) { return FScriptName(Text, FName(Text).GetIndex()); }
  // The triggered script's native function Name, as script calls it.
  FScriptObject Native(const TCHAR* Name);
  // Runs state code: Code, then a stop; the script starts it at once.
  void Start(const std::function<void(FScriptAssembler&)>& Code);
  // One tick of the state code.
  void Poll(FLOAT DeltaSeconds = 0.1f) { Script->ProcessState(DeltaSeconds); }
  INT Latent() const;
};
