#pragma once
// The run-time panels: one small panel per sub-device of a connected
// instrument with the unit's picture, a coloured status line and its live
// values. The panel registers with its sub-device as a monitor window and
// refreshes on every monitor message the poll thread posts.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"

class CImagePane;
class CvvImage;
class QLabel;
class ZrSubDevice;

class ZrRuntimeDlg : public CSubDlgBase {
    Q_OBJECT
public:
    enum : int { IDC_STATUS = 1087, IDC_PICTURE = 1076 };

    static const QColor kRed, kGreen, kYellow, kGrey, kWhite;

    explicit ZrRuntimeDlg(ZrSubDevice* subDevice, int templateId = 166);
    ~ZrRuntimeDlg() override;

    void CreateWnd(QWidget* parent) override;
    // Writes the status line; the kinds also write their values.
    virtual void UpdateState();

    ZrSubDevice* GetSubDevice() const { return m_subDevice; }
    void SetSel(bool selected) { m_selected = selected; }
    bool IsSel() const { return m_selected; }
    void SetModify(bool modify);
    void SetFunc(std::function<void(ZrSubDevice*)> f) { m_click = std::move(f); }
    void SetStateFunc(std::function<void(ZrSubDevice*, double, double)> f) { m_stateFunc = std::move(f); }
    void SetLineObjFunc(std::function<void(ZrSubDevice*)> f) { m_lineFunc = std::move(f); }

    // The monitor message: 0 values, 1 on/off changed, 2 set-point line.
    LRESULT OnUpdateMonitor(WPARAM type, LPARAM parameter);
    // Background of the status line as the unit's state says.
    QColor StatusColor();
    QLabel* GetStatusLine() const { return m_status; }
    const CvvImage* GetPicture() const { return m_picture.get(); }
    // "<program>/Png/<name>-normal.png", the name reduced to a plain file name.
    static std::string PicturePath(const std::string& subDeviceName);

protected:
    BOOL OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

    // Caption, value label (by control id) and unit on one row of the panel.
    QLabel* AddValueRow(int row, const QString& caption, int id, const QString& unit, int unitId = 0);
    void SetValueText(int id, const QString& text);
    // Sizes caption, value and unit of every row from their texts, widening
    // the panel when the default width cannot hold them.
    void LayoutValueRows();
    // Calls the state callback when one is set.
    void NotifyState(double a, double b);
    void WriteStatus();

    ZrSubDevice* m_subDevice;
    QLabel* m_status = nullptr;
    CImagePane* m_picturePane = nullptr;
    bool m_selected = false;
    std::function<void(ZrSubDevice*)> m_click;
    std::function<void(ZrSubDevice*, double, double)> m_stateFunc;
    std::function<void(ZrSubDevice*)> m_lineFunc;
    std::unique_ptr<CvvImage> m_picture;
    bool m_initialised = false;
    bool m_modify = false;
    HWND m_registered = nullptr;

private:
    struct ValueRow {
        QLabel* caption;
        QLabel* value;
        QLabel* unit;
        int top;   // pixels
    };
    std::vector<ValueRow> m_rows;
};

class ZrRTDlg_Pump : public ZrRuntimeDlg {
    Q_OBJECT
public:
    explicit ZrRTDlg_Pump(ZrSubDevice* subDevice) : ZrRuntimeDlg(subDevice, 282) {}
    void UpdateState() override;

protected:
    BOOL OnInitDialog() override;
};

class ZrRTDlg_Supp : public ZrRuntimeDlg {
    Q_OBJECT
public:
    explicit ZrRTDlg_Supp(ZrSubDevice* subDevice) : ZrRuntimeDlg(subDevice, 283) {}
    void UpdateState() override;

protected:
    BOOL OnInitDialog() override;
};

class ZrRTDlg_Temp : public ZrRuntimeDlg {
    Q_OBJECT
public:
    explicit ZrRTDlg_Temp(ZrSubDevice* subDevice) : ZrRuntimeDlg(subDevice, 284) {}
    void UpdateState() override;

protected:
    BOOL OnInitDialog() override;
};

class ZrRTDlg_Detector : public ZrRuntimeDlg {
    Q_OBJECT
public:
    explicit ZrRTDlg_Detector(ZrSubDevice* subDevice) : ZrRuntimeDlg(subDevice, 285) {}
    void UpdateState() override;

protected:
    BOOL OnInitDialog() override;
};

class ZrRTDlg_AS : public ZrRuntimeDlg {
    Q_OBJECT
public:
    explicit ZrRTDlg_AS(ZrSubDevice* subDevice) : ZrRuntimeDlg(subDevice, 287) {}
    void UpdateState() override;

protected:
    BOOL OnInitDialog() override;
};

class ZrRTDlg_Eluent : public ZrRuntimeDlg {
    Q_OBJECT
public:
    explicit ZrRTDlg_Eluent(ZrSubDevice* subDevice, int templateId = 288) : ZrRuntimeDlg(subDevice, templateId) {}
    void UpdateState() override;

protected:
    BOOL OnInitDialog() override;
    virtual QString Caption() const { return QStringLiteral("淋洗液发生器"); }
};

class ZrRTDlg_EluentExt : public ZrRTDlg_Eluent {
    Q_OBJECT
public:
    explicit ZrRTDlg_EluentExt(ZrSubDevice* subDevice) : ZrRTDlg_Eluent(subDevice, 15232) {}

protected:
    QString Caption() const override { return QStringLiteral("外置淋洗液发生器"); }
};
