// An SFX file signed with Authenticode as a distributor signs it: the signature
// covers the archive behind the stub, and the stub still finds and extracts it.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

// Wraps a path in single quotes for the shell command lines below.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The test is skipped, not failed, when either signing tool is not installed.
TEST(SignedSfx, SignedFileVerifiesTestsAndExtractsOnTheRealStub) {
  if (!HaveProgram("osslsigncode") || !HaveProgram("openssl")) {
    GTEST_SKIP() << "osslsigncode or openssl is missing (scripts/bootstrap installs them)";
  }
  TempDir dir;
  // Folder and file names in UTF-8 check that names outside ASCII survive creating, signing and
  // extracting.
  RunCommand("mkdir -p '" + dir.path + "/tree/Caf\xC3\xA9'");
  WriteBytes(dir / "tree/Caf\xC3\xA9/na\xC3\xAFve.txt", "signed and sealed\n");
  WriteBytes(dir / "tree/setup.txt", TextLikeBytes(40000, 3));
  std::string made = dir / "made.exe";
  std::string signedFile = dir / "signed.exe";
  // The intro text is UTF-8 too; Café and setup.txt are taken relative to the folder given by -C.
  ASSERT_EQ(RunCommand(std::string("'") + QP_QPSFX + "' create -q -o " + Quoted(made) + " -C " +
                       Quoted(dir / "tree") +
                       " --intro 'Caf\xC3\xA9 M\xC3\xBCller \xE2\x80\x93 Setup f\xC3\xBCr "
                       "Windows' Caf\xC3\xA9 setup.txt 2>/dev/null"),
            0);

  // A certificate for code signing, made for this run only.
  ASSERT_EQ(RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                       "'/CN=Quillpack test signer' -addext extendedKeyUsage=codeSigning -keyout " +
                       Quoted(dir / "key.pem") + " -out " + Quoted(dir / "cert.pem") +
                       " >/dev/null 2>&1"),
            0);
  // Signing writes a new file, so made.exe stays unsigned.
  ASSERT_EQ(RunCommand("osslsigncode sign -h sha256 -n 'Quillpack test' -certs " +
                       Quoted(dir / "cert.pem") + " -key " + Quoted(dir / "key.pem") + " -in " +
                       Quoted(made) + " -out " + Quoted(signedFile) + " >/dev/null"),
            0);
  // The certificate made above serves as its own CA for the check.
  std::string verify = "osslsigncode verify -CAfile " + Quoted(dir / "cert.pem") + " -in ";
  EXPECT_EQ(RunCommand(verify + Quoted(signedFile) + " >/dev/null"), 0);
  // The signature covers the archive: one changed byte of it fails the check.
  std::string bytes = ReadBytes(signedFile);
  std::string tampered = bytes;
  // Only a copy is changed, so the signed bytes stay whole for the test and the run below.
  tampered[0x7D00 + 40] ^= 1;
  WriteBytes(dir / "tampered.exe", tampered);
  EXPECT_NE(RunCommand(verify + Quoted(dir / "tampered.exe") + " >/dev/null 2>&1"), 0);

  // The archive tool still accepts the file with the signature added.
  EXPECT_EQ(
      RunCommand(std::string("'") + QP_QPSFX + "' test " + Quoted(signedFile) + " >/dev/null"), 0);

  Scenario scenario;
  scenario.sfx = bytes;
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  // The intro shows with its UTF-8 characters intact.
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"Caf\xC3\xA9 M\xC3\xBCller \xE2\x80\x93 Setup "
            "f\xC3\xBCr Windows\" "
            "overwrite=checked filelist=shown hint=shown lists=2/0\n"
            "message information \"All files have been extracted successful.\"\n"
            "exit 0 started=0\n");
  // A folder is listed with a trailing slash, its file with its bytes.
  EXPECT_EQ(
      outcome.Tree("cwd"),
      (std::vector<std::string>{"Caf\xC3\xA9/", "Caf\xC3\xA9/na\xC3\xAFve.txt=signed and sealed\n",
                                "setup.txt=" + TextLikeBytes(40000, 3)}));
}

}  // namespace
