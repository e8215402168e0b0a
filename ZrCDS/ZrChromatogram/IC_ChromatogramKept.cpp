// The files of chromatograms kept for a later store: one per chromatogram
// in the application folder, written whole (a temporary file renamed over
// the last one) whenever one is kept, removed once it is stored, and read
// back at the next start, so that a run's data outlives the program even
// when the database is down until it ends.
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrSeriesBytes.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrAtomicFile.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

constexpr const char* kFormat = "OrvelKeptChrom 1";
constexpr const char* kSuffix = ".chrom";

// FNV-1a: a file cut short or damaged is told from a whole one.
std::uint64_t Sum(std::string_view bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(std::uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A GUID names the file: nothing but its own characters may reach a path.
bool IsFileName(const std::string& guid)
{
    return !guid.empty() && guid.size() <= 64 && std::all_of(guid.begin(), guid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
               c == '{' || c == '}';
    });
}

using ZrSeriesBytes::ValueWidth;

// Serialises, between workstations on one folder, the replacement of a
// file and its new lock with another start's look at the files.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
    {
        const std::string path = folder + "/.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// The file opened and locked for this process; -1 with errno when it cannot
// be opened or locked, EWOULDBLOCK when a live process holds it. Opened for
// writing: on NFS flock is carried out as an fcntl lock, whose exclusive
// kind needs that, so the lock holds there as on a local folder. A file
// this user may only read is opened for reading: a local lock needs no
// more, and on NFS its lock is refused, so the file stays.
int LockFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// The whole file, read through the descriptor that holds its lock: closing
// another one of the same file lets an fcntl lock go. False, with errno,
// when it cannot be read.
bool ReadAll(int fd, std::string& content)
{
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buf, static_cast<size_t>(n));
        at += n;
    }
}

// Renames from to to unless to exists (EEXIST then): a file set aside
// earlier is never replaced.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a link fails alike on a name taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

// Removes the file, or with a suffix sets it aside under its name with the
// suffix, that name taken with ".2", ".3", ... before the suffix; then lets
// its lock (fd) go. False, with the reason, when the file stays as it was;
// aside: the name it went to.
bool DropFile(const std::string& path, int fd, const char* asideSuffix, std::string& error,
              std::string* aside = nullptr)
{
    int result = 0;
    if (asideSuffix == nullptr) {
        result = ::unlink(path.c_str());
    } else {
        for (int n = 1;; ++n) {
            const std::string to = path + (n == 1 ? std::string() : "." + std::to_string(n)) + asideSuffix;
            result = RenameNoReplace(path, to);
            if (result == 0 && aside != nullptr)
                *aside = to;
            if (result == 0 || errno != EEXIST || n == 1000)
                break;
        }
    }
    const bool done = result == 0 || errno == ENOENT;
    if (!done)
        error = std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return done;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Records "<key> <length>\n<bytes>\n", in the order written.
class KeptWriter {
public:
    void Put(const char* key, std::string_view bytes)
    {
        m_out += key;
        m_out += ' ';
        m_out += std::to_string(bytes.size());
        m_out += '\n';
        m_out.append(bytes);
        m_out += '\n';
    }
    void Put(const char* key, long long v) { Put(key, std::to_string(v)); }
    void PutReal(const char* key, double v)
    {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        Put(key, std::string_view(buf));
    }
    // The series' values as the store keeps them, in the node's value type.
    void PutValues(const CValueNode& node)
    {
        std::string bytes(node.values.size() * static_cast<size_t>(ValueWidth(node.valueType)), '\0');
        ZrSeriesBytes::Pack(node, 0, node.values.size(), bytes.data());
        Put("node.values", bytes);
    }
    // The content with its sum last.
    std::string Finish()
    {
        const std::string sum = Hex(Sum(m_out));
        Put("end", sum);
        return std::move(m_out);
    }

private:
    std::string m_out;
};

struct KeptNode {
    std::unique_ptr<CValueNode> node;
    std::string values;
};

using KeptOp = std::map<std::string, std::string>;

// The user's saved integration, whole: its values and operations.
void PutIntegral(KeptWriter& w, IntegralInfo& m)
{
    w.Put("integralSaved", 1);
    w.PutReal("integral.width", m.Width);
    w.PutReal("integral.slope", m.Slope);
    w.PutReal("integral.drift", m.Drift);
    w.PutReal("integral.tdbl", m.TDBL);
    w.PutReal("integral.minHeight", m.MinHeight);
    w.PutReal("integral.minArea", m.MinArea);
    w.Put("integral.risingTrend", m.RisingTrend);
    w.Put("integral.baseline", m.baselinechromguid);
    for (ZrIntegralOp* op : m.GetOps()) {
        w.Put("op", static_cast<int>(op->GetType()));
        w.PutReal("op.value", op->GetValue());
        w.Put("op.aIndex", op->GetPointA().index);
        w.PutReal("op.aX", op->GetPointA().x);
        w.PutReal("op.aY", op->GetPointA().y);
        w.Put("op.bIndex", op->GetPointB().index);
        w.PutReal("op.bX", op->GetPointB().x);
        w.PutReal("op.bY", op->GetPointB().y);
        w.Put("op.name", op->m_name);
        w.Put("op.guid", op->m_guid);
        w.Put("op.sort", op->SortIndex);
    }
}

void ReadIntegral(std::map<std::string, std::string>& f, std::vector<KeptOp>& ops, IntegralInfo& m)
{
    const auto real = [](std::map<std::string, std::string>& r, const char* key) {
        return std::strtod(r[key].c_str(), nullptr);
    };
    m.m_guid = f["integral"];
    m.m_name = f["integralName"];
    m.Width = real(f, "integral.width");
    m.Slope = real(f, "integral.slope");
    m.Drift = real(f, "integral.drift");
    m.TDBL = real(f, "integral.tdbl");
    m.MinHeight = real(f, "integral.minHeight");
    m.MinArea = real(f, "integral.minArea");
    m.RisingTrend = std::atoi(f["integral.risingTrend"].c_str());
    m.baselinechromguid = f["integral.baseline"];
    for (KeptOp& o : ops) {
        auto* op = new ZrIntegralOp(real(o, "op.value"), static_cast<ChromOpType>(std::atoi(o["op"].c_str())));
        op->SetPointA(ZrFPoint(std::atoi(o["op.aIndex"].c_str()), real(o, "op.aX"), real(o, "op.aY"), ZrFPoint::None));
        op->SetPointB(ZrFPoint(std::atoi(o["op.bIndex"].c_str()), real(o, "op.bX"), real(o, "op.bY"), ZrFPoint::None));
        op->m_name = o["op.name"];
        op->m_guid = o["op.guid"];
        op->SortIndex = std::atoi(o["op.sort"].c_str());
        m.GetOps().push_back(op);
    }
}

// The records of a whole file; false when it is not one (unknown format,
// cut short, damaged).
bool ReadRecords(const std::string& content, std::map<std::string, std::string>& fields,
                 std::vector<KeptNode>& nodes, std::vector<KeptOp>& ops)
{
    size_t at = 0;
    bool first = true;
    while (at < content.size()) {
        const size_t recordStart = at;
        const size_t blank = content.find(' ', at);
        const size_t eol = content.find('\n', at);
        if (blank == std::string::npos || eol == std::string::npos || blank > eol)
            return false;
        const std::string key = content.substr(at, blank - at);
        char* end = nullptr;
        const unsigned long long length = std::strtoull(content.c_str() + blank + 1, &end, 10);
        if (end != content.c_str() + eol || length > content.size() - eol - 1 ||
            content.size() - eol - 1 - length < 1 || content[eol + 1 + length] != '\n')
            return false;
        const std::string value = content.substr(eol + 1, length);
        at = eol + 1 + length + 1;
        if (first) {
            if (key != "format" || value != kFormat)
                return false;
            first = false;
            continue;
        }
        if (key == "end")
            return at == content.size() && value == Hex(Sum(std::string_view(content).substr(0, recordStart)));
        if (key == "node") {
            nodes.push_back({std::make_unique<CValueNode>(), {}});
            nodes.back().node->kind = std::atoi(value.c_str());
        } else if (key.rfind("node.", 0) == 0) {
            if (nodes.empty())
                return false;
            CValueNode& node = *nodes.back().node;
            if (key == "node.name")
                node.name = value;
            else if (key == "node.text")
                node.text = value;
            else if (key == "node.guid")
                node.guid = value;
            else if (key == "node.type")
                node.valueType = std::atoi(value.c_str());
            else if (key == "node.values")
                nodes.back().values = value;
        } else if (key == "op") {
            ops.push_back({{key, value}});
        } else if (key.rfind("op.", 0) == 0) {
            if (ops.empty())
                return false;
            ops.back()[key] = value;
        } else {
            fields[key] = value;
        }
    }
    return false;
}

// The series of a node from its packed values; false when they do not fit
// its value type.
bool Unpack(KeptNode& kept)
{
    CValueNode& node = *kept.node;
    const int width = ValueWidth(node.valueType);
    if (width == 0 ? !kept.values.empty() : kept.values.size() % static_cast<size_t>(width) != 0)
        return false;
    const size_t count = width == 0 ? 0 : kept.values.size() / static_cast<size_t>(width);
    ZrSeriesBytes::Append(kept.values.data(), node.valueType, count, node.values);
    node.number = static_cast<int>(count);
    return true;
}

}  // namespace

std::string IC_ChromatogramMgr::GetKeptFolder()
{
    return ZrTool::GetApplicationPath() + "/PendingChrom";
}

bool IC_ChromatogramMgr::WriteKeptFile(IC_Chromatogram* c, bool rest, const std::string& awaited, bool saved,
                                       KeptFile& file, std::string& error)
{
    if (!IsFileName(c->m_guid)) {
        error = "GUID " + c->m_guid + " cannot name a file";
        CHROMLOG(ERROR) << "chromatogram " << c->m_name << " has no usable GUID (" << c->m_guid
                        << "): it is kept in memory only";
        return false;
    }
    const std::string folder = GetKeptFolder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder + ": " + std::strerror(errno);
        CHROMLOG(ERROR) << "cannot create " << folder << ": " << std::strerror(errno);
        return false;
    }
    KeptWriter w;
    w.Put("format", kFormat);
    w.Put("rest", rest ? 1 : 0);
    {
        // One state of the values the check code covers.
        ZrCSLock peaks(c->GetPeakLock());
        w.Put("rowMissing", c->m_rowMissing ? 1 : 0);
        w.Put("guid", c->m_guid);
        w.Put("name", c->m_name);
        w.Put("task", c->m_taskGuid);
        w.Put("seq", c->m_seqGuid);
        w.Put("project", c->m_projectGuid);
        w.Put("sampleName", c->m_sampleName);
        w.Put("sampleType", static_cast<int>(c->m_sampleType));
        w.Put("created", static_cast<long long>(c->m_createTime));
        w.Put("ended", static_cast<long long>(c->m_endTime));
        w.Put("modified", static_cast<long long>(c->m_lastModifyTime));
        w.Put("state", c->GetState());
        w.Put("loops", c->m_loopCount);
        w.Put("injectVol", c->m_injectVol);
        w.Put("injectTime", c->m_injectTime);
        w.Put("vial", c->m_vialNum);
        w.Put("curIndex", c->m_curIndex);
        w.Put("fileName", c->m_fileName);
        w.Put("calibrate", c->m_calibrateGuid);
        w.Put("sst", c->m_sstGuid);
        w.Put("yUnit", c->m_yUnit);
        w.Put("yUnitStr", c->m_yUnitStr);
        w.Put("integrated", c->m_integrated ? 1 : 0);
        w.PutReal("dilFactor", c->m_dilFactor);
        w.PutReal("sampleVol", c->m_sampleVol);
        w.PutReal("mateVol", c->m_mateVol);
        w.PutReal("istdVol", c->m_istdVol);
        w.Put("printTemplate", c->m_printTemplateGuid);
        w.Put("headers", c->m_showHeaders);
        w.Put("sampleID", c->m_sampleID);
        w.Put("hz", c->m_hz);
        w.Put("del", c->m_del);
        // The fields of those its row may not hold.
        w.Put("owed", c->GetOwed());
        // The integration the user saved, whole; else the method it was
        // integrated with, or waits for. A run without a library method had
        // the defaults, which have no name.
        if (saved && c->m_keptIntegral) {
            w.Put("integral", c->m_keptIntegral->m_guid);
            w.Put("integralName", c->m_keptIntegral->m_name);
            PutIntegral(w, *c->m_keptIntegral);
        } else if (awaited.empty()) {
            w.Put("integral", c->GetIntegral()->m_guid);
            w.Put("integralName", c->GetIntegral()->m_name);
        } else {
            w.Put("integral", awaited);
        }
        w.Put("code", ZrDBTool::ChromStore().GetCheckCode(c));
    }
    for (CValueNode* node : c->GetNodes()) {
        // The series must not grow while it is written.
        ZrCSLock lock(*c);
        w.Put("node", node->kind);
        w.Put("node.name", node->name);
        w.Put("node.text", node->text);
        w.Put("node.guid", node->guid);
        w.Put("node.type", node->valueType);
        w.PutValues(*node);
    }
    const std::string path = folder + "/" + c->m_guid + kSuffix;
    const std::string content = w.Finish();
    // The file is either the last whole content or the new one, and it is
    // this process's from the moment it is there.
    FolderLock folderLock(folder);
    if (!ZrWriteFileAtomic(path, content, &error)) {
        CHROMLOG(ERROR) << "谱图“" << c->m_name << "”无法写入待存文件 " << path << ": " << error;
        error = path + ": " + error;
        return false;
    }
    file.path = path;
    file.fd = LockFile(path);
    if (file.fd < 0) {
        error = path + ": cannot lock: " + std::strerror(errno);
        CHROMLOG(WARNING) << error;
    }
    return true;
}

IC_Chromatogram* IC_ChromatogramMgr::ReadKeptFile(const std::string& content, bool& rest, std::string& awaited,
                                                  bool& saved)
{
    std::map<std::string, std::string> f;
    std::vector<KeptNode> nodes;
    std::vector<KeptOp> ops;
    if (!ReadRecords(content, f, nodes, ops))
        return nullptr;
    for (KeptNode& n : nodes)
        if (!Unpack(n))
            return nullptr;
    const auto number = [&f](const char* key) { return std::atoll(f[key].c_str()); };
    const auto real = [&f](const char* key) { return std::strtod(f[key].c_str(), nullptr); };
    auto c = std::make_unique<IC_Chromatogram>();
    rest = number("rest") != 0;
    c->m_rowMissing = number("rowMissing") != 0;
    c->m_guid = f["guid"];
    c->m_name = f["name"];
    c->m_taskGuid = f["task"];
    c->m_seqGuid = f["seq"];
    c->m_projectGuid = f["project"];
    c->m_sampleName = f["sampleName"];
    c->m_sampleType = static_cast<SampleType>(number("sampleType"));
    c->m_createTime = static_cast<std::time_t>(number("created"));
    c->m_endTime = static_cast<std::time_t>(number("ended"));
    c->m_lastModifyTime = static_cast<std::time_t>(number("modified"));
    c->m_state = static_cast<int>(number("state"));
    c->m_loopCount = static_cast<int>(number("loops"));
    c->m_injectVol = static_cast<int>(number("injectVol"));
    c->m_injectTime = static_cast<int>(number("injectTime"));
    c->m_vialNum = static_cast<int>(number("vial"));
    c->m_curIndex = static_cast<int>(number("curIndex"));
    c->m_fileName = f["fileName"];
    c->m_calibrateGuid = f["calibrate"];
    c->m_sstGuid = f["sst"];
    c->m_yUnit = static_cast<int>(number("yUnit"));
    c->m_yUnitStr = f["yUnitStr"];
    c->m_integrated = number("integrated") != 0;
    c->m_dilFactor = real("dilFactor");
    c->m_sampleVol = real("sampleVol");
    c->m_mateVol = real("mateVol");
    c->m_istdVol = real("istdVol");
    c->m_printTemplateGuid = f["printTemplate"];
    c->m_showHeaders = f["headers"];
    c->m_sampleID = f["sampleID"];
    c->m_hz = static_cast<int>(number("hz"));
    c->m_del = static_cast<int>(number("del"));
    c->m_owed = static_cast<unsigned>(number("owed")) & IC_Chromatogram::Owed_All;
    // A file whose values do not give its code was changed outside the
    // program: it is not stored as the run's data.
    if (c->m_guid.empty() || ZrDBTool::ChromStore().GetCheckCode(c.get()) != f["code"])
        return nullptr;
    awaited.clear();
    saved = f["integralSaved"] == "1";
    if (saved) {
        IntegralInfo own;
        ReadIntegral(f, ops, own);
        c->GetIntegral()->SetValue(own);
    } else if (IntegralInfo* method = ZrIntegralMgr::GetInstance()->GetIntegral(f["integral"]))
        c->GetIntegral()->SetValue(*method);
    else if (f.count("integralName") != 0 && f["integralName"].empty())
        c->GetIntegral()->m_guid = f["integral"];
    else
        awaited = f["integral"];
    for (KeptNode& n : nodes)
        c->AddDataNode(n.node.release());
    c->m_detailsLoaded = true;
    return c.release();
}

std::string IC_ChromatogramMgr::DropKeptFiles(KeptStore& kept, bool stored, std::string* aside)
{
    std::string failed;
    auto drop = [&](KeptFile& file, std::string* to) {
        const std::string path = file.path;
        const bool own = kept.chrom != nullptr && BaseName(path) == kept.chrom->m_guid + kSuffix;
        const int fd = file.fd;
        file = KeptFile();
        std::string error;
        if (!path.empty() && !DropFile(path, fd, stored && own ? nullptr : stored ? ".stored" : ".bad", error, to)) {
            CHROMLOG(WARNING) << "cannot remove or set aside " << path << ": " << error;
            failed += "\n" + path + "（" + error + "）";
        }
    };
    drop(kept.file, aside);
    for (KeptFile& copy : kept.copies)
        drop(copy, nullptr);
    kept.copies.clear();
    return failed;
}

void IC_ChromatogramMgr::TellUndropped(const std::string& failed)
{
    // Left behind, it is found again at every start: the user is told where.
    if (!failed.empty())
        Tell("以下已存入数据库的谱图的待存文件无法删除：" + failed);
}

bool IC_ChromatogramMgr::IsKeptFileThere(const KeptFile& file)
{
    struct stat held {};
    struct stat there {};
    return file.fd >= 0 && ::fstat(file.fd, &held) == 0 && ::stat(file.path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

void IC_ChromatogramMgr::RestoreKept()
{
    const std::string folder = GetKeptFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        // None kept yet; else its files stay for a start that can list them.
        const int error = errno;
        if (error != ENOENT)
            Tell("待存谱图文件夹无法读取，其中的谱图未存库，仍留在原处：\n" + folder + "（" +
                 std::strerror(error) + "）");
        return;
    }
    std::vector<std::string> files;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > std::strlen(kSuffix) && name.ends_with(kSuffix))
            files.push_back(name);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    // One entry per chromatogram, by the GUID its files hold.
    std::vector<KeptStore> found;
    std::string stuck;
    std::string unread;
    for (const std::string& name : files) {
        KeptFile file{folder + "/" + name, -1};
        int error = 0;
        {
            FolderLock folderLock(folder);
            file.fd = LockFile(file.path);
            error = errno;
        }
        // Stored and removed by its workstation meanwhile.
        if (file.fd < 0 && error == ENOENT)
            continue;
        std::string content;
        if (file.fd >= 0 && !ReadAll(file.fd, content)) {
            error = errno;
            ::close(file.fd);
            file.fd = -1;
        }
        if (file.fd < 0) {
            // Not read, so not known to be damaged: it stays where it is
            // for a start that can read it, and the user is told; a live
            // workstation that holds it stores it itself.
            const std::string why = error == EWOULDBLOCK ? "由另一运行中的工作站保管" : std::strerror(error);
            CHROMLOG(WARNING) << "待存谱图文件 " << file.path << " 无法读取或锁定，未存库: " << why;
            if (error != EWOULDBLOCK)
                unread += "\n" + file.path + "（" + why + "）";
            continue;
        }
        bool rest = false;
        std::string awaited;
        bool saved = false;
        IC_Chromatogram* c = ReadKeptFile(content, rest, awaited, saved);
        if (c == nullptr) {
            // Kept aside for a look; never stored as it stands.
            CHROMLOG(ERROR) << "待存谱图文件 " << file.path << " 不完整或已被改动，未存库";
            std::string error;
            if (!DropFile(file.path, file.fd, ".bad", error))
                stuck += "\n" + file.path + "（" + error + "）";
            continue;
        }
        auto same = std::find_if(found.begin(), found.end(),
                                 [&](const KeptStore& k) { return k.chrom->m_guid == c->m_guid; });
        if (same == found.end()) {
            KeptStore k;
            k.chrom = c;
            k.rest = rest;
            k.awaited = awaited;
            k.saved = saved;
            k.file = std::move(file);
            found.push_back(std::move(k));
            continue;
        }
        // A copy: the file named after the chromatogram is the one its
        // program last wrote.
        if (name == c->m_guid + kSuffix) {
            std::swap(same->chrom, c);
            same->rest = rest;
            same->awaited = awaited;
            same->saved = saved;
            std::swap(same->file, file);
        }
        CHROMLOG(WARNING) << "待存谱图文件 " << file.path << " 是谱图“" << c->m_name << "”的副本";
        delete c;
        same->copies.push_back(std::move(file));
    }
    if (!stuck.empty())
        Tell("以下待存谱图文件不完整或已被改动，未存库，且无法移开：" + stuck);
    if (!unread.empty())
        Tell("以下待存谱图文件无法读取或锁定，未存库，仍留在原处：" + unread);

    std::vector<KeptStore> restored;
    for (KeptStore& k : found) {
        IC_Chromatogram* c = k.chrom;
        IC_Chromatogram* listed = nullptr;
        {
            std::lock_guard lock(m_lock);
            for (IC_Chromatogram* other : m_chroms)
                if (other->m_guid == c->m_guid)
                    listed = other;
        }
        // Stored before the file went, or only in part: the store, read
        // back against the file, decides whether the file goes.
        const bool storedIntegral = listed != nullptr && listed->IsIntegral();
        if (listed != nullptr) {
            // The listed run, as the store holds its row (a rename made
            // since, here or at another workstation; a row changed outside
            // the program, which shows falsified) and its display range,
            // takes the file's series and integration in place of the
            // file's copy. Its row's code is compared first, as a detail
            // load does, before it changes.
            listed->CheckStoredCode();
            std::vector<CValueNode*> nodes;
            {
                ZrCSLock data(*c);
                nodes.swap(c->m_nodes);
            }
            for (CValueNode* node : nodes)
                listed->AddDataNode(node);
            // A change of the row its file holds alone goes in with the store.
            listed->TakeOwed(*c);
            listed->GetIntegral()->SetValue(*c->GetIntegral());
            listed->m_detailsLoaded = true;
            if (!ZrDBTool::ChromStore().ReadShowRange(listed))
                CHROMLOG(WARNING) << "谱图“" << listed->m_name << "”的显示范围未能读出";
            delete c;
            c = listed;
            k.chrom = listed;
            k.reload = !k.rest;
        }
        CHROMLOG(WARNING) << "谱图“" << c->m_name << "”由待存文件恢复，存库中";
        if (!k.rest) {
            k.awaited.clear();
        } else if (k.awaited.empty()) {
            // Integrated as at the end of its run, for the store that follows.
            c->PeakIntegral(false, false);
        } else if (!storedIntegral) {
            // Never with another method: the store waits for its own. One
            // the store holds already stays, told as the store takes it.
            const std::string text =
                "谱图“" + c->m_name + "”的积分方法未找到，暂不积分；该方法可用后再积分并存储积分结果";
            CHROMLOG(WARNING) << "谱图“" << c->m_name << "”等待积分方法 " << k.awaited;
            Tell(text);
        }
        AppendChrom(c);
        // Stored next: a file it cannot write meanwhile is not told.
        k.storing = true;
        restored.push_back(std::move(k));
    }
    for (KeptStore& k : restored) {
        IC_Chromatogram* c = k.chrom;
        const bool rest = k.rest;
        Keep(c, rest, std::move(k));
    }
    if (!restored.empty())
        StorePending();
    TellUndropped(TakeUndropped());
}
