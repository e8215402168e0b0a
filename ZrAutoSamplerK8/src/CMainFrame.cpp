/*
 * Builds the autosampler's main window and turns its commands and the sampler's messages into
 * calls on the model and the sequence tables. The ribbon is generated from a table of controls
 * whose ids key the actions and labels, and a triggered action goes to OnCommand, which works on
 * the active table. A run advances by messages: a finished sample marks its row, then
 * RunNextSample starts the next one or holds the proxy while an edit cannot be ended. The
 * one-second timer retries held proxies and refreshes the status labels. Closing settles open
 * edits and unsaved data first.
 */
#include "ZrAutoSamplerK8/src/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "ZrAutoSamplerK8/src/CLogReportController.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrAutoSamplerK8/src/ZrASSequenceTable.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/HW/HWTool.h"
#include "ZrUI/HW/SetHWPathDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

#define FRAMELOG(severity) ZRLOG(LogOrvel, "LogOrvel", severity)

namespace {
// The ribbon's one tab, in its groups' order. As on a ribbon, a large
// button fills the group's height, small buttons stack three to a column
// and labels stand in rows of two (a caption and its value).
struct RibbonControl {
    // Key of the control in m_actions or m_labels, its object name, and for buttons the command
    // passed to OnCommand.
    int id;
    const char* caption;
    int width;   // the least width; a longer caption widens the control
    enum Kind { Button, LargeButton, CheckBox, Label } kind;
};
constexpr int kRibbonRows = 3;
struct RibbonGroup {
    const char* caption;
    std::vector<RibbonControl> controls;
};
// Built on the first call and shared afterwards. Labels must be listed in pairs, a caption
// directly followed by its value, because CreateRibbon takes two entries at a time.
const std::vector<RibbonGroup>& RibbonGroups()
{
    using C = RibbonControl;
    static const std::vector<RibbonGroup> groups = {
        {"设置", {{1520, "仪器设置", 80, C::Button}, {1519, "设置工作站路径", 100, C::CheckBox}}},
        {"编辑",
         {{1512, "方法编辑", 60, C::LargeButton},
          {1505, "新增", 0, C::Button},
          {1506, "新增多行", 0, C::Button},
          {1507, "插入", 0, C::Button},
          {1508, "删除", 0, C::Button},
          {1509, "清空", 0, C::Button},
          {1511, "加载序列", 0, C::Button},
          {1510, "保存序列", 0, C::Button}}},
        {"操作",
         {{1513, "初始化", 0, C::Button},
          {1514, "水洗针", 0, C::Button},
          {1515, "运行", 0, C::Button},
          {1517, "重新运行", 0, C::Button}}},
        {"运行状态",
         {{1521, "当前状态：", 80, C::Label},
          {1522, "未连接", 240, C::Label},
          {1523, "样品瓶：", 80, C::Label},
          {1524, "--", 80, C::Label},
          {1525, "剩余时间：", 80, C::Label},
          {1526, "--", 60, C::Label}}},
    };
    return groups;
}
}

CMainFrame::CMainFrame(ZrASModel& model, QWidget* parent) : QMainWindow(parent), m_model(model)
{
    setObjectName(QStringLiteral("128"));
    setWindowTitle(model.Title());
    // Create passes this handle to the proxies, and the handlers below are bound to the same
    // frame.
    m_hwnd = ZrWndBinding::HwndOf(this);
    auto* binding = ZrWndBinding::Of(this);
    // The proxy travels in different places: a state change has it in wParam, a finished sample in
    // lParam, with the sample itself in wParam.
    binding->SetHandler(WM_SAMPLER_STATE, [this](WPARAM w, LPARAM l) { return OnSamplerState(w, l); });
    binding->SetHandler(WM_SAMPLE_FINISH, [this](WPARAM w, LPARAM l) { return OnSampleFinish(w, l); });
}

// The renamer stops with the frame. The document area goes after this
// frame's members: its activation signals must not reach them.
CMainFrame::~CMainFrame()
{
    m_timer.stop();
    if (m_mdi)
        m_mdi->disconnect(this);
    HWTool::GetInstance().Stop();
}

bool CMainFrame::Create()
{
    statusBar();
    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(false);
    setCentralWidget(m_mdi);
    // The signal comes with null when no child is active any more. The last child is then kept, as
    // GetActiveTable falls back on it.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
        if (child)
            m_lastActive = child;
        OnTimer();
    });
    // Comes before the resize, which reads the ribbon's size hint, and before the first OnTimer,
    // which writes to its labels.
    CreateRibbon();
    // The first size shows the whole ribbon; the program then shows the
    // frame maximised.
    resize(std::max(1024, m_ribbon->sizeHint().width() + 16), 680);
    // The flag mirrors the stored setting; UpdateCommands shows it as the check mark. The thread
    // starts only when a path is set.
    if (HWTool::GetInstance().BeSetHWPath()) {
        m_bSetHWPath = true;
        HWTool::GetInstance().StartThread();
    }
    CreateLogPane();
    connect(&m_timer, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_timer.start(1000);
    for (ZrASProxy* proxy : m_model.GetProxies())
        proxy->SetWindow(m_hwnd);
    QSettings settings;
    // The dock is matched by its object name, so the log pane must already exist. On a first start
    // the value is empty and the default layout stays.
    restoreState(settings.value(QStringLiteral("CommandBars")).toByteArray());
    UpdateCommands();
    // An unreadable method file was moved aside: the user learns where.
    if (const QString message = m_model.MethodFileMessage(); !message.isEmpty())
        ZrMessageBox(this, message);
    return true;
}

void CMainFrame::CreateRibbon()
{
    m_ribbon = new QTabWidget(this);
    auto* tab = new QWidget(m_ribbon);
    auto* row = new QHBoxLayout(tab);
    row->setContentsMargins(2, 2, 2, 2);
    for (const RibbonGroup& group : RibbonGroups()) {
        auto* box = new QWidget(tab);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(4, 0, 4, 0);
        auto* controls = new QGridLayout;
        controls->setHorizontalSpacing(4);
        controls->setVerticalSpacing(2);
        int at = 0;     // the next small control's row
        int place = 0;  // its column
        // Gives the row for a control of this height and moves to a new column when it does not
        // fit. In the second group the large button fills column 0, the next three buttons fill
        // column 1, three more column 2, and the last one starts column 3.
        auto next = [&](int span) {
            if (at + span > kRibbonRows) {
                at = 0;
                ++place;
            }
            const int r = at;
            at += span;
            return r;
        };
        for (size_t i = 0; i < group.controls.size(); ++i) {
            const RibbonControl& c = group.controls[i];
            const QString caption = QString::fromUtf8(c.caption);
            if (c.kind == RibbonControl::Label) {
                // A caption and its value on one row.
                const int r = next(1);
                // The inner ++i consumes the value's entry, so the outer loop goes on behind the
                // pair. Each place takes two grid columns here: place 0 uses columns 0 and 1,
                // place 1 would use 2 and 3.
                for (const RibbonControl* l : {&c, &group.controls[++i]}) {
                    auto* label = new QLabel(QString::fromUtf8(l->caption), box);
                    label->setObjectName(QString::number(l->id));
                    label->setMinimumWidth(std::max(l->width, label->sizeHint().width()));
                    m_labels[l->id] = label;
                    controls->addWidget(label, r, l == &c ? 2 * place : 2 * place + 1);
                }
                continue;
            }
            auto* action = new QAction(caption, this);
            action->setObjectName(QString::number(c.id));
            action->setData(c.id);
            action->setCheckable(c.kind == RibbonControl::CheckBox);
            // The id is copied into the handler, so one slot serves all buttons and OnCommand
            // tells them apart.
            connect(action, &QAction::triggered, this, [this, id = c.id] { OnCommand(id); });
            m_actions[c.id] = action;
            auto* button = new QToolButton(box);
            // The button takes its text, enabled state and check mark from the action, so
            // UpdateCommands need only change actions.
            button->setDefaultAction(action);
            button->setMinimumWidth(std::max(c.width, button->sizeHint().width()));
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            const bool large = c.kind == RibbonControl::LargeButton;
            if (large)
                button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            const int span = large ? kRibbonRows : 1;
            const int r = next(span);
            controls->addWidget(button, r, place, span, 1);
        }
        column->addLayout(controls);
        auto* caption = new QLabel(QString::fromUtf8(group.caption), box);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        row->addWidget(box);
    }
    // Takes up the spare width, keeping the groups together at the left.
    row->addStretch();
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    m_ribbon->addTab(tab, QStringLiteral("自动进样器&&方法序列"));
    auto* about = new QToolButton(m_ribbon);
    about->setText(QStringLiteral("?"));
    connect(about, &QToolButton::clicked, this, [this] {
        ZrMessageBox(this, m_model.Title() + QStringLiteral("\nVersion 2.2"), QStringLiteral("关于"));
    });
    m_ribbon->setCornerWidget(about, Qt::TopRightCorner);
    // Puts the ribbon in the menu bar's place; the main window owns it from here on.
    setMenuWidget(m_ribbon);
}

void CMainFrame::CreateLogPane()
{
    m_logPane = new QDockWidget(QStringLiteral("日志"), this);
    // saveState and restoreState identify the dock by this name, so changing it loses the users'
    // stored position.
    m_logPane->setObjectName(QString::number(ID_LOG_PANE));
    m_log = std::make_unique<CLogReportController>();
    // The pane owns the grid; the controller only points to it.
    m_logPane->setWidget(m_log->CreateGrid(m_logPane));
    addDockWidget(Qt::RightDockWidgetArea, m_logPane);
    resizeDocks({m_logPane}, {300}, Qt::Horizontal);
}

void CMainFrame::AddLogLine(const QString& text)
{
    if (m_log)
        m_log->AddLine(text);
}

void CMainFrame::AddSequenceView(QWidget* view)
{
    if (!view || !m_mdi)
        return;
    QMdiSubWindow* child = m_mdi->addSubWindow(view);
    child->setWindowTitle(view->windowTitle());
    // The count includes the child just added, so this is the first view.
    if (m_mdi->subWindowList().size() == 1)
        child->showMaximized();
    else
        child->show();
    m_mdi->setActiveSubWindow(child);
    // Set here as well, so that commands find the new table even if no activation signal has come
    // yet.
    m_lastActive = child;
    UpdateCommands();
}

QAction* CMainFrame::GetAction(int id) const
{
    // A lookup with find leaves the map alone for an unknown id, where operator[] would add a null
    // entry that UpdateCommands then follows.
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QLabel* CMainFrame::GetLabel(int id) const
{
    auto it = m_labels.find(id);
    return it == m_labels.end() ? nullptr : it->second;
}

ZrASSequenceTable* CMainFrame::GetActiveTable() const
{
    if (!m_mdi)
        return nullptr;
    // The child last activated stays the active view while the focus is
    // outside the tabs (the log pane, another program).
    QMdiSubWindow* child = m_mdi->activeSubWindow();
    if (!child)
        child = m_lastActive;
    // Null also when the child holds some other widget, so callers must test the result.
    return child ? dynamic_cast<ZrASSequenceTable*>(child->widget()) : nullptr;
}

ZrASSequenceTable* CMainFrame::FindTable(const ZrASProxy* proxy) const
{
    // The proxy is only compared, never followed, which lets the message handlers pass in a
    // pointer taken straight from a message.
    if (!m_mdi || !proxy)
        return nullptr;
    for (QMdiSubWindow* child : m_mdi->subWindowList())
        if (auto* table = dynamic_cast<ZrASSequenceTable*>(child->widget()); table && table->GetProxy() == proxy)
            return table;
    return nullptr;
}

void CMainFrame::UpdateCommands()
{
    ZrASSequenceTable* table = GetActiveTable();
    const bool connected = m_model.GetSet().GetModule()->IsConnected();
    // Only the active table's proxy counts; a run in another tab does not lock this one's
    // commands.
    const bool running = table && table->GetProxy() && table->GetProxy()->GetContextCode() == ZrASContext_Running;
    for (auto& [id, action] : m_actions) {
        // Without a table everything is disabled. Initialising needs only a connection and stays
        // possible during a run, which it then stops; washing, running and running again also need
        // the proxy to be idle.
        bool enabled = table != nullptr;
        if (enabled && (id == ID_INIT || id == ID_WASH || id == ID_RUN || id == ID_RERUN))
            enabled = connected && (id == ID_INIT || !running);
        action->setEnabled(enabled);
    }
    // A click on a checkable action flips the mark by itself, so it is put back to the flag, also
    // when the command was refused. setChecked does not emit triggered, so OnCommand is not
    // entered again.
    if (QAction* path = GetAction(ID_HW_PATH))
        path->setChecked(m_bSetHWPath);
}

void CMainFrame::OnTimer()
{
    // Loops over a copy, because both the erase here and RunNextSample change m_held. A proxy
    // whose window is gone is dropped; the others are retried once the next sample is no longer
    // being edited and no modal dialog is open.
    for (ZrASProxy* proxy : std::vector<ZrASProxy*>(m_held.begin(), m_held.end())) {
        ZrASSequenceTable* table = FindTable(proxy);
        if (!table)
            m_held.erase(proxy);
        else if (!m_bEndingEdit && !table->IsNextSampleEdited() && !QApplication::activeModalWidget())
            RunNextSample(table, proxy);
    }
    UpdateCommands();
    ZrASSequenceTable* table = GetActiveTable();
    ZrASProxy* proxy = table ? table->GetProxy() : nullptr;
    // Without a proxy the labels keep their last texts.
    if (!proxy)
        return;
    GetLabel(ID_STATE)->setText(QString::fromStdWString(proxy->GetStateText()));
    // With no current sample the model decides whether the vial and time are reset to "--" or left
    // showing the last values.
    const ZrASSample* sample = proxy->GetSample();
    if (sample) {
        // A negative rest shows as 00:00. 125 seconds give "02:05", and as there is no hours
        // field, 3725 give "62:05".
        const int remain = std::max(0, sample->remainSeconds.load());
        GetLabel(ID_VIAL)->setText(m_model.VialText(*sample));
        GetLabel(ID_REMAIN)->setText(QString::asprintf("%02d:%02d", remain / 60, remain % 60));
    } else if (m_model.ClearsRunDisplay()) {
        GetLabel(ID_VIAL)->setText(QStringLiteral("--"));
        GetLabel(ID_REMAIN)->setText(QStringLiteral("--"));
    }
}

LRESULT CMainFrame::OnSamplerState(WPARAM wParam, LPARAM)
{
    // A proxy without an open table is ignored.
    if (ZrASSequenceTable* table = FindTable(reinterpret_cast<ZrASProxy*>(wParam)))
        table->RefreshCurrentRow();
    return 0;
}

LRESULT CMainFrame::OnSampleFinish(WPARAM wParam, LPARAM lParam)
{
    auto* proxy = reinterpret_cast<ZrASProxy*>(lParam);
    ZrASSequenceTable* table = FindTable(proxy);
    // A message that was under way when its run was stopped names a sample
    // that is no longer the current one.
    if (!table || !wParam || reinterpret_cast<ZrASSample*>(wParam) != table->GetCurrentSample())
        return 0;
    // The finished row is marked before RunNextSample, which may make another sample the current
    // one.
    table->SetCurrentRunState(ZrASSample_Finished);
    RunNextSample(table, proxy);
    return 0;
}

void CMainFrame::RunNextSample(ZrASSequenceTable* table, ZrASProxy* proxy)
{
    // Taken out first and put back only when the edit is refused, so a started sample or the end
    // of the list leaves no hold behind.
    m_held.erase(proxy);
    // If ending the edit opens a dialog, its event loop lets the timer fire; the flag keeps
    // OnTimer from starting a sample from within this call.
    m_bEndingEdit = true;
    const bool ended = table->EndNextSampleEdit();
    m_bEndingEdit = false;
    if (!ended) {
        // The run pauses here, and OnTimer tries again at its ticks.
        m_held.insert(proxy);
        return;
    }
    // With no next sample the sequence simply ends.
    if (ZrASSample* next = table->GetNextSample()) {
        // SetCurrentRunState names no sample and acts on the current one, so it follows Run, as in
        // OnRun.
        m_model.Run(proxy, next);
        table->SetCurrentRunState(ZrASSample_Running);
    }
}

void CMainFrame::OnCommand(int id)
{
    // The handlers called below fetch the active table again without testing it, so they rely on
    // this check and should be entered only through here.
    ZrASSequenceTable* table = GetActiveTable();
    if (!table || id < ID_FIRST || id > ID_LAST)
        return;
    // A value left typed in the table is taken before the command reads
    // it; refused, the command does not run.
    if (!table->EndEdit()) {
        // Needed on this path too: it puts back the check mark that the click has already flipped.
        UpdateCommands();
        return;
    }
    switch (id) {
    case ID_EDIT_METHOD:
        FRAMELOG(INFO) << "方法编辑";
        m_model.EditMethods(this);
        // The tables' method lists follow the store.
        for (QMdiSubWindow* child : m_mdi->subWindowList())
            if (auto* open = dynamic_cast<ZrASSequenceTable*>(child->widget()))
                open->ReFreshReport();
        break;
    case ID_ADD:
        table->AddSample();
        break;
    case ID_INSERT:
        table->InsertSample();
        break;
    case ID_DELETE:
        table->DeleteSamples();
        break;
    case ID_CLEAR:
        table->ClearSamples();
        break;
    case ID_LOAD_LIST:
        // One method serves both commands: true loads, false saves.
        table->LoadOrSaveList(true);
        break;
    case ID_SAVE_LIST:
        table->LoadOrSaveList(false);
        break;
    case ID_INIT:
        OnInit();
        break;
    case ID_WASH:
        OnWash();
        break;
    case ID_RUN:
        OnRun();
        break;
    case ID_HW_PATH:
        OnHWPath();
        break;
    case ID_SETTINGS:
        OnSettings();
        break;
    default:
        break;
    }
    // A command may have changed the connection, the run or the path flag, so the buttons are
    // brought up to date without waiting for the timer.
    UpdateCommands();
}

void CMainFrame::OnInit()
{
    FRAMELOG(INFO) << "初始化";
    // An injection or a wash may be interrupted after a confirmation, but an initialisation under
    // way may not. The numbers of the first two states come from the model.
    const int state = m_model.GetRunState();
    if (state == m_model.InjectingState()) {
        if (ZrMessageBox(this, QStringLiteral("当前正在进样中，继续初始化吗？"), QString(), MB_OKCANCEL) != IDOK)
            return;
    } else if (state == m_model.WashingState()) {
        if (ZrMessageBox(this, QStringLiteral("当前正在洗针，继续初始化吗？"), QString(), MB_OKCANCEL) != IDOK)
            return;
    } else if (state == 2) {
        ZrMessageBox(this, QStringLiteral("当前正在初始化，请稍等"));
        return;
    }
    // Only Done goes on below. After a refusal or no answer the table, the hold and the proxy stay
    // as they were.
    switch (m_model.Init()) {
    case ZrASCommandResult::Done:
        break;
    case ZrASCommandResult::Refused:
        ZrMessageBox(this, QStringLiteral("初始化失败：自动进样器正忙，拒绝了初始化命令，请稍后再试。"));
        return;
    case ZrASCommandResult::NoAnswer:
        ZrMessageBox(this, QStringLiteral("初始化失败，请检查线路，重新连接端口。"));
        return;
    }
    ZrASSequenceTable* table = GetActiveTable();
    // Initialising ends the sequence. Were the hold kept, OnTimer would later start the next
    // sample by itself.
    m_held.erase(table->GetProxy());
    if (table->GetProxy())
        table->GetProxy()->Stop();
    AddLogLine(QStringLiteral("初始化"));
    table->SetCurrentRunState(3);
}

void CMainFrame::OnWash()
{
    FRAMELOG(INFO) << "水洗针";
    // The pane gets a line only when the command was done; the log above records each attempt.
    switch (m_model.Wash()) {
    case ZrASCommandResult::Done:
        AddLogLine(QStringLiteral("水洗针"));
        break;
    case ZrASCommandResult::Refused:
        ZrMessageBox(this, QStringLiteral("水洗针失败：自动进样器正忙，拒绝了水洗针命令，请稍后再试。"));
        break;
    case ZrASCommandResult::NoAnswer:
        ZrMessageBox(this, QStringLiteral("命令执行失败，请检查线路，重新连接端口"));
        break;
    }
}

void CMainFrame::OnRun()
{
    FRAMELOG(INFO) << "进样";
    ZrASSequenceTable* table = GetActiveTable();
    // The sample is started by hand now, so a hold must go, or OnTimer would start another one on
    // top of it.
    m_held.erase(table->GetProxy());
    ZrASSample* sample = table->GetNextSample();
    if (!sample) {
        ZrMessageBox(this, QStringLiteral("没有可执行的任务。"));
        return;
    }
    m_model.Run(table->GetProxy(), sample);
    table->SetCurrentRunState(ZrASSample_Running);
    AddLogLine(QStringLiteral("进样 正在运行..."));
}

void CMainFrame::OnHWPath()
{
    // Flipped first, so the new value selects the branch: switching on asks for a path, switching
    // off clears it.
    m_bSetHWPath = !m_bSetHWPath;
    FRAMELOG(INFO) << "设置HW路径" << m_bSetHWPath;
    HWTool& tool = HWTool::GetInstance();
    if (m_bSetHWPath) {
        // Lives to the end of this block and so spans both the building and the showing of the
        // dialog.
        ResourceChange change(QStringLiteral("ZrUI.dll"));
        SetHWPathDlg dlg(tool.GetHWPath(), this);
        dlg.exec();
        tool.SetHWPath(true, dlg.m_strPath);
    } else {
        tool.SetHWPath(false, QString());
    }
}

void CMainFrame::OnSettings()
{
    ZrDevice* module = m_model.GetSet().GetModule();
    // The device is closed while the settings are open and started again only when RunSettings
    // returns true.
    module->CloseDevice();
    if (m_model.RunSettings())
        module->StartDevice();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Tested before anything else, as there is no way for the user to override it and no edit
    // needs ending yet.
    if (!HWTool::GetInstance().BeCanStop()) {
        ZrMessageBox(this, QStringLiteral("后台正在尝试修改谱图名字，不能退出程序！"));
        event->ignore();
        return;
    }
    const QList<QMdiSubWindow*> children = m_mdi ? m_mdi->subWindowList() : QList<QMdiSubWindow*>();
    // A value left typed in a table is taken first; refused, the program stays.
    for (QMdiSubWindow* child : children)
        if (auto* table = dynamic_cast<ZrASSequenceTable*>(child->widget()); table && !table->EndEdit()) {
            event->ignore();
            return;
        }
    // What could not be written is tried again, also the lists of sequence
    // windows closed since; what still cannot be is lost only when the user
    // says so.
    QStringList unsaved;
    // A second pass, begun only when no table refused to end its edit, so the values just typed
    // are among those saved. An empty text means nothing is left unsaved.
    for (QMdiSubWindow* child : children)
        if (auto* table = dynamic_cast<ZrASSequenceTable*>(child->widget()))
            if (const QString text = table->SaveUnsaved(); !text.isEmpty())
                unsaved << text;
    if (const QString text = m_model.WriteUnsavedLists(); !text.isEmpty())
        unsaved << text;
    if (const QString text = m_model.WriteUnsavedMethods(); !text.isEmpty())
        unsaved << text;
    if (!unsaved.isEmpty()) {
        FRAMELOG(WARNING) << "退出时未保存：" << unsaved.join(QStringLiteral("；")).toStdString();
        // Each text stands on its own line above the question; any answer but OK keeps the program
        // open.
        const QString question = unsaved.join('\n') + QStringLiteral("\n确定退出吗，未保存的更改将丢失！");
        if (ZrMessageBox(this, question, QString(), MB_OKCANCEL) != IDOK) {
            event->ignore();
            return;
        }
    }
    // Stored only once closing is certain; Create reads it back under the same key.
    QSettings settings;
    settings.setValue(QStringLiteral("CommandBars"), saveState());
    event->accept();
}
