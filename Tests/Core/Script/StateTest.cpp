// States: entering and leaving them, labels, probe masks, the state natives and
// the runner of state code with latent actions.
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/Frame.h"

namespace {

// Adds helpers for building states to the script fixture. The tests follow the order of execution
// through the numbers that script code records on Obj.
class StateTest : public ScriptTest {
public:
  // The mask bit of a probe name, counted from NAME_PROBEMIN. The 1 is widened to 64 bits before
  // the shift, since a plain int would overflow for the higher probes.
  static QWORD Bit(EName Name) { return (QWORD)1 << ((INT)Name - (INT)NAME_PROBEMIN); }

  // Gives a state its code and label table (labels: name -> assembler label).
  static void SetStateCode(UState* State, FScriptAssembler& A,
                           std::initializer_list<std::pair<FScriptName, const char*>> Labels) {
    // The offset has to be read before the table is appended. The extra 1 steps over the table's
    // token byte, so that the offset points at the first entry.
    const INT TableOffset = A.Offset() + 1;
    A.LabelTable(Labels);
    SetScript(State, A.MemoryForm());
    // The field has 16 bits, so the code in front of the table must stay below 65536 bytes.
    State->LabelTableOffset = (_WORD)TableOffset;
  }

  // A function of a state (or class) whose body records Value.
  static void AddRecorder(UStruct* Owner, const TCHAR* Name, INT Value) {
    // Each callback in a test gets a different Value, so the recorded list shows which callbacks
    // ran and in what order.
    FTestScriptFunction Builder(Owner, Name);
    UFunction* Function = Builder.Finish();
    FScriptAssembler A;
    A.NativeCall(TESTNATIVE_Record).IntConst(Value).EndParms().Return().Nothing();
    SetScript(Function, A.MemoryForm());
  }

  // Runs script that calls the state native GotoState(State, Label).
  void ScriptGotoState(const char* State, const char* Label) {
    // A null argument is written as the Nothing token, which leaves that parameter to the native's
    // default: the current state, or the label Begin.
    FScriptAssembler A;
    A.NativeCall(113);
    if (State)
      A.NameConst(N(State));
    else
      A.Nothing();
    if (Label)
      A.NameConst(N(Label));
    else
      A.Nothing();
    A.EndParms();
    INT Unused = 0;
    EvalInto(A, &Unused);
  }

  // Copies the engine array into a standard vector, which the test macros can compare and print.
  std::vector<INT> Recorded() const {
    std::vector<INT> Out;
    for (INT i = 0; i < Obj->Recorded.Num(); i++)
      Out.push_back(Obj->Recorded(i));
    return Out;
  }
};

TEST_F(StateTest, StateCodeRunsJumpsToLabelsAndSleepsUntilThePollEndsTheWait) {
  UState* Running = AddTestState(Class, "Running");
  FScriptAssembler A;
  A.Label("Begin").NativeCall(TESTNATIVE_Record).IntConst(1).EndParms();
  A.NativeCall(TESTNATIVE_Sleep).FloatConst(0.5f).EndParms();
  A.NativeCall(TESTNATIVE_Record).IntConst(2).EndParms();
  // The jump has to skip the call that records 99, so a 99 in the list would mean that the label
  // was not followed.
  A.GotoLabel().NameConst(N("Done"));
  A.NativeCall(TESTNATIVE_Record).IntConst(99).EndParms();
  A.Label("Done").NativeCall(TESTNATIVE_Record).IntConst(3).EndParms();
  A.Stop();
  // The label table is appended behind the final Stop, so this call comes after all of the state's
  // code is assembled.
  SetStateCode(Running, A, {{N("Begin"), "Begin"}, {N("Done"), "Done"}});

  // Entering the state only places the code pointer at Begin. Nothing is recorded until
  // ProcessState runs the code.
  ScriptGotoState("Running", nullptr);
  FStateFrame* Frame = Obj->GetStateFrame();
  ASSERT_EQ(Frame->StateNode, Running);
  ASSERT_NE(Frame->Code, nullptr);

  // The first tick records 1, starts the wait of 0.5 and stops there. It does not poll, so its own
  // 0.2 is not taken off the wait.
  Obj->ProcessState(0.2f);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1}));
  EXPECT_EQ(Frame->LatentAction, TESTNATIVE_PollSleep);
  Obj->ProcessState(0.2f);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1}));
  EXPECT_EQ(Obj->Polls, 1);
  // The second tick left 0.3 of the wait, which 0.4 uses up. The code behind the sleep then runs
  // in this same tick and records 2 and 3.
  Obj->ProcessState(0.4f);
  EXPECT_EQ(Obj->Polls, 2);
  EXPECT_EQ(Frame->LatentAction, 0);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 2, 3}));
  // Stop clears the code pointer, and that is why later ticks find nothing to run.
  EXPECT_EQ(Frame->Code, nullptr);
  // Stopped code stays stopped.
  Obj->ProcessState(0.4f);
  EXPECT_EQ(Recorded().size(), 3u);
}

TEST_F(StateTest, EnteringAStateOrLabelCancelsTheLatentAction) {
  UState* Running = AddTestState(Class, "Running");
  FScriptAssembler A;
  // The wait of 10 is far longer than the single tick below, so only the jump to the label can
  // have ended it.
  A.Label("Begin").NativeCall(TESTNATIVE_Sleep).FloatConst(10.f).EndParms().Stop();
  SetStateCode(Running, A, {{N("Begin"), "Begin"}});
  ScriptGotoState("Running", nullptr);
  Obj->ProcessState(0.1f);
  ASSERT_EQ(Obj->GetStateFrame()->LatentAction, TESTNATIVE_PollSleep);
  EXPECT_TRUE(Obj->GotoLabel(NAME_Begin));
  EXPECT_EQ(Obj->GetStateFrame()->LatentAction, 0);
}

TEST_F(StateTest, GotoStateFromEndStateIsPreempted) {
  // A state's probe mask is built from the class mask, so both callbacks need their bits there
  // before any state is entered.
  Class->ProbeMask |= Bit(NAME_BeginState) | Bit(NAME_EndState);
  UState* StateA = AddTestState(Class, "A");
  UState* StateB = AddTestState(Class, "B");
  UState* StateC = AddTestState(Class, "C");
  FTestScriptFunction EndBuilder(StateA, "EndState");
  FScriptAssembler End;
  End.NativeCall(TESTNATIVE_Record).IntConst(1).EndParms();
  // Changes state from inside the callback that runs while A is being left, which nests one
  // transition in another.
  End.NativeCall(113).NameConst(N("C")).Nothing().EndParms().Return().Nothing();
  Script(EndBuilder, End);
  AddRecorder(StateB, "BeginState", 2);
  AddRecorder(StateC, "BeginState", 3);

  EXPECT_EQ(Obj->GotoState(FName("A")), GOTOSTATE_Success);
  // EndState of A records 1 and moves to C, whose BeginState records 3. When control returns, the
  // outer change finds the object in another state and gives up, so the 2 of B is missing from the
  // list.
  EXPECT_EQ(Obj->GotoState(FName("B")), GOTOSTATE_Preempted);
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, StateC);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 3}));
  // The flag that marks a running EndState must be cleared on the preempted path as well.
  EXPECT_FALSE(Obj->GetFlags() & RF_InEndState);
  // Leaving C runs no EndState of A again.
  EXPECT_EQ(Obj->GotoState(FName("B")), GOTOSTATE_Success);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 3, 2}));
  (void)StateB;
}

TEST_F(StateTest, SameStateWithALabelJumpsWithoutBeginOrEndState) {
  Class->ProbeMask |= Bit(NAME_BeginState) | Bit(NAME_EndState);
  UState* StateA = AddTestState(Class, "A");
  AddRecorder(StateA, "BeginState", 1);
  AddRecorder(StateA, "EndState", 2);
  FScriptAssembler A;
  // Each section ends in its own Stop, so running Begin does not fall through into Second.
  A.Label("Begin").NativeCall(TESTNATIVE_Record).IntConst(10).EndParms().Stop();
  A.Label("Second").NativeCall(TESTNATIVE_Record).IntConst(20).EndParms().Stop();
  SetStateCode(StateA, A, {{N("Begin"), "Begin"}, {N("Second"), "Second"}});

  // BeginState records its 1 during the transition itself, and the 10 follows only when
  // ProcessState runs the code.
  ScriptGotoState("A", nullptr);
  Obj->ProcessState(0.f);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 10}));
  // The target is the current state, so only the code pointer moves. Neither another 1 nor a 2 may
  // show up in the list.
  ScriptGotoState("A", "Second");
  Obj->ProcessState(0.f);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 10, 20}));
  // Without a label the state native goes to Begin.
  ScriptGotoState(nullptr, nullptr);
  Obj->ProcessState(0.f);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 10, 20, 10}));
  EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(StateTest, MissingStatesAndLabelsAreReported) {
  UState* StateA = AddTestState(Class, "A");
  ScriptGotoState("Nowhere", nullptr);
  // The label that was not given is printed as None.
  EXPECT_TRUE(Log.Has("GotoState (Nowhere None): State not found"));
  // In no state, the frame's node is the class itself, and a failed change leaves it so.
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, (UState*)Class);
  ScriptGotoState("A", "Missing");
  EXPECT_TRUE(Log.Has("GotoState (A Missing): Label not found"));
  // A missing label does not undo the change. A is entered, but with no code to run.
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, StateA);
  EXPECT_EQ(Obj->GetStateFrame()->Code, nullptr);
  INT Unused = 0;
  EvalInto(FScriptAssembler().GotoLabel().NameConst(N("Elsewhere")), &Unused);
  EXPECT_TRUE(Log.Has("GotoLabel (Elsewhere): Label not found"));
}

TEST_F(StateTest, AutoStateIsTheFirstMarkedOne) {
  // No auto state: no state, no report.
  Log.Lines.clear();
  ScriptGotoState("Auto", nullptr);
  EXPECT_TRUE(Log.Lines.empty());
  // The call from C++ still tells its caller that nothing was found, although the script native
  // stays silent for Auto.
  EXPECT_EQ(Obj->GotoState(NAME_Auto), GOTOSTATE_NotFound);
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, (UState*)Class);

  AddTestState(Class, "Plain");
  // Plain is passed over because it lacks the mark, and Later has the mark too, so success alone
  // would not show which one was chosen.
  UState* Idle = AddTestState(Class, "Idle", nullptr, STATE_Auto);
  AddTestState(Class, "Later", nullptr, STATE_Auto);
  EXPECT_EQ(Obj->GotoState(NAME_Auto), GOTOSTATE_Success);
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, Idle);
}

TEST_F(StateTest, ProbeMasksFollowTheStateAndEnableAndDisable) {
  Class->ProbeMask |= Bit(NAME_Tick) | Bit(NAME_Touch);
  UState* Calm = AddTestState(Class, "Calm");
  // A cleared bit in IgnoreMask means that the state ignores that probe.
  Calm->IgnoreMask &= ~Bit(NAME_Touch);
  UState* Busy = AddTestState(Class, "Busy");
  (void)Busy;

  ASSERT_EQ(Obj->GotoState(FName("Calm")), GOTOSTATE_Success);
  EXPECT_TRUE(Obj->IsProbing(NAME_Tick));
  EXPECT_FALSE(Obj->IsProbing(NAME_Touch));
  // Not a probe name: always probed.
  EXPECT_TRUE(Obj->IsProbing(FName("SomethingElse")));

  INT Unused = 0;
  // Native 118 disables a probe for the object and 117 enables it. Neither can switch on a probe
  // that the state ignores.
  EvalInto(FScriptAssembler().NativeCall(118).NameConst(N("Tick")).EndParms(), &Unused);
  EXPECT_FALSE(Obj->IsProbing(NAME_Tick));
  // Touch is ignored by the state: enabling it changes nothing.
  EvalInto(FScriptAssembler().NativeCall(117).NameConst(N("Touch")).EndParms(), &Unused);
  EXPECT_FALSE(Obj->IsProbing(NAME_Touch));
  EXPECT_TRUE(Log.Lines.empty());
  EvalInto(FScriptAssembler().NativeCall(117).NameConst(N("Tick")).EndParms(), &Unused);
  EXPECT_TRUE(Obj->IsProbing(NAME_Tick));
  EvalInto(FScriptAssembler().NativeCall(117).NameConst(N("NotAProbe")).EndParms(), &Unused);
  EXPECT_TRUE(Log.Has("Enable: 'NotAProbe' is not a probe function"));

  // A state change recomputes the mask.
  EvalInto(FScriptAssembler().NativeCall(118).NameConst(N("Tick")).EndParms(), &Unused);
  // Tick was disabled just before, yet it is probed again here because the mask is rebuilt for the
  // new state. Touch returns because Busy does not ignore it.
  ASSERT_EQ(Obj->GotoState(FName("Busy")), GOTOSTATE_Success);
  EXPECT_TRUE(Obj->IsProbing(NAME_Tick));
  EXPECT_TRUE(Obj->IsProbing(NAME_Touch));
  // The class mask has no Timer bit, so no state can make it probed.
  EXPECT_FALSE(Obj->IsProbing(NAME_Timer));
}

TEST_F(StateTest, IsInStateAndGetStateName) {
  UState* Base = AddTestState(Class, "Base");
  AddTestState(Class, "Derived", Base);
  auto IsInState = [&](const char* Name) {
    return Eval<DWORD>(FScriptAssembler().NativeCall(281).NameConst(N(Name)).EndParms()) != 0;
  };
  auto StateName = [&]() {
    FName Name = Eval<FName>(FScriptAssembler().ExtendedNativeCall(284).EndParms(), FName(NAME_None));
    return std::string(*Name);
  };
  // In no state, the native gives the name of the class.
  EXPECT_EQ(StateName(), Class->GetName());
  EXPECT_FALSE(IsInState("Base"));
  ASSERT_EQ(Obj->GotoState(FName("Derived")), GOTOSTATE_Success);
  EXPECT_TRUE(IsInState("Derived"));
  // The test climbs from the current state to its super states, so being in Derived also counts as
  // being in Base.
  EXPECT_TRUE(IsInState("Base"));
  EXPECT_FALSE(IsInState("Other"));
  EXPECT_EQ(StateName(), "Derived");
}

TEST_F(StateTest, LabelsOfASuperStateAreFound) {
  UState* Base = AddTestState(Class, "Base");
  FScriptAssembler A;
  A.Label("Begin").NativeCall(TESTNATIVE_Record).IntConst(5).EndParms().Stop();
  SetStateCode(Base, A, {{N("Begin"), "Begin"}});
  AddTestState(Class, "Derived", Base);
  ScriptGotoState("Derived", nullptr);
  // Derived has no labels, so the search goes on to Base. Node then names the state that owns the
  // running code, which here is not the state entered.
  EXPECT_EQ(Obj->GetStateFrame()->Node, Base);
  Obj->ProcessState(0.f);
  EXPECT_EQ(Recorded(), (std::vector<INT>{5}));
}

TEST_F(StateTest, RunnerStopsAfterFiveStateChangesInOneTick) {
  const char* Names[] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7"};
  UState* States[7];
  for (INT i = 0; i < 7; i++)
    States[i] = AddTestState(Class, Names[i]);
  for (INT i = 0; i < 7; i++) {
    FScriptAssembler A;
    A.Label("Begin").NativeCall(TESTNATIVE_Record).IntConst(i + 1).EndParms();
    // Each state but the last moves on to the next one, so the chain of seven would run through in
    // one tick if nothing limited it.
    if (i < 6)
      A.NativeCall(113).NameConst(N(Names[i + 1])).Nothing().EndParms();
    A.Stop();
    SetStateCode(States[i], A, {{N("Begin"), "Begin"}});
  }
  ScriptGotoState("S1", nullptr);
  Obj->ProcessState(0.f);
  // The change to S6 is the fifth, so the tick ends with S6 entered but its code not yet run. The
  // next tick starts there, records 6, changes once more and records 7.
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, States[5]);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 2, 3, 4, 5}));
  Obj->ProcessState(0.f);
  EXPECT_EQ(Obj->GetStateFrame()->StateNode, States[6]);
  EXPECT_EQ(Recorded(), (std::vector<INT>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(StateTest, DyingObjectRunsNoStateCode) {
  UState* Running = AddTestState(Class, "Running");
  FScriptAssembler A;
  A.Label("Begin").NativeCall(TESTNATIVE_Record).IntConst(1).EndParms().Stop();
  SetStateCode(Running, A, {{N("Begin"), "Begin"}});
  ScriptGotoState("Running", nullptr);
  // Set after the state is entered, so there is code ready to run and only this mark can hold it
  // back.
  Obj->PendingKill = 1;
  Obj->ProcessState(0.f);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(StateTest, ObjectWithoutAStateFrame) {
  // Constructed directly and not through NewTestScriptObject as the fixture does, which leaves the
  // object without a state frame.
  UTestScriptObject* Plain = (UTestScriptObject*)UObject::StaticConstructObject(
      Class, UObject::GetTransientOuter(), FName("Plain"), 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Plain->GotoState(FName("Anything")), GOTOSTATE_NotFound);
  EXPECT_FALSE(Plain->GotoLabel(NAME_Begin));
  // Without a frame there is no mask to consult, so each probe counts as wanted, even one that the
  // class mask does not list.
  EXPECT_TRUE(Plain->IsProbing(NAME_Tick));
  // Nothing is checked afterwards. The call has to return without touching the frame that is not
  // there.
  Plain->ProcessState(0.f);
}

}  // namespace
