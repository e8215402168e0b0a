/*
 * Lets the user set up a chromatogram query and writes it straight into the query information
 * passed in, which the dialog does not own. Check boxes, date mode and sample type are stored as
 * soon as they change, whereas the name and the two dates are read only when the query button is
 * pressed. OnQuery and OnShowAll then hand over to their callbacks, with bFirst telling which of
 * the two ran last.
 */
#include "ZrCDS/ProcessView/ZrChromQueryDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrDialog.h"

namespace {

template <class W>
W* Put(QWidget* parent, W* w, int id, const QRect& dlu)
{
    // The control's number becomes its object name, so it can be looked up by it; zero or less
    // leaves it unnamed. Positions are given in dialog units and converted to pixels below.
    if (id > 0)
        w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
    (void)parent;
    return w;
}

std::time_t TimeOf(const QDate& date)
{
    // Local midnight at the start of the day, in seconds since the epoch; a QDate carries no time
    // of day.
    return QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
}

} // namespace

ZrChromQueryDlg::ZrChromQueryDlg(ZrChromQueryInfo* info, QWidget* parent)
    : CSubDlgBase(229, OPEN_MODIFY, parent), m_pInfo(info)
{
    setWindowTitle(QStringLiteral("设置查询条件"));
    setSizeGripEnabled(true);
    resize(ZrDialog::DluSize(220, 170));
    m_chkName = Put(this, new QCheckBox(QStringLiteral("谱图名称"), this), 1111, QRect(7, 7, 60, 10));
    m_name = Put(this, new QLineEdit(this), 1092, QRect(70, 5, 140, 14));
    m_chkSeq = Put(this, new QCheckBox(QStringLiteral("序列"), this), 1110, QRect(7, 27, 60, 10));
    m_seqName = Put(this, new QLineEdit(this), 1129, QRect(70, 25, 100, 14));
    m_seqName->setReadOnly(true);
    m_chooseSeq = Put(this, new QPushButton(QStringLiteral("选择"), this), 1002, QRect(174, 25, 36, 14));
    m_chkType = Put(this, new QCheckBox(QStringLiteral("样品类型"), this), 1112, QRect(7, 47, 60, 10));
    m_type = Put(this, new QComboBox(this), 1033, QRect(70, 45, 140, 14));
    m_chkDate = Put(this, new QCheckBox(QStringLiteral("创建日期"), this), 1044, QRect(7, 67, 60, 10));
    const int ids[4] = {1042, 1043, 1045, 1130};
    const QString texts[4] = {QStringLiteral("当天"), QStringLiteral("本周"), QStringLiteral("本月"),
                              QStringLiteral("时间段")};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        // The four buttons stand side by side, 36 units apart, at x = 70, 106, 142 and 178. The
        // loop index is at once the place in m_modes, the group id and the mode that OnDateMode
        // stores.
        m_modes[i] = Put(this, new QRadioButton(texts[i], this), ids[i], QRect(70 + 36 * i, 67, 36, 10));
        group->addButton(m_modes[i], i);
        connect(m_modes[i], &QRadioButton::clicked, this, [this, i] { OnDateMode(i); });
    }
    m_from = Put(this, new QDateEdit(QDate::currentDate(), this), 1131, QRect(70, 85, 68, 14));
    m_to = Put(this, new QDateEdit(QDate::currentDate(), this), 1132, QRect(142, 85, 68, 14));
    m_from->setCalendarPopup(true);
    m_to->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* query = Put(this, new QPushButton(QStringLiteral("查询"), this), 1028, QRect(100, 150, 50, 14));
    auto* all = Put(this, new QPushButton(QStringLiteral("显示所有"), this), 1003, QRect(160, 150, 50, 14));
    connect(query, &QPushButton::clicked, this, [this] { OnQuery(); });
    connect(all, &QPushButton::clicked, this, [this] { OnShowAll(); });
    // The clicked signal comes from the user and not from setChecked, so code that sets a box must
    // call its handler as well.
    connect(m_chkName, &QCheckBox::clicked, this, [this] { OnCheckName(); });
    connect(m_chkSeq, &QCheckBox::clicked, this, [this] { OnCheckSeq(); });
    connect(m_chkType, &QCheckBox::clicked, this, [this] { OnCheckSampleType(); });
    connect(m_chkDate, &QCheckBox::clicked, this, [this] { OnCheckDate(); });
    // Clearing a combo box reports index -1, which must not be stored as a sample type.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_pInfo->SampleType = index;
    });
}

BOOL ZrChromQueryDlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    for (QCheckBox* box : {m_chkName, m_chkSeq, m_chkType, m_chkDate})
        box->setChecked(false);
    {
        // Refilling the box would fire currentIndexChanged and overwrite SampleType, so its
        // signals are held back in this block.
        const QSignalBlocker quiet(m_type);
        m_type->clear();
        m_type->addItems({QStringLiteral("未知样品"), QStringLiteral("标准样品"), QStringLiteral("基线")});
        m_type->setCurrentIndex(0);
    }
    // setChecked(false) ran no handler, so they are called here to clear the four conditions in
    // the query information and disable the fields that depend on them.
    OnCheckName();
    OnCheckSeq();
    OnCheckDate();
    OnCheckSampleType();
    return TRUE;
}

void ZrChromQueryDlg::OnCheckName()
{
    m_pInfo->bName = m_chkName->isChecked();
    m_name->setEnabled(m_pInfo->bName);
}

void ZrChromQueryDlg::OnCheckSeq()
{
    m_pInfo->bSeq = m_chkSeq->isChecked();
    m_chooseSeq->setEnabled(m_pInfo->bSeq);
}

void ZrChromQueryDlg::OnCheckDate()
{
    m_pInfo->bDate = m_chkDate->isChecked();
    for (QRadioButton* mode : m_modes)
        mode->setEnabled(m_pInfo->bDate);
    m_from->setEnabled(m_pInfo->bDate);
    m_to->setEnabled(m_pInfo->bDate);
}

void ZrChromQueryDlg::OnCheckSampleType()
{
    m_pInfo->bSampleType = m_chkType->isChecked();
    m_type->setEnabled(m_pInfo->bSampleType);
}

void ZrChromQueryDlg::OnDateMode(int mode)
{
    // Only mode 3, the free period, takes its limits from the two date fields.
    m_from->setEnabled(mode == 3);
    m_to->setEnabled(mode == 3);
    m_pInfo->DateMode = mode;
}

void ZrChromQueryDlg::OnQuery()
{
    m_pInfo->From = TimeOf(m_from->date());
    m_pInfo->To = TimeOf(m_to->date());
    // Marks the list as filtered, which lets OnShowAll act again.
    m_pInfo->bFirst = false;
    m_pInfo->NameText = m_name->text().toStdWString();
    if (m_cbQuery)
        m_cbQuery(m_pInfo);
}

void ZrChromQueryDlg::OnShowAll()
{
    // bFirst means that the full list is already showing, so pressing the button repeatedly does
    // not reload it. It is set before the callback, which therefore sees the new state.
    if (m_pInfo->bFirst)
        return;
    m_pInfo->bFirst = true;
    if (m_cbShowAll)
        m_cbShowAll();
}
