#include "Launch/MainLoop.h"

#include "Launch/ControllerInput.h"
#include "Launch/LaunchObjects.h"

#include "Core/CoreInit.h"
#include "Engine/Game/Engine.h"
#include "Platform/DVD/DVD.h"
#include "Core/Foundation/DiscError.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/VI/VI.h"
#include "GXRender/VideoBase.h"

namespace {

// The disc check of a frame: the disc-error screens while the drive reports a
// problem, then the pending reset and power requests.
void DiscErrorCheck() { FOrbDVDError().TestForError(DVDGetDriveStatus()); }

// The gamma setting the console's screen dimming leaves alone: while the screen
// is dimmed the loop holds this one and puts the player's setting back after.
constexpr INT NORMAL_GAMMA = 10;

void FollowScreenDimming() {
  static bool bIsScreenDimmed = false;
  static INT PrevGamma = NORMAL_GAMMA;
  const uint32_t Count = VIGetDimmingCount();
  if (Count == 0 && !bIsScreenDimmed && GCurrentGammaSetting < NORMAL_GAMMA) {
    PrevGamma = GCurrentGammaSetting;
    VISetGamma(NORMAL_GAMMA);
    VIFlush();
    bIsScreenDimmed = true;
  } else if (Count > 0 && bIsScreenDimmed) {
    VISetGamma(PrevGamma);
    VIFlush();
    bIsScreenDimmed = false;
  }
}

}  // namespace

void (*GDiscErrorCheck)() = DiscErrorCheck;

INT MainLoop(FLaunchEngine* Engine) {
  GIsRunning = 1;
  DOUBLE LastTime = appSeconds();
  DOUBLE FpsTime = LastTime;
  INT Frames = 0;
  INT FramesRun = 0;
  const INT FrameLimit = HostSettings().Frames;
  // The first remote's pointer, off during start-up, comes on.
  KPADEnableDPD(0);
  if (FrameLimit == 0) GIsRequestingExit = 1;
  // The controllers' input of the first frame.
  ControllerFrameEnd(uint32_t(HostFrameCount()));
  while (GIsRunning && !GIsRequestingExit) {
    const DOUBLE Now = appSeconds();
    const FLOAT DeltaTime = FLOAT(Now - LastTime);
    LastTime = Now;
    Engine->Tick(DeltaTime);

    Frames++;
    if (Now > FpsTime + 1.0) {
      Engine->CurrentTickRate = FLOAT(Frames / (Now - FpsTime));
      Engine->TickRateChanged();
      FpsTime = Now;
      Frames = 0;
    }

    GDiscErrorCheck();
    MaybeShutdownOrb();
    FollowScreenDimming();

    ++FramesRun;
    if (FrameLimit >= 0 && FramesRun >= FrameLimit) GIsRequestingExit = 1;
    // The controllers' samples of the frame the video base's retrace wait just
    // counted.
    ControllerFrameEnd(uint32_t(HostFrameCount()));
  }
  GIsRunning = 0;
  // The frame limit is the run's: the next life (a soft reboot) gets what is left.
  if (FrameLimit >= 0) HostSettings().Frames = FrameLimit > FramesRun ? FrameLimit - FramesRun : 0;
  MaybeShutdownOrb();
  return FramesRun;
}

namespace {

// The game engine as the frame loop drives it.
class FGameEngineFrames : public FLaunchEngine {
public:
  explicit FGameEngineFrames(UEngine* InEngine) : Engine(InEngine) {}
  void Tick(FLOAT DeltaSeconds) override { TickGameEngine(Engine, DeltaSeconds); }
  void TickRateChanged() override { Engine->CurrentTickRate = CurrentTickRate; }

private:
  UEngine* Engine;
};

}  // namespace

void TickGameEngine(UEngine* Engine, FLOAT DeltaSeconds) {
  const uint64_t FramesBefore = HostFrameCount();
  Engine->Tick(DeltaSeconds);
  // The level render pass flips the frames it draws (Engine/Render/FrameFlip.h).
  // A frame that flipped nothing ends at the video base here: the cleared frame
  // buffer is shown and one retrace waited for, so the clock moves and no
  // frame flips twice.
  if (HostFrameCount() == FramesBefore) {
    OrbBase::DoneRender(true);
    OrbBase::BeforeRender();
  }
}

INT MainLoop(UEngine* Engine) {
  FGameEngineFrames Frames(Engine);
  return MainLoop(&Frames);
}
