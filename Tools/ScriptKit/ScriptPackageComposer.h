// The script-package composer: writes the script package of a native package
// from the registered script layout tables, plus script-only content read from
// declaration files.
//
// Declaration files are line based. '#' starts a comment (outside double
// quotes); blank lines are skipped; words are separated by blanks.
//
//   package <Name>                  following classes belong to package <Name>
//   class <Name> extends <Parent> [within <Class>] [checkpoint]
//                                   (a class with a config property is a
//                                   configurable class: its defaults read
//                                   the configuration)
//   enum <Name> <Value>...          an enumeration of the current class
//   struct [<flag>...] <Name> [extends <Struct>]
//                                   a struct of the current class: var and
//                                   default lines until "end"; its defaults
//                                   seed every struct property of its type
//                                   in the defaults of the class declaring
//                                   the property (a package has no place for
//                                   a struct's own defaults)
//   var [<flag>...] <type> <Name>[<Count>]
//                                   a property of the current class (or
//                                   struct), laid out by Link after its
//                                   parent's. <type>: byte int bool float
//                                   name string object class, object(<Class>)
//                                   class(<Class>) struct(<Struct>)
//                                   enum(<Enum>) delegate(<Function>) and
//                                   array(<type>); [<Count>] makes a fixed
//                                   array. Every property is editable.
//                                   Flags: edit input export native
//                                   transient config localized travel
//                                   globalconfig editinline editinlineuse,
//                                   and const editconst deprecated private
//                                   protected public editconstarray
//                                   editinlinenotify notforconsole, which
//                                   have no bit here and are accepted but
//                                   not stored
//   default <Name>[<Index>] <text>  a default value of a property of the current
//                                   class (its own or inherited; element 0
//                                   without an index): <text>, the rest of the
//                                   line, imported as the property imports text
//                                   (names and strings with blanks in double
//                                   quotes; structs "(A=1,B=(X=2))", arrays
//                                   "(1,2,3)", enums by value name, objects and
//                                   classes by path, this package's too); the
//                                   whole text must import, and a struct's
//                                   text may name only its members
//   function [<flag>...] <Name> [[<mod>...] <type> <Param>]... [returns <type>]
//            [native [<N>|<Native>]] [body <Body>]
//                                   a function of the current class or state:
//                                   parameters in order (one element each;
//                                   <mod>: out optional coerce skip), the
//                                   return value, a native (by number, by the
//                                   name of a registered native, or bare: bound
//                                   as int<Class>exec<Name>), and the code of the body
//                                   registered as <Body> with AddBody. Flags:
//                                   final simulated latent iterator singular
//                                   static exec event delegate (final,
//                                   latent, iterator and static have no bit
//                                   here). A delegate function gives the
//                                   class its "__<Name>__Delegate" property
//   event <Name> ...                the same, flagged as an event
//   local <type> <Name>[<Count>]    after a function: one of its locals
//   code                            after a function (or its locals): its body
//   ...                             in assembler text (ScriptAssemblyText.h)
//   end                             until "end"; elsewhere in a state, the
//                                   state's code, whose labels become the
//                                   state's label table
//   object <Class> <Name>           an object of the package: default lines
//   end                             (as a class's) until "end" set its values;
//                                   every object of the package is made
//                                   before any value is set, so values and the
//                                   declared classes' defaults may name any of
//                                   them by path ("<Package>.<Name>"). <Class>
//                                   is a tabled class of the package or a
//                                   class of another package
//   state [auto] [simulated] <Name> [extends <State>]
//                                   a state of the current class; its
//   ignores <Event>...              ignored probe events, functions and code
//   end                             follow until "end"
//
// The properties, functions, states, enums and structs of a class have names
// of their own (any case); so do the functions of a state.
//
// A function named as a function of the parent class (in a state: first a
// function of the parent class's state of the same name, then one of the
// class) overrides it: it keeps that function as its super function and takes
// its parameters, return value and event flag; an override declares no
// parameters or return value of its own. The events in the tables of a native
// parent class count as its functions even where its script package is not
// loaded (the native class is given the event's function, as loading would).
// A state named as a state of the parent class extends it (or the state named
// by extends, of the class or its parents).
//
// A class name (parent, within, property and parameter class) is a class of the
// package being composed (composed from a table or declared in it; a parent must
// be declared before its children, other uses may name the class being declared
// or a later one), "Package.Class" of a registered class, or a class of Core.
//
// A class declaration naming a tabled class of the package (extending its
// parent) adds script to it and keeps its native layout: it declares no
// properties, structs, enumerations or within class. A function named as one
// of the class's own table (an event) gets the declared locals and body in
// place and keeps the table's parameters (a native one takes no body); other
// functions and states join the class; default lines set its defaults. A
// package without such declarations is composed as before. A struct or enum name is one of the class or its parents, or
// "<Class>.<Name>" of any class (Core's and Engine's tables among them).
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

// One declared type, property, default value, function, state, enum, struct
// and class.
struct FScriptDeclaredType {
  // byte int bool float name string object class struct enum delegate array;
  // empty: none
  std::string Kind;
  std::string Target;                      // the class, struct, enum or function named
  std::vector<FScriptDeclaredType> Inner;  // arrays: the element type
};
struct FScriptDeclaredVar {
  FScriptDeclaredType Type;
  std::string Name, Source;
  INT Count = 1;
  DWORD Flags = 0;  // property flags
};
struct FScriptDeclaredDefault {
  std::string Name, Text, Source;  // Source: "file:line" of the line
  INT Index = 0;
  UBOOL bIndexed = 0;
};
struct FScriptDeclaredCode {
  std::vector<std::pair<std::string, std::string>> Lines;  // text, "file:line"
  UBOOL bGiven = 0;
};
struct FScriptDeclaredFunction {
  std::string Name, Body, Source;  // Body: the registered body's name, empty for none
  std::vector<FScriptDeclaredVar> Params;
  FScriptDeclaredVar Return;  // Type.Kind empty: returns nothing
  std::vector<FScriptDeclaredVar> Locals;
  FScriptDeclaredCode Code;
  DWORD Flags = 0;  // function flags
  UBOOL bEvent = 0;
  UBOOL bNative = 0;
  INT NativeIndex = 0;     // native <N>
  std::string NativeName;  // native <Name>
};
struct FScriptDeclaredState {
  std::string Name, Parent, Source;
  DWORD Flags = 0;  // state flags
  std::vector<std::pair<std::string, std::string>> Ignores;  // event, "file:line"
  std::vector<FScriptDeclaredFunction> Functions;
  FScriptDeclaredCode Code;
};
struct FScriptDeclaredEnum {
  std::string Name, Source;
  std::vector<std::string> Values;
};
struct FScriptDeclaredStruct {
  std::string Name, Parent, Source;
  std::vector<FScriptDeclaredVar> Vars;
  std::vector<FScriptDeclaredDefault> Defaults;
};
struct FScriptDeclaredObject {
  std::string Class, Name, Source;  // Source: "file:line" of the declaration
  std::vector<FScriptDeclaredDefault> Defaults;
};
struct FScriptDeclaredClass {
  std::string Name, Parent, Within, Source;  // Source: "file:line" of the declaration
  bool bCheckpoint = false;                   // its actors go into checkpoints (CLASS_Checkpoint)
  std::vector<FScriptDeclaredEnum> Enums;
  std::vector<FScriptDeclaredStruct> Structs;
  std::vector<FScriptDeclaredVar> Vars;
  std::vector<FScriptDeclaredDefault> Defaults;
  std::vector<FScriptDeclaredFunction> Functions;
  std::vector<FScriptDeclaredState> States;
};

// Gives a registered native class that is not bound to its script package,
// and each of its parents, the properties of their tables at their native
// places, so that its objects save and load their values (a tool making
// packages of such objects uses it; binding replaces them).
void DeclareNativeClassChainProperties(UClass* Native);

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
  std::map<std::string, std::vector<FScriptDeclaredObject>> DeclaredObjects;  // by lower-case package name
  std::vector<std::string> DeclaredOrder;
  std::map<UClass*, UClass*> Composed;
  std::map<std::string, FBodyMaker> Bodies;  // by lower-case name
};
