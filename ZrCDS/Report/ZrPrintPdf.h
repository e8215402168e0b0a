#pragma once
// Base of every report writer: an ordered list of report items plus a
// header item drawn at the top of every page, turned into one PDF file by
// the PDF writer. Also the entry points that export reports of several
// chromatograms at once, and the file-name cleaning they use.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IC_Chromatogram;
class ZrMethod_Analyse;
class ZrDynaPdfTool;
class ZrPrintPdfItem;
class ZrPrintTemplate;
struct ZrPrintTemplateItem_Font;

class ZrPrintPdf {
public:
    ZrPrintPdf();
    virtual ~ZrPrintPdf();
    ZrPrintPdf(const ZrPrintPdf&) = delete;
    ZrPrintPdf& operator=(const ZrPrintPdf&) = delete;

    // Builds the document and writes it to path; false (logged, nothing
    // left at path) when it could not be written.
    virtual bool CreatePdf(const std::string& path);
    virtual void FillItems() {}

    void AddPdfItem(ZrPrintPdfItem* item);
    void SetHeaderItem(ZrPrintPdfItem* item);
    ZrPrintPdfItem* GetHeaderItem() { return m_header; }
    void UpdateTemplate(ZrPrintTemplate* t) { m_template = t; }
    ZrPrintTemplate* GetTemplate() { return m_template; }
    ZrDynaPdfTool* GetTool() { return m_tool.get(); }

    // The analysis method a chromatogram was run with (its method copy), for
    // the method section and the method name of the file information: the
    // one given for it here, else the chromatogram's own; null when none.
    void SetAnalyseMethod(IC_Chromatogram* chrom, ZrMethod_Analyse* method);
    ZrMethod_Analyse* GetAnalyseMethod(IC_Chromatogram* chrom) const;
    const std::vector<ZrPrintPdfItem*>& GetItems() const { return m_items; }
    // The height left below the page header on a fresh page (a dry run).
    int GetTotalHeight();
    int GetPagesCount();
    // The page-start hook: draws the header item.
    void NewPage();
    void ReleasePdf();
    void ClearItems();

    // A template line font as a PDF font: default face, size |Height| and
    // the weight in the style word's weight bits.
    static ZrPdfFont ToPdfFont(const ZrPrintTemplateItem_Font& font);
    // Fonts of the report texts.
    static ZrPdfFont TextFont();
    static ZrPdfFont BoldFont(double size = 10);

    // Makes name usable as one file name: the Windows-reserved characters
    // and control characters become '_', the name is cut to 255 bytes (at
    // a character boundary, keeping room for a ".pdf" suffix when asked);
    // "", "." and ".." become "_".
    static void LegitimateFileName(std::string& name, size_t reserve = 0);
    // The folder of the reports' temporary files, private to the user
    // (mode 0700); false (logged) when it cannot be made so.
    static bool EnsureTempFolder();
    static std::string GetTempFolder();
    // Copies from to to: the copy is written under a temporary name beside
    // the target, then linked into place (an existing file is kept: EEXIST)
    // or, with replace, renamed over it. False (errno kept) on failure.
    static bool PublishFile(const std::string& from, const std::string& to,
                            bool replace = false);

    // Keeps t as the chromatogram's print template; a chromatogram whose
    // row refused it keeps its own (logged) and is added to refused.
    static void KeepTemplate(ZrPrintTemplate* t, IC_Chromatogram* c, std::vector<IC_Chromatogram*>& refused);
    // "以下谱图打印模板保存失败：" with the names, one a line; "" for none.
    static std::string TemplateNotStored(const std::vector<IC_Chromatogram*>& refused);

    // The interactive entry points (the user's print right, a printer or a
    // target chosen in a dialog, failures told in message boxes); true on
    // success. One report per chromatogram, printed:
    static bool DoPrintChroms(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list);
    // Exported: oneFile, all in one file the user names; else one file per
    // chromatogram in a folder the user picks.
    static bool DoPrintPdfChroms(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                 bool oneFile);
    // The chart pictures, perPage to a page: printed, or exported to a file.
    static bool DoPrintChromImages(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                   int perPage);
    static bool DoPrintPdfChromImages(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                      int perPage);

    // One report per chromatogram into folder, each named after its
    // chromatogram; a name already taken gets " (2)", " (3)"... Reports that
    // failed are listed in errors ("name(code) " each), then the
    // chromatograms that did not keep t as their template. True when every
    // chromatogram was exported and kept it.
    static bool DoPrintPdfChromsToFolder(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                         const std::string& folder, std::string& errors,
                                         std::vector<std::string>* written = nullptr);
    // All chromatograms in one document at path (an existing file is kept
    // unless replace is set). False also when a chromatogram did not keep t
    // as its template (the file is written; error names them).
    static bool DoPrintPdfChromsToFile(ZrPrintTemplate* t, std::vector<IC_Chromatogram*>& list,
                                       const std::string& path, bool replace,
                                       std::string& error);
    // The chart pictures, perPage to a page, into path.
    static bool DoPrintPdfChromImagesToFile(ZrPrintTemplate* t,
                                            std::vector<IC_Chromatogram*>& list, int perPage,
                                            const std::string& path, bool replace,
                                            std::string& error);

protected:
    std::vector<ZrPrintPdfItem*> m_items;
    ZrPrintTemplate* m_template = nullptr;
    ZrPrintPdfItem* m_header = nullptr;
    std::unique_ptr<ZrDynaPdfTool> m_tool;
    std::map<IC_Chromatogram*, ZrMethod_Analyse*> m_methods;
};
