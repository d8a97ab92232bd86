/*
 * Walks the linked list of script layout tables and holds each against the native class it
 * describes. One check builds a class from the table through FTableComposer, then steps through
 * its child list and the table's members side by side; the other runs the native constructor over
 * patterned memory and looks for changed bytes. The counters are only added to, so a caller can
 * see whether the package filter matched something. A failed ASSERT returns from the whole check
 * and leaves the later tables unvisited, while a failed EXPECT goes on.
 */
#include "Tests/Support/ScriptTableChecks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"

namespace {

// A null PackageName lets every table through; otherwise letter case does not matter.
UBOOL InPackage(const FScriptClassLayout* Layout, const TCHAR* PackageName) {
  return !PackageName || appStricmp(Layout->PackageName, PackageName) == 0;
}

// Every byte script sees, in the class and its tabled parents.
void ScriptVisibleBytes(UClass* Native, std::vector<std::pair<INT, INT>>& Ranges) {
  // A class without a table is skipped but does not end the walk, as a parent further up may have
  // one.
  for (UClass* C = Native; C; C = C->GetSuperClass()) {
    const FScriptClassLayout* Layout = FindScriptClassLayout(C->GetOuter()->GetName(), C->GetName());
    if (!Layout)
      continue;
    for (INT i = 0; i < Layout->NumMembers; i++) {
      const FScriptMember& M = Layout->Members[i];
      // Maps are inert (never read or written through their property), and a
      // map member's constructor sets up its hash.
      if (M.IsFiller() || M.Type->Kind == SK_Map)
        continue;
      // A bool covers its whole 4-byte word, so bools that share a word add the same range again.
      // An array of three 4-byte elements gives 12 bytes.
      Ranges.push_back({M.Offset, M.Type->Kind == SK_Bool ? 4 : M.ArrayDim * M.Type->Size});
    }
  }
}

}  // namespace

// The property class each script kind is declared with, by name (native-only
// bytes are byte properties).
const char* ExpectedPropertyClass(EScriptKind Kind) {
  // Indexed by EScriptKind, so the names must follow its order; the assertion below checks only
  // how many there are.
  static const char* const Names[] = {
      "ByteProperty",  "IntProperty",        "ShortProperty", "BoolProperty",   "FloatProperty",
      "ObjectProperty", "ClassProperty",     "NameProperty",  "StrProperty",    "DelegateProperty",
      "ArrayProperty", "FixedArrayProperty", "MapProperty",   "StructProperty", "ByteProperty",
  };
  static_assert(sizeof(Names) / sizeof(Names[0]) == SK_Filler + 1, "a name for every kind");
  return Names[Kind];
}

UClass* FTableComposer::Build(UClass* Native) {
  if (!Native)
    return nullptr;
  // Each native class is built once: tables that share a parent get the same built parent, and a
  // second call returns the first result.
  auto Found = Built.find(Native);
  if (Found != Built.end())
    return Found->second;
  const FScriptClassLayout* Layout = FindScriptClassLayout(Native->GetOuter()->GetName(), Native->GetName());
  // A class with no table stands for itself, and its parents are then not visited.
  UClass* Result = Native;
  if (Layout)
    Result = BuildScriptClass(*Layout, Package, Build(Native->GetSuperClass()));
  Built[Native] = Result;
  return Result;
}

void CheckTabledClassesBuildAsTheirTables(FTableComposer& Composer, const TCHAR* PackageName, FTableCheckCounts& Counts) {
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    if (!InPackage(Layout, PackageName))
      continue;
    UClass* Native = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    UClass* Class = Composer.Build(Native);
    // Build hands back Native itself when it finds no table, so equal pointers would mean that
    // nothing was built.
    ASSERT_NE(Class, Native);
    Counts.Classes++;
    EXPECT_EQ(Class->GetOuter(), Composer.GetPackage());
    EXPECT_EQ(Class->GetPropertiesSize(), Layout->Size);
    EXPECT_EQ(Class->GetPropertiesSize(), Native->GetPropertiesSize());
    EXPECT_EQ(Class->UnpaddedSize, Layout->UnpaddedSize);
    EXPECT_EQ(Class->UnpaddedSize, Native->UnpaddedSize);
    EXPECT_EQ(Class->MinAlignment, Layout->Alignment);
    EXPECT_EQ(Class->ClassFlags, Native->ClassFlags);
    EXPECT_EQ(Class->Defaults.Num(), Layout->Size);

    // Properties in table order, each where the compiler put the member.
    UField* Field = Class->FirstChild;
    // End is where the previous member stopped. It starts at the parent's unpadded size, so bytes
    // between there and the first member have to be covered by a filler.
    INT End = Layout->ParentUnpaddedSize;
    for (INT i = 0; i < Layout->NumMembers; i++, Field = Field->Next) {
      const FScriptMember& M = Layout->Members[i];
      ASSERT_NE(Field, nullptr);
      ASSERT_TRUE(Field->IsA(UProperty::StaticClass())) << Field->GetName();
      UProperty* P = (UProperty*)Field;
      SCOPED_TRACE(P->GetName());
      Counts.Members++;
      EXPECT_STREQ(P->GetClass()->GetName(), ExpectedPropertyClass(M.Type->Kind));
      // The built property may carry CPF_NeedCtorLink without the table naming it, so that flag is
      // left out of the comparison.
      EXPECT_EQ(P->PropertyFlags & ~CPF_NeedCtorLink, M.PropertyFlags);
      // A filler's M.Offset is its end, not its start: with End at 40 and M.Offset at 44, the
      // property must sit at 40 and have 4 elements of one byte.
      if (M.IsFiller()) {
        EXPECT_STREQ(P->GetName(), *ScriptFillerName(End));
        EXPECT_EQ(P->Offset, End);
        EXPECT_EQ(P->ElementSize, 1);
        EXPECT_EQ(P->Offset + P->ArrayCount, M.Offset);
        EXPECT_EQ(P->PropertyFlags, CPF_Native | CPF_Transient);
        End = M.Offset;
        continue;
      }
      EXPECT_STREQ(P->GetName(), M.Name);
      EXPECT_EQ(P->Offset, M.Offset);
      EXPECT_EQ(P->ArrayCount, M.ArrayDim);
      EXPECT_EQ(P->ArrayCount * P->ElementSize, M.NativeSize);
      if (M.Type->Kind == SK_Bool) {
        EXPECT_EQ(((UBoolProperty*)P)->BitMask, M.BoolMask);
      }
      if (M.Type->Kind == SK_Object) {
        EXPECT_EQ(((UObjectProperty*)P)->PropertyClass, M.Type->Class());
      }
      if (M.Type->Kind == SK_Struct) {
        UStruct* S = ((UStructProperty*)P)->Struct;
        ASSERT_NE(S, nullptr);
        EXPECT_STREQ(S->GetName(), M.Type->Struct->Name);
        EXPECT_EQ(S->GetPropertiesSize(), M.Type->Struct->Size);
        EXPECT_EQ(S->MinAlignment, M.Type->Struct->Alignment);
      }
      End = P->Offset + P->ArrayCount * P->ElementSize;

      // Hand-declared native properties of the same name agree with the table.
      if (UProperty* Declared = FindField<UProperty>(Native, M.Name)) {
        // Reached only when the native class declares a property of this name. Other members are
        // passed over without a failure, and CrossChecked tells how many were compared.
        Counts.CrossChecked++;
        EXPECT_EQ(Declared->GetClass(), P->GetClass());
        EXPECT_EQ(Declared->Offset, P->Offset);
        EXPECT_EQ(Declared->ElementSize, P->ElementSize);
        EXPECT_EQ(Declared->ArrayCount, P->ArrayCount);
        EXPECT_EQ(Declared->PropertyFlags & ~CPF_NeedCtorLink, P->PropertyFlags & ~CPF_NeedCtorLink);
        if (M.Type->Kind == SK_Bool) {
          EXPECT_EQ(((UBoolProperty*)Declared)->BitMask, ((UBoolProperty*)P)->BitMask);
        }
      }
    }
    // The last member or filler must reach the unpadded size exactly, so native bytes at the tail
    // need a filler too.
    EXPECT_EQ(End, Layout->UnpaddedSize);
    // What is left in the child list may be other kinds of field, but not properties.
    for (; Field; Field = Field->Next)
      EXPECT_FALSE(Field->IsA(UProperty::StaticClass())) << "a property beyond the table: " << Field->GetName();
  }
}

void CheckConstructorsLeaveScriptBytesAlone(const TCHAR* PackageName, INT& Checked) {
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    if (!InPackage(Layout, PackageName))
      continue;
    UClass* Native = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    ASSERT_NE(Native->ClassConstructor, nullptr);
    std::vector<std::pair<INT, INT>> Ranges;
    ScriptVisibleBytes(Native, Ranges);
    // The pattern differs from each byte to the next (A5, A2, AB, ...) and repeats after 256, so a
    // constructor that fills a range of several bytes with one value cannot match it throughout.
    BYTE* Block = (BYTE*)appMalloc(Layout->Size);
    for (INT i = 0; i < Layout->Size; i++)
      Block[i] = (BYTE)(0xA5 ^ (i * 7));
    Native->ClassConstructor(Block);
    for (const auto& R : Ranges)
      for (INT i = R.first; i < R.first + R.second; i++)
        EXPECT_EQ(Block[i], (BYTE)(0xA5 ^ (i * 7))) << "byte " << i;
    // A constructor may root its object (the temporary-objects root does, on
    // an index the pattern makes look set): the freed block leaves the roots.
    GObjRoot.RemoveItem((UObject*)Block);
    // Released as raw memory with no destructor call, since the script-visible members still hold
    // the pattern and not real values.
    appFree(Block);
    Checked++;
  }
}
