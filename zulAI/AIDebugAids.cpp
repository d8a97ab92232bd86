// The AI debugging aids' natives: the debug camera's two HUD draws and the
// tracker's records. Both native halves are empty in this program: each
// native reads its parameters and returns, and script records and draws
// whatever it wants.
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Pawn.h"
#include "zulAI/AIControllerClasses.h"

// These natives are script-callable stubs: a call comes in from script, its arguments are taken
// off the script stream in declaration order, and control returns with nothing stored. The
// parameter structs give the layout of each call; they are named after the class and the function,
// and the registration macros are handed just those two names plus the members. Natives with the
// same parameters share one struct through typedefs, and macros generate the matching layout, body
// and registration together. The two tables at the end pair the natives with their names for
// lookup.
struct UAIDebugCamera_execDrawMoveModeHud_Parms {
  UObject* Canvas;
  UObject* Subject;  // the soldier or mind shown
  DWORD bDetailed;   // a script bool
  INT Line;
};
// DEBUG_HUD_NATIVE reads the same four parameters for both draws, so one layout serves both. A
// parameter added to one draw alone needs its own struct and its own function body.
typedef UAIDebugCamera_execDrawMoveModeHud_Parms UAIDebugCamera_execDrawTargetModeHud_Parms;
// Shared by the natives that take a single script bool. The member is a full DWORD because that is
// how a script bool is held, not as a one-byte C++ bool.
struct UAIDebugTracker_execFlag_Parms {
  DWORD bFlag;  // a script bool
};
typedef UAIDebugTracker_execFlag_Parms UAIDebugTracker_execStartNewFiringCycle_Parms;
typedef UAIDebugTracker_execFlag_Parms UAIDebugTracker_execSetMoveSuccess_Parms;
// Shared by the two natives that take a one-byte code. P_GET_BYTE must stay paired with this BYTE
// member if the type is ever widened.
struct UAIDebugTracker_execCode_Parms {
  BYTE Code;
};
typedef UAIDebugTracker_execCode_Parms UAIDebugTracker_execAddFiringFactor_Parms;
typedef UAIDebugTracker_execCode_Parms UAIDebugTracker_execAddMoveReason_Parms;
// Shared by the six path node natives. The type is UActorLite, the common base, so that a full
// navigation point actor and a lite navigation point can both be passed.
struct UAIDebugTracker_execNode_Parms {
  UActorLite* Node;
};
typedef UAIDebugTracker_execNode_Parms UAIDebugTracker_execAddCachedPathNode_Parms;
typedef UAIDebugTracker_execNode_Parms UAIDebugTracker_execAddCandidatePathNode_Parms;
typedef UAIDebugTracker_execNode_Parms UAIDebugTracker_execAddExcludedPathNode_Parms;
typedef UAIDebugTracker_execNode_Parms UAIDebugTracker_execAddCoverPathNode_Parms;
typedef UAIDebugTracker_execNode_Parms UAIDebugTracker_execAddVantagePathNode_Parms;
typedef UAIDebugTracker_execNode_Parms UAIDebugTracker_execRemoveVantagePathNode_Parms;
// Shared by AddEnemy and RemoveEnemy. UpdateLastKnownLoc starts with the same member but has a
// second parameter, so it has its own struct.
struct UAIDebugTracker_execEnemy_Parms {
  APawn* Enemy;
};
typedef UAIDebugTracker_execEnemy_Parms UAIDebugTracker_execAddEnemy_Parms;
typedef UAIDebugTracker_execEnemy_Parms UAIDebugTracker_execRemoveEnemy_Parms;
// Two parameters do not fit DEBUG_TRACKER_NATIVE_1, so this native and UpdateCSSData are written
// out by hand below.
struct UAIDebugTracker_execUpdateLastKnownLoc_Parms {
  APawn* Enemy;
  FVector Location;
};
// All three members have the same type, so a changed order here or in the native would still
// compile while mixing up the locations.
struct UAIDebugTracker_execUpdateCSSData_Parms {
  FVector SeeLocation;
  FVector SuppressLocation;
  FVector BlockLocation;
};

// The layouts are empty because neither class declares a field of its own.
IMPLEMENT_CLASS(UAIDebugCamera)
SCRIPT_LAYOUT_EMPTY(UAIDebugCamera)
IMPLEMENT_CLASS(UAIDebugTracker)
SCRIPT_LAYOUT_EMPTY(UAIDebugTracker)

#define DEBUG_HUD_NATIVE(Name)                          \
  BEGIN_SCRIPT_NATIVE_FUNCTION(UAIDebugCamera, Name, -1, 0) \
    SCRIPT_PARM(Canvas, 0)                              \
    SCRIPT_PARM(Subject, 0)                             \
    SCRIPT_BOOL_PARM(bDetailed, 0)                      \
    SCRIPT_PARM(Line, 0)                                \
  END_SCRIPT_NATIVE_FUNCTION(UAIDebugCamera, Name, -1)  \
  void UAIDebugCamera::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_OBJECT(UObject, Canvas);                      \
    P_GET_OBJECT(UObject, Subject);                     \
    P_GET_UBOOL(bDetailed);                             \
    P_GET_INT(Line);                                    \
    P_FINISH;                                           \
  }                                                     \
  IMPLEMENT_FUNCTION(UAIDebugCamera, -1, exec##Name)

DEBUG_HUD_NATIVE(DrawMoveModeHud)
DEBUG_HUD_NATIVE(DrawTargetModeHud)

#define DEBUG_TRACKER_NATIVE_NO_PARMS(Name)                          \
  SCRIPT_NATIVE_FUNCTION_NO_PARMS(UAIDebugTracker, Name, -1, 0)      \
  void UAIDebugTracker::exec##Name(FFrame& Stack, RESULT_DECL) { P_FINISH; } \
  IMPLEMENT_FUNCTION(UAIDebugTracker, -1, exec##Name)

// One parameter read with Get (a P_GET_ macro taking the variable).
#define DEBUG_TRACKER_NATIVE_1(Name, Member, Parm, Get)          \
  BEGIN_SCRIPT_NATIVE_FUNCTION(UAIDebugTracker, Name, -1, 0)     \
    Parm(Member, 0)                                              \
  END_SCRIPT_NATIVE_FUNCTION(UAIDebugTracker, Name, -1)          \
  void UAIDebugTracker::exec##Name(FFrame& Stack, RESULT_DECL) { \
    Get;                                                         \
    P_FINISH;                                                    \
  }                                                              \
  IMPLEMENT_FUNCTION(UAIDebugTracker, -1, exec##Name)

DEBUG_TRACKER_NATIVE_NO_PARMS(InitializeTracker)
DEBUG_TRACKER_NATIVE_NO_PARMS(StartNewMove)
DEBUG_TRACKER_NATIVE_NO_PARMS(RemoveAllEnemies)
DEBUG_TRACKER_NATIVE_NO_PARMS(AnalyzeEnemies)
DEBUG_TRACKER_NATIVE_1(StartNewFiringCycle, bFlag, SCRIPT_BOOL_PARM, P_GET_UBOOL(bFlag))
DEBUG_TRACKER_NATIVE_1(SetMoveSuccess, bFlag, SCRIPT_BOOL_PARM, P_GET_UBOOL(bFlag))
DEBUG_TRACKER_NATIVE_1(AddFiringFactor, Code, SCRIPT_PARM, P_GET_BYTE(Code))
DEBUG_TRACKER_NATIVE_1(AddMoveReason, Code, SCRIPT_PARM, P_GET_BYTE(Code))
DEBUG_TRACKER_NATIVE_1(AddCachedPathNode, Node, SCRIPT_PARM, P_GET_OBJECT(UActorLite, Node))
DEBUG_TRACKER_NATIVE_1(AddCandidatePathNode, Node, SCRIPT_PARM, P_GET_OBJECT(UActorLite, Node))
DEBUG_TRACKER_NATIVE_1(AddExcludedPathNode, Node, SCRIPT_PARM, P_GET_OBJECT(UActorLite, Node))
DEBUG_TRACKER_NATIVE_1(AddCoverPathNode, Node, SCRIPT_PARM, P_GET_OBJECT(UActorLite, Node))
DEBUG_TRACKER_NATIVE_1(AddVantagePathNode, Node, SCRIPT_PARM, P_GET_OBJECT(UActorLite, Node))
DEBUG_TRACKER_NATIVE_1(RemoveVantagePathNode, Node, SCRIPT_PARM, P_GET_OBJECT(UActorLite, Node))
DEBUG_TRACKER_NATIVE_1(AddEnemy, Enemy, SCRIPT_PARM, P_GET_OBJECT(APawn, Enemy))
DEBUG_TRACKER_NATIVE_1(RemoveEnemy, Enemy, SCRIPT_PARM, P_GET_OBJECT(APawn, Enemy))

BEGIN_SCRIPT_NATIVE_FUNCTION(UAIDebugTracker, UpdateLastKnownLoc, -1, 0)
  SCRIPT_PARM(Enemy, 0)
  SCRIPT_PARM(Location, 0)
END_SCRIPT_NATIVE_FUNCTION(UAIDebugTracker, UpdateLastKnownLoc, -1)
void UAIDebugTracker::execUpdateLastKnownLoc(FFrame& Stack, RESULT_DECL) {
  // The reads consume the script stream one argument at a time, so their order has to be that of
  // the script declaration: the pawn first, then the vector.
  P_GET_OBJECT(APawn, Enemy);
  P_GET_STRUCT(FVector, Location);
  // Steps past the end of the argument list. Even a native that ignores its arguments must read
  // them and finish, or script would resume in the middle of the call's parameters.
  P_FINISH;
}
// The -1 means that the function has no fixed native number; it is bound by name through the table
// below.
IMPLEMENT_FUNCTION(UAIDebugTracker, -1, execUpdateLastKnownLoc)

BEGIN_SCRIPT_NATIVE_FUNCTION(UAIDebugTracker, UpdateCSSData, -1, 0)
  SCRIPT_PARM(SeeLocation, 0)
  SCRIPT_PARM(SuppressLocation, 0)
  SCRIPT_PARM(BlockLocation, 0)
END_SCRIPT_NATIVE_FUNCTION(UAIDebugTracker, UpdateCSSData, -1)
void UAIDebugTracker::execUpdateCSSData(FFrame& Stack, RESULT_DECL) {
  // Same order as the members of the parameter struct: see, suppress, block.
  P_GET_STRUCT(FVector, SeeLocation);
  P_GET_STRUCT(FVector, SuppressLocation);
  P_GET_STRUCT(FVector, BlockLocation);
  P_FINISH;
}
IMPLEMENT_FUNCTION(UAIDebugTracker, -1, execUpdateCSSData)

FNativeEntry GzulAIUAIDebugCameraNatives[] = {
    MAP_NATIVE(UAIDebugCamera, execDrawTargetModeHud)
    MAP_NATIVE(UAIDebugCamera, execDrawMoveModeHud)
    {nullptr, nullptr},
};
// The table above ends in a null pair that marks its end, so new entries go before it. Its order
// differs from that of the definitions, and entries are matched by name.
IMPLEMENT_NATIVE_LOOKUP(zulAI, UAIDebugCamera)
FNativeEntry GzulAIUAIDebugTrackerNatives[] = {
    MAP_NATIVE(UAIDebugTracker, execUpdateCSSData)
    MAP_NATIVE(UAIDebugTracker, execAddFiringFactor)
    MAP_NATIVE(UAIDebugTracker, execAnalyzeEnemies)
    MAP_NATIVE(UAIDebugTracker, execRemoveAllEnemies)
    MAP_NATIVE(UAIDebugTracker, execRemoveEnemy)
    MAP_NATIVE(UAIDebugTracker, execUpdateLastKnownLoc)
    MAP_NATIVE(UAIDebugTracker, execAddEnemy)
    MAP_NATIVE(UAIDebugTracker, execAddMoveReason)
    MAP_NATIVE(UAIDebugTracker, execRemoveVantagePathNode)
    MAP_NATIVE(UAIDebugTracker, execAddVantagePathNode)
    MAP_NATIVE(UAIDebugTracker, execAddCoverPathNode)
    MAP_NATIVE(UAIDebugTracker, execAddExcludedPathNode)
    MAP_NATIVE(UAIDebugTracker, execAddCandidatePathNode)
    MAP_NATIVE(UAIDebugTracker, execAddCachedPathNode)
    MAP_NATIVE(UAIDebugTracker, execSetMoveSuccess)
    MAP_NATIVE(UAIDebugTracker, execStartNewFiringCycle)
    MAP_NATIVE(UAIDebugTracker, execStartNewMove)
    MAP_NATIVE(UAIDebugTracker, execInitializeTracker)
    {nullptr, nullptr},
};
// A native added to the class needs its entry in the table above as well as its definition, since
// with -1 there is no number to find it by.
IMPLEMENT_NATIVE_LOOKUP(zulAI, UAIDebugTracker)
