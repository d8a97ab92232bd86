// The pawn label and the soldier panel on a recording canvas: fades, who
// is labelled in multiplayer, the tiles, the fire-team markers around the
// compass and their caches, the health colours and the protection timers.
#include <gtest/gtest.h>

#include <string>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Texture.h"
#include "Tests/zulCharacters/zulCharactersTestFixture.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulHUD.h"
#include "zulBase/zulPlayerController.h"
#include "zulCharacters/KettrowPawn.h"

namespace {

// The level clock at the start of each test. Time stamps are written as Now or as Now minus an
// age, so a stamp of -1 is 11 seconds old and counts as long past.
constexpr FLOAT Now = 10.f;

// Wires one viewer, its controller, its squad, a HUD and a recording canvas together. Tests change
// a field or two, call the drawing code and then read Record, so each expected number follows from
// the values set here.
class PawnHudTest : public FzulCharactersTest {
public:
  void SetUp() override {
    FzulCharactersTest::SetUp();
    Info->ElapsedTime = Now;
    Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass());
    HUD = (AzulHUD*)Make(AzulHUD::StaticClass());
    HUD->LevelInfo = Info;
    // With all scales at 1 the recorded sizes and places are the unscaled ones, such as the 17
    // wide unit tile.
    HUD->TextScaleX = HUD->TextScaleY = 1.f;
    HUD->IconScaleX = HUD->IconScaleY = HUD->IconScale = 1.f;
    // The atlas and the bone icon are two separate objects because Icons() tells the icon from the
    // other tiles by its material pointer.
    HUD->HudAtlas = (UMaterial*)Make(UTexture::StaticClass(), "Atlas");
    HUD->HudIconMaterial = (UMaterial*)Make(UTexture::StaticClass(), "BoneIcon");
    // The compass corner that the expected marker places are counted from: a tile at X 138 is 100
    // + 36 + 2.5, truncated.
    HUD->CompassX = 100.f;
    HUD->CompassY = 200.f;
    Viewer = PlaceSoldier("Viewer");
    PC = (AzulPlayerController*)Make(AzulPlayerController::StaticClass());
    PC->Pawn = Viewer;
    PC->LevelInfo = Info;
    // Pawn and controller point at each other; both directions are set by hand because nothing
    // here runs a possession step.
    Viewer->Controller = PC;
    HUD->ViewerPawn = Viewer;
    Squad = MakeUnit();
    Viewer->Unit = Squad;
    PC->CommandedUnit = Squad;
    // -1 means that no fire team is selected; 0 would already be the first entry of SubUnits.
    PC->SelectedSubUnit = -1;
    Canvas = MakeCanvas();
    // The safe area starts at an uneven corner, so a place reckoned from the canvas edge instead
    // would show up in the counter box test.
    Canvas->SafeAreaX = 32;
    Canvas->SafeAreaY = 24;
    Canvas->SafeAreaWidth = 576;
    Canvas->SafeAreaHeight = 432;
  }
  AUnit* MakeUnit() {
    AUnit* Unit = (AUnit*)Make(AUnit::StaticClass());
    Unit->LevelInfo = Info;
    // A unit with no members draws no marker, so one is counted although no pawn is added.
    Unit->MemberCount = 1;
    // Far beyond any clock value used here, so the centroids that tests write by hand are the ones
    // the markers follow.
    Unit->CentroidRefreshTime = 1e6f;
    return Unit;
  }
  // A sub-unit of the squad in slot Index, its centroid at Where.
  AUnit* SubUnit(INT Index, const FVector& Where, BYTE CompassSlot = 0) {
    // The count only grows, to the highest index used plus 1. Using an index again replaces the
    // squad's entry, but the earlier unit keeps Squad as its parent; tests that call Labelled
    // several times rely on that, since it uses index 0 each time.
    AUnit* Sub = MakeUnit();
    Sub->Centroid = Where;
    Sub->CompassSlot = CompassSlot;
    Sub->ParentUnit = Squad;
    Squad->SubUnits[Index] = Sub;
    Squad->SubUnitCount = Max(Squad->SubUnitCount, Index + 1);
    return Sub;
  }
  // A labelled soldier at Where in a sub-unit of the squad, drawn this frame.
  AInfantry* Labelled(const FVector& Where) {
    // Name and icon both start out expired, so a test has to renew a stamp to get a label by time.
    // The pawn counts as drawn this frame, which a label also needs.
    AInfantry* Pawn = PlaceSoldier(nullptr, Where);
    Pawn->Unit = SubUnit(0, Where);
    Pawn->LastRenderedTime = Now;
    Pawn->HudNameTime = -1.f;
    Pawn->HudIconTime = -1.f;
    return Pawn;
  }
  // Picks the unit tiles out of everything recorded by their place in the atlas: the kinds lie in
  // one column at V 204, 221 and 238.
  std::vector<FHudRecord::FTile> UnitTiles() const {
    std::vector<FHudRecord::FTile> Out;
    for (const auto& T : Record.Tiles)
      if (T.U == 35.f && T.V >= 204.f)
        Out.push_back(T);
    return Out;
  }
  std::vector<FHudRecord::FTile> Icons() const {
    std::vector<FHudRecord::FTile> Out;
    for (const auto& T : Record.Tiles)
      if (T.Material == HUD->HudIconMaterial)
        Out.push_back(T);
    return Out;
  }
  // Clears the record first, so what is read afterwards belongs to this one frame. Mode 0 is used
  // for tiles and mode 1 for text.
  void Panel(INT Mode = 0) {
    Record.Clear();
    Viewer->DrawZULHud(Canvas, HUD, nullptr, Mode);
  }

  AzulHUD* HUD = nullptr;
  AInfantry* Viewer = nullptr;
  AzulPlayerController* PC = nullptr;
  AUnit* Squad = nullptr;
  UTestHudCanvas* Canvas = nullptr;
};

// The expected 153 fits a straight fade from full at 0.5 seconds to nothing at 0.75: at 0.6 that
// leaves 0.15 / 0.25 = 0.6, and 255 x 0.6 = 153. The last case gives the two stamps different ages
// to show that neither drives the other.
TEST_F(PawnHudTest, ALabelAndItsBoneIconFadeOutByTheirOwnTimes) {
  AInfantry* Pawn = Labelled(FVector(500, 0, 0));
  struct FCase {
    FLOAT NameAge, IconAge;
    INT TileAlpha, IconAlpha;  // -1: not drawn
  };
  const FCase Cases[] = {
      {0.2f, -1.f, 255, -1},
      {0.6f, -1.f, 153, -1},
      {0.75f, -1.f, -1, -1},
      {-1.f, 0.6f, -1, 153},
      {-1.f, 0.75f, -1, -1},
      {0.3f, 0.6f, 255, 153},
  };
  for (const FCase& C : Cases) {
    // A negative age leaves the stamp at -1, which switches that half of the label off.
    Pawn->HudNameTime = C.NameAge < 0.f ? -1.f : Now - C.NameAge;
    Pawn->HudIconTime = C.IconAge < 0.f ? -1.f : Now - C.IconAge;
    Record.Clear();
    Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
    const auto Tiles = UnitTiles();
    const auto IconTiles = Icons();
    // The sizes are asserted, not just expected, because the checks below index the first element.
    ASSERT_EQ(Tiles.size(), C.TileAlpha < 0 ? 0u : 1u) << C.NameAge;
    ASSERT_EQ(IconTiles.size(), C.IconAlpha < 0 ? 0u : 1u) << C.IconAge;
    if (C.TileAlpha >= 0) {
      EXPECT_EQ(Tiles[0].Color.A, C.TileAlpha) << C.NameAge;
    }
    if (C.IconAlpha >= 0) {
      EXPECT_EQ(IconTiles[0].Color.A, C.IconAlpha) << C.IconAge;
      EXPECT_EQ(IconTiles[0].XL, 64.f);
    }
  }
}

// PlaceSoldier gives a default health of 100, so 40 points are 40 percent, inside the band from 30
// to 49 that the silhouette test also checks. The rank comes from the script soldier's
// GetCharacterRankName.
TEST_F(PawnHudTest, TheLabelTakesItsHealthColourAndTheNameModeTheRank) {
  AInfantry* Pawn = Labelled(FVector(500, 0, 0));
  Pawn->HudNameTime = Now;
  Pawn->HitPoints = 40;  // of 100
  Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  ASSERT_EQ(UnitTiles().size(), 1u);
  EXPECT_EQ(UnitTiles()[0].Color, FColor(223, 95, 28, 255));
  // The tile pass writes no text and the text pass below draws no unit tile, so the two modes can
  // be told apart by which list fills.
  EXPECT_TRUE(Record.Bounded.empty());
  Record.Clear();
  Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, 1);
  EXPECT_TRUE(UnitTiles().empty());
  ASSERT_FALSE(Record.Bounded.empty());
  EXPECT_EQ(Record.Bounded[0], "Sgt");
}

TEST_F(PawnHudTest, APawnNotDrawnThisFrameOrAtTheHardestDifficultyGetsNoLabel) {
  AInfantry* Pawn = Labelled(FVector(500, 0, 0));
  Pawn->HudNameTime = Now;
  Pawn->HudIconTime = Now;
  // Each step leaves a single obstacle: first the difficulty alone, then the old render time
  // alone, then none. The record is not cleared in between, which works because the first two
  // steps have to leave it empty.
  Info->GameInfo->Difficulty = 3.f;
  Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_TRUE(Record.Tiles.empty());
  Info->GameInfo->Difficulty = 2.9f;
  Pawn->LastRenderedTime = Now - 0.1f;
  Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_TRUE(Record.Tiles.empty());
  Pawn->LastRenderedTime = Now;
  Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  // One unit tile and one bone icon.
  EXPECT_EQ(Record.Tiles.size(), 2u);
}

TEST_F(PawnHudTest, InMultiplayerOnlyShownPawnsAheadOfTheViewerAreLabelled) {
  // The name stamps stay at -1 here, yet the pawn ahead is expected at full alpha: in multiplayer
  // the label does not hang on HudNameTime as it does in the fade test.
  Info->NetworkMode = NM_Client;
  Viewer->Rotation = FRotator(0, 0, 0);  // looking along +X
  AInfantry* Ahead = Labelled(FVector(500, 0, 0));
  AInfantry* Behind = Labelled(FVector(-500, 0, 0));
  AInfantry* Stranger = Labelled(FVector(500, 100, 0));
  // Only the parent changes; the stranger stands in front of the viewer and is freshly drawn, so
  // the command is what rules it out.
  Stranger->Unit->ParentUnit = MakeUnit();  // not of the viewer's command
  Ahead->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  ASSERT_EQ(UnitTiles().size(), 1u);
  EXPECT_EQ(UnitTiles()[0].Color.A, 255);
  Record.Clear();
  Behind->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  Stranger->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_TRUE(Record.Tiles.empty());
}

TEST_F(PawnHudTest, UnitTilesByKindAndNoneFromKindThree) {
  AUnit* Unit = MakeUnit();
  // Indexed by TileKind. The rows are not in the order of the kinds: kind 0 takes the middle one.
  const FLOAT Vs[] = {221.f, 204.f, 238.f};
  for (BYTE Kind = 0; Kind < 3; Kind++) {
    Unit->TileKind = Kind;
    Record.Clear();
    Viewer->DrawUnitTile(Canvas, HUD, 7, 9, Unit);
    ASSERT_EQ(Record.Tiles.size(), 1u);
    EXPECT_EQ(Record.Tiles[0].V, Vs[Kind]);
    EXPECT_EQ(Record.Tiles[0].X, 7.f);
    EXPECT_EQ(Record.Tiles[0].XL, 17.f);
  }
  // The first kind without a tile; drawing it has to leave the record empty, not fall back to
  // another row.
  Unit->TileKind = 3;
  Record.Clear();
  Viewer->DrawUnitTile(Canvas, HUD, 7, 9, Unit);
  EXPECT_TRUE(Record.Tiles.empty());
}

// The tile grows from its own size towards TilePulseScale by PulseTime / PulseDuration: half way
// to a scale of 2 is 1.5, and 17 x 1.5 = 25.5.
TEST_F(PawnHudTest, AMultiplayerPulseSwellsTheTileAndIsSeen) {
  Info->NetworkMode = NM_ListenServer;
  Viewer->TilePulseScale = 2.f;
  AUnit* Unit = MakeUnit();
  Unit->PulseTime = 0.5f;
  Unit->PulseDuration = 1.f;
  Viewer->DrawUnitTile(Canvas, HUD, 0, 0, Unit);
  ASSERT_EQ(Record.Tiles.size(), 1u);
  EXPECT_FLOAT_EQ(Record.Tiles[0].XL, 25.5f);
  // The pulse time is left on the viewer, where the counter box test below picks it up as
  // TilePulseSeen.
  EXPECT_EQ(Viewer->TilePulseSeen, 0.5f);
  // A pulse of no length swells fully instead of dividing by 0.
  Unit->PulseDuration = 0.f;
  Record.Clear();
  Viewer->DrawUnitTile(Canvas, HUD, 0, 0, Unit);
  // The full scale of 2 on the 17 wide tile.
  EXPECT_FLOAT_EQ(Record.Tiles[0].XL, 34.f);
}

// The viewer stands at the origin looking along +X, so +X is the top of the compass and +Y its
// right side. Both places lie 40 from a centre at (36, 37). CompassSlot counts from 1 and the
// cache arrays from 0, so slot 1 is read at index 0.
TEST_F(PawnHudTest, FireTeamsSitAroundTheCompassByDirection) {
  AUnit* Ahead = SubUnit(0, FVector(1000, 0, 0), 1);
  AUnit* Right = SubUnit(1, FVector(0, 1000, 0), 2);
  Panel();
  EXPECT_FLOAT_EQ(Viewer->CompassSlotX[0], 36.f);
  EXPECT_FLOAT_EQ(Viewer->CompassSlotY[0], -3.f);
  EXPECT_FLOAT_EQ(Viewer->CompassSlotX[1], 76.f);
  EXPECT_FLOAT_EQ(Viewer->CompassSlotY[1], 37.f);
  // Their tiles at the corner plus the place plus 2.5, truncated.
  const auto Tiles = UnitTiles();
  ASSERT_EQ(Tiles.size(), 2u);
  // 100 + 36 + 2.5 = 138.5 gives 138, and 200 - 3 + 2.5 = 199.5 gives 199; the second team works
  // out the same way from (76, 37).
  EXPECT_EQ(Tiles[0].X, 138.f);
  EXPECT_EQ(Tiles[0].Y, 199.f);
  EXPECT_EQ(Tiles[1].X, 178.f);
  EXPECT_EQ(Tiles[1].Y, 239.f);
  (void)Ahead;
  (void)Right;
}

TEST_F(PawnHudTest, ThrottledMarkersReuseTheirSlotsPlaceButASlotlessOneIsRecomputedEveryFrame) {
  HUD->zulHUDFlags |= AzulHUD::bThrottleMarkers;
  AUnit* Slotted = SubUnit(0, FVector(1000, 0, 0), 1);
  AUnit* Slotless = SubUnit(1, FVector(1000, 0, 0), 0);
  Panel();
  // The first panel fills the cache and sets the time until which it holds, 10.06 on the test's
  // clock.
  EXPECT_FLOAT_EQ(Viewer->CompassRefreshTime, Now + 0.06f);
  // Both move to the right within the refresh time.
  Slotted->Centroid = Slotless->Centroid = FVector(0, 1000, 0);
  Panel();
  auto Tiles = UnitTiles();
  ASSERT_EQ(Tiles.size(), 2u);
  EXPECT_EQ(Tiles[0].X, 138.f) << "the slotted one stays";
  EXPECT_EQ(Tiles[1].X, 178.f) << "the slotless one moves";
  // The slotless one cached nothing; the slotted one's cache holds.
  EXPECT_FLOAT_EQ(Viewer->CompassSlotX[0], 36.f);
  // Entry 0 belongs to the slotted team, so the rest must still be zero. A CompassSlot of 0 has no
  // entry of its own; a write for it would land on another team's place or outside the arrays.
  for (INT i = 1; i < AKettrowPawn::NumCompassSlots; i++) {
    EXPECT_EQ(Viewer->CompassSlotX[i], 0.f);
    EXPECT_EQ(Viewer->CompassSlotY[i], 0.f);
  }
  // Past the refresh time the slotted one follows.
  Info->ElapsedTime = Now + 0.1f;
  Panel();
  Tiles = UnitTiles();
  EXPECT_EQ(Tiles[0].X, 178.f);
}

// The selected team is the first in SubUnits, so finding it at the end of the record shows that it
// was held back. SelectedSubUnit is an index into SubUnits, not a compass slot.
TEST_F(PawnHudTest, TheSelectedFireTeamIsDrawnLastWithItsFrame) {
  SubUnit(0, FVector(1000, 0, 0), 1);
  SubUnit(1, FVector(0, 1000, 0), 2);
  SubUnit(2, FVector(-1000, 0, 0), 0);
  PC->SelectedSubUnit = 0;
  Panel();
  // Guards the size() - 2 below, which would wrap around on a shorter list.
  ASSERT_GE(Record.Tiles.size(), 2u);
  const auto& Frame = Record.Tiles[Record.Tiles.size() - 2];
  const auto& Last = Record.Tiles.back();
  EXPECT_EQ(Frame.U, 52.f);  // the selection frame
  // The frame sits 2 to the left of its tile, at 100 + 36, and comes just before it so that the
  // tile lies on top.
  EXPECT_EQ(Frame.X, 136.f);
  EXPECT_EQ(Frame.Color, FColor(228, 220, 197, 255));
  EXPECT_EQ(Last.X, 138.f);
  EXPECT_EQ(Last.Y, 199.f);
  EXPECT_EQ(Record.At(52.f, 187.f).size(), 1u) << "one frame";
}

TEST_F(PawnHudTest, HiddenEmptyAndMissingFireTeamsDrawNothing) {
  AUnit* Hidden = SubUnit(0, FVector(1000, 0, 0), 1);
  Hidden->UnitFlags |= AUnit::bHiddenOnCompass;
  AUnit* Empty = SubUnit(1, FVector(1000, 0, 0), 2);
  Empty->MemberCount = 0;
  // The count now covers an entry that holds no unit, so the loop over the sub-units has to get
  // past a null pointer.
  Squad->SubUnitCount = 3;  // slot 2 empty
  PC->SelectedSubUnit = 7;  // beyond the slots
  Panel();
  EXPECT_TRUE(UnitTiles().empty());
}

TEST_F(PawnHudTest, AFixedSlotTeamSitsInItsSlot) {
  // The centroid is the one that puts a team at (138, 199) by direction; with the flag set, the
  // slot alone decides the place and the direction has no say.
  AUnit* Fixed = SubUnit(0, FVector(1000, 0, 0), 2);
  Fixed->UnitFlags |= AUnit::bFixedCompassSlot;
  Panel();
  const auto Tiles = UnitTiles();
  ASSERT_EQ(Tiles.size(), 1u);
  EXPECT_EQ(Tiles[0].X, 127.f);
  EXPECT_EQ(Tiles[0].Y, 249.f);
}

TEST_F(PawnHudTest, TheSilhouetteTakesThePanelsHealthColours) {
  struct FCase {
    INT Health;
    FColor Colour;
  };
  // Both sides of each threshold: the colour changes at 30, at 50 and at 80, with the lower bound
  // belonging to the better colour. The default health is 100, so points and percent are the same
  // number.
  const FCase Cases[] = {
      {29, FColor(185, 48, 38, 255)},  {30, FColor(223, 95, 28, 255)},  {49, FColor(223, 95, 28, 255)},
      {50, FColor(193, 188, 44, 255)}, {79, FColor(193, 188, 44, 255)}, {80, FColor(107, 147, 28, 255)},
  };
  for (const FCase& C : Cases) {
    Viewer->HitPoints = C.Health;
    Panel();
    const auto Standing = Record.At(142.f, 129.f);
    ASSERT_EQ(Standing.size(), 1u);
    EXPECT_EQ(Standing[0].Color, C.Colour) << C.Health;
    EXPECT_EQ(Standing[0].X, 144.f);
    EXPECT_EQ(Standing[0].Y, 222.f);
  }
  // Crouching picks another source rectangle in the same row of the atlas.
  Viewer->PawnFlags |= APawn::bCrouched;
  Panel();
  EXPECT_EQ(Record.At(167.f, 129.f).size(), 1u);
}

TEST_F(PawnHudTest, ProtectionTimersShowOnlyWithThePlayerStatistics) {
  // The pawn is given the level whose bStatPlayer flag the test switches.
  Viewer->XLevel = Level;
  Viewer->WarningShotLead = 2.f;
  Viewer->WarningShotRepeat = 1.f;
  Viewer->WarningShotWindow = 10.f;
  Level->bStatPlayer = 0;
  Panel();
  // The timers are text, so they are looked for among the measured strings, which must stay empty
  // while the flag is off.
  EXPECT_TRUE(Record.Measured.empty());
  Level->bStatPlayer = 1;
  Panel();
  ASSERT_EQ(Record.Measured.size(), 3u);
  EXPECT_EQ(Record.Measured[0], "1st Remaining: 2.000000");
  EXPECT_EQ(Record.Measured[1], "2nd Remaining: 1.000000");
  EXPECT_EQ(Record.Measured[2], "[PROTECTED]: First Timer");
}

TEST_F(PawnHudTest, TheCounterBoxShowsInItsGameModeWithThePulse) {
  Panel();
  EXPECT_TRUE(Record.At(412.f, 205.f).empty());
  PC->GameStatus.GameMode = 1;
  // A pulse seen at 1 of a duration of 2 is half way, which gives the 0.5 in the expected alpha.
  Squad->PulseDuration = 2.f;
  Viewer->TilePulseSeen = 1.f;
  Panel();
  const auto Box = Record.At(412.f, 205.f);
  ASSERT_EQ(Box.size(), 1u);
  EXPECT_EQ(Box[0].X, 32.f + 120.f);
  // Measured up from the lower edge of the safe area: 24 + 432 - 46 = 410.
  EXPECT_EQ(Box[0].Y, 24.f + 432.f - 46.f);
  const auto Figure = Record.At(142.f, 129.f);
  // The silhouette of the panel comes first and the same figure in the counter box second; without
  // the game mode there is just the one.
  ASSERT_EQ(Figure.size(), 2u);
  EXPECT_EQ(Figure[1].Color.A, 153);  // 51 + 204 x 0.5
}

}  // namespace

namespace {

// In multiplayer a human player's pawn is labelled by name for its own team
// only, never for its own player.
TEST_F(PawnHudTest, HumanPlayersAreLabelledByNameForTheirTeam) {
  Info->NetworkMode = NM_ListenServer;
  // Makes PC the level's first controller, with a HUD and a player info of team 1, so that there
  // is a local player to compare the other pawns with.
  Info->FirstController = PC;
  PC->HudObject = HUD;
  PC->PlayerInfo = MakePlayerInfo(1);
  Viewer->TeamIndex = 1;
  // The team is written both to the player info and to the pawn, so the two agree whichever one is
  // read.
  auto Player = [&](const FVector& Where, INT Team, UBOOL bBot) {
    AInfantry* Pawn = Labelled(Where);
    AController* C = (AController*)Make(AController::StaticClass());
    C->PlayerInfo = MakePlayerInfo(Team, bBot);
    Pawn->Controller = C;
    Pawn->TeamIndex = (BYTE)Team;
    return Pawn;
  };
  AInfantry* Mate = Player(FVector(500, 0, 0), 1, 0);
  Mate->DrawSelfForZULHud(Canvas, HUD, nullptr, 1);
  EXPECT_EQ(Record.Bounded.size(), 1u) << "the name, no unit kind";
  Record.Clear();
  Mate->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_TRUE(UnitTiles().empty()) << "a human's label has no tile";

  AInfantry* Enemy = Player(FVector(500, 50, 0), 2, 0);
  Enemy->DrawSelfForZULHud(Canvas, HUD, nullptr, 1);
  EXPECT_TRUE(Record.Bounded.empty());
  // A bot is labelled as the viewer's command sees it: its unit tile.
  AInfantry* Bot = Player(FVector(500, -50, 0), 2, 1);
  // The bot is on team 2, not the viewer's, yet keeps its tile because Labelled put its unit under
  // the viewer's squad. No earlier draw left a unit tile, so the one counted is the bot's.
  Bot->DrawSelfForZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_EQ(UnitTiles().size(), 1u);
  // The player's own pawn: no label.
  Viewer->LastRenderedTime = Now;
  Viewer->Controller = PC;
  Record.Clear();
  // The viewer's render time was renewed above, so the missing label is not owed to the rule about
  // pawns not drawn this frame.
  Viewer->DrawSelfForZULHud(Canvas, HUD, nullptr, 1);
  EXPECT_TRUE(Record.Bounded.empty());
}

TEST_F(PawnHudTest, TheCounterTextShowsThePlayersCounter) {
  Info->FirstController = PC;
  PC->HudObject = HUD;
  PC->PlayerInfo = MakePlayerInfo(1);
  // Score exists only as a variable of the script class, so it is written by name.
  Field<INT>(PC->PlayerInfo, "Score") = 7;
  Panel(1);
  EXPECT_TRUE(Record.Measured.empty()) << "only in its game mode";
  PC->GameStatus.GameMode = 1;
  Panel(1);
  ASSERT_EQ(Record.Measured.size(), 1u);
  EXPECT_EQ(Record.Measured[0], "7");
}

}  // namespace
