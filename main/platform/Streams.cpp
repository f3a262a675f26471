#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace platform {

int64_t TStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (readPos_ >= readEnd_ && !Refill()) break;
    int64_t n = std::min<int64_t>(count - done, readEnd_ - readPos_);
    std::memcpy(out + done, readPos_, static_cast<size_t>(n));
    readPos_ += n;
    done += n;
  }
  return done;
}

bool TStream::ReadByteSlow(uint8_t& byte) {
  if (!Refill() || readPos_ >= readEnd_) return false;
  byte = *readPos_++;
  return true;
}

// ---------------------------------------------------------------- memory

TMemoryStream::TMemoryStream(std::string bytes) : data_(bytes.begin(), bytes.end()) { SyncWindow(); }

void TMemoryStream::SyncWindow() {
  int64_t size = Size();
  if (pos_ <= size && !data_.empty()) {
    readPos_ = data_.data() + pos_;
    readEnd_ = data_.data() + size;
  } else {
    readPos_ = readEnd_ = nullptr;
  }
}

bool TMemoryStream::Refill() {
  // The window always covers everything up to the end; remember where the
  // reader stopped so Seek/Position stay right.
  if (readPos_) pos_ = readPos_ - data_.data();
  return false;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (readPos_) pos_ = readPos_ - data_.data();
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
  pos_ = std::max<int64_t>(0, base + offset);
  SyncWindow();
  return pos_;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (readPos_) pos_ = readPos_ - data_.data();
  if (pos_ + count > Size()) data_.resize(static_cast<size_t>(pos_ + count));
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  SyncWindow();
  return count;
}

void TMemoryStream::WriteByte(uint8_t byte) {
  if (readPos_) pos_ = readPos_ - data_.data();
  if (pos_ == Size()) {
    data_.push_back(byte);
  } else {
    if (pos_ > Size()) data_.resize(static_cast<size_t>(pos_));
    if (pos_ == Size())
      data_.push_back(byte);
    else
      data_[static_cast<size_t>(pos_)] = byte;
  }
  ++pos_;
  SyncWindow();
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
  SyncWindow();
}

// ---------------------------------------------------------------- files

TFileStream::TFileStream(const std::string& gamePath, uint16_t mode) {
  std::string path = ResolvePath(gamePath);
  fullPath_ = ExpandFileName(gamePath);
  // fmCreate may come with sharing flags in its low bits: it still creates.
  if ((mode & fmCreate) == fmCreate) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EFCreateError(fullPath_, SysErrorMessage(errno));
  } else {
    int access = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    fd_ = ::open(path.c_str(), access | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError(fullPath_, SysErrorMessage(errno));
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw EFOpenError(fullPath_, SysErrorMessage(EISDIR));
    }
  }
  buffer_.resize(kBufferSize);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool TFileStream::Refill() {
  int64_t pos = readPos_ ? bufferStart_ + (readPos_ - buffer_.data()) : bufferStart_ + bufferFill_;
  ssize_t n;
  do {
    n = ::pread(fd_, buffer_.data(), buffer_.size(), pos);
  } while (n < 0 && errno == EINTR);
  bufferStart_ = pos;
  if (n <= 0) {
    bufferFill_ = 0;
    readPos_ = readEnd_ = nullptr;
    return false;
  }
  bufferFill_ = n;
  readPos_ = buffer_.data();
  readEnd_ = buffer_.data() + n;
  return true;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t current = readPos_ ? bufferStart_ + (readPos_ - buffer_.data()) : bufferStart_ + bufferFill_;
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? current : Size();
  int64_t target = std::max<int64_t>(0, base + offset);
  if (readPos_ && target >= bufferStart_ && target <= bufferStart_ + bufferFill_) {
    readPos_ = buffer_.data() + (target - bufferStart_);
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
    ssize_t n = ::pwrite(fd_, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done),
                         pos + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  bufferStart_ = pos + done;
  bufferFill_ = 0;
  readPos_ = readEnd_ = nullptr;
  return done;
}

int64_t TFileStream::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

std::string ReadWholeFile(const std::string& gamePath) {
  TFileStream file(gamePath, fmOpenRead | fmShareDenyWrite);
  std::string bytes;
  bytes.resize(static_cast<size_t>(file.Size()));
  bytes.resize(static_cast<size_t>(file.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
  return bytes;
}

}  // namespace platform
