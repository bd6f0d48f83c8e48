// SPDX-License-Identifier: GPL-3.0-or-later
// The run's output files, written as one transaction: nothing at an output's path changes before
// the run completes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// The outputs of one run. Records are buffered and written out in whole records to a temporary
// file beside each replaced output (named like ".header.txt.harvane-tmp-Ab3xYz" and locked while
// the run has it), or, for an appended output, to an unnamed temporary file. The commit moves each
// temporary file over its path, removes the replaced outputs that got no record and appends the
// kept records to the appended outputs under their lock and journal (see AppendJournal); Abandon
// (or destruction without a commit) removes the temporary files and leaves every path as it was.
//
// Where no temporary file can be made, or the path names something other than a regular file or a
// link (a device, a FIFO), or a link to one (or a link the system keeps for an open file, as
// /dev/stdout is), the records go straight to the path, as the only way left; a replaced regular
// file is then deleted, or truncated when it cannot be deleted, when it is first opened. Outputs
// that name the same file share one stream, so their records interleave in the order they were
// written.
class OutputFiles {
 public:
  using OutputId = std::size_t;

  // What the run does to the file at an output's path.
  enum class Mode {
    kReplace,  // the run's records take the place of the file
    kAppend,   // the run's records are added behind the file's contents
  };

  // How the commit waits for an appended output whose lock another run holds.
  struct LockWait {
    bool Wait = true;  // false: give up at once
    // Called once, when the commit starts to wait.
    std::function<void()> Waiting;
    // Asked while the commit waits; true gives up.
    std::function<bool()> StopRequested;
  };
  enum class Readiness {
    kReady,
    kBusy,     // another run holds the lock, and the commit was not to wait
    kStopped,  // asked to stop while waiting for the lock
  };

  // An appended output that a killed run had left part way, cut back to Size bytes.
  struct Repair {
    std::string Path;
    std::uint64_t Size = 0;
  };

  OutputFiles();
  ~OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // Registers one output; a path that is empty or only blanks means "no output".
  OutputId Register(const std::string& path, Mode mode);
  // Appends one whole record to the output.
  void Append(OutputId id, std::string_view record);
  // The same for a short record made in place: Room gives where up to kRoomSize bytes may be
  // written (nullptr when the output takes no records), Keep appends the first size of them.
  static constexpr std::size_t kRoomSize = 4 * 1024;
  char* Room(OutputId id);
  void Keep(OutputId id, std::size_t size);
  // The paths of the outputs that are not "no output", in registration order, with their modes.
  std::vector<std::pair<std::string, Mode>> Paths() const;

  // Readies the commit and changes no output: writes out the buffered records, takes the lock of
  // each appended output (waiting as told), cuts back what a killed run left of its append, finds
  // the temporary files that killed runs left beside the replaced outputs, and allocates all that
  // Apply needs. Records that come later are dropped. Unless kReady, the caller abandons.
  Readiness Prepare(const LockWait& wait);
  // Completes the run's writing, once, after Prepare: replaces, removes and appends. It allocates
  // nothing, so that it cannot stop half way for want of memory.
  void Apply();
  // Prepare, waiting for the locks as long as it takes, then Apply.
  void Commit();
  // Gives up the run's writing: every path is left as it was (except those written straight).
  void Abandon();

  // Paths of outputs that could not be written, in registration order: an output written to
  // whose records did not all reach its path, or a replaced output that kept records of an
  // earlier run.
  std::vector<std::string> FailedPaths() const;
  // The same outputs, each with the system's error number of its first failure (0 when the
  // system gave none).
  struct Failure {
    std::string Path;
    int Error = 0;
  };
  std::vector<Failure> Failures() const;
  // What Prepare cut back.
  const std::vector<Repair>& Repairs() const { return repairs_; }
  // The temporary files of killed runs that the commit removed, in the order found.
  std::vector<std::string> RemovedTemporaries() const;
  // Outputs written straight to their path that the run changed (emptied, made or wrote to), in
  // registration order: after Abandon they hold part of the run's records, or none.
  std::vector<std::string> WrittenInPlace() const;
  bool AnyWrittenInPlace() const;

 private:
  struct Stream;
  struct Output;
  struct Leftover;
  Stream* OpenStream(const std::string& path, Mode mode);
  Readiness LockAppended(Stream& stream, const LockWait& wait);
  void RepairUnwritten(const std::string& path);
  void FindLeftovers();
  void ClearUnwritten(Output& output);

  std::vector<Output> outputs_;
  std::vector<std::unique_ptr<Stream>> streams_;
  std::vector<Leftover> leftovers_;
  std::vector<Repair> repairs_;
  // Through which the kept records are appended; allocated by Prepare.
  std::vector<char> copyBuffer_;
  bool waiting_ = false;
  bool prepared_ = false;
  bool finished_ = false;
};

}  // namespace harvane
