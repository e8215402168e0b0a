#pragma once
// The ASK3 service dialog: finds the autosampler on a serial port and sends
// single motion, needle, valve, signal, jog and calibration commands; the
// status line shows which command the autosampler reported finished.
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"

class CEditNumber;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QRadioButton;
class TrayWnd;
class ZrK3Mgr;

class ZrDebugK3Dlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrDebugK3Dlg(QWidget* parent = nullptr);
    ~ZrDebugK3Dlg() override;

    ZrK3Mgr* GetMgr() const { return m_pMgr.get(); }
    int GetSelectedPos() const { return m_nPos; }
    // The text of a completion code, "" for a code without one.
    static QString CompletionText(int code);
    // The fixed name of a command control.
    static QString CommandName(int id);
    // An edit's text in tenths of a millimetre.
    static int StepOf(const QString& text);

    // Handlers, named after the controls.
    void OnBnClickedConnect();
    void OnVialClick(int tray, int hole);
    void OnDeviceMsg(std::string msg);

protected:
    BOOL OnInitDialog() override;

private:
    void Build();
    void ConnectButtons();
    void Connect();
    void EnableCommands(bool enable);
    void ApplyCalibrationRule();
    void FillOffsets(int count);
    void ShowStatus(const QString& text);
    void ErrorTest();
    int Step(int editId) const;

    HWND m_hWnd = nullptr;
    std::unique_ptr<ZrK3Mgr> m_pMgr;
    TrayWnd* m_pLeft = nullptr;
    TrayWnd* m_pRight = nullptr;
    int m_nPos = 0;
    bool m_bFirst = true;
    QComboBox* m_pOffsets = nullptr;
    QRadioButton* m_pX = nullptr;
    QRadioButton* m_pY = nullptr;
    QCheckBox* m_pCalibrate = nullptr;
    CEditNumber* m_pStepX = nullptr;
    CEditNumber* m_pStepY = nullptr;
    CEditNumber* m_pStepZ = nullptr;
    QLabel* m_pPosLabel = nullptr;
    QLabel* m_pStatus = nullptr;
};
