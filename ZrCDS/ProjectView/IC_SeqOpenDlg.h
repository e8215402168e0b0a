#pragma once
// The sequence browser of one instrument within the current project: the
// sequences in a list, their template pages and name; in modify mode the
// changes are stored with a reason, and a sequence can be deleted.
#include "ZrCDS/Instrument/ui/ZrOpenReportController.h"
#include "ZrDevicePlus/ui/ZrOpenDlg.h"

class IC_Seq;
class ZrInstrument;
class ZrSeqTabController;

class ZrSeqSelRecord : public CRecord_WebRecord<IC_Seq> {
public:
    explicit ZrSeqSelRecord(IC_Seq* seq);
};

class ZrSeqReportController : public ZrOpenReportController<IC_Seq, ZrOpenDlg> {
public:
    ZrSeqReportController(ZrInstrument* instrument, ZrOpenDlg* dlg);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    // "删除序列": the focused sequence, after confirmation and a reason.
    void OnDel();

private:
    ZrInstrument* m_pInstrument;  // not owned
    ZrOpenDlg* m_pDlg;            // not owned
};

class IC_SeqOpenDlg : public ZrOpenDlg {
    Q_OBJECT
public:
    IC_SeqOpenDlg(ZrInstrument* instrument, OpenFlag flag, QWidget* parent = nullptr);

    ZrSeqReportController* GetSeqs() const { return static_cast<ZrSeqReportController*>(m_pReportController); }
    ZrSeqTabController* GetTabs() const;

protected:
    ZrOpenTabController* CreateTabController() override;
    CEditReportController* CreateReportController() override;
    void DoSave() override;
    void DoSaveName(const QString& name) override;
    bool CheckName(const std::string& guid, const QString& name) override;
    void SelectRowOf(IC_Object* obj) override;

private:
    ZrInstrument* m_pInstrument;  // not owned
};
