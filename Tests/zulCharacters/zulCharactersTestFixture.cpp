/*
 * Keeps a list of what the HUD code draws and prepares the script classes its pawns are made from.
 * The canvas overrides append to the FHudRecord that MakeCanvas attaches and paint nothing
 * themselves. SetUp registers the native classes, writes and loads their package and then composes
 * a small test package on top. That order matters, because the test soldier extends a class of the
 * loaded package, and PlaceSoldier and MakePlayerInfo look their classes up in the composed one.
 */
#include "Tests/zulCharacters/zulCharactersTestFixture.h"

#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "zulCharacters/KettrowPawn.h"
#include "zulCharacters/zulCharactersClasses.h"

IMPLEMENT_CLASS(UTestHudCanvas)

void UTestHudCanvas::DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                              FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog) {
  // Without a record the tile is dropped. The two trailing zeros mark it as not rotated, with no
  // yaw.
  if (Record)
    Record->Tiles.push_back({Material, X, Y, XL, YL, U, V, UL, VL, FColor(Color), 0, 0});
}

void UTestHudCanvas::DrawTileRotated(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V,
                                     FLOAT UL, FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog, FLOAT PivotX,
                                     FLOAT PivotY, const FRotator& Rotation) {
  if (Record)
    Record->Tiles.push_back({Material, X, Y, XL, YL, U, V, UL, VL, FColor(Color), 1, Rotation.Yaw});
}

void UTestHudCanvas::NativeStrLen(const FString& Text, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY) {
  if (Record)
    Record->Measured.push_back(*Text);
  // A fixed size keeps text layout independent of any font.
  XL = 10.f;
  YL = 8.f;
}

void UTestHudCanvas::DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL,
                                     FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY, INT bMeasureOnly) {
  // Calls that only measure are left out, so Bounded lists drawn text alone. The position and size
  // references stay as the caller set them.
  if (Record && !bMeasureOnly)
    Record->Bounded.push_back(Text);
}

namespace {

// Native 161 is AddEqual_IntInt.
const char* const kzulCharTestDeclarations = R"(
package zulCharTest
class TestSoldier extends zulCharacters.Infantry
  var int Health
  var int Bursts
  event GetDefaultHealth
    code
      return
      instance Health
    end
  event FireWeaponBurst
    code
      native 161
      instance Bursts
      intone
      endparms
      return
      nothing
    end
  event GetCharacterRankName
    code
      return
      stringconst "Sgt"
    end

class TestTeam extends Engine.Actor
  var int TeamIndex

class TestPlayerInfo extends Engine.Actor
  var bool bBot
  var object(TestTeam) Team
  var int Score
)";

}  // namespace

void FzulCharactersTest::SetUp() {
  FzulBaseTest::SetUp();
  RegisterzulCharactersClasses();
  // SetUp runs for every test, but the static initializer runs once per process, so the lookups
  // are not added again each time.
  static const bool bLookups = [] {
    for (FNativeLookupFunc Find : GzulCharactersNativeLookups)
      AddNativeLookup(Find);
    return true;
  }();
  (void)bLookups;
  FString Error;
  ASSERT_TRUE(WriteComposedTablePackage("zulCharacters", &Error)) << *Error;
  ResetOtherLoaders();
  ASSERT_NE(UObject::LoadPackage(nullptr, "zulCharacters", 0), nullptr) << Warn.All();
  ASSERT_NE(ComposeScriptPackage("zulCharTest", kzulCharTestDeclarations), nullptr);
}

AInfantry* FzulCharactersTest::PlaceSoldier(const TCHAR* Name, const FVector& Location) {
  UClass* Class =
      (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulCharTest.TestSoldier");
  EXPECT_NE(Class, nullptr) << Warn.All();
  AInfantry* Soldier = (AInfantry*)PlacePawn(Name, Location, Class);
  // The script soldier's GetDefaultHealth returns this variable, so health given in points reads
  // as percent.
  Field<INT>(Soldier, "Health") = 100;
  return Soldier;
}

AActor* FzulCharactersTest::MakePlayerInfo(INT TeamIndex, UBOOL bBot) {
  AActor* Team = (AActor*)Make((UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulCharTest.TestTeam"));
  Field<INT>(Team, "TeamIndex") = TeamIndex;
  AActor* Info =
      (AActor*)Make((UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulCharTest.TestPlayerInfo"));
  Field<UObject*>(Info, "Team") = Team;
  // A script bool is one bit of a shared DWORD, so only its own mask is set and neighbouring flags
  // are kept.
  if (bBot)
    Field<DWORD>(Info, "bBot") |= FindField<UBoolProperty>(Info->GetClass(), "bBot")->BitMask;
  return Info;
}

UTestHudCanvas* FzulCharactersTest::MakeCanvas() {
  UTestHudCanvas* Canvas = (UTestHudCanvas*)Make(UTestHudCanvas::StaticClass());
  Canvas->Record = &Record;
  Canvas->DrawStyle = STY_Normal;
  Canvas->DrawColor = FColor(255, 255, 255, 255);
  return Canvas;
}
