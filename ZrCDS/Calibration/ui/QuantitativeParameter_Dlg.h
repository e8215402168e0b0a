/*
 * Declares a form for quantitation settings in two sizes, with the compound page built on top of
 * it. The base owns a copy of the settings and the controls; the page adds ownership of the
 * compound and of the level tree, and talks to its surroundings through std::function members. A
 * window has to be initialised before its lists hold entries, and Check is meant to pass before
 * Done, which validates nothing.
 */
#pragma once
// The quantitation settings of a compound: the settings form alone
// (QuantitativeParameter_Dlg) and the compound's page of the calibration
// editor with its level tree beside the form (QuanParameterSub_Dlg).
#include <functional>
#include <memory>
#include <vector>

#include "ZrDevicePlus/QuantitativeInfo.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditReportPane.h"

class CEditNumber;
class IC_CalibrateData;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class ZrCalcChromSubController;
class ZrCompoundInfo;

class QuantifyMedBase_Dlg : public CSubDlgBase {
    Q_OBJECT
public:
    QuantifyMedBase_Dlg(int templateId, OpenFlag flag, QWidget* parent) : CSubDlgBase(templateId, flag, parent) {}
    virtual void UpdateCalibrateData(IC_CalibrateData* data) = 0;
};

class QuantitativeParameter_Dlg : public QuantifyMedBase_Dlg {
    Q_OBJECT
public:
    QuantitativeParameter_Dlg(QuantitativeInfo* settings, OpenFlag flag, QWidget* parent);
    ~QuantitativeParameter_Dlg() override;

    bool Check() override;
    bool Done() override;
    void Flush() override;
    void UpdateCalibrateData(IC_CalibrateData* data) override;

    // Refers to the form's own copy, which reflects the controls only after Done, and is valid as
    // long as the form lives.
    QuantitativeInfo& GetSettings() { return *m_pInfo; }

    QString m_strUnit;

protected:
    // Leaves the controls unbuilt, so a derived constructor must call BuildControls itself.
    QuantitativeParameter_Dlg(int templateId, QuantitativeInfo* settings, OpenFlag flag, QWidget* parent);
    BOOL OnInitDialog() override;
    void BuildControls(bool full);
    QWidget* Control(int id) const;
    // Routes a control's change to the changed handling.
    virtual void OnControlChanged(int id);

    std::unique_ptr<QuantitativeInfo> m_pInfo;
    IC_CalibrateData* m_pData = nullptr;
    QComboBox* m_cmbQuantify = nullptr;
    QComboBox* m_cmbCount = nullptr;
    QComboBox* m_cmbFit = nullptr;
    QComboBox* m_cmbOrigin = nullptr;
    QComboBox* m_cmbWeight = nullptr;
    QRadioButton* m_rbArea = nullptr;
    QRadioButton* m_rbHeight = nullptr;
    QLineEdit* m_editUnit = nullptr;
    // From here to m_chkErase the pointers stay null in the compact form; test them before use.
    QRadioButton* m_rbRelative = nullptr;
    QRadioButton* m_rbAbsolute = nullptr;
    CEditNumber* m_editWindow = nullptr;
    CEditNumber* m_editBand = nullptr;
    QCheckBox* m_chkErase = nullptr;
    // True while code fills the controls, so that change signals are not taken for user edits.
    bool m_bFlushing = false;
};

class QuanParameterSub_Dlg : public QuantitativeParameter_Dlg {
    Q_OBJECT
public:
    using CompoundList = std::vector<ZrCompoundInfo*>;

    QuanParameterSub_Dlg(ZrCompoundInfo* compound, IC_CalibrateData* data, OpenFlag flag, QWidget* parent);
    ~QuanParameterSub_Dlg() override;

    void CreateWnd(QWidget* parent) override;
    bool Check() override;
    bool Done() override;
    void OnCopy() override;

    void OnSync();
    void SetCompound(ZrCompoundInfo* compound);
    void UpdateConc();
    void UpdateUI();
    void OnEditChanged1(bool changed);
    void OnCalibrateCountChanged();
    // The page's right-click menu: "复制到剪切板", "同步定量参数".
    void OnRButtonUp(QPoint point);
    // The text OnCopy puts on the clipboard.
    QString GetCopyText();

    ZrCompoundInfo* GetCompound() const { return m_pCompound.get(); }
    ZrCalcChromSubController* GetLevelTree() const { return m_pLevelTree.get(); }
    CEditReportPane& GetLevelPane() { return m_levelPane; }

    // Read at the moment of syncing, so it may be assigned late, unlike the two below, which are
    // copied into the tree during initialisation.
    std::function<void(ZrCompoundInfo*)> m_onSync;
    std::function<void(CompoundList&)> m_getConc;
    std::function<void(CompoundList&)> m_setConc;

protected:
    BOOL OnInitDialog() override;
    void OnControlChanged(int id) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool AskSync();

    std::unique_ptr<ZrCompoundInfo> m_pCompound;
    CEditReportPane m_levelPane;
    // Declared after the pane and therefore destroyed before it; the destructor detaches it from
    // the pane first.
    std::unique_ptr<ZrCalcChromSubController> m_pLevelTree;
};
