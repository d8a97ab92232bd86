#include "Tests/Support/CoreTestEnvironment.h"

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"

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
  // The memory stacks' spare chunks go before the heaps do; the scene stack's
  // destructor walks them at exit.
  GMem.Exit();
  GMalloc->Exit();
  GMalloc = PreviousMalloc;
}
