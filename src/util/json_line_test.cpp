/*
 * Checks ReadJsonLine and the JsonLine lookups on whole lines of text. One test reads a line with
 * all the kinds of value and asks for members by the right and the wrong kind; one sends all 256
 * byte values through AppendJsonDosText and back; the last holds a table of refused lines with
 * their exact messages. The messages are compared as text, so a change of wording or position in
 * either the line reader or the string reader shows up here.
 */
#include "util/json_line.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "util/json_text.h"

namespace vnt {
namespace {

TEST(JsonLine, ReadsEveryKindOfValueOfARecordLine) {
  JsonLine line;
  std::string error;
  // The blanks around the object and between its parts are deliberate: they must be skipped. The
  // raw strings leave the backslashes for the JSON reader to resolve.
  ASSERT_TRUE(ReadJsonLine(
      R"( {"type":"entry", "age":9888,"delta":-12,"test":false,"done":true,)"
      R"("lines":["A\"B\\C\/", "\u00e9\ud83d\ude00\t"],"none":[],"type2":"",)"
      R"("areas":[{"area":"C:\\X","days":90,"on":true}, {}]} )",
      line, error))
      << error;
  EXPECT_EQ(*line.Text("type"), "entry");
  EXPECT_EQ(line.Number("age"), 9888);
  EXPECT_EQ(line.Number("delta"), -12);
  EXPECT_FALSE(line.Flag("test"));
  EXPECT_TRUE(line.Flag("done"));
  EXPECT_EQ(*line.Texts("lines"), (std::vector<std::string>{"A\"B\\C/", "\xC3\xA9\xF0\x9F\x98\x80\t"}));
  EXPECT_TRUE(line.Texts("none")->empty());
  const std::vector<JsonFields>* areas = line.Objects("areas");
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->size(), 2u);
  EXPECT_EQ(std::get<std::string>(areas->at(0).at("area")), "C:\\X");
  EXPECT_EQ(std::get<int64_t>(areas->at(0).at("days")), 90);
  EXPECT_TRUE(std::get<bool>(areas->at(0).at("on")));
  EXPECT_TRUE(areas->at(1).empty());
  // A member of another kind than asked for is not taken for one.
  EXPECT_EQ(line.Text("age"), nullptr);
  // nullopt, not 0: text is not converted to a number.
  EXPECT_EQ(line.Number("type"), std::nullopt);
  EXPECT_EQ(line.Texts("type"), nullptr);
  EXPECT_FALSE(line.Flag("missing"));
}

TEST(JsonLine, DosTextWrittenForTheRecordComesBackByteForByte) {
  std::string every;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  std::string text = R"({"lines":[)";
  AppendJsonDosText(text, every);
  text += "]}";
  JsonLine line;
  std::string error;
  ASSERT_TRUE(ReadJsonLine(text, line, error)) << error;
  std::string back;
  ASSERT_TRUE(Utf8ToCp437Exact(line.Texts("lines")->at(0), back));
  EXPECT_EQ(back, every);
}

TEST(JsonLine, RefusesWhatARecordLineNeverHolds) {
  const struct {
    const char* text;
    // Positions count from 1 and name where reading stopped: in {"a":1.5} the "1" is character 6
    // and the refused "." is 7. For the twenty nines it is the nineteenth digit, 6 + 18 = 24, the
    // first that no longer fits.
    const char* error;
  } cases[] = {
      {"", "expected an object at character 1"},
      {"[1]", "expected an object at character 1"},
      {R"({"a":1} x)", "expected the end of the line at character 9"},
      {R"({"a":{"b":1}})", "expected a string, a whole number, true, false or an array of strings at character 6"},
      {R"({"a":null})", "expected a string, a whole number, true, false or an array of strings at character 6"},
      {R"({"a":1.5})", "expected a whole number at character 7"},
      {R"({"a":1e3})", "expected a whole number at character 7"},
      {R"({"a":012})", "expected no leading zero at character 6"},
      {R"({"a":99999999999999999999})", "expected a number within 64 bits at character 24"},
      {R"({"a":[1]})", "expected a string at character 7"},
      {R"({"a":[{"b":[]}]})", "expected a string, a whole number, true or false at character 12"},
      {R"({"a":[{},"x"]})", "expected an object at character 10"},
      {R"({"a":"x)", "expected the string's closing quote at character 8"},
      {"{\"a\":\"\t\"}", "expected no raw control character in a string at character 7"},
      {R"({"a":"\x"})", "expected a known escape at character 8"},
      {R"({"a":"\u12"})", "expected four hex digits at character 11"},
      {R"({"a":"\ud800x"})", "expected the second half of a surrogate pair at character 13"},
      {R"({"a":"\udc00"})", "expected no lone second half of a surrogate pair at character 13"},
      {R"({"a" 1})", "expected \":\" at character 6"},
      {R"({"a":1 "b":2})", "expected \",\" or \"}\" at character 8"},
      {R"({"a":1)", "expected \",\" or \"}\" at character 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonLine line;
    std::string error;
    EXPECT_FALSE(ReadJsonLine(c.text, line, error));
    EXPECT_EQ(error, c.error);
    // Matters for lines such as {"a":1} x, where a member had been stored before the fault was
    // found.
    EXPECT_TRUE(line.members.empty());
  }
  JsonLine line;
  std::string error;
  EXPECT_TRUE(ReadJsonLine(R"({"min":-9223372036854775808})", line, error)) << error;
  // The lowest value, whose magnitude is accepted only after a "-".
  EXPECT_EQ(line.Number("min"), INT64_MIN);
}

}  // namespace
}  // namespace vnt
