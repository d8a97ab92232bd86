// The script-package composer: writes the script package of a native package
// from the registered script layout tables, plus script-only content read from
// declaration files.
//
// Declaration files are line based. '#' starts a comment (outside double
// quotes); blank lines are skipped; words are separated by blanks.
//
//   package <Name>                  following classes belong to package <Name>
//   class <Name> extends <Parent> [within <Class>]
//   var <type> <Name>[<Count>]      a property of the current class, laid out
//                                   by Link after its parent's; <type> is one of
//                                   byte int bool float name string object
//                                   class, or object(<Class>) / class(<Class>)
//   default <Name>[<Index>] <text>  a default value of a property of the current
//                                   class (its own or inherited; element 0
//                                   without an index): <text>, the rest of the
//                                   line, imported as the property imports text
//                                   (names and strings with blanks in double
//                                   quotes); the whole text must import
//   function <Name> [<type> <Param>]... [returns <type>] [body <Body>]
//                                   a function of the current class or state:
//                                   parameters in order (types as for var, one
//                                   element each), the return value, and the
//                                   code of the body registered as <Body> with
//                                   AddBody (none: the body returns nothing)
//   event <Name> ...                the same, flagged as an event
//   state <Name>                    a state of the current class; its functions
//   end                             follow until "end"
//
// The properties, functions and states of a class have names of their own
// (any case); so do the functions of a state.
//
// A function named as a function of the parent class (in a state: first a
// function of the parent class's state of the same name, then one of the
// class) overrides it: it keeps that function as its super function and takes
// its parameters, return value and event flag; an override declares no
// parameters or return value of its own. The events in the tables of a native
// parent class count as its functions even where its script package is not
// loaded (the native class is given the event's function, as loading would).
// A state named as a state of the parent class extends it.
//
// A class name (parent, within, property and parameter class) is a class of the
// package being composed (composed from a table or declared in it; a parent must
// be declared before its children, other uses may name the class being declared
// or a later one), "Package.Class" of a registered class, or a class of Core. A
// class declared in a package that has tables may not share a tabled class's
// name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/String.h"

class UClass;
class UFunction;
class UPackage;

// One declared property, default value, function, state and class.
struct FScriptDeclaredVar {
  std::string Type;       // byte int bool float name string object class; empty: none
  std::string ClassName;  // object(<Class>) / class(<Class>)
  std::string Name;
  INT Count = 1;
};
struct FScriptDeclaredDefault {
  std::string Name, Text, Source;  // Source: "file:line" of the line
  INT Index = 0;
  UBOOL bIndexed = 0;
};
struct FScriptDeclaredFunction {
  std::string Name, Body, Source;  // Body: the registered body's name, empty for none
  std::vector<FScriptDeclaredVar> Params;
  FScriptDeclaredVar Return;  // Type empty: returns nothing
  UBOOL bEvent = 0;
};
struct FScriptDeclaredState {
  std::string Name;
  std::vector<FScriptDeclaredFunction> Functions;
};
struct FScriptDeclaredClass {
  std::string Name, Parent, Within, Source;  // Source: "file:line" of the declaration
  std::vector<FScriptDeclaredVar> Vars;
  std::vector<FScriptDeclaredDefault> Defaults;
  std::vector<FScriptDeclaredFunction> Functions;
  std::vector<FScriptDeclaredState> States;
};

class FScriptPackageComposer {
public:
  // Reads declarations from text; false with "<SourceName>:<line>: <what>" in
  // Error at the first line it cannot read.
  UBOOL ParseDeclarations(const std::string& Text, const std::string& SourceName, FString* Error);
  // The same for a file read through GFileManager.
  UBOOL ReadDeclarationFile(const TCHAR* Filename, FString* Error);

  // Registers the body named Name (any case) for "body <Name>" in function
  // declarations. Compose calls Make with the linked function (its parameters
  // and return value in place, its class linked) and uses what it returns as
  // the function's bytecode in the in-memory form (object operands as object
  // handles).
  using FBodyMaker = std::function<std::vector<BYTE>(UFunction*)>;
  void AddBody(const std::string& Name, FBodyMaker Make);

  // Every native package with registered tables and every package the
  // declarations name, each once, in order of first sight.
  std::vector<std::string> PackageNames() const;

  // Composes package PackageName into a new package of its own (the native
  // package keeps its name) and returns it, or null with Error. A tabled class
  // keeps its native class's default values, those of members it inherits
  // from a class of another package included: such a parent that is not yet
  // bound to its script package is first given its table's properties at
  // their native places.
  UPackage* Compose(const TCHAR* PackageName, FString* Error);
  // Composes and saves with SavePackage to Filename.
  UBOOL ComposeAndSave(const TCHAR* PackageName, const TCHAR* Filename, FString* Error);

  // The composed class standing for a native class, after Compose (or null).
  UClass* ComposedClass(UClass* Native) const;

private:
  std::map<std::string, std::vector<FScriptDeclaredClass>> Declared;  // by lower-case package name
  std::vector<std::string> DeclaredOrder;
  std::map<UClass*, UClass*> Composed;
  std::map<std::string, FBodyMaker> Bodies;  // by lower-case name
};
