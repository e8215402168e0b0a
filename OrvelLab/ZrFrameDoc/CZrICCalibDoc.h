#pragma once
// The calibration window: the calibration method's document, the chart of
// its selected standard chromatogram above and the calibration editor
// below. Calculating, saving and the report export act on the document.
#include <QSplitter>
#include <memory>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class CZrCalibrateView;
class IC_CalibrateData;
class IC_Chromatogram;
class ZrProcessChartController;

// Raised when a value of a calibration's chromatogram grid changed; every
// open calibration document marks itself modified.
class ZrCalibrate_Event_Changed : public ZrEvent {
public:
    std::string GetListenerID() override { return "ZrCalibrate_EventListenerChanged"; }
};

class CZrChromCalculateDoc : public CZrICDoc {
    Q_OBJECT
public:
    CZrChromCalculateDoc();
    ~CZrChromCalculateDoc() override;

    bool OnOpenDocument(IC_Object* object) override;
    void UpdateTitle() override;
    // The mark, and the calibration must be calculated again.
    void SetModified() override;
    // Checks and takes the editor's values, needs the modify right, asks a
    // name for a never-stored calibration, stores it and records the save.
    bool DoFileSave() override;
    // The stored calibration comes back, so no window keeps the edits.
    void DiscardChanges() override;
    // Calculates (or recalculates) and stores the calibration; needs the
    // modify right. False when nothing was calculated.
    virtual bool Calc(bool recalculate);
    // The calibration report as a PDF file the user names; false when
    // cancelled or not written.
    bool ExportPdf();

    IC_CalibrateData* GetCalibrate() const;
    // The editor of the document's window, or null.
    CZrCalibrateView* GetEditor() const;

private:
    // A never-stored calibration gets a name; false when cancelled.
    bool AskName();

    std::unique_ptr<ZrEventListener> m_pListener;
};

// Row 0: the calibration's selected standard chromatogram.
class CZrChromCalculateView_Chrom : public CZrView {
    Q_OBJECT
public:
    explicit CZrChromCalculateView_Chrom(CZrICDoc* doc);
    ~CZrChromCalculateView_Chrom() override;
    void OnInitialUpdate() override;
    void OnUpdate(CZrView* sender) override;
    ZrProcessChartController* GetController() const { return m_pController.get(); }
    ZrChartPane& GetPane() { return m_pane; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    IC_Chromatogram* LoadChrom() const;

    ZrChartPane m_pane;
    std::unique_ptr<ZrProcessChartController> m_pController;
};

// Row 1: the calibration editor.
class CZrChromCalculateView_Tab : public CZrView {
    Q_OBJECT
public:
    explicit CZrChromCalculateView_Tab(CZrICDoc* doc);
    ~CZrChromCalculateView_Tab() override;
    void OnInitialUpdate() override;
    void OnUpdate(CZrView* sender) override;
    CZrCalibrateView* GetEditor() const { return m_pEditor.get(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    std::unique_ptr<CZrCalibrateView> m_pEditor;
};

// The calculation window's content: the two rows, kept at half the height
// each after every resize.
class CZrSplitChildFrame_Calculate : public CZrView {
    Q_OBJECT
public:
    explicit CZrSplitChildFrame_Calculate(CZrICDoc* doc);
    void OnInitialUpdate() override;
    CZrChromCalculateView_Chrom* GetChromView() const { return m_pChrom; }
    CZrChromCalculateView_Tab* GetTabView() const { return m_pTab; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QSplitter* m_pSplitter;
    CZrChromCalculateView_Chrom* m_pChrom;
    CZrChromCalculateView_Tab* m_pTab;
    bool m_bSplitter = false;
};
