/*
 * Edits two texts of an analysis method, its column and its mobile phase. Flush loads them into
 * the boxes and Done writes them back and to the database, but only when the page is marked
 * changed. Both boxes report typing through textChanged; m_bFlushing silences that while code
 * fills them, and the code then sets the changed mark itself. Taking a library column fills this
 * page first and then passes the column on through m_funcSync.
 */
#include "ZrCDS/Instrument/ui/ZrMethodPropertyContextPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/ZrColumnMgr.h"
#include "ZrUI/Dialog/ZrComboxChooseDlg.h"
#include "ZrUI/Dialog/ZrDialog.h"

namespace {
// QLineEdit applies this limit to text set by code too, so a longer name taken from the column
// library is cut to 32 characters.
constexpr int kMaxText = 32;

// Takes dialog units and returns the same pointer with its own type, so a control can be created,
// placed and assigned in one expression. A negative id, as the labels use, leaves the object name
// unset.
template <class W>
W* PlaceAt(W* w, int id, const QRect& dlu)
{
    if (id >= 0)
        w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
    return w;
}
}

ZrMethodPropertyContextPage::ZrMethodPropertyContextPage(ZrMethod_Analyse* method, OpenFlag flag, QWidget* parent)
    : CSubDlgBase(IDD, flag, parent), m_pMethod(method)
{
    resize(ZrDialog::DluSize(398, 183));
    // Built here so the base's read-only form reaches every control.
    PlaceAt(new QLabel(QStringLiteral("色谱柱："), this), -1, QRect(10, 12, 40, 10));
    m_columnEdit = PlaceAt(new QLineEdit(this), IDC_COLUMN, QRect(52, 10, 150, 14));
    m_columns = PlaceAt(new QComboBox(this), IDC_COLUMNS, QRect(210, 10, 100, 14));
    m_choose = PlaceAt(new QPushButton(QStringLiteral("..."), this), IDC_CHOOSE, QRect(314, 10, 16, 14));
    m_sync = PlaceAt(new QPushButton(QStringLiteral("同步"), this), IDC_SYNC, QRect(334, 10, 40, 14));
    PlaceAt(new QLabel(QStringLiteral("流动相："), this), -1, QRect(10, 34, 40, 10));
    m_mobileEdit = PlaceAt(new QLineEdit(this), IDC_MOBILE, QRect(52, 32, 150, 14));
    connect(m_columnEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_bFlushing)
            OnEditChanged();
    });
    connect(m_mobileEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_bFlushing)
            OnEditChanged();
    });
    connect(m_sync, &QPushButton::clicked, this, [this] { OnSync(); });
    connect(m_choose, &QPushButton::clicked, this, [this] { OnClickComboxChoose(); });
}

BOOL ZrMethodPropertyContextPage::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    Flush();
    m_columnEdit->setMaxLength(kMaxText);
    m_mobileEdit->setMaxLength(kMaxText);
    if (m_openFlag == OPEN_VIEW || m_openFlag == OPEN_READONLY) {
        m_columns->hide();
        m_sync->hide();
    } else {
        // The box keeps plain pointers as item data, so the library's columns must stay alive as
        // long as the page can read them in OnSync.
        for (ZrColumnInfo* column : ZrColumnMgr::GetInstance().m_vecColumn)
            m_columns->addItem(QString::fromStdString(column->Name), QVariant::fromValue<void*>(column));
    }
    return TRUE;
}

void ZrMethodPropertyContextPage::Flush()
{
    m_bFlushing = true;
    m_columnEdit->setText(m_pMethod ? QString::fromStdString(m_pMethod->m_columnParam) : QString());
    m_mobileEdit->setText(m_pMethod ? QString::fromStdString(m_pMethod->m_mobilePhase) : QString());
    m_bFlushing = false;
    // Freshly loaded text is the stored state, so the page starts unchanged and Done has nothing
    // to write.
    SetChanged(false);
}

bool ZrMethodPropertyContextPage::Done()
{
    // An untouched page counts as success and causes no database write.
    if (!m_bChanged || !m_pMethod)
        return true;
    m_pMethod->m_columnParam = m_columnEdit->text().toStdString();
    m_pMethod->m_mobilePhase = m_mobileEdit->text().toStdString();
    ZrDBTool::GetInstance().UpdateMedDiscribe(m_pMethod);
    SetChanged(false);
    return true;
}

bool ZrMethodPropertyContextPage::SyncChromColumnInfo(ZrColumnInfo* column)
{
    if (!column)
        return false;
    m_bFlushing = true;
    m_columnEdit->setText(QString::fromStdString(column->Name));
    m_mobileEdit->setText(QString::fromStdString(column->MobilePhase));
    m_bFlushing = false;
    // The handlers were silenced above, so the mark is set by hand. The method itself keeps its
    // old texts until Done.
    SetChanged(true);
    return true;
}

void ZrMethodPropertyContextPage::OnSync()
{
    const int index = m_columns->currentIndex();
    // The index is -1 when the box is empty, as it is in the viewing modes, where it is never
    // filled.
    auto* column = index < 0 ? nullptr : static_cast<ZrColumnInfo*>(m_columns->itemData(index).value<void*>());
    if (!column)
        return;
    SyncChromColumnInfo(column);
    // Comes after this page has taken the column; the function is optional.
    if (m_funcSync)
        m_funcSync(column);
}

void ZrMethodPropertyContextPage::OnClickComboxChoose()
{
    ZrComboxChooseDlg::ComboxChoose(m_columns, nullptr);
}
