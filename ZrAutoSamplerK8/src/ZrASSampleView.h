#pragma once
// A sample sequence: the document holds the proxy that runs it, the view
// shows its sample table and hands the frame its operations. The view is a
// plain widget that a frame hosts with its document.
#include <QString>
#include <QWidget>
#include <memory>

#include "ZrAutoSamplerK8/src/ZrASK8Proxy.h"
#include "ZrAutoSamplerK8/src/ZrASSampleTable.h"
#include "ZrAutoSamplerK8/src/ZrASSequenceTable.h"
#include "ZrUI/Report/CEditReportPane.h"

template <class Proxy>
class ZrASSampleDoc {
public:
    ZrASSampleDoc() = default;
    virtual ~ZrASSampleDoc() = default;
    // The proxy in place of a path; always true.
    bool OnOpenDocument(Proxy* proxy);
    Proxy* GetProxy() const { return m_pProxy; }
    const QString& GetTitle() const { return m_strTitle; }

protected:
    virtual QString TitleOf(int channel) const = 0;

private:
    Proxy* m_pProxy = nullptr; // not owned
    QString m_strTitle;
};

// "序列A" for channel 1, otherwise "序列B".
class CZrAutoSamplerK8Doc : public ZrASSampleDoc<ZrASK8Proxy> {
protected:
    QString TitleOf(int channel) const override;
};

// "序列A" for 1, "序列B" for 2, "序列" for the one sequence of a six-port valve.
class CZrAutoSamplerK4Doc : public ZrASSampleDoc<ZrASK4Proxy> {
protected:
    QString TitleOf(int channel) const override;
};

template <class Doc, class Proxy, class Sample>
class ZrASSampleView : public QWidget, public ZrASSequenceTable {
public:
    using Table = CK4ReportControler<Sample>;

    ZrASSampleView(Doc& doc, ZrASDataMgr<ZrASMedOf<Sample>>& store, QWidget* parent = nullptr);
    // The view keeps the document it was opened with.
    ZrASSampleView(std::unique_ptr<Doc> doc, ZrASDataMgr<ZrASMedOf<Sample>>& store, QWidget* parent = nullptr);
    ~ZrASSampleView() override;

    Doc& GetDocument() const { return m_doc; }
    Table* GetTable() const { return m_pTable.get(); }
    CEditReportPane& GetPane() { return m_pane; }

    ZrASProxy* GetProxy() const override { return m_doc.GetProxy(); }
    bool EndEdit() override { return m_pane.GetReport().EndEdit(); }
    void AddSample() override { m_pTable->AddSample(); }
    void InsertSample() override { m_pTable->InsertSample(); }
    void DeleteSamples() override { m_pTable->DeleteSamples(); }
    void ClearSamples() override { m_pTable->ClearSamples(); }
    void LoadOrSaveList(bool load) override { m_pTable->LoadOrSaveList(load); }
    ZrASSample* GetNextSample() override { return m_pTable->GetNextSample(); }
    bool EndNextSampleEdit() override { return m_pTable->EndNextSampleEdit(); }
    bool IsNextSampleEdited() const override { return m_pTable->IsNextSampleEdited(); }
    ZrASSample* GetCurrentSample() const override { return m_pTable->GetCurrentSample(); }
    void SetCurrentRunState(int state) override { m_pTable->SetCurrentRunState(state); }
    void RefreshCurrentRow() override { m_pTable->RefreshCurrentRow(); }
    void ReFreshReport() override { m_pTable->ReFreshReport(); }
    QString SaveUnsaved() override
    {
        return m_pTable->SaveUnsaved() ? QString() : QString::fromStdString(m_pTable->UnsavedText());
    }

protected:
    void OnInitialUpdate();
    void resizeEvent(QResizeEvent* e) override;
    // The window's close takes a value left typed in the table first; a
    // refused one keeps the window open.
    void closeEvent(QCloseEvent* e) override;

    std::unique_ptr<Doc> m_pOwnDoc;
    Doc& m_doc;
    ZrASDataMgr<ZrASMedOf<Sample>>& m_store;
    std::unique_ptr<Table> m_pTable;
    CEditReportPane m_pane;
};

class CZrAutoSamplerK8View : public ZrASSampleView<CZrAutoSamplerK8Doc, ZrASK8Proxy, ZrASK8Sample> {
public:
    explicit CZrAutoSamplerK8View(CZrAutoSamplerK8Doc& doc, ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance(),
                                  QWidget* parent = nullptr)
        : ZrASSampleView(doc, store, parent)
    {
    }
    explicit CZrAutoSamplerK8View(std::unique_ptr<CZrAutoSamplerK8Doc> doc,
                                  ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance(), QWidget* parent = nullptr)
        : ZrASSampleView(std::move(doc), store, parent)
    {
    }
};

class CZrAutoSamplerK4View : public ZrASSampleView<CZrAutoSamplerK4Doc, ZrASK4Proxy, ZrASK4Sample> {
public:
    explicit CZrAutoSamplerK4View(CZrAutoSamplerK4Doc& doc, ZrASK4_DataMgr& store = ZrASK4_DataMgr::GetInstance(),
                                  QWidget* parent = nullptr)
        : ZrASSampleView(doc, store, parent)
    {
    }
    explicit CZrAutoSamplerK4View(std::unique_ptr<CZrAutoSamplerK4Doc> doc,
                                  ZrASK4_DataMgr& store = ZrASK4_DataMgr::GetInstance(), QWidget* parent = nullptr)
        : ZrASSampleView(std::move(doc), store, parent)
    {
    }
};

extern template class ZrASSampleView<CZrAutoSamplerK8Doc, ZrASK8Proxy, ZrASK8Sample>;
extern template class ZrASSampleView<CZrAutoSamplerK4Doc, ZrASK4Proxy, ZrASK4Sample>;
