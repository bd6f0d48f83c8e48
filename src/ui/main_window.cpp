// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <stdexcept>
#include <variant>

#include "engine/assembly.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/text.h"
#include "setup/default_periods.h"
#include "setup/file_locations.h"
#include "setup/form_state.h"
#include "setup/settings_file.h"
#include "ui/background_checks.h"
#include "ui/background_run.h"
#include "ui/calendar_dialog.h"
#include "ui/directory_dialog.h"
#include "ui/error_text.h"
#include "ui/log_table.h"
#include "ui/outcome_line.h"
#include "ui/qt_text.h"
#include "ui/radio_group.h"
#include "ui/sized_widgets.h"

namespace harvane {

// This is the shared calendar dialog, used when the options name none. PickDate does nothing while
// both are null.
TfmCalendar* fmCalendar = nullptr;

namespace {

// The run checks' questions and refusals as message boxes.
class WindowPrompts : public RunPrompts {
 public:
  // The prompts borrow the dialogs and the parent and own neither. ValidateRun builds one on the
  // stack for a single check.
  WindowPrompts(UserDialogs* dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
  // A path goes on the box's second line.
  void ShowMessage(std::string_view text, std::string_view path) override {
    dialogs_->ShowMessage(parent_, WithPath(text, path));
  }
  void ShowError(std::string_view text, std::string_view path) override {
    dialogs_->ShowError(parent_, WithPath(text, path));
  }
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    // Returns the user's answer. The caption becomes the box's title.
    return dialogs_->AskYesNo(parent_, Q(text), Q(caption));
  }

 private:
  // An empty path leaves the text alone. Otherwise Shown(path) goes on a second line, as "text" +
  // newline + the shown path.
  static QString WithPath(std::string_view text, std::string_view path) {
    return path.empty() ? Q(text) : Q(text) + "\n" + Q(Shown(path));
  }

  UserDialogs* dialogs_;
  QWidget* parent_;
};

}  // namespace

namespace {

using enum SettingKey;

// The window's control for each settings key, in the order of SettingKey.
using ControlMember =
    std::variant<QCheckBox * TfmMain::*, QComboBox * TfmMain::*, TRadioGroup * TfmMain::*,
                 QLineEdit * TfmMain::*, QSpinBox * TfmMain::*>;
struct KeyControl {
  SettingKey Key;
  ControlMember Control;
};
// Entry i belongs to the key whose value is i. InKeyOrder checks this when the code is compiled,
// and WindowControls indexes the table by the key's value.
constexpr KeyControl kKeyControls[] = {
    {kWantsPeriods, &TfmMain::ckbWantsPeriods},
    {kWantsDefaultPeriods, &TfmMain::ckbUseDefaultPeriods},
    {kAllowOverrun, &TfmMain::ckbAllowTime},
    {kOverrunMins, &TfmMain::cbAllowTime},
    {kPeriod1StartDate, &TfmMain::ebPeriod1StartDate},
    {kPeriod1StartTime, &TfmMain::cbPeriod1StartTime},
    {kPeriod1EndDate, &TfmMain::ebPeriod1EndDate},
    {kPeriod1EndTime, &TfmMain::cbPeriod1EndTime},
    {kPeriod2StartDate, &TfmMain::ebPeriod2StartDate},
    {kPeriod2StartTime, &TfmMain::cbPeriod2StartTime},
    {kPeriod2EndDate, &TfmMain::ebPeriod2EndDate},
    {kPeriod2EndTime, &TfmMain::cbPeriod2EndTime},
    {kPeriod3StartDate, &TfmMain::ebPeriod3StartDate},
    {kPeriod3StartTime, &TfmMain::cbPeriod3StartTime},
    {kPeriod3EndDate, &TfmMain::ebPeriod3EndDate},
    {kPeriod3EndTime, &TfmMain::cbPeriod3EndTime},
    {kProcessPeriodIndex, &TfmMain::rgProcessPeriods},
    {kSourceDir, &TfmMain::ebSourceDir},
    {kSourceFileExt, &TfmMain::ebExt},
    {kDestinationDir, &TfmMain::ebDestinationDir},
    {kHdrCol1, &TfmMain::cbHeader1},
    {kHdrCol2, &TfmMain::cbHeader2},
    {kHdrCol3, &TfmMain::cbHeader3},
    {kHdrCol4, &TfmMain::cbHeader4},
    {kHdrCol5, &TfmMain::cbHeader5},
    {kColSepIndex, &TfmMain::rgSeparator},
    {kHdrOutFile, &TfmMain::ebHeaderWriteTo},
    {kSoapboxOutFile, &TfmMain::ebSoapboxWriteTo},
    {kQsoOutFile, &TfmMain::ebQsoWriteTo},
    {kQsoOutFile2, &TfmMain::ebQsoWriteTo2},
    {kQsoOutFile3, &TfmMain::ebQsoWriteTo3},
    {kWantsConvertKHz, &TfmMain::ckbConvertKHz},
    {kWantsMode, &TfmMain::ckbIncludeMode},
    {kXcheck, &TfmMain::ckbCrossCheck},
    {kXcheckMinutes, &TfmMain::sbXcheckMinutes},
    {kXcheckMatchMode, &TfmMain::ckbXcheckMatchMode},
    {kXcheckOutFile, &TfmMain::ebXcheckWriteTo},
    {kQsoBandDesignators, &TfmMain::ckbBandDesignators},
};

// Each entry's key must equal its position, no member pointer may be null, and the table must have
// exactly kSettingCount rows. For example, swapping the first two rows puts key 1 at index 0, and
// the static_assert then stops the build.
constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < std::size(kKeyControls); ++i) {
    if (static_cast<std::size_t>(kKeyControls[i].Key) != i) return false;
    if (std::visit([](auto member) { return member == nullptr; }, kKeyControls[i].Control))
      return false;
  }
  return std::size(kKeyControls) == kSettingCount;
}
static_assert(InKeyOrder(), "one control per key, in the order of SettingKey");

// Every key's control is of the kind its stored form asks for.
constexpr bool FitsItsForm(const ControlMember& control, SettingForm form) {
  switch (form) {
    case SettingForm::kSwitch:
      return std::holds_alternative<QCheckBox * TfmMain::*>(control);
    case SettingForm::kListText:
      return std::holds_alternative<QComboBox * TfmMain::*>(control);
    case SettingForm::kIndex:
      return std::holds_alternative<TRadioGroup * TfmMain::*>(control);
    case SettingForm::kEditText:
      return std::holds_alternative<QLineEdit * TfmMain::*>(control) ||
             std::holds_alternative<QSpinBox * TfmMain::*>(control);
  }
  // This is reached only for a form value outside the listed enumerators.
  return false;
}

}  // namespace

// The settings keys over the window's widgets. Check boxes and radio groups emit their change
// signals, so the reactions run exactly as after a user's click.
class WindowControls : public SettingsControls {
 public:
  // A control of the wrong kind for its setting's form throws from here. Since the window builds
  // this object in its constructor, the mismatch stops the window before it is connected or
  // filled.
  explicit WindowControls(TfmMain& w) : w_(w) {
    for (const SettingDefinition& definition : SettingDefinitions()) {
      if (!FitsItsForm(kKeyControls[Index(definition.Key)].Control, definition.Form))
        throw std::logic_error("a control of another kind for " + std::string(definition.Name));
    }
  }

  // CheckBox throws a logic_error for a key whose control is not a check box.
  bool Checked(SettingKey key) const override { return CheckBox(key)->isChecked(); }
  void SetChecked(SettingKey key, bool checked) override { CheckBox(key)->setChecked(checked); }

  // A radio group is tried first. Any other key must be a drop-down, or List throws.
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
  void SetItemIndex(SettingKey key, int index) override {
    if (TRadioGroup* group = Group(key)) {
      group->SetItemIndex(index);
    } else {
      List(key)->setCurrentIndex(index);
    }
  }

  // The one number box is the cross-check's time window: its text read as the settings rule reads
  // it.
  std::string Text(SettingKey key) const override {
    // The spin box's value becomes a decimal string; a value of 5 reads as "5".
    if (const QSpinBox* number = Find<QSpinBox>(key)) return std::to_string(number->value());
    return S(Edit(key)->text());
  }
  void SetText(SettingKey key, std::string_view text) override {
    if (QSpinBox* number = Find<QSpinBox>(key)) {
      number->setValue(CrossCheckMinutes(text));
      return;
    }
    Edit(key)->setText(Q(text));
  }

  // A drop-down list's items, as another set of controls holds them.
  void SetItems(SettingKey key, const SettingsControls& from) {
    QComboBox* list = List(key);
    list->clear();
    for (int i = 0; i < from.ItemCount(key); ++i)
      list->addItem(Q(from.ItemText(key, i)));
  }

 private:
  static std::size_t Index(SettingKey key) { return static_cast<std::size_t>(key); }
  // The key's control when it is a T; nullptr when it is of another kind.
  template <typename T>
  T* Find(SettingKey key) const {
    // get_if gives null when the variant holds another kind. w_.**member applies the member
    // pointer to the window and reads the widget pointer stored there.
    const auto* member = std::get_if<T * TfmMain::*>(&kKeyControls[Index(key)].Control);
    return member ? w_.**member : nullptr;
  }
  template <typename T>
  T* Get(SettingKey key, const char* refusal) const {
    if (T* control = Find<T>(key)) return control;
    throw std::logic_error(refusal);
  }

  QCheckBox* CheckBox(SettingKey key) const { return Get<QCheckBox>(key, "not a switch key"); }
  // Unlike the other accessors, this returns null rather than throwing. The item methods use that
  // to tell radio groups from drop-downs.
  TRadioGroup* Group(SettingKey key) const { return Find<TRadioGroup>(key); }
  QComboBox* List(SettingKey key) const { return Get<QComboBox>(key, "not a list key"); }
  QLineEdit* Edit(SettingKey key) const { return Get<QLineEdit>(key, "not an edit key"); }

  // The window owns this object through controls_, so the reference outlives every call made
  // through it.
  TfmMain& w_;
};

// Fills in the defaults the options may lack, builds the widgets, then the settings adapter that
// reads them, then connects the handlers. FormCreate comes after Connect, so state changes made
// while applying the startup state and the loaded settings run the same reactions as clicks.
TfmMain::TfmMain(MainWindowOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  if (!options_.Dialogs) ownDialogs_ = std::make_unique<QtUserDialogs>();
  // dialogs_ points either to the caller's dialogs or to the window's own, so it is never null
  // after this line.
  dialogs_ = options_.Dialogs ? options_.Dialogs : ownDialogs_.get();
  if (!options_.Clock) options_.Clock = SystemNow;
  if (options_.ExecutablePath.empty()) options_.ExecutablePath = ExecutablePath();
  setObjectName("fmMain");
  // Closing does not delete the window; whoever owns the object deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  BuildLayout();
  controls_ = std::make_unique<WindowControls>(*this);
  Connect();
  FormCreate();
  // When the window has no screen yet, the size and position are left as they are.
  if (const QScreen* shown = screen()) FitToScreen(shown->availableGeometry());
  LoadWindowState();
}

TfmMain::~TfmMain() {
  // The run fills LogFiles: it stops and ends before the list goes.
  checks_.reset();
  run_.reset();
  // LogFiles is released only after the checks and the run are gone.
  FormDestroy();
}

// Runs a handler, and if ErrorTextOf yields an error text for it, shows that text with a closing
// full stop. Every connected handler goes through here, so a failing handler ends in an error box.
void TfmMain::Guarded(const std::function<void()>& handler) {
  if (const std::optional<QString> error = ErrorTextOf(handler)) {
    dialogs_->ShowError(this, *error + ".");
  }
}

// The constructor gives options_.Clock a default, so it is set by the time this is called.
int TfmMain::CurrentYear() const {
  return DecodeDate(options_.Clock()).Year;
}

void TfmMain::Connect() {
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
      {bnBrowseXcheck, &TfmMain::bnBrowseXcheckClick},
      {bnProcess, &TfmMain::bnProcessClick},
      {bnCancel, &TfmMain::bnCancelClick},
  };
  for (const auto& [button, handler] : clicks) {
    connect(button, &QPushButton::clicked, this,
            [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
  ConnectPane();
}

// Installed on the six date fields by BuildLayout. A double-click, F4 or Alt+Down on an enabled
// field opens the calendar for that field, and returning true consumes the event. A disabled
// field, as with default periods in use, lets the event pass.
bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  bool opensCalendar = event->type() == QEvent::MouseButtonDblClick;
  if (event->type() == QEvent::KeyPress) {
    // The platform's keys for opening a drop-down: F4, and Alt+Down.
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is masked out, so Alt+Down on the numeric keypad counts as well.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    opensCalendar = (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
                    (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
  }
  if (opensCalendar) {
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

// The startup state is applied first, for the clock's current year. The paths come next, because
// LoadSettings reads SettingsPath. Loaded settings then override the startup values. Each step is
// guarded, so one failure does not stop the others.
void TfmMain::FormCreate() {
  Guarded([this] { ApplyFormState(StartupFormState(CurrentYear())); });
  SetFilePaths();
  // The build stamp is the executable file's date and time.
  setWindowTitle("Harvane Log Pre-Processor by Pendrake [Built: " +
                 Q(FormatShortStamp(FileDateTime(options_.ExecutablePath))) + "]");
  Guarded([this] { LoadSettings(); });
  LogFiles = std::make_unique<TLogList>();
}

// Puts a whole form state into the controls. FormStateControls lets the state be read through the
// same key interface the settings use.
void TfmMain::ApplyFormState(FormState state) {
  const FormStateControls from(state, options_.Clock);
  // The lists' items first: a selection is made among them.
  for (const SettingDefinition& definition : SettingDefinitions()) {
    if (definition.Form == SettingForm::kListText) controls_->SetItems(definition.Key, from);
  }
  // Key by key, as the settings are loaded; the reactions this sets off agree with the state.
  for (const SettingDefinition& definition : SettingDefinitions()) {
    const SettingKey key = definition.Key;
    switch (definition.Form) {
      case SettingForm::kSwitch:
        controls_->SetChecked(key, from.Checked(key));
        break;
      case SettingForm::kListText:
      case SettingForm::kIndex:
        controls_->SetItemIndex(key, from.ItemIndex(key));
        break;
      case SettingForm::kEditText:
        controls_->SetText(key, from.Text(key));
        break;
    }
  }
  // These two come last, so the state's own values win over whatever the reactions above set.
  SetPeriodFieldsEnabled(state.PeriodFieldsEnabled);
  ShowQsoRows(state.QsoRowShown);
}

void TfmMain::FormClose() {
  SaveSettings();
}

void TfmMain::FormDestroy() {
  LogFiles.reset();
}

// Three cases. While the checks run, they are abandoned without a question and OnChecksFinished
// closes the window. While a run goes on, the user is asked, and on yes the run is stopped and
// OnRunFinished calls close() again. With nothing running, the settings and window state are saved
// and the close goes ahead.
void TfmMain::closeEvent(QCloseEvent* event) {
  if (ChecksInProgress()) {
    // Nothing has started yet: the checks end without a question, then the window closes.
    closeAfterRun_ = true;
    StopRun();
    bnCancel->setEnabled(false);
    event->ignore();
    return;
  }
  if (RunInProgress()) {
    // closeAfterRun_ means a stop for closing is already under way. Further close requests are
    // then ignored without asking again.
    if (closeAfterRun_ ||
        !dialogs_->AskYesNo(this, "A run is in progress. Stop it and close?", "Run in progress.")) {
      event->ignore();
      return;
    }
    // The run may have ended while the question was open; then the window closes at once.
    if (RunInProgress()) {
      closeAfterRun_ = true;
      StopRun();
      bnCancel->setEnabled(false);
      event->ignore();
      return;
    }
  }
  Guarded([this] { FormClose(); });
  SaveWindowState();
  event->accept();
}

// The application folder, the settings file and the errors file are all decided from the process
// environment and the executable's path.
void TfmMain::SetFilePaths() {
  const FileLocations paths = DecideFileLocations(ProcessEnvironment(options_.ExecutablePath));
  AppDir = paths.AppDir;
  SettingsPath = paths.SettingsPath;
  ErrorsPath = paths.ErrorsPath;
  // Every run appends to the errors file; its folder is there from the start.
  MakeFolderFor(ErrorsPath);
}

void TfmMain::LoadSettings() {
  const SettingsLoadResult result = harvane::LoadSettings(SettingsPath, *controls_);
  // A failed load shows its reason, but the controls keep the startup state already applied.
  if (result.Failed()) dialogs_->ShowError(this, Q(LoadFailureText(SettingsPath, result)) + ".");
}

void TfmMain::SaveSettings() {
  // The folder is made first, so the first save in a fresh location can create the file.
  MakeFolderFor(SettingsPath);
  if (!harvane::SaveSettings(SettingsPath, *controls_))
    dialogs_->ShowError(
        this, "The settings could not be saved: cannot write the file " + Q(SettingsPath) + ".");
}

// Index i pairs periods.Dates[i] and periods.Times[i] with the fields in start-then-stop order for
// periods 1 to 3. findText returns -1 for a time not in the list, which leaves that list with no
// selection.
void TfmMain::ShowPeriodTexts(const PeriodTexts& periods) {
  const std::array<QLineEdit*, 6> dates = {ebPeriod1StartDate, ebPeriod1EndDate,
                                           ebPeriod2StartDate, ebPeriod2EndDate,
                                           ebPeriod3StartDate, ebPeriod3EndDate};
  const std::array<QComboBox*, 6> times = {cbPeriod1StartTime, cbPeriod1EndTime,
                                           cbPeriod2StartTime, cbPeriod2EndTime,
                                           cbPeriod3StartTime, cbPeriod3EndTime};
  for (std::size_t i = 0; i < dates.size(); ++i) {
    times[i]->setCurrentIndex(times[i]->findText(Q(periods.Times[i])));
    dates[i]->setText(Q(periods.Dates[i]));
  }
}

// Enables or disables the twelve date and time fields. eventFilter also reads a date field's
// enabled state, and Snapshot records the state from ebPeriod1StartDate.
void TfmMain::SetPeriodFieldsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           ebPeriod1StartDate, ebPeriod1EndDate, ebPeriod2StartDate, ebPeriod2EndDate,
           ebPeriod3StartDate, ebPeriod3EndDate, cbPeriod1StartTime, cbPeriod1EndTime,
           cbPeriod2StartTime, cbPeriod2EndTime, cbPeriod3StartTime, cbPeriod3EndTime}) {
    w->setEnabled(enabled);
  }
}

void TfmMain::ckbUseDefaultPeriodsClick() {
  const DefaultPeriodsReaction reaction =
      ReactToUseDefaultPeriods(ckbUseDefaultPeriods->isChecked(), CurrentYear());
  // The reaction may carry texts to fill in. When it carries none, the fields keep their texts and
  // only their enabled state changes.
  if (reaction.Fill) ShowPeriodTexts(*reaction.Fill);
  SetPeriodFieldsEnabled(reaction.FieldsEnabled);
}

void TfmMain::rgProcessPeriodsClick() {
  // An empty result leaves the QSO rows as they are.
  if (const auto rows = ReactToProcessPeriods(rgProcessPeriods->ItemIndex())) ShowQsoRows(*rows);
}

// Shows or hides the three QSO output rows. A hidden row's path and button are also disabled.
// KeepPlaceWhenHidden keeps their place in the layout.
void TfmMain::ShowQsoRows(const std::array<bool, 3>& rows) {
  const std::array<QPushButton*, 3> buttons = {bnBrowseQso, bnBrowseQso2, bnBrowseQso3};
  const std::array<QLineEdit*, 3> edits = {ebQsoWriteTo, ebQsoWriteTo2, ebQsoWriteTo3};
  const std::array<QLabel*, 3> labels = {lblQso1, lblQso2, lblQso3};
  for (std::size_t i = 0; i < 3; ++i)
    buttons[i]->setVisible(rows[i]);
  // Label, path and enabled states follow each row's button.
  for (std::size_t i = 0; i < 3; ++i) {
    // isHidden is used rather than isVisible, because isVisible is false for every child while the
    // window itself is not yet shown, as during the constructor.
    const bool shown = !buttons[i]->isHidden();
    labels[i]->setVisible(shown);
    edits[i]->setVisible(shown);
    edits[i]->setEnabled(shown);
    buttons[i]->setEnabled(shown);
  }
}

// CaptureFormState reads the keyed controls. The two parts that no key holds are read from the
// widgets themselves, in the same way ShowQsoRows decides them.
FormState TfmMain::Snapshot() const {
  FormState state = CaptureFormState(*controls_);
  state.PeriodFieldsEnabled = ebPeriod1StartDate->isEnabled();
  state.QsoRowShown = {!bnBrowseQso->isHidden(), !bnBrowseQso2->isHidden(),
                       !bnBrowseQso3->isHidden()};
  return state;
}

std::string TfmMain::DescribeQsoOutput(std::size_t size) const {
  // The wording depends on the per-period check box, the chosen process-periods item and the given
  // size.
  return harvane::DescribeQsoOutput(ckbWantsPeriods->isChecked(), rgProcessPeriods->ItemIndex(),
                                    size);
}

bool TfmMain::ValidateRun() {
  const FormState state = Snapshot();
  WindowPrompts prompts(dialogs_, this);
  // The limits converted before a failing field keep their new values.
  return harvane::ValidateRun(state, RunFiles{SettingsPath, ErrorsPath}, Periods, prompts);
}

// The snapshot is kept in checkedState_, so it outlives this call for the checks and for the run
// that may follow. The controls are locked before the checks start.
void TfmMain::bnProcessClick() {
  if (RunInProgress()) return;
  checkedState_ = std::make_unique<FormState>(Snapshot());
  // The checks search the source folder; on a large tree that takes a while, so they go on a
  // worker, the controls locked as for a run.
  checks_ = std::make_unique<BackgroundChecks>(*checkedState_, RunFiles{SettingsPath, ErrorsPath},
                                               Periods, dialogs_, this);
  connect(checks_.get(), &BackgroundChecks::Finished, this, &TfmMain::OnChecksFinished);
  stopBeforeRun_ = false;
  SetRunning(true);
  checks_->Start();
}

// Called when the checks end, passed or not. On a pass, with no close or stop asked for, the run
// starts and the controls stay locked. Otherwise they are unlocked and RunFinished is emitted.
void TfmMain::OnChecksFinished(bool passed, const PeriodLimits& limits, const QString& error) {
  // The limits converted before a failing field keep their new values.
  Periods = limits;
  LogSearch listed = checks_->TakeSearch();
  // The checks object is released and deleted later, not reset, because this slot runs from its
  // own Finished signal. It is deleted once control returns to the event loop.
  checks_.release()->deleteLater();
  if (!error.isEmpty()) dialogs_->ShowError(this, error + ".");
  if (passed && !closeAfterRun_ && !stopBeforeRun_) {
    StartRun(*checkedState_, std::move(listed));
    return;
  }
  SetRunning(false);
  UpdatePaneButtons();
  emit RunFinished();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

// The output folder comes from the first non-blank path among the header, soapbox and three QSO
// outputs. For example, a blank header path and a soapbox path of "D:/out/s.txt" give "D:/out".
// The cross-check report is not among them.
void TfmMain::StartRun(const FormState& state, LogSearch listed) {
  RunInputs inputs = MakeRunInputs(state, Periods, ErrorsPath);
  // "Open output folder" opens the folder of the run's first output file.
  outputFolder_.clear();
  for (const std::string* output :
       {&inputs.HeaderOutFile, &inputs.SoapboxOutFile, &inputs.QsoOutFile1, &inputs.QsoOutFile2,
        &inputs.QsoOutFile3}) {
    const QString path = Q(*output).trimmed();
    if (!path.isEmpty()) {
      outputFolder_ = QFileInfo(path).absolutePath();
      break;
    }
  }
  // The run fills *LogFiles, which is why the destructor ends the run before releasing the list.
  run_ = std::make_unique<BackgroundRun>(std::move(inputs), *LogFiles, std::move(listed));
  connect(run_.get(), &BackgroundRun::Cleared, this, [this] {
    moStatus->clear();
    LogRows->Clear();
  });
  connect(run_.get(), &BackgroundRun::LinesAdded, moStatus, &StatusBox::AppendLines);
  connect(run_.get(), &BackgroundRun::LogsReported, LogRows, &LogTableModel::Append);
  connect(run_.get(), &BackgroundRun::ProgressChanged, this, &TfmMain::ShowProgress);
  connect(run_.get(), &BackgroundRun::CrossChecking, this, &TfmMain::ShowCrossChecking);
  connect(run_.get(), &BackgroundRun::LogsCrossChecked, LogRows, &LogTableModel::SetCrossCheck);
  connect(run_.get(), &BackgroundRun::Finished, this, &TfmMain::OnRunFinished);
  LogRows->Clear();
  lblOutcome->Clear();
  // The bar stays busy, with its own text, until the first ProgressChanged gives it counts.
  pbProgress->setRange(0, 0);
  pbProgress->setFormat("Listing the logs");
  pbProgress->show();
  run_->Start();
  UpdatePaneButtons();
}

// The checks count as part of a run, so Process and a close both see the whole sequence as one
// run.
bool TfmMain::RunInProgress() const {
  return ChecksInProgress() || (run_ && run_->Running());
}

bool TfmMain::ChecksInProgress() const {
  return checks_ && checks_->Running();
}

// A running run is asked to stop. Otherwise the checks are abandoned, and stopBeforeRun_ keeps
// OnChecksFinished from starting the run.
void TfmMain::StopRun() {
  if (run_ && run_->Running()) {
    run_->RequestStop();
  } else if (checks_) {
    // No question after "Stop", and no run.
    stopBeforeRun_ = true;
    checks_->Abandon();
  }
}

// Locks or unlocks the six steps and Process, and turns Cancel into Stop. Cancel is enabled again
// each time, undoing the disabling done after a Stop or close request.
void TfmMain::SetRunning(bool running) {
  if (running) focusBeforeRun_ = focusWidget();
  for (QWidget* step : {gbPeriods, gbSourceLogs, gbHeaderOutput, gbSoapbox, gbQso, gbCrossCheck})
    step->setEnabled(!running);
  bnProcess->setEnabled(!running);
  bnCancel->setText(running ? "&Stop" : "&Cancel");
  bnCancel->setEnabled(true);
  if (running) {
    // Disabling "Process" moved the focus on; "Stop" is what a keyboard user wants next.
    if (focusBeforeRun_ == bnProcess) bnCancel->setFocus(Qt::OtherFocusReason);
  } else if (focusBeforeRun_) {
    focusBeforeRun_->setFocus(Qt::OtherFocusReason);
  }
}

// The counts are kept so that OnRunFinished can show them again after the busy cross-check bar.
void TfmMain::ShowProgress(int done, int total) {
  progressDone_ = done;
  progressTotal_ = total;
  // The text first: the bar tells of its new value as it takes it.
  pbProgress->setFormat(QString("%1 of %2 logs").arg(done).arg(total));
  // With a total of 0, a range of 0 to 0 would make the bar busy again. A maximum of 1 keeps it an
  // ordinary bar reading "0 of 0 logs".
  pbProgress->setRange(0, std::max(total, 1));
  pbProgress->setValue(done);
}

void TfmMain::ShowCrossChecking() {
  // The step counts no logs: a busy bar with its name.
  pbProgress->setFormat("Cross-checking");
  pbProgress->setRange(0, 0);
  // The flag tells OnRunFinished to put the last count back on the bar.
  crossCheckingShown_ = true;
}

void TfmMain::OnRunFinished(const RunOutcome& outcome, const QString& error) {
  if (crossCheckingShown_) {
    crossCheckingShown_ = false;
    // The bar shows the last count again rather than the busy cross-checking state.
    ShowProgress(progressDone_, progressTotal_);
  }
  SetRunning(false);
  UpdatePaneButtons();
  if (!error.isEmpty()) {
    lblOutcome->ShowError(error);
    dialogs_->ShowError(this, error + ".");
  } else {
    lblOutcome->ShowOutcome(outcome);
    // One box for whatever failed; not for a run the user stopped to close the window.
    if (outcome.End == RunEnd::kFailed && !closeAfterRun_)
      dialogs_->ShowError(this, FailureMessage(outcome.Failures));
  }
  emit RunFinished();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

// During a run the button acts as Stop and disables itself until SetRunning enables it again.
// Otherwise it closes the window through closeEvent.
void TfmMain::bnCancelClick() {
  if (RunInProgress()) {
    StopRun();
    bnCancel->setEnabled(false);
    return;
  }
  close();
}

// The calendar given in the options wins over the shared fmCalendar.
TfmCalendar* TfmMain::CalendarDialog() const {
  return options_.Calendar ? options_.Calendar : fmCalendar;
}

void TfmMain::PickDate(QLineEdit* field, const char* caption) {
  TfmCalendar* calendar = CalendarDialog();
  if (!calendar) return;
  calendar->setWindowTitle(caption);
  // The clock's value is cut to its whole part before it becomes the calendar's date; 45000.75
  // becomes 45000.
  calendar->SetDate(TDateTime(static_cast<double>(static_cast<long>(options_.Clock().Value))));
  CenterOnMainForm(calendar);
  calendar->exec();
  ReturnFocusTo(field);
  // The field changes only when the calendar reports Applied. The focus has already gone back to
  // the field either way.
  if (calendar->Applied) field->setText(Q(FormatDayMonthYear(calendar->Date())));
}

void TfmMain::ReturnFocusTo(QWidget* control) {
  // A dialog without an owner does not hand the focus back by itself.
  activateWindow();
  if (control) control->setFocus(Qt::OtherFocusReason);
}

// Each date field has its own handler, differing only in the field and the caption. eventFilter
// maps the fields to these handlers.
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

// The directory dialog has no parent, so it is centered by hand and the focus is handed back to
// the Browse button. A cancelled dialog, or the root entry at index 0 or below, changes nothing.
void TfmMain::BrowseDirectory(QLineEdit* target, QLineEdit* other) {
  TfmBackUp dialog(dialogs_, nullptr);
  CenterOnMainForm(&dialog);
  dialog.exec();
  ReturnFocusTo(target == ebSourceDir ? bnSourceBrowse : bnDestBrowse);
  if (!dialog.Accepted) return;
  // The root entry changes nothing.
  if (dialog.ItemIndex() <= 0) return;
  const QString chosen = dialog.CurrentDirectory();
  // The comparison ignores case. For example, "C:\Logs" as source blocks choosing "c:\logs" as
  // destination, and the target keeps its text.
  if (other->text().compare(chosen, Qt::CaseInsensitive) == 0) {
    dialogs_->ShowMessage(this, "NOTE:Source and Destination directories must be different");
    return;
  }
  target->setText(chosen);
  // The cursor goes to the end of the text, so the end of a long path is what the read-only field
  // shows.
  target->setCursorPosition(static_cast<int>(chosen.size()));
}

void TfmMain::bnSourceBrowseClick() {
  BrowseDirectory(ebSourceDir, ebDestinationDir);
}
void TfmMain::bnDestBrowseClick() {
  BrowseDirectory(ebDestinationDir, ebSourceDir);
}

// A title configures SaveDialog1 afresh: that title, the destination folder as the starting place,
// and a prompt before overwriting. A null title, as the QSO rows pass, reuses SaveDialog1 as the
// last configured call left it.
void TfmMain::BrowseOutput(QLineEdit* target, const QString* title) {
  if (title) {
    SaveDialog1.Configured = true;
    SaveDialog1.Title = *title;
    SaveDialog1.InitialDir = ebDestinationDir->text();
    SaveDialog1.OverwritePrompt = true;
    SaveDialog1.KeepWorkingDir = true;
  }
  QString chosen;
  // The target changes only when the dialog reports a chosen file.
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
void TfmMain::bnBrowseXcheckClick() {
  const QString title = "Save Cross-check Report To ";
  BrowseOutput(ebXcheckWriteTo, &title);
}

// Centers the form's frame on the window's frame. For example, a window at x 100 with width 600
// and a form 300 wide puts the form at x 250.
void TfmMain::CenterOnMainForm(QWidget* form) const {
  // A dialog that takes its size from its layout has it only once the layout has run.
  if (form->layout()) form->layout()->activate();
  const QRect main = frameGeometry();
  const int left = main.x();
  const int top = main.y();
  const int right = left + main.width();
  const int bottom = top + main.height();
  const int width = form->frameGeometry().width();
  const int height = form->frameGeometry().height();
  form->move(left + (right - left - width) / 2, top + (bottom - top - height) / 2);
}

}  // namespace harvane
