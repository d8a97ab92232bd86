// Skeletal meshes and animation sets built in memory for tests: a chain of
// bones named "B<i>", sets of the same bones whose sequences hold every bone
// at its reference place (turned about Z), and sequences whose root moves and
// turns at a steady pace, so that a pose has an analytic answer.
#pragma once

#include "Core/Foundation/MathTypes.h"

class UClass;
class USkeletalMesh;
class UMeshAnimation;
struct FMeshAnimSeq;

// The rotation by Degrees about Z.
FQuat TestTurnZ(FLOAT Degrees);

// A mesh of Class (a skeletal mesh class; USkeletalMesh when null) in the
// transient package: NumBones bones "B0".."B<n-1>", each 10 above its
// parent, unit scale.
USkeletalMesh* MakeTestChainMesh(INT NumBones, const TCHAR* Name = nullptr, UClass* Class = nullptr);
// A set of the bones "B0".."B<n-1>" without sequences.
UMeshAnimation* MakeTestChainSet(INT NumBones);
// Adds sequence Name of Frames frames at 10 per second whose tracks hold
// every bone at its reference place turned by Turn degrees about Z.
FMeshAnimSeq& AddTestSequence(UMeshAnimation* Set, const char* Name, INT Frames, FLOAT Turn = 0.f);
// Adds sequence Name of Frames frames at 10 per second whose root moves
// from RootStart to RootEnd and turns from 0 to RootTurn degrees about Z
// in a straight line (key times 0 and Frames); the other bones stay at
// their reference places.
FMeshAnimSeq& AddTestRootMotionSequence(UMeshAnimation* Set, const char* Name, INT Frames, const FVector& RootStart,
                                        const FVector& RootEnd, FLOAT RootTurn = 0.f);
