// Start-up of the data-system library: the instrument models of the model
// library become known to the factory registry, under the type ids that
// stored device rows carry, before any program code asks for a factory.
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"

namespace {

// Does its work in the constructor, so the one static object below is enough to fill the registry
// without a call from elsewhere. The language fixes no order of static initialisation between
// source files, so the registration may rely only on things that set themselves up on first use.
struct CZrCDSApp {
    CZrCDSApp() { InitInstance(); }

    static bool InitInstance()
    {
        using TInfo = ZrFactoryMgr::TInfo;
        // Each statement makes a temporary that is gone at the semicolon, so an entry lasts only
        // through what the TInfo constructor does with the id and the function pointer. CreatePart
        // in ZrInstrument.cpp asks for a factory with the text from ZrTool::FormatGuid, so a new
        // id keeps the form used here: upper case, with hyphens and without braces.
        TInfo("7BA672CF-E1AB-4FE4-A7CD-00760B772128", &ZrFactoryASK1::createInstance);
        TInfo("8C359A6E-6FEB-4FAA-8258-6183F0CA71C3", &ZrFactoryASK3::createInstance);
        TInfo("4CC844F7-B8AD-45CA-A864-EF5E7CCEC074", &ZrFactoryASK8::createInstance);
        TInfo("F7105971-3246-4FB5-AFCB-9FFBA72567F3", &ZrFactoryEluentExt::createInstance);
        TInfo("6EECA28B-C065-43F9-8371-F71FC9388370", &ZrFactoryVQ1::createInstance);
        TInfo("A2CA1033-1D1F-4B04-8D99-3F86A6BA1865", &ZrFactoryVQ2::createInstance);
        TInfo("B1A4F916-8258-4649-BE18-9A9CEC2F95A2", &ZrFactoryVQ3::createInstance);
        TInfo("72889440-446B-4C0F-871C-AB8AF298A72E", &ZrFactoryVQ4::createInstance);
        TInfo("9C179359-B063-4615-9BD9-228940FD0F3C", &ZrFactoryVQ5::createInstance);
        TInfo("E81EDBEF-B79E-4FD8-8C90-79654DC8EC1F", &ZrFactoryASSpark::createInstance);
        TInfo("E8359B2B-F410-4B15-AC0C-7F56F8CE5B7D", &ZrFactoryZRE5::createInstance);
        TInfo("1CCDF9D6-9D43-4D5C-B0C3-48CB451BFB94", &ZrFactoryASK4::createInstance);
        TInfo("BBD89669-CCD3-4DA3-9D5C-67A53F257ECE", &ZrFactoryZRE_Vanta::createInstance);
        TInfo("5A383C19-49C4-44F7-8AF0-78A64B0069F1", &ZrFactoryVQ7::createInstance);
        TInfo("8A51F60A-823A-4483-B0C5-29F044056557", &ZrFactoryVQ7B::createInstance);
        TInfo("6AB7C0A9-2BE3-4652-9815-460724783B12", &ZrFactoryVQ7Plus::createInstance);
        TInfo("BCF124C0-419A-4CCD-8001-85B6C4DD184A", &ZrFactoryVQ7PlusB::createInstance);
        TInfo("651E0E4A-1765-4B36-B042-75AF2C37847E", &ZrFactoryVarazPump::createInstance);
        TInfo("274E1AC2-DD50-4D25-B275-84D99CBD074F", &ZrFactoryVQ5Valve::createInstance);
        TInfo("7A7E254E-463A-4B8E-ACD0-F8F8D3D95777", &ZrFactoryZRUV6::createInstance);
        TInfo("9C63B472-16C4-4A41-8E6F-D36AA54EC84C", &ZrFactoryZRP6::createInstance);
        TInfo("5060AA3F-F233-46BD-88AA-11D666076715", &ZrFactoryVQ7Simple::createInstance);
        TInfo("A6DD6E11-3309-4F3D-B8F0-18EB053DD5FC", &ZrFactoryVQ7SimpleB::createInstance);
        // The result is constant and the constructor does not read it.
        return true;
    }
};

// Constructed when the library is loaded.
const CZrCDSApp theApp;

}
