#include "engine/cab_soapbox.h"

#include "engine/strfcns.h"
#include "platform/files.h"
#include "platform/text.h"

namespace harvane {

TCabSoapbox::TCabSoapbox(OutputFiles& outputs, const std::string& outPath) : outputs_(outputs) {
  std::string bounded;
  CopyText(bounded, outPath, kPathLimit);
  if (!Trim(bounded).empty()) DeleteOutputFile(bounded);
  outId_ = outputs_.Register(bounded);
}

void TCabSoapbox::AddLine(std::string_view line) {
  std::string_view comment;
  if (ColonToken(line, 1, comment)) texts_.emplace_back(RightTrim(comment));
}

void TCabSoapbox::SetCall(std::string_view call) {
  CopyText(call_, call, kCallLimit);
}

void TCabSoapbox::WriteRecord() {
  if (call_.empty() || texts_.empty()) return;
  record_.clear();
  record_.append(call_).append("--\r\n");
  for (const std::string& text : texts_)
    record_.append(text).append("\r\n");
  record_.append("\r\n\r\n");
  outputs_.Append(outId_, record_);
}

void TCabSoapbox::Reset() {
  texts_.clear();
  call_.clear();
}

}  // namespace harvane
