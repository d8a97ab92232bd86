// The two arenas: one block reserved from the host on first use, MEM1 at its
// start and MEM2 right after it. Pages are committed by the host as they are
// touched, so large arenas cost nothing until used.
#include "Platform/OS/OS.h"

#include "Platform/Host/HostError.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>

namespace {

constexpr size_t MB = size_t(1) << 20;

size_t ArenaBytesFromEnv(const char* Name, size_t DefaultMB) {
  const char* Text = getenv(Name);
  if (!Text || !*Text) return DefaultMB * MB;
  char* End = nullptr;
  const int64_t V = strtoll(Text, &End, 10);
  // A value out of range is refused by the launcher's option check before the
  // program runs; the default stands for it until then.
  if (*End || V < 4 || V > 4095) return DefaultMB * MB;
  return size_t(V) * MB;
}

struct FArenas {
  char* Mem1Lo;
  char* Mem1Hi;
  char* Mem2Lo;
  char* Mem2Hi;

  FArenas() {
    const size_t Mem1 = ArenaBytesFromEnv("VMO_MEM1_MB", 64);
    const size_t Mem2 = ArenaBytesFromEnv("VMO_MEM2_MB", 256);
    void* Block = mmap(nullptr, Mem1 + Mem2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Block == MAP_FAILED) {
      HostStop(HOST_EXIT_CANNOT_RUN, "cannot reserve " + std::to_string((Mem1 + Mem2) / MB) +
                                         " MB for the memory arenas (VMO_MEM1_MB and VMO_MEM2_MB set their sizes)");
    }
    Mem1Lo = static_cast<char*>(Block);
    Mem1Hi = Mem1Lo + Mem1;
    Mem2Lo = Mem1Hi;
    Mem2Hi = Mem2Lo + Mem2;
  }
};

FArenas& Arenas() {
  static FArenas A;
  return A;
}

}  // namespace

void* OSGetMEM1ArenaLo() { return Arenas().Mem1Lo; }
void* OSGetMEM1ArenaHi() { return Arenas().Mem1Hi; }
void OSSetMEM1ArenaLo(void* Lo) { Arenas().Mem1Lo = static_cast<char*>(Lo); }
void OSSetMEM1ArenaHi(void* Hi) { Arenas().Mem1Hi = static_cast<char*>(Hi); }
void* OSGetMEM2ArenaLo() { return Arenas().Mem2Lo; }
void* OSGetMEM2ArenaHi() { return Arenas().Mem2Hi; }
void OSSetMEM2ArenaLo(void* Lo) { Arenas().Mem2Lo = static_cast<char*>(Lo); }
void OSSetMEM2ArenaHi(void* Hi) { Arenas().Mem2Hi = static_cast<char*>(Hi); }
