#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"

#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kColumnBits = 0x7FFFFF8;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

ZrPrintTemplateBase_Dlg::ZrPrintTemplateBase_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                                                 QWidget* parent)
    : CSubDlgBase(flag, parent), m_template(t)
{
    new QVBoxLayout(this);
}

bool ZrPrintTemplateBase_Dlg::Done()
{
    if (IsChanged() && m_template != nullptr) {
        Store();
        SetChanged(false);
    }
    return true;
}

QCheckBox* ZrPrintTemplateBase_Dlg::AddCheck(const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    layout()->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] { SetChanged(true); });
    return box;
}

ZrPrintTemplateName_Dlg::ZrPrintTemplateName_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag)
    : ZrPrintTemplateBase_Dlg(t, flag)
{
    layout()->addWidget(new QLabel(QStringLiteral("名称："), this));
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(32);
    layout()->addWidget(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    Flush();
}

void ZrPrintTemplateName_Dlg::Flush()
{
    m_edit->setText(Q(m_template->m_name));
}

bool ZrPrintTemplateName_Dlg::Check()
{
    const QString name = m_edit->text().trimmed();
    if (name.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("打印模板名称不能为空！"));
        return false;
    }
    if (ZrPrintTemplateMgr::GetInstance().IsPrintTemplateNameExist(m_template->m_guid,
                                                                   name.toStdWString())) {
        ZrMessageBox(this, QStringLiteral("打印模板名称已存在！"));
        return false;
    }
    return true;
}

void ZrPrintTemplateName_Dlg::Store()
{
    // The name is stored with the template, once the edit is accepted.
    m_template->IC_Object::SetName(m_edit->text().trimmed().toStdWString());
}

ZrPrintTemplateBits_Dlg::ZrPrintTemplateBits_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                                                 int* value, std::vector<Box> boxes,
                                                 int alwaysSet)
    : ZrPrintTemplateBase_Dlg(t, flag), m_value(value), m_boxes(std::move(boxes)),
      m_alwaysSet(alwaysSet)
{
    m_print = AddCheck(QStringLiteral("打印"));
    for (const Box& b : m_boxes)
        m_checks.push_back(b.bit < 0 ? m_print : AddCheck(b.caption));
    connect(m_print, &QCheckBox::clicked, this, [this](bool on) {
        for (size_t i = 0; i < m_checks.size(); ++i)
            if (m_boxes[i].bit >= 0 && !m_boxes[i].inverted && m_checks[i]->isEnabled())
                m_checks[i]->setChecked(on);
    });
    Flush();
}

void ZrPrintTemplateBits_Dlg::Flush()
{
    m_print->setChecked(*m_value != 0);
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i].bit < 0)
            continue;
        const bool set = (*m_value >> m_boxes[i].bit) & 1;
        m_checks[i]->setChecked(m_boxes[i].inverted ? !set : set);
        if ((m_alwaysSet >> m_boxes[i].bit) & 1) {
            m_checks[i]->setChecked(true);
            m_checks[i]->setEnabled(false);
        }
    }
}

void ZrPrintTemplateBits_Dlg::Store()
{
    int value = 0;
    bool anyBit = false;
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i].bit < 0)
            continue;
        anyBit = true;
        const bool on = m_checks[i]->isChecked();
        if (on != m_boxes[i].inverted)
            value |= 1 << m_boxes[i].bit;
    }
    if (!anyBit)
        value = m_print->isChecked() ? 1 : 0;
    *m_value = value | m_alwaysSet;
}

ZrPrintTemplateResult_Dlg::ZrPrintTemplateResult_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag)
    : ZrPrintTemplateBase_Dlg(t, flag)
{
    m_basic = AddCheck(QStringLiteral("基本信息"));
    m_noise = AddCheck(QStringLiteral("噪声&&漂移"));
    m_snr = AddCheck(QStringLiteral("信噪比"));
    m_columns = new QListWidget(this);
    for (const auto& [key, caption] : ZrPrintTempalteSingle::GetResultColumns()) {
        auto* item = new QListWidgetItem(QString::fromStdWString(caption), m_columns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout()->addWidget(m_columns);
    connect(m_columns, &QListWidget::itemChanged, this, [this] { SetChanged(true); });
    Flush();
    SetChanged(false);
}

int ZrPrintTemplateResult_Dlg::Value() const
{
    int value = (m_basic->isChecked() ? 1 : 0) | (m_noise->isChecked() ? 2 : 0) |
                (m_snr->isChecked() ? 4 : 0);
    for (int i = 0; i < m_columns->count(); ++i)
        if (m_columns->item(i)->checkState() == Qt::Checked)
            value |= 1 << (3 + i);
    return value;
}

void ZrPrintTemplateResult_Dlg::Flush()
{
    const int value = m_template->Result;
    m_basic->setChecked(value & 1);
    m_noise->setChecked(value & 2);
    m_snr->setChecked(value & 4);
    const bool defaults = (value & 1) != 0 && (value & kColumnBits) == 0;
    for (int i = 0; i < m_columns->count(); ++i) {
        const bool on = defaults ? i < 7 : ((value >> (3 + i)) & 1) != 0;
        m_columns->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

bool ZrPrintTemplateResult_Dlg::Check()
{
    const int value = Value();
    if ((value & 1) != 0 && (value & kColumnBits) == 0) {
        ZrMessageBox(this, QStringLiteral("结果表基本信息没有选择具体的列信息"));
        return false;
    }
    return true;
}

void ZrPrintTemplateResult_Dlg::Store()
{
    m_template->Result = Value();
}

ZrPrintTemplateHeader_Dlg::ZrPrintTemplateHeader_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag)
    : ZrPrintTemplateBase_Dlg(t, flag)
{
    m_print = AddCheck(QStringLiteral("打印"));
    auto radio = [this](const QString& caption) {
        auto* r = new QRadioButton(caption, this);
        layout()->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this] { SetChanged(true); });
        return r;
    };
    auto edit = [this](int limit) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(limit);
        layout()->addWidget(e);
        connect(e, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
        return e;
    };
    auto spin = [this](int max) {
        auto* s = new QSpinBox(this);
        s->setRange(1, max);
        layout()->addWidget(s);
        connect(s, &QSpinBox::valueChanged, this, [this] { SetChanged(true); });
        return s;
    };
    m_useName = radio(QStringLiteral("谱图文件名"));
    m_useSample = radio(QStringLiteral("样品ID"));
    m_useText = radio(QStringLiteral("自定义内容"));
    m_text = edit(250);
    m_time = AddCheck(QStringLiteral("打印时间"));
    m_corp = AddCheck(QStringLiteral("打印单位信息"));
    m_grid = AddCheck(QStringLiteral("打印边框"));
    m_corpCount = spin(5);
    for (QLineEdit*& e : m_corpLines)
        e = edit(250);
    m_footer = AddCheck(QStringLiteral("打印页脚"));
    auto* footerGroup = new QWidget(this);
    layout()->addWidget(footerGroup);
    m_footerDefault = radio(QStringLiteral("默认"));
    m_footerCustom = radio(QStringLiteral("自定义页脚"));
    // The two footer radios form their own group apart from the title ones.
    auto* group = new QButtonGroup(this);
    group->addButton(m_footerDefault);
    group->addButton(m_footerCustom);
    m_footerCount = spin(3);
    for (QLineEdit*& e : m_footerLines)
        e = edit(250);
    Flush();
    SetChanged(false);
}

void ZrPrintTemplateHeader_Dlg::Flush()
{
    const ZrPrintTemplateItem_Header& h = *m_template->GetHeader();
    m_print->setChecked(h.bPrint);
    m_useText->setChecked(h.bUseChromName == 0);
    m_useName->setChecked(h.bUseChromName == 1);
    m_useSample->setChecked(h.bUseChromName != 0 && h.bUseChromName != 1);
    m_text->setText(Q(h.Text));
    m_time->setChecked(h.bTime);
    m_corp->setChecked(h.bCorp);
    m_grid->setChecked(h.bGrid);
    m_corpCount->setValue(h.CorpCount);
    for (int i = 0; i < 5; ++i)
        m_corpLines[i]->setText(i < int(h.CorpInfos.size()) ? Q(h.CorpInfos[i]) : QString());
    m_footer->setChecked(h.bPrintFooter);
    m_footerCustom->setChecked(h.FooterMode == 1);
    m_footerDefault->setChecked(h.FooterMode != 1);
    m_footerCount->setValue(h.FooterCount);
    for (int i = 0; i < 3; ++i)
        m_footerLines[i]->setText(i < int(h.FooterInfos.size()) ? Q(h.FooterInfos[i]) : QString());
}

void ZrPrintTemplateHeader_Dlg::Store()
{
    ZrPrintTemplateItem_Header& h = *m_template->GetHeader();
    h.bPrint = m_print->isChecked();
    h.bUseChromName = m_useText->isChecked() ? 0 : m_useName->isChecked() ? 1 : 2;
    h.Text = m_text->text().toStdString();
    h.bTime = m_time->isChecked();
    h.bCorp = m_corp->isChecked();
    h.bGrid = m_grid->isChecked();
    h.CorpCount = m_corpCount->value();
    h.CorpInfos.resize(5);
    h.CorpFonts.resize(5);
    for (int i = 0; i < 5; ++i)
        h.CorpInfos[i] = m_corpLines[i]->text().toStdString();
    h.bPrintFooter = m_footer->isChecked();
    h.FooterMode = m_footerCustom->isChecked() ? 1 : 0;
    h.FooterCount = m_footerCount->value();
    for (int i = 0; i < 3; ++i)
        h.FooterInfos[i] = m_footerLines[i]->text().toStdString();
}

ZrPrintTemplateNew_Dlg::ZrPrintTemplateNew_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                                               QWidget* parent)
    : CSetUpDlg(2001, parent), m_template(t), m_flag(flag)
{
}

BOOL ZrPrintTemplateNew_Dlg::OnInitDialog()
{
    CSetUpDlg::OnInitDialog();
    setWindowTitle(m_flag == OPEN_NEW ? QStringLiteral("新增 打印模板")
                                      : QStringLiteral("查看/修改 打印模板"));
    using Box = ZrPrintTemplateBits_Dlg::Box;
    ZrPrintTempalteSingle* t = m_template;
    m_pages = {
        new ZrPrintTemplateName_Dlg(t, m_flag),
        new ZrPrintTemplateHeader_Dlg(t, m_flag),
        new ZrPrintTemplateBits_Dlg(t, m_flag, &t->Method,
                                    {{QStringLiteral("方法名称"), 0}, {QStringLiteral("仪器参数"), 1},
                                     {QStringLiteral("色谱柱参数"), 2}, {QStringLiteral("积分参数"), 3},
                                     {QStringLiteral("积分区间操作"), 4},
                                     {QStringLiteral("手动积分操作"), 5}}),
        new ZrPrintTemplateBits_Dlg(t, m_flag, &t->Chrom,
                                    {{QStringLiteral("基本信息"), 0}, {QStringLiteral("样品信息"), 1},
                                     {QStringLiteral("图谱信息"), 2}, {QStringLiteral("名称"), 3},
                                     {QStringLiteral("序号"), 4}, {QStringLiteral("保留时间"), 5},
                                     {QStringLiteral("来源序列"), 6}, {QStringLiteral("单位"), 7, true},
                                     {QStringLiteral("样品量"), 8}},
                                    0x4),
        new ZrPrintTemplateResult_Dlg(t, m_flag),
        new ZrPrintTemplateBits_Dlg(t, m_flag, &t->SST, {{QStringLiteral("打印"), -1}}),
        new ZrPrintTemplateBits_Dlg(t, m_flag, &t->Calibrate,
                                    {{QStringLiteral("打印"), 0}, {QStringLiteral("来源序列"), 1}}),
    };
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->SetChanged(false);
        AddSubDlg(int(i), m_pages[i]);
    }
    SetActive(0);
    return TRUE;
}

void ZrPrintTemplateNew_Dlg::SetActive(int key)
{
    GetPanes().ShowPane(key);
}

std::function<void(ZrPrintTemplateNew_Dlg&)>& ZrPrintTemplateNew_Dlg::BeforeRun()
{
    static std::function<void(ZrPrintTemplateNew_Dlg&)> hook;
    return hook;
}

ZrPrintTempalteSingle* ZrPrintTemplateNew_Dlg::EditTemplate(ZrPrintTempalteSingle* t,
                                                            OpenFlag flag, QWidget* parent)
{
    if (flag == OPEN_NEW) {
        auto fresh = std::make_unique<ZrPrintTempalteSingle>();
        ZrPrintTemplateNew_Dlg dlg(fresh.get(), OPEN_NEW, parent);
        dlg.EnsureInitDialog();
        if (BeforeRun())
            BeforeRun()(dlg);
        if (dlg.DoModal() != IDOK)
            return nullptr;
        fresh->InitTime();
        ZrPrintTempalteSingle* added = fresh.release();
        if (!ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(added)) {
            ZrMessageBox(parent, QStringLiteral("保存打印模板失败"));
            return nullptr;
        }
        ZrUserOperateMgr::GetInstance()->AddOperate(MODULE_PRINT_TEMPLATE, added);
        return added;
    }
    if (t == nullptr)
        return nullptr;
    ZrPrintTempalteSingle copy;
    copy.CopyFrom(t);
    *copy.GetHeader() = *t->GetHeader();
    ZrPrintTemplateNew_Dlg dlg(&copy, flag, parent);
    dlg.EnsureInitDialog();
    if (BeforeRun())
        BeforeRun()(dlg);
    if (dlg.DoModal() != IDOK || flag != OPEN_MODIFY)
        return nullptr;
    // Nothing changed: nothing is rewritten, the modification time stays.
    if (copy.SameValues(*t))
        return t;
    rapidjson::Document changes;
    changes.SetObject();
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(changes, reason))
        return nullptr;
    t->m_name = copy.m_name;
    t->SetValue(&copy);
    *t->GetHeader() = *copy.GetHeader();
    if (!t->UpdatePrintTemplate_Sql()) {
        ZrMessageBox(parent, QStringLiteral("保存打印模板失败"));
        return nullptr;
    }
    ZrUserOperateMgr::GetInstance()->ModifyOperate(MODULE_PRINT_TEMPLATE, t, reason);
    return t;
}
