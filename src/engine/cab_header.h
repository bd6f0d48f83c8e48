// The header extractor: one summary record per call sign with the chosen header columns.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/output_files.h"

namespace harvane {

class TCabHeader {
 public:
  TCabHeader(OutputFiles& outputs, const std::string& outPath, std::string_view separatorName);

  // BLANK adds nothing; CAT-POWER and CAT-ASSISTED become the full tag names.
  void AddColumn(std::string_view name);
  void AddLine(std::string_view line);
  void ClearLines();
  void WriteRecord();

  const std::vector<std::string>& Columns() const { return columns_; }
  const std::string& Call() const { return call_; }
  char Separator() const { return separator_; }

 private:
  OutputFiles& outputs_;
  OutputFiles::OutputId outId_;
  std::vector<std::string> lines_;
  std::vector<std::string> columns_;
  std::unordered_set<std::string> writtenCalls_;
  std::string call_;
  char separator_ = ',';
  std::string record_;
};

}  // namespace harvane
