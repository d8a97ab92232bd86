// Core start-up and shutdown over an in-memory file manager, and the platform's
// clock, cycle counter and identifier services under the test clock.
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/CoreInit.h"
#include "Platform/DVD/DVD.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Platform/NAND/NAND.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/MallocError.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Core/Foundation/Name.h"
#include "Platform/OS/OS.h"
#include "Core/Object/Object.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/System.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every line with its category, as "Category: text".
class FCaptureLog : public FOutputDevice {
public:
  std::vector<std::string> Lines;
  // Start-up lines logged before the name table runs cannot have their event looked up as a name.
  // Init and Dev are therefore named by hand, and another event without a valid name shows as "?".
  void Serialize(const TCHAR* Text, EName Event) override {
    const TCHAR* Category = FName::IsValid((INT)Event) ? *FName(Event)
                            : Event == NAME_Init      ? "Init"
                            : Event == NAME_Dev       ? "Dev"
                                                      : "?";
    Lines.push_back(std::string(Category) + ": " + Text);
  }
  bool Has(const std::string& Line) const {
    for (const std::string& L : Lines)
      if (L == Line) return true;
    return false;
  }
  // The lines of the categories given, each with its category.
  std::vector<std::string> OfAny(const std::vector<std::string>& Categories) const {
    // Keeps the order of logging across the categories. The match includes the colon, so "Dev"
    // does not pick up a "DevSave: ..." line.
    std::vector<std::string> Out;
    for (const std::string& L : Lines)
      for (const std::string& C : Categories)
        if (L.rfind(C + ": ", 0) == 0) Out.push_back(L);
    return Out;
  }
  // The lines of one category, without it.
  std::vector<std::string> Of(const std::string& Category) const {
    // Cutting two characters more than the category's length drops the colon and the space: for
    // "Exit" the text starts at character 6.
    std::vector<std::string> Out;
    for (const std::string& L : Lines)
      if (L.rfind(Category + ": ", 0) == 0) Out.push_back(L.substr(Category.size() + 2));
    return Out;
  }
};

// Keeps what the factory gave appInit, so a test can check that GConfig is that very object.
FConfigCache* GLastFactoryResult = nullptr;
FConfigCache* RecordingFactory() { return GLastFactoryResult = FConfigCacheIni::Factory(); }

// Starts a core as original_main does, on an in-memory System folder and an
// empty temporary disc; shuts it down at the end unless the test did. One life
// per process: each life of the program is a process of its own (native class
// objects and other statics do not survive the heaps of a life).
class CoreInitTest : public testing::Test {
protected:
  void SetUp() override {
    HostSettings().Disc = Disc.Path();
    HostDVDReset();
    GIsStarted = 1;
    GLog = &Log;
  }
  // Stop clears Started, so a core that a test has already shut down is not shut down twice.
  void TearDown() override {
    if (Started) Stop();
    GIsStarted = 0;
  }

  // The allocator in force is saved before appInit installs Malloc, because Stop has to put it
  // back.
  void Start(const std::string& CmdLine, UBOOL RequireConfig = 1, const TCHAR* Package = "Launch") {
    PreviousMalloc = GMalloc;
    appInit(Package, CmdLine.c_str(), &Malloc, &Log, GError, GWarn, &Files, RecordingFactory, RequireConfig);
    Started = true;
  }
  // The order matters: appPreExit ends the object system while the configuration and the names
  // still exist, appExit then releases those two, and the allocator goes last because the steps
  // before it still give memory back.
  void Stop() {
    appPreExit();
    appExit();
    GMalloc->Exit();
    GMalloc = PreviousMalloc;
    Started = false;
  }
  // Valid only between Start and Stop. The cast holds because RecordingFactory takes the cache
  // from FConfigCacheIni's factory.
  FConfigCacheIni& Config() { return *static_cast<FConfigCacheIni*>(GConfig); }

  FTempDir Disc;
  FTestMemoryFileManager Files;
  FMallocAnsiTracked Malloc;
  FCaptureLog Log;
  FMalloc* PreviousMalloc = nullptr;
  bool Started = false;
};

// Paths and Suppress are repeated with other keys between them, so loading must gather the repeats
// into lists in file order: three paths and two suppressed categories.
const std::string SYSTEM_SECTION =
    "[Core.System]\n"
    "Paths=../System/*.u\n"
    "CachePath=../Cache\n"
    "Paths=../Maps/*.zulmap\n"
    "Suppress=DevLoad\n"
    "CacheExt=.uxx\n"
    "SavePath=../Saves\n"
    "Suppress=ScriptLog\n"
    "Paths=../Textures/*.utx\n";

// MSB-first CRC of Text over a table, starting from all ones and without a final
// inversion (the CRC-32 variant of MPEG-2).
DWORD TableCrc(const DWORD* Table, const char* Text) {
  DWORD Crc = 0xFFFFFFFFu;
  // The top byte of the running value, combined with the character, picks the entry. For a first
  // character '1' (0x31) the index is 0xFF ^ 0x31 = 0xCE.
  for (const char* C = Text; *C; ++C) Crc = (Crc << 8) ^ Table[((Crc >> 24) ^ (BYTE)*C) & 0xFF];
  return Crc;
}

}  // namespace

TEST_F(CoreInitTest, LogsEveryStageInOrder) {
  Files.SetFile("Default.ini", SYSTEM_SECTION);
  Files.SetFile("Version.ini", "[Version]\nBuildLabel=Nightly 7\n");
  Start("Map?Game=X INI=orbgame.ini");
  // What a user needs in "Init", the internals in the start-up detail "Dev".
  const std::vector<std::string> Expected = {
      "Dev: CRC and bit-length tables built",
      "Init: Command line: Map?Game=X INI=orbgame.ini",
      "Dev: Output devices installed",
      "Dev: Game variant: GIsGWF42 0",
      "Dev: Allocator started",
      "Dev: Name table started",
      "Dev: File manager started",
      "Init: System ini orbgame.ini (created from Default.ini), read from files",
      "Dev: User ini User.ini (missing: DefUser.ini in its place)",
      "Dev: Version ini Version.ini",
      "Dev: Configuration cache started",
      "Dev: Language int (none configured)",
      "Dev: Object system started",
      "Dev: Memory stack started",
      "Init: System object: 3 package paths, 2 suppressed log categories",
      "Init: Build label Nightly 7",
  };
  EXPECT_EQ(Log.OfAny({"Init", "Dev"}), Expected);
  // Stopped here and not in TearDown, since the exit lines exist only after the shutdown.
  Stop();
  EXPECT_EQ(Log.Of("Exit"), (std::vector<std::string>{"Shutting down the memory stack and the object system",
                                                       "Releasing the configuration cache and the name table"}));
}

// Under the null allocator every allocation fails; start-up runs on it up to
// its allocator step, logging its first lines, and then installs its own.
TEST_F(CoreInitTest, StartUpRunsFromTheNullAllocatorToItsOwn) {
  EXPECT_EQ(MallocError.Malloc(16), nullptr);
  // Block lives on the stack, so neither Realloc nor Free may pass it on to a real heap.
  BYTE Block[16];
  EXPECT_EQ(MallocError.Realloc(Block, 32), nullptr);
  MallocError.Free(Block);
  FMalloc* const Saved = GMalloc;
  GMalloc = &MallocError;
  EXPECT_EQ(appMalloc(16), nullptr) << "an allocation fails";
  EXPECT_EQ(appRealloc(nullptr, 16), nullptr);
  // Start restores this as the previous allocator at its Stop.
  Start("Map");
  EXPECT_EQ(GMalloc, &Malloc);
  EXPECT_EQ(Log.OfAny({"Init"}).at(0), "Init: Command line: Map");
  Stop();
  EXPECT_EQ(GMalloc, &MallocError);
  // Stop has put the null allocator back, so the test must restore the one it found, or later
  // allocations through GMalloc would fail.
  GMalloc = Saved;
}

TEST_F(CoreInitTest, InstallsWhatItIsHanded) {
  Start("Map");
  EXPECT_EQ(GMalloc, &Malloc);
  EXPECT_EQ(GFileManager, &Files);
  EXPECT_EQ(GLog, &Log);
  EXPECT_EQ(Files.InitCalls, 1);
  EXPECT_EQ(Files.LastInitFlag, 1);
  EXPECT_EQ(GConfig, GLastFactoryResult);
  EXPECT_TRUE(FName::Initialized);
  EXPECT_TRUE(UObject::GetInitialized());
  EXPECT_NE(GShutdownAfterErrorHook, nullptr) << "a fatal error shuts the object system down";
  // The float constant widened to double is not the same number as the double 1e-6, so this exact
  // comparison needs the float literal.
  EXPECT_EQ(GSecondsPerCycle, (DOUBLE)1e-6f);
  // The memory stack hands out memory.
  FMemMark Mark(GMem);
  EXPECT_NE(NewZeroed<BYTE>(GMem, 100), nullptr);
  Mark.Pop();
}

TEST_F(CoreInitTest, BuildsTheCrcAndBitLengthTables) {
  // Both tables are wiped first, so the values checked can only come from this start.
  memset(GCRCTable, 0, sizeof(GCRCTable));
  memset(GLogs, 0, sizeof(GLogs));
  Start("Map");
  // Entry 1 is the CRC polynomial itself. Entry 16 is that value moved left by four bits, as no
  // set bit leaves the top on the way: 0x04C11DB7 becomes 0x4C11DB70.
  EXPECT_EQ(GCRCTable[0], 0u);
  EXPECT_EQ(GCRCTable[1], 0x04C11DB7u);
  EXPECT_EQ(GCRCTable[16], 0x4C11DB70u);
  EXPECT_EQ(GCRCTable[255], 0xB1F740B4u);
  // The published check value of the MPEG-2 CRC over "123456789" needs every
  // entry the text reaches to be right.
  EXPECT_EQ(TableCrc(GCRCTable, "123456789"), 0x0376E6E7u);
  // An entry is the number of bits needed to write its index, with 0 for 0: 4 is 100 in binary and
  // gives 3, 255 gives 8, and 256 needs 9.
  const std::pair<INT, BYTE> Logs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {128, 8}, {255, 8}, {256, 9}};
  for (const auto& [I, Bits] : Logs) EXPECT_EQ(GLogs[I], Bits) << I;
}

TEST_F(CoreInitTest, AMissingSystemIniIsCreatedFromDefaultIni) {
  Files.SetFile("Default.ini", SYSTEM_SECTION);
  Start("Map INI=orbgame.ini");
  // The copy is byte for byte and is made before the system object is loaded, which therefore has
  // its three paths on this first start.
  EXPECT_EQ(Files.GetFile("orbgame.ini"), SYSTEM_SECTION);
  EXPECT_EQ(Config().SystemIni, FString("orbgame.ini"));
  EXPECT_EQ(GSys->Paths.Num(), 3);
}

TEST_F(CoreInitTest, AnExistingSystemIniIsNotReplaced) {
  Files.SetFile("Default.ini", SYSTEM_SECTION);
  Files.SetFile("orbgame.ini", "[Core.System]\nPaths=*.u\n");
  Start("Map INI=orbgame.ini");
  EXPECT_TRUE(Log.Has("Init: System ini orbgame.ini, read from files"));
  EXPECT_EQ(Files.GetFile("orbgame.ini"), "[Core.System]\nPaths=*.u\n");
  EXPECT_EQ(GSys->Paths.Num(), 1);
}

// Another run starting at the same moment may read the system ini while the
// first start writes it: it is written as a file of this run's own, then moved
// into place whole, so it is never open for writing under its own name.
TEST_F(CoreInitTest, TheFirstStartMovesTheSystemIniIntoPlaceWhole) {
  struct FRecordingFlash : FFileManagerOrbNAND {
    std::vector<std::string> Written;
    // Notes the name of each file opened for writing, then lets the flash manager do the work.
    FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) override {
      Written.push_back(Filename);
      return FFileManagerOrbNAND::CreateFileWriter(Filename, WriteFlags, Error);
    }
  };
  FTempDir Nand;
  HostSettings().Nand = Nand.Path();
  NANDHostReset();
  FileUtilsOrb::ResetNandPrefix();
  Disc.WriteFile("System/Default.ini", SYSTEM_SECTION);
  FFileManagerOrbDVD DiscFiles;
  FRecordingFlash Flash;
  FFileManager* Members[] = {&DiscFiles, &Flash};
  FFileManagerCombined Chain(Members, 2);
  // Start always passes the in-memory files, so its steps are repeated here with the chain of disc
  // and flash. PreviousMalloc and Started are set as Start sets them, so that Stop works.
  PreviousMalloc = GMalloc;
  appInit("Launch", "Map INI=orbgame.ini", &Malloc, &Log, GError, GWarn, &Chain, RecordingFactory, 1);
  Started = true;
  EXPECT_EQ(Nand.ReadFile("title/00010000/564d4f45/data/S/System/orbgame.ini"), SYSTEM_SECTION);
  // Without an entry in the list the loop below would pass without checking a name.
  ASSERT_FALSE(Flash.Written.empty());
  for (const std::string& Name : Flash.Written) EXPECT_NE(Name, "orbgame.ini");
  // The file of its own is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Nand.Path() + "/tmp/vmomove"),
                          std::filesystem::directory_iterator()),
            0);
  // The chain, its two members and the flash folder are locals, so the core has to stop before
  // they go out of scope; TearDown would come too late.
  Stop();
  NANDHostReset();
}

TEST_F(CoreInitTest, WithoutDefaultIniNoSystemIniIsWrittenAndTheCacheStartsWithoutOne) {
  Start("Map INI=orbgame.ini");
  EXPECT_TRUE(Log.Has("Init: System ini orbgame.ini, missing"));
  EXPECT_FALSE(Files.HasFile("orbgame.ini"));
  EXPECT_EQ(Config().SystemIni, FString("orbgame.ini"));
  EXPECT_EQ(GSys->Paths.Num(), 0);
  EXPECT_EQ(GSys->Suppress.Num(), 0);
}

TEST_F(CoreInitTest, WithoutRequireConfigNothingIsCopiedOrReplaced) {
  Files.SetFile("Default.ini", SYSTEM_SECTION);
  Files.SetFile("Version.ini", "[Version]\nBuildLabel=B\n");
  // A required start would make orbgame.ini from Default.ini, make Other.ini from Version.ini and
  // turn to DefUser.ini. None of that happens here, and without Other.ini the build label ends up
  // empty.
  Start("Map INI=orbgame.ini VERSIONINI=Other.ini", 0);
  EXPECT_FALSE(Files.HasFile("orbgame.ini"));
  EXPECT_FALSE(Files.HasFile("Other.ini"));
  EXPECT_EQ(Config().UserIni, FString("User.ini")) << "a missing user ini is only replaced when required";
  EXPECT_STREQ(GBuildLabel, "");
}

TEST_F(CoreInitTest, WithoutIniOnTheCommandLineTheSystemIniIsNamedAfterThePackage) {
  Files.SetFile("Default.ini", SYSTEM_SECTION);
  Start("Map", 1, "Launch");
  EXPECT_STREQ(GIni, "Launch.ini");
  EXPECT_TRUE(Files.HasFile("Launch.ini"));
}

TEST_F(CoreInitTest, AMissingUserIniIsReplacedByDefUserIni) {
  Files.SetFile("DefUser.ini", "[Engine.Input]\nA=1\n");
  Start("Map");
  // Two names are in play: the global keeps the User.ini asked for, while the cache holds the file
  // used in its place. A lookup under "User.ini" is answered from that file.
  EXPECT_STREQ(GUserIni, "User.ini");
  EXPECT_EQ(Config().UserIni, FString("DefUser.ini"));
  FString Value;
  EXPECT_TRUE(GConfig->GetString("Engine.Input", "A", Value, "User.ini"));
  EXPECT_EQ(Value, FString("1"));
}

TEST_F(CoreInitTest, TheUserIniCanBeNamedOnTheCommandLine) {
  Files.SetFile("DefUser.ini", "[Engine.Input]\nA=1\n");
  Files.SetFile("Player.ini", "[Engine.Input]\nA=2\n");
  Start("Map USERINI=Player.ini");
  FString Value;
  EXPECT_STREQ(GUserIni, "Player.ini");
  EXPECT_EQ(Config().UserIni, FString("Player.ini"));
  // The lookup name "User.ini" reaches the cache's user ini whatever it is called: the value is
  // the 2 of Player.ini, not the 1 of DefUser.ini.
  EXPECT_TRUE(GConfig->GetString("Engine.Input", "A", Value, "User.ini"));
  EXPECT_EQ(Value, FString("2"));
}

TEST_F(CoreInitTest, TheVersionIniIsCopiedFromVersionIniAndGivesTheBuildLabel) {
  Files.SetFile("Version.ini", "[Version]\nBuildLabel=Release 3\n");
  Start("Map VERSIONINI=Ver2.ini");
  EXPECT_STREQ(GVerIni, "Ver2.ini");
  EXPECT_EQ(Files.GetFile("Ver2.ini"), "[Version]\nBuildLabel=Release 3\n");
  EXPECT_STREQ(GBuildLabel, "Release 3");
}

TEST_F(CoreInitTest, NoBuildLabelLeavesItEmpty) {
  // Sees the static's initial value, which holds only in a process where no core has started
  // before.
  EXPECT_STREQ(GBuildLabel, "No Label");
  Start("Map");
  EXPECT_STREQ(GBuildLabel, "");
}

TEST_F(CoreInitTest, ALongBuildLabelIsCut) {
  Files.SetFile("Version.ini", "[Version]\nBuildLabel=" + std::string(300, 'x') + "\n");
  Start("Map");
  EXPECT_EQ(std::string(GBuildLabel), std::string(127, 'x'));
}

namespace {

// Value is given to all three ini switches at once; Accepted tells whether it is used or the
// default names are.
struct FIniNameCase {
  const char* Value;
  bool Accepted;
};

class IniNameTest : public CoreInitTest, public testing::WithParamInterface<FIniNameCase> {};

}  // namespace

TEST_P(IniNameTest, IniNamesFromTheCommandLineMustStayInTheSystemFolder) {
  const FIniNameCase& C = GetParam();
  Start(std::string("Map INI=") + C.Value + " USERINI=" + C.Value + " VERSIONINI=" + C.Value);
  EXPECT_STREQ(GIni, C.Accepted ? C.Value : "Launch.ini");
  EXPECT_STREQ(GUserIni, C.Accepted ? C.Value : "User.ini");
  EXPECT_STREQ(GVerIni, C.Accepted ? C.Value : "Version.ini");
  // A refused name is warned about once for each switch, hence three warnings.
  EXPECT_EQ(Log.Of("Warning").size(), C.Accepted ? 0u : 3u);
}

// Refused are a dot or two dots alone and names with a slash, a backslash or a colon. Two dots
// inside a plain name do not leave the folder, so "a..b.ini" is accepted.
INSTANTIATE_TEST_SUITE_P(Values, IniNameTest,
                         testing::Values(FIniNameCase{"Other.ini", true}, FIniNameCase{"a..b.ini", true},
                                         FIniNameCase{"../Other.ini", false}, FIniNameCase{"..", false},
                                         FIniNameCase{".", false}, FIniNameCase{"/Other.ini", false},
                                         FIniNameCase{"Sub/x.ini", false}, FIniNameCase{"..\\Other.ini", false},
                                         FIniNameCase{"C:x.ini", false}, FIniNameCase{"\"\"", false}));

TEST_F(CoreInitTest, TheConfiguredLanguageIsSet) {
  Files.SetFile("orbgame.ini", "[Engine.Engine]\nLanguage=det\n");
  // The language code is the extension of the text file: "det" leads to Core.det, whose [General]
  // section fills GNone and GYes.
  Files.SetFile("Core.det", "[General]\nNone=Nichts\nTrue=Wahr\nFalse=Falsch\nYes=Ja\nNo=Nein\n");
  Start("Map INI=orbgame.ini");
  EXPECT_STREQ(UObject::GetLanguage(), "det");
  EXPECT_STREQ(GLanguage, "det");
  EXPECT_STREQ(GNone, "Nichts");
  EXPECT_STREQ(GYes, "Ja");
  EXPECT_TRUE(Log.Has("Init: Language det"));
}

namespace {

struct FSwitchCase {
  const char* CmdLine;
  UBOOL Strict, UTracing, TransientNaming;
};

class SwitchTest : public CoreInitTest, public testing::WithParamInterface<FSwitchCase> {};

}  // namespace

TEST_P(SwitchTest, TheCoreSwitches) {
  Start(GetParam().CmdLine);
  EXPECT_EQ(GIsStrict, GetParam().Strict);
  EXPECT_EQ(GIsUTracing, GetParam().UTracing);
  EXPECT_EQ(GTransientNaming, GetParam().TransientNaming);
}

// -UTRACE turns on transient naming as well as tracing. In the last case STRICT follows a question
// mark instead of a dash, and that must not count as the switch.
INSTANTIATE_TEST_SUITE_P(Values, SwitchTest,
                         testing::Values(FSwitchCase{"Map", 0, 0, 0}, FSwitchCase{"Map -STRICT", 1, 0, 0},
                                         FSwitchCase{"Map -MAKENAMES", 0, 0, 1}, FSwitchCase{"Map -UTRACE", 0, 1, 1},
                                         FSwitchCase{"Map?STRICT", 0, 0, 0}));

TEST_F(CoreInitTest, WithoutTheMarkerFileTheDiscIsTheSecondGame) {
  Start("Map");
  EXPECT_EQ(GIsGWF42, 0);
}

TEST_F(CoreInitTest, TheMarkerFileMakesTheDiscTheFirstGame) {
  Disc.WriteFile("Mem/D0_0130_EAGLES.mem", std::string(1024, '\0'));
  // SetUp reset the disc before the marker file existed, so it is reset again now that the file is
  // there.
  HostDVDReset();
  Start("Map");
  EXPECT_EQ(GIsGWF42, 1);
}

TEST_F(CoreInitTest, TheSystemObjectHoldsTheConfiguredPathsAndSuppressions) {
  Files.SetFile("orbgame.ini", SYSTEM_SECTION);
  Start("Map INI=orbgame.ini");
  ASSERT_NE(GSys, nullptr);
  EXPECT_EQ(GSys->GetOuter(), UObject::GetTransientOuter());
  // Membership in the root set keeps the system object from being garbage collected.
  EXPECT_TRUE(GObjRoot.FindItemIndex(GSys) != INDEX_NONE);
  ASSERT_EQ(GSys->Paths.Num(), 3);
  EXPECT_EQ(GSys->Paths(0), FString("../System/*.u"));
  EXPECT_EQ(GSys->Paths(1), FString("../Maps/*.zulmap"));
  EXPECT_EQ(GSys->Paths(2), FString("../Textures/*.utx"));
  EXPECT_EQ(GSys->CachePath, FString("../Cache"));
  EXPECT_EQ(GSys->CacheExt, FString(".uxx"));
  EXPECT_EQ(GSys->SavePath, FString("../Saves"));
  EXPECT_EQ(GSys->bSaveLicenseeVersion, 1u);
  // The package search looks at the system object's own fields.
  EXPECT_EQ(GPackageSearch.Paths, &GSys->Paths);
  EXPECT_EQ(GPackageSearch.CachePath, &GSys->CachePath);
  EXPECT_EQ(GPackageSearch.CacheExt, &GSys->CacheExt);
  ASSERT_EQ(GSys->Suppress.Num(), 2);
  EXPECT_EQ(GSys->Suppress(0), FName(NAME_DevLoad));
  EXPECT_EQ(GSys->Suppress(1), FName(NAME_ScriptLog));

  // Lines of a suppressed category are dropped; others are not.
  Log.Lines.clear();
  // DevLoad and ScriptLog are the two categories on the Suppress list, so of these three calls
  // just the DevSave line gets through.
  GLog->Logf(NAME_DevLoad, "loading %s", "x");
  GLog->Logf(NAME_ScriptLog, "script");
  GLog->Logf(NAME_DevSave, "saving");
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"DevSave: saving"});
  Stop();
  // The search pointers lead into the system object, so they have to be cleared when it goes.
  EXPECT_EQ(GSys, nullptr);
  EXPECT_EQ(GPackageSearch.Paths, nullptr);
}

TEST_F(CoreInitTest, ExitWritesAndReleasesTheConfigurationAndTheNameTable) {
  Files.SetFile("orbgame.ini", "[A]\nk=1\n");
  Start("Map INI=orbgame.ini");
  GConfig->SetString("A", "k", "2");
  // The two halves of Stop run apart here, so that the state between them can be checked.
  appPreExit();
  EXPECT_FALSE(UObject::GetInitialized());
  EXPECT_NE(GConfig, nullptr) << "the configuration outlives the object system";
  appExit();
  EXPECT_EQ(GConfig, nullptr);
  EXPECT_FALSE(FName::Initialized);
  // The value changed in memory is in the file once appExit is done. The saved form puts a blank
  // line after the section, which the input did not have.
  EXPECT_EQ(Files.GetFile("orbgame.ini"), "[A]\nk=2\n\n");
  // Finishes Stop's work by hand and clears Started, so that TearDown does not repeat the
  // shutdown.
  GMalloc->Exit();
  GMalloc = PreviousMalloc;
  Started = false;
}

namespace {

class PlatformServicesTest : public testing::Test {
protected:
  void SetUp() override { HostUseTestClock(OSSecondsToTicks(5000)); }
  // The clock and the offset are shared by the whole process, so both go back to their normal
  // state.
  void TearDown() override {
    HostUseRealClock();
    GHomeMenuOffset = 0;
  }
};

}  // namespace

TEST_F(PlatformServicesTest, SecondsLeaveOutTheTimeInTheHomeMenu) {
  EXPECT_DOUBLE_EQ(appSeconds(), 5000.0);
  HostAdvanceTestClock(OSSecondsToTicks(30));
  GHomeMenuOffset += 10.0;  // the home menu was open for 10 s
  // 5000 at the start, plus 30 passed, less 10 in the menu, makes 5020.
  EXPECT_DOUBLE_EQ(appSeconds(), 5020.0);
  EXPECT_DOUBLE_EQ(appSecondsReal(), appSeconds());
}

TEST_F(PlatformServicesTest, SleepWaitsTheTimeAskedWhateverTheHomeMenuOffset) {
  GHomeMenuOffset = 123.0;
  const OSTime Before = OSGetTime();
  appSleep(0.5f);
  const OSTime Slept = OSGetTime() - Before;
  // Half a second in timer ticks, with one tick allowed for rounding.
  EXPECT_GE(Slept, OS_TIMER_CLOCK / 2);
  EXPECT_LE(Slept, OS_TIMER_CLOCK / 2 + 1);
  const OSTime Now = OSGetTime();
  appSleep(0.f);
  appSleep(-1.f);
  EXPECT_EQ(OSGetTime(), Now);
}

TEST_F(PlatformServicesTest, CyclesCountMicrosecondsAndWrap) {
  const DWORD Start = appCycles();
  HostAdvanceTestClock(OSSecondsToTicks(1));
  const DWORD Second = appCycles() - Start;
  EXPECT_NEAR((double)Second, 1e6, 1.0);
  EXPECT_NEAR(Second * (double)1e-6f, 1.0, 1e-6);
  // Just before 2^32 microseconds the count wraps to small numbers.
  HostSetTestClock(OSMicrosecondsToTicks(4294967296LL - 100));
  // The clock stands 100 microseconds short of 2^32, so this count is near the top of the range.
  // After 200 more it has wrapped to about 100.
  const DWORD Before = appCycles();
  EXPECT_GT(Before, 0xFFFF0000u);
  HostAdvanceTestClock(OSMicrosecondsToTicks(200));
  const DWORD After = appCycles();
  EXPECT_LT(After, 1000u);
  // Unsigned 32-bit subtraction still gives the time passed across the wrap: 100 - (2^32 - 100) is
  // 200 modulo 2^32.
  EXPECT_NEAR((double)(DWORD)(After - Before), 200.0, 1.0);
}

TEST(PlatformServices, IdentifiersCountFromOneInEachLife) {
  // The count sits in the first part of the identifier. These exact values need a process in which
  // no identifier was made earlier.
  EXPECT_EQ(appCreateGuid(), FGuid(1, 0, 0, 0));
  EXPECT_EQ(appCreateGuid(), FGuid(2, 0, 0, 0));
}

TEST(PlatformServices, ExitRequestAndClipboard) {
  GIsRequestingExit = 0;
  appRequestExit(7);
  // The flag becomes 1; it does not carry the exit code 7.
  EXPECT_EQ(GIsRequestingExit.load(), 1);
  GIsRequestingExit = 0;
  appClipboardCopy("copied text");
  EXPECT_EQ(appClipboardPaste(), FString("copied text"));
  appClipboardCopy(nullptr);
  // A null text empties the clipboard and does not leave the earlier text in place.
  EXPECT_EQ(appClipboardPaste(), FString(""));
  EXPECT_EQ(appGetDllHandle("Core"), (void*)(PTRINT)-1);
}
