/*
 * Serves reads through a window [readPos_, readEnd_) that TStream::Read drains, and it calls a
 * subclass's Refill or ReadDirect when that window runs dry. A memory stream holds all its bytes,
 * so its window reaches to the end and Refill only records where the reader stopped. A file stream
 * reads at explicit offsets into a lazily made buffer. It tracks the file's size as reads and
 * writes find it shorter or longer, and it drops the buffer after every write, direct read or seek
 * that leaves it.
 */
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"

namespace platform {

// Copies from the window, refilling as needed; when Refill fails the loop stops and the short
// count is returned. A negative ReadDirect result falls back to the window.
int64_t TStream::Read(void* buffer, int64_t count) {
  // Requests this large skip the window when it is empty: one copy less.
  constexpr int64_t kDirectRead = 16 * 1024;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (readPos_ >= readEnd_) {
      if (count - done >= kDirectRead) {
        int64_t n = ReadDirect(out + done, count - done);
        if (n >= 0) return done + n;
      }
      if (!Refill()) break;
    }
    int64_t n = std::min<int64_t>(count - done, readEnd_ - readPos_);
    std::memcpy(out + done, readPos_, static_cast<size_t>(n));
    readPos_ += n;
    done += n;
  }
  return done;
}

bool TStream::ReadByteSlow(uint8_t& byte) {
  // Refill may return true yet leave no bytes, so both are checked.
  if (!Refill() || readPos_ >= readEnd_) return false;
  byte = *readPos_++;
  return true;
}

// ---------------------------------------------------------------- memory

const uint8_t TMemoryStream::kNoBytes[TMemoryStream::kSlack] = {};

TMemoryStream::TMemoryStream(std::string bytes) {
  // Reserve comes first so that bytes_ has room even for an empty string.
  Reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(bytes_, bytes.data(), bytes.size());
  size_ = bytes.size();
  SyncWindow();
}

TMemoryStream::~TMemoryStream() {
  // Only Reserve allocates, and it always sets capacity_, so a zero capacity_ means bytes_ is not
  // owned.
  if (capacity_) delete[] bytes_;
}

void TMemoryStream::Reserve(size_t count) {
  if (count <= capacity_) return;
  // Grows at least twofold: capacity 64 asked for 65 becomes max(65, 128, 64) = 128.
  const size_t capacity = std::max({count, capacity_ * 2, size_t{64}});
  // Zeroed, so that the slack and every byte not yet written read as
  // something definite.
  auto* bytes = new uint8_t[capacity + kSlack]();
  if (size_) std::memcpy(bytes, bytes_, size_);
  // The window pointers are rebased onto the new array so the reader keeps its place.
  if (readPos_) readPos_ = bytes + (readPos_ - bytes_);
  if (readEnd_) readEnd_ = bytes + (readEnd_ - bytes_);
  if (capacity_) delete[] bytes_;
  bytes_ = bytes;
  capacity_ = capacity;
}

bool TMemoryStream::Refill() {
  // The window always covers everything up to the end; remember where the
  // reader stopped so Seek/Position stay right.
  if (readPos_) pos_ = readPos_ - bytes_;
  return false;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Reads advance only readPos_, so pos_ is brought up to date before soCurrent uses it. Results
  // below zero clamp to 0, while targets past the end are allowed.
  if (readPos_) pos_ = readPos_ - bytes_;
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
  pos_ = std::max<int64_t>(0, base + offset);
  SyncWindow();
  return pos_;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ++changes_;
  if (readPos_) pos_ = readPos_ - bytes_;
  // Writing 5 bytes at pos_ 20 when size_ is 10 gives end 25, and the memset zeroes bytes 10 to
  // 19. Clear keeps the old array, so stale bytes can lie past size_.
  const auto end = static_cast<size_t>(pos_ + count);
  if (end > size_) {
    Reserve(end);
    // Writing past the end first fills the gap with zeros.
    if (static_cast<size_t>(pos_) > size_)
      std::memset(bytes_ + size_, 0, static_cast<size_t>(pos_) - size_);
    size_ = end;
  }
  std::memcpy(bytes_ + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  SyncWindow();
  return count;
}

void TMemoryStream::WriteByte(uint8_t byte) { Write(&byte, 1); }

void TMemoryStream::Clear() {
  // Keeps the array and its capacity; only the length and the position return to zero.
  ++changes_;
  size_ = 0;
  pos_ = 0;
  SyncWindow();
}

// ---------------------------------------------------------------- files

TFileStream::TFileStream(const std::string& gamePath, uint16_t mode) {
  file_ = OpenStreamFile(gamePath, mode, path_, identity_);
  size_ = identity_.Size;
}

TFileStream::~TFileStream() { CloseStreamFile(file_); }

const std::string& TFileStream::FileName() const {
  // Expanded on first request and cached in fullPath_.
  if (fullPath_.empty()) fullPath_ = ExpandFileName(path_);
  return fullPath_;
}

int64_t TFileStream::CurrentPosition() const {
  // Without a window the position is bufferStart_ + bufferFill_; after seeks, writes and direct
  // reads bufferFill_ is 0, so it is bufferStart_.
  return readPos_ ? bufferStart_ + (readPos_ - buffer_.get()) : bufferStart_ + bufferFill_;
}

bool TFileStream::Refill() {
  int64_t pos = CurrentPosition();
  // Left unfilled: every byte read from it is one the file gave. (Spelt out:
  // emscripten's C++ library has no make_unique_for_overwrite.)
  if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
  const int64_t n = ReadStreamFileAt(file_, buffer_.get(), kBufferSize, pos);
  bufferStart_ = pos;
  if (n <= 0) {
    // A read of nothing below the known size means the file has shrunk; an error (n < 0) leaves
    // size_ as it was. A read past size_ raises it when the file has grown.
    if (n == 0 && pos < size_) size_ = pos;  // the file has shrunk
    bufferFill_ = 0;
    readPos_ = readEnd_ = nullptr;
    return false;
  }
  size_ = std::max<int64_t>(size_, pos + n);
  bufferFill_ = n;
  readPos_ = buffer_.get();
  readEnd_ = buffer_.get() + n;
  return true;
}

int64_t TFileStream::ReadDirect(void* buffer, int64_t count) {
  int64_t pos = CurrentPosition();
  int64_t done = 0;
  // Loops because a read may return fewer bytes than asked; a zero read ends it and lowers size_
  // to where the data stopped.
  while (done < count) {
    const int64_t n =
        ReadStreamFileAt(file_, static_cast<uint8_t*>(buffer) + done, count - done, pos + done);
    if (n == 0) {
      if (pos + done < size_) size_ = pos + done;
      break;
    }
    done += n;
  }
  size_ = std::max<int64_t>(size_, pos + done);
  // The buffer is forgotten and the next read continues from where the direct read stopped.
  bufferStart_ = pos + done;
  bufferFill_ = 0;
  readPos_ = readEnd_ = nullptr;
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t current = CurrentPosition();
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? current : Size();
  int64_t target = std::max<int64_t>(0, base + offset);
  // A target inside the buffer, its end included, only moves readPos_ and keeps the buffered
  // bytes.
  if (readPos_ && target >= bufferStart_ && target <= bufferStart_ + bufferFill_) {
    readPos_ = buffer_.get() + (target - bufferStart_);
  } else {
    // Forget the buffer; the next read starts at the target.
    bufferStart_ = target;
    bufferFill_ = 0;
    readPos_ = readEnd_ = nullptr;
  }
  return target;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t pos = Position();
  int64_t done = 0;
  while (done < count) {
    const int64_t n = WriteStreamFileAt(file_, static_cast<const uint8_t*>(buffer) + done,
                                        count - done, pos + done);
    // A failed or empty write stops the loop, and the bytes written so far are returned.
    if (n <= 0) break;
    done += n;
  }
  size_ = std::max<int64_t>(size_, pos + done);
  // The buffer is dropped so that later reads fetch the written bytes from the file.
  bufferStart_ = pos + done;
  bufferFill_ = 0;
  readPos_ = readEnd_ = nullptr;
  return done;
}

std::string ReadWholeFile(const std::string& gamePath) {
  TFileStream file(gamePath, fmOpenRead | fmShareDenyWrite);
  std::string bytes;
  // Sized to the length known at opening; the second resize trims it to what was read if the file
  // has shrunk, while growth after opening is not read.
  bytes.resize(static_cast<size_t>(file.Size()));
  bytes.resize(static_cast<size_t>(file.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
  return bytes;
}

}  // namespace platform
