/*
 * Keeps a sequence's samples in m_samples and shows each one through a CK4Record row that points
 * to it. An edit goes from the cell through UpdateItem into the sample, or the cell is put back
 * from the sample, and accepted changes are written at once to the automatic list file. Running
 * goes the other way: GetNextSample picks and locks a row, and SetCurrentRunState and
 * RefreshCurrentRow bring the state back to the table. Samples must be released before they are
 * freed, and rows refreshed after the list changes.
 */
#include "ZrAutoSamplerK8/src/ZrASSampleTable.h"

#include <QDir>
#include <QFileDialog>
#include <algorithm>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Tray/TrayWndDlg.h"

class ZrAutoSampler;

namespace {
constexpr int kMaxVial = kZrASMaxVial;
constexpr int kMinTime = kZrASMinTime;
constexpr int kMaxTime = kZrASMaxTime;
constexpr int kMaxCount = kZrASMaxCount;
constexpr int kMinVolume = kZrASMinVolume;
constexpr int kMaxVolume = kZrASMaxVolume;

QString RangeTip(int min, int max)
{
    return QString::asprintf("最小值%d, 最大值%d.", min, max);
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The tray class is fixed at compile time; a sample type other than ZrASK8Sample gets the K4 tray.
template <class Sample>
TrayWndDlg* NewTray()
{
    if constexpr (std::is_same_v<Sample, ZrASK8Sample>)
        return new TrayWndDlgK8_F;
    else
        return new TrayWndDlgK4;
}

// The vial cell: a typed text off the tray is refused with its words, so
// the editor stays open on it instead of the cell quietly going back.
class VialItem : public CXTPReportRecordItemText {
public:
    using CXTPReportRecordItemText::CXTPReportRecordItemText;
    QString RefuseEditText(CXTPReportColumn*, const QString& text) override
    {
        // UpdateItem tests with the same function, so the editor and the record accept the same
        // texts.
        return Q(ZrASVialError(text.toStdString()));
    }
};
} // namespace

// Copies the method's values into the sample, so a later change to the method does not reach it
// until the method is applied again. Vial, injection count, time and volume are left alone.
// medGuid is what NewSample later uses to find the method again.
void ZrASApplyMethod(ZrASK8Sample& s, const ZrASK8Med& m, int)
{
    s.medName = m.name;
    s.medGuid = m.guid;
    s.channel = m.channel;
    s.washMode = m.washMode;
    s.washSpeed = m.washSpeed;
    s.washCount = m.washCount;
    s.washVol = m.washVol;
    s.ringVol = m.ringVol;
    s.injectMode = m.injectMode;
    s.prevVol = m.prevVol;
    s.backVol = m.backVol;
    s.multiple = m.multiple;
    s.tubVol = m.tubVol;
    s.buffVol = m.buffVol;
    s.syringVol = m.syringVol;
    s.needleHeight = m.needleHeight;
}

// Unlike the ASK8 form, this overwrites the sample's injection volume with the method's and takes
// the channel from the table's sequence number instead of the method.
void ZrASApplyMethod(ZrASK4Sample& s, const ZrASK4Med& m, int seqNo)
{
    s.medName = m.name;
    s.medGuid = m.guid;
    s.washMode = m.washMode;
    s.washSpeed = m.washSpeed;
    s.washCount = m.washCount;
    s.washVol = m.washVol;
    s.injectVol = m.injectVol;
    s.channel = seqNo;
}

template <class Sample>
CK4Record<Sample>::CK4Record(CK4ReportControler<Sample>* controller, Sample* sample, int index)
    : m_pOwner(controller), m_pSample(sample), m_nIndex(index)
{
    SetReportController(controller);
    using C = ZrASSampleColumns<Sample>;
    // Items are added in column order, so an item's index equals its column constant. GetItem,
    // RefreshItem and UpdateItem all rely on this.
    for (int column = 0; column < C::COUNT_OF_COLUMNS; ++column)
        AddItem(MakeItem(column));
}

// Builds a cell from the sample's present values. Volume and time become number items with limits
// and the other columns text items; RefreshItem and UpdateItem cast by that split. A column not
// named here shows the run state.
template <class Sample>
CXTPReportRecordItem* CK4Record<Sample>::MakeItem(int column)
{
    using C = ZrASSampleColumns<Sample>;
    const Sample& s = *m_pSample;
    if (column == C::CHECK) {
        auto* item = new CXTPReportRecordItemText(QString::number(m_nIndex + 1));
        item->HasCheckbox(true);
        item->SetChecked(s.check);
        return item;
    }
    if (column == C::NAME)
        return new CXTPReportRecordItemText(Q(s.samName));
    if (column == C::COUNT)
        return new CXTPReportRecordItemText(QString::number(s.loopCount));
    if (column == C::VOLUME) {
        auto* item = new CXTPReportRecordItemInt(s.injectVol);
        item->SetLimit(kMinVolume, kMaxVolume);
        item->SetTooltip(RangeTip(kMinVolume, kMaxVolume));
        return item;
    }
    if (column == C::TIME) {
        auto* item = new CXTPReportRecordItemInt(s.injectTime);
        item->SetLimit(kMinTime, kMaxTime);
        item->SetTooltip(RangeTip(kMinTime, kMaxTime));
        return item;
    }
    if (column == C::VIAL) {
        auto* item = new VialItem(Q(s.samNo));
        item->SetTooltip(QStringLiteral("请点击下方托盘"));
        return item;
    }
    if (column == C::MED)
        return new CXTPReportRecordItemText(Q(s.medName));
    return new CXTPReportRecordItemText(Q(ZrASRunStateRowText(s.runState)));
}

// Puts the sample's value back into a cell. A temporary item from MakeItem supplies it, so the
// formatting of each column is written in one place only.
template <class Sample>
void CK4Record<Sample>::RefreshItem(int column)
{
    CXTPReportRecordItem* fresh = MakeItem(column);
    CXTPReportRecordItem* item = GetItem(column);
    if (auto* text = dynamic_cast<CXTPReportRecordItemText*>(item)) {
        text->SetValue(fresh->GetCaption(nullptr));
        // The caption is emptied as well, since UpdateItem reads the cell through GetCaption.
        text->SetCaption(QString());
        text->SetChecked(fresh->IsChecked());
    } else if (auto* number = dynamic_cast<CXTPReportRecordItemNumber*>(item)) {
        // Both items were made by MakeItem for the same column, so fresh is a number item too.
        number->SetValue(dynamic_cast<CXTPReportRecordItemNumber*>(fresh)->GetValue());
        number->SetCaption(QString());
    }
    delete fresh;
}

// Moves one cell's value into the sample after checking it. A refused value leaves the sample
// unchanged and the cell is refilled from it. The result tells the caller whether there is
// something to save.
template <class Sample>
bool CK4Record<Sample>::UpdateItem(int column)
{
    using C = ZrASSampleColumns<Sample>;
    CXTPReportRecordItem* item = GetItem(column);
    if (!item)
        return false;
    Sample& s = *m_pSample;
    const QString text = item->GetCaption(nullptr);
    // Called only in the volume and time branch: on a text item the cast would give null.
    auto number = [&] { return dynamic_cast<CXTPReportRecordItemNumber*>(item)->GetValue(); };
    bool taken = true;
    if (column == C::CHECK) {
        s.check = item->IsChecked();
    } else if (column == C::NAME) {
        s.samName = text.toStdString();
    } else if (column == C::COUNT) {
        // toInt clears taken for text that is no number, so "abc" fails here, while "0" parses and
        // fails the lower bound.
        const int count = text.toInt(&taken);
        taken = taken && count >= 1 && count <= kMaxCount;
        if (taken)
            s.loopCount = count;
    } else if (column == C::VOLUME || column == C::TIME) {
        const bool volume = column == C::VOLUME;
        const std::string error = volume ? ZrASRangeError("进样体积", number(), kMinVolume, kMaxVolume)
                                         : ZrASRangeError("进样时间", number(), kMinTime, kMaxTime);
        taken = error.empty();
        if (taken)
            (volume ? s.injectVol : s.injectTime) = static_cast<int>(number());
        else
            ZrMessageBox(m_pOwner->GetEditReport(), Q(error));
    } else if (column == C::VIAL) {
        // No message box in this branch: VialItem already gives the reason for a typed text.
        taken = ZrASVialError(text.toStdString()).empty();
        if (taken)
            s.samNo = text.toStdString();
    } else if (column == C::MED) {
        // Null when the name is not in the list or its method has been deleted; the cell then
        // returns to the sample's medName.
        const ZrASMedOf<Sample>* method = m_pOwner->ChosenMethod(text);
        taken = method != nullptr;
        if (taken)
            ZrASApplyMethod(s, *method, m_pOwner->GetSeqNo());
    } else {
        // The state column is output only, so whatever its cell holds is replaced by the sample's
        // state.
        taken = false;
    }
    if (!taken)
        RefreshItem(column);
    return taken;
}

// The store is held by reference and must outlive the table, because the destructor may still hand
// it an unsaved list.
template <class Sample>
CK4ReportControler<Sample>::CK4ReportControler(ZrASDataMgr<Med>& store, int seqNo) : m_store(store), m_nSeqNo(seqNo)
{
}

template <class Sample>
CK4ReportControler<Sample>::~CK4ReportControler()
{
    // Must come first, while m_samples still owns the samples: the move below empties it.
    ReleaseAll();
    if (m_unsaved) {
        // std::function needs a copyable callable, and a vector of unique_ptr cannot be copied, so
        // the list is shared. The lambda captures copies and not this, since it runs after the
        // table is gone.
        auto list = std::make_shared<ZrASSampleList<Sample>>(std::move(m_samples));
        const std::string path = GetAutoListFile();
        // Never written over an unreadable list that could not be moved aside.
        const bool refused = m_keepAutoList;
        // When refused is set, each retry returns false without touching the file, so the list
        // stays reported as unsaved.
        m_store.KeepUnsavedList(path, [list, path, refused] { return !refused && ZrASSaveList(path, *list); });
    }
    delete m_pTrayWnd.data();
}

// Tells the m_release callback, if one is set, that a sample is about to go. It receives a pointer
// that is still valid, so callers release first and only then erase, clear or replace.
template <class Sample>
void CK4ReportControler<Sample>::Release(const Sample* sample)
{
    if (m_release)
        m_release(sample);
}

template <class Sample>
void CK4ReportControler<Sample>::ReleaseAll()
{
    for (const auto& s : m_samples)
        Release(s.get());
}

// Builds the columns in position order. The captions and widths are looked up by column constant,
// so they follow whatever order ZrASSampleColumns gives for this sample type.
template <class Sample>
bool CK4ReportControler<Sample>::InitReport()
{
    if (!m_pReport)
        return false;
    CEditReportController::InitReport();
    struct Def {
        int column;
        const char* caption;
        int width;
    };
    // Needs an entry for each column constant: the search result below is used without a test for
    // a miss.
    const Def defs[] = {
        {Col::CHECK, "选择", 80},        {Col::NAME, "样品名称", 100},    {Col::COUNT, "循环次数", 80},
        {Col::VOLUME, "进样体积(μL)", 40}, {Col::TIME, "进样时间", 80},     {Col::VIAL, "进样盘编号", 80},
        {Col::MED, "进样方法", 80},      {Col::STATE, "运行状态", 80},
    };
    for (int position = 0; position < Col::COUNT_OF_COLUMNS; ++position) {
        const Def* def = std::find_if(std::begin(defs), std::end(defs), [&](const Def& d) { return d.column == position; });
        auto* col = new CXTPReportColumn(position, QString::fromUtf8(def->caption), def->width, true, -1, false, true);
        m_pReport->AddColumn(col);
        col->SetAllowDrag(false);
        CXTPReportColumnEditOptions* opt = col->GetEditOptions();
        if (position == Col::COUNT) {
            // The drop-down offers 1 to kMaxCount, the same range UpdateItem accepts for the
            // count.
            for (int n = 1; n <= kMaxCount; ++n)
                opt->AddConstraint(QString::number(n), static_cast<DWORD_PTR>(n));
            opt->m_bConstraintEdit = true;
            opt->AddComboButton(true);
        } else if (position == Col::MED) {
            opt->m_bConstraintEdit = true;
            opt->AddComboButton(true);
        } else if (position == Col::STATE) {
            col->SetAlignment(DT_CENTER);
            col->SetEditable(false);
        }
    }
    // Needs the method column to exist, so it comes after the loop.
    RebuildMethodList();
    return true;
}

// Refills the method drop-down from the store. Each entry carries the address of its method, which
// goes stale when the method is deleted; ChosenMethod allows for that.
template <class Sample>
void CK4ReportControler<Sample>::RebuildMethodList()
{
    CXTPReportColumn* col = GetColumn(Col::MED);
    if (!col)
        return;
    CXTPReportColumnEditOptions* opt = col->GetEditOptions();
    opt->GetConstraints()->RemoveAll();
    for (const auto& m : m_store.m_meds)
        opt->AddConstraint(Q(m->name), reinterpret_cast<DWORD_PTR>(m.get()));
}

// Turns a name picked in the drop-down into a method of the store. The address kept in the entry
// is only compared with the stored ones, not followed, because the method behind it may be gone.
template <class Sample>
const typename CK4ReportControler<Sample>::Med* CK4ReportControler<Sample>::ChosenMethod(const QString& name)
{
    CXTPReportColumn* col = GetColumn(Col::MED);
    CXTPReportRecordItemConstraint* entry = col ? col->GetEditOptions()->FindConstraint(name) : nullptr;
    const auto* method = entry ? reinterpret_cast<const Med*>(entry->GetData()) : nullptr;
    // The editor may have deleted it since the list was made.
    const bool stored = std::any_of(m_store.m_meds.begin(), m_store.m_meds.end(),
                                    [&](const std::unique_ptr<Med>& m) { return m.get() == method; });
    if (stored)
        return method;
    // The entry was out of date or absent. The list is rebuilt so that the next pick offers the
    // current methods, and the caller treats this pick as refused.
    RebuildMethodList();
    return nullptr;
}

// Adds one row for each sample in list order. The index passed on becomes the row number in the
// first column, counted from 1.
template <class Sample>
bool CK4ReportControler<Sample>::FillReport()
{
    if (!m_pReport)
        return false;
    for (int i = 0; i < static_cast<int>(m_samples.size()); ++i) {
        auto* record = new CK4Record<Sample>(this, m_samples[i].get(), i);
        // Finished, failed and running samples are locked; RClickSetWaiting unlocks the finished
        // and failed ones again.
        record->SetEditable(m_samples[i]->runState == ZrASSample_Waiting);
        m_pReport->AddRecord(record);
    }
    return true;
}

template <class Sample>
bool CK4ReportControler<Sample>::CreateToolBar(CXTPToolBar&, QWidget*)
{
    return true;
}

// Finds the row by comparing sample addresses. Null is a normal result, for instance for a sample
// added since the last Refresh, so callers test it.
template <class Sample>
CK4Record<Sample>* CK4ReportControler<Sample>::GetRecordOf(const Sample* sample) const
{
    if (!m_pReport)
        return nullptr;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i)
        if (auto* r = dynamic_cast<CK4Record<Sample>*>(records->GetAt(i)); r && r->GetSample() == sample)
            return r;
    return nullptr;
}

template <class Sample>
void CK4ReportControler<Sample>::Refresh()
{
    ReFreshReport();
}

template <class Sample>
void CK4ReportControler<Sample>::FocusRow(int index)
{
    if (!m_pReport || index < 0)
        return;
    if (CXTPReportRecord* record = m_pReport->GetRecords()->GetAt(index))
        SetFocusRecord(record);
}

// Makes a sample that is not in the list yet. It takes the method of the last sample, even when it
// will be inserted further up, or the store's first method when that one is gone or the list is
// empty.
template <class Sample>
std::unique_ptr<Sample> CK4ReportControler<Sample>::NewSample()
{
    auto sample = std::make_unique<Sample>();
    const Med* method = nullptr;
    if (!m_samples.empty())
        method = m_store.FindMethod(m_samples.back()->medGuid);
    if (!method && !m_store.m_meds.empty())
        method = m_store.m_meds.front().get();
    if (method)
        ZrASApplyMethod(*sample, *method, m_nSeqNo);
    // The number is the current count plus one, so three samples give "样品4". Names can repeat:
    // delete the first of three and the next new one is "样品3" again.
    sample->samName = "样品" + std::to_string(m_samples.size() + 1);
    return sample;
}

// Fills vial, count and time of the sample at index from the one above it. The sample must already
// be in m_samples at that place.
template <class Sample>
void CK4ReportControler<Sample>::CarryOver(int index)
{
    Sample& s = *m_samples[index];
    if (index == 0) {
        s.samNo = "1";
    } else if (const Sample& prev = *m_samples[index - 1]; !prev.samNo.empty()) {
        // After vial 12 comes 13; at kMaxVial the number stays there. When the sample above has no
        // vial, this branch is skipped and the new sample keeps its defaults.
        const int vial = prev.GetVialNumber();
        s.samNo = std::to_string(vial >= kMaxVial ? kMaxVial : vial + 1);
        s.loopCount = prev.loopCount;
        s.injectTime = prev.injectTime;
    }
    // AddSample and InsertSample call this before Refresh, when the new sample has no row yet, so
    // for them the loop does not run.
    if (CK4Record<Sample>* record = GetRecordOf(&s))
        for (int column : {Col::VIAL, Col::COUNT, Col::TIME})
            record->RefreshItem(column);
}

template <class Sample>
bool CK4ReportControler<Sample>::AddSample()
{
    if (m_store.m_meds.empty()) {
        ZrMessageBox(m_pReport, QStringLiteral("请先编写方法"));
        return false;
    }
    m_samples.push_back(NewSample());
    const int index = static_cast<int>(m_samples.size()) - 1;
    // Before Refresh, so that the new row is built from the final values.
    CarryOver(index);
    Refresh();
    FocusRow(index);
    SaveChange();
    return true;
}

// Inserts above the focused row. Samples further down keep their vial numbers, so the new one can
// get the same vial as the sample below it.
template <class Sample>
bool CK4ReportControler<Sample>::InsertSample()
{
    auto* focused = dynamic_cast<CK4Record<Sample>*>(GetFocusRecord());
    if (!focused) {
        ZrMessageBox(m_pReport, QStringLiteral("请选中行插入"));
        return false;
    }
    const auto at = std::find_if(m_samples.begin(), m_samples.end(),
                                 [&](const std::unique_ptr<Sample>& s) { return s.get() == focused->GetSample(); });
    // Taken before the insert, which invalidates the iterator.
    const int index = static_cast<int>(at - m_samples.begin());
    m_samples.insert(at, NewSample());
    CarryOver(index);
    Refresh();
    SaveChange();
    // The row that had the focus has moved down by one: inserting at index 2 puts the focus on 3.
    FocusRow(index + 1);
    return true;
}

// Removes one sample from the list but not its row, which still points to the freed sample.
// Callers must Refresh afterwards.
template <class Sample>
void CK4ReportControler<Sample>::RemoveSample(const Sample* sample)
{
    // Otherwise SetCurrentRunState and RefreshCurrentRow would write through a dangling pointer.
    if (m_pCurrent == sample)
        m_pCurrent = nullptr;
    Release(sample);
    std::erase_if(m_samples, [&](const std::unique_ptr<Sample>& s) { return s.get() == sample; });
}

// Deletes the selected samples together or not at all: one running sample among them refuses the
// whole selection. The samples are collected first, since removing them changes the list the rows
// were built from.
template <class Sample>
bool CK4ReportControler<Sample>::DeleteSamples()
{
    if (!m_pReport)
        return false;
    std::vector<const Sample*> chosen;
    for (CXTPReportRow* row : m_pReport->GetSelectedRows())
        if (auto* record = dynamic_cast<CK4Record<Sample>*>(row->GetRecord()))
            chosen.push_back(record->GetSample());
    if (chosen.empty())
        return false;
    if (std::any_of(chosen.begin(), chosen.end(), [](const Sample* s) { return s->runState == ZrASSample_Running; })) {
        ZrMessageBox(m_pReport, QStringLiteral("当前任务正在运行，不可删除！"));
        return false;
    }
    if (ZrMessageBox(m_pReport, QStringLiteral("确定删除吗，删除后不可撤销！"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    for (const Sample* s : chosen)
        RemoveSample(s);
    Refresh();
    SaveChange();
    return true;
}

// The one-row counterpart of DeleteSamples, with the same refusal of a running sample and the same
// question. False also stands for a row without a record and for a cancelled question.
template <class Sample>
bool CK4ReportControler<Sample>::DeleteItemData(CXTPReportRow* row)
{
    auto* record = row ? dynamic_cast<CK4Record<Sample>*>(row->GetRecord()) : nullptr;
    if (!record)
        return false;
    if (record->GetSample()->runState == ZrASSample_Running) {
        ZrMessageBox(m_pReport, QStringLiteral("当前任务正在运行，不可删除！"));
        return false;
    }
    if (ZrMessageBox(m_pReport, QStringLiteral("确定删除吗，删除后不可撤销！"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    RemoveSample(record->GetSample());
    Refresh();
    SaveChange();
    return true;
}

template <class Sample>
bool CK4ReportControler<Sample>::ClearSamples()
{
    if (std::any_of(m_samples.begin(), m_samples.end(),
                    [](const std::unique_ptr<Sample>& s) { return s->runState == ZrASSample_Running; })) {
        ZrMessageBox(m_pReport, QStringLiteral("当前列表有任务正在运行，不可清空！"));
        return false;
    }
    if (ZrMessageBox(m_pReport, QStringLiteral("确定清空吗，清空后不可撤销！"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    // Release needs the samples alive, so it comes before clear; m_pCurrent is dropped because it
    // pointed into the list.
    ReleaseAll();
    m_samples.clear();
    m_pCurrent = nullptr;
    Refresh();
    SaveChange();
    return true;
}

template <class Sample>
void CK4ReportControler<Sample>::OnReportCheckItem(NMHDR* notify)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pItem || !nm->pRow)
        return;
    auto* record = dynamic_cast<CK4Record<Sample>*>(nm->pRow->GetRecord());
    if (!record)
        return;
    if (!record->IsEditable()) {
        // The row is locked, so the sample is not changed and the check box is set back to the
        // sample's value.
        record->RefreshItem(nm->pItem->GetIndex());
        return;
    }
    record->UpdateItem(nm->pItem->GetIndex());
    SaveChange();
}

// Saves only when UpdateItem took the value. The redraw follows in both cases, since a refused
// value has changed the cell back.
template <class Sample>
void CK4ReportControler<Sample>::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pItem || !nm->pRow)
        return;
    auto* record = dynamic_cast<CK4Record<Sample>*>(nm->pRow->GetRecord());
    if (!record)
        return;
    if (!record->IsEditable()) {
        record->RefreshItem(nm->pItem->GetIndex());
        return;
    }
    if (record->UpdateItem(nm->pItem->GetIndex()))
        SaveChange();
    if (m_pReport)
        m_pReport->RedrawControl();
}

// The vial column has no menu, and the state column offers only the reset to waiting, for a
// finished or failed sample. Elsewhere, also outside the columns where the index is -1, the base
// class menu is used.
template <class Sample>
bool CK4ReportControler<Sample>::CreateRClickMenus(QMenu& menu, QPoint point)
{
    if (!m_pReport)
        return false;
    CXTPReportRow* row = m_pReport->HitTest(point);
    CXTPReportColumn* col = m_pReport->HitTestColumn(point);
    const int column = col ? col->GetItemIndex() : -1;
    if (column == Col::VIAL)
        return false;
    auto* record = row ? dynamic_cast<CK4Record<Sample>*>(row->GetRecord()) : nullptr;
    if (column == Col::STATE && record) {
        const int state = record->GetSample()->runState;
        if (state != ZrASSample_Finished && state != ZrASSample_Exception)
            return false;
        AppendMenuItem(menu, QStringLiteral("设置为等待"), [this](CXTPReportRow* r) { return RClickSetWaiting(r); });
        return true;
    }
    return CEditReportController::CreateRClickMenus(menu, point);
}

// Makes a finished or failed sample ready to run again from its first injection. The state is
// tested here too, as the menu tested it only when it opened.
template <class Sample>
bool CK4ReportControler<Sample>::RClickSetWaiting(CXTPReportRow* row)
{
    auto* record = row ? dynamic_cast<CK4Record<Sample>*>(row->GetRecord()) : nullptr;
    if (!record)
        return false;
    Sample& s = *record->GetSample();
    if (s.runState != ZrASSample_Finished && s.runState != ZrASSample_Exception)
        return false;
    record->SetEditable(true);
    s.runState = ZrASSample_Waiting;
    s.injectIndex = 1;
    s.runCode = 0;
    // The time is in minutes and the remainder in seconds: 10 gives 600. It is set before the
    // state text is made, because that text is built from the sample.
    s.remainSeconds = s.injectTime * 60;
    if (auto* item = dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(Col::STATE)))
        item->SetValue(QString::fromStdWString(ZrASRunStateText(s)));
    m_pReport->Populate();
    SaveChange();
    return true;
}

// A click that hits no row closes the tray window.
template <class Sample>
void CK4ReportControler<Sample>::OnLButtonDown(UINT, QPoint point)
{
    if (m_pReport && m_pTrayWnd && !m_pReport->HitTest(point))
        m_pTrayWnd->hide();
}

template <class Sample>
void CK4ReportControler<Sample>::OnReportLButtonUp(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pRow || !nm->pColumn)
        return;
    auto* record = dynamic_cast<CK4Record<Sample>*>(nm->pRow->GetRecord());
    if (!record || !record->IsEditable())
        return;
    ShowTray(record, nm->pColumn->GetItemIndex());
}

// Shows the tray at a vial cell and hides it for any other column. The window is made on the first
// use and then kept; its callback captures this, and the destructor deletes it.
template <class Sample>
void CK4ReportControler<Sample>::ShowTray(CK4Record<Sample>* record, int column)
{
    if (column != Col::VIAL) {
        if (m_pTrayWnd)
            m_pTrayWnd->hide();
        return;
    }
    if (!m_pTrayWnd) {
        m_pTrayWnd = NewTray<Sample>();
        m_pTrayWnd->SetClickHoleFunc([this](int hole) { UpdateSampleNo(hole); });
        m_pTrayWnd->CreateWnd(m_pReport);
    }
    CXTPReportRow* row = m_pReport->GetRows()->Find(record);
    CXTPReportColumn* col = GetColumn(column);
    if (!row || !col)
        return;
    m_pTrayWnd->ShowAtCell(m_pReport, m_pReport->IndexOf(row, col->GetIndex()));
}

template <class Sample>
void CK4ReportControler<Sample>::UpdateSampleNo(int hole)
{
    if (!m_pReport)
        return;
    // The cell's editor, still open, would later commit its old text over
    // the pick: it is closed first.
    m_pReport->EditItem(nullptr);
    // The pick goes to the focused record, not to the one ShowTray was given.
    auto* record = dynamic_cast<CK4Record<Sample>*>(GetFocusRecord());
    if (!record || !record->IsEditable())
        return;
    auto* item = dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(Col::VIAL));
    item->SetValue(QString::asprintf("%d", hole));
    item->SetCaption(QString());
    m_pReport->RedrawControl();
    // A picked hole takes the same path as a typed number: it is put into the cell, checked by
    // UpdateItem and saved only when accepted.
    if (record->UpdateItem(Col::VIAL))
        SaveChange();
}

// The first checked, waiting sample in table order. It changes nothing, so it can be asked before
// a run is decided on.
template <class Sample>
Sample* CK4ReportControler<Sample>::PeekNextSample() const
{
    for (const auto& s : m_samples)
        if (s->runState == ZrASSample_Waiting && s->check)
            return s.get();
    return nullptr;
}

// Makes the next sample the current one and locks its row. Its state stays waiting here, so a
// second call before the run starts returns the same sample.
template <class Sample>
Sample* CK4ReportControler<Sample>::GetNextSample()
{
    Sample* next = PeekNextSample();
    if (!next)
        return nullptr;
    m_pCurrent = next;
    if (CK4Record<Sample>* record = GetRecordOf(m_pCurrent))
        record->SetEditable(false);
    return m_pCurrent;
}

// Closes an editor open on the next sample's row. It belongs before GetNextSample: once the row is
// locked, OnItemValueChanged puts the cell back to the old value instead of taking the new one.
// False means the editor did not close.
template <class Sample>
bool CK4ReportControler<Sample>::EndNextSampleEdit()
{
    return !IsNextSampleEdited() || m_pReport->EndEdit();
}

template <class Sample>
bool CK4ReportControler<Sample>::IsNextSampleEdited() const
{
    const Sample* next = PeekNextSample();
    CK4Record<Sample>* record = next ? GetRecordOf(next) : nullptr;
    return record && m_pReport && m_pReport->GetEditRecord() == record;
}

// Applies a state to the current sample and its row. The writes go through SaveAutoList, not
// SaveChange, so a failed one opens no message box here and is remembered in m_unsaved.
template <class Sample>
void CK4ReportControler<Sample>::SetCurrentRunState(int state)
{
    if (!m_pCurrent)
        return;
    CK4Record<Sample>* record = GetRecordOf(m_pCurrent);
    auto* item = record ? dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(Col::STATE)) : nullptr;
    if (state == ZrASSample_Finished) {
        m_pCurrent->runState = ZrASSample_Finished;
        if (item)
            item->SetValue(QStringLiteral("结束"));
        SaveAutoList();
    } else if (state == 3) {
        m_pCurrent->runState = ZrASSample_Waiting;
        if (item)
            item->SetValue(QStringLiteral("等待"));
        if (record)
            record->SetEditable(true);
        SaveAutoList();
    } else if (state == ZrASSample_Running) {
        // The run engine set it as the run started (and may have failed it
        // since): kept, so that a restart shows the sample as an exception.
        SaveAutoList();
    } else {
        // Other states are kept in memory only; the list file is not written for them.
        m_pCurrent->runState = state;
    }
    if (m_pReport)
        m_pReport->Populate();
}

// Rewrites the state cell from the sample's present values. While the sample is an exception, each
// call also writes the list file.
template <class Sample>
void CK4ReportControler<Sample>::RefreshCurrentRow()
{
    if (!m_pCurrent)
        return;
    CK4Record<Sample>* record = GetRecordOf(m_pCurrent);
    if (auto* item = record ? dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(Col::STATE)) : nullptr)
        item->SetValue(QString::fromStdWString(ZrASRunStateText(*m_pCurrent)));
    if (m_pReport)
        m_pReport->Populate();
    // A failed run is kept as an exception.
    if (m_pCurrent->runState == ZrASSample_Exception)
        SaveAutoList();
}

// Serves both the automatic list and files the user picks, so it only logs a failure. Telling the
// user and setting m_unsaved are left to the callers.
template <class Sample>
bool CK4ReportControler<Sample>::SaveList(const std::string& path)
{
    if (ZrASSaveList(path, m_samples))
        return true;
    ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << "sample list not written: " << path;
    return false;
}

template <class Sample>
bool CK4ReportControler<Sample>::LoadList(const std::string& path)
{
    // The run engine writes into the running sample.
    if (std::any_of(m_samples.begin(), m_samples.end(),
                    [](const std::unique_ptr<Sample>& s) { return s->runState == ZrASSample_Running; })) {
        ZrMessageBox(m_pReport, QStringLiteral("当前列表有任务正在运行，不可加载！"));
        return false;
    }
    std::string message;
    // Read into a list of its own, so a failed load leaves the table as it was.
    ZrASSampleList<Sample> loaded;
    if (!ZrASLoadList(path, loaded, message)) {
        ZrMessageBox(m_pReport, Q(message));
        return false;
    }
    Replace(std::move(loaded));
    // Writes the loaded samples to the automatic list. Later edits go there too, not to the file
    // they were loaded from.
    SaveChange();
    return true;
}

// Swaps in a new list, releasing the old samples first. It does not save, so LoadAutoList does not
// write back what it has just read.
template <class Sample>
void CK4ReportControler<Sample>::Replace(ZrASSampleList<Sample> samples)
{
    ReleaseAll();
    m_samples = std::move(samples);
    m_pCurrent = nullptr;
    Refresh();
}

// Writes the automatic list and records the outcome in m_unsaved, which the destructor uses to
// decide whether to leave the list with the store. While m_keepAutoList is set nothing is written
// and each call fails.
template <class Sample>
bool CK4ReportControler<Sample>::SaveAutoList()
{
    if (m_keepAutoList) {
        ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << "sample list not written over the unreadable " << GetAutoListFile();
        m_unsaved = true;
        return false;
    }
    m_unsaved = !SaveList(GetAutoListFile());
    // The store may hold an older list for this file from a table closed earlier. Left there, its
    // next retry would overwrite the newer list just written.
    if (!m_unsaved)
        m_store.ForgetUnsavedList(GetAutoListFile());
    return !m_unsaved;
}

// For changes made by the user: a failed write is shown at once, while the change itself stays in
// the table.
template <class Sample>
void CK4ReportControler<Sample>::SaveChange()
{
    if (!SaveAutoList())
        ZrMessageBox(m_pReport, Q(UnsavedText()));
}

// Loads the automatic list. A missing file counts as success and leaves the table as it is; an
// unreadable one also leaves it, but returns false after the user has been told.
template <class Sample>
bool CK4ReportControler<Sample>::LoadAutoList()
{
    const std::string path = GetAutoListFile();
    if (!QFile::exists(Q(path)))
        return true;
    std::string message;
    ZrASSampleList<Sample> loaded;
    if (ZrASLoadList(path, loaded, message)) {
        Replace(std::move(loaded));
        return true;
    }
    // Kept aside, so that the next change does not write over it.
    const std::string kept = ZrASMoveAside(path);
    // An empty name means the file is still in its place, and from here on SaveAutoList refuses to
    // write over it.
    m_keepAutoList = kept.empty();
    message += m_keepAutoList ? "；无法另存该文件，序列不会保存" : "；原文件已另存为 " + kept;
    ZRLOG_NOMODULE(ZrAutoSampler, WARNING) << message;
    ZrMessageBox(m_pReport, Q(message));
    return false;
}

template <class Sample>
bool CK4ReportControler<Sample>::LoadOrSaveList(bool load)
{
    const QString folder = Q(m_store.GetFolder()) + "/seq/";
    // Made beforehand, so the dialog can open in the folder even on its first use.
    QDir().mkpath(folder);
    const QString filter = QStringLiteral("文本文件(*.json)");
    QFileDialog dialog(m_pReport, QString(), folder, filter);
    dialog.setAcceptMode(load ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(load ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A name typed without an ending gets one: "a" becomes "a.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const std::string path = dialog.selectedFiles().front().toStdString();
    if (load)
        return LoadList(path);
    // Saving a copy elsewhere does not touch m_unsaved, which speaks only of the automatic list.
    // LoadList shows its own messages, so only the save needs one here.
    if (SaveList(path))
        return true;
    ZrMessageBox(m_pReport, Q("保存序列失败，无法写入：" + path));
    return false;
}

// The template members are defined in this source file, so other units can link only to the types
// instantiated here. A further sample type needs its own two lines.
template class CK4Record<ZrASK8Sample>;
template class CK4Record<ZrASK4Sample>;
template class CK4ReportControler<ZrASK8Sample>;
template class CK4ReportControler<ZrASK4Sample>;
