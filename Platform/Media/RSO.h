// RSO: relocatable modules. Host rule: no module is ever loaded from the disc as
// code. A module file names a module built into the program (registered with
// RSORegisterBuiltInModule); linking binds that module, whose exports are found
// by name. A file that names no built-in module is refused.
//
// Module file (big-endian): u32 magic "RSOH", u32 size of the module's
// zero-filled data block, u32 name length, then the name's bytes.
// Symbol-list file: u32 magic "RSOS", then anything (the host has no symbols to
// resolve; the list only has to be the game's).
#pragma once

#include <cstdint>

constexpr uint32_t RSO_MODULE_MAGIC = 0x52534F48u;  // "RSOH"
constexpr uint32_t RSO_SYMBOLS_MAGIC = 0x52534F53u;  // "RSOS"

// A loaded module file, as its bytes.
struct RSOObjectHeader;

struct RSOExportEntry {
  const char* Name;
  void* Address;
};

// A module built into the program: its start and stop functions and exports.
struct RSOBuiltInModule {
  const char* Name;
  void (*Prolog)();
  void (*Epilog)();
  const RSOExportEntry* Exports;
  uint32_t NumExports;
};

// Adds a module to the registry (once per name; the record must outlive it).
void RSORegisterBuiltInModule(const RSOBuiltInModule* Module);

// Takes the game's symbol list; false when it is not one.
bool RSOListInit(const void* SymbolList, uint32_t Size);
// The size of the module file's zero-filled data block (0 for a file that is no
// module file).
uint32_t RSOGetBssSize(const RSOObjectHeader* Module, uint32_t Size);
// Links the module file (Size bytes) with its data block: false when the symbol
// list is missing, the file is not a module file, or it names no built-in module.
bool RSOLinkList(RSOObjectHeader* Module, uint32_t Size, void* Bss);
// Unlinks a linked module; false when it is not linked.
bool RSOUnLinkList(RSOObjectHeader* Module);
// The linked module's start and stop functions (null when not linked).
void (*RSOGetProlog(const RSOObjectHeader* Module))();
void (*RSOGetEpilog(const RSOObjectHeader* Module))();
// The address of the linked module's export Name, or null.
void* RSOFindExportSymbolAddr(const RSOObjectHeader* Module, const char* Name);
