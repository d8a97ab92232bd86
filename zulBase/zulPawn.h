// The game's pawn (package "zulBase"), the base of every infantry and vehicle
// pawn: teammate and enemy iteration through the level's pawn list, the
// walking bob of the first-person view, the eye point of a posture, the held
// weapon's draw offset, warning-shot timing for AI gunners and the head
// look-at toward the player. Decisions stay in script and the AI. Main thread
// only.
#pragma once

#include "Engine/Animation/AnimPawn.h"

class AUnit;
class AzulHUD;
class ATurretWeapon;
class AzulPawnList;
class AzulPawn;

struct AzulPawn_eventGetDefaultHealth_Parms {
  INT ReturnValue;
};
struct AzulPawn_execGetNextTeammate_Parms {
  INT Index;
  AzulPawn* Pawn;
  INT ReturnValue;
};
typedef AzulPawn_execGetNextTeammate_Parms AzulPawn_execGetNextEnemy_Parms;
struct AzulPawn_execGetNextTeammateByTeam_Parms {
  INT Team;
  INT Index;
  AzulPawn* Pawn;
  INT ReturnValue;
};
typedef AzulPawn_execGetNextTeammateByTeam_Parms AzulPawn_execGetNextEnemyByTeam_Parms;
struct AzulPawn_execCalculateWalkingWalkBob_Parms {
  FLOAT DeltaTime;
  FVector Y;
};
struct AzulPawn_execGetEyePointAtPosture_Parms {
  INT Posture;
  FVector Location;
  DWORD bAimPoint;  // a script bool
  FVector ReturnValue;
};
struct AzulPawn_execCalcDrawOffset_Parms {
  AInventory* Inv;
  FVector ReturnValue;
};

class AzulPawn : public AAnimPawn {
  DECLARE_CLASS(AzulPawn, AAnimPawn, 0x4, "zulBase")

public:
  // Postures of the eye point; other values keep the eye height.
  enum { POSTURE_Crouching = 1, POSTURE_Standing = 2 };
  // First flag word.
  static constexpr DWORD bLookAtPlayer = 0x80000000u;   // the AI pawn turns its head to a close player facing it
  static constexpr DWORD bWarningShots = 0x40000000u;   // DoWarningShot may answer true
  static constexpr DWORD bEyeAtLocation = 0x20000000u;  // the eye point is the location itself
  // Second flag word.
  static constexpr DWORD bLookingAtPlayer = 0x80000000u;
  // Third flag word.
  static constexpr DWORD bNoLookAt = 0x80000000u;
  // Fourth flag word: what the soldier AI reads of the pawn.
  static constexpr DWORD bPrioritizeVehicles = 0x80000000u;
  static constexpr DWORD bVulnerableOnlyInRange = 0x40000000u;  // hit only within VulnerableRange
  static constexpr DWORD bNeedsDoubleCover = 0x20000000u;
  static constexpr DWORD bUseCoverRouting = 0x10000000u;        // the pawn wants cover-aware routes
  static constexpr DWORD bFullyExposed = 0x08000000u;           // read by the AI's exposure

  DWORD zulPawnFlags;
  AUnit* Unit;  // the squad or fire team of the pawn
  FLOAT CrouchEyeDrop;  // eye height difference between standing and crouching
  FLOAT AimPointDrop;   // how far below the eye the body aim point lies
  // Warning shots: the window's start (0 none), the rhythm's mark, and the
  // lead, repeat, gap and window lengths in seconds.
  FLOAT WarningShotStart;
  FLOAT WarningShotMark;
  FLOAT WarningShotLead;
  FLOAT WarningShotRepeat;
  FLOAT WarningShotGap;
  FLOAT WarningShotWindow;
  FLOAT SmoothedSpeed;  // the speed the walking bob follows
  FLOAT TurnFatigue;
  FLOAT TurnFatigueInterval;
  FLOAT NextTurnFatigueTime;
  FLOAT TilePulseScale;
  FLOAT TilePulseSeen;
  FLOAT LookCheckInterval;
  FLOAT NextLookCheckTime;
  DWORD zulPawnLookFlags;
  APawn* LookTarget;      // the player's pawn looked at
  FLOAT LookMaxDistance;  // within it the player is looked at
  FLOAT LookMinCos;       // least cosine of the facing toward the player
  DWORD zulPawnLookFlags2;
  FVector DrawOffsetAdjust;    // extra weapon draw offset
  UClass* CurrentWeaponClass;  // the held weapon's class, refreshed each tick
  // The bob state of the first-person view.
  FLOAT BobScale;
  FLOAT LandBob;
  FLOAT VerticalBob;
  FLOAT BobPhase;
  FVector WalkBob;
  // What the soldier AI reads.
  ATurretWeapon* Turret;              // the mounted weapon the pawn operates
  UActorLite* ClaimedNavPoint;
  UActorLite* RecentlyTouchedNavPoint;
  INT PawnIndex;  // the pawn's number in the AI's cache keys
  DWORD zulPawnAIFlags;
  FLOAT VulnerableRange;
  FLOAT WalkFatigueRate;
  FLOAT RunFatigueRate;
  FLOAT SprintFatigueRate;

  virtual ~AzulPawn() { ConditionalDestroy(); }

  // Names registered, AActor::Tick; then the weapon class, the player's aim
  // or the AI pawn's look-at checks.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // Mounted while operating a mounted weapon, too.
  UBOOL IsMounted() override { return Turret != nullptr || APawn::IsMounted(); }
  // The muzzle of the mounted weapon, as its script tells it.
  UBOOL MountedMuzzleLocation(FVector& Location) override;
  // Names registered before the base's.
  void Spawned() override;
  // After the base's: no navigation point keeps this pawn as its claimer.
  void PostScriptDestroyed() override;

  // The level's pawn list (its info's GetPawnList), or none.
  AzulPawnList* GetPawnList();
  // Iterators over the pawn list (-1 without a list or a further pawn; Pawn
  // left alone without a list). Teammates skip this pawn.
  INT GetNextTeammate(INT Index, AzulPawn*& Pawn);
  INT GetNextTeammateByTeam(INT Team, INT Index, AzulPawn*& Pawn);
  INT GetNextEnemy(INT Index, AzulPawn*& Pawn);
  // The enemy of team 1 is 2 and of 2 is 1; any other team gives -1.
  INT GetNextEnemyByTeam(INT Team, INT Index, AzulPawn*& Pawn);
  // Moves the bob state one step of DeltaTime toward the velocity.
  void CalculateWalkingWalkBob(FLOAT DeltaTime, const FVector& Y);
  // Location raised to the eye of Posture; bAimPoint lowers it to the body's
  // aim point.
  FVector GetEyePointAtPosture(INT Posture, const FVector& Location, INT bAimPoint);
  FVector GetLocationAsIfStanding();
  // Whether the next shot at this pawn is a warning shot.
  UBOOL DoWarningShot();
  UBOOL HasSpecialDeadlockProtection();
  // Where the held item Inv is drawn in first person, relative to the pawn.
  FVector CalcDrawOffset(AInventory* Inv);
  // The pawn's default health as script gives it (0 without the event).
  INT eventGetDefaultHealth();

  // The label over the pawn (zulPawnHud.cpp): Mode 0 its unit tile in health
  // colour and its bone icon, any other Mode its name; each fades out 0.75 s
  // after it was raised. Only with a game HUD.
  void DrawSelfForZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* FontInfo, INT Mode) override;
  // Unit's tile at (X, Y) in the canvas's draw colour, swelling while the
  // unit's pulse runs in multiplayer; nothing for a tile kind of 3 or more.
  void DrawUnitTile(UCanvas* Canvas, AzulHUD* HUD, INT X, INT Y, AUnit* Unit);

  DECLARE_FUNCTION(execGetEyePointAtPosture);
  DECLARE_FUNCTION(execCalculateWalkingWalkBob);
  DECLARE_FUNCTION(execGetNextEnemyByTeam);
  DECLARE_FUNCTION(execGetNextEnemy);
  DECLARE_FUNCTION(execGetNextTeammateByTeam);
  DECLARE_FUNCTION(execGetNextTeammate);
  DECLARE_FUNCTION(execCalcDrawOffset);

private:
  // The look-at checks of an AI pawn's tick.
  void UpdateLookAtPlayer();
};

// Whether the AI's target Pawn no longer counts: none, destroyed, or out of hit points.
inline UBOOL IsGoneTarget(APawn* Pawn) {
  return !Pawn || (Pawn->ActorFlags & AActor::bDestroyed) || Pawn->HitPoints <= 0;
}

extern FNativeEntry GzulBaseAzulPawnNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulPawn)
