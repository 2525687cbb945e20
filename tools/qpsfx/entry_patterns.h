// Which entries a reading command works on: patterns as zip and tar users write
// them, matched without regard to letter case as the stub's list finds names.
#pragma once

#include <string>
#include <vector>

// '*' any run of characters ('/' included), '?' any one character; a pattern
// without wildcards also selects everything below the folder of that name
// ("docs" and "docs/" select "docs/" and "docs/a.txt").
bool MatchesPattern(const std::string& pattern, const std::string& name);

struct EntrySelection {
  std::vector<std::string> patterns;  // none: every entry
  std::vector<std::string> excludes;  // -x PATTERN
};

// Indexes of the names selected: matched by a pattern (or every one when there
// is none) and by no exclude. A name matches in its stored form or in the form
// shown to the user (shownNames, of the same length). unmatched receives the
// patterns that matched no name.
std::vector<size_t> SelectNames(const std::vector<std::string>& names,
                                const std::vector<std::string>& shownNames,
                                const EntrySelection& selection,
                                std::vector<std::string>& unmatched);
