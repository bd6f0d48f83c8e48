// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/log_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

#include "ui/qt_text.h"

namespace harvane {
namespace {

// Cells join with "; " and tooltips with "\n"; a report with no warnings gives an empty string.
QString JoinedWarnings(const LogReport& report, const char* separator) {
  QStringList warnings;
  for (const std::string& warning : report.Warnings)
    warnings.append(Q(warning));
  return warnings.join(separator);
}

// Letter case aside, byte by byte: UTF-8 sorts in code point order.
int CompareText(const std::string& a, const std::string& b) {
  // Only ASCII letters are folded. Bytes are compared unsigned, so non-ASCII bytes sort after
  // ASCII ones. Example: "w1abc" against "W1ABD" differs only at 'C' versus 'D', giving -1. When
  // one text is a prefix of the other, the shorter comes first.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool ContainsText(const std::string& text, const QString& search) {
  // An empty text never matches, and it is not converted first.
  return !text.empty() && Q(text).contains(search, Qt::CaseInsensitive);
}

// A cell of copied text stays on its line and in its column.
QString OneCell(QString text) {
  for (QChar& c : text) {
    // Copied rows use tabs between cells and newlines between rows, so a warning that contains
    // either would shift the columns or split the row.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

LogTableModel::LogTableModel(QObject* parent)
    : QAbstractTableModel(parent), locale_(NumberLocale()) {}

// The reset also drops the cross-check columns, so the next run starts with kColumnCount columns.
void LogTableModel::Clear() {
  beginResetModel();
  reports_.clear();
  crossChecked_ = false;
  endResetModel();
}

void LogTableModel::SetCrossCheck(const LogCrossChecks& counts) {
  if (!crossChecked_) {
    // crossChecked_ must flip between the begin and end calls, so that columnCount already reports
    // kCrossCheckEnd when views react to the insertion. Later calls add no columns.
    beginInsertColumns(QModelIndex(), kColumnCount, kCrossCheckEnd - 1);
    crossChecked_ = true;
    endInsertColumns();
  }
  std::size_t first = reports_.size();
  std::size_t last = 0;
  // Rows beyond the reports are skipped. first and last bound the rows actually updated, so one
  // dataChanged covers them. Example: rows 3 and 7 repaint rows 3 through 7 in the cross-check
  // columns.
  for (const auto& [row, figures] : counts) {
    if (row >= reports_.size()) continue;
    reports_[row].CrossCheck = figures;
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (first <= last) {
    emit dataChanged(index(static_cast<int>(first), kColumnCount),
                     index(static_cast<int>(last), kCrossCheckEnd - 1));
  }
}

void LogTableModel::Append(const std::vector<LogReport>& reports) {
  // Returns early because beginInsertRows with last below first is not allowed. Example: 100 rows
  // plus a batch of 50 inserts rows 100 to 149.
  if (reports.empty()) return;
  const int first = static_cast<int>(reports_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(reports.size()) - 1);
  reports_.insert(reports_.end(), reports.begin(), reports.end());
  endInsertRows();
}

bool LogTableModel::IsCount(int column) {
  // Two ranges: the run's counts from kQsoLines to kInvalidDateTime, and all cross-check columns.
  // Folder, file, call, warnings and state are text.
  return (column >= kQsoLines && column <= kInvalidDateTime) ||
         (column >= kChecked && column < kCrossCheckEnd);
}

std::size_t LogTableModel::Count(const LogReport& report, int column) {
  switch (column) {
    case kQsoLines:
      return report.QsoLines;
    case kPeriod1:
      return report.InPeriod[0];
    case kPeriod2:
      return report.InPeriod[1];
    case kPeriod3:
      return report.InPeriod[2];
    case kNotInAnyPeriod:
      return report.NotInAnyPeriod;
    case kIncomplete:
      return report.Incomplete;
    case kOutOfBand:
      return report.OutOfBand;
    case kInvalidDateTime:
      return report.InvalidDateTime;
    default:
      break;
  }
  // A report the cross-check did not cover shows zero in every cross-check column.
  const XcCounts c = report.CrossCheck.value_or(XcCounts());
  switch (column) {
    case kChecked:
      return c.Checked;
    case kConfirmed:
      return c.Confirmed;
    case kExchange:
      return c.Exchange;
    case kNotInLog:
      return c.NotInLog;
    case kBustedCall:
      return c.BustedCall;
    case kUnique:
      return c.Unique;
    case kUnverified:
      return c.Unverified;
    case kDupes:
      return c.Dupes;
    case kNotChecked:
      return c.NotChecked;
    default:
      return 0;
  }
}

QString LogTableModel::StateText(const LogReport& report) {
  switch (report.What) {
    case LogReport::State::kRead:
      return "read";
    case LogReport::State::kCouldNotOpen:
      return "could not open: " + Q(report.Reason);
    case LogReport::State::kSkipped:
      return "skipped: " + Q(report.Reason);
    case LogReport::State::kCouldNotRead:
      // With no reason, the colon is left out.
      return report.Reason.empty() ? QString("could not read")
                                   : "could not read: " + Q(report.Reason);
  }
  // Reached only for a What value outside the enum.
  return {};
}

bool LogTableModel::IsProblem(const LogReport& report) {
  // A row counts as a problem when its state is not read, when it has any warning, or when
  // Errors() is above zero.
  return report.What != LogReport::State::kRead || !report.Warnings.empty() || report.Errors() > 0;
}

// A "\n" splits a heading onto two lines; FitToFont measures each line separately.
QString LogTableModel::Heading(int column) {
  switch (column) {
    case kFolder:
      return "Folder";
    case kFile:
      return "File";
    case kCall:
      return "Call sign";
    case kQsoLines:
      return "QSO lines";
    case kPeriod1:
      return "Period 1";
    case kPeriod2:
      return "Period 2";
    case kPeriod3:
      return "Period 3";
    case kNotInAnyPeriod:
      return "Not in any\nperiod";
    case kIncomplete:
      return "Incomplete";
    case kOutOfBand:
      return "Out of\nband";
    case kInvalidDateTime:
      return "Invalid date\nor time";
    case kWarnings:
      return "Warnings";
    case kState:
      return "State";
    case kChecked:
      return "Checked";
    case kConfirmed:
      return "Confirmed";
    case kExchange:
      return "Exchange";
    case kNotInLog:
      return "Not in\nlog";
    case kBustedCall:
      return "Busted\ncall";
    case kUnique:
      return "Unique";
    case kUnverified:
      return "Unverified";
    case kDupes:
      return "Dupes";
    case kNotChecked:
      return "Not\nchecked";
    default:
      return {};
  }
}

QString LogTableModel::CellText(const LogReport& report, int column) const {
  // Counts get the locale's grouping here but plain digits in PlainText. Example: 12345 shows as
  // "12,345" in an English locale and copies as "12345".
  if (IsCount(column)) return locale_.toString(static_cast<qulonglong>(Count(report, column)));
  if (column == kWarnings) return JoinedWarnings(report, "; ");
  return PlainText(report, column);
}

QString LogTableModel::PlainText(const LogReport& report, int column) {
  switch (column) {
    case kFolder:
      return Q(report.Folder);
    case kFile:
      return Q(report.FileName);
    case kCall:
      return Q(report.Call);
    case kWarnings:
      return JoinedWarnings(report, "; ");
    case kState:
      return StateText(report);
    default:
      return IsCount(column) ? QString::number(static_cast<qulonglong>(Count(report, column)))
                             : QString();
  }
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(reports_.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The column count depends on crossChecked_, which SetCrossCheck and Clear change inside their
  // insert and reset notifications.
  return crossChecked_ ? kCrossCheckEnd : kColumnCount;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
  // The row check rejects indexes that outlive a Clear.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LogReport& report = Report(index.row());
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return CellText(report, column);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(IsCount(column) ? Qt::AlignRight | Qt::AlignVCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      // The whole text where a narrow column cuts it.
      if (column == kWarnings && !report.Warnings.empty()) return JoinedWarnings(report, "\n");
      if (column == kState) return StateText(report);
      // The cell shows only the name, while the tooltip gives the full path.
      if (column == kFile || column == kFolder) return Q(report.Path);
      return {};
    default:
      return {};
  }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (role) {
    case Qt::DisplayRole:
      return Heading(section);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(IsCount(section) ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

LogFilterModel::LogFilterModel(LogTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
  setSourceModel(source);
  // Rows appended during a run are filtered and placed in the current sort order as they arrive.
  setDynamicSortFilter(true);
}

void LogFilterModel::SetSearch(const QString& text) {
  const QString trimmed = text.trimmed();
  // The text is trimmed, and an unchanged search returns without re-filtering, which matters with
  // many rows.
  if (trimmed == search_) return;
  search_ = trimmed;
  invalidateFilter();
}

void LogFilterModel::SetProblemsOnly(bool on) {
  if (on == problemsOnly_) return;
  problemsOnly_ = on;
  invalidateFilter();
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const LogReport& report = source_->Report(sourceRow);
  // The problem switch is tested first. The search looks only at call sign and file name, not at
  // the folder.
  if (problemsOnly_ && !LogTableModel::IsProblem(report)) return false;
  if (search_.isEmpty()) return true;
  return ContainsText(report.Call, search_) || ContainsText(report.FileName, search_);
}

bool LogFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const LogReport& a = source_->Report(left.row());
  const LogReport& b = source_->Report(right.row());
  // Both indexes are in the same column, so the left one's column is used.
  const int column = left.column();
  int order = 0;
  if (LogTableModel::IsCount(column)) {
    const std::size_t x = LogTableModel::Count(a, column);
    const std::size_t y = LogTableModel::Count(b, column);
    order = x == y ? 0 : (x < y ? -1 : 1);
  } else if (column == LogTableModel::kFolder) {
    order = CompareText(a.Folder, b.Folder);
  } else if (column == LogTableModel::kFile) {
    order = CompareText(a.FileName, b.FileName);
  } else if (column == LogTableModel::kCall) {
    order = CompareText(a.Call, b.Call);
  } else if (column == LogTableModel::kWarnings) {
    // Fewer warnings sort first; with equal counts, the first warnings are compared, and two empty
    // lists are equal.
    order = a.Warnings.size() == b.Warnings.size()
                ? (a.Warnings.empty() ? 0 : CompareText(a.Warnings.front(), b.Warnings.front()))
                : (a.Warnings.size() < b.Warnings.size() ? -1 : 1);
  } else if (column == LogTableModel::kState) {
    // State sorts by the enum's order first, then by reason text.
    order = a.What == b.What ? CompareText(a.Reason, b.Reason) : (a.What < b.What ? -1 : 1);
  }
  // Equal cells keep the run's order, whichever way the column sorts.
  if (order == 0) {
    const bool earlier = left.row() < right.row();
    // For descending order the proxy calls lessThan with its arguments swapped. Inverting the row
    // test cancels that, so ties stay in source-row order. Example: two "K1A" rows from source
    // rows 2 and 5 show row 2 first in either direction.
    return sortOrder() == Qt::AscendingOrder ? earlier : !earlier;
  }
  return order < 0;
}

LogTableView::LogTableView(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(true);
  setWordWrap(false);
  setAlternatingRowColors(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  // Fixed heights and widths: nothing is measured per row, whatever the number of rows.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSortIndicatorShown(true);
  // Unsorted until the user picks a column, and again after a third click: the run's order.
  horizontalHeader()->setSortIndicatorClearable(true);
  // Section -1 means no column is sorted, so rows show in source order.
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

  auto* open = new QAction("&Open log", this);
  open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  // WidgetShortcut: Return and Enter open a log only while the table has focus. The actions also
  // fill the context menu, through ActionsContextMenu.
  open->setShortcutContext(Qt::WidgetShortcut);
  connect(open, &QAction::triggered, this, &LogTableView::OpenCurrent);
  auto* copy = new QAction("&Copy", this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &LogTableView::CopySelection);
  addAction(open);
  addAction(copy);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // The emitted row is the source row, mapped back through any proxy.
    if (index.isValid()) emit OpenRequested(SourceRow(index));
  });
  // With no model yet the header has no sections, so this call sets only the row height.
  FitToFont();
}

void LogTableView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  // The columns exist from here on; the cross-check's come with a run that makes one.
  FitToFont();
  // The cross-check's columns arrive later through columnsInserted; this resizes all columns again
  // when they do.
  if (model) connect(model, &QAbstractItemModel::columnsInserted, this, &LogTableView::FitToFont);
}

void LogTableView::FitToFont() {
  const QFontMetrics metrics(font());
  // A minimum of 1 keeps the style's minimum section size from overriding small-font row heights.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
  // Sample texts of usual width per column; every column at least as wide as its heading.
  const QFontMetrics headerMetrics(horizontalHeader()->font());
  // The padding covers the header margin on both sides, the sort indicator and 8 more pixels, so
  // the indicator does not cover the heading.
  const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) +
                      style()->pixelMetric(QStyle::PM_HeaderMarkSize) + 8;
  for (int column = 0; column < horizontalHeader()->count(); ++column) {
    QString sample;
    switch (column) {
      case LogTableModel::kFolder:
        sample = "folder";
        break;
      case LogTableModel::kFile:
        sample = "VE3/W1ABC.log";
        break;
      case LogTableModel::kCall:
        sample = "VE3/W1ABC";
        break;
      case LogTableModel::kWarnings:
        sample = "soapbox comments not written";
        break;
      case LogTableModel::kState:
        sample = "could not open";
        break;
      default:
        sample = "99,999";
        break;
    }
    int width = metrics.horizontalAdvance(sample);
    // The width is the wider of the sample and the widest heading line. Example: "Not in
    // any\nperiod" measures "Not in any" and "period" separately. Count columns use the "99,999"
    // sample.
    for (const QString& line : LogTableModel::Heading(column).split('\n'))
      width = std::max(width, headerMetrics.horizontalAdvance(line));
    horizontalHeader()->resizeSection(column, width + padding);
  }
}

int LogTableView::SourceRow(const QModelIndex& index) const {
  const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(model());
  // Works with or without a proxy in between.
  return proxy ? proxy->mapToSource(index).row() : index.row();
}

QString LogTableView::SelectedRowsText() const {
  const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(model());
  const auto* source = qobject_cast<const LogTableModel*>(proxy ? proxy->sourceModel() : model());
  if (!source || !selectionModel()) return {};
  QModelIndexList rows = selectionModel()->selectedRows();
  // Rows are sorted by proxy row, so the copy follows the order shown rather than the order of
  // selection.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QString text;
  for (const QModelIndex& row : rows) {
    const LogReport& report = source->Report(SourceRow(row));
    QStringList cells;
    // Every source column is copied, including the cross-check's once they exist; each line ends
    // with a newline.
    for (int column = 0; column < source->columnCount(); ++column)
      cells.append(OneCell(LogTableModel::PlainText(report, column)));
    text += cells.join('\t') + '\n';
  }
  return text;
}

void LogTableView::CopySelection() const {
  const QString text = SelectedRowsText();
  // With no selection, the clipboard is left as it was.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void LogTableView::OpenCurrent() {
  // Uses the current index, not the selection, so one log opens even when several rows are
  // selected.
  const QModelIndex current = currentIndex();
  if (current.isValid()) emit OpenRequested(SourceRow(current));
}

int LogTableView::HeightForRows(int rows) const {
  const int frame = 2 * frameWidth();
  const int header = horizontalHeader()->sizeHint().height();
  const int bar = horizontalScrollBar()->sizeHint().height();
  // Rows have a fixed height, so defaultSectionSize times rows gives the body. The sideways scroll
  // bar's height is always included.
  return frame + header + rows * verticalHeader()->defaultSectionSize() + bar;
}

int LogTableView::FullWidth() const {
  // The frame and vertical scroll bar plus every section's current width.
  int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < horizontalHeader()->count(); ++column)
    width += horizontalHeader()->sectionSize(column);
  return width;
}

QSize LogTableView::sizeHint() const {
  return {FullWidth(), HeightForRows(8)};
}

QSize LogTableView::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  // Two rows high, and about 20 average characters wide regardless of the columns.
  return {20 * metrics.averageCharWidth(), HeightForRows(2)};
}

void LogTableView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  // The base class handles the event first. Font and style changes alter text widths and pixel
  // metrics, so rows and columns are refitted.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitToFont();
}

}  // namespace harvane
