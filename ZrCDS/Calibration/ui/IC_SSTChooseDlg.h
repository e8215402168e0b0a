/*
 * Lets the user pick a suitability test and see its chromatograms, using one dialog with two
 * report panes held by value. Each pane has its own controller, which the dialog reaches through a
 * raw pointer. The test controller is templated on the dialog type, and the chromatogram
 * controller keeps the test it shows in m_pSST. The separate name dialog at the end shares no
 * state with the chooser.
 */
#pragma once
// "SST": every suitability test with its status colour, the chromatograms
// of the selected one, deleting a test and choosing one to open.
#include "ZrCDS/Instrument/ui/ZrOpenReportController.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_CalibrateData;
class IC_Chromatogram;
class IC_Object;
class IC_SSTChooseDlg;
class ZrSST;
class QLineEdit;

class ZrSSTChooseReportController : public ZrOpenReportController<ZrSST, IC_SSTChooseDlg> {
public:
    static constexpr int ID_DELETE = 111;

    explicit ZrSSTChooseReportController(IC_SSTChooseDlg* dlg);
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    void OnDelete();
};

class ZrSSTRecord : public CRecord_WebRecord<ZrSST> {
public:
    using CRecord_WebRecord<ZrSST>::CRecord_WebRecord;
};

class ZrSSTChromReportController : public CEditReportController {
public:
    bool InitReport() override;
    bool FillReport() override;
    // Null until a test has been assigned, so it has to be set before the rows are filled for that
    // test.
    ZrSST* m_pSST = nullptr;
};

class ZrSSTChromRecord : public CEditRecord {
public:
    // The row only borrows these three pointers and frees none of them, so the objects must
    // outlive it.
    ZrSSTChromRecord(IC_Chromatogram* chrom, IC_CalibrateData* data, ZrSST* sst)
        : m_pChrom(chrom), m_pData(data), m_pSST(sst) {}
    IC_Chromatogram* m_pChrom;
    IC_CalibrateData* m_pData;
    ZrSST* m_pSST;
};

class IC_SSTChooseDlg : public ZrDialog {
    Q_OBJECT
public:
    IC_SSTChooseDlg();
    ~IC_SSTChooseDlg() override;

    // A chooser: a double click on a test opens it.
    OpenFlag GetFlag() const { return OPEN_READONLY; }

    bool SelChanged(IC_Object* sst);
    void OnDbClicked(IC_Object* sst);
    // Does no work of its own and accepts whatever object it is given.
    bool DelObject(IC_Object*) { return true; }
    ZrSST* GetSelSST();
    ZrSSTChooseReportController* GetSSTController() const { return m_pSSTs; }
    ZrSSTChromReportController* GetChromController() const { return m_pChroms; }
    CEditReportPane& GetSSTPane() { return m_sstPane; }
    void OnOK() override;

protected:
    BOOL OnInitDialog() override;

private:
    CEditReportPane m_sstPane;
    CEditReportPane m_chromPane;
    ZrSSTChooseReportController* m_pSSTs;
    ZrSSTChromReportController* m_pChroms;
};

class ZrSSTName_Dlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrSSTName_Dlg(QWidget* parent);
    QString m_strName;
    QLineEdit* GetEdit() const;
    void OnOK() override;

protected:
    BOOL OnInitDialog() override;
};
