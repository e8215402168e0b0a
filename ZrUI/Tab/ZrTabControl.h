#pragma once
// Tab strip whose tabs select which page window is shown in its client area.
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <memory>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"

enum XTPTabPosition { xtpTabPositionTop = 0, xtpTabPositionLeft = 1, xtpTabPositionBottom = 2,
                      xtpTabPositionRight = 3 };

class ZrTabControl;

// Switches tabs while something is dragged over the strip; never drops.
class ZrTabControlDropTarget {
public:
    explicit ZrTabControlDropTarget(ZrTabControl* tab) : m_pTab(tab) {}
    // Answers the drop effect: always none.
    int OnDragOver(const QPoint& point);
    void OnDragLeave();

    DWORD m_dwHoverStart = 0;
    QPoint m_ptLast{-1, -1};

private:
    ZrTabControl* m_pTab;
};

class ZrTabControl : public QWidget {
    Q_OBJECT
public:
    explicit ZrTabControl(QWidget* parent = nullptr);
    ~ZrTabControl() override;

    BOOL Create(DWORD style, const QRect& rect, QWidget* parent, UINT id);
    bool IsCreated() const { return m_bCreated; }
    // Registers the drop target (called first by InitTab).
    void RegisterDropTarget();

    int InsertItem(int index, const QString& caption, QWidget* page);
    void DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return m_bar->count(); }
    QString GetItemCaption(int index) const { return m_bar->tabText(index); }
    QWidget* GetItemWindow(int index) const;
    // Gives the tab at index the page made for it after the tab was added.
    void SetItemWindow(int index, QWidget* page);
    int GetCurSel() const { return m_bar->currentIndex(); }
    void SetCurSel(int index);
    void SetPosition(XTPTabPosition pos);
    XTPTabPosition GetPosition() const { return m_position; }
    // Select-on-drag-over mode: 0 off, 1 at once, 2 after the delay.
    int m_nSelectOnDragOver = 2;
    DWORD m_nSelectOnDragOverDelay = 300;
    // Index of the tab at a point of the strip, -1 for none.
    int HitTest(const QPoint& pt) const;
    // Client rectangle where pages are shown.
    QRect GetClientRect() const;
    // Places a page over the client area, as a child: a page still a window
    // of its own becomes a child of its parent, or of the strip.
    void PlacePage(QWidget* page);
    QTabBar* GetTabBar() const { return m_bar; }
    ZrTabControlDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

signals:
    // The user chose another tab.
    void SelChanged(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void Layout();
    QTabBar* m_bar;
    std::vector<QPointer<QWidget>> m_pages;
    std::unique_ptr<ZrTabControlDropTarget> m_dropTarget;
    XTPTabPosition m_position = xtpTabPositionTop;
    bool m_bCreated = false;
    bool m_bSilent = false;
};
