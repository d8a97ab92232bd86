// Indices of the built-in names and the lookup modes of the name table.
#pragma once

// A fixed underlying type: a name index past the built-in ones (a log category made at
// run time, say) is a valid EName value.
enum EName : int {
#define NAME_ENTRY(Index, Text, Keyword) NAME_##Text = Index,
#include "Core/Foundation/BuiltinNames.inc"
#undef NAME_ENTRY
  // The built-in names occupy the indices below this; the first added name gets it.
  MAX_HARDCODED_NAME_INDEX = 919,
};

// How a lookup by text treats a missing name. `FNAME_*` are the same modes under
// the names other code uses.
enum EFindName {
  NameFindOnly = 0,         // look up, never add
  NameFindOrAdd = 1,        // add when missing
  NameFindOrAddNative = 2,  // add when missing; mark the entry native either way
  FNAME_Find = NameFindOnly,
  FNAME_Add = NameFindOrAdd,
  FNAME_Intrinsic = NameFindOrAddNative,
};
