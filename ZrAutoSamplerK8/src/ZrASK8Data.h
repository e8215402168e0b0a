#pragma once
// The records of the autosampler programs: injection methods and sample
// records of the ASK8 program and of the ASK4 program, with their JSON
// elements. Texts are UTF-8.
#include <atomic>
#include <string>

#include <rapidjson/document.h>

using ZrJsonAllocator = rapidjson::Document::AllocatorType;

// What the sample table can store: vials of the tray, injection counts,
// times (minutes) and injection volumes (µL, at most the syringe's 500).
constexpr int kZrASMaxVial = 120;
constexpr int kZrASMaxCount = 99;
constexpr int kZrASMinTime = 1;
constexpr int kZrASMaxTime = 120;
constexpr int kZrASMinVolume = 1;
constexpr int kZrASMaxVolume = 500;
// The ASK4 method's loop volume, µL.
constexpr int kZrASK4MinLoop = 10;
constexpr int kZrASK4MaxLoop = 500;
// The most a register of the autosampler holds: every other number of a
// method or sample goes to the unit in one (16 bits, unsigned).
constexpr int kZrASMaxRegister = 65535;

// "" when value lies in min-max, else "<name> <value> 不在 <min>-<max> 内".
std::string ZrASRangeError(const char* name, double value, double min, double max);
// "" when samNo is a vial of the tray (up to three digits, 1-120), else
// (an empty one too) "进样盘编号 "<samNo>" 不在 1-120 内".
std::string ZrASVialError(const std::string& samNo);

// Run state of a sample.
enum ZrASSampleRunState : int {
    ZrASSample_Waiting = 0,
    ZrASSample_Running = 1,
    ZrASSample_Finished = 2,
    ZrASSample_Exception = 6,
};

class ZrASK8Med {
public:
    ZrASK8Med();
    void ToJson(rapidjson::Value& object, ZrJsonAllocator& allocator) const;
    void FromJson(const rapidjson::Value& object);
    bool operator==(const ZrASK8Med&) const = default;
    // "" when the unit takes every number of the method; otherwise which
    // is not, with its range. With the element it was read from, each
    // value is checked as the file holds it (a text, or a number in range).
    std::string RangeError(const rapidjson::Value* element = nullptr) const;
    // The same for one value of a key ("RingVol" ...).
    static std::string ValueError(const char* key, double value);
    // The range the unit takes for a key; false for a key without one.
    static bool ValueRange(const char* key, double& min, double& max);

    std::string name = "方法名称";
    int channel = 1;
    int washMode = 2;   // 0 none, 1 before, 2 after, 3 before and after
    int washSpeed = 1;
    int washCount = 1;
    int washVol = 3;
    int ringVol = 25;   // µL
    int injectMode = 2; // 0 no loss, 1 partial, 2 full loop
    int prevVol = 20;
    int backVol = 10;
    float multiple = 3.0f;
    int tubVol = 150;
    int buffVol = 500;
    int syringVol = 500;
    int needleHeight = 1;
    std::string guid;
};

class ZrASK4Med {
public:
    ZrASK4Med();
    void ToJson(rapidjson::Value& object, ZrJsonAllocator& allocator) const;
    void FromJson(const rapidjson::Value& object);
    bool operator==(const ZrASK4Med&) const = default;
    // As ZrASK8Med's.
    std::string RangeError(const rapidjson::Value* element = nullptr) const;
    static std::string ValueError(const char* key, double value);
    static bool ValueRange(const char* key, double& min, double& max);

    std::string name = "方法名称";
    int channel = 1;   // 1 A, 2 B, 0 AB
    int washMode = 1;  // 1 every injection, 2 every vial
    int washSpeed = 1;
    int washCount = 1;
    int washVol = 3;   // ml
    int injectVol = 25; // loop volume, µL
    std::string guid;
};

// What both programs' samples have. The run fields (run state, run code,
// remaining seconds, current injection number) are written by the run
// engine's thread while the user interface reads them: they are atomic.
class ZrASSample {
public:
    ZrASSample();
    ZrASSample(const ZrASSample& other);
    ZrASSample& operator=(const ZrASSample& other);
    virtual ~ZrASSample() = default;

    // The keyed fields; false when a keyed field differs.
    bool SameKeyedFields(const ZrASSample& other) const;
    // The vial number: the value of a text of up to three digits, 0 for
    // any other text.
    int GetVialNumber() const;
    // "" when the table could have stored the sample's vial, injection
    // count, time, volume and run state, and the unit takes its other
    // numbers; otherwise which value is not. With the element it was read
    // from, each value is checked as the file holds it: a text, true or
    // false, or a whole number in range.
    std::string RangeError(const rapidjson::Value* element = nullptr) const;

    std::atomic<int> runState{ZrASSample_Waiting};
    int loopCount = 1;
    int injectTime = 10; // minutes
    std::string samNo;
    std::string extNo;
    std::string samName;
    std::string medName;
    std::string medGuid;
    int washMode = 2;
    int washSpeed = 1;
    int washCount = 1;
    int washVol = 3;
    int channel = 1;
    int injectVol = 25;
    bool check = true;
    std::string guid;
    std::atomic<int> remainSeconds{0};
    std::atomic<int> injectIndex{1};
    std::atomic<int> runCode{0};

protected:
    // loopVolume: the ASK8 sample's "RingVol", null for the ASK4.
    void CommonToJson(rapidjson::Value& object, ZrJsonAllocator& allocator, const int* loopVolume) const;
    void CommonFromJson(const rapidjson::Value& object);
};

class ZrASK8Sample : public ZrASSample {
public:
    ZrASK8Sample();
    void ToJson(rapidjson::Value& object, ZrJsonAllocator& allocator) const;
    void FromJson(const rapidjson::Value& object);
    bool SameKeyedFields(const ZrASK8Sample& other) const;
    // The common values', then the ASK8's own.
    std::string RangeError(const rapidjson::Value* element = nullptr) const;

    int ringVol = 25;
    // From the method.
    int injectMode = 2;
    int prevVol = 20;
    int backVol = 10;
    float multiple = 3.0f;
    int tubVol = 150;
    int buffVol = 500;
    int syringVol = 500;
    int needleHeight = 1;
};

class ZrASK4Sample : public ZrASSample {
public:
    ZrASK4Sample();
    void ToJson(rapidjson::Value& object, ZrJsonAllocator& allocator) const;
    void FromJson(const rapidjson::Value& object);
    // As the common one, with "InjectVol" the method's loop volume.
    std::string RangeError(const rapidjson::Value* element = nullptr) const;
};

// Text of a run state as a new row shows it: "等待", "运行中", "结束",
// otherwise "异常".
std::string ZrASRunStateRowText(int runState);
// Text of a running row and of the ribbon: "运行中-" and the run-code text
// while running with a run code, "异常-" and the code's text after a failed
// run; "" for an unknown state.
std::wstring ZrASRunStateText(const ZrASSample& sample);
// The run-code texts 0 to 16 and the time-out text 17; "" out of range.
const wchar_t* ZrASRunCodeText(int code);

// Run codes the engine sets.
enum ZrASRunCode : int {
    ZrASRun_None = 0,
    ZrASRun_SendMethod = 1,
    ZrASRun_WaitReady = 2,
    ZrASRun_Injecting = 3,
    ZrASRun_WaitStart = 4,
    ZrASRun_Start = 5,
    ZrASRun_Acquiring = 6,
    ZrASRun_InjectionDone = 7,
    ZrASRun_SendMethodFailed = 9,
    ZrASRun_InjectFailed = 10,
    ZrASRun_Needle = 13,
    ZrASRun_NoAnswer = 14,
    ZrASRun_Disconnected = 15,
    ZrASRun_ASException = 16,
    ZrASRun_TimedOut = 17,
};
