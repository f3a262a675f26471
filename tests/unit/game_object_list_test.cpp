// The owning world list: appending, one step per object per frame in list
// order, removal of flagged objects (adjacent ones included, order kept),
// freeing everything, and that freed objects leave `world`. World objects
// are carved one after the other out of blocks of their own: the same rules
// hold for them, and they lie in memory in the order the list walks them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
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
  TProbe(Journal& journal, std::string name, const TGameObjectList* list = nullptr,
         TObjectKind kind = TObjectKind::Other)
      : TStaticGameObject("trava"),
        journal_(journal),
        name_(std::move(name)),
        list_(list),
        kind_(kind) {}
  ~TProbe() override { journal_.freed.push_back(name_); }

  TObjectKind ObjectKind() const override { return kind_; }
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
  TObjectKind kind_;
};

// A probe of another kind, so that the kinds the list notes per entry can
// be told apart after a purge.
class TOtherProbe : public TProbe {
 public:
  TOtherProbe(Journal& journal, std::string name, const TGameObjectList* list)
      : TProbe(journal, std::move(name), list, TObjectKind::Grass) {}
};

// A probe the size of every world object kind (it adds no fields), so that
// it lives in the object blocks as they do: its number is its TypeNumber,
// and what happens to it goes to one journal for all of them.
struct SmallJournal {
  std::vector<int> steps, freed;
  std::vector<int> flagOnStep;          // numbers that flag themselves
  TGameObjectList* appendTo = nullptr;  // where number 0 appends, in its step
  int toAppend = 0;
};
SmallJournal* smallJournal = nullptr;

class TSmallProbe : public TStaticGameObject {
 public:
  explicit TSmallProbe(int number) : TStaticGameObject("trava") { TypeNumber = number; }
  ~TSmallProbe() override { smallJournal->freed.push_back(TypeNumber); }
  void Step(float deltaTime) override {
    TStaticGameObject::Step(deltaTime);
    smallJournal->steps.push_back(TypeNumber);
    for (int n : smallJournal->flagOnStep)
      if (n == TypeNumber) toRemove = true;
    if (TypeNumber == 0 && smallJournal->appendTo) {
      // Not what a step is meant to do: the list must still not be thrown
      // by it, even when its entries have to move.
      for (int i = 0; i < smallJournal->toAppend; ++i)
        smallJournal->appendTo->AddObject(new TSmallProbe(1000 + i));
      smallJournal->appendTo = nullptr;
    }
  }
};
static_assert(sizeof(TSmallProbe) == sizeof(TGameObject));

class GameObjectListTest : public GameTest {
 protected:
  int WorldCount() const { return Form().world->Count(); }

  // Fills `list` with probes named by their index, of two kinds by turns.
  std::vector<TProbe*> Fill(TGameObjectList& list, int n) {
    std::vector<TProbe*> probes;
    for (int i = 0; i < n; ++i) {
      TProbe* probe = i % 3 == 1 ? new TOtherProbe(journal, std::to_string(i), &list)
                                 : new TProbe(journal, std::to_string(i), &list);
      probes.push_back(static_cast<TProbe*>(list.AddObject(probe)));
    }
    return probes;
  }
  static void ExpectKindsNoted(const TGameObjectList& list) {
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_EQ(list.KindOf(i), list.Items(i)->ObjectKind()) << "entry " << i;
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

class SmallProbeListTest : public GameObjectListTest {
 protected:
  void SetUp() override {
    GameObjectListTest::SetUp();
    smallJournal = &small;
  }
  void TearDown() override {
    GameObjectListTest::TearDown();
    smallJournal = nullptr;
  }
  static std::vector<int> Numbers(const TGameObjectList& list) {
    std::vector<int> numbers;
    for (int i = 0; i < list.Count(); ++i) numbers.push_back(list.Items(i)->TypeNumber);
    return numbers;
  }
  static void Fill(TGameObjectList& list, int from, int to) {
    for (int i = from; i < to; ++i) list.AddObject(new TSmallProbe(i));
  }
  // Objects lie one after the other in list order: each 128 bytes after the
  // one before it, or at the start of a new block (the first slot of a
  // 2 MiB block, behind its cache line of bookkeeping). Memory given out
  // object by object (under AddressSanitizer) promises nothing of the kind.
  static void ExpectLaidOutInListOrder(const TGameObjectList& list) {
    if (!kGameObjectBlocks) return;
    constexpr std::uintptr_t kBlock = std::uintptr_t{1} << 21;
    for (int i = 0; i < list.Count(); ++i) {
      const auto at = reinterpret_cast<std::uintptr_t>(list.Items(i));
      EXPECT_EQ(at % 64, 0u) << "entry " << i << " starts a cache line";
      if (i == 0) continue;
      const auto before = reinterpret_cast<std::uintptr_t>(list.Items(i - 1));
      EXPECT_TRUE(at == before + 128 || at % kBlock == 64)
          << "entry " << i << " lies " << static_cast<std::intptr_t>(at - before)
          << " bytes from the one before it";
    }
  }

  SmallJournal small;
};

TEST_F(SmallProbeListTest, ObjectsOfEveryKindLieInTheOrderTheyWereBuilt) {
  TGameObjectList list;
  // Enough to fill more than one block.
  for (int i = 0; i < 40000; ++i) {
    switch (i % 5) {
      case 0:
        list.AddObject(new TAsfalt(1));
        break;
      case 1:
        list.AddObject(new TCitizen());
        break;
      case 2:
        list.AddObject(new TGrass());
        break;
      case 3:
        list.AddObject(new TLighter());
        break;
      default:
        list.AddObject(new TSmallProbe(i));
        break;
    }
  }
  ExpectLaidOutInListOrder(list);
  list.FreeAll();
  EXPECT_EQ(small.freed.size(), 8000u);
  // An emptied world starts over: a new level is laid out in order again.
  Fill(list, 0, 3000);
  ExpectLaidOutInListOrder(list);
}

TEST_F(SmallProbeListTest, ObjectsAddedAfterRemovalsMidLevelComeAfterTheSurvivors) {
  TGameObjectList list;
  const int world = WorldCount();
  Fill(list, 0, 10);
  small.flagOnStep = {1, 2, 5, 9};
  list.StepAll(0.1f);
  EXPECT_EQ(small.steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(small.freed, (std::vector<int>{1, 2, 5, 9}));
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 3, 4, 6, 7, 8}));

  // The next level: its objects go behind the survivors, in the list and
  // in memory, not into the places of those that left.
  small = {};
  Fill(list, 10, 14);
  EXPECT_EQ(Numbers(list), (std::vector<int>{0, 3, 4, 6, 7, 8, 10, 11, 12, 13}));
  EXPECT_EQ(WorldCount(), world + 10);
  constexpr std::uintptr_t kBlock = std::uintptr_t{1} << 21;
  for (int i = 6; kGameObjectBlocks && i < list.Count(); ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(list.Items(i));
    const auto before = reinterpret_cast<std::uintptr_t>(list.Items(i - 1));
    if (at % kBlock == 64) continue;  // a new block
    if (i == 6)
      EXPECT_GT(at, before) << "the first new object lies behind the last survivor";
    else
      EXPECT_EQ(at, before + 128) << "entry " << i;
  }
  list.StepAll(0.1f);
  EXPECT_EQ(small.steps, Numbers(list));
  EXPECT_TRUE(small.freed.empty());
}

TEST_F(SmallProbeListTest, ObjectsAppendedDuringAStepWaitForTheNextFrame) {
  TGameObjectList list;
  Fill(list, 0, 3);
  small.appendTo = &list;
  small.toAppend = 500;  // the list's entries must move to make room
  small.flagOnStep = {1};
  list.StepAll(0.1f);
  EXPECT_EQ(small.steps, (std::vector<int>{0, 1, 2})) << "the count is taken once";
  EXPECT_EQ(small.freed, (std::vector<int>{1}));
  ASSERT_EQ(list.Count(), 2 + 500);
  EXPECT_EQ(list.Items(1)->TypeNumber, 2);
  EXPECT_EQ(list.Items(2)->TypeNumber, 1000);
  EXPECT_EQ(list.Items(501)->TypeNumber, 1499);

  // The next frame steps them all; one of the new ones leaves.
  const std::vector<int> before = Numbers(list);
  small.steps.clear();
  small.freed.clear();
  small.flagOnStep = {1003};
  list.StepAll(0.1f);
  EXPECT_EQ(small.steps, before);
  EXPECT_EQ(small.freed, (std::vector<int>{1003}));
  EXPECT_EQ(list.Count(), 501);
}

TEST_F(SmallProbeListTest, FreeingGoesFirstToLastAndPurgingInListOrder) {
  TGameObjectList list;
  Fill(list, 0, 6);
  for (int i : {4, 0, 2}) list.Items(i)->toRemove = true;
  list.PurgeRemoved();
  EXPECT_EQ(small.freed, (std::vector<int>{0, 2, 4}));
  small.freed.clear();
  Fill(list, 6, 8);
  list.FreeAll();
  EXPECT_EQ(small.freed, (std::vector<int>{1, 3, 5, 6, 7}));
  EXPECT_EQ(list.Count(), 0);
}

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
  EXPECT_EQ(list.KindOf(0), TObjectKind::Grass);
  EXPECT_EQ(list.KindOf(1), TObjectKind::Citizen);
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
  ExpectKindsNoted(list);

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
      ExpectKindsNoted(list);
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
