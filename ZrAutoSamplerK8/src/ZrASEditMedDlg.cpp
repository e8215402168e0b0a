/*
 * Shows a store's methods in a grid and puts each accepted cell straight into the method object,
 * so a row is a view of the store's data and not a copy. A column table per device gives captions,
 * editors and choices. An edit arrives in OnItemValueChanged, is checked against choices, range
 * and names, and then goes through UpdateItem to WriteBack. The file is written when the
 * controller is destroyed, which the dialog does on closing, after it has ended an open cell
 * editor.
 */
#include "ZrAutoSamplerK8/src/ZrASEditMedDlg.h"

#include <QResizeEvent>
#include <type_traits>
#include <vector>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPToolBar.h"

namespace {
constexpr int kToolBarCommand = 111;

enum class Kind { RowNumber, Text, Int, Number, Choice };

// One grid column, whose place in the vector is its column index. choices matters to Choice
// columns only, and an entry's place there is handed to the grid as the entry's data.
struct ColumnDef {
    const char* caption;
    int width;
    Kind kind;
    std::vector<QString> choices;
    // The method's key of a number column: its range is checked.
    const char* key = nullptr;
};

// Both ends are included: Numbers(1, 3) gives "1", "2" and "3". A from above to gives an empty
// list.
std::vector<QString> Numbers(int from, int to)
{
    std::vector<QString> out;
    for (int n = from; n <= to; ++n)
        out.push_back(QString::number(n));
    return out;
}

// These values must match the order of the entries in Columns and of the AddItem calls in
// AddItems. WriteBack picks the member by them, so a column moved in one place alone would be
// stored in the wrong member.
enum K8Col { K8_NO, K8_NAME, K8_INJECTMODE, K8_PREV, K8_BACK, K8_MULTIPLE, K8_WASHMODE, K8_WASHCOUNT, K8_RING,
             K8_TUBE, K8_SYRINGE, K8_NEEDLE };
enum K4Col { K4_NO, K4_NAME, K4_WASHMODE, K4_WASHCOUNT, K4_WASHVOL, K4_LOOP, K4_CHANNEL };

// The position is the stored value, so inject mode 0 is 无损 and 2 is 满环. Reordering the texts would
// change the meaning of methods already saved.
const QString kInjectModes[] = {"无损", "部分", "满环"};
const QString kK8WashModes[] = {"不洗针", "进样前洗", "进样后洗", "进样前后都洗"};

std::vector<ColumnDef> Columns(const ZrASDataMgr<ZrASK8Med>&)
{
    return {
        {"序号", 20, Kind::RowNumber, {}},
        {"方法名称", 80, Kind::Text, {}},
        {"进样模式", 80, Kind::Choice, {kInjectModes[0], kInjectModes[1], kInjectModes[2]}},
        {"前增量[μL]", 80, Kind::Int, {}, "PrevVol"},
        {"后增量[μL]", 80, Kind::Int, {}, "BackVol"},
        {"吸样倍数", 80, Kind::Number, {}, "Multiple"},
        {"清洗模式", 80, Kind::Choice, {kK8WashModes[0], kK8WashModes[1], kK8WashModes[2], kK8WashModes[3]}},
        {"清洗次数", 80, Kind::Choice, Numbers(1, 9)},
        {"定量环体积[μL]", 80, Kind::Int, {}, "RingVol"},
        {"管路体积[μL]", 80, Kind::Int, {}, "TubVol"},
        {"注射器体积[μL]", 80, Kind::Choice, {"500"}},
        {"针高度[mm]", 80, Kind::Choice, Numbers(0, 20)},
    };
}

// The store's valve type decides what can be chosen. Type 6 offers 每针 and 每瓶 with the channels A
// and B, any other type only 每针 and AB.
std::vector<ColumnDef> Columns(const ZrASDataMgr<ZrASK4Med>& store)
{
    const bool sixPort = store.m_valveType == 6;
    std::vector<QString> washModes = {"每针"};
    std::vector<QString> channels = {"AB"};
    if (sixPort) {
        // Goes second, because WriteBack turns position 1 into wash mode 2.
        washModes.push_back("每瓶");
        channels = {"A", "B"};
    }
    return {
        {"序号", 20, Kind::RowNumber, {}},
        {"方法名称", 80, Kind::Text, {}},
        {"清洗模式", 80, Kind::Choice, washModes},
        {"清洗次数", 80, Kind::Choice, Numbers(1, 3)},
        {"洗针体积（ml）", 80, Kind::Choice, Numbers(1, 3)},
        {"定量环体积（μL）", 80, Kind::Int, {}, "InjectVol"},
        {"进样通道", 80, Kind::Choice, channels},
    };
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

CXTPReportRecordItem* TextItem(const QString& text)
{
    return new CXTPReportRecordItemText(text);
}

CXTPReportRecordItem* IntItem(int value)
{
    return new CXTPReportRecordItemInt(value);
}

// A value outside the table shows the text at fallback, which must itself be a valid index. An
// inject mode of 7 shows 满环, while the method keeps its 7 as long as that cell is not edited.
QString ChoiceText(const QString* texts, int count, int value, int fallback)
{
    return texts[value >= 0 && value < count ? value : fallback];
}

// AddItem appends, so the order of the calls is the order of the columns. index counts from 0, the
// row number shown from 1.
void AddItems(CEditRecord& r, const ZrASK8Med& m, int index)
{
    r.AddItem(TextItem(QString::number(index + 1)));
    r.AddItem(TextItem(Q(m.name)));
    r.AddItem(TextItem(ChoiceText(kInjectModes, 3, m.injectMode, 2)));
    r.AddItem(IntItem(m.prevVol));
    r.AddItem(IntItem(m.backVol));
    r.AddItem(new CXTPReportRecordItemDouble(m.multiple, QStringLiteral("%.1lf")));
    r.AddItem(TextItem(ChoiceText(kK8WashModes, 4, m.washMode, 2)));
    r.AddItem(TextItem(QString::number(m.washCount)));
    r.AddItem(IntItem(m.ringVol));
    r.AddItem(IntItem(m.tubVol));
    r.AddItem(TextItem(QString::number(m.syringVol)));
    r.AddItem(TextItem(QString::number(m.needleHeight)));
}

// Wash modes count from 1 here, unlike those of the K8 method. Any mode but 1 and 2 leaves the
// cell empty.
QString K4WashModeText(int mode)
{
    return mode == 1 ? QStringLiteral("每针") : mode == 2 ? QStringLiteral("每瓶") : QString();
}

// The reverse of the K4_CHANNEL case in WriteBack: any value but 1 and 2 shows AB, which goes back
// as 0.
QString K4ChannelText(int channel)
{
    return channel == 1 ? QStringLiteral("A") : channel == 2 ? QStringLiteral("B") : QStringLiteral("AB");
}

void AddItems(CEditRecord& r, const ZrASK4Med& m, int index)
{
    r.AddItem(TextItem(QString::number(index + 1)));
    r.AddItem(TextItem(Q(m.name)));
    r.AddItem(TextItem(K4WashModeText(m.washMode)));
    r.AddItem(TextItem(QString::number(m.washCount)));
    r.AddItem(TextItem(QString::number(m.washVol)));
    auto* loop = new CXTPReportRecordItemInt(m.injectVol);
    loop->SetTooltip(QString::asprintf("最小值%d, 最大值%d.", kZrASK4MinLoop, kZrASK4MaxLoop));
    r.AddItem(loop);
    r.AddItem(TextItem(K4ChannelText(m.channel)));
}

// A number column's cells take what the unit holds for the column's key.
template <class Med>
void LimitNumbers(CEditRecord& r, const std::vector<ColumnDef>& columns)
{
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        double min = 0.0, max = 0.0;
        // Columns without a key, and keys the method does not know, keep their cells without a
        // limit.
        if (!columns[i].key || !Med::ValueRange(columns[i].key, min, max))
            continue;
        if (auto* whole = dynamic_cast<CXTPReportRecordItemInt*>(r.GetItem(i)))
            whole->SetLimit(static_cast<int>(min), static_cast<int>(max));
        else if (auto* number = dynamic_cast<CXTPReportRecordItemDouble*>(r.GetItem(i)))
            number->SetLimit(min, max);
    }
}

// A number cell gives its value with the fraction cut off. Any other cell is parsed as text, and
// text that is no integer gives 0.
int IntOf(CXTPReportRecordItem* item)
{
    if (auto* number = dynamic_cast<CXTPReportRecordItemNumber*>(item))
        return static_cast<int>(number->GetValue());
    return item->GetCaption(nullptr).toInt();
}

// choice is the position of the selected entry and is stored only where the position is the value.
// The wash count, syringe and needle columns are choices too, but there the text is the number:
// "3" is stored as 3 although its position is 2. The row number has no member and falls to the
// default case.
void WriteBack(ZrASK8Med& m, int column, CXTPReportRecordItem* item, int choice)
{
    const QString text = item->GetCaption(nullptr);
    switch (column) {
    case K8_NAME: m.name = text.toStdString(); break;
    case K8_INJECTMODE: m.injectMode = choice; break;
    case K8_PREV: m.prevVol = IntOf(item); break;
    case K8_BACK: m.backVol = IntOf(item); break;
    case K8_MULTIPLE:
        // Relies on AddItems having put a number item into this column.
        m.multiple = static_cast<float>(dynamic_cast<CXTPReportRecordItemNumber*>(item)->GetValue());
        break;
    case K8_WASHMODE: m.washMode = choice; break;
    case K8_WASHCOUNT: m.washCount = text.toInt(); break;
    case K8_RING: m.ringVol = IntOf(item); break;
    case K8_TUBE: m.tubVol = IntOf(item); break;
    case K8_SYRINGE: m.syringVol = text.toInt(); break;
    case K8_NEEDLE: m.needleHeight = text.toInt(); break;
    default: break;
    }
}

void WriteBack(ZrASK4Med& m, int column, CXTPReportRecordItem* item, int choice)
{
    const QString text = item->GetCaption(nullptr);
    switch (column) {
    case K4_NAME: m.name = text.toStdString(); break;
    // Position 0 is 每针 and is stored as 1, position 1 is 每瓶 and is stored as 2. Any other position
    // gives 1.
    case K4_WASHMODE: m.washMode = choice == 1 ? 2 : 1; break;
    case K4_WASHCOUNT: m.washCount = text.toInt(); break;
    case K4_WASHVOL: m.washVol = text.toInt(); break;
    case K4_LOOP: m.injectVol = IntOf(item); break;
    // Goes by the text and not by the position, since the list depends on the valve: position 0 is
    // A with valve type 6 and AB otherwise.
    case K4_CHANNEL: m.channel = text == "A" ? 1 : text == "B" ? 2 : 0; break;
    default: break;
    }
}

// Equal to both K8_NAME and K4_NAME, so the shared controller can find the name column for either
// device.
constexpr int kNameColumn = 1;
} // namespace

template <class Med>
CK4EditMedRecord<Med>::CK4EditMedRecord(CK4EditMedReportControler<Med>* controller, Med* method, int index)
    : m_pOwner(controller), m_pMethod(method)
{
    SetReportController(controller);
    AddItems(*this, *method, index);
    // Must follow AddItems, because the limits are set on the items it has just added.
    LimitNumbers<Med>(*this, Columns(controller->GetStore()));
}

template <class Med>
void CK4EditMedRecord<Med>::UpdateItem(int column)
{
    CXTPReportRecordItem* item = GetItem(column);
    if (!item)
        return;
    WriteBack(*m_pMethod, column, item, m_pOwner->GetCmbCurSel(item, column));
}

template <class Med>
CK4EditMedReportControler<Med>::CK4EditMedReportControler(ZrASDataMgr<Med>& store) : m_store(store)
{
}

template <class Med>
CK4EditMedReportControler<Med>::~CK4EditMedReportControler()
{
    // Said at once, so that the user can act before the program ends. An
    // earlier change that could not be written is tried again.
    if ((m_bModified || m_store.HasUnsaved()) && !m_store.WriteMethods())
        ZrMessageBox(m_pReport, Q(m_store.UnsavedText()));
}

template <class Med>
bool CK4EditMedReportControler<Med>::InitReport()
{
    if (!m_pReport)
        return false;
    CEditReportController::InitReport();
    const std::vector<ColumnDef> columns = Columns(m_store);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const ColumnDef& def = columns[i];
        auto* col = new CXTPReportColumn(i, QString::fromUtf8(def.caption), def.width, true, -1, false, true);
        m_pReport->AddColumn(col);
        col->SetAllowDrag(false);
        // The row number follows from the record's place and is set by RenumberRows, so the user
        // cannot type one.
        col->SetEditable(def.kind != Kind::RowNumber);
        if (def.kind == Kind::Choice) {
            CXTPReportColumnEditOptions* opt = col->GetEditOptions();
            for (int n = 0; n < static_cast<int>(def.choices.size()); ++n)
                opt->AddConstraint(def.choices[n], static_cast<DWORD_PTR>(n));
            // OnItemValueChanged reads this flag to know that only the listed entries are
            // accepted.
            opt->m_bConstraintEdit = true;
            opt->AddComboButton(true);
        }
    }
    return true;
}

template <class Med>
bool CK4EditMedReportControler<Med>::FillReport()
{
    if (!m_pReport)
        return false;
    CEditReportController::FillReport();
    // The store owns the methods and the records get bare pointers, so a method has to outlive its
    // row.
    for (int i = 0; i < static_cast<int>(m_store.m_meds.size()); ++i)
        m_pReport->AddRecord(new CK4EditMedRecord<Med>(this, m_store.m_meds[i].get(), i));
    return true;
}

// Both buttons carry the same command number, and the handler given with each tells them apart.
template <class Med>
bool CK4EditMedReportControler<Med>::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(kToolBarCommand, QStringLiteral("新建"), [this] { OnNew(); });
    bar.AddCustumButton(kToolBarCommand, QStringLiteral("删除"), [this] { OnDelete(); });
    return true;
}

// When this runs the cell holds the new value but the method still has the old one. A refused
// choice or number therefore returns before UpdateItem and refreshes the report from the store. A
// repeated name is not refused but replaced.
template <class Med>
void CK4EditMedReportControler<Med>::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pItem || !nm->pRow)
        return;
    auto* record = dynamic_cast<CK4EditMedRecord<Med>*>(nm->pRow->GetRecord());
    if (!record)
        return;
    const int column = nm->pItem->GetIndex();
    CXTPReportColumn* col = GetColumn(column);
    auto* text = dynamic_cast<CXTPReportRecordItemText*>(nm->pItem);
    // A choice takes only its entries: anything else shows the stored value again.
    if (col && text && col->GetEditOptions()->m_bConstraintEdit &&
        !col->GetEditOptions()->FindConstraint(text->GetCaption(nullptr))) {
        ReFreshReport();
        return;
    }
    // A number the unit cannot hold is refused; the cell shows the stored one again.
    const std::vector<ColumnDef> columns = Columns(m_store);
    // Stays null for a column without a range and for an index outside the table, and the range
    // check is then skipped.
    const char* key = column >= 0 && column < static_cast<int>(columns.size()) ? columns[column].key : nullptr;
    if (auto* number = dynamic_cast<CXTPReportRecordItemNumber*>(nm->pItem); number && key) {
        if (const std::string error = Med::ValueError(key, number->GetValue()); !error.empty()) {
            ZrMessageBox(m_pReport, Q(error));
            ReFreshReport();
            return;
        }
    }
    if (column == kNameColumn && text) {
        const std::string typed = text->GetCaption(nullptr).toStdString();
        const std::string unique = m_store.UniqueName(typed, record->GetMethod());
        if (unique != typed) {
            ZrMessageBox(m_pReport, QStringLiteral("名称不能重复"));
            // The cell takes the free name the store offers, and UpdateItem below stores that one
            // instead of the typed name.
            text->SetValue(Q(unique));
            // WriteBack reads the name through the caption, so no older caption may stand in front
            // of the new value.
            text->SetCaption(QString());
        }
    }
    record->UpdateItem(column);
    m_bModified = true;
    m_pReport->RedrawControl();
}

template <class Med>
void CK4EditMedReportControler<Med>::OnNew()
{
    // A typed value that is refused keeps its editor open, and no row is added meanwhile.
    if (!m_pReport || !m_pReport->EndEdit())
        return;
    Med* method = m_store.NewMethod();
    // The new method is the last of the store. With four methods after the call its index is 3 and
    // its row shows 4.
    m_pReport->AddRecord(new CK4EditMedRecord<Med>(this, method, static_cast<int>(m_store.m_meds.size()) - 1));
    m_pReport->Populate();
    m_bModified = true;
}

template <class Med>
bool CK4EditMedReportControler<Med>::OnDelete()
{
    // A value left typed is taken before its row may go.
    if (!m_pReport || !m_pReport->EndEdit())
        return false;
    auto* record = dynamic_cast<CK4EditMedRecord<Med>*>(GetFocusRecord());
    if (!record)
        return false;
    if (ZrMessageBox(m_pReport, QStringLiteral("确定删除吗，删除后不可撤销！"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    // Fetched before RemoveRecord, as the record must not be used after it.
    const Med* method = record->GetMethod();
    // The row goes first, because it points to the method that DeleteMethod removes.
    m_pReport->GetRecords()->RemoveRecord(record);
    m_store.DeleteMethod(method);
    RenumberRows();
    m_pReport->Populate();
    m_bModified = true;
    return true;
}

// Numbers the records by their place, so after the second of four is deleted the old rows 3 and 4
// show 2 and 3. Only the cells change, since the methods hold no number.
template <class Med>
void CK4EditMedReportControler<Med>::RenumberRows()
{
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i)
        if (auto* item = dynamic_cast<CXTPReportRecordItemText*>(records->GetAt(i)->GetItem(0)))
            item->SetValue(QString::number(i + 1));
}

template <class Med>
ZrASEditMedDlg<Med>::ZrASEditMedDlg(ZrASDataMgr<Med>& store, QWidget* parent)
    : ZrDialog(137, parent), m_store(store)
{
    setWindowTitle(QStringLiteral("方法编辑"));
    resize(900, 400);
}

template <class Med>
ZrASEditMedDlg<Med>::~ZrASEditMedDlg()
{
    // Covers a dialog destroyed without OK or Cancel. After either of them the controller is
    // already null and the call does nothing.
    Close();
}

template <class Med>
BOOL ZrASEditMedDlg<Med>::OnInitDialog()
{
    m_pController = new CK4EditMedReportControler<Med>(m_store);
    // Set before the pane's window is created, so that the controller is in place by then.
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(rect(), this);
    return TRUE;
}

template <class Med>
void ZrASEditMedDlg<Med>::Close()
{
    if (!m_pController)
        return;
    // Pane and report both let go of the controller first, so neither keeps a pointer to it once
    // it is deleted. The delete is what saves the methods.
    m_pane.SetController(nullptr);
    m_pane.GetReport().SetController(nullptr);
    delete m_pController;
    m_pController = nullptr;
}

template <class Med>
void ZrASEditMedDlg<Med>::OnOK()
{
    if (!EndEdit())
        return;
    // Comes before the base class ends the dialog, so a message about a failed write appears while
    // the editor is still open.
    Close();
    ZrDialog::OnOK();
}

// Cancel does not undo anything: accepted cells are already in the methods, and closing saves them
// just as OK does.
template <class Med>
void ZrASEditMedDlg<Med>::OnCancel()
{
    if (!EndEdit())
        return;
    Close();
    ZrDialog::OnCancel();
}

template <class Med>
bool ZrASEditMedDlg<Med>::EndEdit()
{
    // Also true without a controller, so that an editor not yet set up or already closed can be
    // dismissed.
    return !m_pController || m_pane.GetReport().EndEdit();
}

template <class Med>
void ZrASEditMedDlg<Med>::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    m_pane.setGeometry(rect());
}

// The template bodies live in this source file, so the types the header declares extern are
// instantiated here. Another method type needs its own lines here and its own Columns, AddItems
// and WriteBack.
template class CK4EditMedRecord<ZrASK8Med>;
template class CK4EditMedRecord<ZrASK4Med>;
template class CK4EditMedReportControler<ZrASK8Med>;
template class CK4EditMedReportControler<ZrASK4Med>;
template class ZrASEditMedDlg<ZrASK8Med>;
template class ZrASEditMedDlg<ZrASK4Med>;
