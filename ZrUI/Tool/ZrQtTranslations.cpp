#include "ZrUI/Tool/ZrQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ZrTool/ZrTool/ZrLog.h"

struct ZrQtTranslationsTag;

namespace {

constexpr char kName[] = "ZrQtTranslations";

// Runs on the application's thread once it exists; the translator is the
// application's child.
void Install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->findChild<QTranslator*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        return;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(kName));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        ZRLOG(ZrQtTranslationsTag, "ZrUI", WARNING)
            << "Qt's Chinese translations (qtbase_zh_CN.qm) are not in " << folder.toStdString()
            << ": Qt's dialogs stay in English";
        return;
    }
    QCoreApplication::installTranslator(translator);
}

}  // namespace

void ZrInstallQtTranslations()
{
    // Runs Install now when the application exists, and whenever one is made.
    static const bool added = [] {
        qAddPreRoutine(&Install);
        return true;
    }();
    (void)added;
}
