/*
 * Fills a combo box with a chromatogram's stored data nodes and draws the chosen one as a curve.
 * OnInitDialog loads the nodes if they are not there yet, lists them without selecting one, and
 * puts the chart pane where a placeholder label stood. After that a change in the combo box runs
 * OnSelNodeChanged, which copies the node's values, turns them into points and titles the axis.
 * The chromatogram may be null: the list then stays empty and nothing is drawn.
 */
#include "ZrCDS/ProcessView/IC_ChromViewMoreDlg.h"

#include <QComboBox>
#include <QLabel>
#include <string>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"

namespace {
constexpr int kNodeCombo = 5009;
constexpr int kChartPlace = 1040;
constexpr int kMaxEntry = 254;

// What a unit's value is and its unit: a pump hands its pressure as
// "process" and its flow as "flow", an oven its column and cell
// temperatures as "col" and "detector"; other units hand one value.
struct NodeKind {
    ZrMachineType machineType;
    const char* text;
    const char* caption;
    const char* unit;
};
const NodeKind kNodeKinds[] = {
    {ZrMachineType_Pump, "process", "压力", "MPa"}, {ZrMachineType_Pump, "flow", "流速", "mL/min"},
    {ZrMachineType_Temp, "col", "柱温", "℃"},      {ZrMachineType_Temp, "detector", "池温", "℃"},
    {ZrMachineType_Supp, "", "", "mA"},             {ZrMachineType_Eluent, "", "", "mM"},
};

// Type and text must both match, since a pump or an oven has two rows that differ in the text. The
// result points into the static table, so it needs no freeing; null means the pair is not listed.
const NodeKind* KindOf(const CValueNode* node)
{
    for (const NodeKind& k : kNodeKinds)
        if (node->kind == k.machineType && node->text == k.text)
            return &k;
    return nullptr;
}

double SignalOf(const CValueSmart& v)
{
    switch (v.type) {
    case CValueSmart::Type_Int:
        return v.value.intValue;
    case CValueSmart::Type_Double:
        return v.value.doubleValue;
    case CValueSmart::Type_UInt64:
        return static_cast<double>(v.value.uint64Value);
    default:
        return 0.0;   // a text has no signal
    }
}
}

IC_ChromViewMoreDlg::IC_ChromViewMoreDlg(IC_Chromatogram* chrom, QWidget* parent)
    : ZrDialog(128, parent), m_pChrom(chrom)
{
    setWindowTitle(QStringLiteral("查看"));
    resize(DluSize(420, 260));
    Place(m_combo = new QComboBox(this), kNodeCombo, QRect(7, 7, 200, 14));
    Place(new QLabel(this), kChartPlace, QRect(7, 26, 406, 227));
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { OnSelNodeChanged(); });
}

IC_ChromViewMoreDlg::~IC_ChromViewMoreDlg()
{
    // The chart goes before its controller.
    m_chartPane.SetController(nullptr);
}

BOOL IC_ChromViewMoreDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    if (m_pChrom != nullptr) {
        if (!m_pChrom->IsOtherDataLoaded())
            m_pChrom->InitDataOther();
        // Adding the first item to an empty combo box makes it current, which would run
        // OnSelNodeChanged before the chart pane exists. The blocker also covers the reset to -1
        // below, so the dialog opens with no node chosen.
        const QSignalBlocker block(m_combo);
        for (CValueNode* node : m_pChrom->GetNodes()) {
            const NodeKind* kind = KindOf(node);
            // A pump node named "P1" with the text "process" is listed as "P1压力[MPa]"; a node
            // without a known caption shows its own text after the name.
            const std::string what = kind != nullptr && *kind->caption != '\0'
                                         ? std::string(kind->caption) + "[" + kind->unit + "]"
                                         : node->text;
            const QString text = QString::fromStdString(node->name + what).left(kMaxEntry);
            m_combo->addItem(text, QVariant::fromValue(static_cast<void*>(node)));
        }
        m_combo->setCurrentIndex(-1);
    }
    QWidget* place = GetDlgItem(kChartPlace);
    m_chartPane.SetController(&m_chartController);
    m_chartPane.CreatePaneWnd(place->geometry(), this);
    m_chartPane.setGeometry(place->geometry());
    place->hide();
    return TRUE;
}

void IC_ChromViewMoreDlg::OnSelNodeChanged()
{
    if (m_pChrom == nullptr || m_combo->currentIndex() < 0)
        return;
    auto* node = static_cast<CValueNode*>(m_combo->currentData().value<void*>());
    // Cleared before the copy, so a node whose values cannot be had does not keep the previous
    // curve's points.
    m_chartController.RemoveAll();
    std::vector<ZrValueSmart> values;
    if (node == nullptr || !m_pChrom->CopyNodeValues(node, values))
        return;
    m_chartController.SetRadio(m_pChrom->GetRadio(), 0);
    std::vector<ZrPoint> points(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // The index is the sample's number, not a time. A text value still gets a point, at 0, so
        // the samples after it keep their numbers.
        points[i].index = static_cast<int>(i);
        points[i].y = SignalOf(values[i]);
    }
    m_chartController.AddPoints(points, 0);
    // The value's own unit; the signal's for a value of unknown kind.
    const NodeKind* kind = KindOf(node);
    if (ZrChartAxis* y = m_chartPane.GetChart()->GetContent()->GetDiagram()->GetAxisY(0))
        y->SetTitle(kind != nullptr ? QString::fromUtf8(kind->unit) : m_chartController.GetYTitle());
    m_chartPane.GetChart()->UpdateChart();
}

ZrInstrument* IC_ChromViewMoreDlg::GetInstrument()
{
    if (m_pChrom == nullptr)
        return nullptr;
    // The sequence is looked up by GUID, in the archive's manager or the project's, as bArchive
    // stands at the time of the call.
    const std::string guid = m_pChrom->GetSeqGuid();
    IC_Seq* seq = IC_ChromatogramMgr::bArchive ? IC_SeqMgr_Archival::GetInstance().GetSeq(guid)
                                               : ZrProjectMgr::GetInstance().GetSeq(guid);
    if (seq == nullptr)
        return nullptr;
    return ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(seq->InstrumentGuid);
}
