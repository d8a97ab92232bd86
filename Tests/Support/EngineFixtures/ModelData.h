// Writers of the BSP model's and the polygon list's stored forms through the
// package kit's data writer, field by field and in the form of the writer's
// licensee version (the extra words of old packages included, with marker
// values), so that loader tests need not trust the engine's own saver.
// Object references of the records (materials, actors, levels) are written
// as none, except those the caller maps. Needs no GoogleTest.
#pragma once

#include <functional>
#include <vector>

#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/PackageData.h"

class FPoly;
class UModel;
class UObject;

// Maps an object the records refer to onto its reference in the package
// being written; null objects and unmapped callers give none.
using FObjectRefMap = std::function<FPackageRef(const UObject*)>;

// The data of a model export after its property list: the primitive's
// bounds, then the model's arrays and values in stored order, zones up to
// NumZones (which is written as it stands, however large).
// FileOffset is where D's first byte lies in the file (lazy arrays store
// absolute positions).
void WriteModelData(FPackageData& D, const UModel& Model, const FObjectRefMap& Refs = nullptr, INT FileOffset = 0);

// One polygon record; NumVertices as it stands, vertices up to 32.
void WritePolyRecord(FPackageData& D, const FPoly& Poly);

// The data of a polygon list export after its property list: count,
// capacity (equal), records.
void WritePolysData(FPackageData& D, const std::vector<FPoly>& Polys);

// A package file of licensee version Licensee holding Model as "Model0"
// (class Engine.Model) and, when Polys is given, a polygon list "Polys0" that
// the model refers to.
std::vector<BYTE> ModelPackageFile(const UModel& Model, INT Licensee, const std::vector<FPoly>* Polys = nullptr);
