#pragma once
// The programs' device sets on the simulated ASK8 and ASK4 over a
// pseudo-terminal, with the frame's window as a message log.
#include <QCoreApplication>

#include "ZrAutoSamplerK8/src/ZrASK8DeviceSet.h"
#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

#include "testing/kit/TempAppFolder.h"
#include "testing/sim/SimFixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The frame's window: keeps the messages in order.
class MessageLog : public ZrWindowReceiver {
public:
    MessageLog() : hwnd(ZrCreateWindowHandle(this)) {}
    ~MessageLog() override { ZrDestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({msg, wParam, lParam});
        if (onMessage)
            onMessage(msg, wParam, lParam);
        return 0;
    }
    void MessagesPending() override {}
    int Count(UINT msg) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.msg == msg;
        return n;
    }

    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND hwnd;
    std::vector<Message> messages;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
};

class ASSimRun : public SimFixture {
protected:
    void SetUp() override
    {
        app.LinkRuntimeLibraries();
        // One injection minute in a second of the run timer.
        ZrTick::SetScale(60);
        ZrRegisterFamilyModels();
    }
    void TearDown() override
    {
        set8.reset();
        set4.reset();
        ZrTick::SetScale(1);
        SimFixture::TearDown();
    }

    // The simulator with one module of the model on a pty, the program's
    // device set connected to it and polling.
    template <class Set>
    std::unique_ptr<Set> Connect(const std::string& model)
    {
        auto set = std::make_unique<Set>();
        ConnectModule(set->GetModule(), model);
        return set;
    }
    // The simulator with one module of the model on a pty, and module
    // connected to it and polling.
    void ConnectModule(ZrDevice* module, const std::string& model)
    {
        StartOn(model);
        ConnectTo(module);
    }
    // The simulator with one module of the model on a pty, as COM9.
    void StartOn(const std::string& model)
    {
        StartSim(R"({"modules":[{"id":"m","model":")" + model + R"(","transports":[{"pty":""}]}]})");
        MapPort("m", 9);
    }
    // module connected to the simulator's module and polling.
    void ConnectTo(ZrDevice* module)
    {
        module->SetConnType(0);
        dynamic_cast<ZrFamilyRWConfig*>(module->GetRWConfig())->GetSerial(0)->CopyFrom(SerialConfig("m"));
        EXPECT_TRUE(module->OpenCommunication());
        EXPECT_TRUE(module->StartDevice());
    }

    // Runs the frame's messages and moves the simulated clock on a second,
    // until pred holds (at most seconds of real time).
    bool RunUntil(const std::function<bool()>& pred, int seconds = 60, bool advance = true)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (true) {
            ZrDispatchMessages(log.hwnd);
            // A frame's window gets its messages through the event loop.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
            if (pred())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (advance)
                SimOk("advance 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Vial and channel of every injection command the module received.
    std::vector<std::pair<int, int>> Injections()
    {
        std::vector<std::pair<int, int>> out;
        for (const ZrSimFrame& f : Frames("m"))
            if (f.dir == '>' && f.hex.rfind("011006400008", 0) == 0) {
                auto word = [&](int i) { return std::stoi(f.hex.substr(14 + 4 * i, 4), nullptr, 16); };
                out.push_back({word(0), word(6)});
            }
        return out;
    }
    int MethodBlocks()
    {
        int n = 0;
        for (const ZrSimFrame& f : Frames("m"))
            n += f.dir == '>' && f.hex.rfind("0110064A", 0) == 0;
        return n;
    }

    TempAppFolder app{"orvel-as-run"};
    MessageLog log;
    std::unique_ptr<ZrASK8DeviceSet> set8;
    std::unique_ptr<ZrASK4DeviceSet> set4;
};
