// SPDX-License-Identifier: GPL-3.0-or-later
// Date and time texts into timestamps, independent of the user's regional settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/datetime.h"

namespace harvane {

// Reads "m/d/yyyy" with an optional " h:mm" or " h:mm:ss"; blanks around the parts are skipped.
// Throws EConvertError("'<text>' is not a valid date and time") for anything else.
TDateTime ParseMdyDateTime(std::string_view text);

// A Cabrillo date yyyy-mm-dd and time HHMM. Returns 0 when the date has fewer than three
// "-"-separated parts; throws EConvertError when the composed text is not a valid moment.
TDateTime QsoDateTime(std::string_view dateText, std::string_view timeText);

// QsoDateTime as whole milliseconds since 1899-12-30 00:00, without raising: nothing when the texts
// do not make a valid moment, 0 when the date has fewer than three parts.
std::optional<std::int64_t> QsoMilliseconds(std::string_view dateText, std::string_view timeText);

// A period date dd-mmm-yyyy (English month abbreviation, any case) and an HHMM time or an empty
// one (00:00). Throws EConvertError when the texts do not make a valid moment.
TDateTime PeriodDateTime(std::string_view dateText, std::string_view timeText);

}  // namespace harvane
