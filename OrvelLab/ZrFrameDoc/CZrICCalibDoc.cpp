/*
 * Keeps one calibration, its modified mark and its two views in step. An edit in the editor calls
 * the document's SetModified, which sets the document's flag and the calibration's BChanged;
 * saving, calculating and discarding clear the flag and then rebuild the title. A save and Calc
 * reach the values still in the editor through GetEditor, so a changed calibration cannot be
 * stored before the tab view has had its OnInitialUpdate. Calc and a discard finish with
 * UpdateAllViews, which makes the chart reload its chromatogram and the editor take the
 * calibration again.
 */
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"

#include <QKeySequence>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/Report/ZrPrintPdfCalibrateData.h"
#include "ZrCDS/Report/ui/ZrPrintPdfChooser.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

CZrChromCalculateDoc::CZrChromCalculateDoc() = default;

CZrChromCalculateDoc::~CZrChromCalculateDoc()
{
    // The listener's callback captures this document, so it is taken off the dispatcher before
    // either is gone; a document that never opened has none.
    if (m_pListener)
        ZrEventDispatcher::GetInstance().EraseEventListener(m_pListener.get());
}

IC_CalibrateData* CZrChromCalculateDoc::GetCalibrate() const
{
    return static_cast<IC_CalibrateData*>(m_pObject);
}

CZrCalibrateView* CZrChromCalculateDoc::GetEditor() const
{
    // The editor belongs to the tab view, so the document finds it by walking its views; the
    // result is null before that view's OnInitialUpdate.
    for (CZrView* view : GetViews())
        if (auto* tab = qobject_cast<CZrChromCalculateView_Tab*>(view))
            return tab->GetEditor();
    return nullptr;
}

bool CZrChromCalculateDoc::OnOpenDocument(IC_Object* object)
{
    CZrICDoc::OnOpenDocument(object);
    // The dispatcher gets the raw pointer, so a second open must not replace the listener while it
    // is registered.
    if (!m_pListener) {
        m_pListener = std::make_unique<ZrEventListener>();
        m_pListener->m_listenerId = "ZrCalibrate_EventListenerChanged";
        m_pListener->m_callback = [this](ZrEvent*) { SetModified(); };
        ZrEventDispatcher::GetInstance().AddEventListener(m_pListener.get());
    }
    return true;
}

void CZrChromCalculateDoc::UpdateTitle()
{
    IC_CalibrateData* cal = GetCalibrate();
    QString title = cal ? QString::fromStdString(cal->m_name) : QString();
    // Retitled while changed (activated, renamed), it still shows the mark.
    if (IsModified())
        title += QStringLiteral(" *");
    SetTitle(title);
}

void CZrChromCalculateDoc::SetModified()
{
    CZrICDoc::SetModified();
    if (IC_CalibrateData* cal = GetCalibrate())
        cal->BChanged = true;
}

// Needs a calibration, which the callers have checked. A cancelled dialog leaves the name as it
// was and answers false: DoFileSave goes on regardless, Calc stops.
bool CZrChromCalculateDoc::AskName()
{
    IC_CalibrateData* cal = GetCalibrate();
    // Declared before the dialog so that it is destroyed after it.
    ResourceChange resources(QStringLiteral("ZrUI.dll"));
    ZrSetNameDlg dlg(QString::fromStdString(cal->m_name), nullptr);
    dlg.SetCheckFunc([](const std::string& name) { return IC_CalibrateDataMgr::GetInstance()->IsNameExist(name); });
    if (dlg.DoModal() != IDOK)
        return false;
    cal->SetName(dlg.GetName().toStdWString());
    return true;
}

bool CZrChromCalculateDoc::DoFileSave()
{
    // Nothing to store counts as success.
    if (!IsModified())
        return true;
    IC_CalibrateData* cal = GetCalibrate();
    CZrCalibrateView* editor = GetEditor();
    if (cal == nullptr || editor == nullptr)
        return false;
    ZrCalibrateTabController* tabs = editor->GetTabController();
    // Check comes before Done, and so does the right test below: a refused save returns before the
    // editor's values are taken over.
    if (!tabs->Check())
        return false;
    if (!ZrUserRight::IsCanOperate(MODULE_CALIBRATE, RIGHT_MODIFY)) {
        ZrMessageBox(QStringLiteral("没有校准方法修改权限！"));
        return false;
    }
    tabs->Done();
    // Cancelled, the calibration keeps its current name.
    if (cal->m_id < 0)
        AskName();
    // A failed store returns with the modified flag still set, so the save can be tried again.
    if (!cal->Save()) {
        LABLOG(WARNING) << "calibration " << cal->m_name << " was not stored";
        ZrMessageBox(QStringLiteral("校准方法保存失败"));
        return false;
    }
    // Cleared first, since UpdateTitle reads the flag to decide on the mark.
    SetModifiedFlag(false);
    UpdateTitle();
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CALIBRATE, cal, "保存校准方法：" + cal->m_name, "", "",
                                                     "");
    return true;
}

// Reads the stored compounds into a temporary calibration with the same guid and puts them in
// place of the edited ones. With m_id at -1, say, the read is skipped and the temporary has no
// stored compounds to give; when the read fails, the edits and the modified mark stay.
void CZrChromCalculateDoc::DiscardChanges()
{
    IC_CalibrateData* cal = GetCalibrate();
    if (cal == nullptr)
        return;
    // What is stored comes back; a never-stored calibration has nothing.
    IC_CalibrateData stored;
    stored.m_guid = cal->m_guid;
    if (cal->m_id >= 0 && !ZrDBTool::GetInstance().GetCalibrateCompounds(&stored)) {
        LABLOG(WARNING) << "calibration " << cal->m_name << " could not be read back";
        return;
    }
    cal->ReplaceCompounds(stored.GetCompunds());
    cal->Init();
    cal->BChanged = false;
    SetModifiedFlag(false);
    UpdateTitle();
    UpdateAllViews(nullptr);
}

bool CZrChromCalculateDoc::Calc(bool recalculate)
{
    IC_CalibrateData* cal = GetCalibrate();
    CZrCalibrateView* editor = GetEditor();
    if (cal == nullptr || editor == nullptr)
        return false;
    // Calculating stores the calibration.
    if (!ZrUserRight::IsCanOperate(MODULE_CALIBRATE, RIGHT_MODIFY)) {
        ZrMessageBox(QStringLiteral("没有校准方法修改权限！"));
        return false;
    }
    ZrCalibrateTabController* tabs = editor->GetTabController();
    if (!tabs->Check())
        return false;
    tabs->Done();
    // Unlike a save, a calculation stops when the name is refused.
    if (cal->m_id < 0 && !AskName())
        return false;
    // Either call can fail after Done has taken the editor's values; the document's flag then
    // stays as it was and nothing is recorded.
    if (!(recalculate ? cal->ReCalc() : cal->Calc()))
        return false;
    ZrUserOperateMgr::GetInstance()->RecordOperation(
        MODULE_CALIBRATE, cal, (recalculate ? "重新计算校准方法：" : "计算校准方法：") + cal->m_name, "", "", "");
    SetModifiedFlag(false);
    UpdateTitle();
    UpdateAllViews(nullptr);
    // Posted, not sent: the main window handles it after this call has returned, refreshing the
    // active chart's base areas and the result grids.
    if (HWND main = ZrProjectMgr::GetInstance().GetMainWnd())
        PostMessage(main, WM_CALIBRATE_DONE, 0, 0);
    return true;
}

bool CZrChromCalculateDoc::ExportPdf()
{
    IC_CalibrateData* cal = GetCalibrate();
    if (CZrCalibrateView* editor = GetEditor())
        editor->CreateImage();
    if (cal == nullptr)
        return false;
    // SaveFile() gives back a callable, which gets the proposed name, such as "Std1.pdf" for a
    // calibration named Std1; an empty answer means cancelled.
    const QString target = ZrPrintPdfChooser::SaveFile()(QString::fromStdString(cal->m_name) + QStringLiteral(".pdf"));
    if (target.isEmpty())
        return false;
    if (!ZrPrintPdf::EnsureTempFolder()) {
        ZrMessageBox(QStringLiteral("导出失败"));
        return false;
    }
    // A report left from an earlier export is never handed out.
    const std::string temp = ZrPrintPdf::GetTempFolder() + "/" + cal->m_guid + ".pdf";
    std::remove(temp.c_str());
    ZrPrintPdfCalibrateData report(cal);
    if (!report.CreatePdf(temp)) {
        LABLOG(WARNING) << "the calibration report of " << cal->m_name << " was not written";
        ZrMessageBox(QStringLiteral("导出失败"));
        return false;
    }
    // The report is written to the temporary folder first and published only then, so a failed
    // CreatePdf leaves the user's target untouched.
    if (!ZrPrintPdf::PublishFile(temp, target.toStdString(), true)) {
        LABLOG(WARNING) << "the calibration report was not copied to " << target.toStdString() << ": "
                        << std::strerror(errno);
        ZrMessageBox(QStringLiteral("导出失败，文件正在被占用"));
        return false;
    }
    ZrMessageBox(QStringLiteral("导出成功"));
    return true;
}

CZrChromCalculateView_Chrom::CZrChromCalculateView_Chrom(CZrICDoc* doc) : CZrView(doc) {}

CZrChromCalculateView_Chrom::~CZrChromCalculateView_Chrom()
{
    // The controller is declared after the pane and so destroyed before it; the pane must not keep
    // the pointer.
    m_pane.SetController(nullptr);
}

IC_Chromatogram* CZrChromCalculateView_Chrom::LoadChrom() const
{
    auto* doc = static_cast<CZrChromCalculateDoc*>(GetDocument());
    IC_CalibrateData* cal = doc ? doc->GetCalibrate() : nullptr;
    IC_Chromatogram* chrom = cal ? cal->GetSelChrom() : nullptr;
    // InitData runs on each load, before the chart gets the chromatogram. With no document,
    // calibration or selection the answer is null, and the controller is given that.
    if (chrom)
        chrom->InitData();
    return chrom;
}

void CZrChromCalculateView_Chrom::OnInitialUpdate()
{
    m_pController = std::make_unique<ZrProcessChartController>(LoadChrom(), true, nullptr);
    m_pController->SetLegendVisible(true);
    m_pane.SetController(m_pController.get());
    m_pane.CreatePaneWnd(rect(), this);
}

void CZrChromCalculateView_Chrom::OnUpdate(CZrView*)
{
    if (m_pController && m_pane.parentWidget() == this)
        m_pController->UpdateChrom(LoadChrom());
}

void CZrChromCalculateView_Chrom::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    if (m_pane.parentWidget() == this)
        m_pane.setGeometry(0, 0, e->size().width(), e->size().height());
}

CZrChromCalculateView_Tab::CZrChromCalculateView_Tab(CZrICDoc* doc) : CZrView(doc) {}

CZrChromCalculateView_Tab::~CZrChromCalculateView_Tab() = default;

void CZrChromCalculateView_Tab::OnInitialUpdate()
{
    auto* doc = static_cast<CZrChromCalculateDoc*>(GetDocument());
    // A page may still report a change while the window goes, after its
    // document (an editor's commit as the program ends).
    m_pEditor = std::make_unique<CZrCalibrateView>(doc->GetCalibrate(), OPEN_NEW,
                                                   [doc = QPointer<CZrChromCalculateDoc>(doc)] {
                                                       if (doc)
                                                           doc->SetModified();
                                                   });
    // Made with an empty rectangle; resizeEvent gives it the size of the view.
    m_pEditor->CreatePaneWnd(QRect(), this);
}

void CZrChromCalculateView_Tab::OnUpdate(CZrView*)
{
    auto* doc = static_cast<CZrChromCalculateDoc*>(GetDocument());
    if (m_pEditor && doc)
        m_pEditor->UpdateCalibrate(doc->GetCalibrate());
}

void CZrChromCalculateView_Tab::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    if (m_pEditor)
        m_pEditor->setGeometry(0, 0, e->size().width(), e->size().height());
}

CZrSplitChildFrame_Calculate::CZrSplitChildFrame_Calculate(CZrICDoc* doc)
    : CZrView(doc),
      m_pSplitter(new QSplitter(Qt::Vertical, this)),
      m_pChrom(new CZrChromCalculateView_Chrom(doc)),
      m_pTab(new CZrChromCalculateView_Tab(doc))
{
    // addWidget makes the splitter the parent of both views, so Qt destroys them with the window.
    m_pSplitter->addWidget(m_pChrom);
    m_pSplitter->addWidget(m_pTab);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pSplitter);
    // Ctrl+S keeps the calibration of this window.
    AddCommandShortcut(QKeySequence::Save, [this] {
        if (CZrICDoc* doc = GetDocument())
            doc->DoFileSave();
    });
}

void CZrSplitChildFrame_Calculate::OnInitialUpdate()
{
    m_pChrom->OnInitialUpdate();
    m_pTab->OnInitialUpdate();
    // From here on resizeEvent may set the rows; before this the views have no content.
    m_bSplitter = true;
}

void CZrSplitChildFrame_Calculate::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    if (m_bSplitter) {
        // A height of 601 gives 300 and 300; the splitter shares out the rest itself.
        const int half = std::max(0, e->size().height() / 2);
        m_pSplitter->setSizes({half, half});
    }
}
