/*
 * Turns a list of report items into a PDF and moves finished PDFs to where the user wants them.
 * CreatePdf starts a new writer, lets the derived class fill the item list, draws the items in
 * order and hands over the footer settings before the output is written. The static export
 * functions lock the chromatograms, build the report in a temporary file and only then copy or
 * rename it to its target, so a failed build does not touch an existing file. PublishFile and
 * Replace report their failures through errno, which the exports use for retries and messages.
 */
#include "ZrCDS/Report/ZrPrintPdf.h"

#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdfItem.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

ZrPrintPdf::ZrPrintPdf() = default;

// The report owns its items and its header and deletes them here. An item must therefore be added
// only once and must not also serve as the header. The template and the analysis methods are not
// deleted.
ZrPrintPdf::~ZrPrintPdf()
{
    ReleasePdf();
    ClearItems();
    delete m_header;
}

// The header item is kept; it is replaced only through SetHeaderItem.
void ZrPrintPdf::ClearItems()
{
    for (ZrPrintPdfItem* item : m_items)
        delete item;
    m_items.clear();
}

// Takes ownership. Items are drawn in the order they were added, and null is ignored.
void ZrPrintPdf::AddPdfItem(ZrPrintPdfItem* item)
{
    if (item != nullptr)
        m_items.push_back(item);
}

void ZrPrintPdf::SetHeaderItem(ZrPrintPdfItem* item)
{
    // Without this check, setting the current header again would delete it and keep a dangling
    // pointer. Passing null removes the header.
    if (item == m_header)
        return;
    delete m_header;
    m_header = item;
}

void ZrPrintPdf::SetAnalyseMethod(IC_Chromatogram* chrom, ZrMethod_Analyse* method)
{
    m_methods[chrom] = method;
}

ZrMethod_Analyse* ZrPrintPdf::GetAnalyseMethod(IC_Chromatogram* chrom) const
{
    if (chrom == nullptr)
        return nullptr;
    // An entry wins even when its method is null, so setting null for a chromatogram hides the
    // method it carries itself.
    if (auto it = m_methods.find(chrom); it != m_methods.end())
        return it->second;
    return chrom->GetAnalyseMed();
}

// Reached through the writer's m_onNewPage callback, which both CreatePdf and GetTotalHeight
// install.
void ZrPrintPdf::NewPage()
{
    if (m_header != nullptr)
        m_header->Draw();
}

void ZrPrintPdf::ReleasePdf()
{
    if (m_tool) {
        m_tool->ClosePdf();
        m_tool.reset();
    }
}

// The writer stays in place after a successful CreatePdf, so the count can still be asked for
// then; before a build or after ReleasePdf it is 0.
int ZrPrintPdf::GetPagesCount()
{
    return m_tool ? m_tool->GetPagesCount() : 0;
}

bool ZrPrintPdf::CreatePdf(const std::string& path)
{
    m_tool.reset();
    m_tool = std::make_unique<ZrDynaPdfTool>();
    // Installed before the first page is begun, so that page can get its header too.
    m_tool->m_onNewPage = [this] { NewPage(); };
    if (!m_tool->Init()) {
        REPORTLOG(WARNING) << "report " << path << ": the PDF writer did not start";
        return false;
    }
    // Runs with the writer already started, so an override may use GetTool or measure with
    // GetTotalHeight. Items added before CreatePdf stay in the list.
    FillItems();
    m_tool->NewPage();
    for (ZrPrintPdfItem* item : m_items)
        item->Draw();
    m_tool->EndPage();

    // The footer is handed over after the items are drawn but ahead of Flush. Without a header
    // record the writer keeps its own footer settings.
    if (m_header != nullptr && m_header->GetHeaderRecord() != nullptr) {
        const ZrPrintTemplateItem_Header* h = m_header->GetHeaderRecord();
        m_tool->m_bFooter = h->bPrintFooter;
        m_tool->m_footerMode = h->FooterMode;
        m_tool->m_footerTexts = h->FooterInfos;
        m_tool->m_footerFonts.clear();
        for (const ZrPrintTemplateItem_Font& f : h->FooterFonts)
            m_tool->m_footerFonts.push_back(ToPdfFont(f));
        // The count never exceeds the texts there are: a FooterCount of 5 with three texts gives
        // 3.
        m_tool->m_footerCount =
            std::min<int>(h->FooterCount, int(h->FooterInfos.size()));
    }
    m_tool->Flush();
    if (!m_tool->Output2File(path) || !m_tool->ClosePdf()) {
        REPORTLOG(WARNING) << "report " << path << " not written";
        return false;
    }
    return true;
}

// Sets the current writer aside and starts a throwaway one, so it can be called in the middle of a
// build without disturbing the document. The header item has to be set beforehand, or its height
// is not taken off. Gives 0 when the throwaway writer cannot start a page.
int ZrPrintPdf::GetTotalHeight()
{
    std::unique_ptr<ZrDynaPdfTool> kept = std::move(m_tool);
    m_tool = std::make_unique<ZrDynaPdfTool>();
    m_tool->m_onNewPage = [this] { NewPage(); };
    int left = 0;
    if (m_tool->Init() && m_tool->NewPage() && m_tool->m_page)
        left = m_tool->m_page->GetLeftHeight();
    m_tool->EndPage();
    m_tool.reset();
    m_tool = std::move(kept);
    return left;
}

ZrPdfFont ZrPrintPdf::ToPdfFont(const ZrPrintTemplateItem_Font& font)
{
    ZrPdfFont pdf;
    // Only weight and height are taken from the template font. Height may be negative: -12 and 12
    // both give size 12.
    pdf.m_style = font.Weight << ZrPdfFont::kStyleWeightShift;
    pdf.m_size = std::abs(font.Height);
    return pdf;
}

ZrPdfFont ZrPrintPdf::TextFont()
{
    return ZrPdfFont();
}

ZrPdfFont ZrPrintPdf::BoldFont(double size)
{
    ZrPdfFont font;
    font.m_style = 600 << ZrPdfFont::kStyleWeightShift;
    font.m_size = size;
    return font;
}

void ZrPrintPdf::LegitimateFileName(std::string& name, size_t reserve)
{
    static const std::string kReserved = "\\/:*?\"<>|";
    // "a/b:c" becomes "a_b_c". Bytes of 0x80 and above pass unchanged, so UTF-8 names survive.
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kReserved.find(c) != std::string::npos)
            c = '_';
    }
    // A reserve of 16 leaves 239 bytes for the name; a reserve of 255 or more still leaves 1.
    const size_t limit = 255 > reserve ? 255 - reserve : 1;
    if (name.size() > limit) {
        // If the first byte to be dropped continues a character, the cut moves back to that
        // character's lead byte and drops it whole. With a limit of 239 and a three-byte character
        // at 238 to 240, the name ends up 238 bytes long.
        size_t cut = limit;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // Checked last because the cut itself can empty the name, when its first character does not
    // fit the limit.
    if (name.empty() || name == "." || name == "..")
        name = "_";
}

std::string ZrPrintPdf::GetTempFolder()
{
    return ZrTool::GetApplicationPath() + "/Temp";
}

bool ZrPrintPdf::EnsureTempFolder()
{
    const std::string folder = GetTempFolder();
    // An existing folder is no error here, but mkdir leaves its owner and mode as they were, so
    // both are checked below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        REPORTLOG(WARNING) << "cannot make " << folder << ": " << std::strerror(errno);
        return false;
    }
    struct stat st{};
    // lstat does not follow a symbolic link, so a link named Temp is refused even if it points to
    // a folder.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        REPORTLOG(WARNING) << folder << " is not a folder of this user";
        return false;
    }
    // Any permission for group or others counts: a mode of 0755 leaves 055 under the mask and is
    // reduced to 0700.
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        REPORTLOG(WARNING) << "cannot make " << folder << " private: " << std::strerror(errno);
        return false;
    }
    return true;
}

bool ZrPrintPdf::PublishFile(const std::string& from, const std::string& to, bool replace)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string tmp = to + ".XXXXXX";
    // mkostemp writes the name it chose over the X's, so it needs a writable, null-terminated
    // buffer; the later rename, link and unlink use that name.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        // close may change errno, and the caller needs the reason the copy could not be created.
        const int e = errno;
        close(in);
        errno = e;
        return false;
    }
    bool ok = true;
    char buf[65536];
    ssize_t n;
    // Read ends the loop with 0 at the end of the file. An interrupted call (EINTR) keeps ok true
    // and is tried again; another error stops the copy.
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        // write may take less than it was given: after 40000 of 65536 bytes the next round
        // continues with the remaining 25536.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buf + done, size_t(n - done));
            if (w < 0)
                ok = errno == EINTR;
            else
                done += w;
        }
    }
    int e = ok ? 0 : errno;
    // The data is forced to disk before the file gets its final name, so that name does not appear
    // on an incompletely stored copy.
    if (ok && fsync(out) != 0) {
        ok = false;
        e = errno;
    }
    close(out);
    close(in);
    // Beside the target the copy is on the target's file system: a rename
    // replaces an existing file at once, a link never does.
    if (ok && (replace ? std::rename(name.data(), to.c_str()) : link(name.data(), to.c_str())) != 0) {
        ok = false;
        e = errno;
    }
    // After a link the file has two names and the temporary one must go, on success too. After a
    // successful rename the temporary name no longer exists.
    if (!ok || !replace)
        unlink(name.data());
    // Set last, since close and unlink may have changed errno. Callers compare it with EEXIST to
    // tell a taken name from a real failure.
    errno = e;
    return ok;
}

namespace {

// Puts from at to, over an existing file only when replace is set; a
// rename across file systems (EXDEV) falls back to a copy beside the target.
bool Replace(const std::string& from, const std::string& to, bool replace)
{
    // Tried only with replace set, because rename would overwrite the target. It moves the
    // temporary file away, while the copy below leaves it for the caller to remove.
    if (replace && std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    return ZrPrintPdf::PublishFile(from, to, replace);
}

}  // namespace

void ZrPrintPdf::KeepTemplate(ZrPrintTemplate* t, IC_Chromatogram* c, std::vector<IC_Chromatogram*>& refused)
{
    if (c->SetPrintTemplateGuid(t->m_guid))
        return;
    REPORTLOG(WARNING) << "the print template " << t->m_name << " was not stored for " << c->m_name;
    refused.push_back(c);
}

std::string ZrPrintPdf::TemplateNotStored(const std::vector<IC_Chromatogram*>& refused)
{
    // Callers take the empty text as success, so nothing may be put in front of the names when
    // there are none.
    if (refused.empty())
        return {};
    std::string text = "以下谱图打印模板保存失败：";
    for (IC_Chromatogram* c : refused)
        text += "\n" + c->m_name;
    return text;
}

bool ZrPrintPdf::DoPrintPdfChromsToFolder(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                          const std::string& folder, std::string& errors,
                                          std::vector<std::string>* written)
{
    errors.clear();
    if (t == nullptr || list.empty()) {
        errors = "请选择一个打印模板。";
        if (t != nullptr)
            errors = "至少添加一个谱图";
        return false;
    }
    struct stat st{};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(folder.c_str(), W_OK) != 0) {
        errors = "无效的目录，请重新选择";
        REPORTLOG(WARNING) << "export folder " << folder << " is not a writable folder";
        return false;
    }
    if (!EnsureTempFolder()) {
        errors = "导出失败";
        return false;
    }
    bool success = true;
    std::vector<IC_Chromatogram*> refused;
    // Each chromatogram is handled on its own: a failure is noted and the next one still gets its
    // turn. The locks last for one round only.
    for (IC_Chromatogram* c : list) {
        // Its peaks and calibration hold still while the report reads them.
        const ZrOrderedLocks locks = LockForReading({c});
        // The picture is drawn before the report is built from it. Its result is not checked, so a
        // picture that fails does not stop the report.
        ZrPrintChromPicture::ToImage2(c, t, -1, -1);
        KeepTemplate(t, c, refused);
        ZrPrintChromSingle report(c);
        report.UpdateTemplate(t);
        const std::string temp = c->GetTempPdfPath();
        if (!report.CreatePdf(temp)) {
            // CreatePdf returns no error code, so EIO stands in for it in the "name(code)" list.
            errors += c->m_name + "(" + std::to_string(EIO) + ") ";
            success = false;
            continue;
        }
        std::string base = c->m_name;
        // Keeps 16 of the 255 bytes free for the number and the extension; the longest such
        // ending, " (999).pdf", takes 10.
        LegitimateFileName(base, 16);
        bool done = false;
        int e = 0;
        // The publishing itself tests whether a name is free, so no file can slip in between a
        // check and the write. Two chromatograms both called "A" give "A.pdf" and "A (2).pdf". An
        // error other than EEXIST ends the search, since another name would not help.
        for (int n = 1; n < 1000 && !done; ++n) {
            const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
            const std::string target = folder + "/" + name + ".pdf";
            if (PublishFile(temp, target)) {
                done = true;
                if (written != nullptr)
                    written->push_back(target);
            } else if ((e = errno) != EEXIST) {
                break;
            }
        }
        std::remove(temp.c_str());
        if (!done) {
            REPORTLOG(WARNING) << "export of " << c->m_name << " into " << folder
                               << " failed: " << std::strerror(e);
            errors += c->m_name + "(" + std::to_string(e) + ") ";
            success = false;
        }
    }
    if (!success)
        errors += "导出失败";
    // These reports may well have been written; the result is still false so that the caller shows
    // the names.
    if (!refused.empty()) {
        if (!errors.empty())
            errors += "\n";
        errors += TemplateNotStored(refused);
        success = false;
    }
    return success;
}

bool ZrPrintPdf::DoPrintPdfChromsToFile(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                        const std::string& path, bool replace, std::string& error)
{
    if (t == nullptr || list.empty() || !EnsureTempFolder()) {
        // Tests the causes in the same order as the condition above, so what remains for the last
        // message is the temporary folder.
        error = t == nullptr ? "请选择一个打印模板。" : list.empty() ? "至少添加一个谱图" : "导出失败";
        return false;
    }
    // The whole list is locked in one call and stays locked until the function returns, because a
    // single document reads all of the chromatograms.
    const ZrOrderedLocks locks = LockForReading(list);
    std::vector<IC_Chromatogram*> refused;
    for (IC_Chromatogram* c : list) {
        ZrPrintChromPicture::ToImage2(c, t, -1, -1);
        KeepTemplate(t, c, refused);
    }
    ZrPrintChromMulti report(list);
    report.UpdateTemplate(t);
    // The combined document borrows the first chromatogram's temporary path; the list is known not
    // to be empty here.
    const std::string temp = list.front()->GetTempPdfPath();
    if (!report.CreatePdf(temp) || !Replace(temp, path, replace)) {
        REPORTLOG(WARNING) << "export into " << path << " failed: " << std::strerror(errno);
        std::remove(temp.c_str());
        error = "导出失败";
        return false;
    }
    // Needed after a copy, which leaves the temporary file behind; after a rename there is nothing
    // left to remove.
    std::remove(temp.c_str());
    error = TemplateNotStored(refused);
    return error.empty();
}

bool ZrPrintPdf::DoPrintPdfChromImagesToFile(ZrPrintTemplate* t,
                                             std::vector<IC_Chromatogram*>& list, int perPage,
                                             const std::string& path, bool replace,
                                             std::string& error)
{
    // The template is tested first because its m_guid names the temporary file below. All these
    // causes share one message.
    if (t == nullptr || perPage < 1 || list.empty() || !EnsureTempFolder()) {
        error = "导出失败";
        return false;
    }
    const ZrOrderedLocks locks = LockForReading(list);
    ZrPrintChromImages report(list, perPage, t);
    const std::string temp = GetTempFolder() + "/" + t->m_guid + ".pdf";
    if (!report.CreatePdf(temp) || !Replace(temp, path, replace)) {
        REPORTLOG(WARNING) << "picture export into " << path << " failed: " << std::strerror(errno);
        std::remove(temp.c_str());
        error = "导出失败";
        return false;
    }
    std::remove(temp.c_str());
    // The report object collects the refused chromatograms itself, so they are asked for after
    // CreatePdf has run.
    error = TemplateNotStored(report.TemplateRefused());
    return error.empty();
}
