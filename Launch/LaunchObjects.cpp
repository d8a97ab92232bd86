// The launch objects: static objects built before main.
#include "Launch/LaunchObjects.h"

#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/FileManagerArc.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/OutputDevice.h"
#include "Launch/DetailLog.h"

FMallocOrb GLaunchMalloc;

#if VMO_SANITIZE
FMallocAnsiTracked GLaunchMallocTracked;
#endif

// The devices handed to the core at each life's start.
FLaunchLog GLaunchLog;
FOutputDeviceOrbError GLaunchError;
namespace {
// The feedback context's lists hold engine memory, which goes with the heaps at
// the end of a life: it is never destroyed.
union FWarnStorage {
  FFeedbackContextAnsi Device;
  FWarnStorage() : Device() {}
  ~FWarnStorage() {}
} WarnStorage;
}  // namespace
FFeedbackContextAnsi& GLaunchWarn = WarnStorage.Device;

// The disc and the flash memory, and the combined manager over them that heads
// the chain of file managers (its list is filled at each life's start).
FFileManagerOrbDVD FileManagerDVD;
FFileManagerOrbNAND FileManagerNAND;
FFileManagerCombined FileManagerBase;

namespace {
// Storage whose object is never destroyed: what a life puts in it (table of
// contents, recording names, open readers) is engine memory that goes with the
// heaps at the end of the life.
template <class T>
union TLaunchStorage {
  T Object;
  template <class... A>
  explicit TLaunchStorage(A... Args) : Object(Args...) {}
  ~TLaunchStorage() {}
};
TLaunchStorage<FFileManagerLinear> LocalLinearStorage(nullptr, "../Local.umd");
TLaunchStorage<FFileManagerArc> LocalArcStorage(nullptr, "../Local.umd", 1);
TLaunchStorage<FFileManagerArc> ArcStorage(nullptr, "../Vmo.umd", 1);
TLaunchStorage<FFileManagerLinear> LinearStorage(nullptr, "../Vmo.umd");
}  // namespace

// The packed archives and their recordings: the disc's own ("../Vmo.umd") and
// the localised one ("../Local.umd"). Start-up links them into a chain by mode.
FFileManagerLinear& FileManagerLocalLinear = LocalLinearStorage.Object;
FFileManagerArc& FileManagerLocalArc = LocalArcStorage.Object;
FFileManagerArc& FileManagerArc = ArcStorage.Object;
FFileManagerLinear& FileManagerLinear = LinearStorage.Object;

