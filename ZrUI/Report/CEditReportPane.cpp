/*
 * Hosts a report grid and an optional tool bar for one controller and passes the grid's
 * notifications on to it. Creating the pane asks an already attached controller for the tool bar,
 * then has it set up and fill the grid. From then on the grid's WM_NOTIFY messages arrive through
 * a handler on the pane's window binding and are sorted by code; a button in a date cell is dealt
 * with here, by a month calendar. Pane and controller point at each other, so both directions are
 * cut when the controller is replaced or the pane is destroyed.
 */
#include "ZrUI/Report/CEditReportPane.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CMonthCalCtrlEx.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

namespace {
constexpr UINT kGridId = 1009;
}

CEditReportPane::CEditReportPane() : CPaneWnd(QStringLiteral("PaneWnd")) {}

CEditReportPane::~CEditReportPane()
{
    Detach();
}

void CEditReportPane::Detach()
{
    // A controller let go may outlive the grid and the tool bar: it keeps
    // nothing of them.
    CEditReportController* old = m_pController;
    m_pController = nullptr;
    if (!old)
        return;
    // Each link is cut only while it still points at this pane's own parts. A controller that has
    // meanwhile been attached to another pane keeps that pane's grid, tool bar and back pointer.
    if (old->m_pReport == &m_report)
        old->m_pReport = nullptr;
    if (m_report.GetController() == old)
        m_report.SetController(nullptr);
    if (old->m_pToolBarWnd == &m_toolBar)
        old->m_pToolBarWnd = nullptr;
    if (old->m_pane.Get() == this)
        old->m_pane.Set(nullptr);
}

void CEditReportPane::SetController(CEditReportController* controller)
{
    // Setting the same controller again skips the detaching and just renews the three links below.
    if (m_pController != controller)
        Detach();
    m_pController = controller;
    if (controller) {
        controller->m_pane.Set(this);
        controller->SetReport(&m_report);
        controller->m_pToolBarWnd = &m_toolBar;
    }
}

int CEditReportPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    // The handler is in place before the grid exists, so notifications sent while the grid is
    // being filled already reach OnNotify.
    ZrWndBinding::Of(this)->SetHandler(WM_NOTIFY, [this](WPARAM w, LPARAM l) { return OnNotify(w, l); });
    const QSize client = size();
    if (m_pController)
        m_pController->CreateToolBar(m_toolBar, this);
    // The 100 by 100 rectangle is only a start; the Resize at the end of this method gives the
    // grid its real place.
    if (!m_report.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP,
                         QRect(0, 0, 100, 100), this, kGridId))
        return 0;
    m_report.GetPaintManager()->SetColumnStyle(4);
    m_report.GetPaintManager()->m_nScrollModeH = 2;
    m_report.GetPaintManager()->m_nScrollModeV = 2;
    // Records put into the grid show no rows until Populate builds them, so it has to follow both
    // calls.
    if (m_pController) {
        m_pController->InitReport();
        m_pController->FillReport();
    }
    m_report.Populate();
    Resize(client.width(), client.height());
    return 1;
}

// The tool bar takes the height it asks for at this width and the grid gets the rest: with cy 400
// and a bar 28 high, the grid starts at y 28 and is 372 high. Without a tool bar h stays 0. A
// resize event can come before either child is created, hence the two tests.
void CEditReportPane::Resize(int cx, int cy)
{
    int h = 0;
    if (m_toolBar.IsCreated()) {
        h = m_toolBar.CalcHeight(cx);
        m_toolBar.setGeometry(0, 0, cx, h);
        m_toolBar.update();
    }
    if (m_report.IsCreated()) {
        m_report.setGeometry(0, h, cx, cy - h);
        m_report.Populate();
    }
}

void CEditReportPane::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}

void CEditReportPane::OnCopy()
{
    // The command goes on to the parent window only if there is no controller or it answers false.
    if (m_pController && m_pController->OnCopy())
        return;
    PostMessage(ZrWndBinding::ParentHwnd(this), WM_COMMAND, ID_EDIT_COPY, 0);
}

LRESULT CEditReportPane::OnNotify(WPARAM id, LPARAM lp)
{
    auto* nm = reinterpret_cast<NMHDR*>(lp);
    // Messages from another control's id get 0 and go no further.
    if (!nm || id != kGridId)
        return 0;
    LRESULT result = 0;
    auto* item = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(nm);
    switch (nm->code) {
    case XTP_NM_REPORT_INPLACEBUTTONDOWN:
        OnReportButtonClick(nm, &result);
        break;
    case XTP_NM_REPORT_SELCHANGED:
        if (m_pController && m_report.IsCreated()) {
            // -1 means that no row has the focus, as in an empty grid; the controller is not told
            // then.
            const int index = m_report.GetRows()->GetFocusedRowIndex();
            if (index != -1)
                m_pController->OnReportSelChanged(index);
        }
        break;
    case XTP_NM_REPORT_CHECKED:
        if (m_pController)
            m_pController->OnReportCheckItem(nm);
        break;
    case XTP_NM_REPORT_VALUECHANGED:
        if (m_pController)
            m_pController->OnItemValueChanged(nm, nullptr);
        break;
    case XTP_NM_REPORT_LBUTTONUP:
        if (m_pController)
            m_pController->OnReportLButtonUp(nm, &result);
        break;
    case XTP_NM_REPORT_ITEMBUTTONCLICK:
        if (m_pController)
            m_pController->OnItemButtonClick(nm, &result);
        break;
    case XTP_NM_REPORT_MOUSEMOVE:
        if (m_pController)
            m_pController->OnReportMouseMove(nm, &result);
        break;
    case XTP_NM_REPORT_COLUMNRCLICK:
        if (m_pController)
            OnReportColumnRClick(nm, &result);
        break;
    case XTP_NM_REPORT_GETITEMMETRICS:
        if (m_pController)
            m_pController->OnReportGetItemMetrics(nm, &result);
        break;
    case XTP_NM_REPORT_COLUMNWIDTHCHANGED:
        if (m_pController)
            m_pController->OnReportColumnWidthChanged(nm, &result);
        break;
    default:
        (void)item;
        break;
    }
    return result;
}

void CEditReportPane::OnReportColumnRClick(NMHDR* nm, LRESULT*)
{
    auto* item = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(nm);
    QMenu menu(this);
    // OnNotify calls this method only with a controller set, so the pointer is not tested again
    // here.
    if (!m_pController->CreateColumnRClickMenus(menu, item->pColumn))
        return;
    const int cmd = ZrTrackPopupMenu(menu, item->pt, this);
    // The first function gets the command and the command less one, so 3 goes in as 3 and 2. The
    // second runs only if the first answers false.
    if (!m_pController->DoRClickColMenuFunc2(cmd, cmd - 1, item->pColumn))
        m_pController->DoRClickColMenuFunc(cmd, item->pColumn);
}

void CEditReportPane::OnReportButtonClick(NMHDR* nm, LRESULT* result)
{
    auto* item = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(nm);
    if (!item->pColumn || !m_pController)
        return;
    // Other cells' buttons belong to the controller.
    if (!m_pController->IsDateIndex(item->pColumn->GetItemIndex())) {
        m_pController->OnItemButtonClick(nm, result);
        return;
    }
    // The cast also gives null for a null item, so a cell without a date item ends here.
    auto* date = dynamic_cast<CXTPReportRecordItemDateTime*>(item->pItem);
    if (!date || !item->pRow)
        return;
    // The row's rectangle spans the whole viewport width. It supplies top and bottom only; left
    // and right come from the column's own cell.
    QRect cell = item->pRow->GetRect();
    const QRect colRect = m_report.visualRect(m_report.IndexOf(item->pRow, item->pColumn->GetIndex()));
    cell.setLeft(colRect.left());
    cell.setRight(colRect.right());
    QDateTime value = date->GetValue();
    // An invalid date, or one at exactly 0 ms since the epoch, counts as empty, and the calendar
    // then opens at today.
    if (!value.isValid() || value.toMSecsSinceEpoch() == 0)
        value = QDateTime::currentDateTime();
    m_report.setFocus();
    // The calendar runs an event loop in which the grid can be emptied and the record holding this
    // date freed. ResetContent raises the count; a plain Populate does not, as it keeps the
    // records.
    const unsigned resets = m_report.GetResetCount();
    if (Show_MFCDatePicker(&m_report, cell, value) == 1) {
        if (resets != m_report.GetResetCount())
            return;   // the grid was emptied while the calendar was open
        // Month and day go in without leading zeros: 5 March 2024 is passed as 2024/3/5.
        date->OnEditChanged(nullptr, value.toString(QStringLiteral("yyyy/M/d")));
        m_report.RedrawControl();
        *result = 1;
    }
}

int CEditReportPane::Show_MFCDatePicker(CXTPReportControl* grid, const QRect& cell, QDateTime& value)
{
    // One calendar at a time: a second request while one is open answers 0 and leaves value as it
    // was.
    if (CMonthCalCtrlEx::Current())
        return 0;
    const QPoint at = grid->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom()));
    // A guarded pointer, because the widget that had the focus may be deleted while the calendar's
    // loop runs.
    QPointer<QWidget> prevFocus = QApplication::focusWidget();
    CMonthCalCtrlEx cal(grid);
    cal.setSelectedDate(value.date());
    const QSize min = cal.minimumSizeHint();
    cal.setGeometry(QRect(at, min + QSize(10, 10)));
    cal.show();
    cal.setFocus();
    const int res = cal.RunModalLoop();
    const QDate chosen = cal.selectedDate();
    cal.hide();
    if (prevFocus)
        prevFocus->setFocus();
    // Escape ends the loop with 2. The caller's value is written only after this test, and then
    // with the time at midnight.
    if (res != 1 || !chosen.isValid())
        return 0;
    value = QDateTime(chosen, QTime(0, 0));
    return 1;
}
