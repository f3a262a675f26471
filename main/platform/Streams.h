// Byte streams: files and memory. Reading goes through a window of buffered
// bytes, so a reader that takes one byte per call (the level parser) costs
// a pointer compare per byte, not a system call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to `count` bytes; returns how many were read (0 at the end).
  int64_t Read(void* buffer, int64_t count);
  // One byte; false at the end of the stream.
  bool ReadByte(uint8_t& byte) {
    if (readPos_ < readEnd_) {
      byte = *readPos_++;
      return true;
    }
    return ReadByteSlow(byte);
  }
  // The bytes from the position on that can be read without a call
  // (possibly none), for readers that scan rather than take a byte at a
  // time. Consume(to) reads up to `to`, a point of the same window.
  const uint8_t* WindowBegin() const { return readPos_; }
  const uint8_t* WindowEnd() const { return readEnd_; }
  void Consume(const uint8_t* to) { readPos_ = to; }
  // Makes the window hold at least one byte; false at the end of the stream.
  bool FillWindow() { return (readPos_ < readEnd_ || Refill()) && readPos_ < readEnd_; }

  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size() = 0;

 protected:
  TStream() = default;
  // Makes the bytes at the current position readable through the window;
  // false at the end of the stream.
  virtual bool Refill() = 0;
  // Reads straight into the caller's memory at the current position,
  // bypassing the window (which is empty when this is called); -1 when the
  // stream cannot. Used by Read for large requests, to spare a copy.
  virtual int64_t ReadDirect(void* /*buffer*/, int64_t /*count*/) { return -1; }

  const uint8_t* readPos_ = nullptr;
  const uint8_t* readEnd_ = nullptr;

 private:
  bool ReadByteSlow(uint8_t& byte);
};

// Growable in-memory byte buffer. Its window always holds every byte from
// the position to the end. Past its last byte lie at least kSlack more
// that may be read (and, by the one who is rewriting it, written), so that
// a reader may take whole blocks of bytes without looking where the buffer
// ends; what they hold means nothing.
class TMemoryStream : public TStream {
 public:
  static constexpr size_t kSlack = 64;

  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes);
  ~TMemoryStream() override;

  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(size_); }
  // Empties the buffer (size 0, position 0).
  void Clear();
  // Appends one byte at the current position (the element text builder).
  void WriteByte(uint8_t byte);
  const uint8_t* Memory() const { return bytes_; }
  std::string DataString() const {
    return std::string(reinterpret_cast<const char*>(bytes_), size_);
  }
  // Grows with every change of the bytes (writes, Clear), so that a reader
  // can tell whether what it has looked at still stands.
  uint64_t Changes() const { return changes_; }

  // Position 0 and the end, without the general Seek.
  void Rewind() {
    pos_ = 0;
    SyncWindow();
  }
  void SeekToEnd() {
    pos_ = static_cast<int64_t>(size_);
    SyncWindow();
  }
  // Replacing the whole content by bytes the caller writes in place: Rewrite
  // empties the buffer and gives room for `most` bytes and the slack after
  // them; Rewritten(count) makes the first `count` of them the content, with
  // the position at its end.
  uint8_t* Rewrite(size_t most) {
    ++changes_;
    size_ = 0;
    pos_ = 0;
    readPos_ = readEnd_ = nullptr;
    // Even for no bytes: the shared zeros of an unwritten buffer are not
    // to be written.
    if (most > capacity_ || capacity_ == 0) Reserve(most > 0 ? most : 1);
    return bytes_;
  }
  void Rewritten(size_t count) {
    size_ = count;
    pos_ = static_cast<int64_t>(count);
    SyncWindow();
  }

 protected:
  bool Refill() override;

 private:
  // The window over [position, end); none while the buffer is empty or the
  // position lies past its end.
  void SyncWindow() {
    const auto size = static_cast<int64_t>(size_);
    if (pos_ <= size && size_ != 0) {
      readPos_ = bytes_ + pos_;
      readEnd_ = bytes_ + size;
    } else {
      readPos_ = readEnd_ = nullptr;
    }
  }
  // Room for `count` bytes (and the slack), the content kept.
  void Reserve(size_t count);

  // Until the first write, a shared block of zeros as long as the slack.
  uint8_t* bytes_ = const_cast<uint8_t*>(kNoBytes);
  size_t size_ = 0, capacity_ = 0;
  int64_t pos_ = 0;
  uint64_t changes_ = 0;
  static const uint8_t kNoBytes[kSlack];
};

// File open modes: the access in the low bits, the sharing in the high bits,
// as the game's class library spells them.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// What tells one state of a file from another without reading it.
struct TFileIdentity {
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0, ModifiedNs = 0, ChangedNs = 0;
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// A file on disk. Opening failures raise EFOpenError (EFCreateError for
// fmCreate) naming the full path and the system's reason. Sharing flags are
// accepted for their meaning on the original system; they are advisory on
// every system (on Windows too: another program may read, write, replace or
// delete the file while it is open).
// Size is the size this stream last saw - at opening, then as its own reads
// and writes find it - so asking for it costs no system call; another
// process changing the file meanwhile shows once reading reaches the end.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& gamePath, uint16_t mode);
  ~TFileStream() override;
  // The file as it was found when opened.
  const TFileIdentity& Identity() const { return identity_; }

  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  // The absolute path of the opened file (against the working directory of
  // the moment it is first asked for).
  const std::string& FileName() const;

 protected:
  bool Refill() override;
  int64_t ReadDirect(void* buffer, int64_t count) override;

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  int64_t CurrentPosition() const;
  intptr_t file_ = -1;  // a descriptor or a handle (FileAccess.h)
  std::string path_;    // as opened, relative or absolute
  mutable std::string fullPath_;
  std::unique_ptr<uint8_t[]> buffer_;  // made at the first buffered read
  int64_t bufferStart_ = 0;            // file offset of buffer_[0]
  int64_t bufferFill_ = 0;             // valid bytes in buffer_
  int64_t size_ = 0;
  TFileIdentity identity_;
};

// Reads a whole file into memory (raising EFOpenError when it cannot).
std::string ReadWholeFile(const std::string& gamePath);

}  // namespace platform
