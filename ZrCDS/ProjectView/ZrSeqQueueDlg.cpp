/*
 * Shows an instrument's sequence queue in a grid, with buttons to add, reorder, remove, start and
 * stop. The dialog handles clicks and window messages, the controller changes queue and grid
 * together, and each record displays one sequence. Edits go to the queue first and reach the grid
 * only if the queue accepts them, because a row's index is also used as the index in the queue.
 * Messages about tasks and sequences refresh the state of the matching row.
 */
#include "ZrCDS/ProjectView/ZrSeqQueueDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/ProjectView/ZrSeqQueueAddDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

namespace {

QString SeqName(IC_Seq* seq)
{
    return seq ? QString::fromStdString(seq->m_name) : QString();
}

// Buttons of the window, top to bottom at its right edge.
struct ButtonDef {
    int id;
    const char* text;
};
// The constructor connects the buttons by their position in this array, so a reordering here needs
// the same change there.
constexpr ButtonDef kButtons[] = {{1036, "添加"}, {1038, "上移"}, {1039, "下移"},
                                  {1041, "删除"}, {1030, "开始"}, {1025, "停止"}};
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 24;
constexpr int kMargin = 6;
constexpr int kBottom = 28;

}  // namespace

// The three items must exist before Update, which fetches the state and start time cells by index.
// For a null sequence all three stay blank.
ZrSeqQueueRecord::ZrSeqQueueRecord(IC_Seq* seq) : m_pSeq(seq)
{
    AddItem(new CXTPReportRecordItemText(SeqName(seq)));
    AddItem(new CXTPReportRecordItemText(QString()));
    AddItem(new CXTPReportRecordItemText(QString()));
    Update();
}

void ZrSeqQueueRecord::Update()
{
    if (m_pSeq == nullptr)
        return;
    // The casts are unchecked and rely on the constructor having added text items at 1 and 2.
    static_cast<CXTPReportRecordItemText*>(GetItem(1))->SetValue(QString::fromStdWString(m_pSeq->GetStateStr()));
    static_cast<CXTPReportRecordItemText*>(GetItem(2))->SetValue(QString::fromStdString(m_pSeq->GetStartTime()));
}

bool ZrSeqQueueReportController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"名称", "状态", "启动时间"};
    for (int i = 0; i < 3; ++i) {
        CXTPReportColumn* column =
            CreateOneCol(i, CRecordItemInfo(0, i, "", captions[i], "", 80, false, true, -1, true, true, false, 0));
        if (column && i > 0)
            column->SetAlignment(DT_CENTER);
    }
    AllowEdit(false);
    return true;
}

bool ZrSeqQueueReportController::FillReport()
{
    if (m_pReport == nullptr || m_pQueue == nullptr)
        return false;
    for (IC_Seq* seq : m_pQueue->GetSeqs())
        m_pReport->AddRecord(new ZrSeqQueueRecord(seq));
    return true;
}

void ZrSeqQueueReportController::OnAdd(IC_Seq* seq)
{
    if (m_pReport == nullptr)
        return;
    m_pReport->AddRecord(new ZrSeqQueueRecord(seq));
    m_pReport->Populate();
}

// The focused flag tells a missing selection apart from a refusal by the queue: both return false,
// but only the first makes the dialog ask for a row.
bool ZrSeqQueueReportController::OnDel(bool& focused)
{
    CXTPReportRecord* record = GetFocusRecord();
    focused = record != nullptr;
    if (!focused)
        return false;
    if (!m_pQueue->DelSeq(record->GetIndex()))
        return false;
    m_pReport->GetRecords()->RemoveRecord(record);
    m_pReport->Populate();
    return true;
}

// Swaps the focused row with its neighbour, by removing it and inserting a new record for the same
// sequence. With rows A, B, C and C focused, up takes index 2 out and inserts at 1, giving A, C,
// B. With A focused, down takes out index 0 and inserts at 1, giving B, A, C.
bool ZrSeqQueueReportController::Move(bool up, bool& focused)
{
    auto* record = dynamic_cast<ZrSeqQueueRecord*>(GetFocusRecord());
    focused = record != nullptr;
    if (!focused)
        return false;
    const int index = record->GetIndex();
    if (!(up ? m_pQueue->UpSeq(index) : m_pQueue->DownSeq(index)))
        return false;
    // Taken out before RemoveAt, after which the old record is no longer used.
    IC_Seq* seq = record->m_pSeq;
    CXTPReportRecords* records = m_pReport->GetRecords();
    records->RemoveAt(index);
    auto* moved = new ZrSeqQueueRecord(seq);
    records->InsertAt(up ? index - 1 : index + 1, moved);
    m_pReport->Populate();
    // The focus follows the moved row, so repeated clicks carry the same sequence further.
    SetFocusRecord(moved);
    return true;
}

bool ZrSeqQueueReportController::OnUp(bool& focused)
{
    return Move(true, focused);
}

bool ZrSeqQueueReportController::OnDown(bool& focused)
{
    return Move(false, focused);
}

// Finds the row by comparing pointers, from the top; the first match wins, and a sequence that is
// not listed gives null.
ZrSeqQueueRecord* ZrSeqQueueReportController::GetRecord(IC_Seq* seq)
{
    if (m_pReport == nullptr || seq == nullptr)
        return nullptr;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* record = dynamic_cast<ZrSeqQueueRecord*>(records->GetAt(i));
        if (record && record->m_pSeq == seq)
            return record;
    }
    return nullptr;
}

bool ZrSeqQueueReportController::UpdateSeqState(IC_Seq* seq)
{
    ZrSeqQueueRecord* record = GetRecord(seq);
    if (record == nullptr)
        return false;
    record->Update();
    m_pReport->Populate();
    return true;
}

ZrSeqQueueDlg::ZrSeqQueueDlg(ZrInstrument* instrument, QWidget* parent)
    : CSubDlgBase(117, OPEN_NEW, parent),
      m_pInstrument(instrument),
      m_pController(new ZrSeqQueueReportController(instrument ? instrument->GetSeqQueue() : nullptr))
{
    resize(520, 260);
    m_place = new QWidget(this);
    m_place->setObjectName(QStringLiteral("1059"));
    auto* label = new QLabel(QStringLiteral("在运行队列之后："), this);
    label->setObjectName(QStringLiteral("1029"));
    label->setGeometry(kMargin, 0, 100, 20);
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("5009"));
    combo->setGeometry(kMargin + 104, 0, 120, 22);
    for (const ButtonDef& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString::number(b.id));
        m_buttons.push_back(button);
    }
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { OnUp(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { OnDown(); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { OnDel(); });
    connect(m_buttons[4], &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_buttons[5], &QPushButton::clicked, this, [this] { OnStop(); });
}

ZrSeqQueueDlg::~ZrSeqQueueDlg()
{
    // The handle is cleared only if it is still this window's, so one registered later by another
    // queue window survives.
    if (m_pInstrument && m_pInstrument->m_hQueueWnd == ZrWndBinding::HwndOf(this))
        m_pInstrument->m_hQueueWnd = nullptr;
    m_pane.SetController(nullptr);
    m_pane.m_report.ResetContent();
    delete m_pController;
}

void ZrSeqQueueDlg::CreateWnd(QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    CSubDlgBase::CreateWnd(parent);
}

BOOL ZrSeqQueueDlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    m_pane.SetController(m_pController);
    // The hidden placeholder supplies the grid's rectangle, here and on each later Layout.
    m_pane.CreatePaneWnd(m_place->geometry(), this);
    m_place->hide();
    Layout();

    ZrWndBinding* binding = ZrWndBinding::Of(this);
    binding->SetHandler(WM_SEQ_QUEUE_ADD, [this](WPARAM, LPARAM) { return OnAddSeq(); });
    for (UINT msg : {WM_TASK_EXCEPTION, WM_SEQ_FINISH, WM_TASK_START, WM_SEQ_STOP})
        binding->SetHandler(msg, [this](WPARAM w, LPARAM) { return OnUpdateSeq(w); });
    // Published after the handlers are set, so whoever sends to this handle finds them in place.
    if (m_pInstrument)
        m_pInstrument->m_hQueueWnd = binding->GetHwnd();
    return TRUE;
}

void ZrSeqQueueDlg::resizeEvent(QResizeEvent* e)
{
    CSubDlgBase::resizeEvent(e);
    Layout();
}

// The grid follows every edge; the buttons keep to the top right and the
// label with its list to the bottom left.
void ZrSeqQueueDlg::Layout()
{
    // At the initial 520 x 260 the grid is 520 - 70 - 12 - 6 = 432 wide and 260 - 28 - 6 = 226
    // high, the buttons start at x = 444 and step down by 28, and the list box sits at y = 236. A
    // window too small for the grid gives it size 0 instead of a negative one.
    const int cx = width(), cy = height();
    const int gridRight = cx - kButtonWidth - 2 * kMargin;
    m_place->setGeometry(kMargin, kMargin, std::max(0, gridRight - kMargin), std::max(0, cy - kBottom - kMargin));
    int y = kMargin;
    for (QPushButton* b : m_buttons) {
        b->setGeometry(cx - kButtonWidth - kMargin, y, kButtonWidth, kButtonHeight);
        y += kButtonHeight + 4;
    }
    const int bottom = cy - kBottom + 4;
    findChild<QWidget*>(QStringLiteral("1029"))->move(kMargin, bottom + 2);
    findChild<QWidget*>(QStringLiteral("5009"))->move(kMargin + 104, bottom);
    if (m_pane.parentWidget() == this)
        m_pane.setGeometry(m_place->geometry());
}

void ZrSeqQueueDlg::OnAdd()
{
    if (m_pInstrument == nullptr)
        return;
    IC_Seq* seq = nullptr;
    {
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        ZrSeqQueueAddDlg dlg(m_pInstrument, this);
        if (dlg.DoModal() != IDOK)
            return;
        // Read inside the block, while the dialog and its rows still exist; the pointer refers to
        // the sequence, not to the row.
        seq = dlg.GetSeq();
    }
    if (seq && m_pInstrument->GetSeqQueue()->AddSeq(seq))
        m_pController->OnAdd(seq);
}

void ZrSeqQueueDlg::OnDel()
{
    bool focused = false;
    m_pController->OnDel(focused);
    if (!focused)
        ZrMessageBox(this, QStringLiteral("请选中行"), QString(), MB_OK);
}

void ZrSeqQueueDlg::OnUp()
{
    bool focused = false;
    m_pController->OnUp(focused);
    if (!focused)
        ZrMessageBox(this, QStringLiteral("请选中行"), QString(), MB_OK);
}

void ZrSeqQueueDlg::OnDown()
{
    bool focused = false;
    m_pController->OnDown(focused);
    if (!focused)
        ZrMessageBox(this, QStringLiteral("请选中行"), QString(), MB_OK);
}

void ZrSeqQueueDlg::OnStart()
{
    if (m_pInstrument == nullptr || m_pInstrument->IsRunning())
        return;
    ZrSeqQueue* queue = m_pInstrument->GetSeqQueue();
    // Sequences without a task left to start are passed over. If A has none and B has one, B
    // starts and the loop ends; if no sequence has one, nothing happens.
    for (IC_Seq* seq = queue->GetNextSeq(nullptr); seq; seq = queue->GetNextSeq(seq)) {
        if (seq->GetNextStartTask()) {
            m_pInstrument->StartSeq(seq);
            return;
        }
    }
}

void ZrSeqQueueDlg::OnStop()
{
    if (m_pInstrument == nullptr)
        return;
    IC_Seq* seq = m_pInstrument->GetRunSeq();
    if (seq == nullptr)
        return;
    IC_Task* task = nullptr;
    {
        // Read under the sequence's lock; the stop itself waits for the
        // run thread, which takes that lock too.
        ZrCSLock lock(*seq);
        task = seq->GetCurTask();
        if (task == nullptr || !task->IsRunning())
            return;
    }
    m_pInstrument->StopRun(task, TASK_STOP);
}

LRESULT ZrSeqQueueDlg::OnAddSeq()
{
    // The message's parameters are ignored, so the whole report is refreshed instead of one row
    // being appended.
    m_pController->ReFreshReport();
    return 0;
}

LRESULT ZrSeqQueueDlg::OnUpdateSeq(WPARAM seq)
{
    // The pointer from the message is first only compared with the rows, so a sequence outside
    // this queue changes nothing.
    m_pController->UpdateSeqState(reinterpret_cast<IC_Seq*>(seq));
    return 0;
}
