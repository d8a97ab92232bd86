// Per-map preload lists: the list path, reading lines and fields, and the
// preload of what a list names through the loader.
#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Object/PreloadDatabase.h"

#include <string>
#include <vector>

namespace {

using PreloadDatabaseTest = FLoaderTest;

std::vector<BYTE> Bytes(const std::string& S) { return std::vector<BYTE>(S.begin(), S.end()); }

// Every line ArchiveGetString reads from Text.
std::vector<std::string> ReadLines(const std::string& Text) {
  const std::vector<BYTE> B = Bytes(Text);
  FTestMemoryReader Ar(B);
  std::vector<std::string> Out;
  TCHAR Line[512];
  while (ArchiveGetString(Line, 511, Ar)) Out.push_back(Line);
  return Out;
}

// A map package "Town" with records A and B, and "Save" with a record SP_SAVE_GAME1.
void PutMaps(FLoaderTest& T) {
  FRecordPackage Town;
  Town.Record("A", 1);
  Town.Record("B", 2);
  T.Put("../Maps/Town.zulmap", Town.P);
  FRecordPackage Save;
  Save.Record("SP_SAVE_GAME1", 3);
  T.Put("../Maps/Save.zulmap", Save.P);
}

UObject* FindRecord(const char* Path) {
  return UObject::StaticFindObject(UTestLoadRecord::StaticClass(), ANY_PACKAGE, Path);
}

// Shuts the global database down whatever a test did.
struct FDatabaseGuard {
  ~FDatabaseGuard() { GPreloadDatabase.shutdown(); }
};

}  // namespace

TEST(PreloadListPathTest, IsTheMapNameUnderMapsWithTheListExtension) {
  const struct {
    const char* Map;
    const char* Path;
  } Cases[] = {
      {"Town", "../Maps/Town.prl"},
      {"Town.zulmap", "../Maps/Town.prl"},  // not "Town.zulmap.prl"
      {"Menu_map", "../Maps/Menu_map.prl"},
      {"", "../Maps/.prl"},
  };
  for (const auto& C : Cases) {
    FPreloadDatabase Db;
    EXPECT_EQ(Db.initialize(C.Map), 1);
    EXPECT_STREQ(Db.ListPath, C.Path) << C.Map;
    Db.shutdown();
    EXPECT_EQ(Db.ListPath, nullptr);
    EXPECT_EQ(Db.bInitialized, 0);
  }
}

TEST(PreloadListPathTest, TheFirstInitializeHoldsUntilShutdown) {
  FPreloadDatabase Db;
  Db.initialize("Town");
  Db.initialize("Other");
  EXPECT_STREQ(Db.ListPath, "../Maps/Town.prl");
  Db.shutdown();
  Db.shutdown();  // a second shutdown does nothing
  Db.initialize("Other");
  EXPECT_STREQ(Db.ListPath, "../Maps/Other.prl");
  Db.shutdown();
}

TEST(PreloadListReadTest, LinesEndAtLineFeedsWithoutCarriageReturns) {
  EXPECT_EQ(ReadLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  // A carriage return inside a line stays.
  EXPECT_EQ(ReadLines("a\rb\n"), (std::vector<std::string>{"a\rb"}));
  EXPECT_TRUE(ReadLines("").empty());
  // A long line is cut at 511 characters; the rest reads as the next line.
  const std::string Long(600, 'x');
  EXPECT_EQ(ReadLines(Long + "\nend"), (std::vector<std::string>{Long.substr(0, 511), Long.substr(511), "end"}));
}

TEST(PreloadListReadTest, AReaderThatFailsEndsTheFile) {
  const std::vector<BYTE> B = Bytes("line\nmore\n");
  FTestMemoryReader Ar(B);
  Ar.ArIsError = 1;
  TCHAR Line[512];
  EXPECT_EQ(ArchiveGetString(Line, 511, Ar), nullptr);
}

TEST(PreloadListReadTest, FieldsOfCountedLines) {
  const struct {
    const char* Line;
    const char* Object;
    const char* Class;
    bool Cached;
  } Cases[] = {
      // A dump line of a texture and a capture line.
      {"RESOURCE:  [Engine.Texture Town.Tex] [Class Engine.Texture] [NOT-CACHED]", "Engine.Texture Town.Tex",
       "Class Engine.Texture", false},
      {"RESOURCE:  [Texture Town.Tex] [Class'Engine.Texture] [NOT-CACHED]", "Texture Town.Tex", "Class'Engine.Texture",
       false},
      {"RESOURCE: [A] [B] [cached]", "A", "B", true},
      {"RESOURCE: [A] [B] [CACHED] [other]", "A", "B", false},  // a later field replaces the state
      {"RESOURCE: [A] [B]", "A", "B", false},
  };
  for (const auto& C : Cases) {
    const std::vector<BYTE> B = Bytes(std::string(C.Line) + "\n");
    FTestMemoryReader Ar(B);
    FString Object, Class;
    UBOOL Cached = 2;
    ASSERT_TRUE(GetNextResource(Ar, Object, Class, Cached, "x.prl")) << C.Line;
    EXPECT_STREQ(*Object, C.Object) << C.Line;
    EXPECT_STREQ(*Class, C.Class) << C.Line;
    EXPECT_EQ(Cached != 0, C.Cached) << C.Line;
  }
}

TEST(PreloadListReadTest, OnlyLinesWithTheExactPrefixCountAndAShortOneEndsTheList) {
  const std::vector<BYTE> B = Bytes(
      "resource: [Lower] [Case]\n"
      "  RESOURCE: [Leading] [Spaces]\n"
      "\n"
      "RESOURCE: [One] [First]\n"
      "RESOURCE: [OnlyObject]\n"
      "RESOURCE: [After] [End]\n");
  FTestMemoryReader Ar(B);
  FString Object, Class;
  UBOOL Cached = 0;
  ASSERT_TRUE(GetNextResource(Ar, Object, Class, Cached, "x.prl"));
  EXPECT_STREQ(*Object, "One");
  EXPECT_FALSE(GetNextResource(Ar, Object, Class, Cached, "x.prl"));
}

TEST_F(PreloadDatabaseTest, PreloadsWhatTheListNamesAndSkipsTheRest) {
  FDatabaseGuard Guard;
  PutMaps(*this);
  Disc.SetFile("../Maps/Town.prl",
               "RESOURCE:  [TestLoadRecord Town.A] [Class TestPkg.TestLoadRecord] [NOT-CACHED]\r\n"
               "RESOURCE:  [TestLoadRecord Save.SP_SAVE_GAME1] [Class TestPkg.TestLoadRecord] [NOT-CACHED]\n"
               "RESOURCE:  [NoSuchClass Town.B] [Class TestPkg.NoSuchClass] [NOT-CACHED]\n"
               "RESOURCE:  [TestLoadRecord Town.Missing] [Class TestPkg.TestLoadRecord] [NOT-CACHED]\n"
               "RESOURCE:  [Class Core.Object] [Class Core.Class] [CACHED]\n"
               "RESOURCE:  [TestLoadRecord Town.B] [Class'TestPkg.TestLoadRecord] [NOT-CACHED]");
  GPreloadDatabase.initialize("Town.zulmap");
  GPreloadDatabase.preload();
  EXPECT_EQ(GPreloadDatabase.bPreloading, 0);
  EXPECT_EQ(GObjBeginLoadCount, 0);
  EXPECT_EQ(GPreloadDatabase.LastResources, 6);
  // A, the class Object already in memory, and B from the last line (no final line feed).
  EXPECT_EQ(GPreloadDatabase.LastLoaded, 3) << Warn.All();
  UTestLoadRecord* A = (UTestLoadRecord*)FindRecord("Town.A");
  UTestLoadRecord* B = (UTestLoadRecord*)FindRecord("Town.B");
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  // Finished together at the end of the bracket.
  EXPECT_EQ(A->Number, 1);
  EXPECT_EQ(A->PostLoads, 1);
  EXPECT_EQ(B->Number, 2);
  // The filtered object was never loaded.
  EXPECT_EQ(FindRecord("Save.SP_SAVE_GAME1"), nullptr);
}

TEST_F(PreloadDatabaseTest, AMalformedLineEndsTheList) {
  FDatabaseGuard Guard;
  PutMaps(*this);
  Disc.SetFile("../Maps/Town.prl",
               "RESOURCE:  [TestLoadRecord Town.A] [Class TestPkg.TestLoadRecord]\n"
               "RESOURCE:  [TestLoadRecord Town.B]\n"
               "RESOURCE:  [TestLoadRecord Town.B] [Class TestPkg.TestLoadRecord]\n");
  GPreloadDatabase.initialize("Town");
  GPreloadDatabase.preload();
  EXPECT_NE(FindRecord("Town.A"), nullptr);
  EXPECT_EQ(FindRecord("Town.B"), nullptr);
  EXPECT_EQ(GPreloadDatabase.LastResources, 1);
}

// A damaged list (cut short inside a line, or with bytes no text list holds)
// is read as far as it goes and named in one warning; a sound one in none.
TEST_F(PreloadDatabaseTest, ADamagedListIsNamedInOneWarning) {
  const std::string A = "RESOURCE:  [TestLoadRecord Town.A] [Class TestPkg.TestLoadRecord] [NOT-CACHED]\n";
  const struct {
    const char* What;
    std::string Text;
    int Resources;
    bool bWarned;
  } Cases[] = {
      {"sound", A + "RESOURCE:  [TestLoadRecord Town.B] [Class TestPkg.TestLoadRecord]\n", 2, false},
      {"cut inside the object field", A + "RESOURCE:  [TestLoadRecord To", 1, true},
      {"cut inside the state field", A + "RESOURCE:  [TestLoadRecord Town.B] [Class TestPkg.TestLoadRecord] [NOT-C", 2,
       true},
      {"a line without its class field", A + "RESOURCE:  [TestLoadRecord Town.B]\n" + A, 1, true},
      {"control bytes in a line", A + "RESOURCE:  [TestLo\x01\x02" "adRecord Town.B] [Class TestPkg.TestLoadRecord]\n",
       2, true},
  };
  // Each case has a list of its own name: a run tells a list's damage once,
  // however often it reads it (the second read below).
  int Case = 0;
  for (const auto& C : Cases) {
    FDatabaseGuard Guard;
    PutMaps(*this);
    Warn.Lines.clear();
    const std::string List = "Town" + std::to_string(Case++);
    Disc.SetFile("../Maps/" + List + ".prl", C.Text);
    GPreloadDatabase.initialize(List.c_str());
    GPreloadDatabase.preload();
    GPreloadDatabase.preload();
    EXPECT_EQ(GPreloadDatabase.LastResources, C.Resources) << C.What;
    const std::string Said = "Preload list ../Maps/" + List + ".prl is damaged: " + std::to_string(C.Resources) +
                             " resources read from it";
    int Named = 0;
    for (const std::string& Line : Warn.Lines) Named += Line.find(List + ".prl") != std::string::npos;
    EXPECT_EQ(Named, C.bWarned ? 1 : 0) << C.What << "\n" << Warn.All();
    if (C.bWarned) {
      EXPECT_NE(Warn.All().find(Said), std::string::npos) << C.What << "\n" << Warn.All();
    }
    GPreloadDatabase.shutdown();
  }
}

TEST_F(PreloadDatabaseTest, AMissingListOrAFailingReadLoadsNothingMore) {
  FDatabaseGuard Guard;
  PutMaps(*this);
  GPreloadDatabase.initialize("Town");
  GPreloadDatabase.preload();
  EXPECT_EQ(GPreloadDatabase.LastResources, 0);
  EXPECT_EQ(GPreloadDatabase.bPreloading, 0);
  EXPECT_EQ(GObjBeginLoadCount, 0);

  // The reader fails inside the second line: the first object loads, the list ends there.
  const std::string First = "RESOURCE:  [TestLoadRecord Town.A] [Class TestPkg.TestLoadRecord]\n";
  Disc.SetFile("../Maps/Town.prl", First + "RESOURCE:  [TestLoadRecord Town.B] [Class TestPkg.TestLoadRecord]\n");
  Disc.FailReadsIn("../Maps/Town.prl", int(First.size()) + 5, int(First.size()) + 6);
  GPreloadDatabase.preload();
  EXPECT_NE(FindRecord("Town.A"), nullptr);
  EXPECT_EQ(FindRecord("Town.B"), nullptr);
  EXPECT_EQ(GObjBeginLoadCount, 0);
}

TEST(PreloadFilterTest, SaveGamesAreNeverPreloaded) {
  EXPECT_TRUE(ShouldFilterObject("Maps.SP_SAVE_GAME"));
  EXPECT_TRUE(ShouldFilterObject("xSP_SAVE_GAMEy"));
  EXPECT_FALSE(ShouldFilterObject("sp_save_game"));
  EXPECT_FALSE(PreloadResource("Town.SP_SAVE_GAME2", "Class Core.Class", 0));
}

namespace {

// The fields of the first counted line of Text.
bool FirstResource(const std::string& Text, std::string& Object, std::string& Class) {
  const std::vector<BYTE> B = Bytes(Text);
  FTestMemoryReader Ar(B);
  FString O, C;
  UBOOL Cached = 0;
  if (!GetNextResource(Ar, O, C, Cached, "x.prl")) return false;
  Object = *O;
  Class = *C;
  return true;
}

// Restores the capture and dump switches.
struct FSwitchGuard {
  ~FSwitchGuard() { bCapturePreload = bDumpPreload = 0; }
};

}  // namespace

TEST_F(PreloadDatabaseTest, CaptureAndDumpLinesOfALoadReadBackAsThatObjectAndClass) {
  FSwitchGuard Guard;
  PutMaps(*this);
  StartPreloadLog();
  bDumpPreload = 1;
  testing::internal::CaptureStdout();
  UObject* A = UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A", nullptr, 0, nullptr);
  const std::string Out = testing::internal::GetCapturedStdout();
  StopPreloadLog();
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(bCapturePreload, 0);

  // The dump line comes first (inside the load), the capture line after it.
  const size_t Capture = Out.find("RESOURCE:  [Town.A] ");
  ASSERT_NE(Capture, std::string::npos) << Out;
  std::string Object, Class;
  ASSERT_TRUE(FirstResource(Out, Object, Class)) << Out;
  EXPECT_EQ(Object, "TestPkg.TestLoadRecord Town.A");
  EXPECT_EQ(Class, "Class TestPkg.TestLoadRecord");
  ASSERT_TRUE(FirstResource(Out.substr(Capture), Object, Class)) << Out;
  EXPECT_EQ(Object, "Town.A");
  EXPECT_EQ(Class, "Class'TestPkg.TestLoadRecord");

  // A second load of the object in memory creates nothing: no dump line.
  testing::internal::CaptureStdout();
  UObject::StaticLoadObject(UTestLoadRecord::StaticClass(), nullptr, "Town.A", nullptr, 0, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
