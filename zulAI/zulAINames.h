// The names of the script events and functions that the zulAI package's
// native code raises: one FName global ZULAI_<Name> each, empty until the
// first call of zulAI_RegisterNames. Natives and native routines of the
// package call it at entry; any game code may read the names afterwards.
#pragma once

#include "Core/Foundation/Name.h"

#define ZULAI_NAMES                         \
  ZULAI_NAME(AdjustTargetPriority)          \
  ZULAI_NAME(DoMountAction)                 \
  ZULAI_NAME(DoPurposefulMiss)              \
  ZULAI_NAME(DontInterruptMe)               \
  ZULAI_NAME(GetExposureToTarget)           \
  ZULAI_NAME(GetFatigueRecoveryRate)        \
  ZULAI_NAME(GetGunControllerRotation)      \
  ZULAI_NAME(GetTargetExposureToMe)         \
  ZULAI_NAME(ImplementFacingPolicy)         \
  ZULAI_NAME(IsBeingFlankedByAssaulter)     \
  ZULAI_NAME(IsTerrified)                   \
  ZULAI_NAME(ManeuverComplete)              \
  ZULAI_NAME(ManeuverFailed)                \
  ZULAI_NAME(MissShotAgainstAssaulter)      \
  ZULAI_NAME(NotifyPawnIsShooting)          \
  ZULAI_NAME(NotifyTargetRemovedFromQueue)  \
  ZULAI_NAME(OKToInterruptMe)               \
  ZULAI_NAME(RequestPawnToCrouch)           \
  ZULAI_NAME(RequestPawnToGoProne)          \
  ZULAI_NAME(RequestPawnToStand)            \
  ZULAI_NAME(SetContactedTarget)            \
  ZULAI_NAME(SetFacingPolicy)               \
  ZULAI_NAME(StartMountAnimation)           \
  ZULAI_NAME(VantagePointStolen)

#define ZULAI_NAME(Name) extern FName ZULAI_##Name;
ZULAI_NAMES
#undef ZULAI_NAME

enum { ZULAI_NAME_COUNT = 24 };

// How many times zulAI_RegisterNames ran.
extern INT GzulAIRegisterNamesCount;

// Makes the name globals valid: the first call finds or adds each name, marks
// it permanent and stores it; every later call only counts.
void zulAI_RegisterNames();
