// The sample disc's character package "DiscCharacter", written by the kit's
// mesh and animation writers (not the engine's saver):
//
//   Soldier       a skeletal mesh of three bones (Root, Spine, Head), a tag
//                 "Eyes" on the head, boxes on the spine and the head, one
//                 LOD model of four skinned vertices; its default animation
//                 is SoldierAnims
//   SoldierAnims  an animation set of the three bones: "Walk" (looping, 16
//                 frames of compressed tracks of every kind) carries a
//                 footstep notify object at 0.25 and the function-named
//                 notify "FootStepRight" at 0.75; "Idle" has analog tracks
//   FootStep      the notify object (AnimNotify_Script, NotifyName
//                 "FootStepLeft")
//   Car           the test car: a skeletal mesh of a body (its root), four
//                 wheels (WheelFL, WheelFR, WheelRL, WheelRR), a support
//                 (SupportFL) and a steering wheel (SteeringWheel), one LOD
//                 model of four vertices on the body
//   Figure        the disc figure: a skeletal mesh of ten bones (Pelvis,
//                 Spine, Chest, Head, ArmL, ArmR, ThighL, KneeL, ThighR,
//                 KneeR), each a box-shaped limb of its own
#pragma once

#include <string>
#include <vector>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/String.h"

class UMesh;

// The package file's bytes.
std::vector<BYTE> CharacterPackageBytes();
// Writes the package file to Filename through GFileManager; false with Error
// when it cannot.
bool WriteCharacterPackage(const TCHAR* Filename, FString* Error);

// The text of "KineticData/DiscFigure.ka": the physics asset "DiscFigure"
// of the figure above, a box part for each bone named as the bone in lower
// case, joined at the limbs' ends (knees hinged, the others cone-limited),
// jointed neighbours and the two thighs never colliding.
std::string DiscFigureAssetText();

// An in-memory "DiscCharacter.<Name>" mesh (no data; "Soldier", "Car" or "Figure")
// for maps to refer to: the saver writes it as an import of the package file
// above.
UMesh* CharacterStandIn(const char* Name = "Soldier");
