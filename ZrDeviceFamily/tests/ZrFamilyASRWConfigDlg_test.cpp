// The autosampler programs' connection settings on the simulator: the
// program fills the port list, the connect button hands the chosen port to
// the module before the program's connect operation, which finds an
// ASK8/ASK4 and refuses another module on that port; OK keeps the port,
// Cancel leaves the module alone.
#include <QComboBox>
#include <QPushButton>

#include "ZrDeviceFamily/ui/ZrASK8RWConfigDlg.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "support/FamilyOnSim.h"

namespace {
// What a program's dialog does: 115200 8N1 on its stored port, the list
// filled from that, and its own connect operation over the library's.
template <class Base>
class ProgramDlg : public Base {
public:
    template <class... Args>
    ProgramDlg(int storedPort, Args... args) : Base(args...), m_storedPort(storedPort)
    {
    }
    void DoConnect() override
    {
        auto* config = this->m_device ? dynamic_cast<ZrFamilyRWConfig*>(this->m_device->GetRWConfig()) : nullptr;
        portAtConnect = config ? config->GetSerial(0)->GetComm() : -1;
        typeAtConnect = this->m_device ? this->m_device->GetConnType() : -1;
        Base::DoConnect();
    }
    int portAtConnect = -1;
    int typeAtConnect = -1;

protected:
    BOOL OnInitDialog() override
    {
        Base::OnInitDialog();
        CSerialPipeConfig* config = this->GetSerialConfig();
        config->m_nBaudRate = 115200;
        config->m_nParity = 0;
        config->m_nByteSize = 8;
        config->m_nStopBits = 0;
        config->SetComm(m_storedPort);
        CSerialPipe::FillCombo(*this->m_portList, *config);
        return TRUE;
    }

private:
    int m_storedPort;
};

std::unique_ptr<ZrASK8RWConfigDlg> MakeDialog(const std::string& model, int port, ZrDevice* module)
{
    if (model == "ASK8")
        return std::make_unique<ProgramDlg<ZrASK8RWConfigDlg>>(port, module, nullptr);
    return std::make_unique<ProgramDlg<ZrASK4RWConfigDlg>>(port, 15229, module, nullptr);
}

int PortAt(ZrASK8RWConfigDlg* dlg)
{
    auto* box = dlg->findChild<QComboBox*>(QString::number(ZrASK8RWConfigDlg::IDC_PORT));
    auto* address = reinterpret_cast<CPipeAddress*>(box->currentData().value<quintptr>());
    return address ? std::atoi(address->m_address.c_str()) : -1;
}

void Click(QDialog* dlg, int id)
{
    dlg->findChild<QPushButton*>(QString::number(id))->click();
}

class FamilyASRWConfigDlg : public FamilyOnSim {
protected:
    ZrFamilyRWConfig* Config() { return dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig()); }
};

// FC04 reads of the version (1700) and of the identity (4000-4002).
const char* const kVersionRead = "010406A4000170A1";
const char* const kIdentityRead = "01040FA00003B33D";
}

TEST_F(FamilyASRWConfigDlg, ConnectFindsTheAutosamplerOnTheChosenPort)
{
    struct Case {
        const char* model;
        const char* onPort;
        bool found;
    };
    const Case cases[] = {
        {"ASK8", "ASK8", true},
        {"ASK8", "VQ7", false},
        {"ASK4", "ASK4", true},
        {"ASK4", "VQ7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " dialog, " + c.onPort + " on the port");
        simModelOverride = c.onPort;
        Build(c.model, Transport::Pty);
        // The module still points elsewhere: the dialog moves it.
        Config()->GetSerial(0)->SetComm(3);
        device->SetConnType(ZrFamilyRWConfig::Tcp);
        auto dlg = MakeDialog(c.model, 9, device.get());
        dlg->EnsureInitDialog();
        dlg->show();
        EXPECT_EQ(PortAt(dlg.get()), 9);
        EXPECT_EQ(dlg->GetUnconfirmed(), 1);

        MessageBoxRecorder boxes;
        const uint64_t seq = LastSeq();
        Click(dlg.get(), ZrASK8RWConfigDlg::IDC_CONNECT);
        auto* program = dynamic_cast<ProgramDlg<ZrASK8RWConfigDlg>*>(dlg.get());
        auto* program4 = dynamic_cast<ProgramDlg<ZrASK4RWConfigDlg>*>(dlg.get());
        const int portAtConnect = program ? program->portAtConnect : program4->portAtConnect;
        const int typeAtConnect = program ? program->typeAtConnect : program4->typeAtConnect;
        // The program's operation already sees the chosen serial port.
        EXPECT_EQ(portAtConnect, 9);
        EXPECT_EQ(typeAtConnect, ZrFamilyRWConfig::Serial);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.found ? QStringLiteral("连接端口成功") : QStringLiteral("连接端口失败"));
        EXPECT_EQ(dlg->GetUnconfirmed(), c.found ? 0 : 1);
        const auto requests = Requests(seq, true);
        ASSERT_GE(requests.size(), 1u);
        EXPECT_EQ(requests[0], kVersionRead);
        if (c.found)
            EXPECT_EQ(requests, (std::vector<std::string>{kVersionRead, kIdentityRead}));
        dlg.reset();
        device.reset();
        StopSim();
    }
}

TEST_F(FamilyASRWConfigDlg, OkKeepsThePortAndCancelLeavesTheModule)
{
    for (const char* model : {"ASK8", "ASK4"}) {
        SCOPED_TRACE(model);
        Build(model, Transport::Pty);
        Config()->GetSerial(0)->SetComm(3);
        device->SetConnType(ZrFamilyRWConfig::Tcp);

        auto dlg = MakeDialog(model, 9, device.get());
        dlg->EnsureInitDialog();
        dlg->show();
        Click(dlg.get(), IDCANCEL);
        EXPECT_EQ(Config()->GetSerial(0)->GetComm(), 3);
        EXPECT_EQ(device->GetConnType(), ZrFamilyRWConfig::Tcp);

        dlg = MakeDialog(model, 9, device.get());
        dlg->EnsureInitDialog();
        dlg->show();
        Click(dlg.get(), IDOK);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(Config()->GetSerial(0)->GetComm(), 9);
        EXPECT_EQ(Config()->GetSerial(0)->m_nBaudRate, 115200);
        EXPECT_EQ(device->GetConnType(), ZrFamilyRWConfig::Serial);
        // The module now opens on that port and its autosampler answers.
        ZrSubDevice* as = device->GetSubDevices().front();
        EXPECT_TRUE(as->OpenCommunication());
        device->StopDevice();
        dlg.reset();
        device.reset();
        StopSim();
    }
}

TEST_F(FamilyASRWConfigDlg, NoPortChosenIsRefused)
{
    Build("ASK8", Transport::Pty);
    ZrASK8RWConfigDlg dlg(device.get());
    dlg.EnsureInitDialog();
    dlg.show();
    MessageBoxRecorder boxes;
    const uint64_t seq = LastSeq();
    // The library's own dialog leaves the list to the program: empty here.
    Click(&dlg, ZrASK8RWConfigDlg::IDC_CONNECT);
    Click(&dlg, IDOK);
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("请选择串口。"), QStringLiteral("请选择串口。")}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(Requests(seq, true).empty());
}
