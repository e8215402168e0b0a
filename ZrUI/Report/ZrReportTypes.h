#pragma once
// Notification records of the report grid, sent to the grid's parent as
// WM_NOTIFY (wParam the grid's control id, lParam the record).
#include <QColor>
#include <QFont>
#include <QPoint>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/ZrWnd/ZrUITypes.h"

class CXTPReportControl;
class CXTPReportRow;
class CXTPReportColumn;
class CXTPReportRecordItem;
class CXTPReportRecord;

struct NMHDR {
    HWND hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    int code = 0;
};

// Notification codes of the grid.
constexpr int NM_CHAR = -18;
constexpr int XTP_NM_REPORT_COLUMNRCLICK = -51;
constexpr int XTP_NM_REPORT_SELCHANGED = -52;
constexpr int XTP_NM_REPORT_CHECKED = -53;
constexpr int XTP_NM_REPORT_VALUECHANGED = -57;
constexpr int XTP_NM_REPORT_INPLACEBUTTONDOWN = -58;
constexpr int XTP_NM_REPORT_GETITEMMETRICS = -61;
constexpr int XTP_NM_REPORT_COLUMNWIDTHCHANGED = -68;
constexpr int XTP_NM_REPORT_FOCUS_CHANGING = -76;
constexpr int XTP_NM_REPORT_ITEMBUTTONCLICK = -83;
constexpr int XTP_NM_REPORT_LBUTTONUP = -89;
constexpr int XTP_NM_REPORT_MOUSEMOVE = -92;

// Row, item and column of a notification; pt in the grid's client coordinates.
struct XTP_NM_REPORTRECORDITEM {
    NMHDR hdr;
    CXTPReportRow* pRow = nullptr;
    CXTPReportRecordItem* pItem = nullptr;
    CXTPReportColumn* pColumn = nullptr;
    int nHyperlink = -1;
    QPoint pt;
};

// The character notification (NM_CHAR).
struct NMCHAR {
    NMHDR hdr;
    UINT ch = 0;
};

// What one cell is drawn with; a metrics hook may change it.
struct XTP_REPORTRECORDITEM_METRICS {
    QColor clrForeground;
    QColor clrBackground;
    QFont font;
    bool bFontSet = false;
};

struct XTP_REPORTRECORDITEM_DRAWARGS {
    CXTPReportControl* pControl = nullptr;
    CXTPReportRow* pRow = nullptr;
    CXTPReportColumn* pColumn = nullptr;
    CXTPReportRecordItem* pItem = nullptr;
};

struct XTP_NM_REPORTITEMMETRICS {
    NMHDR hdr;
    XTP_REPORTRECORDITEM_DRAWARGS* pDrawArgs = nullptr;
    XTP_REPORTRECORDITEM_METRICS* pItemMetrics = nullptr;
};

// Where an edit of a cell happens.
struct XTP_REPORTRECORDITEM_ARGS {
    XTP_REPORTRECORDITEM_ARGS() = default;
    XTP_REPORTRECORDITEM_ARGS(CXTPReportControl* c, CXTPReportRow* r, CXTPReportColumn* col)
        : pControl(c), pRow(r), pColumn(col) {}
    CXTPReportControl* pControl = nullptr;
    CXTPReportRow* pRow = nullptr;
    CXTPReportColumn* pColumn = nullptr;
    CXTPReportRecordItem* pItem = nullptr;
};

// Text alignment flags of columns.
constexpr int DT_LEFT = 0x0;
constexpr int DT_CENTER = 0x1;
constexpr int DT_RIGHT = 0x2;
constexpr int DT_WORDBREAK = 0x10;

// Edit styles of columns.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_WANTRETURN = 0x1000;
