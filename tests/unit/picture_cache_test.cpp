// Pictures are shared and files already seen are not decoded again, but what
// a picture file holds right now is what a load gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "wait.h"
#include "work_dir.h"

using namespace platform;
using testsupport::Bitmap;
using testsupport::Rgb;
using testsupport::TempWorkDir;

namespace {

Rgb TopLeft(const TPicture& picture) {
  const uint8_t* p = picture->PixelAt(0, 0);
  return {p[0], p[1], p[2]};
}

// True once the file's last change lies more than a second back, which is
// when a load may trust the file by its identity instead of its bytes.
bool Settled(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return st.st_ctim.tv_sec + 1 < now.tv_sec;
}

}  // namespace

TEST(PictureCacheTest, IdenticalFilesShareOnePicture) {
  TempWorkDir dir;
  dir.WriteFile("a.bmp", Bitmap(4, 4, {10, 20, 30}).ToBmp24());
  dir.WriteFile("b.bmp", Bitmap(4, 4, {10, 20, 30}).ToBmp24());
  dir.WriteFile("c.bmp", Bitmap(4, 4, {10, 20, 31}).ToBmp24());
  TPicture a = LoadBitmapFile("a.bmp"), b = LoadBitmapFile("b.bmp"), c = LoadBitmapFile("c.bmp");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(TopLeft(c), (Rgb{10, 20, 31}));
}

// A file trusted by its identity must still be read again once it changes,
// and must still fail once it is gone.
TEST(PictureCacheTest, SettledFileChangedInPlaceOrRemovedIsSeen) {
  TempWorkDir dir;
  dir.WriteFile("p.bmp", Bitmap(4, 4, {200, 0, 0}).ToBmp24());
  const std::string path = dir.Path() + "/p.bmp";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Settled(path); }, std::chrono::seconds(5)));

  TPicture first = LoadBitmapFile("p.bmp");
  EXPECT_EQ(TopLeft(first), (Rgb{200, 0, 0}));
  EXPECT_EQ(LoadBitmapFile("p.bmp").get(), first.get());

  // Same size, same inode, new content.
  dir.WriteFile("p.bmp", Bitmap(4, 4, {0, 0, 200}).ToBmp24());
  EXPECT_EQ(TopLeft(LoadBitmapFile("p.bmp")), (Rgb{0, 0, 200}));

  dir.Remove("p.bmp");
  EXPECT_THROW(LoadBitmapFile("p.bmp"), EFOpenError);
}

// What the cache keeps lives only as long as a picture uses it: many
// distinct pictures, each dropped at once, leave nothing behind, whether
// decoded from bytes or loaded from a file trusted by its identity.
TEST(PictureCacheTest, DroppedPicturesLeaveNothingInTheCache) {
  const size_t bytesBefore = CachedFileBytes();
  const size_t picturesBefore = DistinctPictureCount();
  for (int i = 0; i < 300; ++i) {
    TPicture picture = DecodeBitmap(
        Bitmap(16, 16, {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 256), 7}).ToBmp24());
    ASSERT_NE(picture, nullptr);
    ASSERT_GT(CachedFileBytes(), bytesBefore);
  }
  EXPECT_EQ(CachedFileBytes(), bytesBefore);
  EXPECT_EQ(DistinctPictureCount(), picturesBefore);

  // Kept while in use, and a file read again gives the same picture.
  const std::string bytes = Bitmap(8, 8, {1, 2, 3}).ToBmp24();
  TPicture kept = DecodeBitmap(bytes);
  EXPECT_EQ(CachedFileBytes(), bytesBefore + bytes.size());
  EXPECT_EQ(DecodeBitmap(bytes).get(), kept.get());
  kept.reset();
  EXPECT_EQ(CachedFileBytes(), bytesBefore);

  TempWorkDir dir;
  dir.WriteFile("old.bmp", Bitmap(4, 4, {9, 9, 9}).ToBmp24());
  const std::string path = dir.Path() + "/old.bmp";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Settled(path); }, std::chrono::seconds(5)));
  {
    TPicture settled = LoadBitmapFile("old.bmp");
    EXPECT_EQ(LoadBitmapFile("old.bmp").get(), settled.get());
  }
  EXPECT_EQ(CachedFileBytes(), bytesBefore);
  EXPECT_EQ(DistinctPictureCount(), picturesBefore);
  // Dropped, the file is read and decoded afresh.
  EXPECT_EQ(TopLeft(LoadBitmapFile("old.bmp")), (Rgb{9, 9, 9}));
}
