#pragma once
// Tab controller of the pages of one object in an object browser.
#include <QPointer>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Tab/CTabCtrlController.h"

class IC_Object;

class ZrOpenTabController : public CTabCtrlController {
public:
    ZrOpenTabController(IC_Object* obj, OpenFlag flag) : m_flag(flag), m_pObj(obj) {}
    ~ZrOpenTabController() override;

    virtual bool IsChanged();
    // False without an object, else every page's check in order.
    virtual bool Check();
    virtual bool Done();
    // Loads another object into the pages and marks them unchanged.
    void UpdateObject(IC_Object* obj);
    virtual void DoUpdate(IC_Object* obj) { (void)obj; }
    void DelObject(IC_Object* obj);
    IC_Object* GetObject() const { return m_pObj; }

    // Subclasses append their pages here, one tab each; owned.
    void AddPage(const QString& caption, CSubDlgBase* page);
    const std::vector<QPointer<CSubDlgBase>>& GetPages() const { return m_subPages; }

protected:
    OpenFlag m_flag;
    IC_Object* m_pObj;
    // Guarded: a page parented to a closed window is gone already.
    std::vector<QPointer<CSubDlgBase>> m_subPages;
};
