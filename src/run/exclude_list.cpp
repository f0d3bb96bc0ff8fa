#include "run/exclude_list.h"

#include "run/run.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {

void LoadExcludeList(Run& run) {
  run.progress.Loading(LoadStage::kExcludeList);
  SharedTextFile file(run.files);
  file.AssignShared(run.settings.excludeFile);
  if (uint16_t result = file.OpenRead(); result != 0) {
    // The files the list protects must not be removed, moved or truncated without it.
    const RunOptions& o = run.options;
    if (o.remove || o.move || o.trunc) {
      HaltOnFailedOpen(run, result, run.settings.excludeFile, kExitFailure);
    }
    // A report can do without: the run goes on without exclusions, and no lookups are
    // made from here on.
    run.progress.Notice(NoticeKind::kFailedCall, OpenFailureLine(result, run.settings.excludeFile),
                        run.settings.excludeFile);
    run.settings.excludeFile.clear();
    return;
  }
  while (!file.AtEnd()) {
    std::string name = file.ReadLine(255);
    if (int comment = FindText(";", name); comment > 0) name.resize(comment - 1);
    TrimBlanks(name);
    if (size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    UpperCaseInPlace(name);
    if (name.empty()) continue;
    name = Cut(name, 60);
    run.excludeList.Add(std::move(name));
  }
  file.Close();
}

bool ExcludeLookup(const Run& run, std::string_view name) {
  return !run.settings.excludeFile.empty() && run.excludeList.Contains(name);
}

}  // namespace vnt
