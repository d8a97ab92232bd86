/*
 * Binds module files, held as raw bytes, to modules compiled into the program. Registration fills
 * a list of built-in modules. Linking needs an accepted symbol list first, then reads the name in
 * the file and records the file's address against the module of that name. The prolog, epilog and
 * export lookups go through that record, so they give null before linking and after unlinking. One
 * mutex guards the list, the links and the symbol flag.
 */
#include "Platform/Media/RSO.h"

#include "Platform/Host/ByteOrder.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct FRegistry {
  std::mutex M;
  std::vector<const RSOBuiltInModule*> Modules;
  std::map<const RSOObjectHeader*, const RSOBuiltInModule*> Linked;
  bool HaveSymbols = false;
};

FRegistry& Registry() {
  // Built on first use and not deleted, so registration from static constructors and calls during
  // program exit both find it alive.
  static FRegistry* R = new FRegistry;
  return *R;
}

// The built-in module the file names, or null.
const RSOBuiltInModule* Named(FRegistry& R, const RSOObjectHeader* Module, uint32_t Size) {
  const uint8_t* B = reinterpret_cast<const uint8_t*>(Module);
  if (!B || Size < 12 || HostReadBE32(B) != RSO_MODULE_MAGIC) return nullptr;
  const uint32_t Length = HostReadBE32(B + 8);
  // Subtracting from Size, already known to be at least 12, cannot wrap as Length + 12 could. A
  // 20-byte file has room for a name of 8 bytes.
  if (Length == 0 || Length > Size - 12) return nullptr;
  const std::string Name(reinterpret_cast<const char*>(B + 12), Length);
  for (const RSOBuiltInModule* M : R.Modules)
    if (Name == M->Name) return M;
  return nullptr;
}

const RSOBuiltInModule* LinkedModule(const RSOObjectHeader* Module) {
  FRegistry& R = Registry();
  std::lock_guard<std::mutex> L(R.M);
  // The key is the file's address, not its contents: a copy of a linked file elsewhere in memory
  // counts as not linked.
  auto It = R.Linked.find(Module);
  return It == R.Linked.end() ? nullptr : It->second;
}

}  // namespace

void RSORegisterBuiltInModule(const RSOBuiltInModule* Module) {
  FRegistry& R = Registry();
  std::lock_guard<std::mutex> L(R.M);
  for (const RSOBuiltInModule* M : R.Modules)
    if (strcmp(M->Name, Module->Name) == 0) return;
  R.Modules.push_back(Module);
}

bool RSOListInit(const void* SymbolList, uint32_t Size) {
  FRegistry& R = Registry();
  std::lock_guard<std::mutex> L(R.M);
  R.HaveSymbols = SymbolList && Size >= 4 && HostReadBE32(SymbolList) == RSO_SYMBOLS_MAGIC;
  return R.HaveSymbols;
}

uint32_t RSOGetBssSize(const RSOObjectHeader* Module, uint32_t Size) {
  const uint8_t* B = reinterpret_cast<const uint8_t*>(Module);
  if (!B || Size < 12 || HostReadBE32(B) != RSO_MODULE_MAGIC) return 0;
  return HostReadBE32(B + 4);
}

bool RSOLinkList(RSOObjectHeader* Module, uint32_t Size, void*) {
  FRegistry& R = Registry();
  std::lock_guard<std::mutex> L(R.M);
  if (!R.HaveSymbols) return false;
  const RSOBuiltInModule* M = Named(R, Module, Size);
  if (!M) return false;
  R.Linked[Module] = M;
  return true;
}

bool RSOUnLinkList(RSOObjectHeader* Module) {
  FRegistry& R = Registry();
  std::lock_guard<std::mutex> L(R.M);
  return R.Linked.erase(Module) > 0;
}

void (*RSOGetProlog(const RSOObjectHeader* Module))() {
  const RSOBuiltInModule* M = LinkedModule(Module);
  return M ? M->Prolog : nullptr;
}

void (*RSOGetEpilog(const RSOObjectHeader* Module))() {
  const RSOBuiltInModule* M = LinkedModule(Module);
  return M ? M->Epilog : nullptr;
}

void* RSOFindExportSymbolAddr(const RSOObjectHeader* Module, const char* Name) {
  const RSOBuiltInModule* M = LinkedModule(Module);
  if (!M || !Name) return nullptr;
  for (uint32_t i = 0; i < M->NumExports; ++i)
    if (strcmp(M->Exports[i].Name, Name) == 0) return M->Exports[i].Address;
  return nullptr;
}
