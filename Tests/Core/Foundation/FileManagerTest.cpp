/*
 * Checks the file manager layer from plain name helpers up to whole-file copies and moves.
 * Recording managers with settable answers cover the base, combined and tree-walking logic without
 * touching a disk, while the host manager tests run on a fresh temporary directory and look at its
 * contents past the manager. The copy tests wrap real readers and writers in ones that fail at a
 * chosen byte, then check both the result code and what is left on disk. Bare names such as
 * src.bin land in the System folder under the root, so that folder has to exist before anything is
 * written.
 */
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Archive.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the list into standard strings so that EXPECT_EQ can compare it with a literal list and
// print both sides on a mismatch.
std::vector<std::string> Names(const TArray<FString>& List) {
  std::vector<std::string> Out;
  for (INT i = 0; i < List.Num(); i++)
    Out.push_back(*List(i));
  return Out;
}

// Writes Bytes through a manager's writer.
bool WriteThrough(FFileManager& Fm, const char* Name, const std::string& Bytes, DWORD Flags = 0) {
  // A null writer means the open was refused, which callers see as false, the same as a failed
  // Close.
  FArchive* Ar = Fm.CreateFileWriter(Name, Flags);
  if (!Ar)
    return false;
  // Serialize takes a non-const pointer because the same call serves loading and saving; a saving
  // archive only reads from it, hence the const_cast.
  Ar->Serialize(const_cast<char*>(Bytes.data()), (INT)Bytes.size());
  // The result has to be taken from Close before the delete, since the destructor has no way to
  // report that the write failed.
  const bool Ok = Ar->Close();
  delete Ar;
  return Ok;
}

// Builds test data in which a misplaced chunk shows. i * 7 alone repeats every 256 bytes, so
// blocks of 4096 would all look alike; i / 251 shifts each stretch. Byte 0 is 0, while byte 4096
// is 16, because 4096 * 7 is a multiple of 256 and 4096 / 251 is 16.
std::string Pattern(size_t Size) {
  std::string S(Size, '\0');
  for (size_t i = 0; i < Size; i++)
    S[i] = (char)(i * 7 + i / 251);
  return S;
}

struct FWildcardCase {
  const char* Pattern;
  const char* Name;
  bool Match;
};

// The parameter is one row of the table below, so each row runs and fails as a test of its own.
class WildcardMatchTest : public testing::TestWithParam<FWildcardCase> {};

TEST_P(WildcardMatchTest, Table) {
  const FWildcardCase& C = GetParam();
  EXPECT_EQ(WildcardMatch(C.Pattern, C.Name) != 0, C.Match) << C.Pattern << " vs " << C.Name;
}

// The rows fix these rules: the whole name must match, a star takes any run including an empty one
// and crosses separators, both slashes are equal, and case is ignored for ASCII letters only,
// which is why the \xe4 row fails against \xc4. A question mark is an ordinary character, so a?c
// matches A?C but not abc. The "a.u.u" row needs the star to reach past the first place where the
// rest of the pattern fits.
INSTANTIATE_TEST_SUITE_P(Cases, WildcardMatchTest,
                         testing::Values(FWildcardCase{"A*B", "AB", true}, FWildcardCase{"A*B", "axb", true},
                                         FWildcardCase{"A*B", "Ax/yB", true}, FWildcardCase{"A*B", "AxBy", false},
                                         FWildcardCase{"A*B", "A", false}, FWildcardCase{"*", "", true},
                                         FWildcardCase{"*", "any/thing", true}, FWildcardCase{"", "", true},
                                         FWildcardCase{"", "a", false}, FWildcardCase{"abc", "ab", false},
                                         FWildcardCase{"ab", "abc", false}, FWildcardCase{"*.u", "Core.U", true},
                                         FWildcardCase{"*.u", "Core.uax", false},
                                         FWildcardCase{"*.u", "a.u.u", true},
                                         FWildcardCase{"a\\b", "A/B", true}, FWildcardCase{"a/b", "a\\B", true},
                                         FWildcardCase{"../Maps/*.zulmap", "..\\maps\\Town.ZULMAP", true},
                                         FWildcardCase{"a*b*c", "aXbYbZc", true}, FWildcardCase{"a*b*c", "acb", false},
                                         FWildcardCase{"**", "x", true}, FWildcardCase{"*x", "xxxy", false},
                                         FWildcardCase{"a?c", "abc", false}, FWildcardCase{"a?c", "A?C", true},
                                         FWildcardCase{"\xe4*", "\xc4x", false}));

// An empty name counts as plain, so a caller that needs a real name has to check for that itself.
// Two dots in a row are refused even inside a name, as in a..b, and a colon is refused without any
// slash, as in c:x.
TEST(PlainFileNameTest, NamesThatWouldLeaveTheirFolderAreNotPlain) {
  for (const char* Plain : {"", "Town", "Town.zulmap", "a_b_c.txt", ".txt", "a.b"})
    EXPECT_TRUE(appIsPlainFileName(Plain)) << Plain;
  for (const char* Bad : {".", "..", "../x", "a/b", "a\\b", "c:x", "a..b", "/tmp/x", "x/"})
    EXPECT_FALSE(appIsPlainFileName(Bad)) << Bad;
}

struct FDriveCase {
  const char* Path;
  bool Drive;
};

class IsDriveTest : public testing::TestWithParam<FDriveCase> {};

TEST_P(IsDriveTest, Table) {
  EXPECT_EQ(FFileManagerGeneric::IsDrive(GetParam().Path) != 0, GetParam().Drive) << GetParam().Path;
}

// A drive is the empty path, one or two backslashes, exactly one letter with a colon, or a network
// path of at most server and share. One more component, as in \\server\share\dir, makes it an
// ordinary path. A single forward slash is not a drive although a single backslash is.
INSTANTIATE_TEST_SUITE_P(Cases, IsDriveTest,
                         testing::Values(FDriveCase{"", true}, FDriveCase{"\\", true}, FDriveCase{"\\\\", true},
                                         FDriveCase{"C:", true}, FDriveCase{"z:", true}, FDriveCase{"C:\\x", false},
                                         FDriveCase{"CC:", false}, FDriveCase{"1:", false},
                                         FDriveCase{"\\\\server", true}, FDriveCase{"\\\\server\\share", true},
                                         FDriveCase{"\\\\server\\share\\dir", false}, FDriveCase{"/", false},
                                         FDriveCase{"..", false}, FDriveCase{"a", false}));

// A null manager with settable answers.
class FRecordingManager : public FFileManagerError {
public:
  // -1 is how FileSize says that there is no such file, so a new recorder has no files until a
  // test sets this.
  INT SizeAnswer = -1;
  INT InitCalls = 0;
  INT LastInitFlag = -1;
  UBOOL DefaultResult = 0;
  FString Default;

  void Init(INT Startup) override {
    InitCalls++;
    LastInitFlag = Startup;
  }
  INT FileSize(const TCHAR*) override { return SizeAnswer; }
  UBOOL SetDefaultDirectory(const TCHAR*) override { return DefaultResult; }
  FString GetDefaultDirectory() override { return Default; }
  // Adds the wildcard itself as the one result, so the list shows both how many managers were
  // asked and what each was given.
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL, UBOOL) override {
    new (Result) FString(Wildcard);
  }
};

// Records the non-tree directory creations the generic tree walk asks for.
class FTreeRecorder : public FFileManagerGeneric {
public:
  std::vector<std::string> Made;
  std::string FailAt;

  // A tree call goes to the generic walk, which comes back here through the virtual call with Tree
  // 0 for each directory it wants. Only those inner calls are recorded, and the one equal to
  // FailAt is recorded before it is refused.
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override {
    if (Tree)
      return FFileManagerGeneric::MakeDirectory(Path, 1);
    Made.push_back(Path);
    return FailAt != Path;
  }
  FArchive* CreateFileReader(const TCHAR*, DWORD, FOutputDevice*) override { return nullptr; }
  FArchive* CreateFileWriter(const TCHAR*, DWORD, FOutputDevice*) override { return nullptr; }
  INT FileSize(const TCHAR*) override { return -1; }
  UBOOL Delete(const TCHAR*, UBOOL, UBOOL) override { return 0; }
  QWORD GetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR*) override { return 0; }
  void FindFiles(const TCHAR*, TArray<FString>&, UBOOL, UBOOL) override {}
  UBOOL SetDefaultDirectory(const TCHAR*) override { return 0; }
  FString GetDefaultDirectory() override { return FString(); }
};

// Existence is tested as a size other than -1 rather than a size above 0; otherwise files of
// length 0 would count as missing.
TEST(FileManagerTest, ExistsFollowsFileSizeSoAnEmptyFileExists) {
  FRecordingManager M;
  M.SizeAnswer = 0;
  EXPECT_EQ(M.Exists("x"), 1u);
  M.SizeAnswer = -1;
  EXPECT_EQ(M.Exists("x"), 0u);
}

// None of the methods called here is overridden in FRecordingManager, so the answers are those of
// its base classes.
TEST(FileManagerTest, BaseBehaviour) {
  FRecordingManager M;
  EXPECT_STREQ(M.CalcHomeDir(), "/System");
  EXPECT_STREQ(*M.GetFilename("first", 3, "third"), "third");
  EXPECT_EQ(M.Bloat("x", 10), 0u);
  EXPECT_EQ(M.WriteSignature("x", 1, 2), 0u);
  EXPECT_EQ(M.VerifySignature("x", 1, 2, 1), 0u);
}

TEST(FileManagerTest, NullManagerFailsEverything) {
  FFileManagerError& E = FileError;
  // Relies on GFileManager still pointing at FileError, so a test in the same program that changes
  // the global has to put it back.
  EXPECT_EQ(GFileManager, &FileError);
  EXPECT_EQ(E.CreateFileReader("a"), nullptr);
  EXPECT_EQ(E.CreateFileWriter("a"), nullptr);
  EXPECT_EQ(E.FileSize("a"), -1);
  EXPECT_EQ(E.Delete("a"), 0u);
  EXPECT_EQ(E.NewCopy("a", "b"), 0u);
  EXPECT_EQ(E.Copy("a", "b"), (DWORD)COPYRES_MiscFail);
  EXPECT_EQ(E.Move("a", "b"), 0u);
  EXPECT_EQ(E.GetGlobalTime("a"), 0u);
  EXPECT_EQ(E.SetGlobalTime("a"), 0u);
  EXPECT_EQ(E.MakeDirectory("a", 1), 0u);
  EXPECT_EQ(E.DeleteDirectory("a", 0, 1), 0u);
  TArray<FString> List;
  E.FindFiles("*", List, 1, 1);
  EXPECT_EQ(List.Num(), 0);
  EXPECT_EQ(E.SetDefaultDirectory("/System"), 0u);
  EXPECT_EQ(E.GetDefaultDirectory().Len(), 0);
  EXPECT_EQ(E.Exists("a"), 0u);
  EXPECT_EQ(E.FileOrigin("a"), nullptr);
}

// With no managers to ask, each call must fall through to the failure value of its own return
// type: -1 for a size, null for an archive or origin, 0 for a flag or time, and an empty string or
// list.
TEST(FileManagerTest, CombinedWithAnEmptyListAnswersFailure) {
  FFileManagerCombined C;
  C.Init(1);
  EXPECT_EQ(C.FileSize("a"), -1);
  EXPECT_EQ(C.CreateFileReader("a"), nullptr);
  EXPECT_EQ(C.FileOrigin("a"), nullptr);
  EXPECT_EQ(C.CreateFileWriter("a"), nullptr);
  EXPECT_EQ(C.Delete("a"), 0u);
  EXPECT_EQ(C.GetGlobalTime("a"), 0u);
  EXPECT_EQ(C.MakeDirectory("../a/b", 1), 0u);
  EXPECT_EQ(C.DeleteDirectory("../a", 0, 1), 0u);
  EXPECT_EQ(C.SetDefaultDirectory("/System"), 0u);
  EXPECT_EQ(C.GetDefaultDirectory().Len(), 0);
  TArray<FString> List;
  C.FindFiles("*", List, 1, 1);
  EXPECT_EQ(List.Num(), 0);
}

TEST(FileManagerTest, CombinedAsksInOrderAndFindFilesAsksEveryone) {
  FRecordingManager A, B;
  FFileManager* List[] = {&A, &B};
  FFileManagerCombined C(List, 2);
  C.Init(7);
  EXPECT_EQ(A.InitCalls, 1);
  EXPECT_EQ(B.LastInitFlag, 7);

  B.SizeAnswer = 5;
  // A still answers -1, so the question passes on to B.
  EXPECT_EQ(C.FileSize("x"), 5);
  A.SizeAnswer = 0;  // a file of length 0 answers first
  EXPECT_EQ(C.FileSize("x"), 0);

  TArray<FString> Found;
  C.FindFiles("*.u", Found, 1, 0);
  // A search does not stop at the first manager: both add to the same list, and equal names are
  // kept twice.
  EXPECT_EQ(Names(Found), (std::vector<std::string>{"*.u", "*.u"}));

  B.DefaultResult = 1;
  // A refuses with 0, and one manager that accepts is enough for success.
  EXPECT_EQ(C.SetDefaultDirectory("/System"), 1u);
  B.Default = "/B";
  // An empty string from A counts as no answer. Once A has a directory, its earlier place in the
  // list wins.
  EXPECT_STREQ(*C.GetDefaultDirectory(), "/B");
  A.Default = "/A";
  EXPECT_STREQ(*C.GetDefaultDirectory(), "/A");
}

TEST(FileManagerTest, CombinedTakesTheFirstManagerThatHasTheFile) {
  FTempDir DiscDir, FlashDir;
  DiscDir.WriteFile("System/Both.ini", "disc");
  FlashDir.WriteFile("System/Both.ini", "flash");
  FlashDir.WriteFile("System/Flash.ini", "only flash");
  FFileManagerHost Disc(DiscDir.Path().c_str()), Flash(FlashDir.Path().c_str());
  FFileManager* List[] = {&Disc, &Flash};
  FFileManagerCombined C(List, 2);
  // The two copies differ in length, disc being 4 bytes and flash 5, so the size tells which
  // manager answered.
  EXPECT_EQ(C.FileSize("Both.ini"), 4);
  EXPECT_EQ(C.FileSize("Flash.ini"), 10);
  EXPECT_STREQ(C.FileOrigin("Both.ini"), "host files");
  EXPECT_EQ(C.FileOrigin("None.ini"), nullptr);
  FArchive* Ar = C.CreateFileReader("Flash.ini");
  ASSERT_NE(Ar, nullptr);
  EXPECT_EQ(Ar->TotalSize(), 10);
  delete Ar;
  // The 1 requires the file to exist. Disc therefore fails on the name it lacks and the request
  // reaches Flash; the second delete fails because neither has the file any more.
  EXPECT_EQ(C.Delete("Flash.ini", 1), 1u);
  EXPECT_FALSE(FlashDir.Exists("System/Flash.ini"));
  EXPECT_EQ(C.Delete("Flash.ini", 1), 0u);
}

struct FTreeCase {
  const char* Path;
  std::vector<std::string> Made;
  UBOOL Result;
};

class TreeMakeDirectoryTest : public testing::TestWithParam<FTreeCase> {};

TEST_P(TreeMakeDirectoryTest, RequestsEveryPrefixButTheFirst) {
  FTreeRecorder M;
  EXPECT_EQ(M.MakeDirectory(GetParam().Path, 1), GetParam().Result);
  EXPECT_EQ(M.Made, GetParam().Made);
}

// The walk asks for the path up to each separator and then for the whole path, leaving out the
// first part, which is "..", a drive, a first folder name or the empty text before a leading
// slash. So "../a/b" gives "../a" and "../a/b", and a trailing slash adds one more request for the
// full text. A path without a separator leaves nothing to ask for and fails, as "abc" does.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeMakeDirectoryTest,
    testing::Values(FTreeCase{"../a/b", {"../a", "../a/b"}, 1}, FTreeCase{"../a/b/", {"../a", "../a/b", "../a/b/"}, 1},
                    FTreeCase{"/a/b", {"/a", "/a/b"}, 1}, FTreeCase{"abc", {}, 0}, FTreeCase{"a/b", {"a/b"}, 1},
                    FTreeCase{"C:/x", {"C:/x"}, 1}, FTreeCase{"", {}, 0}));

TEST(FileManagerTest, TreeMakeDirectoryStopsAtTheFirstFailure) {
  FTreeRecorder M;
  M.FailAt = "../a";
  // The refused "../a" is in the record, but "../a/b" and "../a/b/c" are never asked for.
  EXPECT_EQ(M.MakeDirectory("../a/b/c", 1), 0u);
  EXPECT_EQ(M.Made, (std::vector<std::string>{"../a"}));
  // The generic form alone creates nothing without the tree flag.
  FTreeRecorder Plain;
  // Naming the class turns off virtual dispatch, so the call reaches the generic version instead
  // of the recording override.
  EXPECT_EQ(Plain.FFileManagerGeneric::MakeDirectory("../a/b", 0), 0u);
  EXPECT_EQ(Plain.FFileManagerGeneric::DeleteDirectory("../a", 0, 0), 0u);
  EXPECT_TRUE(Plain.Made.empty());
}

// The second argument of DeleteDirectory demands that the directory exists and the third removes
// its contents too. The files are placed at three depths so that the tree delete has to empty the
// inner folders before the outer ones, and Keep shows that it stays inside the named folder.
TEST(FileManagerTest, TreeOperationsOnAHostDirectory) {
  FTempDir Dir;
  FFileManagerHost M(Dir.Path().c_str());
  EXPECT_EQ(M.MakeDirectory("../Save/Slot1/Deep", 1), 1u);
  EXPECT_TRUE(Dir.Exists("Save/Slot1/Deep"));
  EXPECT_EQ(M.MakeDirectory("../Save/Slot1/Deep", 1), 1u);  // existing directories are fine
  ASSERT_TRUE(WriteThrough(M, "../Save/a.usa", "a"));
  ASSERT_TRUE(WriteThrough(M, "../Save/Slot1/b.usa", "b"));
  ASSERT_TRUE(WriteThrough(M, "../Save/Slot1/Deep/c", ""));
  Dir.WriteFile("Keep/k", "k");

  EXPECT_EQ(M.DeleteDirectory("../Save", 1, 0), 0u);  // not empty
  EXPECT_EQ(M.DeleteDirectory("../Save", 1, 1), 1u);
  EXPECT_FALSE(Dir.Exists("Save"));
  EXPECT_TRUE(Dir.Exists("Keep/k"));
  EXPECT_EQ(M.DeleteDirectory("../Save", 1, 1), 0u);  // gone: required
  EXPECT_EQ(M.DeleteDirectory("../Save", 0, 1), 1u);
  // An empty path is refused even with the tree flag and without the demand that it exists.
  EXPECT_EQ(M.DeleteDirectory("", 0, 1), 0u);
  EXPECT_EQ(M.DeleteDirectory("../", 0, 0), 0u);  // the root stays
}

// A path without a leading part is taken from System, "../" climbs from there to the root, and a
// leading slash starts at the root, so "../Maps/x" and "/Maps/x" name the same folder. Climbing
// above the root gives a plain failure instead of being cut back to the root.
TEST(FileManagerHostTest, EnginePathsMapIntoTheRoot) {
  FTempDir Dir;
  FFileManagerHost M(Dir.Path().c_str());
  ASSERT_TRUE(WriteThrough(M, "../Maps/Town.zulmap", "m") == false);  // no Maps folder yet
  // The .keep files are there only to bring their folders into being, since opening a writer does
  // not create missing folders.
  Dir.WriteFile("Maps/.keep", "");
  Dir.WriteFile("System/.keep", "");
  ASSERT_TRUE(WriteThrough(M, "../Maps/Town.zulmap", "map"));
  ASSERT_TRUE(WriteThrough(M, "Engine.u", "pkg"));
  ASSERT_TRUE(WriteThrough(M, "/Maps/Abs.zulmap", "abs"));
  ASSERT_TRUE(WriteThrough(M, "..\\Maps\\Back.zulmap", "back"));
  EXPECT_EQ(Dir.ReadFile("Maps/Town.zulmap"), "map");
  EXPECT_EQ(Dir.ReadFile("System/Engine.u"), "pkg");
  EXPECT_EQ(Dir.ReadFile("Maps/Abs.zulmap"), "abs");
  EXPECT_EQ(Dir.ReadFile("Maps/Back.zulmap"), "back");
  // Names are matched without regard to case.
  EXPECT_EQ(M.FileSize("../MAPS/town.ZULMAP"), 3);
  // Nothing leaves the root.
  EXPECT_EQ(M.FileSize("../../etc/passwd"), -1);
  EXPECT_EQ(M.CreateFileWriter("../../escape"), nullptr);
  EXPECT_EQ(M.CreateFileWriter("/../escape"), nullptr);
  EXPECT_EQ(M.FileSize("../System"), -1);  // a directory is no file
}

TEST(FileManagerHostTest, ReaderReadsSeeksAndFailsPastTheEnd) {
  FTempDir Dir;
  Dir.WriteFile("System/r.bin", "0123456789");
  FFileManagerHost M(Dir.Path().c_str());
  FArchive* Ar = M.CreateFileReader("r.bin");
  ASSERT_NE(Ar, nullptr);
  EXPECT_TRUE(Ar->IsLoading() && Ar->IsPersistent());
  EXPECT_EQ(Ar->TotalSize(), 10);
  char Buf[8] = {};
  Ar->Seek(6);
  Ar->Serialize(Buf, 3);
  EXPECT_EQ(std::string(Buf, 3), "678");
  EXPECT_EQ(Ar->Tell(), 9);
  EXPECT_FALSE(Ar->ArIsError);
  // Only one byte is left at position 9, and 4 are asked for. The reader delivers the '9', sets
  // the error flag and zeroes the rest: Buf[1] held '7' from the read before, so finding 0 there
  // proves the clearing.
  Ar->Serialize(Buf, 4);
  EXPECT_TRUE(Ar->ArIsError);
  EXPECT_EQ(Buf[0], '9');
  EXPECT_EQ(Buf[1], 0);
  // The error flag stays set, so Close reports the failed read even though closing itself has
  // nothing left to do.
  EXPECT_FALSE(Ar->Close());
  delete Ar;
  EXPECT_EQ(M.CreateFileReader("missing"), nullptr);
}

TEST(FileManagerHostTest, WriterFlags) {
  FTempDir Dir;
  Dir.WriteFile("System/f.txt", "old");
  FFileManagerHost M(Dir.Path().c_str());
  EXPECT_EQ(M.CreateFileWriter("f.txt", FWF_NoReplace), nullptr);
  FArchive* Ar = M.CreateFileWriter("f.txt", FWF_Append);
  ASSERT_NE(Ar, nullptr);
  EXPECT_TRUE(Ar->IsSaving() && Ar->IsPersistent());
  // An appending writer starts at the end of the existing 3 bytes, so Tell gives a position in the
  // file and not a count of bytes written through this writer.
  EXPECT_EQ(Ar->Tell(), 3);
  Ar->Serialize(const_cast<char*>("+new"), 4);
  EXPECT_TRUE(Ar->Close());
  delete Ar;
  EXPECT_EQ(Dir.ReadFile("System/f.txt"), "old+new");
  ASSERT_TRUE(WriteThrough(M, "f.txt", "x"));
  EXPECT_EQ(Dir.ReadFile("System/f.txt"), "x");
  ASSERT_TRUE(WriteThrough(M, "new.txt", "n", FWF_NoReplace));
}

// A writer collects its bytes in a shadow file and puts it in place of the target on Close. Until
// then the target keeps its old content, and a writer with ArIsError set drops the shadow, so a
// failed save cannot damage the previous one.
TEST(FileManagerHostTest, AWriterInErrorLeavesTheOldFile) {
  FTempDir Dir;
  Dir.WriteFile("System/save.usa", "precious");
  FFileManagerHost M(Dir.Path().c_str());
  FArchive* Ar = M.CreateFileWriter("save.usa");
  ASSERT_NE(Ar, nullptr);
  Ar->Serialize(const_cast<char*>("partial"), 7);
  // The shadow file is not listed while the writer is open.
  TArray<FString> List;
  M.FindFiles("*", List, 1, 1);
  EXPECT_EQ(Names(List), (std::vector<std::string>{"save.usa"}));
  EXPECT_EQ(Dir.ReadFile("System/save.usa"), "precious");
  Ar->ArIsError = 1;
  EXPECT_FALSE(Ar->Close());
  delete Ar;
  EXPECT_EQ(Dir.ReadFile("System/save.usa"), "precious");
  List.Empty();
  M.FindFiles("*", List, 1, 1);
  // One entry means that the failed writer took its shadow file away with it.
  EXPECT_EQ(List.Num(), 1);

  // Deleted without Close: committed when clean.
  Ar = M.CreateFileWriter("save.usa");
  ASSERT_NE(Ar, nullptr);
  Ar->Serialize(const_cast<char*>("next"), 4);
  delete Ar;
  EXPECT_EQ(Dir.ReadFile("System/save.usa"), "next");
}

// The last two arguments of FindFiles ask for files and for directories. Sub.zulmap is a directory
// whose name fits the file pattern, so it shows that the kind is checked as well as the name.
// Results are bare names without the folder of the search.
TEST(FileManagerHostTest, FindFilesListsSortedFilesOrDirectories) {
  FTempDir Dir;
  Dir.WriteFile("Maps/b.zulmap", "");
  Dir.WriteFile("Maps/A.zulmap", "");
  Dir.WriteFile("Maps/c.txt", "");
  Dir.WriteFile("Maps/Sub.zulmap/x", "");
  Dir.WriteFile("System/Core.u", "");
  FFileManagerHost M(Dir.Path().c_str());
  TArray<FString> List;
  M.FindFiles("../maps/*.ZULMAP", List, 1, 0);
  EXPECT_EQ(Names(List), (std::vector<std::string>{"A.zulmap", "b.zulmap"}));
  List.Empty();
  M.FindFiles("../Maps/*", List, 0, 1);
  EXPECT_EQ(Names(List), (std::vector<std::string>{"Sub.zulmap"}));
  List.Empty();
  M.FindFiles("*.u", List, 1, 0);  // no directory: the System folder
  EXPECT_EQ(Names(List), (std::vector<std::string>{"Core.u"}));
  List.Empty();
  M.FindFiles("../../*", List, 1, 1);
  EXPECT_EQ(List.Num(), 0);
}

TEST(FileManagerHostTest, DeleteAndTimes) {
  FTempDir Dir;
  Dir.WriteFile("System/d", "d");
  FFileManagerHost M(Dir.Path().c_str());
  EXPECT_NE(M.GetGlobalTime("d"), 0u);
  EXPECT_EQ(M.SetGlobalTime("d"), 1u);
  EXPECT_EQ(M.GetGlobalTime("missing"), 0u);
  EXPECT_EQ(M.Delete("d", 1), 1u);
  EXPECT_EQ(M.Delete("d", 1), 0u);
  // Without the demand that the file exists, deleting an absent file succeeds, because the wanted
  // state already holds.
  EXPECT_EQ(M.Delete("d", 0), 1u);
  EXPECT_EQ(M.Delete("../System", 0), 0u);  // not a file
}

// A reader that fails once FailAt bytes have been read.
class FFailingReader : public FArchive {
public:
  FFailingReader(INT InSize, INT InFailAt) : Size(InSize), FailAt(InFailAt) { ArIsLoading = ArIsPersistent = 1; }
  // Fills the buffer with a fixed byte, as only the failure matters. With FailAt 40000 and reads
  // of 4096, the tenth read sets the error, since 36864 + 4096 passes 40000. The flag is never
  // cleared afterwards.
  void Serialize(void* V, INT Length) override {
    memset(V, 'r', (size_t)Length);
    if (Pos + Length > FailAt)
      ArIsError = 1;
    Pos += Length;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }

private:
  INT Size, FailAt, Pos = 0;
};

// A writer in front of a real one that fails once FailAt bytes were written;
// its failure reaches the real writer.
class FFailingWriter : public FArchive {
public:
  FFailingWriter(FArchive* InInner, INT InFailAt) : Inner(InInner), FailAt(InFailAt) { ArIsSaving = ArIsPersistent = 1; }
  ~FFailingWriter() override {
    if (ArIsError)
      Inner->ArIsError = 1;
    delete Inner;
  }
  void Serialize(void* V, INT Length) override {
    // Passes on only what fits below the limit. With FailAt 50000 and chunks of 32768, the first
    // passes whole and the second is cut to 17232, which sets the error; later calls pass 0 bytes.
    const INT Ok = Written + Length > FailAt ? FailAt - Written : Length;
    Inner->Serialize(V, Ok);
    Written += Ok;
    if (Ok < Length)
      ArIsError = 1;
  }
  UBOOL Close() override {
    if (ArIsError)
      Inner->ArIsError = 1;
    return Inner->Close() && !ArIsError;
  }

private:
  FArchive* Inner;
  INT FailAt, Written = 0;
};

// A host manager with faults switched on by its fields. Copy, NewCopy and Move open and delete
// files through these virtual methods, so the overrides reach into them without any change to the
// copying code.
class FFaultyHostManager : public FFileManagerHost {
public:
  using FFileManagerHost::FFileManagerHost;
  INT ReadFailAt = -1;   // readers fail after this many bytes (-1: never)
  INT WriteFailAt = -1;  // writers fail after this many bytes (-1: never)
  bool DeleteFails = false;
  std::vector<std::string> Deleted;

  FArchive* CreateFileReader(const TCHAR* Filename, DWORD Flags = 0, FOutputDevice* Error = nullptr) override {
    if (ReadFailAt < 0)
      return FFileManagerHost::CreateFileReader(Filename, Flags, Error);
    // The size comes from the real file, so a missing source still gives null and the copying code
    // sees a believable length.
    const INT Size = FileSize(Filename);
    return Size < 0 ? nullptr : new FFailingReader(Size, ReadFailAt);
  }
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD Flags = 0, FOutputDevice* Error = nullptr) override {
    FArchive* Ar = FFileManagerHost::CreateFileWriter(Filename, Flags, Error);
    return Ar && WriteFailAt >= 0 ? new FFailingWriter(Ar, WriteFailAt) : Ar;
  }
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override {
    // Recorded before the outcome is decided, so refused deletes are listed too. Direct calls by a
    // test also end up here.
    Deleted.push_back(Filename);
    return DeleteFails ? 0 : FFileManagerHost::Delete(Filename, RequireExists, EvenReadOnly);
  }
};

class FRecordingProgress : public FCopyProgress {
public:
  std::vector<float> Reports;
  INT RefuseAt = -1;  // index of the report to answer 0
  INT ReportProgress(FLOAT Fraction) override {
    Reports.push_back(Fraction);
    // The report is stored first, so its index is the count less one. That is never negative,
    // which makes -1 mean that nothing is refused.
    return (INT)Reports.size() - 1 == RefuseAt ? 0 : 1;
  }
};

class CopyTest : public testing::Test {
protected:
  void SetUp() override { Dir.WriteFile("System/.keep", ""); }
  // Dir must stay declared before M: members are built in order of declaration, and M's
  // initializer reads Dir's path.
  FTempDir Dir;
  FFaultyHostManager M{Dir.Path().c_str()};
};

TEST_F(CopyTest, CopiesInChunksReportingWholePercents) {
  const std::string Data = Pattern(100000);
  Dir.WriteFile("System/src.bin", Data);
  FRecordingProgress P;
  EXPECT_EQ(M.Copy("dst.bin", "src.bin", 1, 0, 0, 0, &P), (DWORD)COPYRES_Ok);
  EXPECT_EQ(Dir.ReadFile("System/dst.bin"), Data);
  EXPECT_EQ(Dir.ReadFile("System/src.bin"), Data);
  // Copy moves 32768 bytes at a time and rounds progress down to a whole percent: 32768 of 100000
  // is 32, then 65536 gives 65 and 98304 gives 98. The first 0.0 comes before any data and 1.0
  // appears once at the end.
  EXPECT_EQ(P.Reports, (std::vector<float>{0.0f, 0.32f, 0.65f, 0.98f, 1.0f}));
}

TEST_F(CopyTest, NewCopyReportsChunkOffsets) {
  // Static storage lets the lambdas below reach Calls without a capture. It also outlives a run of
  // the test, hence the clear before use.
  static std::vector<float> Calls;
  Calls.clear();
  const std::string Data = Pattern(10000);
  Dir.WriteFile("System/src.bin", Data);
  EXPECT_EQ(M.NewCopy("dst.bin", "src.bin", 1, 0, 0, [](FLOAT F) { Calls.push_back(F); }), 1u);
  EXPECT_EQ(Dir.ReadFile("System/dst.bin"), Data);
  // One 0.0 opens the call, then each chunk of 4096 reports its starting offset, so 0.0 appears
  // twice. The last chunk starts at 8192 and holds 1808 bytes.
  EXPECT_EQ(Calls, (std::vector<float>{0.0f, 0.0f, 4096.0f / 10000.0f, 8192.0f / 10000.0f, 1.0f}));
  Calls.clear();
  EXPECT_EQ(M.NewCopy("dst2.bin", "missing", 1, 0, 0, [](FLOAT F) { Calls.push_back(F); }), 0u);
  // The closing 1.0 is sent on failure too, so it marks the end of the call and not success; only
  // the return value tells them apart.
  EXPECT_EQ(Calls, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(CopyTest, EmptySourceGivesAnEmptyDestination) {
  Dir.WriteFile("System/empty", "");
  EXPECT_EQ(M.Copy("a", "empty"), (DWORD)COPYRES_Ok);
  EXPECT_TRUE(Dir.Exists("System/a"));
  EXPECT_EQ(Dir.ReadFile("System/a"), "");
  EXPECT_EQ(M.NewCopy("b", "empty"), 1u);
  EXPECT_TRUE(Dir.Exists("System/b"));
}

TEST_F(CopyTest, RefusedFirstReportCancelsBeforeOpeningAnything) {
  FRecordingProgress P;
  P.RefuseAt = 0;
  // The source does not exist: opening it would have given a read failure.
  EXPECT_EQ(M.Copy("dst", "missing", 1, 0, 0, 0, &P), (DWORD)COPYRES_Canceled);
  EXPECT_FALSE(Dir.Exists("System/dst"));
}

// The 1.0 report comes after the destination has been committed. Refusing it changes the result to
// canceled but cannot undo the copy, so this result alone does not mean that the target is
// unchanged.
TEST_F(CopyTest, RefusedLastReportKeepsTheFinishedDestination) {
  Dir.WriteFile("System/src", "abc");
  FRecordingProgress P;
  P.RefuseAt = 1;  // 0.0, then 1.0
  EXPECT_EQ(M.Copy("dst", "src", 1, 0, 0, 0, &P), (DWORD)COPYRES_Canceled);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "abc");
}

// The refusal comes after one chunk of 32768 bytes. The writer is then dropped as failed, so its
// shadow never replaces the old file.
TEST_F(CopyTest, CanceledMidwayKeepsAnExistingDestination) {
  Dir.WriteFile("System/src", Pattern(100000));
  Dir.WriteFile("System/dst", "old save");
  FRecordingProgress P;
  P.RefuseAt = 1;  // the first percent report
  EXPECT_EQ(M.Copy("dst", "src", 1, 0, 0, 0, &P), (DWORD)COPYRES_Canceled);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
}

TEST_F(CopyTest, VanishedSourceLeavesTheTargetUntouched) {
  Dir.WriteFile("System/src", "new");
  Dir.WriteFile("System/dst", "old save");
  ASSERT_EQ(M.Delete("src", 1), 1u);
  EXPECT_EQ(M.Copy("dst", "src"), (DWORD)COPYRES_ReadFail);
  EXPECT_EQ(M.NewCopy("dst", "src"), 0u);
  EXPECT_EQ(M.Move("dst", "src"), 0u);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
}

TEST_F(CopyTest, ReadFailureMidwayKeepsAnExistingTarget) {
  Dir.WriteFile("System/src", Pattern(100000));
  Dir.WriteFile("System/dst", "old save");
  M.ReadFailAt = 40000;
  EXPECT_EQ(M.Copy("dst", "src"), (DWORD)COPYRES_ReadFail);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
  EXPECT_EQ(M.NewCopy("dst", "src"), 0u);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
  EXPECT_EQ(M.Move("dst", "src"), 0u);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
  EXPECT_TRUE(Dir.Exists("System/src"));
  // No delete was asked for, neither of the source by Move nor of a half-made target: dropping the
  // shadow file is the whole cleanup.
  EXPECT_EQ(M.Deleted, std::vector<std::string>{});
}

TEST_F(CopyTest, ReadFailureMidwayLeavesNoNewTarget) {
  Dir.WriteFile("System/src", Pattern(100000));
  M.ReadFailAt = 40000;
  EXPECT_EQ(M.Copy("dst", "src"), (DWORD)COPYRES_ReadFail);
  EXPECT_FALSE(Dir.Exists("System/dst"));
  EXPECT_EQ(M.NewCopy("dst", "src"), 0u);
  EXPECT_FALSE(Dir.Exists("System/dst"));
}

TEST_F(CopyTest, WriteFailureKeepsAnExistingTargetAndRemovesANewOne) {
  Dir.WriteFile("System/src", Pattern(100000));
  Dir.WriteFile("System/dst", "old save");
  M.WriteFailAt = 50000;
  EXPECT_EQ(M.Copy("dst", "src"), (DWORD)COPYRES_WriteFail);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
  EXPECT_EQ(M.NewCopy("dst", "src"), 0u);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old save");
  EXPECT_EQ(M.Copy("new", "src"), (DWORD)COPYRES_WriteFail);
  EXPECT_FALSE(Dir.Exists("System/new"));
  EXPECT_EQ(M.Move("dst", "src"), 0u);
  EXPECT_TRUE(Dir.Exists("System/src"));
}

TEST_F(CopyTest, RefusedDestinationIsAWriteFailure) {
  Dir.WriteFile("System/src", "new");
  Dir.WriteFile("System/dst", "old");
  EXPECT_EQ(M.Copy("dst", "src", 0), (DWORD)COPYRES_WriteFail);  // no replace
  EXPECT_EQ(M.NewCopy("dst", "src", 0), 0u);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "old");
  // The source is fine here, so the missing folder is reported as a write failure and is not
  // created on the way.
  EXPECT_EQ(M.Copy("../NoFolder/dst", "src"), (DWORD)COPYRES_WriteFail);
  EXPECT_FALSE(Dir.Exists("NoFolder"));
  EXPECT_EQ(M.Copy("dst", "src", 1), (DWORD)COPYRES_Ok);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "new");
}

TEST_F(CopyTest, MoveDeletesTheSourceOnlyAfterACopy) {
  Dir.WriteFile("System/src", "data");
  EXPECT_EQ(M.Move("../moved", "src"), 1u);
  EXPECT_EQ(Dir.ReadFile("moved"), "data");
  EXPECT_FALSE(Dir.Exists("System/src"));
}

// The second Move differs only in case and so names the same file. Copying and then deleting the
// source would destroy the only copy; the empty Deleted list shows that no delete is tried.
TEST_F(CopyTest, MoveOntoItsOwnNameKeepsTheFile) {
  Dir.WriteFile("System/src", "data");
  EXPECT_EQ(M.Move("src", "src"), 1u);
  EXPECT_EQ(M.Move("SRC", "src"), 1u);
  EXPECT_EQ(Dir.ReadFile("System/src"), "data");
  EXPECT_TRUE(M.Deleted.empty());
}

// Once the data has arrived, a refused delete of the source does not turn the move into a failure.
// Both files then exist, and the return value does not tell the caller so.
TEST_F(CopyTest, MoveSucceedsEvenWhenTheSourceCannotBeDeleted) {
  Dir.WriteFile("System/src", "data");
  M.DeleteFails = true;
  EXPECT_EQ(M.Move("dst", "src"), 1u);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "data");
  EXPECT_EQ(M.Deleted, std::vector<std::string>{"src"});
}

TEST_F(CopyTest, NonZeroCompressArgumentCreatesAnEmptyDestination) {
  Dir.WriteFile("System/src", "data");
  EXPECT_EQ(M.Copy("dst", "src", 1, 0, 0, 1, nullptr), (DWORD)COPYRES_Ok);
  EXPECT_EQ(Dir.ReadFile("System/dst"), "");
}

}  // namespace
