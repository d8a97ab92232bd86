// The triggered script's input waits as state code runs them, over the local
// player's controller with key lists as its script would build them and an
// input object that intercepts the keys as the player presses them.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/zulScripted/TriggeredScriptTestFixture.h"

namespace {

constexpr INT MOVE_BIT = 16;

class InputWaitsTest : public FTriggeredScriptTest {
public:
  APlayerController* PC = nullptr;
  UInput* Input = nullptr;
  FStringOutputDevice Out;

  void SetUp() override {
    FTriggeredScriptTest::SetUp();
    UViewport* Viewport = MakePlayerViewport();
    PC = Viewport->PlayerActor;
    Info->FirstPlayerController = PC;
    Input = (UInput*)Make(UInput::StaticClass());
    Input->Viewport = Viewport;
    Info->RealElapsedTime = 10.f;
    Level->ElapsedTime = 10.0;
    PC->ActionCommands[0] = "Fire";
    PC->ActionCommands[2] = "Jump";
  }
  void Bind(INT Key, const char* Command) {
    const INT i = PC->KeyCommands.AddZeroed();
    PC->KeyCommands(i).KeyCode = Key;
    PC->KeyCommands(i).Command = Command;
  }
  // The input object's handling of a key event at level time Now.
  void Key(INT Code, EInputAction Action, DOUBLE Now) {
    Level->ElapsedTime = Now;
    Input->Process(Out, (EInputKey)Code, Action, 0.f, 0);
  }
  void WaitForKeys(INT Mask, UBOOL bKeep, FLOAT Timeout) {
    Start([&](FScriptAssembler& A) {
      A.FinalFunction(Native("ACTION_WaitForInterceptedActionKeys")).IntConst(Mask);
      bKeep ? A.True() : A.False();
      A.FloatConst(Timeout).False().EndParms();
    });
  }
  UBOOL CheckButton() {
    return Eval<UBoolProperty, DWORD>(Script, ScriptClass, [&](FScriptAssembler& A) {
      A.FinalFunction(Native("ACTION_CheckForLumenInterceptedButton")).IntConst(-1).EndParms();
    });
  }
};

// The keys of the selected actions in mask order, each action's keys in
// binding order, the movement bit's four commands in their order; the first
// 32 are kept and a key past them does not end the wait.
TEST_F(InputWaitsTest, AKeyWaitKeepsTheFirst32KeysInMaskAndBindingOrder) {
  std::vector<INT> Jump, Fire, Strafe, Forward;
  for (INT i = 0; i < 12; i++) Jump.push_back(100 + i);
  for (INT i = 0; i < 12; i++) Fire.push_back(50 + i);
  for (INT i = 0; i < 6; i++) Strafe.push_back(200 + i);
  for (INT i = 0; i < 6; i++) Forward.push_back(220 + i);
  // Bound in an order that is not the mask's.
  for (INT i = 0; i < 6; i++) Bind(Forward[i], "MoveForward");
  for (INT i = 0; i < 12; i++) {
    Bind(Jump[i], "Jump");
    Bind(Fire[i], "fire");
  }
  for (INT i = 0; i < 6; i++) Bind(Strafe[i], "StrafeLeft");
  Bind(70, "Axis aStrafe");  // blocked by the movement bit, not intercepted

  Script->ButtonWaitDeadline = 42.f;  // the field after the 32 slots
  WaitForKeys((1 << MOVE_BIT) | (1 << 2) | 1, 0, 0.f);
  ASSERT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys);
  EXPECT_FLOAT_EQ(Script->ButtonWaitDeadline, 42.f) << "nothing written past the slots";
  std::vector<INT> Expected = Fire;
  Expected.insert(Expected.end(), Jump.begin(), Jump.end());
  Expected.insert(Expected.end(), Strafe.begin(), Strafe.end());
  Expected.insert(Expected.end(), Forward.begin(), Forward.begin() + 2);
  ASSERT_EQ(Expected.size(), 32u);
  EXPECT_EQ(std::vector<INT>(Script->InterceptedKeys, Script->InterceptedKeys + 32), Expected);
  EXPECT_EQ(Script->WaitController, PC);
  EXPECT_FLOAT_EQ(Script->KeyWaitDeadline, 0.f) << "no timeout";

  Key(Forward[2], IST_Press, 10.0);
  Key(70, IST_Press, 10.0);
  Poll();
  EXPECT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys) << "keys past the 32 kept are not awaited";
  Key(Forward[1], IST_Press, 10.1);
  Poll();
  EXPECT_EQ(Latent(), 0);
}

// The deadline runs on the level's real time, not its dilated game time.
TEST_F(InputWaitsTest, AKeyWaitWithATimeoutEndsThreeRealSecondsLaterPressedOrNot) {
  Bind(50, "Fire");
  for (const UBOOL bPress : {0, 1}) {
    SCOPED_TRACE(bPress);
    Info->RealElapsedTime = 10.f;
    WaitForKeys(1, 0, 3.f);
    ASSERT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys);
    EXPECT_FLOAT_EQ(Script->KeyWaitDeadline, 13.f);
    Level->ElapsedTime = 100.0;
    Info->ElapsedTime = 100.f;
    Info->RealElapsedTime = 12.9f;
    Poll();
    EXPECT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys);
    if (bPress)
      Key(50, IST_Press, 100.0);
    Info->RealElapsedTime = 13.05f;
    Poll();
    EXPECT_EQ(Latent(), 0);
    Key(50, IST_Release, 100.0);
  }
}

TEST_F(InputWaitsTest, AHeldKeyWaitIgnoresAShortPress) {
  Bind(50, "Fire");
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForInterceptedActionKeysHeld")).IntConst(1).FloatConst(1.5f).Nothing().Nothing()
        .Nothing().EndParms();
  });
  ASSERT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys);
  EXPECT_FLOAT_EQ(PC->KeyHoldTimes[50], 1.5f);
  EXPECT_FLOAT_EQ(PC->KeyPressTimes[50], -1.f);
  Key(50, IST_Press, 10.0);
  Key(50, IST_Hold, 10.5);
  Key(50, IST_Release, 11.0);
  Poll();
  EXPECT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys) << "held 1 s";
  Key(50, IST_Press, 12.0);
  Key(50, IST_Hold, 13.0);
  Poll();
  EXPECT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys);
  Key(50, IST_Hold, 13.6);
  Poll();
  EXPECT_EQ(Latent(), 0) << "held past 1.5 s";
}

// A key intercepted before the wait ends it at the first poll only when the
// wait keeps what was intercepted; otherwise the wait clears it first.
TEST_F(InputWaitsTest, KeepingInterceptedKeysEndsTheWaitAtTheFirstPoll) {
  Bind(50, "Fire");
  for (const UBOOL bKeep : {1, 0}) {
    SCOPED_TRACE(bKeep);
    PC->InterceptedKeys[50] = 1;
    WaitForKeys(1, bKeep, 0.f);
    ASSERT_EQ(Latent(), NATIVE_PollWaitForInterceptedActionKeys);
    EXPECT_EQ(PC->InterceptedKeys[50], bKeep ? 1 : 0);
    Poll();
    EXPECT_EQ(Latent(), bKeep ? 0 : NATIVE_PollWaitForInterceptedActionKeys);
  }
}

// The sound is loaded by its full name when a wait starts, once; a name that
// loads nothing leaves the waits silent.
TEST_F(InputWaitsTest, TheInterceptSoundIsLoadedOnceByItsName) {
  Bind(50, "Fire");
  UPackage* Prompts = UObject::CreatePackage(nullptr, "Prompts");
  USound* Beep =
      (USound*)UObject::StaticConstructObject(USound::StaticClass(), Prompts, FName("Beep"), 0, nullptr, GError, nullptr);
  Script->InterceptSoundName = "Prompts.Nothing";
  WaitForKeys(1, 0, 0.f);
  EXPECT_EQ(Script->InterceptSound, nullptr);
  Script->InterceptSoundName = Beep->GetPathName();
  WaitForKeys(1, 0, 0.f);
  EXPECT_EQ(Script->InterceptSound, Beep);
  Script->InterceptSoundName = "Prompts.Nothing";
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForAnyKey")).FloatConst(0.f).False().EndParms();
  });
  EXPECT_EQ(Script->InterceptSound, Beep) << "kept";
  PC->InterceptedKeys[50] = 1;
  Script->GetStateFrame()->LatentAction = NATIVE_PollWaitForInterceptedActionKeys;
  Poll();
  EXPECT_EQ(Latent(), 0) << "played on a controller without a pawn: nothing";
}

TEST_F(InputWaitsTest, ActionsWithoutBoundKeysOrNoLocalPlayerStartNoWait) {
  WaitForKeys(1, 0, 0.f);
  EXPECT_EQ(Latent(), 0) << "nothing bound to Fire";
  Bind(50, "Fire");
  PC->Player = nullptr;
  Info->CachedLocalPlayerController = nullptr;
  WaitForKeys(1, 0, 0.f);
  EXPECT_EQ(Latent(), 0) << "no local player";
  EXPECT_EQ(Script->WaitController, nullptr);
}

TEST_F(InputWaitsTest, TheAnyKeyWaitEndsAtTheNextPollAndLeavesThePressedFlagSet) {
  PC->AnyKeyFlags = APlayerController::bAnyKeyPressed;
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForAnyKey")).FloatConst(0.f).False().EndParms();
  });
  ASSERT_EQ(Latent(), NATIVE_PollWaitForAnyKey);
  EXPECT_EQ(PC->AnyKeyFlags, APlayerController::bWaitingForAnyKey);
  Poll();
  EXPECT_EQ(Latent(), NATIVE_PollWaitForAnyKey);
  Key(77, IST_Press, 10.0);
  Poll();
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(PC->AnyKeyFlags, APlayerController::bAnyKeyPressed);
}

TEST_F(InputWaitsTest, TheAnyKeyWaitTimesOutOnRealTimeAndStopsWaitingForAKey) {
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForAnyKey")).FloatConst(2.f).False().EndParms();
  });
  EXPECT_FLOAT_EQ(Script->ButtonWaitDeadline, 12.f);
  Info->RealElapsedTime = 12.5f;
  Poll();
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(PC->AnyKeyFlags, 0u);
}

// The remote's own buttons: the check answers false and no wait blocks.
TEST_F(InputWaitsTest, TheButtonCheckIsFalseAndNoButtonWaitBlocks) {
  EXPECT_FALSE(CheckButton());
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForLumenInterceptedButton")).IntConst(-1).FloatConst(5.f).True().EndParms();
  });
  EXPECT_EQ(Latent(), 0);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForLumenInterceptedButtonHeld")).IntConst(-1).FloatConst(1.f).FloatConst(5.f)
        .True().EndParms();
  });
  EXPECT_EQ(Latent(), 0);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_BlockLumenButtons")).IntConst(-1).EndParms();
    A.FinalFunction(Native("ACTION_ClearLumenInterceptedButtons")).EndParms();
  });
  for (INT Key = 0; Key < 256; Key++) ASSERT_EQ(PC->KeyBlockTable[Key], 0) << Key;
  // The button wait's poll stays registered; without a controller it ends.
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForAnyKey")).FloatConst(0.f).False().EndParms();
  });
  Script->WaitController = nullptr;
  Script->GetStateFrame()->LatentAction = NATIVE_PollWaitForLumenInterceptedButtons;
  Poll();
  EXPECT_EQ(Latent(), 0);
}

// The button wait's poll (which no native starts here) ends at the first
// intercepted button of its mask; a button outside it, or past bit 19, does not.
TEST_F(InputWaitsTest, TheButtonWaitsPollEndsOnAnInterceptedButtonOfItsMask) {
  struct FCase {
    INT Mask;
    INT Button;
    bool Ends;
  };
  const FCase Cases[] = {{0x1, 0, true}, {0x80000, 19, true}, {0x6, 1, true}, {0x6, 3, false}, {0x100000, 19, false}};
  for (const FCase& C : Cases) {
    Start([&](FScriptAssembler& A) {
      A.FinalFunction(Native("ACTION_WaitForAnyKey")).FloatConst(0.f).False().EndParms();
    });
    Script->WaitController = PC;
    Script->ButtonMask = C.Mask;
    Script->ButtonWaitDeadline = 0.f;
    memset(PC->InterceptedButtons, 0, sizeof(PC->InterceptedButtons));
    Script->GetStateFrame()->LatentAction = NATIVE_PollWaitForLumenInterceptedButtons;
    Poll();
    EXPECT_EQ(Latent(), NATIVE_PollWaitForLumenInterceptedButtons) << "nothing intercepted yet, mask " << C.Mask;
    PC->InterceptedButtons[C.Button] = 1;
    Poll();
    EXPECT_EQ(Latent(), C.Ends ? 0 : NATIVE_PollWaitForLumenInterceptedButtons) << C.Mask << " " << C.Button;
  }
}

TEST_F(InputWaitsTest, TheActionKeyNativesReachTheLocalController) {
  Bind(50, "Fire");
  PC->KeyBindingFlags = APlayerController::bKeyBindingsReady;
  Start([&](FScriptAssembler& A) { A.FinalFunction(Native("ACTION_BlockActionKeys")).IntConst(1).EndParms(); });
  EXPECT_EQ(PC->KeyBlockTable[50], 1);
  PC->InterceptedKeys[50] = 1;
  EXPECT_TRUE((Eval<UBoolProperty, DWORD>(Script, ScriptClass, [&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_CheckForInterceptedActionKeys")).IntConst(1).EndParms();
  })));
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_UnblockActionKeys")).IntConst(1).EndParms();
    A.FinalFunction(Native("ACTION_ClearInterceptedActionKeys")).EndParms();
  });
  EXPECT_EQ(PC->KeyBlockTable[50], 0);
  EXPECT_EQ(PC->InterceptedKeys[50], 0);
  EXPECT_FLOAT_EQ(PC->KeyHoldTimes[50], -1.f);
  EXPECT_FLOAT_EQ(PC->KeyPressTimes[50], 0.f);
}

}  // namespace
