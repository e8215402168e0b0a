/*
 * Links one page of the editor to one method part. SetMethod attaches the part and copies its
 * tree, Flush shows its enable flag, and Done reads the flag back and stores what differs from the
 * copy. The part is held by plain pointer, so it must stay alive as long as the page uses it.
 */
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"

#include <QCheckBox>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

ZrMethodPropertyBaseDlg::ZrMethodPropertyBaseDlg(int templateId) : CSubDlgBase(templateId, OPEN_NEW, nullptr) {}

ZrMethodPropertyBaseDlg::~ZrMethodPropertyBaseDlg() = default;

void ZrMethodPropertyBaseDlg::SetMethod(ZrMethod* method, std::string moduleGuid, std::string analyseGuid)
{
    m_pMethod = method;
    m_moduleGuid = std::move(moduleGuid);
    m_analyseGuid = std::move(analyseGuid);
    TakeSnapshot();
}

void ZrMethodPropertyBaseDlg::TakeSnapshot()
{
    // Without a part the snapshot is an empty tree, not null.
    m_snapshot = std::make_unique<CKeyNode>();
    if (m_pMethod)
        m_pMethod->ToTree(m_snapshot.get());
}

void ZrMethodPropertyBaseDlg::CreateWnd(QWidget* parent)
{
    // Stays in force until the function returns, so the base builds its controls under it.
    ResourceChange change(QStringLiteral("ZrDevicePlus.dll"));
    CSubDlgBase::CreateWnd(parent);
}

void ZrMethodPropertyBaseDlg::Update(ZrMethod* method)
{
    m_pMethod = method;
    Flush();
}

void ZrMethodPropertyBaseDlg::Flush()
{
    // Null on a page that has no such box; the flag is then left alone.
    auto* use = findChild<QCheckBox*>(QStringLiteral("4002"));
    if (m_pMethod && use)
        use->setChecked(m_pMethod->bUse);
}

bool ZrMethodPropertyBaseDlg::Done()
{
    // The enable box goes into the part before the part is stored.
    auto* use = findChild<QCheckBox*>(QStringLiteral("4002"));
    if (m_pMethod && use)
        m_pMethod->bUse = use->isChecked();
    // The snapshot follows the store, so a value changed back in a later
    // save is stored too.
    if (m_pMethod && m_bStore && m_openFlag == OPEN_MODIFY && m_snapshot
        && m_pMethod->UpdateKeyNode_Sql(m_snapshot.get(), m_moduleGuid, m_analyseGuid))
        TakeSnapshot();
    return CSubDlgBase::Done();
}

bool ZrMethodPropertyBaseDlg::SyncChromColumnInfo(ZrColumnInfo* column)
{
    (void)column;
    return false;
}
