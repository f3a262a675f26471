// The children of a scene node: they keep the order they were created in
// through any removals and appends, the count follows, and a node that goes
// takes its remaining children with it, the last one first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Scene.h"

namespace {

using platform::TGLBaseSceneObject;

// A grouping node that notes its name when destroyed.
class TNamedNode : public platform::TGLDummyCube {
 public:
  TNamedNode(TGLBaseSceneObject* parent, std::string name, std::vector<std::string>& freed)
      : TGLDummyCube(parent), name(std::move(name)), freed_(freed) {}
  ~TNamedNode() override { freed_.push_back(name); }
  std::string name;

 private:
  std::vector<std::string>& freed_;
};

std::string ChildNames(const TGLBaseSceneObject& parent) {
  std::string names;
  for (const TGLBaseSceneObject* c = parent.FirstChild(); c; c = c->NextSibling()) {
    const auto* named = dynamic_cast<const TNamedNode*>(c);
    names += named ? named->name : "?";
  }
  return names;
}

struct ChildrenCase {
  const char* name;
  const char* built;     // one child per letter, in this order
  const char* removed;   // destroyed in this order
  const char* expected;  // the children left, first to last
};

class SceneChildrenTest : public ::testing::TestWithParam<ChildrenCase> {};

TEST_P(SceneChildrenTest, OrderSurvivesRemovalsAndAppends) {
  const ChildrenCase& c = GetParam();
  platform::TGLScene scene;
  std::vector<std::string> freed;
  auto* group = new TNamedNode(&scene.Objects(), "G", freed);
  std::vector<TNamedNode*> children;
  for (const char* p = c.built; *p; ++p) children.push_back(new TNamedNode(group, {*p}, freed));
  for (const char* p = c.removed; *p; ++p) delete children[static_cast<size_t>(*p - 'a')];
  EXPECT_EQ(ChildNames(*group), c.expected);
  EXPECT_EQ(group->Count(), static_cast<int>(std::string(c.expected).size()));

  // A child made now comes last; the one made after it, after it.
  new TNamedNode(group, "y", freed);
  new TNamedNode(group, "z", freed);
  EXPECT_EQ(ChildNames(*group), std::string(c.expected) + "yz");
  for (const TGLBaseSceneObject* child = group->FirstChild(); child; child = child->NextSibling())
    EXPECT_EQ(child->Parent(), group);

  // The group goes with what is left in it, the last child first.
  freed.clear();
  delete group;
  std::string expectedFreed = "zy";
  const std::string left = c.expected;
  expectedFreed.append(left.rbegin(), left.rend());
  std::string freedNames;
  for (const std::string& name : freed) freedNames += name;
  // (The group's own destructor notes it before the node part frees the
  // children.)
  EXPECT_EQ(freedNames, "G" + expectedFreed);
  EXPECT_EQ(scene.Objects().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneChildrenTest,
                         ::testing::Values(ChildrenCase{"Nothing", "", "", ""},
                                           ChildrenCase{"OnlyChild", "a", "a", ""},
                                           ChildrenCase{"First", "abcd", "a", "bcd"},
                                           ChildrenCase{"Middle", "abcd", "b", "acd"},
                                           ChildrenCase{"Last", "abcd", "d", "abc"},
                                           ChildrenCase{"LastThenNewLast", "abcd", "dc", "ab"},
                                           ChildrenCase{"FirstThenNewFirst", "abcd", "ab", "cd"},
                                           ChildrenCase{"BothEnds", "abcde", "ea", "bcd"},
                                           ChildrenCase{"EveryOther", "abcdef", "bdf", "ace"},
                                           ChildrenCase{"AllFromTheFront", "abc", "abc", ""},
                                           ChildrenCase{"AllFromTheBack", "abc", "cba", ""},
                                           ChildrenCase{"AllButTheLast", "abc", "ab", "c"}),
                         [](const ::testing::TestParamInfo<ChildrenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
