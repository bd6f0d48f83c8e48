// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace harvane {
namespace {

// The caption of plain messages. Not the application's display name: Qt would append that to
// the main window's caption.
const QString kApplicationTitle = QStringLiteral("Harvane Log Pre-Processor");

}  // namespace

// Every box carries the standard icon of its kind: a warning for a refusal, a question for a
// question, an error for a failure.
void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, kApplicationTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtUserDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  // Enter answers Yes and Escape No, as the platform's questions do.
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() != QMessageBox::No;
}

void QtUserDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtUserDialogs::ChooseSaveFile(QWidget* parent, SaveDialogState& state, QString& chosen) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (state.Configured) {
    dialog.setWindowTitle(state.Title);
    if (!state.InitialDir.isEmpty()) dialog.setDirectory(state.InitialDir);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !state.OverwritePrompt);
  }
  if (!state.LastFileName.isEmpty()) dialog.selectFile(state.LastFileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  chosen = dialog.selectedFiles().constFirst();
  state.LastFileName = chosen;
  return true;
}

}  // namespace harvane
