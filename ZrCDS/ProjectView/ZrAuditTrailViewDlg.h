#pragma once
// The audit-trail window: the entries of this run, live, until "查询"
// switches to pages of the stored operation records, filtered by user,
// object and date.
#include <QString>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrAuditTrail.h"

class CEditNumber;
class CEditReportPane;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

// One row; with owner set it deletes its entry.
class ZrAuditTrailRecord : public CEditRecord {
public:
    ZrAuditTrailRecord(ZrAuditTrail* trail, bool owner, int index);
    ~ZrAuditTrailRecord() override;

    ZrAuditTrail* m_pTrail;
    bool m_bOwner;
};

class ZrAuditTrailReportController : public CEditReportController {
public:
    bool InitReport() override;
    // The entries of this run, not owned.
    virtual void FillTrails();
    // The given entries, owned by the rows from then on.
    virtual void FillTrails(const std::vector<ZrAuditTrail*>& trails);
    void AddTrail(ZrAuditTrail* trail);
};

class ZrAuditTrailViewDlg : public ZrDialog {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    ZrAuditTrailViewDlg();
    ~ZrAuditTrailViewDlg() override;
    BOOL CreateWnd(QWidget* parent);

    int GetCurPage() const { return m_nCurPage; }
    int GetPageCount() const { return m_nPageCount; }
    bool IsLive() const { return m_bLive; }
    ZrAuditTrailReportController* GetController() const { return m_pController; }

    void OnClickQuery();
    void OnClickBtnPageUp();
    void OnClickBtnPageDown();
    void OnClickBtnPageGoto();
    void ClickCheckDate();
    void OnClickDay() { SetDateMode(0); }
    void OnClickWeek() { SetDateMode(1); }
    void OnClickMon() { SetDateMode(2); }
    void OnClickPeriod() { SetDateMode(3); }

    // Start of the range of the date mode (0 day, 1 week from Sunday,
    // 2 month) for the time now, at 0:00 local time.
    static __int64 RangeStart(int mode, __int64 now);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void InitComboUser();
    void InitCombo();
    void InitComboSeq();
    void InitComboChrom();
    void InitDate();
    void SetDateMode(int mode);
    void ShowPageControls(bool show);
    // Loads the page (1-based) of the stored query; false changes nothing.
    bool LoadPage(int page);
    void RefreshPage(int shown);
    LRESULT OnAddTrail(WPARAM wParam);
    // The grid takes what the window has beyond its template's size.
    void Layout();

    ZrAuditTrailReportController* m_pController;
    CEditReportPane* m_pPane = nullptr;
    QComboBox* m_cmbUser = nullptr;
    QComboBox* m_cmbInstrument = nullptr;
    QComboBox* m_cmbSeq = nullptr;
    QComboBox* m_cmbChrom = nullptr;
    QCheckBox* m_checkDate = nullptr;
    QRadioButton* m_radio[4] = {};
    QDateEdit* m_dateStart = nullptr;
    QDateEdit* m_dateEnd = nullptr;
    QLabel* m_conditionCaption = nullptr;
    QLabel* m_condition = nullptr;
    QLabel* m_pageText = nullptr;
    QPushButton* m_btnUp = nullptr;
    QPushButton* m_btnDown = nullptr;
    QPushButton* m_btnGoto = nullptr;
    CEditNumber* m_editPage = nullptr;

    // How far the paging row lies below its place in the template.
    int m_pagingShift = 0;
    int m_nCurPage = 1;
    int m_nPageCount = 1;
    int m_nTotal = 0;
    bool m_bLive = true;
    int m_nDateMode = 0;
    // The filter of the last query, asked again with bound values for
    // every page.
    tagZrOperateQueryInfo m_query;
    QString m_conditionText;
};
