/*
 * Checks loading, decoding and saving whole files, and the search that turns a package name into a
 * path. Most tests run on a file manager that keeps its files in a map: readers copy an entry out,
 * and writers put their data back when they close. The load and save tests pass that manager as an
 * argument, while the search reads GFileManager and GPackageSearch. Tests that change these
 * globals point them at local objects, so they have to put them back before those objects go.
 */
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/MathTypes.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Files in memory, names compared exactly (case counts), with a count of the
// questions asked, so tests can see what a search looked at.
class FMemoryFileManager : public FFileManagerGeneric {
public:
  std::map<std::string, std::string> Files;
  INT SizeQueries = 0;
  std::vector<std::string> AppendOpens;
  bool WritesFail = false;  // writers fail on every write

  class FReader : public FArchive {
  public:
    // The reader owns a copy of the data, so changing or erasing the map entry does not disturb a
    // reader that is open.
    explicit FReader(std::string InData) : Data(std::move(InData)) { ArIsLoading = ArIsPersistent = 1; }
    void Serialize(void* V, INT Length) override {
      // Avail turns negative after a seek past the end, hence the tests for Count > 0 below. With
      // 5 bytes, position 3 and a Length of 4, two bytes are copied, the error flag is raised and
      // the position becomes 5.
      const INT Avail = (INT)Data.size() - Pos;
      const INT Count = Length < Avail ? Length : Avail;
      memcpy(V, Data.data() + Pos, (size_t)(Count > 0 ? Count : 0));
      if (Count < Length)
        ArIsError = 1;
      Pos += Count > 0 ? Count : 0;
    }
    INT Tell() override { return Pos; }
    INT TotalSize() override { return (INT)Data.size(); }
    void Seek(INT P) override { Pos = P; }

  private:
    std::string Data;
    INT Pos = 0;
  };

  // Collects what is written and touches the map only in Close. After an error nothing is stored.
  class FWriter : public FArchive {
  public:
    FWriter(FMemoryFileManager& InOwner, std::string InName, bool InFail)
        : Owner(InOwner), Name(std::move(InName)), Fail(InFail) {
      ArIsSaving = ArIsPersistent = 1;
    }
    // A writer deleted without an explicit Close still stores its data.
    ~FWriter() override { Close(); }
    void Serialize(void* V, INT Length) override {
      if (Fail)
        ArIsError = 1;
      else
        Data.append((const char*)V, (size_t)Length);
    }
    UBOOL Close() override {
      // Closed keeps the destructor from adding the data a second time after an explicit Close.
      // Adding suits both modes: a replacing writer erased the old entry when it was opened, an
      // appending one left it there.
      if (!Closed && !ArIsError)
        Owner.Files[Name] += Data;
      Closed = true;
      return !ArIsError;
    }

  private:
    FMemoryFileManager& Owner;
    std::string Name;
    std::string Data;
    bool Fail;
    bool Closed = false;
  };

  FArchive* CreateFileReader(const TCHAR* Filename, DWORD = 0, FOutputDevice* = nullptr) override {
    auto It = Files.find(Filename);
    return It == Files.end() ? nullptr : new FReader(It->second);
  }
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD Flags = 0, FOutputDevice* = nullptr) override {
    if (Flags & FWF_Append) {
      // Each append is noted by name, which lets tests see that a file was touched although its
      // contents stay the same.
      AppendOpens.push_back(Filename);
    } else {
      if ((Flags & FWF_NoReplace) && Files.count(Filename))
        return nullptr;
      // The old file goes when the writer is opened, not when it is closed, so a write that fails
      // later does not bring it back.
      Files.erase(Filename);
    }
    return new FWriter(*this, Filename, WritesFail);
  }
  INT FileSize(const TCHAR* Filename) override {
    // Only size questions are counted; opening or listing files leaves the number alone.
    SizeQueries++;
    auto It = Files.find(Filename);
    return It == Files.end() ? -1 : (INT)It->second.size();
  }
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL = 0) override {
    return Files.erase(Filename) || !RequireExists;
  }
  QWORD GetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR*) override { return 0; }
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files_, UBOOL) override {
    if (!Files_)
      return;
    std::string Mask(Wildcard);
    const size_t Slash = Mask.rfind('/');
    const std::string Dir = Slash == std::string::npos ? "" : Mask.substr(0, Slash + 1);
    const std::string Pat = Slash == std::string::npos ? Mask : Mask.substr(Slash + 1);
    for (const auto& F : Files) {
      if (F.first.compare(0, Dir.size(), Dir) != 0)
        continue;
      const std::string Rest = F.first.substr(Dir.size());
      // A further slash means the file lies in a deeper directory, so it is skipped. What is added
      // is the bare name, without the directory.
      if (Rest.find('/') == std::string::npos && WildcardMatch(Pat.c_str(), Rest.c_str()))
        new (Result) FString(Rest.c_str());
    }
  }
  UBOOL SetDefaultDirectory(const TCHAR*) override { return 0; }
  FString GetDefaultDirectory() override { return FString(); }
};

// Takes numbers because a string literal would end at its first zero byte, and 16-bit text is full
// of them.
std::string Bytes(std::initializer_list<int> List) {
  std::string S;
  for (int B : List)
    S.push_back((char)B);
  return S;
}

// Uses the stored length and not the terminator, so zero bytes inside the text take part in the
// comparison.
std::string Str(const FString& S) { return std::string(*S, (size_t)S.Len()); }

struct FTextCase {
  const char* What;
  std::string File;
  std::string Text;
};

class LoadFileToStringTest : public testing::TestWithParam<FTextCase> {};

TEST_P(LoadFileToStringTest, Decodes) {
  FMemoryFileManager M;
  M.Files["t"] = GetParam().File;
  // The old text must be gone afterwards, also when the file is empty or holds nothing but a
  // byte-order mark.
  FString Result("junk");
  EXPECT_TRUE(appLoadFileToString(Result, "t", &M));
  EXPECT_EQ(Str(Result), GetParam().Text) << GetParam().What;
}

// A 16-bit unit below 0x100 or from 0xFF00 up gives its low byte, and others become 0x7f. In the
// high-units row 0xFFE4 gives 0xe4, 0xFF00 gives 0 and 0xFEFF gives 0x7f. Three bytes cannot be
// whole units, so there the mark itself stays as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFileToStringTest,
    testing::Values(FTextCase{"little-endian", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}), "AB"},
                    FTextCase{"big-endian, wide unit", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x01, 0x00}), "A\x7f"},
                    FTextCase{"odd size is 8-bit", Bytes({0xFF, 0xFE, 0x41}), "\xff\xfe" "A"},
                    FTextCase{"high units keep their low byte", Bytes({0xFF, 0xFE, 0xE4, 0xFF, 0x00, 0xFF, 0xFF, 0xFE}),
                              std::string("\xe4\0\x7f", 3)},
                    FTextCase{"bare mark", Bytes({0xFF, 0xFE}), ""},
                    FTextCase{"8-bit", "[A]\r\nk=1", "[A]\r\nk=1"},
                    FTextCase{"empty", "", ""}));

// Text is every byte but the control bytes other than tab, CR, LF and 0x1A;
// 16-bit text is known by its byte-order mark and not looked into.
TEST(FileLoadTest, TheTextFaultNamesTheFirstByteNoTextHas) {
  // Positions count from 0 and the search stops at the first hit: "Hel\x0blo\x01" reports byte 3
  // and says nothing of the later 0x01.
  const struct {
    std::string Bytes;
    const char* Fault;
  } Cases[] = {
      {"", ""},
      {"[A]\r\nKey=\tValue\n\x1a", ""},
      {"caf\xe9 \x7f", ""},
      {std::string("ab\0c", 4), "byte 2 is not text (0x00)"},
      {"Hel\x0blo\x01", "byte 3 is not text (0x0b)"},
      {"\xff\xfe\x01\x00", ""},
      {"\xfe\xff\x00\x01", ""},
  };
  for (const auto& C : Cases) {
    const FString Fault = appTextBytesFault((const BYTE*)C.Bytes.data(), INT(C.Bytes.size()));
    EXPECT_STREQ(*Fault, C.Fault) << C.Bytes;
  }
}

// A failed load must not clear its target first, so callers can keep a default in it.
TEST(FileLoadTest, MissingFileLeavesTheResult) {
  FMemoryFileManager M;
  FString Result("kept");
  EXPECT_FALSE(appLoadFileToString(Result, "missing", &M));
  EXPECT_STREQ(*Result, "kept");
  FFileBytes Array;
  Array.AddItem(7);
  EXPECT_FALSE(appLoadFileToArray(Array, "missing", &M));
  ASSERT_EQ(Array.Num(), 1);
}

TEST(FileLoadTest, LoadsLargeFilesToArrays) {
  FMemoryFileManager M;
  std::string Data(200000, '\0');
  for (size_t i = 0; i < Data.size(); i++)
    Data[i] = (char)(i * 31);
  M.Files["big"] = Data;
  FFileBytes Array;
  EXPECT_TRUE(appLoadFileToArray(Array, "big", &M));
  // The count has to be right before going on, since the next line reads 200000 bytes through the
  // raw pointer.
  ASSERT_EQ(Array.Num(), 200000);
  EXPECT_EQ(std::string((const char*)Array.GetData(), 200000), Data);
}

TEST(FileLoadTest, UsesGFileManagerByDefault) {
  FTempDir Dir;
  Dir.WriteFile("System/x.txt", "text");
  // The manager works in the System folder below the given root, so "x.txt" is found there and
  // "../y.txt" lands in the root.
  FFileManagerHost M(Dir.Path().c_str());
  GFileManager = &M;
  FString S;
  EXPECT_TRUE(appLoadFileToString(S, "x.txt"));
  EXPECT_STREQ(*S, "text");
  EXPECT_TRUE(appSaveStringToFile(FString("saved"), "../y.txt"));
  EXPECT_EQ(Dir.ReadFile("y.txt"), "saved");
  // M is about to be destroyed, and the global pointer must not outlive it.
  GFileManager = &FileError;
}

TEST(FileLoadTest, SaveStringToFile) {
  FMemoryFileManager M;
  // An empty string counts as a failure and leaves no empty file behind.
  EXPECT_FALSE(appSaveStringToFile(FString(), "e", &M));
  EXPECT_EQ(M.Files.count("e"), 0u);
  // The old text is longer than the new one, so a writer that only overwrote the start would leave
  // a tail that shows.
  M.Files["s"] = "old and longer";
  EXPECT_TRUE(appSaveStringToFile(FString("new"), "s", &M));
  EXPECT_EQ(M.Files["s"], "new");
}

TEST(FileLoadTest, SaveStringToFileReportsAFailedWrite) {
  FMemoryFileManager M;
  M.Files["s"] = "old";
  // Here a writer is created but raises its error flag on the write, so the save has to look at
  // the outcome and not only at the opening.
  M.WritesFail = true;
  EXPECT_FALSE(appSaveStringToFile(FString("new"), "s", &M));
  FTempDir Dir;
  FFileManagerHost Host(Dir.Path().c_str());
  EXPECT_FALSE(appSaveStringToFile(FString("x"), "../NoFolder/f", &Host));  // no writer
}

TEST(FileLoadTest, UpdateFileModTimeOpensAnAppendWriter) {
  FMemoryFileManager M;
  M.Files["p"] = "pkg";
  GFileManager = &M;
  // The file is opened for appending and nothing is written, so its contents stay as they were.
  EXPECT_TRUE(appUpdateFileModTime("p"));
  EXPECT_EQ(M.AppendOpens, std::vector<std::string>{"p"});
  EXPECT_EQ(M.Files["p"], "pkg");
  GFileManager = &FileError;
  // With FileError in place there is no writer to be had, and the call has to say so.
  EXPECT_FALSE(appUpdateFileModTime("p"));
}

// Sets up a search over two folders with an empty set of files. GPackageSearch holds pointers to
// the fixture's own members, so TearDown resets it before they are destroyed.
class PackageSearchTest : public testing::Test {
protected:
  void SetUp() override {
    GFileManager = &M;
    // The order matters: System is tried before Maps, and the failed search below expects the Maps
    // name to be the last one tried.
    new (Paths) FString("../System/*.u");
    new (Paths) FString("../Maps/*.zulmap");
    GPackageSearch.Paths = &Paths;
    GPackageSearch.CachePath = &CachePath;
    GPackageSearch.CacheExt = &CacheExt;
    appStrcpy(GLanguage, "int");
  }
  void TearDown() override {
    GFileManager = &FileError;
    GPackageSearch = FPackageSearchSettings();
    appSetCmdLine("");
  }
  FMemoryFileManager M;
  TArray<FString> Paths;
  FString CachePath{"../Cache"};
  FString CacheExt{".uxx"};
};

TEST_F(PackageSearchTest, FindsByPathAndExtension) {
  M.Files["../Maps/Town.zulmap"] = "m";
  M.Files["../System/Core.u"] = "c";
  FString Out;
  // The uncached search is used here so that each call really looks at the files. The package name
  // takes the place of the star in each path.
  EXPECT_TRUE(appFindPackageFileUncached("Core", nullptr, Out));
  EXPECT_STREQ(*Out, "../System/Core.u");
  EXPECT_TRUE(appFindPackageFileUncached("Town", nullptr, Out));
  EXPECT_STREQ(*Out, "../Maps/Town.zulmap");
  M.Files["Plain"] = "p";  // the name itself, under System
  EXPECT_TRUE(appFindPackageFileUncached("Plain", nullptr, Out));
  EXPECT_STREQ(*Out, "Plain");
}

TEST_F(PackageSearchTest, FailedSearchLeavesTheLastNameTried) {
  FString Out;
  EXPECT_FALSE(appFindPackageFileUncached("Nothing", nullptr, Out));
  // On failure Out holds the last candidate from the path list, so it is not a sign of success;
  // only the return value is.
  EXPECT_STREQ(*Out, "../Maps/Nothing.zulmap");
}

TEST_F(PackageSearchTest, LocalisedFileComesFirst) {
  M.Files["../System/Core.u"] = "c";
  // The language goes in front of the extension with an underscore, so "u" becomes "det_u". Both
  // files exist, and the localised one has to win.
  M.Files["../System/Core.det_u"] = "d";
  appStrcpy(GLanguage, "det");
  FString Out;
  EXPECT_TRUE(appFindPackageFileUncached("Core", nullptr, Out));
  EXPECT_STREQ(*Out, "../System/Core.det_u");
  // No file exists for this language setting, so the search ends at the plain one.
  appStrcpy(GLanguage, "INT");
  EXPECT_TRUE(appFindPackageFileUncached("Core", nullptr, Out));
  EXPECT_STREQ(*Out, "../System/Core.u");
}

TEST_F(PackageSearchTest, ExcludedNamesAreNeverFound) {
  for (const char* Name : {"Lib.so", "LIB.SO", "lumendrv", "LUMENAUDIO", "d3ddrv"}) {
    // Filled and appended piece by piece (GCC 12 warns falsely on assigning
    // a literal and on the sum at -O3).
    M.Files[Name].assign(1, 'x');
    std::string Path("../System/");
    // The file exists under its bare name and in System, so only the rule on names can make the
    // search fail.
    M.Files[Path.append(Name).append(".u")].assign(1, 'x');
    FString Out("untouched");
    EXPECT_FALSE(appFindPackageFile(Name, nullptr, Out)) << Name;
    // An excluded name is turned down before any candidate is tried, so Out keeps its text, unlike
    // after an ordinary failed search.
    EXPECT_STREQ(*Out, "untouched");
  }
}

TEST_F(PackageSearchTest, ListingFindsANameInAnotherCase) {
  // The map compares names exactly, so asking for "../System/Core.u" misses. Only the directory
  // listing can match it, and the result carries the spelling of the stored file.
  M.Files["../System/CORE.U"] = "c";
  FString Out;
  EXPECT_TRUE(appFindPackageFileUncached("Core", nullptr, Out));
  EXPECT_STREQ(*Out, "../System/CORE.U");
}

TEST_F(PackageSearchTest, PackageCacheIsSearchedWithAGuid) {
  const FGuid Guid(1, 0xABCDEF, 3, 0x10);
  // The four GUID parts are written as eight upper-case hex digits each, so 0xABCDEF becomes
  // 00ABCDEF and 0x10 becomes 00000010. The cache extension follows.
  M.Files["../Cache/0000000100ABCDEF0000000300000010.uxx"] = "cached";
  FString Out;
  EXPECT_FALSE(appFindPackageFileUncached("Other", nullptr, Out));
  EXPECT_TRUE(appFindPackageFileUncached("Other", &Guid, Out));
  EXPECT_STREQ(*Out, "../Cache/0000000100ABCDEF0000000300000010.uxx");
  // A file found in the cache is also opened for appending, the same touch that
  // appUpdateFileModTime gives.
  EXPECT_EQ(M.AppendOpens, std::vector<std::string>{"../Cache/0000000100ABCDEF0000000300000010.uxx"});
}

TEST_F(PackageSearchTest, ExtraRootFromTheCommandLine) {
  // The key is the root from the command line, then "System/", then the search path as it stands.
  // The map does not resolve "..", so the name must match letter for letter.
  M.Files["/Extra/System/../System/Pkg.u"] = "p";
  appSetCmdLine("Map -search=/Extra/");
  FString Out;
  EXPECT_TRUE(appFindPackageFileUncached("Pkg", nullptr, Out));
  EXPECT_STREQ(*Out, "/Extra/System/../System/Pkg.u");
}

TEST_F(PackageSearchTest, RemembersTheLastSuccessRegardlessOfGuid) {
  M.Files["../System/Core.u"] = "c";
  const FGuid A(1, 2, 3, 4), B(5, 6, 7, 8);
  FString Out;
  EXPECT_TRUE(appFindPackageFile("Core", &A, Out));
  // The count is taken after the first search. If it has not moved after the second, the answer
  // came from memory, although the GUID was a different one.
  const INT Queries = M.SizeQueries;
  FString Again;
  EXPECT_TRUE(appFindPackageFile("Core", &B, Again));
  EXPECT_STREQ(*Again, "../System/Core.u");
  EXPECT_EQ(M.SizeQueries, Queries);
}

TEST_F(PackageSearchTest, FileWrittenAfterAFailedSearchIsFound) {
  FString Out;
  // Only successes are remembered. If this failure were kept, the file added next would stay
  // invisible.
  EXPECT_FALSE(appFindPackageFile("Save1", nullptr, Out));
  M.Files["../Maps/Save1.zulmap"] = "s";
  EXPECT_TRUE(appFindPackageFile("Save1", nullptr, Out));
  EXPECT_STREQ(*Out, "../Maps/Save1.zulmap");
}

TEST_F(PackageSearchTest, NoSearchPathsUntilTheSystemObjectSetsThem) {
  // With the settings cleared there are no paths to try, so the bare name is the only candidate,
  // and it is what Out holds afterwards.
  GPackageSearch = FPackageSearchSettings();
  M.Files["../System/Core.u"] = "c";
  FString Out;
  EXPECT_FALSE(appFindPackageFileUncached("Core", nullptr, Out));
  EXPECT_STREQ(*Out, "Core");
}

}  // namespace
