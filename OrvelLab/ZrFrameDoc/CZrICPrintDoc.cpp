/*
 * Turns a chromatogram's print template into a temporary PDF, which is then previewed, exported or
 * printed. The document owns one print job and a flag telling whether the last write succeeded;
 * the view owns the preview pane and two scroll bars. A template reaches the screen in steps: the
 * job takes it, its pictures are made, MakePdf writes the file, and an update of the views loads
 * it into the pane. The flag gates preview and printing, while an export writes the file again
 * first. The pane reports the size of its pages by a message, from which Layout sets the bars.
 */
#include "OrvelLab/ZrFrameDoc/CZrICPrintDoc.h"

#include <QPrinter>
#include <QResizeEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ui/ZrPrintChromPreviewDlg.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

CZrChromPrintDoc::CZrChromPrintDoc() = default;

CZrChromPrintDoc::~CZrChromPrintDoc() = default;

IC_Chromatogram* CZrChromPrintDoc::GetChrom() const
{
    // The cast is unchecked, so the document may be given only a chromatogram or null.
    return static_cast<IC_Chromatogram*>(m_pObject);
}

QString CZrChromPrintDoc::GetPdfPath() const
{
    IC_Chromatogram* chrom = GetChrom();
    return chrom ? QString::fromStdString(chrom->GetTempPdfPath()) : QString();
}

void CZrChromPrintDoc::UpdateTitle()
{
    IC_Chromatogram* chrom = GetChrom();
    SetTitle(QStringLiteral("打印 - ") + (chrom ? QString::fromStdString(chrom->m_name) : QString()));
}

bool CZrChromPrintDoc::OnOpenDocument(IC_Object* object)
{
    // The base keeps the object first, because GetChrom reads it from there. Without a
    // chromatogram or a template no report is written and the document still opens.
    CZrICDoc::OnOpenDocument(object);
    IC_Chromatogram* chrom = GetChrom();
    if (ZrPrintTemplate* t = chrom ? chrom->GetPrintTemplate() : nullptr)
        Rebuild(t);
    return true;
}

ZrPrintChromSingle* CZrChromPrintDoc::GetPrintJob()
{
    // Made on first use and then kept, so the job remembers the template it was last given;
    // ExportPdf and Print ask it for that.
    if (!m_pJob)
        m_pJob = std::make_unique<ZrPrintChromSingle>(GetChrom());
    return m_pJob.get();
}

bool CZrChromPrintDoc::Rebuild(ZrPrintTemplate* t)
{
    // The job must hold the template before MakePdf, which takes none itself and writes from the
    // job.
    GetPrintJob()->UpdateTemplate(t);
    ZrPrintChromPreviewDlg::ToImage2(GetChrom(), t, -1, -1);
    return MakePdf();
}

bool CZrChromPrintDoc::MakePdf()
{
    IC_Chromatogram* chrom = GetChrom();
    if (chrom == nullptr)
        return false;
    // A report of an earlier template must never stand for this one.
    const std::string path = chrom->GetTempPdfPath();
    std::remove(path.c_str());
    // The flag follows every attempt, so a failed write also ends the previewing and printing that
    // an earlier success allowed.
    m_bPdf = GetPrintJob()->CreatePdf(path);
    if (!m_bPdf)
        LABLOG(WARNING) << "the report of " << chrom->m_name << " was not written";
    return m_bPdf;
}

void CZrChromPrintDoc::SelectTemplate(ZrPrintTemplate* t)
{
    IC_Chromatogram* chrom = GetChrom();
    if (t == nullptr || chrom == nullptr)
        return;
    // The report shows the chosen template even when the chromatogram could
    // not keep it as its own.
    if (!chrom->SetPrintTemplateGuid(t->m_guid))
        ZrMessageBox(QStringLiteral("打印模板保存失败"), MB_OK | MB_ICONERROR);
    Rebuild(t);
    // Rebuild's answer need not be passed on: OnUpdate asks HasPdf itself before it loads the
    // file.
    UpdateAllViews(nullptr);
}

bool CZrChromPrintDoc::ExportPdf()
{
    IC_Chromatogram* chrom = GetChrom();
    if (chrom == nullptr)
        return false;
    const QString target = ZrPrintPdfChooser::SaveFile()(QString::fromStdString(chrom->m_name) + QStringLiteral(".pdf"));
    if (target.isEmpty())
        return false;
    // Written anew, so a stale file is never exported.
    ZrPrintTemplate* t = GetPrintJob()->GetTemplate();
    // The job's template comes first, so one that is shown but could not be kept by the
    // chromatogram is still the one exported.
    if (t == nullptr)
        t = chrom->GetPrintTemplate();
    if (t == nullptr || !Rebuild(t)) {
        ZrMessageBox(QStringLiteral("导出pdf失败"));
        return false;
    }
    if (!ZrPrintPdf::PublishFile(chrom->GetTempPdfPath(), target.toStdString(), true)) {
        // errno is read while the text is built, before the box runs and can change it.
        ZrMessageBox(QStringLiteral("导出pdf失败%1").arg(errno));
        return false;
    }
    ZrMessageBox(QStringLiteral("导出pdf成功"));
    return true;
}

bool CZrChromPrintDoc::Print()
{
    IC_Chromatogram* chrom = GetChrom();
    // Unlike ExportPdf, printing takes the file as last written and does not build it again.
    if (chrom == nullptr || !m_bPdf) {
        // With a template, the report was asked for and its file not written.
        if (chrom != nullptr && m_pJob && m_pJob->GetTemplate() != nullptr)
            ZrMessageBox(QStringLiteral("打印报告未能写入文件“%1”，无法打印").arg(GetPdfPath()));
        else
            ZrMessageBox(QStringLiteral("尚未选择打印模板"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!ZrPrintPdfChooser::ChoosePrinter(printer))
        return false;
    ZrDynaPdfTool tool;
    const QString why = ZrPrintPdfChooser::PrintReport(tool, chrom->GetTempPdfPath(), printer, chrom->m_name);
    // The answer is a text: empty means success, anything else is the reason to show.
    if (!why.isEmpty())
        ZrMessageBox(why);
    return why.isEmpty();
}

CZrChromPrintView::CZrChromPrintView(CZrICDoc* doc)
    : CZrView(doc), m_pScroll(new QScrollBar(Qt::Vertical, this)), m_pHScroll(new QScrollBar(Qt::Horizontal, this))
{
    m_pScroll->setObjectName(QStringLiteral("PrintScroll"));
    m_pHScroll->setObjectName(QStringLiteral("PrintHScroll"));
    for (QScrollBar* bar : {m_pScroll, m_pHScroll}) {
        // Both bars stay at 0 to 0 until Layout knows the size of the pages.
        bar->setRange(0, 0);
        bar->setSingleStep(20);
        bar->setPageStep(20);
    }
    m_pHScroll->hide();
    connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int position) {
        if (m_pPane)
            m_pPane->UpdateScrollPos(position, 0);
    });
    connect(m_pHScroll, &QScrollBar::valueChanged, this, [this](int position) {
        // The maximum is above 0 only while the page is wider than the window. When Layout sets
        // the range back to 0, the value may drop and signal; the test then leaves the pane's
        // place to Layout, which centres it.
        if (m_pPane && m_pHScroll->maximum() > 0)
            m_pPane->move(-position, 0);
    });
    // The pane tells the page width and the height of all pages.
    ZrWndBinding::Of(this)->SetHandler(WM_PDF_PAGES_SIZE, [this](WPARAM width, LPARAM height) {
        // The size must be stored before Layout, which derives both ranges from it.
        m_total = QSize(static_cast<int>(width), static_cast<int>(height));
        Layout();
        return LRESULT(0);
    });
}

CZrChromPrintView::~CZrChromPrintView() = default;

CZrChromPrintDoc* CZrChromPrintView::GetPrintDoc() const
{
    return static_cast<CZrChromPrintDoc*>(GetDocument());
}

void CZrChromPrintView::OnInitialUpdate()
{
    CZrChromPrintDoc* doc = GetPrintDoc();
    m_pPane = std::make_unique<ZrPdfRenderPane>();
    m_pPane->CreatePaneWnd(QRect(0, 0, m_pPane->GetPageWidth(), m_pPane->GetPageHeight()), this);
    // One page serves as the total size until the pane reports the real one. The file is loaded
    // last, when the pane has its window and place.
    m_total = QSize(m_pPane->GetPageWidth(), m_pPane->GetPageHeight());
    Layout();
    if (doc && doc->HasPdf())
        m_pPane->FlushPdf(doc->GetPdfPath());
}

void CZrChromPrintView::OnUpdate(CZrView*)
{
    CZrChromPrintDoc* doc = GetPrintDoc();
    // Before OnInitialUpdate there is no pane and the update is dropped; OnInitialUpdate loads the
    // file itself.
    if (m_pPane && doc && doc->HasPdf())
        m_pPane->FlushPdf(doc->GetPdfPath());
}

void CZrChromPrintView::RefreshFromTemplate()
{
    CZrChromPrintDoc* doc = GetPrintDoc();
    IC_Chromatogram* chrom = doc ? doc->GetChrom() : nullptr;
    if (ZrPrintTemplate* t = chrom ? chrom->GetPrintTemplate() : nullptr) {
        // The chromatogram's own template is taken here, not the one last given to the job, so an
        // edited template replaces it there too.
        doc->GetPrintJob()->UpdateTemplate(t);
        ZrPrintChromPreviewDlg::ToImage2(chrom, t, -1, -1);
        doc->MakePdf();
        doc->UpdateAllViews(nullptr);
    }
    m_pScroll->setValue(0);
}

void CZrChromPrintView::Layout()
{
    const int bar = m_pScroll->sizeHint().width();
    const int clientWidth = std::max(0, width() - bar);
    const int page = m_pPane ? m_pPane->GetPageWidth() : 0;
    // Narrower than the page: the page starts at the left edge and the
    // horizontal bar brings its right part into view.
    const bool narrow = std::max(page, m_total.width()) > clientWidth;
    m_pHScroll->setVisible(narrow);
    const int hbar = narrow ? m_pHScroll->sizeHint().height() : 0;
    const int clientHeight = std::max(0, height() - hbar);
    m_pScroll->setGeometry(clientWidth, 0, bar, clientHeight);
    m_pHScroll->setGeometry(0, clientHeight, clientWidth, hbar);
    // Pages 3000 high in a client of 800 give a range of 0 to 2200; pages that fit give 0 to 0.
    m_pScroll->setRange(0, std::max(0, m_total.height() - clientHeight));
    m_pHScroll->setRange(0, narrow ? std::max(page, m_total.width()) - clientWidth : 0);
    if (!m_pPane)
        return;
    // Read after setRange, which may have clamped the bar's value. A page 600 wide in a client of
    // 1000 starts at 200.
    const int x = narrow ? -m_pHScroll->value() : (clientWidth - page) / 2;
    m_pPane->setGeometry(x, 0, page, clientHeight);
}

void CZrChromPrintView::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    Layout();
}
