/*
 * Hosts template pages in two viewing dialogs, one with the section tabs and one with a single
 * header page. Each builds its pages in OnInitDialog from the template it holds at that moment.
 * Until then TemplateSelChanged only stores the template and sets the title; afterwards it also
 * hands the template to the pages. A null template is ignored, so the last one stays on view.
 */
#include "ZrCDS/Report/ui/ZrPrintTemplateRTDlg.h"

#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"

#include <QResizeEvent>
#include <QVBoxLayout>

ZrPrintTemplateRTDlg::ZrPrintTemplateRTDlg(ZrPrintTemplate* t, QWidget* parent)
    : ZrDialog(195, parent), m_template(t)
{
    setWindowTitle(QStringLiteral("未发现模板"));
    resize(DluSize(300, 260));
}

ZrPrintTemplateRTDlg::~ZrPrintTemplateRTDlg()
{
    // m_tabPane is a member and outlives this body, so it must let go of the controller before the
    // controller is deleted.
    m_tabPane.SetController(nullptr);
    delete m_tabs;
}

QString ZrPrintTemplateRTDlg::TitleOf(const ZrPrintTemplate* t)
{
    QString title = QStringLiteral("模板");
    if (t != nullptr && !t->m_name.empty())
        title += QStringLiteral("-") + QString::fromStdString(t->m_name);
    return title;
}

void ZrPrintTemplateRTDlg::CreateWnd(QWidget* parent)
{
    CreateModeless(parent, parent != nullptr);
}

BOOL ZrPrintTemplateRTDlg::OnInitDialog()
{
    m_tabs = new ZrPrintTemplateRTTabController(m_template, OPEN_VIEW);
    // The controller's InitTab copies this function into each page, so it has to be set before the
    // tabs are built.
    m_tabs->m_changedFunc = m_changedFunc;
    m_tabPane.SetController(m_tabs);
    m_tabPane.CreatePaneWnd(rect(), this);
    m_tabs->SetCurSel(0);
    UpdateTitle();
    return TRUE;
}

void ZrPrintTemplateRTDlg::TemplateSelChanged(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return;
    m_template = t;
    if (m_tabs != nullptr)
        m_tabs->UpdateObject(t);
    UpdateTitle();
}

void ZrPrintTemplateRTDlg::Refresh()
{
    if (m_template != nullptr && m_tabs != nullptr)
        m_tabs->Refresh();
}

void ZrPrintTemplateRTDlg::UpdateTitle()
{
    setWindowTitle(TitleOf(m_template));
}

void ZrPrintTemplateRTDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    // A resize can arrive before OnInitDialog has made the tabs.
    if (m_tabs != nullptr)
        m_tabPane.setGeometry(QRect(QPoint(0, 0), e->size()));
}

ZrPrintTemplateHeaderRTDlg::ZrPrintTemplateHeaderRTDlg(ZrPrintTemplate* t, QWidget* parent)
    : ZrDialog(2012, parent), m_template(t)
{
    setWindowTitle(QStringLiteral("未发现模板"));
    // OnInitDialog adds the page through layout(), which would be null without this.
    new QVBoxLayout(this);
}

ZrPrintTemplateHeaderRTDlg::~ZrPrintTemplateHeaderRTDlg() = default;

BOOL ZrPrintTemplateHeaderRTDlg::OnInitDialog()
{
    // The static_cast holds only because the header type is requested, so change the two together.
    // The dynamic_cast gives the page null when the template is of another class.
    m_page = static_cast<ZrPrintTemplateHeader_Dlg*>(ZrCreatePrintTemplatePage(
        PrintPdfItemType_Header, dynamic_cast<ZrPrintTempalteSingle*>(m_template), OPEN_VIEW));
    m_page->CreateWnd(this);
    layout()->addWidget(m_page);
    // Cleared after the window is made, so building the page does not count as an edit.
    m_page->SetChanged(false);
    setWindowTitle(ZrPrintTemplateRTDlg::TitleOf(m_template));
    return TRUE;
}

void ZrPrintTemplateHeaderRTDlg::TemplateSelChanged(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return;
    m_template = t;
    if (m_page != nullptr)
        m_page->SetTemplate(dynamic_cast<ZrPrintTempalteSingle*>(t));
    setWindowTitle(ZrPrintTemplateRTDlg::TitleOf(t));
}
