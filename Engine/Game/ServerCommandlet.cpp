/*
 * Starts the configured engine and then drives it from one loop, passing each frame the real time
 * measured since the previous one. The loop publishes the measured frame rate to the engine and
 * sleeps off the rest of each frame's time budget.
 */
#include "Engine/Game/ServerCommandlet.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Engine.h"

IMPLEMENT_CLASS(UServerCommandlet)
SCRIPT_LAYOUT_EMPTY(UServerCommandlet)

void UServerCommandlet::StaticConstructor() {
  RunFlags = (RunFlags | SERVER_RUN_FLAGS_SET) & ~(DWORD)SERVER_RUN_FLAGS_CLEAR;
}

INT UServerCommandlet::Main(const TCHAR* Parms) {
  FString Language;
  if (GConfig && GConfig->GetString("Engine.Engine", "Language", Language) && Language.Len())
    UObject::SetLanguage(*Language.Left(255));

  UClass* EngineClass = UObject::StaticLoadClass(UEngine::StaticClass(), nullptr, "ini:Engine.Engine.GameEngine",
                                                 nullptr, 1, nullptr);
  UEngine* Engine = EngineClass ? (UEngine*)UObject::StaticConstructObject(EngineClass, UObject::GetTransientPackage(),
                                                                          NAME_None, 0, nullptr, GError, nullptr)
                                : nullptr;
  // Leaves before GIsRunning is set, so a missing engine never enters the loop.
  if (!Engine)
    return 0;
  Engine->PreInit();
  Engine->Init();
  Engine->PostInit();

  GIsRunning = 1;
  DOUBLE OldTime = appSeconds();
  DOUBLE SecondStartTime = OldTime;
  INT TickCount = 0;
  while (GIsRunning && !GIsRequestingExit) {
    const DOUBLE NewTime = appSeconds();
    Engine->Tick((FLOAT)(NewTime - OldTime));
    OldTime = NewTime;

    TickCount++;
    // Divides by the span really elapsed, as the window closes on the first frame past one second:
    // 33 ticks in 1.1 seconds give 30.
    if (OldTime > SecondStartTime + 1.0) {
      Engine->CurrentTickRate = (FLOAT)(TickCount / (OldTime - SecondStartTime));
      SecondStartTime = OldTime;
      TickCount = 0;
    }

    const FLOAT MaxTickRate = Engine->GetMaxTickRate();
    if (MaxTickRate > 0.f) {
      // The budget counts from the frame's start, so the tick's own cost is deducted: at 20 frames
      // per second, a 0.02 second tick leaves 0.03 to sleep. An overrun gives a negative Delta,
      // which becomes a zero sleep.
      const FLOAT Delta = (FLOAT)(1.0 / MaxTickRate - (appSeconds() - OldTime));
      appSleep(Delta > 0.f ? Delta : 0.f);
    }
  }
  GIsRunning = 0;
  return 0;
}
