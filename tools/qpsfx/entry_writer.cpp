#include "tools/qpsfx/entry_writer.h"

#include <stdio.h>

#include <algorithm>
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

// Each entry in flight packed in memory holds its whole file, a buffer for its
// deflated data as large and libdeflate's state; with --best, zopfli's output
// too and its state for a block of up to 1 MB (measured: 37 bytes a byte on
// text, some 96 on random data).
// A streamed one holds two pieces and zlib's state. The budget keeps the
// entries in flight within a bounded memory, while one entry is always let
// through.
const uint64_t kInFlightBudget = uint64_t(208) << 20;
const uint64_t kCompressorCost = uint64_t(6) << 20;
const uint64_t kZopfliBlock = 1000000;
const uint64_t kZopfliCostPerByte = 100;
const uint64_t kStreamedCost = uint64_t(4) << 20;

uint64_t InFlightCost(const Source& source, const PackSettings& settings) {
  if (source.isFolder) return 0;
  if (source.size > settings.streamAbove) return kStreamedCost;
  uint64_t cost = 2 * source.size + kCompressorCost;
  if (settings.best) cost += source.size + kZopfliCostPerByte * std::min(source.size, kZopfliBlock);
  return cost;
}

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
    inFlight_ -= InFlightCost(sources_[done_++], settings_);
    return packed;
  }

 private:
  void Fill() {
    while (next_ < sources_.size() && pending_.size() < jobs_ * 2 &&
           (pending_.empty() ||
            inFlight_ + InFlightCost(sources_[next_], settings_) <= kInFlightBudget)) {
      EncryptionHeaderRandom headerRandom{};
      if (!settings_.password.empty() && !sources_[next_].isFolder &&
          !random_.Fill(headerRandom.data(), headerRandom.size())) {
        Refuse("the system's random source failed");
      }
      pending_.push_back(std::async(jobs_ > 1 ? std::launch::async : std::launch::deferred,
                                    PackSource, std::cref(sources_[next_]), std::cref(settings_),
                                    headerRandom));
      inFlight_ += InFlightCost(sources_[next_], settings_);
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

void WriteEntry(const PackedEntry& packed, const Source& source, const PackSettings& settings,
                SfxWriter& writer) {
  std::string error;
  uint64_t offset = writer.Offset();
  if (!writer.Write(LocalHeaderBytes(packed.fields), error)) Refuse(error);
  if (packed.streamed) {
    WriteStreamedData(packed, source, settings, writer);
  } else if (!writer.Write(packed.data, error)) {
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
      WriteEntry(packed, sources[written], settings, writer);
    } catch (const Refusal&) {
      progress.Clear();
      throw;
    }
    bytesDone += packed.inputSize;
    if (options.verbose) {
      progress.Clear();
      printf("%12llu -> %12llu  %s\n", static_cast<unsigned long long>(packed.inputSize),
             static_cast<unsigned long long>(packed.fields.compressedSize),
             sources[written].name.c_str());
    }
    progress.Update(written + 1, bytesDone);
  }
  progress.Clear();
}
