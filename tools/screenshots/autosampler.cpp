// orvel-screenshot-autosampler OUT_DIR [ZrAutoSamplerK8|ZrAutoSamplerK4]:
// the autosampler program's frame at its first start, at its own size
// (before the program maximises it), in OUT_DIR/autosampler-k8.png or
// OUT_DIR/autosampler-k4.png (ZrAutoSamplerK8 without the second argument).
// No database; run it with a fresh application folder ($ORVEL_APP_DIR) and
// settings folder ($XDG_CONFIG_HOME), as a first start has. Exit status 0
// when written.
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

int main(int argc, char** argv)
{
    const char* program = argc == 3 ? argv[2] : "ZrAutoSamplerK8";
    const bool k8 = std::strcmp(program, "ZrAutoSamplerK8") == 0;
    if ((argc != 2 && argc != 3) || (!k8 && std::strcmp(program, "ZrAutoSamplerK4") != 0)) {
        std::fprintf(stderr, "usage: orvel-screenshot-autosampler OUT_DIR [ZrAutoSamplerK8|ZrAutoSamplerK4]\n");
        return 2;
    }
    ZrInstallQtTranslations();
    QApplication app(argc, argv);
    std::unique_ptr<ZrASModel> model;
    if (k8)
        model = std::make_unique<ZrASK8Model>();
    else
        model = std::make_unique<ZrASK4Model>();
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationName(model->Title());
    const QString path =
        QString::fromLocal8Bit(argv[1]) + (k8 ? "/autosampler-k8.png" : "/autosampler-k4.png");
    // The model registered and the sequences opened as the program does.
    ZrFactoryMgr::TInfo info(k8 ? "4CC844F7-B8AD-45CA-A864-EF5E7CCEC074" : "1CCDF9D6-9D43-4D5C-B0C3-48CB451BFB94",
                             k8 ? &ZrFactoryASK8::createInstance : &ZrFactoryASK4::createInstance);
    bool ok = false;
    {
        CMainFrame frame(*model);
        if (!frame.Create()) {
            std::fprintf(stderr, "orvel-screenshot-autosampler: the frame did not open\n");
            return 1;
        }
        for (ZrASProxy* proxy : model->GetSequenceProxies())
            frame.AddSequenceView(model->CreateSequenceView(proxy));
        frame.show();
        QTest::qWait(1500);  // the frame's one-second timer shows the state
        ok = frame.grab().save(path);
        std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "could not write", qPrintable(path), frame.width(),
                    frame.height());
        model->StopProxies();
    }
    model->GetSet().GetModule()->StopDevice();
    return ok ? 0 : 1;
}
