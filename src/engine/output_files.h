// SPDX-License-Identifier: GPL-3.0-or-later
// The run's output files, written as one transaction: nothing at an output's path changes before
// the run completes.
#pragma once

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// The outputs of one run. Records are buffered and written out in whole records to a temporary
// file beside each replaced output (named like ".header.txt.harvane-tmp-Ab3xYz"), or, for an
// appended output, to an unnamed temporary file. Commit moves each temporary file over its path,
// removes the replaced outputs that got no record and appends the kept records to the appended
// outputs; Abandon (or destruction without Commit) removes the temporary files and leaves every
// path as it was.
//
// Where no temporary file can be made, or the path names something other than a regular file or a
// link (a device, a FIFO), the records go straight to the path, as the only way left; a replaced
// regular file is then deleted, or truncated when it cannot be deleted, when it is first opened.
// Outputs that name the same file share one stream, so their records interleave in the order they
// were written.
class OutputFiles {
 public:
  using OutputId = std::size_t;

  // What the run does to the file at an output's path.
  enum class Mode {
    kReplace,  // the run's records take the place of the file
    kAppend,   // the run's records are added behind the file's contents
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
  // Completes the run's writing, once; later records are dropped.
  void Commit();
  // Gives up the run's writing: every path is left as it was (except those written straight).
  void Abandon();
  // Paths of outputs that could not be written, in registration order: an output written to
  // whose records did not all reach its path, or a replaced output that kept records of an
  // earlier run.
  std::vector<std::string> FailedPaths() const;

 private:
  struct Stream;
  struct Output;
  Stream* OpenStream(const std::string& path, Mode mode);
  void ClearUnwritten(Output& output);

  std::vector<Output> outputs_;
  std::vector<std::unique_ptr<Stream>> streams_;
  std::minstd_rand random_;
  bool finished_ = false;
};

}  // namespace harvane
