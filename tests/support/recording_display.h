#pragma once
// A display for unit tests: it records what the console hands it and gives keys
// from a queue.

#include <deque>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace vnt::test {

class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(bool interactive = false) : interactive_(interactive) {}

  bool Interactive() const override { return interactive_; }
  void Present(const ScreenBuffer& frame, const CursorState& cursor, bool force) override {
    lastFrame = frame;
    lastCursor = cursor;
    ++presents;
    if (force) ++forcedPresents;
  }
  void PlainLine(std::string_view utf8) override { lines.emplace_back(utf8); }
  bool KeyWaiting() override { return !keys.empty(); }
  int ReadKey() override {
    if (keys.empty()) return 0;
    const int key = keys.front();
    keys.pop_front();
    return key;
  }
  void Bell() override { ++bells; }

  std::vector<std::string> lines;  ///< PlainLine texts, in order
  std::deque<int> keys;            ///< keys still to be read
  ScreenBuffer lastFrame;
  CursorState lastCursor;
  int presents = 0;
  int forcedPresents = 0;
  int bells = 0;

 private:
  bool interactive_;
};

}  // namespace vnt::test
