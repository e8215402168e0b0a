#pragma once
// Dialogs of analysis methods: a new method (name and tabs), and the
// method browser of an instrument (list beside the tabs of the selected
// method; rename, save, delete, copy).
#include <functional>

#include "ZrDevicePlus/ui/ZrOpDlg2.h"
#include "ZrDevicePlus/ui/ZrOpenDlg.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

class QLineEdit;
class ZrInstrument;
class ZrMethod_Analyse;
class ZrMethodTabController;
class ZrChromMedReportController;

class ZrMethodDlg : public ZrOpDlg2<ZrDialog> {
    Q_OBJECT
public:
    enum : int { IDD = 164, IDC_NAME = 1031 };

    ZrMethodDlg(ZrInstrument* instrument, ZrMethod_Analyse* method, OpenFlag flag, QWidget* parent = nullptr);
    ~ZrMethodDlg() override;

    void OnOk();
    void CreateWnd(QWidget* parent);

    QLineEdit* GetNameEdit() const { return m_nameEdit; }
    ZrMethodTabController* GetTabController() const { return m_pTabController; }
    CTabCtrlPane& GetTabPane() { return m_tabPane; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnOk(); }
    void resizeEvent(QResizeEvent* e) override;

private:
    ZrInstrument* m_pInstrument;
    ZrMethod_Analyse* m_pMethod;
    QLineEdit* m_nameEdit = nullptr;
    CTabCtrlPane m_tabPane;
    ZrMethodTabController* m_pTabController = nullptr;
};

class ZrMethodOpenDlg : public ZrOpenDlg {
    Q_OBJECT
public:
    enum : int { IDD = 2014 };
    using CopyFunc = std::function<void(ZrInstrument*, ZrMethod_Analyse*)>;

    ZrMethodOpenDlg(ZrInstrument* instrument, OpenFlag flag, QWidget* parent = nullptr);

    bool IsChangeed();
    // A deletion was tried: the caller refreshes its method lists.
    bool IsDel();
    void SetCBCallBackCopy(CopyFunc func) { m_funcCopy = std::move(func); }
    ZrChromMedReportController* GetMedController() const;

protected:
    ZrOpenTabController* CreateTabController() override;
    CEditReportController* CreateReportController() override;
    void DoSaveName(const QString& name) override;
    bool CheckName(const std::string& guid, const QString& name) override;
    void SelectRowOf(IC_Object* obj) override;

private:
    ZrInstrument* m_pInstrument;
    CopyFunc m_funcCopy;
};
