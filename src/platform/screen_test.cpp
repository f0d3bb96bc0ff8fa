/*
 * Checks PutCells and the code page 437 conversions against exact bytes, both as round trips and
 * as fixed pairs of byte and glyph.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace vnt {
namespace {

// Texts of every length up to 40; high bytes keep their value, and the cell
// after the text is not touched.
TEST(PutCells, EveryLengthAndByteLandsInItsCellWithTheAttribute) {
  std::string text;
  // Steps of 37 modulo 256 give 40 different bytes, high ones among them: k = 4 gives 148, k = 7
  // wraps to 3.
  for (int k = 0; k < 40; ++k) text += static_cast<char>(k * 37 % 256);
  for (size_t n = 0; n <= text.size(); ++n) {
    // One cell more than the longest text, so that cells[n] still exists at n = 40.
    Cell cells[41];
    PutCells(cells, std::string_view(text).substr(0, n), 0x9E);
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(cells[k], (Cell{static_cast<uint8_t>(text[k]), 0x9E})) << n << " at " << k;
    }
    EXPECT_EQ(cells[n], Cell{}) << n;
  }
}

TEST(Cp437, EveryByteButZeroComesBackFromItsUnicodeText) {
  // Zero is left out because it reads as a space, which would come back as 0x20.
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");
}

TEST(Cp437, GlyphsTheProgramDraws) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0xED, "φ"}, {0xB1, "▒"}, {0xB3, "│"}, {0xDB, "█"},      {0xDF, "▀"},
      {0xDC, "▄"}, {0xB0, "░"}, {0xFE, "■"}, {0xC9, "╔"},      {0xBB, "╗"},
      {0xC8, "╚"}, {0xBC, "╝"}, {0xBA, "║"}, {0xCD, "═"},      {0x81, "ü"},
      {0x07, "•"}, {0x01, "☺"}, {0x7F, "⌂"}, {0xFF, "\u00A0"}, {'A', "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << int(c.byte);
  }
}

TEST(Cp437, SourceTextBecomesBytesWithControlsKept) {
  EXPECT_EQ(Utf8ToCp437("[ φ Done φ ]"), "[ \xED Done \xED ]");
  EXPECT_EQ(Utf8ToCp437("a\r\n\a\bb"), "a\r\n\a\bb");
  EXPECT_EQ(Utf8ToCp437("€ \xC3"), "? ?");  // no such byte; a cut sequence
}

}  // namespace
}  // namespace vnt
