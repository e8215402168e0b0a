#pragma once
// Base of every settings page and sub-dialog: a resizable dialog with an
// open mode, a changed flag with its callback and the commit protocol
// Check / Done / Finish that the page hosts drive.
#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Pane/ZrAccelTable.h"

class ZrWndBinding;

// 0 new, 1 modify, 2 view, 3 a further read-only mode (2 and 3 read-only).
enum OpenFlag { OPEN_NEW = 0, OPEN_MODIFY = 1, OPEN_VIEW = 2, OPEN_READONLY = 3 };

class CSubDlgBase : public QDialog, public ZrAccelTarget {
    Q_OBJECT
public:
    // The derived class gives the template id (m_nIDTemplate) itself.
    explicit CSubDlgBase(OpenFlag flag, QWidget* parent = nullptr);
    CSubDlgBase(int templateId, OpenFlag flag, QWidget* parent = nullptr);
    ~CSubDlgBase() override;

    // Creates the page as a child of parent (a window when null) and shows it.
    virtual void CreateWnd(QWidget* parent);
    // As CreateWnd; the rectangle is not used. Answers 1.
    virtual int CreatePaneWnd(const QRect& rect, QWidget* parent);
    virtual bool Check();
    virtual bool Done();
    virtual void Flush();
    // The string of the current resource module whose id is the template id.
    virtual QString GetTitle();

    // Runs OnInitDialog once; CreateWnd and the first show call it.
    void EnsureInitDialog();
    // Modal run: initialises, then exec(); answers IDOK (1) or IDCANCEL (2).
    virtual int DoModal();

    void InitOpenFlag();
    void ShowSubWindow(bool enable);

    bool IsChanged() const { return m_bChanged; }
    void SetChanged(bool changed);
    bool Finish();

    OpenFlag GetOpenFlag() const { return m_openFlag; }
    int GetTemplateId() const { return m_nIDTemplate; }
    HWND GetSafeHwnd() const;
    bool HasAccelerators() const { return m_hAccel != 0; }

    bool TranslateAccelerator(QKeyEvent* key) override;

    // Set by the page's owner; runs whenever the page becomes changed.
    std::function<void()> m_onChanged;

protected:
    // The dialog's initialisation; derived pages build on it. Answers TRUE.
    virtual BOOL OnInitDialog();
    virtual void OnCopy();
    void OnEditChanged();
    void OnEditChanged_Range(UINT id);

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    int m_nIDTemplate = 0;
    OpenFlag m_openFlag;
    bool m_bChanged = false;
    int m_hAccel = 0;

private:
    void BindWindow();
    bool m_bInited = false;
    ZrWndBinding* m_binding = nullptr;
};
