// Whether the system lets this process read or write a file, asked before a run touches anything,
// and the system's own text for an error number.
#pragma once

#include <string>

namespace harvane {

// The system's text for an error number: "Permission denied", "No such file or directory".
std::string SystemErrorText(int error);

// Why a file the run would read cannot be opened for reading (the system's text, or "Not a
// regular file"); empty when nothing stands in the way.
std::string ReadProblem(const std::string& path);

// How a run writes an output file.
enum class WriteWay {
  // A new file is put in the place of the file at the path; failing that, the file is rewritten
  // where it stands.
  kReplace,
  // The run's records are added behind the file's contents.
  kAppend,
};

// Why an output file cannot be written the given way (the system's text); empty when it can: its
// folder exists and admits a new file, or the file exists and may be written where it stands, or
// it is a device, FIFO or socket, which the run opens as it finds them. A blank path writes
// nothing and has no problem.
std::string WriteProblem(const std::string& path, WriteWay way);

}  // namespace harvane
