// What the notifies do in a level: a destroy notify removes only its owner's
// tagged actors, a sub-action goes to the first playing scene manager, and a
// script notify without a delegate property or a scripted one without a
// Notify event does nothing.
#include <gtest/gtest.h>

#include "Engine/Actors/Actor.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Game/Level.h"
#include "Engine/Scene/SceneManager.h"
#include "Engine/World/Emitter.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Places actors into the level's actor list, where notifies look for them.
class AnimNotifyTest : public FEngineLevelTest {
public:
  // The order of the Put() calls becomes the order of the level's list, which the scene manager
  // test depends on.
  AActor* Put(UClass* Class, const TCHAR* Name, const FVector& Location) {
    AActor* Actor = Place(Class, Name, Location);
    Level->Actors.AddItem(Actor);
    return Actor;
  }
};

TEST_F(AnimNotifyTest, ADestroyNotifyRemovesOnlyTheOwnersTaggedActors) {
  AActor* Owner = Put(AActor::StaticClass(), "Soldier", FVector(0.f, 0.f, 0.f));
  AActor* Other = Put(AActor::StaticClass(), "Other", FVector(200.f, 0.f, 0.f));
  AActor* Mine[2];
  for (INT i = 0; i < 2; i++) {
    // The object names differ while the tags are the same, since the notify selects by tag and
    // owner and not by name.
    Mine[i] = Put(AActor::StaticClass(), i ? "Flash1" : "Flash0", FVector(0.f, 100.f * (i + 1), 0.f));
    Mine[i]->Owner = Owner;
    Mine[i]->Tag = FName("Flash");
  }
  AActor* Theirs = Put(AActor::StaticClass(), "Flash2", FVector(0.f, -100.f, 0.f));
  // This actor has the right tag but another owner, and the next one has the right owner but not
  // the tag. Each fails one of the two conditions, so a notify that checked just one would destroy
  // one of them.
  Theirs->Owner = Other;
  Theirs->Tag = FName("Flash");
  AActor* Untagged = Put(AActor::StaticClass(), "Smoke", FVector(0.f, -200.f, 0.f));
  Untagged->Owner = Owner;
  UAnimNotify_DestroyEffect* N = (UAnimNotify_DestroyEffect*)Make(UAnimNotify_DestroyEffect::StaticClass());
  N->DestroyTag = FName("Flash");
  // No mesh instance is passed, as this notify finds its actors through the owner alone.
  N->Notify(nullptr, Owner);
  // Both must go, so the search may not stop at its first match.
  EXPECT_TRUE(Mine[0]->IsPendingKill());
  EXPECT_TRUE(Mine[1]->IsPendingKill());
  EXPECT_FALSE(Theirs->IsPendingKill());
  EXPECT_FALSE(Untagged->IsPendingKill());
  EXPECT_FALSE(Owner->IsPendingKill());
}

TEST_F(AnimNotifyTest, ADestroyNotifyExpiringParticlesKillsTheOwnersEmittersAndDestroysTheRest) {
  AActor* Owner = Put(AActor::StaticClass(), "Soldier", FVector(0.f, 0.f, 0.f));
  AEmitter* Smoke = (AEmitter*)Put(AEmitter::StaticClass(), "Smoke", FVector(0.f, 100.f, 0.f));
  AActor* Flash = Put(AActor::StaticClass(), "Flash", FVector(0.f, 200.f, 0.f));
  // The cast gives both list elements the same type, without which the loop's initializer list
  // could not be deduced.
  for (AActor* A : {(AActor*)Smoke, Flash}) {
    A->Owner = Owner;
    A->Tag = FName("Muzzle");
  }
  UAnimNotify_DestroyEffect* N = (UAnimNotify_DestroyEffect*)Make(UAnimNotify_DestroyEffect::StaticClass());
  N->DestroyTag = FName("Muzzle");
  // The flag changes what happens to emitters: they are asked to die and stay in the level for
  // now, while the plain actor is destroyed at once.
  N->DestroyFlags |= UAnimNotify_DestroyEffect::bExpireParticles;
  N->Notify(nullptr, Owner);
  EXPECT_EQ(Smoke->KillRequests, 1);
  EXPECT_FALSE(Smoke->IsPendingKill()) << "it dies when its particles have expired";
  EXPECT_TRUE(Flash->IsPendingKill());
  // Without the flag an emitter is destroyed like any other actor.
  N->DestroyFlags = 0;
  // The emitter survived the first notify with its owner and tag, so it is matched again. The
  // count staying at 1 shows that this time it was destroyed outright and not asked to expire.
  N->Notify(nullptr, Owner);
  EXPECT_EQ(Smoke->KillRequests, 1);
  EXPECT_TRUE(Smoke->IsPendingKill());
}

TEST_F(AnimNotifyTest, ASubActionGoesToTheFirstPlayingSceneManager) {
  AActor* Owner = Put(AActor::StaticClass(), "Soldier", FVector(0.f, 0.f, 0.f));
  UAnimNotify_MatSubAction* N = (UAnimNotify_MatSubAction*)Make(UAnimNotify_MatSubAction::StaticClass());
  N->SubAction = (UMatSubAction*)Make(UMatSubAction::StaticClass());
  // Two seconds of a scene ten seconds long, which gives the fractions checked below.
  N->SubAction->Duration = 2.f;
  N->Notify(nullptr, Owner);  // no scene manager: nothing
  ASceneManager* Scenes[3];
  for (INT i = 0; i < 3; i++) {
    Scenes[i] = (ASceneManager*)Put(ASceneManager::StaticClass(), *FString::Printf("Scene%d", i),
                                      FVector(0.f, 100.f * (i + 1), 0.f));
    Scenes[i]->SceneLength = 10.f;
    Scenes[i]->SceneClock = 4.f;
    // Scene 0 stays stopped and both later ones play. That separates the first playing manager
    // from the first in the list and from the last one playing.
    if (i)
      Scenes[i]->SceneFlags |= ASceneManager::bPlaying;
  }
  N->Notify(nullptr, Owner);
  EXPECT_EQ(Scenes[0]->ActiveSubActions.Num(), 0);
  // An ASSERT, so the test ends here if the sub-action went elsewhere and the fractions were never
  // set.
  ASSERT_EQ(Scenes[1]->ActiveSubActions.Num(), 1);
  EXPECT_EQ(Scenes[2]->ActiveSubActions.Num(), 0);
  // The sub-action starts at the scene's current clock: 4 / 10 = 0.4. It ends its own duration
  // later, (4 + 2) / 10 = 0.6, and so spans 0.2 of the scene.
  EXPECT_FLOAT_EQ(N->SubAction->StartFraction, 0.4f);
  EXPECT_FLOAT_EQ(N->SubAction->EndFraction, 0.6f);
  EXPECT_NEAR(N->SubAction->SpanFraction, 0.2f, 1e-6f);
  EXPECT_EQ(N->SubAction->Status, 1);
}

TEST_F(AnimNotifyTest, NotifiesWithoutWhatTheyCallDoNothing) {
  AActor* Owner = Put(AActor::StaticClass(), "Soldier", FVector(0.f, 0.f, 0.f));
  UAnimNotify_Script* Script = (UAnimNotify_Script*)Make(UAnimNotify_Script::StaticClass());
  // A name that the owner has no function for, so the lookup fails and the notify has to return
  // quietly.
  Script->NotifyName = FName("NoSuchFunction");
  Script->Notify(nullptr, Owner);
  UAnimNotify_Scripted* Scripted = (UAnimNotify_Scripted*)Make(UAnimNotify_Scripted::StaticClass());
  Scripted->Notify(nullptr, Owner);
  UAnimNotify_Effect* Effect = (UAnimNotify_Effect*)Make(UAnimNotify_Effect::StaticClass());
  Effect->Notify(nullptr, Owner);  // no effect class
  // Getting here without a crash is most of what is tested. The owner must also have come through
  // the three calls unharmed.
  EXPECT_FALSE(Owner->IsPendingKill());
}

}  // namespace
