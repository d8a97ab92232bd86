/*
 * Drives the text output devices and checks what ends up on captured standard output, in a
 * recording log, or in the feedback context's counters and lists. Fixture tests point GLog at a
 * recorder, so each line a feedback context forwards can be examined along with its category.
 * Suppression tests need the name table built first, because suppression is a flag on a name.
 * Fatal errors end the process, so they run in death-test children. Much of the state is
 * process-wide, and a test that swaps GLog has to put the old pointer back.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/OutputDevice.h"
#include "Tests/Support/LogCapture.h"

namespace {


// Returns a constant, so the prefix expected in decorated lines is known in advance.
class FFixedContext : public FContextSupplier {
public:
  FString GetContext() override { return FString("Pkg.Obj"); }
};

// Each test gets a fresh feedback context whose lines go to a recording log.
class FeedbackContextTest : public testing::Test {
protected:
  FLogCapture Recorder;
  FFeedbackContextAnsi Warn;
  // The log installed before the test. Recorder dies with the fixture, so leaving GLog on it would
  // dangle.
  FOutputDevice* SavedLog = nullptr;

  void SetUp() override {
    SavedLog = GLog;
    GLog = &Recorder;
  }
  void TearDown() override { GLog = SavedLog; }
};

TEST(OutputDeviceTest, GlobalsPointAtWorkingDevices) {
  ASSERT_NE(GLog, nullptr);
  ASSERT_NE(GError, nullptr);
  ASSERT_NE(GWarn, nullptr);
  ASSERT_NE(GNull, nullptr);
  // GNull takes anything and shows nothing.
  testing::internal::CaptureStdout();
  GNull->Logf("dropped %d", 1);
  GNull->Log("dropped");
  GNull->Serialize("dropped", NAME_Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(GIsClient);
  EXPECT_FALSE(GIsSlowTask);
}

// Calls that name no category are printed under Log.
TEST(OutputDeviceTest, LogWritesCategoryAndTextToStandardOutput) {
  FOutputDeviceOrb Log;
  testing::internal::CaptureStdout();
  Log.Log("plain");
  Log.Log(FString("from a string"));
  Log.Logf("formatted %d %s", 7, "x");
  Log.Logf(NAME_Init, "Init line");
  Log.Serialize("direct", NAME_ScriptWarning);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Log: plain\nLog: from a string\nLog: formatted 7 x\nInit: Init line\nScriptWarning: direct\n");
}

// The built-in warning device forwards its decorated line to the built-in log,
// which does not add the category a second time.
TEST(OutputDeviceTest, BuiltInWarningsReachTheLog) {
  testing::internal::CaptureStdout();
  GWarn->Logf(NAME_Warning, "Careful %d", 1);
  GWarn->Logf("plain");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Careful 1\nLog: plain\n");
  // The plain line is not counted. GWarn lives as long as the process, so this total includes
  // warnings sent to it by earlier tests.
  EXPECT_EQ(GWarn->WarningCount, 1);
}

TEST(OutputDeviceTest, LogfFormatsTheWholeText) {
  FStringOutputDevice Out;
  // With the two brackets the result is 10002 characters, so formatting through a shorter fixed
  // buffer would fail the comparison.
  const std::string Long(10000, 'q');
  Out.Logf("<%s>", Long.c_str());
  EXPECT_EQ(std::string(*Out), "<" + Long + ">");
}

// Only the text is kept, with no category and no newline. Text given to the constructor stays in
// front: "start:", then "5", then "!".
TEST(OutputDeviceTest, StringDeviceAppendsWithoutSeparator) {
  FStringOutputDevice Out;
  Out.Serialize("a", NAME_Log);
  Out.Serialize("b", NAME_Error);
  EXPECT_STREQ(*Out, "ab");

  FStringOutputDevice Started("start:");
  Started.Logf(NAME_Cmd, "%d", 5);
  Started.Log("!");
  EXPECT_STREQ(*Started, "start:5!");
}

// A failed assertion is ignored: nothing reaches the log or standard output, and
// the caller goes on.
TEST_F(FeedbackContextTest, FailedAssertionWritesNothingAndReturns) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  appFailAssert("x", __FILE__, __LINE__);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(Recorder.Lines.empty());
}

TEST_F(FeedbackContextTest, TitleIsSwallowed) {
  Warn.Serialize("Big title", NAME_Title);
  EXPECT_TRUE(Recorder.Lines.empty());
  EXPECT_EQ(Warn.ErrorCount, 0);
  EXPECT_EQ(Warn.WarningCount, 0);
}

TEST_F(FeedbackContextTest, ErrorIsFormattedCountedAndRecorded) {
  Warn.Serialize("Missing X", NAME_Error);
  EXPECT_EQ(Warn.ErrorCount, 1);
  EXPECT_EQ(Warn.WarningCount, 0);
  ASSERT_EQ(Warn.Errors.Num(), 1);
  EXPECT_STREQ(*Warn.Errors(0), "Error: Missing X");
  EXPECT_EQ(Warn.Warnings.Num(), 0);
  ASSERT_EQ(Recorder.Lines.size(), 1u);
  EXPECT_EQ(Recorder.Lines[0].Text, "Error: Missing X");
  // The decorated text is both stored and forwarded, while the category travels separately and
  // unchanged.
  EXPECT_EQ(Recorder.Lines[0].Event, NAME_Error);
}

// With a context set, the line is built as context, " : ", lower-cased category, ": " and text.
TEST_F(FeedbackContextTest, ContextIsPrefixedAndCategoryLowerCased) {
  FFixedContext Context;
  Warn.SetContext(&Context);
  Warn.Serialize("Missing X", NAME_Error);
  Warn.Serialize("Odd Y", NAME_ExecWarning);
  ASSERT_EQ(Warn.Errors.Num(), 1);
  EXPECT_STREQ(*Warn.Errors(0), "Pkg.Obj : error: Missing X");
  ASSERT_EQ(Warn.Warnings.Num(), 1);
  EXPECT_STREQ(*Warn.Warnings(0), "Pkg.Obj : execwarning: Odd Y");

  Warn.SetContext(nullptr);
  Warn.Serialize("Missing Z", NAME_Error);
  // Without a context the category keeps its own capitals. The index is 1 because the first error
  // is still stored at 0.
  EXPECT_STREQ(*Warn.Errors(1), "Error: Missing Z");
}

TEST_F(FeedbackContextTest, WarningCategoriesCountWarnings) {
  Warn.Serialize("a", NAME_Warning);
  Warn.Serialize("b", NAME_ExecWarning);
  Warn.Serialize("c", NAME_ScriptWarning);
  EXPECT_EQ(Warn.WarningCount, 3);
  EXPECT_EQ(Warn.ErrorCount, 0);
  ASSERT_EQ(Warn.Warnings.Num(), 3);
  EXPECT_STREQ(*Warn.Warnings(0), "Warning: a");
  EXPECT_STREQ(*Warn.Warnings(1), "ExecWarning: b");
  EXPECT_STREQ(*Warn.Warnings(2), "ScriptWarning: c");
  EXPECT_EQ(Warn.Errors.Num(), 0);
}

TEST_F(FeedbackContextTest, HeadingsAreDecoratedOtherLinesPassUnchanged) {
  Warn.Serialize("Init", NAME_Heading);
  Warn.Serialize("Loading", NAME_SubHeading);
  Warn.Serialize("just text", NAME_Init);
  Warn.Logf("%s %d", "formatted", 3);
  ASSERT_EQ(Recorder.Lines.size(), 4u);
  EXPECT_EQ(Recorder.Lines[0].Text, "--------------------Init--------------------");
  EXPECT_EQ(Recorder.Lines[0].Event, NAME_Heading);
  EXPECT_EQ(Recorder.Lines[1].Text, "Loading...");
  EXPECT_EQ(Recorder.Lines[2].Text, "just text");
  // An ordinary line is forwarded without a category in its text, so a log that prints categories
  // can add it once.
  EXPECT_EQ(Recorder.Lines[2].Event, NAME_Init);
  EXPECT_EQ(Recorder.Lines[3].Text, "formatted 3");
  EXPECT_EQ(Recorder.Lines[3].Event, NAME_Log);
  EXPECT_EQ(Warn.ErrorCount + Warn.WarningCount, 0);
}

TEST_F(FeedbackContextTest, LongLinesAreKeptWhole) {
  const std::string Long(5000, 'w');
  Warn.Serialize(Long.c_str(), NAME_Heading);
  Warn.Serialize(Long.c_str(), NAME_Warning);
  ASSERT_EQ(Recorder.Lines.size(), 2u);
  // The heading grows to 5040 characters, 20 dashes on either side, and the warning to 5009 with
  // its nine-character prefix.
  EXPECT_EQ(Recorder.Lines[0].Text, std::string(20, '-') + Long + std::string(20, '-'));
  EXPECT_EQ(std::string(*Warn.Warnings(0)), "Warning: " + Long);
}

TEST_F(FeedbackContextTest, ProgressGoesToStandardOutputOnly) {
  testing::internal::CaptureStdout();
  Warn.Serialize("50%", NAME_Progress);
  // The carriage return moves the cursor back without starting a new line, so the next progress
  // text overwrites this one on a terminal.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "50%\r");
  EXPECT_TRUE(Recorder.Lines.empty());
}

TEST_F(FeedbackContextTest, NotForwardedToItself) {
  // Forwarding to GLog would now call the same device again without end, so it has to notice that
  // it is the log itself. An error count of 1 shows the line was handled once.
  GLog = &Warn;
  Warn.Serialize("Missing X", NAME_Error);
  Warn.Serialize("plain", NAME_Log);
  EXPECT_EQ(Warn.ErrorCount, 1);
  EXPECT_TRUE(Recorder.Lines.empty());
}

TEST_F(FeedbackContextTest, RecordsStopAtTheArrayLimitCountsGoOn) {
  const INT Limit = TArray<FString>::Limit;
  // Start just below the 16-bit limit (zeroed strings are empty strings).
  Warn.Errors.AddZeroed(Limit - 2);
  Warn.Warnings.AddZeroed(Limit - 1);
  // Errors has room for two more entries and Warnings for one, so three errors and four warnings
  // are counted but not stored. The counters start at 0 because filling the arrays directly
  // bypasses them.
  for (INT i = 0; i < 5; i++) {
    Warn.Serialize("e", NAME_Error);
    Warn.Serialize("w", NAME_Warning);
  }
  EXPECT_EQ(Warn.Errors.Num(), Limit);
  EXPECT_EQ(Warn.Warnings.Num(), Limit);
  EXPECT_EQ(Warn.ErrorCount, 5);
  EXPECT_EQ(Warn.WarningCount, 5);
  EXPECT_STREQ(*Warn.Errors(Limit - 2), "Error: e");
  EXPECT_STREQ(*Warn.Errors(Limit - 1), "Error: e");
  EXPECT_STREQ(*Warn.Warnings(Limit - 1), "Warning: w");
  // Every line still reaches the log.
  EXPECT_EQ(Recorder.Lines.size(), 10u);
}

// Begin and end move a per-device depth counter, and the global flag drops only when the outermost
// task ends: two begins and one end leave a depth of 1, still slow.
TEST_F(FeedbackContextTest, SlowTasksNest) {
  Warn.BeginSlowTask("a", 1);
  Warn.BeginSlowTask("b", 0);
  Warn.EndSlowTask();
  EXPECT_EQ(Warn.SlowTaskCount, 1);
  EXPECT_TRUE(GIsSlowTask);
  Warn.EndSlowTask();
  EXPECT_FALSE(GIsSlowTask);

  FFeedbackContextAnsi Other;
  Other.EndSlowTask();  // without a begin
  EXPECT_EQ(Other.SlowTaskCount, -1);
  EXPECT_FALSE(GIsSlowTask);
  Other.BeginSlowTask("c", 0);
  // The unmatched end left the depth at -1, so this begin only reaches 0, which does not count as
  // a running task.
  EXPECT_FALSE(GIsSlowTask);  // back to 0
}

TEST_F(FeedbackContextTest, StatusUpdateShowsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Warn.StatusUpdatef(1, 2, "step %d", 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(Recorder.Lines.empty());
}

// Feeds Text to standard input.
void SetStandardInput(const std::string& Text) {
  // The text is written before anyone reads it, so it must fit in the pipe's buffer or the write
  // would block. A failed ASSERT returns from this helper only, and the calling test carries on.
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  ASSERT_EQ(write(Pipe[1], Text.data(), Text.size()), (ssize_t)Text.size());
  // With the write end closed, a reader meets end of file after the text instead of waiting for
  // more.
  close(Pipe[1]);
  ASSERT_EQ(dup2(Pipe[0], STDIN_FILENO), STDIN_FILENO);
  close(Pipe[0]);
  // The end-of-file mark on stdin is sticky, so a read that hit the end earlier could otherwise
  // make the next one fail despite the new pipe.
  clearerr(stdin);
}

TEST_F(FeedbackContextTest, YesNoWithoutClientAnswersYesSilently) {
  GIsClient = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Warn.YesNof("Delete %s?", "it"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // EXPECT checks do not return early, so this line is reached even when one fails and later tests
  // see a client again.
  GIsClient = 1;
}

TEST_F(FeedbackContextTest, YesNoReadsTheAnswerFromStandardInput) {
  // An answer counts as yes when it starts with y in either case; the rest of the line is ignored.
  // A leading space or a bare newline means no.
  struct {
    const char* Input;
    bool Yes;
  } Cases[] = {{"y\n", true}, {"Yes please\n", true}, {"n\n", false}, {"\n", false}, {" y\n", false}, {"", false}};
  for (const auto& Case : Cases) {
    SetStandardInput(Case.Input);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Warn.YesNof("Delete %s?", "it") != 0, Case.Yes) << Case.Input;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Delete it? (Y/N): ");
  }
}

// The switch is matched without regard to case and as a prefix, so "-SILENTLY" works too. The
// prompt is still printed, with a Y as if it had been typed.
TEST_F(FeedbackContextTest, YesNoWithSilentSwitchAnswersYes) {
  for (const char* CmdLine : {"Map -Silent", "Map -SILENTLY"}) {
    appSetCmdLine(CmdLine);
    // If this were read, the answer would be no and the check below would fail.
    SetStandardInput("n\n");  // never read
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Warn.YesNof("Go?")) << CmdLine;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Go? (Y/N): Y\n");
  }
  // The command line is process-wide, so the switch must not stay set for later tests.
  appSetCmdLine("");
}

TEST(OutputDeviceTest, MemoryCacheFailureDumpGoesToTheLog) {
  FLogCapture Recorder;
  FOutputDevice* SavedLog = GLog;
  GLog = &Recorder;
  FMemCache Cache;
  Cache.Init(25600, 64, nullptr, 0);
  FMemCache::FCacheItem* Item = nullptr;
  // 30000 bytes cannot fit in a cache of 25600, so the call returns null and dumps the items, here
  // one empty block spanning the whole cache.
  EXPECT_EQ(Cache.Create(1, Item, 30000), nullptr);
  Cache.Exit(1);
  // Restored before the ASSERT below, which returns on failure and would leave GLog pointing at a
  // destroyed local.
  GLog = SavedLog;
  ASSERT_EQ(Recorder.Lines.size(), 1u);
  EXPECT_EQ(Recorder.Lines[0].Text, "00 [25600]: Empty");
  EXPECT_EQ(Recorder.Lines[0].Event, NAME_Log);
}


// Builds the name table before each test and tears it down afterwards, so flags and spellings
// changed by one test do not carry over.
class SuppressionTest : public testing::Test {
protected:
  void SetUp() override { FName::StaticInit(); }
  void TearDown() override { FName::StaticExit(); }
  // The FName is a temporary, so the flag has to land in the shared table entry to have any
  // effect. The table must already exist.
  static void Suppress(EName Name) { FName(Name).SetFlags(0x00001000); }
};

TEST_F(SuppressionTest, SuppressedCategoryReachesNoDevice) {
  Suppress(NAME_DevLoad);
  FLogCapture Counter;
  Counter.Logf(NAME_DevLoad, "dropped %d", 1);
  EXPECT_EQ(Counter.Lines.size(), 0u);
  Counter.Logf(NAME_DevSave, "kept %d", 1);
  Counter.Log("kept");
  Counter.Logf("kept");
  EXPECT_EQ(Counter.Lines.size(), 3u);

  // Calls without a category are filtered as Log, so all three forms below are dropped and the
  // count stays at 3.
  Suppress(NAME_Log);
  Counter.Log("dropped");
  Counter.Log(FString("dropped"));
  Counter.Logf("dropped %s", "too");
  EXPECT_EQ(Counter.Lines.size(), 3u);
}

// Serialize can be called without going through Log or Logf, so the log device has to check the
// flag itself.
TEST_F(SuppressionTest, LogDeviceDropsSuppressedLinesWrittenDirectly) {
  Suppress(NAME_DevLoad);
  FOutputDeviceOrb Log;
  FOutputDevice* SavedLog = GLog;
  GLog = &Log;
  FFeedbackContextAnsi Warn;
  testing::internal::CaptureStdout();
  Log.Serialize("dropped", NAME_DevLoad);
  Warn.Serialize("dropped too", NAME_DevLoad);  // forwarded, then dropped by the log
  Log.Serialize("kept", NAME_DevSave);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DevSave: kept\n");
  GLog = SavedLog;
}

TEST_F(SuppressionTest, CategoryTextComesFromTheNameTable) {
  // The name is matched ignoring case and its stored spelling replaced, while the index stays
  // NAME_DevLoad.
  FName::UpdateName("DEVLOAD");
  FOutputDeviceOrb Log;
  testing::internal::CaptureStdout();
  Log.Logf(NAME_DevLoad, "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DEVLOAD: x\n");
}

// Accepts a normal exit with a non-zero code; death by a signal does not pass.
bool ExitedNonZero(int Status) { return WIFEXITED(Status) && WEXITSTATUS(Status) != 0; }

TEST(OutputDeviceDeathTest, FatalErrorEndsTheProcessWithItsMessage) {
  EXPECT_EXIT(GError->Serialize("Boom: something failed", NAME_Critical), ExitedNonZero,
              "Boom: something failed");
}

// The pattern fixes the order: the debug line first, then the shutdown hook's line, then the error
// message.
TEST(OutputDeviceDeathTest, FatalErrorReportsThenShutsDownThenStops) {
  GShutdownAfterErrorHook = [] { fprintf(stderr, "object system shut down\n"); };
  // The debug output goes to standard output; send it where the test can see it.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        FOutputDeviceOrbError Error;
        Error.Logf("Failed %d", 3);
      },
      ExitedNonZero, "appError called!\n(.|\n)*object system shut down\n(.|\n)*Failed 3");
  // The child's exit does not undo the assignment made in this process, so the hook must be
  // cleared here.
  GShutdownAfterErrorHook = nullptr;
}

// The hook raises a second fatal error while the first is being handled. That nested call must end
// the process without running the hook again, or the two would recurse forever.
TEST(OutputDeviceDeathTest, FatalErrorDuringShutdownStopsAtOnce) {
  GShutdownAfterErrorHook = [] { GError->Serialize("second failure", NAME_Critical); };
  EXPECT_EXIT(GError->Serialize("first failure", NAME_Critical), ExitedNonZero, "second failure");
  GShutdownAfterErrorHook = nullptr;
}

}  // namespace
