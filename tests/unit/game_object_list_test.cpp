// The owning world list: appending, one step per object per frame in list
// order, removal of flagged objects (adjacent ones included, order kept),
// freeing everything, and that freed objects leave `world`.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game_fixture.h"
#include "uGameManager.h"
#include "uGameObjectList.h"
#include "uGameObjects.h"
#include "uMain.h"

using testsupport::GameTest;

namespace {

// A world object that records what happens to it.
struct Journal {
  std::vector<std::string> steps;  // "<name>" per step, in call order
  std::vector<int> countsSeen;     // list size seen from inside each step
  std::vector<std::string> freed;  // names, in order of destruction
};

class TProbe : public TStaticGameObject {
 public:
  TProbe(Journal& journal, std::string name, const TGameObjectList* list = nullptr)
      : TStaticGameObject("trava"), journal_(journal), name_(std::move(name)), list_(list) {}
  ~TProbe() override { journal_.freed.push_back(name_); }

  void Step(float deltaTime) override {
    TStaticGameObject::Step(deltaTime);
    journal_.steps.push_back(name_);
    if (list_) journal_.countsSeen.push_back(list_->Count());
    if (flagOnStep) toRemove = true;
  }

  bool flagOnStep = false;

 private:
  Journal& journal_;
  std::string name_;
  const TGameObjectList* list_;
};

// A second class, so that the classes the list notes per entry can be told
// apart after a purge.
class TOtherProbe : public TProbe {
 public:
  using TProbe::TProbe;
};

class GameObjectListTest : public GameTest {
 protected:
  int WorldCount() const { return Form().world->Count(); }

  // Fills `list` with probes named by their index.
  // Fills `list` with probes named by their index, of two classes by turns.
  std::vector<TProbe*> Fill(TGameObjectList& list, int n) {
    std::vector<TProbe*> probes;
    for (int i = 0; i < n; ++i) {
      TProbe* probe = i % 3 == 1 ? new TOtherProbe(journal, std::to_string(i), &list)
                                 : new TProbe(journal, std::to_string(i), &list);
      probes.push_back(static_cast<TProbe*>(list.AddObject(probe)));
    }
    return probes;
  }
  static void ExpectClassesNoted(const TGameObjectList& list) {
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_EQ(&list.ClassOf(i), &typeid(*list.Items(i))) << "entry " << i;
  }
  static std::vector<std::string> Names(const TGameObjectList& list,
                                        const std::vector<TProbe*>& probes) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
      for (size_t p = 0; p < probes.size(); ++p)
        if (list.Items(i) == probes[p]) names.push_back(std::to_string(p));
    return names;
  }

  Journal journal;
};

TEST_F(GameObjectListTest, AddObjectAppendsAndReturnsItsArgument) {
  TGameObjectList list;
  EXPECT_EQ(list.AddObject(nullptr), nullptr);
  EXPECT_EQ(list.Count(), 0);

  auto* first = new TGrass();
  auto* second = new TCitizen();
  EXPECT_EQ(list.AddObject(first), first);
  EXPECT_EQ(list.AddObject(nullptr), nullptr);
  EXPECT_EQ(list.AddObject(second), second);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0), first);
  EXPECT_EQ(list.Items(1), second);
  EXPECT_EQ(list.ClassOf(0), typeid(TGrass));
  EXPECT_EQ(list.ClassOf(1), typeid(TCitizen));
}

TEST_F(GameObjectListTest, StepAllStepsEveryObjectOnceInOrderBeforeRemovingAny) {
  TGameObjectList list;
  auto probes = Fill(list, 4);
  probes[1]->flagOnStep = true;
  probes[2]->flagOnStep = true;

  list.StepAll(0.1f);
  EXPECT_EQ(journal.steps, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(journal.countsSeen, (std::vector<int>{4, 4, 4, 4}))
      << "every step sees the complete list";
  EXPECT_EQ(journal.freed, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Names(list, probes), (std::vector<std::string>{"0", "3"}));
  ExpectClassesNoted(list);

  journal.steps.clear();
  list.StepAll(0.1f);
  EXPECT_EQ(journal.steps, (std::vector<std::string>{"0", "3"}))
      << "removed objects are never stepped again";
}

TEST_F(GameObjectListTest, PurgeRemovesEveryFlaggedEntryAndKeepsTheOrder) {
  // x = flagged. Adjacent flagged entries, at the ends and everywhere.
  const std::vector<std::string> patterns = {
      "",       "x",         ".",       "xx",     "x.",     ".x",
      "..xx..", "xx.x..xxx", ".x.x.x.", "xxxxxx", "x....x", "....xxx",
  };
  // Flags set before PurgeRemoved, or set by the objects in their steps.
  for (bool byStep : {false, true}) {
    for (const std::string& pattern : patterns) {
      SCOPED_TRACE((byStep ? "StepAll, pattern '" : "PurgeRemoved, pattern '") + pattern + "'");
      journal = {};
      const int world = WorldCount();
      TGameObjectList list;
      auto probes = Fill(list, static_cast<int>(pattern.size()));
      std::vector<std::string> kept, freed;
      for (size_t i = 0; i < pattern.size(); ++i) {
        (byStep ? probes[i]->flagOnStep : probes[i]->toRemove) = pattern[i] == 'x';
        (pattern[i] == 'x' ? freed : kept).push_back(std::to_string(i));
      }
      if (byStep)
        list.StepAll(0.1f);
      else
        list.PurgeRemoved();
      EXPECT_EQ(Names(list, probes), kept);
      EXPECT_EQ(list.Count(), static_cast<int>(kept.size()));
      EXPECT_EQ(journal.freed, freed);
      EXPECT_EQ(WorldCount(), world + static_cast<int>(kept.size())) << "freed objects left world";
      for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.Items(i)->toRemove);
      ExpectClassesNoted(list);
    }
  }
}

TEST_F(GameObjectListTest, ObjectFlaggedOutsideTheStepGoesAtTheNextStepAll) {
  TGameObjectList list;
  auto probes = Fill(list, 3);
  probes[0]->toRemove = true;
  list.StepAll(0);
  EXPECT_EQ(journal.steps, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Names(list, probes), (std::vector<std::string>{"1", "2"}));
}

TEST_F(GameObjectListTest, EmptyListStepsAndFreesNothing) {
  TGameObjectList list;
  const int world = WorldCount();
  list.StepAll(1);
  list.PurgeRemoved();
  list.FreeAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(WorldCount(), world);
}

TEST_F(GameObjectListTest, FreeAllFreesInOrderAndEmptiesWorldAndList) {
  const int world = WorldCount();
  TGameObjectList list;
  Fill(list, 5);
  list.AddObject(new TAlkash());
  list.AddObject(new TAsfalt(2));
  EXPECT_EQ(WorldCount(), world + 7);

  list.FreeAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(WorldCount(), world);
  EXPECT_EQ(journal.freed, (std::vector<std::string>{"0", "1", "2", "3", "4"}));

  // The list stays usable.
  auto* grass = list.AddObject(new TGrass());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0), grass);
}

TEST_F(GameObjectListTest, DestroyingTheListFreesEveryObject) {
  const int world = WorldCount();
  auto list = std::make_unique<TGameObjectList>();
  Fill(*list, 3);
  list->AddObject(new TCitizen());
  EXPECT_EQ(WorldCount(), world + 4);
  list.reset();
  EXPECT_EQ(WorldCount(), world);
  EXPECT_EQ(journal.freed, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(GameObjectListTest, FlaggedPasserByIsGoneBeforeThePlayerLooksAgain) {
  TGameObjectList& objects = *Manager().objects;
  auto* player = static_cast<TAlkash*>(objects.AddObject(new TAlkash()));
  Manager().player = player;
  auto* citizen = objects.AddObject(new TCitizen());
  citizen->SetPosition(player->X(), player->Y(), 0);
  Manager().points = 0;
  citizen->toRemove = true;  // as if it had walked out in this frame
  objects.StepAll(0);
  EXPECT_FLOAT_EQ(Manager().points, -5) << "in this frame it still counts";
  ASSERT_EQ(objects.Count(), 1);
  objects.StepAll(0);
  EXPECT_FLOAT_EQ(Manager().points, -5);
}

}  // namespace
