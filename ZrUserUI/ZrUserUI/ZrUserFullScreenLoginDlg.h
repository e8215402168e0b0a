#pragma once
// The full-screen login: a maximised, captionless window with the
// background picture "Png/bg.png" of the program folder, and the login
// pane floated over it. Nothing of the workstation opens before it ends.
#include <memory>

#include "ZrUI/Dialog/ZrDialog.h"

class CvvImage;
class ZrUserLoginDlg;

class ZrUserFullScreenLoginDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrUserFullScreenLoginDlg(QWidget* parent);
    ~ZrUserFullScreenLoginDlg() override;

    // 1 when a user logged in (and, when he had to, chose a new password),
    // 2 otherwise, also when the user table cannot be read.
    static int OpenUserLogin();

    ZrUserLoginDlg* GetLoginPane() const { return m_pLoginDlg.get(); }
    // Whether the background picture could be loaded.
    bool HasPicture() const;

protected:
    BOOL OnInitDialog() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    LRESULT OnMessageClose(WPARAM wParam, LPARAM lParam);

private:
    std::unique_ptr<CvvImage> m_pImage;
    std::unique_ptr<ZrUserLoginDlg> m_pLoginDlg;
};
