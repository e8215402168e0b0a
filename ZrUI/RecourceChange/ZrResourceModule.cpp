/*
 * Keeps one process-wide list of string tables and a pointer to the table in use. Register finds a
 * table by name or adds it, AddString fills it, and SetCurrent selects it. LoadString then reads
 * that table alone, with no fallback to the main program's table when an id is missing.
 */
#include "ZrUI/RecourceChange/ZrResourceModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>
#include <vector>

#include "ZrTool/ZrTool/ZrTool.h"

struct ZrResourceModuleData {
    QString name;
    std::map<int, QString> strings;
};

namespace {

struct Modules {
    // Tables are held by pointer: handles are their raw addresses and must stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<ZrResourceModuleData>> list;
    HINSTANCE main = nullptr;
    HINSTANCE current = nullptr;
    Modules()
    {
        list.push_back(std::make_unique<ZrResourceModuleData>());
        main = list.back().get();
        current = main;
    }
};

Modules& All()
{
    static Modules m;
    return m;
}

} // namespace

HINSTANCE ZrResourceModule::GetModuleHandle(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (auto& m : All().list) {
        if (m.get() != All().main && m->name.compare(name, Qt::CaseInsensitive) == 0)
            return m.get();
    }
    return nullptr;
}

HINSTANCE ZrResourceModule::Register(const QString& name)
{
    if (HINSTANCE h = GetModuleHandle(name))
        return h;
    auto data = std::make_unique<ZrResourceModuleData>();
    data->name = name;
    All().list.push_back(std::move(data));
    return All().list.back().get();
}

void ZrResourceModule::AddString(HINSTANCE module, int id, const QString& text)
{
    // A second text for the same id replaces the first; a null module is ignored.
    if (module)
        module->strings[id] = text;
}

HINSTANCE ZrResourceModule::GetCurrent() { return All().current; }
void ZrResourceModule::SetCurrent(HINSTANCE module) { All().current = module; }
HINSTANCE ZrResourceModule::GetMainModule() { return All().main; }

QString ZrResourceModule::GetModuleFileName(HINSTANCE module)
{
    if (!module || module == All().main) {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        return exe;
    }
    // Our libraries lie in the application folder: "ZrCDS.dll" is "libZrCDS.so".
    const QString dir = QString::fromStdString(ZrTool::GetApplicationPath());
    QString file = module->name;
    // The ending is matched in any case and its four characters are cut; a name without it is
    // joined to the folder unchanged.
    if (file.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        file = QStringLiteral("lib") + file.left(file.size() - 4) + QStringLiteral(".so");
    return QDir(dir).filePath(file);
}

QString ZrResourceModule::LoadString(int id)
{
    HINSTANCE cur = All().current;
    if (!cur)
        return QString();
    auto it = cur->strings.find(id);
    return it == cur->strings.end() ? QString() : it->second;
}

HINSTANCE ZrResourceModule::ZrUIModule()
{
    // The initializer runs on the first call only; later calls return the same handle.
    static HINSTANCE ui = [] {
        HINSTANCE h = Register(QStringLiteral("ZrUI.dll"));
        return h;
    }();
    return ui;
}
