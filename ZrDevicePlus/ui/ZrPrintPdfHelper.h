#pragma once
// Section writers of the PDF reports. The base holds the three report
// fonts; the ChromMed kinds write one sub-device's part of the analysis
// method that a chromatogram was run with.
#include <string>

#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"
#include "ZrTool/ZrTool/ZrTool.h"

class ZrDynaPdfTool;
class ZrMethod;

class ZrPrintPdfHelper {
public:
    ZrPrintPdfHelper();
    virtual ~ZrPrintPdfHelper() = default;
    ZrPrintPdfHelper(const ZrPrintPdfHelper&) = default;
    ZrPrintPdfHelper(ZrPrintPdfHelper&&) = default;
    ZrPrintPdfHelper& operator=(const ZrPrintPdfHelper&) = default;
    ZrPrintPdfHelper& operator=(ZrPrintPdfHelper&&) = default;

    virtual bool Do(ZrDynaPdfTool* pdf) { return true; }

    bool WriteTitle(ZrDynaPdfTool* pdf, const std::string& text);
    bool WriteSubTitle(ZrDynaPdfTool* pdf, const std::string& text);
    bool WriteSubText(ZrDynaPdfTool* pdf, const std::string& text);

    const ZrPdfFont& GetTitleFont() const { return m_titleFont; }
    const ZrPdfFont& GetSubTitleFont() const { return m_subTitleFont; }
    const ZrPdfFont& GetTextFont() const { return m_textFont; }

protected:
    static bool Write(ZrDynaPdfTool* pdf, const ZrPdfFont& font, const std::string& text);

    ZrPdfFont m_titleFont;
    ZrPdfFont m_subTitleFont;
    ZrPdfFont m_textFont;
};

// One sub-device's method part; writes nothing itself.
class ZrPrintPdfHelper_ChromMed : public ZrPrintPdfHelper {
public:
    ZrPrintPdfHelper_ChromMed(const GUID& subDevice, ZrMethod* method) : m_subDevice(subDevice), m_method(method) {}

    const GUID& GetSubDevice() const { return m_subDevice; }
    ZrMethod* GetMethod() const { return m_method; }

protected:
    // Subtitle, value line and the gap after the section.
    bool WriteSection(ZrDynaPdfTool* pdf, const std::string& subTitle, const std::string& line);

    GUID m_subDevice;
    ZrMethod* m_method;
};

class ZrPrintPdfHelper_ChromMed_Pump : public ZrPrintPdfHelper_ChromMed {
public:
    using ZrPrintPdfHelper_ChromMed::ZrPrintPdfHelper_ChromMed;
    bool Do(ZrDynaPdfTool* pdf) override;
};

class ZrPrintPdfHelper_ChromMed_Supp : public ZrPrintPdfHelper_ChromMed {
public:
    using ZrPrintPdfHelper_ChromMed::ZrPrintPdfHelper_ChromMed;
    bool Do(ZrDynaPdfTool* pdf) override;
};

class ZrPrintPdfHelper_ChromMed_Temp : public ZrPrintPdfHelper_ChromMed {
public:
    using ZrPrintPdfHelper_ChromMed::ZrPrintPdfHelper_ChromMed;
    bool Do(ZrDynaPdfTool* pdf) override;
};

// The autosampler's part has no section.
class ZrPrintPdfHelper_ChromMed_AS : public ZrPrintPdfHelper_ChromMed {
public:
    using ZrPrintPdfHelper_ChromMed::ZrPrintPdfHelper_ChromMed;
};

// Isocratic: the concentration; gradient: the table of selected rows with
// the gradient picture beside it.
class ZrPrintPdfHelper_ChromMed_Eluent : public ZrPrintPdfHelper_ChromMed {
public:
    ZrPrintPdfHelper_ChromMed_Eluent(const GUID& subDevice, ZrMethod* method, std::string picturePath)
        : ZrPrintPdfHelper_ChromMed(subDevice, method), m_picturePath(std::move(picturePath))
    {
    }
    bool Do(ZrDynaPdfTool* pdf) override;
    const std::string& GetPicturePath() const { return m_picturePath; }

private:
    std::string m_picturePath;
};
