// A level to test actors in: a level info, a box-room model, an engine with
// its cylinder, a collision hash, and actors placed with their collision switched on.
#pragma once

#include <functional>
#include <type_traits>

#include "Core/Object/Property.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

class ULevel;
class UViewport;

// The actor's latent Sleep, for assembled state code.
inline constexpr INT NATIVE_Sleep = 256;

class FEngineLevelTest : public FEngineTest {
public:
  // An object as an assembled script's object constant.
  static FScriptObject O(const UObject* Object) { return FScriptObject(UObject::GetObjectHandle(Object)); }

  ULevel* Level = nullptr;
  ALevelInfo* Info = nullptr;
  UTestBoxRoomModel* Model = nullptr;

  void SetUp() override;
  void TearDown() override;

  // An actor of Class named Name at Location with a cylinder of Radius and
  // Height, colliding with actors and blocking as the flags say.
  AActor* Place(UClass* Class, const TCHAR* Name, const FVector& Location, FLOAT Radius = 10.f,
                FLOAT Height = 10.f, UBOOL bBlockActors = 1, UBOOL bBlockPlayers = 1);

  // A 640 x 480 test viewport of unit view scales whose player is a player
  // controller placed at the origin (named "Player"), linked both ways.
  UViewport* MakePlayerViewport();

  // Runs "return <Call>" in a new function of Class on Object; the return
  // property is a TProperty (of ResultClass for objects).
  template <class TProperty, class TValue>
  TValue Eval(UObject* Object, UClass* Class, const std::function<void(FScriptAssembler&)>& Call,
              UClass* ResultClass = nullptr) {
    FTestScriptFunction Builder(Class, *FString::Printf("Eval%d", EvalCount++));
    TProperty* Return = Builder.template Return<TProperty>();
    if constexpr (std::is_same_v<TProperty, UObjectProperty>)
      Return->PropertyClass = ResultClass;
    UFunction* Function = Builder.Finish();
    FScriptAssembler A;
    A.Return();
    Call(A);
    SetScript(Function, A.MemoryForm());
    TValue Result{};
    Object->ProcessEvent(Function, &Result);
    return Result;
  }

private:
  INT EvalCount = 0;
};
