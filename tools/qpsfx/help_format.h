// Help pages of qpsfx, wrapped to the width of a terminal: a name column, and the
// descriptions, notes and examples broken at word boundaries beside or below it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Text broken into lines of at most width characters; every line but the first
// starts with indent blanks. Explicit line breaks are kept.
std::string WrapText(const std::string& text, size_t width, size_t indent);

class WrappedHelp : public CLI::Formatter {
 public:
  WrappedHelp();
  std::string make_description(const CLI::App* app) const override;
  std::string make_option(const CLI::Option* option, bool isPositional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_footer(const CLI::App* app) const override;
};

// The first sentence of a command's description: its line in the list of commands.
std::string Summary(const std::string& description);
