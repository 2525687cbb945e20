#include "tools/qpsfx/entry_patterns.h"

#include <ctype.h>

namespace {

char Folded(char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); }

// Wildcard match by the usual two-pointer walk: the last '*' seen may swallow
// one more character whenever the rest fails to match.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool HasWildcards(const std::string& pattern) {
  return pattern.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  if (WildcardMatch(pattern, name)) return true;
  if (HasWildcards(pattern) || pattern.empty()) return false;
  std::string folder = pattern.back() == '/' ? pattern : pattern + "/";
  return WildcardMatch(folder + "*", name);
}

std::vector<size_t> SelectNames(const std::vector<std::string>& names,
                                const std::vector<std::string>& shownNames,
                                const EntrySelection& selection,
                                std::vector<std::string>& unmatched) {
  auto matches = [&](const std::string& pattern, size_t i) {
    return MatchesPattern(pattern, names[i]) || MatchesPattern(pattern, shownNames[i]);
  };
  std::vector<bool> matched(selection.patterns.size(), false);
  std::vector<size_t> chosen;
  for (size_t i = 0; i < names.size(); ++i) {
    bool in = selection.patterns.empty();
    for (size_t k = 0; k < selection.patterns.size(); ++k) {
      if (matches(selection.patterns[k], i)) {
        matched[k] = true;
        in = true;
      }
    }
    for (const std::string& exclude : selection.excludes) {
      if (in && matches(exclude, i)) in = false;
    }
    if (in) chosen.push_back(i);
  }
  for (size_t k = 0; k < selection.patterns.size(); ++k) {
    if (!matched[k]) unmatched.push_back(selection.patterns[k]);
  }
  return chosen;
}
