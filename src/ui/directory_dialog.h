// SPDX-License-Identifier: GPL-3.0-or-later
// The directory dialog for the source and destination directories.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace harvane {

class UserDialogs;

// A drive list and a directory list: the path from "/" down to the current directory, one entry
// per level, then the current directory's subdirectories.
class TfmBackUp : public QDialog {
  Q_OBJECT

 public:
  explicit TfmBackUp(UserDialogs* dialogs, QWidget* parent = nullptr);

  QPushButton* bnAccept = nullptr;
  QPushButton* bnCancel = nullptr;
  QGroupBox* gbDriveDir = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  QListWidget* DirectoryListBox1 = nullptr;
  bool Accepted = false;

  // The directory last opened in the list.
  QString CurrentDirectory() const { return currentDir_; }
  // Opens a directory in the list, as a double-click on its entry does.
  void OpenDirectory(const QString& path);
  // Opens the entry at the index, as a double-click or Enter on it does.
  void OpenEntry(int index);
  int ItemIndex() const;

  void bnAcceptClick();
  void bnCancelClick();
  void DriveComboBox1Change();

  // "/" and the mount points of mounted block devices.
  static QStringList Drives();
  // Where a new dialog starts: the directory the last one left its list on.
  static QString LastDirectory();

 private:
  void FillList();

  UserDialogs* dialogs_;
  QString currentDir_;
  QStringList entryPaths_;
};

}  // namespace harvane
