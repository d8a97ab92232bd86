// The test package's property class (a property of every kind) for the tagged
// property and property text targets: a fresh object of it, its properties in
// order, and the tables that map names and objects to the indices of a list.
#pragma once

#include <vector>

#include "Core/Object/Property.h"
#include "Tests/Support/TestNativePackageProperties.h"

// Registers the classes and fills the tables once: every name of the class's
// properties and structs, then "None"; the objects a reference may name.
void FuzzPropertyStart();
UTestPropertyObject* FuzzNewPropertyObject();
// Collects the objects made by FuzzNewPropertyObject (nothing roots them).
void FuzzDropPropertyObjects();
const std::vector<UProperty*>& FuzzProperties();
FTestLinkTables& FuzzPropertyTables();
