#pragma once
// Identifiers of the workstation frame: ribbon tabs, panes, status-bar
// panes, the frame's timer and the command ranges its handlers serve.

// Ribbon tabs.
constexpr int ID_TAB_SYSTEM = 100;
constexpr int ID_TAB_INSTRUMENT = 101;
constexpr int ID_TAB_RUN = 103;
constexpr int ID_TAB_PROCESS = 106;
constexpr int ID_TAB_CALIBRATE = 107;
constexpr int ID_TAB_REPORT = 109;

// Docking panes.
constexpr int ID_PANE_INSTRUMENT = 3213;
constexpr int ID_PANE_CHROM = 3215;

// Status-bar panes.
constexpr int ID_INDICATOR_LOGO = 8204;
constexpr int ID_INDICATOR_READOUT = 8205;

// Commands of the system tab.
constexpr int ID_SYSTEM_FIRST = 1741;
constexpr int ID_USER_MANAGE = 1742;
constexpr int ID_ROLE_MANAGE = 1743;
constexpr int ID_MODIFY_PWD = 1744;
constexpr int ID_PROJECT_NEW = 1745;
constexpr int ID_PROJECT_OPEN = 1746;
constexpr int ID_PROJECT_VIEW = 1747;
constexpr int ID_PROJECT_MODIFY = 1748;
constexpr int ID_VIEW_CHROM_PANE = 1749;
constexpr int ID_VIEW_INSTRUMENT_PANE = 1750;
constexpr int ID_AUDIT_TRAIL = 1752;
constexpr int ID_CLEAR_LOG = 1753;
constexpr int ID_COLUMN_SIMULATOR = 1754;
constexpr int ID_ARCHIVE_VIEW = 1755;
constexpr int ID_SYSTEM_SETUP = 1756;
constexpr int ID_SYSTEM_LAST = 1757;

// Looks: 1758 + the stored theme ID; 1759 to 1768 apply a look.
constexpr int ID_THEME_FIRST = 1758;
constexpr int ID_THEME_LAST = 1769;

constexpr int ID_APP_ABOUT = 57664;

// Processing window: its kind, the commands of the processing tab and the
// chart display commands.
constexpr int ID_PROCESS_RESOURCE = 103;
constexpr int ID_CHART_FIRST = 1605;
constexpr int ID_FULL_TIME = 1609;
constexpr int ID_FULL_RANGE = 1613;
constexpr int ID_CHART_LAST = 1617;
constexpr int ID_PROCESS_FIRST = 1673;
constexpr int ID_PROCESS_OPEN = 1674;
constexpr int ID_PROCESS_SAVE = 1675;
constexpr int ID_PROCESS_OPEN_SST = 1676;
constexpr int ID_PROCESS_OP_FIRST = 1680;
constexpr int ID_PROCESS_OP_LAST = 1694;
constexpr int ID_LABEL_NAME = 1697;
constexpr int ID_LABEL_RETAIN_TIME = 1698;
constexpr int ID_LABEL_INDEX = 1699;
constexpr int ID_LABEL_SHOW_ALL = 1700;
constexpr int ID_LABEL_LEGEND = 1701;
constexpr int ID_PROCESS_PRINT = 1702;
constexpr int ID_PROCESS_SUMMARY_PDF = 1703;
constexpr int ID_PROCESS_LAST = 1704;
