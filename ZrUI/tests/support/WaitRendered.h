#pragma once
// Waits (up to ~15 s, running the event loop) until the preview pane's page
// has been rendered.
#include <QTest>

#include "ZrUI/Preview/ZrPdfRenderPage.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"

inline bool WaitRendered(ZrPdfRenderPagePane* pane)
{
    for (int i = 0; i < 1500 && !pane->GetRenderPage()->IsRendered(); ++i)
        QTest::qWait(10);
    return pane->GetRenderPage()->IsRendered();
}
