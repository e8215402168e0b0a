#pragma once
// Makes the model settings dialog without pulling Qt Widgets into model code.
class QWidget;
class ZrDevice;
class ZrRWConfigDlg;

ZrRWConfigDlg* ZrNewFamilyRWConfigDlg(ZrDevice* device, QWidget* parent);
