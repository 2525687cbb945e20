#include "tools/qpsfx/help_format.h"

#include <sstream>
#include <vector>

namespace {

const size_t kHelpWidth = 80;
const size_t kNameColumn = 26;  // names, then the description from this column on

// "  NAME" padded to the description's column, or on a line of its own when longer.
std::string NameAndText(const std::string& name, const std::string& text) {
  std::string line = "  " + name;
  if (text.empty()) return line + "\n";
  if (line.size() + 1 > kNameColumn) {
    line += "\n";
    line.append(kNameColumn, ' ');
  } else {
    line.append(kNameColumn - line.size(), ' ');
  }
  return line + WrapText(text, kHelpWidth - kNameColumn, kNameColumn) + "\n";
}

}  // namespace

std::string WrapText(const std::string& text, size_t width, size_t indent) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    size_t lead = paragraph.find_first_not_of(' ');
    if (lead == std::string::npos) {
      lines.emplace_back();
      continue;
    }
    // A line that fits stands as written (a table's columns, say).
    if (paragraph.size() <= width) {
      lines.push_back(paragraph);
      continue;
    }
    // A paragraph's own indentation (an example's, say) is kept on each of its lines.
    std::string prefix(lead, ' ');
    std::string line = prefix;
    std::istringstream words(paragraph.substr(lead));
    std::string word;
    while (words >> word) {
      if (line.size() > prefix.size() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line = prefix;
      }
      if (line.size() > prefix.size()) line += ' ';
      line += word;
    }
    lines.push_back(line);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n" + (lines[i].empty() ? std::string() : std::string(indent, ' '));
    out += lines[i];
  }
  return out;
}

std::string Summary(const std::string& description) {
  size_t end = description.find(". ");
  return end == std::string::npos ? description : description.substr(0, end + 1);
}

WrappedHelp::WrappedHelp() {
  column_width(kNameColumn);
  label("SUBCOMMAND", "COMMAND");
}

std::string WrappedHelp::make_description(const CLI::App* app) const {
  std::string description = app->get_description();
  if (description.empty()) return std::string();
  return WrapText(description, kHelpWidth, 0) + "\n";
}

std::string WrappedHelp::make_option(const CLI::Option* option, bool isPositional) const {
  std::string name = make_option_name(option, isPositional) + make_option_opts(option);
  return NameAndText(name, make_option_desc(option));
}

std::string WrappedHelp::make_option_opts(const CLI::Option* option) const {
  // The type alone: what excludes or needs what is said in the descriptions.
  if (!option->nonpositional()) return option->get_items_expected_max() > 1 ? "..." : "";
  if (option->get_type_size() == 0) return std::string();
  std::string type = option->get_type_name();
  type = type.substr(0, type.find(':'));
  return type.empty() ? std::string() : " " + type;
}

std::string WrappedHelp::make_subcommand(const CLI::App* sub) const {
  return NameAndText(sub->get_display_name(), Summary(sub->get_description()));
}

std::string WrappedHelp::make_footer(const CLI::App* app) const {
  std::string footer = app->get_footer();
  if (footer.empty()) return std::string();
  return "\n" + WrapText(footer, kHelpWidth, 0) + "\n";
}
