// The machine-gun firing controllers: StopWaiting ends a Sleep of their
// state code at its next poll and does nothing otherwise.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "zulAI/AIControllerClasses.h"

namespace {

class FiringControllersTest : public FzulAITest {
public:
  // A controller of a script subclass of Parent whose state code sleeps
  // Seconds, then stops; started and run for one poll.
  AActor* Sleeping(UClass* Parent, FLOAT Seconds) {
    UClass* Class = MakeTestScriptClass(*FString::Printf("Firing%d", Made), Parent);
    UState* State = AddTestState(Class, *FString::Printf("Waiting%d", Made++));
    FScriptAssembler A;
    A.Label("Begin").NativeCall(NATIVE_Sleep).FloatConst(Seconds).EndParms();
    A.Stop();
    const INT TableOffset = A.Offset() + 1;
    A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
    SetScript(State, A.MemoryForm());
    State->LabelTableOffset = (_WORD)TableOffset;
    AActor* Controller = (AActor*)Make(Class);
    Controller->XLevel = Level;
    Controller->LevelInfo = Info;
    Controller->LocalNetRole = ROLE_Authority;
    Controller->InitExecution();
    EXPECT_EQ(Controller->GotoState(State->GetFName()), GOTOSTATE_Success);
    EXPECT_TRUE(Controller->GotoLabel(FName("Begin")));
    Controller->ProcessState(0.1f);
    return Controller;
  }
  static INT Latent(AActor* Controller) { return Controller->GetStateFrame()->LatentAction; }
  // Calls the controller's StopWaiting as script does.
  static void StopWaiting(AActor* Controller) {
    UFunction* Function = Controller->FindFunction(FName("StopWaiting"));
    ASSERT_NE(Function, nullptr);
    ASSERT_TRUE(Function->FunctionFlags & FUNC_Native);
    FFrame Stack(Controller);
    BYTE Code[] = {EX_EndFunctionParms};
    Stack.Code = Code;
    const Native Entry = Function->NativeEntry;
    (Controller->*Entry)(Stack, nullptr);
  }

private:
  INT Made = 0;
};

TEST_F(FiringControllersTest, StopWaitingEndsASleepAtItsNextPollAndNothingElse) {
  for (UClass* Parent : {AFiringControllerMG::StaticClass(), AFiringControllerHalftrackMG::StaticClass()}) {
    SCOPED_TRACE(Parent->GetName());
    AActor* Controller = Sleeping(Parent, 10.f);
    ASSERT_EQ(Latent(Controller), 384);
    StopWaiting(Controller);
    EXPECT_FLOAT_EQ(Controller->LatentSeconds, -1.f);
    EXPECT_EQ(Latent(Controller), 384) << "the sleep ends at the poll";
    Controller->ProcessState(0.1f);
    EXPECT_EQ(Latent(Controller), 0);
    // Outside a Sleep nothing changes.
    Controller->LatentSeconds = 2.f;
    StopWaiting(Controller);
    EXPECT_FLOAT_EQ(Controller->LatentSeconds, 2.f);
  }
}

}  // namespace
