// Script bytecode written as text: one instruction of the assembler
// (ScriptAssembler.h) per line, named as its builder call, operands after it.
//
//   Loop:                        a label (any case); it may be used before it
//                                is defined
//   jumpifnot End
//   native 154                   a native by number, or by name: "native Len"
//   local Count                  is the root object's execLen, found by its
//   intconst 10                  registered name and called by its number
//   endparms
//   jump Loop
//   End:
//   return
//   nothing
//
// Words are separated by blanks; a string operand is in double quotes (\" and
// \\ inside). Mnemonics, any case:
//   no operand   return nothing let letbool letdelegate stop self endparms
//                intzero intone true false noobject boolvariable arrayelement
//                dynarrayelement dynarraylength dynarrayinsert dynarrayremove
//                dynarrayremovekeepslack gotolabel eatstring iterator
//                iteratornext iteratorexit context classcontext new defaultcase
//   labels       jump L, jumpifnot L, case L, skip L, iteratorend L,
//                contextskip L <size>
//   numbers      intconst N, byteconst N, intconstbyte N, floatconst F,
//                vectorconst X Y Z, rotationconst P Y R, switch <size>,
//                assert <line>, primitivecast <code>, native N|Name,
//                extendednative N, token N, byte N, word N, int N, float F
//   text         stringconst "text", nameconst Name
//   properties   local P (a parameter or local of the function), instance P
//                and default P (a property of the class, or Class.P of
//                another class, read in an object's context), nativeparm P,
//                structmember <Struct>.<Member>
//   objects      objectconst <Path>, dynamiccast <Class>, metacast <Class>,
//                finalfunction <Function> (of the class, or Class.Function),
//                structcmpeq <Struct>, structcmpne <Struct>
//   names        virtualfunction F, globalfunction F, delegateproperty F,
//                delegatefunction <Property> F
// Operands are written in the in-memory form (object handles, global name
// indices), as the script machine runs them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/String.h"

class FScriptAssembler;
class UClass;
class UObject;
class UStruct;

// A line of assembler text and where it came from.
struct FScriptTextLine {
  std::string Text;
  std::string Source;  // "file:line"
};

struct FScriptTextContext {
  UStruct* Scope = nullptr;  // the function or state whose code this is
  UClass* Class = nullptr;   // the class it belongs to
  // Finds an object by path (objectconst and class operands); null when none.
  std::function<UObject*(const std::string&)> FindObjectByPath;
  // Declares the script members of a native class of another package (and
  // of its parents) that this package's composition has not declared yet.
  std::function<void(UClass*)> DeclareClassMembers;
};

// Appends the instructions of Lines to A. False with "<source>: <what>" in
// Error at the first line it cannot read (nothing is appended then). Labels
// receives the labels defined, in order.
UBOOL AssembleScriptText(const std::vector<FScriptTextLine>& Lines, const FScriptTextContext& Context,
                         FScriptAssembler& A, std::vector<std::string>* Labels, FString* Error);

// The number of the native named Name ("Len": the registered execLen of the
// class or one of its parents), or -1 when none is registered with a number.
INT FindNativeNumber(UClass* Class, const char* Name);
