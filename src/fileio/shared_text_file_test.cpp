/*
 * Exercises SharedTextFile from opening to closing: how bytes split into lines, what each open
 * returns, when buffered text reaches the disk, and which run-time error a failed or misdirected
 * call raises. The earlier tests run over a fake file system that can be told to fail a chosen
 * call, then check file contents, call counts, open handles and the console's error lines. The
 * last two run over real files in a temporary directory, where the host's own file position and a
 * second writer come into play. Each test builds its own layer, so call counts start afresh.
 */
#include "fileio/shared_text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fileio/run_error.h"
#include "platform/host_file_system.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/recording_console.h"
#include "support/shared_layer.h"
#include "support/temp_dir.h"

namespace vnt {
namespace {

using test::FakeClock;
using test::FsOp;
using test::RecordingConsole;
using Layer = test::SharedLayer;

// Needs a file open for reading, since AtEnd raises an error otherwise. AtEnd refills a used-up
// buffer before answering, so an empty string in the result is a real empty line and not the end
// of the text. The file stays open.
std::vector<std::string> ReadAll(SharedTextFile& file, size_t capacity) {
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.ReadLine(capacity));
  return lines;
}

// Gives the code of the RuntimeError the step throws, or 0 when it returns normally. Any other
// exception passes through and fails the test.
int RuntimeCode(const std::function<void()>& step) {
  try {
    step();
  } catch (const RuntimeError& e) {
    return e.code;
  }
  return 0;
}

// The shared layer over the host's own files, with drive C at dir.
struct HostLayer {
  // The lambda holds dir by reference, so the TempDir is declared before the HostLayer and
  // outlives it.
  explicit HostLayer(const test::TempDir& dir)
      : fs([&dir](const std::string& name) -> std::optional<std::string> {
          // Drive C is the one variable set; every other name reads as unset.
          if (name == "VNT_DRIVE_C") return dir.path().string();
          return std::nullopt;
        }) {}
  // The order matters: files is built from references to the three members above it, so they are
  // constructed before it and destroyed after it.
  HostFileSystem fs;
  FakeClock clock;
  RecordingConsole console;
  SharedFile files{fs, clock, console, nullptr};
};

TEST(SharedTextFileTest, LineRules) {
  using Lines = std::vector<std::string>;
  // A capacity below 100 marks a case about cutting long lines. In "one\r\r\ntwo" the first CR
  // ends "one"; the byte after it is no LF, so it stays and, as the second CR, ends an empty line
  // and takes the LF with it.
  const struct {
    std::string bytes;
    size_t capacity;
    Lines lines;
  } cases[] = {
      {"one\r\ntwo\r\n", 100, {"one", "two"}},
      {"one\rtwo\r", 100, {"one", "two"}},
      {"one\r\r\ntwo", 100, {"one", "", "two"}},  // one LF after the CR is skipped, no more
      {"one\r\n\ntwo", 100, {"one", "", "two"}},
      {"a\nb\nc\r\n", 100, {"a", "b", "c"}},        // a lone LF ends a line too
      {"one\n\rtwo\n", 100, {"one", "", "two"}},     // LF CR is two line ends
      {"abcdefgh\nij\n", 3, {"abc", "ij"}},
      {"one\n\x1Ahidden\n", 100, {"one"}},
      {"last line", 100, {"last line"}},
      {"one\r\n\x1Ahidden\r\n", 100, {"one"}},    // Ctrl-Z ends the text
      {"on\x1A" "e\r\n", 100, {"on"}},
      {"abcdefgh\r\nij\r\n", 3, {"abc", "ij"}},   // the rest of a long line is skipped
      {"abcdefgh\r\n", 8, {"abcdefgh"}},
      {"", 100, {}},
      {"\r\n\r\n", 100, {"", ""}},
      // Tabs and other control characters are part of a line; ends past the 8th byte.
      {"tab\tbed\ttext and more\r\n\x01\x02\x03\x04\x05\x06\x07\x08\x19x\n", 100,
       {"tab\tbed\ttext and more", "\x01\x02\x03\x04\x05\x06\x07\x08\x19x"}},
      {"0123456789abcdef0123\x1Ahidden", 100, {"0123456789abcdef0123"}},
      {"0123456789abcdef01234567\r\nx", 100, {"0123456789abcdef01234567", "x"}},
      {"short\r\n0123456789abcdef0123456789\n\x1A", 100,
       {"short", "0123456789abcdef0123456789"}},
      // Controls and CP437 bytes among the first 32 bytes of a longer line, its end past them.
      {"F.ZIP\t12\x01\x19 \xB3\xFF 01-01-90 a description that runs on\r\nnext\x1A", 100,
       {"F.ZIP\t12\x01\x19 \xB3\xFF 01-01-90 a description that runs on", "next"}},
      {std::string(40, '\t') + "\x1A" + std::string(30, 'x'), 100, {std::string(40, '\t')}},
  };
  // The block sizes reach different paths of the scan. At 1 each CR LF is split by a refill, below
  // 8 bytes are compared singly, 9 admits the eight-byte step, and 128 holds each case whole,
  // which lets the 32-byte step run where SSE2 is present.
  for (const auto& c : cases) {
    // Lines across block borders.
    for (size_t block : {size_t{1}, size_t{2}, size_t{7}, size_t{9}, size_t{128}}) {
      Layer layer;
      layer.fs.AddFile("LIST", c.bytes);
      SharedTextFile file(layer.files);
      file.AssignShared("LIST");
      // Set before the open, because the buffer is made to size when a file is opened.
      file.SetBufferSize(block);
      ASSERT_EQ(file.OpenRead(), 0);
      EXPECT_EQ(ReadAll(file, c.capacity), c.lines) << "bytes [" << c.bytes << "] block " << block;
      // ReadLineView takes no capacity and gives whole lines: with capacity 3 the table expects
      // "abc" where the view would be "abcdefgh".
      if (c.capacity < 100) continue;
      // Read whole in place: a line stays readable while the next block is read in.
      ASSERT_EQ(file.OpenRead(), 0);
      Lines viewed;
      while (!file.AtEnd()) {
        // Stored as a string of its own, since the view points into memory that the next read
        // reuses.
        viewed.emplace_back(file.ReadLineView());
        // Called for its side effect. With the buffer used up it makes Fill run, which copies the
        // line to spill_ before the buffer is reused. At block 128 this happens after the last
        // line of a text without Ctrl-Z, when the read finds no more bytes.
        file.AtEnd();
        EXPECT_EQ(file.LastLine(), viewed.back()) << "block " << block;
      }
      EXPECT_EQ(viewed, c.lines) << "bytes [" << c.bytes << "] block " << block;
      file.ForgetLine();
      EXPECT_EQ(file.LastLine(), "");
    }
  }
}

TEST(SharedTextFileTest, OpenResults) {
  Layer layer;
  layer.fs.AddFile("C:\\PCB\\HERE", "x\r\n");
  // One object serves all cases, so each round also shows that a failed open leaves it fit for
  // another name.
  SharedTextFile file(layer.files);
  // A missing file in a directory that exists gives 2 and no console line; a missing directory
  // gives 65535 and one line. Trailing blanks in a name are ignored, and a name of blanks alone
  // has its own result.
  const struct {
    const char* name;
    char how;  // r read, w write, a append
    uint16_t result;
    size_t lines;  // DOS error lines shown
  } cases[] = {
      {"C:\\PCB\\HERE", 'r', 0, 0},   {"C:\\PCB\\HERE   ", 'r', 0, 0},
      {"C:\\PCB\\NONE", 'r', 2, 0},   {"C:\\NODIR\\X", 'r', 65535, 1},
      {"   ", 'r', kBlankNameResult, 0}, {"  ", 'w', kBlankNameResult, 0},
      {"", 'a', kBlankNameResult, 0}, {"C:\\PCB\\NEW", 'w', 0, 0},
      {"C:\\NODIR\\X", 'w', 65535, 1}, {"C:\\PCB\\NEWLOG", 'a', 0, 0},
  };
  for (const auto& c : cases) {
    layer.console.lines.clear();
    file.AssignShared(c.name);
    const uint16_t result = c.how == 'r' ? file.OpenRead() : c.how == 'w' ? file.OpenWriteNew() : file.OpenAppend();
    EXPECT_EQ(result, c.result) << c.how << " [" << c.name << "]";
    EXPECT_EQ(file.IsOpen(), c.result == 0) << c.how << " [" << c.name << "]";
    EXPECT_EQ(layer.console.lines.size(), c.lines) << c.how << " [" << c.name << "]";
    // Does nothing after a failed open, so the rounds need no branch.
    file.Close();
  }
  EXPECT_TRUE(layer.fs.Exists("C:\\PCB\\NEW"));
  EXPECT_TRUE(layer.fs.Exists("C:\\PCB\\NEWLOG"));
  EXPECT_EQ(layer.fs.OpenHandles(), 0);

  // Only a quiet "not found" gives 2; a create that fails with it was reported.
  layer.console.lines.clear();
  // The creates made by the table above are already counted, so the next one is the count plus
  // one.
  layer.fs.FailNth(FsOp::kCreateNew, layer.fs.Calls(FsOp::kCreateNew) + 1, 2);
  file.AssignShared("C:\\PCB\\LINK");
  EXPECT_EQ(file.OpenWriteNew(), 65535);
  EXPECT_EQ(layer.console.lines.size(), 1u);
}

// A file that appending creates is given its directory's owner: a refusal, as a run that
// is not root gets, leaves it the run's own; any other failure is a failed creation.
TEST(SharedTextFileTest, FileCreatedForAppendingTakesItsDirectorysOwner) {
  const struct {
    int ownerCode;
    uint16_t result;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, {}},
      {5, 0, {}},
      {162, 65535, {" DOS error [162] on file [C:\\PCB\\CALLER] during [CREAT]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ownerCode);
    Layer layer;
    layer.fs.AddDirectory("C:\\PCB");
    // Code 0 stands for no failure, so none is set up.
    if (c.ownerCode != 0) layer.fs.FailNth(FsOp::kOwner, 1, c.ownerCode);
    SharedTextFile file(layer.files);
    file.AssignShared("C:\\PCB\\CALLER");
    EXPECT_EQ(file.OpenAppend(), c.result);
    EXPECT_EQ(layer.fs.Calls(FsOp::kOwner), 1);
    EXPECT_EQ(layer.console.lines, c.lines);
    EXPECT_EQ(file.IsOpen(), c.result == 0);
    // When ownership fails for good, the handle already opened must be given back too.
    EXPECT_EQ(layer.fs.OpenHandles(), c.result == 0 ? 1 : 0);
  }
}

TEST(SharedTextFileTest, SharingViolationOnOpenGivesReportedFailure) {
  Layer layer;
  layer.fs.AddFile("A:\\LIST", "");
  layer.fs.FailNth(FsOp::kOpen, 1, 152, -1);
  SharedTextFile file(layer.files);
  file.AssignShared("A:\\LIST");
  // Code 152 is not "not found", so the result is the general 65535; the code itself shows only in
  // the console lines, five for this one open.
  EXPECT_EQ(file.OpenRead(), 65535);
  EXPECT_EQ(layer.console.lines,
            std::vector<std::string>(5, " DOS error [152] on file [A:\\LIST] during [OPEN]"));
  EXPECT_FALSE(file.IsOpen());
}

TEST(SharedTextFileTest, AppendWritesOverATrailingCtrlZ) {
  // The mark is the last of 300 bytes, at index 299, so the new line starts there and the file
  // grows to 304 bytes.
  std::string threeHundred(300, 'x');
  threeHundred[299] = 26;
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {threeHundred, threeHundred.substr(0, 299) + "new\r\n"},
      {"old\r\n", "old\r\nnew\r\n"},
      {"old\r\n\x1A\x1A", "old\r\nnew\r\n"},  // the first mark is overwritten, the length stays
      {"", "new\r\n"},
  };
  for (const auto& c : cases) {
    Layer layer;
    layer.fs.AddFile("CALLER", c.before);
    SharedTextFile file(layer.files);
    file.AssignShared("CALLER");
    ASSERT_EQ(file.OpenAppend(), 0);
    file.WriteLine("new");
    file.Close();
    const std::string got = layer.fs.Contents("CALLER");
    EXPECT_EQ(got.substr(0, c.after.size()), c.after) << "size " << c.before.size();
    // Checks that nothing is left over beyond the expected text. For the two-mark case, 7 bytes
    // become 10: five kept and five written from the first mark on.
    EXPECT_EQ(got.size(), std::max(c.before.size(), c.after.size())) << "size " << c.before.size();
  }
}

TEST(SharedTextFileTest, WrittenTextReachesTheDiskAtFlushAndClose) {
  Layer layer;
  SharedTextFile file(layer.files);
  file.AssignShared("REPORT");
  ASSERT_EQ(file.OpenWriteNew(), 0);
  file.WriteLine("one");
  file.WriteLine("two");
  // Two pieces and an empty WriteLine make one line: the last call adds just the CR LF.
  file.Write("thr");
  file.Write("ee");
  file.WriteLine("");
  // The 17 bytes so far are far below the default buffer of 4096, so nothing has been handed over
  // yet.
  EXPECT_EQ(layer.fs.Contents("REPORT"), "");
  file.Flush();
  EXPECT_EQ(layer.fs.Contents("REPORT"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(file.IsOpen());
  file.WriteLine("four");
  file.Close();
  EXPECT_EQ(layer.fs.Contents("REPORT"), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(layer.fs.OpenHandles(), 0);
}

TEST(SharedTextFileTest, FullBuffersAreWrittenAsTheyFill) {
  Layer layer;
  SharedTextFile file(layer.files);
  file.AssignShared("OUT");
  file.SetBufferSize(4);
  ASSERT_EQ(file.OpenWriteNew(), 0);
  // Ten bytes through a buffer of four: "abcd" and "efgh" each fill it and are written at once,
  // while "ij" waits for Close.
  file.Write("abcdefghij");
  EXPECT_EQ(layer.fs.Contents("OUT"), "abcdefgh");
  EXPECT_EQ(layer.fs.Calls(FsOp::kWrite), 2);
  file.Close();
  EXPECT_EQ(layer.fs.Contents("OUT"), "abcdefghij");
}

TEST(SharedTextFileTest, SyncFlushesThenSyncs) {
  Layer layer;
  SharedTextFile file(layer.files);
  file.AssignShared("DIR1.$$$");
  ASSERT_EQ(file.OpenWriteNew(), 0);
  file.WriteLine("entry");
  file.Sync();
  EXPECT_EQ(layer.fs.Contents("DIR1.$$$"), "entry\r\n");
  // Stops the test before the index size() - 2 below could wrap around.
  ASSERT_GE(layer.fs.log.size(), 2u);
  EXPECT_EQ(layer.fs.log[layer.fs.log.size() - 2], "write DIR1.$$$");
  EXPECT_EQ(layer.fs.log.back(), "sync DIR1.$$$");

  // The first sync is the one above. The buffer is empty now, so no write comes before this one,
  // and the error carries the system's own code, not 101.
  layer.fs.FailNth(FsOp::kSync, 2, 162);
  EXPECT_EQ(RuntimeCode([&] { file.Sync(); }), 162);
}

TEST(SharedTextFileTest, FailedTransfersAreRunTimeErrors) {
  {  // a full disk: short write
    Layer layer;
    SharedTextFile file(layer.files);
    file.AssignShared("DIR1.$$$");
    file.OpenWriteNew();
    file.WriteLine("entry");
    // Three of the seven bytes of "entry\r\n" are taken; a partial write counts as a full disk.
    layer.fs.ShortWriteNth(1, 3);
    EXPECT_EQ(RuntimeCode([&] { file.Flush(); }), 101);
    EXPECT_TRUE(layer.console.lines.empty());
  }
  {  // a full disk that takes nothing: the write says so itself, and there is no line
    Layer layer;
    SharedTextFile file(layer.files);
    file.AssignShared("OUT");
    file.OpenWriteNew();
    file.WriteLine("entry");
    layer.fs.FailNth(FsOp::kWrite, 1, kDiskFull);
    EXPECT_EQ(RuntimeCode([&] { file.Flush(); }), 101);
    EXPECT_TRUE(layer.console.lines.empty());
  }
  {  // a write refused by the system: its line, then the run-time error
    Layer layer;
    SharedTextFile file(layer.files);
    file.AssignShared("OUT");
    file.OpenWriteNew();
    file.WriteLine("entry");
    layer.fs.FailNth(FsOp::kWrite, 1, 5);
    // Close empties the buffer before it closes the handle, so the write error comes out of Close;
    // the destructor then gives the handle back.
    EXPECT_EQ(RuntimeCode([&] { file.Close(); }), 101);
    EXPECT_EQ(layer.console.lines.size(), 1u);
  }
  {  // a failed fill is no end of text
    Layer layer;
    layer.fs.AddFile("LIST", "one\r\ntwo\r\n");
    SharedTextFile file(layer.files);
    file.AssignShared("LIST");
    // Five bytes are exactly "one\r\n", so the first line needs one read and the second read falls
    // in AtEnd, where it is made to fail.
    file.SetBufferSize(5);
    file.OpenRead();
    EXPECT_EQ(file.ReadLine(100), "one");
    layer.fs.FailNth(FsOp::kRead, 2, 6);
    EXPECT_EQ(RuntimeCode([&] { file.AtEnd(); }), 100);
  }
}

TEST(SharedTextFileTest, WrongModeIsARunTimeError) {
  Layer layer;
  layer.fs.AddFile("IN", "x\r\n");
  SharedTextFile closed(layer.files), reading(layer.files), writing(layer.files);
  closed.AssignShared("IN");
  reading.AssignShared("IN");
  reading.OpenRead();
  writing.AssignShared("OUT");
  writing.OpenWriteNew();
  const struct {
    const char* what;
    std::function<void()> step;
    int code;
  } cases[] = {
      {"read closed", [&] { closed.ReadLine(10); }, 103},
      {"end closed", [&] { closed.AtEnd(); }, 103},
      {"write closed", [&] { closed.WriteLine("x"); }, 103},
      {"flush closed", [&] { closed.Flush(); }, 103},
      {"write reading", [&] { reading.Write("x"); }, 105},
      {"flush reading", [&] { reading.Flush(); }, 105},
      {"read writing", [&] { writing.ReadLine(10); }, 104},
      {"end writing", [&] { writing.AtEnd(); }, 104},
      {"close closed", [&] { closed.Close(); }, 0},
  };
  // The cases can share the three files because the mode is checked before anything else changes.
  for (const auto& c : cases) EXPECT_EQ(RuntimeCode(c.step), c.code) << c.what;
}

TEST(SharedTextFileTest, ReopenClosesFirstAndWritesWhatWasBuffered) {
  Layer layer;
  SharedTextFile file(layer.files);
  file.AssignShared("LOG");
  file.OpenWriteNew();
  file.WriteLine("kept");
  // Without the close inside OpenRead, the six buffered bytes would not be on disk yet and the
  // read would find an empty file.
  ASSERT_EQ(file.OpenRead(), 0);
  EXPECT_EQ(ReadAll(file, 100), std::vector<std::string>{"kept"});
  file.Close();
  EXPECT_EQ(layer.fs.OpenHandles(), 0);
}

// A real listing, read through the host file system and written back as a copy.
TEST(SharedTextFileTest, RealListingOverTheHostFileSystem) {
  const std::string listing =
      "CP/M.  Sep. 1994.  Walnut Creek CDROM.\r\nBeehive collection\r\npath: \\beehive\r\n"
      "--------------------------------------\r\nName           Size      Date    Description\r\n"
      "============ ========  ========  =====\r\nREADME.TXT     123183  01-27-94  \r\n";
  test::TempDir dir;
  test::WriteFile(dir / "beehive/dir1", listing);
  HostLayer host(dir);
  HostFileSystem& fs = host.fs;
  SharedFile& files = host.files;
  SharedTextFile in(files), out(files);
  in.AssignShared("C:\\BEEHIVE\\DIR1  ");
  ASSERT_EQ(in.OpenRead(), 0);
  out.AssignShared("C:\\BEEHIVE\\DIR1.$$$");
  ASSERT_EQ(out.OpenWriteNew(), 0);
  std::vector<std::string> lines;
  while (!in.AtEnd()) {
    lines.push_back(in.ReadLine(100));
    out.WriteLine(lines.back());
  }
  in.Close();
  // Must come before Close: Sync needs the file still open for writing.
  out.Sync();
  out.Close();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "path: \\beehive");
  EXPECT_EQ(lines[6], "README.TXT     123183  01-27-94  ");
  EXPECT_EQ(fs.Replace("C:\\BEEHIVE\\DIR1.$$$", "C:\\BEEHIVE\\DIR1"), 0);
  // Equality to the byte holds because every line of the listing ends in CR LF, the ending
  // WriteLine puts back, and trailing blanks are kept.
  EXPECT_EQ(test::ReadFile(dir / "beehive/dir1"), listing);
  EXPECT_FALSE(std::filesystem::exists(dir / "beehive/DIR1.$$$"));
  EXPECT_TRUE(host.console.lines.empty());

  // The end, once reached, is not read for again until asked: then a line that a node
  // appended meanwhile is found.
  ASSERT_EQ(in.OpenRead(), 0);
  while (!in.AtEnd()) in.ReadLine(100);
  // The temporary stream closes at the end of the statement, so the new line is in the file before
  // the next check.
  std::ofstream(dir / "beehive/dir1", std::ios::app) << "NEW.ZIP 1 12-23-26\r\n";
  EXPECT_TRUE(in.AtEnd());
  EXPECT_FALSE(in.AtEndNow());
  EXPECT_EQ(in.ReadLine(100), "NEW.ZIP 1 12-23-26");
  EXPECT_TRUE(in.AtEndNow());
}

// The offset kept without asking the system is the one the system gives, through
// refills of a small buffer, flushes, and a read that finds what another program added.
TEST(SharedTextFileTest, OffsetIsWhereTheHandleStands) {
  test::TempDir dir;
  test::WriteFile(dir / "old", "");
  HostLayer host(dir);
  HostFileSystem& fs = host.fs;
  SharedFile& files = host.files;
  SharedTextFile in(files), out(files);
  const auto system = [&](const SharedTextFile& file) {
    // Offset never gives -2, so a seek that fails to set the value cannot pass for a match. Moving
    // by 0 from the current position leaves the handle where it was.
    int64_t at = -2;
    EXPECT_EQ(fs.Seek(file.Handle(), 0, 1, at), 0);
    return at;
  };
  out.AssignShared("C:\\NEW");
  out.SetBufferSize(7);
  ASSERT_EQ(out.OpenWriteNew(), 0);
  EXPECT_EQ(out.Offset(), 0);
  for (const char* line : {"one", "a longer line", "", "three"}) {
    out.WriteLine(line);
    EXPECT_EQ(out.Offset(), system(out)) << line;
  }
  out.Flush();
  EXPECT_EQ(out.Offset(), system(out));
  out.Close();

  in.AssignShared("C:\\NEW");
  in.SetBufferSize(5);
  ASSERT_EQ(in.OpenRead(), 0);
  while (!in.AtEnd()) {
    in.ReadLine(100);
    // The handle runs ahead of the lines handed out: the empty third line ends at byte 22, while
    // reads of five have reached 25.
    EXPECT_EQ(in.Offset(), system(in));
  }
  std::ofstream(dir / "NEW", std::ios::app) << "added\r\n";
  EXPECT_FALSE(in.AtEndNow());
  EXPECT_EQ(in.ReadLine(100), "added");
  EXPECT_TRUE(in.AtEndNow());
  EXPECT_EQ(in.Offset(), system(in));
  // The four lines written take 5, 15, 2 and 7 bytes, 29 in all, and "added\r\n" brings 7 more.
  EXPECT_EQ(in.Offset(), 36);

  // The file must exist already: one that the append creates starts at offset 0 instead.
  out.AssignShared("C:\\OLD");
  ASSERT_EQ(out.OpenAppend(), 0);
  EXPECT_EQ(out.Offset(), -1) << "an append starts where the text ends: not kept";
}

}  // namespace
}  // namespace vnt
