#include "util/json_text.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace vnt {
namespace {

// What a JSON reader makes of the strings written here: the text between the quotes
// with \", \\ and \u00XX resolved.
std::string Decoded(std::string_view json) {
  std::string out;
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') {
      out += json[i];
    } else if (json[i + 1] == 'u') {
      out += static_cast<char>(std::stoi(std::string(json.substr(i + 2, 4)), nullptr, 16));
      i += 5;
    } else {
      out += json[++i];
    }
  }
  return out;
}

TEST(JsonText, DosTextComesBackByteForByte) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  std::string json;
  AppendJsonDosText(json, every);
  for (char ch : json) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "raw control byte";
  std::string back;
  ASSERT_TRUE(Utf8ToCp437Exact(Decoded(json), back));
  EXPECT_EQ(back, every);
}

TEST(JsonText, Escapes) {
  const struct {
    const char* text;
    const char* dos;   // as DOS text
    const char* host;  // as host text
  } cases[] = {
      {"FOO.ZIP", "\"FOO.ZIP\"", "\"FOO.ZIP\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\x1b[0m\r\n\x7f", "\"\\u001b[0m\\u000d\\u000a\\u007f\"", "\"\\u001b[0m\\u000d\\u000a\\u007f\""},
      {"\x82t\xe9", "\"\xc3\xa9t\xce\x98\"", "\"\x82t\xe9\""},  // CP437 é, Θ; host bytes as they are
      {"", "\"\"", "\"\""},
  };
  for (const auto& c : cases) {
    std::string dos, host;
    AppendJsonDosText(dos, c.text);
    AppendJsonText(host, c.text);
    EXPECT_EQ(dos, c.dos) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
  }
}

TEST(JsonText, ExactDecodingRefusesWhatHasNoByte) {
  std::string out;
  EXPECT_FALSE(Utf8ToCp437Exact("\xe2\x82\xac", out));  // the euro sign
  EXPECT_FALSE(Utf8ToCp437Exact("\xc3", out));          // cut short
  EXPECT_TRUE(Utf8ToCp437Exact("\xc3\xa9", out));
  EXPECT_EQ(out, "\x82");
}

}  // namespace
}  // namespace vnt
