#pragma once
// Base of the library's dialogs built in code: OnInitDialog runs once
// before the first show, DoModal answers IDOK / IDCANCEL, controls carry
// their template ids as object names, positions in dialog units.
#include <QDialog>
#include <QRect>
#include <initializer_list>

#include "ZrTool/platform/ZrWinTypes.h"

class QPushButton;

class ZrDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZrDialog(int templateId = 0, QWidget* parent = nullptr);

    // Runs OnInitDialog once, then exec(); answers IDOK (1) or IDCANCEL (2).
    virtual int DoModal();
    // Creates the dialog modeless (a child of parent when given) and shows it.
    virtual BOOL CreateModeless(QWidget* parent, bool child);
    void EnsureInitDialog();
    void EndDialog(int result);
    int GetTemplateId() const { return m_nIDTemplate; }
    // The control with that id, or null.
    QWidget* GetDlgItem(int id) const;

    // A rectangle in dialog units ("MS Shell Dlg" 8) in pixels.
    static QRect DluRect(int x, int y, int cx, int cy);
    static QSize DluSize(int cx, int cy);

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }
    void showEvent(QShowEvent* e) override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    // Helpers for building the template in code.
    QPushButton* AddButton(int id, const QString& text, const QRect& dlu, bool isDefault = false);
    void Place(QWidget* w, int id, const QRect& dlu);
    // Maximized or resized, `widget` keeps its template rectangle `dlu` plus
    // what the window has beyond its template size `templ` (both in dialog
    // units), and the widgets in `below` move down by as much as it grew, so
    // they stay under it; the window is never smaller than `templ`. `shift`
    // holds how far they lie below their template place. Call it from
    // resizeEvent and once `widget` exists (it may still be null before).
    void GrowWithWindow(QWidget* widget, const QRect& dlu, const QSize& templ, std::initializer_list<QWidget*> below,
                        int& shift);

    int m_nIDTemplate;

private:
    bool m_bInited = false;
};
