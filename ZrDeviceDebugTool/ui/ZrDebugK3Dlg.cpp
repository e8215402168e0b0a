/*
 * Builds the service dialog and turns button clicks into device commands. The constructor places
 * the controls, then OnInitDialog creates the manager, puts trays in place of two frames and wires
 * the buttons to the manager's device. Commands stay disabled until Connect finds a port it can
 * connect to and starts the manager. Replies reach OnDeviceMsg on another thread, which posts a
 * code to the window, so the status label is set on the dialog's thread. m_nPos links the parts:
 * tray clicks and the origin and wash buttons set it, the vial and jog commands read it.
 */
#include "ZrDeviceDebugTool/ui/ZrDebugK3Dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ZrDevice/ZrASK3/ZrK3Mgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Tray/TrayWnd.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

namespace {

// Carries a completion code from the controller's task thread.
constexpr UINT WM_DEBUG_STATUS = WM_USER + 1300;

// The command controls, disabled until a connection exists.
const int kCommands[] = {1000, 1002, 1026, 1017, 1018, 1019, 1020, 1021, 1022, 1027,
                         1028, 1006, 1007, 1009, 1010, 1011, 1012, 1025, 1023, 1036};
// Enabled only while the calibration box is checked.
const int kCalibration[] = {1006, 1007, 1009, 1010, 1011, 1012, 1036};

} // namespace

// Build must come first, because the initialisation looks controls up by number and fills the
// widgets that Build creates.
ZrDebugK3Dlg::ZrDebugK3Dlg(QWidget* parent) : ZrDialog(1003, parent)
{
    setWindowTitle(QStringLiteral("调试工具"));
    setFixedSize(DluSize(634, 356));
    Build();
    EnsureInitDialog();
}

ZrDebugK3Dlg::~ZrDebugK3Dlg()
{
    // Stops the threads and closes the port before the widgets go.
    m_pMgr.reset();
}

// These names can differ from the captions: button 1000 shows 移动到样品盘 but is called 移动到托盘 here.
// Control 1002 is listed with an empty name, which a caller cannot tell from an unknown id.
QString ZrDebugK3Dlg::CommandName(int id)
{
    static const std::map<int, QString> names = {
        {1000, QStringLiteral("移动到托盘")}, {1002, QString()},
        {1026, QStringLiteral("初始化")},     {1017, QStringLiteral("移动到原点")},
        {1018, QStringLiteral("移动到洗针口")}, {1019, QStringLiteral("Z轴上针")},
        {1020, QStringLiteral("Z轴下针")},    {1021, QStringLiteral("阀切A")},
        {1022, QStringLiteral("阀切B")},      {1027, QStringLiteral("触发A信号")},
        {1028, QStringLiteral("触发B信号")},  {1006, QStringLiteral("左移")},
        {1007, QStringLiteral("右移")},       {1009, QStringLiteral("前移")},
        {1010, QStringLiteral("后移")},       {1011, QStringLiteral("上移")},
        {1012, QStringLiteral("下移")},       {1025, QStringLiteral("测试误差")},
        {1036, QStringLiteral("恢复出厂校准")}};
    auto it = names.find(id);
    return it == names.end() ? QString() : it->second;
}

// The keys are the decimal values of the hex codes OnDeviceMsg parses: 03ED arrives as 1005. For
// an unlisted code the WM_DEBUG_STATUS handler gets an empty string and leaves the previous status
// standing.
QString ZrDebugK3Dlg::CompletionText(int code)
{
    static const std::map<int, const char*> texts = {
        {1000, "移动到原点"},   {1001, "移动到托盘"},   {1002, "移动到洗针"},   {1005, "Z轴上针"},
        {1006, "Z轴下针"},      {1200, "切阀"},         {1300, "触发A信号"},    {1301, "触发B信号"},
        {1500, "洗针口左移"},   {1501, "洗针口右移"},   {1502, "洗针口前移"},   {1503, "洗针口后移"},
        {1504, "洗针口上移"},   {1505, "洗针口下移"},   {1506, "R左移"},        {1507, "R右移"},
        {1508, "R前移"},        {1509, "R后移"},        {1510, "上移"},         {1511, "下移"},
        {1512, "L左移"},        {1513, "L右移"},        {1514, "L前移"},        {1515, "L后移"},
        {1519, "恢复出厂校准"}};
    auto it = texts.find(code);
    if (it == texts.end())
        return QString();
    return QString::fromUtf8(it->second) + QStringLiteral(" 执行完毕");
}

int ZrDebugK3Dlg::StepOf(const QString& text)
{
    // Single precision as typed: 2.3 mm is 23 tenths.
    const float mm = text.toFloat();
    // The cast truncates, so the product must stay in float, where 2.3f * 10 rounds to 23.0. In
    // double the same value would be 22.9999995 and give 22.
    return static_cast<int>(mm * 10.0f);
}

void ZrDebugK3Dlg::Build()
{
    // The two frames only mark where the trays go; OnInitDialog reads their geometry and hides
    // them.
    auto* leftFrame = new QFrame(this);
    Place(leftFrame, 1005, QRect(10, 10, 300, 120));
    auto* rightFrame = new QFrame(this);
    Place(rightFrame, 1004, QRect(320, 10, 300, 120));

    m_pPosLabel = new QLabel(this);
    Place(m_pPosLabel, 1001, QRect(10, 140, 100, 14));
    m_pStatus = new QLabel(this);
    Place(m_pStatus, 1029, QRect(120, 140, 300, 14));

    AddButton(1002, QStringLiteral("自动连接端口"), QRect(10, 165, 80, 18));
    AddButton(1026, QStringLiteral("初始化"), QRect(100, 165, 80, 18));
    AddButton(1017, QStringLiteral("移动到原点"), QRect(190, 165, 80, 18));
    AddButton(1018, QStringLiteral("移动到洗针位"), QRect(280, 165, 80, 18));
    AddButton(1000, QStringLiteral("移动到样品盘"), QRect(370, 165, 80, 18));

    AddButton(1019, QStringLiteral("Z轴上针"), QRect(10, 190, 80, 18));
    AddButton(1020, QStringLiteral("Z轴下针"), QRect(100, 190, 80, 18));
    AddButton(1021, QStringLiteral("阀切A"), QRect(190, 190, 80, 18));
    AddButton(1022, QStringLiteral("阀切B"), QRect(280, 190, 80, 18));
    AddButton(1027, QStringLiteral("触发A信号"), QRect(370, 190, 80, 18));
    AddButton(1028, QStringLiteral("触发B信号"), QRect(460, 190, 80, 18));

    m_pCalibrate = new QCheckBox(QStringLiteral("启动校准(0.1mm~5.0mm)"), this);
    Place(m_pCalibrate, 1023, QRect(10, 220, 120, 14));
    const std::pair<const char*, int> captions[] = {{"X(mm)", 140}, {"Y(mm)", 190}, {"Z(mm)", 240}};
    for (const auto& [text, x] : captions) {
        auto* caption = new QLabel(QString::fromUtf8(text), this);
        Place(caption, -1, QRect(x, 208, 40, 10));
    }
    // The edit numbers do not follow the axis order: X is 1014, Y is 1013, Z is 1003.
    // ConnectButtons hands these numbers to Step, so both places must agree.
    m_pStepX = new CEditNumber(this);
    Place(m_pStepX, 1014, QRect(140, 220, 40, 14));
    m_pStepY = new CEditNumber(this);
    Place(m_pStepY, 1013, QRect(190, 220, 40, 14));
    m_pStepZ = new CEditNumber(this);
    Place(m_pStepZ, 1003, QRect(240, 220, 40, 14));

    AddButton(1006, QStringLiteral("左移 ↑"), QRect(10, 245, 60, 18));
    AddButton(1007, QStringLiteral("右移 ↓"), QRect(80, 245, 60, 18));
    AddButton(1009, QStringLiteral("前移 →"), QRect(150, 245, 60, 18));
    AddButton(1010, QStringLiteral("后移 ←"), QRect(220, 245, 60, 18));
    AddButton(1011, QStringLiteral("上移"), QRect(290, 245, 60, 18));
    AddButton(1012, QStringLiteral("下移"), QRect(360, 245, 60, 18));

    m_pX = new QRadioButton(QStringLiteral("X"), this);
    Place(m_pX, 1030, QRect(10, 275, 30, 14));
    m_pY = new QRadioButton(QStringLiteral("Y"), this);
    Place(m_pY, 1031, QRect(45, 275, 30, 14));
    m_pOffsets = new QComboBox(this);
    Place(m_pOffsets, 1024, QRect(80, 275, 60, 14));
    AddButton(1025, QStringLiteral("测试误差"), QRect(150, 273, 80, 18));
    AddButton(1036, QStringLiteral("恢复出厂校准"), QRect(240, 273, 80, 18));
}

// The order matters: the manager is built from the window handle, and ConnectButtons binds its
// handlers to the manager's device, so it must run after the manager exists.
BOOL ZrDebugK3Dlg::OnInitDialog()
{
    ZrWndBinding* binding = ZrWndBinding::Of(this);
    m_hWnd = binding->GetHwnd();
    m_pMgr = std::make_unique<ZrK3Mgr>(m_hWnd);
    binding->SetHandler(WM_AS_INIT_OVER, [this](WPARAM, LPARAM) {
        ShowStatus(CommandName(1026) + QStringLiteral(" 执行完毕"));
        return LRESULT(0);
    });
    binding->SetHandler(WM_AS_DEBUG_OVER, [this](WPARAM, LPARAM) {
        ShowStatus(CommandName(1025) + QStringLiteral(" 执行完毕"));
        return LRESULT(0);
    });
    binding->SetHandler(WM_DEBUG_STATUS, [this](WPARAM code, LPARAM) {
        const QString text = CompletionText(static_cast<int>(code));
        if (!text.isEmpty())
            ShowStatus(text);
        return LRESULT(0);
    });

    auto placeTray = [this](int frameId, int startNumber, int index) {
        QWidget* frame = GetDlgItem(frameId);
        const QRect rect = frame->geometry();
        frame->hide();
        auto* tray = new TrayWnd;
        tray->m_nLayout = 3;
        tray->m_nStartNumber = startNumber;
        tray->CreatePaneWnd(rect, this, index);
        tray->Resize2();
        tray->SetCallBack([this](int t, int hole) { OnVialClick(t, hole); });
        return tray;
    };
    m_pLeft = placeTray(1005, 0, 0);
    m_pRight = placeTray(1004, 60, 1);
    m_pMgr->m_msgCallBack = [this](std::string msg) { OnDeviceMsg(std::move(msg)); };

    // Y is the axis checked at the start, so the list gets the same 120 entries as a click on Y.
    // FillOffsets leaves nothing selected, hence the explicit first entry.
    FillOffsets(120);
    m_pOffsets->setCurrentIndex(0);
    EnableCommands(false);
    m_pY->setChecked(true);
    for (CEditNumber* edit : {m_pStepX, m_pStepY, m_pStepZ}) {
        // The limits lie just outside the 0.1 to 5.0 mm of the caption, so both end values fall
        // strictly inside. Three characters leave room for one decimal, as in 2.3, which matches
        // the tenths StepOf returns.
        edit->SetLimit(0.09f, 5.001f);
        edit->setMaxLength(3);
    }
    ConnectButtons();
    return TRUE;
}

// The handlers keep a reference to the manager's device, so m_pMgr must not be replaced while the
// buttons are connected. Each id must belong to a button that Build placed.
void ZrDebugK3Dlg::ConnectButtons()
{
    auto on = [this](int id, auto fn) {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        connect(button, &QAbstractButton::clicked, this, fn);
    };
    ZrASK3& d = m_pMgr->m_device;
    on(1002, [this] { OnBnClickedConnect(); });
    on(1026, [&d] { d.Init_New(); });
    on(1017, [this, &d] {
        // m_nPos is a vial number when positive, 0 for the origin or no choice, and -1 for the
        // wash port.
        m_nPos = 0;
        m_pPosLabel->setText(QStringLiteral("原点"));
        d.MoveToZero();
    });
    on(1018, [this, &d] {
        m_nPos = -1;
        m_pPosLabel->setText(QStringLiteral("洗针口"));
        d.MoveToWash();
    });
    on(1000, [this, &d] {
        if (m_nPos > 0)
            d.MoveToSamplerNo(m_nPos);
        else
            ZrMessageBox(this, QStringLiteral("请先选择样品瓶"), QString(), MB_OK);
    });
    on(1019, [&d] { d.UpNeedle(); });
    on(1020, [&d] { d.DownNeedle(); });
    on(1021, [&d] { d.Valve(1); });
    on(1022, [&d] { d.Valve(2); });
    on(1027, [&d] {
        // Signal A is a pulse of about 100 ms; the dialog handles no events while it sleeps.
        d.ValveA(1);
        Sleep(100);
        d.ValveA(0);
    });
    on(1028, [&d] { d.ValveB(1); });
    // Left and right take the X distance, front and back the Y distance, up and down the Z
    // distance. A typed 0.5 is sent as 5, together with the current position.
    on(1006, [this, &d] { d.MoveL(Step(1014), m_nPos); });
    on(1007, [this, &d] { d.MoveR(Step(1014), m_nPos); });
    on(1009, [this, &d] { d.MoveF(Step(1013), m_nPos); });
    on(1010, [this, &d] { d.MoveB(Step(1013), m_nPos); });
    on(1011, [this, &d] { d.MoveU(Step(1003), m_nPos); });
    on(1012, [this, &d] { d.MoveD(Step(1003), m_nPos); });
    on(1025, [this] { ErrorTest(); });
    // Init serves the factory calibration button, while the initialise button above calls
    // Init_New; the two are easy to mix up.
    on(1036, [&d] { d.Init(); });
    connect(m_pCalibrate, &QCheckBox::toggled, this, [this] { ApplyCalibrationRule(); });
    connect(m_pX, &QRadioButton::clicked, this, [this] { FillOffsets(4); });
    connect(m_pY, &QRadioButton::clicked, this, [this] { FillOffsets(120); });
}

int ZrDebugK3Dlg::Step(int editId) const
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(editId));
    return edit ? StepOf(edit->text()) : 0;
}

void ZrDebugK3Dlg::FillOffsets(int count)
{
    m_pOffsets->clear();
    for (int i = 1; i <= count; ++i)
        m_pOffsets->addItem(QString::number(i));
    m_pOffsets->setCurrentIndex(-1);
}

// The connect button is skipped because it must work without a connection. The list also holds the
// calibration box and the jog buttons, so ApplyCalibrationRule has to run last: it reads the box's
// new enabled state and disables the jog buttons again unless the box is checked.
void ZrDebugK3Dlg::EnableCommands(bool enable)
{
    for (int id : kCommands)
        if (id != 1002)
            GetDlgItem(id)->setEnabled(enable);
    ApplyCalibrationRule();
}

void ZrDebugK3Dlg::ApplyCalibrationRule()
{
    // Without a connection the calibration box itself is disabled, and so
    // are the controls it governs.
    const bool on = m_pCalibrate->isEnabled() && m_pCalibrate->isChecked();
    for (int id : kCalibration)
        GetDlgItem(id)->setEnabled(on);
}

// m_bFirst turns false at the first successful connection; from then on the old connection is
// closed before a new search. Stop runs only if the close succeeded; if the device still counts as
// connected, Connect reports failure and leaves.
void ZrDebugK3Dlg::OnBnClickedConnect()
{
    if (!m_bFirst) {
        if (m_pMgr->CloseConn())
            m_pMgr->Stop();
    }
    Connect();
}

void ZrDebugK3Dlg::Connect()
{
    std::vector<std::string> ports;
    ZrTool::GetSerialPorts(ports);
    if (m_pMgr->m_device.IsConnected()) {
        ZrMessageBox(this, QStringLiteral("连接失败"), QString(), MB_OK);
        return;
    }
    bool connected = false;
    // Ports are tried from the last in the list to the first, and the loop ends at the first that
    // connects at 115200 baud, 8N1. With COM1, COM3 and COM7 listed in that order, COM7 is tried
    // first.
    for (auto it = ports.rbegin(); it != ports.rend() && !connected; ++it) {
        const int port = ZrTool::GetPortEnum(*it);
        connected = port > 0 && m_pMgr->m_device.ConnComm(port, 1, 115200, 8, 1, 'N') == 1;
    }
    if (!connected) {
        ZrMessageBox(this, QStringLiteral("连接失败"), QString(), MB_OK);
        return;
    }
    ZrMessageBox(this, QStringLiteral("连接成功"), QString(), MB_OK);
    m_bFirst = false;
    EnableCommands(true);
    m_pMgr->Start();
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(1002)))
        button->setText(QStringLiteral("重新连接端口"));
}

void ZrDebugK3Dlg::OnVialClick(int tray, int hole)
{
    QString text;
    if (tray == 0)
        text = QStringLiteral("L%1").arg(hole);
    else if (tray == 1)
        text = QStringLiteral("R%1").arg(hole);
    const std::string code = text.toStdString();
    // The number after the letter is taken as it stands: tray 1, hole 65 gives R65 and position
    // 65. Another tray index leaves the text empty, which sets the position to 0 and clears the
    // label.
    m_nPos = (!code.empty() && (code[0] == 'R' || code[0] == 'L')) ? std::atoi(code.c_str() + 1) : 0;
    m_pPosLabel->setText(text);
}

void ZrDebugK3Dlg::ErrorTest()
{
    const int value = m_pOffsets->currentText().toInt();
    if (m_pY->isChecked())
        m_pMgr->Debug(1, value);
    else if (m_pX->isChecked())
        m_pMgr->Debug(2, value);
}

void ZrDebugK3Dlg::OnDeviceMsg(std::string msg)
{
    // Runs on the controller's task thread: parse, post, never wait for the
    // dialog's thread (it may be waiting for this thread to stop).
    if (msg.size() < 8)
        return;
    // Characters 4 to 7 hold the code in hex: 03E8 becomes 1000, the text for the origin move.
    // Characters that are not hex give 0, which has no text, so the status line stays as it was.
    const int code = static_cast<int>(std::strtol(msg.substr(4, 4).c_str(), nullptr, 16));
    PostMessage(m_hWnd, WM_DEBUG_STATUS, static_cast<WPARAM>(code), 0);
}

void ZrDebugK3Dlg::ShowStatus(const QString& text)
{
    m_pStatus->setText(text);
}
