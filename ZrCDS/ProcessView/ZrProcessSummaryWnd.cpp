/*
 * Stacks two report panes, a header strip over the summary table, and feeds both from one
 * chromatogram. The controllers are made in OnInitDialog, not in the constructor, so a null
 * m_pSummary marks the time before it: layout and compound updates then do nothing, and
 * UpdateChrom only keeps the pointer. Afterwards the window passes a change of chromatogram or
 * compound on to both controllers.
 */
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"

#include <QResizeEvent>

#include "ZrCDS/ProcessView/ZrChromSummaryCompoundReportController.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"

namespace {
constexpr int kHeaderHeight = 47;
}

ZrProcessSummaryWnd::ZrProcessSummaryWnd(IC_Chromatogram* chrom, QWidget*)
    : CSubDlgBase(379, OPEN_NEW, nullptr), m_pChrom(chrom)
{
    resize(1155, 266);
}

// The panes are declared before the controllers and so outlive them; they have to let go of the
// raw pointers first. m_pCompound goes before m_pSummary because it was handed a pointer to it.
ZrProcessSummaryWnd::~ZrProcessSummaryWnd()
{
    m_compoundPane.SetController(nullptr);
    m_summaryPane.SetController(nullptr);
    m_pCompound.reset();
    m_pSummary.reset();
}

std::map<std::wstring, std::wstring>& ZrProcessSummaryWnd::GetMapColName()
{
    static std::map<std::wstring, std::wstring> names;
    if (names.empty()) {
        // summarycols::Catalogue looks these keys up by exact spelling, odd ones such as centent
        // included; a key without an entry is shown as its own caption.
        names = {{L"name", L"化合物名称"},        {L"retentiontime", L"保留时间"},
                 {L"centent", L"含量"},           {L"massicmix", L"占比"},
                 {L"dilute", L"稀释因子"},        {L"cententul", L"浓度"},
                 {L"peaktype", L"峰类型"},        {L"area", L"峰面积"},
                 {L"height", L"峰高"},            {L"responsebase", L"响应基础"},
                 {L"halfwidth", L"半峰宽"},       {L"starttime", L"开始时间"},
                 {L"endtime", L"结束时间"},       {L"startvalue", L"开始峰值"},
                 {L"endvalue", L"结束峰值"},      {L"topvalue", L"峰顶点值"},
                 {L"responsefactor", L"响应因子"}, {L"correctfactor", L"校正因子"},
                 {L"istdvol", L"内标量"},         {L"As", L"不对称因子"},
                 {L"Tf", L"拖尾因子"},            {L"degreeofseq", L"分离度"},
                 {L"coleffic", L"理论塔板数"},     {L"responsevalue", L"响应值"},
                 {L"SNR", L"信噪比"},             {L"mincententul", L"最小检测浓度"}};
    }
    return names;
}

BOOL ZrProcessSummaryWnd::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    m_pSummary = std::make_unique<ZrChromSummaryReportController>(m_pChrom);
    m_pCompound = std::make_unique<ZrChromSummaryCompoundReportController>(m_pChrom);
    m_pCompound->m_colVisibleFunc = [this](int pos, CXTPReportColumn* column) {
        return m_pSummary->SetColVisible(pos, column);
    };
    m_compoundPane.SetController(m_pCompound.get());
    m_compoundPane.CreatePaneWnd(QRect(), this);
    m_summaryPane.SetController(m_pSummary.get());
    m_summaryPane.CreatePaneWnd(QRect(), this);
    m_pCompound->SetSummaryController(m_pSummary.get());
    // Resize events that came before m_pSummary existed placed nothing, so the panes get their
    // geometry here; null skips the base handler.
    resizeEvent(nullptr);
    return TRUE;
}

void ZrProcessSummaryWnd::resizeEvent(QResizeEvent* e)
{
    if (e)
        CSubDlgBase::resizeEvent(e);
    if (!m_pSummary)
        return;
    // At 1155 x 266 the header takes 47 pixels and the summary table the remaining 266 - 47 = 219.
    const int cx = width(), cy = height();
    m_compoundPane.setGeometry(0, 0, cx, kHeaderHeight);
    m_summaryPane.setGeometry(0, kHeaderHeight, cx, cy - kHeaderHeight);
    m_summaryPane.update();
}

void ZrProcessSummaryWnd::UpdateChrom(IC_Chromatogram* chrom)
{
    m_pChrom = chrom;
    if (!m_pSummary)
        return;
    m_pSummary->UpdateChrom(chrom);
    m_pCompound->UpdateChrom(chrom);
}

void ZrProcessSummaryWnd::UpdateChromPeak(std::string name)
{
    if (!m_pSummary)
        return;
    m_pCompound->UpdateChromPeak(name);
    m_pSummary->UpdateChromPeak(name);
}
