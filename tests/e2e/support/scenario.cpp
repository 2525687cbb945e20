/*
 * Sets up a fresh folder for the running test, fills it with the scenario's files, links, SFX file
 * and driver script, and runs the driver under Wine through bash. It then reads the transcript
 * back with the folder's Windows path turned into {work}. Each built program's bytes are read once
 * per process and shared by every scenario.
 */
#include "tests/e2e/support/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again: "'" to "'\\''" in "a'b" happens once.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string ScenarioName() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // A '/' in a test name would make a nested folder: "S/P.T/0" becomes "S_P.T_0".
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

std::string ScenarioFolder() {
  return fs::absolute(fs::path(QP_WINE_STATE) / "scenarios" / ScenarioName()).string();
}

}  // namespace

std::string WorkFolder() { return WindowsPath(ScenarioFolder()); }

const std::string& StubImage() {
  // A function-local static: the file is read on the first call only, and every later scenario
  // reuses those bytes.
  static const std::string image = ReadBytes(QP_STUB_EXE);
  return image;
}

const std::string& MarkerProgram() {
  static const std::string program = ReadBytes(QP_E2E_MARKER);
  return program;
}

const std::string& SetupProgram() {
  static const std::string program = ReadBytes(QP_E2E_SETUP);
  return program;
}

const std::string& PlantedLibrary() {
  static const std::string library = ReadBytes(QP_E2E_PLANTED);
  return library;
}

ZipEntrySpec Encrypted(const std::string& name, const std::string& data,
                       const std::string& password) {
  ZipEntrySpec entry = Entry(name, data, kDeflated);
  entry.password = password;
  return entry;
}

std::string MakeSfx(const std::string& block, const std::vector<ZipEntrySpec>& entries) {
  return BuildSfx(block, BuildZip(entries).bytes, StubImage());
}

std::string WindowsPath(const std::string& posixPath) {
  // For example, "/home/b/w" becomes "Z:\home\b\w".
  return "Z:" + ReplaceAll(posixPath, "/", "\\");
}

std::vector<std::string> Outcome::Tree(const std::string& subfolder) const {
  std::vector<std::string> files;
  fs::path root = Path(subfolder);
  if (!fs::exists(root)) return files;
  for (auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      files.push_back(relative + "/");
    } else {
      // File entries carry their whole contents, so a comparison checks the bytes too; folders end
      // in "/" so empty ones still show.
      files.push_back(relative + "=" + ReadBytes(entry.path().string()));
    }
  }
  // The iteration order of recursive_directory_iterator is unspecified; sorting makes the list
  // comparable.
  std::sort(files.begin(), files.end());
  return files;
}

Outcome RunScenario(const Scenario& scenario) {
  Outcome outcome;
  outcome.folder = ScenarioFolder();
  // Removing the last run's folder keeps its files out of Has, Read and Tree.
  fs::remove_all(outcome.folder);
  fs::create_directories(outcome.Path("cwd"));
  for (auto& [name, bytes] : scenario.files) {
    fs::create_directories(fs::path(outcome.Path(name)).parent_path());
    WriteBytes(outcome.Path(name), bytes);
  }
  for (auto& [name, target] : scenario.links) {
    fs::create_directories(fs::path(outcome.Path(name)).parent_path());
    // Links are made after the files, so a link's target may be one of the folders those files
    // created.
    fs::create_directory_symlink(outcome.Path(target), outcome.Path(name));
  }
  WriteBytes(outcome.Path("test.exe"), scenario.sfx);

  std::string work = WindowsPath(outcome.folder);
  // The script always begins with the program and cwd steps; the scenario's steps follow with
  // {work} filled in.
  std::string script = "program " + work + "\\test.exe\ncwd " + work + "\\cwd\n" +
                       ReplaceAll(scenario.steps, "{work}", work);
  WriteBytes(outcome.Path("script.txt"), script);

  // Wine takes its library load order from its own environment at start.
  std::string overrides =
      scenario.dllOverrides.empty()
          ? std::string()
          : "export WINEDLLOVERRIDES=\"$WINEDLLOVERRIDES;" + scenario.dllOverrides + "\" && ";
  std::string command = "eval \"$('" QP_E2E_DIR "/wine_env.sh' env '" QP_WINE_STATE "')\" && " +
                        overrides + "timeout 120 wine '" QP_E2E_DRIVER "' '" + work +
                        "\\script.txt' '" + work + "\\transcript.txt' </dev/null >'" +
                        outcome.Path("wine.log") + "' 2>&1";
  // The command is single-quoted for bash -c, so each quote inside it becomes '\'' (close, escaped
  // quote, reopen).
  RunCommand("bash -c " + std::string("'") + ReplaceAll(command, "'", "'\\''") + "'");
  // Without a transcript (the driver never ran), the transcript stays empty.
  if (outcome.Has("transcript.txt")) {
    outcome.transcript = ReplaceAll(outcome.Read("transcript.txt"), work, "{work}");
  }
  return outcome;
}
