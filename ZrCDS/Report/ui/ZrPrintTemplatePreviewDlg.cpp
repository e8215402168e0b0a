/*
 * Writes a template, filled from a chromatogram if there is one, to a PDF file and shows that file
 * in a pane beside a scroll bar. Opening the dialog runs Flush, which drops the old pane, writes
 * the file, builds a new pane and lets Layout fit both parts. Resizing repeats only the layout and
 * does not write the file again.
 */
#include "ZrCDS/Report/ui/ZrPrintTemplatePreviewDlg.h"

#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace {
// The constructor, Flush and Layout all use this width; if they differed, pane and bar would
// overlap or leave a gap.
constexpr int kScrollWidth = 16;
}

ZrPrintTemplatePreviewDlg::ZrPrintTemplatePreviewDlg(ZrPrintTemplate* t, IC_Chromatogram* chrom,
                                                     QWidget* parent)
    : ZrDialog(0, parent), m_template(t), m_chrom(chrom)
{
    setWindowTitle(QStringLiteral("打印预览"));
    resize(595 + kScrollWidth, 700);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
        // The bar outlives each pane, and Flush may leave none, so a value change can find it
        // null.
        if (m_pane)
            m_pane->UpdateScrollPos(v, 0);
    });
}

ZrPrintTemplatePreviewDlg::~ZrPrintTemplatePreviewDlg() = default;

BOOL ZrPrintTemplatePreviewDlg::OnInitDialog()
{
    Flush();
    return TRUE;
}

bool ZrPrintTemplatePreviewDlg::Flush()
{
    // Dropped first, so a failed write leaves no outdated pages on show.
    m_pane.reset();
    if (m_template == nullptr || !ZrPrintPdf::EnsureTempFolder()) {
        ZrMessageBox(this, QStringLiteral("打印预览失败"), QString(), MB_OK);
        return false;
    }
    // Without a chromatogram the file is named after the template's GUID, which keeps the previews
    // of different templates apart.
    m_path = m_chrom != nullptr ? m_chrom->GetTempPdfPath()
                                : ZrPrintPdf::GetTempFolder() + "/" + m_template->m_guid + ".pdf";
    ZrPrintChromSingle report(m_chrom);
    report.UpdateTemplate(m_template);
    bool created = false;
    {
        // One read lock spans the picture and the PDF, so both show the same data. The braces
        // release it before a message box can wait for the user.
        const ZrOrderedLocks locks = LockForReading({m_chrom});
        if (m_chrom != nullptr)
            ZrPrintChromPicture::ToImage2(m_chrom, m_template, -1, -1);
        created = report.CreatePdf(m_path);
    }
    if (!created) {
        REPORTLOG(WARNING) << "preview of template " << m_template->m_name << " not written";
        ZrMessageBox(this, QStringLiteral("打印预览失败"), QString(), MB_OK);
        return false;
    }
    m_pane = std::make_unique<ZrPdfRenderPane>(QString::fromStdString(m_path));
    m_pane->CreatePaneWnd(QRect(0, 0, width() - kScrollWidth, height()), this);
    Layout();
    return true;
}

void ZrPrintTemplatePreviewDlg::Layout()
{
    m_scroll->setGeometry(width() - kScrollWidth, 0, kScrollWidth, height());
    if (!m_pane)
        return;
    m_pane->setGeometry(0, 0, width() - kScrollWidth, height());
    // Each page counts one more than its height: 3 pages of 800 make 2403, and in a window 700
    // high the range ends at 1703. A document shorter than the window gets the range 0 to 0.
    const int total = m_pane->GetPageCount() * (m_pane->GetPageHeight() + 1);
    m_scroll->setRange(0, std::max(0, total - height()));
    m_scroll->setPageStep(height());
}

void ZrPrintTemplatePreviewDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}
