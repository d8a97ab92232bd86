// Loading sequences: the envelope, the progress layers, the screen edges, the
// fade, starting (twice, by language, refused files), the music table and one
// frame of the sample disc's "default" by image hash.
#include "OrbDrv/OrbLoadingSequence.h"

#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/OutputDevice.h"
#include "GXRender/VideoBase.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/ScreenMedia/LoadingSequenceFile.h"
#include "Tools/ScreenMedia/SampleMedia.h"

#include <cstring>

namespace {

// Builds the smallest sequence the tests need: one 8 by 8 texture whose 256 RGBA bytes are all
// 255, and the given layer drawing it.
FLteSequence OneLayer(const FLteLayer& Layer) {
  FLteSequence S;
  S.MotionEnd = 1000, S.Length = 1000;
  FLteTexture T;
  T.Width = T.Height = 8;
  T.Rgba.assign(8 * 8 * 4, 255);
  S.Textures.push_back(T);
  S.Layers.push_back(Layer);
  return S;
}

// The layer record of a one-layer file.
std::vector<uint8_t> LayerRecord(const FLteLayer& Layer) {
  const std::vector<uint8_t> File = WriteLteFile(OneLayer(Layer));
  // The big-endian word at byte 12 of the file is the offset of the layer table. Going through the
  // writer gives the functions under test the same big-endian record they would read from a disc
  // file.
  const uint32_t At = HostReadBE32(File.data() + 12);
  return std::vector<uint8_t>(File.begin() + At, File.begin() + At + LTE_LAYER_RECORD_SIZE);
}

// Captures warnings.
struct FWarnings : FFeedbackContextAnsi {
  std::string Text;
  // Appends instead of replacing, so a test can search everything logged since it last cleared
  // Text.
  void Serialize(const TCHAR* V, EName) override { Text += V, Text += "\n"; }
};

}  // namespace

// Redirects GWarn into a string and zeroes the two load counters. Both are globals, so values left
// by an earlier test would otherwise move the progress layers here.
class OrbLoadingSequenceTest : public OrbScreenTest {
protected:
  void SetUp() override {
    OrbScreenTest::SetUp();
    SavedWarn = GWarn;
    GWarn = &Warnings;
    GLinearFileSize = 0;
    GLinearBytesSerialized = 0;
  }
  void TearDown() override {
    // GWarn must stop pointing at Warnings before the fixture, which owns it, is destroyed.
    GWarn = SavedWarn;
    OrbScreenTest::TearDown();
  }
  FWarnings Warnings;
  FFeedbackContext* SavedWarn = nullptr;
};

TEST_F(OrbLoadingSequenceTest, TheEnvelopeHoldsRampsAndEndsOnItsLastAlpha) {
  FLteLayer L;
  L.K[0] = 10, L.K[1] = 20, L.K[2] = 0, L.K[3] = 0;
  L.A[0] = 0, L.A[1] = 255, L.A[2] = 128;
  const std::vector<uint8_t> R = LayerRecord(L);
  // K holds segment lengths and A the alphas between them. Alpha stays at A[0] for 10, then ramps
  // to A[1] over 20: at 20 it is 255 x 10/20 = 127.5, cut to 127, and at 29 it is 255 x 19/20, cut
  // to 242. The last two segments are empty, so at 30 it jumps to A[2] and stays there.
  const struct {
    float Tau;
    int Alpha;
  } Cases[] = {{0, 0}, {9.9f, 0}, {10, 0}, {20, 127}, {29, 242}, {30, 128}, {500, 128}};
  for (const auto& C : Cases) EXPECT_EQ(FVmoLoadingSequence::LayerAlpha(R.data(), C.Tau, C.Tau), C.Alpha) << C.Tau;

  // Looping with nothing to repeat: the envelope is evaluated once at T.
  L.Loop = 1;
  L.K[0] = 10, L.K[1] = 0, L.K[2] = 0, L.K[3] = 0;
  const std::vector<uint8_t> Looped = LayerRecord(L);
  EXPECT_EQ(FVmoLoadingSequence::LayerAlpha(Looped.data(), 5, 0), 0);
  EXPECT_EQ(FVmoLoadingSequence::LayerAlpha(Looped.data(), 50, 0), 128);
  // A real loop repeats segments 1 to 3 after segment 0.
  L.K[1] = 20, L.K[2] = 10, L.K[3] = 10;
  // The repeating part is 20 + 10 + 10 = 40 long. Time 35 lies 25 into it, past the ramp, where
  // alpha holds at 255; three periods later it is the same. Time 50 is exactly one period after
  // 10, so the ramp restarts at 0 instead of staying at 128.
  const std::vector<uint8_t> Repeating = LayerRecord(L);
  EXPECT_EQ(FVmoLoadingSequence::LayerAlpha(Repeating.data(), 35, 0), 255);
  EXPECT_EQ(FVmoLoadingSequence::LayerAlpha(Repeating.data(), 35 + 40 * 3, 0), 255);
  EXPECT_EQ(FVmoLoadingSequence::LayerAlpha(Repeating.data(), 10 + 40, 0), 0);
}

TEST_F(OrbLoadingSequenceTest, AProgressLayerFollowsTheLoadAndEdgesCount) {
  FLteLayer L;
  L.X = 20, L.Y = 100, L.Width = 10, L.Height = 10, L.VelocityX = 0.05f, L.ByProgress = 1;
  const std::vector<uint8_t> R = LayerRecord(L);
  FVmoLoadingSequence Seq;
  FLOAT Rect[4];
  // With a total of zero there is no ratio to take, so progress counts as 0 and the layer stays at
  // its X, whatever the byte count.
  GLinearFileSize = 0;
  GLinearBytesSerialized = 5000;
  ASSERT_TRUE(Seq.LayerRect(R.data(), 300, 640, Rect));
  EXPECT_FLOAT_EQ(Rect[0], 20);
  GLinearFileSize = 1000;
  GLinearBytesSerialized = 500;
  ASSERT_TRUE(Seq.LayerRect(R.data(), 300, 640, Rect));
  // Progress runs from 0 to 10000 and replaces time: 500 of 1000 bytes is 5000, which moves the
  // layer by 250. The time of 300 passed in would have moved it by only 15.
  EXPECT_FLOAT_EQ(Rect[0], 20 + 5000 * 0.05f);
  GLinearBytesSerialized = 2000;  // more than the total: capped
  ASSERT_TRUE(Seq.LayerRect(R.data(), 300, 640, Rect));
  EXPECT_FLOAT_EQ(Rect[0], 20 + 10000 * 0.05f);
  EXPECT_FLOAT_EQ(Rect[1], 100);

  // On 4:3 a layer starting exactly at the right edge is drawn, one past it not.
  FLteLayer Edge;
  Edge.X = 640, Edge.Y = 0, Edge.Width = 10, Edge.Height = 10;
  EXPECT_TRUE(Seq.LayerRect(LayerRecord(Edge).data(), 0, 640, Rect));
  Edge.X = 640.5f;
  EXPECT_FALSE(Seq.LayerRect(LayerRecord(Edge).data(), 0, 640, Rect));
  // The layer is 10 wide, so it ends at -10, wholly off the left edge.
  Edge.X = -20;
  EXPECT_FALSE(Seq.LayerRect(LayerRecord(Edge).data(), 0, 640, Rect));
  // The bottom edge is inclusive like the right one: 480 is drawn, 481 is not.
  Edge.X = 0, Edge.Y = 480;
  EXPECT_TRUE(Seq.LayerRect(LayerRecord(Edge).data(), 0, 640, Rect));
  Edge.Y = 481;
  EXPECT_FALSE(Seq.LayerRect(LayerRecord(Edge).data(), 0, 640, Rect));
}

TEST_F(OrbLoadingSequenceTest, AFadeScalesColourButNotAlpha) {
  FLteLayer L;
  L.Red = 200, L.Green = 101, L.Blue = 50;
  const std::vector<uint8_t> R = LayerRecord(L);
  const GXColor C = FVmoLoadingSequence::LayerColour(R.data(), 180, 0.5f);
  EXPECT_EQ(C.r, 100);
  // 101 x 0.5 is 50.5, so the scaled colour is truncated, not rounded.
  EXPECT_EQ(C.g, 50);
  EXPECT_EQ(C.b, 25);
  EXPECT_EQ(C.a, 180);
}

TEST_F(OrbLoadingSequenceTest, StartLoadsOnceAndRefusesDamagedFilesByName) {
  FLteLayer L;
  const std::vector<uint8_t> Good = WriteLteFile(OneLayer(L));
  WriteDiscFile("Media/Good_EN.lte", Good);
  FVmoLoadingSequence Seq;
  EXPECT_EQ(Seq.Start("Missing", nullptr), 0);
  EXPECT_TRUE(Warnings.Text.empty()) << "a missing file is not reported";
  EXPECT_EQ(Seq.Start(nullptr, nullptr), 0);
  ASSERT_EQ(Seq.Start("Good", nullptr), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Seq.Header) % 32, 0u);
  BYTE* const Header = Seq.Header;
  // No file exists for "Other", so the result of 1 shows that a running sequence answers before
  // any file lookup. The null name below gets 1 for the same reason, though it got 0 while idle.
  EXPECT_EQ(Seq.Start("Other", nullptr), 1) << "already running";
  EXPECT_EQ(Seq.Header, Header);
  EXPECT_EQ(Seq.Start(nullptr, nullptr), 1);
  // Seq is reused for the damaged files, so it has to be idle again; a running one would return 1
  // without looking at them.
  Seq.Running = 0;
  Seq.Cleanup();
  EXPECT_EQ(Seq.Header, nullptr);

  struct FDamage {
    const char* Name;
    uint32_t Offset;
    uint32_t Value;
    const char* Why;
  };
  const uint32_t LayerTable = HostReadBE32(Good.data() + 12);
  // Each case overwrites one big-endian word of a good file. TexelOffset leaves only 32 bytes for
  // the texels, TexelAlign uses an offset that is no multiple of 32, and Index names texture 1
  // when only texture 0 exists.
  const FDamage Cases[] = {
      {"Version", 0, 5, "version 5"},
      {"Layers", 8, 0x10000000, "layer table"},
      {"Textures", 16, 1000, "texture table"},
      {"TexelOffset", 32 + 12, uint32_t(Good.size()) - 32, "texels of texture 0"},
      {"TexelAlign", 32 + 12, 40, "texels of texture 0"},
      {"Index", LayerTable + 32, 1, "layer 0 names no texture"},
  };
  for (const FDamage& D : Cases) {
    std::vector<uint8_t> Bad = Good;
    HostWriteBE32(Bad.data() + D.Offset, D.Value);
    WriteDiscFile(std::string("Media/") + D.Name + "_EN.lte", Bad);
    Warnings.Text.clear();
    EXPECT_EQ(Seq.Start(D.Name, nullptr), 0) << D.Name;
    // A refused file must leave no header behind, so the next case starts from an idle sequence.
    EXPECT_EQ(Seq.Header, nullptr);
    EXPECT_NE(Warnings.Text.find(std::string("../Media/") + D.Name + "_EN.lte"), std::string::npos) << Warnings.Text;
    EXPECT_NE(Warnings.Text.find(D.Why), std::string::npos) << Warnings.Text;
  }
  // Twenty bytes end before the first texture record at byte 32.
  std::vector<uint8_t> Short(Good.begin(), Good.begin() + 20);
  WriteDiscFile("Media/Short_EN.lte", Short);
  EXPECT_EQ(Seq.Start("Short", nullptr), 0);
}

TEST_F(OrbLoadingSequenceTest, DutchRemoteHintsUseNLAndEverythingElseTheGameLanguage) {
  const std::vector<uint8_t> File = WriteLteFile(OneLayer(FLteLayer()));
  WriteDiscFile("Media/OrbRemote_NL.lte", File);
  WriteDiscFile("Media/OrbRemote_Widescreen_NL.lte", File);
  WriteDiscFile("Media/legal_EN.lte", File);
  SetLanguage("dutch");
  for (const char* Name : {"OrbRemote", "OrbRemote_Widescreen", "legal"}) {
    // A fresh object for each name, because one already running would return 1 for any name.
    FVmoLoadingSequence Seq;
    EXPECT_EQ(Seq.Start(Name, nullptr), 1) << Name;
  }
  SetLanguage("english");
  FVmoLoadingSequence English;
  // Only the NL file of this name was written, so English finds nothing. In the same way "legal"
  // could start under Dutch only by using its EN file.
  EXPECT_EQ(English.Start("OrbRemote", nullptr), 0);
}

TEST(OrbLoadingSequenceNames, ShortLanguageNamesAndMusicPrefixes) {
  EXPECT_STREQ(GetShortLanguageName("frt"), "FR");
  EXPECT_STREQ(GetShortLanguageName("DET"), "DE");
  EXPECT_STREQ(GetShortLanguageName("itt"), "IT");
  EXPECT_STREQ(GetShortLanguageName("Est"), "ES");
  EXPECT_STREQ(GetShortLanguageName("int"), "EN");
  EXPECT_STREQ(LookupAudioFilename("D0_0130_Harbour"), "MUSIC_D00130_VO");
  EXPECT_STREQ(LookupAudioFilename("d10_0600"), "D10_0500_LOADIN_LOADING");
  EXPECT_STREQ(LookupAudioFilename("0D7_1300x"), "music_ui");
  // A name must contain the whole key at its start; a partial match falls back to the default
  // music.
  EXPECT_STREQ(LookupAudioFilename("D0_013"), "music_ui") << "shorter than the key";
  EXPECT_STREQ(LookupAudioFilename("Menu_map"), "music_ui");
  EXPECT_STREQ(LookupAudioFilename("DEFAULT"), "music_ui");
}

TEST_F(OrbLoadingSequenceTest, AFrameOfTheSampleDefaultHasItsImage) {
  WriteDiscFile("Media/default_EN.lte", WriteLteFile(SampleLoadingSequence("default")));
  FVmoLoadingSequence Seq;
  ASSERT_EQ(Seq.Start("default", nullptr), 1);
  // Progress is pinned at 400 of 1000 bytes because the image can depend on it as well as on the
  // frame number, 90.
  GLinearFileSize = 1000;
  GLinearBytesSerialized = 400;
  OrbBase::BeforeRender();
  OrbBase::ClearFrameBuffer();
  Seq.RenderLoadTimeEntertainment(90, 1.0f);
  // Ending the render presents the picture, which is how it reaches Frames for hashing.
  OrbBase::DoneRender(false);
  ASSERT_FALSE(Frames.empty());
  const uint64_t H = FrameHash(Frames.back());
  EXPECT_EQ(H, 0xfeb3038da6e37403ull);
  Seq.Running = 0;
}
