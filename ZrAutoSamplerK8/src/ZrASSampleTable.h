#pragma once
// The sample table of a sequence: one editable row per sample, vial
// picking on the tray, the method choice from the store, and the commands
// of the frame (add, insert, delete, clear, load, save). It hands the run
// engine its next sample and shows the current sample's run state. Every
// change is saved at once to the sequence's automatic list file.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

#include "ZrUI/Tray/TrayWndDlg.h"

template <class Sample>
class CK4ReportControler;

// The method record of a program's samples.
template <class Sample>
using ZrASMedOf = std::conditional_t<std::is_same_v<Sample, ZrASK8Sample>, ZrASK8Med, ZrASK4Med>;

// Column positions; the ASK4 table has no injection-volume column.
template <class Sample>
struct ZrASSampleColumns {
    static constexpr bool kVolume = std::is_same_v<Sample, ZrASK8Sample>;
    static constexpr int CHECK = 0;
    static constexpr int NAME = 1;
    static constexpr int COUNT = 2;
    static constexpr int VOLUME = kVolume ? 3 : -1;
    static constexpr int TIME = kVolume ? 4 : 3;
    static constexpr int VIAL = TIME + 1;
    static constexpr int MED = TIME + 2;
    static constexpr int STATE = TIME + 3;
    static constexpr int COUNT_OF_COLUMNS = STATE + 1;
};

// One row over its sample (owned by the table).
template <class Sample>
class CK4Record : public CEditRecord {
public:
    CK4Record(CK4ReportControler<Sample>* controller, Sample* sample, int index);
    // Writes the cell of column back; false when the cell's text is not
    // taken (the cell then shows the sample's value again).
    bool UpdateItem(int column);
    // The cell of column again from the sample.
    void RefreshItem(int column);
    Sample* GetSample() const { return m_pSample; }

private:
    CXTPReportRecordItem* MakeItem(int column);

    CK4ReportControler<Sample>* m_pOwner;
    Sample* m_pSample;
    int m_nIndex;
};

template <class Sample>
class CK4ReportControler : public CEditReportController {
public:
    using Med = ZrASMedOf<Sample>;
    using Col = ZrASSampleColumns<Sample>;

    // seqNo: the sequence's channel (1 A, 2 B, 0 the ASK4's one sequence).
    CK4ReportControler(ZrASDataMgr<Med>& store, int seqNo);
    // Every sample is let go (see SetReleaseSample) before it is freed. A
    // list that could not be written is left to the store, which writes it
    // again or asks about it when the program ends.
    ~CK4ReportControler() override;

    // Called with each sample before the table frees it (delete, clear,
    // load, the table's end): the run engine lets go of it.
    void SetReleaseSample(std::function<void(const ZrASSample*)> release) { m_release = std::move(release); }

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    bool DeleteItemData(CXTPReportRow* row) override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnReportCheckItem(NMHDR* notify) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;
    void OnReportLButtonUp(NMHDR* notify, LRESULT* result) override;

    // The frame's commands; false when refused or answered with Cancel.
    bool AddSample();
    bool InsertSample();
    // All selected rows or none: a running sample among them refuses the
    // whole deletion.
    bool DeleteSamples();
    bool ClearSamples();
    // The file dialog of "加载序列" (load) and "保存序列" (save).
    bool LoadOrSaveList(bool load);
    // The next ticked waiting sample becomes the current one, its row no
    // longer editable; null when there is none.
    Sample* GetNextSample();
    // Ends a cell editor left open on the next sample's row as a command
    // ends it: false when its text is refused (said, the editor open again).
    // An editor on another row stays open.
    bool EndNextSampleEdit();
    // Whether the next sample's row holds an open editor, or an edit being
    // taken or refused.
    bool IsNextSampleEdited() const;
    // 1 its run started (the run engine set it), 2 finished, 3 back to
    // waiting; each is saved.
    void SetCurrentRunState(int state);
    void RefreshCurrentRow();

    bool SaveList(const std::string& path);
    // A file that cannot be read keeps the table and says why; a running
    // sample refuses the load.
    bool LoadList(const std::string& path);
    // Refused while an unreadable automatic list could not be moved aside.
    // The list stays unsaved after a failed save until one succeeds.
    bool SaveAutoList();
    // SaveAutoList again after a failed one; true when nothing is unsaved.
    bool SaveUnsaved() { return !m_unsaved || SaveAutoList(); }
    // What the user reads when the list could not be written.
    std::string UnsavedText() const { return m_store.UnsavedListText(GetAutoListFile()); }
    // An unreadable list, or one with values out of range, is moved aside
    // ("<name>.unreadable") and the message says where.
    bool LoadAutoList();
    std::string GetAutoListFile() const { return m_store.GetAutoListFile(m_nSeqNo); }

    // The tray's click: the focused row's vial.
    void UpdateSampleNo(int hole);
    // "设置为等待" on a finished or failed row.
    bool RClickSetWaiting(CXTPReportRow* row);

    const ZrASSampleList<Sample>& GetSamples() const { return m_samples; }
    Sample* GetCurrentSample() const { return m_pCurrent; }
    int GetSeqNo() const { return m_nSeqNo; }
    ZrASDataMgr<Med>& GetStore() const { return m_store; }
    TrayWndDlg* GetTrayWnd() const { return m_pTrayWnd.data(); }
    CK4Record<Sample>* GetRecordOf(const Sample* sample) const;
    // The store's method of that entry of the method list, or null.
    const Med* ChosenMethod(const QString& name);

private:
    // The next ticked waiting sample, or null.
    Sample* PeekNextSample() const;
    std::unique_ptr<Sample> NewSample();
    void CarryOver(int index);
    void RebuildMethodList();
    void RemoveSample(const Sample* sample);
    void Release(const Sample* sample);
    void Replace(ZrASSampleList<Sample> samples);
    void ReleaseAll();
    void Refresh();
    // SaveAutoList after a change of the user's, who is told at once when
    // the list could not be written, and where.
    void SaveChange();
    void FocusRow(int index);
    void ShowTray(CK4Record<Sample>* record, int column);

    ZrASDataMgr<Med>& m_store;
    ZrASSampleList<Sample> m_samples;
    // A child of the grid: it may go with the grid before the table.
    QPointer<TrayWndDlg> m_pTrayWnd;
    Sample* m_pCurrent = nullptr;
    int m_nSeqNo;
    std::function<void(const ZrASSample*)> m_release;
    bool m_keepAutoList = false;
    bool m_unsaved = false;
};

// Copies a method's values into a sample with its name and GUID; the ASK4
// sample takes the sequence's channel.
void ZrASApplyMethod(ZrASK8Sample& sample, const ZrASK8Med& method, int seqNo);
void ZrASApplyMethod(ZrASK4Sample& sample, const ZrASK4Med& method, int seqNo);

extern template class CK4Record<ZrASK8Sample>;
extern template class CK4Record<ZrASK4Sample>;
extern template class CK4ReportControler<ZrASK8Sample>;
extern template class CK4ReportControler<ZrASK4Sample>;
