/*
 * Stores an instrument for the simulator, loads it back through the manager, and checks what a run
 * did from the simulator's frames and the window's messages. StoreAndLoadInstrument hands out the
 * manager's own instrument, which CloseInstrument later takes from the list and deletes.
 * SimRunPoints rebuilds the detector's points from the recorded traffic, so they can be compared
 * with stored data. WindowLog records a window's messages and can answer them through an action,
 * such as the one MainFrameActions makes.
 */
#include "SampleRunKit.h"

#include "ModelDevice.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

namespace runkit {

namespace {

// Two digits make a byte, "0106" giving 1 and 6. An odd last digit is dropped, and stoi throws on
// a pair that does not start with a number.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// High byte first: 0x14 0xB5 is 5301. The caller must have checked that at + 1 is inside b.
int Word(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] << 8 | b[at + 1];
}

constexpr int kArmRegister = 5301;
// At two registers per point the window's 50000 registers hold the points 0 to 24999.
constexpr int kWindowFirst = 10000;
constexpr int kWindowLast = 59999;

} // namespace

std::vector<std::vector<double>> SimRunPoints(const std::vector<ZrSimFrame>& frames)
{
    // One map per run, keyed by point index, so a range read twice overwrites itself and replies
    // in any order end up sorted.
    std::vector<std::map<int, double>> runs;
    int pendingStart = -1;
    int pendingCount = 0;
    for (const ZrSimFrame& f : frames) {
        const std::vector<uint8_t> b = Bytes(f.hex);
        if (b.size() < 4)
            continue;
        const int function = b[1];
        if (f.dir == '>') {
            // A reply carries no start address, so it is matched to the latest request; any new
            // request drops the one before it.
            pendingStart = -1;
            // Writing 2 to the arm register opens a new run, and later replies go into that one.
            if (function == 0x06 && b.size() >= 6 && Word(b, 2) == kArmRegister && Word(b, 4) == 2)
                runs.emplace_back();
            else if (function == 0x04 && b.size() >= 6 && Word(b, 2) >= kWindowFirst && Word(b, 2) <= kWindowLast) {
                pendingStart = Word(b, 2);
                pendingCount = Word(b, 4);
            }
            continue;
        }
        // Also skips window reads made before the first arming, which belong to no run.
        if (function != 0x04 || pendingStart < 0 || runs.empty())
            continue;
        // Two registers per point: the float's bytes low to high.
        const size_t bytes = b[2];
        if (b.size() < 3 + bytes)
            continue;
        // Limited by both sides: 20 registers asked and 40 bytes received give 10 points, and a
        // shorter reply gives fewer.
        const int points = std::min(pendingCount / 2, static_cast<int>(bytes / 4));
        for (int p = 0; p < points; ++p) {
            float value = 0;
            // Copies the bytes as they come, which relies on a host that stores the low byte
            // first.
            std::memcpy(&value, &b[3 + 4 * p], 4);
            // For a read from register 10020, the fourth point (p = 3) gets index 20 / 2 + 3 = 13.
            runs.back()[(pendingStart - kWindowFirst) / 2 + p] = value;
        }
        pendingStart = -1;
    }
    std::vector<std::vector<double>> out;
    for (const auto& run : runs) {
        // An armed run without points is left out, so positions in the result can differ from the
        // count of armings.
        if (run.empty())
            continue;
        std::vector<double> points;
        for (const auto& [index, value] : run) {
            // Indexes 0, 1, 2, 4 give three points; a run whose index 0 is missing gives an empty
            // list.
            if (index != static_cast<int>(points.size()))
                break;  // a gap: the points end where the simulator's reads did
            points.push_back(value);
        }
        out.push_back(points);
    }
    return out;
}

ZrInstrument* StoreAndLoadInstrument(const ZrSimProcess& sim, const std::vector<std::string>& moduleIds,
                                     HWND mainWnd, std::string& methodGuid, std::string& error)
{
    // Serves to fill the store and ends with this function, so the result has to be the manager's
    // copy.
    ZrInstrument made;
    made.m_name = "IC-1";
    for (const std::string& id : moduleIds) {
        const ZrSimModule* module = sim.Module(id);
        ZrDevice* device = module ? MakeDevice(module->model.c_str()) : nullptr;
        if (device == nullptr) {
            error = "no catalogue model for module " + id;
            return nullptr;
        }
        // Replaces the model name that MakeDevice set, so devices carry the simulator's module id.
        device->m_name = id;
        device->SetConnType(1);
        made.AddDevice(device);
        auto* config = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig());
        if (config == nullptr) {
            error = "no channel settings for " + id;
            return nullptr;
        }
        CTCPPipeConfig tcp;
        tcp.m_ip.ScanNoPortA("127.0.0.1");
        // The modules share one address and differ by port.
        tcp.m_ip.SetPort2(static_cast<unsigned short>(module->tcp));
        config->GetTcp(0)->CopyFrom(tcp);
    }
    if (!ZrDBTool::GetInstance().AddInstrument(&made)) {
        error = "the instrument was not stored";
        return nullptr;
    }
    // The channel settings are written in a step of their own, before LoadData reads the store.
    for (ZrDevice* device : made.GetDevices())
        device->WriteConfig_Sql();
    ZrMethod_Analyse* method = made.CreateAnalyseMed();
    method->m_name = "阴离子";
    made.AddMed(method);
    methodGuid = method->m_guid;

    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    if (!mgr->LoadData()) {
        error = "the instrument manager did not load";
        return nullptr;
    }
    mgr->Init(mainWnd);
    ZrInstrument* loaded = mgr->GetInstrumentByGuid(made.m_guid);
    // Device count and method are compared with what was made, so a partial load fails here and
    // not in the middle of a run.
    if (loaded == nullptr || loaded->GetDevices().size() != moduleIds.size() || loaded->GetMed(methodGuid) == nullptr) {
        error = "the instrument did not load whole";
        return nullptr;
    }
    if (!loaded->ConnectDevice(false)) {
        error = "the instrument did not connect";
        return nullptr;
    }
    return loaded;
}

void CloseInstrument(ZrInstrument*& instrument, IC_Seq* seq)
{
    if (instrument == nullptr)
        return;
    if (seq != nullptr)
        for (IC_Task* task : seq->GetTasks())
            instrument->StopRun(task, task->GetState() == TASK_RUNNING ? TASK_STOP : task->GetState());
    auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
    list.erase(std::remove(list.begin(), list.end(), instrument), list.end());
    delete instrument;
    // The caller's pointer is cleared through the reference, so a second call returns at once.
    instrument = nullptr;
}

std::vector<std::string> FinishedTrail(int injections)
{
    static const char* const kInjection[] = {"等待设备空闲", "发送方法", "正在进样", "等待采集",
                                             "开始采集",     "正在采集", "当前针采集完成"};
    std::vector<std::string> out;
    for (int i = 1; i <= injections; ++i) {
        out.insert(out.end(), std::begin(kInjection), std::end(kInjection));
        // Eight entries per injection: for two injections, entry 8 repeats the text of entry 7 and
        // entry 16 is the closing one.
        out.emplace_back(i < injections ? "当前针采集完成" : "完成");
    }
    return out;
}

WindowLog::WindowLog(ZrQueueWindow& window) : m_window(window)
{
    // The handler holds this, so the log must stay at its address while it is set. A message is
    // recorded before the action runs, and without an action the answer is 0.
    m_window.SetHandler([this](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        m_messages.push_back({msg, wParam, lParam});
        return m_action ? m_action(msg, wParam, lParam) : 0;
    });
}

WindowLog::~WindowLog()
{
    // Without this the window would go on calling into a destroyed log.
    m_window.SetHandler({});
}

void WindowLog::Pump()
{
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // The values fetched here are dropped; recording is the handler's work.
    while (m_window.WaitMessage(msg, wParam, lParam, 0)) {
    }
}

std::vector<WPARAM> WindowLog::WParams(UINT msg) const
{
    return Select(msg, &Message::wParam);
}

std::vector<LPARAM> WindowLog::LParams(UINT msg) const
{
    return Select(msg, &Message::lParam);
}

WindowLog::Action MainFrameActions(ZrInstrument* instrument, std::vector<LRESULT> injectAnswers)
{
    // The answers and their counter live inside the lambda, hence mutable; a copy of the action
    // counts on its own from then on.
    return [instrument, answers = std::move(injectAnswers), asked = size_t(0)](UINT msg, WPARAM wParam,
                                                                              LPARAM lParam) mutable -> LRESULT {
        if (msg == WM_MANUAL_INJECT)
            return wParam != 0 || asked >= answers.size() ? 1 : answers[asked++];
        if (msg != WM_TASK_EXCEPTION || lParam == 17 || lParam == 13)
            return 0;
        // wParam carries the sequence's address, and its current task is the one ended as an
        // exception.
        auto* seq = reinterpret_cast<IC_Seq*>(wParam);
        if (IC_Task* task = seq ? seq->GetCurTask() : nullptr)
            instrument->StopRun(task, TASK_EXCEPTION);
        return 0;
    };
}

} // namespace runkit
