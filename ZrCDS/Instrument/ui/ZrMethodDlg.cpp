/*
 * Provides the dialog for a single analysis method and the browser over an instrument's methods.
 * In ZrMethodDlg the edits stay in the name box and the tab pages until OnOk has passed all its
 * checks; then the name, the pages and the operation record follow in that order. ZrMethodOpenDlg
 * leaves the running of the browser to ZrOpenDlg and supplies the parts through overrides: the tab
 * controller, the method list, the name check and the row selection. Its change test joins the
 * state of the tabs with that of the name.
 */
#include "ZrCDS/Instrument/ui/ZrMethodDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrChromMedReportController.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace {
constexpr int kMaxName = 50;
}

ZrMethodDlg::ZrMethodDlg(ZrInstrument* instrument, ZrMethod_Analyse* method, OpenFlag flag, QWidget* parent)
    : ZrOpDlg2<ZrDialog>(method, MODULE_METHOD, flag, IDD, parent), m_pInstrument(instrument), m_pMethod(method)
{
    setWindowTitle(QStringLiteral("方法"));
    resize(DluSize(555, 296));
    auto* label = new QLabel(QStringLiteral("方法名称："), this);
    Place(label, -1, QRect(7, 278, 40, 10));
    m_nameEdit = new QLineEdit(this);
    Place(m_nameEdit, IDC_NAME, QRect(50, 276, 200, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(440, 276, 50, 14), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(498, 276, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

ZrMethodDlg::~ZrMethodDlg()
{
    // The tab pane is a member and is destroyed after this body, so it is detached before its
    // controller is deleted.
    m_tabPane.SetController(nullptr);
    delete m_pTabController;
}

void ZrMethodDlg::CreateWnd(QWidget* parent)
{
    CreateModeless(parent, parent != nullptr);
}

BOOL ZrMethodDlg::OnInitDialog()
{
    ZrOpDlg2<ZrDialog>::OnInitDialog();
    m_nameEdit->setMaxLength(kMaxName);
    m_nameEdit->setText(m_pMethod ? QString::fromStdString(m_pMethod->m_name) : QString());
    QWidget* ok = GetDlgItem(1);
    // The tabs fill the window down to 2 pixels above the 确定 button: with the button's top at 500
    // they end at 498. Without the button they take the full height.
    const int bottom = ok ? ok->geometry().top() - 2 : height();
    m_pTabController = new ZrMethodTabController(m_pMethod, m_flag);
    // Set before the pane gets the controller, because the pages take their send function and
    // connection state from the instrument while they are built.
    m_pTabController->SetInstrument(m_pInstrument);
    m_tabPane.SetController(m_pTabController);
    m_tabPane.CreatePaneWnd(QRect(0, 0, width(), bottom), this);
    m_pTabController->SetCurSel(0);
    m_nameEdit->setFocus();
    return FALSE;
}

void ZrMethodDlg::resizeEvent(QResizeEvent* e)
{
    ZrOpDlg2<ZrDialog>::resizeEvent(e);
    // Until OnInitDialog has run there is no tab window to resize.
    if (m_pTabController) {
        QWidget* ok = GetDlgItem(1);
        const int bottom = ok ? ok->geometry().top() - 2 : height();
        m_tabPane.setGeometry(0, 0, width(), bottom);
    }
}

// Runs from the cheapest test to the store: name present, name free, pages valid, reason given.
// Each failure returns with the dialog open and the user's input still in the controls.
void ZrMethodDlg::OnOk()
{
    if (!m_pMethod || !m_pTabController)
        return;
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("方法名字不能为空"), QString(), MB_OK);
        return;
    }
    // Without an instrument there are no sibling methods to compare with, so the duplicate test is
    // skipped.
    if (m_pInstrument && m_pInstrument->IsMedNameExist(m_pMethod->m_guid, name.toStdString())) {
        ZrMessageBox(this, QStringLiteral("色谱方法名已存在"), QString(), MB_OK);
        return;
    }
    if (!m_pTabController->Check())
        return;
    // The reason comes before anything is stored: cancelling it leaves the
    // stored method as it was.
    if (m_flag == OPEN_MODIFY && !GetModifyReason())
        return;
    m_pMethod->SetName(name.toStdWString());
    m_pTabController->Done();
    RecordOp();
    EndDialog(IDOK);
}

ZrMethodOpenDlg::ZrMethodOpenDlg(ZrInstrument* instrument, OpenFlag flag, QWidget* parent)
    : ZrOpenDlg(MODULE_METHOD, flag, IDD, parent), m_pInstrument(instrument)
{
    resize(DluSize(695, 305));
    // The label belongs to the base form and is found by its text. If that text changes, nothing
    // matches and the caption stays as the base wrote it.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("名称："))
            label->setText(QStringLiteral("色谱方法名称："));
}

// Opens on the instrument's first method. With no instrument or no methods the tabs start with
// null, for which the controller builds no pages.
ZrOpenTabController* ZrMethodOpenDlg::CreateTabController()
{
    ZrMethod_Analyse* first = m_pInstrument && !m_pInstrument->GetMeds().empty() ? m_pInstrument->GetMeds().front()
                                                                                : nullptr;
    auto* tabs = new ZrMethodTabController(first, m_flag);
    tabs->SetInstrument(m_pInstrument);
    return tabs;
}

CEditReportController* ZrMethodOpenDlg::CreateReportController()
{
    auto* list = new ZrChromMedReportController(m_pInstrument, this);
    // Evaluated at each call, so the list sees the edits as they stand then. Set m_funcCopy before
    // this runs, as its setter passes nothing on to a list that exists.
    list->SetCBIsChanged([this] { return IsChangeed(); });
    list->SetCBCallBackCopy(m_funcCopy);
    return list;
}

// Null while the base has no list; the callers here test for it.
ZrChromMedReportController* ZrMethodOpenDlg::GetMedController() const
{
    return dynamic_cast<ZrChromMedReportController*>(m_pReportController);
}

void ZrMethodOpenDlg::DoSaveName(const QString& name)
{
    // Taken before the base call, so that the list is told of the object whose name was saved even
    // if the base moves m_pCurObj.
    IC_Object* renamed = m_pCurObj;
    ZrOpenDlg::DoSaveName(name);
    if (ZrChromMedReportController* list = GetMedController())
        list->RenameFocusRecord(renamed);
}

// True means the name is taken; without an instrument no name clashes.
bool ZrMethodOpenDlg::CheckName(const std::string& guid, const QString& name)
{
    return m_pInstrument && m_pInstrument->IsMedNameExist(guid, name.toStdString());
}

bool ZrMethodOpenDlg::IsChangeed()
{
    return (m_pTabController && m_pTabController->IsChanged()) || m_bNameChanged;
}

bool ZrMethodOpenDlg::IsDel()
{
    ZrChromMedReportController* list = GetMedController();
    return list && list->IsDeleted();
}

void ZrMethodOpenDlg::SelectRowOf(IC_Object* obj)
{
    if (ZrChromMedReportController* list = GetMedController())
        list->SelectRowOf(obj);
}
