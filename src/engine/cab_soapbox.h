// The soapbox extractor: each log's comments as one block under its call sign.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/output_files.h"

namespace harvane {

class TCabSoapbox {
 public:
  TCabSoapbox(OutputFiles& outputs, const std::string& outPath);

  void AddLine(std::string_view line);
  void SetCall(std::string_view call);
  void WriteRecord();
  void Reset();

  const std::vector<std::string>& Texts() const { return texts_; }
  const std::string& Call() const { return call_; }

 private:
  OutputFiles& outputs_;
  OutputFiles::OutputId outId_;
  std::vector<std::string> texts_;
  std::string call_;
  std::string record_;
};

}  // namespace harvane
