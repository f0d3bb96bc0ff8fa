#pragma once
// The display behind the console: a VT/ANSI terminal, or nothing (headless).

#include <string_view>

#include "console/screen.h"

namespace vnt {

struct CursorState {
  int column = 1;  // absolute, 1-based
  int row = 1;
  bool visible = true;
};

class Display {
 public:
  virtual ~Display() = default;
  /// True when a person watches: waits that exist only to be watched are made.
  virtual bool Interactive() const = 0;
  /// Shows the frame; `force` draws now, otherwise drawing may be rate-limited.
  virtual void Present(const ScreenBuffer& frame, const CursorState& cursor, bool force) = 0;
  /// A plain UTF-8 line for a headless run; a terminal ignores it.
  virtual void PlainLine(std::string_view utf8) = 0;
  virtual bool KeyWaiting() = 0;
  virtual int ReadKey() = 0;
  virtual void Bell() = 0;
};

}  // namespace vnt
