// The soldier tests' fixture: the zulBase fixture's level with the
// zulCharacters classes registered, zulCharacters.u composed and loaded (so
// the native binds as on the disc), and a script package "zulCharTest" whose
// soldier answers the events the pawns raise; and a recording canvas that
// keeps every tile, measured text and bounded text the HUD code draws,
// projecting world points to the canvas as (X, Y).
#pragma once

#include <string>
#include <vector>

#include "Tests/Support/Engine/PresentationTestDoubles.h"
#include "Tests/zulBase/zulBaseTestFixture.h"

class AInfantry;

// What a UTestHudCanvas drew.
struct FHudRecord {
  struct FTile {
    UMaterial* Material;
    FLOAT X, Y, XL, YL, U, V, UL, VL;
    FColor Color;
    UBOOL bRotated;
    INT Yaw;
  };
  std::vector<FTile> Tiles;
  std::vector<std::string> Measured;  // NativeStrLen's texts
  std::vector<std::string> Bounded;   // DrawTextBounded's texts
  void Clear() {
    Tiles.clear();
    Measured.clear();
    Bounded.clear();
  }
  // The tiles whose source rectangle starts at (U, V).
  std::vector<FTile> At(FLOAT U, FLOAT V) const {
    std::vector<FTile> Out;
    for (const FTile& T : Tiles)
      if (T.U == U && T.V == V)
        Out.push_back(T);
    return Out;
  }
};

class UTestHudCanvas : public UTestRecordingCanvas {
  DECLARE_CLASS(UTestHudCanvas, UTestRecordingCanvas, CLASS_Transient, "EngineTest")

public:
  FHudRecord* Record;  // set by the test before use

  virtual ~UTestHudCanvas() { ConditionalDestroy(); }
  void DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                FLOAT Z, FPlane Color, FPlane Fog) override;
  void DrawTileRotated(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                       FLOAT Z, FPlane Color, FPlane Fog, FLOAT PivotX, FLOAT PivotY,
                       const FRotator& Rotation) override;
  FVector ScreenProject(const FVector& Location) override { return FVector(Location.X, Location.Y, 1.f); }
  // Every text is 10 x 8 at any scale.
  void NativeStrLen(const FString& Text, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY) override;
  void DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL, FLOAT& YL,
                       FLOAT ScaleX, FLOAT ScaleY, INT bMeasureOnly) override;
};

class FzulCharactersTest : public FzulBaseTest {
public:
  void SetUp() override;
  // A zulCharTest.TestSoldier (an infantry pawn) at Location with 100 hit
  // points and a default health of 100.
  AInfantry* PlaceSoldier(const TCHAR* Name, const FVector& Location = FVector(0, 0, 0));
  // A zulCharTest.TestPlayerInfo of a TestTeam of TeamIndex, a human's
  // unless bBot.
  AActor* MakePlayerInfo(INT TeamIndex, UBOOL bBot = 0);
  // A canvas recording into Record.
  UTestHudCanvas* MakeCanvas();

  FHudRecord Record;
};
