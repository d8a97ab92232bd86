// The hit proxies' type tests by name.
#include "Engine/Render/HitProxies.h"

#include "Core/Foundation/CharUtils.h"

UBOOL HHitProxy::IsA(const char* Name) const { return appStricmp(Name, "HHitProxy") == 0; }
// The HHitProxy:: qualifier calls the base test directly; without it the virtual call would come
// back here and recurse endlessly for a name that does not match.
UBOOL HBspSurf::IsA(const char* Name) const { return appStricmp(Name, GetName()) == 0 || HHitProxy::IsA(Name); }
UBOOL HActor::IsA(const char* Name) const { return appStricmp(Name, GetName()) == 0 || HHitProxy::IsA(Name); }
UBOOL HBrushVertex::IsA(const char* Name) const { return appStricmp(Name, GetName()) == 0 || HHitProxy::IsA(Name); }
