#pragma once
// A listing rewritten beside live nodes: the lines they append while it is processed are
// kept, and a listing that they change otherwise, or lock, keeps its old text.

#include <functional>
#include <string>

#include "run/run.h"

namespace vnt {

/// Before the new text takes the listing's name: what nodes appended since the listing
/// was read is handled like the rest, until nothing more has come. A listing cut
/// shorter, replaced by another file or locked by another program is left as it is
/// (temporary file removed, one line) and the result is false. live: nodes appended to
/// the listing during the run.
bool TakeAppendedLines(Run& run, const std::function<void()>& beforeEntry, bool& live);

/// Right after the rename: lines that a node which had opened the listing before it
/// appended to the old text are handled and go in after the new text, ahead of what
/// nodes appended to the new listing since. On a live listing a second look follows a
/// short pause; a quiet listing is spared the wait.
void TakeLateLines(Run& run, bool live);

}  // namespace vnt
