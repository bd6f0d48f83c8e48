// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fault_point.h"

namespace harvane {

// Kept in a source of its own, so that a test program that defines FaultPoint replaces it.
void FaultPoint(std::string_view /*where*/) {}

}  // namespace harvane
