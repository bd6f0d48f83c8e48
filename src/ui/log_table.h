// SPDX-License-Identifier: GPL-3.0-or-later
// The table of logs: one row per log a run reported, as the engine reported it, with a search, a
// "problems only" switch and sorting on every column. Rows are appended in batches while the run
// goes; the view stays usable with tens of thousands of them.
#pragma once

#include <QAbstractTableModel>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTableView>
#include <vector>

#include "engine/run_report.h"

namespace harvane {

// The run's reports as table rows. Counts show with the locale's thousands separators; the model
// computes nothing of its own.
class LogTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kFolder,
    kFile,
    kCall,
    kQsoLines,
    kPeriod1,
    kPeriod2,
    kPeriod3,
    kNotInAnyPeriod,
    kIncomplete,
    kOutOfBand,
    kInvalidDateTime,
    kWarnings,
    kState,
    // The columns of every run; those of the cross-check follow when a run made one.
    kColumnCount,
    kChecked = kColumnCount,
    kConfirmed,
    kExchange,
    kNotInLog,
    kBustedCall,
    kUnique,
    kUnverified,
    kDupes,
    kNotChecked,
    kCrossCheckEnd
  };

  explicit LogTableModel(QObject* parent = nullptr);

  void Clear();
  void Append(const std::vector<LogReport>& reports);
  // The cross-check's figures of the rows; the first call adds the step's columns.
  void SetCrossCheck(const LogCrossChecks& counts);
  const std::vector<LogReport>& Reports() const { return reports_; }
  const LogReport& Report(int row) const { return reports_[static_cast<std::size_t>(row)]; }

  // True for a column of counts.
  static bool IsCount(int column);
  // The count of a count column.
  static std::size_t Count(const LogReport& report, int column);
  // A cell as the table shows it.
  QString CellText(const LogReport& report, int column) const;
  // A cell as copied: counts as plain digits, so that a spreadsheet reads them as numbers.
  static QString PlainText(const LogReport& report, int column);
  // "read", "could not open: REASON", "skipped: REASON", "could not read: REASON".
  static QString StateText(const LogReport& report);
  // A row with a warning, an error record or a state other than read.
  static bool IsProblem(const LogReport& report);
  // The heading of a column; long ones span two lines.
  static QString Heading(int column);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<LogReport> reports_;
  bool crossChecked_ = false;
  QLocale locale_;
};

// The rows the search and the switch let through, sorted as the user chose.
class LogFilterModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit LogFilterModel(LogTableModel* source, QObject* parent = nullptr);

  // Rows whose call sign or file name contains the text, in any letter case; empty: every row.
  void SetSearch(const QString& text);
  void SetProblemsOnly(bool on);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  LogTableModel* source_;
  QString search_;
  bool problemsOnly_ = false;
};

// The view: fixed row heights from the font, columns sized for their headings and figures,
// Enter or a double-click asks to open the log, Ctrl+C copies the selected rows.
class LogTableView : public QTableView {
  Q_OBJECT

 public:
  explicit LogTableView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  // Sizes rows and columns for the current font.
  void FitToFont();
  // The selected rows, in the order shown, as tab-separated lines (no heading row).
  QString SelectedRowsText() const;
  // The index in the source model of the row a proxy index is on.
  int SourceRow(const QModelIndex& index) const;
  // The height that shows this many rows with the heading and a sideways scroll bar.
  int HeightForRows(int rows) const;
  // The width that shows every column whole.
  int FullWidth() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The user asked to open the log of this source row.
  void OpenRequested(int sourceRow);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void CopySelection() const;
  void OpenCurrent();
};

}  // namespace harvane
