/*
 * Fills a six-column grid with one row per integration operation. FillReport asks the manager for
 * its operations and appends them, while Do, ReDo and UnDo add or remove a single row at the end
 * without reading the manager again. Rows therefore match the manager only as long as operations
 * are undone in the reverse order of their doing. The operations are borrowed pointers, which must
 * outlive their rows.
 */
#include "ZrCDS/ZrChromatogram/ui/ZrChromOpReportController.h"

#include <vector>

#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"

namespace {

QString Time(double minutes)
{
    return QString::asprintf("%.6lf", minutes);
}

} // namespace

void ZrChromOpRecord::CreateItems(int position)
{
    AddItem(new CXTPReportRecordItemInt(position + 1));
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(m_op->GetName())));
    AddItem(new CXTPReportRecordItemText(Time(m_op->GetPointA().x)));
    AddItem(new CXTPReportRecordItemText(Time(m_op->GetPointB().x)));
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(m_op->GetValidStr())));
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(m_op->GetOpTime())));
}

bool ZrChromOpReportController::InitReport()
{
    if (!CEditReportController::InitReport())
        return false;
    struct Column {
        const char* caption;
        int width;
        bool centred;
    };
    // The captions stand in the order in which CreateItems adds its items, since a cell belongs to
    // a column by position.
    static const Column columns[] = {{"序号", 20, true},     {"操作名称", 80, false},
                                     {"时间A", 80, false},   {"时间B", 80, false},
                                     {"命令状态", 80, true}, {"操作时间", 80, true}};
    int index = 0;
    for (const Column& c : columns) {
        CRecordItemInfo info(0, index, QString(), QString::fromUtf8(c.caption),
                             QStringLiteral("Text"), c.width, false, true, -1, true, true, false,
                             0);
        if (CXTPReportColumn* col = CreateOneCol(index, info)) {
            col->SetAllowDrag(false);
            col->SetEditable(false);
            if (c.centred)
                col->SetAlignment(DT_CENTER);
        }
        ++index;
    }
    return true;
}

bool ZrChromOpReportController::FillReport()
{
    // Without a manager the grid stays empty, which still counts as filled.
    if (!CEditReportController::FillReport() || m_mgr == nullptr)
        return true;
    std::vector<IC_ChromOp*> ops;
    m_mgr->GetChromOps(ops);
    for (IC_ChromOp* op : ops)
        AddOneRecord(op);
    return true;
}

bool ZrChromOpReportController::CreateRClickMenus(QMenu&, QPoint)
{
    return true;
}

void ZrChromOpReportController::UpdateChromOpMgr(IC_ChromOpMgr* mgr)
{
    m_mgr = mgr;
    ReFreshReport();
}

void ZrChromOpReportController::AddOneRecord(IC_ChromOp* op)
{
    if (m_pReport == nullptr || op == nullptr)
        return;
    auto* record = new ZrChromOpRecord(op);
    record->SetReportController(this);
    // The count is read before the record is added, so it is the new row's zero-based position:
    // the first row gets 0 and shows 1.
    record->CreateItems(m_pReport->GetRecords()->GetCount());
    m_pReport->AddRecord(record);
}

void ZrChromOpReportController::Do(IC_ChromOp* op)
{
    AddOneRecord(op);
    if (m_pReport != nullptr)
        m_pReport->Populate();
}

void ZrChromOpReportController::ReDo(IC_ChromOp* op)
{
    Do(op);
}

void ZrChromOpReportController::UnDo(IC_ChromOp*)
{
    if (m_pReport == nullptr)
        return;
    // The operation passed in is not looked up: the last row is taken to be the undone one, and an
    // empty grid stays as it is.
    CXTPReportRecords* records = m_pReport->GetRecords();
    if (records->GetCount() > 0)
        records->RemoveAt(records->GetCount() - 1);
    m_pReport->Populate();
}
