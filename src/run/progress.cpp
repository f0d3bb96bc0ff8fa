/*
 * Sorts notice kinds into failures and the rest, and builds the wording of some notices as plain
 * strings, keeping no state and leaving the telling to the caller.
 */
#include "run/progress.h"

#include "platform/screen.h"

namespace vnt {

bool IsFailure(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::kAreaExcluded:
    case NoticeKind::kTestRunStarted:
    case NoticeKind::kTestRunEnded:
    case NoticeKind::kUndone:
    case NoticeKind::kAborted:
    case NoticeKind::kGuidance:
    case NoticeKind::kScanningFiles:
    case NoticeKind::kFilesFound:
      return false;
    // Failure is the fallback: a kind added to the enum counts as one until it is listed above,
    // wherever it stands in the enum's order.
    default:
      return true;
  }
}

std::string KeptFileLine(KeptFile reason, std::string_view name) {
  const char* label = "";
  switch (reason) {
    case KeptFile::kUnsafeName: label = "Unsafe file name skipped : "; break;
    case KeptFile::kNotRegular: label = "Not a regular file, kept : "; break;
    case KeptFile::kSameFile: label = "Same file as its off-line copy, kept : "; break;
    case KeptFile::kNotLookedAt: label = "Existence test failed, kept : "; break;
    case KeptFile::kOtherNames: label = "Has other names, kept : "; break;
    case KeptFile::kOtherOffline: label = "Another file of that name is off-line, kept : "; break;
    case KeptFile::kChanged: label = "Changed during its move, kept : "; break;
    case KeptFile::kAmbiguous: label = "Several files of that name, kept : "; break;
  }
  // The name is appended byte for byte, so it must already be in the screen's code page. A reason
  // without a case would give the name alone.
  return label + std::string(name);
}

std::string ListingLeftLine(ListingLeftWhy why, std::string_view name) {
  // Every reason but kChanged reads as in use, so a new one needs its own branch.
  return (why == ListingLeftWhy::kChanged ? "Listing changed during the run, left as it was: "
                                          : "Listing in use, left as it was: ") +
         std::string(name);
}

// φ is two bytes in UTF-8 but one in CP437, hence the conversion.
std::string AbortedLine() { return Utf8ToCp437("[φ <ESC> Pressed...Program Aborted! φ]"); }

}  // namespace vnt
