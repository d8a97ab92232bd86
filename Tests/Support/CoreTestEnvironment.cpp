#include "CoreTestEnvironment.h"

#include "Malloc.h"
#include "MallocAnsiTracked.h"
#include "Name.h"
#include "Object.h"

// Engine memory of the test process: every block is tracked, so that the
// objects the object system leaves at exit go with the "heaps".
static FMallocAnsiTracked GTestMalloc;

void FCoreTestEnvironment::SetUp() {
  PreviousMalloc = GMalloc;
  GMalloc = &GTestMalloc;
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();
}

void FCoreTestEnvironment::TearDown() {
  UObject::StaticExit();
  FName::StaticExit();
  GMalloc->Exit();
  GMalloc = PreviousMalloc;
}
