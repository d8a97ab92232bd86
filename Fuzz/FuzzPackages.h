// Packages the fuzz targets and their seeds share, written by the package builder.
#pragma once

#include <string>

#include "Core/Foundation/CoreTypes.h"

// Records of the test package (TestPkg): "Group", "Group.B" (with three values),
// "A" (referring to B) and a lazy array "Bulk", in the given licensee version.
std::string FuzzRecordPackage(INT Licensee);

// Count records, each referring to the one before: mostly export table, so that
// changes to a table entry's fields (flags above all) are likely.
std::string FuzzManyRecordsPackage(INT Count, INT Licensee);

// Count groups named "G", each inside the one before: an export table and
// little else.
std::string FuzzNestedGroupsPackage(INT Count);

// An empty package: what the disc holds for every native package.
std::string FuzzEmptyPackage();
