#pragma once
// For programs that link the PDF writer as well: preview the file a
// ZrDynaPdfTool opened (OpenPdf).
#include <QString>

#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDocument.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"

inline QString ZrPdfRenderPath(ZrDynaPdfTool* tool)
{
    if (!tool || !tool->GetPdf())
        return QString();
    return QString::fromStdString(tool->GetPdf()->ImportFile());
}

// Shows the document of tool in pane (replacing what it showed).
inline void ZrPdfRenderFlush(ZrPdfRenderPane& pane, ZrDynaPdfTool* tool)
{
    pane.FlushPdf(ZrPdfRenderPath(tool));
}
