/*
 * Passes mouse input and choice selection on to a controller after the base control has done its
 * own work. A left press or double click reaches the controller's hooks with Windows-style flags,
 * and a right release builds, shows and runs a row menu. With no controller those steps are left
 * out. Grouping, column lookup and empty records go by the column list, so the columns must be
 * added first.
 */
#include "ZrUI/Report/CEditReport.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

namespace {
// Uses buttons(), the state during the event, so a left press with Ctrl held gives 0x0001 | 0x0008
// = 0x0009.
UINT FlagsOf(const QMouseEvent* e)
{
    UINT f = 0;
    if (e->buttons() & Qt::LeftButton)
        f |= 0x0001;   // MK_LBUTTON
    if (e->buttons() & Qt::RightButton)
        f |= 0x0002;   // MK_RBUTTON
    if (e->modifiers() & Qt::ShiftModifier)
        f |= 0x0004;   // MK_SHIFT
    if (e->modifiers() & Qt::ControlModifier)
        f |= 0x0008;   // MK_CONTROL
    return f;
}
} // namespace

bool CXTPReportRowTest::KeepsItemBackground(CXTPReportRecordItem* item) const
{
    // The cast gives null for a null item or another cell type, and both then answer false.
    auto* t = dynamic_cast<CXTPReportRecordItemText_test*>(item);
    return t && t->m_bHighlight && t->GetBackgroundColor().isValid();
}

CEditReport::CEditReport(QWidget* parent) : CXTPReportControl(parent) {}

CXTPReportRecord* CEditReport::AddOneEmptyRecord()
{
    auto* rec = new CXTPReportRecord;
    for (int i = 0; i < GetColumns()->GetCount(); ++i)
        rec->AddItem(new CXTPReportRecordItemText(QString()));
    return AddRecord(rec);
}

void CEditReport::AutoGrouping()
{
    if (GetGroupColumn()) {
        SetGroupColumn(nullptr);
    } else {
        if (!m_pController)
            return;
        // Find takes an item index, not a position; when no column carries it, the grid stays as
        // it was and Populate is not reached.
        CXTPReportColumn* col = GetColumns()->Find(m_pController->GetReportOrderIndex());
        if (!col)
            return;
        SetGroupColumn(col);
    }
    Populate();
}

CEditColumn* CEditReport::GetColumnByName(const QString& name)
{
    for (int i = 0; i < GetColumns()->GetCount(); ++i) {
        // Plain CXTPReportColumn entries fail the cast and are passed over, so only a CEditColumn
        // can be found; the first match wins.
        auto* c = dynamic_cast<CEditColumn*>(GetColumns()->GetAt(i));
        if (c && c->m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

CXTPReportColumn* CEditReport::GetColumnByIndex(int position)
{
    return GetColumns()->GetAt(position);
}

CXTPReportRow* CEditReport::CreateRow()
{
    return new CXTPReportRow_Batch_Test;
}

void CEditReport::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs, XTP_REPORTRECORDITEM_METRICS* metrics)
{
    CXTPReportControl::GetItemMetrics(drawArgs, metrics);
}

BOOL CEditReport::OnConstraintSelecting(CXTPReportRow* row, CXTPReportRecordItem* item, CXTPReportColumn* column,
                                        CXTPReportRecordItemConstraint* constraint)
{
    // The base answer is dropped: the controller alone decides, and without one the answer is
    // TRUE.
    CXTPReportControl::OnConstraintSelecting(row, item, column, constraint);
    if (!m_pController)
        return TRUE;
    return m_pController->OnConstraintSelecting(row, item, column, constraint);
}

void CEditReport::DoRowMenu(const QPoint& pt)
{
    if (!m_pController)
        return;
    QMenu menu(this);
    if (!m_pController->CreateRClickMenus(menu, pt))
        return;
    // The menu opens at the global cursor position, while pt stays in client coordinates for
    // HitTest, which finds the row only after the choice.
    const int cmd = ZrTrackPopupMenu(menu, QCursor::pos(), this);
    m_pController->DoRClickMenuFunc(cmd, HitTest(pt));
}

void CEditReport::mousePressEvent(QMouseEvent* e)
{
    CXTPReportControl::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && m_pController)
        m_pController->OnLButtonDown(FlagsOf(e), e->pos());
}

void CEditReport::mouseReleaseEvent(QMouseEvent* e)
{
    CXTPReportControl::mouseReleaseEvent(e);
    if (e->button() == Qt::RightButton)
        DoRowMenu(e->pos());
}

void CEditReport::mouseDoubleClickEvent(QMouseEvent* e)
{
    CXTPReportControl::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && m_pController)
        m_pController->OnLButtonDblClk(FlagsOf(e), e->pos());
}
