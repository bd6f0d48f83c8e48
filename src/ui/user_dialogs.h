// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and the file-save dialog behind one interface, so tests can script the answers.
#pragma once

#include <QString>

class QWidget;

namespace harvane {

// What the shared save dialog keeps between uses.
struct SaveDialogState {
  bool Configured = false;  // false until a header or soapbox Browse has set it up
  QString Title;
  QString InitialDir;
  bool OverwritePrompt = false;
  bool KeepWorkingDir = false;
  QString LastFileName;
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // A refusal or a note with an OK button and the warning icon.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // A question with Yes and No and the question icon; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
  // An error box for a failure: an error raised in a handler, a run that failed.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // Shows the save dialog; true and the chosen full path when the user confirms a file.
  virtual bool ChooseSaveFile(QWidget* parent, SaveDialogState& state, QString& chosen) = 0;
};

// The real dialogs.
class QtUserDialogs : public UserDialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool ChooseSaveFile(QWidget* parent, SaveDialogState& state, QString& chosen) override;
};

}  // namespace harvane
