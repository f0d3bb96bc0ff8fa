/*
 * Hands one listing text to a single action over the fake file system and collects what the action
 * wrote. Act puts the cursor and the entry on the text's first line, calls the action once, and
 * closes both files before reading the temporary file's bytes.
 */
#include "support/listing_fixture.h"

#include "util/text.h"

namespace vnt::test {

ListingFixture::ListingFixture() {
  SetUpAreaOne(*this);
  run.listing.IsMainBoard = true;
  run.listing.Slot = 1;
  run.settings.pipe = 32;
}

ActionOutcome ListingFixture::Act(Action action, const std::string& listing,
                                  int16_t ageDays) {
  if (run.options.report && !run.report.IsOpen()) OpenReport();
  fs.AddFile(kListing, listing);
  OpenListing& open = run.listing;
  open.Input.AssignShared(kListing);
  open.Input.OpenRead();
  open.Output.AssignShared(kTemp);
  open.Output.OpenWriteNew();
  // The name and date are cut from the line the cursor holds after this step, so it must come
  // first.
  open.Cursor.Advance();
  run.entry.Name = Cut(ExtractWords(1, 1, open.Cursor.Line()), 12);
  run.entry.DateField = Cut(ExtractWords(3, 1, open.Cursor.Line()), 8);
  run.entry.AgeDays = ageDays;
  ActionScope scope = ScopeOf(run);
  action(scope);
  ActionOutcome outcome;
  outcome.next = open.Cursor.Line();
  open.Input.Close();
  open.Output.Close();
  outcome.temp = fs.Contents(kTemp);
  if (run.options.report) outcome.report = CloseReport();
  return outcome;
}

void ListingFixture::OpenReport() {
  run.report.AssignShared(kReport);
  run.report.OpenWriteNew();
}

std::string ListingFixture::CloseReport() {
  if (run.report.IsOpen()) run.report.Close();
  return fs.Contents(kReport);
}

}  // namespace vnt::test
