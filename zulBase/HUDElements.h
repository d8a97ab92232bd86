// The pieces of the HUD atlas that pawns draw over themselves and into the
// soldier panel (zulPawnHud.cpp, zulCharacters/SoldierPanel.cpp), the
// colours they are drawn in, and what those drawings read of the players.
// Main thread only; game packages may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"

class AActor;
class AHUD;
class ALevelInfo;
class APawn;
class UObject;
class UCanvas;

// Elements of the HUD atlas by their use.
enum EHUDElement {
  HUDE_SlotBackground = 0,
  HUDE_TileKind1 = 1,
  HUDE_TileKind2 = 2,
  HUDE_TileKind0 = 3,
  HUDE_SoldierStanding = 4,
  HUDE_SoldierCrouching = 5,
  HUDE_SelectionFrame = 6,
  HUDE_HeadingArrow = 7,
  HUDE_CounterBox = 8,
  HUDE_Count
};

// An element's source rectangle in the atlas, in texels.
struct FHUDElementRect {
  FLOAT U, V, UL, VL;
};
extern const FHUDElementRect GHUDElements[HUDE_Count];

// Element of the HUD's atlas at canvas position (X, Y), XL x YL, in the
// canvas's draw colour.
void DrawHUDElement(UCanvas* Canvas, AHUD* HUD, INT Element, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL);

// Frames, selection and text.
inline FColor HUDTextColor(BYTE Alpha) { return FColor(228, 220, 197, Alpha); }
// A unit's effectiveness, 3 (good) to 0 (bad).
FColor HUDEffectivenessColor(INT Effectiveness);
// Health as a fraction of full: good from 0.8, fair from 0.5, poor from 0.3,
// else bad. The soldier panel passes hit points / 100.
FColor HUDHealthColor(FLOAT Fraction, BYTE Alpha);

// A listen server's or a client's level (net mode 2 or 3).
UBOOL IsMultiplayerLevel(const ALevelInfo* Info);
// A player's information: the actor script declares and keeps in the pawn's
// controller (none without a controller). Its properties are script's and
// are read by name: a bool "bBot" set for players no human plays, an object
// "Team" with the int "TeamIndex", and the int counter the soldier panel
// shows.
AActor* GetPlayerInfo(APawn* Pawn);
// Whether Info is a human's: set, and its "bBot" clear or missing.
UBOOL IsHumanPlayerInfo(AActor* Info);
// The int property Name of Info; Default without Info or the property.
INT GetPlayerInfoInt(UObject* Info, const char* Name, INT Default);
// The team index of Info's team; -1 without one.
INT GetPlayerInfoTeamIndex(AActor* Info);
