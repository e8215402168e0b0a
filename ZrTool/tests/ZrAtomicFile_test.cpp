// Settings and data files are replaced whole or not at all: a write that
// the file system refuses half way (a size limit, as a full disk) leaves the
// old file as it was and no temporary file beside it, through the helper
// itself and through the JSON and INI writers that use it.
#include "ZrTool/ZrTool/ZrAtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/tests/support/TestAppFolder.h"
#include "testing/kit/FileSizeLimit.h"
#include "testing/kit/FileText.h"
#include "testing/kit/ScratchDir.h"

namespace {

const bool g_useAppFolder = UseTestAppFolder();

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each writer with a text of about size bytes.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path, size_t size)> write;
};

const Writer kWriters[] = {
    {"ZrWriteFileAtomic",
     [](const std::string& path, size_t size) { return ZrWriteFileAtomic(path, std::string(size, 'x')); }},
    {"CDictHelper::WriteJsonFile",
     [](const std::string& path, size_t size) {
         rapidjson::Document doc;
         doc.SetArray();
         for (size_t i = 0; i < size / 2; ++i)
             doc.PushBack(rapidjson::Value(7), doc.GetAllocator());
         return CDictHelper::getInstance()->WriteJsonFile(path.c_str(), doc);
     }},
    {"ZrIniFile::Save",
     [](const std::string& path, size_t size) {
         ZrIniFile ini;
         ini.Set("COM", "Port", std::string(size, '9'));
         return ini.Save(path);
     }},
};

TEST(ZrAtomicFile, ARefusedWriteLeavesTheOldFileWhole)
{
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        ScratchDir dir("orvel-atomic");
        const std::string path = dir.Path() + "/setinfo.ini";
        const std::string old = "[COM]\nPort=3\n";
        WriteAll(path, old);
        bool written = true;
        {
            FileSizeLimit limit(4096);
            written = w.write(path, 64 * 1024);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"setinfo.ini"});
        // Without the limit the same write replaces it.
        EXPECT_TRUE(w.write(path, 64 * 1024));
        EXPECT_GT(ReadAll(path).size(), 60u * 1024);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"setinfo.ini"});
    }
}

TEST(ZrAtomicFile, ReplacesALinksTargetAndKeepsItsPermissions)
{
    ScratchDir dir("orvel-atomic");
    const std::string target = dir.Path() + "/real.json";
    const std::string link = dir.Path() + "/ZrMed.json";
    WriteAll(target, "[]");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(ZrWriteFileAtomic(link, "[1]"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "[1]");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A new file in a missing folder is refused and says why.
    std::string error;
    EXPECT_FALSE(ZrWriteFileAtomic(dir.Path() + "/none/x.json", "[]", &error));
    EXPECT_NE(error.find("x.json"), std::string::npos) << error;
}

} // namespace
