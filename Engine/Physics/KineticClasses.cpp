// Registration and script tables of the rigid-body actor and parameter
// classes.
#include "Engine/Physics/KineticClasses.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(AKActor)
SCRIPT_LAYOUT_EMPTY(AKActor)
IMPLEMENT_CLASS(AKConstraint)
SCRIPT_LAYOUT_EMPTY(AKConstraint)
IMPLEMENT_CLASS(AKBSJoint)
SCRIPT_LAYOUT_EMPTY(AKBSJoint)
IMPLEMENT_CLASS(AKHinge)
SCRIPT_LAYOUT_EMPTY(AKHinge)
IMPLEMENT_CLASS(AKConeLimit)
SCRIPT_LAYOUT_EMPTY(AKConeLimit)
IMPLEMENT_CLASS(AKCarWheelJoint)
SCRIPT_LAYOUT_EMPTY(AKCarWheelJoint)
IMPLEMENT_CLASS(AKTire)
SCRIPT_LAYOUT_EMPTY(AKTire)
IMPLEMENT_CLASS(ASVehicle)
SCRIPT_LAYOUT_EMPTY(ASVehicle)
IMPLEMENT_CLASS(UKineticParamsRBFull)
SCRIPT_LAYOUT_EMPTY(UKineticParamsRBFull)
IMPLEMENT_CLASS(UKineticParamsSkel)
SCRIPT_LAYOUT_EMPTY(UKineticParamsSkel)
