// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the POSIX sources of the platform floor; nothing outside it includes this.
#pragma once

#include <sys/stat.h>

#include "platform/file.h"

namespace harvane {

// Sets *error to the last call's failure, when error is given.
void SetError(SystemError* error);
// The open(2) flags of a mode.
int OpenFlags(const OpenMode& mode);
// The file that open returned as fd (or the failure when fd < 0), made ready for its mode.
File OpenedWith(int fd, const OpenMode& mode, SystemError* error);
FileStatus StatusFrom(const struct stat& st);

}  // namespace harvane
