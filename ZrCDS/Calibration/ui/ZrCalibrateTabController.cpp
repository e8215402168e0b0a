/*
 * Keeps several working copies of the compounds in step and merges them into the calibration in
 * Done. A ticked or unticked peak goes through SelPeak, which updates the compound table and
 * inserts or removes a page; a renamed table row goes through ChangeName to the page copy and the
 * tab caption. m_pages_ and m_keys are parallel vectors, and page i sits on tab i + 2, behind the
 * two fixed tabs. The copies are different objects, so they are matched by retention time and not
 * by pointer. Check and Done are independent: Done stores without validating.
 */
#include "ZrCDS/Calibration/ui/ZrCalibrateTabController.h"

#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrCDS/Calibration/ui/ZrCompoundController.h"
#include "ZrCDS/Calibration/ui/ZrPeakSelController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <QTabBar>

namespace {
// An unnamed compound is captioned with its retention time to six decimals, so 3.25 gives
// 3.250000.
QString Caption(ZrCompoundInfo* c)
{
    return c->m_name.empty() ? calibui::Fmt(QStringLiteral("%.6lf"), c->RetainTime) : calibui::Q(c->m_name);
}
}  // namespace

ZrCalibrateTabController::ZrCalibrateTabController(OpenFlag flag, IC_CalibrateData* data,
                                                   std::function<void()> onChanged)
    : m_pPeakSel(std::make_unique<ZrPeakSelController>(data, flag)),
      m_pCompounds(std::make_unique<ZrCompoundController>(flag)),
      m_pData(data),
      m_onChanged(std::move(onChanged)),
      m_openFlag(flag)
{
    // The two controllers do not know each other; their events meet here. The lambdas capture
    // this, which holds because both controllers are members of this object.
    m_pPeakSel->m_onChanged = [this] { Changed(); };
    m_pPeakSel->m_onPeakSelected = [this](ZrCompoundInfo* c, bool ticked) { SelPeak(c, ticked); };
    m_pCompounds->m_onChanged = [this] { Changed(); };
    m_pCompounds->m_onNameChanged = [this](ZrCompoundInfo* c) { ChangeName(c); };
}

ZrCalibrateTabController::~ZrCalibrateTabController()
{
    DestroyPages();
    // Members are destroyed in reverse order of declaration, so each controller goes before the
    // pane that shows it. Detaching them first keeps the panes from holding a pointer to a deleted
    // controller.
    m_peakPane.SetController(nullptr);
    m_compoundPane.SetController(nullptr);
}

// Deletes the pages and empties both vectors together so they stay parallel. It does not touch the
// tabs, so UpdateCalibrateData takes the page tabs out with DelWnd before calling it.
void ZrCalibrateTabController::DestroyPages()
{
    for (QuanParameterSub_Dlg* page : m_pages_)
        delete page;
    m_pages_.clear();
    m_keys.clear();
}

void ZrCalibrateTabController::InitData()
{
    // The callback is copied by value, so it has to be set before InitTab. A later assignment
    // reaches OnSelChanged at once, but the table only at the next InitData.
    m_pCompounds->m_onCompoundSelected = m_onCompoundShown;
    m_pPeakSel->SetCalibrateData(m_pData);
    IC_Chromatogram* chrom =
        m_pData && !m_pData->ChromGuid.empty() ? IC_ChromatogramMgr::GetInstance()->GetChrom(m_pData->ChromGuid, true)
                                               : nullptr;
    // Without a chromatogram the peak list and both compound lists are emptied, so nothing of a
    // previous calibration stays in them.
    if (chrom) {
        std::vector<ZrPeak*> peaks;
        chrom->GetAllPeaks(peaks);
        m_pPeakSel->SetPeaks(peaks);
        const std::vector<ZrCompoundInfo*> compounds = m_pData->CopyCompounds();
        m_pPeakSel->SetCompounds(compounds);
        m_pCompounds->SetCompounds(compounds);
    } else {
        m_pPeakSel->SetPeaks({});
        m_pPeakSel->SetCompounds({});
        m_pCompounds->SetCompounds({});
    }
}

void ZrCalibrateTabController::InitTab()
{
    // The order matters: the controllers get their data before their panes are created, and the
    // two fixed tabs are appended before the pages because AddSubDlg counts from tab 2. m_bReady
    // is set last, so changes raised while the tabs are being built are not reported as edits.
    CTabCtrlController::InitTab();
    InitData();
    m_peakPane.SetController(m_pPeakSel.get());
    m_peakPane.CreatePaneWnd(QRect(), m_pTabCtrl);
    m_compoundPane.SetController(m_pCompounds.get());
    m_compoundPane.CreatePaneWnd(QRect(), m_pTabCtrl);
    AppendWnd(0, QStringLiteral("选择定量计算的峰"), &m_peakPane);
    AppendWnd(1, QStringLiteral("化合物表"), &m_compoundPane);
    if (m_pData) {
        int i = 0;
        for (ZrCompoundInfo* c : m_pData->CopyCompounds())
            AddSubDlg(c, i++);
        m_bReady = true;
    }
}

void ZrCalibrateTabController::OnSelChanged(int index)
{
    CTabCtrlController::OnSelChanged(index);
    // Tab 2 belongs to key 0. Tabs 0 and 1 have no compound, and an index beyond the keys is
    // ignored.
    if (index >= 2 && index - 2 < static_cast<int>(m_keys.size()) && m_onCompoundShown)
        m_onCompoundShown(m_keys[index - 2]);
}

int ZrCalibrateTabController::GetIndex(double rt)
{
    // Finds the first key not below rt, which needs m_keys in ascending order. With keys 2.1, 3.5
    // and 4.8, an rt of 3.5 gives 1, 4.0 gives 2 and 5.0 gives 3, the append position. SelPeak
    // also uses the result as the page to remove, so in that case rt has to be a stored key.
    auto it = std::find_if(m_keys.begin(), m_keys.end(), [rt](double k) { return k >= rt; });
    return static_cast<int>(it - m_keys.begin());
}

void ZrCalibrateTabController::AddSubDlg(ZrCompoundInfo* compound, int position)
{
    // The page works on its own copy, so its edits stay out of the calibration until Done.
    auto* copy = new ZrCompoundInfo;
    copy->CopyFrom(compound);
    auto* page = new QuanParameterSub_Dlg(copy, m_pData, m_openFlag, m_pTabCtrl);
    page->m_onChanged = [this] { Changed(); };
    page->m_onSync = [this](ZrCompoundInfo* c) { OnSyncCompound(c); };
    page->m_getConc = [this](std::vector<ZrCompoundInfo*>& out) { GetConc(out); };
    page->m_setConc = [this](std::vector<ZrCompoundInfo*>& list) { SetConc(list); };
    page->CreateWnd(m_pTabCtrl);
    // Limits the position to 0 through the current page count, which keeps both insert iterators
    // valid; a position equal to the count appends.
    position = std::clamp(position, 0, static_cast<int>(m_pages_.size()));
    m_pages_.insert(m_pages_.begin() + position, page);
    // The tab index must equal the vector position plus 2, because OnSelChanged, ChangeName and
    // SelPeak convert between them with that offset.
    AppendWnd(position + 2, Caption(compound), page);
    m_keys.insert(m_keys.begin() + position, compound->RetainTime);
}

QuanParameterSub_Dlg* ZrCalibrateTabController::GetSubDlg(double rt)
{
    // Compares through IsDoubleEqual and not with ==, so a tiny rounding difference between two
    // copies does not hide the page. Returns null when no page matches.
    for (QuanParameterSub_Dlg* page : m_pages_)
        if (ZrTool::IsDoubleEqual(page->GetCompound()->RetainTime, rt, 8))
            return page;
    return nullptr;
}

void ZrCalibrateTabController::SelPeak(ZrCompoundInfo* compound, bool add)
{
    // On removal the table deletes its own copy with this retention time. The compound passed in
    // must therefore be a different object, as its RetainTime is read again on the next line.
    m_pCompounds->SelPeak(compound, add);
    const int position = GetIndex(compound->RetainTime);
    if (add) {
        AddSubDlg(compound, position);
    } else if (position < static_cast<int>(m_pages_.size())) {
        // The window leaves the tab control before the page is deleted, and page and key are then
        // erased at the same position.
        DelWnd(position + 2);
        delete m_pages_[position];
        m_pages_.erase(m_pages_.begin() + position);
        m_keys.erase(m_keys.begin() + position);
    }
}

void ZrCalibrateTabController::ChangeName(ZrCompoundInfo* compound)
{
    for (size_t i = 0; i < m_pages_.size(); ++i) {
        // The compound comes from the table, so the page's copy is looked up by retention time and
        // renamed too. Just the first match is handled.
        ZrCompoundInfo* own = m_pages_[i]->GetCompound();
        if (!ZrTool::IsDoubleEqual(own->RetainTime, compound->RetainTime, 8))
            continue;
        if (own != compound)
            own->m_name = compound->m_name;
        if (m_pTabCtrl)
            m_pTabCtrl->GetTabBar()->setTabText(static_cast<int>(i) + 2, Caption(compound));
        return;
    }
}

// Copies the settings and concentrations of one page's compound to all other pages. The source
// page is skipped and its own change flags are left as they are.
void ZrCalibrateTabController::OnSyncCompound(ZrCompoundInfo* source)
{
    for (QuanParameterSub_Dlg* page : m_pages_) {
        ZrCompoundInfo* c = page->GetCompound();
        if (c == source)
            continue;
        c->SyncFrom(source);
        c->Concents = source->Concents;
        page->GetSettings().SetValue(c->GetQuantitativeInfo());
        page->Flush();
        if (ZrCalcChromSubController* tree = page->GetLevelTree()) {
            tree->ReFreshReport();
            // The trees were overwritten by code and not by the user, so the flags are set by
            // hand. Without them and SetChanged below, Done would not store the synchronised
            // values.
            tree->m_bConcChanged = true;
            tree->m_bChromChanged = true;
        }
        page->SetChanged(true);
    }
}

// Appends the pages' own compound objects, not copies, and does not clear the list first. Whoever
// edits the entries edits the pages' data directly, and SetConc then just tells the pages to
// update and does not read its argument.
void ZrCalibrateTabController::GetConc(std::vector<ZrCompoundInfo*>& out)
{
    for (QuanParameterSub_Dlg* page : m_pages_)
        out.push_back(page->GetCompound());
}

void ZrCalibrateTabController::SetConc(std::vector<ZrCompoundInfo*>&)
{
    for (QuanParameterSub_Dlg* page : m_pages_)
        page->UpdateConc();
}

// Stops at the first part that fails, in the order peak selection, compound table, pages.
bool ZrCalibrateTabController::Check()
{
    if (!m_pPeakSel->Check() || !m_pCompounds->Check())
        return false;
    for (QuanParameterSub_Dlg* page : m_pages_)
        if (!page->Check())
            return false;
    return true;
}

bool ZrCalibrateTabController::Done()
{
    if (!m_pData)
        return true;
    // Held for the whole merge, so another thread that takes this lock does not see a half-written
    // compound list. Being recursive, the mutex can be locked again by this thread in calls made
    // below.
    std::lock_guard<std::recursive_mutex> lock(m_pData->GetLock());
    if (m_pPeakSel->m_bChanged || m_pCompounds->m_bChanged) {
        // The list is replaced before the page values are written. The other way round, the
        // table's copies would overwrite what the pages have just stored.
        m_pData->ReplaceCompounds(m_pCompounds->GetCompounds());
        m_pPeakSel->m_bChanged = false;
        m_pCompounds->m_bChanged = false;
    }
    for (QuanParameterSub_Dlg* page : m_pages_)
        page->Done();
    for (ZrCompoundInfo* c : m_pData->GetCompunds()) {
        // A compound without a page keeps the values it has.
        QuanParameterSub_Dlg* page = GetSubDlg(c->RetainTime);
        if (!page)
            continue;
        // Settings, concentrations and chromatograms are stored separately, each under its own
        // flag. A flag is cleared once its part is copied, so a second Done does not write it
        // again.
        if (page->IsChanged()) {
            c->GetQuantitativeInfo().SetValue(page->GetSettings());
            page->SetChanged(false);
        }
        ZrCalcChromSubController* tree = page->GetLevelTree();
        if (tree && tree->m_bConcChanged) {
            c->Concents = page->GetCompound()->Concents;
            tree->m_bConcChanged = false;
        }
        if (tree && tree->m_bChromChanged) {
            c->SetChroms(page->GetCompound()->GetChroms());
            tree->m_bChromChanged = false;
        }
    }
    return true;
}

void ZrCalibrateTabController::Changed()
{
    if (m_bReady && m_onChanged)
        m_onChanged();
}

void ZrCalibrateTabController::UpdateCalibrateData(IC_CalibrateData* data)
{
    m_pData = data;
    // Keeps Changed quiet while the lists and pages are rebuilt.
    m_bReady = false;
    InitData();
    m_pPeakSel->ReFreshReport();
    m_pCompounds->ReFreshReport();
    // Removes the page tabs from the last to the first, so the remaining indices stay valid: three
    // pages occupy tabs 2 to 4 and are removed as 4, 3, 2.
    for (int i = static_cast<int>(m_pages_.size()) + 1; i >= 2; --i)
        DelWnd(i);
    DestroyPages();
    if (m_pData) {
        int i = 0;
        for (ZrCompoundInfo* c : m_pData->CopyCompounds())
            AddSubDlg(c, i++);
    }
    m_bReady = true;
}
