// SPDX-License-Identifier: GPL-3.0-or-later
// The contest the engine tests run: three periods on 20 and 21 August 2011, and a run that writes
// every output into one folder.
#pragma once

#include <string>

#include "engine/assembly.h"
#include "engine/date_conversion.h"
#include "engine/period.h"

namespace harvane::testing {

// 12:00-15:59 and 20:00-23:59 on the 20th, 04:00-07:59 on the 21st of August 2011.
inline PeriodLimits ContestPeriods() {
  return {{{PeriodDateTime("20-Aug-2011", "1200"), PeriodDateTime("20-Aug-2011", "1559")},
           {PeriodDateTime("20-Aug-2011", "2000"), PeriodDateTime("20-Aug-2011", "2359")},
           {PeriodDateTime("21-Aug-2011", "0400"), PeriodDateTime("21-Aug-2011", "0759")}}};
}

// A run of the logs below source over the contest periods: header.txt with the columns CALLSIGN
// and NAME separated by commas, soapbox.txt, and each period's QSOs in p1.txt, p2.txt and p3.txt,
// all in out; bands from kHz, no mode; the error records appended to errorsPath.
inline RunInputs ContestRunInputs(const std::string& source, const std::string& out,
                                  const std::string& errorsPath) {
  RunInputs in;
  in.SourceDir = source;
  in.HeaderColumns = {"CALLSIGN", "NAME", "BLANK", "BLANK", "BLANK"};
  in.SeparatorName = "Comma";
  in.HeaderOutFile = out + "/header.txt";
  in.SoapboxOutFile = out + "/soapbox.txt";
  in.QsoOutFile1 = out + "/p1.txt";
  in.QsoOutFile2 = out + "/p2.txt";
  in.QsoOutFile3 = out + "/p3.txt";
  in.ProcessIndex = 0;
  in.IncludeMode = false;
  in.SeparateFiles = true;
  in.ConvertKHz = true;
  in.Periods = ContestPeriods();
  in.ErrorsPath = errorsPath;
  return in;
}

}  // namespace harvane::testing
