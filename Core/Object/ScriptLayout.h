// Script layout tables: the script half of a native class, written beside its
// registration. A table lists the class's script-visible members in declaration
// order (name, property flags, and what follows from the member itself: kind,
// size, offset, array dimension, target class, struct) and the native-only
// ranges between them (hidden pointers, secondary bases, native members), which
// become byte fillers flagged native and transient. A bool names the DWORD word
// that holds it and its mask there.
//
// Each table is checked at compile time: laying the entries out by the rules of
// UStruct::Link (own properties start at the parent's unpadded size, each at the
// next multiple of its alignment, consecutive bools share a word from bit 31
// down, the block rounds up to its largest alignment) must give exactly the
// compiler's offsets, unpadded size, sizeof and alignof. A class whose
// alignment comes only from native ranges cannot be laid out from byte fillers;
// the check reports it.
//
//   BEGIN_SCRIPT_LAYOUT(USystem)
//     SCRIPT_NATIVE(bSaveLicenseeVersion)
//     SCRIPT_PROPERTY(PurgeCacheDays, CPF_Config)
//     SCRIPT_BOOL(BoolWord, bEnabled, ThisClass::bEnabled, CPF_Config)
//   END_SCRIPT_LAYOUT(USystem)
//   SCRIPT_LAYOUT_EMPTY(UPackage)
//
// Tables are written in a source file at namespace scope, after the class and
// the types of its members are complete. Structs and enumerations that script
// sees get tables of their own (BEGIN_SCRIPT_STRUCT, SCRIPT_ENUM), and so does
// each event native code raises, from its parameter record
// (BEGIN_SCRIPT_EVENT, at the end of this file).
#pragma once

#include <type_traits>

#include "Core/Object/Class.h"
#include "Core/Foundation/Map.h"

enum EScriptKind : BYTE {
  SK_Byte,
  SK_Int,
  SK_Short,
  SK_Bool,
  SK_Float,
  SK_Object,
  SK_Class,
  SK_Name,
  SK_Str,
  SK_Delegate,
  SK_Array,
  SK_FixedArray,
  SK_Map,
  SK_Struct,
  SK_Filler,  // native-only bytes
};

struct FScriptStructLayout;

// The script type of a value: what a property of it is, and its host size and
// alignment (the ones the property's Link uses).
struct FScriptType {
  EScriptKind Kind;
  INT Size;
  INT Alignment;
  UClass* (*Class)() = nullptr;                // object references: the property class
  const FScriptStructLayout* Struct = nullptr;  // structs
  const FScriptType* Inner = nullptr;           // arrays: the element; maps: the key
  const FScriptType* Value = nullptr;           // maps: the value
  INT Count = 0;                                // fixed arrays: the element count
};

// An enumeration script sees: its name and its value names in order.
struct FScriptEnumLayout {
  const TCHAR* Name;
  const TCHAR* const* Names;
  INT Num;
};

// One table entry.
struct FScriptMember {
  const TCHAR* Name;  // null for native-only ranges
  DWORD PropertyFlags;
  // Script members: the compiler's offset. Native ranges: where the range ends
  // (it starts where the entry before it ends).
  INT Offset;
  INT ArrayDim;
  DWORD BoolMask;  // bools
  const FScriptType* Type;
  INT NativeSize;                            // sizeof the member
  UClass* (*MetaClass)() = nullptr;          // class references
  const FScriptEnumLayout* Enum = nullptr;   // bytes with value names
  UBOOL IsFiller() const { return Type->Kind == SK_Filler; }
};

// The table of a struct script sees.
struct FScriptStructLayout {
  const TCHAR* Name;
  const FScriptMember* Members;
  INT NumMembers;
  INT Size;
  INT Alignment;
};

// The table of a native class, as registered (one per tabled class, in the
// program's list of tables).
struct FScriptClassLayout {
  const TCHAR* ClassName;    // without its prefix letter
  const TCHAR* PackageName;
  UClass* (*StaticClass)();
  const FScriptMember* Members;
  INT NumMembers;
  INT Size;          // sizeof
  INT UnpaddedSize;  // where a derived class's members begin
  INT Alignment;     // alignof
  INT ParentUnpaddedSize;  // where this class's own members begin
  FScriptClassLayout* NextLayout;

  FScriptClassLayout(const TCHAR* InClassName, const TCHAR* InPackageName, UClass* (*InStaticClass)(),
                     const FScriptMember* InMembers, INT InNumMembers, INT InSize, INT InUnpaddedSize,
                     INT InAlignment, INT InParentUnpaddedSize);
};

// An event native code raises on objects of a class: the script function and
// its parameter record <Class>_event<Name>_Parms, whose members are the
// parameters in declaration order, then the return value. The class builder
// declares the function from it after the class's properties.
struct FScriptEventLayout {
  const TCHAR* ClassName;  // without its prefix letter
  const TCHAR* PackageName;
  const TCHAR* EventName;
  DWORD FunctionFlags;
  const FScriptMember* Members;  // parameters, then the return value
  INT NumMembers;
  INT Size;  // sizeof the record; 0 without parameters
  FScriptEventLayout* NextEvent;
  // A native function script calls (not an event): its number, -1 when it is
  // bound by name; natives that are events keep -1 too.
  INT NativeIndex;

  FScriptEventLayout(const TCHAR* InClassName, const TCHAR* InPackageName, const TCHAR* InEventName,
                     DWORD InFunctionFlags, const FScriptMember* InMembers, INT InNumMembers, INT InSize,
                     INT InNativeIndex = -1);
};

// The events of class ClassName of package PackageName (names compared
// ignoring case), ordered by event name.
TArray<const FScriptEventLayout*> FindScriptEventLayouts(const TCHAR* PackageName, const TCHAR* ClassName);

// Every registered class table, in no particular order.
FScriptClassLayout* GetFirstScriptClassLayout();
// The table of the class ClassName of package PackageName (names compared
// ignoring case), or null.
const FScriptClassLayout* FindScriptClassLayout(const TCHAR* PackageName, const TCHAR* ClassName);
// A struct table composed into the script class of its home class (Core's
// value types live in Object), so every package refers to the one struct there.
struct FScriptStructHome {
  const TCHAR* PackageName;
  const TCHAR* ClassName;  // without its prefix letter
  const FScriptStructLayout* Layout;
  FScriptStructHome* NextHome;
  FScriptStructHome(const TCHAR* InPackageName, const TCHAR* InClassName, const FScriptStructLayout* InLayout);
};
// The structs whose home is class ClassName of package PackageName, ordered by
// name; the home of a struct table (or null).
TArray<const FScriptStructLayout*> FindScriptStructsAtHome(const TCHAR* PackageName, const TCHAR* ClassName);
const FScriptStructHome* FindScriptStructHome(const FScriptStructLayout* Layout);

// The script name of a native-only range starting at Offset.
FString ScriptFillerName(INT Offset);

// The layout rules of UStruct::Link, over a table.

constexpr INT ScriptAlignUp(INT Value, INT Alignment) {
  return Alignment > 1 ? (Value + Alignment - 1) / Alignment * Alignment : Value;
}

// Where Link puts each entry, and the block it makes.
struct FScriptPlacement {
  INT Offset;
  DWORD BoolMask;
  INT Bytes;  // ArrayDim * element size
};

// Walks the entries as Link does, starting at Start with alignment StartAlign.
// Calls Visit(Index, Placement) for each entry; returns the unpadded end and
// sets Alignment to the block's alignment. Without MergeBools (a function's
// parameters) every bool takes a word of its own.
template <class TVisit>
constexpr INT ScriptLayoutWalk(const FScriptMember* Members, INT Num, INT Start, INT StartAlign, INT& Alignment,
                               TVisit&& Visit, UBOOL MergeBools = 1) {
  INT End = Start;
  INT MinAlign = StartAlign;
  INT PrevBoolOffset = -1;
  DWORD PrevBoolMask = 0;
  for (INT i = 0; i < Num; i++) {
    const FScriptMember& M = Members[i];
    FScriptPlacement P{0, 0, 0};
    if (M.Type->Kind == SK_Bool) {
      if (MergeBools && PrevBoolOffset >= 0 && (PrevBoolMask >> 1) != 0) {
        P.Offset = PrevBoolOffset;
        P.BoolMask = PrevBoolMask >> 1;
      } else {
        if (MinAlign < 4)
          MinAlign = 4;
        P.Offset = ScriptAlignUp(End, 4);
        P.BoolMask = 0x80000000u;
      }
      P.Bytes = 4;
      PrevBoolOffset = P.Offset;
      PrevBoolMask = P.BoolMask;
    } else if (M.Type->Kind == SK_Filler) {
      P.Offset = End;
      P.Bytes = M.Offset - End;
      PrevBoolOffset = -1;
    } else {
      const INT Align = M.Type->Alignment;
      if (Align > MinAlign)
        MinAlign = Align;
      P.Offset = ScriptAlignUp(End, Align);
      P.Bytes = M.ArrayDim * M.Type->Size;
      PrevBoolOffset = -1;
    }
    Visit(i, P);
    End = P.Offset + P.Bytes;
  }
  Alignment = MinAlign;
  return End;
}

// -1 when laying the table out by Link's rules gives exactly the native layout;
// otherwise the index of the first entry that differs (NumMembers when the
// sizes or the alignment differ). UnpaddedSize -1 leaves the unpadded size
// unchecked (structs: only their size and alignment matter).
constexpr INT ScriptLayoutMismatch(const FScriptMember* Members, INT Num, INT Start, INT StartAlign, INT Size,
                                   INT UnpaddedSize, INT Alignment, UBOOL MergeBools = 1) {
  INT Bad = -1;
  INT Align = 1;
  const INT End = ScriptLayoutWalk(Members, Num, Start, StartAlign, Align, [&](INT i, const FScriptPlacement& P) {
    const FScriptMember& M = Members[i];
    if (Bad >= 0)
      return;
    if (M.Type->Kind == SK_Filler) {
      if (P.Bytes <= 0)
        Bad = i;
    } else if (P.Offset != M.Offset) {
      Bad = i;
    } else if (M.Type->Kind == SK_Bool) {
      if (P.BoolMask != M.BoolMask || M.NativeSize != 4 || M.ArrayDim != 1)
        Bad = i;
    } else if (P.Bytes != M.NativeSize || M.ArrayDim < 1) {
      Bad = i;
    }
  }, MergeBools);
  if (Bad >= 0)
    return Bad;
  if ((UnpaddedSize >= 0 && End != UnpaddedSize) || ScriptAlignUp(End, Align) != Size || Align != Alignment)
    return Num;
  return -1;
}

// -1 when an event's record matches its parameters laid out as Link lays out a
// function's (from 0, every bool in a word of its own); otherwise the index of
// the first entry that differs. A record holds no native-only ranges, and only
// its last member may be the return value.
constexpr INT ScriptEventMismatch(const FScriptMember* Members, INT Num, INT Size, INT Alignment) {
  for (INT i = 0; i < Num; i++)
    if (Members[i].Type->Kind == SK_Filler || !(Members[i].PropertyFlags & CPF_Parm) ||
        ((Members[i].PropertyFlags & CPF_ReturnParm) && i != Num - 1))
      return i;
  return ScriptLayoutMismatch(Members, Num, 0, 1, Size, -1, Alignment, 0);
}

// Script types deduced from member types. A member of a type without a script
// type does not compile.

template <class T, class = void>
struct TScriptType;

#define DEFINE_SCRIPT_TYPE(TType, TKind, TSize, TAlign) \
  template <>                                           \
  struct TScriptType<TType> {                           \
    static constexpr FScriptType Value{TKind, TSize, TAlign}; \
  };
DEFINE_SCRIPT_TYPE(BYTE, SK_Byte, 1, 1)
DEFINE_SCRIPT_TYPE(INT, SK_Int, 4, 4)
DEFINE_SCRIPT_TYPE(SWORD, SK_Short, 2, 2)
DEFINE_SCRIPT_TYPE(_WORD, SK_Short, 2, 2)
DEFINE_SCRIPT_TYPE(FLOAT, SK_Float, 4, 4)
DEFINE_SCRIPT_TYPE(FName, SK_Name, (INT)sizeof(FName), (INT)alignof(FName))
DEFINE_SCRIPT_TYPE(FString, SK_Str, (INT)sizeof(FString), (INT)alignof(FString))
DEFINE_SCRIPT_TYPE(FStringNoInit, SK_Str, (INT)sizeof(FString), (INT)alignof(FString))
DEFINE_SCRIPT_TYPE(FScriptDelegate, SK_Delegate, (INT)sizeof(FScriptDelegate), (INT)alignof(FScriptDelegate))
DEFINE_SCRIPT_TYPE(UClass*, SK_Class, (INT)sizeof(UClass*), (INT)alignof(UClass*))
#undef DEFINE_SCRIPT_TYPE

// A type that script sees as another (a wrapper with the same layout).
#define SCRIPT_TYPE_AS(TType, TAsType)                                                        \
  static_assert(sizeof(TType) == sizeof(TAsType) && alignof(TType) == alignof(TAsType),      \
                #TType " has the layout of " #TAsType);                                      \
  template <>                                                                                 \
  struct TScriptType<TType> : TScriptType<TAsType> {};

// References to objects of a class derived from UObject.
template <class T>
struct TScriptType<T*, std::enable_if_t<std::is_base_of_v<UObject, T> && !std::is_same_v<T, UClass>>> {
  static constexpr FScriptType Value{SK_Object, (INT)sizeof(T*), (INT)alignof(T*), &T::StaticClass};
};

template <class T>
struct TScriptType<TArray<T>> {
  static constexpr FScriptType Value{SK_Array, (INT)sizeof(TArray<T>), (INT)alignof(TArray<T>), nullptr, nullptr,
                                     &TScriptType<T>::Value};
};
template <class T>
struct TScriptType<TArrayNoInit<T>> : TScriptType<TArray<T>> {};

template <class K, class V>
struct TScriptType<TMap<K, V>> {
  static constexpr FScriptType Value{SK_Map,           (INT)sizeof(TMap<K, V>), (INT)alignof(TMap<K, V>), nullptr,
                                     nullptr,          &TScriptType<K>::Value,  &TScriptType<V>::Value};
};

// A fixed array of N elements of T (one property holding them all).
template <class T, INT N>
struct TScriptFixedArrayType {
  static constexpr FScriptType Value{SK_FixedArray, TScriptType<T>::Value.Size * N, TScriptType<T>::Value.Alignment,
                                     nullptr,       nullptr,
                                     &TScriptType<T>::Value, nullptr, N};
};

inline constexpr FScriptType GScriptBoolType{SK_Bool, 4, 4};
inline constexpr FScriptType GScriptFillerType{SK_Filler, 1, 1};

template <class T>
using TScriptElement = std::remove_cv_t<std::remove_all_extents_t<T>>;

template <class TMember>
constexpr FScriptMember MakeScriptMember(const TCHAR* Name, DWORD Flags, INT Offset) {
  constexpr INT Dim = (INT)(sizeof(TMember) / sizeof(TScriptElement<TMember>));
  return FScriptMember{Name, Flags, Offset, Dim, 0, &TScriptType<TScriptElement<TMember>>::Value, (INT)sizeof(TMember)};
}

// Where a class's own members begin: the parent's unpadded size (0 for the root).
template <class TClass>
constexpr INT ScriptParentUnpaddedSize() {
  if constexpr (std::is_same_v<TClass, typename TClass::SuperClass>)
    return 0;
  else
    return NativeUnpaddedSize<typename TClass::SuperClass>();
}
template <class TClass>
constexpr INT ScriptParentAlignment() {
  if constexpr (std::is_same_v<TClass, typename TClass::SuperClass>)
    return 1;
  else
    return (INT)alignof(typename TClass::SuperClass);
}

// Table macros. Inside a table, ThisClass is the class (or struct) described.

#define SL_OFFSET(Member) ((INT)__builtin_offsetof(ThisClass, Member))
#define SL_END(Member) (SL_OFFSET(Member) + (INT)sizeof(ThisClass::Member))
// This class's unpadded size (for a range that runs to the end of the class).
#define SL_UNPADDED NativeUnpaddedSize<ThisClass>()

// A script-visible member; kind and array dimension from its type.
#define SCRIPT_PROPERTY(Member, Flags) \
  MakeScriptMember<decltype(ThisClass::Member)>(#Member, (Flags), SL_OFFSET(Member)),
// The same under another script name (e.g. a delegate's "__Name__Delegate").
#define SCRIPT_PROPERTY_NAMED(Member, ScriptName, Flags) \
  MakeScriptMember<decltype(ThisClass::Member)>(ScriptName, (Flags), SL_OFFSET(Member)),
// A member script sees as another type of the same size (e.g. a DWORD as an int).
#define SCRIPT_PROPERTY_AS(Member, TAsType, Flags)                                                              \
  [] {                                                                                                          \
    FScriptMember M = MakeScriptMember<TAsType>(#Member, (Flags), SL_OFFSET(Member));                           \
    M.NativeSize = (INT)sizeof(ThisClass::Member);                                                              \
    return M;                                                                                                   \
  }(),
// A class reference whose classes derive from MetaClass.
#define SCRIPT_CLASS(Member, MetaClassType, Flags)                                                              \
  [] {                                                                                                          \
    FScriptMember M = MakeScriptMember<decltype(ThisClass::Member)>(#Member, (Flags), SL_OFFSET(Member));       \
    M.MetaClass = &MetaClassType::StaticClass;                                                                  \
    return M;                                                                                                   \
  }(),
// A byte whose values are named by an enumeration table.
#define SCRIPT_ENUM_PROPERTY(Member, EnumLayout, Flags)                                                         \
  [] {                                                                                                          \
    FScriptMember M = MakeScriptMember<decltype(ThisClass::Member)>(#Member, (Flags), SL_OFFSET(Member));       \
    M.Enum = &EnumLayout;                                                                                       \
    return M;                                                                                                   \
  }(),
// One fixed-array property holding every element of a C array member.
#define SCRIPT_FIXED_ARRAY(Member, Flags)                                                                        \
  FScriptMember{#Member, (Flags), SL_OFFSET(Member), 1, 0,                                                       \
                &TScriptFixedArrayType<TScriptElement<decltype(ThisClass::Member)>,                             \
                                       (INT)(sizeof(ThisClass::Member) /                                        \
                                             sizeof(TScriptElement<decltype(ThisClass::Member)>))>::Value,      \
                (INT)sizeof(ThisClass::Member)},
// A bool: the DWORD word that holds it and its mask there.
#define SCRIPT_BOOL(Word, Name, Mask, Flags)                                                                    \
  FScriptMember{#Name, (Flags), SL_OFFSET(Word), 1, (DWORD)(Mask), &GScriptBoolType, (INT)sizeof(ThisClass::Word)},
// Native-only bytes up to the end of a native member (padding before it included).
#define SCRIPT_NATIVE(Member) SCRIPT_NATIVE_TO(SL_END(Member))
// Native-only bytes up to an offset.
#define SCRIPT_NATIVE_TO(EndOffset) \
  FScriptMember{nullptr, CPF_Native | CPF_Transient, (INT)(EndOffset), 1, 0, &GScriptFillerType, 0},

#define SCRIPT_LAYOUT_WARNINGS_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define SCRIPT_LAYOUT_WARNINGS_ON _Pragma("GCC diagnostic pop")

template <class TClass>
struct TScriptLayout;

#define BEGIN_SCRIPT_LAYOUT(TClass)            \
  SCRIPT_LAYOUT_WARNINGS_OFF                   \
  template <>                                  \
  struct TScriptLayout<TClass> {               \
    typedef TClass ThisClass;                  \
    static constexpr FScriptMember Members[] = {

// The last entry is a marker that is never counted.
#define END_SCRIPT_LAYOUT(TClass)                                                                              \
  FScriptMember { nullptr, 0, 0, 0, 0, &GScriptFillerType, 0 }                                                 \
  }                                                                                                            \
  ;                                                                                                            \
  static constexpr INT Num = (INT)(sizeof(Members) / sizeof(Members[0])) - 1;                                  \
  static constexpr INT Mismatch =                                                                              \
      ScriptLayoutMismatch(Members, Num, ScriptParentUnpaddedSize<TClass>(), ScriptParentAlignment<TClass>(),  \
                           (INT)sizeof(TClass), NativeUnpaddedSize<TClass>(), (INT)alignof(TClass));           \
  }                                                                                                            \
  ;                                                                                                            \
  static_assert(TScriptLayout<TClass>::Mismatch == -1,                                                         \
                "the script layout of " #TClass " differs from its C++ layout at this entry");                 \
  SCRIPT_LAYOUT_WARNINGS_ON                                                                                    \
  static FScriptClassLayout GScriptLayout##TClass(                                                              \
      #TClass + 1, TClass::StaticPackage(), &TClass::StaticClass, TScriptLayout<TClass>::Members,               \
      TScriptLayout<TClass>::Num, (INT)sizeof(TClass), NativeUnpaddedSize<TClass>(), (INT)alignof(TClass),      \
      ScriptParentUnpaddedSize<TClass>());

// A class with no members of its own.
#define SCRIPT_LAYOUT_EMPTY(TClass) \
  BEGIN_SCRIPT_LAYOUT(TClass)       \
  END_SCRIPT_LAYOUT(TClass)

// A struct's table; TScriptType<TStruct> then describes members of that type.
#define BEGIN_SCRIPT_STRUCT(TStruct, ScriptName) \
  SCRIPT_LAYOUT_WARNINGS_OFF                     \
  template <>                                    \
  struct TScriptType<TStruct> {                  \
    typedef TStruct ThisClass;                   \
    static constexpr const TCHAR* Name = ScriptName; \
    static constexpr FScriptMember Members[] = {

#define END_SCRIPT_STRUCT(TStruct)                                                                             \
  FScriptMember { nullptr, 0, 0, 0, 0, &GScriptFillerType, 0 }                                                 \
  }                                                                                                            \
  ;                                                                                                            \
  static constexpr INT Num = (INT)(sizeof(Members) / sizeof(Members[0])) - 1;                                  \
  static constexpr FScriptStructLayout Layout{Name, Members, Num, (INT)sizeof(TStruct), (INT)alignof(TStruct)}; \
  static constexpr FScriptType Value{SK_Struct, (INT)sizeof(TStruct), (INT)alignof(TStruct), nullptr, &Layout}; \
  static constexpr INT Mismatch = ScriptLayoutMismatch(Members, Num, 0, 1, (INT)sizeof(TStruct), -1,          \
                                                       (INT)alignof(TStruct));                                 \
  }                                                                                                            \
  ;                                                                                                            \
  static_assert(TScriptType<TStruct>::Mismatch == -1,                                                          \
                "the script layout of " #TStruct " differs from its C++ layout at this entry");                \
  SCRIPT_LAYOUT_WARNINGS_ON

// Registers a struct table's home class (in one source file).
#define SCRIPT_STRUCT_HOME(TStruct, THomeClass)                                                   \
  static FScriptStructHome GScriptStructHome##TStruct(THomeClass::StaticPackage(), #THomeClass + 1, \
                                                      &TScriptType<TStruct>::Layout);

// A member at an offset of its own: a part of a native member that script sees
// as a member of type TType (e.g. one row of a matrix).
#define SCRIPT_PROPERTY_AT(ScriptName, TType, OffsetExpr, Flags) \
  MakeScriptMember<TType>(ScriptName, (Flags), (INT)(OffsetExpr)),

// An enumeration's table: SCRIPT_ENUM(GMyEnum, "MyEnum", "ValueA", "ValueB").
#define SCRIPT_ENUM(Variable, ScriptName, ...)                               \
  inline constexpr const TCHAR* Variable##Names[] = {__VA_ARGS__};           \
  inline constexpr FScriptEnumLayout Variable{ScriptName, Variable##Names,   \
                                              (INT)(sizeof(Variable##Names) / sizeof(Variable##Names[0]))};

// An event's table, written beside its class's after the record type:
//
//   struct UCommandlet_eventMain_Parms { FString Parms; INT ReturnValue; };
//   BEGIN_SCRIPT_EVENT(UCommandlet, Main, FUNC_Native)
//     SCRIPT_PARM(Parms, 0)
//     SCRIPT_RETURN(ReturnValue)
//   END_SCRIPT_EVENT(UCommandlet, Main)
//   SCRIPT_EVENT_NO_PARMS(UObject, BeginState, 0)
//
// The function is flagged as an event besides the flags given. Script bools in
// a record are DWORD words holding 0x80000000 for true.

// The shared form of event and native tables: Kind names the table type
// (Event, Native), Record the parameter record, Number the native number.
#define BEGIN_SCRIPT_FUNCTION_TABLE(Kind, TClass, FunctionName, Record, Flags) \
  SCRIPT_LAYOUT_WARNINGS_OFF                                                   \
  struct FScript##Kind##_##TClass##_##FunctionName {                           \
    typedef Record ThisClass;                                                  \
    static constexpr DWORD FunctionFlags = (Flags);                            \
    static constexpr FScriptMember Members[] = {

#define END_SCRIPT_FUNCTION_TABLE(Kind, TClass, FunctionName, Record, Number)                                  \
  FScriptMember { nullptr, 0, 0, 0, 0, &GScriptFillerType, 0 }                                                 \
  }                                                                                                            \
  ;                                                                                                            \
  static constexpr INT Num = (INT)(sizeof(Members) / sizeof(Members[0])) - 1;                                  \
  static constexpr INT Mismatch =                                                                              \
      ScriptEventMismatch(Members, Num, (INT)sizeof(ThisClass), (INT)alignof(ThisClass));                      \
  }                                                                                                            \
  ;                                                                                                            \
  static_assert(FScript##Kind##_##TClass##_##FunctionName::Mismatch == -1,                                     \
                "the parameters of " #FunctionName " of " #TClass " differ from its record at this entry");    \
  SCRIPT_LAYOUT_WARNINGS_ON                                                                                    \
  static FScriptEventLayout GScript##Kind##TClass##_##FunctionName(                                            \
      #TClass + 1, TClass::StaticPackage(), #FunctionName, FScript##Kind##_##TClass##_##FunctionName::FunctionFlags, \
      FScript##Kind##_##TClass##_##FunctionName::Members, FScript##Kind##_##TClass##_##FunctionName::Num,      \
      (INT)sizeof(Record), (Number));

#define BEGIN_SCRIPT_EVENT(TClass, EventName, Flags) \
  BEGIN_SCRIPT_FUNCTION_TABLE(Event, TClass, EventName, TClass##_event##EventName##_Parms, (Flags) | FUNC_Event)

#define SCRIPT_PARM(Member, Flags) SCRIPT_PROPERTY(Member, (Flags) | CPF_Parm)
#define SCRIPT_OUT_PARM(Member, Flags) SCRIPT_PROPERTY(Member, (Flags) | CPF_Parm | CPF_OutParm)
#define SCRIPT_BOOL_PARM(Member, Flags)                                                                        \
  FScriptMember{#Member, (Flags) | CPF_Parm, SL_OFFSET(Member), 1, 0x80000000u, &GScriptBoolType,              \
                (INT)sizeof(ThisClass::Member)},
#define SCRIPT_RETURN(Member) SCRIPT_PROPERTY(Member, CPF_Parm | CPF_OutParm | CPF_ReturnParm)
#define SCRIPT_BOOL_RETURN(Member) SCRIPT_BOOL_PARM(Member, CPF_OutParm | CPF_ReturnParm)

#define END_SCRIPT_EVENT(TClass, EventName) \
  END_SCRIPT_FUNCTION_TABLE(Event, TClass, EventName, TClass##_event##EventName##_Parms, -1)

// A native function script calls, from its parameter record
// <Class>_exec<Name>_Parms (parameters in order, then the return value; the
// native reads its arguments from the caller's code, the record only fixes
// their layout), at its fixed number or by name only (-1):
//
//   struct AActor_execSleep_Parms { FLOAT Seconds; };
//   BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Sleep, 256, 0)
//     SCRIPT_PARM(Seconds, 0)
//   END_SCRIPT_NATIVE_FUNCTION(AActor, Sleep, 256)
//   SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, FinishAnim, 261, 0)
//
// The function is flagged native besides the flags given.
#define BEGIN_SCRIPT_NATIVE_FUNCTION(TClass, FunctionName, Number, Flags) \
  BEGIN_SCRIPT_FUNCTION_TABLE(Native, TClass, FunctionName, TClass##_exec##FunctionName##_Parms, (Flags) | FUNC_Native)
#define END_SCRIPT_NATIVE_FUNCTION(TClass, FunctionName, Number) \
  END_SCRIPT_FUNCTION_TABLE(Native, TClass, FunctionName, TClass##_exec##FunctionName##_Parms, (Number))

// A native function without parameters or return value.
#define SCRIPT_NATIVE_FUNCTION_NO_PARMS(TClass, FunctionName, Number, Flags)                             \
  static FScriptEventLayout GScriptNative##TClass##_##FunctionName(#TClass + 1, TClass::StaticPackage(), \
                                                                   #FunctionName, (DWORD)(Flags) | FUNC_Native, \
                                                                   nullptr, 0, 0, (Number));

// An event without parameters or return value.
#define SCRIPT_EVENT_NO_PARMS(TClass, EventName, Flags)                                                        \
  static FScriptEventLayout GScriptEvent##TClass##_##EventName(#TClass + 1, TClass::StaticPackage(), #EventName, \
                                                               (DWORD)(Flags) | FUNC_Event, nullptr, 0, 0);
