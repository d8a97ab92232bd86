// SC settings from the environment; VI, WPAD and KPAD state.
#include "Platform/Host/InterruptLock.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VI.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

// SCGetLanguage reads the variable on each call, so one process can step through all rows. Full
// names and two-letter codes match in any case, but only as a whole: "germanx" falls back to
// English, as do an unknown, empty or unset value.
TEST(SCTest, LanguageFromTheEnvironment) {
  struct Case {
    const char* Value;
    uint8_t Language;
  } Cases[] = {
      {nullptr, SC_LANG_ENGLISH}, {"german", SC_LANG_GERMAN},   {"DE", SC_LANG_GERMAN},
      {"French", SC_LANG_FRENCH}, {"es", SC_LANG_SPANISH},      {"italian", SC_LANG_ITALIAN},
      {"ja", SC_LANG_JAPANESE},   {"nl", SC_LANG_DUTCH},        {"klingon", SC_LANG_ENGLISH},
      {"", SC_LANG_ENGLISH},      {"germanx", SC_LANG_ENGLISH},
  };
  for (const Case& C : Cases) {
    // A null Value stands for an unset variable, a different case from the empty string row.
    if (C.Value)
      setenv("VMO_LANGUAGE", C.Value, 1);
    else
      unsetenv("VMO_LANGUAGE");
    EXPECT_EQ(SCGetLanguage(), C.Language) << (C.Value ? C.Value : "unset");
  }
  unsetenv("VMO_LANGUAGE");
}

TEST(SCTest, AspectRatioFromTheEnvironment) {
  unsetenv("VMO_ASPECT");
  EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
  setenv("VMO_ASPECT", "16:9", 1);
  EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_16x9);
  setenv("VMO_ASPECT", "4:3", 1);
  EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
  // A ratio that is neither 16:9 nor 4:3 reads as 4:3.
  setenv("VMO_ASPECT", "21:9", 1);
  EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
  unsetenv("VMO_ASPECT");
}

// VISetGamma only stores the value and VIFlush applies it. The first check needs a process in
// which no flush has applied a gamma yet, since -1 means none was.
TEST(VITest, GammaAppliesOnFlushAndDimmingIsSetByTests) {
  EXPECT_EQ(HostVIGetAppliedGamma(), -1);
  VISetGamma(6);
  EXPECT_EQ(HostVIGetAppliedGamma(), -1);
  VIFlush();
  EXPECT_EQ(HostVIGetAppliedGamma(), 6);
  VISetGamma(10);
  VIFlush();
  EXPECT_EQ(HostVIGetAppliedGamma(), 10);
  EXPECT_GT(VIGetDimmingCount(), 0u);
  HostVISetDimmingCount(0);
  EXPECT_EQ(VIGetDimmingCount(), 0u);
}

namespace {
int32_t GConnectChannel = -1, GConnectReason = -1;
bool GConnectLocked = false;
void OnConnect(int32_t Channel, int32_t Reason) {
  GConnectChannel = Channel;
  GConnectReason = Reason;
  // The try runs on a second thread because a try by the thread that may own the lock would not
  // show whether it is held. It does not block, so waiting for its result cannot deadlock.
  GConnectLocked = !std::async(std::launch::async, [] {
                       const bool Got = HostInterruptLock().try_lock();
                       // The thread that took the lock must release it before it ends.
                       if (Got) HostInterruptLock().unlock();
                       return Got;
                     }).get();
}
void* Alloc(uint32_t) { return nullptr; }
int FreeNothing(void*) { return 0; }
}  // namespace

TEST(WPADTest, KeepsAllocatorAndConnectCallbacks) {
  EXPECT_GT(WPADGetWorkMemorySize(), 0u);
  WPADRegisterAllocator(Alloc, FreeNothing);
  EXPECT_EQ(HostWPADGetAlloc(), &Alloc);
  EXPECT_EQ(HostWPADGetFree(), &FreeNothing);

  // The setter returns the callback it replaces: null at first, then OnConnect.
  EXPECT_EQ(WPADSetConnectCallback(2, OnConnect), nullptr);
  EXPECT_EQ(WPADSetConnectCallback(2, OnConnect), &OnConnect);
  EXPECT_EQ(WPADSetConnectCallback(4, OnConnect), nullptr);  // no such channel
  HostWPADSignalConnect(1, 0);                                // no callback on channel 1
  EXPECT_EQ(GConnectChannel, -1);
  HostWPADSignalConnect(2, 0);
  EXPECT_EQ(GConnectChannel, 2);
  EXPECT_EQ(GConnectReason, 0);
  EXPECT_TRUE(GConnectLocked);
}

// The first check holds only before any KPADInit in the process. Pointer state is kept per
// channel, and channel 7, out of range, reads as off.
TEST(KPADTest, InitAndPointerState) {
  EXPECT_FALSE(HostKPADInitialised());
  KPADInit();
  EXPECT_TRUE(HostKPADInitialised());
  EXPECT_TRUE(HostKPADDPDEnabled(0));
  KPADDisableDPD(0);
  EXPECT_FALSE(HostKPADDPDEnabled(0));
  EXPECT_TRUE(HostKPADDPDEnabled(1));
  KPADEnableDPD(0);
  EXPECT_TRUE(HostKPADDPDEnabled(0));
  EXPECT_FALSE(HostKPADDPDEnabled(7));
}
