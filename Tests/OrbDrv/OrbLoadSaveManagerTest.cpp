// The flash load/save manager and its base over a temporary flash root: the
// profile slots and the files they leave, the "LOADSAVE" commands, save names,
// save packages and the manifest, the reset guard, and refused input.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/System.h"
#include "Engine/Client/LoadSaveManager.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbLoadSaveManager.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Media/TPL.h"
#include "Platform/NAND/NAND.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Client/Viewport.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Input.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/TplTestFiles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tests/Support/TempDir.h"

namespace {

// Absolute path as the NAND calls take it. Size, Exists and Read use it to look at the flash
// directly, past GFileManager, so a check sees the bytes that were really stored. The banner lies
// right here, the slots below "S".
const std::string FlashHome = "/title/00010000/564d4f45/data";

// Catches the reply of a command. A command that logs nothing leaves Text empty, which tests tell
// apart from a reply of "0".
class FLsmLines : public FOutputDevice {
public:
  std::string Text;
  int Count = 0;
  void Serialize(const TCHAR* Line, EName) override {
    // Lines are joined with no separator, so two replies "1" and "2" would read as "12".
    Text += Line;
    Count++;
  }
};

// The disc: reads only, as the console's disc manager.
class FReadOnlyDisc : public FFileManagerGeneric {
public:
  // InInner is borrowed: SetUp passes the fixture's own Disc, and deleting this wrapper leaves it
  // alone.
  explicit FReadOnlyDisc(FFileManager* InInner) : Inner(InInner) {}
  FArchive* CreateFileReader(const TCHAR* Name, DWORD Flags, FOutputDevice* Error) override {
    return Inner->CreateFileReader(Name, Flags, Error);
  }
  // From here on every changing call reports failure without reaching Inner, so nothing the
  // manager writes can land in the fixture's Disc through this wrapper.
  FArchive* CreateFileWriter(const TCHAR*, DWORD, FOutputDevice*) override { return nullptr; }
  INT FileSize(const TCHAR* Name) override { return Inner->FileSize(Name); }
  UBOOL Delete(const TCHAR*, UBOOL, UBOOL) override { return 0; }
  DWORD Copy(const TCHAR*, const TCHAR*, UBOOL, UBOOL, UBOOL, DWORD, FCopyProgress*) override {
    return COPYRES_MiscFail;
  }
  UBOOL Move(const TCHAR*, const TCHAR*, UBOOL, UBOOL, UBOOL) override { return 0; }
  QWORD GetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL MakeDirectory(const TCHAR*, UBOOL) override { return 0; }
  UBOOL DeleteDirectory(const TCHAR*, UBOOL, UBOOL) override { return 0; }
  void FindFiles(const TCHAR*, TArray<FString>&, UBOOL, UBOOL) override {}
  UBOOL SetDefaultDirectory(const TCHAR*) override { return 0; }
  FString GetDefaultDirectory() override { return FString(); }

private:
  FFileManager* Inner;
};

// The flash, which can press the reset button when a file is brought to size.
std::atomic<INT>* GResetTarget = nullptr;
// Simulates a reset press in the middle of creating a file. The press goes to whatever target was
// last registered, so the test can see whether the manager had moved that target away from
// GOrbShouldRestart.
class FPressingFlash : public FFileManagerOrbNAND {
public:
  bool bPressOnBloat = false;
  // Stays -1 if no press happened. After a press, 0 means the target was elsewhere at that moment
  // and 1 means the press reached GOrbShouldRestart at once.
  INT RestartSeenAtPress = -1;
  // The press comes before the base call, while the file still lacks its final size. It fires
  // once: the flag is cleared, so later files of the same command are brought to size undisturbed.
  UBOOL Bloat(const TCHAR* Name, DWORD Size) override {
    if (bPressOnBloat && GResetTarget) {
      *GResetTarget = 1;  // what the reset callback does
      RestartSeenAtPress = GOrbShouldRestart;
      bPressOnBloat = false;
    }
    return FFileManagerOrbNAND::Bloat(Name, Size);
  }
};

// Puts a read-only disc and a writable flash in a temporary folder behind GFileManager, then
// starts a manager on them. Several globals are swapped for this (GConfig, GFileManager, the
// host's NAND root, the callback hooks), so whatever SetUp changes there TearDown has to put back.
class OrbLoadSaveManagerTest : public FEngineLevelTest {
public:
  FTempDir NandDir;
  FReadOnlyDisc* DiscFiles = nullptr;
  // Held by value while the disc wrapper is on the heap, so TearDown deletes Chain and DiscFiles
  // but not this.
  FPressingFlash Flash;
  // A member rather than a local of SetUp, so the array lasts as long as the Chain built over it.
  // The disc comes first, the flash second.
  FFileManager* Members[2] = {};
  FFileManagerCombined* Chain = nullptr;
  FFileManager* SavedFiles = nullptr;
  std::string SavedNand;
  UClass* ProfileClass = nullptr;
  UOrbLoadSaveManager* Manager = nullptr;

  // The order matters: the script class, the disc files and the config come first, then the flash
  // root, then the file manager chain, and the manager last, because NewLife uses all of them.
  void SetUp() override {
    FEngineLevelTest::SetUp();
    RegisterOrbDrvClasses();
    // The saved object's class exists only as script, so C++ has no struct for it; SaveIn and
    // LabelOf reach Label through its property instead.
    ASSERT_NE(ComposeScriptPackage("LsmTest",
                                   "package LsmTest\n"
                                   "class TestProfile extends Object\n"
                                   "  var string Label\n"
                                   "  var int Score\n"),
              nullptr)
        << Warn.All();
    ProfileClass = LoadClass<UObject>(nullptr, "LsmTest.TestProfile", nullptr, 0, nullptr);
    ASSERT_NE(ProfileClass, nullptr) << Warn.All();
    // Defaults for a new profile: the first test finds Team=1 from here in the profile's User.ini,
    // next to the Name given in the command.
    Disc.SetFile("../System/DefUser.ini", "[DefaultPlayer]\r\nName=Player\r\nTeam=1\r\n");
    // The data sizes are width times height times two bytes: 192 * 64 * 2 = 24576 here and 48 * 48
    // * 2 = 4608 for the icon below. The first test's banner.bin of 29344 bytes is their sum,
    // 29184, plus 160.
    Disc.SetFile("../media/nand_banner.tpl", OneImageTpl(192, 64, 5, 24576, 0x11));
    Disc.SetFile("../media/nand_icons.tpl", OneImageTpl(48, 48, 5, 4608, 0x11));
    // Made while GFileManager is still the fixture's own, and before NewLife, which flushes
    // GConfig first thing.
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 1);
    // Made once and rooted against garbage collection. TearDown leaves it in place, so later tests
    // share it and must restore what they change in it, as BaseManagerCases does with SavePath.
    if (!GSys) {
      GSys = (USystem*)Make(USystem::StaticClass());
      GSys->AddToRoot();
    }
    SavedNand = HostSettings().Nand;
    HostSettings().Nand = NandDir.Path();
    // Follows the change of root, so that host NAND state from an earlier test's folder is not
    // carried into this one.
    NANDHostReset();
    GIsGWF42 = 0;
    FileUtilsOrb::ResetNandPrefix();
    DiscFiles = new FReadOnlyDisc(&Disc);
    Members[0] = DiscFiles;
    Members[1] = &Flash;
    Chain = new FFileManagerCombined(Members, 2);
    SavedFiles = GFileManager;
    // Must precede NewLife, so that the manager works on the disc and flash from its Init on.
    GFileManager = Chain;
    // Stands in for registering a reset callback: it records where a press would be stored. The
    // shutdown target is accepted and dropped.
    GSetResetCallbackTarget = [](std::atomic<INT>* T) { GResetTarget = T; };
    GSetShutdownCallbackTarget = [](std::atomic<INT>*) {};
    GResetTarget = &GOrbShouldRestart;
    GOrbShouldRestart = 0;
    Manager = NewLife();
  }
  // Undoes SetUp while its parts still exist: the package is unloaded and the config flushed with
  // Chain in place, and only then are the file manager, the callbacks and the NAND root put back.
  void TearDown() override {
    // A test that stops at a failed ASSERT can leave its save package loaded, and the next test
    // would then start with it.
    if (Manager && Manager->FindSaveGamePackage())
      Manager->UnloadPackage(0);
    // Comes before GFileManager is restored, so pending ini writes still go to this test's flash
    // and not to the files of whatever runs next.
    GConfig->Flush(1);
    delete GConfig;
    GConfig = nullptr;
    GFileManager = SavedFiles;
    // Chain goes before DiscFiles because it was built over a pointer to it.
    delete Chain;
    delete DiscFiles;
    GSetResetCallbackTarget = nullptr;
    GSetShutdownCallbackTarget = nullptr;
    GOrbShouldRestart = 0;
    NANDHostReset();
    HostSettings().Nand = SavedNand;
    FEngineLevelTest::TearDown();
  }

  // A manager as the start of an engine life makes it.
  UOrbLoadSaveManager* NewLife() {
    // Ini data cached by the previous life must not answer for the new one; a restarted engine
    // knows just what the files hold.
    GConfig->Flush(1);
    // The flag is static and so outlives the manager that set it. Left at 1, it would keep the new
    // manager from listing the slots on the flash.
    ULoadSaveManager::bManifestBuilt = 0;
    UOrbLoadSaveManager* M =
        ConstructObject<UOrbLoadSaveManager>(UOrbLoadSaveManager::StaticClass(), UObject::GetTransientPackage());
    // No client is given. Tests whose command needs a viewport or an engine set Manager->Client
    // themselves and clear it again at the end.
    M->Init(nullptr);
    M->ProfileClass = ProfileClass;
    return M;
  }
  // Returns the reply text and, through Handled, the result of Exec. The two are independent:
  // USING_DEFAULT_PROFILE is handled yet says nothing. M picks another manager, such as one from a
  // later NewLife; null means the fixture's.
  std::string Run(const char* Cmd, UBOOL* Handled = nullptr, UOrbLoadSaveManager* M = nullptr) {
    FLsmLines Out;
    const UBOOL Result = (M ? M : Manager)->Exec(Cmd, Out);
    if (Handled)
      *Handled = Result;
    return Out.Text;
  }
  // Flash path below the title folder ("S").
  static std::string Title(const std::string& Rel) { return FlashHome + "/S/" + Rel; }
  // Gives -1 for a file that cannot be opened, so a missing file is not mistaken for an empty one
  // of size 0.
  int Size(const std::string& Abs) {
    NANDFileInfo Info;
    if (NANDOpen(Abs.c_str(), &Info, NAND_ACCESS_READ) != NAND_RESULT_OK)
      return -1;
    uint32_t Length = 0;
    NANDGetLength(&Info, &Length);
    NANDClose(&Info);
    return int(Length);
  }
  // Asks for the entry's type instead of opening it, so it answers for folders as well as files.
  bool Exists(const std::string& Abs) {
    uint8_t Type = 0;
    return NANDGetType(Abs.c_str(), &Type) == NAND_RESULT_OK;
  }
  // A missing file gives the text "<missing>" instead of failing, which lets the kill test report
  // "no file" as an outcome of its own.
  std::string Read(const std::string& Abs) {
    NANDFileInfo Info;
    if (NANDOpen(Abs.c_str(), &Info, NAND_ACCESS_READ) != NAND_RESULT_OK)
      return "<missing>";
    uint32_t Length = 0;
    NANDGetLength(&Info, &Length);
    std::string Bytes(Length, '\0');
    NANDRead(&Info, Bytes.data(), Length);
    NANDClose(&Info);
    return Bytes;
  }
  // A save in a slot, as the natives make one, with a label.
  bool SaveIn(const char* Name, DWORD Slot, const char* Label) {
    // The package has to exist before it can be saved: create the object, fill it, look up its
    // entry, save, then update the entry. A null object, as for slot 3, ends the attempt here.
    UObject* Object = Manager->CreateObject(ProfileClass, FString(Name), Slot);
    if (!Object)
      return false;
    // Label is written through the property's byte offset, as the class has no C++ declaration.
    // The offset holds for objects of ProfileClass only.
    UStrProperty* P = FindField<UStrProperty>(ProfileClass, "Label");
    *(FString*)((BYTE*)Object + P->Offset) = Label;
    // The name is the profile's ("Ann"), not the folder's. The index is looked up after
    // CreateObject, so it reflects the entries as they stand at the time of the save.
    const INT Index = Manager->FindManifestIndex(FString(Name));
    const UBOOL Saved = Manager->SavePackage(Index, 0, FString(Name));
    // Runs whether or not the save worked, so the result is kept aside in Saved and returned
    // afterwards.
    Manager->UpdateSavedInfo(Index, FString());
    return Saved;
  }
  std::string LabelOf(UObject* Object) {
    UStrProperty* P = FindField<UStrProperty>(ProfileClass, "Label");
    return Object ? std::string(**(FString*)((BYTE*)Object + P->Offset)) : "<none>";
  }
};

// Follows one profile from creation to a reloaded save. The sizes do not depend on content: 16360
// and 65512 bytes are 24 below 16384 and 65536, so a short text and a small object still fill
// their files.
TEST_F(OrbLoadSaveManagerTest, FirstProfileWritesBannerTitleFolderAndFixedSizeFiles) {
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1") << Warn.All();
  EXPECT_EQ(Size(FlashHome + "/banner.bin"), 29344);
  EXPECT_TRUE(Exists(FlashHome + "/S"));
  EXPECT_TRUE(Exists(Title("System")));
  EXPECT_EQ(Size(Title("Profiles/Profile0/User.ini")), 16360);
  EXPECT_NE(Read(Title("Profiles/Profile0/User.ini")).find("Name=Ann"), std::string::npos);
  EXPECT_NE(Read(Title("Profiles/Profile0/User.ini")).find("Team=1"), std::string::npos);
  // Loading leaves a copy of the profile's ini as System/User.ini, which has the same fixed size.
  EXPECT_EQ(Run("LOADSAVE PROFILE LOAD DEVICE=0 NAME=Ann"), "1") << Warn.All();
  EXPECT_EQ(Size(Title("System/User.ini")), 16360);
  EXPECT_EQ(Run("LOADSAVE PROFILE GETCURRENTPLAYER DEVICE=0"), "Ann");

  ASSERT_TRUE(SaveIn("Ann", 0, "first")) << Warn.All();
  EXPECT_EQ(Size(Title("Profiles/Profile0/SAVE")), 65512);
  // The entry carries the folder name, "Profile0", although the save was made under "Ann".
  EXPECT_EQ(Manager->Manifest->ManifestEntries(0).SaveName, FString("Profile0"));
  EXPECT_EQ(Manager->Manifest->ManifestEntries(0).FileSize, 65512);
  EXPECT_EQ(Manager->Manifest->ManifestEntries(0).SaveObject, nullptr);
  // SaveObject was null just above, so the label has to come back from the file, and by the
  // player's name rather than the folder's.
  EXPECT_EQ(LabelOf(Manager->LoadPackage(FString("Ann"))), "first");
  EXPECT_TRUE(Manager->UnloadPackage(0));

  // A second profile leaves the banner as it was.
  const std::string Banner = Read(FlashHome + "/banner.bin");
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Bob SLOT=1"), "1");
  EXPECT_EQ(Read(FlashHome + "/banner.bin"), Banner);
}

TEST_F(OrbLoadSaveManagerTest, LimitsCountsAndCommandsMissingTheirArguments) {
  UBOOL Handled = 1;
  // Without SLOT the command counts as not handled, and it must stop before it touches the flash:
  // neither the title folder nor the banner may appear.
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann", &Handled), "");
  EXPECT_FALSE(Handled);
  EXPECT_FALSE(Exists(FlashHome + "/S"));
  EXPECT_FALSE(Exists(FlashHome + "/banner.bin"));
  // The device number has no bearing on the answer: device 7 also gets the three slots.
  EXPECT_EQ(Run("LOADSAVE MAX_SAVED_GAMES DEVICE=7"), "3");
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1");
  // Slot 2 is filled while slot 1 is free. With this gap, two of three slots are in use, so the
  // limit is not reached yet.
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Bob SLOT=2"), "1");
  EXPECT_EQ(Run("LOADSAVE REACHED_PROFILE_LIMIT DEVICE=0"), "0");
  EXPECT_EQ(Run("LOADSAVE NUM_SAVES DEVICE=0"), "2");
  EXPECT_EQ(Run("LOADSAVE PROFILE COUNT"), "2");
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Cy SLOT=1"), "1");
  EXPECT_EQ(Run("LOADSAVE REACHED_SAVEGAME_LIMIT DEVICE=0"), "1");
  // The list follows slot order, not the order of creation: Ann is in 0, Cy, made last, is in 1,
  // and Bob is in 2.
  EXPECT_EQ(Run("LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0"), "Ann,Cy,Bob");
  EXPECT_EQ(Run("LOADSAVE REACHED_PROFILE_LIMIT", &Handled), "");
  EXPECT_FALSE(Handled);
  // Handled with an empty reply, unlike the command above, which is refused for its missing
  // DEVICE. Both give "", so only Handled tells them apart.
  EXPECT_EQ(Run("LOADSAVE USING_DEFAULT_PROFILE", &Handled), "");
  EXPECT_TRUE(Handled);
  // The command word must match from its start; "LOADSAVE" inside a longer word does not count.
  EXPECT_EQ(Run("NOTLOADSAVE PROFILE COUNT", &Handled), "");
  EXPECT_FALSE(Handled);
}

TEST_F(OrbLoadSaveManagerTest, VerifySpaceAsksFewerEntriesOnceTheBannerExists) {
  // Fill the title's entries so that 3 more fit but 8 do not.
  uint32_t Used = 0;
  for (int i = 0; i < 28; i++) {
    const std::string P = FlashHome + "/f" + std::to_string(i);
    ASSERT_EQ(NANDCreate(P.c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
    Used++;
  }
  // The answer is a result code: 3 while the entries for a first profile and its banner do not
  // fit, 1 once what is still needed does.
  EXPECT_EQ(Run("LOADSAVE VERIFY_SPACE"), "3");
  // The banner alone.
  FFileManagerOrbNAND Files;
  // Made directly and not through a new profile, so nothing but the banner is added. That uses up
  // an entry, yet the answer improves to 1, because the number asked for falls by more than the
  // banner takes.
  ASSERT_TRUE(Files.MakeBanner());
  EXPECT_EQ(Run("LOADSAVE VERIFY_SPACE"), "1");
}

TEST_F(OrbLoadSaveManagerTest, SaveNamesMapOntoSlotFolders) {
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Zed SLOT=2"), "1");
  ASSERT_TRUE(SaveIn("Zed", 2, "slot two")) << Warn.All();
  EXPECT_EQ(Size(Title("Profiles/Profile2/SAVE")), 65512);
  // Flash is compared only for accepted names; for the refused ones it is a filler.
  struct FCase {
    const char* Name;
    bool Accepted;
    const char* Flash;
  };
  // A profile name is matched without regard to case and becomes its slot's folder, so "zed" gives
  // Profile2. A slot name passes as typed, "profile1" staying in lower case, even though slot 1 is
  // empty. Slots run from 0 to 2, so Profile3 is refused, and so is a name with a path in it.
  const FCase Cases[] = {{"Zed", true, "Profile2"},      {"zed", true, "Profile2"},
                         {"PROFILE1", true, "PROFILE1"}, {"profile1", true, "profile1"},
                         {"#temp#", true, "#temp#"},     {"Profile3", false, ""},
                         {"Nobody", false, ""},          {"../Profile0", false, ""}};
  for (const FCase& C : Cases) {
    FString Out;
    EXPECT_EQ(bool(Manager->ToOrbSaveGameName(FString(C.Name), Out)), C.Accepted) << C.Name;
    if (C.Accepted)
      EXPECT_EQ(std::string(*Out), C.Flash) << C.Name;
    else
      EXPECT_EQ(Manager->FindManifestIndex(FString(C.Name)), -1) << C.Name;
  }
  EXPECT_EQ(Manager->LoadPackage(FString("Nobody")), nullptr);
  // The index 0 passed along does not rescue a name that maps to no slot.
  EXPECT_FALSE(Manager->SavePackage(0, 1, FString("Nobody")));
}

TEST_F(OrbLoadSaveManagerTest, DeletingASlotKeepsThreeEntriesAndLeavesNoFile) {
  for (const char* Cmd : {"LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0", "LOADSAVE PROFILE NEW DEVICE=0 NAME=Bob SLOT=1",
                          "LOADSAVE PROFILE NEW DEVICE=0 NAME=Cy SLOT=2"})
    ASSERT_EQ(Run(Cmd), "1");
  // Gives Bob's folder a SAVE next to its User.ini, so the deletion has more than the ini to
  // remove.
  ASSERT_TRUE(SaveIn("Bob", 1, "bob's"));
  EXPECT_EQ(Run("LOADSAVE PROFILE DELETE DEVICE=0 NAME=Bob CURRENT=0"), "1") << Warn.All();
  // Position in both arrays is the slot number, so a deleted slot is blanked and not removed.
  // Removing entry 1 would move Cy from 2 to 1, away from the Profile2 folder that holds the
  // files.
  ASSERT_EQ(Manager->Profiles.Num(), 3);
  ASSERT_EQ(Manager->Manifest->ManifestEntries.Num(), 3);
  EXPECT_EQ(Manager->Profiles(1).Name, FString());
  EXPECT_EQ(Manager->Manifest->ManifestEntries(1).SaveName, FString());
  EXPECT_EQ(Manager->Profiles(2).Name, FString("Cy"));
  EXPECT_FALSE(Exists(Title("Profiles/Profile1")));
  // The working copy of the ini in the temporary folder must go as well, or it would outlive the
  // profile.
  EXPECT_FALSE(Exists("/tmp/vmo/Profile1.ini"));
  EXPECT_EQ(Run("LOADSAVE NUM_SAVES DEVICE=0"), "2");
  // The slot is free again.
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Dee SLOT=1"), "1");
}

TEST_F(OrbLoadSaveManagerTest, RefusedNamesAndSlotsMakeNothing) {
  // The string is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01b" would be the single character 0x1b. The last two entries are the length limits: 16
  // letters are one too many, and an empty name is refused too.
  const char* const Names[] = {"a/b", "a\\b", "..", ".", "a\x01" "b", "a?b", "a#b", "a=b", "a\"b", "ABCDEFGHIJKLMNOP", ""};
  for (const char* Name : Names) {
    EXPECT_FALSE(Manager->NewProfile(FString(Name), 0)) << Name;
    // A refusal must also leave the slot blank, or the next name in the loop would meet a taken
    // slot and be refused for the wrong reason.
    EXPECT_EQ(Manager->Profiles(0).Name, FString()) << Name;
  }
  // Slot 3 is the first beyond 0 to 2. The name is a valid one, so the slot alone is the cause
  // here and in the CreateObject call below.
  EXPECT_FALSE(Manager->NewProfile(FString("Ok"), 3));
  EXPECT_EQ(Manager->CreateObject(ProfileClass, FString("Ok"), 3), nullptr);
  EXPECT_FALSE(Exists(FlashHome + "/S"));
  // Fifteen letters is the longest name accepted. It also fills slot 0 for the check that follows.
  EXPECT_TRUE(Manager->NewProfile(FString("ABCDEFGHIJKLMNO"), 0));
  EXPECT_FALSE(Manager->NewProfile(FString("Other"), 0)) << "the slot is taken";
}

TEST_F(OrbLoadSaveManagerTest, AResetDuringProfileCreationWaitsForTheFiles) {
  // Arms one press, which comes when the command first brings a file to size.
  Flash.bPressOnBloat = true;
  EXPECT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1");
  EXPECT_EQ(Flash.RestartSeenAtPress, 0);  // held back while the files were written
  EXPECT_EQ(GOrbShouldRestart, 1);          // and acted on afterwards
  // The registered target is the global flag again, so a later press takes effect at once.
  EXPECT_EQ(GResetTarget, &GOrbShouldRestart);
  EXPECT_EQ(Size(Title("Profiles/Profile0/User.ini")), 16360);
}

TEST_F(OrbLoadSaveManagerTest, TheNextLifeFindsProfilesAndMarksADamagedSave) {
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1");
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Bob SLOT=1"), "1");
  ASSERT_TRUE(SaveIn("Ann", 0, "kept"));
  ASSERT_TRUE(SaveIn("Bob", 1, "to damage"));
  // Folders that own no slot are not read as slots.
  for (const char* Extra : {"Profiles/#TEMP#", "Profiles/Profile7"})
    ASSERT_EQ(NANDCreateDir(Title(Extra).c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
  // Bob's save damaged between lives.
  std::string Save = Read(Title("Profiles/Profile1/SAVE"));
  // Bytes 4 to 63 are overwritten while the first four and the length stay as they were, so the
  // size check cannot catch this; the damage has to be found in the content.
  for (size_t i = 4; i < 64 && i < Save.size(); i++) Save[i] = char(0xEE);
  {
    NANDFileInfo Info;
    ASSERT_EQ(NANDOpen(Title("Profiles/Profile1/SAVE").c_str(), &Info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    NANDWrite(&Info, Save.data(), uint32_t(Save.size()));
    NANDClose(&Info);
  }
  // Kept for the comparison below: finding a damaged SAVE must not change the ini beside it.
  const std::string BobIni = Read(Title("Profiles/Profile1/User.ini"));
  // Drops the warnings of the first life, so a mention of SAVE further down can only come from the
  // new one.
  Warn.Lines.clear();
  UOrbLoadSaveManager* Next = NewLife();
  // Bob stays listed although his save cannot be loaded, since his profile itself is intact. The
  // two extra folders add no names.
  EXPECT_EQ(Run("LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0", nullptr, Next), "Ann,Bob");
  EXPECT_EQ(Run("LOADSAVE NUM_SAVES DEVICE=0", nullptr, Next), "2");
  ASSERT_EQ(Next->Manifest->ManifestEntries.Num(), 3);
  EXPECT_EQ(Next->Manifest->ManifestEntries(0).SaveName, FString("Profile0"));
  EXPECT_EQ(Next->Manifest->ManifestEntries(0).LoadFailed, 0);
  EXPECT_EQ(Next->Manifest->ManifestEntries(1).LoadFailed, 1);
  // The empty third slot still has an entry, with a blank name, so entry and slot numbers agree in
  // the new life too.
  EXPECT_EQ(Next->Manifest->ManifestEntries(2).SaveName, FString());
  EXPECT_NE(Warn.All().find("SAVE"), std::string::npos) << Warn.All();
  EXPECT_EQ(Read(Title("Profiles/Profile1/SAVE")), Save);
  EXPECT_EQ(Read(Title("Profiles/Profile1/User.ini")), BobIni);
  EXPECT_EQ(LabelOf(Next->LoadPackage(FString("Ann"))), "kept");
  // TearDown unloads through Manager, not through Next, so this life cleans up after itself.
  Next->UnloadPackage(0);
}

// A save cut short of its fixed size is refused unread, and a profile ini
// holding bytes no text has is still used; each is named in one warning, and
// neither file is changed.
TEST_F(OrbLoadSaveManagerTest, ACutSaveOrADamagedProfileIniIsNamedInOneWarning) {
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1");
  ASSERT_TRUE(SaveIn("Ann", 0, "kept"));
  // Deletes and creates the file anew instead of writing over it, so that it ends with exactly the
  // length of Bytes; the cut save needs 30000 where 65512 were before.
  auto Overwrite = [this](const std::string& Path, const std::string& Bytes) {
    NANDDelete(Title(Path).c_str());
    ASSERT_EQ(NANDCreate(Title(Path).c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
    NANDFileInfo Info;
    ASSERT_EQ(NANDOpen(Title(Path).c_str(), &Info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    NANDWrite(&Info, Bytes.data(), uint32_t(Bytes.size()));
    NANDClose(&Info);
  };
  // Said is the whole message for the cut save. For the ini it is only the beginning, because the
  // byte's position is known once the file has been read.
  const struct {
    const char* File;
    size_t CutTo;     // 0: not cut
    bool bBadByte;    // a control byte right after the text, in the zero padding
    INT LoadFailed;
    const char* Said;
  } Cases[] = {
      {"Profiles/Profile0/SAVE", 30000, false, 1,
       "Save file ../Profiles/Profile0/SAVE is damaged: 30000 bytes where a save has 65512; it is not loaded"},
      {"Profiles/Profile0/User.ini", 0, true, 0, "Profile ini ../Profiles/Profile0/User.ini is damaged: byte "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string Whole = Read(Title(C.File));
    std::string Damaged = Whole;
    if (C.CutTo) Damaged.resize(C.CutTo);
    std::string Said = C.Said;
    if (C.bBadByte) {
      // The first zero is where the ini's text ends and its padding starts. If the text were 300
      // bytes long, byte 300 would become 0x01 and the warning would have to end in "byte 300 is
      // not text (0x01)".
      const size_t End = Whole.find('\0');
      ASSERT_NE(End, std::string::npos);
      Damaged[End] = '\x01';
      Said += std::to_string(End) + " is not text (0x01)";
    }
    Overwrite(C.File, Damaged);
    // The count of one further down must cover this case's new life alone.
    Warn.Lines.clear();
    UOrbLoadSaveManager* Next = NewLife();
    EXPECT_EQ(Run("LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0", nullptr, Next), "Ann");
    ASSERT_GE(Next->Manifest->ManifestEntries.Num(), 1);
    EXPECT_EQ(Next->Manifest->ManifestEntries(0).LoadFailed, C.LoadFailed);
    // Goes to the same slot a second time, by its folder name. The damaged file must not be
    // reported again: a single warning is expected for listing and loading together.
    Next->LoadPackage(FString("Profile0"));
    Next->UnloadPackage(0);
    ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
    EXPECT_NE(Warn.Lines[0].find(Said), std::string::npos) << Warn.All();
    EXPECT_EQ(Read(Title(C.File)), Damaged);
    // Puts the intact file back, so the next case sees its own damage and no other.
    Overwrite(C.File, Whole);
  }
}

namespace {

// The flash change at which a save's process stops itself (0: never), and the
// changes it has made so far.
int GStopAtChange = 0;
int GChangesMade = 0;
// The count is raised before the comparison, so the first change is number 1 and a stop value of 0
// matches none. SIGKILL cannot be caught, so no destructor or cleanup gets to finish the file.
void CountChangeAndMaybeStop() {
  if (++GChangesMade == GStopAtChange)
    raise(SIGKILL);
}

}  // namespace

// A save whose process is killed (SIGKILL) at points where it changes the
// flash (a create, write, commit, move or delete) leaves the old SAVE or the
// whole new one, never a part, a shorter file or none: the package is written
// to a temporary file, brought to size there, and renamed over the old one.
TEST_F(OrbLoadSaveManagerTest, ASaveKilledAtAnyPointLeavesTheOldOrTheNewSave) {
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1");
  ASSERT_TRUE(SaveIn("Ann", 0, "old")) << Warn.All();
  const std::string SavePath = Title("Profiles/Profile0/SAVE");
  const std::string Old = Read(SavePath);
  ASSERT_EQ(Old.size(), 65512u);
  // Writes in place, which restores the file exactly because both old and new saves are 65512
  // bytes long. The size checks above and below guard that.
  auto RestoreOld = [&] {
    NANDFileInfo Info;
    ASSERT_EQ(NANDOpen(SavePath.c_str(), &Info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    ASSERT_EQ(NANDWrite(&Info, Old.data(), uint32_t(Old.size())), int32_t(Old.size()));
    ASSERT_EQ(NANDClose(&Info), NAND_RESULT_OK);
  };
  // Saves "new" over the old save in a child process that stops at change
  // StopAt; whether it was killed, and the changes a whole save makes.
  auto SaveInChild = [&](int StopAt, bool& Killed) {
    Killed = false;
    // The child gets a copy of the memory but shares the flash folder. Its save therefore changes
    // the files the parent reads, while the parent's Manager and counters stay as they were.
    const pid_t Child = fork();
    if (Child == 0) {
      GStopAtChange = StopAt;
      GChangesMade = 0;
      NANDHostSetChangeHook(CountChangeAndMaybeStop);
      const bool Saved = SaveIn("Ann", 0, "new");
      // The exit status has just eight bits, so counts below 250 are passed through it and 255
      // marks a failed save. _exit skips the exit handlers and stream buffers inherited from the
      // test process.
      _exit(Saved && GChangesMade < 250 ? GChangesMade : 255);
    }
    int Status = 0;
    EXPECT_EQ(waitpid(Child, &Status, 0), Child);
    if (WIFSIGNALED(Status)) {
      // Death by another signal, such as a crash, also returns -1 but leaves Killed false, so the
      // loop below does not take it for the intended stop.
      Killed = WTERMSIG(Status) == SIGKILL;
      return -1;
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  };

  // Two whole saves: the changes one makes, and the new save's bytes (two
  // saves differ only in the package's fresh identity).
  bool Killed = false;
  // A stop value of 0 lets the save run to its end, so this gives the number of changes to pick
  // the kill points from.
  const int Changes = SaveInChild(0, Killed);
  ASSERT_GT(Changes, 0);
  ASSERT_LT(Changes, 250) << "the save failed";
  const std::string NewA = Read(SavePath);
  RestoreOld();
  // The same count on a second run shows that the sequence of changes is stable; otherwise a kill
  // point would not mean the same step each time.
  ASSERT_EQ(SaveInChild(0, Killed), Changes);
  const std::string NewB = Read(SavePath);
  ASSERT_EQ(NewA.size(), 65512u);
  ASSERT_EQ(NewB.size(), NewA.size());
  // Marks the positions where two saves of the same object differ. IsNew leaves these out, as each
  // later save has its own values there.
  std::vector<bool> Identity(NewA.size(), false);
  size_t IdentityBytes = 0;
  for (size_t i = 0; i < NewA.size(); i++)
    if (NewA[i] != NewB[i])
      Identity[i] = true, IdentityBytes++;
  ASSERT_LE(IdentityBytes, 16u) << "two saves of one object differ beyond a 16-byte identity";
  ASSERT_NE(NewA.substr(0, 1024), Old.substr(0, 1024));
  // Length is compared first: a shorter file is not a whole save, and the loop may then index
  // Identity and NewA without running past them.
  auto IsNew = [&](const std::string& Bytes) {
    if (Bytes.size() != NewA.size())
      return false;
    for (size_t i = 0; i < Bytes.size(); i++)
      if (!Identity[i] && Bytes[i] != NewA[i])
        return false;
    return true;
  };

  // The kill points: a fixed draw (seeded) of 10 of the save's changes, so
  // that a run is repeatable and short under the sanitizers.
  std::vector<int> Points(Changes);
  // Fills in 1, 2, 3 and so on up to Changes, matching the hook's count, which also starts at 1.
  std::iota(Points.begin(), Points.end(), 1);
  std::shuffle(Points.begin(), Points.end(), std::mt19937(79));
  // A save with fewer than ten changes keeps them all.
  Points.resize(std::min<size_t>(Points.size(), 10));
  // The order matters for the end of the test: with the points ascending, the last kill is the
  // latest one drawn, and the file it leaves is the new save that is then read back.
  std::sort(Points.begin(), Points.end());
  int SawOld = 0, SawNew = 0;
  for (int StopAt : Points) {
    SCOPED_TRACE(StopAt);
    // Each kill starts from the old save, so finding the new one proves that this very child had
    // already replaced it.
    RestoreOld();
    ASSERT_EQ(SaveInChild(StopAt, Killed), -1);
    ASSERT_TRUE(Killed);
    // A new start clears what the killed process left half-written.
    NANDHostReset();
    const std::string After = Read(SavePath);
    const bool bOld = After == Old, bNew = IsNew(After);
    EXPECT_TRUE(bOld || bNew) << "a SAVE of " << (After == "<missing>" ? std::string("no file") : std::to_string(After.size()) + " bytes")
                              << " after a kill at change " << StopAt << " of " << Changes;
    SawOld += bOld;
    SawNew += bNew;
  }
  // Both outcomes have to occur, or the drawn points would all lie on one side of the replacement
  // and say nothing about the other.
  EXPECT_GT(SawOld, 0);
  EXPECT_GT(SawNew, 0);
  // The save a kill left whole reads back in the next life.
  ASSERT_TRUE(IsNew(Read(SavePath)));
  UOrbLoadSaveManager* Next = NewLife();
  EXPECT_EQ(Run("LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0", nullptr, Next), "Ann");
  EXPECT_EQ(LabelOf(Next->LoadPackage(FString("Ann"))), "new");
  Next->UnloadPackage(0);
}

// The base manager's own cases, on profiles it is given.
TEST_F(OrbLoadSaveManagerTest, BaseManagerCases) {
  ULoadSaveManager* Base =
      ConstructObject<ULoadSaveManager>(ULoadSaveManager::StaticClass(), UObject::GetTransientPackage());
  Base->Init(nullptr);
  Base->ProfileClass = ProfileClass;
  // Set by hand so the base manager works on the profiles added below instead of listing the
  // flash. The flag is static; the next NewLife clears it.
  ULoadSaveManager::bManifestBuilt = 1;  // nothing to list
  Base->Profiles.Empty();
  auto Add = [&](const char* Name) {
    // Add returns the index of raw room in the array, so the entry is constructed in place before
    // its name, an FString, is assigned.
    new (&Base->Profiles(Base->Profiles.Add())) ULoadSaveManager::ProfileInfo();
    Base->Profiles(Base->Profiles.Num() - 1).Name = Name;
  };
  // Run's counterpart for Base, since Run takes the derived manager only.
  auto Exec = [&](const char* Cmd, UBOOL* Handled = nullptr) {
    FLsmLines Out;
    const UBOOL H = Base->Exec(Cmd, Out);
    if (Handled)
      *Handled = H;
    return Out.Text;
  };
  Add("ABCDEFGHIJKLMNO");
  // A taken name gets a number from 2 up. At the full 15 letters the digit replaces the last one,
  // so "ABCDEFGHIJKLMNO" becomes "ABCDEFGHIJKLMN2", still 15 long.
  EXPECT_EQ(std::string(*Base->CheckName(FString("ABCDEFGHIJKLMNO"))), "ABCDEFGHIJKLMN2");
  EXPECT_EQ(std::string(*Base->CheckName(FString("Free"))), "Free");
  Base->Profiles.Empty();
  for (const char* N : {"ABC", "ABC2", "ABC3"}) Add(N);
  // The first free number is taken: ABC, ABC2 and ABC3 exist, so the answer is ABC4. Once that is
  // added as well, the same question gives ABC5.
  EXPECT_EQ(std::string(*Base->CheckName(FString("ABC"))), "ABC4");
  Base->Profiles(0).Name = "ABC";
  Add("ABC4");
  EXPECT_EQ(std::string(*Base->CheckName(FString("ABC"))), "ABC5");
  // The number's own length decides how much is cut: "12" takes two places, so 13 letters remain
  // and the result again has 15 characters.
  EXPECT_EQ(std::string(*ULoadSaveManager::CapStringLen(FString("ABCDEFGHIJKLMNO"), 12)), "ABCDEFGHIJKLM12");

  UBOOL Handled = 1;
  // LIST without UNIQUE is not handled, where an unknown name in INLIST below is handled and
  // answered with "0".
  EXPECT_EQ(Exec("LOADSAVE PROFILE LIST DEVICE=0", &Handled), "");
  EXPECT_FALSE(Handled);
  EXPECT_EQ(Exec("LOADSAVE PROFILE INLIST NAME=nobody", &Handled), "0");
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Exec("LOADSAVE PROFILE INLIST NAME=abc"), "1");
  EXPECT_EQ(Exec("LOADSAVE PROFILE INLIST NAME="), "0");
  // An unknown CMD or an unknown name is answered with "0". A known name with no CMD, two lines
  // down, gets no answer and counts as not handled.
  EXPECT_EQ(Exec("LOADSAVE PROFILE CHECKPOINT NUM=2 NAME=ABC CMD=FOO"), "0");
  EXPECT_EQ(Exec("LOADSAVE PROFILE CHECKPOINT NUM=2 NAME=nobody"), "0");
  EXPECT_EQ(Exec("LOADSAVE PROFILE CHECKPOINT NUM=2 NAME=ABC", &Handled), "");
  EXPECT_FALSE(Handled);
  EXPECT_EQ(Exec("LOADSAVE PROFILE SOMETHING", &Handled), "");
  EXPECT_FALSE(Handled);

  // A save of profile 0 ("ABC"), its slot copies and its entry.
  for (const char* Dir : {"", "/S", "/S/Profiles"})
    NANDCreateDir((FlashHome + Dir).c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
  // Called without a slot, the base manager adds a single entry; the derived one keeps three,
  // blank or not.
  ASSERT_TRUE(Base->CreateObject(ProfileClass, FString("ABC")));
  ASSERT_EQ(Base->Manifest->ManifestEntries.Num(), 1);
  ASSERT_TRUE(Base->SavePackage(0, 0, FString())) << Warn.All();
  // The base manager names the folder after the profile, "ABC", and not after a slot. The empty
  // name passed to SavePackage leaves index 0 to choose the profile.
  EXPECT_GT(GFileManager->FileSize("../Profiles/ABC/SAVE"), 0);
  Base->UpdateSavedInfo(0, FString());
  EXPECT_EQ(Base->Manifest->ManifestEntries(0).SaveObject, nullptr);
  EXPECT_EQ(Base->Manifest->ManifestEntries(0).LoadFailed, 0);
  EXPECT_EQ(Base->Manifest->ManifestEntries(0).DateText, FString("10/2/2002"));
  EXPECT_EQ(Base->Manifest->ManifestEntries(0).TimeText, FString("10:44 AM"));

  // GSys outlives this test, so its path is put back once the copies have been checked.
  const FString SavedPath = GSys->SavePath;
  GSys->SavePath = "../Profiles/Save";
  ASSERT_TRUE(GFileManager->MakeDirectory("../Profiles/Save", 1));
  FArchive* W = GFileManager->CreateFileWriter("../Profiles/ABC/Save3.usa");
  ASSERT_NE(W, nullptr);
  W->Serialize((void*)"x", 1);
  // Deleting the archive closes the file, which has to happen before CopySaveGame looks at it.
  delete W;
  EXPECT_TRUE(Base->CopySaveGame(0, 3, 1));  // no shared slot 3: the profile's goes too
  EXPECT_EQ(GFileManager->FileSize("../Profiles/ABC/Save3.usa"), -1);
  // Index 9 is beyond the four profiles in the array.
  EXPECT_FALSE(Base->CopySaveGame(9, 3, 1));
  GSys->SavePath = SavedPath;

  // Unknown names and indices touch nothing.
  EXPECT_FALSE(Base->UnloadPackage(5));
  EXPECT_FALSE(Base->DeletePackage(5, 0));
  // The unknown name's index is passed on unchecked, so IsDirty and SavePackage themselves have to
  // refuse it.
  EXPECT_FALSE(Base->IsDirty(Base->FindManifestIndex(FString("nobody"))));
  EXPECT_FALSE(Base->SavePackage(Base->FindManifestIndex(FString("nobody")), 0, FString("nobody")));
  EXPECT_EQ(Base->Manifest->ManifestEntries.Num(), 1);

  // With 1 as the second argument the entry goes but the file stays, as the size check below
  // confirms.
  EXPECT_TRUE(Base->DeletePackage(0, 1));
  EXPECT_EQ(Base->Manifest->ManifestEntries.Num(), 0);
  EXPECT_GT(GFileManager->FileSize("../Profiles/ABC/SAVE"), 0);
  Base->ConditionalDestroy();
}

// Script creates, saves, lists, loads, unloads and deletes a save through the
// level info's natives, run as bytecode.
TEST_F(OrbLoadSaveManagerTest, NativesRunASaveThroughTheManagerOfTheLevelsClient) {
  // Static, so the lookup is added once per process even if the test is repeated.
  static const INT Lookup = AddNativeLookup(FindEngineALevelInfoNative);
  ASSERT_GE(Lookup, 0);
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=1"), "1");
  UOrbClient* Client = ConstructObject<UOrbClient>(UOrbClient::StaticClass(), UObject::GetTransientPackage());
  // The natives are called on the level info and find the manager through the engine and its
  // client, so this chain has to be in place before any bytecode runs.
  Client->LoadSaveManager = Manager;
  Level->Engine->Client = Client;
  // Turns a native's name into the operand for the assembler. A function not bound yet is bound
  // here, since the call needs its NativeEntry.
  auto Native = [&](const char* Name) {
    UFunction* F = Info->FindFunction(FName(Name));
    EXPECT_NE(F, nullptr) << Name;
    // Bound by name, as a life's start binds the loaded packages.
    if (F && !F->NativeEntry)
      F->Bind();
    EXPECT_TRUE(F && F->NativeEntry) << Name;
    return O(F);
  };
  UClass* InfoClass = Info->GetClass();
  UObject* Made = Eval<UObjectProperty, UObject*>(
      Info, InfoClass,
      [&](FScriptAssembler& A) {
        A.FinalFunction(Native("SaveGameCreateObject")).ObjectConst(O(ProfileClass)).StringConst("Ann").IntConst(1).EndParms();
      },
      UObject::StaticClass());
  ASSERT_NE(Made, nullptr) << Warn.All();
  *(FString*)((BYTE*)Made + FindField<UStrProperty>(ProfileClass, "Label")->Offset) = "from script";
  auto Bool = [&](const std::function<void(FScriptAssembler&)>& Call) {
    return Eval<UBoolProperty, UBOOL>(Info, InfoClass, Call) != 0;
  };
  // A new slot outside the three is refused and adds no entry (while the
  // save's package is there to be saved).
  ASSERT_NE(Manager->FindSaveGamePackage(), nullptr);
  // One past the last slot, a negative one and one far outside. The True argument asks for a new
  // slot, which is what brings the slot number into play.
  for (INT Slot : {3, -1, 1000}) {
    EXPECT_FALSE(Bool([&](FScriptAssembler& A) {
      A.FinalFunction(Native("SaveGameSavePackage")).StringConst("Ann").True().IntConst(Slot).EndParms();
    })) << Slot;
  }
  EXPECT_EQ(Manager->Manifest->ManifestEntries.Num(), 3);
  EXPECT_TRUE(Bool([&](FScriptAssembler& A) {
    // With False the slot number is not used: 0 is passed, but the file lands in Profile1, where
    // Ann's profile is.
    A.FinalFunction(Native("SaveGameSavePackage")).StringConst("Ann").False().IntConst(0).EndParms();
  })) << Warn.All();
  EXPECT_EQ(Size(Title("Profiles/Profile1/SAVE")), 65512);
  UObject* Listed = Eval<UObjectProperty, UObject*>(
      Info, InfoClass, [&](FScriptAssembler& A) { A.FinalFunction(Native("SaveGameGetManifest")).EndParms(); },
      UManifest::StaticClass());
  // Script gets the manager's own manifest, not a copy, so it sees later changes to the entries.
  EXPECT_EQ(Listed, Manager->Manifest);
  EXPECT_EQ(Manager->Manifest->ManifestEntries(1).SaveName, FString("Profile1"));
  UObject* Loaded = Eval<UObjectProperty, UObject*>(
      Info, InfoClass,
      [&](FScriptAssembler& A) { A.FinalFunction(Native("SaveGameLoadPackage")).StringConst("ann").EndParms(); },
      UObject::StaticClass());
  EXPECT_EQ(LabelOf(Loaded), "from script");
  // A save that has just been loaded counts as dirty, though nothing has changed it since.
  EXPECT_TRUE(Bool([&](FScriptAssembler& A) { A.FinalFunction(Native("SaveGameIsDirty")).StringConst("Ann").EndParms(); }));
  EXPECT_TRUE(Bool([&](FScriptAssembler& A) { A.FinalFunction(Native("SaveGameUnloadPackage")).StringConst("Ann").EndParms(); }));
  EXPECT_EQ(Manager->FindSaveGamePackage(), nullptr);
  // Names with no entry touch nothing.
  for (const char* Unknown : {"Nobody", "Profile2"}) {
    // "Nobody" maps to no slot, while "Profile2" is a valid slot name whose slot is empty. Both
    // must be refused by all three natives.
    EXPECT_FALSE(Bool([&](FScriptAssembler& A) { A.FinalFunction(Native("SaveGameIsDirty")).StringConst(Unknown).EndParms(); }));
    EXPECT_FALSE(Bool([&](FScriptAssembler& A) {
      A.FinalFunction(Native("SaveGameSavePackage")).StringConst(Unknown).False().IntConst(0).EndParms();
    }));
    EXPECT_FALSE(Bool([&](FScriptAssembler& A) {
      A.FinalFunction(Native("SaveGameDeletePackage")).StringConst(Unknown).False().EndParms();
    }));
  }
  EXPECT_TRUE(Bool([&](FScriptAssembler& A) {
    A.FinalFunction(Native("SaveGameDeletePackage")).StringConst("Ann").True().EndParms();
  }));
  // Deleting a package removes its entry, so three become two. Deleting a profile, by contrast,
  // blanks the entry and keeps three.
  EXPECT_EQ(Manager->Manifest->ManifestEntries.Num(), 2);
  EXPECT_EQ(Size(Title("Profiles/Profile1/SAVE")), 65512) << "kept";
  // Detaches the test's client from the fixture's engine and from Manager, both of which are still
  // used in TearDown.
  Level->Engine->Client = nullptr;
  Client->LoadSaveManager = nullptr;
}

}  // namespace

// An engine that keeps the commands it is given.
class ULoadTestEngine : public UTestEngine {
  DECLARE_CLASS(ULoadTestEngine, UTestEngine, 0, "OrbDrvTest")

public:
  // Static, so the test reads it without a typed engine pointer. It keeps growing until cleared,
  // which each case does before its command.
  static std::vector<std::string> Commands;
  virtual ~ULoadTestEngine() { ConditionalDestroy(); }
  // Claims every command as handled without passing it on, so the recorded OPEN loads no map.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice&) override {
    Commands.push_back(Cmd);
    return 1;
  }
};
IMPLEMENT_CLASS(ULoadTestEngine)
SCRIPT_LAYOUT_EMPTY(ULoadTestEngine)
std::vector<std::string> ULoadTestEngine::Commands;

namespace {

// A testing configuration reopens the player's map at the game's difficulty,
// a float of the game's that a URL sets: one no integer holds is cut as the
// console's conversion does.
TEST_F(OrbLoadSaveManagerTest, LoadTestReopensTheMapAtASaturatedDifficulty) {
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1") << Warn.All();
  ASSERT_EQ(Run("LOADSAVE PROFILE LOAD DEVICE=0 NAME=Ann"), "1") << Warn.All();
  UOrbClient* Client = ConstructObject<UOrbClient>(UOrbClient::StaticClass(), UObject::GetTransientPackage());
  Client->Engine = (UEngine*)Make(ULoadTestEngine::StaticClass());
  UViewport* View = Client->NewViewport(NAME_None);
  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  // The difficulty is found from the viewport's player through its level info to the game info, so
  // each of these links has to be set.
  PC->LevelInfo = Info;
  View->PlayerActor = PC;
  Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass());
  Manager->Client = Client;
  // 2.7 is cut to 2, not rounded. 1e30 is beyond the integer range and stops at its top,
  // 2147483647, and a NaN gives its bottom. A plain C++ cast is undefined for the last two, so the
  // result must not be left to one.
  const struct {
    FLOAT Difficulty;
    const char* Tail;
  } Cases[] = {{2.7f, "?Difficulty=2"}, {1e30f, "?Difficulty=2147483647"},
               {std::numeric_limits<FLOAT>::quiet_NaN(), "?Difficulty=-2147483648"}};
  for (const auto& C : Cases) {
    Info->GameInfo->Difficulty = C.Difficulty;
    ULoadTestEngine::Commands.clear();
    UBOOL Handled = 0;
    Run("LOADSAVE LOADTEST CONFIG=DEFAULT", &Handled);
    EXPECT_TRUE(Handled);
    ASSERT_EQ(ULoadTestEngine::Commands.size(), 1u) << C.Difficulty;
    const std::string& Cmd = ULoadTestEngine::Commands[0];
    // rfind with position 0 tests for a prefix. Together with the check of the tail, this leaves
    // the map's name in between free.
    EXPECT_EQ(Cmd.rfind("OPEN ", 0), 0u) << Cmd;
    EXPECT_EQ(Cmd.substr(Cmd.size() - strlen(C.Tail)), C.Tail) << Cmd;
  }
  Manager->Client = nullptr;
}

}  // namespace

// A player whose script closes the split screen (CLEARSPLIT deletes the last
// viewport) when it is told its profile.
class ACloseOnUpdateController : public APlayerController {
  DECLARE_CLASS(ACloseOnUpdateController, APlayerController, CLASS_Transient, "OrbDrvTest")

public:
  // Null outside the one test that sets it, which makes ProcessEvent do nothing.
  static UClient* Closing;
  virtual ~ACloseOnUpdateController() { ConditionalDestroy(); }
  // Runs in the middle of the profile load, so the viewport disappears while the loading code is
  // still on the stack. Events are not passed to the base class.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == FName("UpdatePlayer") && Closing) {
      FLsmLines Out;
      Closing->Exec("CLEARSPLIT", Out);
    }
  }
};
IMPLEMENT_CLASS(ACloseOnUpdateController)
SCRIPT_LAYOUT_EMPTY(ACloseOnUpdateController)
UClient* ACloseOnUpdateController::Closing = nullptr;

namespace {

// Loading a profile for a second player tells that player's controller; the
// script it runs may close the player's viewport, after which the load goes
// on with the player alone, never with the viewport that is gone.
TEST_F(OrbLoadSaveManagerTest, AProfileLoadWhoseEventClosesTheViewportGoesOnWithThePlayer) {
  // Gives the class a function of this name with a string parameter, so the load finds an event to
  // send to the controller.
  FTestScriptFunction Event(ACloseOnUpdateController::StaticClass(), "UpdatePlayer");
  Event.Param<UStrProperty>("Name");
  Event.Finish();
  ASSERT_EQ(Run("LOADSAVE PROFILE NEW DEVICE=0 NAME=Ann SLOT=0"), "1") << Warn.All();
  UOrbClient* Client = ConstructObject<UOrbClient>(UOrbClient::StaticClass(), UObject::GetTransientPackage());
  // CLEARSPLIT deletes the last viewport, so a first one has to exist for the second to be the one
  // that goes.
  Client->NewViewport(NAME_None);
  UViewport* Second = Client->NewViewport(NAME_None);
  // Matches GAMEPADINDEX=1 in the command below, which is how the load picks this player.
  Second->GamepadIndex = 1;
  Second->PlayerActor = (APlayerController*)Make(ACloseOnUpdateController::StaticClass());
  Second->Input = (UInput*)Make(UInput::StaticClass());
  Manager->Client = Client;
  ACloseOnUpdateController::Closing = Client;
  EXPECT_EQ(Run("LOADSAVE PROFILE LOAD DEVICE=0 NAME=Ann GAMEPADINDEX=1"), "1") << Warn.All();
  // One viewport left proves that the event ran and closed the second during the load; without
  // this, the reply of "1" could come from a load that sent no event.
  EXPECT_EQ(Client->Viewports.Num(), 1);
  // Cleared so that no later event reaches a client whose test is over.
  ACloseOnUpdateController::Closing = nullptr;
  Manager->Client = nullptr;
}

}  // namespace
