#include "tools/qpsfx/entry_writer.h"

#include <stdio.h>

#include <chrono>
#include <deque>
#include <future>
#include <string>

#include "platform/host_system.h"
#include "tools/qpsfx/refusal.h"

namespace {

// A progress line on a terminal, once packing has taken more than a moment.
class Progress {
 public:
  Progress(bool enabled, size_t entries, uint64_t bytes)
      : enabled_(enabled && IsTerminal(stderr)),
        entries_(entries),
        bytes_(bytes),
        start_(Clock::now()),
        last_(start_) {}
  void Update(size_t entriesDone, uint64_t bytesDone) {
    if (!enabled_) return;
    Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) {
      return;
    }
    last_ = now;
    shown_ = true;
    fprintf(stderr, "\r%zu of %zu entries, %.1f of %.1f MB packed", entriesDone, entries_,
            bytesDone / 1e6, bytes_ / 1e6);
    fflush(stderr);
  }
  void Clear() {
    if (shown_) fprintf(stderr, "\r\033[K");
    shown_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  size_t entries_;
  uint64_t bytes_;
  Clock::time_point start_;
  Clock::time_point last_;
  bool shown_ = false;
};

// Each entry in flight holds its whole file; the budget keeps a few large files
// from being held at once, while one entry of any size is always let through.
const uint64_t kInFlightBudget = uint64_t(512) << 20;

// The entries being packed, ahead of the one written next.
class PackingQueue {
 public:
  PackingQueue(const std::vector<Source>& sources, const PackSettings& settings,
               HeaderRandom& random, size_t jobs)
      : sources_(sources), settings_(settings), random_(random), jobs_(jobs) {}

  // The next entry in order, once packed; more entries are started meanwhile.
  PackedEntry Next() {
    Fill();
    PackedEntry packed = pending_.front().get();
    pending_.pop_front();
    inFlight_ -= sources_[done_++].size;
    return packed;
  }

 private:
  void Fill() {
    while (next_ < sources_.size() && pending_.size() < jobs_ * 2 &&
           (pending_.empty() || inFlight_ + sources_[next_].size <= kInFlightBudget)) {
      EncryptionHeaderRandom headerRandom{};
      if (!settings_.password.empty() && !sources_[next_].isFolder &&
          !random_.Fill(headerRandom.data(), headerRandom.size())) {
        Refuse("the system's random source failed");
      }
      pending_.push_back(std::async(jobs_ > 1 ? std::launch::async : std::launch::deferred,
                                    PackSource, std::cref(sources_[next_]), std::cref(settings_),
                                    headerRandom));
      inFlight_ += sources_[next_].size;
      ++next_;
    }
  }

  const std::vector<Source>& sources_;
  const PackSettings& settings_;
  HeaderRandom& random_;
  size_t jobs_;
  std::deque<std::future<PackedEntry>> pending_;
  uint64_t inFlight_ = 0;
  size_t next_ = 0;
  size_t done_ = 0;
};

void WriteEntry(const PackedEntry& packed, SfxWriter& writer) {
  std::string error;
  uint64_t offset = writer.Offset();
  if (!writer.Write(LocalHeaderBytes(packed.fields), error) || !writer.Write(packed.data, error)) {
    Refuse(error);
  }
  writer.AddCentralRecord(CentralRecordBytes(packed.fields, static_cast<uint32_t>(offset)));
}

}  // namespace

void WriteEntries(const std::vector<Source>& sources, const PackSettings& settings,
                  HeaderRandom& random, SfxWriter& writer, const WriteOptions& options) {
  Progress progress(!options.quiet, sources.size(), TotalSize(sources));
  PackingQueue queue(sources, settings, random, options.jobs);
  uint64_t bytesDone = 0;
  for (size_t written = 0; written < sources.size(); ++written) {
    PackedEntry packed = queue.Next();
    try {
      if (packed.failed) throw packed.refusal;
      WriteEntry(packed, writer);
    } catch (const Refusal&) {
      progress.Clear();
      throw;
    }
    bytesDone += packed.inputSize;
    if (options.verbose) {
      progress.Clear();
      printf("%12llu -> %12llu  %s\n", static_cast<unsigned long long>(packed.inputSize),
             static_cast<unsigned long long>(packed.data.size()), sources[written].name.c_str());
    }
    progress.Update(written + 1, bytesDone);
  }
  progress.Clear();
}
