#pragma once
// Base of the dialogs that add, change, view or open one stored object:
// the title after the operation and module, the user's operations recorded,
// the modification reason asked before a change is stored, and a read-only
// form for viewing. T is the dialog class (ZrDialog or a settings host).
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "ZrBase/ZrObj.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

// Right recorded when the dialog opens in the mode: add, modify, view, open.
inline constexpr ZrRoleRightType ZrOpenRightOf[4] = {RIGHT_ADD, RIGHT_MODIFY, RIGHT_VIEW, 32};

template <class T>
class ZrOpDlg2 : public T {
public:
    ZrOpDlg2(ZrObj* obj, ZrModuleType module, OpenFlag flag, int templateId, QWidget* parent)
        : T(templateId, parent), m_flag(flag), m_pObj(obj), m_module(module)
    {
        if (obj) {
            m_snapshot.reset(obj->Copy());
            if (m_snapshot)
                m_snapshot->CopyFrom(obj);
        }
    }

    ZrObj* GetObj() const { return m_pObj; }
    OpenFlag GetFlag() const { return m_flag; }
    const std::string& GetReason() const { return m_reason; }

    // Called by the subclass before it stores: false abandons the change.
    virtual bool FinishOp()
    {
        if (m_flag == OPEN_MODIFY && !GetModifyReason())
            return false;
        RecordOp();
        return true;
    }

    // Records the addition, or the modification with the reason asked.
    void RecordOp()
    {
        if (m_flag == OPEN_NEW)
            ZrUserOperateMgr::GetInstance()->AddOperate(m_module, m_pObj);
        else if (m_flag == OPEN_MODIFY)
            ZrUserOperateMgr::GetInstance()->ModifyOperate(m_module, m_pObj, m_reason);
    }

    virtual bool GetModifyReason()
    {
        rapidjson::Document changes;
        changes.SetObject();
        if (m_pObj && m_snapshot)
            m_pObj->GetDiff(m_snapshot.get(), changes, changes.GetAllocator());
        return ZrModifyReasonDlg::GetModifyReason(changes, m_reason);
    }

    // The cancel record without closing.
    void CancelOp()
    {
        if (m_pObj && (m_flag == OPEN_NEW || m_flag == OPEN_MODIFY))
            ZrUserOperateMgr::GetInstance()->CancleOperate(m_module, m_pObj,
                                                           m_flag == OPEN_NEW ? RIGHT_ADD : RIGHT_MODIFY);
    }

protected:
    BOOL OnInitDialog() override
    {
        T::OnInitDialog();
        InitOp();
        return TRUE;
    }

    void OnCancel() override
    {
        CancelOp();
        T::OnCancel();
    }

    void InitOp()
    {
        static const char* const ops[4] = {"新增 ", "修改 ", "查看 ", "打开 "};
        const int mode = static_cast<int>(m_flag);
        if (mode < 0 || mode > 3)
            return;
        this->setWindowTitle(QString::fromUtf8(ops[mode]) +
                             QString::fromStdString(ZrUserRight::GetModuleText(m_module)));
        ZrUserOperateMgr::GetInstance()->ClickOperate(m_module, m_pObj, ZrOpenRightOf[mode]);
        if (m_flag == OPEN_VIEW || m_flag == OPEN_READONLY)
            InitView();
    }

    // Every control except the cancel button (id 2) is disabled.
    void InitView()
    {
        for (QWidget* w : this->template findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName() != QLatin1String("2"))
                w->setEnabled(false);
    }

    OpenFlag m_flag;
    ZrObj* m_pObj;
    std::unique_ptr<ZrObj> m_snapshot;
    std::string m_reason;
    ZrModuleType m_module;
};
