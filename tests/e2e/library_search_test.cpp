// Libraries left beside the SFX file (a browser's downloads folder) never load
// into the real stub under Wine.
//
// Windows prefers a library found in the program's folder to the system's copy
// for every library that is not one of its known DLLs; Wine prefers its own
// builtin copy unless told otherwise. The run therefore asks Wine for the
// Windows order ("n,b": the file found first) for the libraries that are loaded
// while the stub runs, after its first instruction: the theme library that the
// dialogs load, the window manager's and the crypto base library. Without a
// narrowed search the planted uxtheme.dll runs inside the stub.
//
// version.dll is planted too but keeps Wine's own order: Wine's user32 imports it
// (Windows' user32 does not), so in Wine's order "n,b" it would load before the
// stub's first instruction, in any program. With Wine's order it must not run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/support/scenario.h"

namespace {

const char* const kPlantedNames[] = {"version.dll", "uxtheme.dll", "dwmapi.dll", "cryptbase.dll"};

TEST(LibrarySearch, LibrariesBesideTheFileNeverLoad) {
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(0x0A, "", WorkFolder() + "\\out", ""),
                         {Entry("a.txt", "alpha", kDeflated)});
  for (const char* name : kPlantedNames) scenario.files[name] = PlantedLibrary();
  scenario.dllOverrides = "uxtheme,dwmapi,cryptbase=n,b";
  // The whole road: the dialog, the folder browser (the shell's libraries), the
  // extraction and its message.
  scenario.steps = R"(start
wait main
click main 775
wait browse
click browse 2
gone browse
click main 1
message
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_NE(outcome.transcript.find("message information"), std::string::npos)
      << outcome.transcript;
  for (const char* name : kPlantedNames) {
    EXPECT_FALSE(outcome.Has(std::string(name) + ".loaded")) << name << " ran inside the stub";
  }
}

}  // namespace
