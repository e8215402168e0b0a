// The INI file reader, and the port map read from "comports.ini": any bytes
// as the file, then reads, a change written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrComPortMap.h"
#include "tools/fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzkit::Folder();
    fuzzkit::Silence<ZrTool>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzkit::WriteFile("comports.ini", data, size);
    ZrIniFile ini;
    if (!ini.Load(path))
        return 0;
    std::string value;
    ini.Get("COM", "COM1", value);
    const auto entries = ini.GetSection("COM");

    // Every mapped device and every number leads back and forth.
    for (const auto& [key, device] : entries) {
        ZrComPortNumber(device);
        ZrComPortNumber("/dev/ttyS" + key);
    }
    for (int port : {-1, 0, 1, 2, 255, 256, 0x7FFFFFFF})
        ZrComPortPath(port);

    // A value set reads back, in memory and from the file written.
    const std::string section = "COM";
    ini.Set(section, "COM9", "/dev/fuzz");
    if (!ini.Get(section, "COM9", value) || value != "/dev/fuzz")
        std::abort();
    const std::string copy = fuzzkit::Folder() + "/copy.ini";
    if (ini.Save(copy)) {
        ZrIniFile back;
        if (!back.Load(copy) || !back.Get(section, "COM9", value) || value != "/dev/fuzz")
            std::abort();
    }
    return 0;
}
