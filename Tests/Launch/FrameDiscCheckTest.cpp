// The frame's disc check: the disc-error check on the drive's status.
#include "Platform/DVD/DVD.h"
#include "Core/Foundation/DiscError.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Launch/MainLoop.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

namespace {
INT GServed = 0;
}

TEST(FrameDiscCheckTest, WaitsOutADiscProblemAndServesTheButtons) {
  FTempDir Disc;
  HostSettings().Disc = Disc.Path();
  HostDVDReset();
  HostUseTestClock(0);
  GDiscErrorServeRequests = [] { ++GServed; };

  // A well drive: one look at its status, the buttons served once.
  int64_t At = HostDVDDriveStatusPolls();
  GDiscErrorCheck();
  EXPECT_EQ(HostDVDDriveStatusPolls() - At, 1);
  EXPECT_EQ(GServed, 1);

  // No disc for three looks: the check waits until the drive is well again.
  GServed = 0;
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK, 3);
  At = HostDVDDriveStatusPolls();
  GDiscErrorCheck();
  EXPECT_EQ(HostDVDDriveStatusPolls() - At, 4);
  EXPECT_EQ(DVDGetDriveStatus(), 0);
  EXPECT_GT(GServed, 1);

  GDiscErrorServeRequests = nullptr;
  HostUseRealClock();
}
