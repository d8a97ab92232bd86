// The pawn: the actor a controller possesses and moves, with its data as
// native code uses it, and the engine pawns AScout and AVehicle. Engine code
// may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AController;
class ALadderVolume;
class AInventory;
class AWeapon;

struct APawn_eventHeadVolumeChange_Parms {
  APhysicsVolume* NewHeadVolume;
};
// Movement-animation events.
struct APawn_eventVelocitySetToWalking_Parms {
  FLOAT Speed;
};
typedef APawn_eventVelocitySetToWalking_Parms APawn_eventVelocitySetToRunning_Parms;
struct APawn_eventPlayLandingAnimation_Parms {
  FLOAT ImpactVel;
};

// The events of the first-person draw offset.
struct APawn_eventModifiedPlayerViewOffset_Parms {
  AInventory* Item;
  FVector ReturnValue;
};
struct APawn_eventGetViewRotation_Parms {
  FRotator ReturnValue;
};
struct APawn_eventWeaponBob_Parms {
  FLOAT BobDamping;
  FVector ReturnValue;
};
struct APawn_eventCameraShake_Parms {
  FVector ReturnValue;
};

// What one test move of the reachability tests did.
enum ETestMoveResult {
  TESTMOVE_Stopped = 0,  // moved less than asked, or was put back
  TESTMOVE_Moved = 1,
  TESTMOVE_Fell = 2,     // a walking step would leave the floor
  TESTMOVE_HitGoal = 5,  // touched the goal, which is no navigation point
};

// The network position record; its constructor writes nothing.
struct FCompressedPosition {
  FVector Location;
  FRotator Rotation;
  FVector Velocity;
};

class APawn : public AActor {
  DECLARE_CLASS(APawn, AActor, 0x804, "Engine")

public:
  // The script defaults of the movement fields (Engine/Movement/MovementDefaults.cpp).
  void StaticConstructor();
  // First flag word.
  static constexpr DWORD bHoldCrouch = 0x80000000u;
  static constexpr DWORD bCrouched = 0x40000000u;
  static constexpr DWORD bProne = 0x20000000u;
  static constexpr DWORD bSlowingDown = 0x10000000u;
  static constexpr DWORD bUsesJumpRoutes = 0x08000000u;
  static constexpr DWORD bMayJump = 0x04000000u;
  static constexpr DWORD bMayWalk = 0x02000000u;
  static constexpr DWORD bMaySwim = 0x01000000u;
  static constexpr DWORD bMayFly = 0x00800000u;
  static constexpr DWORD bMayClimbLadders = 0x00400000u;
  static constexpr DWORD bHaltAtLedges = 0x00200000u;
  static constexpr DWORD bCarefulWalk = 0x00100000u;
  static constexpr DWORD bWalkSpeed = 0x00080000u;
  static constexpr DWORD bAltWalk = 0x00040000u;
  static constexpr DWORD bIsSprinting = 0x00020000u;
  static constexpr DWORD bCrouchRequest = 0x00010000u;
  static constexpr DWORD bTimedCrouch = 0x00008000u;
  static constexpr DWORD bProneRequest = 0x00004000u;
  static constexpr DWORD bTimedProne = 0x00002000u;
  static constexpr DWORD bProneAllowed = 0x00001000u;
  static constexpr DWORD bAlignToFloor = 0x00000800u;
  static constexpr DWORD bCanWalkOffLedges = 0x00000400u;
  static constexpr DWORD bIsWalkingOrFalling = 0x00000200u;
  // AnimState bits.
  static constexpr DWORD bAnimState_80000000 = 0x80000000u;
  static constexpr DWORD bAnimCrouched = 0x40000000u;
  static constexpr DWORD bAnimProne = 0x20000000u;
  static constexpr DWORD bAnimCarefulWalk = 0x10000000u;
  static constexpr DWORD bAnimWalkSpeed = 0x08000000u;
  static constexpr DWORD bAnimWasWalking = 0x04000000u;
  static constexpr DWORD bAnimVariantSeen = 0x02000000u;
  static constexpr DWORD bAnimSetUp = 0x01000000u;
  // Second flag word.
  static constexpr DWORD bHearsByTrace = 0x80000000u;
  static constexpr DWORD bHearsSameZone = 0x40000000u;
  static constexpr DWORD bHearsNearZone = 0x20000000u;
  static constexpr DWORD bHearsThroughWalls = 0x10000000u;
  static constexpr DWORD bHearsAroundCorners = 0x08000000u;
  static constexpr DWORD bWeaponBobs = 0x04000000u;
  static constexpr DWORD bAnimVariant = 0x02000000u;
  static constexpr DWORD bForceAnimChange = 0x01000000u;
  static constexpr DWORD bNoMovementAnim = 0x00800000u;
  static constexpr DWORD bCoastWhenStopped = 0x00400000u;
  static constexpr DWORD bKeepVelocity = 0x00200000u;
  static constexpr DWORD bForceLedgeFall = 0x00100000u;
  static constexpr DWORD bNoWallNotify = 0x00080000u;
  static constexpr DWORD bNoRotationMove = 0x00040000u;

  // Move flags of calcMoveFlags.
  enum : DWORD {
    MoveFlagWalk = 1,
    MoveFlagFly = 2,
    MoveFlagSwim = 4,
    MoveFlagJump = 8,
    MoveFlagDoor = 16,
    MoveFlagSpecial = 32,
    MoveFlagLadder = 64,
    MoveFlagPlayer = 512,
    // Every pawn has these three.
    REACH_Any = 0x100,
    REACH_Climb1 = 0x400,
    REACH_Climb2 = 0x800,
    // A search flag: links are tested without the pawn's size.
    REACH_IgnoreSize = 0x1000,
  };

  AController* Controller;
  DWORD PawnFlags;
  BYTE AnimPosture;
  BYTE LastAnimPosture;
  DWORD PawnFlags2;
  BYTE MovementPace;
  BYTE PawnKind;  // 1 and 2: blocked by brushes flagged for that kind
  FLOAT TargetSpeedScale;
  FLOAT MaxSpeedScale;
  FLOAT HearingScale;
  FLOAT AlertnessBias;
  FLOAT SightRange;
  FLOAT SightConeCosine;
  FLOAT AveragePhysicsTime;
  UActorLite* Anchor;
  UActorLite* LastGoodAnchor;
  FLOAT AnchorSetTime;
  FLOAT ArrivalOffset;
  FLOAT NextLegRadius;
  FVector SerpentineDir;
  FLOAT SerpentineDist;
  FLOAT SerpentineTime;
  FLOAT GroundSpeed;
  FLOAT JumpSpeed;
  FLOAT SafeFallSpeed;
  AWeapon* Weapon;
  AInventory* CurrentItem;
  FLOAT EyeHeight;      // AI eye height above the location
  FLOAT LiveEyeHeight;  // smoothed view height of the local player
  FVector GroundNormal;
  INT HitPoints;
  FVector NoiseSpotA;
  FLOAT NoiseTimeA;
  FLOAT NoiseLoudnessA;
  FVector NoiseSpotB;
  FLOAT NoiseTimeB;
  FLOAT NoiseLoudnessB;
  FLOAT NoiseScale;
  FCompressedPosition CompressedPosition;
  APhysicsVolume* HeadVolume;  // the physics volume at eye level
  FLOAT SoundVolumeScale;      // factor on the volume of sounds the pawn is responsible for
  // Movement animation (PawnAnimation.cpp): rate factors, the movement yaw,
  // the remembered state between updates, and script's names and settings.
  FLOAT RunSideRateScale;
  FLOAT RunBackRateScale;
  FLOAT WalkForwardRateScale;
  FLOAT WalkSideRateScale;
  FLOAT WalkBackRateScale;
  FLOAT CrouchForwardRateScale;
  FLOAT CrouchSideRateScale;
  FLOAT CrouchBackRateScale;
  FLOAT WalkThresholdScale;  // walk threshold = GroundSpeed * this
  INT MoveYawOffset;         // movement yaw relative to the playing direction animation
  ALadderVolume* ClimbedLadder;
  DWORD AnimState;
  BYTE LastAnimPhysics;
  FLOAT LastAnimYaw;
  FVector AnimChangeVector;  // while not zero a still pawn raises ChangeAnimation
  FLOAT MoveAnimRefSpeed;    // ground speed at which the movement animations play at their own rate
  FName MoveAnims[4];        // channels 4 forward, 5 backward, 6 side positive, 7 side negative
  FName TurnAnimNegative;    // channel 3
  FName TurnAnimPositive;    // channel 2
  FLOAT MoveAnimBlendTime;
  FLOAT MoveAnimHoldUntil;
  FLOAT SideBlendBoostForward;
  FLOAT SideBlendBoostBackward;
  FLOAT LastForwardDot;
  FLOAT LastSideDot;
  FLOAT ForwardDotDecay;
  FLOAT SideDotDecay;
  FLOAT LastForwardRateScale;
  FLOAT LastBackRateScale;
  FLOAT LastSideRateScale;
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit PawnString1;
  FStringNoInit PawnString2;
  FStringNoInit PawnString3;
  FStringNoInit PawnString4;
  FStringNoInit PawnString5;
  // The tick's and the latent moves' own data, after the rest.
  static constexpr DWORD bAlwaysUpdateEyeHeight = 0x80000000u;
  static constexpr DWORD bWalksWhenSimulated = 0x40000000u;
  static constexpr DWORD bCanUseLadders = 0x20000000u;
  static constexpr DWORD bNoSimulatedFalling = 0x10000000u;
  static constexpr DWORD bAnimatesMovement = 0x08000000u;
  static constexpr DWORD bHiddenFromAI = 0x04000000u;
  static constexpr DWORD bRotateAllAxes = 0x02000000u;
  DWORD PawnTickFlags;
  FLOAT BreathTimeLeft;     // seconds of breath left; 0: not counting
  // Movement: speeds per mode, acceleration, speed factors and posture sizes.
  FLOAT WaterSpeed;
  FLOAT AirSpeed;
  FLOAT LadderSpeed;
  FLOAT AccelRate;
  FLOAT AirControl;             // fraction of AccelRate while falling
  FLOAT WalkingPct;             // speed fraction of a slow walk
  FLOAT CrouchedPct;            // speed fraction while crouched
  FLOAT StrafeSpeedScale;
  FLOAT BackwardSpeedScale;
  FLOAT SpeedScale;             // further top-speed factor when below 1
  FLOAT SpeedLimitScale;        // factor on the mode's top speed when below 1
  FLOAT BrakingFactor;          // deceleration factor without acceleration
  FVector FallingForce;         // extra acceleration while falling
  FLOAT DistanceToDestination;  // counted down by walking; a sub-step past it is undone
  FLOAT CrouchHeight;
  FLOAT CrouchRadius;
  FLOAT ProneHeight;
  FLOAT ProneRadius;
  FLOAT CrouchTimer;  // seconds left of a timed crouch request
  FLOAT ProneTimer;   // seconds left of a timed prone request
  FLOAT OldZ;                // Location.Z at the start of the last physics tick
  FVector OldAcceleration;   // Acceleration at the end of the last physics tick
  // Navigation: steering, reachability and routes (Engine/Movement/).
  static constexpr DWORD bFreeSteering = 0x80000000u;      // fliers and swimmers steer in 3D
  static constexpr DWORD bTurretAiming = 0x40000000u;      // rotateToward aims the turret
  static constexpr DWORD bRotationFixed = 0x20000000u;     // rotateToward leaves the pawn alone
  static constexpr DWORD bCanJumpObstacles = 0x10000000u;  // the wall adjustment may jump low obstacles
  static constexpr DWORD bDoubleJumpHeight = 0x08000000u;  // obstacle jumps test twice the height
  static constexpr DWORD bObstacleJump = 0x04000000u;      // the wall adjustment started an obstacle jump
  DWORD NavigationFlags;
  FLOAT PawnReachRange;     // extra reach toward pawn goals (capped at 1.5 x CollisionRadius)
  FLOAT LowLinkSpeed;       // speed factor on links lower than the standing pawn
  FLOAT LastRouteFailTime;  // level time of the last search without a start anchor
  FLOAT LateralAllowance;   // sideways room the AI route follower allows on the current leg
  BYTE TeamIndex;           // 1 or 2; anything else is no team
  BYTE AimingState;         // 3: aiming down the sights (the AI's error takes the weapon's aiming scale)
  // A count the game keeps on the pawn: at most 1 while its controller has
  // flag bit 28 set, the player's aim assist passes the pawn by.
  BYTE AimAssistCount;
  UClass* HurtImmunity;     // pain volumes of this damage kind do not hurt
  FLOAT HeadScale;          // the head's scale; LinkMesh re-applies it when not 1
  // Animation state the animated pawn keeps (Engine/Animation/AnimPawn.cpp).
  static constexpr DWORD bAnimUpdateDisabled = 0x80000000u;  // no movement animation or look
  INT DesiredRootYaw;        // yaw the root bone turns toward
  FName OverrideAnimName;    // an animation playing over the movement animation; cleared at its end
  DWORD PawnAnimFlags;
  BYTE OldPhysics;           // PhysicsMode at the last movement update
  FLOAT OldRotYaw;           // Rotation.Yaw at the last movement update
  INT AnimWaitCount;         // while above 0, script waits for AnimWaitChannel's end
  INT AnimWaitChannel;
  FVector EyeBob;            // added to the eye point
  // Offset of the view from the eyes: the aim assist's trace starts at the
  // location raised by the eye height plus this.
  FVector ViewOffset;

  virtual ~APawn() { ConditionalDestroy(); }

  UBOOL IsAPawn() override { return 1; }
  void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;

  // Whether a player controller controls the pawn.
  UBOOL IsHumanControlled();
  void eventHeadVolumeChange(APhysicsVolume* NewHeadVolume);
  // Raises "SetHeadScale" (Engine/Animation/AnimationNatives.cpp).
  void eventSetHeadScale(FLOAT NewScale);
  APawn* GetAPawn() override { return this; }
  // Owner, base and bumps (ActorAttachment.cpp, LevelMove.cpp): the floor
  // normal goes to GroundNormal; the controller sees a bump first.
  void SetBase(AActor* NewBase, FVector NewFloor = FVector(0, 0, 1), INT bNotifyActor = 1) override;
  void NotifyBump(AActor* Other) override;

  // The level tick's part of the pawn (ActorTick.cpp): a pawn ticks after its
  // owner and its controller, and counts as player-controlled when its
  // controller is a local player's.
  UBOOL CheckOwnerUpdated() override;
  UBOOL PlayerControlled() override { return IsLocallyControlled(); }
  UBOOL IsLocallyControlled();
  UBOOL IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, FVector SrcLocation) override { return 0; }
  UBOOL CacheNetRelevancy(UBOOL bIsRelevant, APlayerController* RealViewer, AActor* Viewer) { return 0; }

  // Operations APawn adds, in slot order: steering (PawnSteering.cpp) and
  // reachability (PawnReachability.cpp).
  virtual UBOOL moveToward(const FVector& Dest, UActorLite* GoalActor);
  virtual void rotateToward(UActorLite* Focus, FVector FocalPoint);
  virtual UBOOL ReachedDestination(FVector Dir, UActorLite* GoalActor);
  virtual INT pointReachable(FVector Dest, INT bKnowVisible = 0);
  virtual INT actorReachable(UActorLite* Other, UBOOL bKnowVisible = 0, UBOOL bNoAnchorCheck = 0);
  virtual UBOOL HurtByVolume(UActorLite* V);
  virtual UBOOL RejectPathEarly(UActorLite* Node) { return 0; }
  virtual INT calcMoveFlags();
  // The pawn's turning after its move (Engine/Movement/ActorPhysics.cpp).
  virtual void physicsRotation(FLOAT DeltaTime, FVector OldVelocity);
  virtual void UpdateMovementAnimation(FLOAT DeltaSeconds);
  virtual UBOOL AllowThroughBlockPlayersSpecialVolume(AActor* Volume);
  // The mounted flag: the pawn operates a vehicle (it is one) or a mounted
  // weapon (the game's pawn answers that).
  virtual UBOOL IsMounted();

  // The tick steps of a pawn (PawnTick.cpp).
  void TickSimulated(FLOAT DeltaSeconds) override;
  void TickSpecial(FLOAT DeltaSeconds) override;
  void eventUpdateEyeHeight(FLOAT DeltaSeconds);
  void eventBreathTimer();

  // ReachedDestination's test for a pawn of cylinder Radius and Height whose
  // class default height is DefaultHeight (vehicles pass their AI extents).
  UBOOL ReachedDestinationWithin(FVector Dir, UActorLite* GoalActor, FLOAT Radius, FLOAT Height, FLOAT DefaultHeight);
  // Anchor = node; a node also becomes LastGoodAnchor at the level time.
  void SetAnchor(UActorLite* NewAnchor);

  // Steering (Engine/Movement/PawnSteering.cpp).
  void setMoveTimer(FLOAT MoveSize);
  FLOAT GetMaxSpeed();
  void StartNewSerpentine(FVector LinkDir, FVector LinkStart);
  void ClearSerpentine();
  // Reachability by test moves; every test leaves the pawn as found
  // (Engine/Movement/PawnReachability.cpp). Results are reach flags, 0: no.
  INT Reachable(FVector Dest, UActorLite* Goal);
  // The body a reach test toward an actor stands for: its cylinder, whether
  // the anchor's edge is tested without size (and the move flags then
  // masked), and the largest squared distance to a navigation point.
  struct FReachBody {
    FLOAT Radius;
    FLOAT Height;
    UBOOL bNoSizeFromAnchor;
    FLOAT MaxNodeDistSquared;
  };
  // actorReachable for that body up to the final reach test: the answer, or
  // -1 with Dest where the final test (Reachable or a vehicle's own) goes.
  INT actorReachableAs(UActorLite* Goal, UBOOL bKnowVisible, UBOOL bNoAnchorCheck, const FReachBody& Body,
                       FVector& Dest);
  INT walkReachable(FVector Dest, INT ReachFlags, UActorLite* Goal);
  INT flyReachable(FVector Dest, INT ReachFlags, UActorLite* Goal);
  INT swimReachable(FVector Dest, INT ReachFlags, UActorLite* Goal);
  INT ladderReachable(FVector Dest, INT ReachFlags, UActorLite* Goal);
  INT kineticReachable(FVector Dest, INT ReachFlags, UActorLite* Goal);
  // Single test moves: ETestMoveResult values.
  INT walkMove(FVector Delta, FCheckResult& Hit, UActorLite* Goal, FLOAT MinDist);
  INT flyMove(FVector Delta, UActorLite* Goal, FLOAT MinDist);
  INT swimMove(FVector Delta, UActorLite* Goal, FLOAT MinDist);
  INT HitGoal(UActorLite* Goal);
  // Jumps: a simulated throw (1: landed away from the start), a step up,
  // the best jump toward a point, and the jump velocity toward it.
  INT jumpLanding(FVector TestVelocity, INT bMoveActor);
  INT FindJumpUp(FVector Dir);
  INT FindBestJump(FVector Dest);
  FVector SuggestJumpVelocity(FVector Dest, FLOAT XYSpeed, FLOAT BaseZ);
  // A way around a wall between the pawn and the controller's Destination.
  UBOOL PickWallAdjust(FVector HitNormal);
  UBOOL Pick3DWallAdjust(FVector HitNormal);
  // Routes (Engine/Movement/RouteSearch.cpp, AStarSearch.cpp).
  UBOOL ValidAnchor();
  FLOAT findPathToward(UActorLite* Goal, FVector Dest, FLOAT (*WeightFn)(UActorLite*, APawn*, FLOAT), FLOAT Weight,
                       INT bWeightDetours, TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq,
                       INT bCoverCost, FVector ThreatLocation);
  UActorLite* breadthPathTo(FLOAT (*WeightFn)(UActorLite*, APawn*, FLOAT), UActorLite* Start, INT MoveFlags,
                            FLOAT* Weight, INT bWeightDetours, INT bCoverCost, FVector ThreatLocation);
  UActorLite* CheckDetour(UActorLite* Best, UActorLite* Start, INT bWeightDetours);
  INT findAStarPathToward(FVector Dest, TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq, INT bCover,
                          FVector ThreatLocation, FLOAT CoverWeight);
  // Postures (Engine/Movement/PawnPostures.cpp). Each resizes the cylinder
  // keeping the feet in place, or is refused when the larger cylinder would
  // overlap a blocking actor. With bClientSimulation only the size and the
  // location change (no overlap test, PivotOffset, flags or events).
  void Crouch(INT bClientSimulation = 0);
  void UnCrouch(INT bClientSimulation = 0);
  void GoProne(INT bClientSimulation = 0);
  void GoUnProne(INT bClientSimulation = 0);
  // The posture requests of one physics tick, before and after the move.
  void ApplyPostureRequests(FLOAT DeltaSeconds);
  void EndPosturesAfterMove();

  // Movement physics (Engine/Movement/): one tick and the modes of pawns.
  void performPhysics(FLOAT DeltaSeconds) override;
  void processHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor) override;
  void processLanded(FVector HitLocation, FVector HitNormal, AActor* HitActor, FLOAT RemainingTime,
                     INT Iterations) override;
  void physFalling(FLOAT DeltaTime, INT Iterations) override;
  FRotator FindSlopeRotation(FVector FloorNormal, FRotator NewRotation) override;
  void SmoothHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor) override;
  void stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit) override;
  // Runs the mode's routine for what is left of the tick; nothing after 8
  // sub-steps or below 0.0003 s.
  void startNewPhysics(FLOAT DeltaTime, INT Iterations);
  // Walking (PawnWalking.cpp).
  void physWalking(FLOAT DeltaTime, INT Iterations);
  void calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid, INT bBrake,
                    INT bBuoyant);
  UBOOL CanCrouchWalk(const FVector& Start, const FVector& End) { return 0; }
  // Falling, flying and swimming (FallingPhysics.cpp).
  FVector NewFallVelocity(FVector OldVelocity, FVector OldAcceleration, FLOAT timeTick);
  void physFlying(FLOAT DeltaTime, INT Iterations);
  void physSwimming(FLOAT DeltaTime, INT Iterations);
  // Moves by Delta in water; the fraction of the move to redo after leaving it.
  FLOAT Swim(FVector Delta, FCheckResult& Hit);
  FVector findWaterLine(FVector InWater, FVector OutOfWater);
  void startSwimming(FVector OldLocation, FVector OldVelocity, FLOAT timeTick, FLOAT remainingTime, INT Iterations);
  // Ladders and walls and ceilings (SpecialPhysics.cpp).
  void physLadder(FLOAT DeltaTime, INT Iterations);
  void physSpider(FLOAT DeltaTime, INT Iterations);
  void SpiderstepUp(FVector DesiredDir, FVector Delta, FCheckResult& Hit);
  INT checkFloor(FVector Dir, FCheckResult& Hit);
  INT findNewFloor(FVector OldLocation, FLOAT DeltaTime, FLOAT remainingTime, INT Iterations);
  // What a pawn does at a ledge without floor: 1 to step back, 0 to fall
  // (MayFall goes to the controller first).
  UBOOL StepsBackAtLedge();
  // Falls off a ledge: Falling, and falling for Remaining seconds unless
  // script left FromMode.
  void FallFromLedge(BYTE FromMode, FLOAT Remaining, INT Iterations);
  void eventModifyVelocity(FLOAT DeltaTime, FVector OldVelocity);
  void eventStartCrouch(FLOAT HeightAdjust);
  void eventEndCrouch(FLOAT HeightAdjust);
  void eventStartProne(FLOAT HeightAdjust);
  void eventEndProne(FLOAT HeightAdjust);

  // Control queries, trace filter, draw offset and posture natives
  // (PawnQueries.cpp).
  APawn* GetPlayerPawn() const override;
  UBOOL IsPlayer() override;
  FLOAT GetNetPriority(AActor* Sent, FLOAT Time, FLOAT Lag) override { return 0.f; }
  UBOOL DelayScriptReplication(FLOAT LastFullUpdateTime) override;
  UBOOL RotateWithTeleportToRoot() override;
  void NotifyAnimEnd(INT Channel) override;
  UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
  // Destroyed or without hit points.
  UBOOL IsDead();
  // Whether the aim assist of Player (the player's pawn) may take this pawn
  // by the pawn's own rules; a plain pawn may be taken.
  virtual UBOOL AcceptsAimAssistFrom(APawn* Player) { return 1; }
  // Where the muzzle of the mounted weapon the pawn operates lies; false
  // when the pawn operates none.
  virtual UBOOL MountedMuzzleLocation(FVector& Location) { return 0; }
  // Where a first-person item is drawn, relative to the pawn.
  FVector CalcDrawOffset(AInventory* Item);
  FVector eventModifiedPlayerViewOffset(AInventory* Item);
  FRotator eventGetViewRotation();
  FVector eventWeaponBob(FLOAT BobDamping);
  FVector eventCameraShake();
  DECLARE_FUNCTION(execForceCrouch);
  DECLARE_FUNCTION(execForceGoProne);
  DECLARE_FUNCTION(execForceUnCrouch);
  DECLARE_FUNCTION(execReachedDestination);
  DECLARE_FUNCTION(execCheckEncroachment);
  DECLARE_FUNCTION(execCalcDrawOffset);

  // Movement animation (PawnAnimation.cpp): fades channels First to Last - 1.
  void ZeroMovementAlpha(INT First, INT Last, FLOAT BlendStep);
  void eventChangeAnimation();
  void eventVelocitySetToWalking(FLOAT Speed);
  void eventVelocitySetToRunning(FLOAT Speed);
  void eventPlayJump();
  void eventPlayFalling();
  void eventPlayLandingAnimation(FLOAT ImpactVel);
};

// The path builder's test pawn.
class AScout : public APawn {
  DECLARE_CLASS(AScout, APawn, 0x4, "Engine")

public:
  FLOAT MaxLandingVelocity;  // the hardest landing a jump simulation saw

  virtual ~AScout() { ConditionalDestroy(); }
};

struct AVehicle_eventSetWheelsScale_Parms {
  FLOAT NewScale;
};

// The engine's vehicle: an AI controller's move and turn commands become
// three driving inputs (Steering, Throttle, Rise, each -1 to 1) that the
// vehicle's own driving code reads; in modes other than the rigid-body one
// the pawn moves itself. Engine/Actors/VehicleSteering.cpp. Main thread only.
class AVehicle : public APawn {
  DECLARE_CLASS(AVehicle, APawn, 0x804, "Engine")

public:
  // VehicleFlags. The script layout packs declared bools from the top bit
  // down, so the native flags take the top bits; the script-only ones follow.
  static constexpr DWORD bDriving = 0x80000000u;
  static constexpr DWORD bOldDriving = 0x40000000u;      // bDriving after the last receive
  static constexpr DWORD bPivotTurn = 0x20000000u;       // stops and turns unless facing the way
  static constexpr DWORD bStrafeSteering = 0x10000000u;  // moves sideways; faces its focus
  static constexpr DWORD bBrakeInTurns = 0x08000000u;
  // VehicleFlags2.
  static constexpr DWORD bRiseOverObstacles = 0x80000000u;
  static constexpr DWORD bAimAtMoveTarget = 0x40000000u;

  DWORD VehicleFlags;
  BYTE StuckCount;  // stuck detections in a row
  BYTE Team;        // replicated
  BYTE OldTeam;     // Team after the last receive
  // After the bytes: the script layout would pack its bools into the first
  // word's free bits if it followed that word directly.
  DWORD VehicleFlags2;
  FLOAT Steering;   // +1 toward (Facing.Y, -Facing.X, 0)
  FLOAT Throttle;
  FLOAT Rise;
  FLOAT LastMovingTime;  // last seen faster than 100, or with Throttle 0
  FLOAT LastStuckTime;
  FLOAT LastMoveTowardTime;  // equal to now while moved this tick
  FLOAT OldThrottle;         // the Throttle the previous SteerVehicle left
  FLOAT LastObstacleCheckTime;
  FLOAT WheelsScale;  // replicated

  // WheelsScale before the receive being applied (one actor at a time).
  static FLOAT SavedWheelsScale;

  virtual ~AVehicle() { ConditionalDestroy(); }
  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  void PreNetReceive() override;
  // Raises TeamChanged, DrivingStatusChanged and SetWheelsScale, in that
  // order, for what the receive changed.
  void PostNetReceive() override;
  void performPhysics(FLOAT DeltaSeconds) override { APawn::performPhysics(DeltaSeconds); }
  // One tick toward Dest; true when the move is over.
  UBOOL moveToward(const FVector& Dest, UActorLite* Target) override;
  // The pawn's move flags with the constant part 0x1100.
  INT calcMoveFlags() override;

  using APawn::rotateToward;
  using APawn::setMoveTimer;
  // One tick of turning toward FaceActor, or the point FaceDir without one.
  virtual void rotateToward(AActor* FaceActor, FVector FaceDir);
  // True while stuck; a detection lasts a second.
  virtual UBOOL IsStuck();
  // The pawn's move timer for |MoveDir|, plus 2 s, plus 2 s more behind.
  virtual void setMoveTimer(FVector MoveDir);
  // Steering, Throttle, Rise and OldThrottle for a move along Direction
  // (its length the distance).
  void SteerVehicle(FVector Direction);

  void eventTeamChanged();
  void eventDrivingStatusChanged();
  void eventSetWheelsScale(FLOAT NewScale);

private:
  FLOAT Now() const;
  void NoteMoving();
};
