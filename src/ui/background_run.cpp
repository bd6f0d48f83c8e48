// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/background_run.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "ui/error_text.h"
#include "ui/qt_text.h"

namespace harvane {

// The run's side of the road: called on the worker thread, read on the window's thread.
class BatchedStatusLines : public StatusLines, public RunObserver {
 public:
  // What arrived since the last Take.
  struct Batch {
    bool Cleared = false;
    std::vector<std::string> Lines;
    std::vector<LogReport> Reports;
    bool Progressed = false;
    std::size_t Done = 0;
    std::size_t Total = 0;
    bool CrossChecking = false;
    LogCrossChecks CrossChecked;
  };

  void Clear() override {
    const std::lock_guard lock(mutex_);
    // Lines not yet shown would be cleared with the box anyway.
    pending_.Lines.clear();
    pending_.Reports.clear();
    pending_.Cleared = true;
  }
  void Add(std::string_view line) override {
    const std::lock_guard lock(mutex_);
    pending_.Lines.emplace_back(line);
  }
  void Progress(std::size_t done, std::size_t total) override {
    const std::lock_guard lock(mutex_);
    pending_.Progressed = true;
    pending_.Done = done;
    pending_.Total = total;
  }
  void CrossChecking() override {
    const std::lock_guard lock(mutex_);
    pending_.CrossChecking = true;
  }
  void LogCrossChecked(std::size_t index, const XcCounts& counts) override {
    const std::lock_guard lock(mutex_);
    pending_.CrossChecked.emplace_back(index, counts);
  }
  bool StopRequested() override { return stop_.load(); }
  void LogReported(const LogReport& report) override {
    const std::lock_guard lock(mutex_);
    pending_.Reports.push_back(report);
  }

  void RequestStop() { stop_.store(true); }
  bool Stopping() const { return stop_.load(); }
  Batch Take() {
    const std::lock_guard lock(mutex_);
    Batch batch = std::move(pending_);
    pending_ = Batch{};
    return batch;
  }

 private:
  std::mutex mutex_;
  Batch pending_;
  std::atomic<bool> stop_{false};
};

namespace {
constexpr int kDeliveryMilliseconds = 50;
// What one turn of the event loop may spend handing on lines and reports; the window then paints
// them, and a turn stays well under a tenth of a second even on a busy machine.
constexpr qint64 kTurnBudgetNanoseconds = 8'000'000;
// Lines or reports handed on at a time within a turn.
constexpr std::size_t kChunk = 200;

template <typename T>
void Append(std::vector<T>& to, std::size_t& at, std::vector<T>&& more) {
  if (at == to.size()) {
    to.clear();
    at = 0;
  }
  if (to.empty()) {
    to = std::move(more);
  } else {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
}
}  // namespace

BackgroundRun::BackgroundRun(RunInputs inputs, TLogList& logFiles, LogSearch listed,
                             QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      listed_(std::move(listed)),
      logFiles_(logFiles),
      status_(std::make_unique<BatchedStatusLines>()) {
  // Queued connections copy the reports across threads.
  qRegisterMetaType<std::vector<harvane::LogReport>>();
  qRegisterMetaType<harvane::LogCrossChecks>();
  delivery_.setInterval(kDeliveryMilliseconds);
  connect(&delivery_, &QTimer::timeout, this, &BackgroundRun::Deliver);
}

BackgroundRun::~BackgroundRun() {
  if (thread_) {
    status_->RequestStop();
    thread_->wait();
  }
}

void BackgroundRun::Start() {
  if (running_ || thread_) return;
  running_ = true;
  thread_.reset(QThread::create([this] {
    // Only the worker touches the inputs, the log list and the status lines until it ends.
    error_ = ErrorTextOf([this] {
               outcome_ = AssembleLogs(inputs_, listed_.Done ? &listed_ : nullptr, logFiles_,
                                       *status_, *status_);
             }).value_or(QString());
  }));
  // Emitted on the worker, received here on the window's thread once the worker has ended.
  connect(thread_.get(), &QThread::finished, this, &BackgroundRun::OnThreadFinished,
          Qt::QueuedConnection);
  delivery_.start();
  thread_->start();
}

void BackgroundRun::RequestStop() {
  status_->RequestStop();
}

bool BackgroundRun::StopRequested() const {
  return status_->Stopping();
}

void BackgroundRun::Deliver() {
  BatchedStatusLines::Batch batch = status_->Take();
  if (batch.Cleared) {
    lines_.clear();
    linesAt_ = 0;
    reports_.clear();
    reportsAt_ = 0;
    reportsHandedOn_ = 0;
    crossChecking_ = false;
    crossChecked_.clear();
    emit Cleared();
  }
  crossChecking_ = crossChecking_ || batch.CrossChecking;
  crossChecked_.insert(crossChecked_.end(), batch.CrossChecked.begin(), batch.CrossChecked.end());
  Append(lines_, linesAt_, std::move(batch.Lines));
  Append(reports_, reportsAt_, std::move(batch.Reports));
  const bool backlog = HandOn();
  if (batch.Progressed) {
    done_ = batch.Done;
    total_ = batch.Total;
  }
  // The bar keeps pace with the table: each log read has its row.
  const std::size_t done = std::min(done_, reportsHandedOn_);
  if (batch.Progressed || done != doneShown_) {
    doneShown_ = done;
    emit ProgressChanged(static_cast<int>(done), static_cast<int>(total_));
  }
  // The step's news wait for the rows it is about.
  if (!backlog && crossChecking_) {
    crossChecking_ = false;
    emit CrossChecking();
  }
  if (!backlog && !crossChecked_.empty()) {
    emit LogsCrossChecked(crossChecked_);
    crossChecked_.clear();
  }
  // With a backlog the next turn comes at once, after the window has painted this one's.
  delivery_.setInterval(backlog ? 0 : kDeliveryMilliseconds);
  if (threadEnded_ && !backlog) {
    delivery_.stop();
    running_ = false;
    emit Finished(outcome_, error_);
  }
}

bool BackgroundRun::HandOn() {
  QElapsedTimer turn;
  turn.start();
  while (linesAt_ < lines_.size() || reportsAt_ < reports_.size()) {
    if (turn.nsecsElapsed() > kTurnBudgetNanoseconds) return true;
    // A chunk of lines, then one of reports; each goes on in the order the run wrote it.
    const std::size_t lineEnd = std::min(lines_.size(), linesAt_ + kChunk);
    if (linesAt_ < lineEnd) {
      QStringList lines;
      lines.reserve(static_cast<qsizetype>(lineEnd - linesAt_));
      for (std::size_t i = linesAt_; i < lineEnd; ++i)
        lines.append(Q(lines_[i]));
      linesAt_ = lineEnd;
      emit LinesAdded(lines);
    }
    const std::size_t reportEnd = std::min(reports_.size(), reportsAt_ + kChunk);
    if (reportsAt_ < reportEnd) {
      std::vector<LogReport> reports(
          std::make_move_iterator(reports_.begin() + static_cast<std::ptrdiff_t>(reportsAt_)),
          std::make_move_iterator(reports_.begin() + static_cast<std::ptrdiff_t>(reportEnd)));
      reportsHandedOn_ += reportEnd - reportsAt_;
      reportsAt_ = reportEnd;
      emit LogsReported(reports);
    }
  }
  return false;
}

void BackgroundRun::OnThreadFinished() {
  thread_->wait();
  threadEnded_ = true;
  // What is left is handed on turn by turn; the run has ended when the last of it is.
  delivery_.setInterval(0);
  if (!delivery_.isActive()) delivery_.start();
}

}  // namespace harvane
