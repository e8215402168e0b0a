#pragma once
// Identifiers of the archive viewer's frame: its one ribbon tab, its two
// panes and its commands.

constexpr int ID_ARC_TAB_SYSTEM = 100;

constexpr int ID_ARC_PANE_SEQ = 3211;
constexpr int ID_ARC_PANE_CHROM = 3212;

constexpr int ID_ARC_FIRST = 1600;
constexpr int ID_ARC_CHROM_LIST = 1601;
constexpr int ID_ARC_SEQ_LIST = 1602;
constexpr int ID_ARC_IMPORT = 1603;
constexpr int ID_ARC_AUDIT_TRAIL = 1604;
constexpr int ID_ARC_LAST = 1605;
