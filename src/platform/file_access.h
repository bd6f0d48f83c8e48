// SPDX-License-Identifier: GPL-3.0-or-later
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

// True for a link that a run writes through rather than replaces: one that leads to a device, FIFO
// or socket, or through a link that the system keeps for an open file of the process (as
// /dev/stdout does), whose file is what another program handed the process, whatever its kind.
bool IsWrittenThroughLink(const std::string& path);

// Why an output file cannot be written the given way (the system's text); empty when it can: its
// folder exists and admits a new file, or the file exists and may be written where it stands, or
// it is a device, FIFO or socket (or a link written through to one), which the run opens as it
// finds them. A blank path writes nothing and has no problem.
std::string WriteProblem(const std::string& path, WriteWay way);

}  // namespace harvane
