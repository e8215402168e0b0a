/*
 * Pops up a dialog with two vial trays beside a table cell and hands the picked position to a
 * callback. CreateWnd sizes the window, registers the hide handler and then calls the virtual
 * OnInitDialog, where each subclass configures a TrayWndLR and passes it to CreateTrayPane. A
 * click travels from the pane's callback to the subclass's ClickHole, then to m_ClickHoleFunc. The
 * pane afterwards posts WM_RBUTTONDOWN to the dialog, which hides it.
 */
#include "ZrUI/Tray/TrayWndDlg.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Tray/HoleWnd.h"
#include "ZrUI/Tray/TrayWndLR.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

namespace {
// Client sizes of the two dialog templates.
QSize TemplateSize(int id)
{
    // The extra 2 pixels make room for the frame: 2002 gives 542 x 452, and ClientRect trims that
    // back to 540 x 450.
    return (id == 2002 ? QSize(540, 450) : QSize(300, 560)) + QSize(2, 2);  // and the border
}

// Two trays side by side, numbered from 1 on the left and from 61 on the right.
std::unique_ptr<TrayWndLR> MakeLeftRightPane(int columns, int rows, std::function<void(int, int)> click)
{
    auto pane = std::make_unique<TrayWndLR>(columns, rows);
    pane->m_nLayout = 2;
    pane->m_nLeftStartNumber = 0;
    pane->m_nRightStartNumber = 60;
    pane->SetCallBack(std::move(click));
    return pane;
}
}  // namespace

TrayWndDlg::TrayWndDlg(QWidget*) : QDialog(nullptr) {}

TrayWndDlg::~TrayWndDlg()
{
    // The pane is also a child widget of this dialog, so it has to be destroyed before the QWidget
    // base deletes its remaining children.
    m_pTrayPane.reset();
}

void TrayWndDlg::CreateWnd(QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrUI.dll"));
    setParent(parent, Qt::Dialog | Qt::FramelessWindowHint);
    setObjectName(QString::number(m_nTemplateId));
    resize(TemplateSize(m_nTemplateId));
    // The tray pane posts this message both for a right click and after a pick, so this handler is
    // what closes the dialog in either case.
    ZrWndBinding::Of(this)->SetHandler(WM_RBUTTONDOWN, [this](WPARAM, LPARAM) -> LRESULT {
        hide();
        return 0;
    });
    OnInitDialog();
}

void TrayWndDlg::ShowAtCell(QAbstractItemView* view, const QModelIndex& cell)
{
    const QRect rect = view->visualRect(cell);
    const QPoint below = view->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(0, 1));
    const QPoint above = view->viewport()->mapToGlobal(rect.topLeft());
    QPoint at = below;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Example: with below.y() at 900, a height of 562 and a screen bottom of 1039, 1462 is too
    // low, so the dialog's lower edge goes to the top of the cell.
    if (screen && below.y() + height() > screen->availableGeometry().bottom())
        at = QPoint(above.x(), above.y() - height());
    // Changing a window flag hides the widget in Qt, so this has to come before show().
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    move(at);
    show();
}

bool TrayWndDlg::OnInitDialog()
{
    m_nDefaultWidth = width();
    return true;
}

void TrayWndDlg::CreateTrayPane(std::unique_ptr<TrayWndLR> pane)
{
    // CreatePaneWnd copies layout and start numbers into the trays, so the caller must have set
    // them on the pane by now.
    m_pTrayPane = std::move(pane);
    m_pTrayPane->CreatePaneWnd(ClientRect(), this);
}

void TrayWndDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive before OnInitDialog has made the pane and given it this parent.
    if (m_pTrayPane && m_pTrayPane->parentWidget() == this)
        m_pTrayPane->setGeometry(ClientRect());
}

void TrayWndDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel past the width and height of the rectangle, so without the
    // -1 the right and bottom edges would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TrayWndDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        hide();
}

bool TrayWndDlgK3::OnInitDialog()
{
    TrayWndDlg::OnInitDialog();
    auto pane = std::make_unique<TrayWndLR>();
    pane->m_nLayout = 1;
    pane->SetCallBack([this](int tray, int number) { ClickHole(tray, number); });
    CreateTrayPane(std::move(pane));
    return true;
}

void TrayWndDlgK3::ClickHole(int tray, int number)
{
    // Both trays keep start number 0 here, so the left one is shifted: hole 5 is position 65 on
    // the left and 5 on the right.
    const int position = tray == 0 ? number + 60 : number;
    if (m_ClickHoleFunc)
        m_ClickHoleFunc(position);
}

bool TrayWndDlgK4::OnInitDialog()
{
    TrayWndDlg::OnInitDialog();
    // 4 x 15 is 60 holes, which matches the right tray's start number of 60.
    CreateTrayPane(MakeLeftRightPane(4, 15, [this](int tray, int number) { ClickHole(tray, number); }));
    return true;
}

void TrayWndDlgK4::ClickHole(int, int number)
{
    if (m_ClickHoleFunc)
        m_ClickHoleFunc(number);
}

TrayWndDlgK8_F::TrayWndDlgK8_F(QWidget* parent) : TrayWndDlg(parent)
{
    // Has to be set before CreateWnd, which takes the size and the object name from it.
    m_nTemplateId = 2002;
}

bool TrayWndDlgK8_F::OnInitDialog()
{
    TrayWndDlg::OnInitDialog();
    CreateTrayPane(MakeLeftRightPane(6, 10, [this](int tray, int number) { ClickHole(tray, number); }));
    return true;
}

void TrayWndDlgK8_F::ClickHole(int, int number)
{
    if (m_ClickHoleFunc)
        m_ClickHoleFunc(number);
}
