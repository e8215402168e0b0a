#pragma once
// Pane holding a check list whose items a controller fills.
#include <QListWidget>

#include "ZrUI/Pane/CPaneWnd.h"

// The check list: items with check boxes.
class CXTPCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CXTPCheckListBox(QWidget* parent = nullptr);
    // Appends a checkable item; answers its index.
    int AddString(const QString& text);
    int GetCheck(int index) const;
    void SetCheck(int index, int check);
    int GetCount() const { return count(); }
    QString GetText(int index) const;
    void ResetContent() { clear(); }
    // The toolkit's set-up of the list's look.
    void SetListStyle(int style) { m_nStyle = style; }
    int GetListStyle() const { return m_nStyle; }

private:
    int m_nStyle = 0;
};

class CCheckListController {
public:
    CCheckListController() = default;
    CCheckListController(const CCheckListController&) = default;
    CCheckListController& operator=(const CCheckListController&) = default;
    virtual ~CCheckListController() = default;

    void SetCheckListCtrl(CXTPCheckListBox* list) { m_pCheckList = list; }
    virtual bool InitList();
    virtual bool FillList() { return true; }
    // Empties the list, then InitList and FillList.
    void ReFlush();

    CXTPCheckListBox* m_pCheckList = nullptr;
};

class CCheckListPane : public CPaneWnd {
    Q_OBJECT
public:
    CCheckListPane();
    void SetController(CCheckListController* controller);
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);

    CXTPCheckListBox m_checkList;
    CCheckListController* m_pController = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};
