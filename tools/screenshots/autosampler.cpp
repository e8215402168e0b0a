// orvel-screenshot-autosampler OUT_DIR: the ASK8 autosampler program's
// frame at its first start, at its own size (before the program maximises
// it), in OUT_DIR/autosampler-k8.png. No database; run it with a fresh
// application folder ($ORVEL_APP_DIR) and settings folder
// ($XDG_CONFIG_HOME), as a first start has. Exit status 0 when written.
#include <QApplication>
#include <QTest>

#include <cstdio>

#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvel-screenshot-autosampler OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationName(QStringLiteral("ZrAutoSamplerK8"));
    const QString path = QString::fromLocal8Bit(argv[1]) + "/autosampler-k8.png";
    // The model registered and the sequence opened as the program does.
    ZrFactoryMgr::TInfo info("4CC844F7-B8AD-45CA-A864-EF5E7CCEC074", &ZrFactoryASK8::createInstance);
    ZrASK8Model model;
    bool ok = false;
    {
        CMainFrame frame(model);
        if (!frame.Create()) {
            std::fprintf(stderr, "orvel-screenshot-autosampler: the frame did not open\n");
            return 1;
        }
        for (ZrASProxy* proxy : model.GetSequenceProxies())
            frame.AddSequenceView(model.CreateSequenceView(proxy));
        frame.show();
        QTest::qWait(1500);  // the frame's one-second timer shows the state
        ok = frame.grab().save(path);
        std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "could not write", qPrintable(path), frame.width(),
                    frame.height());
        model.StopProxies();
    }
    model.GetSet().GetModule()->StopDevice();
    return ok ? 0 : 1;
}
