/*
 * Shows a running instrument: a column of device panels on the left and tabs with the live chart,
 * the device charts and the queue on the right. Detector messages make the view copy the run's new
 * points, draw them and pass each to the document, which keeps a sliding window for the noise
 * figure. A trigger message clears the chart and sets it up for the next injection, with the
 * eluent gradient where there is one. The count of points drawn links the two messages. Release
 * takes everything down, either when the document goes or with the view.
 */
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"

#include <QGuiApplication>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <qcustomplot.h>

#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentPropertyDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/ProjectView/ZrSeqQueueDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ValueRead.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ui/ZrChartControlController_SubDevice.h"
#include "ZrDevicePlus/ui/ZrRuntimeDlg.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

namespace {

// The module factory of the sub-device's device type; null without one.
ZrModuleFactory* FactoryOf(ZrSubDevice* subDevice)
{
    ZrDevice* device = subDevice ? subDevice->GetDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    // The factory is looked up by the device's type id written as text.
    return ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(device->GetIID()));
}

bool ShowsChart(ZrSubDevice* subDevice)
{
    // Both switches must be on; a device without a chart here gets no page and its chart calls are
    // dropped.
    return subDevice && subDevice->IsShowMonitor() && subDevice->IsShowChart();
}

QString UnitOf(ZrInstrument* instrument)
{
    int number = 0;
    std::wstring unit;
    instrument->GetUnit(number, unit);
    return QString::fromStdWString(unit);
}

}  // namespace

// ---------------------------------------------------------------- document

bool CZrInstrumentDoc::OnOpenDocument(IC_Object* object)
{
    return CZrICDoc::OnOpenDocument(object);
}

ZrInstrument* CZrInstrumentDoc::GetInstrument() const
{
    return dynamic_cast<ZrInstrument*>(m_pObject);
}

void CZrInstrumentDoc::UpdateTitle()
{
    if (ZrInstrument* instrument = GetInstrument())
        SetTitle(QString::fromStdString(instrument->m_name));
}

void CZrInstrumentDoc::AddNoisePoint(const ZrPoint& point)
{
    // The points are kept until ClearNoiseWindow, and only the start moves. Once there are more
    // than kNoiseWindow points, the start goes up by one with each new point, so at kNoiseWindow +
    // 3 points it is 3 and the window still covers the latest kNoiseWindow.
    m_noisePoints.push_back(point);
    const int count = static_cast<int>(m_noisePoints.size());
    if (count > kNoiseWindow)
        ++m_nNoiseStart;
    // The noise is worked out on every fifth point only; in between, the last figures stand.
    if (count % 5 != 0)
        return;
    double spread = 0.0;
    double sixSigma = 0.0;
    double untouched = 0.0;
    // The results go to locals first, so a failed calculation leaves the previous figures in
    // place.
    if (ZrMathUtil::CalcNoise(m_noisePoints, m_nNoiseStart, std::min(count, kNoiseWindow), spread, sixSigma,
                              untouched, 0)) {
        m_dNoisePP = spread;
        m_dNoise6Sigma = sixSigma;
    }
}

void CZrInstrumentDoc::ClearNoiseWindow()
{
    // The start is an index into the points, so the two must be reset together. The last noise
    // figures stay until the next calculation.
    m_noisePoints.clear();
    m_nNoiseStart = 0;
}

// ---------------------------------------------------------- live chart

ZrCollectChartController::ZrCollectChartController()
{
    m_bLabelVisible = true;
}

ZrCollectChartController::~ZrCollectChartController() = default;

QString ZrCollectChartController::GetTitle()
{
    return QStringLiteral("运行信息：");
}

ZrChartSeries* ZrCollectChartController::CreateSeries()
{
    // The controller must already be attached to a chart; otherwise there is nothing to add the
    // series to.
    if (!m_pSeriesCollection || !m_pChartControl)
        return nullptr;
    auto* series = new ZrProcessChartSeries(m_nPointsPerMinute);
    series->SetName(QStringLiteral("数据采集"));
    // The live series has to be the first one added: points are added to and cleared from index 0,
    // and RemoveBackgroundChroms spares that index.
    m_pSeriesCollection->Add(series);
    CreateChromLineStlye(series);
    if (QCPGraph* graph = series->GetGraph())
        graph->removeFromLegend();
    ZrChartContent* content = m_pChartControl->GetContent();
    if (ZrChartTitle* first = content->GetTitle(0)) {
        first->GetElement()->setFont(QFont(QStringLiteral("Tahoma"), 12));
        first->GetElement()->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The order counts, because the view addresses titles by index: 0 is the run, 1 the noise and
    // 2 the latest point.
    for (const QString& text : {QStringLiteral("噪声"), QStringLiteral("数据采集")}) {
        ZrChartTitle* title = content->AddTitle(text, true);
        title->GetElement()->setFont(QFont(QStringLiteral("Tahoma"), 8));
        title->GetElement()->setTextFlags(Qt::AlignRight | Qt::AlignVCenter);
    }
    content->LayoutTitles();
    return series;
}

void ZrCollectChartController::AddBackgroundChrom(IC_Chromatogram* chrom)
{
    if (chrom == nullptr)
        return;
    // The base class is named because the CreateSeries above takes neither a name nor a rate.
    ZrProcessChartSeries* series = ZrProcessChartController::CreateSeries(QString::fromStdString(chrom->m_name),
                                                                          chrom->GetRadio());
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);
    if (series)
        ZrChartControlController::AddPoints(series, points);
    m_backgrounds.push_back(chrom);
}

void ZrCollectChartController::RemoveBackgroundChroms()
{
    if (m_pSeriesCollection) {
        ZrChartDiagram* diagram = GetChartDiagram();
        QCPAxis* second = diagram && diagram->GetAxisY(1) ? diagram->GetAxisY(1)->GetAxis() : nullptr;
        // Counting down keeps the indices still to be visited valid after a removal. The loop ends
        // at 1, so the live series at 0 stays.
        for (int i = m_pSeriesCollection->GetCount() - 1; i >= 1; --i) {
            ZrChartSeries* series = m_pSeriesCollection->GetAt(i);
            QCPGraph* graph = series ? series->GetGraph() : nullptr;
            // A curve on the second value axis is the gradient and not a background, so it stays.
            if (graph && second && graph->valueAxis() == second)
                continue;
            m_pSeriesCollection->RemoveAt(i);
        }
        Redraw();
    }
    m_backgrounds.clear();
}

namespace {

// HideGradient finds the curve by this name, so adding and removing must share the constant.
const QString kGradientName = QStringLiteral("淋洗液梯度曲线");

}  // namespace

void ZrCollectChartController::ShowGradient()
{
    // A curve already shown is dropped first, so the gradient is drawn afresh from the current
    // method and never twice.
    if (m_bGradientShown)
        HideGradient();
    ZrChartDiagram* diagram = GetChartDiagram();
    if (m_pEluent == nullptr || diagram == nullptr)
        return;
    ZrChartSeries* series = CreateSeriesByName(kGradientName, 300);
    // The second axis has to exist before it can be fetched by index 1.
    diagram->SetAxisCountY(2);
    ZrChartAxis* axis = diagram->GetAxisY(1);
    if (series == nullptr || axis == nullptr)
        return;
    series->SetValueAxis(axis->GetAxis());
    axis->SetTitle(QStringLiteral("mM"));
    axis->SetTitleVisible(true);
    axis->SetVisible(true);
    GradParam& grad = m_pEluent->GetGrad();
    bool any = false;
    double most = 0.0;
    for (int i = 0; i < grad.GetCount(); ++i) {
        if (!grad.IsSelected(i))
            continue;
        series->AddPoint(grad.GetTime(i), grad.GetConc(i));
        // The first selected row seeds the maximum; later rows can only raise it.
        most = any ? std::max(most, grad.GetConc(i)) : grad.GetConc(i);
        any = true;
    }
    // The top is the next whole number above the largest concentration: 35.2 gives 36 and 40 gives
    // 41, so the curve stays below the upper edge. Without a selected row it is 1.
    const double top = any ? static_cast<int>(most) + 1 : 1;
    // Automatic scaling is turned off for both the full and the visible range before the fixed
    // limits are set.
    axis->SetAutoRange(false);
    axis->SetViewAutoRange(false);
    axis->SetMinValue(0);
    axis->SetMaxValue(top);
    axis->SetViewMinValue(0);
    axis->SetViewMaxValue(top);
    m_bGradientShown = true;
    Redraw();
}

void ZrCollectChartController::HideGradient()
{
    if (!m_bGradientShown)
        return;
    ZrChartDiagram* diagram = GetChartDiagram();
    ZrChartAxis* axis = diagram ? diagram->GetAxisY(1) : nullptr;
    if (m_pSeriesCollection && axis) {
        for (int i = m_pSeriesCollection->GetCount() - 1; i >= 0; --i) {
            ZrChartSeries* series = m_pSeriesCollection->GetAt(i);
            QCPGraph* graph = series ? series->GetGraph() : nullptr;
            // Both the axis and the name must match. There is one gradient curve at most, so the
            // search ends with it.
            if (graph && graph->valueAxis() == axis->GetAxis() && series->GetName() == kGradientName) {
                m_pSeriesCollection->RemoveAt(i);
                break;
            }
        }
        axis->SetVisible(false);
    }
    m_bGradientShown = false;
    Redraw();
}

bool ZrCollectChartController::ToggleGradient()
{
    if (m_bGradientShown)
        HideGradient();
    else
        ShowGradient();
    return true;
}

bool ZrCollectChartController::CreateRClickMenus(QMenu& menu, QPoint point)
{
    (void)point;
    // The gradient entry appears only while an eluent method is set, which OnDetectorTrigger does
    // for a task whose method runs one.
    if (m_pEluent) {
        AppendMenuItem2(menu, QStringLiteral("显示淋洗液梯度"), m_bGradientShown, [this] { return ToggleGradient(); });
        menu.addSeparator();
    }
    AppendMenuItem(menu, QStringLiteral("设置量程"), [this] { return SetRangeY(); });
    AppendMenuItem(menu, QStringLiteral("满屏量程"), [this] { return SetFullScreenYRClick(); });
    AppendMenuItem(menu, QStringLiteral("满屏时间"), [this] { return SetFullScreenXRClick(); });
    return true;
}

// ---------------------------------------------------------- column

CPaneWndRT::CPaneWndRT() : CPaneWnd(QStringLiteral("PaneWnd")) {}

int CPaneWndRT::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CreatePane(0, WS_CHILD | WS_VISIBLE | WS_VSCROLL, rect, parent, 1000))
        return 0;
    // The bar exists only once the pane was created, so the other methods test it for null.
    m_pScroll = new QScrollBar(Qt::Vertical, this);
    m_pScroll->setSingleStep(kScrollStep);
    m_pScroll->hide();
    // The bar gives an absolute position. Taking m_nPos off makes it a step, so the bar and the
    // wheel share ScrollBy and its limits.
    connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int value) { ScrollBy(value - m_nPos); });
    return 1;
}

void CPaneWndRT::AddWnd(QWidget* window)
{
    // Adding does not place the window; that waits for the next Stack.
    if (window)
        m_wnds.push_back(window);
}

int CPaneWndRT::GetTotalHeight() const
{
    int total = 0;
    // Each window counts one more for the gap below it, as in Stack: three windows of 100 give
    // 303.
    for (QWidget* w : m_wnds)
        total += w->height() + 1;
    return total;
}

void CPaneWndRT::Stack()
{
    const int bar = m_pScroll && m_pScroll->isVisible() ? m_pScroll->width() : 0;
    // The stack starts above the upper edge by the distance scrolled. At position 50, with windows
    // 100 high, the first lies at -50 and the second at 51.
    int y = -m_nPos;
    for (QWidget* w : m_wnds) {
        w->setGeometry(0, y, width() - bar, w->height());
        y += w->height() + 1;
    }
}

void CPaneWndRT::ScrollBy(int dy)
{
    const int max = std::max(0, GetTotalHeight() - height());
    // A total of 303 in a height of 200 allows positions 0 to 103, so a step of 120 from 80 stops
    // at 103.
    const int pos = std::clamp(m_nPos + dy, 0, max);
    if (pos == m_nPos)
        return;
    m_nPos = pos;
    if (m_pScroll && m_pScroll->value() != pos) {
        // The position is already kept in m_nPos, so the bar only follows and must not ask for
        // another step.
        const QSignalBlocker block(m_pScroll);
        m_pScroll->setValue(pos);
    }
    Stack();
}

void CPaneWndRT::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    if (m_pScroll == nullptr)
        return;
    const int total = GetTotalHeight();
    const bool scrolls = total > e->size().height();
    m_pScroll->setVisible(scrolls);
    // The view's Layout widens the column by the same 20 when the panels do not fit, so the bar
    // does not take room from them. The two numbers must agree.
    m_pScroll->setGeometry(e->size().width() - 20, 0, 20, e->size().height());
    m_pScroll->setRange(0, std::max(0, total - e->size().height()));
    m_pScroll->setPageStep(e->size().height());
    // Every resize returns to the top. The position is cleared before the bar, so the bar's signal
    // asks for a step of 0 and ScrollBy ignores it; Stack then places the windows.
    m_nPos = 0;
    m_pScroll->setValue(0);
    Stack();
}

void CPaneWndRT::wheelEvent(QWheelEvent* e)
{
    // 120 per notch; a positive delta scrolls towards the top.
    const int delta = e->angleDelta().y();
    if (delta == 0 || GetTotalHeight() <= height()) {
        // With nothing to scroll, the event is left to the parent.
        e->ignore();
        return;
    }
    // One notch down, -120, moves the position on by 120.
    ScrollBy(-delta);
    e->accept();
}

// ---------------------------------------------------------- tabs

ZrInstrumentRTTabController::ZrInstrumentRTTabController(ZrInstrument* instrument)
    : m_pInstrument(instrument), m_pCollect(std::make_unique<ZrCollectChartController>())
{
    SetTabPosition(xtpTabPositionBottom);
}

ZrInstrumentRTTabController::~ZrInstrumentRTTabController()
{
    // The panes let go of their controllers here because the controllers are members and are
    // destroyed after this body, while a pane could still point to them.
    m_collectPane.SetController(nullptr);
    for (auto& [key, pane] : m_subPanes.GetPages())
        if (auto* chart = dynamic_cast<ZrChartPane*>(pane))
            chart->SetController(nullptr);
    // The listener's callback uses this object, so the dispatcher must forget it before the object
    // is gone.
    if (m_pMedListener && m_pInstrument && m_pInstrument->GetDispatcher())
        m_pInstrument->GetDispatcher()->EraseEventListener(m_pMedListener.get());
    // The queue window knows the instrument: it goes now, not with the strip.
    delete m_pQueue;
}

void ZrInstrumentRTTabController::InitTab()
{
    CTabCtrlController::InitTab();
    // Without a tab strip there is no parent for the pages, and nothing is made.
    if (!m_pTabCtrl)
        return;
    m_collectPane.SetController(m_pCollect.get());
    m_collectPane.CreatePaneWnd(QRect(), m_pTabCtrl);
    m_subPanes.CreatePaneWnd(QRect(), m_pTabCtrl);
    m_pQueue = new ZrSeqQueueDlg(m_pInstrument);
    m_pQueue->CreateWnd(m_pTabCtrl);
    AppendWnd(0, QStringLiteral("实时采集"), &m_collectPane);
    AppendWnd(1, QStringLiteral("实时检测"), &m_subPanes);
    AppendWnd(2, QStringLiteral("队列"), m_pQueue);
    SetCurSel(0);
    std::vector<ZrSubDevice*> subs;
    m_pInstrument->GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs) {
        if (!ShowsChart(sub))
            continue;
        ZrModuleFactory* factory = FactoryOf(sub);
        ZrChartControlController* controller =
            factory ? factory->CreateRTChartController(sub->GetInterfaceCLSID(), sub) : nullptr;
        if (controller == nullptr)
            continue;
        auto* pane = new ZrChartPane;
        pane->SetController(controller);
        pane->CreatePaneWnd(QRect(), &m_subPanes);
        pane->hide();
        // The page is keyed by the sub-device's index in the instrument, the key by which
        // ShowSubDeviceChart and UpdateSubDeviceState find it again.
        m_subPanes.AddPage(m_pInstrument->GetSubDeviceIndex(sub), pane);
        // From here m_subControllers owns the controller; the pane only refers to it until the
        // destructor detaches it.
        m_subControllers.emplace_back(controller);
    }
    if (ZrEventDispatcher* dispatcher = m_pInstrument->GetDispatcher()) {
        m_pMedListener = std::make_unique<ZrEventListener>();
        m_pMedListener->m_listenerId = "ZrEventlistenr_ChromMedChanged";
        // A change of the method refreshes the line objects of every device chart, shown or not.
        m_pMedListener->m_callback = [this](ZrEvent*) {
            for (auto& controller : m_subControllers)
                if (auto* sub = dynamic_cast<ZrChartControlController_SubDevice*>(controller.get()))
                    sub->UpdateLineObject();
        };
        dispatcher->AddEventListener(m_pMedListener.get());
    }
}

ZrChartControlController* ZrInstrumentRTTabController::FindController(ZrSubDevice* subDevice) const
{
    // Controllers of another type have no sub-device to compare and are passed over.
    for (const auto& controller : m_subControllers)
        if (auto* sub = dynamic_cast<ZrChartControlController_SubDevice*>(controller.get()))
            if (sub->GetSubDevice() == subDevice)
                return controller.get();
    return nullptr;
}

void ZrInstrumentRTTabController::ShowSubDeviceChart(ZrSubDevice* subDevice)
{
    if (!ShowsChart(subDevice))
        return;
    m_subPanes.ShowPane(m_pInstrument->GetSubDeviceIndex(subDevice));
    ZrChartControlController* controller = FindController(subDevice);
    // Choosing the chart already shown keeps its content; it is not filled again.
    if (controller == m_pShown)
        return;
    // Only the shown chart holds data: the old one is emptied here and the new one filled by
    // ReFill. That is why UpdateSubDeviceState may drop the values of hidden charts.
    if (m_pShown)
        m_pShown->RemoveAll();
    m_pShown = controller;
    if (auto* sub = dynamic_cast<ZrChartControlController_SubDevice*>(controller))
        sub->ReFill();
}

void ZrInstrumentRTTabController::UpdateSubDeviceState(ZrSubDevice* subDevice, double a, double b)
{
    if (!ShowsChart(subDevice))
        return;
    auto* pane = dynamic_cast<ZrChartPane*>(m_subPanes.GetPage(m_pInstrument->GetSubDeviceIndex(subDevice)));
    // The controller must be the shown one; values for any other chart are dropped.
    if (pane == nullptr || pane->GetController() == nullptr || pane->GetController() != m_pShown)
        return;
    if (auto* sub = dynamic_cast<ZrChartControlController_SubDevice*>(m_pShown))
        sub->UpdateState(a, b);
}

void ZrInstrumentRTTabController::UpdateSubDeviceLine(ZrSubDevice* subDevice)
{
    // Goes through FindController and not m_pShown, so the line of a hidden chart is kept up to
    // date too.
    if (auto* sub = dynamic_cast<ZrChartControlController_SubDevice*>(FindController(subDevice)))
        sub->UpdateLineObject_V();
}

// ---------------------------------------------------------- view

CZrInstrumentRunTimeViewNew::CZrInstrumentRunTimeViewNew(CZrInstrumentDoc* doc) : CZrView(doc)
{
    setObjectName(QStringLiteral("InstrumentRunTimeView"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_font = font();
    m_bigFont = m_font;
    m_bigFont.setPixelSize(24);
    // 120 dpi gives 1.25, 144 dpi 1.5, 192 dpi 2, anything else 1.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    const double scale = dpi == 120 ? 1.25 : dpi == 144 ? 1.5 : dpi == 192 ? 2.0 : 1.0;
    // The width is cut to a whole number after scaling.
    m_nColumnWidth = static_cast<int>(kColumnWidth * scale);
    // The document goes before its instrument (at the frame's end before
    // the instrument manager releases them): so does all that uses it.
    connect(doc, &QObject::destroyed, this, &CZrInstrumentRunTimeViewNew::Release);
    m_pCaption = new QLabel(QStringLiteral("仪器实时状态"), this);
    m_pCaption->setObjectName(QStringLiteral("1075"));
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("1077"));
    empty->hide();
}

CZrInstrumentRunTimeViewNew::~CZrInstrumentRunTimeViewNew()
{
    Release();
}

void CZrInstrumentRunTimeViewNew::Release()
{
    // This can run twice, first when the document is destroyed and again from the destructor. Each
    // step therefore leaves a state that the second run passes over: a timer id of 0, an empty
    // list, null pointers.
    if (m_nTimer)
        killTimer(m_nTimer);
    m_nTimer = 0;
    // The instrument posts to a handle that outlives this content.
    if (ZrWndBinding* binding = ZrWndBinding::Of(this, false)) {
        binding->RemoveHandler(WM_DETECTOR_POINTS);
        binding->RemoveHandler(WM_DETECTOR_TRIGGER);
    }
    // The panels go before the tab controller, because the callbacks set in AddRuntimeDlg use
    // m_pTab without testing it.
    for (ZrRuntimeDlg* dlg : m_dlgs)
        delete dlg;
    m_dlgs.clear();
    delete m_pProperty;
    m_pProperty = nullptr;
    // The pane is detached before its controller is deleted in the next step.
    m_tabPane.SetController(nullptr);
    m_pTab.reset();
}

CZrInstrumentDoc* CZrInstrumentRunTimeViewNew::GetInstrumentDoc() const
{
    return qobject_cast<CZrInstrumentDoc*>(GetDocument());
}

ZrInstrument* CZrInstrumentRunTimeViewNew::GetInstrument() const
{
    CZrInstrumentDoc* doc = GetInstrumentDoc();
    // GetDocument reads a QPointer, so once the document is gone this answers null and the callers
    // stop early.
    return doc ? doc->GetInstrument() : nullptr;
}

ZrCollectChartController* CZrInstrumentRunTimeViewNew::GetCollectController() const
{
    return m_pTab ? m_pTab->GetCollectController() : nullptr;
}

void CZrInstrumentRunTimeViewNew::OnInitialUpdate()
{
    CZrView::OnInitialUpdate();
    ZrInstrument* instrument = GetInstrument();
    // Without an instrument no tabs are made, and GetCollectController then answers null, which
    // the methods that draw or retitle test for.
    if (instrument == nullptr)
        return;
    m_column.CreatePaneWnd(QRect(), this);
    // The tabs are made before the panels, whose callbacks reach into m_pTab.
    m_pTab = std::make_unique<ZrInstrumentRTTabController>(instrument);
    m_tabPane.SetController(m_pTab.get());
    m_tabPane.CreatePaneWnd(QRect(), this);
    std::vector<ZrSubDevice*> subs;
    instrument->GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs)
        if (sub->IsShowMonitor())
            AddRuntimeDlg(sub);
    // The large font is for the view's own texts: a Qt font would reach the
    // panels and tabs inside the containers too.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        label->setFont(m_bigFont);
    // The first device's chart is opened, if it has one; ShowSubDeviceChart returns otherwise.
    if (!subs.empty())
        m_pTab->ShowSubDeviceChart(subs.front());

    ZrWndBinding* binding = ZrWndBinding::Of(this);
    // The handlers are in place before the detectors learn the window handle below, so no message
    // arrives without one.
    binding->SetHandler(WM_DETECTOR_POINTS, [this](WPARAM w, LPARAM l) { return OnDetectorPoints(w, l); });
    binding->SetHandler(WM_DETECTOR_TRIGGER, [this](WPARAM w, LPARAM l) { return OnDetectorTrigger(w, l); });
    // Draws at once what a run already in progress has collected, without waiting for the next
    // message.
    OnDetectorPoints(0, 0);
    std::vector<ZrSubDevice_Detector*> detectors;
    instrument->GetDetectorDevices(detectors);
    for (ZrSubDevice_Detector* detector : detectors)
        instrument->AddDetectorHwnd(detector, binding->GetHwnd());
    m_nTimer = startTimer(kTitleTimerMs);
    Layout(width(), height());
}

void CZrInstrumentRunTimeViewNew::AddRuntimeDlg(ZrSubDevice* subDevice)
{
    ZrModuleFactory* factory = FactoryOf(subDevice);
    ZrRuntimeDlg* dlg = factory ? factory->CreateRTDlg(subDevice->GetInterfaceCLSID(), subDevice) : nullptr;
    if (dlg == nullptr)
        return;
    dlg->CreateWnd(&m_column);
    // The panel is listed twice for two uses: m_dlgs is what Release deletes from, the column only
    // stacks it.
    m_dlgs.push_back(dlg);
    m_column.AddWnd(dlg);
    dlg->SetFunc([this](ZrSubDevice* sub) { m_pTab->ShowSubDeviceChart(sub); });
    dlg->SetLineObjFunc([this](ZrSubDevice* sub) { m_pTab->UpdateSubDeviceLine(sub); });
    dlg->SetStateFunc([this](ZrSubDevice* sub, double a, double b) { m_pTab->UpdateSubDeviceState(sub, a, b); });
}

LRESULT CZrInstrumentRunTimeViewNew::OnDetectorPoints(WPARAM, LPARAM)
{
    // The message is only a signal and its values are ignored. What is new follows from m_nDrawn,
    // so one call catches up on several messages, and a call with nothing new draws nothing.
    ZrInstrument* instrument = GetInstrument();
    IC_Chromatogram* chrom = instrument ? instrument->GetRunChrom() : nullptr;
    if (chrom == nullptr || !m_pTab)
        return 0;
    // Copied under the chromatogram's lock; the acquisition thread appends
    // under it.
    std::vector<ZrValueSmart> values;
    const CValueNode* node = chrom->GetDetectorNode();
    if (node == nullptr || !chrom->CopyNodeValues(node, values, static_cast<size_t>(m_nDrawn)))
        return 0;
    if (values.empty()) {
        // A new chromatogram may hold fewer points than were drawn before.
        m_nDrawn = std::min(m_nDrawn, instrument->RunPointCount());
        return 0;
    }
    // The copy starts at m_nDrawn: with 100 points drawn and 105 held, five values come and get
    // the numbers 100 to 104 in DrawValues.
    std::vector<double> signal;
    signal.reserve(values.size());
    for (const ZrValueSmart& value : values)
        signal.push_back(ValueAsDouble(value));
    DrawValues(signal, instrument->GetRadio(), chrom->GetYShowRadio(), UnitOf(instrument));
    return 0;
}

void CZrInstrumentRunTimeViewNew::DrawValues(const std::vector<double>& values, int pointsPerMinute, int divisor,
                                             const QString& unit)
{
    if (GetCollectController() == nullptr)
        return;
    // A double, so that the division below keeps its fraction: at 300 points per minute, point 450
    // lies at 1.5 minutes. A rate of 0 or less counts as 1.
    const double radio = pointsPerMinute > 0 ? pointsPerMinute : 1;
    // At least 1, since AddPoint divides by it.
    divisor = std::max(1, divisor);
    for (double value : values) {
        // The counter runs on between calls and gives each point both its number and its time;
        // only a trigger, or a shorter chromatogram, sets it back.
        const int i = m_nDrawn++;
        AddPoint(ZrPoint{i, i / radio, value}, divisor, unit);
    }
}

void CZrInstrumentRunTimeViewNew::AddPoint(const ZrPoint& point, int divisor, const QString& unit)
{
    ZrCollectChartController* chart = GetCollectController();
    // A standard exception while a point is added is logged and goes no further, so the titles,
    // the noise and the points after it carry on.
    try {
        chart->ZrChartControlController::AddPoint(point, 0);
    } catch (const std::exception&) {
        LABLOG(ERROR) << "严重错误加点失败";
    }
    // Only the text is divided, the chart and the noise window get the raw value: with a divisor
    // of 1000, a value of 2500 reads 2.500000.
    chart->UpdateTitle(QString::asprintf("%.3lfmin, %.6lf", point.x, point.y / divisor) + unit, 2);
    // The noise shown does not include this point yet, as it joins the window in the next step.
    chart->UpdateTitle(QString::asprintf("噪声：%.6lf", GetInstrumentDoc()->GetNoisePP() / divisor) + unit, 1);
    GetInstrumentDoc()->AddNoisePoint(point);
}

LRESULT CZrInstrumentRunTimeViewNew::OnDetectorTrigger(WPARAM, LPARAM)
{
    ZrInstrument* instrument = GetInstrument();
    ZrCollectChartController* chart = GetCollectController();
    if (instrument == nullptr || chart == nullptr)
        return 0;
    // Clearing comes before the test for a run, so a trigger outside a run leaves an empty chart.
    // The gradient is hidden before its method is taken away.
    chart->RemoveAllPoint(0);
    chart->HideGradient();
    chart->SetEluentMethod(nullptr);
    // The next injection's chromatogram is drawn from its first point.
    m_nDrawn = 0;
    if (!instrument->IsRunning())
        return 0;
    // The time axis, the value scale, the unit and the rate are those of the new task and must be
    // set before its first point is drawn.
    chart->SetMaxX(instrument->GetCurTaskTimes());
    chart->SetYShowRadio(instrument->GetYShowRadio());
    chart->UpdateYTitle(UnitOf(instrument));
    chart->SetRadio(instrument->GetRadio(), 0);
    // Points of the previous injection would otherwise count in the noise of this one.
    GetInstrumentDoc()->ClearNoiseWindow();
    // The gradient of the task's eluent generator, when it runs one.
    std::vector<ZrSubDevice*> eluents;
    instrument->GetSubDeviceByType(ZrMachineType_Eluent, eluents);
    IC_Seq* seq = instrument->GetRunSeq();
    IC_Task* task = seq ? seq->GetCurTask() : nullptr;
    ZrMethod_Analyse* method = task ? task->GetAnalyseMed() : nullptr;
    // The first eluent device's class id is the key to its method within the task's analysis
    // method. If any link is missing, such as the device, sequence, task or method, the result is
    // null and no gradient is drawn.
    const GUID* clsid = eluents.empty() ? nullptr : eluents.front()->GetInterfaceCLSID();
    auto* eluent = method && clsid ? dynamic_cast<ZrMethod_Eluent*>(method->GetMethod(*clsid)) : nullptr;
    if (eluent && eluent->m_eluentMode == 1) {
        // The method is set first, because ShowGradient reads its rows and returns without one.
        chart->SetEluentMethod(eluent);
        chart->ShowGradient();
    }
    return 0;
}

void CZrInstrumentRunTimeViewNew::UpdateRunTitle()
{
    ZrInstrument* instrument = GetInstrument();
    IC_Seq* seq = instrument && instrument->IsRunning() ? instrument->GetRunSeq() : nullptr;
    ZrCollectChartController* chart = GetCollectController();
    if (seq == nullptr || chart == nullptr)
        return;
    std::wstring vial = L"--";
    std::wstring remaining = L"--";
    // When the sequence has no run information, the title keeps its last text.
    if (!seq->GetRunInfo(vial, remaining))
        return;
    IC_Task* task = seq->GetCurTask();
    if (task == nullptr)
        return;
    chart->UpdateTitle(QStringLiteral("序列：%1    样品：%2    瓶号：%3    剩余时间: %4")
                           .arg(QString::fromStdString(seq->m_name), QString::fromStdString(task->m_name),
                                QString::fromStdWString(vial), QString::fromStdWString(remaining)),
                       0);
}

void CZrInstrumentRunTimeViewNew::SetBackgroundChroms(const std::vector<IC_Chromatogram*>& chroms)
{
    ZrCollectChartController* chart = GetCollectController();
    if (chart == nullptr)
        return;
    // The given chromatograms replace the earlier backgrounds, so an empty list just removes them.
    chart->RemoveBackgroundChroms();
    for (IC_Chromatogram* chrom : chroms) {
        // The data is prepared before AddBackgroundChrom reads the points. The list must not hold
        // null entries.
        chrom->InitData();
        chart->AddBackgroundChrom(chrom);
    }
}

void CZrInstrumentRunTimeViewNew::ShowInstrumentProperty()
{
    // The window is made once and then reused until Release deletes it. It is placed over the view
    // only when made, so later calls leave it where the user moved it.
    if (m_pProperty == nullptr) {
        if (GetInstrument() == nullptr)
            return;
        m_pProperty = new ZrInstrumentPropertyDlg(GetInstrument());
        m_pProperty->CreateWnd(nullptr);
        m_pProperty->move(mapToGlobal(QPoint(0, 0)));
    }
    m_pProperty->show();
}

void CZrInstrumentRunTimeViewNew::SetDialogsModify()
{
    for (ZrRuntimeDlg* dlg : m_dlgs)
        dlg->SetModify(true);
}

void CZrInstrumentRunTimeViewNew::timerEvent(QTimerEvent* e)
{
    // Timers other than the title's are left to the base class.
    if (e->timerId() == m_nTimer)
        UpdateRunTitle();
    CZrView::timerEvent(e);
}

void CZrInstrumentRunTimeViewNew::resizeEvent(QResizeEvent* e)
{
    CZrView::resizeEvent(e);
    Layout(e->size().width(), e->size().height());
}

void CZrInstrumentRunTimeViewNew::Layout(int cx, int cy)
{
    // A resize can come before OnInitialUpdate has put the column into this view, when there is
    // nothing to arrange.
    if (m_column.parentWidget() != this)
        return;
    // The caption takes the top 30; the column and the tabs share the rest.
    const int h = cy - 30;
    m_pCaption->setGeometry(10, 0, cx, 30);
    // When the panels are higher than the space, the column gets 20 more for its scroll bar, so
    // the panels keep their full width.
    const int reserve = h < m_column.GetTotalHeight() ? 20 : 0;
    m_column.setGeometry(10, 30, m_nColumnWidth + reserve, h);
    // The column starts at 10 and the tabs 5 after its end. With a column of 300, no bar and a
    // view 1000 wide, they start at 315 and are 685 wide.
    m_tabPane.setGeometry(m_nColumnWidth + reserve + 15, 30, cx - m_nColumnWidth - reserve - 15, h);
}
