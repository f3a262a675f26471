// Memory and file streams: position, seek, size, reads across the buffered
// window, writes followed by reads, and the messages of failed opens.
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Errors.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using platform::TFileStream;
using platform::TMemoryStream;

namespace {

// Drains the stream through ReadByte alone, so it exercises the byte path of any TStream and
// leaves the position wherever ReadByte first reported no byte.
std::string ReadAllBytes(platform::TStream& s) {
  std::string out;
  uint8_t c;
  while (s.ReadByte(c)) out.push_back(static_cast<char>(c));
  return out;
}

// A byte pattern without short periods, so a read from a wrong offset shows.
std::string Pattern(size_t size) {
  // Fixed seed, so every call with the same size gives the same bytes and expected values can be
  // cut from the string with substr. The state wraps as unsigned 32-bit arithmetic, and only its
  // top eight bits become each byte.
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Read system calls made by this process so far (read and pread alike).
long ReadSyscalls() {
  // Reads /proc/self/io as key/value pairs until the "syscr:" key. Returns -1 if the file cannot
  // be read or the key never appears, which callers assert against.
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

class FileStreamTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the X's in place, hence the writable array. The test then moves into the new
  // directory because the streams under test are opened by relative names.
  void SetUp() override {
    char pattern[] = "/tmp/streams_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldDir_ = fs::current_path();
    fs::current_path(dir_);
  }
  // The old working directory is restored before the remove, so no test leaves the process inside
  // a deleted directory.
  void TearDown() override {
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    // The temporary ofstream is closed at the end of this statement, so the file is complete
    // before a stream opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  fs::path dir_;
  fs::path oldDir_;
};

}  // namespace

// ---------------------------------------------------------------- memory

TEST(MemoryStream, WriteThenReadBackFromStart) {
  // Write returns the count written and moves the position to the end. ReadByte at the end returns
  // false.
  TMemoryStream s;
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Write("hello", 5), 5);
  EXPECT_EQ(s.Size(), 5);
  EXPECT_EQ(s.Position(), 5);
  uint8_t c = 0;
  EXPECT_FALSE(s.ReadByte(c)) << "nothing to read at the end";
  s.SetPosition(0);
  EXPECT_EQ(ReadAllBytes(s), "hello");
  EXPECT_EQ(s.Position(), 5);
}

// Each Seek returns the new position. On a 10-byte stream, soEnd with -1 gives 9. Reading '9'
// leaves 10, and -4 from there gives 6. A seek that would go below zero stops at 0.
TEST(MemoryStream, SeekFromEachOriginAndClampAtZero) {
  TMemoryStream s(std::string("0123456789"));
  EXPECT_EQ(s.Seek(3, platform::soBeginning), 3);
  EXPECT_EQ(s.Seek(2, platform::soCurrent), 5);
  EXPECT_EQ(s.Seek(-1, platform::soEnd), 9);
  uint8_t c;
  ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(c, '9');
  EXPECT_EQ(s.Seek(-4, platform::soCurrent), 6);
  ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(c, '6');
  EXPECT_EQ(s.Seek(-100, platform::soCurrent), 0);
  ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(c, '0');
}

TEST(MemoryStream, PositionFollowsByteReads) {
  TMemoryStream s(std::string("abcdef"));
  uint8_t c;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Size(), 6);
}

// Writing at position 2 overwrites c, d and e in place rather than inserting. The size stays 6 and
// the position ends at 5.
TEST(MemoryStream, WriteAfterReadsLandsAtTheReadPosition) {
  TMemoryStream s(std::string("abcdef"));
  uint8_t c;
  ASSERT_TRUE(s.ReadByte(c));
  ASSERT_TRUE(s.ReadByte(c));
  s.Write("XY", 2);
  s.WriteByte('Z');
  EXPECT_EQ(s.DataString(), "abXYZf");
  EXPECT_EQ(s.Position(), 5);
  ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(c, 'f');
}

// Seeking past the end is allowed and ReadByte fails there. A write at 5 grows the size to 6 and
// zero-fills offsets 2 to 4.
TEST(MemoryStream, WriteBeyondTheEndFillsTheGapWithZeros) {
  TMemoryStream s(std::string("ab"));
  EXPECT_EQ(s.Seek(5, platform::soBeginning), 5);
  uint8_t c;
  EXPECT_FALSE(s.ReadByte(c));
  s.WriteByte('z');
  EXPECT_EQ(s.DataString(), std::string("ab\0\0\0z", 6));
  EXPECT_EQ(s.Size(), 6);
}

// The gap is zeros even where the buffer held bytes before it was cleared.
TEST(MemoryStream, GapAfterClearIsZerosNotTheOldBytes) {
  TMemoryStream s(std::string("abcdef"));
  s.Clear();
  // Position 3 on an emptied stream: the one-byte write grows the size to 4.
  s.SetPosition(3);
  s.WriteByte('z');
  EXPECT_EQ(s.DataString(), std::string("\0\0\0z", 4));
}

// Rewrite hands out the buffer to be filled in place; Rewritten makes what
// was written the content, with the position at its end, as Clear and Write
// would have left it. Writing into the slack past the bytes is allowed and
// leaves the content alone.
TEST(MemoryStream, RewriteInPlaceIsClearAndWrite) {
  TMemoryStream s(std::string("old content"));
  // Changes() is a counter, and Rewrite must raise it.
  const uint64_t before = s.Changes();
  uint8_t* out = s.Rewrite(300);
  EXPECT_GT(s.Changes(), before);
  EXPECT_EQ(s.Size(), 0);
  // The buffer handed out must hold the requested 300 bytes plus kSlack more.
  std::memset(out, 'x', 300 + TMemoryStream::kSlack);
  std::memcpy(out, "new", 3);
  // Rewritten(3) makes size and position both 3. Everything written past offset 3 is ignored.
  s.Rewritten(3);
  EXPECT_EQ(s.DataString(), "new");
  EXPECT_EQ(s.Position(), 3);
  s.Rewind();
  uint8_t c;
  ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(c, 'n');
  s.SeekToEnd();
  EXPECT_FALSE(s.ReadByte(c));
  EXPECT_EQ(s.Position(), 3);

  // Zero-byte rewrite: the content becomes empty and a read finds nothing.
  s.Rewrite(0);
  s.Rewritten(0);
  EXPECT_EQ(s.DataString(), "");
  EXPECT_FALSE(s.ReadByte(c));

  // A stream never written to gives writable room too, slack included.
  TMemoryStream fresh;
  std::memset(fresh.Rewrite(0), 'x', TMemoryStream::kSlack);
  fresh.Rewritten(0);
  EXPECT_EQ(fresh.Size(), 0);
  EXPECT_EQ(fresh.Position(), 0);
}

// Growing keeps the bytes, and a reader's place in them.
TEST(MemoryStream, GrowingKeepsBytesAndThePosition) {
  // Position 10 is the end here. The 5000-byte write forces the buffer to grow, and the first ten
  // bytes must survive it.
  TMemoryStream s(std::string("0123456789"));
  uint8_t c;
  ASSERT_TRUE(s.ReadByte(c));
  ASSERT_TRUE(s.ReadByte(c));
  s.SetPosition(10);
  const std::string more(5000, 'm');
  s.Write(more.data(), static_cast<int64_t>(more.size()));
  EXPECT_EQ(s.DataString(), "0123456789" + more);
  s.SetPosition(2);
  ASSERT_TRUE(s.ReadByte(c));
  EXPECT_EQ(c, '2');
}

// From 7 in a 10-byte stream, a 16-byte Read gives the 3 bytes left. The next Read gives 0, and
// the position stays at 10.
TEST(MemoryStream, ReadReturnsWhatIsLeftAndThenNothing) {
  TMemoryStream s(std::string("0123456789"));
  s.SetPosition(7);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 16), 3);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(s.Read(buf, 16), 0);
  EXPECT_EQ(s.Position(), 10);
}

TEST(MemoryStream, ClearEmptiesAndRewinds) {
  TMemoryStream s(std::string("abc"));
  s.SetPosition(2);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  s.WriteByte('q');
  s.SetPosition(0);
  EXPECT_EQ(ReadAllBytes(s), "q");
}

// Single-byte writes grow the buffer many times over. The read back checks that no byte is lost
// across the growths.
TEST(MemoryStream, ManyByteWritesGrowTheBufferAndReadBack) {
  TMemoryStream s;
  std::string bytes = Pattern(100000);
  for (char b : bytes) s.WriteByte(static_cast<uint8_t>(b));
  EXPECT_EQ(s.Size(), 100000);
  s.SetPosition(0);
  EXPECT_EQ(ReadAllBytes(s), bytes);
}

// ---------------------------------------------------------------- files

TEST_F(FileStreamTest, ByteReadsAcrossManyBufferWindowsGiveTheFile) {
  // The seek cases below treat 65536 as a window edge. At that size, 200001 bytes fill three whole
  // windows and leave a short tail.
  std::string bytes = Pattern(200001);  // several windows and a ragged tail
  WriteFile("data", bytes);
  TFileStream f("data", platform::fmOpenRead | platform::fmShareDenyWrite);
  EXPECT_EQ(f.Size(), 200001);
  EXPECT_EQ(ReadAllBytes(f), bytes);
  EXPECT_EQ(f.Position(), 200001);
}

TEST_F(FileStreamTest, ByteReadsAreNotSystemCallsEach) {
  WriteFile("data", Pattern(300000));
  TFileStream f("data", platform::fmOpenRead);
  // The count is taken after the open, so only reads are measured. Fewer than 30 read calls for
  // 300000 bytes rules out any window smaller than about 10000 bytes.
  long before = ReadSyscalls();
  ASSERT_GE(before, 0) << "/proc/self/io not readable";
  uint8_t c;
  long count = 0;
  while (f.ReadByte(c)) ++count;
  long calls = ReadSyscalls() - before;
  EXPECT_EQ(count, 300000);
  EXPECT_LT(calls, 30) << "reads went to the system one byte at a time";
}

TEST_F(FileStreamTest, SeekInsideAndOutsideTheBufferedWindow) {
  std::string bytes = Pattern(150000);
  WriteFile("data", bytes);
  TFileStream f("data", platform::fmOpenRead);
  uint8_t c;
  // After this read the position is 1. Every case then reads one byte, so each following case
  // starts one past the previous expected position. For example, after reading at 100 the position
  // is 101, and -50 gives 51.
  ASSERT_TRUE(f.ReadByte(c));  // fills the first window
  struct Case {
    int64_t offset;
    platform::TSeekOrigin origin;
    int64_t expected;
  };
  const Case cases[] = {
      {100, platform::soBeginning, 100},      // inside the window
      {-50, platform::soCurrent, 51},         // backwards inside (after one read at 100)
      {70000, platform::soBeginning, 70000},  // beyond the window
      {10, platform::soBeginning, 10},        // back before the window
      {-1, platform::soEnd, 149999},          // the last byte
      {65535, platform::soBeginning, 65535},  // the byte before a window edge
  };
  for (const auto& k : cases) {
    EXPECT_EQ(f.Seek(k.offset, k.origin), k.expected);
    EXPECT_EQ(f.Position(), k.expected);
    ASSERT_TRUE(f.ReadByte(c)) << "at " << k.expected;
    EXPECT_EQ(c, static_cast<uint8_t>(bytes[k.expected])) << "at " << k.expected;
    EXPECT_EQ(f.Position(), k.expected + 1);
  }
  // After the 65535 case, this read takes the byte at 65536, across the window edge.
  ASSERT_TRUE(f.ReadByte(c));  // the byte after the last case
  EXPECT_EQ(c, static_cast<uint8_t>(bytes[65536]));
  // At the end ReadByte fails without moving the position. Seeking 10 past the end is accepted,
  // and the position stays 150010 after the failed read.
  f.Seek(0, platform::soEnd);
  EXPECT_FALSE(f.ReadByte(c));
  EXPECT_EQ(f.Position(), 150000);
  f.Seek(10, platform::soEnd);
  EXPECT_FALSE(f.ReadByte(c)) << "nothing past the end";
  EXPECT_EQ(f.Position(), 150010);
}

TEST_F(FileStreamTest, BlockReadsAcrossWindowEdges) {
  std::string bytes = Pattern(140000);
  WriteFile("data", bytes);
  TFileStream f("data", platform::fmOpenRead);
  // 65000 plus 2000 ends at 67000, so this block read spans the 65536 edge.
  f.SetPosition(65000);
  std::string buf(2000, '\0');
  EXPECT_EQ(f.Read(buf.data(), 2000), 2000);
  EXPECT_EQ(buf, bytes.substr(65000, 2000));
  f.SetPosition(1);
  std::string big(139999 + 50, '\0');
  // The request reaches 50 bytes past the end. Read returns the short count 139999, the 140000
  // bytes minus the one skipped.
  EXPECT_EQ(f.Read(big.data(), static_cast<int64_t>(big.size())), 139999);
  EXPECT_EQ(big.substr(0, 139999), bytes.substr(1));
  EXPECT_EQ(f.Position(), 140000);
}

TEST_F(FileStreamTest, LargeReadAfterByteReadsContinuesInOrder) {
  std::string bytes = Pattern(200000);
  WriteFile("data", bytes);
  TFileStream f("data", platform::fmOpenRead);
  uint8_t c;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(f.ReadByte(c));
  // After 10 byte reads, the block read is served from the buffered remainder and then from the
  // file. It must continue at offset 10 without skipping or repeating bytes.
  std::string big(100000, '\0');  // the rest of the window, then straight from the file
  ASSERT_EQ(f.Read(big.data(), 100000), 100000);
  EXPECT_EQ(big, bytes.substr(10, 100000));
  EXPECT_EQ(f.Position(), 100010);
  ASSERT_TRUE(f.ReadByte(c));
  EXPECT_EQ(c, static_cast<uint8_t>(bytes[100010]));
  std::string rest(200000, '\0');
  // From 100011, only 200000 - 100011 = 99989 bytes remain, and a further Read gives 0.
  EXPECT_EQ(f.Read(rest.data(), 200000), 200000 - 100011);
  EXPECT_EQ(rest.substr(0, 200000 - 100011), bytes.substr(100011));
  EXPECT_EQ(f.Position(), 200000);
  EXPECT_EQ(f.Read(rest.data(), 200000), 0);
}

// Size is 3 at open. The file is then grown by another writer, and reading to the end must return
// all 7 bytes and update Size. The second half shrinks a file before any read.
TEST_F(FileStreamTest, SizeCatchesUpWhenReadingReachesTheEnd) {
  WriteFile("grow", "abc");
  TFileStream f("grow", platform::fmOpenRead);
  EXPECT_EQ(f.Size(), 3);
  std::ofstream(dir_ / "grow", std::ios::binary | std::ios::app) << "defg";
  EXPECT_EQ(ReadAllBytes(f), "abcdefg");
  EXPECT_EQ(f.Size(), 7);
  EXPECT_EQ(f.Position(), f.Size());

  WriteFile("shrink", "abcdefg");
  TFileStream g("shrink", platform::fmOpenRead);
  fs::resize_file(dir_ / "shrink", 2);
  EXPECT_EQ(ReadAllBytes(g), "ab");
  EXPECT_EQ(g.Size(), 2);
  EXPECT_EQ(g.Position(), g.Size());
}

TEST_F(FileStreamTest, PathsAsTheGameWritesThem) {
  fs::create_directories(dir_ / "Image" / "gui");
  WriteFile("Image/gui/back.bmp", "B");
  WriteFile("Save", "S");
  {
    // Backslashes act as separators and each name part matches regardless of case. FileName
    // reports the path as it exists on disk.
    TFileStream f("image\\GUI\\Back.BMP", platform::fmOpenRead);
    EXPECT_EQ(ReadAllBytes(f), "B");
    EXPECT_EQ(f.FileName(), dir_.string() + "/Image/gui/back.bmp");
  }
  {
    // fmCreate finds the existing "Save" by case-insensitive match and opens it rather than making
    // a second file.
    TFileStream f("SAVE", platform::fmCreate);  // the existing file, not a new one
    f.Write("new", 3);
  }
  std::ifstream in(dir_ / "Save", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  EXPECT_FALSE(fs::exists(dir_ / "SAVE"));
}

TEST_F(FileStreamTest, CreateWriteSeekAndReadBack) {
  {
    TFileStream f("made", platform::fmCreate);
    EXPECT_EQ(f.Write("0123456789", 10), 10);
    EXPECT_EQ(f.Position(), 10);
    EXPECT_EQ(f.Size(), 10);
    f.SetPosition(2);
    uint8_t c;
    ASSERT_TRUE(f.ReadByte(c));
    EXPECT_EQ(c, '2');
    // The write must land at position 3, where the buffered read left off, not at the end of the
    // buffered window. Reading '5' next shows the untouched byte after it.
    f.Write("ab", 2);  // at position 3, after the buffered read
    EXPECT_EQ(f.Position(), 5);
    ASSERT_TRUE(f.ReadByte(c));
    EXPECT_EQ(c, '5');
    f.SetPosition(0);
    EXPECT_EQ(ReadAllBytes(f), "012ab56789");
  }
  std::ifstream in(dir_ / "made", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "012ab56789");
}

TEST_F(FileStreamTest, CreateTruncatesAnExistingFile) {
  WriteFile("old", "long old content");
  { TFileStream f("old", platform::fmCreate); }
  EXPECT_EQ(fs::file_size(dir_ / "old"), 0u);
}

TEST_F(FileStreamTest, CreateWithSharingFlagsStillCreates) {
  {
    TFileStream f("shared", platform::fmCreate | platform::fmShareDenyWrite);
    f.Write("x", 1);
  }
  EXPECT_EQ(fs::file_size(dir_ / "shared"), 1u);
}

TEST_F(FileStreamTest, WriteModeKeepsTheContentBeyondTheWrite) {
  WriteFile("w", "abcdef");
  {
    // fmOpenWrite does not truncate. The two bytes overwrite the start and the rest of the file
    // stays.
    TFileStream f("w", platform::fmOpenWrite);
    f.Write("XY", 2);
  }
  std::ifstream in(dir_ / "w", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "XYcdef");
}

// A read the system refuses is an error, not an end of the stream that a
// reader looping "until the end" would never reach.
TEST_F(FileStreamTest, RefusedReadIsAnErrorNotAnEnd) {
  WriteFile("w", "abcdef");
  TFileStream f("w", platform::fmOpenWrite);
  uint8_t c;
  try {
    // The write-only descriptor makes the read fail. The message joins a fixed prefix with the
    // system's reason.
    f.ReadByte(c);
    ADD_FAILURE() << "read from a write-only file";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(), "Stream read error. Bad file descriptor");
  }
  std::string big(50000, '\0');
  EXPECT_THROW(f.Read(big.data(), 50000), platform::Exception);
}

TEST_F(FileStreamTest, FailedOpensNameTheFullPathAndTheReason) {
  fs::create_directory(dir_ / "folder");
  // Expected messages always name the absolute path, with backslashes turned into slashes. An
  // absolute path given as input is not prefixed a second time.
  const std::string full = dir_.string() + "/";
  struct Case {
    std::string path;
    uint16_t mode;
    std::string message;
  };
  const Case cases[] = {
      {"level9", platform::fmOpenRead | platform::fmShareDenyWrite,
       "Cannot open file \"" + full + "level9\". No such file or directory"},
      {"folder", platform::fmOpenRead, "Cannot open file \"" + full + "folder\". Is a directory"},
      {"folder", platform::fmOpenReadWrite,
       "Cannot open file \"" + full + "folder\". Is a directory"},
      {"nowhere\\x", platform::fmCreate,
       "Cannot create file \"" + full + "nowhere/x\". No such file or directory"},
      {full + "level9", platform::fmOpenRead,
       "Cannot open file \"" + full + "level9\". No such file or directory"},
  };
  // Counting descriptors before and after shows that each failed open released what it had opened.
  const int descriptors = testsupport::OpenDescriptors();
  for (const auto& k : cases) {
    try {
      TFileStream f(k.path, k.mode);
      ADD_FAILURE() << k.path << " opened";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), k.message);
    }
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors)
      << "a failed open left a descriptor behind";
}

TEST_F(FileStreamTest, ErrorKindsOfFailedOpens) {
  // A missing file for reading throws EFOpenError, while creating inside a missing directory
  // throws EFCreateError.
  EXPECT_THROW(TFileStream("missing", platform::fmOpenRead), platform::EFOpenError);
  EXPECT_THROW(TFileStream("missing/x", platform::fmCreate), platform::EFCreateError);
}

TEST_F(FileStreamTest, DestructionClosesTheFile) {
  WriteFile("data", "x");
  // A live stream holds exactly one more descriptor, and its destructor gives it back.
  const int descriptors = testsupport::OpenDescriptors();
  {
    TFileStream f("data", platform::fmOpenRead);
    EXPECT_EQ(testsupport::OpenDescriptors(), descriptors + 1);
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
}

TEST_F(FileStreamTest, ReadWholeFileGivesEveryByte) {
  std::string bytes = Pattern(70000);
  WriteFile("whole", bytes);
  // At 70000 bytes the file spans more than one 65536-byte window. An empty file gives an empty
  // string, and a missing one throws EFOpenError.
  EXPECT_EQ(platform::ReadWholeFile("whole"), bytes);
  WriteFile("empty", "");
  EXPECT_EQ(platform::ReadWholeFile("empty"), "");
  EXPECT_THROW(platform::ReadWholeFile("none"), platform::EFOpenError);
}
