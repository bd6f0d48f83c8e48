// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cab_soapbox.h"

#include "engine/line_tests.h"
#include "platform/text.h"

namespace harvane {

TCabSoapbox::TCabSoapbox(OutputFiles& outputs, const std::string& outPath)
    : outputs_(outputs), outId_(outputs_.Register(outPath, OutputFiles::Mode::kReplace)) {}

void TCabSoapbox::AddLine(std::string_view line) {
  // Written as a subtraction so that a large line cannot overflow the sum; keptSize_ never passes
  // kKeptLinesLimit. Once one line is dropped, every later line of the log is dropped too.
  if (dropped_ || line.size() > kKeptLinesLimit - keptSize_) {
    dropped_ = true;
    return;
  }
  keptSize_ += line.size();
  std::string_view comment;
  // The line's size counts toward the limit even when no comment text is taken from it.
  if (ColonToken(line, 1, comment)) texts_.emplace_back(RightTrim(comment));
}

void TCabSoapbox::SetCall(std::string_view call) {
  CopyText(call_, call, kCallLimit);
}

SoapboxBlock TCabSoapbox::WriteRecord() {
  if (texts_.empty()) return SoapboxBlock::kNoComments;
  // No comments is tested first, so a log with neither comments nor call sign reports kNoComments.
  if (call_.empty()) return SoapboxBlock::kNoCall;
  record_.clear();
  record_.append(call_).append("--\r\n");
  for (const std::string& text : texts_)
    record_.append(text).append("\r\n");
  record_.append("\r\n\r\n");
  outputs_.Append(outId_, record_);
  return SoapboxBlock::kWritten;
}

// WriteRecord clears nothing, so Reset must come between logs.
void TCabSoapbox::Reset() {
  texts_.clear();
  call_.clear();
  keptSize_ = 0;
  dropped_ = false;
}

}  // namespace harvane
