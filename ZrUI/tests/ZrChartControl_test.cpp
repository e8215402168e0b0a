// The chart control as a user drives it: drag zoom with undo, Ctrl, command
// mode, pixel conversions, the context menu, pictures and a live curve fed
// from a worker thread through posted messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "ZrTool/ZrTool/ZrMementoMgr.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/ZrChart/ZrBCGChartPane.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUI/ZrChart/ZrChartPane.h"
#include "ZrUI/ZrChart/ZrChromScaleCommand.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

namespace {

// A controller that zooms like the processing chart: drags become zoom
// steps on an undo stack, a double-click undoes one.
class ZoomController : public ZrChartControlController {
public:
    ZoomController() : m_cmd(&m_stack)
    {
        m_cmd.m_ApplyFunc = [this](ZrChromScaleMementoState* s) {
            if (!s) {
                SetFullScreen();
                return;
            }
            ReSetX(std::min(s->m_x1, s->m_x2), std::max(s->m_x1, s->m_x2));
            ReSetY(std::min(s->m_y1, s->m_y2), std::max(s->m_y1, s->m_y2));
        };
    }
    void ScaleCmd(QPoint start, QPoint end) override
    {
        scales.emplace_back(start, end);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        m_pChartControl->GetSeriesPoint(start, x1, y1);
        m_pChartControl->GetSeriesPoint(end, x2, y2);
        m_cmd.Execute(x1, x2, y1, y2);
    }
    void UnScaleCmd() override
    {
        ++unscales;
        m_cmd.UnExecute();
    }
    void OnLButtonDown(UINT, QPoint) override { ++presses; }
    bool SelCurSeries(int index) override
    {
        selected.push_back(index);
        return ZrChartControlController::SelCurSeries(index);
    }
    void OnRButtonUp(UINT flags, QPoint point) override
    {
        ++rightUps;
        if (menuEnabled)
            ZrChartControlController::OnRButtonUp(flags, point);
    }
    bool CreateRClickMenus(QMenu& menu, QPoint) override
    {
        for (int i = 1; i <= 3; ++i)
            AppendMenuItem(menu, QStringLiteral("item %1").arg(i), [this, i] { chosen.push_back(i); return true; });
        return true;
    }

    std::vector<std::pair<QPoint, QPoint>> scales;
    int unscales = 0;
    int presses = 0;
    int rightUps = 0;
    bool menuEnabled = false;
    std::vector<int> chosen;
    std::vector<int> selected;

private:
    ZrChromScaleStack m_stack;
    ZrChromScaleCommand m_cmd;
};

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    const QPoint mid = (from + to) / 2;
    Send(w, QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton, mods);
    Send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    Send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

void DoubleClick(QWidget* w, QPoint at)
{
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class ChartWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(640, 480);
        pane.SetController(&ctl);
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 640, 480), &host), 1);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        std::vector<ZrPoint> points(3000);
        for (int i = 0; i < 3000; ++i)
            points[i].y = std::sin(i / 200.0) * 50;
        ctl.AddPoints(points, 0);
        chart()->SafeReplot();
        ASSERT_TRUE(chart()->BeCanOp());
        pr = chart()->GetPaneView()->rect();
    }
    ZrChartControl* chart() { return pane.GetChart(); }
    ZrChartAxis* X() { return chart()->GetContent()->GetDiagram()->GetAxisX(0); }
    ZrChartAxis* Y() { return chart()->GetContent()->GetDiagram()->GetAxisY(0); }
    QPoint In(double fx, double fy) const
    {
        return QPoint(pr.left() + static_cast<int>(fx * pr.width()), pr.top() + static_cast<int>(fy * pr.height()));
    }

    ZoomController ctl;   // outlives the pane, as an owner's controller does
    QWidget host;
    ZrChartPane_Image pane;
    QRect pr;
};

TEST_F(ChartWidgetFixture, DragZoomsAndDoubleClicksUndoBackToTheFullView)
{
    const double fullMin = Y()->GetViewMinValue(), fullMax = Y()->GetViewMaxValue();
    const double xEnd = X()->GetViewMaxValue();

    double ax = 0, ay = 0, bx = 0, by = 0;
    chart()->GetSeriesPoint(In(0.2, 0.2), ax, ay);
    chart()->GetSeriesPoint(In(0.6, 0.7), bx, by);
    Drag(chart(), In(0.2, 0.2), In(0.6, 0.7));
    ASSERT_EQ(ctl.scales.size(), 1u);
    EXPECT_NEAR(X()->GetViewMinValue(), ax, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), bx, 1e-9);
    EXPECT_NEAR(Y()->GetViewMaxValue(), ay, 1e-9);
    EXPECT_NEAR(Y()->GetViewMinValue(), by, 1e-9);
    chart()->SafeReplot();

    const double firstMin = X()->GetViewMinValue(), firstMax = X()->GetViewMaxValue();
    Drag(chart(), In(0.5, 0.1), In(0.9, 0.9));
    ASSERT_EQ(ctl.scales.size(), 2u);
    EXPECT_GT(X()->GetViewMinValue(), firstMin);
    chart()->SafeReplot();

    DoubleClick(chart(), In(0.5, 0.5));
    EXPECT_EQ(ctl.unscales, 1);
    EXPECT_NEAR(X()->GetViewMinValue(), firstMin, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), firstMax, 1e-9);

    DoubleClick(chart(), In(0.5, 0.5));
    EXPECT_EQ(ctl.unscales, 2);
    EXPECT_DOUBLE_EQ(X()->GetViewMinValue(), 0.0);
    EXPECT_NEAR(X()->GetViewMaxValue(), xEnd, 1e-9);
    EXPECT_NEAR(Y()->GetViewMinValue(), fullMin, 1e-9);
    EXPECT_NEAR(Y()->GetViewMaxValue(), fullMax, 1e-9);
    EXPECT_EQ(ctl.scales.size(), 2u);   // the double-clicks zoomed nothing
}

TEST_F(ChartWidgetFixture, DragPointsArePassedAsDraggedNotNormalised)
{
    const QPoint a = In(0.6, 0.2), b = In(0.2, 0.8);
    Drag(chart(), a, b);
    ASSERT_EQ(ctl.scales.size(), 1u);
    EXPECT_EQ(ctl.scales[0].first, a);
    EXPECT_EQ(ctl.scales[0].second, b);
}

TEST_F(ChartWidgetFixture, NoZoomWithoutMovementWithCtrlOrInCommandMode)
{
    const QPoint p = In(0.5, 0.5);
    Send(chart(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Send(chart(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    Drag(chart(), In(0.2, 0.2), In(0.7, 0.7), Qt::ControlModifier);
    chart()->SetCmdMode(true);
    Drag(chart(), In(0.2, 0.2), In(0.7, 0.7));
    EXPECT_FALSE(chart()->IsZoomArmed());
    chart()->SetCmdMode(false);
    EXPECT_TRUE(ctl.scales.empty());
    EXPECT_EQ(ctl.presses, 3);   // the controller saw every press
}

TEST_F(ChartWidgetFixture, DragEndStaysInsideThePlotPane)
{
    const QPoint start = In(0.5, 0.5);
    Send(chart(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(chart()->IsZoomArmed());
    EXPECT_FALSE(chart()->IsRectShown()) << "no rectangle before the first move";
    Send(chart(), QEvent::MouseMove, QPoint(chart()->width() + 50, -40), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(chart()->IsRectShown());
    EXPECT_EQ(chart()->GetDragStart(), start);
    EXPECT_TRUE(pr.contains(chart()->GetDragEnd()));
    EXPECT_EQ(chart()->GetDragEnd(), QPoint(pr.right(), pr.top()));
    Send(chart(), QEvent::MouseButtonRelease, chart()->GetDragEnd(), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(chart()->IsZoomArmed());
    EXPECT_FALSE(chart()->IsRectShown());
    ASSERT_EQ(ctl.scales.size(), 1u);
    EXPECT_EQ(ctl.scales[0].second, QPoint(pr.right(), pr.top()));
}

TEST_F(ChartWidgetFixture, CtrlDragPansAZoomedView)
{
    ctl.ReSetX(2, 4);
    chart()->SafeReplot();
    ASSERT_TRUE(X()->IsScrollBarVisible());
    Drag(chart(), In(0.6, 0.5), In(0.4, 0.5), Qt::ControlModifier);
    EXPECT_TRUE(ctl.scales.empty());
    EXPECT_NEAR(X()->GetViewMaxValue() - X()->GetViewMinValue(), 2.0, 1e-9);
    EXPECT_GT(X()->GetViewMinValue(), 2.0);   // dragged left: later values come in
}

TEST_F(ChartWidgetFixture, PixelsConvertToAxisValuesAndBack)
{
    double x = 0, y = 0;
    chart()->GetSeriesPoint(pr.topLeft(), x, y);
    const double xPerPixel = (X()->GetViewMaxValue() - X()->GetViewMinValue()) / pr.width();
    const double yPerPixel = (Y()->GetViewMaxValue() - Y()->GetViewMinValue()) / pr.height();
    EXPECT_NEAR(x, X()->GetViewMinValue(), 2 * xPerPixel);
    EXPECT_NEAR(y, Y()->GetViewMaxValue(), 2 * yPerPixel);
    chart()->GetSeriesPoint(pr.bottomRight(), x, y);
    EXPECT_NEAR(x, X()->GetViewMaxValue(), 2 * xPerPixel);
    EXPECT_NEAR(y, Y()->GetViewMinValue(), 2 * yPerPixel);
    for (int px : {pr.left() + 3, pr.center().x(), pr.right() - 3})
        EXPECT_NEAR(X()->ValueToPixel(X()->PixelToValue(px)), px, 1e-6);

    // The first series' point 1500 lies where its values put it.
    const QPointF p = chart()->GetScreenPoint(1500);
    EXPECT_NEAR(X()->PixelToValue(p.x()), 1500.0 / 300, 1e-9);
    EXPECT_TRUE(chart()->bPointInPane(In(0.5, 0.5)));
    EXPECT_FALSE(chart()->bPointInPane(QPoint(1, 1)));
}

TEST_F(ChartWidgetFixture, RightClickMenuRunsTheChosenItemOnly)
{
    ctl.menuEnabled = true;
    auto choose = [&](QList<int> keys) {
        // Polls for the menu while it runs its own event loop.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&poll, keys] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            for (int key : keys)
                QTest::keyClick(menu, static_cast<Qt::Key>(key));
        });
        poll.start();
        Send(chart(), QEvent::MouseButtonPress, In(0.5, 0.5), Qt::RightButton, Qt::RightButton);
        Send(chart(), QEvent::MouseButtonRelease, In(0.5, 0.5), Qt::RightButton, Qt::NoButton);
    };
    choose({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(ctl.chosen, std::vector<int>({2}));
    choose({Qt::Key_Escape});
    EXPECT_EQ(ctl.chosen, std::vector<int>({2}));
    EXPECT_EQ(ctl.rightUps, 2);
}

TEST(ZrChartControlLayout, InputBeforeTheFirstLayoutIsIgnoredButTheRightRelease)
{
    ZoomController ctl;
    ZrChartControl chart;
    chart.SetController(&ctl);
    EXPECT_FALSE(chart.BeCanOp());
    Drag(&chart, QPoint(50, 50), QPoint(120, 120));
    Send(&chart, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(ctl.presses, 0);
    EXPECT_TRUE(ctl.scales.empty());
    EXPECT_EQ(ctl.rightUps, 1);
    EXPECT_EQ(chart.GetPaneView(), nullptr);
}

// Counts the pixels of a picture that are not background.
int InkPixels(const QPicture& picture, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPicture(0, 0, picture);
    p.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100)   // the curve is blue
                ++ink;
        }
    return ink;
}

TEST_F(ChartWidgetFixture, ChartPictureIsWrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.emf");
    ASSERT_TRUE(pane.ToImg(path.toStdString()));
    QPicture picture;
    ASSERT_TRUE(picture.load(path));
    EXPECT_FALSE(picture.boundingRect().isEmpty());
    EXPECT_GT(InkPixels(picture, chart()->size()), 100);

    EXPECT_FALSE(pane.ToImg(dir.filePath("missing/chart.emf").toStdString()));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/chart.emf")));

    // A path longer than 255 characters is used whole.
    const QString longName = QString(300, QChar('a')).left(240) + ".emf";
    const QString longDir = dir.filePath(QString(40, QChar('d')));
    ASSERT_TRUE(QDir().mkpath(longDir));
    ASSERT_GT((longDir + "/" + longName).size(), 255);
    ASSERT_TRUE(pane.ToImg((longDir + "/" + longName).toStdString()));
    EXPECT_TRUE(QFile::exists(longDir + "/" + longName));
}

TEST_F(ChartWidgetFixture, CopyCommandPutsThePictureOnTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    chart()->setFocus();
    QTest::keyClick(chart(), Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat("application/x-qt-picture"));
    QPicture picture;
    picture.setData(data->data("application/x-qt-picture").constData(),
                    static_cast<uint>(data->data("application/x-qt-picture").size()));
    EXPECT_GT(InkPixels(picture, chart()->size()), 100);
}

TEST_F(ChartWidgetFixture, DoubleClickOnALegendRowSelectsThatSeries)
{
    ZrChartLegend* legend = chart()->GetContent()->GetLegend();
    ctl.SetLegendVisible(true);
    chart()->SafeReplot();
    ASSERT_EQ(legend->GetItemCount(), 1);
    DoubleClick(chart(), legend->GetRect().center());
    EXPECT_TRUE(ctl.selected.empty());   // one series: nothing to choose

    ctl.CreateSeriesByName(QStringLiteral("B"), 300);
    ctl.CreateSeriesByName(QStringLiteral("C"), 300);
    chart()->SafeReplot();
    ASSERT_EQ(legend->GetItemCount(), 3);
    const QRect r = legend->GetRect();
    const int row = r.height() / 3;
    DoubleClick(chart(), QPoint(r.center().x(), r.top() + 2 * row + row / 2));
    EXPECT_EQ(ctl.selected, std::vector<int>({2}));
}

TEST_F(ChartWidgetFixture, AHiddenTitleTakesNoRoom)
{
    ZrChartTitle* title = chart()->GetContent()->GetTitle(0);
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->IsVisible());
    const int top = pr.top();
    ctl.UpdateTitle(QStringLiteral("样品 1"), 0);
    title->SetVisible(true);
    chart()->SafeReplot();
    EXPECT_GT(chart()->GetPaneView()->rect().top(), top + 10);
    EXPECT_EQ(title->GetText(), QStringLiteral("样品 1"));
    title->SetVisible(false);
    chart()->SafeReplot();
    EXPECT_EQ(chart()->GetPaneView()->rect().top(), top);
}

TEST(ZrBCGChartPane, InterfaceOnlyPaneInitialisesItsController)
{
    struct Bcg : ZrBCGChartController {
        int inits = 0;
        bool InitChart() override { ++inits; return ZrBCGChartController::InitChart(); }
    } ctl;
    QWidget host;
    ZrBCGChartPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 200, 100), &host), 1);
    EXPECT_EQ(ctl.inits, 1);
    QString x, y;
    ctl.GetAxisTitle(x, y);
    EXPECT_EQ(x, QStringLiteral("min"));
    EXPECT_EQ(y, QStringLiteral("mv"));
    double lo = -3.5, hi = 42.0;
    ctl.GetCurMinMax(lo, hi);
    EXPECT_EQ(lo, -3.5);
    EXPECT_EQ(hi, 42.0);
}

TEST(ZrChartPane, ResizeLeavesAOnePixelFrameAndTellsTheController)
{
    struct SizeController : ZrChartControlController {
        int sizes = 0;
        void OnSize() override { ++sizes; }
    } ctl;
    QWidget host;
    ZrChartPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 100, 100), &host), 1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(pane.GetChart()->objectName(), QStringLiteral("1014"));
    EXPECT_EQ(ctl.GetSeriesCount(), 1);   // the pane built the chart
    const int before = ctl.sizes;
    pane.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.GetChart()->size(), QSize(298, 198));
    EXPECT_EQ(ctl.sizes, before + 1);
}

// Painter faults Qt reports while a chart draws into a buffer it cannot
// paint (one without a size).
std::atomic<int> g_painterFaults{0};

void CountPainterFaults(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("QPainter::begin")) || message.contains(QLatin1String("inactive painter")))
        ++g_painterFaults;
}

// What a chart is asked to draw before its first paint is drawn once, for
// the size it has then: made without a size it is not drawn, resized with a
// replot queued it waits for that replot, and a paint that comes first (a
// grab of a window not yet shown) draws the new size itself.
TEST(ZrChartPane, AChartResizedBeforeItsFirstReplotIsDrawnOnceForItsSize)
{
    g_painterFaults = 0;
    const QtMessageHandler previous = qInstallMessageHandler(CountPainterFaults);
    ZrChartControlController ctl;
    QWidget host;
    host.resize(640, 480);
    ZrChartPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(), &host), 1);
    ZrChartControl* chart = pane.GetChart();
    std::vector<ZrPoint> points(3000);
    for (int i = 0; i < 3000; ++i)
        points[i].y = std::sin(i / 200.0) * 50;
    ctl.AddPoints(points, 0);
    int replots = 0;
    QObject::connect(chart, &QCustomPlot::afterReplot, [&replots] { ++replots; });

    pane.resize(402, 302);
    const QImage shot = chart->grab().toImage();
    EXPECT_EQ(replots, 1);
    ASSERT_EQ(chart->size(), QSize(400, 300));
    ASSERT_TRUE(chart->BeCanOp());
    const QRect view = chart->GetPaneView()->rect();
    EXPECT_GT(view.width(), 300);
    EXPECT_GT(view.height(), 200);
    EXPECT_TRUE(chart->rect().contains(view));
    // The curve runs across the pane laid out for that size, and the grab
    // shows it there.
    EXPECT_NEAR(chart->GetScreenPoint(0).x(), view.left(), 2);
    EXPECT_NEAR(chart->GetScreenPoint(2999).x(), view.right(), 2);
    const QPointF top = chart->GetScreenPoint(314);  // sin = 1
    const QRgb background = shot.pixel(view.left() + 2, view.bottom() - 2);
    bool drawn = false;
    for (int dy = -3; dy <= 3 && !drawn; ++dy) {
        const QPoint at(qRound(top.x()), qRound(top.y()) + dy);
        drawn = view.contains(at) && shot.pixel(at) != background;
    }
    EXPECT_TRUE(drawn);

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(replots, 1);
    EXPECT_EQ(chart->GetPaneView()->rect(), view);
    EXPECT_EQ(g_painterFaults, 0);
}

// The pane owns neither its controller nor is owned by it: whichever goes
// first, the other no longer reaches it (a view holding both may destroy
// them in either order).
TEST(ZrChartPane, EitherThePaneOrItsControllerMayGoFirst)
{
    QWidget host;
    host.resize(200, 200);
    host.show();
    {
        auto ctl = std::make_unique<ZrChartControlController>();
        ZrChartPane pane;
        pane.SetController(ctl.get());
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 100, 100), &host), 1);
        ctl.reset();
        EXPECT_EQ(pane.GetController(), nullptr);
        EXPECT_EQ(pane.GetChart()->GetController(), nullptr);
        pane.resize(150, 120);   // lays out without a controller
        QCoreApplication::processEvents();
        EXPECT_EQ(pane.GetChart()->size(), QSize(148, 118));
    }
    ZrChartControlController ctl;
    {
        ZrChartPane pane;
        pane.SetController(&ctl);
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 100, 100), &host), 1);
        EXPECT_EQ(ctl.GetControl(), pane.GetChart());
    }
    EXPECT_EQ(ctl.GetControl(), nullptr);
    EXPECT_EQ(ctl.m_pSeriesCollection, nullptr);
}

// A live curve: a worker posts one value per message; the GUI thread adds
// them to a rolling window in the order they were sent.
constexpr UINT WM_TEST_VALUE = WM_USER + 77;

TEST(ZrChartLiveCurve, ValuesPostedFromAWorkerFillTheRollingWindow)
{
    ZrChartControlController ctl;
    ctl.m_bHistory = true;
    QWidget host;
    host.resize(640, 480);
    ZrChartPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 640, 480), &host), 1);
    host.show();

    int received = 0;
    bool inOrder = true;
    ZrWndBinding* binding = ZrWndBinding::Of(&host);
    binding->SetHandler(WM_TEST_VALUE, [&](WPARAM index, LPARAM milli) -> LRESULT {
        inOrder = inOrder && static_cast<int>(index) == received;
        ctl.AddValue(index / 300.0, milli / 1000.0, 0, false);
        ++received;
        return 0;
    });
    const HWND hwnd = binding->GetHwnd();
    constexpr int kValues = 2400;
    std::atomic<int> refused{0};
    std::thread worker([&] {
        for (int i = 0; i < kValues; ++i) {
            if (!PostMessage(hwnd, WM_TEST_VALUE, static_cast<WPARAM>(i), static_cast<LPARAM>(i % 100) * 1000))
                ++refused;
        }
    });
    worker.join();
    EXPECT_EQ(refused.load(), 0);
    for (int spins = 0; received < kValues && spins < 3000; ++spins)
        QTest::qWait(10);
    ASSERT_EQ(received, kValues);
    EXPECT_TRUE(inOrder);

    ZrChartSeries* s = ctl.GetSeries();
    EXPECT_EQ(s->GetPointCount(), 1500);
    double x = 0, y = 0;
    ASSERT_TRUE(s->GetPoint(0, x, y));
    EXPECT_NEAR(x, (kValues - 1500) / 300.0, 1e-9);
    ZrChartAxis* axis = pane.GetChart()->GetContent()->GetDiagram()->GetAxisX(0);
    EXPECT_NEAR(axis->GetViewMaxValue(), (kValues - 1) / 300.0, 1e-9);
    EXPECT_NEAR(axis->GetViewMinValue(), (kValues - 1) / 300.0 - 5, 1e-9);
    EXPECT_NEAR(ctl.m_dYDataMax, 99.0, 1e-9);
}

// A live chart's frames that only add values redraw the curves without a new
// layout once the axes stay, and the window shows what a whole redraw shows: no curve pixels
// left behind when the curve goes. A new range redraws the axes.
TEST(ZrChartLiveCurve, DataFramesRedrawOnlyTheCurvesAndANewRangeTheAxes)
{
    ZrChartControlController ctl;
    ctl.m_bHistory = true;
    QWidget host;
    host.resize(640, 480);
    ZrChartPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 640, 480), &host), 1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ZrChartControl* chart = pane.GetChart();
    ctl.ReSetY(-12, 12);
    chart->SafeReplot();
    int layouts = 0;
    QObject::connect(chart, &QCustomPlot::afterLayout, [&] { ++layouts; });
    auto whole = [&] {
        chart->replot(QCustomPlot::rpImmediateRefresh);
        return chart->grab().toImage();
    };

    // The live curve fits its axis to the values' extremes: the first two
    // values set them.
    ctl.AddValue(0, 10, 0, false);
    ctl.AddValue(1 / 300.0, -10, 0, false);
    chart->SafeReplot();
    // The first frame after a change of the axes still draws them.
    ctl.AddValue(2 / 300.0, 0, 0, false);
    chart->SafeReplot();
    int value = 3;
    QImage shown;
    for (int frame = 0; frame < 3; ++frame) {
        for (int k = 0; k < 200; ++k, ++value)
            ctl.AddValue(value / 300.0, 9 * std::sin(value * 0.03), 0, false);
        layouts = 0;
        chart->SafeReplot();
        EXPECT_EQ(layouts, 0) << frame;
        const QImage next = chart->grab().toImage();
        EXPECT_NE(next, shown) << frame;
        shown = next;
        EXPECT_EQ(shown, whole()) << frame;
    }

    // The curve goes: its pixels go with it.
    ctl.RemoveAllPoint(0);
    layouts = 0;
    chart->SafeReplot();
    EXPECT_EQ(layouts, 0);
    const QImage empty = chart->grab().toImage();
    EXPECT_NE(empty, shown);
    EXPECT_EQ(empty, whole());

    // A new extreme: the axis' range and labels change, with a new layout.
    const QRect pr = chart->GetPaneView()->rect();
    ctl.AddValue(value / 300.0, 500, 0, false);
    layouts = 0;
    chart->SafeReplot();
    EXPECT_GT(layouts, 0);
    const QImage rescaled = chart->grab().toImage();
    EXPECT_NE(rescaled.copy(0, 0, pr.left(), rescaled.height()),
              empty.copy(0, 0, pr.left(), empty.height()));
    EXPECT_EQ(rescaled, whole());
}

// Largest difference of one colour channel at one pixel (of area, when
// given); 255 for images of different sizes.
int MaxDifference(const QImage& one, const QImage& other, QRect area = QRect())
{
    if (one.size() != other.size())
        return 255;
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    area = area.isNull() ? a.rect() : area & a.rect();
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                             std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return most;
}

// A full rolling window moves its X range with every value: such a frame
// draws without a new layout, and shows what a chart drawn and painted
// afresh from the same values shows, tick labels included: inside the plot
// pane to the last bit (the smoothed edge of the curve blends over the same
// pixels); outside it the fresh chart's buffer may round that blend one
// level apart. Any other change of the look (a new extreme) lays the chart
// out again and draws it as before.
TEST(ZrChartLiveCurve, AScrollingWindowRedrawsWithoutLayoutAndLooksLikeAFreshChart)
{
    struct Live {
        ZrChartControlController ctl;
        QWidget host;
        ZrChartPane pane;
        ZrChartControl* chart = nullptr;
        Live()
        {
            ctl.m_bHistory = true;
            host.resize(640, 480);
            pane.SetController(&ctl);
            if (pane.CreatePaneWnd(QRect(0, 0, 640, 480), &host) == 1)
                chart = pane.GetChart();
            host.show();
        }
    };
    Live shown, fresh;
    ASSERT_TRUE(shown.chart && fresh.chart);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.host));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.host));
    int value = 0;
    auto add = [&](int count, double amplitude) {
        for (int k = 0; k < count; ++k, ++value) {
            for (Live* live : {&shown, &fresh})
                live->ctl.AddValue(value / 300.0, amplitude * std::sin(value * 0.02), 0, false);
        }
    };
    auto freshImage = [&] {
        // Its curves share the grid's buffer: the plot paints every buffer
        // itself, nothing kept from an earlier frame.
        fresh.chart->layer(QStringLiteral("main"))->setMode(QCPLayer::lmLogical);
        fresh.chart->replot(QCustomPlot::rpImmediateRefresh);
        return fresh.chart->grab().toImage();
    };
    auto expectFresh = [&](const QImage& image, int frame) {
        const QImage afresh = freshImage();
        EXPECT_EQ(MaxDifference(image, afresh, fresh.chart->GetPaneView()->rect()), 0) << frame;
        EXPECT_LE(MaxDifference(image, afresh), 2) << frame;
    };
    int layouts = 0;
    QObject::connect(shown.chart, &QCustomPlot::afterLayout, [&] { ++layouts; });

    add(1500, 9);   // the window is full
    shown.chart->SafeReplot();
    add(1, 9);
    shown.chart->SafeReplot();   // the first moving frame still lays out
    QSet<QString> labels;
    QImage last;
    for (int frame = 0; frame < 40; ++frame) {
        add(frame % 2 ? 7 : 23, 9);
        layouts = 0;
        shown.chart->SafeReplot();
        EXPECT_EQ(layouts, 0) << frame;
        const QImage image = shown.chart->grab().toImage();
        EXPECT_NE(image, last) << frame;
        last = image;
        expectFresh(image, frame);
        const QVector<QString> ticks = shown.chart->GetPaneView()->axis(QCPAxis::atBottom)->tickVectorLabels();
        labels.insert(QStringList(ticks.begin(), ticks.end()).join(QLatin1Char(' ')));
    }
    // The labels moved on with the range.
    EXPECT_GT(labels.size(), 1);

    // A new extreme widens the Y axis: a layout, and the chart as before.
    add(1, 500);
    layouts = 0;
    shown.chart->SafeReplot();
    EXPECT_GT(layouts, 0);
    expectFresh(shown.chart->grab().toImage(), -1);
    // Scrolling on: the redraw for the new axes gave the curves their own
    // buffer, so no frame after it lays out again.
    for (int frame = -2; frame > -4; --frame) {
        add(3, 9);
        layouts = 0;
        shown.chart->SafeReplot();
        EXPECT_EQ(layouts, 0) << frame;
        expectFresh(shown.chart->grab().toImage(), frame);
    }
}

}  // namespace

TEST_F(ChartWidgetFixture, TrackingModeKeepsTheNeighbouringPointsOfThePointer)
{
    chart()->m_bSnap = true;
    chart()->SetCursorType(ZrChartControl::CursorLeft);
    for (double fx : {0.1, 0.37, 0.5, 0.93}) {
        const QPoint at = In(fx, 0.2);
        Send(chart(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        double x = 0, y = 0;
        chart()->GetSeriesPoint(at, x, y);
        const double position = x * 300;   // points per X unit of the series
        EXPECT_LE(chart()->m_nSnapPrev, position) << fx;
        EXPECT_GE(chart()->m_nSnapNext, position) << fx;
        EXPECT_LE(chart()->m_nSnapNext - chart()->m_nSnapPrev, 1) << fx;
        // The line stands at the pointer, at the height of the curve.
        const double curve = std::sin(chart()->m_nSnapNext / 200.0) * 50;
        EXPECT_EQ(chart()->GetDragEnd().x(), at.x());
        EXPECT_NEAR(chart()->GetDragEnd().y(), Y()->ValueToPixel(curve), 1.0) << fx;
        EXPECT_EQ(chart()->cursor().shape(), Qt::BitmapCursor);
    }
    Send(chart(), QEvent::MouseMove, QPoint(pr.right() + 5, pr.center().y()), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(chart()->m_nSnapPrev, -1) << "outside the plot pane";
    EXPECT_EQ(chart()->m_nSnapNext, -1);
    // Past the last point both indices are the last point.
    ctl.ReSetX(0, 20);
    chart()->SafeReplot();
    pr = chart()->GetPaneView()->rect();
    Send(chart(), QEvent::MouseMove, In(0.9, 0.5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(chart()->m_nSnapPrev, 2999);
    EXPECT_EQ(chart()->m_nSnapNext, 2999);
}
