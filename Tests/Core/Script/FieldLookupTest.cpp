// FindObjectField against a plain walk of the bucket chains: whatever answers
// a look-up (the memo, or the index a state with long chains gets), the field
// is the first of that name in the name's bucket chain, the state's before the
// class's.
#include "Tests/Core/Script/ScriptTestUtil.h"

#include <functional>
#include <string>

namespace {

// Functions per class: enough that every bucket chain runs past the walk
// length that gives a state an index of its own.
constexpr INT LONG_CLASS = 600;

UStruct* FirstInChain(const UState* State, FName Name) {
  for (UStruct* It = State->FunctionHash[Name.GetIndex() & (UState::HASH_COUNT - 1)]; It; It = It->HashNext)
    if (It->GetFName() == Name)
      return It;
  return nullptr;
}

UStruct* WalkedField(UObject* Object, FName Name, UBOOL Global) {
  const FStateFrame* Frame = Object->GetStateFrame();
  if (Frame && Frame->StateNode && !Global && Frame->StateNode->FunctionHash)
    if (UStruct* Found = FirstInChain(Frame->StateNode, Name))
      return Found;
  UClass* Class = Object->GetClass();
  return Class && Class->FunctionHash ? FirstInChain(Class, Name) : nullptr;
}

UFunction* AddFunction(UStruct* Owner, const std::string& Name) { return FTestScriptFunction(Owner, Name.c_str()).Finish(); }

// A class of LONG_CLASS functions and two objects of it.
struct FLookupSet {
  UClass* Class;
  UObject* Obj;
  UObject* Other;
  explicit FLookupSet(const std::string& Name) {
    Class = MakeTestScriptClass(("FieldLookup_" + Name).c_str());
    for (INT i = 0; i < LONG_CLASS; i++)
      AddFunction(Class, "Lookup_" + std::to_string(i));
    Obj = NewTestScriptObject(Class, ("FieldLookupObj_" + Name).c_str());
    Other = NewTestScriptObject(Class, ("FieldLookupOther_" + Name).c_str());
  }
};

// Asks for every name of the queries on both objects, interleaved, twice (the
// first round may build indices, the second is answered from them), with and
// without Global.
void ExpectWalkedAnswers(const FLookupSet& Set) {
  std::vector<FName> Queries;
  for (INT i = 0; i < LONG_CLASS + 20; i++)
    Queries.push_back(FName(("Lookup_" + std::to_string(i)).c_str()));
  for (const char* Extra : {"Waiting", "Running", "OnlyInState", "Missing", "None"})
    Queries.push_back(FName(Extra));
  for (INT Round = 0; Round < 2; Round++)
    for (UBOOL Global : {0, 1})
      for (const FName& Name : Queries)
        for (UObject* Object : {Set.Obj, Set.Other})
          ASSERT_EQ(Object->FindObjectField(Name, Global), WalkedField(Object, Name, Global))
              << *Name << " on " << Object->GetName() << (Global ? " (global)" : "") << ", round " << Round;
}

using FieldLookupTest = ScriptTest;

TEST_F(FieldLookupTest, AnswersAsTheBucketChainWalk) {
  struct FRow {
    const char* Name;
    std::function<void(FLookupSet&)> Setup;
  };
  const FRow Rows[] = {
      {"class only", [](FLookupSet&) {}},
      {"a subclass's chains, holding a name twice",
       [](FLookupSet& T) {
         // The subclass's chains run on into the class's: a function it
         // redefines is in its chain twice, its own first.
         UClass* Sub = MakeTestScriptClass((std::string(T.Class->GetName()) + "_Sub").c_str(), T.Class);
         for (INT i = 5; i < LONG_CLASS; i += 7)
           AddFunction(Sub, "Lookup_" + std::to_string(i));
         AddFunction(Sub, "OnlyInState");
         T.Obj = NewTestScriptObject(Sub, (std::string(T.Obj->GetName()) + "_Sub").c_str());
         T.Other = NewTestScriptObject(Sub, (std::string(T.Other->GetName()) + "_Sub").c_str());
         ASSERT_NE(FirstInChain(Sub, FName("Lookup_5")), FirstInChain(T.Class, FName("Lookup_5")));
       }},
      {"a field moved into another bucket's chain",
       [](FLookupSet& T) {
         // The head of one chain moves to the head of the next: a look-up of
         // its name no longer finds it, and the chain it sits in now is not
         // the one its name walks.
         UStruct** Hash = T.Class->FunctionHash;
         UStruct* Moved = Hash[3];
         Hash[3] = Moved->HashNext;
         Moved->HashNext = Hash[4];
         Hash[4] = Moved;
         ClearFieldLookupMemo();
       }},
      {"a state with long chains over the class",
       [](FLookupSet& T) {
         UState* Running = AddTestState(T.Class, "Running");
         for (INT i = 0; i < LONG_CLASS; i += 2)
           AddFunction(Running, "Lookup_" + std::to_string(i));
         for (INT i = LONG_CLASS; i < LONG_CLASS + 10; i++)
           AddFunction(Running, "Lookup_" + std::to_string(i));
         AddFunction(Running, "OnlyInState");
         ASSERT_EQ(T.Obj->GotoState(FName("Running")), GOTOSTATE_Success);
       }},
      {"a state with short chains over the class",
       [](FLookupSet& T) {
         UState* Waiting = AddTestState(T.Class, "Waiting");
         AddFunction(Waiting, "Lookup_3");
         AddFunction(Waiting, "Lookup_598");
         AddFunction(Waiting, "OnlyInState");
         ASSERT_EQ(T.Obj->GotoState(FName("Waiting")), GOTOSTATE_Success);
       }},
      {"two objects in different long states",
       [](FLookupSet& T) {
         UState* Running = AddTestState(T.Class, "Running");
         UState* Waiting = AddTestState(T.Class, "Waiting");
         for (INT i = 0; i < LONG_CLASS; i += 3) {
           AddFunction(Running, "Lookup_" + std::to_string(i));
           AddFunction(Waiting, "Lookup_" + std::to_string(i + 1));
         }
         ASSERT_EQ(T.Obj->GotoState(FName("Running")), GOTOSTATE_Success);
         ASSERT_EQ(T.Other->GotoState(FName("Waiting")), GOTOSTATE_Success);
       }},
      {"the class linked again after its index was built",
       [](FLookupSet& T) {
         // Relinking gives the class a new hash: the index of the old one
         // must not answer for it.
         const std::string Added = "Lookup_" + std::to_string(LONG_CLASS + 3);
         for (INT i = 0; i < LONG_CLASS + 5; i++)
           T.Obj->FindObjectField(FName(("Lookup_" + std::to_string(i)).c_str()));
         ASSERT_EQ(T.Obj->FindObjectField(FName(Added.c_str())), nullptr);
         UFunction* New = AddFunction(T.Class, Added);
         ASSERT_EQ(T.Obj->FindObjectField(FName(Added.c_str())), New);
       }},
      {"chains changed after the index was built, then the memo cleared",
       [](FLookupSet& T) {
         // A state outside the object's way holds the new field below.
         UState* Holder = AddTestState(T.Class, "Holder");
         for (INT i = 0; i < LONG_CLASS; i++)
           T.Obj->FindObjectField(FName(("Lookup_" + std::to_string(i)).c_str()));
         // A new field of an existing name at the head of its chain, and one
         // field taken out of its chain.
         UFunction* Shadow = new (Holder, FName("Lookup_321"), RF_Public) UFunction((UFunction*)nullptr);
         UStruct** Hash = T.Class->FunctionHash;
         const INT Bucket = Shadow->GetFName().GetIndex() & (UState::HASH_COUNT - 1);
         Shadow->HashNext = Hash[Bucket];
         Hash[Bucket] = Shadow;
         UStruct* Dropped = FirstInChain(T.Class, FName("Lookup_123"));
         for (UStruct** Link = &Hash[Dropped->GetFName().GetIndex() & (UState::HASH_COUNT - 1)]; *Link;
              Link = &(*Link)->HashNext)
           if (*Link == Dropped) {
             *Link = Dropped->HashNext;
             break;
           }
         ClearFieldLookupMemo();
         EXPECT_EQ(T.Obj->FindObjectField(FName("Lookup_321")), Shadow);
         EXPECT_EQ(T.Obj->FindObjectField(FName("Lookup_123")), nullptr);
       }},
  };
  INT RowNumber = 0;
  for (const FRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    FLookupSet Set(std::to_string(RowNumber++));
    Row.Setup(Set);
    ExpectWalkedAnswers(Set);
    ClearFieldLookupMemo();
  }
}

}  // namespace
