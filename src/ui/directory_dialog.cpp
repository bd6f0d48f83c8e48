// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/directory_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTextStream>
#include <QVBoxLayout>

#include "ui/user_dialogs.h"

namespace harvane {
namespace {

// Function-local static shared by every TfmBackUp in the process. It starts empty, OpenDirectory
// overwrites it with each directory it opens, and LastDirectory reads it, so a new dialog reopens
// where the previous one left its list.
QString& LastOpened() {
  static QString last;
  return last;
}

// Mount points in /proc/self/mounts are written with octal escapes for blanks and the like.
QString UnescapeMountPath(const QString& text) {
  // Works on UTF-8 bytes, so an escaped byte can be one part of a multibyte character. Example:
  // "/media/a\040b" reaches the backslash, reads the three digits "040" as octal 32, appends a
  // space and skips the digits, giving "/media/a b".
  QByteArray out;
  const QByteArray in = text.toUtf8();
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] >= '0' && in[i + 1] <= '7') {
      out.append(static_cast<char>(in.mid(i + 1, 3).toInt(nullptr, 8)));
      i += 3;
    } else {
      out.append(in[i]);
    }
  }
  return QString::fromUtf8(out);
}

// Makes a relative path absolute against the working directory and drops ".", ".." and doubled
// slashes, so the comparisons in OpenDirectory see one spelling of each path.
QString Clean(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

TfmBackUp::TfmBackUp(UserDialogs* dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialogs_(dialogs) {
  setObjectName("fmBackUp");
  setWindowTitle("Source of Logs");

  bnAccept = new QPushButton("Apply", this);
  bnAccept->setObjectName("bnAccept");
  bnCancel = new QPushButton("Cancel", this);
  bnCancel->setObjectName("bnCancel");
  gbDriveDir = new QGroupBox("  Drive/Directory  ", this);
  gbDriveDir->setObjectName("gbDriveDir");
  DriveComboBox1 = new QComboBox(gbDriveDir);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DirectoryListBox1 = new QListWidget(gbDriveDir);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  // Room for a path of about 35 characters and ten levels, in whatever font.
  const QFontMetrics metrics(font());
  // The size is in font units, so the list grows with the user's font rather than staying at a
  // fixed pixel size.
  DirectoryListBox1->setMinimumSize(35 * metrics.averageCharWidth(), 10 * metrics.lineSpacing());

  auto* lists = new QVBoxLayout(gbDriveDir);
  lists->setContentsMargins(12, 6, 12, 12);
  lists->setSpacing(6);
  lists->addWidget(DriveComboBox1);
  lists->addWidget(DirectoryListBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bnAccept);
  buttons->addSpacing(metrics.height());
  buttons->addWidget(bnCancel);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 8, 6, 10);
  column->setSpacing(16);
  column->addWidget(gbDriveDir, 1);
  column->addLayout(buttons);
  // Not resizable: the dialog takes the size its font asks for.
  column->setSizeConstraint(QLayout::SetFixedSize);
  // Neither button may become the default: Enter on the directory list opens the entry.
  bnAccept->setAutoDefault(false);
  bnCancel->setAutoDefault(false);
  setTabOrder(bnAccept, bnCancel);
  setTabOrder(bnCancel, DriveComboBox1);
  setTabOrder(DriveComboBox1, DirectoryListBox1);

  // Mounts are read once, here; a device mounted while the dialog is open does not appear in the
  // list.
  DriveComboBox1->addItems(Drives());

  connect(bnAccept, &QPushButton::clicked, this, &TfmBackUp::bnAcceptClick);
  connect(bnCancel, &QPushButton::clicked, this, &TfmBackUp::bnCancelClick);
  connect(DirectoryListBox1, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OpenEntry(DirectoryListBox1->row(item)); });
  // Escape closes the dialog wherever the focus is, and no control sees it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TfmBackUp::bnCancelClick);

  // Done before the combo's change signal is connected, so neither addItems' first selection nor
  // this call triggers DriveComboBox1Change.
  OpenDirectory(LastDirectory());
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TfmBackUp::DriveComboBox1Change);
}

// "/" is always first, and it is all the list holds when the mounts file cannot be opened. Fields
// are space-separated: device, then mount point. Only lines whose device is under /dev/ are kept,
// and a point mounted twice is listed once.
QStringList TfmBackUp::Drives() {
  QStringList drives{"/"};
  QFile mounts("/proc/self/mounts");
  if (!mounts.open(QIODevice::ReadOnly | QIODevice::Text)) return drives;
  QTextStream in(&mounts);
  for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
    const QStringList fields = line.split(' ');
    if (fields.size() < 2 || !fields[0].startsWith("/dev/")) continue;
    const QString point = UnescapeMountPath(fields[1]);
    if (!drives.contains(point)) drives.append(point);
  }
  return drives;
}

// On the first call in the process it falls back to the working directory and remembers that.
QString TfmBackUp::LastDirectory() {
  if (LastOpened().isEmpty()) LastOpened() = QDir::currentPath();
  return LastOpened();
}

// -1 when no row is current.
int TfmBackUp::ItemIndex() const {
  return DirectoryListBox1->currentRow();
}

// Example: after a stick mounted at /media/usb is removed, "/media/usb/logs" walks up to "/media"
// if that still exists. The loop stops at "/" whatever happens.
void TfmBackUp::OpenDirectory(const QString& path) {
  currentDir_ = Clean(path);
  // A directory that has gone since opens its nearest existing parent.
  while (currentDir_ != "/" && !QDir(currentDir_).exists()) {
    currentDir_ = Clean(currentDir_ + "/..");
  }
  LastOpened() = currentDir_;
  FillList();
  // The drive list follows the mount that holds the directory.
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < DriveComboBox1->count(); ++i) {
    const QString drive = DriveComboBox1->itemText(i);
    // The drive must match on a whole path component: "/media/usbX/a" does not match "/media/usb".
    // The longest matching drive wins, and "/" matches everything as the fallback.
    const bool holds = drive == "/" || currentDir_ == drive || currentDir_.startsWith(drive + "/");
    if (holds && drive.size() > bestLength) {
      best = i;
      bestLength = drive.size();
    }
  }
  if (best >= 0 && best != DriveComboBox1->currentIndex()) {
    // Without the blocker, DriveComboBox1Change would reopen the drive's root and lose the
    // directory just opened.
    const QSignalBlocker block(DriveComboBox1);
    DriveComboBox1->setCurrentIndex(best);
  }
}

void TfmBackUp::OpenEntry(int index) {
  // Out-of-range indexes, including -1, are ignored.
  if (index < 0 || index >= entryPaths_.size()) return;
  OpenDirectory(entryPaths_[index]);
}

void TfmBackUp::FillList() {
  DirectoryListBox1->clear();
  entryPaths_.clear();
  // One entry per level from the root down to the current directory.
  const QStringList levels = currentDir_.split('/', Qt::SkipEmptyParts);
  QString path = "/";
  DirectoryListBox1->addItem("/");
  entryPaths_.append(path);
  QString indent = "  ";
  for (const QString& level : levels) {
    // Avoids "//" when the parent is the root.
    path = path == "/" ? "/" + level : path + "/" + level;
    DirectoryListBox1->addItem(indent + level);
    entryPaths_.append(path);
    indent += "  ";
  }
  const int currentRow = DirectoryListBox1->count() - 1;
  // An unreadable directory simply shows no subdirectories.
  const QStringList subdirs =
      QDir(currentDir_).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString& sub : subdirs) {
    DirectoryListBox1->addItem(indent + sub);
    entryPaths_.append(path == "/" ? "/" + sub : path + "/" + sub);
  }
  // A row is always current after this, so Apply normally succeeds. The directory to use is
  // currentDir_, which may differ from a row that is only highlighted.
  DirectoryListBox1->setCurrentRow(currentRow);
}

void TfmBackUp::bnAcceptClick() {
  if (ItemIndex() >= 0) {
    Accepted = true;
    close();
    return;
  }
  // With no dialogs_ object, the click does nothing.
  if (dialogs_) dialogs_->ShowMessage(this, "Please specify a path to the logs");
}

void TfmBackUp::bnCancelClick() {
  close();
}

void TfmBackUp::DriveComboBox1Change() {
  const QString drive = DriveComboBox1->currentText();
  // An empty combo text, from a list with no items, is ignored.
  if (!drive.isEmpty()) OpenDirectory(drive);
}

}  // namespace harvane
