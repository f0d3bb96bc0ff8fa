/*
 * Checks how a listing's lines are classed by how they begin, and how words are found with the
 * space as the only separator. Tables of fixed lines hold the edge cases, and the entry test also
 * runs through all byte values. The search that finds three words at once is compared with
 * SkipSpaces and FindSpace on generated lines. It may decline a line, so the comparison covers
 * just the lines it accepts.
 */
#include "run/listing_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace vnt {
namespace {

TEST(ListingLines, EntryLinesBeginWithOneOfTheStartCharacters) {
  const struct {
    std::string line;
    bool entry;
  } cases[] = {
      {"TEST.ZIP      1234  01-02-90  A test file", true},
      {"INSULTS       2048  05-01-94", true},
      {"!README.1ST    100  01-01-93", true},
      {"^HAT.ZIP         1  01-01-93", true},
      {"0DAY.ZIP         1  01-01-93", true},
      {"test.zip      1234  01-02-90  lower-case name", false},
      {" TEST.ZIP     1234  01-02-90  leading blank", false},
      {"-----------------------------------", false},
      {"_UNDER.ZIP       1  01-01-93", false},
      {"~TILDE.ZIP       1  01-01-93", false},
      {"============ ========  ========  =====", false},
      {"|", false},
      {"", false},
      {"\xED" "PHI.ZIP         1  01-01-93", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEntryLine(c.line), c.entry) << "'" << c.line << "'";

  // Exactly the 45 characters, and no byte outside them.
  int starts = 0;
  // A line of one byte shows that the first byte alone decides; the zero byte and those above 127
  // are tried too.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string line(1, static_cast<char>(byte));
    const bool listed = EntryStartChars.find(static_cast<char>(byte)) != std::string_view::npos;
    EXPECT_EQ(IsEntryLine(line), listed) << "byte " << byte;
    // Adds 1 for each listed byte, so the total counts different characters: one written twice in
    // the constant would count once.
    starts += listed;
  }
  EXPECT_EQ(starts, 45);
}

TEST(ListingLines, SpacesAndWordsAreFound) {
  const struct {
    std::string line;
    size_t from, nextWord, nextSpace;
  } cases[] = {
      {"", 0, 0, 0},
      {"NAME.ZIP", 0, 0, 8},
      {"LONGERNAME.ZIP   12345  01-02-93", 0, 0, 14},
      {"LONGERNAME.ZIP   12345  01-02-93", 14, 17, 14},
      {std::string(20, ' ') + "x", 3, 20, 3},
      {std::string(20, ' '), 0, 20, 0},
      {"ABCDEFGHIJKLMNOPQRSTUVW X", 2, 2, 23},
      {"tab\there", 0, 0, 8},  // a tab is not a space
  };
  // Both searches may stay where they start: at 14 in the LONGERNAME.ZIP line stands a space, so
  // FindSpace gives 14 while SkipSpaces passes three blanks to 17.
  for (const auto& c : cases) {
    EXPECT_EQ(SkipSpaces(c.line, c.from), c.nextWord) << "'" << c.line << "' from " << c.from;
    EXPECT_EQ(FindSpace(c.line, c.from), c.nextSpace) << "'" << c.line << "' from " << c.from;
  }
}

// The three words found at once in a line's first 32 bytes are where the scan of one
// word after the other finds them; a word that runs past those bytes leaves it to that
// scan.
TEST(ListingLines, TheFirstThreeWordsFoundAtOnceAreTheWordsFoundInTurn) {
  // The fixed seed gives the same lines in each run, so a failure can be repeated.
  uint32_t seed = 12345;
  // The upper 16 bits are used because the low bits of such a generator repeat after short
  // periods.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  int found = 0;
  for (int k = 0; k < 20000; ++k) {
    // Lengths run from 0 to 69, on both sides of the 32 bytes the search needs.
    std::string line(next() % 70, ' ');
    // Two draws in five give a space; the others pick a tab, 1, A or -, which all belong to words.
    for (char& c : line) c = " \t1A-"[next() % 5 < 2 ? 0 : 1 + next() % 4];
    size_t bounds[6] = {};
    if (!FirstWordsInLead(line, bounds)) continue;
    ++found;
    size_t at = 0;
    for (size_t w = 0; w < 3; ++w) {
      const size_t begin = SkipSpaces(line, at);
      at = FindSpace(line, begin);
      ASSERT_EQ(bounds[2 * w], begin) << "'" << line << "' word " << w;
      ASSERT_EQ(bounds[2 * w + 1], at) << "'" << line << "' word " << w;
    }
    // The space that ends the third word must itself lie in the first 32 bytes, so 31 is its last
    // possible place.
    ASSERT_LT(at, 32u) << "'" << line << "'";
  }
#if defined(__SSE2__)
  // Without this a search that declined every line would pass the loop with nothing compared.
  EXPECT_GT(found, 1000);
  size_t bounds[6];
  ASSERT_TRUE(FirstWordsInLead("TEST.ZIP      1234  01-02-90  A test file", bounds));
  // Eight characters, six blanks, four digits and two blanks put the date at 20, and its eight
  // characters end at 28.
  EXPECT_EQ(bounds[4], 20u);
  EXPECT_EQ(bounds[5], 28u);
#endif
  size_t none[6];
  // The first line is refused for its length of 20 although its words would fit; in the second the
  // date runs past byte 32.
  EXPECT_FALSE(FirstWordsInLead("SHORT.ZIP 1 01-02-90", none));
  EXPECT_FALSE(FirstWordsInLead("TEST.ZIP      1234          01-02-90  A test file", none));
}

TEST(ListingLines, ContinuationLinesHaveTheBarAsTheirFirstWord) {
  const struct {
    std::string line;
    bool continuation;
    bool text;  // a word after the bar
  } cases[] = {
      {"                               | more text", true, true},
      {"| at the start", true, true},
      {"|", true, false},
      {"    |    ", true, false},
      {"                               |         ", true, false},
      {"  |  \t", true, true},  // a tab is not a blank
      {"|" + std::string(120, ' ') + "x", true, true},
      {"                                |receipts, no blank after the bar", false, true},
      {"||", false, true},
      {"x | bar later", false, true},
      {"", false, false},
      {"      ", false, false},
      {"\t| a tab before the bar", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsContinuationLine(c.line), c.continuation) << "'" << c.line << "'";
    // ContinuationHasText steps over one byte after the leading blanks without looking whether it
    // is a bar, so its answer has a meaning only for continuation lines; the text column of the
    // other cases is not checked.
    if (c.continuation) {
      EXPECT_EQ(ContinuationHasText(c.line), c.text) << "'" << c.line << "'";
    }
  }
}

}  // namespace
}  // namespace vnt
