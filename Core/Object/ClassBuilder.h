// The class builder: turns script layout tables (ScriptLayout.h) into
// reflection objects. Native classes declare their script-visible properties
// with it from their static constructors; tools compose script classes,
// structs and enumerations from the same tables.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class UClass;
class UEnum;
class UObject;
class UStruct;
class UFunction;
class FString;
struct FScriptClassLayout;
struct FScriptEnumLayout;
struct FScriptEventLayout;
struct FScriptMember;
struct FScriptStructLayout;

// Gives every native class without a loader its script half: the class of the
// same name loaded from its package (properties, defaults, functions). Engine
// start-up calls it once the object system runs. A class its package lacks stays
// as it is, silently. Returns how many native classes have a loader afterwards.
INT BindNativeClassesToPackages();

// Adds the members of a table to Owner as properties, in table order after its
// existing children; native-only ranges become byte properties flagged native
// and transient. Structs and enumerations the members use are found in Scope
// (or its parents) or built there. With NativeOffsets each property gets the
// offset (and bool mask) that the table's layout gives, starting at Start;
// otherwise Owner's Link places them.
void AddScriptMembers(UStruct* Owner, UStruct* Scope, const FScriptMember* Members, INT Num, INT Start,
                      UBOOL NativeOffsets);

// For a native class's static constructor: declares the class's properties
// from its registered table at the native offsets. A class without a table
// gets none.
void DeclareScriptProperties(UClass* Class);

// A script class in Package made from a class table: properties in table order,
// laid out by Link after SuperClass, with the native class's flags, config
// name, within class, constructor and default values.
UClass* BuildScriptClass(const FScriptClassLayout& Layout, UObject* Package, UClass* SuperClass);
// The function of an event made from its table, appended to Class's children:
// its record's members become the parameters (laid out by Link), its super
// function is the parent class's of that name; a native one's body is the
// parameter tokens it reads its arguments from when raised as an event, and
// any other gets the empty body. A native function's table (one with a native
// number, or flagged native without the event flag) is built the same way and
// keeps its number.
UFunction* BuildScriptEvent(const FScriptEventLayout& Event, UClass* Class);
// The body of a script function or state that does nothing: return nothing.
void SetEmptyScriptBody(UStruct* Struct);
// A struct made from a struct table inside Scope (found there first when it
// exists), linked.
UStruct* BuildScriptStruct(const FScriptStructLayout& Layout, UStruct* Scope);
// An enumeration made from its table inside Scope (found there first).
UEnum* BuildScriptEnum(const FScriptEnumLayout& Layout, UStruct* Scope);

// Host rule: a class loaded from a package that replaces a native class in
// place must have the native class's size and, for each table entry, a property
// of that name with the table's kind, offset, element size, array count and
// bool mask, and no property the table lacks; an event of the class's tables
// that the loaded class declares must have the parameters of its record, since
// native code passes the record. Otherwise objects of the class
// would be read and written at the wrong places, so the program stops with a
// fatal error naming the package, class and property. Classes without a table
// are left alone.
void VerifyLoadedNativeClass(UClass* Class);
// The same check without stopping: true when the class matches its table (or
// has none); otherwise false with the property and the difference in Error.
UBOOL MatchesNativeLayout(UClass* Class, FString* Property, FString* Error);
// Host rule: every class but the root lays its properties out after the C++
// members of its nearest native ancestor, which its objects carry. Empty when
// the parent chain reaches a native class and the class's own properties
// start at or after that class's members (its table's size when it has one);
// otherwise what is wrong, for the caller to refuse the file (or, for a class
// replacing a native one, to stop).
FString NativeBaseProblem(UClass* Class);
