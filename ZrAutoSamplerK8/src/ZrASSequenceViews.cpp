// The sample views and method editors of the two programs.
#include "ZrAutoSamplerK8/src/ZrASEditMedDlg.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"

namespace {
// The view over a new document opened with the proxy; null for a proxy of
// the other program.
template <class View, class Doc, class Proxy>
QWidget* OpenSequence(ZrASProxy* proxy)
{
    auto* own = dynamic_cast<Proxy*>(proxy);
    if (!own)
        return nullptr;
    auto doc = std::make_unique<Doc>();
    doc->OnOpenDocument(own);
    return new View(std::move(doc));
}

template <class Dlg, class Store>
void RunEditor(Store& store, QWidget* parent)
{
    Dlg dlg(store, parent);
    dlg.DoModal();
}
} // namespace

QWidget* ZrASK8Model::CreateSequenceView(ZrASProxy* proxy)
{
    return OpenSequence<CZrAutoSamplerK8View, CZrAutoSamplerK8Doc, ZrASK8Proxy>(proxy);
}

void ZrASK8Model::EditMethods(QWidget* parent)
{
    RunEditor<ZrASK8_EditMedDlg>(ZrASK8_DataMgr::GetInstance(), parent);
}

QWidget* ZrASK4Model::CreateSequenceView(ZrASProxy* proxy)
{
    return OpenSequence<CZrAutoSamplerK4View, CZrAutoSamplerK4Doc, ZrASK4Proxy>(proxy);
}

void ZrASK4Model::EditMethods(QWidget* parent)
{
    RunEditor<ZrASK4_EditMedDlg>(ZrASK4_DataMgr::GetInstance(), parent);
}
