// The game message manager: a destroyed actor leaves the queued messages and
// the manager's list, and script hears of it as it asks.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/zulMessageManager.h"
#include "Tests/Support/Engine/EngineTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// Destroys actors that queued messages and the manager's list still point to, and checks what
// remains. An actor finds the manager through its LevelInfo, so MakeActor and SetUp have to share
// one Info. Queue appends a message to the manager, and ConditionalDestroy on the actor sets off
// the cleaning. The test manager logs the messages it is asked about and replies with Answer,
// while the test message logs its deletions.
class MessageManagerTest : public FEngineTest {
public:
  ALevelInfo* Info = nullptr;
  ATestMessageManager* Manager = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Info = MakeLevelInfo();
    Manager = (ATestMessageManager*)Make(ATestMessageManager::StaticClass());
    Info->MessageManager = Manager;
    // These are static and outlive a test, so they are reset here; otherwise the counts below
    // would include earlier tests.
    ATestMessageManager::Answer = 0;
    ATestMessageManager::Asked.clear();
    UTestMessage::Deleted.clear();
  }
  AActor* MakeActor() {
    AActor* Actor = (AActor*)Make(AActor::StaticClass());
    Actor->LevelInfo = Info;
    return Actor;
  }
  UTestMessage* Queue() {
    UTestMessage* Message = (UTestMessage*)Make(UTestMessage::StaticClass());
    Manager->Messages.AddItem(Message);
    return Message;
  }
};

TEST_F(MessageManagerTest, DestroyedActorLeavesEveryReferenceAndTheRestKeepOrder) {
  AActor* Gone = MakeActor();
  AActor* A = MakeActor();
  AActor* B = MakeActor();
  UTestMessage* Message = Queue();
  Message->MessageActor1 = Gone;
  Message->MessageActor2 = A;
  Message->MessageActor3 = Gone;
  // Gone appears twice with A between, so removal has to take both entries and keep A before B.
  for (AActor* Actor : {Gone, A, Gone, B}) Message->MessageActors.AddItem(Actor);
  for (AActor* Actor : {B, Gone, A}) Manager->ManagedActors.AddItem(Actor);

  Gone->ConditionalDestroy();

  EXPECT_EQ(Message->MessageActor1, nullptr);
  EXPECT_EQ(Message->MessageActor2, A);
  EXPECT_EQ(Message->MessageActor3, nullptr);
  ASSERT_EQ(Message->MessageActors.Num(), 2);
  EXPECT_EQ(Message->MessageActors(0), A);
  EXPECT_EQ(Message->MessageActors(1), B);
  ASSERT_EQ(Manager->ManagedActors.Num(), 2);
  EXPECT_EQ(Manager->ManagedActors(0), B);
  EXPECT_EQ(Manager->ManagedActors(1), A);
  EXPECT_TRUE(UTestMessage::Deleted.empty()) << "script answered false";
}

TEST_F(MessageManagerTest, EveryQueuedMessageIsOfferedToScriptAndEmptyEntriesAreSkipped) {
  AActor* Gone = MakeActor();
  UTestMessage* Unrelated = Queue();
  // A null entry between two messages must neither stop the walk nor be asked about.
  Manager->Messages.AddItem(nullptr);
  UTestMessage* Naming = Queue();
  Naming->MessageActors.AddItem(Gone);
  // With this answer both messages are deleted, even the one that doesn't name the actor. The
  // reference in Naming is still cleaned.
  ATestMessageManager::Answer = 1;

  Gone->ConditionalDestroy();

  ASSERT_EQ(ATestMessageManager::Asked.size(), 2u) << "the empty entry raises nothing";
  EXPECT_EQ(ATestMessageManager::Asked[0], Unrelated);
  EXPECT_EQ(ATestMessageManager::Asked[1], Naming);
  ASSERT_EQ(UTestMessage::Deleted.size(), 2u);
  EXPECT_EQ(UTestMessage::Deleted[0].first, Unrelated);
  EXPECT_EQ(UTestMessage::Deleted[0].second, Gone);
  EXPECT_EQ(UTestMessage::Deleted[1].first, Naming);
  EXPECT_EQ(Naming->MessageActors.Num(), 0);
}

TEST_F(MessageManagerTest, ALevelWithoutAManagerDestroysActorsWithoutIt) {
  UTestMessage* Message = Queue();
  AActor* Gone = MakeActor();
  Message->MessageActor1 = Gone;
  // Cuts the link from the level while the manager and its queue live on, so an unchanged message
  // proves the actor didn't reach them.
  Info->MessageManager = nullptr;
  Gone->ConditionalDestroy();
  EXPECT_TRUE(ATestMessageManager::Asked.empty());
  EXPECT_EQ(Message->MessageActor1, Gone) << "nothing cleaned the queue";
}

}  // namespace
