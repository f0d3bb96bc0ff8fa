#include "dirlist/close_listing.h"

#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/windows.h"
#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {

namespace {

enum Colour : int {
  kLightBlue = 9, kLightGreen = 10, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};

// One line of the window: the label in its colour, the file name in white.
void ShowStep(Run& run, std::string_view label, int colour, std::string_view name) {
  run.console.SetTextColor(colour);
  run.console.WriteConsole(label);
  run.console.SetTextColor(kWhite);
  run.console.WriteLine(name);
}

void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

void RewriteListing(Run& run) {
  OpenListing& listing = run.listing;
  const std::string& baks = run.settings.baks;
  // What the board's tools keep after the Ctrl-Z that ends the text stays there.
  listing.Input.CopyTailTo(listing.Output);
  listing.Input.Close();
  ShowStep(run, "Closing : ", kYellow, listing.DirFileName);
  listing.Output.Flush();
  listing.Output.Sync();
  listing.Output.Close();
  Check(run.fs.SyncDirectoryOf(listing.TempFileName));
  ShowStep(run, "Closing : ", kLightMagenta, listing.TempFileName);
  if (baks == "YES") {
    ShowStep(run, "Backing up: ", kLightRed, listing.DirFileName + ".BAK");
    // The old text keeps its name until the new text takes it in one step, so that a
    // crash leaves the old listing or the new one, never neither.
    MakeBackup(run.fs, listing.DirFileName);
  }
  ShowStep(run, "Rewriting: ", kLightBlue, listing.TempFileName);
  // BAKS is YES or NO here: the configuration stops the run on any other value.
  Check(run.fs.Replace(listing.TempFileName, listing.DirFileName));
  Check(run.fs.SyncDirectoryOf(listing.DirFileName));
}

void DiscardTemporaryFile(Run& run) {
  OpenListing& listing = run.listing;
  ShowStep(run, "Closing : ", kLightGreen, listing.DirFileName);
  listing.Input.Close();
  ShowStep(run, "Deleting : ", kLightRed, listing.TempFileName);
  listing.Output.Close();
  Check(run.fs.Delete(listing.TempFileName));
}

}  // namespace

void CloseListing(Run& run, bool conferenceVariant) {
  run.windows.OpenWindow(12, 13, 11, 54, 14, 10, 5, 7, 0, true);
  run.windows.WindowTitle(2, conferenceVariant ? MakeAttr(15, 2) : MakeAttr(15, 5),
                          Utf8ToCp437("[ φ   Closing/Backing Up Files   φ ]"));
  if (!conferenceVariant) run.console.WriteLine("");
  if (run.counters.pendingChanges == 0) {
    DiscardTemporaryFile(run);
  } else {
    RewriteListing(run);
  }
  if (!conferenceVariant) run.console.WriteLine("");
  run.counters.pendingChanges = 0;
  run.windows.CloseWindow();
}

}  // namespace vnt
