// The flash-memory file manager: flash paths, which names it reads, its
// reader and writer, directories, listings, lengthening, moves and the answers
// it gives, over the host's flash directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Platform/Host/HostSettings.h"
#include "Core/Foundation/OutputDevice.h"
#include "Platform/DVD/DVD.h"
#include "Platform/NAND/NAND.h"
#include "Tests/Support/TempDir.h"

namespace {

const std::string Home = "/title/00010000/564d4f45/data";

class FlashFilesTest : public testing::Test {
protected:
  void SetUp() override {
    HostSettings().Nand = Dir.Path() + "/nand";
    NANDHostReset();
    GIsGWF42 = 1;
    FileUtilsOrb::ResetNandPrefix();
    for (const char* D : {"/G", "/G/System", "/G/Profile0"})
      ASSERT_EQ(NANDCreateDir((Home + D).c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
  }
  void TearDown() override { NANDHostReset(); }

  // Whole files through the flash library; paths absolute or below the home.
  static std::string Abs(const std::string& Path) { return Path[0] == '/' ? Path : Home + "/" + Path; }
  void Put(const std::string& Path, const std::string& Bytes) {
    const std::string P = Abs(Path);
    const int32_t R = NANDCreate(P.c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
    ASSERT_TRUE(R == NAND_RESULT_OK || R == NAND_RESULT_EXISTS) << P;
    NANDFileInfo Info;
    ASSERT_EQ(NANDOpen(P.c_str(), &Info, NAND_ACCESS_WRITE), NAND_RESULT_OK) << P;
    ASSERT_EQ(NANDWrite(&Info, Bytes.data(), uint32_t(Bytes.size())), int32_t(Bytes.size()));
    ASSERT_EQ(NANDClose(&Info), NAND_RESULT_OK);
  }
  std::string Get(const std::string& Path) {
    NANDFileInfo Info;
    const int32_t R = NANDOpen(Abs(Path).c_str(), &Info, NAND_ACCESS_READ);
    if (R != NAND_RESULT_OK) return "<error " + std::to_string(R) + ">";
    uint32_t Length = 0;
    NANDGetLength(&Info, &Length);
    std::string Bytes(Length, '\0');
    EXPECT_EQ(NANDRead(&Info, Bytes.data(), Length), int32_t(Length));
    NANDClose(&Info);
    return Bytes;
  }
  bool Exists(const std::string& Path) {
    uint8_t Type = 0;
    return NANDGetType(Abs(Path).c_str(), &Type) == NAND_RESULT_OK;
  }
  ino_t Inode(const std::string& Path) {
    struct stat St {};
    stat((HostSettings().Nand + Abs(Path)).c_str(), &St);
    return St.st_ino;
  }
  std::string CurrentDir() {
    char Path[NAND_MAX_PATH];
    NANDGetCurrentDir(Path);
    return Path;
  }
  static std::string ReadAll(FArchive* Ar) {
    std::string Out(size_t(Ar->TotalSize()), '\0');
    if (!Out.empty()) Ar->Serialize(Out.data(), INT(Out.size()));
    return Out;
  }
  // Writes Bytes through a writer of the manager and closes it.
  bool Write(const char* Name, const std::string& Bytes, DWORD Flags = 0) {
    FArchive* W = Flash.CreateFileWriter(Name, Flags);
    if (!W) return false;
    W->Serialize(const_cast<char*>(Bytes.data()), INT(Bytes.size()));
    const bool Ok = W->Close();
    delete W;
    return Ok;
  }

  FTempDir Dir;
  FFileManagerOrbNAND Flash;
};

TEST_F(FlashFilesTest, FlashPaths) {
  struct FCase {
    const char* Engine;
    const char* Flash;
  } Cases[] = {
      {"../Profile0/User.ini", "G/Profile0/User.ini"},
      {"..\\Profile0/User.ini", "G/Profile0/User.ini"},
      {"Default.ini", "G/System/Default.ini"},
      {"User.u", "G/System/User.u"},
      {"/tmp/vmo/Profile0.ini", "/tmp/vmo/Profile0.ini"},
      {"..Odd.ini", "G/System/..Odd.ini"},
      // Every backslash is a separator, not only the leading one.
      {"..\\Save\\Checkpoint0.zulchk", "G/Save/Checkpoint0.zulchk"},
      {"Sub\\Default.ini", "G/System/Sub/Default.ini"},
      {"", "G/System/"},
  };
  for (const FCase& C : Cases) {
    FString Out;
    FileUtilsOrb::ToNandFilename(C.Engine, Out);
    EXPECT_STREQ(*Out, C.Flash) << C.Engine;
  }
}

// The disc first, then the flash, as a console's files are combined: each file
// is named after the medium whose reader would serve it.
TEST_F(FlashFilesTest, FileOriginNamesTheMediumThatServesTheFile) {
  FTempDir DiscDir;
  DiscDir.WriteFile("System/Disc.ini", "disc");
  DiscDir.WriteFile("System/Both.ini", "disc");
  DiscDir.WriteFile("Maps/Run.lin", "plain");
  DiscDir.WriteFile("Maps/Twice.lin", "plain");
  DiscDir.WriteFile("Maps/Twice.lin.gz", "gz");
  HostSettings().Disc = DiscDir.Path();
  HostDVDReset();
  FFileManagerOrbDVD Disc;
  Disc.Init(1);
  Put("G/System/Both.ini", "flash");
  Put("G/System/Flash.ini", "flash");
  Put("G/System/Code.u", "flash");
  FFileManager* List[] = {&Disc, &Flash};
  FFileManagerCombined Combined(List, 2);
  struct FCase {
    const char* Name;
    const char* Origin;  // null: no reader would open
  } Cases[] = {
      {"Disc.ini", "disc"},    {"Both.ini", "disc"},         {"Flash.ini", "flash"},
      {"Code.u", nullptr},     {"Missing.ini", nullptr},     {"../Maps/Run.lin", "disc"},
      {"../Maps/Twice.lin", nullptr},
  };
  for (const FCase& C : Cases) {
    EXPECT_STREQ(Combined.FileOrigin(C.Name), C.Origin) << C.Name;
    FArchive* Reader = Combined.CreateFileReader(C.Name);
    EXPECT_EQ(Reader != nullptr, C.Origin != nullptr) << C.Name;
    delete Reader;
  }
  HostDVDReset();
}

TEST_F(FlashFilesTest, TitleLetterIsFixedAtTheFirstConversion) {
  GIsGWF42 = 0;
  FString Out;
  FileUtilsOrb::ToNandFilename("Default.ini", Out);
  EXPECT_STREQ(*Out, "S/System/Default.ini");
  GIsGWF42 = 1;
  FileUtilsOrb::ToNandFilename("../Profile0/User.ini", Out);
  EXPECT_STREQ(*Out, "S/Profile0/User.ini");
}

TEST_F(FlashFilesTest, ReadsOnlyProfilesTmpAndSystemIni) {
  ASSERT_EQ(NANDCreateDir((Home + "/G/Save").c_str(), 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(NANDCreateDir((Home + "/G/Profiles").c_str(), 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(NANDCreateDir((Home + "/G/Profiles/Save").c_str(), 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(NANDCreateDir("/tmp/vmo", 0x30, 0), NAND_RESULT_OK);
  struct FCase {
    const char* Engine;
    const char* Stored;
    bool Readable;
  } Cases[] = {
      {"../Profile0/User.ini", "G/Profile0/User.ini", true},
      {"Default.ini", "G/System/Default.ini", true},
      {"User.u", "G/System/User.u", false},
      {"Upper.INI", "G/System/Upper.INI", false},
      {"/tmp/vmo/x.bin", "/tmp/vmo/x.bin", true},
      {"../Save/x.ini", "G/Save/x.ini", false},
      // The sample disc's save folder, inside the profiles.
      {"../Profiles/Save/Save1.usa", "G/Profiles/Save/Save1.usa", true},
  };
  for (const FCase& C : Cases) {
    Put(C.Stored, "contents");
    EXPECT_EQ(bool(FFileManagerOrbNAND::IsReadable(C.Engine)), C.Readable) << C.Engine;
    EXPECT_EQ(Flash.FileSize(C.Engine), C.Readable ? 8 : -1) << C.Engine;
    EXPECT_EQ(bool(Flash.Exists(C.Engine)), C.Readable) << C.Engine;
    FArchive* Reader = Flash.CreateFileReader(C.Engine);
    EXPECT_EQ(Reader != nullptr, C.Readable) << C.Engine;
    if (Reader) {
      EXPECT_TRUE(Reader->IsLoading() && Reader->IsPersistent());
      EXPECT_EQ(ReadAll(Reader), "contents");
      EXPECT_TRUE(Reader->Close());
      delete Reader;
    }
  }
  // A readable name with no file behind it.
  EXPECT_EQ(Flash.FileSize("../Profile0/None.ini"), -1);
  EXPECT_EQ(Flash.CreateFileReader("../Profile0/None.ini"), nullptr);
  // Every call leaves the flash library in the data directory.
  EXPECT_EQ(CurrentDir(), Home);
}

TEST_F(FlashFilesTest, ReaderSeeksAndEndOfFile) {
  Put("G/Profile0/Data.bin", "0123456789");
  FArchiveFileReaderOrbNAND Reader("../Profile0/Data.bin", nullptr);
  ASSERT_FALSE(Reader.GetError());
  EXPECT_EQ(Reader.TotalSize(), 10);
  EXPECT_EQ(Reader.Precache(100), 0);
  char Buf[8] = {};
  Reader.Seek(6);
  Reader.Serialize(Buf, 2);
  EXPECT_EQ(std::string(Buf, 2), "67");
  Reader.Serialize(Buf, 2);
  EXPECT_EQ(std::string(Buf, 2), "89");
  EXPECT_EQ(Reader.Tell(), 10);
  Reader.Seek(2);
  Reader.Serialize(Buf, 3);
  EXPECT_EQ(std::string(Buf, 3), "234");
  // Past the end (as the read cache asks for whole blocks): zeros, no error.
  Reader.Seek(8);
  memset(Buf, 'x', sizeof(Buf));
  Reader.Serialize(Buf, 5);
  EXPECT_EQ(std::string(Buf, 5), std::string("89\0\0\0", 5));
  EXPECT_FALSE(Reader.GetError());
  // A position beyond the file cannot be sought to.
  Reader.Seek(20);
  Reader.Serialize(Buf, 1);
  EXPECT_TRUE(Reader.GetError());
  EXPECT_EQ(Buf[0], 0);
  EXPECT_FALSE(Reader.Close());

  FArchiveFileReaderOrbNAND Missing("../Profile0/None.bin", nullptr);
  EXPECT_TRUE(Missing.GetError());
  EXPECT_EQ(Missing.TotalSize(), -1);
}

TEST_F(FlashFilesTest, ManagerReadersReadThroughTheCache) {
  std::string Big(40000, '\0');
  for (size_t i = 0; i < Big.size(); i++) Big[i] = char(i * 13 + (i >> 9));
  Put("G/Profile0/Save.usa", Big);
  FArchive* Reader = Flash.CreateFileReader("../Profile0/Save.usa");
  ASSERT_NE(Reader, nullptr);
  EXPECT_EQ(Reader->TotalSize(), 40000);
  std::string Got;
  char Buf[1000];
  for (int i = 0; i < 40; i++) {
    Reader->Serialize(Buf, 1000);
    Got.append(Buf, 1000);
  }
  EXPECT_EQ(Got, Big);
  Reader->Seek(32760);
  Reader->Serialize(Buf, 16);
  EXPECT_EQ(std::string(Buf, 16), Big.substr(32760, 16));
  EXPECT_FALSE(Reader->GetError());
  EXPECT_TRUE(Reader->Close());
  delete Reader;
}

TEST_F(FlashFilesTest, RewriteShorterLeavesNoOldTail) {
  Put("G/Profile0/User.ini", "a long old file with many bytes");
  ASSERT_TRUE(Write("../Profile0/User.ini", "short"));
  EXPECT_EQ(Get("G/Profile0/User.ini"), "short");
  // A writer that writes nothing empties the file.
  ASSERT_TRUE(Write("../Profile0/User.ini", ""));
  EXPECT_EQ(Get("G/Profile0/User.ini"), "");
  // A new file is created.
  ASSERT_TRUE(Write("../Profile0/New.ini", "new"));
  EXPECT_EQ(Get("G/Profile0/New.ini"), "new");
}

TEST_F(FlashFilesTest, AppendKeepsTheContents) {
  Put("G/Profile0/Log.txt", "first;");
  FArchive* W = Flash.CreateFileWriter("../Profile0/Log.txt", FWF_Append);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->Tell(), 6);
  EXPECT_EQ(W->TotalSize(), 6);
  W->Serialize(const_cast<char*>("second"), 6);
  EXPECT_EQ(W->Tell(), 12);
  EXPECT_TRUE(W->Close());
  delete W;
  EXPECT_EQ(Get("G/Profile0/Log.txt"), "first;second");
}

TEST_F(FlashFilesTest, LargeWritesAndSeeksBack) {
  std::string Big(40000, '\0');
  for (size_t i = 0; i < Big.size(); i++) Big[i] = char(i * 7);
  FArchive* W = Flash.CreateFileWriter("../Profile0/Save.usa");
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->IsSaving() && W->IsPersistent());
  INT Placeholder = 0;
  *W << Placeholder;
  W->Serialize(Big.data(), 20000);
  W->Serialize(Big.data() + 20000, 20000);
  EXPECT_EQ(W->TotalSize(), 40004);
  // Back to the start to fill in the placeholder, as the package saver does.
  W->Seek(0);
  INT Final = 0x01020304;
  *W << Final;
  EXPECT_EQ(W->Tell(), 4);
  EXPECT_TRUE(W->Close());
  delete W;
  const std::string Got = Get("G/Profile0/Save.usa");
  ASSERT_EQ(Got.size(), 40004u);
  EXPECT_EQ(Got.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(Got.substr(4), Big);
}

TEST_F(FlashFilesTest, AnInterruptedWriteLeavesTheOldFile) {
  Put("G/Profile0/User.ini", "old contents");
  {
    FArchiveFileWriterOrbNAND W("../Profile0/User.ini", nullptr, 0, 0);
    std::string Big(20000, 'n');
    W.Serialize(Big.data(), INT(Big.size()));  // some bytes reach the flash
    EXPECT_EQ(Get("G/Profile0/User.ini"), "old contents");
    // The power goes before the writer closes.
    NANDHostReset();
    EXPECT_EQ(Get("G/Profile0/User.ini"), "old contents");
  }
  EXPECT_EQ(Get("G/Profile0/User.ini"), "old contents");
}

TEST_F(FlashFilesTest, AWriterInErrorBeforeItsFirstFlushLeavesTheOldFile) {
  // The generic copy marks its writer in error when the source fails, then
  // releases it.
  Put("G/Profile0/User.ini", "old contents");
  FArchive* W = Flash.CreateFileWriter("../Profile0/User.ini");
  ASSERT_NE(W, nullptr);
  W->Serialize(const_cast<char*>("partial"), 7);
  W->ArIsError = 1;
  EXPECT_FALSE(W->Close());
  delete W;
  EXPECT_EQ(Get("G/Profile0/User.ini"), "old contents");
}

TEST_F(FlashFilesTest, WriterCreationFailures) {
  Put("G/System/Default.ini", "d");
  // No replace: the existing file is found under its flash path.
  EXPECT_EQ(Flash.CreateFileWriter("Default.ini", FWF_NoReplace), nullptr);
  EXPECT_TRUE(Write("Fresh.ini", "f", FWF_NoReplace));
  EXPECT_EQ(Get("G/System/Fresh.ini"), "f");
  // A missing folder, a name the flash cannot hold, a folder in the way, and
  // a place the title may not write.
  EXPECT_EQ(Flash.CreateFileWriter("../NoFolder/x.ini"), nullptr);
  EXPECT_EQ(Flash.CreateFileWriter("../Profile0/AVeryLongFileName.ini"), nullptr);
  EXPECT_EQ(Flash.CreateFileWriter("../Profile0"), nullptr);
  EXPECT_EQ(Flash.CreateFileWriter("/title/x.ini"), nullptr);
  EXPECT_EQ(CurrentDir(), Home);
}

TEST_F(FlashFilesTest, SeekFailureIsReportedToTheErrorDevice) {
  struct FCapture : FOutputDevice {
    void Serialize(const TCHAR* Text, EName) override { Text_ += Text; }
    std::string Text_;
  } Capture;
  FArchiveFileWriterOrbNAND W("../Profile0/S.bin", &Capture, 0, 0);
  ASSERT_FALSE(W.GetError());
  W.Serialize(const_cast<char*>("abc"), 3);
  W.Seek(10);
  EXPECT_TRUE(W.GetError());
  EXPECT_EQ(Capture.Text_, "NANDWriter: seek Failed 10/3: 3\n");
  EXPECT_EQ(W.Tell(), 10);
}

TEST_F(FlashFilesTest, DeleteAnswers) {
  Put("G/Profile0/A.ini", "a");
  struct FCase {
    const char* Name;
    UBOOL RequireExists;
    UBOOL Result;
  } Cases[] = {
      {"../Profile0/A.ini", 1, 1},
      {"../Profile0/A.ini", 1, 0},  // gone now
      {"../Profile0/A.ini", 0, 1},
      {"../Profile0/AVeryLongFileName.ini", 0, 0},  // not a flash name at all
  };
  for (const FCase& C : Cases) EXPECT_EQ(Flash.Delete(C.Name, C.RequireExists), C.Result) << C.Name;
  EXPECT_FALSE(Exists("G/Profile0/A.ini"));
}

TEST_F(FlashFilesTest, Directories) {
  EXPECT_TRUE(Flash.MakeDirectory("../Profile1"));
  EXPECT_TRUE(Exists("G/Profile1"));
  EXPECT_TRUE(Flash.MakeDirectory("../Profile1"));  // exists already
  EXPECT_FALSE(Flash.MakeDirectory("../Missing/Sub"));
  EXPECT_TRUE(Flash.MakeDirectory("../Profile2/Sub", 1));
  EXPECT_TRUE(Exists("G/Profile2/Sub"));
  // A folder the title may not create but that exists counts as made.
  EXPECT_TRUE(Flash.MakeDirectory("/title"));
  EXPECT_FALSE(Flash.MakeDirectory("/title/new"));
  EXPECT_TRUE(Flash.MakeDirectory("/tmp/vmo/a", 1));
  EXPECT_TRUE(Exists("/tmp/vmo/a"));

  Put("G/Profile2/Sub/f.bin", "f");
  EXPECT_TRUE(Flash.DeleteDirectory("../Profile2", 1));
  EXPECT_FALSE(Exists("G/Profile2"));
  EXPECT_TRUE(Flash.DeleteDirectory("../Profile2", 0));
  EXPECT_FALSE(Flash.DeleteDirectory("../Profile2", 1));
  Put("G/Profile1/f.bin", "f");
  EXPECT_TRUE(Flash.DeleteDirectory("../Profile1", 1, 1));
  EXPECT_FALSE(Exists("G/Profile1"));
  EXPECT_EQ(CurrentDir(), Home);
}

TEST_F(FlashFilesTest, FindFilesListsOneFolder) {
  Put("G/Profile0/User.ini", "u");
  Put("G/Profile0/Save.usa", "s");
  ASSERT_EQ(NANDCreateDir((Home + "/G/Profile0/Sub").c_str(), 0x30, 0), NAND_RESULT_OK);

  struct FCase {
    const char* Wildcard;
    UBOOL Files, Dirs;
    std::vector<std::string> Expect;
  } Cases[] = {
      {"../Profile0/*", 1, 0, {"Save.usa", "User.ini"}},
      {"../Profile0/*", 1, 1, {"Save.usa", "Sub", "User.ini"}},
      {"../Profile0/*", 0, 1, {"Sub"}},
      {"../Profile0/", 1, 0, {"Save.usa", "User.ini"}},
      {"../Profile0/*.ini", 1, 0, {}},
      {"../Profile0/user.INI", 1, 0, {"User.ini"}},
      {"../Profile0/Other.ini", 1, 0, {}},
      {"../Missing/*", 1, 1, {}},
      {"../*", 0, 1, {"Profile0", "System"}},
  };
  for (const FCase& C : Cases) {
    TArray<FString> Found;
    Found.AddItem(FString("kept"));
    Flash.FindFiles(C.Wildcard, Found, C.Files, C.Dirs);
    std::vector<std::string> Got;
    for (INT i = 1; i < Found.Num(); i++) Got.push_back(*Found(i));
    EXPECT_EQ(Got, C.Expect) << C.Wildcard;
    EXPECT_STREQ(*Found(0), "kept");
  }
  EXPECT_EQ(CurrentDir(), Home);
}

TEST_F(FlashFilesTest, BloatLengthensWithZeros) {
  Put("G/Profile0/P.ini", std::string(100, 'p'));
  EXPECT_TRUE(Flash.Bloat("../Profile0/P.ini", 65512));
  const std::string Got = Get("G/Profile0/P.ini");
  ASSERT_EQ(Got.size(), 65512u);
  EXPECT_EQ(Got.substr(0, 100), std::string(100, 'p'));
  EXPECT_EQ(Got.substr(100), std::string(65412, '\0'));

  // Already that long: nothing is written.
  EXPECT_TRUE(Flash.Bloat("../Profile0/P.ini", 65512));
  EXPECT_EQ(Get("G/Profile0/P.ini").size(), 65512u);
  // Longer already: never shortened, and reported.
  EXPECT_FALSE(Flash.Bloat("../Profile0/P.ini", 10));
  EXPECT_EQ(Get("G/Profile0/P.ini").size(), 65512u);
  // A missing file is created and filled.
  EXPECT_TRUE(Flash.Bloat("../Profile0/Q.ini", 16360));
  EXPECT_EQ(Get("G/Profile0/Q.ini"), std::string(16360, '\0'));
  // A file that cannot be opened.
  EXPECT_FALSE(Flash.Bloat("../Missing/Q.ini", 10));
}

TEST_F(FlashFilesTest, MoveRenamesInsteadOfCopying) {
  ASSERT_EQ(NANDCreateDir((Home + "/G/Profile1").c_str(), 0x30, 0), NAND_RESULT_OK);
  Put("G/Profile0/Save.usa", "the save");
  // Same name, another folder: one rename on the flash.
  const ino_t Before = Inode("G/Profile0/Save.usa");
  EXPECT_TRUE(Flash.Move("../Profile1/Save.usa", "../Profile0/Save.usa"));
  EXPECT_FALSE(Exists("G/Profile0/Save.usa"));
  EXPECT_EQ(Get("G/Profile1/Save.usa"), "the save");
  EXPECT_EQ(Inode("G/Profile1/Save.usa"), Before);

  // A new name (the package saver's temporary file onto the save).
  Put("G/Profile1/Save.tmp", "newer save");
  EXPECT_TRUE(Flash.Move("../Profile1/Save.usa", "../Profile1/Save.tmp", 1));
  EXPECT_EQ(Get("G/Profile1/Save.usa"), "newer save");
  EXPECT_FALSE(Exists("G/Profile1/Save.tmp"));
  EXPECT_FALSE(Exists("/tmp/vmomove/Save.usa"));

  // Not replacing: both stay as they were.
  Put("G/Profile1/Save.tmp", "third");
  EXPECT_FALSE(Flash.Move("../Profile1/Save.usa", "../Profile1/Save.tmp", 0));
  EXPECT_EQ(Get("G/Profile1/Save.usa"), "newer save");
  EXPECT_EQ(Get("G/Profile1/Save.tmp"), "third");

  // Onto itself: nothing is lost.
  EXPECT_TRUE(Flash.Move("../Profile1/Save.usa", "../Profile1/Save.usa", 1));
  EXPECT_EQ(Get("G/Profile1/Save.usa"), "newer save");

  // A missing source, a missing target folder, a folder in the way.
  EXPECT_FALSE(Flash.Move("../Profile1/X.usa", "../Profile1/None.usa"));
  EXPECT_FALSE(Flash.Move("../Nowhere/Save.tmp", "../Profile1/Save.tmp"));
  EXPECT_EQ(Get("G/Profile1/Save.tmp"), "third");
  EXPECT_FALSE(Flash.Move("../Profile0", "../Profile1/Save.tmp"));
  EXPECT_EQ(Get("G/Profile1/Save.tmp"), "third");
  EXPECT_EQ(CurrentDir(), Home);

  // Between the flash and its temporary folder.
  EXPECT_TRUE(Flash.Move("/tmp/Save.tmp", "../Profile1/Save.tmp"));
  EXPECT_EQ(Get("/tmp/Save.tmp"), "third");
}

// The disc and the flash combined, as the program runs: a move is the flash's
// own, even of a file the flash keeps unreadable (a copy through the chain's
// reader failed there), and a copy from the disc into the flash goes through
// the chain.
TEST_F(FlashFilesTest, TheCombinedManagerMovesAndCopiesThroughTheMemberThatHoldsTheSource) {
  FTempDir DiscDir;
  DiscDir.WriteFile("System/Disc.ini", "from the disc");
  HostSettings().Disc = DiscDir.Path();
  HostDVDReset();
  FFileManagerOrbDVD Disc;
  Disc.Init(1);
  FFileManager* List[] = {&Disc, &Flash};
  FFileManagerCombined Combined(List, 2);
  ASSERT_EQ(NANDCreateDir((Home + "/G/Save").c_str(), 0x30, 0), NAND_RESULT_OK);
  Put("G/Save/Shadow.tmp", "checkpoint");
  EXPECT_TRUE(Combined.Move("..\\Save\\Chkp0.zulchk", "..\\Save\\Shadow.tmp", 1, 1, 0));
  EXPECT_EQ(Get("G/Save/Chkp0.zulchk"), "checkpoint");
  EXPECT_FALSE(Exists("G/Save/Shadow.tmp"));
  EXPECT_FALSE(Combined.Move("../Save/Other.usa", "../Save/Missing.tmp"));

  Put("G/Profile0/A.usa", "a save");
  EXPECT_EQ(Combined.Copy("../Profile0/B.usa", "../Profile0/A.usa"), DWORD(COPYRES_Ok));
  EXPECT_EQ(Get("G/Profile0/B.usa"), "a save");
  EXPECT_EQ(Get("G/Profile0/A.usa"), "a save");
  EXPECT_EQ(Combined.Copy("../Profile0/Disc.ini", "Disc.ini"), DWORD(COPYRES_Ok));
  EXPECT_EQ(Get("G/Profile0/Disc.ini"), "from the disc");
  EXPECT_NE(Combined.Copy("../Profile0/C.usa", "../Profile0/Missing.usa"), DWORD(COPYRES_Ok));
  HostDVDReset();
}

TEST_F(FlashFilesTest, OtherAnswers) {
  EXPECT_EQ(Flash.GetGlobalTime("Default.ini"), 0u);
  EXPECT_EQ(Flash.SetGlobalTime("Default.ini"), 0u);
  EXPECT_EQ(Flash.SetDefaultDirectory("/"), 0u);
  EXPECT_EQ(Flash.GetDefaultDirectory().Len(), 0);
  EXPECT_EQ(Flash.WriteSignature("Default.ini", 0, 0), 0u);
  // Copy through the generic operations.
  Put("G/Profile0/User.ini", "user");
  ASSERT_EQ(NANDCreateDir("/tmp/vmo", 0x30, 0), NAND_RESULT_OK);
  EXPECT_EQ(Flash.Copy("/tmp/vmo/Profile0.ini", "../Profile0/User.ini"), DWORD(COPYRES_Ok));
  EXPECT_EQ(Get("/tmp/vmo/Profile0.ini"), "user");
}

}  // namespace
