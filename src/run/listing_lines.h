#pragma once
// The classes of a DIR listing's lines: entry lines, continuation lines, and the
// other lines (headings, rules, blank lines) that are copied as they stand.

#include <cstddef>
#include <string_view>

namespace vnt {

/// The 45 characters an entry line may begin with.
inline constexpr std::string_view EntryStartChars =
    "!#$%&()*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ^";

/// Where the first byte at or after from that is not a space stands; the size when none.
size_t SkipSpaces(std::string_view line, size_t from);
/// Where the first space at or after from stands; the size when none.
size_t FindSpace(std::string_view line, size_t from);
/// Where the first three words of a line begin and end (begin, end of each in turn), as
/// SkipSpaces and FindSpace find them one after the other, when all six places lie in
/// the line's first 32 bytes; false, and nothing set, when they do not.
bool FirstWordsInLead(std::string_view line, size_t (&bounds)[6]);
/// True when the line is not empty and begins with one of EntryStartChars.
bool IsEntryLine(std::string_view line);
/// True when the line's first word is the bar alone.
bool IsContinuationLine(std::string_view line);
/// For a continuation line: true when a word follows the bar.
bool ContinuationHasText(std::string_view line);

}  // namespace vnt
