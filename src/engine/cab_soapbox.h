// SPDX-License-Identifier: GPL-3.0-or-later
// The soapbox extractor: each log's comments as one block under its call sign.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/output_files.h"

namespace harvane {

// What TCabSoapbox::WriteRecord did with a log.
enum class SoapboxBlock {
  kWritten,
  kNoComments,  // the log gave no comment
  kNoCall,      // the log gave comments but the call sign is empty
};

class TCabSoapbox {
 public:
  TCabSoapbox(OutputFiles& outputs, const std::string& outPath);

  // Keeps the line's comment unless the log's soapbox lines would pass kKeptLinesLimit with it.
  void AddLine(std::string_view line);
  void SetCall(std::string_view call);
  SoapboxBlock WriteRecord();
  void Reset();
  // True when a soapbox line of the log was not kept since the last Reset.
  bool LinesDropped() const { return dropped_; }

  const std::vector<std::string>& Texts() const { return texts_; }
  const std::string& Call() const { return call_; }

 private:
  OutputFiles& outputs_;
  OutputFiles::OutputId outId_;
  std::vector<std::string> texts_;
  std::string call_;
  std::string record_;
  std::size_t keptSize_ = 0;
  bool dropped_ = false;
};

}  // namespace harvane
