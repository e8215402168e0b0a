#pragma once
// Tool bar shown above a grid, and its buttons.
#include <QAction>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <functional>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"

constexpr UINT AFX_IDW_TOOLBAR = 59392;

enum XTPButtonStyle { xtpButtonAutomatic = 0, xtpButtonCaption = 1, xtpButtonIcon = 2,
                      xtpButtonIconAndCaption = 3 };

class CXTPToolBar;

// A tool-bar button; OnExecute runs when it is clicked.
class CXTPControlButton : public QObject {
    Q_OBJECT
public:
    CXTPControlButton();
    ~CXTPControlButton() override;

    void SetID(int id) { m_nId = id; }
    int GetID() const { return m_nId; }
    void SetCaption(const QString& caption);
    QString GetCaption() const;
    void SetStyle(XTPButtonStyle style) { m_style = style; }
    void SetBeginGroup(bool b) { m_bBeginGroup = b; }
    bool GetBeginGroup() const { return m_bBeginGroup; }
    void SetEnabled(bool b);
    bool GetEnabled() const;
    void SetVisible(bool b);
    QAction* GetAction() const { return m_action; }
    // Clicks the button as the user does: a cell editor left open in the
    // bar's window is ended first, and a text refused there stops the click.
    void Execute();

protected:
    virtual void OnExecute() {}

private:
    friend class CXTPToolBar;
    QAction* m_action;
    QPointer<QWidget> m_bar;  // the bar the button was added to
    int m_nId = 0;
    XTPButtonStyle m_style = xtpButtonAutomatic;
    bool m_bBeginGroup = false;
};

// Button that runs a function when clicked.
class CXTPToolBar_CustumButton : public CXTPControlButton {
    Q_OBJECT
public:
    CXTPToolBar_CustumButton() = default;
    void SetClickCallBack(std::function<void()> func) { m_clickFunc = std::move(func); }

protected:
    void OnExecute() override;

    std::function<void()> m_clickFunc;
};

class CXTPToolBar : public QToolBar {
    Q_OBJECT
public:
    CXTPToolBar();
    ~CXTPToolBar() override;

    // Makes the bar's window in parent; answers TRUE.
    BOOL CreateToolBar(DWORD style, QWidget* parent, UINT id = AFX_IDW_TOOLBAR);
    bool IsCreated() const { return m_bCreated; }
    // Adds a button (owned by the bar) with id, caption and group mark.
    CXTPControlButton* AddButton(CXTPControlButton* button, int id, const QString& caption,
                                 bool beginGroup = false, XTPButtonStyle style = xtpButtonCaption);
    // Adds a caption button that begins a group and runs click; greyed out
    // unless enabled (a right the user lacks).
    CXTPToolBar_CustumButton* AddCustumButton(int id, const QString& caption, std::function<void()> click,
                                              bool enabled = true);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    CXTPControlButton* GetButton(int index) const;
    CXTPControlButton* FindButton(int id) const;
    // Height of the bar laid out over a width.
    int CalcHeight(int width) const;

private:
    std::vector<CXTPControlButton*> m_buttons;
    bool m_bCreated = false;
};
