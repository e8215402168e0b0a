#pragma once
// Base of every pane window: a child widget that hosts one control, bound
// to a window handle, with the library's copy accelerator.
#include <QRect>
#include <QString>
#include <QWidget>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Pane/ZrAccelTable.h"

class ZrWndBinding;

// Window styles kept for CreatePane callers.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

class CPaneWnd : public QWidget, public ZrAccelTarget {
    Q_OBJECT
public:
    explicit CPaneWnd(const QString& className = QStringLiteral("PaneWnd"));
    ~CPaneWnd() override;

    // Creates the child window over rect of parent: 1 created, 0 not.
    virtual int CreatePaneWnd(const QRect& rect, QWidget* parent);
    // The same with the caller's styles and identifier.
    int CreatePane(DWORD exStyle, DWORD style, const QRect& rect, QWidget* parent, UINT id);
    // Moves the window unless its client rectangle already equals rect.
    void SetRect(const QRect& rect);

    HWND GetSafeHwnd() const;
    UINT GetDlgCtrlID() const { return m_id; }
    const QString& GetClassName() const { return m_strClassName; }
    bool HasAccelerators() const { return m_hAccel != 0; }

    bool TranslateAccelerator(QKeyEvent* key) override;

    // Identifiers the next pane / own-context window will get.
    static UINT PeekNextPaneId();
    static UINT PeekNextOwnDCId();

protected:
    // Passes the copy command up to the parent window by posting it.
    virtual void OnCopy();
    // Binds the handle and the message map; called once the window exists.
    void BindWindow();

    QString m_strClassName;
    int m_hAccel = 0;   // accelerator table loaded, 0 before

private:
    friend class CPaneWndOwnDC;
    static UINT NextPaneId();
    static UINT NextOwnDCId();
    UINT m_id = 0;
    ZrWndBinding* m_binding = nullptr;
};

// The same for windows that keep one painting context for their life.
class CPaneWndOwnDC : public QWidget {
    Q_OBJECT
public:
    explicit CPaneWndOwnDC(const QString& className = QStringLiteral("PaneWnd"));
    ~CPaneWndOwnDC() override;

    virtual int CreatePaneWnd(const QRect& rect, QWidget* parent);
    // The extended style is ignored.
    int CreatePane(DWORD exStyle, DWORD style, const QRect& rect, QWidget* parent, UINT id);

    HWND GetSafeHwnd() const;
    UINT GetDlgCtrlID() const { return m_id; }

protected:
    QString m_strClassName;

private:
    UINT m_id = 0;
    ZrWndBinding* m_binding = nullptr;
};
