#pragma once
// "打印预览": the report a template makes of a chromatogram (without one,
// its page header and footer alone), written and shown page by page.
#include "ZrUI/Dialog/ZrDialog.h"

#include <memory>
#include <string>

class IC_Chromatogram;
class QScrollBar;
class ZrPdfRenderPane;
class ZrPrintTemplate;

class ZrPrintTemplatePreviewDlg : public ZrDialog {
    Q_OBJECT
public:
    ZrPrintTemplatePreviewDlg(ZrPrintTemplate* t, IC_Chromatogram* chrom, QWidget* parent = nullptr);
    ~ZrPrintTemplatePreviewDlg() override;

    // Writes the report again and shows it; false (with a message) when it
    // could not be written.
    bool Flush();
    const std::string& GetPdfPath() const { return m_path; }
    ZrPdfRenderPane* GetPane() const { return m_pane.get(); }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Layout();

    ZrPrintTemplate* m_template;
    IC_Chromatogram* m_chrom;
    std::string m_path;
    std::unique_ptr<ZrPdfRenderPane> m_pane;
    QScrollBar* m_scroll;
};
