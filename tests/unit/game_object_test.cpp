// The world object base: construction from a picture file, the errors of
// missing and broken pictures (and that a failed construction leaves nothing
// in `world`), picture sharing, and the level attributes it reads and writes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "uGameObject.h"
#include "uGameObjects.h"
#include "uMain.h"

using namespace platform;
using testsupport::Bitmap;
using testsupport::GamePicture;
using testsupport::GameTest;
using testsupport::Rgb;

namespace {

// The scenery constructor is for the kinds; a test kind reaches it.
class TSceneryProbe : public TStaticGameObject {
 public:
  // Forwards the CreateScenery tag with any picture name, so the settings that constructor gives
  // can be checked apart from any one kind's own code.
  explicit TSceneryProbe(const std::string& name) : TStaticGameObject(CreateScenery, name) {}
};

// Walks the FirstChild/NextSibling chain and keeps the children in order, so comparing two
// snapshots catches an added, lost or reordered child of world.
std::vector<const TGLBaseSceneObject*> Children(const TGLBaseSceneObject& node) {
  std::vector<const TGLBaseSceneObject*> out;
  for (const TGLBaseSceneObject* c = node.FirstChild(); c; c = c->NextSibling()) out.push_back(c);
  return out;
}

// ASSERT_TRUE comes first so an empty picture stops the helper before it is dereferenced; a fatal
// failure here returns only from this helper, and the calling test goes on. Then the size is
// checked, then every pixel, and the first mismatching coordinate is reported.
void ExpectPictureIs(const TPicture& picture, const Bitmap& expected) {
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->Width, expected.Width());
  ASSERT_EQ(picture->Height, expected.Height());
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x) {
      const uint8_t* p = picture->PixelAt(x, y);
      Rgb c = expected.At(x, y);
      // Only the first three bytes of each pixel are compared, in the order Rgb lists its fields.
      ASSERT_EQ((Rgb{p[0], p[1], p[2]}), c) << "pixel " << x << "," << y;
    }
}

// Little-endian field writers for hand-made broken bitmaps.
void Put32(std::string& b, size_t at, uint32_t v) {
  // Least significant byte first: Put32 at 10 with 1078 (0x436) writes 0x36, 0x04, 0, 0. Nothing
  // checks bounds, so the field must already lie inside b.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// An 8-bit run-length bitmap of the given size: a 256-colour palette, then
// `runs` runs of 255 pixels and the end-of-picture mark.
std::string Rle8Bitmap(int width, int height, int runs) {
  // 54 bytes of file and info header are followed by a 1024-byte palette of 256 four-byte entries,
  // all zeroed before the fields are filled in.
  std::string b(54 + 1024, '\0');
  b[0] = 'B';
  b[1] = 'M';
  // Pixel data starts right after the palette, at 1078.
  Put32(b, 10, 54 + 1024);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  // Compression 1 is 8-bit run-length in the bitmap format.
  Put32(b, 30, 1);
  for (int i = 0; i < 256; ++i) b[54 + 4 * i] = static_cast<char>(i);  // blue ramp
  // Each run is a count of 255 followed by palette index 7, so each run adds 255 pixels of blue 7.
  for (int i = 0; i < runs; ++i) b += std::string{'\xff', '\x07'};
  // The escape 0, 1 ends the picture.
  b += std::string{'\0', '\1'};
  // The file size is written last because it depends on runs: 30 runs give 1078 + 60 + 2 = 1140
  // bytes.
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

class GameObjectTest : public GameTest {
 protected:
  // Dereferences the form's world pointer, so the form and its world must exist before a test
  // calls this.
  TGLDummyCube& World() const { return *Form().world; }
  // Joins with a forward slash; the open-error messages below are compared against exactly this
  // spelling of the path.
  std::string FullPath(const std::string& relative) const { return dir.Path() + "/" + relative; }
};

// ---------------------------------------------------------------- construction

TEST_F(GameObjectTest, PlainConstructionPutsTheSpriteIntoWorldWithItsPicture) {
  // World is snapshotted before construction; the object must be added after these children and
  // must be gone again once freed.
  const auto before = Children(World());
  auto obj = std::make_unique<TGameObject>("alkash");

  auto after = Children(World());
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), obj.get()) << "appended after the existing children";
  EXPECT_EQ(obj->Parent(), &World());

  // A new object is centred on (0.5, 0.5) at depth 0, one unit square, with no roll, type 0, and
  // not marked for removal.
  EXPECT_FLOAT_EQ(obj->X(), 0.5f);
  EXPECT_FLOAT_EQ(obj->Y(), 0.5f);
  EXPECT_FLOAT_EQ(obj->Z(), 0.0f);
  EXPECT_FLOAT_EQ(obj->Width(), 1.0f);
  EXPECT_FLOAT_EQ(obj->Height(), 1.0f);
  EXPECT_FLOAT_EQ(obj->RollAngle(), 0.0f);
  EXPECT_FALSE(obj->toRemove);
  EXPECT_EQ(obj->TypeNumber, 0);

  const TGLTexture& tex = obj->Material.Texture;
  EXPECT_FALSE(tex.Disabled);
  ExpectPictureIs(tex.Picture(), GamePicture("alkash"));
  // Plain construction leaves the platform's texture defaults alone.
  EXPECT_EQ(tex.ImageAlpha, tiaDefault);
  EXPECT_EQ(tex.TextureMode, tmDecal);
  EXPECT_EQ(tex.MagFilter, maLinear);
  EXPECT_EQ(tex.FilteringQuality, tfIsotropic);
  EXPECT_EQ(obj->Material.BlendingMode, bmOpaque);

  // Resetting deletes the object; its destructor must take it out of world so the child list
  // matches the snapshot again.
  obj.reset();
  EXPECT_EQ(Children(World()), before) << "a freed object leaves world";
}

// Unlike plain construction's tmDecal and opaque blending, the scenery path switches to replace
// mode, keys transparency on the bottom-right pixel and alpha-tests at 50, while the filters stay
// as they were.
TEST_F(GameObjectTest, SceneryConstructionKeysOnTheBottomRightPixelAndTestsAlphaAtHalf) {
  TSceneryProbe obj("trava");
  const TGLTexture& tex = obj.Material.Texture;
  EXPECT_FALSE(tex.Disabled);
  EXPECT_EQ(tex.ImageAlpha, tiaBottomRightPointColorTransparent);
  EXPECT_EQ(tex.TextureMode, tmReplace);
  EXPECT_EQ(obj.Material.BlendingMode, bmAlphaTest50);
  EXPECT_EQ(tex.MagFilter, maLinear);
  EXPECT_EQ(tex.FilteringQuality, tfIsotropic);
  EXPECT_FLOAT_EQ(obj.X(), 0.5f);
  EXPECT_FLOAT_EQ(obj.Y(), 0.5f);
}

// The name uses a backslash and a different letter case from the stored Image/sub/MIXEDcase.BMP,
// extension included, and must still find it.
TEST_F(GameObjectTest, PictureLookupIgnoresLetterCaseOfFolderAndFile) {
  const std::string bytes = Bitmap(3, 2, {1, 2, 3}).ToBmp24();
  dir.WriteFile("Image/sub/MIXEDcase.BMP", bytes);
  TGameObject obj("SUB\\mixedCase");
  ExpectPictureIs(obj.Material.Texture.Picture(), Bitmap(3, 2, {1, 2, 3}));
}

// ---------------------------------------------------------------- failures

struct KindCase {
  const char* kind;
  const char* picture;  // file under Image/
  // Builds a fresh object with new; the caller owns it and wraps it in a unique_ptr.
  std::function<TGameObject*()> make;
};

// Built once on first use. TGameObject and TAlkash both read alkash.bmp, so a loop over these
// cases must put each file back before the next case.
const std::vector<KindCase>& EveryKind() {
  static const std::vector<KindCase> kinds = {
      {"TGameObject", "alkash.bmp", [] { return new TGameObject("alkash"); }},
      {"TCitizen", "citizen.bmp", [] { return new TCitizen(); }},
      {"TAsfalt", "asflt2.bmp", [] { return new TAsfalt(2); }},
      {"TLighter", "Lantern.bmp", [] { return new TLighter(); }},
      {"TGrass", "trava.bmp", [] { return new TGrass(); }},
      {"TAlkash", "alkash.bmp", [] { return new TAlkash(); }},
  };
  return kinds;
}

TEST_F(GameObjectTest, MissingPictureFailsWithTheFullPathAndLeavesWorldUnchanged) {
  for (const KindCase& k : EveryKind()) {
    SCOPED_TRACE(k.kind);
    const std::string relative = std::string("Image/") + k.picture;
    // The bytes are kept so the file can be written back once this kind is checked.
    const std::string saved = dir.ReadFile(relative);
    dir.Remove(relative);
    const auto before = Children(World());
    try {
      // If construction wrongly succeeds, the unique_ptr frees the object at the end of the block,
      // so the world comparison below still sees world as it was.
      std::unique_ptr<TGameObject> obj(k.make());
      ADD_FAILURE() << "constructed without its picture";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(),
                "Cannot open file \"" + FullPath(relative) + "\". No such file or directory");
    }
    // Checked after the catch: a throwing constructor must not leave a half-built child in world.
    EXPECT_EQ(Children(World()), before);
    // Restoring here is what lets the next kind, possibly with the same picture, be built.
    dir.WriteFile(relative, saved);
  }
}

TEST_F(GameObjectTest, PictureThatIsNotABitmapFailsAndLeavesWorldUnchanged) {
  for (const KindCase& k : EveryKind()) {
    SCOPED_TRACE(k.kind);
    const std::string relative = std::string("Image/") + k.picture;
    const std::string saved = dir.ReadFile(relative);
    // The file exists but lacks the bitmap signature, so the bitmap error is expected instead of
    // an open error.
    dir.WriteFile(relative, "GIF89a, not a bitmap at all");
    const auto before = Children(World());
    try {
      std::unique_ptr<TGameObject> obj(k.make());
      ADD_FAILURE() << "constructed from a broken picture";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_EQ(Children(World()), before);
    dir.WriteFile(relative, saved);
  }
}

TEST_F(GameObjectTest, PictureFolderEntryThatIsADirectoryFailsToOpen) {
  // Writing a file inside folder.bmp makes folder.bmp a directory, which the name "folder"
  // resolves to.
  dir.WriteFile("Image/folder.bmp/inside", "x");
  const auto before = Children(World());
  try {
    TGameObject obj("folder");
    ADD_FAILURE() << "a directory was read as a picture";
  } catch (const EFOpenError& e) {
    // The message carries the full path and the system's reason, here "Is a directory" instead of
    // "No such file or directory".
    EXPECT_EQ(e.Message(),
              "Cannot open file \"" + FullPath("Image/folder.bmp") + "\". Is a directory");
  }
  EXPECT_EQ(Children(World()), before);
}

// Truncated and hostile bitmaps: each must be refused with the bitmap error
// (never a crash, a read outside the data or a giant allocation).
TEST_F(GameObjectTest, TruncatedOrHostileBitmapsAreRefusedCleanly) {
  const std::string good = Bitmap(4, 4, {9, 9, 9}).ToBmp24();  // 54 + 4 * 16 bytes
  struct Field {
    size_t at;
    int size;  // 2 or 4 bytes
    uint32_t value;
  };
  // Copies the good file and overwrites each listed field little-endian, two or four bytes as
  // given, leaving every other byte as it was.
  auto patched = [&good](std::initializer_list<Field> fields) {
    std::string b = good;
    for (const Field& f : fields)
      f.size == 2 ? Put16(b, f.at, static_cast<uint16_t>(f.value)) : Put32(b, f.at, f.value);
    return b;
  };
  // Offsets: 0 signature, 10 pixel offset, 14 info header size, 18 width,
  // 22 height, 28 bits per pixel, 30 compression, 46 colours used.
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Worked values: 0x424D written as two bytes gives 0x4D, 0x42, the signature reversed; -4
  // becomes 0xFFFFFFFC; 0x80000000 read as a signed height is INT32_MIN, whose negation does not
  // fit in 32 bits; a million by a million is 10^12 pixels; 0x40000000 palette entries of four
  // bytes each would need 4 GiB.
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"signature only", "BM"},
      {"cut inside the file header", good.substr(0, 10)},
      {"cut inside the info header", good.substr(0, 30)},
      {"headers without pixels", good.substr(0, 54)},
      {"cut inside the pixels", good.substr(0, good.size() - 5)},
      {"wrong signature", patched({{0, 2, 0x424D}})},
      {"zero width", patched({{18, 4, 0}})},
      {"negative width", patched({{18, 4, static_cast<uint32_t>(-4)}})},
      {"zero height", patched({{22, 4, 0}})},
      {"absurd dimensions", patched({{18, 4, 1000000}, {22, 4, 1000000}})},
      {"most negative height", patched({{22, 4, 0x80000000u}})},
      {"pixel offset past the end", patched({{10, 4, 1u << 30}})},
      {"pixel offset inside the header", patched({{10, 4, 20}})},
      {"unknown info header size", patched({{14, 4, 20}})},
      {"huge info header size", patched({{14, 4, 0x7FFFFFFF}})},
      {"bits per pixel 7", patched({{28, 2, 7}})},
      {"bits per pixel 0", patched({{28, 2, 0}})},
      {"unknown compression", patched({{30, 4, 99}})},
      {"embedded JPEG", patched({{30, 4, 4}})},
      {"run-length with 24 bits per pixel", patched({{30, 4, 1}})},
      {"bit fields with 24 bits per pixel", patched({{30, 4, 3}})},
      {"bit fields without room for the masks", patched({{28, 2, 16}, {30, 4, 3}})},
      {"palette larger than the file", patched({{28, 2, 8}, {46, 4, 0x40000000}})},
      // Well-formed run-length data, but a 64-megapixel picture from a file
      // of about a kilobyte.
      {"run-length data claiming a giant picture", Rle8Bitmap(8000, 8000, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same file, so the name "hostile" always reads the current case.
    dir.WriteFile("Image/hostile.bmp", c.bytes);
    const auto before = Children(World());
    // The declaration sits inside EXPECT_THROW; if it does not throw, the object is destroyed at
    // the end of that statement and the world check still applies.
    EXPECT_THROW(TGameObject obj("hostile"), EInvalidGraphic);
    EXPECT_EQ(Children(World()), before);
  }
}

// The checks against hostile files let ordinary variants of the format through.
TEST_F(GameObjectTest, OrdinaryBitmapVariantsAreAccepted) {
  // Top-down rows (negative height).
  {
    // A 2 x 2 picture whose (0, 0) pixel differs from the rest, so flipped rows would show.
    Bitmap picture(2, 2, {10, 20, 30});
    picture.Set(0, 0, {200, 0, 0});
    std::string b = picture.ToBmp24();
    // Reverse the two rows and mark the height negative.
    const size_t row = 8;
    std::string rows = b.substr(54);
    // With a positive height the rows are stored bottom row first; swapping the two 8-byte blocks
    // puts the top row first, as a negative height declares.
    b = b.substr(0, 54) + rows.substr(row) + rows.substr(0, row);
    Put32(b, 22, static_cast<uint32_t>(-2));
    dir.WriteFile("Image/topdown.bmp", b);
    TGameObject obj("topdown");
    ExpectPictureIs(obj.Material.Texture.Picture(), picture);
  }
  // 8 bits per pixel with a two-colour palette.
  {
    // 54 bytes of headers plus two palette entries of four bytes each: pixel data starts at 62.
    std::string b(54 + 8, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 54 + 8);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    Put32(b, 22, 1);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    // Colours used at offset 46 says the palette has 2 entries, not 256; compression at 30 stays
    // 0.
    Put32(b, 46, 2);
    b[54] = 3, b[55] = 2, b[56] = 1;  // colour 0: BGR 3,2,1
    b[58] = 6, b[59] = 5, b[60] = 4;  // colour 1
    // One row holds a pixel of index 1 and then one of index 0, padded to four bytes: pixel (0, 0)
    // is colour 1, RGB 4, 5, 6, and pixel (1, 0) is colour 0, RGB 1, 2, 3.
    b += std::string{'\1', '\0', '\0', '\0'};
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    dir.WriteFile("Image/palette.bmp", b);
    TGameObject obj("palette");
    ExpectPictureIs(obj.Material.Texture.Picture(), Bitmap(2, 1, {1, 2, 3}).Set(0, 0, {4, 5, 6}));
  }
  // Run-length encoded, a whole 255 x 2 picture from one run per row.
  {
    // One run fills the first row with 255 pixels; the two-byte end mark is cut off on the next
    // line so a second row can follow.
    std::string b = Rle8Bitmap(255, 2, 1);
    b.resize(b.size() - 2);
    b += std::string{'\0', '\0', '\xff', '\x07', '\0', '\1'};  // line end, second row, picture end
    // The file size is written again because the bytes changed.
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    dir.WriteFile("Image/rle.bmp", b);
    TGameObject obj("rle");
    ExpectPictureIs(obj.Material.Texture.Picture(), Bitmap(255, 2, {0, 0, 7}));
  }
}

// ---------------------------------------------------------------- pictures

TEST_F(GameObjectTest, EachObjectReadsItsOwnFileButIdenticalPicturesAreShared) {
  TGrass first;
  // Counted after the first object exists, so an extra copy made by the second would raise it.
  const size_t distinct = DistinctPictureCount();
  TGrass second;
  EXPECT_EQ(second.Material.Texture.Picture(), first.Material.Texture.Picture())
      << "identical pictures share one image in memory";
  EXPECT_EQ(DistinctPictureCount(), distinct);

  // The file is read again at every construction: a changed file shows...
  Bitmap changed(2, 2, {200, 100, 50});
  // A different 2 x 2 picture under the same name: the third object must show it while the first
  // keeps the old image, so sharing goes by content and not by file name.
  dir.WriteFile("Image/trava.bmp", changed.ToBmp24());
  TGrass third;
  ExpectPictureIs(third.Material.Texture.Picture(), changed);
  ExpectPictureIs(first.Material.Texture.Picture(), GamePicture("trava"));

  // ...and a deleted one fails the next construction.
  dir.Remove("Image/trava.bmp");
  const auto before = Children(World());
  // With the file gone, construction fails with an open error even though an identical image is
  // already in memory.
  EXPECT_THROW(TGrass fourth, EFOpenError);
  EXPECT_EQ(Children(World()), before);
}

// ---------------------------------------------------------------- attributes

TEST_F(GameObjectTest, ApplyPropertySetsPositionTypeAndRoll) {
  struct Case {
    const char* name;
    const char* value;
    float x, y, z;
    int32_t type;
    float roll;
  };
  // Every case starts from (2, 3, 0.1), type 7, roll 10.
  const Case cases[] = {
      {"POSX", "1.5", 1.5f, 3, 0, 7, 10},      // Z becomes 0 with the new X
      {"posy", "-4.25", 2, -4.25f, 0, 7, 10},  // key case does not matter
      {"PosX", " 6 ", 6, 3, 0, 7, 10},         // spaces around the number
      {"TYPE", "2.5", 2, 3, 0.1f, 2, 10},      // halves go to the even neighbour
      {"Type", "3.5", 2, 3, 0.1f, 4, 10},
      {"type", "-2.5", 2, 3, 0.1f, -2, 10},
      {"TYPE", "2.6", 2, 3, 0.1f, 3, 10},
      {"TYPE", "-1", 2, 3, 0.1f, -1, 10},
      {"TYPE", "1e1", 2, 3, 0.1f, 10, 10},
      {"TYPE", "-2147483648", 2, 3, 0.1f, INT32_MIN, 10},
      {"TYPE", "2147483520", 2, 3, 0.1f, 2147483520, 10},  // largest float below 2^31
      {"ROLL", "45", 2, 3, 0.1f, 7, 45},
      {"roll", "-90.5", 2, 3, 0.1f, 7, -90.5f},
  };
  // Each case builds a fresh object from the same start, so one case's change cannot leak into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    TGameObject obj("trava");
    obj.SetPosition(2, 3, 0.1f);
    obj.TypeNumber = 7;
    obj.SetRollAngle(10);
    // A recognised key, in any letter case, returns true.
    EXPECT_TRUE(obj.ApplyProperty(c.name, c.value));
    EXPECT_FLOAT_EQ(obj.X(), c.x);
    EXPECT_FLOAT_EQ(obj.Y(), c.y);
    EXPECT_FLOAT_EQ(obj.Z(), c.z);
    EXPECT_EQ(obj.TypeNumber, c.type);
    EXPECT_FLOAT_EQ(obj.RollAngle(), c.roll);
  }
}

TEST_F(GameObjectTest, ApplyPropertyIgnoresOtherKeysButStillNeedsANumber) {
  TGameObject obj("trava");
  obj.SetPosition(2, 3, 0.1f);
  // Keys must match whole: POSXX and the empty key are unknown, return false and change nothing.
  EXPECT_FALSE(obj.ApplyProperty("COLOR", "12"));
  EXPECT_FALSE(obj.ApplyProperty("POSXX", "12"));
  EXPECT_FALSE(obj.ApplyProperty("", "0"));
  EXPECT_FLOAT_EQ(obj.X(), 2);
  EXPECT_FLOAT_EQ(obj.Z(), 0.1f);

  // The value is parsed even for an unknown key, so a non-number fails with the conversion error
  // rather than returning false.
  try {
    obj.ApplyProperty("COLOR", "red");
    ADD_FAILURE() << "a word was accepted as a number";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'red' is not a valid floating point value");
  }
}

TEST_F(GameObjectTest, ApplyPropertyRefusesValuesThatAreNotNumbersOrNotTypes) {
  struct Case {
    const char* name;
    const char* value;
  };
  // Refused are a decimal comma, an empty value, a leading tab (spaces were accepted), and types
  // outside int32: 2147483648 is 2^31, and -2147483904 is the float just below -2^31, 256 further
  // down.
  const Case cases[] = {
      {"POSX", "1,5"}, {"POSY", ""},           {"ROLL", "\t1"},         {"TYPE", "abc"},
      {"TYPE", "3e9"}, {"TYPE", "2147483648"}, {"TYPE", "-2147483904"}, {"TYPE", "1e38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    TGameObject obj("trava");
    obj.SetPosition(2, 3, 0.1f);
    obj.TypeNumber = 7;
    obj.SetRollAngle(10);
    try {
      obj.ApplyProperty(c.name, c.value);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      // Out-of-range types raise the same floating-point message as text that is not a number.
      EXPECT_EQ(e.Message(), std::string("'") + c.value + "' is not a valid floating point value");
    }
    // Nothing of the object changed.
    EXPECT_FLOAT_EQ(obj.X(), 2);
    EXPECT_FLOAT_EQ(obj.Y(), 3);
    EXPECT_FLOAT_EQ(obj.Z(), 0.1f);
    EXPECT_EQ(obj.TypeNumber, 7);
    EXPECT_FLOAT_EQ(obj.RollAngle(), 10);
  }
}

// ReadProperty applies a known key, ignores an unknown one without error, and lets the conversion
// error through.
TEST_F(GameObjectTest, ReadPropertyAppliesAndPassesErrorsOn) {
  TGameObject obj("trava");
  obj.ReadProperty("posx", "4");
  obj.ReadProperty("unknown", "1");
  EXPECT_FLOAT_EQ(obj.X(), 4);
  EXPECT_THROW(obj.ReadProperty("POSY", "x"), EConvertError);
}

TEST_F(GameObjectTest, WritePropertiesWritesTheElementLines) {
  TGameObject obj("trava");
  obj.SetPosition(1.5f, -3.25f, 0);
  obj.TypeNumber = -3;
  obj.SetRollAngle(45);

  TStringList all;
  // Across these calls the first flag alone decides the PosX line and the second the PosY, Type
  // and Roll lines; the third and fourth change nothing here.
  obj.WriteProperties(all, "GRASS", true, true, false, false);
  EXPECT_EQ(all.Lines(),
            (std::vector<std::string>{"<GRASS>", "PosX= \"1.50\"", "PosY= \"-3.25\"",
                                      "Type= \"-3.00\"", "Roll= \"45.00\"", "</GRASS>"}));

  TStringList noKind;
  // An empty tag writes no opening or closing line.
  obj.WriteProperties(noKind, "", true, true, true, true);
  EXPECT_EQ(noKind.Lines(), (std::vector<std::string>{"PosX= \"1.50\"", "PosY= \"-3.25\"",
                                                      "Type= \"-3.00\"", "Roll= \"45.00\""}));

  TStringList onlyX;
  // Existing lines stay; the element is appended after them.
  onlyX.Add("kept");
  obj.WriteProperties(onlyX, "X", true, false, true, false);
  EXPECT_EQ(onlyX.Lines(), (std::vector<std::string>{"kept", "<X>", "PosX= \"1.50\"", "</X>"}));

  TStringList others;
  obj.WriteProperties(others, "Y", false, true, false, true);
  EXPECT_EQ(others.Lines(), (std::vector<std::string>{"<Y>", "PosY= \"-3.25\"", "Type= \"-3.00\"",
                                                      "Roll= \"45.00\"", "</Y>"}));

  // INT32_MAX must come out exactly; as a float it would round to 2147483648.
  obj.TypeNumber = 2147483647;
  TStringList big;
  obj.WriteProperties(big, "", false, true, false, false);
  // With the PosX line off and no tag, big[0] is PosY and big[1] the Type line.
  EXPECT_EQ(big[1], "Type= \"2147483647.00\"") << "an integer type is written exactly";
}

// What the writer puts out, read back through ApplyProperty line by line,
// gives the same place, type and roll (to two decimals).
TEST_F(GameObjectTest, WrittenPropertiesReadBackThroughApplyProperty) {
  // -12.3456 is written as -12.35 and 7.891 as 7.89, so the values read back are the rounded ones.
  TGameObject source("trava");
  source.SetPosition(-12.3456f, 7.891f, 0);
  source.TypeNumber = 5;
  source.SetRollAngle(-33.333f);
  TStringList lines;
  source.WriteProperties(lines, "GRASS", true, true, false, false);
  // An opening tag, four property lines and a closing tag.
  ASSERT_EQ(lines.Count(), 6);

  TGameObject target("trava");
  int applied = 0;
  // Skips the tag lines at both ends.
  for (int i = 1; i < lines.Count() - 1; ++i) {
    const std::string& line = lines[i];
    // The key is the text before "=" and the value the text between the first and last quote;
    // "PosX" and the other keys are accepted because keys ignore case.
    const size_t eq = line.find('='), open = line.find('"'), close = line.rfind('"');
    ASSERT_TRUE(eq != std::string::npos && open != std::string::npos && close > open) << line;
    if (target.ApplyProperty(line.substr(0, eq), line.substr(open + 1, close - open - 1)))
      ++applied;
  }
  // All four lines must be recognised keys.
  EXPECT_EQ(applied, 4);
  EXPECT_NEAR(target.X(), -12.35f, 1e-5);
  EXPECT_NEAR(target.Y(), 7.89f, 1e-5);
  EXPECT_EQ(target.TypeNumber, 5);
  EXPECT_NEAR(target.RollAngle(), -33.33f, 1e-5);
}

// The base versions of SaveToLines, AfterLoad and Step leave the lines, position, removal flag and
// picture untouched.
TEST_F(GameObjectTest, BaseHooksDoNothing) {
  TGameObject obj("trava");
  obj.SetPosition(1, 2, 0);
  TStringList lines;
  obj.SaveToLines(lines);
  obj.AfterLoad();
  obj.Step(1.0f);
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_FLOAT_EQ(obj.X(), 1);
  EXPECT_FLOAT_EQ(obj.Y(), 2);
  EXPECT_FALSE(obj.toRemove);
  ExpectPictureIs(obj.Material.Texture.Picture(), GamePicture("trava"));
}

}  // namespace
