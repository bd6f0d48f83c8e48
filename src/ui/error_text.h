// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where the window turns an error that ends a piece of work into its text.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace harvane {

// Runs work; the text of the error that ended it, as the user sees it (the conversion error's
// message, a standard exception's text, or "Unexpected error"), or nothing when it completed.
std::optional<QString> ErrorTextOf(const std::function<void()>& work);

}  // namespace harvane
