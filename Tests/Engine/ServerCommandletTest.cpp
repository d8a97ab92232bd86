// The server commandlet's loop: the configured engine class is made and
// started, ticked with the time since the previous frame until exit is
// requested, its tick rate measured, and frames capped by its maximum tick
// rate on the test clock.
#include <gtest/gtest.h>

#include <vector>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/ServerCommandlet.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

namespace {

constexpr int64_t MS = OS_TIMER_CLOCK / 1000;

// An engine whose frames take a given time on the test clock and that asks to
// exit after a number of frames.
class UTestServerEngine : public UEngine {
  DECLARE_CLASS(UTestServerEngine, UEngine, 0, "EngineTests")

public:
  static inline std::vector<const char*> Calls;
  static inline std::vector<FLOAT> Deltas;
  static inline std::vector<int64_t> FrameTicks;  // per frame; the last repeats
  static inline INT ExitAfter = 0;
  static inline FLOAT MaxTickRate = 0.f;
  static inline FLOAT TickRateSeen = 0.f;

  void PreInit() override { Calls.push_back("PreInit"); }
  void Init() override { Calls.push_back("Init"); }
  void PostInit() override { Calls.push_back("PostInit"); }
  void Tick(FLOAT DeltaSeconds) override {
    Deltas.push_back(DeltaSeconds);
    TickRateSeen = CurrentTickRate;
    HostAdvanceTestClock(FrameTicks[std::min(Deltas.size(), FrameTicks.size()) - 1]);
    if ((INT)Deltas.size() == ExitAfter)
      appRequestExit(0);
  }
  FLOAT GetMaxTickRate() override { return MaxTickRate; }
  void Draw(UViewport*, INT, BYTE*, INT*) override {}
  void MouseDelta(UViewport*, DWORD, FLOAT, FLOAT) override {}
  void MousePosition(UViewport*, DWORD, FLOAT, FLOAT) override {}
  void MouseWheel(UViewport*, DWORD, INT) override {}
  void Click(UViewport*, DWORD, FLOAT, FLOAT) override {}
  void UnClick(UViewport*, DWORD, INT, INT) override {}
  void SetClientTravel(UPlayer*, const TCHAR*, INT, ETravelType) override {}
};
IMPLEMENT_CLASS(UTestServerEngine)

class ServerCommandletTest : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    UTestServerEngine::StaticClass();
    PreviousFiles = GFileManager;
    GFileManager = &Files;
    Files.MakeDirectory("../System");
    Dir.WriteFile("System/orbgame.ini", "[Engine.Engine]\nGameEngine=EngineTests.TestServerEngine\n");
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 1);
    UTestServerEngine::Calls.clear();
    UTestServerEngine::Deltas.clear();
    HostUseTestClock(1000 * MS);
    GIsRequestingExit = 0;
  }
  void TearDown() override {
    HostUseRealClock();
    GIsRequestingExit = 0;
    delete GConfig;
    GConfig = nullptr;
    GFileManager = PreviousFiles;
  }
  INT Run() {
    UServerCommandlet* Commandlet = (UServerCommandlet*)UObject::StaticConstructObject(
        UServerCommandlet::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError, nullptr);
    return Commandlet->Main("");
  }

  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FFileManager* PreviousFiles = nullptr;
};

TEST_F(ServerCommandletTest, StartsTheEngineAndTicksWithTheTimeSinceTheLastFrame) {
  UTestServerEngine::FrameTicks = {20 * MS};
  UTestServerEngine::ExitAfter = 3;
  UTestServerEngine::MaxTickRate = 0.f;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(UTestServerEngine::Calls, (std::vector<const char*>{"PreInit", "Init", "PostInit"}));
  ASSERT_EQ(UTestServerEngine::Deltas.size(), 3u);
  EXPECT_FLOAT_EQ(UTestServerEngine::Deltas[0], 0.f);
  EXPECT_NEAR(UTestServerEngine::Deltas[1], 0.020f, 1e-5f) << "no cap: no sleep";
  EXPECT_NEAR(UTestServerEngine::Deltas[2], 0.020f, 1e-5f);
  EXPECT_EQ((INT)GIsRunning, 0);
}

TEST_F(ServerCommandletTest, ACappedFrameSleepsTheRestAndASlowOneNothing) {
  // 50 frames a second: a 5 ms frame sleeps 15 ms; a 30 ms frame sleeps 0.
  UTestServerEngine::FrameTicks = {5 * MS, 30 * MS, 5 * MS};
  UTestServerEngine::ExitAfter = 4;
  UTestServerEngine::MaxTickRate = 50.f;
  Run();
  ASSERT_EQ(UTestServerEngine::Deltas.size(), 4u);
  EXPECT_NEAR(UTestServerEngine::Deltas[1], 0.020f, 1e-5f);
  EXPECT_NEAR(UTestServerEngine::Deltas[2], 0.030f, 1e-5f);
  EXPECT_NEAR(UTestServerEngine::Deltas[3], 0.020f, 1e-5f);
}

TEST_F(ServerCommandletTest, TheTickRateIsMeasuredAfterMoreThanOneSecond) {
  // 25 ms frames: the 42nd starts 1.025 s after the first, 42 frames counted.
  UTestServerEngine::FrameTicks = {25 * MS};
  UTestServerEngine::ExitAfter = 43;
  UTestServerEngine::MaxTickRate = 0.f;
  Run();
  EXPECT_NEAR(UTestServerEngine::TickRateSeen, 42.f / 1.025f, 0.01f);
}

}  // namespace
