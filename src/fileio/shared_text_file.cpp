#include "fileio/shared_text_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileio/run_error.h"
#include "platform/dos_codes.h"

namespace vnt {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndMarker = SharedTextFile::kTextEnd;
constexpr uint16_t kReported = 65535;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;

bool EndsLine(char ch) { return ch == kCr || ch == kLf || ch == kEndMarker; }

// The length of the line that starts the block: up to the first CR, LF or Ctrl-Z, or
// the whole block. Every byte of every listing passes here: bytes below 27 are sought
// 32 at a time (a quarter of a scan), or eight at a time without SSE2, and each one
// found is told apart (a tab is one, and ends nothing).
size_t LineLength(const char* start, size_t available) {
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i highest = _mm_set1_epi8(kEndMarker);  // the three are 26 and below
  const auto lowBytes = [&](size_t from) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + from));
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highest), block)));
  };
  for (; at + 32 <= available; at += 32) {
    for (uint32_t low = lowBytes(at) | (lowBytes(at + 16) << 16); low != 0; low &= low - 1) {
      const size_t hit = at + static_cast<size_t>(std::countr_zero(low));
      if (EndsLine(start[hit])) return hit;
    }
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  while (at + 8 <= available) {
    uint64_t word;
    std::memcpy(&word, start + at, 8);
    if (((word - kOnes * 27) & ~word & kHighBits) == 0) {
      at += 8;
      continue;
    }
    for (const size_t stop = at + 8; at < stop; ++at) {
      if (EndsLine(start[at])) return at;
    }
  }
  for (; at < available; ++at) {
    if (EndsLine(start[at])) return at;
  }
  return at;
}

}  // namespace

SharedTextFile::SharedTextFile(SharedFile& layer) : layer_(layer) {}

SharedTextFile::~SharedTextFile() {
  // Buffered bytes are not written here: a run that stops has nothing more to say.
  if (handle_ != kNoHandle) layer_.CloseShared(handle_);
}

void SharedTextFile::AssignShared(std::string_view name) {
  if (handle_ != kNoHandle) layer_.CloseShared(handle_);
  name_ = std::string(name);
  handle_ = kNoHandle;
  device_ = nullptr;
  mode_ = Mode::kClosed;
  position_ = end_ = 0;
}

// The size takes effect at the next open; an open file keeps the buffer it has.
void SharedTextFile::SetBufferSize(size_t size) { bufferSize_ = std::max<size_t>(size, 1); }

uint16_t SharedTextFile::Opened(DosHandle handle, Mode mode, bool created, bool atStart) {
  if (handle == kNoHandle) return FailedOpen(created);
  Begin(handle, mode, atStart);
  return 0;
}

void SharedTextFile::Begin(DosHandle handle, Mode mode, bool atStart) {
  handle_ = handle;
  mode_ = mode;
  offset_ = atStart ? 0 : -1;
  // The bytes left in the buffer from an earlier file are never read: the positions
  // start again. A board opens two files per listing.
  if (buffer_.size() != bufferSize_) Allocate();
  position_ = end_ = 0;
  endReached_ = false;
  ForgetLine();
}

void SharedTextFile::Allocate() {
  buffer_.clear();
  buffer_.resize(bufferSize_);
}

uint16_t SharedTextFile::FailedOpen(bool created) {
  handle_ = kNoHandle;
  mode_ = Mode::kClosed;
  if (SharedFile::PreparedName(name_).empty()) return kBlankNameResult;
  // Only an open of an existing file fails quietly on "not found"; a create reported it.
  return !created && layer_.LastOpenError() == kFileNotFound ? kFileNotFound : kReported;
}

uint16_t SharedTextFile::OpenRead() {
  Close();
  return Opened(layer_.OpenShared(name_, 0), Mode::kReading, false);
}

uint16_t SharedTextFile::OpenReadFrom(DosHandle handle) {
  Close();
  return Opened(layer_.AdoptShared(name_, handle), Mode::kReading, false);
}

uint16_t SharedTextFile::OpenWriteNew(bool quiet) {
  Close();
  return Opened(layer_.CreateSharedNew(name_, quiet), Mode::kWriting, true);
}

uint16_t SharedTextFile::OpenAppend() {
  Close();
  bool created = false;
  const DosHandle handle = layer_.OpenSharedToAppend(name_, created);
  if (handle != kNoHandle && !created) layer_.SeekToEndMarker(handle);
  return Opened(handle, Mode::kWriting, created, created);
}

bool SharedTextFile::IsOpen() const { return mode_ != Mode::kClosed; }

const std::string& SharedTextFile::Name() const { return name_; }

void SharedTextFile::CheckReading() const {
  if (mode_ == Mode::kClosed) RaiseRuntimeError(kFileNotOpen, "reading", name_);
  if (mode_ != Mode::kReading) RaiseRuntimeError(kNotOpenForInput, "reading", name_);
}

void SharedTextFile::CheckWriting() const {
  if (mode_ == Mode::kClosed) RaiseRuntimeError(kFileNotOpen, "writing", name_);
  if (mode_ != Mode::kWriting) RaiseRuntimeError(kNotOpenForOutput, "writing", name_);
}

bool SharedTextFile::Fill() {
  // The last line read stays readable across the refill.
  if (lineInBuffer_) {
    spill_.assign(LastLine());
    lineInBuffer_ = false;
  }
  position_ = end_ = 0;
  if (endReached_) return false;
  const int32_t got = layer_.ReadShared(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  // A failed read must not pass for the end of the text: a listing cut short would
  // be written back without its tail.
  if (got < 0) RaiseRuntimeError(kDiskReadError, "reading", name_);
  end_ = static_cast<size_t>(got);
  if (offset_ >= 0) offset_ += got;
  endReached_ = end_ == 0;
  return end_ > 0;
}

void SharedTextFile::Empty() {
  const size_t count = position_;
  position_ = end_ = 0;
  if (count == 0) return;
  const uint32_t bytes = static_cast<uint32_t>(count);
  if (device_ != nullptr ? !layer_.WriteDevice(*device_, buffer_.data(), bytes)
                         : !layer_.WriteShared(handle_, buffer_.data(), bytes)) {
    RaiseRuntimeError(kDiskFull, "writing", name_);
  }
  if (offset_ >= 0) offset_ += static_cast<int64_t>(count);
}

bool SharedTextFile::AtEndOfBuffer() {
  CheckReading();
  if (position_ >= end_ && !Fill()) return true;
  return buffer_[position_] == kEndMarker;
}

bool SharedTextFile::AtEndNow() {
  endReached_ = false;
  return AtEnd();
}

std::string SharedTextFile::ReadLine(size_t capacity) {
  std::string line;
  ReadLine(line, capacity);
  return line;
}

// Moves past the next line and its ending. Each piece of the line, as it lies in the
// buffer, goes to take(start, length, last): last when the line ends within it.
template <typename Take>
void SharedTextFile::ScanLine(Take take) {
  CheckReading();
  for (;;) {
    if (position_ >= end_ && !Fill()) return;
    const char* start = buffer_.data() + position_;
    const size_t available = end_ - position_;
    const size_t n = LineLength(start, available);
    position_ += n;
    take(start, n, n < available);
    if (n < available) break;
  }
  if (buffer_[position_] == kEndMarker) return;
  // A Linux editor ends lines with LF alone; DOS files with CR LF, old ones with CR.
  if (buffer_[position_++] == kLf) return;
  if (position_ >= end_ && !Fill()) return;
  if (buffer_[position_] == kLf) ++position_;
}

void SharedTextFile::ReadLine(std::string& line, size_t capacity) {
  line.clear();
  // Characters up to CR, LF or the end of the text, keeping at most capacity.
  ScanLine([&](const char* start, size_t n, bool) {
    if (line.size() < capacity) line.append(start, std::min(n, capacity - line.size()));
  });
}

std::string_view SharedTextFile::ReadLineView() {
  ForgetLine();
  bool first = true;
  ScanLine([&](const char* start, size_t n, bool last) {
    if (first && last) {
      lineInBuffer_ = true;
      lineStart_ = static_cast<size_t>(start - buffer_.data());
      lineLength_ = n;
    } else {
      spill_.append(start, n);
    }
    first = false;
  });
  return LastLine();
}

void SharedTextFile::ForgetLine() {
  lineInBuffer_ = false;
  spill_.clear();
}

void SharedTextFile::CopyTailTo(SharedTextFile& out) {
  CheckReading();
  if (position_ >= end_ && !Fill()) return;
  if (buffer_[position_] != kEndMarker) return;
  ++position_;
  if (position_ >= end_ && !Fill()) return;
  out.Write(std::string_view(&kEndMarker, 1));
  do {
    out.Write(std::string_view(buffer_.data() + position_, end_ - position_));
  } while (Fill());
}

void SharedTextFile::Write(std::string_view text) {
  CheckWriting();
  while (!text.empty()) {
    const size_t n = std::min(text.size(), buffer_.size() - position_);
    std::memcpy(buffer_.data() + position_, text.data(), n);
    position_ += n;
    text.remove_prefix(n);
    if (position_ == buffer_.size()) Empty();
  }
}

void SharedTextFile::WriteLine(std::string_view text) {
  CheckWriting();
  if (copies_ != nullptr) [[unlikely]] copies_->emplace_back(text);
  // A line that fits in the buffer, as most do, goes in with its CR LF in one copy.
  if (buffer_.size() - position_ >= text.size() + 2) {
    char* at = buffer_.data() + position_;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = kCr;
    at[text.size() + 1] = kLf;
    position_ += text.size() + 2;
    if (position_ == buffer_.size()) Empty();
    return;
  }
  Write(text);
  Write("\r\n");
}

void SharedTextFile::Flush() {
  CheckWriting();
  Empty();
}

void SharedTextFile::Sync() {
  Flush();
  const int code = device_ != nullptr ? device_->Finish() : layer_.Fs().Sync(handle_);
  if (code != 0) RaiseRuntimeError(code, "syncing", name_);
}

void SharedTextFile::Close() {
  if (mode_ == Mode::kClosed) return;
  if (mode_ == Mode::kWriting) Empty();
  if (device_ != nullptr) {
    device_->Finish();
  } else {
    layer_.CloseShared(handle_);
  }
  Forget();
}

void SharedTextFile::Forget() {
  handle_ = kNoHandle;
  device_ = nullptr;
  mode_ = Mode::kClosed;
  position_ = end_ = 0;
}

uint16_t SharedTextFile::OpenWriteBeside(std::string_view temporary) {
  Close();
  return Opened(layer_.CreateSharedBeside(name_, temporary), Mode::kWriting, true);
}

uint16_t SharedTextFile::OpenWriteTo(TextDevice& device) {
  Close();
  if (!layer_.StartDevice(name_, device)) return FailedOpen(true);
  Begin(kNoHandle, Mode::kWriting, true);
  device_ = &device;
  return 0;
}

void SharedTextFile::SwapWith(SharedTextFile& other) {
  std::swap(name_, other.name_);
  std::swap(handle_, other.handle_);
  std::swap(device_, other.device_);
  std::swap(mode_, other.mode_);
  buffer_.swap(other.buffer_);
  std::swap(bufferSize_, other.bufferSize_);
  std::swap(position_, other.position_);
  std::swap(end_, other.end_);
  std::swap(offset_, other.offset_);
  std::swap(endReached_, other.endReached_);
  std::swap(lineInBuffer_, other.lineInBuffer_);
  std::swap(lineStart_, other.lineStart_);
  std::swap(lineLength_, other.lineLength_);
  spill_.swap(other.spill_);
}

void SharedTextFile::Park() {
  if (position_ < end_ || lineInBuffer_) return;
  if (mode_ == Mode::kWriting && position_ > 0) return;
  position_ = end_ = 0;
  decltype(buffer_)().swap(buffer_);
}

void SharedTextFile::Resume() {
  if (mode_ != Mode::kClosed && buffer_.size() != bufferSize_) Allocate();
}

}  // namespace vnt
