/*
 * Lets the user pick a combo box entry from a grid in a modal dialog. OnInitDialog creates the
 * controller, whose FillReport copies the entries in combo order, so a record's index serves as
 * the combo index. A double click and the OK button both lead to OnOK, which applies the choice
 * and closes the dialog.
 */
#include "ZrUI/Dialog/ZrComboxChooseDlg.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {
// QPointer turns null by itself when the dialog is destroyed.
QPointer<ZrComboxChooseDlg> g_current;
}

bool ZrComboChooseReportController::InitReport()
{
    CEditReportController::InitReport();
    CEditReport* grid = GetEditReport();
    grid->EditOnClick(false);
    auto* col = new CXTPReportColumn(0, QStringLiteral("选择"), 80, true, -1, true, true);
    grid->AddColumn(col);
    col->SetAllowDrag(false);
    col->SetEditable(false);
    return true;
}

bool ZrComboChooseReportController::FillReport()
{
    if (!m_pCombo)
        return false;
    for (int i = 0; i < m_pCombo->count(); ++i) {
        auto* rec = new CXTPReportRecord;
        rec->AddItem(new CXTPReportRecordItemText(m_pCombo->itemText(i)));
        GetEditReport()->AddRecord(rec);
    }
    return true;
}

void ZrComboChooseReportController::OnLButtonDblClk(UINT, QPoint)
{
    if (m_onDblClk)
        m_onDblClk();
}

ZrComboxChooseDlg::ZrComboxChooseDlg(QComboBox* combo, std::function<void(int)> onChosen, QWidget* parent)
    : ZrDialog(1012, parent), m_pCombo(combo), m_onChosen(std::move(onChosen))
{
    setWindowTitle(QStringLiteral("选择"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    setFixedSize(DluSize(248, 198));
    auto* list = new QListWidget(this);
    Place(list, 1041, QRect(7, 7, 234, 167));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(191, 177, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

ZrComboxChooseDlg::~ZrComboxChooseDlg()
{
    // The pane and its report are members and outlive this body, so both let go of the controller
    // before it is deleted. If OnInitDialog never ran, the pointer is null and the delete does
    // nothing.
    m_pane.SetController(nullptr);
    m_pane.m_report.SetController(nullptr);
    delete m_pChooseController;
}

ZrComboxChooseDlg* ZrComboxChooseDlg::Current()
{
    return g_current.data();
}

void ZrComboxChooseDlg::ComboxChoose(QComboBox* combo, std::function<void(int)> onChosen)
{
    ResourceChange change(QStringLiteral("ZrUI.dll"));
    ZrComboxChooseDlg dlg(combo, std::move(onChosen), nullptr);
    // Keeping the previous dialog lets a chooser opened from within another one restore the outer
    // one as current.
    QPointer<ZrComboxChooseDlg> prev = g_current;
    g_current = &dlg;
    dlg.DoModal();
    g_current = prev;
}

BOOL ZrComboxChooseDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    // The list made in the constructor only marks the place: its pixel rectangle goes to the pane,
    // and then it is hidden.
    QWidget* holder = GetDlgItem(1041);
    const QRect rc = holder->geometry();
    m_pChooseController = new ZrComboChooseReportController;
    m_pChooseController->m_onDblClk = [this] { OnOK(); };
    // This has to be set before the report is filled, since FillReport gives up on a null combo.
    m_pChooseController->m_pCombo = m_pCombo;
    m_pane.SetController(m_pChooseController);
    m_pane.CreatePaneWnd(rc, this);
    const int sel = m_pCombo ? m_pCombo->currentIndex() : -1;
    CXTPReportRecords* recs = m_pane.m_report.GetRecords();
    // A combo without a selection has index -1, and then no record gets the focus.
    if (sel >= 0 && sel < recs->GetCount())
        m_pChooseController->SetFocusRecord(recs->GetAt(sel));
    holder->hide();
    return FALSE;
}

void ZrComboxChooseDlg::OnOK()
{
    CXTPReportRow* row = m_pane.m_report.GetFocusedRow();
    // With no focused row there is nothing to choose, so the dialog stays open.
    if (!row || !row->GetRecord())
        return;
    const int index = row->GetRecord()->GetIndex();
    if (index < 0)
        return;
    // The combo changes before the callback runs, so the callback already sees the new selection.
    if (m_pCombo)
        m_pCombo->setCurrentIndex(index);
    if (m_onChosen)
        m_onChosen(index);
    EndDialog(1);
}
