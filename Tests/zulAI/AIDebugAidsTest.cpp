// The AI debugging aids: every native of the debug camera and the tracker
// binds by name, runs from assembled bytecode with its parameter list, and
// changes nothing.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/AIControllerClasses.h"

namespace {

// Each function calls every native of its class with arguments of the
// declared kinds, then returns 7 (reached only when every call read its
// parameters to the end).
const char* const kDebugAidsDeclarations = R"(
package zulAIDebugTest
class TestTracker extends zulAI.AIDebugTracker
  var int Marker
  function Exercise returns int
    code
      finalfunction InitializeTracker
      endparms
      finalfunction StartNewMove
      endparms
      finalfunction RemoveAllEnemies
      endparms
      finalfunction AnalyzeEnemies
      endparms
      finalfunction StartNewFiringCycle
      true
      endparms
      finalfunction SetMoveSuccess
      false
      endparms
      finalfunction AddFiringFactor
      byteconst 3
      endparms
      finalfunction AddMoveReason
      byteconst 200
      endparms
      finalfunction AddCachedPathNode
      noobject
      endparms
      finalfunction AddCandidatePathNode
      noobject
      endparms
      finalfunction AddExcludedPathNode
      noobject
      endparms
      finalfunction AddCoverPathNode
      noobject
      endparms
      finalfunction AddVantagePathNode
      noobject
      endparms
      finalfunction RemoveVantagePathNode
      noobject
      endparms
      finalfunction AddEnemy
      noobject
      endparms
      finalfunction RemoveEnemy
      noobject
      endparms
      finalfunction UpdateLastKnownLoc
      noobject
      vectorconst 1 2 3
      endparms
      finalfunction UpdateCSSData
      vectorconst 1 2 3
      vectorconst 4 5 6
      vectorconst 7 8 9
      endparms
      return
      intconst 7
    end

class TestCamera extends zulAI.AIDebugCamera
  function Exercise returns int
    code
      finalfunction DrawMoveModeHud
      noobject
      self
      true
      intconst 2
      endparms
      finalfunction DrawTargetModeHud
      self
      noobject
      false
      intconst 5
      endparms
      return
      intconst 7
    end
)";

// Checks the natives of the AI debug camera and tracker in two ways: by looking each one up by
// name, and by calling them from script bytecode. SetUp composes a package with one script
// subclass of each class, whose Exercise function calls the natives in turn and returns 7. The
// Exercise helper creates an object of such a subclass, runs the function and hands back both the
// result and the object, so that a test can look at the object's state afterwards.
class AIDebugAidsTest : public FzulAITest {
public:
  // The base fixture is set up first because composing needs its object system. The package must
  // exist before a test runs, since the Exercise helper finds the classes by path, such as
  // zulAIDebugTest.TestTracker.
  void SetUp() override {
    FzulAITest::SetUp();
    ASSERT_NE(ComposeScriptPackage("zulAIDebugTest", kDebugAidsDeclarations), nullptr) << Warn.All();
  }
  // Runs Exercise on a new object of the script class Name.
  INT Exercise(const char* Name, UObject*& Object) {
    // The class is only searched for, not loaded, as SetUp has already composed it in memory. If
    // it is missing, Object keeps the caller's value and the result is 0, which cannot be mistaken
    // for the expected 7.
    UClass* Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, Name);
    EXPECT_NE(Class, nullptr) << Name;
    if (!Class)
      return 0;
    // The new object goes back through the reference parameter before the function runs, so the
    // caller can inspect what the calls left in it.
    Object = Make(Class);
    UFunction* Function = Object->FindFunction(FName("Exercise"));
    EXPECT_NE(Function, nullptr);
    if (!Function)
      return 0;
    // ProcessEvent uses this buffer for the parameters and the return value. Exercise declares no
    // parameters, so its int result lies at the very start. The zero fill makes a run that never
    // reaches the return statement read as 0.
    BYTE Parms[64] = {};
    Object->ProcessEvent(Function, Parms);
    return *(INT*)Parms;
  }
};

// A native added to either class needs an entry in the lists here and a call in the script text
// above, or neither test covers it.
TEST_F(AIDebugAidsTest, EveryNativeBindsByName) {
  const char* const Camera[] = {"DrawMoveModeHud", "DrawTargetModeHud"};
  const char* const Tracker[] = {
      "InitializeTracker",    "StartNewMove",          "RemoveAllEnemies",      "AnalyzeEnemies",
      "StartNewFiringCycle",  "SetMoveSuccess",        "AddFiringFactor",       "AddMoveReason",
      "AddCachedPathNode",    "AddCandidatePathNode",  "AddExcludedPathNode",   "AddCoverPathNode",
      "AddVantagePathNode",   "RemoveVantagePathNode", "AddEnemy",              "RemoveEnemy",
      "UpdateLastKnownLoc",   "UpdateCSSData",
  };
  for (const char* Name : Camera) {
    UFunction* Function = FindField<UFunction>(UAIDebugCamera::StaticClass(), Name);
    ASSERT_NE(Function, nullptr) << Name;
    // The flag alone only says that the function is declared native; a non-null NativeEntry shows
    // that an implementation was bound to it.
    EXPECT_TRUE((Function->FunctionFlags & FUNC_Native) && Function->NativeEntry) << Name;
  }
  for (const char* Name : Tracker) {
    UFunction* Function = FindField<UFunction>(UAIDebugTracker::StaticClass(), Name);
    ASSERT_NE(Function, nullptr) << Name;
    EXPECT_TRUE((Function->FunctionFlags & FUNC_Native) && Function->NativeEntry) << Name;
  }
  // The lookup tables are asked directly as well, one name for each class. The key is "int", the
  // C++ class name, "exec" and the function name joined together.
  EXPECT_NE(FindzulAIUAIDebugTrackerNative("intUAIDebugTrackerexecInitializeTracker"), nullptr);
  EXPECT_NE(FindzulAIUAIDebugCameraNative("intUAIDebugCameraexecDrawMoveModeHud"), nullptr);
}

// A native that read too few or too many parameters would leave the bytecode position off, and the
// interpreter would go on from the wrong place. UpdateCSSData, for one, has to consume three
// vectors before the end marker.
TEST_F(AIDebugAidsTest, EveryNativeRunsFromBytecodeAndChangesNothing) {
  UObject* Tracker = nullptr;
  EXPECT_EQ(Exercise("zulAIDebugTest.TestTracker", Tracker), 7);
  UProperty* Marker = FindField<UProperty>(Tracker->GetClass(), "Marker");
  ASSERT_NE(Marker, nullptr);
  // Marker belongs to the script subclass and no call sets it, so a value other than 0 would mean
  // that a native wrote outside the tracker's own fields.
  EXPECT_EQ(*(INT*)((BYTE*)Tracker + Marker->Offset), 0);

  UObject* Camera = nullptr;
  EXPECT_EQ(Exercise("zulAIDebugTest.TestCamera", Camera), 7);
  // The script calls both draw functions, each with one null object and the camera itself as the
  // other, and neither call may switch the camera on.
  EXPECT_FALSE(((UAIDebugCamera*)Camera)->IsActive());
}

}  // namespace
