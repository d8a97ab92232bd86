// The shape of native functions, for headers that declare them: the result
// parameter, the native pointer type, DECLARE_FUNCTION, the by-name native
// tables and their finders, and the script delegate value. The script machine's
// frame and the argument macros are in Core/Script/Frame.h, which definitions of
// natives include.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Name.h"

class UObject;
struct FFrame;
struct FStateFrame;

#define RESULT_DECL void* const Result

// A native function or the interpreter entry: a member function of the root
// object taking the frame and a result pointer.
typedef void (UObject::*Native)(FFrame& TheStack, RESULT_DECL);

// Declares a native of a class (IMPLEMENT_FUNCTION in Frame.h defines it).
#define DECLARE_FUNCTION(func) void func(FFrame& Stack, RESULT_DECL)

// One entry of a class's by-name native table; a table ends with a null name.
struct FNativeEntry {
  const TCHAR* Name;
  Native Func;
};

// Declares the finder of a class's by-name table (IMPLEMENT_NATIVE_LOOKUP in
// Frame.h defines it).
#define DECLARE_NATIVE_LOOKUP(TPackage, TClass) Native* Find##TPackage##TClass##Native(const TCHAR* Name);

// A delegate value: an object and the name of a function to call on it.
struct FScriptDelegate {
  UObject* Object;
  FName FunctionName;
};
