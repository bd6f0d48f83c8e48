// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout: the six steps in a scrolled column, the run's pane below them behind a
// splitter, "Process" and "Cancel" at the bottom. Every size comes from the font through the
// layouts.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "setup/form_state.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/outcome_line.h"
#include "ui/qt_text.h"
#include "ui/radio_group.h"
#include "ui/sized_widgets.h"

namespace harvane {
namespace {

// The client size of the window as it opened at the standard font before it had the run's pane;
// the least it opens at.
constexpr QSize kClassicSize(617, 752);

// The spacing, in pixels, between neighbouring controls inside a step; the steps' rows, the filter
// row and the pane's pages share it so their controls sit the same distance apart.
constexpr int kGap = 3;

// Creates a layout of the given kind and installs it on box, which then owns it. Every step and
// sub-box gets its layout here, so their inner margins match: 6 pixels at each side, none on top
// and 4 below.
template <typename Layout>
Layout* Inside(QWidget* box) {
  auto* layout = new Layout(box);
  layout->setContentsMargins(6, 0, 6, 4);
  layout->setSpacing(kGap);
  return layout;
}

// The box has no parent yet; the layout it is added to gives it one. The spaces around a caption
// are part of the caption's text.
QGroupBox* Group(const QString& caption) {
  return new QGroupBox(caption);
}

// A fixed-choice drop-down whose size hint follows its longest item. Items filled in later, as
// ApplyFormState does, therefore decide its width rather than a width set here.
QComboBox* List() {
  auto* list = new QComboBox;
  list->setEditable(false);
  list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return list;
}

// The layout goes on reserving a hidden widget's space. Hiding a QSO row or the progress bar
// therefore moves none of the widgets around it.
void KeepPlaceWhenHidden(QWidget* w) {
  QSizePolicy policy = w->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  w->setSizePolicy(policy);
}

// Auto-default is turned off so that no button becomes the one Enter presses just because it has
// the focus.
QPushButton* Button(const QString& text) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(false);
  return button;
}

// The widest text a period date field holds: "dd-mmm-yyyy" for every month.
QStringList DateSamples() {
  // There is one sample per month because the month abbreviations differ in width in a
  // proportional font. Day 28 and a four-digit year keep every sample at the full length of the
  // format.
  QStringList samples;
  for (const char* month :
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
    samples.append(QString("28-%1-2088").arg(month));
  return samples;
}

}  // namespace

// Creates every widget of the window, stores each in its member, and lays them out. It also sets
// the tab order and gives each widget its object name. It must run before WindowControls is built,
// because that class reads these members through kKeyControls.
void TfmMain::BuildLayout() {
  // FormCreate replaces this title with one that adds the build stamp.
  setWindowTitle("Harvane Log Pre-Processor by Pendrake");

  // Step 1.
  gbPeriods = Group("  Step 1: Specify Periods and Processing   ");
  auto* step1 = Inside<QVBoxLayout>(gbPeriods);
  ckbUseDefaultPeriods = new QCheckBox("Use default time periods");
  ckbAllowTime = new QCheckBox("Allow time overrun of at most");
  cbAllowTime = List();
  Label10 = new QLabel("mins");
  // The stretch pushes the overrun check box, its list and its unit to the right edge, and leaves
  // the defaults check box on the left.
  auto* overrun = new QHBoxLayout;
  overrun->setSpacing(kGap);
  overrun->addWidget(ckbUseDefaultPeriods);
  overrun->addStretch(1);
  overrun->addWidget(ckbAllowTime);
  overrun->addWidget(cbAllowTime);
  overrun->addWidget(Label10);
  step1->addLayout(overrun);

  // These are pointers to the members, so the loop below can fill the named fields. Field index p
  // * 2 + row orders each period as start then stop. For example, p = 1 and row = 1 give field 3,
  // which is ebPeriod2EndDate and cbPeriod2EndTime.
  const std::array<QGroupBox**, 3> periodBoxes = {&gbPeriod1, &gbPeriod2, &gbPeriod3};
  const std::array<QLineEdit**, 6> dateEdits = {&ebPeriod1StartDate, &ebPeriod1EndDate,
                                                &ebPeriod2StartDate, &ebPeriod2EndDate,
                                                &ebPeriod3StartDate, &ebPeriod3EndDate};
  const std::array<QComboBox**, 6> timeLists = {&cbPeriod1StartTime, &cbPeriod1EndTime,
                                                &cbPeriod2StartTime, &cbPeriod2EndTime,
                                                &cbPeriod3StartTime, &cbPeriod3EndTime};
  auto* periods = new QHBoxLayout;
  // This is the gap between the three period boxes, which is wider than the gap between controls
  // inside a box.
  periods->setSpacing(6);
  for (std::size_t p = 0; p < 3; ++p) {
    QGroupBox* box = Group(QString("  Period %1  ").arg(p + 1));
    *periodBoxes[p] = box;
    auto* grid = Inside<QGridLayout>(box);
    // The heading sits in row 0 and spans columns 1 and 2, above the date and the time fields.
    grid->addWidget(new QLabel("UTC Date         HHMM"), 0, 1, 1, 2);
    const char* rowNames[] = {"Start", "Stop"};
    for (std::size_t row = 0; row < 2; ++row) {
      const std::size_t field = p * 2 + row;
      // The field's width comes from the widest of the month samples, so any date in that format
      // fits without scrolling.
      auto* date = new FittedLineEdit(DateSamples());
      date->setToolTip("Double-click for calendar");
      // TfmMain::eventFilter watches this field and opens the calendar on a double-click, on F4 or
      // on Alt+Down.
      date->installEventFilter(this);
      *dateEdits[field] = date;
      QComboBox* time = List();
      *timeLists[field] = time;
      // Grid rows start at 1 because row 0 holds the heading.
      const int r = static_cast<int>(row) + 1;
      grid->addWidget(new QLabel(rowNames[row]), r, 0);
      grid->addWidget(date, r, 1);
      grid->addWidget(time, r, 2);
    }
    // Only the date column takes extra width. The labels and the time lists keep their hinted
    // sizes.
    grid->setColumnStretch(1, 1);
    // Each period box has stretch 1, so the three boxes share any extra width equally.
    periods->addWidget(box, 1);
  }
  step1->addLayout(periods);
  rgProcessPeriods = new TRadioGroup("  Process Periods  ", Items(kProcessPeriodItems), 4);
  step1->addWidget(rgProcessPeriods);

  // Step 2.
  gbSourceLogs = Group("  Step2: Specify Source and Destination Directories    ");
  // The grid has two rows, each holding a label, a path and a Browse button. Columns 3 and 4 hold
  // the file extension, on the first row only.
  auto* step2 = Inside<QGridLayout>(gbSourceLogs);
  Label11 = new QLabel("Source");
  ebSourceDir = new QLineEdit;
  // The user cannot type here; BrowseDirectory writes the chosen folder.
  ebSourceDir->setReadOnly(true);
  bnSourceBrowse = Button("Browse");
  Label12 = new QLabel("File Extension");
  // The field is sized from a single sample text, so it stays narrow beside the path fields.
  ebExt = new FittedLineEdit({"loglog"});
  Label14 = new QLabel("Destination");
  ebDestinationDir = new QLineEdit;
  ebDestinationDir->setReadOnly(true);
  bnDestBrowse = Button("Browse");
  step2->addWidget(Label11, 0, 0);
  step2->addWidget(ebSourceDir, 0, 1);
  step2->addWidget(bnSourceBrowse, 0, 2);
  step2->addWidget(Label12, 0, 3);
  step2->addWidget(ebExt, 0, 4);
  step2->addWidget(Label14, 1, 0);
  step2->addWidget(ebDestinationDir, 1, 1);
  step2->addWidget(bnDestBrowse, 1, 2);
  // The path column takes all spare width, so both paths widen together with the window.
  step2->setColumnStretch(1, 1);

  // Step 3.
  gbHeaderOutput = Group("  Step 3: Specify Output to Capture from Cabrillo Header   ");
  auto* step3 = Inside<QVBoxLayout>(gbHeaderOutput);
  // Labels go in row 0 and lists in row 1. With no vertical gap, each "Column n" label sits right
  // on its list.
  auto* columns = new QGridLayout;
  columns->setHorizontalSpacing(kGap);
  columns->setVerticalSpacing(0);
  const std::array<QComboBox**, 5> headers = {&cbHeader1, &cbHeader2, &cbHeader3, &cbHeader4,
                                              &cbHeader5};
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const int column = static_cast<int>(i);
    columns->addWidget(new QLabel(QString("Column %1").arg(column + 1)), 0, column);
    QComboBox* list = List();
    *headers[i] = list;
    columns->addWidget(list, 1, column);
    // Each column has equal stretch, so the five lists share the width evenly.
    columns->setColumnStretch(column, 1);
  }
  step3->addLayout(columns);
  rgSeparator = new TRadioGroup("  Column Separators  ", Items(kSeparatorItems), 3);
  gbHeaderOut = Group("  Write Output to  ");
  auto* headerOut = Inside<QHBoxLayout>(gbHeaderOut);
  ebHeaderWriteTo = new QLineEdit;
  bnBrowseHeaderOut = Button("Browse");
  headerOut->addWidget(ebHeaderWriteTo, 1);
  headerOut->addWidget(bnBrowseHeaderOut);
  // The separators group and the output group share extra width in the ratio 3:4.
  auto* separatorRow = new QHBoxLayout;
  separatorRow->setSpacing(6);
  separatorRow->addWidget(rgSeparator, 3);
  separatorRow->addWidget(gbHeaderOut, 4);
  step3->addLayout(separatorRow);

  // Step 5 before step 4: the soapbox path lines up with the QSO paths below their labels.
  gbQso = Group("  Step 5: Specify Output to Capture from QSOs  ");
  auto* step5 = Inside<QVBoxLayout>(gbQso);
  ckbWantsPeriods = new QCheckBox("Create separate QSO file for each period");
  ckbConvertKHz = new QCheckBox("Convert KHz to Band");
  ckbIncludeMode = new QCheckBox("Include Mode");
  auto* switches = new QHBoxLayout;
  switches->setSpacing(kGap);
  switches->addWidget(ckbWantsPeriods);
  switches->addStretch(1);
  switches->addWidget(ckbConvertKHz);
  switches->addStretch(1);
  switches->addWidget(ckbIncludeMode);
  step5->addLayout(switches);
  ckbBandDesignators = new QCheckBox("Count band designators (7000, 14000, ...) in their band");
  step5->addWidget(ckbBandDesignators);
  auto* rows = new QGridLayout;
  rows->setSpacing(kGap);
  const std::array<QLabel**, 3> rowLabels = {&lblQso1, &lblQso2, &lblQso3};
  const std::array<QLineEdit**, 3> rowEdits = {&ebQsoWriteTo, &ebQsoWriteTo2, &ebQsoWriteTo3};
  const std::array<QPushButton**, 3> rowButtons = {&bnBrowseQso, &bnBrowseQso2, &bnBrowseQso3};
  // This is the widest of the three "Period n" labels. It becomes the minimum width of the label
  // column here and of step 4's empty first column, so both steps' path fields start at the same
  // x.
  int labelWidth = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const int row = static_cast<int>(i);
    *rowLabels[i] = new QLabel(QString("Period %1").arg(row + 1));
    *rowEdits[i] = new QLineEdit;
    *rowButtons[i] = Button("Browse");
    rows->addWidget(*rowLabels[i], row, 0);
    rows->addWidget(*rowEdits[i], row, 1);
    rows->addWidget(*rowButtons[i], row, 2);
    labelWidth = std::max(labelWidth, (*rowLabels[i])->sizeHint().width());
  }
  // Hidden rows keep their place, so that the steps do not move when the mode changes.
  for (std::size_t i = 0; i < 3; ++i) {
    // The casts give the initializer list a single element type, because the label, edit and
    // button pointers differ in type.
    for (QWidget* w : {static_cast<QWidget*>(*rowLabels[i]), static_cast<QWidget*>(*rowEdits[i]),
                       static_cast<QWidget*>(*rowButtons[i])})
      KeepPlaceWhenHidden(w);
  }
  // Column 0 is held at the measured width, so step 4 can be given the same value and line up with
  // it.
  rows->setColumnMinimumWidth(0, labelWidth);
  rows->setColumnStretch(1, 1);
  step5->addLayout(rows);

  // Step 4.
  gbSoapbox = Group("  Step 4: Specify Output to Capture from Soapbox Comments (optional)  ");
  auto* step4 = Inside<QGridLayout>(gbSoapbox);
  ebSoapboxWriteTo = new QLineEdit;
  bnBrowseSoapbox = Button("Browse");
  // Step 4 has no label in column 0, but the column keeps labelWidth. The soapbox path therefore
  // lines up with the QSO paths in step 5.
  step4->setColumnMinimumWidth(0, labelWidth);
  step4->addWidget(ebSoapboxWriteTo, 0, 1);
  step4->addWidget(bnBrowseSoapbox, 0, 2);
  step4->setColumnStretch(1, 1);

  // Step 6.
  gbCrossCheck = Group("  Step 6: Cross-check the Logs (optional)  ");
  auto* step6 = Inside<QGridLayout>(gbCrossCheck);
  step6->setHorizontalSpacing(kGap);
  ckbCrossCheck = new QCheckBox("Cross-check the logs");
  lblXcheckMinutes = new QLabel("Time window");
  sbXcheckMinutes = new QSpinBox;
  // The time window runs from 1 to 60 minutes and starts at 5. WindowControls::SetText stores a
  // loaded value into it through CrossCheckMinutes.
  sbXcheckMinutes->setRange(1, 60);
  sbXcheckMinutes->setValue(5);
  sbXcheckMinutes->setSuffix(" min");
  lblXcheckMinutes->setBuddy(sbXcheckMinutes);
  ckbXcheckMatchMode = new QCheckBox("Match mode");
  // This is the starting state only; ApplyFormState and the loaded settings can change it.
  ckbXcheckMatchMode->setChecked(true);
  auto* checkSwitches = new QHBoxLayout;
  checkSwitches->setSpacing(kGap);
  checkSwitches->addWidget(ckbCrossCheck);
  checkSwitches->addStretch(1);
  checkSwitches->addWidget(lblXcheckMinutes);
  checkSwitches->addWidget(sbXcheckMinutes);
  checkSwitches->addStretch(1);
  checkSwitches->addWidget(ckbXcheckMatchMode);
  // The switch row spans all three grid columns. The label, path and button row below it uses them
  // separately.
  step6->addLayout(checkSwitches, 0, 0, 1, 3);
  lblXcheckWriteTo = new QLabel("Write report to");
  ebXcheckWriteTo = new QLineEdit;
  bnBrowseXcheck = Button("Browse");
  step6->addWidget(lblXcheckWriteTo, 1, 0);
  step6->addWidget(ebXcheckWriteTo, 1, 1);
  step6->addWidget(bnBrowseXcheck, 1, 2);
  step6->setColumnStretch(1, 1);

  // The run's pane: progress, outcome, and the tabs of logs and status lines.
  gbStatus = Group("  Status  ");
  auto* status = Inside<QVBoxLayout>(gbStatus);
  pbProgress = new QProgressBar;
  // %v and %m stand for the bar's value and maximum. A range of 0 to 0 makes it a busy indicator
  // until ShowProgress gives it a real maximum.
  pbProgress->setFormat("%v of %m logs");
  pbProgress->setRange(0, 0);
  pbProgress->setTextVisible(true);
  // The bar keeps its place while hidden, so showing it in StartRun does not push the tabs down.
  KeepPlaceWhenHidden(pbProgress);
  pbProgress->hide();
  lblOutcome = new OutcomeLine;
  pcResults = new QTabWidget;
  pcResults->setDocumentMode(true);

  // The table's page scrolls only when the window is too small for its rows and buttons.
  auto* logsPage = new QWidget;
  auto* logs = new QVBoxLayout(logsPage);
  logs->setContentsMargins(0, kGap, 0, 0);
  logs->setSpacing(kGap);
  ebSearch = new QLineEdit;
  ebSearch->setPlaceholderText("Call sign or file name");
  ebSearch->setClearButtonEnabled(true);
  // The & makes Alt+H a shortcut that focuses the search field, its buddy.
  auto* searchLabel = new QLabel("Searc&h");
  searchLabel->setBuddy(ebSearch);
  ckbProblemsOnly = new QCheckBox("Problems &only");
  auto* filters = new QHBoxLayout;
  filters->setSpacing(kGap);
  filters->addWidget(searchLabel);
  filters->addWidget(ebSearch, 1);
  filters->addSpacing(6);
  filters->addWidget(ckbProblemsOnly);
  logs->addLayout(filters);
  // The table model belongs to the window. The filter model wraps it, and the view shows the
  // filtered rows. StartRun clears LogRows and connects the run's signals to it.
  LogRows = new LogTableModel(this);
  LogFilter = new LogFilterModel(LogRows, this);
  tvLogs = new LogTableView;
  tvLogs->setModel(LogFilter);
  // The table takes all spare height on the Logs page, so the filter row and action row keep their
  // natural height.
  logs->addWidget(tvLogs, 1);
  bnOpenOutputFolder = Button("Open o&utput folder");
  bnOpenErrorsFile = Button("Open &errors file");
  bnSaveReport = Button("Save &report...");
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  actions->addWidget(bnOpenOutputFolder);
  actions->addWidget(bnOpenErrorsFile);
  actions->addStretch(1);
  actions->addWidget(bnSaveReport);
  logs->addLayout(actions);
  tsLogs = new PageArea(logsPage);
  pcResults->addTab(tsLogs, "&Logs");

  tsMessages = new QWidget;
  auto* messages = new QVBoxLayout(tsMessages);
  messages->setContentsMargins(0, kGap, 0, 0);
  moStatus = new StatusBox;
  messages->addWidget(moStatus);
  pcResults->addTab(tsMessages, "&Messages");

  status->addWidget(pbProgress);
  status->addWidget(lblOutcome);
  // The tabs take the pane's extra height. The progress bar and outcome line stay at their hinted
  // heights.
  status->addWidget(pcResults, 1);

  // The steps scroll when the window is smaller than they need; the pane and the buttons stay
  // in view below them.
  auto* steps = new QWidget;
  steps->setObjectName("steps");
  auto* column = new QVBoxLayout(steps);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // Step 4 is placed above step 5 here, although step 5 was built first so that its label width
  // was known.
  for (QGroupBox* step : {gbPeriods, gbSourceLogs, gbHeaderOutput, gbSoapbox, gbQso, gbCrossCheck})
    column->addWidget(step);
  // The trailing stretch keeps the steps at the top when the scroll area is taller than they need.
  column->addStretch(1);
  StepsArea = new QScrollArea;
  StepsArea->setObjectName("StepsArea");
  StepsArea->setFrameShape(QFrame::NoFrame);
  // The steps widget follows the viewport's size. It scrolls only when the viewport is smaller
  // than its minimum.
  StepsArea->setWidgetResizable(true);
  StepsArea->setWidget(steps);

  splSteps = new QSplitter(Qt::Vertical);
  splSteps->setObjectName("splSteps");
  // Neither side can be dragged to zero height, so the steps and the pane both stay reachable.
  splSteps->setChildrenCollapsible(false);
  splSteps->addWidget(StepsArea);
  splSteps->addWidget(gbStatus);
  // A taller window gives its height to the table.
  splSteps->setStretchFactor(0, 0);
  splSteps->setStretchFactor(1, 1);

  bnProcess = Button("&Process");
  bnCancel = Button("&Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  // The stretches on both sides center Process and Cancel under the splitter.
  buttons->addStretch(1);
  buttons->addWidget(bnProcess);
  buttons->addWidget(bnCancel);
  buttons->addStretch(1);

  // Creating the layout with this as its parent installs it as the window's layout. NaturalSize,
  // UsableMinimumSize and PlaceSplitter read its margins and spacing.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 6);
  outer->setSpacing(6);
  // Stretch 1 gives all extra height to the splitter; the button row keeps its own height.
  outer->addWidget(splSteps, 1);
  outer->addLayout(buttons);

  // The tab order follows the steps from top to bottom, then the pane, "Process" and "Cancel".
  QWidget* const order[] = {bnBrowseXcheck, pcResults,          ebSearch,         ckbProblemsOnly,
                            tvLogs,         bnOpenOutputFolder, bnOpenErrorsFile, bnSaveReport,
                            moStatus,       bnProcess,          bnCancel};
  // Each call links order[i - 1] to order[i]. The pane's controls, Process and Cancel therefore
  // follow the cross-check's Browse button in this order.
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);

  // Each widget gets its member's name as its object name, so a lookup by name such as findChild
  // reaches the same widget as the member.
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
      {ckbBandDesignators, "ckbBandDesignators"},
      {gbCrossCheck, "gbCrossCheck"},
      {ckbCrossCheck, "ckbCrossCheck"},
      {lblXcheckMinutes, "lblXcheckMinutes"},
      {sbXcheckMinutes, "sbXcheckMinutes"},
      {ckbXcheckMatchMode, "ckbXcheckMatchMode"},
      {lblXcheckWriteTo, "lblXcheckWriteTo"},
      {ebXcheckWriteTo, "ebXcheckWriteTo"},
      {bnBrowseXcheck, "bnBrowseXcheck"},
      {gbStatus, "gbStatus"},
      {pbProgress, "pbProgress"},
      {lblOutcome, "lblOutcome"},
      {pcResults, "pcResults"},
      {tsLogs, "tsLogs"},
      {tsMessages, "tsMessages"},
      {ebSearch, "ebSearch"},
      {ckbProblemsOnly, "ckbProblemsOnly"},
      {tvLogs, "tvLogs"},
      {bnOpenOutputFolder, "bnOpenOutputFolder"},
      {bnOpenErrorsFile, "bnOpenErrorsFile"},
      {bnSaveReport, "bnSaveReport"},
      {moStatus, "moStatus"},
      {bnProcess, "bnProcess"},
      {bnCancel, "bnCancel"},
  };
  for (const auto& [object, name] : names)
    object->setObjectName(name);
}

// The width is the widest of the steps, the pane and three Process-button widths, plus the outer
// side margins. The height is the steps, the splitter handle, the pane, the spacing and the button
// row, stacked. For example, steps 580 wide with margins 8 and 8 give 596, which expandedTo raises
// to 617.
QSize TfmMain::NaturalSize() const {
  // Size hints before polishing are those of no style in particular.
  ensurePolished();
  const QMargins margins = layout()->contentsMargins();
  const QSize steps = StepsArea->widget()->sizeHint();
  const QSize pane = gbStatus->sizeHint();
  const QSize buttons = bnProcess->sizeHint();
  const int width = std::max({steps.width(), pane.width(), buttons.width() * 3}) + margins.left() +
                    margins.right();
  const int height = steps.height() + splSteps->handleWidth() + pane.height() +
                     layout()->spacing() + buttons.height() + margins.top() + margins.bottom();
  return QSize(width, height).expandedTo(kClassicSize);
}

// This is the smallest window that still shows a usable part of every region. The height uses the
// scroll area's own minimum rather than the steps' full height, so the steps scroll instead of
// forcing the window taller.
QSize TfmMain::UsableMinimumSize() const {
  ensurePolished();
  const QMargins margins = layout()->contentsMargins();
  const QFontMetrics metrics(font());
  const QSize steps = StepsArea->widget()->minimumSizeHint();
  const QSize pane = gbStatus->minimumSizeHint();
  const QSize buttons = bnProcess->sizeHint();
  // Narrower than the steps the area scrolls sideways; a few lines keep a step in view.
  const int width =
      std::max(std::min(steps.width(), 40 * metrics.averageCharWidth()), pane.width()) +
      margins.left() + margins.right();
  const int height = StepsArea->minimumSizeHint().height() + splSteps->handleWidth() +
                     pane.height() + layout()->spacing() + buttons.height() + margins.top() +
                     margins.bottom();
  // The window is never narrower than three Process-button widths, the same floor NaturalSize
  // uses.
  return {std::max(width, buttons.width() * 3), height};
}

// Divides the window's height between the steps and the pane. room is the height left for the
// splitter's two sides after the margins, the spacing, the button row and the handle. FitToScreen
// calls this after resizing.
void TfmMain::PlaceSplitter() {
  const QMargins margins = layout()->contentsMargins();
  const int room = height() - margins.top() - margins.bottom() - layout()->spacing() -
                   bnProcess->sizeHint().height() - splSteps->handleWidth();
  const int stepsWanted = StepsArea->widget()->sizeHint().height();
  const int stepsLeast = StepsArea->minimumSizeHint().height();
  const int paneWanted = gbStatus->sizeHint().height();
  const int paneLeast = gbStatus->minimumSizeHint().height();
  // The pane first, with its rows; the steps take what is left, and scroll.
  int pane = std::max(paneLeast, std::min(paneWanted, room - stepsLeast));
  if (room - pane > stepsWanted) pane = room - stepsWanted;
  // The steps never get less than their least height. When room is too small for both least
  // heights, the sizes add up to more than room and the splitter fits them to its real height.
  splSteps->setSizes({std::max(room - pane, stepsLeast), pane});
}

// Fits the window into the screen's available rectangle and centers it there. The minimum size and
// the size are both bounded by the room the frame leaves, and the splitter is placed afterwards
// for the new height. The constructor calls this with the screen's available geometry.
void TfmMain::FitToScreen(const QRect& available) {
  // The frame is the difference between the outer, framed geometry and the client geometry. Before
  // the window is shown this is usually zero.
  QSize frame = frameGeometry().size() - geometry().size();
  if (!isVisible() && frame.isNull()) {
    // Not framed yet: allow for a usual title bar and border.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    frame = QSize(8, title + 12);
  }
  // The room is kept at least 1 by 1, so a frame larger than the screen does not give negative
  // sizes.
  const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
  // A minimum larger than the screen would push the window off it, so the usable minimum is cut
  // down to the room.
  setMinimumSize(UsableMinimumSize().boundedTo(room));
  QSize natural = NaturalSize();
  // Steps cut short get a vertical scroll bar, which must not cost them their width.
  if (natural.height() > room.height())
    natural.rwidth() += StepsArea->verticalScrollBar()->sizeHint().width();
  // A fractional scale factor can round the window a pixel narrower than asked, which would give
  // the steps a sideways scroll bar for that pixel.
  natural.rwidth() += 2;
  resize(natural.boundedTo(room));
  PlaceSplitter();
  // Centering uses the framed size. For example, an available width of 1920 at x 0 and an outer
  // width of 640 give x = 640.
  const QSize outer = size() + frame;
  move(available.x() + (available.width() - outer.width()) / 2,
       available.y() + (available.height() - outer.height()) / 2);
}

}  // namespace harvane
