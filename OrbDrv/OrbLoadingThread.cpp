#include "OrbDrv/OrbLoadingThread.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathUtils.h"
#include "Engine/Client/AudioSubsystem.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbLoadingSequence.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"

OSThread LTEThread;
BYTE* ThreadStack = nullptr;
INT GIsLTERunning = 0;
void (*GLoadingScreenFrameHook)(DWORD Frame, FLOAT Fade) = nullptr;

namespace {

constexpr DWORD kStackBlock = 0x100020;
constexpr DWORD kStackTop = 0x100000;
constexpr DWORD kStackSize = 0xFFFE0;
constexpr OSPriority kPriority = 15;

// One frame of the sequence on the GX owner.
void DrawFrame(FVmoLoadingSequence& Sequence, DWORD Frame, FLOAT Fade, bool Shutdown) {
  if (GLoadingScreenFrameHook) GLoadingScreenFrameHook(Frame, Fade);
  OrbBase::BeforeRender();
  Sequence.RenderLoadTimeEntertainment(Frame, Fade);
  if (Shutdown) MaybeShutdownOrb();
  OrbBase::DoneRender(true);
  if (GOrbSystemScreenFrameEnd) GOrbSystemScreenFrameEnd();
}

}  // namespace

void TakeGXForLoadingScreen() {
  GXSetCurrentGXThread();
  GXSetCullMode(GX_CULL_NONE);
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetDispCopyGamma(GXGamma(GDefaultGXGammaSetting));
}

DWORD PlayLoadingSequence(FVmoLoadingSequence& Sequence) {
  // The time scale is the file's: a product no integer holds saturates.
  const INT MinFrames = appSaturatedTrunc(Sequence.TimeScale() * Sequence.SequenceLength());
  DWORD Frame = 0;
  while (Sequence.Running) {
    KPADStatus Status;
    const int32_t N = KPADRead(0, &Status, 1);
    const FLOAT Seconds = FLOAT(Frame) / Sequence.FramesPerSecond;
    if (Sequence.StopAtEnd && INT(Frame) > MinFrames) {
      Sequence.Running = 0;
    } else if (N != 0 && (Status.Held & WPAD_BUTTON_HOME)) {
      // Home never counts as a skip press.
      if (Sequence.UseBanIcon) Sequence.BanIcon->StartFadeIn();
    } else if (N != 0 && Sequence.SkipOnButton && Status.Held != 0 && Seconds > 2.5f) {
      Sequence.Running = 0;
    } else if (Sequence.MaxSeconds != -1 && Seconds > FLOAT(Sequence.MaxSeconds)) {
      Sequence.Running = 0;
    }
    DrawFrame(Sequence, Frame, 1.0f, true);
    ++Frame;
    OSCheckActiveThreads();
  }
  // The closing fade: FadeOutFrames + 1 frames from 1 down to 0 (counted
  // wide, so that the largest count ends too).
  const DWORD FadeFrames = Sequence.FadeOutFrames;
  for (QWORD i = 0; i <= FadeFrames; ++i) {
    const FLOAT Fade = FadeFrames ? 1.0f - FLOAT(i) / FLOAT(FadeFrames) : 0.0f;
    DrawFrame(Sequence, Frame, Fade, false);
    ++Frame;
  }
  return Frame;
}

void* StartLTEThread(void* Arg) {
  FVmoLoadingSequence& Sequence = *static_cast<FVmoLoadingSequence*>(Arg);
  HostSetThreadPacesOnRealTime(true);
  TakeGXForLoadingScreen();
  PlayLoadingSequence(Sequence);
  Sequence.ThreadActive = 0;
  OSCheckActiveThreads();
  return nullptr;
}

bool StartLoadTimeThread(OSThreadFunc Entry, void* Arg) {
  GIsLTERunning = 1;
  ThreadStack = static_cast<BYTE*>(appMalloc(kStackBlock, "LTEThreadStack"));
  OSCreateThread(&LTEThread, Entry, Arg, ThreadStack + kStackTop, kStackSize, kPriority, OS_THREAD_ATTR_DETACH);
  return OSResumeThread(&LTEThread) >= 0;
}

INT StartLoadTimeEntertainment(const char* Map, const char* Music) {
  if (!GLoadTimeEntertainment.Start(Map, Music)) return 0;
  GLoadTimeEntertainment.ThreadActive = 1;
  if (!StartLoadTimeThread(StartLTEThread, &GLoadTimeEntertainment)) {
    // The thread never ran: nothing will clear ThreadActive, so the end call
    // would wait for ever. Undo the start at once; the screen stays as it is.
    GLoadTimeEntertainment.ThreadActive = 0;
    EndLoadTimeEntertainment(0);
  }
  return GIsLTERunning != 0;
}

void EndLoadTimeEntertainment(INT FadeFrames) {
  if (!GIsLTERunning) return;
  // A negative count is no fade: one frame at fade 0, as a count of 0.
  if (FadeFrames < 0) FadeFrames = 0;
  if (GAudioDevice) GAudioDevice->StopAllMusic(FLOAT(FadeFrames) / 60.0f);
  GLoadTimeEntertainment.FadeOutFrames = DWORD(FadeFrames);
  GLoadTimeEntertainment.Running = 0;
  {
    // Host: the wait for the thread's fade is real time; it does not move the
    // virtual clock, so the main loop's timing does not depend on the load's.
    const bool Was = HostSetThreadPacesOnRealTime(true);
    GLoadTimeEntertainment.Cleanup();
    HostSetThreadPacesOnRealTime(Was);
  }
  appFree(ThreadStack);
  ThreadStack = nullptr;
  GXSetCurrentGXThread();
  GIsLTERunning = 0;
}
