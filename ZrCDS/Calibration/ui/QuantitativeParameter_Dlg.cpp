/*
 * Edits quantitation settings on a private copy, m_pInfo. Flush carries that copy into the
 * controls and Done reads the controls back into it. Control signals arrive at the virtual
 * OnControlChanged with the control's numeric id, and m_bFlushing silences them while code, not
 * the user, sets values. The compound page extends this: its Done also writes the copy into the
 * compound, a change of the calibration count goes straight to the compound and the level tree,
 * and its Check adds the level checks of the tree.
 */
#include "ZrCDS/Calibration/ui/QuantitativeParameter_Dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/Calibration/ui/ZrCalcChromSubController.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Tool/ZrClipBoardTool.h"

using calibui::Fmt;
using calibui::Q;

namespace {
// Warns that going on clears the quantitation parameters already set on the other compounds; shown
// by AskSync.
const QString kSyncQuestion = QStringLiteral("此操作将清除其余化合物已有定量参数设置，确定继续？");

// Gives a control its parent, its id and its place in dialog units, and returns it with its own
// type so that creation and assignment fit in one expression. The id is stored as the object name,
// which is what Control and the signal set-up read back.
template <class W>
W* PutParam(QWidget* parent, W* w, int id, const QRect& dlu)
{
    w->setParent(parent);
    // Id 0 means the control is never looked up, as with plain labels, so it gets no object name.
    if (id)
        w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
    return w;
}

void Label(QWidget* parent, const QString& text, const QRect& dlu)
{
    PutParam(parent, new QLabel(text), 0, dlu);
}

void FillCombo(QComboBox* combo, const std::vector<QString>& texts)
{
    for (const QString& t : texts)
        combo->addItem(t);
}
}  // namespace

// Builds the compact form. The delegated constructor only copies the settings, so the controls
// have to be built here.
QuantitativeParameter_Dlg::QuantitativeParameter_Dlg(QuantitativeInfo* settings, OpenFlag flag, QWidget* parent)
    : QuantitativeParameter_Dlg(156, settings, flag, parent)
{
    BuildControls(false);
}

QuantitativeParameter_Dlg::QuantitativeParameter_Dlg(int templateId, QuantitativeInfo* settings, OpenFlag flag,
                                                     QWidget* parent)
    : QuantifyMedBase_Dlg(templateId, flag, parent),
      m_pInfo(std::make_unique<QuantitativeInfo>(settings ? *settings : QuantitativeInfo()))
{
}

QuantitativeParameter_Dlg::~QuantitativeParameter_Dlg() = default;

// Lays out the form from top to bottom and then connects the signals. With full false, the
// qualitative controls and the background check box are never created and their pointers stay
// null, which the other methods use as the test for the compact form.
void QuantitativeParameter_Dlg::BuildControls(bool full)
{
    const int x = 60;
    int y = 6;
    // Captures y by reference and moves it down 16 units per row: the first control sits at 6,
    // with its label at 8 to line up with the text, and the second control at 22.
    auto row = [&](const QString& label, QWidget* control, int id) {
        Label(this, label, QRect(4, y + 2, 56, 10));
        PutParam(this, control, id, QRect(x, y, 80, 12));
        y += 16;
    };
    m_cmbQuantify = new QComboBox;
    row(full ? QStringLiteral("定量方法:") : QStringLiteral("选择定量方法:"), m_cmbQuantify, 1033);
    m_cmbCount = new QComboBox;
    row(QStringLiteral("校准点数:"), m_cmbCount, 1044);
    m_cmbFit = new QComboBox;
    row(QStringLiteral("曲线拟合类型:"), m_cmbFit, 1045);
    m_cmbOrigin = new QComboBox;
    row(QStringLiteral("原点:"), m_cmbOrigin, 1046);
    m_cmbWeight = new QComboBox;
    row(QStringLiteral("权重方法:"), m_cmbWeight, 1047);
    Label(this, QStringLiteral("响应基础:"), QRect(4, y + 2, 56, 10));
    m_rbArea = PutParam(this, new QRadioButton(QStringLiteral("峰面积")), 1048, QRect(x, y, 38, 12));
    m_rbHeight = PutParam(this, new QRadioButton(QStringLiteral("峰高")), 1049, QRect(x + 40, y, 38, 12));
    // Radio buttons under one parent exclude each other by default. Separate groups let the
    // response choice and the relative/absolute choice each keep their own checked button.
    auto* rb = new QButtonGroup(this);
    rb->addButton(m_rbArea);
    rb->addButton(m_rbHeight);
    y += 16;
    m_editUnit = new QLineEdit;
    row(QStringLiteral("单位:"), m_editUnit, 1050);
    if (full) {
        Label(this, QStringLiteral("定性时间:"), QRect(4, y + 2, 56, 10));
        m_rbRelative = PutParam(this, new QRadioButton(QStringLiteral("相对")), 1042, QRect(x, y, 38, 12));
        m_rbAbsolute = PutParam(this, new QRadioButton(QStringLiteral("绝对")), 1043, QRect(x + 40, y, 38, 12));
        auto* qt = new QButtonGroup(this);
        qt->addButton(m_rbRelative);
        qt->addButton(m_rbAbsolute);
        y += 16;
        m_editWindow = PutParam(this, new CEditNumber, 1051, QRect(x, y, 50, 12));
        Label(this, QStringLiteral("%"), QRect(x + 52, y + 2, 10, 10));
        y += 16;
        m_editBand = PutParam(this, new CEditNumber, 1001, QRect(x, y, 50, 12));
        Label(this, QStringLiteral("min"), QRect(x + 52, y + 2, 20, 10));
        y += 16;
        m_chkErase = PutParam(this, new QCheckBox(QStringLiteral("扣背景")), 5008, QRect(x, y, 60, 12));
        // A hidden placeholder: the compound page takes its geometry for the level pane.
        auto* place = PutParam(this, new QListWidget, 1059, QRect(150, 4, 286, 160));
        place->hide();
        resize(ZrDialog::DluSize(440, 168));
    } else {
        // In the compact form y has reached 118 here (6 plus seven rows of 16), so the height
        // becomes 124.
        resize(ZrDialog::DluSize(150, y + 6));
    }

    for (QComboBox* c : {m_cmbQuantify, m_cmbCount, m_cmbFit, m_cmbOrigin, m_cmbWeight}) {
        const int id = c->objectName().toInt();
        // Also fires when code changes the index, including when the first item is added to an
        // empty box; the m_bFlushing guard exists for this.
        connect(c, &QComboBox::currentIndexChanged, this, [this, id] { OnControlChanged(id); });
    }
    for (QRadioButton* r : {m_rbArea, m_rbHeight, m_rbRelative, m_rbAbsolute}) {
        // The relative and absolute buttons are null in the compact form.
        if (!r)
            continue;
        const int id = r->objectName().toInt();
        // clicked comes from the user and not from setChecked, so Flush doesn't trigger it.
        connect(r, &QRadioButton::clicked, this, [this, id] { OnControlChanged(id); });
    }
    for (QLineEdit* e : {m_editUnit, static_cast<QLineEdit*>(m_editWindow), static_cast<QLineEdit*>(m_editBand)}) {
        if (!e)
            continue;
        const int id = e->objectName().toInt();
        connect(e, &QLineEdit::textChanged, this, [this, id] { OnControlChanged(id); });
    }
    if (m_chkErase)
        connect(m_chkErase, &QCheckBox::clicked, this, [this] { OnControlChanged(5008); });
}

// Finds a control by the object name PutParam gave it; null if no control has that id.
QWidget* QuantitativeParameter_Dlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

BOOL QuantitativeParameter_Dlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    // Adding the first item moves a combo box from index -1 to 0 and signals a change. Unguarded,
    // on the compound page that would set the compound's level count to 1.
    m_bFlushing = true;
    using calibui::Vocabulary;
    FillCombo(m_cmbQuantify, calibui::VocabularyTexts(Vocabulary::QuantifyMethod));
    // Entries run from 1 to 20, so the index is always the count minus one; Flush and Done rely on
    // this.
    for (int i = 1; i <= 20; ++i)
        m_cmbCount->addItem(QString::number(i));
    FillCombo(m_cmbFit, calibui::VocabularyTexts(Vocabulary::CurveFit));
    FillCombo(m_cmbOrigin, calibui::VocabularyTexts(Vocabulary::Origin));
    FillCombo(m_cmbWeight, calibui::VocabularyTexts(Vocabulary::Weighting));
    m_bFlushing = false;
    // Has to follow the filling of the lists, since an index can't be selected in an empty combo
    // box.
    Flush();
    m_editUnit->setMaxLength(10);
    if (m_editWindow) {
        m_editWindow->SetDLen(2);
        m_editBand->SetDLen(2);
    }
    return TRUE;
}

// Copies m_pInfo to the controls without reporting an edit. A stored count of 5 selects index 4;
// the other lists store the index itself, so the order of their texts must match the stored
// values.
void QuantitativeParameter_Dlg::Flush()
{
    const QuantitativeInfo& q = *m_pInfo;
    m_bFlushing = true;
    m_strUnit = Q(q.Unit);
    m_editUnit->setText(m_strUnit);
    m_rbArea->setChecked(q.ResponseBase == 0);
    m_rbHeight->setChecked(q.ResponseBase != 0);
    m_cmbCount->setCurrentIndex(q.CarlibrateCount - 1);
    m_cmbFit->setCurrentIndex(q.CurveFitType);
    m_cmbOrigin->setCurrentIndex(q.Origin);
    m_cmbWeight->setCurrentIndex(q.WeightMethod);
    m_cmbQuantify->setCurrentIndex(q.QuantifyType);
    if (m_chkErase) {
        m_chkErase->setChecked(q.BEraseEmpty);
        m_editWindow->SetDValue(q.WindowValue);
        m_editBand->SetDValue(q.BandValue);
        m_rbRelative->setChecked(q.QualitativeType == 0);
        m_rbAbsolute->setChecked(q.QualitativeType != 0);
        (q.QualitativeType == 0 ? static_cast<QWidget*>(m_editBand) : m_editWindow)->setEnabled(false);
    }
    m_bFlushing = false;
}

// The reverse of Flush: reads the controls into m_pInfo without validating them, which is the job
// of Check. The fields of the full form are left as they were when its controls don't exist.
bool QuantitativeParameter_Dlg::Done()
{
    QuantitativeInfo& q = *m_pInfo;
    m_strUnit = m_editUnit->text();
    q.Unit = m_strUnit.toStdWString();
    q.ResponseBase = m_rbArea->isChecked() ? 0 : 1;
    q.CarlibrateCount = m_cmbCount->currentIndex() + 1;
    q.CurveFitType = m_cmbFit->currentIndex();
    q.Origin = m_cmbOrigin->currentIndex();
    q.WeightMethod = m_cmbWeight->currentIndex();
    q.QuantifyType = m_cmbQuantify->currentIndex();
    if (m_chkErase) {
        q.BEraseEmpty = m_chkErase->isChecked();
        q.WindowValue = m_editWindow->GetDValue();
        q.BandValue = m_editBand->GetDValue();
        q.QualitativeType = m_rbRelative->isChecked() ? 0 : 1;
    }
    return true;
}

bool QuantitativeParameter_Dlg::Check()
{
    // Index 1 is the quadratic fit. With the first count entry selected, 0 + 1 = 1 point, so the
    // form is refused; from 2 points on it passes.
    if (m_cmbFit->currentIndex() == 1 && m_cmbCount->currentIndex() + 1 < 2) {
        ZrMessageBox(QStringLiteral("二次方程校准点数必须大于等于2"), MB_OK);
        return false;
    }
    return true;
}

void QuantitativeParameter_Dlg::UpdateCalibrateData(IC_CalibrateData* data)
{
    if (m_cmbQuantify->count() == 0)
        return;   // the window does not exist yet
    // Only the data pointer changes. The values shown are reloaded from m_pInfo, so edits not yet
    // taken over by Done are discarded.
    m_pData = data;
    Flush();
}

void QuantitativeParameter_Dlg::OnControlChanged(int id)
{
    if (m_bFlushing)
        return;
    // The relative choice (1042) uses the percentage window and the absolute one (1043) the band
    // in minutes, so only the field in force stays editable. These ids exist only in the full
    // form, where both edits are present.
    if (id == 1042) {
        m_editWindow->setEnabled(true);
        m_editBand->setEnabled(false);
    } else if (id == 1043) {
        m_editWindow->setEnabled(false);
        m_editBand->setEnabled(true);
    }
    OnEditChanged();
}

// Takes ownership of the compound, while the data pointer is only borrowed. The base works on a
// copy of the compound's settings.
QuanParameterSub_Dlg::QuanParameterSub_Dlg(ZrCompoundInfo* compound, IC_CalibrateData* data, OpenFlag flag,
                                           QWidget* parent)
    : QuantitativeParameter_Dlg(2015, compound ? &compound->GetQuantitativeInfo() : nullptr, flag, parent),
      m_pCompound(compound)
{
    m_pData = data;
    BuildControls(true);
}

QuanParameterSub_Dlg::~QuanParameterSub_Dlg()
{
    // The level tree is destroyed before the pane because it is declared after it, so the pane
    // must let go of the controller first or it would hold a dangling pointer.
    m_levelPane.SetController(nullptr);
}

void QuanParameterSub_Dlg::CreateWnd(QWidget* parent)
{
    // Stays in scope until the base call returns, so it covers the whole creation of the window.
    ResourceChange resources("ZrCDS.dll");
    QuantitativeParameter_Dlg::CreateWnd(parent);
}

BOOL QuanParameterSub_Dlg::OnInitDialog()
{
    QuantitativeParameter_Dlg::OnInitDialog();
    m_pLevelTree = std::make_unique<ZrCalcChromSubController>(m_pData, m_pCompound.get(), m_openFlag);
    m_pLevelTree->m_onChanged = [this](bool changed) { OnEditChanged1(changed); };
    // Stores the form in the compound before chromatograms are chosen, so that entries are created
    // with the compound holding the current settings.
    m_pLevelTree->m_onBeforeChoose = [this](ZrCompoundInfo*) { Done(); };
    m_pLevelTree->m_onCopy = [this] { OnCopy(); };
    // These are copies made once, so the page's m_getConc and m_setConc must be assigned before
    // the window is initialised; later assignments don't reach the tree.
    m_pLevelTree->m_getConc = m_getConc;
    m_pLevelTree->m_setConc = m_setConc;
    m_levelPane.SetController(m_pLevelTree.get());
    QWidget* place = Control(1059);
    m_levelPane.CreatePaneWnd(place->geometry(), this);
    place->hide();
    return TRUE;
}

void QuanParameterSub_Dlg::resizeEvent(QResizeEvent* e)
{
    QuantitativeParameter_Dlg::resizeEvent(e);
    // Resize events can arrive before the pane has been created inside this page; then there is
    // nothing to place.
    if (m_levelPane.parentWidget() == this) {
        const QRect r = m_levelPane.geometry();
        // Stretches the pane to the right and bottom edges. The clamp keeps the size from going
        // negative when the page is smaller than the pane's offset.
        m_levelPane.setGeometry(r.left(), r.top(), std::max(0, width() - r.left()), std::max(0, height() - r.top()));
    }
}

bool QuanParameterSub_Dlg::Check()
{
    if (!QuantitativeParameter_Dlg::Check())
        return false;
    // The form is checked first, so a refused form shows one message, not two. Without a tree
    // there are no levels to check.
    return !m_pLevelTree || m_pLevelTree->CheckLevels();
}

// Takes the form into m_pInfo and then into the compound; from here on the compound holds what the
// user sees.
bool QuanParameterSub_Dlg::Done()
{
    QuantitativeParameter_Dlg::Done();
    m_pCompound->GetQuantitativeInfo().SetValue(*m_pInfo);
    return true;
}

// Writes the present form into the given compound. It doesn't make that compound the page's own,
// and m_pCompound is not touched. With null, only m_pInfo is updated.
void QuanParameterSub_Dlg::SetCompound(ZrCompoundInfo* compound)
{
    QuantitativeParameter_Dlg::Done();
    if (compound)
        compound->GetQuantitativeInfo().SetValue(*m_pInfo);
}

// Adapter for the tree's callback; the flag is ignored, so each call counts as an edit.
void QuanParameterSub_Dlg::OnEditChanged1(bool)
{
    OnEditChanged();
}

void QuanParameterSub_Dlg::OnControlChanged(int id)
{
    // Repeated from the base because the count branch returns without calling it. Without the
    // guard, a Flush could add or delete levels.
    if (m_bFlushing)
        return;
    if (id == 1044) {
        OnCalibrateCountChanged();
        return;
    }
    QuantitativeParameter_Dlg::OnControlChanged(id);
}

// Applies the new count at once, without waiting for Done. Going from 5 to 3 makes the tree drop
// levels 5 and 4 together with their chromatogram entries. The compound is resized before the
// tree, whose new rows read their concentrations from it.
void QuanParameterSub_Dlg::OnCalibrateCountChanged()
{
    OnEditChanged();
    const int n = m_cmbCount->currentIndex() + 1;
    m_pInfo->CarlibrateCount = n;
    m_pCompound->SetLevelCount(n);
    if (m_pLevelTree)
        m_pLevelTree->SetLevelCount(n);
}

// Call after the compound's concentrations were changed elsewhere; only the number cells are
// rewritten, so the tree keeps its rows.
void QuanParameterSub_Dlg::UpdateConc()
{
    if (!m_pLevelTree)
        return;
    m_pLevelTree->RefreshConc();
    m_pLevelTree->m_bConcChanged = true;
}

// Reloads the page from the compound, the opposite direction to Done, so pending form edits are
// lost. Flush reports no edit, which is why the changed state is set explicitly at the end.
void QuanParameterSub_Dlg::UpdateUI()
{
    m_pInfo->SetValue(m_pCompound->GetQuantitativeInfo());
    Flush();
    if (m_pLevelTree) {
        m_pLevelTree->ReFreshReport();
        m_pLevelTree->m_bConcChanged = true;
        m_pLevelTree->m_bChromChanged = true;
    }
    SetChanged(true);
}

QString QuanParameterSub_Dlg::GetCopyText()
{
    QString text = Q(m_pCompound->m_name) + QStringLiteral("校准点信息\r\n");
    text += QStringLiteral("谱图名称\t响应\t浓度\t响应因子\t校准等级\r\n");
    std::vector<IC_CalibrateData_Chrom*> entries = m_pCompound->GetChroms();
    // Sorts a local copy, so the compound's own order is unaffected. Stability keeps entries of
    // one level in that order: levels 2 (a), 1 (b), 2 (c) come out as b, a, c.
    std::stable_sort(entries.begin(), entries.end(), [](IC_CalibrateData_Chrom* a, IC_CalibrateData_Chrom* b) {
        return a->CalibrateLevel < b->CalibrateLevel;
    });
    for (IC_CalibrateData_Chrom* e : entries) {
        // Level 0 and below means the entry belongs to no calibration level, so it is left out, as
        // is an entry without a peak for this compound.
        if (e->CalibrateLevel <= 0 || !m_pData)
            continue;
        IC_CalibrateData_Chrom_Peak* peak = m_pData->GetCalibratePeak_Qualitative(m_pCompound.get(), e);
        if (!peak)
            continue;
        // The fields must stay in the order of the heading line above, since only tabs tie values
        // to headings.
        text += Q(e->m_name) + "\t" + Fmt("%.6lf", peak->X) + "\t" + Fmt("%.6lf", peak->Y) + "\t" +
                Fmt("%.6lf", peak->ResponseFactor) + "\t" + QString::number(e->CalibrateLevel) + "\r\n";
    }
    return text;
}

void QuanParameterSub_Dlg::OnCopy()
{
    ZrClipBoardTool clip;
    clip.SetClipBoardData_String(GetCopyText());
}

bool QuanParameterSub_Dlg::AskSync()
{
    return ZrMessageBox(this, kSyncQuestion, QString(), MB_OKCANCEL) == IDOK;
}

void QuanParameterSub_Dlg::OnSync()
{
    if (!AskSync())
        return;
    // The callback gets just the compound, so the form has to be stored there first for its values
    // to be seen.
    Done();
    if (m_onSync)
        m_onSync(m_pCompound.get());
}

// Takes a point relative to this page. A result other than 1 or 2, such as after dismissing the
// menu, does nothing.
void QuanParameterSub_Dlg::OnRButtonUp(QPoint point)
{
    QMenu menu(this);
    ZrMenu::Append(menu, 1, QStringLiteral("复制到剪切板"));
    ZrMenu::Append(menu, 2, QStringLiteral("同步定量参数"));
    const int chosen = ZrTrackPopupMenu(menu, mapToGlobal(point));
    if (chosen == 1) {
        OnCopy();
    } else if (chosen == 2) {
        OnSync();
    }
}

void QuanParameterSub_Dlg::contextMenuEvent(QContextMenuEvent* e)
{
    OnRButtonUp(e->pos());
}
