// The run's output files, each kept open and buffered for the whole run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

// Shared append streams for the outputs of one run. Outputs that name the same file share one
// stream, so their records interleave in the order they were written. A file is opened on its
// first record and appended to; records are buffered whole and written out in whole records.
class OutputFiles {
 public:
  using OutputId = std::size_t;

  OutputFiles();
  ~OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // Registers one output; a path that is empty or only blanks means "no output".
  OutputId Register(const std::string& path);
  // Appends one whole record to the output.
  void Append(OutputId id, std::string_view record);
  // Writes out every buffered record.
  void FlushAll();
  // Paths of outputs that were written to and could not be written, in registration order.
  std::vector<std::string> FailedPaths();

 private:
  struct Stream;
  struct Output;
  Stream* OpenStream(const std::string& path);

  std::vector<Output> outputs_;
  std::vector<std::unique_ptr<Stream>> streams_;
};

}  // namespace harvane
