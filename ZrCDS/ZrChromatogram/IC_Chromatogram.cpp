/*
 * Keeps one chromatogram in memory: it loads the detail data on demand, derives corrected points
 * from the detector series, integrates them into peaks and passes edits on to the store. Points
 * and derivative curves are caches, checked against the current settings and the length of the
 * series before use. The peak lock guards peaks, shapes, curves and cached points, the details
 * lock guards the load state, and the object's own lock guards the data series. Where they nest,
 * they are taken in that order. Methods call each other with the peak lock held, so it must be
 * re-entrant.
 */
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/IntegralHelper.h"
#include "ZrCDS/ZrChromatogram/PeakBuildContext.h"
#include "ZrCDS/ZrChromatogram/ValueRead.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

namespace {

// One loader serves all chromatograms. As a function-local static it exists from the first call
// on, whatever the order of static initialisation; until SetDetailLoaders fills it, it is empty
// and InitData reports that there is no store.
IC_Chromatogram::DetailLoader& DetailsLoader()
{
    static IC_Chromatogram::DetailLoader loader;
    return loader;
}

IC_Chromatogram::DetailLoader& OtherDataLoader()
{
    static IC_Chromatogram::DetailLoader loader;
    return loader;
}

std::string FormatLocal(std::time_t time)
{
    std::tm t{};
    localtime_r(&time, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

// The buffer has one element more than the text has bytes, which leaves room for the terminator.
// The result is then cut at the first null, as several bytes may become one wide character.
std::wstring Widen(const std::string& text)
{
    std::wstring out(text.size() + 1, L'\0');
    ZrTool::StringToWide(text.c_str(), out.data(), out.size());
    out.resize(out.find(L'\0'));
    return out;
}

// A missing peak counts as time 0, so a null entry sorts to the front instead of being
// dereferenced.
double ApexTime(ZrPeak* peak)
{
    return peak != nullptr ? peak->get_retentiontime() : 0.0;
}

// Peaks with equal apex times keep their order, so sorting again after each insertion does not
// shuffle them.
void StableSortByApex(std::vector<ZrPeak*>& peaks)
{
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](ZrPeak* a, ZrPeak* b) { return ApexTime(a) < ApexTime(b); });
}

// A failed record is logged and nothing more; the change it describes stays in force.
void RecordChromOperation(IC_Chromatogram* chrom, const std::string& content)
{
    if (!ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom, content, "", "", ""))
        CHROMLOG(WARNING) << "user operation not recorded: " << content;
}

} // namespace

// The loaders are replaced without a lock, so this belongs before the first chromatogram is
// loaded.
void IC_Chromatogram::SetDetailLoaders(DetailLoader details, DetailLoader otherData)
{
    DetailsLoader() = std::move(details);
    OtherDataLoader() = std::move(otherData);
}

IC_Chromatogram::IC_Chromatogram()
{
    m_name = "谱图名字";
    m_objType = IC_OBJ_CHROMATOGRAM;
    m_createTime = m_endTime = m_lastModifyTime = std::time(nullptr);
}

// Made at the first request, by exactly one thread even if several ask at once. The guid is taken
// over at that moment, so m_guid must be set before the first call.
IntegralInfo* IC_Chromatogram::GetIntegral()
{
    std::call_once(m_integralMade, [this] {
        m_integral = std::make_unique<IntegralInfo>();
        m_integral->ChromGuid = m_guid;
        m_integral->SetEventDispatcher(&m_dispatcher);
    });
    return m_integral.get();
}

IC_Chromatogram::~IC_Chromatogram()
{
    DeletePeaksAndShapes();
    for (CValueNode* node : m_nodes)
        delete node;
}

// Riders are held by their parent and not by m_peaks, so they are deleted through the parent,
// before it goes. Peaks, riders and shapes are all owned here.
void IC_Chromatogram::DeletePeaksAndShapes()
{
    ZrCSLock lock(m_peakLock);
    for (ZrPeak* peak : m_peaks) {
        for (ZrPeak* rider : peak->GetAllRidings())
            delete rider;
        delete peak;
    }
    m_peaks.clear();
    for (ZrPeakShape* shape : m_peakShapes)
        delete shape;
    m_peakShapes.clear();
}

bool IC_Chromatogram::IsVisible()
{
    return IC_Object::IsVisible() && !m_unsaved;
}

// The list is a copy but the nodes are not: they still belong to the chromatogram, and
// ClearDetailData deletes them.
std::vector<CValueNode*> IC_Chromatogram::GetNodes()
{
    ZrCSLock lock(*this);
    return m_nodes;
}

void IC_Chromatogram::GetMassicDilute(double& amount, double& dilution,
                                      double& makeUpVolume) const
{
    amount = m_sampleVol;
    dilution = m_dilFactor;
    makeUpVolume = m_mateVol;
}

void IC_Chromatogram::GetRange(double& max, double& min, double& maxX, double& minX) const
{
    max = m_rangeMax;
    min = m_rangeMin;
    maxX = m_rangeMaxX;
    minX = m_rangeMinX;
}

std::wstring IC_Chromatogram::GetYUnitStr() const
{
    return Widen(m_yUnitStr);
}

void IC_Chromatogram::SetUnit(int code, const std::string& text)
{
    m_yUnit = code;
    m_yUnitStr = text;
}

void IC_Chromatogram::SetIds(const std::string& projectGuid, const std::string& seqGuid,
                             const std::string& taskGuid)
{
    m_projectGuid = projectGuid;
    m_seqGuid = seqGuid;
    m_taskGuid = taskGuid;
}

std::wstring IC_Chromatogram::GetStartTimeStrW() const
{
    return Widen(FormatLocal(m_createTime));
}

std::wstring IC_Chromatogram::GetLastModifyTimeStrW() const
{
    return Widen(FormatLocal(m_lastModifyTime));
}

std::string IC_Chromatogram::GetStartTimeStr() const
{
    return FormatLocal(m_createTime);
}

std::string IC_Chromatogram::GetEndTimeStr() const
{
    return FormatLocal(m_endTime);
}

std::string IC_Chromatogram::GetLastModifyTimeStr() const
{
    return FormatLocal(m_lastModifyTime);
}

// The store sets the field, then writes it with the check code of the
// changed object (the display settings beside the row, without code).
bool IC_Chromatogram::UpdateName(const std::string& name)
{
    return ZrDBTool::ChromStore().UpdateChromName(this, name);
}

bool IC_Chromatogram::UpdateSampleName(const std::string& name)
{
    return ZrDBTool::ChromStore().UpdateChromSampleName(this, name);
}

bool IC_Chromatogram::UpdateSampleType(SampleType type)
{
    return ZrDBTool::ChromStore().UpdateChromSampleType(this, type);
}

bool IC_Chromatogram::UpdateSampleID(const std::string& id)
{
    return ZrDBTool::ChromStore().UpdateChromSampleID(this, id);
}

bool IC_Chromatogram::UpdateSampleMassicMix(double amount, double makeUpVolume, double dilution)
{
    return ZrDBTool::ChromStore().UpdateChromMassicMix(this, amount, makeUpVolume, dilution);
}

bool IC_Chromatogram::SetPrintTemplateGuid(const std::string& guid)
{
    return ZrDBTool::ChromStore().SetPrintTemplateGuid(this, guid);
}

bool IC_Chromatogram::SetSSTGuid(const std::string& guid)
{
    return ZrDBTool::ChromStore().SetSSTGuid(this, guid);
}

bool IC_Chromatogram::SetCalibrateGuid(const std::string& guid)
{
    return ZrDBTool::ChromStore().SetCalibrateGuid(this, guid);
}

bool IC_Chromatogram::SetHeaders(const std::string& headers)
{
    return ZrDBTool::ChromStore().UpdateShowHeader(this, headers);
}

unsigned IC_Chromatogram::GetOwed()
{
    std::lock_guard owed(m_owedLock);
    return m_owed;
}

// The mask is read under the other object's lock, which is released before this object's locks are
// taken, so two owed locks are never held together. The fields copied are marked as owed here too.
void IC_Chromatogram::TakeOwed(IC_Chromatogram& from)
{
    const unsigned fields = from.GetOwed();
    if (fields == 0)
        return;
    ZrCSLock peaks(m_peakLock);
    std::lock_guard owed(m_owedLock);
    CopyRowFields(from, *this, fields);
    m_owed |= fields;
}

// The one table that links each owed bit to its members. Copying and comparing both go through it,
// so a new row field has to be entered here. The three amounts share a bit and therefore travel
// together.
template <class Visit>
void IC_Chromatogram::ForRowFields(Visit&& visit)
{
    visit(Owed_Name, &IC_Chromatogram::m_name);
    visit(Owed_SampleName, &IC_Chromatogram::m_sampleName);
    visit(Owed_SampleType, &IC_Chromatogram::m_sampleType);
    visit(Owed_SampleID, &IC_Chromatogram::m_sampleID);
    visit(Owed_Amounts, &IC_Chromatogram::m_sampleVol);
    visit(Owed_Amounts, &IC_Chromatogram::m_mateVol);
    visit(Owed_Amounts, &IC_Chromatogram::m_dilFactor);
    visit(Owed_PrintTemplate, &IC_Chromatogram::m_printTemplateGuid);
    visit(Owed_SST, &IC_Chromatogram::m_sstGuid);
    visit(Owed_Calibrate, &IC_Chromatogram::m_calibrateGuid);
    visit(Owed_Headers, &IC_Chromatogram::m_showHeaders);
}

void IC_Chromatogram::CopyRowFields(const IC_Chromatogram& from, IC_Chromatogram& to, unsigned fields)
{
    ForRowFields([&](unsigned field, auto member) {
        if (fields & field)
            to.*member = from.*member;
    });
}

// Returns the requested fields that are equal in both objects. One unequal member is enough to
// drop its bit: with the same sample volume but another dilution factor, Owed_Amounts is missing
// from the result.
unsigned IC_Chromatogram::SameRowFields(const IC_Chromatogram& a, const IC_Chromatogram& b, unsigned fields)
{
    unsigned differ = 0;
    ForRowFields([&](unsigned field, auto member) {
        if (!(a.*member == b.*member))
            differ |= field;
    });
    return fields & ~differ;
}

// An empty setting is filled with the default on first reading. This changes the object in memory;
// the store is not written.
std::string IC_Chromatogram::GetHeaders()
{
    if (m_showHeaders.empty())
        m_showHeaders = "1110001101000000001111";
    return m_showHeaders;
}

// The display settings have their own row, which no later store of the
// chromatogram writes: taken only once that row holds them.
bool IC_Chromatogram::SetRange(double max, double min, double maxX, double minX)
{
    if (!ZrDBTool::ChromStore().UpdateShowRange(m_guid, max, min, maxX, minX))
        return false;
    m_rangeMax = max;
    m_rangeMin = min;
    m_rangeMaxX = maxX;
    m_rangeMinX = minX;
    return true;
}

bool IC_Chromatogram::SetCalcStd(bool calcStd)
{
    // Recorded only once stored: a refused change did not happen.
    if (!ZrDBTool::ChromStore().UpdateCalcStd(m_guid, calcStd))
        return false;
    m_calcStd = calcStd;
    RecordChromOperation(this, "定量计算：谱图‘" + m_name + "’改为" + (calcStd ? "" : "不")
                                   + "作为未知样计算");
    return true;
}

// The values go into the existing object, so pointers obtained from GetIntegral stay good and its
// event dispatcher remains connected.
void IC_Chromatogram::SetIntegral(IntegralInfo* method)
{
    if (method != nullptr)
        GetIntegral()->SetValue(*method);
}

int IC_Chromatogram::GetYShowRadio() const
{
    // The detector part of the analysis-method copy; without it 1.
    GUID clsid{};
    ZrMethod_Detector* part = m_med ? m_med->GetDetectorMed(clsid) : nullptr;
    return part != nullptr ? part->GetYShowRadio() : 1;
}

std::string IC_Chromatogram::GetPos() const
{
    return std::to_string(m_vialNum);
}

// Appends one value to its series and returns the new length of that series. The first value of a
// new series fixes its name, text and value type; on later calls the name and type passed in are
// not used.
int IC_Chromatogram::AddCollectData(int machineType, CValueSmart::Type valueType,
                                    std::string name, ZrValueSmart& value, const GUID& iface)
{
    ZrCSLock lock(*this);
    // Formatting a GUID per value would cost the acquisition thread more
    // than the append; each interface is formatted once.
    const std::string* text = nullptr;
    for (const auto& [known, formatted] : m_ifaceTexts)
        if (std::memcmp(&known, &iface, sizeof(GUID)) == 0) {
            text = &formatted;
            break;
        }
    if (text == nullptr) {
        m_ifaceTexts.emplace_back(iface, ZrTool::FormatGuid(iface));
        text = &m_ifaceTexts.back().second;
    }
    const std::string& guid = *text;
    CValueNode* node = nullptr;
    // A series is identified by machine type, interface and text. A value with empty text joins
    // the first series that agrees in the other two.
    for (CValueNode* n : m_nodes) {
        if (n->kind == machineType && n->guid == guid
            && (value.text.empty() || n->text == value.text)) {
            node = n;
            break;
        }
    }
    if (node == nullptr) {
        node = new CValueNode();
        node->kind = machineType;
        node->name = std::move(name);
        node->text = value.text;
        node->guid = guid;
        node->valueType = valueType;
        m_nodes.push_back(node);
    }
    // The count is kept equal to the number of values, because SetDatas relies on it to know how
    // much to read.
    node->values.push_back(value);
    node->number = static_cast<int>(node->values.size());
    return node->number;
}

// The chromatogram takes ownership of the node and deletes it later; a null node is ignored.
void IC_Chromatogram::AddDataNode(CValueNode* node)
{
    if (node == nullptr)
        return;
    ZrCSLock lock(*this);
    m_nodes.push_back(node);
}

// Expects one block pointer per node, in the order of m_nodes, and each node's number already set.
// A null block leaves its series as it is. The blocks stay with the caller.
void IC_Chromatogram::SetDatas(char** blocks)
{
    if (blocks == nullptr)
        return;
    ZrCSLock lock(*this);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        CValueNode* node = m_nodes[i];
        const char* block = blocks[i];
        if (block == nullptr)
            continue;
        node->values.clear();
        node->values.reserve(node->number);
        // Values lie packed without gaps, so the fourth int starts at byte 12 and the fourth
        // double at byte 24. Copying them out avoids any demand on the alignment of the block. An
        // unknown value type leaves the series empty.
        for (int v = 0; v < node->number; ++v) {
            if (node->valueType == CValueSmart::Type_Int) {
                int x;
                std::memcpy(&x, block + 4 * v, 4);
                node->values.emplace_back(x);
            } else if (node->valueType == CValueSmart::Type_Double) {
                double x;
                std::memcpy(&x, block + 8 * v, 8);
                node->values.emplace_back(x);
            } else if (node->valueType == CValueSmart::Type_UInt64) {
                std::uint64_t x;
                std::memcpy(&x, block + 8 * v, 8);
                node->values.emplace_back(x);
            } else {
                break;
            }
        }
    }
}

// Takes ownership of every node passed in: each is either added to the series or deleted here.
void IC_Chromatogram::SetDatasOther(std::vector<CValueNode*> nodes)
{
    ZrCSLock lock(*this);
    // Only a series held before (still in memory since the run) makes a
    // loaded one superfluous; the loaded ones are each their own. A row
    // stored without its unit matches on the type alone.
    const auto heldEnd = static_cast<std::ptrdiff_t>(m_nodes.size());
    for (CValueNode* node : nodes) {
        // begin() is asked for again on each round because push_back may move the vector; just the
        // position of the old end is kept.
        const bool held = std::any_of(m_nodes.begin(), m_nodes.begin() + heldEnd, [&](CValueNode* n) {
            return n->IsEqualType(node) && (node->guid.empty() || n->guid == node->guid);
        });
        if (held)
            delete node;
        else
            m_nodes.push_back(node);
    }
}

CValueNode* IC_Chromatogram::GetDetectorNode()
{
    ZrCSLock lock(*this);
    for (CValueNode* node : m_nodes)
        if (node->kind == kDetectorMachineType)
            return node;
    return nullptr;
}

// Appends the values from position from onwards, so a reader can fetch what was added since its
// last call: with 150 values and from = 100 it gets 50. Nothing new still returns true.
bool IC_Chromatogram::CopyNodeValues(const CValueNode* node, std::vector<ZrValueSmart>& out,
                                     size_t from)
{
    ZrCSLock lock(*this);
    // The pointer may have outlived its node, so it is looked up among the held ones before it is
    // dereferenced.
    if (std::find(m_nodes.begin(), m_nodes.end(), node) == m_nodes.end())
        return false;
    if (from < node->values.size())
        out.insert(out.end(), node->values.begin() + from, node->values.end());
    return true;
}

// The result 0 stands both for an empty detector series and for none at all.
size_t IC_Chromatogram::DetectorValueCount()
{
    ZrCSLock lock(*this);
    for (CValueNode* node : m_nodes)
        if (node->kind == kDetectorMachineType)
            return node->values.size();
    return 0;
}

// Loads peaks, shapes and series once; later calls return true at once until ClearDetailData
// resets the flag. The check code is compared before the locks are taken, so the event it may
// raise is not dispatched under them.
bool IC_Chromatogram::InitData()
{
    // The loader fills the peaks and shapes.
    CheckStoredCode();
    // Peak lock first, then details lock, as in ClearDetailData; the opposite order in one of them
    // could deadlock two threads.
    ZrCSLock peaks(m_peakLock);
    ZrCSLock lock(m_detailsLock);
    if (!m_detailsLoaded) {
        m_detailsError.clear();
        const DetailLoader& load = DetailsLoader();
        if (!load) {
            CHROMLOG(WARNING) << "details of " << m_guid << " not loaded: no store";
            m_detailsError = "未连接数据库";
            return false;
        }
        // Marked only after a good load, so a failed one is tried again.
        const size_t heldNodes = GetNodes().size();
        if (!load(*this)) {
            CHROMLOG(WARNING) << "details of " << m_guid << " could not be loaded: " << m_detailsError;
            // The loader may have left a reason of its own; the general text is used when it has
            // not.
            if (m_detailsError.empty())
                m_detailsError = "读取失败";
            DropPartialLoad(heldNodes);
            return false;
        }
        m_detailsError.clear();
        m_detailsLoaded = true;
        // The manager outlives ClearDetailData, so after a reload the existing one is kept and the
        // stored operations are not read a second time.
        if (!m_opMgr) {
            m_opMgr = std::make_unique<IC_ChromOpMgr>(this);
            m_opMgr->GetOp_Sql(m_guid);
        }
        CalcLoadedPeaks();
    }
    return true;
}

// Expects the peak lock to be held. The shapes are calculated first, because the two steps after
// them read the widths, times and areas of the peaks.
void IC_Chromatogram::CalcLoadedPeaks()
{
    const std::vector<ZrPoint>& points = CachedPoints();
    for (ZrPeakShape* shape : m_peakShapes)
        shape->Cal(points);
    CalcDegreeOfSep();
    CalcPercent();
}

void IC_Chromatogram::DropPartialLoad(size_t heldNodes)
{
    // What a failed load read goes again, so that the next load starts from
    // the chromatogram as it was: the series it appended, and the peaks,
    // shapes and curves it put in place of none.
    DeletePeaksAndShapes();
    {
        ZrCSLock data(*this);
        // With two series held before and five now, nodes 2 to 4 are deleted and the list is cut
        // back to two.
        for (size_t i = heldNodes; i < m_nodes.size(); ++i)
            delete m_nodes[i];
        m_nodes.resize(std::min(heldNodes, m_nodes.size()));
    }
    m_slope.clear();
    m_curvature.clear();
    m_points.clear();
}

std::string IC_Chromatogram::GetDetailsError()
{
    ZrCSLock lock(m_detailsLock);
    return m_detailsError;
}

// The flag is set after a successful load, so a missing or failing loader is tried again at the
// next request.
bool IC_Chromatogram::InitDataOther()
{
    ZrCSLock lock(m_detailsLock);
    if (m_otherDataLoaded)
        return true;
    const DetailLoader& load = OtherDataLoader();
    if (!load || !load(*this)) {
        CHROMLOG(WARNING) << "other channels of " << m_guid << " could not be loaded";
        return false;
    }
    m_otherDataLoaded = true;
    return true;
}

// Frees the bulk data but keeps the chromatogram itself; InitData brings the data back. A
// chromatogram marked as kept is left alone. Peaks, shapes and nodes fetched earlier are invalid
// afterwards.
void IC_Chromatogram::ClearDetailData()
{
    if (m_kept)
        return;
    ZrCSLock peaks(m_peakLock);
    ZrCSLock lock(m_detailsLock);
    m_detailsLoaded = false;
    DeletePeaksAndShapes();
    {
        ZrCSLock data(*this);
        for (CValueNode* node : m_nodes)
            delete node;
        m_nodes.clear();
        // The other channels went with the nodes; the next request loads
        // them again.
        m_otherDataLoaded = false;
    }
    m_slope.clear();
    m_curvature.clear();
    m_points.clear();
    GetIntegral()->ClearIntegralOps();
}

// Appends the detector series as recorded, without baseline, reversal or filter, scaled by the
// display ratio. x is the index divided by the sampling rate, so sample 90 at rate 600 lies at
// 0.15. A rate of 0 counts as 1.
void IC_Chromatogram::GetPoints_Original(std::vector<ZrPoint>& out)
{
    const double ppm = GetRadio() != 0 ? GetRadio() : 1;
    const int ratio = GetYShowRadio();
    ZrCSLock lock(*this);
    for (CValueNode* node : m_nodes) {
        if (node->kind != kDetectorMachineType)
            continue;
        out.reserve(out.size() + node->values.size());
        for (size_t i = 0; i < node->values.size(); ++i)
            out.push_back(ZrPoint{static_cast<int>(i), i / ppm,
                                  ValueAsDouble(node->values[i]) * ratio});
        return;
    }
}

IC_Chromatogram* IC_Chromatogram::GetBaseLineChrom()
{
    if (GetIntegral()->baselinechromguid.empty())
        return nullptr;
    return IC_ChromatogramMgr::GetInstance()->GetChrom(GetIntegral()->baselinechromguid, true);
}

// Pairs samples by index and not by time, so both runs need the same sampling rate. Points beyond
// the end of the shorter series stay unchanged. The baseline's original points are used, so its
// own baseline setting plays no part and two chromatograms that name each other cannot recurse.
void IC_Chromatogram::EraseBaseLine(std::vector<ZrPoint>& points)
{
    IC_Chromatogram* baseline = GetBaseLineChrom();
    if (baseline == nullptr || baseline == this)
        return;
    std::vector<ZrPoint> base;
    baseline->GetPoints_Original(base);
    const size_t n = std::min(base.size(), points.size());
    for (size_t i = 0; i < n; ++i)
        points[i].y -= base[i].y;
}

// Mirrors the signal about its first value, which therefore stays where it is: with a first value
// of 10, a sample of 12 becomes 8. Doing it twice restores the signal.
void IC_Chromatogram::Reverse(std::vector<ZrPoint>& points)
{
    if (points.empty())
        return;
    const double first = points[0].y;
    for (ZrPoint& p : points)
        p.y = 2 * first - p.y;
}

void IC_Chromatogram::GetPoints(std::vector<ZrPoint>& out)
{
    // The cache is shared by every thread that reads points.
    ZrCSLock peaks(m_peakLock);
    out = CachedPoints();
}

// The callback sees the cache itself without a copy, under the peak lock. It must not keep the
// reference, since the next rebuild replaces the contents.
void IC_Chromatogram::ReadPoints(const std::function<void(const std::vector<ZrPoint>&)>& read)
{
    ZrCSLock peaks(m_peakLock);
    read(CachedPoints());
}

// Returns the display points and rebuilds them when they are out of date. The caller must hold the
// peak lock for as long as it uses the reference. Without a detector series the result is empty.
std::vector<ZrPoint>& IC_Chromatogram::CachedPoints()
{
    int filter = 0;
    std::string baseline;
    bool inversion = false;
    IntegralInfo* method = GetIntegral();
    if (ZrIntegralOp* op = method->GetIntegralOp(ChromOp_Filter))
        filter = static_cast<int>(op->GetValue());
    baseline = method->baselinechromguid;
    inversion = method->GetIntegralOp(ChromOp_Reverse) != nullptr;
    // The cache is tied to the three settings it was built with; a change in any of them empties
    // it.
    if (filter != m_cachedFilter || baseline != m_cachedBaseline || inversion != m_cachedInversion) {
        m_points.clear();
        m_cachedFilter = filter;
        m_cachedBaseline = baseline;
        m_cachedInversion = inversion;
    }
    // A cache built while the run was still acquiring is behind the node.
    const size_t count = DetectorValueCount();
    // This comparison also requires the filter to keep the number of points. A filtered result of
    // another length would be thrown away and computed again on each call.
    if (!m_points.empty() && m_points.size() != count)
        m_points.clear();
    if (m_points.empty()) {
        if (GetDetectorNode() == nullptr)
            return m_points;
        const double ppm = GetRadio() != 0 ? GetRadio() : 1;
        std::vector<ZrPoint> points;
        {
            ZrCSLock lock(*this);
            CValueNode* node = nullptr;
            for (CValueNode* n : m_nodes)
                if (n->kind == kDetectorMachineType) {
                    node = n;
                    break;
                }
            points.reserve(node->values.size());
            for (size_t i = 0; i < node->values.size(); ++i)
                points.push_back(
                    ZrPoint{static_cast<int>(i), i / ppm, ValueAsDouble(node->values[i])});
        }
        // Runs after the data lock is released, because it locks the data of the other
        // chromatogram. Baseline, reversal and filter are applied in this order, so the filter
        // smooths the corrected signal.
        if (!baseline.empty())
            EraseBaseLine(points);
        if (inversion)
            Reverse(points);
        if (filter > 0) {
            std::vector<ZrPoint> filtered;
            // If the filter fails, the unfiltered points are cached.
            if (ZrMathUtil::RepeatedMedianHighFidelity(points, filtered, filter))
                points.swap(filtered);
        }
        m_points.swap(points);
    }
    return m_points;
}

void IC_Chromatogram::CreateFileName(const std::string& folder)
{
    std::tm t{};
    localtime_r(&m_createTime, &t);
    char stamp[64];
    // Month and year get their offsets because localtime_r counts months from 0 and years from
    // 1900.
    std::snprintf(stamp, sizeof stamp, "(%04d%02d%02d%02d%02d%02d).nc", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    m_fileName = folder.empty() ? m_name + stamp : folder + "/" + m_name + stamp;
}

namespace {
// Uses the error code form, so a failure does not throw. It is logged and the path is returned all
// the same; the failure then shows when a file is opened there.
std::string TempFolder()
{
    const std::string folder = ZrTool::GetApplicationPath() + "/Temp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        CHROMLOG(WARNING) << "cannot create " << folder << ": " << ec.message();
    return folder;
}
}

// The file has the extension .emf, whatever the method's name suggests.
std::string IC_Chromatogram::GetTempJpgPath() const
{
    return TempFolder() + "/" + m_guid + ".emf";
}

std::string IC_Chromatogram::GetTempPdfPath() const
{
    return TempFolder() + "/" + m_guid + ".pdf";
}

std::string IC_Chromatogram::GetTempEluentJpgPath() const
{
    return TempFolder() + "/" + m_guid + "eluent.emf";
}

// Works on a copy of the points, so the peak lock is not held while the file is written. Binary
// mode keeps the explicit line ends the same on each platform.
bool IC_Chromatogram::ExportText(const std::string& path)
{
    std::vector<ZrPoint> points;
    GetPoints(points);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        CHROMLOG(WARNING) << "text export: cannot create " << path << ": " << std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (const ZrPoint& p : points)
        if (std::fprintf(file, "%.6lf, %.6lf\r\n", p.x, p.y) < 0) {
            ok = false;
            break;
        }
    // Buffered data may not be written until the file is closed, so a full disk can first show
    // here.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        CHROMLOG(WARNING) << "text export: writing " << path << " failed";
    return ok;
}

// The slope must have as many entries as the detector series; otherwise SlopeCurvesCurrent rejects
// it and the next integration computes both curves again.
void IC_Chromatogram::SetSlopeCurves(const std::vector<double>& slope,
                                     const std::vector<double>& curvature)
{
    ZrCSLock peaks(m_peakLock);
    m_slope = slope;
    m_curvature = curvature;
}

void IC_Chromatogram::PrepareIntegral(bool)
{
    PeakBuildContext context(GetIntegral(), GetRadio());
    ZrCSLock peaks(m_peakLock);
    // Called for its effect: it brings the cached filter, baseline and reversal up to date, and
    // the test below reads them.
    CachedPoints();
    // Unfiltered, uncorrected display points are the raw ones: lent to the
    // derivative stage instead of being read again.
    const bool raw = m_cachedFilter <= 0 && m_cachedBaseline.empty() && !m_cachedInversion;
    if (!raw) {
        ZrCSLock lock(*this);
        for (CValueNode* node : m_nodes)
            if (node->kind == kDetectorMachineType) {
                context.LoadRawPoints(node);
                break;
            }
    }
    context.Connect();
    // The new curves take the old ones' memory.
    PeakIdentify& identify = *context.m_identify;
    identify.m_d1.swap(m_slope);
    identify.m_d2.swap(m_curvature);
    // clear keeps the capacity, so the derivative stage can refill the vectors without allocating
    // when the length has not grown.
    identify.m_d1.clear();
    identify.m_d2.clear();
    if (raw) {
        // The block ends the loan as soon as Prepare is done, and the points go back to the
        // chromatogram. The curves are not lent, because they were already swapped over above.
        ChromIntegrationLoan loan(this, identify.m_points, nullptr, nullptr);
        identify.Prepare();
    } else {
        identify.Prepare();
    }
    m_slope = std::move(identify.m_d1);
    m_curvature = std::move(identify.m_d2);
}

// Lends the cached points, and the curves where asked for, to another owner by swapping vectors,
// and holds the peak lock until the destructor swaps them back. During the loan the chromatogram
// holds the borrower's former contents, so its points must not be read through it on the same
// thread.
ChromIntegrationLoan::ChromIntegrationLoan(IC_Chromatogram* chrom, std::vector<ZrPoint>& points,
                                           std::vector<double>* slope,
                                           std::vector<double>* curvature)
    : m_chrom(chrom), m_lock(chrom->m_peakLock), m_points(points), m_slope(slope),
      m_curvature(curvature)
{
    // The cache must be current before it is handed over, as it cannot be rebuilt while it is
    // lent.
    chrom->CachedPoints();
    Swap();
}

ChromIntegrationLoan::~ChromIntegrationLoan()
{
    // The body runs before the members are destroyed, so the lock is still held while the vectors
    // return, along with whatever the borrower wrote into them.
    Swap();
}

void ChromIntegrationLoan::Swap()
{
    m_points.swap(m_chrom->m_points);
    if (m_slope != nullptr)
        m_slope->swap(m_chrom->m_slope);
    if (m_curvature != nullptr)
        m_curvature->swap(m_chrom->m_curvature);
}

bool IC_Chromatogram::SlopeCurvesCurrent()
{
    ZrCSLock peaks(m_peakLock);
    // Equal length is the measure of being current: curves of 5000 entries are stale once the
    // detector has 5200 values. Empty curves never count.
    return !m_slope.empty() && m_slope.size() == DetectorValueCount();
}

void IC_Chromatogram::PeakIntegral(bool, bool)
{
    if (!IntegratePeaks())
        return;
    // Without the peak lock: the calibration's lock comes before it.
    DoCalibrate(false);
    CHROMLOG(INFO) << "峰自动定量计算结束";
}

// Holds the peak lock from the check of the curves to the last result. With fewer than ten points
// it returns false before the integration starts, the earlier peaks stay, and PeakIntegral skips
// the calibration.
bool IC_Chromatogram::IntegratePeaks()
{
    CHROMLOG(INFO) << "开始积分";
    // Readers on other threads see the old peaks or the new ones, never a
    // list being built.
    ZrCSLock peaks(m_peakLock);
    // Curves computed while the run was still acquiring are shorter than
    // the signal; they are computed again.
    if (!SlopeCurvesCurrent())
        PrepareIntegral(false);
    // The cache itself: the shapes read it, nothing rebuilds it here.
    const std::vector<ZrPoint>& points = CachedPoints();
    if (points.size() < 10)
        return false;
    IntegralHelper(this).Do();
    CHROMLOG(INFO) << "峰识别结束";
    for (ZrPeakShape* shape : m_peakShapes)
        shape->Cal(points);
    CalcDegreeOfSep();
    CalcPercent();
    CHROMLOG(INFO) << "计算峰结束";
    UpdateLastModifyTime(false);
    CHROMLOG(INFO) << "峰计算结果已更新（未存库）";
    return true;
}

namespace {
void DegreeOfSep(std::vector<ZrPeak*>& peaks)
{
    if (peaks.empty())
        return;
    for (size_t i = 0; i + 1 < peaks.size(); ++i) {
        const double w = peaks[i + 1]->WidthHalfHeight + peaks[i]->WidthHalfHeight;
        if (w != 0.0 && std::isfinite(w))
            peaks[i]->SetResolution(1.18 * (peaks[i + 1]->RetainTime - peaks[i]->RetainTime) / w);
    }
    peaks.back()->SetResolution(0.0);
}
}

// Riders are compared among themselves in a run of their own, not with their parent or its
// neighbours.
void IC_Chromatogram::CalcDegreeOfSep()
{
    ZrCSLock peaks(m_peakLock);
    DegreeOfSep(m_peaks);
    for (ZrPeak* peak : m_peaks)
        if (peak->IsRidingParent())
            DegreeOfSep(peak->GetAllRidings());
}

// Gives each peak, riders included, its share of the total as a fraction and not in per cent.
// Absolute areas are used so that negative peaks do not cancel positive ones: areas 30 and -10
// give 0.75 and 0.25.
void IC_Chromatogram::CalcPercent()
{
    ZrCSLock peaks(m_peakLock);
    std::vector<ZrPeak*> all;
    GetAllPeaks(all);
    double sum = 0.0;
    for (ZrPeak* p : all)
        sum += std::fabs(p->Area);
    for (ZrPeak* p : all)
        p->SetAreaPercent(sum != 0.0 && std::isfinite(sum) ? std::fabs(p->Area) / sum : 0.0);
}

// Three times the standard deviation of the samples in [start, end), dividing by n. Values
// alternating between 1 and 3 have mean 2 and deviation 1, so the result is 3. The end may equal
// the number of points; an unusable range gives 0.
double IC_Chromatogram::GetThreshold(int start, int end)
{
    std::vector<ZrPoint> points;
    GetPoints(points);
    if (start < 0 || end <= start || static_cast<size_t>(end) > points.size()) {
        CHROMLOG(WARNING) << "threshold range " << start << ".." << end << " outside the "
                          << points.size() << " points";
        return 0.0;
    }
    const int n = end - start;
    double mean = 0.0;
    for (int i = start; i < end; ++i)
        mean += points[i].y;
    mean /= n;
    double sq = 0.0;
    for (int i = start; i < end; ++i)
        sq += (points[i].y - mean) * (points[i].y - mean);
    return 3.0 * std::sqrt(sq / n);
}

ZrIntegralOp* IC_Chromatogram::AddIntegralOp(ChromOpType type, const ZrFPoint& a,
                                             const ZrFPoint& b)
{
    auto* op = new ZrIntegralOp(type);
    ZrFPoint pa = a, pb = b;
    // A point whose index lies in the cache takes its coordinates from that sample. With any other
    // index, or an empty cache, it keeps those the caller gave.
    auto fromCache = [this](ZrFPoint& p) {
        if (p.index >= 0 && static_cast<size_t>(p.index) < m_points.size()) {
            p.x = m_points[p.index].x;
            p.y = m_points[p.index].y;
        }
    };
    fromCache(pa);
    fromCache(pb);
    op->SetPointA(pa);
    op->SetPointB(pb);
    // The operation is handed over to the integration settings here; the returned pointer does not
    // give the caller ownership.
    GetIntegral()->AddOrUpdateOp(m_guid, op);
    char times[128];
    std::snprintf(times, sizeof times, "（时间A:%.6lf,时间B:%.6lf）", pa.x, pb.x);
    const std::string content = m_name + "：" + ZrIntegralOp::GetTypeName(type) + times;
    // A chromatogram integrated in memory has no manager yet; the chart's
    // operation goes to one.
    if (!m_opMgr) {
        m_opMgr = std::make_unique<IC_ChromOpMgr>(this);
        m_opMgr->GetOp_Sql(m_guid);
    }
    // Written with the reason of the save that stores the operation.
    m_opMgr->AddPendingAudit(content);
    return op;
}

// The range is stored with the values it gave; an unusable range keeps the
// earlier values, in memory and in the store alike.
bool IC_Chromatogram::DoNoise(int start, int end)
{
    m_noiseDrift.UpdateNoiseStartEnd(start, end);
    std::vector<ZrPoint> points;
    GetPoints(points);
    const bool done = m_noiseDrift.DoNoise(points, GetRadio());
    // Written whether or not the calculation succeeded; the caller learns the outcome from the
    // return value.
    ZrDBTool::ChromStore().UpdateNoise(this);
    return done;
}

bool IC_Chromatogram::DoDrift(int start, int end)
{
    m_noiseDrift.UpdateDriftStartEnd(start, end);
    std::vector<ZrPoint> points;
    GetPoints(points);
    const bool done = m_noiseDrift.DoDrift(points, GetRadio());
    ZrDBTool::ChromStore().UpdateDrift(this);
    return done;
}

double IC_Chromatogram::GetNoise() const
{
    const int ratio = GetYShowRadio();
    // A ratio of 0 is treated as 1 to keep the division defined.
    return m_noiseDrift.GetNoise() / (ratio != 0 ? ratio : 1);
}

void IC_Chromatogram::UpdateNoiseName(const std::string& name)
{
    m_noiseDrift.NoiseName = name;
    ZrDBTool::ChromStore().UpdateNoiseName(m_guid, name);
}

// Sets the falsified mark as well, so IsFalsified also reports a damaged chromatogram.
void IC_Chromatogram::MarkDamaged(const std::string& series)
{
    m_falsified = true;
    m_damaged = true;
    CHROMLOG(WARNING) << "series " << series << " of chromatogram " << m_name << " (" << m_guid
                      << ") does not match its description; nothing is stored over it";
    ZrEvent_Falsify event("谱图‘" + m_name + "’数据已损坏");
    ZrEventDispatcher::GetInstance().DispatchEvent(&event);
}

void IC_Chromatogram::MarkFalsified()
{
    m_falsified = true;
    CHROMLOG(WARNING) << "check code of chromatogram " << m_name << " (" << m_guid
                      << ") does not match its data";
    ZrEvent_Falsify event("谱图‘" + m_name + "’数据被篡改");
    ZrEventDispatcher::GetInstance().DispatchEvent(&event);
}

// Keeps the stored code and puts the comparison off until the first InitData or IsFalsified, so
// that listing a chromatogram does not cost computing its code.
void IC_Chromatogram::ExpectCheckCode(std::string stored)
{
    std::lock_guard lock(m_checkLock);
    m_storedCheckCode = std::move(stored);
    m_checkPending = true;
}

// Compares once for each expected code. A second thread waits at the lock until the result is
// known, and then finds nothing pending.
void IC_Chromatogram::CheckStoredCode()
{
    bool forged = false;
    {
        std::lock_guard lock(m_checkLock);
        if (!m_checkPending)
            return;
        m_checkPending = false;
        forged = ZrDBTool::ChromStore().GetCheckCode(this) != m_storedCheckCode;
        // Swapping with a temporary also releases the string's memory, which clear would not have
        // to do.
        std::string().swap(m_storedCheckCode);
        // Set before the lock goes, so a reader that finds nothing pending
        // sees the mark.
        if (forged)
            m_falsified = true;
    }
    // The event goes out after the lock is released, so a listener that calls IsFalsified does not
    // run into it.
    if (forged)
        MarkFalsified();
}

bool IC_Chromatogram::IsFalsified()
{
    CheckStoredCode();
    return m_falsified;
}

// Takes ownership of the peak and keeps the main list in order of apex time, on which the
// resolution between neighbours depends.
void IC_Chromatogram::AddPeak(ZrPeak* peak)
{
    ZrCSLock lock(m_peakLock);
    if (peak == nullptr)
        return;
    m_peaks.push_back(peak);
    StableSortByApex(m_peaks);
}

// Places the peak directly beside the reference and does not sort, so the caller answers for the
// time order. Without a reference it goes in by apex time; if the reference is not in the list, it
// goes to the end.
void IC_Chromatogram::InsertPeak(ZrPeak* peak, ZrPeak* reference, bool before)
{
    ZrCSLock lock(m_peakLock);
    if (peak == nullptr)
        return;
    if (reference == nullptr) {
        AddPeak(peak);
        return;
    }
    auto it = std::find(m_peaks.begin(), m_peaks.end(), reference);
    if (it == m_peaks.end())
        m_peaks.push_back(peak);
    else
        m_peaks.insert(before ? it : it + 1, peak);
}

// The argument may be a copy: the first live peak that matches it is deleted and the argument is
// left alone.
void IC_Chromatogram::ErasePeak_Match(ZrPeak* peak)
{
    ZrCSLock lock(m_peakLock);
    auto it = std::find_if(m_peaks.begin(), m_peaks.end(),
                           [&](ZrPeak* p) { return p->IsMatch(peak); });
    if (it == m_peaks.end())
        return;
    delete *it;
    m_peaks.erase(it);
}

// Compares by pointer, so the list must hold the live peaks themselves. It must not be m_peaks,
// which shrinks during the loop. Its entries dangle afterwards; a duplicate is no longer found and
// is skipped.
void IC_Chromatogram::ErasePeaks(std::vector<ZrPeak*>& peaks)
{
    ZrCSLock lock(m_peakLock);
    for (ZrPeak* peak : peaks) {
        auto it = std::find(m_peaks.begin(), m_peaks.end(), peak);
        if (it == m_peaks.end())
            continue;
        delete *it;
        m_peaks.erase(it);
    }
}

// Replaces the peaks by copies, and the sources stay with the caller. They must not be this
// chromatogram's own peaks, because those are deleted before the copying starts. No shapes exist
// afterwards.
void IC_Chromatogram::SetPeaks(std::vector<ZrPeak*>& peaks)
{
    ZrCSLock lock(m_peakLock);
    // Shapes point to the peaks being replaced.
    for (ZrPeakShape* shape : m_peakShapes)
        delete shape;
    m_peakShapes.clear();
    for (ZrPeak* peak : m_peaks) {
        for (ZrPeak* rider : peak->GetAllRidings())
            delete rider;
        delete peak;
    }
    m_peaks.clear();
    for (ZrPeak* source : peaks) {
        auto* copy = new ZrPeak(m_guid);
        copy->CopyFrom(source);
        m_peaks.push_back(copy);
    }
}

void IC_Chromatogram::GetRidingPeaks(std::vector<ZrPeak*>& out)
{
    ZrCSLock lock(m_peakLock);
    for (ZrPeak* peak : m_peaks)
        if (peak->IsRidingParent())
            for (ZrPeak* rider : peak->GetAllRidings())
                out.push_back(rider);
}

// Appends main peaks and riders. If there are riders, the whole output is sorted by apex time,
// including anything it held before the call; without riders nothing is sorted.
void IC_Chromatogram::GetAllPeaks(std::vector<ZrPeak*>& out)
{
    ZrCSLock lock(m_peakLock);
    out.insert(out.end(), m_peaks.begin(), m_peaks.end());
    std::vector<ZrPeak*> riders;
    GetRidingPeaks(riders);
    if (riders.empty())
        return;
    out.insert(out.end(), riders.begin(), riders.end());
    StableSortByApex(out);
}

// Moves a peak from the main list to the parent. The entry is removed without being deleted, as
// the parent now holds it.
void IC_Chromatogram::AddRidingPeak(ZrPeak* parent, ZrPeak* rider)
{
    ZrCSLock lock(m_peakLock);
    if (parent == nullptr || rider == nullptr)
        return;
    auto it = std::find_if(m_peaks.begin(), m_peaks.end(),
                           [&](ZrPeak* p) { return p->IsMatch(rider); });
    if (it != m_peaks.end())
        m_peaks.erase(it);
    parent->AddRiding(rider);
}

// The reverse of AddRidingPeak: the rider becomes an ordinary peak and returns to its place in
// time. The parent's own riding bit is not touched; the tangent undo clears it separately.
void IC_Chromatogram::EraseRidingPeak(ZrPeak* parent, ZrPeak* rider)
{
    ZrCSLock lock(m_peakLock);
    if (parent == nullptr || rider == nullptr)
        return;
    std::vector<ZrPeak*>& riders = parent->GetAllRidings();
    auto it = std::find_if(riders.begin(), riders.end(),
                           [&](ZrPeak* p) { return p->IsMatch(rider); });
    if (it == riders.end())
        return;
    ZrPeak* found = *it;
    riders.erase(it);
    found->RidingType = 0;
    AddPeak(found);
}

// A shape that cannot be calculated is not added and stays with the caller, who has to check the
// result. On success the chromatogram owns it.
bool IC_Chromatogram::AddPeakShape(ZrPeakShape* shape)
{
    ZrCSLock lock(m_peakLock);
    if (shape == nullptr)
        return false;
    std::vector<ZrPoint> points;
    GetPoints(points);
    if (!shape->Cal(points))
        return false;
    m_peakShapes.push_back(shape);
    return true;
}

// Unlike AddPeakShape it adds each shape whatever Cal returns, so ownership of the whole list
// passes over.
void IC_Chromatogram::AddPeakShapes(std::vector<ZrPeakShape*>& shapes, bool)
{
    ZrCSLock lock(m_peakLock);
    std::vector<ZrPoint> points;
    GetPoints(points);
    for (ZrPeakShape* shape : shapes) {
        shape->Cal(points);
        m_peakShapes.push_back(shape);
    }
}

void IC_Chromatogram::ErasePeakShape(ZrPeakShape* shape)
{
    ZrCSLock lock(m_peakLock);
    auto it = std::find(m_peakShapes.begin(), m_peakShapes.end(), shape);
    if (it == m_peakShapes.end())
        return;
    delete *it;
    m_peakShapes.erase(it);
}

// Finds the live shape by match, for callers such as ReDo that hold a recorded copy;
// ErasePeakShape needs the very pointer.
void IC_Chromatogram::ErasePeakShape2(ZrPeakShape* shape)
{
    ZrCSLock lock(m_peakLock);
    auto it = std::find_if(m_peakShapes.begin(), m_peakShapes.end(),
                           [&](ZrPeakShape* s) { return s->IsMatch(shape); });
    if (it == m_peakShapes.end())
        return;
    delete *it;
    m_peakShapes.erase(it);
}

// Searches riders as well as main peaks. The pointer is reliable only while the caller holds the
// peak lock, since another thread may replace the peaks.
ZrPeak* IC_Chromatogram::GetPeak(double time)
{
    ZrCSLock lock(m_peakLock);
    std::vector<ZrPeak*> all;
    GetAllPeaks(all);
    for (ZrPeak* p : all)
        if (ZrTool::IsDoubleEqual(ApexTime(p), time, 8))
            return p;
    return nullptr;
}

ZrPeak* IC_Chromatogram::GetPeakForCompound(const std::string& name, double expectedTime,
                                            const std::function<bool(double)>& inWindow)
{
    ZrCSLock lock(m_peakLock);
    const std::vector<ZrPeak*>& peaks = m_peaks;
    ZrPeak* best = nullptr;
    // The window already limits the candidates; the nearest one wins.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (ZrPeak* p : peaks) {
        if (!p->ForceName.empty()) {
            if (p->ForceName == name)
                return p;
            continue;
        }
        const double t = ApexTime(p);
        if (!inWindow || !inWindow(t))
            continue;
        const double distance = std::fabs(t - expectedTime);
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

// A name forced by the user goes before the one from the calibration. If there is neither, the
// result is empty.
std::string IC_Chromatogram::GetPeakName(ZrPeak* peak)
{
    if (peak == nullptr)
        return std::string();
    if (!peak->ForceName.empty())
        return peak->ForceName;
    IC_CalibrateData* cal = GetCalibrateData();
    IC_CalibrateData_Chrom_Peak* record =
        cal != nullptr ? cal->GetCalibrateChromPeak(m_guid, peak) : nullptr;
    return record != nullptr ? record->m_name : std::string();
}

bool IC_Chromatogram::GetConcent(ZrPeak* peak, double& concentration)
{
    IC_CalibrateData* cal = GetCalibrateData();
    IC_CalibrateData_Chrom_Peak* record =
        cal != nullptr && peak != nullptr ? cal->GetCalibrateChromPeak(m_guid, peak) : nullptr;
    // A record may exist without a usable result. In that case the output argument is left
    // untouched, so callers must look at the return value.
    if (record == nullptr || record->Y == kNotQuantified)
        return false;
    concentration = record->Y;
    return true;
}

bool IC_Chromatogram::UpdatePeakIstdvol(double time, double volume)
{
    // Held over both the search and the change, so that the peak cannot be deleted in between.
    ZrCSLock lock(m_peakLock);
    ZrPeak* p = GetPeak(time);
    return p != nullptr && p->UpdateIstdVol(volume);
}

void IC_Chromatogram::UpdatePeakForceName(double time, const std::string& name)
{
    {
        ZrCSLock lock(m_peakLock);
        ZrPeak* p = GetPeak(time);
        if (p == nullptr)
            return;
        p->UpdateForceName(name);
    }
    // Reached only when a peak was found and named, and after the inner block has released the
    // peak lock, so the audit record is not written under it.
    RecordChromOperation(this, "谱图处理：谱图‘" + m_name + "‘强制峰命名 " + name);
}
