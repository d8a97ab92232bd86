// Basic types of the engine. Widths are fixed: the console is 32-bit, this host
// is 64-bit, and file formats depend on exact widths. Never use `long`.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t _WORD;
typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int8_t SBYTE;
typedef int16_t SWORD;
typedef int32_t INT;
typedef int64_t SQWORD;
typedef float FLOAT;
typedef double DOUBLE;
typedef char TCHAR;
typedef char ANSICHAR;
typedef uint16_t UNICHAR;
typedef DWORD UBOOL;
typedef DWORD BITFIELD;
typedef uintptr_t PTRINT;
typedef size_t SIZE_T;

enum { INDEX_NONE = -1 };
enum ENoInit { E_NoInit = 0 };

#define ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define STRUCT_OFFSET(s, m) offsetof(s, m)
#define FORCEINLINE inline __attribute__((always_inline))
#define VARARGS

// Assertion failures report nothing in this build (the console's release form).
#define check(expr) ((void)0)
#define checkSlow(expr) ((void)0)
#define verify(expr) ((void)(expr))
