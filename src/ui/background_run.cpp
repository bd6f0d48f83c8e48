// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/background_run.h"

#include <QThread>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "platform/errors.h"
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
}

BackgroundRun::BackgroundRun(RunInputs inputs, TLogList& logFiles, QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      logFiles_(logFiles),
      status_(std::make_unique<BatchedStatusLines>()) {
  // Queued connections copy the reports across threads.
  qRegisterMetaType<std::vector<harvane::LogReport>>();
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
    try {
      outcome_ = AssembleLogs(inputs_, nullptr, logFiles_, *status_, *status_);
    } catch (const EConvertError& e) {
      error_ = Q(e.Message());
    } catch (const std::exception& e) {
      error_ = Q(e.what());
    } catch (...) {
      error_ = "Unexpected error";
    }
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
  if (batch.Cleared) emit Cleared();
  if (!batch.Lines.empty()) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(batch.Lines.size()));
    for (const std::string& line : batch.Lines)
      lines.append(Q(line));
    emit LinesAdded(lines);
  }
  if (!batch.Reports.empty()) emit LogsReported(batch.Reports);
  if (batch.Progressed)
    emit ProgressChanged(static_cast<int>(batch.Done), static_cast<int>(batch.Total));
  if (batch.CrossChecking) emit CrossChecking();
}

void BackgroundRun::OnThreadFinished() {
  delivery_.stop();
  thread_->wait();
  Deliver();
  running_ = false;
  emit Finished(outcome_, error_);
}

}  // namespace harvane
