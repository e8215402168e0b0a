#pragma once
// Section writers of chromatogram reports: each lays out one part of a
// section as text lines and tables in the PDF writer, from one chromatogram.
// Made on the stack by a report item, written once, discarded.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class IC_Chromatogram;
class ZrMethod_Analyse;
class ZrPrintPdfHelper;
class ZrDynaPdfTool;
class ZrPdfPageTable;
class ZrPrintTemplateItem_Header;

class ZrPrintPdfHelper_Chrom {
public:
    explicit ZrPrintPdfHelper_Chrom(IC_Chromatogram* chrom);
    virtual ~ZrPrintPdfHelper_Chrom() = default;
    // True when anything was written.
    virtual bool Write(ZrDynaPdfTool* tool) = 0;

    // "--" for values that are not finite numbers.
    static std::string Number(double value, const char* format = "%.6lf");
    // The name of the sequence that made the chromatogram ("" when none).
    static std::string SeqNameOf(const std::string& chromGuid);

protected:
    void WriteTitle(ZrDynaPdfTool* tool, const std::string& text);
    void WriteSubTitle(ZrDynaPdfTool* tool, const std::string& text);
    void WriteSubText(ZrDynaPdfTool* tool, const std::string& text);
    // A borderless two-column table of left-placed cells.
    static void WritePairs(ZrDynaPdfTool* tool,
                           const std::vector<std::pair<std::string, std::string>>& rows);

    IC_Chromatogram* m_chrom;
    ZrPdfFont m_titleFont;
    ZrPdfFont m_subTitleFont;
    ZrPdfFont m_textFont;
};

class ZrPrintPdfHelper_Header : public ZrPrintPdfHelper_Chrom {
public:
    ZrPrintPdfHelper_Header(IC_Chromatogram* chrom, std::string title, bool printTime)
        : ZrPrintPdfHelper_Chrom(chrom), m_title(std::move(title)), m_printTime(printTime)
    {
    }
    bool Write(ZrDynaPdfTool* tool) override;

private:
    std::string m_title;
    bool m_printTime;
};

class ZrPrintPdfHelper_HeaderCorp : public ZrPrintPdfHelper_Chrom {
public:
    ZrPrintPdfHelper_HeaderCorp(IC_Chromatogram* chrom, const ZrPrintTemplateItem_Header* header)
        : ZrPrintPdfHelper_Chrom(chrom), m_header(header)
    {
    }
    bool Write(ZrDynaPdfTool* tool) override;

private:
    const ZrPrintTemplateItem_Header* m_header;
};

// The analysis method's part of the method section: its name, column and
// mobile phase, and the sub-device sections the model factories write.
class ZrPrintPdfHelper_ChromMed_Analyse : public ZrPrintPdfHelper_Chrom {
public:
    ZrPrintPdfHelper_ChromMed_Analyse(IC_Chromatogram* chrom, ZrMethod_Analyse* method)
        : ZrPrintPdfHelper_Chrom(chrom), m_method(method)
    {
    }
    // The method name line.
    bool Write(ZrDynaPdfTool* tool) override;
    bool WriteBasic(ZrDynaPdfTool* tool);
    // One section per sub-device method whose factory has a writer; the
    // writers are handed to keep (they may refer to the picture files).
    bool WriteSubDevices(ZrDynaPdfTool* tool, std::vector<std::unique_ptr<ZrPrintPdfHelper>>& keep);

private:
    ZrMethod_Analyse* m_method;
};

// The file information: the method and calibration names, the acquisition
// times. Without withMethod the method name is left out (the report's
// method section prints it already).
class ZrPrintPdfHelper_ChromChromFile : public ZrPrintPdfHelper_Chrom {
public:
    ZrPrintPdfHelper_ChromChromFile(IC_Chromatogram* chrom, ZrMethod_Analyse* method, bool withMethod = true)
        : ZrPrintPdfHelper_Chrom(chrom), m_method(method), m_withMethod(withMethod)
    {
    }
    bool Write(ZrDynaPdfTool* tool) override;

private:
    ZrMethod_Analyse* m_method;
    bool m_withMethod;
};

class ZrPrintPdfHelper_ChromChromSample : public ZrPrintPdfHelper_Chrom {
public:
    ZrPrintPdfHelper_ChromChromSample(IC_Chromatogram* chrom, int flags)
        : ZrPrintPdfHelper_Chrom(chrom), m_flags(flags)
    {
    }
    bool Write(ZrDynaPdfTool* tool) override;

private:
    int m_flags;
};

class ZrPrintPdfHelper_ChromChromImage : public ZrPrintPdfHelper_Chrom {
public:
    using ZrPrintPdfHelper_Chrom::ZrPrintPdfHelper_Chrom;
    bool Write(ZrDynaPdfTool* tool) override;
};

class ZrPrintPdfHelper_ChromMed_Integral : public ZrPrintPdfHelper_Chrom {
public:
    using ZrPrintPdfHelper_Chrom::ZrPrintPdfHelper_Chrom;
    bool Write(ZrDynaPdfTool* tool) override;
    bool WriteRangeOps(ZrDynaPdfTool* tool);
    bool WriteManualOps(ZrDynaPdfTool* tool);

private:
    bool WriteOps(ZrDynaPdfTool* tool, bool manual);
};

class ZrPrintPdfHelper_Result : public ZrPrintPdfHelper_Chrom {
public:
    ZrPrintPdfHelper_Result(IC_Chromatogram* chrom, int flags)
        : ZrPrintPdfHelper_Chrom(chrom), m_flags(flags)
    {
    }
    bool Write(ZrDynaPdfTool* tool) override;

private:
    int m_flags;
};

class ZrPrintPdfHelper_NoiseDrift : public ZrPrintPdfHelper_Chrom {
public:
    using ZrPrintPdfHelper_Chrom::ZrPrintPdfHelper_Chrom;
    bool Write(ZrDynaPdfTool* tool) override;
};

class ZrPrintPdfHelper_SNR : public ZrPrintPdfHelper_Chrom {
public:
    using ZrPrintPdfHelper_Chrom::ZrPrintPdfHelper_Chrom;
    bool Write(ZrDynaPdfTool* tool) override;
};
