/*
 * Checks the text operations against tables of inputs and wanted results, with the edge cases next
 * to the plain ones. The tables cover positions outside the text, empty texts, tabs (which are not
 * blanks), numbers around the 16-bit and 32-bit limits, and the stop at 255 characters. The loops
 * put the inputs into the failure message, so a failing row can be found without a debugger.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace vnt {
namespace {

// The row {4, 1} starts inside "AB" and must count its remainder as a word; {1, 3} asks for more
// words than there are.
TEST(Words, StartAndExtract) {
  const struct {
    int start, n;
    const char* text;
    int want;
  } starts[] = {
      {1, 2, "  AB  CD", 7}, {4, 1, "  AB  CD", 4}, {1, 3, "  AB  CD", 0}, {1, 1, "", 0},
      {1, 0, "AB", 0},       {3, 1, "AB", 0},       {1, 1, "\tA", 1},      {2, 1, "A B", 3},
  };
  for (const auto& c : starts)
    EXPECT_EQ(WordStart(c.start, c.n, c.text), c.want)
        << "WordStart(" << c.start << ", " << c.n << ", '" << c.text << "')";

  // Runs of blanks inside the result are kept and those at its end dropped. Asking for 9 words
  // from the fourth on gives whatever is left of the line.
  const struct {
    int first, count;
    const char* text;
    const char* want;
  } extracts[] = {
      {1, 1, "   |   ", "|"},
      {2, 2, "a  b  c", "b  c"},
      {1, 1, "FILE.ZIP", "FILE.ZIP"},
      {3, 1, "A B", ""},
      {3, 1, "FILE.ZIP     1234  01-05-92  A file", "01-05-92"},
      {3, 1, "FILE.ZIP     1234  OFF-LINE  A file", "OFF-LINE"},
      {4, 9, "FILE.ZIP 1 01-05-92 Text  with  gaps   ", "Text  with  gaps"},
      {1, 0, "A B", ""},
  };
  for (const auto& c : extracts)
    EXPECT_EQ(ExtractWords(c.first, c.count, c.text), c.want)
        << "ExtractWords(" << c.first << ", " << c.count << ", '" << c.text << "')";
}

// A 0 stands here both for refused texts such as "5E" or "5 " and for 65536, a valid number whose
// low 16 bits are zero. "2147483647" is the largest decimal accepted and gives -1, as its low 16
// bits are all set; one more is refused.
TEST(TextToInt, DecimalHexSignsAndInvalidTexts) {
  const struct {
    const char* text;
    int16_t want;
  } cases[] = {
      {"05", 5},       {"5E", 0},          {"EE", 0},          {"5 ", 0},
      {"", 0},         {"  42", 42},       {"-12", -12},       {"+7", 7},
      {"$1F", 31},     {"$ff", 255},       {"-$10", -16},      {"$", 0},
      {"-", 0},        {"32767", 32767},   {"32768", -32768},  {"65536", 0},
      {"70000", 4464}, {"2147483647", -1}, {"2147483648", 0},  {"-65535", 1},
      {"$FFFFFFFF", -1}, {"$100000000", 0}, {"1 2", 0},        {"\t5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.want) << "'" << c.text << "'";
}

// Column 0 counts as 1, and an empty text must not lengthen the target even at column 9. Column 24
// over ten characters first adds 13 blanks, up to position 23.
TEST(Overlay, ReplacesLengthensAndStopsAt255) {
  const struct {
    const char* target;
    const char* text;
    int column;
    const char* want;
  } cases[] = {
      {"ABCD", "XY", 2, "AXYD"},
      {"ABCD", "XY", 0, "XYCD"},
      {"ABCD", "", 9, "ABCD"},
      {"ABCD", "XYZ", 3, "ABXYZ"},
      {"0123456789", "OFF-LINE", 24, "0123456789             OFF-LINE"},
  };
  for (const auto& c : cases) {
    // A copy, because Overlay changes its target and the message still shows the one it began
    // with.
    std::string target = c.target;
    Overlay(target, c.text, c.column);
    EXPECT_EQ(target, c.want) << "Overlay('" << c.target << "', '" << c.text << "', " << c.column
                              << ")";
  }

  // 250 characters leave room for 5, so only "01234" of the ten digits is placed.
  std::string line(250, 'a');
  Overlay(line, "0123456789", 251);
  EXPECT_EQ(line, std::string(250, 'a') + "01234");
}

// Positions count from 1, the first of two matches wins, and upper and lower case differ.
TEST(Cutting, FindText) {
  const struct {
    const char* pattern;
    const char* text;
    int want;
  } finds[] = {{"-", "01-05", 3}, {"", "abc", 1}, {"a", "", 0}, {"", "", 0},
               {"bc", "abcbc", 2}, {"abcd", "abc", 0}, {"C", "abc", 0}};
  for (const auto& c : finds)
    EXPECT_EQ(FindText(c.pattern, c.text), c.want)
        << "FindText('" << c.pattern << "', '" << c.text << "')";
}

// A width smaller than the text leaves it whole in PadRight and Centre; only Cut shortens.
TEST(Padding, PadRightCentreTrimAndCut) {
  EXPECT_EQ(PadRight("abc", 2), "abc");
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  EXPECT_EQ(PadRight("", 0), "");
  EXPECT_EQ(Centre("ab", 7), "  ab   ");
  EXPECT_EQ(Centre("ab", 6), "  ab  ");
  EXPECT_EQ(Centre("abcdef", 3), "abcdef");
  EXPECT_EQ(Centre("", 3), "   ");

  // The row with tabs comes back unchanged, and a text of blanks alone becomes empty.
  const struct {
    const char* text;
    const char* want;
  } trims[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\ta\t", "\ta\t"}, {" x", "x"}};
  for (const auto& c : trims) {
    std::string text = c.text;
    TrimBlanks(text);
    EXPECT_EQ(text, c.want) << "'" << c.text << "'";
  }

  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
  EXPECT_EQ(Cut("ab", 0), "");
}

}  // namespace
}  // namespace vnt
