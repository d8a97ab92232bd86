// Travel URLs: the parser over a table of texts and bases, printing, options,
// the class defaults from the configuration, and the serialized order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Engine/Game/URL.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/TempDir.h"

namespace {

const char* const GURLSection =
    "[URL]\nProtocol=vmo\nProtocolDescription=Vmo Protocol\nName=Player\nMap=Index.zulmap\nHost=\n"
    "Portal=Spawn\nMapExt=zulmap\nSaveExt=zulsav\nPort=7000\nLocalMap=Index.zulmap\n";

// A configuration cache over a temporary disc whose system ini holds the URL
// section; the defaults are read from it.
class URLTest : public testing::Test {
protected:
  void SetUp() override {
    PreviousFiles = GFileManager;
    GFileManager = &Files;
    Files.MakeDirectory("../System");
    WriteIni("orbgame.ini", GURLSection);
    WriteIni("User.ini", "");
    StartConfig();
    FURL::StaticInit();
  }
  void TearDown() override {
    FURL::StaticExit();
    FURL::DefaultMenuMap.Empty();
    delete GConfig;
    GConfig = nullptr;
    GFileManager = PreviousFiles;
  }
  void StartConfig() {
    delete GConfig;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 1);
  }
  void WriteIni(const std::string& Name, const std::string& Text) { Dir.WriteFile("System/" + Name, Text); }
  std::string ReadIni(const std::string& Name) const { return Dir.ReadFile("System/" + Name); }

  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FFileManager* PreviousFiles = nullptr;
};

std::string JoinOptions(const FURL& URL) {
  std::string Out;
  // Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
  for (INT i = 0; i < URL.Options.Num(); i++) Out.append(i ? "?" : "").append(*URL.Options(i));
  return Out;
}

// The URL printed and parsed again is the same URL, and prints the same.
void ExpectReadsBack(const FURL& URL) {
  const FString Text = URL.String();
  const FURL Again(nullptr, *Text, TRAVEL_Absolute);
  EXPECT_EQ(Again.bValid, 1);
  EXPECT_STREQ(*Again.Protocol, *URL.Protocol);
  EXPECT_STREQ(*Again.Host, *URL.Host);
  EXPECT_EQ(Again.Port, URL.Port);
  EXPECT_STREQ(*Again.Map, *URL.Map);
  EXPECT_EQ(JoinOptions(Again), JoinOptions(URL));
  EXPECT_STREQ(*Again.Portal, *URL.Portal);
  EXPECT_STREQ(*Again.String(), *Text);
}

// The base of the travel cases: a local map with a portal, the options that
// drop on partial travel, two player options and one that stays.
FURL MakeBase() {
  FURL Base(nullptr);
  Base.Map = "Base";
  Base.Portal = "Door";
  for (const char* Option : {"PUSH", "MENU=X", "Name=A", "quiet", "Team=2", "LOAD=1", "menuarg1=Z", "SMode=3", "pop"})
    Base.Options.AddItem(FString(Option));
  return Base;
}

struct FParseCase {
  const char* What;
  std::string Text;
  ETravelType Type;
  bool WithBase;
  INT Valid;
  const char* Protocol;
  const char* Host;
  INT Port;
  const char* Map;
  const char* Portal;
  const char* Options;
};

const std::string GLongText = "L" + std::string(1499, 'a');

const FParseCase GParseCases[] = {
    {"empty, absolute, no base", "", TRAVEL_Absolute, false, 0, "vmo", "", 7000, "Index.zulmap", "Spawn", ""},
    {"empty, relative: the base's map and surviving options", "", TRAVEL_Relative, true, 1, "vmo", "", 7000, "Base",
     "Door", "Name=A?Team=2?LOAD=1"},
    {"map, option and portal", "Level2?Name=Bob#Start", TRAVEL_Absolute, false, 1, "vmo", "", 7000, "Level2", "Start",
     "Name=Bob"},
    {"leading blanks", "  Level2", TRAVEL_Absolute, false, 1, "vmo", "", 7000, "Level2", "Spawn", ""},
    {"an option alone, relative", "?Difficulty=2", TRAVEL_Relative, true, 1, "vmo", "", 7000, "Base", "Door",
     "Name=A?Team=2?LOAD=1?Difficulty=2"},
    {"one slash", "/Level2", TRAVEL_Absolute, false, 0, "vmo", "", 7000, "Index.zulmap", "Spawn", ""},
    {"host marker", "//host/Level2", TRAVEL_Absolute, false, 1, "vmo", "host", 7000, "Level2", "Spawn", ""},
    {"host and port", "//host.net:7777/Map", TRAVEL_Absolute, false, 1, "vmo", "host.net", 7777, "Map", "Spawn", ""},
    {"host without a dot, and its port", "//localhost:7777/Map", TRAVEL_Absolute, false, 1, "vmo", "localhost", 7777,
     "Map", "Spawn", ""},
    {"map file extension", "Map.zulmap", TRAVEL_Absolute, false, 1, "vmo", "", 7000, "Map.zulmap", "Spawn", ""},
    {"save file extension", "Slot.ZULSAV", TRAVEL_Absolute, false, 1, "vmo", "", 7000, "Slot.ZULSAV", "Spawn", ""},
    {"other extension: a host", "Map.x7", TRAVEL_Absolute, false, 1, "vmo", "Map.x7", 7000, "Index.zulmap", "Spawn",
     ""},
    {"extension followed by a letter: a host", "Map.zulmaps", TRAVEL_Absolute, false, 1, "vmo", "Map.zulmaps", 7000,
     "Index.zulmap", "Spawn", ""},
    {"drive path keeps its portal", "C:\\Maps\\Level2.zulmap#Start", TRAVEL_Absolute, false, 1, "vmo", "", 7000,
     "C:\\Maps\\Level2.zulmap", "Start", ""},
    {"portal after a slash", "Map/Portal/", TRAVEL_Absolute, false, 1, "vmo", "", 7000, "Map", "Portal", ""},
    {"text after the portal's slash", "Map/Portal/More", TRAVEL_Absolute, false, 0, "vmo", "", 7000, "Index.zulmap",
     "Spawn", ""},
    {"protocol in other case is internal", "VMO:Level3", TRAVEL_Absolute, false, 1, "VMO", "", 7000, "Level3", "Spawn",
     ""},
    {"other protocol: whole text is the map, nothing marked", "other:Next", TRAVEL_Absolute, true, 0, "vmo", "", 7000,
     "Index.zulmap", "Spawn", ""},
    {"other protocol with an option, no carry-over", "other:Next/X?x", TRAVEL_Absolute, true, 1, "other", "", 7000,
     "Next/X", "Spawn", "x"},
    {"absolute travel carries the player options", "Next", TRAVEL_Absolute, true, 1, "vmo", "", 7000, "Next", "Spawn",
     "Name=A?Team=2"},
    {"absolute travel: a given option is not carried", "Next?name=Bob", TRAVEL_Absolute, true, 1, "vmo", "", 7000,
     "Next", "Spawn", "name=Bob?Team=2"},
    {"partial travel drops the travel options", "Next", TRAVEL_Partial, true, 1, "vmo", "", 7000, "Next", "Spawn",
     "Name=A?Team=2?LOAD=1"},
    {"1500 characters: the first 1023", GLongText, TRAVEL_Absolute, false, 1, "vmo", "", 7000,
     nullptr /* GLongText's first 1023 */, "Spawn", ""},
};

TEST_F(URLTest, ParsesEveryCaseOfTheTable) {
  const FURL Base = MakeBase();
  for (const FParseCase& C : GParseCases) {
    SCOPED_TRACE(C.What);
    const FURL URL(C.WithBase ? &Base : nullptr, C.Text.c_str(), C.Type);
    EXPECT_EQ(URL.bValid, C.Valid);
    EXPECT_STREQ(*URL.Protocol, C.Protocol);
    EXPECT_STREQ(*URL.Host, C.Host);
    EXPECT_EQ(URL.Port, C.Port);
    EXPECT_STREQ(*URL.Map, C.Map ? C.Map : GLongText.substr(0, 1023).c_str());
    EXPECT_STREQ(*URL.Portal, C.Portal);
    EXPECT_EQ(JoinOptions(URL), C.Options);
  }
}

TEST_F(URLTest, LocalFileURLTakesTheDefaults) {
  const FURL Named("Level9");
  EXPECT_STREQ(*Named.Map, "Level9");
  EXPECT_STREQ(*Named.Portal, "Spawn");
  EXPECT_EQ(Named.Port, 7000);
  EXPECT_EQ(Named.bValid, 1);
  EXPECT_TRUE(Named.IsLocalInternal());
  EXPECT_STREQ(*FURL(nullptr).Map, "Index.zulmap");
  FURL Remote(nullptr, "//host.net/Map", TRAVEL_Absolute);
  EXPECT_TRUE(Remote.IsInternal());
  EXPECT_FALSE(Remote.IsLocalInternal());
  EXPECT_FALSE(FURL(nullptr, "other:Map?x", TRAVEL_Absolute).IsInternal());
}

TEST_F(URLTest, PrintsOnlyWhatDiffersFromTheDefaults) {
  // A portal is printed whenever there is one: configurations give no default
  // portal.
  FURL::DefaultPortal = "";
  FURL URL(nullptr);
  URL.Map = "Level5";
  URL.AddOption("Difficulty=2");
  URL.AddOption("NOREBOOT");
  EXPECT_STREQ(*URL.String(), "Level5?Difficulty=2?NOREBOOT");
  EXPECT_STREQ(*URL.String(1), "vmo:Level5?Difficulty=2?NOREBOOT");

  const FURL Remote(nullptr, "//host.net:7777/Map#P", TRAVEL_Absolute);
  EXPECT_STREQ(*Remote.String(), "//host.net:7777/Map#P");
  EXPECT_STREQ(*FURL(nullptr, "Map#P", TRAVEL_Absolute).String(), "Map#P");
  EXPECT_STREQ(*Remote.String(1), "vmo://host.net:7777/Map#P");
  const FURL Other(nullptr, "other:Map?x", TRAVEL_Absolute);
  EXPECT_STREQ(*Other.String(), "other:Map?x");

  // Printed and parsed again, a URL is the same.
  const FURL Again(nullptr, *Remote.String(1), TRAVEL_Absolute);
  EXPECT_STREQ(*Again.Host, "host.net");
  EXPECT_EQ(Again.Port, 7777);
  EXPECT_STREQ(*Again.Map, "Map");
  EXPECT_STREQ(*Again.Portal, "P");
}

// A local URL, printed and parsed again, is the same URL: the host part always
// comes with its "//" (a port alone once printed as ":9/Map" and read back as
// the map ":9"), a drive path keeps its portal, and an empty map prints as the
// empty text before a "/".
TEST_F(URLTest, EveryLocalURLPrintedAndParsedIsTheSame) {
  FURL::DefaultPortal = "";
  const char* const Hosts[] = {"", "", "host", "10.0.0.1", "a.b.net"};
  const INT Ports[] = {7000, 7000, 9, 7777};
  const char* const Maps[] = {"Map", "Level_2", "Menu_map", "Map.zulmap", "Slot.zulsav", "C:\\Maps\\A.zulmap", "x", ""};
  const char* const Options[] = {"Name=Ann", "SKIPLOGOS", "Team=2", "load=1", "a=b=c"};
  const char* const Portals[] = {"", "Gate", "P2", "a/b", "."};
  std::mt19937 Gen(47);
  auto Pick = [&Gen](INT Lo, INT Hi) { return std::uniform_int_distribution<INT>(Lo, Hi)(Gen); };
  for (INT Round = 0; Round < 3000; Round++) {
    FURL URL(nullptr);
    URL.Map = Maps[Pick(0, 7)];
    // A drive path names no host (its rule makes the URL local).
    const UBOOL Drive = URL.Map.Len() > 2 && (*URL.Map)[1] == ':';
    URL.Host = Drive ? "" : Hosts[Pick(0, 4)];
    URL.Port = Drive ? 7000 : Ports[Pick(0, 3)];
    for (INT i = Pick(0, 3); i > 0; i--)
      URL.AddOption(Options[Pick(0, 4)]);
    URL.Portal = Portals[Pick(0, 4)];
    const FString Text = URL.String();
    SCOPED_TRACE(*Text);
    ExpectReadsBack(URL);
  }
  // The case that was seen: a port without a host.
  FURL Port(nullptr, "//:9/Map", TRAVEL_Absolute);
  EXPECT_EQ(Port.Port, 9);
  EXPECT_STREQ(*Port.String(), "//:9/Map");
  EXPECT_STREQ(*FURL(nullptr, *Port.String(), TRAVEL_Absolute).Map, "Map");
  // Relative travel from a drive path keeps the base's portal.
  const FURL Drive(nullptr, "C:\\Maps\\A.zulmap#Gate", TRAVEL_Absolute);
  const FURL Relative(&Drive, "?Team=2", TRAVEL_Relative);
  EXPECT_STREQ(*Relative.Portal, "Gate");
  EXPECT_STREQ(*FURL(nullptr, *Relative.String(), TRAVEL_Absolute).Portal, "Gate");
}

// Texts whose URLs once printed forms that read back as another URL or none:
// empty maps (printed "", "#." or "//:0/") and relative travel to a drive path
// from a URL with a port (printed "//:9/C:/Maps/Town.zulmap").
TEST_F(URLTest, EmptyMapsAndDrivePathsReachedByTravelPrintFormsThatReadBack) {
  FURL::DefaultPortal = "";
  struct FCase {
    const char* Base;  // parsed first when not null; Text is then relative travel from it
    const char* Text;
    const char* Printed;
  };
  const FCase Cases[] = {
      {nullptr, "////", "////"},
      {nullptr, "//:x//", "//:0//"},
      {nullptr, "////.", "////#."},
      {nullptr, "//host.net//Gate?Team=2", "//host.net//?Team=2#Gate"},
      {nullptr, "////?a#P/Q", "////?a#P/Q"},
      {"//:9/Base", "C:/Maps/Town.zulmap", "C:/Maps/Town.zulmap"},
      {"//:9/Base#Door", "C:\\Maps\\Town.zulmap?Team=2", "C:\\Maps\\Town.zulmap?Team=2#Door"},
      {"////", "?x#a/b", "////?x#a/b"},
      {"//h:9/Base#Door", "////", "//:9//"},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Base ? C.Base : "") + " -> " + C.Text);
    const FURL Base(nullptr, C.Base ? C.Base : "", TRAVEL_Absolute);
    const FURL URL(C.Base ? &Base : nullptr, C.Text, C.Base ? TRAVEL_Relative : TRAVEL_Absolute);
    ASSERT_EQ(URL.bValid, 1);
    EXPECT_STREQ(*URL.String(), C.Printed);
    ExpectReadsBack(URL);
  }
  // A local file has no port: travel to one from a URL with a port drops it.
  const FURL Base(nullptr, "//:9/Base", TRAVEL_Absolute);
  EXPECT_EQ(FURL(&Base, "C:/Maps/Town.zulmap", TRAVEL_Relative).Port, 7000);
  // A portal given with "#" wins over the empty one after a "/".
  EXPECT_STREQ(*FURL(nullptr, "Map/#P", TRAVEL_Absolute).Portal, "P");
  EXPECT_STREQ(*FURL(nullptr, "Map/Q#P", TRAVEL_Absolute).Portal, "Q");
}

TEST_F(URLTest, TheMenuMapFallbackSplitsWhenParsedAgain) {
  EXPECT_STREQ(*FURL::DefaultMenuMap, "Menu_map?SKIPLOGOS");
  const FURL Menu(*FURL::DefaultMenuMap);
  EXPECT_STREQ(*Menu.Map, "Menu_map?SKIPLOGOS");
  EXPECT_EQ(Menu.Options.Num(), 0);
  const FURL Parsed(nullptr, *Menu.String(), TRAVEL_Absolute);
  EXPECT_STREQ(*Parsed.Map, "Menu_map");
  EXPECT_EQ(JoinOptions(Parsed), "SKIPLOGOS");

  WriteIni("User.ini", "[URL]\nMenuMap=Front_map\n");
  StartConfig();
  FURL::StaticInitUser("User");
  EXPECT_STREQ(*FURL::DefaultMenuMap, "Front_map");
}

TEST_F(URLTest, DefaultsComeFromTheSystemIniAndStaticExitEmptiesTheStrings) {
  EXPECT_STREQ(*FURL::DefaultProtocol, "vmo");
  EXPECT_STREQ(*FURL::DefaultProtocolDescription, "Vmo Protocol");
  EXPECT_STREQ(*FURL::DefaultName, "Player");
  EXPECT_STREQ(*FURL::DefaultMap, "Index.zulmap");
  EXPECT_STREQ(*FURL::DefaultHost, "");
  EXPECT_STREQ(*FURL::DefaultPortal, "Spawn");
  EXPECT_STREQ(*FURL::DefaultMapExt, "zulmap");
  EXPECT_STREQ(*FURL::DefaultSaveExt, "zulsav");
  EXPECT_EQ(FURL::DefaultPort, 7000);
  EXPECT_STREQ(*FURL::DefaultLocalMap, "Index.zulmap");
  FURL::StaticExit();
  for (FString* Default : {&FURL::DefaultProtocol, &FURL::DefaultProtocolDescription, &FURL::DefaultName,
                           &FURL::DefaultMap, &FURL::DefaultLocalMap, &FURL::DefaultHost, &FURL::DefaultPortal,
                           &FURL::DefaultMapExt, &FURL::DefaultSaveExt})
    EXPECT_EQ(Default->Len(), 0);
  EXPECT_STREQ(*FURL::DefaultMenuMap, "Menu_map?SKIPLOGOS") << "the menu map stays";
  EXPECT_EQ(FURL::DefaultPort, 7000) << "the port stays";

  // A configuration without the section: empty texts and port 0.
  WriteIni("orbgame.ini", "");
  StartConfig();
  FURL::StaticInit();
  EXPECT_EQ(FURL::DefaultProtocol.Len(), 0);
  EXPECT_EQ(FURL::DefaultPort, 0);
}

TEST_F(URLTest, OptionsAreAddedReplacedRemovedAndFound) {
  FURL URL(nullptr);
  URL.AddOption("Name=B");
  URL.AddOption("NOREBOOTX");
  URL.AddOption("NOREBOOT");
  URL.AddOption("name=A");
  URL.AddOption("noreboot");
  URL.AddOption("load=2");
  EXPECT_EQ(JoinOptions(URL), "name=A?NOREBOOTX?noreboot?load=2");
  EXPECT_TRUE(URL.HasOption("NOREBOOT"));
  EXPECT_FALSE(URL.HasOption("load")) << "an option with a value is not the bare key";
  EXPECT_STREQ(URL.GetOption("LOAD=", nullptr), "2");
  EXPECT_STREQ(URL.GetOption("Name=", ""), "A");
  EXPECT_EQ(URL.GetOption("GAME=", nullptr), nullptr);

  // The first option that begins with the key goes, and only that one.
  URL.RemoveOption("NOREBOOT");
  EXPECT_EQ(JoinOptions(URL), "name=A?noreboot?load=2");
  URL.AddOption("Team=1");
  URL.Options.AddItem(FString("Team=2"));
  URL.RemoveOption("TEAM=9");
  EXPECT_EQ(JoinOptions(URL), "name=A?noreboot?load=2?Team=2");
}

TEST_F(URLTest, OptionsAreLoadedFromAndSavedToAConfigurationSection) {
  WriteIni("Profile.ini", "[Options]\nName=Ann\nTeam=3\nName=Bea\nClass=Rifle\n");
  StartConfig();
  FURL URL(nullptr);
  URL.AddOption("Team=1");
  URL.LoadURLConfig("Options", "Profile");
  EXPECT_EQ(JoinOptions(URL), "Team=3?Name=Bea?Class=Rifle");

  URL.AddOption("Name");  // no value: never written
  URL.SaveURLConfig("Saved", "name", "Profile");
  URL.SaveURLConfig("Saved", "Team", "Profile");
  URL.SaveURLConfig("Saved", "Skin", "Profile");
  GConfig->Flush(0);
  EXPECT_EQ(ReadIni("Profile.ini"), "[Options]\nName=Ann\nTeam=3\nName=Bea\nClass=Rifle\n\n[Saved]\nName=Bea\nTeam=3\n\n");
}

TEST_F(URLTest, SerializesInItsOrderAndReadsBack) {
  FURL URL(nullptr, "//host.net:7777/Map#P?a=1?b", TRAVEL_Absolute);
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Writer << URL;
  // Expected: Protocol, Host, Map, Portal, Options, Port, bValid.
  std::vector<BYTE> Expected;
  FTestMemoryWriter Manual(Expected);
  FString Protocol("vmo"), Host("host.net"), Map("Map"), Portal("P");
  TArray<FString> Options;
  Options.AddItem(FString("a=1"));
  Options.AddItem(FString("b"));
  INT Port = 7777, Valid = 1;
  Manual << Protocol << Host << Map << Portal << Options << Port << Valid;
  EXPECT_EQ(Bytes, Expected);

  FURL Read(nullptr);
  FTestMemoryReader Reader(Bytes);
  Reader << Read;
  EXPECT_FALSE(Reader.GetError());
  EXPECT_STREQ(*Read.String(1), *URL.String(1));
  EXPECT_EQ(Read.bValid, 1);
}

TEST(URLStrchr, FindsTheEarlierOfTwoCharacters) {
  char Text[] = "Map#Portal?Opt";
  EXPECT_EQ(appStrchr(Text, '?', '#'), Text + 3);
  EXPECT_EQ(appStrchr(Text, '?', 'x'), Text + 10);
  EXPECT_EQ(appStrchr(Text, 'x', 'y'), nullptr);
}

}  // namespace
