#pragma once
// Line-structured text files over the shared-file layer. A line ends at CR LF, at CR
// or at LF alone; Ctrl-Z ends the text; written lines end with CR LF.
// Every operation after a successful open is checked: a failure is a run-time error
// (100 read, 101 write, 103 not open, 104/105 wrong direction).

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/shared_file.h"

namespace vnt {

/// Open result for a name that is blank after trimming.
constexpr uint16_t kBlankNameResult = 102;
/// Bytes moved per block transfer unless the caller asks for another size. Larger
/// than a DOS text buffer, which only saves system calls.
constexpr size_t kDefaultTextBuffer = 4096;

class SharedTextFile {
 public:
  /// The byte that ends a text: Ctrl-Z.
  static constexpr char kTextEnd = 26;

  explicit SharedTextFile(SharedFile& layer);
  ~SharedTextFile();
  SharedTextFile(const SharedTextFile&) = delete;
  SharedTextFile& operator=(const SharedTextFile&) = delete;

  /// Binds the file to a name, whole however long; opens nothing.
  void AssignShared(std::string_view name);
  /// Before opening: transfer blocks of this many bytes (default kDefaultTextBuffer).
  void SetBufferSize(size_t size);

  /// Each gives 0, 2 (not found, no message), 65535 (reported failure) or
  /// kBlankNameResult. A file that is open is closed first.
  uint16_t OpenRead();
  /// As OpenRead with a handle just opened for reading on the name (host access 0),
  /// still at the file's start.
  uint16_t OpenReadFrom(DosHandle handle);
  /// Opens for writing a file that must not exist yet; never writes through a link.
  /// quiet: a failure is not reported, and gives kReported all the same.
  uint16_t OpenWriteNew(bool quiet = false);
  /// Opens for appending, never through a link or a second name; a missing file is
  /// created where nothing stands, with its directory's owner and group.
  uint16_t OpenAppend();
  /// As OpenWriteNew, the bytes going to the file `temporary`, for the caller to give the
  /// file's name once they are complete: what stands at the name now must be nothing or a
  /// regular file with no other name. Never writes through a link.
  uint16_t OpenWriteBeside(std::string_view temporary);
  /// As OpenWriteNew, the bytes going to the device the name stands for; Sync waits until
  /// the device has taken them all.
  uint16_t OpenWriteTo(TextDevice& device);

  bool IsOpen() const;
  /// The open file's handle (kNoHandle when closed), for looking at the file itself.
  DosHandle Handle() const { return handle_; }
  /// Where the handle stands as this file's own reads and flushed writes have left it,
  /// without asking the system: the bytes read or written since the open. -1 after an
  /// open for appending. A caller that moved the handle itself asks the system instead.
  int64_t Offset() const { return offset_; }
  /// True at the physical end and when the next byte is Ctrl-Z. Once the physical end
  /// is reached it is not read for again, until AtEndNow.
  bool AtEnd() {
    // Within the buffer of a file being read, the next byte tells: asked for every line.
    if (mode_ == Mode::kReading && position_ < end_) return buffer_[position_] == kTextEnd;
    return AtEndOfBuffer();
  }
  /// The same for the file as it stands now: past the end found before, it reads for
  /// what another program has appended since.
  bool AtEndNow();
  /// The next line, at most capacity characters; the rest of a longer line is skipped.
  std::string ReadLine(size_t capacity);
  /// At the end of the text: writes a Ctrl-Z and every byte after the text's own Ctrl-Z
  /// to out, as they stand, one buffer at a time; nothing when no byte follows.
  void CopyTailTo(SharedTextFile& out);
  /// The same into `line`, which keeps its room from line to line.
  void ReadLine(std::string& line, size_t capacity);
  /// The next line, whole, without a copy where it lies in the buffer. It stays
  /// readable as LastLine() until the next line is read, the file is opened again or
  /// ForgetLine() is called; a refill of the buffer keeps it.
  std::string_view ReadLineView();
  std::string_view LastLine() const {
    return lineInBuffer_ ? std::string_view(buffer_.data() + lineStart_, lineLength_)
                         : std::string_view(spill_);
  }
  /// LastLine() becomes empty.
  void ForgetLine();
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  /// While lines is given, every line WriteLine writes is also added to it, without its
  /// line end; null stops it.
  void CopyLinesTo(std::vector<std::string>* lines) { copies_ = lines; }
  /// Hands buffered bytes to the disk; the file stays open.
  void Flush();
  /// Puts written data on stable storage (after a Flush).
  void Sync();
  void Close();
  const std::string& Name() const;
  /// Trades everything but the file layer with another text file of the same layer: a
  /// listing set aside for its group's commit takes its files with it.
  void SwapWith(SharedTextFile& other);
  /// While the file waits (a listing set aside): its buffer is given back when it holds
  /// nothing still to be read or written, and made again by Resume.
  void Park();
  void Resume();

 private:
  enum class Mode { kClosed, kReading, kWriting };
  bool AtEndOfBuffer();
  // The file's handle is closed: nothing of it is kept.
  void Forget();
  uint16_t Opened(DosHandle handle, Mode mode, bool created, bool atStart = true);
  void Begin(DosHandle handle, Mode mode, bool atStart);
  uint16_t FailedOpen(bool created);
  void CheckReading() const;
  void CheckWriting() const;
  bool Fill();
  void Empty();
  // A buffer of bufferSize_ bytes, its old bytes left unread.
  void Allocate();
  template <typename Take>
  void ScanLine(Take take);

  SharedFile& layer_;
  std::string name_;
  DosHandle handle_ = kNoHandle;
  TextDevice* device_ = nullptr;  // in place of a handle, when written to a device
  Mode mode_ = Mode::kClosed;
  // Bytes of a buffer are written before they are read: growing it leaves them as they are.
  struct Unfilled : std::allocator<char> {
    template <typename U>
    struct rebind {
      using other = Unfilled;
    };
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
  };
  std::vector<char, Unfilled> buffer_;
  size_t bufferSize_ = kDefaultTextBuffer;
  size_t position_ = 0;
  size_t end_ = 0;
  int64_t offset_ = -1;  // see Offset()
  bool endReached_ = false;  // a read found the physical end
  // The line ReadLineView read last: in the buffer, or copied to spill_.
  bool lineInBuffer_ = false;
  size_t lineStart_ = 0;
  size_t lineLength_ = 0;
  std::string spill_;
  std::vector<std::string>* copies_ = nullptr;  // see CopyLinesTo
};

}  // namespace vnt
