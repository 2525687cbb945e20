// The dialog keeps answering while the walk writes one large entry: every
// SendMessageTimeout that the driver sends it, as the system does before it
// marks a window as not responding, is answered within 200 ms.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <regex>

#include "tests/e2e/support/scenario.h"

namespace {

// 400 MiB of zeros, deflated a mebibyte at a time: the archive stays small and
// quick to build, while writing the entry takes the stub several seconds.
const uInt kChunk = 1 << 20;
const int kChunks = 400;

ZipEntrySpec LargeZeroEntry(const std::string& name) {
  std::string zeros(kChunk, '\0');
  z_stream z = {};
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string payload;
  std::string out(kChunk, '\0');
  uLong crc = crc32(0L, Z_NULL, 0);
  for (int i = 0; i < kChunks; ++i) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), kChunk);
    z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    z.avail_in = kChunk;
    int flush = i + 1 == kChunks ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(&out[0]);
      z.avail_out = kChunk;
      deflate(&z, flush);
      payload.append(out, 0, kChunk - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  // The walk takes the sizes it needs from the payload; the header's
  // uncompressed size (from data) is not consulted.
  ZipEntrySpec entry = Entry(name, "", kDeflated);
  entry.payload = payload;
  entry.crc = static_cast<uint32_t>(crc);
  return entry;
}

TEST(Responsive, DialogAnswersEveryAskWhileALargeEntryIsWritten) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", {LargeZeroEntry("large.bin")});
  scenario.steps = "timeout 100000\nstart\nwait main\nclick main 1\nprobe main\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  std::smatch probe;
  std::regex probeLine("probe main asked=(\\d+) unanswered=(\\d+)\n");
  ASSERT_TRUE(std::regex_search(outcome.transcript, probe, probeLine)) << outcome.transcript;
  // The dialog was asked several times while the entry was written (on this
  // kind of machine, about 15 times; with a pump per entry only, 5 of 7 asks
  // went unanswered).
  EXPECT_GE(std::stoi(probe[1]), 5) << outcome.transcript;
  EXPECT_EQ(probe[2], "0") << outcome.transcript;
  EXPECT_EQ(std::regex_replace(outcome.transcript, probeLine, ""),
            "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown hint=shown "
            "lists=1/0\n"
            "message information \"All files have been extracted successful.\"\n"
            "exit 0 started=0\n");
  std::filesystem::path written = outcome.Path("cwd/large.bin");
  EXPECT_EQ(std::filesystem::file_size(written), uintmax_t{kChunk} * kChunks);
  // Not kept with the scenario's other files: it would fill the build tree.
  std::filesystem::remove(written);
}

}  // namespace
