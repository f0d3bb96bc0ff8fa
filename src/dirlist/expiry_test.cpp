/*
 * Checks the two decisions made for a listing entry: Judge, which turns its name and date field
 * into a verdict, and ChooseAction, which turns that verdict and the switches into an action. The
 * first test feeds whole listing lines through TakeEntryFields, so it also depends on how a line
 * is split; the later Judge tests set the fields directly. Today is a fixed day number throughout,
 * so the expected ages do not move with the clock. No run, file system or action is needed:
 * verdicts are plain values, and actions are compared without being called.
 */
#include "dirlist/expiry.h"

#include <gtest/gtest.h>

#include <string>

#include "actions/actions.h"
#include "dirlist/process_listing.h"
#include "util/dates.h"

namespace vnt {
namespace {

// Lets a failed check print a word instead of a number. Both sides of a comparison pass through
// here, so each enumerator needs a text of its own: two that shared one would compare as equal.
const char* ReasonName(VerdictReason reason) {
  switch (reason) {
    case VerdictReason::kAge: return "age";
    case VerdictReason::kFreeSpace: return "free space";
    case VerdictReason::kDeleted: return "DELETED";
    case VerdictReason::kOffLine: return "OFF-LINE";
    case VerdictReason::kExcluded: return "excluded";
  }
  return "?";
}

// Entry lines as boards wrote them (the first five from real listings), judged on
// 12-22-26 with NUMDAYS 730 unless a case says otherwise.
TEST(Judge, VerdictFromTheLineThePolicyAndToday) {
  // Declared outside the case loop because a policy holds only a pointer to it.
  ExcludeList excluded;
  excluded.Add("KEEP.ZIP");
  excluded.Add("MTEST.LB\xD2");
  // The 1 selects month-day-year, the order in which Judge reads the date field; both day numbers
  // must be counted alike for their difference to be an age.
  const uint16_t today = DayNumber("12-22-26", 1);
  using enum VerdictReason;
  const struct {
    const char* what;
    std::string line;
    bool remove;    // /REMOVE: OFF-LINE expires
    bool exclude;   // the exclude list is in use
    // The greatest age still kept: with 730, an entry of 730 days stays and one of 731 expires.
    int16_t numDays;
    bool expired;
    VerdictReason reason;
    // Zero where a mark or the exclude list decides, as Judge returns before it counts days. A
    // date after today gives a negative age, such as -1 for tomorrow, which is within the limit
    // and so kept.
    int16_t age;
  } cases[] = {
      {"an old entry", "BTN040.ZIP      28152  10-02-91  40th issue of BTN, Volume 4  Issue 9",
       false, false, 730, true, kAge, 12865},
      {"an empty description", "README.TXT     123183  01-27-94  ", false, false, 730, true, kAge,
       12017},
      {"a name without an extension, NUMDAYS above its age",
       "INSULTS          8448  05-23-92  A collection of (witty?) insults", false, false, 20000,
       false, kAge, 12631},
      {"a name with a high-bit byte, excluded",
       "MTEST.LB\xD2        4736  06-07-93  No description available.", false, true, 730, false,
       kExcluded, 0},
      {"the same, no exclude list in use",
       "MTEST.LB\xD2        4736  06-07-93  No description available.", false, false, 730, true,
       kAge, 12251},
      {"730 days old is kept", "FILE.ZIP      1000  12-22-24  x", false, false, 730, false, kAge,
       730},
      {"731 days old", "FILE.ZIP      1000  12-21-24  x", false, false, 730, true, kAge, 731},
      {"tomorrow", "FILE.ZIP      1000  12-23-26  x", false, false, 730, false, kAge, -1},
      {"NUMDAYS 0 keeps today's", "FILE.ZIP      1000  12-22-26  x", false, false, 0, false, kAge,
       0},
      {"12-31-77 lies in 2077", "FILE.ZIP      1000  12-31-77  x", false, false, 730, false, kAge,
       -18637},
      {"01-01-78 lies in 1978", "FILE.ZIP      1000  01-01-78  x", false, false, 730, true, kAge,
       17887},
      {"DELETED", "FILE.ZIP      1000  DELETED  x", false, false, 730, true, kDeleted, 0},
      {"DELETED wins over the exclude list", "KEEP.ZIP      1000  DELETED  x", false, true, 730,
       true, kDeleted, 0},
      {"OFF-LINE under /REMOVE", "FILE.ZIP      1000  OFF-LINE  x", true, false, 730, true,
       kOffLine, 0},
      {"OFF-LINE under /REMOVE wins over the exclude list", "KEEP.ZIP      1000  OFF-LINE  x", true,
       true, 730, true, kOffLine, 0},
      {"OFF-LINE without /REMOVE, excluded", "KEEP.ZIP      1000  OFF-LINE  x", false, true, 730,
       false, kExcluded, 0},
      {"an excluded name, however old", "KEEP.ZIP      1000  01-01-80  x", false, true, 730, false,
       kExcluded, 0},
      {"the list holds upper-case names", "keep.zip      1000  01-01-80  x", false, true, 730, true,
       kAge, 17157},
  };
  for (const auto& c : cases) {
    DirEntry entry;
    TakeEntryFields(c.line, entry);
    ExpiryPolicy policy;
    policy.numDays = c.numDays;
    policy.offLineExpires = c.remove;
    // Null makes Judge skip the lookup, which is why the same MTEST line is kept in one case and
    // expires at 12251 days in the other.
    policy.exclude = c.exclude ? &excluded : nullptr;
    const Verdict v = Judge(entry, policy, today);
    EXPECT_EQ(v.expired, c.expired) << c.what;
    EXPECT_STREQ(ReasonName(v.reason), ReasonName(c.reason)) << c.what;
    EXPECT_EQ(v.ageDays, c.age) << c.what;
  }
}

// Only the exact marks are marks, and OFF-LINE only under /REMOVE: any other field is
// counted as a date, whatever it holds.
TEST(Judge, OtherFieldsAreDatesWhateverTheyHold) {
  // The defaults matter here: offLineExpires is false, so even the exact OFF-LINE mark falls
  // through to the date count.
  const ExpiryPolicy policy;
  for (const char* field : {"OFF-LINE", "deleted", "Off-Line", "DELETED!", "DELETE", "x"}) {
    DirEntry entry;
    entry.Name.assign("FILE.ZIP");
    entry.DateField.assign(field);
    // Only the reason is checked; which day number a field that is no date yields, and so whether
    // the entry expires, is left open.
    EXPECT_EQ(Judge(entry, policy, DayNumber("12-22-26", 1)).reason, VerdictReason::kAge)
        << field;
  }
}

// Under an age lowered for free space, an entry older than its area's own age is expired
// by age all the same; only those between the two are expired for the space.
TEST(Judge, ALoweredAgeTellsTheEntriesItAloneExpires) {
  ExpiryPolicy policy;
  policy.numDays = 400;
  // A value of 0 or more switches on the free-space verdict, here for ages 401 to 730.
  policy.ownDays = 730;
  const uint16_t today = DayNumber("12-22-26", 1);
  const struct {
    const char* date;
    bool expired;
    VerdictReason reason;
    // The age the entry exceeded: 401 days is past the lowered 400 only, 731 is past the area's
    // own 730, and a kept entry has 0.
    int16_t limit;
  } cases[] = {
      {"11-17-25", false, VerdictReason::kAge, 0},         // 400 days old
      {"11-16-25", true, VerdictReason::kFreeSpace, 400},  // 401
      {"12-22-24", true, VerdictReason::kFreeSpace, 400},  // 730
      {"12-21-24", true, VerdictReason::kAge, 730},        // 731
  };
  for (const auto& c : cases) {
    DirEntry entry;
    entry.Name.assign("FILE.ZIP");
    entry.DateField.assign(c.date);
    const Verdict v = Judge(entry, policy, today);
    EXPECT_EQ(v.expired, c.expired) << c.date;
    EXPECT_STREQ(ReasonName(v.reason), ReasonName(c.reason)) << c.date;
    EXPECT_EQ(v.limitDays, c.limit) << c.date;
  }
}

TEST(ChooseAction, OneActionPerVerdictAndSwitches) {
  struct Flags {
    // The cases fill these by position, so their order must stay as it is. The report switch
    // changes the outcome only when the other three are off.
    bool move, remove, trunc, report;
  };
  const struct {
    bool keep;
    Flags flags;
    // A function pointer, compared by address; no ActionScope has to be built.
    EntryAction want;
    const char* what;
  } cases[] = {
      {true, {true, true, true, true}, KeepEntry, "kept, every switch"},
      {true, {false, false, false, false}, KeepEntry, "kept, no switch"},
      {false, {false, false, false, true}, ReportEntry, "report"},
      {false, {true, false, false, false}, MoveEntry, "move"},
      {false, {true, false, false, true}, MoveEntry, "move, report"},
      {false, {false, true, false, true}, RemoveEntry, "remove, report"},
      {false, {false, false, true, false}, TruncateEntry, "trunc"},
      {false, {false, false, false, false}, CopyEntryUnchanged, "no switch"},
      {false, {true, true, false, true}, CopyEntryUnchanged, "move and remove"},
      {false, {false, true, true, false}, CopyEntryUnchanged, "remove and trunc"},
      {false, {true, true, true, false}, CopyEntryUnchanged, "all three"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.move = c.flags.move;
    options.remove = c.flags.remove;
    options.trunc = c.flags.trunc;
    options.report = c.flags.report;
    EXPECT_EQ(ChooseAction(options, c.keep), c.want) << c.what;
  }
}

}  // namespace
}  // namespace vnt
