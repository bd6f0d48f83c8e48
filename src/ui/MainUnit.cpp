/*
 * Runs the main window: it builds every widget at a fixed position, lets the settings file read
 * and write them through WindowControls, and turns the buttons into directory, file and date
 * choices and a processing run. The constructor's order matters: BuildLayout makes the widgets,
 * WindowControls is made over them, Connect wires the signals, and only then does FormCreate fill
 * the lists and load the settings, so loaded values fire the same reactions as clicks. Every
 * handler runs inside Guarded, which turns any exception into an error box. ValidateRun writes the
 * six period limits into the window's fields, and bnProcessClick reads them back for the run.
 * LogFiles lives from FormCreate to FormDestroy, and settings are saved on every close.
 */
#include "ui/MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "engine/assembly.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "setup/default_periods.h"
#include "setup/file_locations.h"
#include "setup/form_state.h"
#include "setup/settings_file.h"
#include "ui/Calendar.h"
#include "ui/fmBack.h"
#include "ui/radio_group.h"

namespace harvane {

// Window-wide dialog pointers; CalendarDialog falls back to fmCalendar when the options give no
// calendar, and a null one makes date picking do nothing.
TfmMain* fmMain = nullptr;
TfmCalendar* fmCalendar = nullptr;
TfmBackUp* fmBackUp = nullptr;

namespace {

// Passes the explicit length, so a view without a terminating NUL, or with NULs inside it,
// converts in full as UTF-8.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// The reverse of Q: QString::toStdString yields UTF-8, so text read from a widget round-trips with
// text set through Q.
std::string S(const QString& text) {
  return text.toStdString();
}

// Builds a combo or radio item list from runtime strings, such as the hour lists.
QStringList Items(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items)
    list.append(Q(item));
  return list;
}

// The same for fixed compile-time item tables, such as the overrun minutes and header columns.
template <std::size_t N>
QStringList Items(const std::array<std::string_view, N>& items) {
  QStringList list;
  for (std::string_view item : items)
    list.append(Q(item));
  return list;
}

// The status box as the run's status lines: each line shows as it is written.
class MemoStatus : public StatusLines {
 public:
  // The clock starts here, so the first forced repaint comes once 40 ms have passed since
  // construction, not at the first line.
  explicit MemoStatus(QPlainTextEdit* memo) : memo_(memo) { clock_.start(); }
  // A final repaint, so lines added within the last 40 ms still appear before the run returns to
  // the event loop.
  ~MemoStatus() override { memo_->repaint(); }
  void Clear() override { memo_->clear(); }
  void Add(std::string_view line) override {
    memo_->appendPlainText(Q(line));
    // Painting every line of a large run costs more than the run; a few frames a second suffice.
    if (clock_.elapsed() >= 40) {
      // repaint paints at once rather than queueing an update; the run blocks the event loop, so a
      // queued update would not show until it ended. Example: lines at 0, 10 and 45 ms after the
      // start repaint only at 45 ms, and the clock restarts there.
      memo_->repaint();
      clock_.restart();
    }
  }

 private:
  QPlainTextEdit* memo_;
  QElapsedTimer clock_;
};

// The run checks' questions and refusals as message boxes.
class WindowPrompts : public RunPrompts {
 public:
  // Neither pointer is owned; both must outlive the prompts, which only live for one ValidateRun
  // call.
  WindowPrompts(UserDialogs* dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
  void ShowMessage(std::string_view text) override { dialogs_->ShowMessage(parent_, Q(text)); }
  void ShowError(std::string_view text) override { dialogs_->ShowError(parent_, Q(text)); }
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    return dialogs_->AskYesNo(parent_, Q(text), Q(caption));
  }

 private:
  UserDialogs* dialogs_;
  QWidget* parent_;
};

// Restores the normal cursor when the run ends, however it ends.
class BusyCursor {
 public:
  // Override cursors stack; each object pushes one wait cursor and pops exactly one, even when the
  // run throws.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// The settings keys over the window's widgets. Check boxes and radio groups emit their change
// signals, so the reactions run exactly as after a user's click.
class WindowControls : public SettingsControls {
 public:
  // Holds the window by reference and looks up its widget members on every call, so it must not
  // outlive the window.
  explicit WindowControls(TfmMain& w) : w_(w) {}

  // setChecked emits toggled only when the state changes, so loading the same value as the current
  // one runs no reaction.
  bool Checked(SettingKey key) const override { return CheckBox(key)->isChecked(); }
  void SetChecked(SettingKey key, bool checked) override { CheckBox(key)->setChecked(checked); }

  // Radio-group keys are tried first; any other key falls to List, which throws std::logic_error
  // for a key that is not a drop-down list.
  int ItemCount(SettingKey key) const override {
    if (const TRadioGroup* group = Group(key)) return group->Count();
    return List(key)->count();
  }
  std::string ItemText(SettingKey key, int index) const override {
    if (const TRadioGroup* group = Group(key)) return S(group->ItemText(index));
    return S(List(key)->itemText(index));
  }
  int ItemIndex(SettingKey key) const override {
    if (const TRadioGroup* group = Group(key)) return group->ItemIndex();
    return List(key)->currentIndex();
  }
  // For a combo box, index -1 leaves it with no selection.
  void SetItemIndex(SettingKey key, int index) override {
    if (TRadioGroup* group = Group(key)) {
      group->SetItemIndex(index);
    } else {
      List(key)->setCurrentIndex(index);
    }
  }

  // Read-only edits (source and destination) are still written here, so the settings file can set
  // them.
  std::string Text(SettingKey key) const override { return S(Edit(key)->text()); }
  void SetText(SettingKey key, std::string_view text) override { Edit(key)->setText(Q(text)); }

 private:
  // Only these five keys have check boxes; any other key throws std::logic_error, which Guarded
  // shows as an error box, ending the load at that key.
  QCheckBox* CheckBox(SettingKey key) const {
    switch (key) {
      case SettingKey::kWantsPeriods:
        return w_.ckbWantsPeriods;
      case SettingKey::kWantsDefaultPeriods:
        return w_.ckbUseDefaultPeriods;
      case SettingKey::kAllowOverrun:
        return w_.ckbAllowTime;
      case SettingKey::kWantsConvertKHz:
        return w_.ckbConvertKHz;
      case SettingKey::kWantsMode:
        return w_.ckbIncludeMode;
      default:
        throw std::logic_error("not a switch key");
    }
  }
  // nullptr means the key is not a radio group, which sends the caller to the drop-down path.
  TRadioGroup* Group(SettingKey key) const {
    if (key == SettingKey::kProcessPeriodIndex) return w_.rgProcessPeriods;
    if (key == SettingKey::kColSepIndex) return w_.rgSeparator;
    return nullptr;
  }
  QComboBox* List(SettingKey key) const {
    switch (key) {
      case SettingKey::kOverrunMins:
        return w_.cbAllowTime;
      case SettingKey::kPeriod1StartTime:
        return w_.cbPeriod1StartTime;
      case SettingKey::kPeriod1EndTime:
        return w_.cbPeriod1EndTime;
      case SettingKey::kPeriod2StartTime:
        return w_.cbPeriod2StartTime;
      case SettingKey::kPeriod2EndTime:
        return w_.cbPeriod2EndTime;
      case SettingKey::kPeriod3StartTime:
        return w_.cbPeriod3StartTime;
      case SettingKey::kPeriod3EndTime:
        return w_.cbPeriod3EndTime;
      case SettingKey::kHdrCol1:
        return w_.cbHeader1;
      case SettingKey::kHdrCol2:
        return w_.cbHeader2;
      case SettingKey::kHdrCol3:
        return w_.cbHeader3;
      case SettingKey::kHdrCol4:
        return w_.cbHeader4;
      case SettingKey::kHdrCol5:
        return w_.cbHeader5;
      default:
        throw std::logic_error("not a list key");
    }
  }
  QLineEdit* Edit(SettingKey key) const {
    switch (key) {
      case SettingKey::kPeriod1StartDate:
        return w_.ebPeriod1StartDate;
      case SettingKey::kPeriod1EndDate:
        return w_.ebPeriod1EndDate;
      case SettingKey::kPeriod2StartDate:
        return w_.ebPeriod2StartDate;
      case SettingKey::kPeriod2EndDate:
        return w_.ebPeriod2EndDate;
      case SettingKey::kPeriod3StartDate:
        return w_.ebPeriod3StartDate;
      case SettingKey::kPeriod3EndDate:
        return w_.ebPeriod3EndDate;
      case SettingKey::kSourceDir:
        return w_.ebSourceDir;
      case SettingKey::kSourceFileExt:
        return w_.ebExt;
      case SettingKey::kDestinationDir:
        return w_.ebDestinationDir;
      case SettingKey::kHdrOutFile:
        return w_.ebHeaderWriteTo;
      case SettingKey::kSoapboxOutFile:
        return w_.ebSoapboxWriteTo;
      case SettingKey::kQsoOutFile:
        return w_.ebQsoWriteTo;
      case SettingKey::kQsoOutFile2:
        return w_.ebQsoWriteTo2;
      case SettingKey::kQsoOutFile3:
        return w_.ebQsoWriteTo3;
      default:
        throw std::logic_error("not an edit key");
    }
  }

  TfmMain& w_;
};

// Without injected dialogs the window owns a QtUserDialogs; the clock and executable path also get
// real defaults, which tests can replace.
TfmMain::TfmMain(MainWindowOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  if (!options_.Dialogs) ownDialogs_ = std::make_unique<QtUserDialogs>();
  dialogs_ = options_.Dialogs ? options_.Dialogs : ownDialogs_.get();
  if (!options_.Clock) options_.Clock = SystemNow;
  if (options_.ExecutablePath.empty()) options_.ExecutablePath = ExecutablePath();
  setObjectName("fmMain");
  // Closing only hides the window and does not delete it; closeEvent saves the settings either
  // way.
  setAttribute(Qt::WA_DeleteOnClose, false);
  BuildLayout();
  controls_ = std::make_unique<WindowControls>(*this);
  Connect();
  FormCreate();
}

// FormDestroy releases LogFiles before the widgets are torn down.
TfmMain::~TfmMain() {
  FormDestroy();
}

// Catches everything, so no exception leaves a Qt slot; each message gets a final "." and the
// handler's partial changes stay in place.
template <typename Handler>
void TfmMain::Guarded(Handler&& handler) {
  try {
    handler();
  } catch (const EConvertError& e) {
    dialogs_->ShowError(this, Q(e.Message()) + ".");
  } catch (const std::exception& e) {
    dialogs_->ShowError(this, Q(e.what()) + ".");
  } catch (...) {
    dialogs_->ShowError(this, "Unexpected error.");
  }
}

// Read from the options' clock, so the default periods follow an injected date.
int TfmMain::CurrentYear() const {
  return DecodeDate(options_.Clock()).Year;
}

// Absolute geometries and no layout managers, so every position below is in pixels within its
// parent group box.
void TfmMain::BuildLayout() {
  setWindowTitle("Harvane Log Pre-Processor by Pendrake");
  // Outer size 625 x 783 with the usual frame; the controls keep their places when resized.
  resize(617, 752);
  move(429, 118);

  auto group = [](QWidget* parent, const QString& caption, int x, int y, int w, int h) {
    auto* box = new QGroupBox(caption, parent);
    box->setGeometry(x, y, w, h);
    return box;
  };
  auto label = [](QWidget* parent, const QString& text, int x, int y, int w, int h = 20) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
  };
  auto edit = [](QWidget* parent, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 22);
    return e;
  };
  // The placeholder "0000" item gives the list a size hint before FormCreate clears it and fills
  // in the real hours or header columns.
  auto list = [](QWidget* parent, int x, int y, int w) {
    auto* c = new QComboBox(parent);
    c->setEditable(false);
    c->setGeometry(x, y, w, 22);
    c->addItem("0000");
    return c;
  };
  // Auto-default off, so Enter in an edit box never clicks a button.
  auto button = [](QWidget* parent, const QString& text, int x, int y, int w = 60, int h = 24) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
  };
  auto check = [](QWidget* parent, const QString& text, int x, int y, int w) {
    auto* c = new QCheckBox(text, parent);
    c->setGeometry(x, y, w, 20);
    return c;
  };

  // Step 1.
  gbPeriods = group(this, "  Step 1: Specify Periods and Processing   ", 8, 8, 601, 177);
  ckbUseDefaultPeriods = check(gbPeriods, "Use default time periods", 12, 18, 200);
  // Checking here emits no connected signal, since Connect has not run yet; FormCreate runs the
  // box's action explicitly instead.
  ckbUseDefaultPeriods->setChecked(true);
  ckbAllowTime = check(gbPeriods, "Allow time overrun of at most", 318, 18, 208);
  cbAllowTime = new QComboBox(gbPeriods);
  cbAllowTime->setGeometry(528, 17, 42, 22);
  cbAllowTime->addItems(Items(kOverrunMinuteItems));
  Label10 = label(gbPeriods, "mins", 571, 18, 28);

  // Pointers to the member pointers, so the loop can assign the widgets it creates to the named
  // fields.
  std::array<QGroupBox**, 3> periodBoxes = {&gbPeriod1, &gbPeriod2, &gbPeriod3};
  std::array<QLineEdit**, 6> dateEdits = {&ebPeriod1StartDate, &ebPeriod1EndDate,
                                          &ebPeriod2StartDate, &ebPeriod2EndDate,
                                          &ebPeriod3StartDate, &ebPeriod3EndDate};
  std::array<QComboBox**, 6> timeLists = {&cbPeriod1StartTime, &cbPeriod1EndTime,
                                          &cbPeriod2StartTime, &cbPeriod2EndTime,
                                          &cbPeriod3StartTime, &cbPeriod3EndTime};
  // Boxes are 196 px apart, at x 8, 204 and 400; field p*2+row orders the widgets as start then
  // end of each period, matching the settings order.
  for (int p = 0; p < 3; ++p) {
    QGroupBox* box =
        group(gbPeriods, QString("  Period %1  ").arg(p + 1), 8 + p * 196, 38, 190, 90);
    *periodBoxes[static_cast<std::size_t>(p)] = box;
    label(box, "UTC Date         HHMM", 42, 15, 146, 18);
    label(box, "Start", 6, 36, 32);
    label(box, "Stop", 6, 62, 32);
    for (int row = 0; row < 2; ++row) {
      const auto field = static_cast<std::size_t>(p * 2 + row);
      QLineEdit* date = edit(box, 38, 35 + row * 26, 86);
      date->setToolTip("Double-click for calendar");
      // Routes this edit's double clicks to eventFilter, which opens the calendar.
      date->installEventFilter(this);
      *dateEdits[field] = date;
      *timeLists[field] = list(box, 126, 35 + row * 26, 60);
    }
  }
  rgProcessPeriods =
      new TRadioGroup("  Process Periods  ", Items(kProcessPeriodItems), 4, gbPeriods);
  rgProcessPeriods->setGeometry(8, 128, 585, 45);

  // Step 2.
  gbSourceLogs =
      group(this, "  Step2: Specify Source and Destination Directories    ", 8, 192, 601, 73);
  Label11 = label(gbSourceLogs, "Source", 12, 20, 70);
  ebSourceDir = edit(gbSourceLogs, 84, 19, 300);
  // Only BrowseDirectory and the settings load set the directory edits.
  ebSourceDir->setReadOnly(true);
  bnSourceBrowse = button(gbSourceLogs, "Browse", 388, 18);
  Label12 = label(gbSourceLogs, "File Extension", 462, 20, 90);
  ebExt = edit(gbSourceLogs, 552, 19, 40);
  ebExt->setText("log");
  Label14 = label(gbSourceLogs, "Destination", 12, 45, 70);
  ebDestinationDir = edit(gbSourceLogs, 84, 44, 300);
  ebDestinationDir->setReadOnly(true);
  bnDestBrowse = button(gbSourceLogs, "Browse", 388, 43);

  // Step 3.
  gbHeaderOutput =
      group(this, "  Step 3: Specify Output to Capture from Cabrillo Header   ", 8, 272, 601, 105);
  std::array<QComboBox**, 5> headers = {&cbHeader1, &cbHeader2, &cbHeader3, &cbHeader4, &cbHeader5};
  // Column x positions step by 117: 12, 129, 246, 363 and 480.
  for (int i = 0; i < 5; ++i) {
    label(gbHeaderOutput, QString("Column %1").arg(i + 1), 12 + i * 117, 14, 113, 16);
    *headers[static_cast<std::size_t>(i)] = list(gbHeaderOutput, 12 + i * 117, 30, 113);
  }
  rgSeparator = new TRadioGroup("  Column Separators  ", Items(kSeparatorItems), 3, gbHeaderOutput);
  rgSeparator->setGeometry(8, 54, 250, 48);
  gbHeaderOut = group(gbHeaderOutput, "  Write Output to  ", 264, 54, 329, 48);
  ebHeaderWriteTo = edit(gbHeaderOut, 8, 20, 250);
  bnBrowseHeaderOut = button(gbHeaderOut, "Browse", 262, 19);

  // Step 4.
  gbSoapbox = group(this, "  Step 4: Specify Output to Capture from Soapbox Comments (optional)  ",
                    8, 384, 601, 49);
  ebSoapboxWriteTo = edit(gbSoapbox, 76, 19, 465);
  bnBrowseSoapbox = button(gbSoapbox, "Browse", 545, 18, 50);

  // Step 5.
  gbQso = group(this, "  Step 5: Specify Output to Capture from QSOs  ", 8, 436, 601, 113);
  ckbWantsPeriods = check(gbQso, "Create separate QSO file for each period", 12, 17, 280);
  ckbWantsPeriods->setChecked(true);
  ckbConvertKHz = check(gbQso, "Convert KHz to Band", 300, 17, 160);
  ckbConvertKHz->setChecked(true);
  ckbIncludeMode = check(gbQso, "Include Mode", 470, 17, 120);
  std::array<QLabel**, 3> rowLabels = {&lblQso1, &lblQso2, &lblQso3};
  std::array<QLineEdit**, 3> rowEdits = {&ebQsoWriteTo, &ebQsoWriteTo2, &ebQsoWriteTo3};
  std::array<QPushButton**, 3> rowButtons = {&bnBrowseQso, &bnBrowseQso2, &bnBrowseQso3};
  // QSO rows sit at y 40, 64 and 88; each label is one pixel lower and each button one pixel
  // higher to line up with the edit.
  for (int r = 0; r < 3; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const int y = 40 + r * 24;
    *rowLabels[i] = label(gbQso, QString("Period %1").arg(r + 1), 12, y + 1, 60);
    *rowEdits[i] = edit(gbQso, 76, y, 465);
    *rowButtons[i] = button(gbQso, "Browse", 545, y - 1, 50);
  }

  // Status and buttons.
  gbStatus = group(this, "  Status  ", 8, 560, 601, 161);
  moStatus = new QPlainTextEdit(gbStatus);
  moStatus->setGeometry(8, 18, 585, 135);
  moStatus->setReadOnly(true);
  // No scroll bars and no wrapping: the box shows only its visible part, and long lines are cut
  // off at the right.
  moStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  moStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  moStatus->setLineWrapMode(QPlainTextEdit::NoWrap);
  bnProcess = button(this, "Process", 244, 726, 62, 24);
  bnCancel = button(this, "Cancel", 312, 726, 62, 24);

  const std::pair<QObject*, const char*> names[] = {
      {gbPeriods, "gbPeriods"},
      {ckbUseDefaultPeriods, "ckbUseDefaultPeriods"},
      {ckbAllowTime, "ckbAllowTime"},
      {cbAllowTime, "cbAllowTime"},
      {Label10, "Label10"},
      {gbPeriod1, "gbPeriod1"},
      {gbPeriod2, "gbPeriod2"},
      {gbPeriod3, "gbPeriod3"},
      {ebPeriod1StartDate, "ebPeriod1StartDate"},
      {ebPeriod1EndDate, "ebPeriod1EndDate"},
      {ebPeriod2StartDate, "ebPeriod2StartDate"},
      {ebPeriod2EndDate, "ebPeriod2EndDate"},
      {ebPeriod3StartDate, "ebPeriod3StartDate"},
      {ebPeriod3EndDate, "ebPeriod3EndDate"},
      {cbPeriod1StartTime, "cbPeriod1StartTime"},
      {cbPeriod1EndTime, "cbPeriod1EndTime"},
      {cbPeriod2StartTime, "cbPeriod2StartTime"},
      {cbPeriod2EndTime, "cbPeriod2EndTime"},
      {cbPeriod3StartTime, "cbPeriod3StartTime"},
      {cbPeriod3EndTime, "cbPeriod3EndTime"},
      {rgProcessPeriods, "rgProcessPeriods"},
      {gbSourceLogs, "gbSourceLogs"},
      {Label11, "Label11"},
      {ebSourceDir, "ebSourceDir"},
      {bnSourceBrowse, "bnSourceBrowse"},
      {Label12, "Label12"},
      {ebExt, "ebExt"},
      {Label14, "Label14"},
      {ebDestinationDir, "ebDestinationDir"},
      {bnDestBrowse, "bnDestBrowse"},
      {gbHeaderOutput, "gbHeaderOutput"},
      {cbHeader1, "cbHeader1"},
      {cbHeader2, "cbHeader2"},
      {cbHeader3, "cbHeader3"},
      {cbHeader4, "cbHeader4"},
      {cbHeader5, "cbHeader5"},
      {rgSeparator, "rgSeparator"},
      {gbHeaderOut, "gbHeaderOut"},
      {ebHeaderWriteTo, "ebHeaderWriteTo"},
      {bnBrowseHeaderOut, "bnBrowseHeaderOut"},
      {gbSoapbox, "gbSoapbox"},
      {ebSoapboxWriteTo, "ebSoapboxWriteTo"},
      {bnBrowseSoapbox, "bnBrowseSoapbox"},
      {gbQso, "gbQso"},
      {ckbWantsPeriods, "ckbWantsPeriods"},
      {ckbConvertKHz, "ckbConvertKHz"},
      {ckbIncludeMode, "ckbIncludeMode"},
      {lblQso1, "lblQso1"},
      {lblQso2, "lblQso2"},
      {lblQso3, "lblQso3"},
      {ebQsoWriteTo, "ebQsoWriteTo"},
      {ebQsoWriteTo2, "ebQsoWriteTo2"},
      {ebQsoWriteTo3, "ebQsoWriteTo3"},
      {bnBrowseQso, "bnBrowseQso"},
      {bnBrowseQso2, "bnBrowseQso2"},
      {bnBrowseQso3, "bnBrowseQso3"},
      {gbStatus, "gbStatus"},
      {moStatus, "moStatus"},
      {bnProcess, "bnProcess"},
      {bnCancel, "bnCancel"},
  };
  // Gives each widget its member's name as its object name, so it can be found by name.
  for (const auto& [object, name] : names)
    object->setObjectName(name);
}

void TfmMain::Connect() {
  // toggled fires for programmatic changes as well, so the settings load and FormCreate's lists
  // run this reaction too.
  connect(ckbUseDefaultPeriods, &QCheckBox::toggled, this,
          [this] { Guarded([this] { ckbUseDefaultPeriodsClick(); }); });
  connect(rgProcessPeriods, &TRadioGroup::ItemIndexChanged, this,
          [this] { Guarded([this] { rgProcessPeriodsClick(); }); });
  const std::pair<QPushButton*, void (TfmMain::*)()> clicks[] = {
      {bnSourceBrowse, &TfmMain::bnSourceBrowseClick},
      {bnDestBrowse, &TfmMain::bnDestBrowseClick},
      {bnBrowseHeaderOut, &TfmMain::bnBrowseHeaderOutClick},
      {bnBrowseSoapbox, &TfmMain::bnBrowseSoapboxClick},
      {bnBrowseQso, &TfmMain::bnBrowseQsoClick},
      {bnBrowseQso2, &TfmMain::bnBrowseQso2Click},
      {bnBrowseQso3, &TfmMain::bnBrowseQso3Click},
      {bnProcess, &TfmMain::bnProcessClick},
      {bnCancel, &TfmMain::bnCancelClick},
  };
  // The init-capture copies the member pointer into the lambda, because the clicks array is gone
  // once Connect returns.
  for (const auto& [button, handler] : clicks) {
    connect(button, &QPushButton::clicked, this,
            [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
}

// A double click on an enabled date field runs its picker and is consumed, so the edit does not
// also select a word; a disabled field is passed on.
bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    const std::pair<QLineEdit*, void (TfmMain::*)()> fields[] = {
        {ebPeriod1StartDate, &TfmMain::ebPeriod1StartDateDblClick},
        {ebPeriod1EndDate, &TfmMain::ebPeriod1EndDateDblClick},
        {ebPeriod2StartDate, &TfmMain::ebPeriod2StartDateDblClick},
        {ebPeriod2EndDate, &TfmMain::ebPeriod2EndDateDblClick},
        {ebPeriod3StartDate, &TfmMain::ebPeriod3StartDateDblClick},
        {ebPeriod3EndDate, &TfmMain::ebPeriod3EndDateDblClick},
    };
    for (const auto& [field, handler] : fields) {
      if (watched == field && field->isEnabled()) {
        Guarded([this, handler = handler] { (this->*handler)(); });
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Hour lists must be filled before the default-periods action, whose findText lookups would
// otherwise find only "0000" and clear each selection.
void TfmMain::FormCreate() {
  // The hour lists.
  const std::array<QComboBox*, 3> starts = {cbPeriod1StartTime, cbPeriod2StartTime,
                                            cbPeriod3StartTime};
  const std::array<QComboBox*, 3> ends = {cbPeriod1EndTime, cbPeriod2EndTime, cbPeriod3EndTime};
  for (QComboBox* c : starts) {
    c->clear();
    c->addItems(Items(StartTimeItems()));
  }
  for (QComboBox* c : ends) {
    c->clear();
    c->addItems(Items(EndTimeItems()));
  }
  // The default-periods box starts checked: its action for the current state.
  Guarded([this] { ckbUseDefaultPeriodsClick(); });
  cbAllowTime->setCurrentIndex(0);
  const std::array<QComboBox*, 5> headers = {cbHeader1, cbHeader2, cbHeader3, cbHeader4, cbHeader5};
  // Each header column starts on a different item: column 1 on the first item, column 5 on the
  // fifth.
  for (std::size_t i = 0; i < headers.size(); ++i) {
    headers[i]->clear();
    headers[i]->addItems(Items(kHeaderColumnItems));
    headers[i]->setCurrentIndex(static_cast<int>(i));
  }
  rgSeparator->SetItemIndex(0);
  rgProcessPeriods->SetItemIndex(0);
  // The paths must be decided before LoadSettings, which reads SettingsPath.
  SetFilePaths();
  setWindowTitle("Harvane Log Pre-Processor by Pendrake [Built: " +
                 Q(FormatShortStamp(FileDateTime(options_.ExecutablePath))) + "]");
  // Loaded last, so the file's values override every default set above; a failed load leaves the
  // keys before it applied.
  Guarded([this] { LoadSettings(); });
  LogFiles = std::make_unique<TLogList>();
}

void TfmMain::FormClose() {
  SaveSettings();
}

void TfmMain::FormDestroy() {
  LogFiles.reset();
}

// Accepted even if saving throws, so a failed save never keeps the window open.
void TfmMain::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  event->accept();
}

void TfmMain::SetFilePaths() {
  // AppDir, SettingsPath and ErrorsPath come from one decision based on the executable's
  // environment.
  const FileLocations paths = DecideFileLocations(ProcessEnvironment(options_.ExecutablePath));
  AppDir = paths.AppDir;
  SettingsPath = paths.SettingsPath;
  ErrorsPath = paths.ErrorsPath;
  // Every run appends to the errors file; its folder is there from the start.
  MakeFolderFor(ErrorsPath);
}

void TfmMain::LoadSettings() {
  // Qualified because this member shares the free function's name; the default rule applies an
  // empty value for a missing key, and only a failure is shown, never missing or unknown keys.
  const SettingsLoadResult result = harvane::LoadSettings(SettingsPath, *controls_);
  if (result.Failed()) dialogs_->ShowError(this, Q(LoadFailureText(SettingsPath, result)) + ".");
}

void TfmMain::SaveSettings() {
  // The folder is made first, so the first save on a fresh setup can create the file.
  MakeFolderFor(SettingsPath);
  harvane::SaveSettings(SettingsPath, *controls_);
}

void TfmMain::SetDefaultPeriods() {
  const PeriodTexts periods = DefaultPeriods(CurrentYear());
  const std::array<QLineEdit*, 6> dates = {ebPeriod1StartDate, ebPeriod1EndDate,
                                           ebPeriod2StartDate, ebPeriod2EndDate,
                                           ebPeriod3StartDate, ebPeriod3EndDate};
  const std::array<QComboBox*, 6> times = {cbPeriod1StartTime, cbPeriod1EndTime,
                                           cbPeriod2StartTime, cbPeriod2EndTime,
                                           cbPeriod3StartTime, cbPeriod3EndTime};
  for (std::size_t i = 0; i < dates.size(); ++i) {
    // findText gives -1 when a default time is not among the items, which leaves that list with no
    // selection.
    times[i]->setCurrentIndex(times[i]->findText(Q(periods.Times[i])));
    dates[i]->setText(Q(periods.Dates[i]));
  }
}

void TfmMain::SetPeriodFieldsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           ebPeriod1StartDate, ebPeriod1EndDate, ebPeriod2StartDate, ebPeriod2EndDate,
           ebPeriod3StartDate, ebPeriod3EndDate, cbPeriod1StartTime, cbPeriod1EndTime,
           cbPeriod2StartTime, cbPeriod2EndTime, cbPeriod3StartTime, cbPeriod3EndTime}) {
    w->setEnabled(enabled);
  }
}

void TfmMain::DisablePeriodFields() {
  SetPeriodFieldsEnabled(false);
}

void TfmMain::EnablePeriodFields() {
  SetPeriodFieldsEnabled(true);
}

// Unchecking only unlocks the fields; whatever dates and times they hold stay.
void TfmMain::ckbUseDefaultPeriodsClick() {
  if (ckbUseDefaultPeriods->isChecked()) {
    SetDefaultPeriods();
    DisablePeriodFields();
  } else {
    EnablePeriodFields();
  }
}

void TfmMain::rgProcessPeriodsClick() {
  const std::optional<std::array<bool, 3>> rows =
      ReactToProcessPeriods(rgProcessPeriods->ItemIndex());
  // No result means the rows keep their current state.
  if (!rows) return;
  const std::array<QPushButton*, 3> buttons = {bnBrowseQso, bnBrowseQso2, bnBrowseQso3};
  const std::array<QLineEdit*, 3> edits = {ebQsoWriteTo, ebQsoWriteTo2, ebQsoWriteTo3};
  const std::array<QLabel*, 3> labels = {lblQso1, lblQso2, lblQso3};
  for (std::size_t i = 0; i < 3; ++i)
    buttons[i]->setVisible((*rows)[i]);
  // Label, path and enabled states follow each row's button.
  for (std::size_t i = 0; i < 3; ++i) {
    // isHidden reflects the explicit setVisible call, while isVisible would be false for
    // everything while the window itself is not yet shown during FormCreate.
    const bool shown = !buttons[i]->isHidden();
    labels[i]->setVisible(shown);
    edits[i]->setVisible(shown);
    edits[i]->setEnabled(shown);
    buttons[i]->setEnabled(shown);
  }
}

// Adds two states the settings do not hold: the first date edit stands for all twelve period
// fields, and each QSO row counts as shown when its button is.
FormState TfmMain::Snapshot() const {
  FormState state = CaptureFormState(*controls_);
  state.PeriodFieldsEnabled = ebPeriod1StartDate->isEnabled();
  state.QsoRowShown = {!bnBrowseQso->isHidden(), !bnBrowseQso2->isHidden(),
                       !bnBrowseQso3->isHidden()};
  return state;
}

std::string TfmMain::DescribeQsoOutput(std::size_t size) const {
  return harvane::DescribeQsoOutput(ckbWantsPeriods->isChecked(), rgProcessPeriods->ItemIndex(),
                                    size);
}

bool TfmMain::ValidateRun() {
  const FormState state = Snapshot();
  // Starts from the limits of the previous run, so a field that fails conversion leaves the old
  // value in its place.
  PeriodLimits limits{Period1Start, Period1End, Period2Start, Period2End, Period3Start, Period3End};
  WindowPrompts prompts(dialogs_, this);
  // The limits converted before a failing field keep their new values.
  struct StoreLimits {
    TfmMain& w;
    PeriodLimits& l;
    ~StoreLimits() {
      w.Period1Start = l.Period1Start;
      w.Period1End = l.Period1End;
      w.Period2Start = l.Period2Start;
      w.Period2End = l.Period2End;
      w.Period3Start = l.Period3Start;
      w.Period3End = l.Period3End;
    }
  } store{*this, limits};
  return harvane::ValidateRun(state, RunFiles{SettingsPath, ErrorsPath}, limits, prompts);
}

void TfmMain::bnProcessClick() {
  if (!ValidateRun()) return;
  // Reads back the limits ValidateRun just stored.
  const PeriodLimits limits{Period1Start, Period1End,   Period2Start,
                            Period2End,   Period3Start, Period3End};
  const RunInputs inputs = MakeRunInputs(Snapshot(), limits, ErrorsPath);
  // Declared before the status, so it is destroyed after it: the final repaint happens while the
  // wait cursor still shows, and the cursor returns even if AssembleLogs throws into Guarded.
  const BusyCursor busy;
  MemoStatus status(moStatus);
  AssembleLogs(inputs, *LogFiles, status);
}

void TfmMain::bnCancelClick() {
  close();
}

// An injected calendar wins over the window-wide one.
TfmCalendar* TfmMain::CalendarDialog() const {
  return options_.Calendar ? options_.Calendar : fmCalendar;
}

void TfmMain::PickDate(QLineEdit* field, const char* caption) {
  TfmCalendar* calendar = CalendarDialog();
  if (!calendar) return;
  calendar->setWindowTitle(caption);
  // Casting to long drops the fraction of the clock's value, which is its time of day, so the
  // calendar opens on today's date whatever the field holds; for example 45000.75 becomes 45000.
  calendar->SetDate(TDateTime(static_cast<double>(static_cast<long>(options_.Clock().Value))));
  CenterOnMainForm(calendar);
  calendar->exec();
  // Applied is set only by the dialog's Apply button, so Cancel, Escape or closing the window
  // leaves the field unchanged.
  if (calendar->Applied) field->setText(Q(FormatDayMonthYear(calendar->Date())));
}

void TfmMain::ebPeriod1StartDateDblClick() {
  PickDate(ebPeriod1StartDate, "Setting Period1 Start Date");
}
void TfmMain::ebPeriod1EndDateDblClick() {
  PickDate(ebPeriod1EndDate, "Setting Period 1 End Date");
}
void TfmMain::ebPeriod2StartDateDblClick() {
  PickDate(ebPeriod2StartDate, "Setting Period 2 Start Date");
}
void TfmMain::ebPeriod2EndDateDblClick() {
  PickDate(ebPeriod2EndDate, "Setting Period 2 End Date");
}
void TfmMain::ebPeriod3StartDateDblClick() {
  PickDate(ebPeriod3StartDate, "Setting Period 3 Start Date");
}
void TfmMain::ebPeriod3EndDateDblClick() {
  PickDate(ebPeriod3EndDate, "Setting Period 3 End Date");
}

void TfmMain::BrowseDirectory(QLineEdit* target, QLineEdit* other) {
  // The dialog has no parent, so it is centered on the window by hand before exec.
  TfmBackUp dialog(dialogs_, nullptr);
  CenterOnMainForm(&dialog);
  dialog.exec();
  if (!dialog.Accepted) return;
  // The root entry changes nothing.
  if (dialog.ItemIndex() <= 0) return;
  const QString chosen = dialog.CurrentDirectory();
  // The comparison ignores letter case, so "C:\Logs" and "c:\logs" count as the same directory and
  // the target keeps its text.
  if (other->text().compare(chosen, Qt::CaseInsensitive) == 0) {
    dialogs_->ShowMessage(this, "NOTE:Source and Destination directories must be different");
    return;
  }
  target->setText(chosen);
  // The cursor goes to the end, so the last part of a long path is what shows in the narrow edit.
  target->setCursorPosition(static_cast<int>(chosen.size()));
}

void TfmMain::bnSourceBrowseClick() {
  BrowseDirectory(ebSourceDir, ebDestinationDir);
}
void TfmMain::bnDestBrowseClick() {
  BrowseDirectory(ebDestinationDir, ebSourceDir);
}

void TfmMain::BrowseOutput(QLineEdit* target, const QString* title) {
  // Only the header and soapbox buttons configure SaveDialog1; the QSO buttons reuse whatever it
  // last held, including its title and the destination directory as it stood at that time.
  if (title) {
    SaveDialog1.Configured = true;
    SaveDialog1.Title = *title;
    SaveDialog1.InitialDir = ebDestinationDir->text();
    SaveDialog1.OverwritePrompt = true;
    SaveDialog1.KeepWorkingDir = true;
  }
  QString chosen;
  // The target changes only when a file is chosen; cancelling keeps its text.
  if (dialogs_->ChooseSaveFile(this, SaveDialog1, chosen)) target->setText(chosen);
}

void TfmMain::bnBrowseHeaderOutClick() {
  const QString title = "Save Header Info To ";
  BrowseOutput(ebHeaderWriteTo, &title);
}
void TfmMain::bnBrowseSoapboxClick() {
  const QString title = "Save Soapbox Info To ";
  BrowseOutput(ebSoapboxWriteTo, &title);
}
void TfmMain::bnBrowseQsoClick() {
  BrowseOutput(ebQsoWriteTo, nullptr);
}
void TfmMain::bnBrowseQso2Click() {
  BrowseOutput(ebQsoWriteTo2, nullptr);
}
void TfmMain::bnBrowseQso3Click() {
  BrowseOutput(ebQsoWriteTo3, nullptr);
}

void TfmMain::CenterOnMainForm(QWidget* form) const {
  const QRect main = frameGeometry();
  const int left = main.x();
  const int top = main.y();
  const int right = left + main.width();
  const int bottom = top + main.height();
  const int width = form->frameGeometry().width();
  const int height = form->frameGeometry().height();
  // Centers the form's outer frame on the window's outer frame; with the window at 429,118 sized
  // 625 x 783 and a form of 281 x 300, the form moves to 601,359, since 783 - 300 = 483 and
  // integer division halves it to 241.
  form->move(left + (right - left - width) / 2, top + (bottom - top - height) / 2);
}

}  // namespace harvane
