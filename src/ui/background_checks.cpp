// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/background_checks.h"

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/text.h"
#include "ui/error_text.h"
#include "ui/qt_text.h"
#include "ui/user_dialogs.h"

namespace harvane {

// The checks' prompts, called on the worker: each is shown on the window's thread, and the worker
// waits for its answer. Abandoned, every prompt waiting or to come is answered No.
class PromptBridge : public RunPrompts {
 public:
  PromptBridge(UserDialogs* dialogs, QWidget* parent)
      : dialogs_(dialogs), parent_(parent), context_(std::make_unique<QObject>()) {}

  // A path goes on the box's second line.
  void ShowMessage(std::string_view text, std::string_view path) override {
    Ask([dialogs = dialogs_, parent = parent_, text = WithPath(text, path)] {
      dialogs->ShowMessage(parent, text);
      return true;
    });
  }
  void ShowError(std::string_view text, std::string_view path) override {
    Ask([dialogs = dialogs_, parent = parent_, text = WithPath(text, path)] {
      dialogs->ShowError(parent, text);
      return true;
    });
  }
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    return Ask([dialogs = dialogs_, parent = parent_, text = Q(text), caption = Q(caption)] {
      return dialogs->AskYesNo(parent, text, caption);
    });
  }

  // On the window's thread. A prompt not yet shown never is.
  void Abandon() {
    {
      const std::lock_guard lock(shared_->Mutex);
      shared_->Abandoned = true;
    }
    shared_->Answered.notify_all();
    context_.reset();
  }

 private:
  static QString WithPath(std::string_view text, std::string_view path) {
    return path.empty() ? Q(text) : Q(text) + "\n" + Q(Shown(path));
  }

  // Outlives the bridge while a prompt is open on the window's thread.
  struct Shared {
    std::mutex Mutex;
    std::condition_variable Answered;
    bool Abandoned = false;
    std::optional<bool> Answer;
  };

  bool Ask(std::function<bool()> show) {
    const std::shared_ptr<Shared> shared = shared_;
    {
      const std::lock_guard lock(shared->Mutex);
      if (shared->Abandoned) return false;
      shared->Answer.reset();
    }
    // Dropped unseen when the context goes first.
    QMetaObject::invokeMethod(
        context_.get(),
        [shared, show = std::move(show)] {
          const bool answer = show();
          {
            const std::lock_guard lock(shared->Mutex);
            shared->Answer = answer;
          }
          shared->Answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->Mutex);
    shared->Answered.wait(lock, [&] { return shared->Answer.has_value() || shared->Abandoned; });
    return shared->Answer.value_or(false);
  }

  UserDialogs* dialogs_;
  QPointer<QWidget> parent_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::unique_ptr<QObject> context_;
};

BackgroundChecks::BackgroundChecks(FormState state, RunFiles files, PeriodLimits limits,
                                   UserDialogs* dialogs, QWidget* parent)
    : QObject(nullptr),
      state_(std::move(state)),
      files_(std::move(files)),
      limits_(limits),
      bridge_(std::make_unique<PromptBridge>(dialogs, parent)) {
  files_.Search = &search_;
}

BackgroundChecks::~BackgroundChecks() {
  bridge_->Abandon();
  if (thread_) thread_->wait();
}

void BackgroundChecks::Abandon() {
  bridge_->Abandon();
}

void BackgroundChecks::Start() {
  if (running_ || thread_) return;
  running_ = true;
  thread_.reset(QThread::create([this] {
    // Only the worker touches the state, the files and the limits until it ends.
    error_ = ErrorTextOf([this] {
               passed_ = ValidateRun(state_, files_, limits_, *bridge_);
             }).value_or(QString());
  }));
  connect(thread_.get(), &QThread::finished, this, &BackgroundChecks::OnThreadFinished,
          Qt::QueuedConnection);
  thread_->start();
}

void BackgroundChecks::OnThreadFinished() {
  thread_->wait();
  running_ = false;
  emit Finished(passed_ && error_.isEmpty(), limits_, error_);
}

}  // namespace harvane
