// The kinds of world object: their pictures, sizes and looks, the passer-by's
// walk and removal, the asphalt's after-load picture, what each kind writes,
// and the player's walk, camera and penalty for passers-by in reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game_fixture.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "type_of.h"
#include "uGameManager.h"
#include "uGameObjectList.h"
#include "uGameObjects.h"
#include "uMain.h"

using namespace platform;
using testsupport::Bitmap;
using testsupport::GamePicture;
using testsupport::GameTest;
using testsupport::Rgb;

namespace {

// Looks and walks like a passer-by but is a class of its own: the player
// must not count it.
class TCitizenLookalike : public TCitizen {};

// Tells pictures apart by their top-left pixel only; it dereferences the picture, so the object
// must have one loaded.
Rgb TopLeft(const TPicture& picture) {
  const uint8_t* p = picture->PixelAt(0, 0);
  return {p[0], p[1], p[2]};
}

class GameObjectsTest : public GameTest {
 protected:
  TGameObjectList& Objects() const { return *Manager().objects; }
  TGLCamera& Camera() const { return *Form().Camera; }
  // Counts world's children, to see an object join or leave the scene.
  int WorldCount() const { return Form().world->Count(); }

  template <class T, class... Args>
  T* Add(Args&&... args) {
    // The list takes the new object, and the pointer it gives back is cast to the concrete type
    // for the test.
    return static_cast<T*>(Objects().AddObject(new T(std::forward<Args>(args)...)));
  }
  TAlkash* AddPlayer() {
    auto* player = Add<TAlkash>();
    // Registered as the manager's player as well as being in the object list.
    Manager().player = player;
    return player;
  }
  void Hold(const std::vector<int>& keys) {
    // All four arrows are released first so keys from an earlier case do not stay held; keys
    // outside these four are left as they are.
    for (int key : {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT}) game->backend.SetKeyDown(key, false);
    for (int key : keys) game->backend.SetKeyDown(key, true);
  }
};

// ---------------------------------------------------------------- kinds

TEST_F(GameObjectsTest, EachKindHasItsPictureSizeAndLook) {
  struct Case {
    const char* kind;
    std::function<TGameObject*()> make;
    const char* picture;
    float width, height;
    float x, y, z;
    int32_t type;
    TGLTextureImageAlpha alpha;
    TGLMagFilter mag;
    TGLTextureFilteringQuality quality;
    TBlendingMode blending;
  };
  // Scenery kinds key on the bottom-right pixel with linear filtering and alpha test 50; the
  // passer-by and the player key on the top-left pixel with nearest filtering and alpha test 100.
  // An asphalt tile's number picks its picture and becomes its type; the lantern is 2 by 2.5; the
  // player starts at y -10 and depth 0.1.
  const Case cases[] = {
      {"TCitizen", [] { return new TCitizen(); }, "citizen", 1, 1, 0.5f, 0.5f, 0, 0,
       tiaTopLeftPointColorTransparent, maNearest, tfAnisotropic, bmAlphaTest100},
      {"TAsfalt", [] { return new TAsfalt(1); }, "asflt1", 1, 1, 0.5f, 0.5f, 0, 1,
       tiaBottomRightPointColorTransparent, maLinear, tfIsotropic, bmAlphaTest50},
      {"TAsfalt 3", [] { return new TAsfalt(3); }, "asflt3", 1, 1, 0.5f, 0.5f, 0, 3,
       tiaBottomRightPointColorTransparent, maLinear, tfIsotropic, bmAlphaTest50},
      {"TLighter", [] { return new TLighter(); }, "Lantern", 2, 2.5f, 0.5f, 0.5f, 0, 0,
       tiaBottomRightPointColorTransparent, maLinear, tfIsotropic, bmAlphaTest50},
      {"TGrass", [] { return new TGrass(); }, "trava", 1, 1, 0.5f, 0.5f, 0, 0,
       tiaBottomRightPointColorTransparent, maLinear, tfIsotropic, bmAlphaTest50},
      {"TAlkash", [] { return new TAlkash(); }, "alkash", 1, 1, 0.5f, -10, 0.1f, 0,
       tiaTopLeftPointColorTransparent, maNearest, tfAnisotropic, bmAlphaTest100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int before = WorldCount();
    // Freed at the end of each case, so each case starts from the same world count.
    std::unique_ptr<TGameObject> obj(c.make());
    EXPECT_EQ(WorldCount(), before + 1);
    EXPECT_EQ(obj->Parent(), Form().world);
    EXPECT_FLOAT_EQ(obj->Width(), c.width);
    EXPECT_FLOAT_EQ(obj->Height(), c.height);
    EXPECT_FLOAT_EQ(obj->X(), c.x);
    EXPECT_FLOAT_EQ(obj->Y(), c.y);
    EXPECT_FLOAT_EQ(obj->Z(), c.z);
    EXPECT_EQ(obj->TypeNumber, c.type);
    EXPECT_FALSE(obj->toRemove);
    const TGLTexture& tex = obj->Material.Texture;
    EXPECT_FALSE(tex.Disabled);
    EXPECT_EQ(tex.ImageAlpha, c.alpha);
    // Every kind uses replace mode, unlike the decal default of a plain object.
    EXPECT_EQ(tex.TextureMode, tmReplace);
    EXPECT_EQ(tex.MagFilter, c.mag);
    EXPECT_EQ(tex.FilteringQuality, c.quality);
    EXPECT_EQ(obj->Material.BlendingMode, c.blending);
    ASSERT_TRUE(tex.Picture());
    // Only the top-left pixel is compared, to tell which file was read.
    EXPECT_EQ(TopLeft(tex.Picture()), GamePicture(c.picture).At(0, 0)) << "shows " << c.picture;
  }
}

// A negative number becomes part of the file name, asflt-1.bmp, and the type -1.
TEST_F(GameObjectsTest, AsphaltWithANegativeNumberReadsItsOwnPictureName) {
  dir.WriteFile("Image/asflt-1.bmp", Bitmap(2, 2, {1, 2, 3}).ToBmp24());
  TAsfalt tile(-1);
  EXPECT_EQ(tile.TypeNumber, -1);
  EXPECT_EQ(TopLeft(tile.Material.Texture.Picture()), (Rgb{1, 2, 3}));
}

TEST_F(GameObjectsTest, AsphaltAfterLoadTakesThePictureOfItsType) {
  TAsfalt* tile = Add<TAsfalt>(1);
  // Sets the type without touching the picture; AfterLoad is what reads asflt3 from the type.
  tile->ApplyProperty("TYPE", "3");
  tile->AfterLoad();
  EXPECT_EQ(TopLeft(tile->Material.Texture.Picture()), GamePicture("asflt3").At(0, 0));
  // The settings of construction stay.
  EXPECT_EQ(tile->Material.Texture.ImageAlpha, tiaBottomRightPointColorTransparent);
  EXPECT_EQ(tile->Material.Texture.TextureMode, tmReplace);
  EXPECT_EQ(tile->Material.BlendingMode, bmAlphaTest50);
  EXPECT_FALSE(tile->Material.Texture.Disabled);
}

TEST_F(GameObjectsTest, AsphaltAfterLoadWithoutItsPictureEmptiesItAndKeepsTheTile) {
  TAsfalt* tile = Add<TAsfalt>(1);
  const int world = WorldCount();
  // No asflt7.bmp exists, so AfterLoad must fail.
  tile->TypeNumber = 7;
  try {
    tile->AfterLoad();
    ADD_FAILURE() << "loaded a picture that does not exist";
  } catch (const ETextureError& e) {
    // Unlike construction's open error with the full path, this error names the relative path with
    // a backslash.
    EXPECT_STREQ(e.what(), "Could not open file: Image\\asflt7.bmp");
  }
  // The failed load leaves the tile with no picture, but still in world and in the list.
  EXPECT_FALSE(tile->Material.Texture.Picture());
  EXPECT_EQ(WorldCount(), world);
  ASSERT_EQ(Objects().Count(), 1);
  EXPECT_EQ(Objects().Items(0), tile);
}

TEST_F(GameObjectsTest, AsphaltAfterLoadOfABrokenPictureRaisesTheBitmapError) {
  TAsfalt* tile = Add<TAsfalt>(1);
  // The file exists but is not a bitmap, so the bitmap error comes instead of the texture error.
  dir.WriteFile("Image/asflt2.bmp", "not a bitmap");
  tile->TypeNumber = 2;
  EXPECT_THROW(tile->AfterLoad(), EInvalidGraphic);
}

TEST_F(GameObjectsTest, EachSceneryKindWritesItselfAsSixLines) {
  struct Case {
    const char* tag;
    std::function<TGameObject*()> make;
  };
  const Case cases[] = {
      {"CITIZEN", [] { return new TCitizen(); }},
      {"ASFALT", [] { return new TAsfalt(2); }},
      {"LIGHT", [] { return new TLighter(); }},
      {"GRASS", [] { return new TGrass(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::unique_ptr<TGameObject> obj(c.make());
    obj->SetPosition(3, -1.5f, 0);
    obj->SetRollAngle(12.5f);
    TStringList lines;
    obj->SaveToLines(lines);
    // Only the asphalt tile, made with number 2, has type 2; the others keep type 0.
    const std::string type = obj->TypeNumber == 2 ? "2.00" : "0.00";
    EXPECT_EQ(lines.Lines(),
              (std::vector<std::string>{std::string("<") + c.tag + ">", "PosX= \"3.00\"",
                                        "PosY= \"-1.50\"", "Type= \"" + type + "\"",
                                        "Roll= \"12.50\"", std::string("</") + c.tag + ">"}));
  }
}

// Unlike the scenery kinds, the player writes no element; AfterLoad is called only to see that it
// runs without throwing.
TEST_F(GameObjectsTest, PlayerWritesNothing) {
  TAlkash player;
  TStringList lines;
  player.SaveToLines(lines);
  player.AfterLoad();
  EXPECT_EQ(lines.Count(), 0);
}

// ---------------------------------------------------------------- passers-by

TEST_F(GameObjectsTest, PasserByWalksDownAtTheManagersSpeedPerSecond) {
  TCitizen* citizen = Add<TCitizen>();
  citizen->SetPosition(2, 3, 0.25f);
  ASSERT_FLOAT_EQ(Manager().citizenSpeed, 0.5f);
  // Y falls by citizenSpeed times dt: 3 - 0.5 x 0.1 = 2.95, while X and depth stay.
  citizen->Step(0.1f);
  EXPECT_FLOAT_EQ(citizen->Y(), 2.95f);
  EXPECT_FLOAT_EQ(citizen->X(), 2);
  EXPECT_FLOAT_EQ(citizen->Z(), 0.25f);

  // The speed is read at each step: 2.95 - 4 x 0.5 = 0.95.
  Manager().citizenSpeed = 4;  // read at every step
  citizen->Step(0.5f);
  EXPECT_FLOAT_EQ(citizen->Y(), 0.95f);

  TStringList lines;
  citizen->SaveToLines(lines);
  // lines[2] is the PosY line, after the tag and PosX.
  EXPECT_EQ(lines[2], "PosY= \"0.95\"") << "writes where it has walked to";
}

TEST_F(GameObjectsTest, PasserByLeavesOnlyBelowMinus20) {
  Manager().citizenSpeed = 1;
  TCitizen* citizen = Add<TCitizen>();
  citizen->SetY(-19.5f);
  // -19.5 - 1 x 0.5 is exactly -20, which is not below -20, so the passer-by stays.
  Objects().StepAll(0.5f);
  EXPECT_FLOAT_EQ(citizen->Y(), -20.0f);
  EXPECT_FALSE(citizen->toRemove) << "exactly -20 stays";
  ASSERT_EQ(Objects().Count(), 1);

  const int world = WorldCount();
  // -20 - 0.25 = -20.25 is below -20, so this step marks it; the check follows the move, since
  // before it the passer-by was still at -20.
  citizen->Step(0.25f);
  EXPECT_TRUE(citizen->toRemove);
  // Marking alone keeps it; PurgeRemoved takes it out of the list and out of world.
  Objects().PurgeRemoved();
  EXPECT_EQ(Objects().Count(), 0);
  EXPECT_EQ(WorldCount(), world - 1);
}

TEST_F(GameObjectsTest, PasserByPlacedFarBelowGoesAfterTheFirstFrame) {
  AddPlayer();
  TCitizen* low = Add<TCitizen>();
  // Already below -20, so even a step of zero time marks it.
  low->ApplyProperty("POSY", "-25");
  Add<TGrass>();
  // StepAll both steps the objects and removes the marked ones: the player at index 0 and the
  // grass, now at index 1, remain.
  Objects().StepAll(0.0f);
  ASSERT_EQ(Objects().Count(), 2);
  EXPECT_EQ(testsupport::TypeOf(*Objects().Items(1)), typeid(TGrass));
}

// ---------------------------------------------------------------- the player

TEST_F(GameObjectsTest, PlayerWalksByTheArrowKeysPerSecond) {
  struct Case {
    const char* keys;
    std::vector<int> held;
    float dt, dx, dy;
  };
  // One unit per second on each axis; opposite keys cancel, and diagonals are not scaled down, so
  // up+right for 0.25 s moves 0.25 both ways.
  const Case cases[] = {
      {"none", {}, 0.25f, 0, 0},
      {"up", {VK_UP}, 0.25f, 0, 0.25f},
      {"down", {VK_DOWN}, 0.5f, 0, -0.5f},
      {"right", {VK_RIGHT}, 0.125f, 0.125f, 0},
      {"left", {VK_LEFT}, 1, -1, 0},
      {"up+down cancel", {VK_UP, VK_DOWN}, 0.5f, 0, 0},
      {"left+right cancel", {VK_LEFT, VK_RIGHT}, 0.5f, 0, 0},
      {"up+right diagonal", {VK_UP, VK_RIGHT}, 0.25f, 0.25f, 0.25f},
      {"down+left diagonal", {VK_DOWN, VK_LEFT}, 0.5f, -0.5f, -0.5f},
      {"all four", {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, 1, 0, 0},
      {"escape is not a walking key", {VK_ESCAPE}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TAlkash* player = AddPlayer();
    player->SetPosition(1, 2, 0.1f);
    Hold(c.held);
    // Escape is held only in its own case, so no earlier case can leave it down.
    game->backend.SetKeyDown(VK_ESCAPE,
                             std::find(c.held.begin(), c.held.end(), VK_ESCAPE) != c.held.end());
    player->Step(c.dt);
    EXPECT_FLOAT_EQ(player->X(), 1 + c.dx);
    EXPECT_FLOAT_EQ(player->Y(), 2 + c.dy);
    EXPECT_FLOAT_EQ(player->Z(), 0.1f);
    // Clears the list so the next case's player is the only object.
    Objects().FreeAll();
  }
}

TEST_F(GameObjectsTest, PlayerWalksOneUnitPerSecondWhateverTheFrameRate) {
  TAlkash* player = AddPlayer();
  Hold({VK_UP});
  // 64 steps of 1/64 s with up held move the player from its starting -10 to -9.
  for (int frame = 0; frame < 64; ++frame) player->Step(1.0f / 64);
  EXPECT_FLOAT_EQ(player->Y(), -9);
  // Nothing holds the player inside the street.
  Hold({VK_LEFT});
  // Twenty seconds to the left from 0.5 gives -19.5.
  player->Step(20);
  EXPECT_FLOAT_EQ(player->X(), -19.5f);
}

TEST_F(GameObjectsTest, CameraFollowsTwoAboveUntilItHasPassedFour) {
  TAlkash* player = AddPlayer();
  Camera().SetPosition(3, -10, 1);

  // The camera's Y is at most 4, so it moves to the player's Y + 2 = -8, leaving X and depth
  // alone.
  player->Step(0.1f);
  EXPECT_FLOAT_EQ(Camera().Y(), -8) << "two above the player standing at -10";
  EXPECT_FLOAT_EQ(Camera().X(), 3);
  EXPECT_FLOAT_EQ(Camera().Z(), 1);

  player->SetY(-3);
  player->Step(0.1f);
  EXPECT_FLOAT_EQ(Camera().Y(), -1) << "follows downwards and upwards";

  Camera().SetY(4);
  player->SetY(1);
  player->Step(0.1f);
  EXPECT_FLOAT_EQ(Camera().Y(), 3) << "a camera at exactly 4 still follows";

  // 3.9 is still at most 4, so the camera follows to 2.5 + 2 = 4.5; from there it is above 4 and
  // stays.
  Camera().SetY(3.9f);
  player->SetY(2.5f);
  player->Step(0.1f);
  EXPECT_FLOAT_EQ(Camera().Y(), 4.5f);

  Hold({VK_DOWN});
  // Ten half-second steps down move the player 5, from 2.5 to -2.5.
  for (int i = 0; i < 10; ++i) player->Step(0.5f);
  EXPECT_FLOAT_EQ(player->Y(), -2.5f);
  EXPECT_FLOAT_EQ(Camera().Y(), 4.5f) << "past 4 the camera stands still";
  EXPECT_FLOAT_EQ(Camera().X(), 3);
}

TEST_F(GameObjectsTest, PlayerPaysFivePointsPerPasserByInReachZIncluded) {
  struct Case {
    const char* where;
    float dx, dy, z;  // passer-by relative to the player at (0.5, -10, 0.1)
    bool counts;
  };
  // Reach matches a straight-line distance of at most 0.8 with depth included, the player being at
  // depth 0.1: 0.78125 above with 0.1 of depth gives about 0.788 and counts; 0.796875 below gives
  // about 0.803 and does not; diagonal 0.5, 0.5 gives about 0.714, while 0.6, 0.6 gives about
  // 0.854.
  const Case cases[] = {
      {"same place, depth 0.1 apart", 0, 0, 0, true},
      {"same place and depth", 0, 0, 0.1f, true},
      {"0.75 to the right at the same depth", 0.75f, 0, 0.1f, true},
      {"0.8 to the right at the same depth (at most 0.8 counts)", 0.8f, 0, 0.1f, true},
      {"0.8125 to the right at the same depth", 0.8125f, 0, 0.1f, false},
      {"0.8125 above at the same depth", 0, 0.8125f, 0.1f, false},
      {"0.8125 in front", 0, 0, 0.9125f, false},
      {"0.75 in front", 0, 0, 0.85f, true},
      {"0.78125 above, depth 0.1 apart", 0, 0.78125f, 0, true},
      // Within 0.8 in the street plane, but not once the depth counts.
      {"0.796875 below, depth 0.1 apart", 0, -0.796875f, 0, false},
      {"diagonal 0.5, 0.5", 0.5f, 0.5f, 0, true},
      {"diagonal 0.6, 0.6", 0.6f, 0.6f, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TAlkash* player = AddPlayer();
    TCitizen* citizen = Add<TCitizen>();
    citizen->SetPosition(player->X() + c.dx, player->Y() + c.dy, c.z);
    // Starting at 100, one passer-by in reach leaves 95.
    Manager().points = 100;
    // A zero step moves nobody, so only the reach check acts.
    player->Step(0.0f);
    EXPECT_FLOAT_EQ(Manager().points, c.counts ? 95.0f : 100.0f);
    EXPECT_FALSE(citizen->toRemove) << "contact does not change the passer-by";
    // Frees both objects so the next case adds a fresh player and one passer-by.
    Objects().FreeAll();
  }
}

// Each kind of object tells its kind, which the player's scan goes by; a
// class made from the passer-by's is not a passer-by.
TEST_F(GameObjectsTest, EachClassTellsItsKind) {
  struct Case {
    TGameObject* object;
    TObjectKind kind;
  } cases[] = {{Add<TGrass>(), TObjectKind::Grass},
               {Add<TLighter>(), TObjectKind::Lighter},
               {Add<TCitizen>(), TObjectKind::Citizen},
               {Add<TAsfalt>(2), TObjectKind::Asfalt},
               {Add<TAlkash>(), TObjectKind::Alkash},
               {Add<TCitizenLookalike>(), TObjectKind::Other},
               {Add<TStaticGameObject>("trava"), TObjectKind::Other}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.object->ObjectKind(), c.kind) << testsupport::TypeOf(*c.object).name();
    // The list was empty, so a case's index in the array is its index in the list.
    EXPECT_EQ(Objects().KindOf(static_cast<int>(&c - cases)), c.kind) << "as the list noted it";
  }
}

TEST_F(GameObjectsTest, OnlyObjectsOfExactlyThePasserByClassCost) {
  TAlkash* player = AddPlayer();
  // Five objects that are not passers-by, the lookalike and a second TAlkash among them, stand
  // right on the player.
  for (TGameObject* obj :
       std::initializer_list<TGameObject*>{Add<TCitizenLookalike>(), Add<TGrass>(), Add<TAsfalt>(1),
                                           Add<TLighter>(), Add<TAlkash>()})
    obj->SetPosition(player->X(), player->Y(), 0);
  Manager().points = 0;
  player->Step(0.0f);
  EXPECT_FLOAT_EQ(Manager().points, 0);

  // One object of exactly TCitizen at the same place costs 5.
  Add<TCitizen>()->SetPosition(player->X(), player->Y(), 0);
  player->Step(0.0f);
  EXPECT_FLOAT_EQ(Manager().points, -5);
}

TEST_F(GameObjectsTest, TwoPassersByInReachOverThreeFramesCostThirty) {
  TAlkash* player = AddPlayer();
  Add<TGrass>()->SetPosition(player->X(), player->Y(), 0);
  // 0.2 above and 0.3 to the right are in reach; the grass on the same spot does not count.
  Add<TCitizen>()->SetPosition(player->X(), player->Y() + 0.2f, 0);
  Add<TCitizen>()->SetPosition(player->X() + 0.3f, player->Y(), 0);
  Add<TCitizen>()->SetPosition(player->X() + 3, player->Y(), 0);  // out of reach
  Manager().points = 0;
  // Passers-by walk 0.05 down per frame at the default speed, so both stay in reach: 2 in reach x
  // 3 frames x 5 points = 30.
  for (int frame = 0; frame < 3; ++frame) Objects().StepAll(0.1f);
  EXPECT_FLOAT_EQ(Manager().points, -30);
  // The player, the grass and all three passers-by remain.
  EXPECT_EQ(Objects().Count(), 5) << "passers-by go on walking after contact";
}

TEST_F(GameObjectsTest, PlayerSeesPassersByWhereThePreviousFrameLeftThem) {
  TAlkash* player = AddPlayer();
  // 0.84 above: out of reach (0.846 with the depth); one step of 0.05 down
  // brings it to 0.79 (0.796).
  TCitizen* citizen = Add<TCitizen>();
  citizen->SetPosition(player->X(), player->Y() + 0.84f, 0);
  Manager().points = 0;
  // The player was added first and is stepped first, so it checks the passer-by at 0.84 before
  // that one moves to 0.79.
  Objects().StepAll(0.1f);
  EXPECT_FLOAT_EQ(Manager().points, 0) << "the player checked before the passer-by moved";
  Objects().StepAll(0.1f);
  EXPECT_FLOAT_EQ(Manager().points, -5);
}

}  // namespace
