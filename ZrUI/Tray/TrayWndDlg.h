#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class QAbstractItemView;
class QModelIndex;
class TrayWndLR;

// A small pop-up in which the user picks a vial position with one click.
// It hides after every pick and on a right click.
class TrayWndDlg : public QDialog {
    Q_OBJECT
public:
    // The parent is given to CreateWnd.
    explicit TrayWndDlg(QWidget* parent = nullptr);
    ~TrayWndDlg() override;

    void SetClickHoleFunc(std::function<void(int)> func) { m_ClickHoleFunc = std::move(func); }
    // Makes the window (hidden) as a child dialog of parent.
    virtual void CreateWnd(QWidget* parent);
    virtual bool OnInitDialog();
    // Shows the tray on top just below the view's cell, or just above it
    // where the screen ends below.
    void ShowAtCell(QAbstractItemView* view, const QModelIndex& cell);
    int GetDefaultWidth() const { return m_nDefaultWidth; }
    TrayWndLR* GetTrayPane() const { return m_pTrayPane.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A popup with a border: a one-pixel frame around the trays.
    void paintEvent(QPaintEvent* event) override;
    QRect ClientRect() const { return rect().adjusted(1, 1, -1, -1); }
    // Makes the tray pane over the client area and binds its clicks.
    void CreateTrayPane(std::unique_ptr<TrayWndLR> pane);

    std::function<void(int)> m_ClickHoleFunc;
    int m_nDefaultWidth = 0;
    int m_nTemplateId = 1004;
    std::unique_ptr<TrayWndLR> m_pTrayPane;
};

// Right tray 1 to 60, left tray 61 to 120, down the columns from the right.
class TrayWndDlgK3 : public TrayWndDlg {
    Q_OBJECT
public:
    using TrayWndDlg::TrayWndDlg;
    bool OnInitDialog() override;
    void ClickHole(int tray, int number);
};

// Left tray 1 to 60, right tray 61 to 120, rows from the bottom.
class TrayWndDlgK4 : public TrayWndDlg {
    Q_OBJECT
public:
    using TrayWndDlg::TrayWndDlg;
    bool OnInitDialog() override;
    void ClickHole(int tray, int number);
};

// Two trays of 6 x 10: left 1 to 60, right 61 to 120, rows from the bottom.
class TrayWndDlgK8_F : public TrayWndDlg {
    Q_OBJECT
public:
    explicit TrayWndDlgK8_F(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void ClickHole(int tray, int number);
};
