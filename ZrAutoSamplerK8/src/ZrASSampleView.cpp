/*
 * Binds a sequence's document, its sample table and the grid pane into one widget. The document
 * gets its proxy and title first, because the view's constructor reads both once. The view then
 * builds the table for the proxy's channel, loads the automatic list and hands the table to the
 * pane. Teardown runs the other way, and samples freed by the table are reported to the proxy.
 */
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"

#include <QCloseEvent>
#include <QResizeEvent>


template <class Proxy>
bool ZrASSampleDoc<Proxy>::OnOpenDocument(Proxy* proxy)
{
    // A null proxy keeps the one already held; with none at all the title is that of channel 0.
    if (proxy)
        m_pProxy = proxy;
    m_strTitle = TitleOf(m_pProxy ? m_pProxy->GetChannel() : 0);
    return true;
}

QString CZrAutoSamplerK8Doc::TitleOf(int channel) const
{
    return channel == 1 ? QStringLiteral("序列A") : QStringLiteral("序列B");
}

QString CZrAutoSamplerK4Doc::TitleOf(int channel) const
{
    return channel == 1 ? QStringLiteral("序列A") : channel == 2 ? QStringLiteral("序列B") : QStringLiteral("序列");
}

template <class Doc, class Proxy, class Sample>
ZrASSampleView<Doc, Proxy, Sample>::ZrASSampleView(Doc& doc, ZrASDataMgr<ZrASMedOf<Sample>>& store, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_store(store)
{
    setWindowTitle(doc.GetTitle());
    OnInitialUpdate();
}

template <class Doc, class Proxy, class Sample>
ZrASSampleView<Doc, Proxy, Sample>::ZrASSampleView(std::unique_ptr<Doc> doc, ZrASDataMgr<ZrASMedOf<Sample>>& store,
                                                   QWidget* parent)
    : QWidget(parent), m_pOwnDoc(std::move(doc)), m_doc(*m_pOwnDoc), m_store(store)
{
    // The parameter is empty after the move, so the title is read through m_doc.
    setWindowTitle(m_doc.GetTitle());
    OnInitialUpdate();
}

template <class Doc, class Proxy, class Sample>
ZrASSampleView<Doc, Proxy, Sample>::~ZrASSampleView()
{
    // Both controller pointers are cleared before the table they point to is freed.
    m_pane.SetController(nullptr);
    m_pane.GetReport().SetController(nullptr);
    // The table goes while the grid it points to lives.
    m_pTable.reset();
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::OnInitialUpdate()
{
    Proxy* proxy = m_doc.GetProxy();
    m_pTable = std::make_unique<Table>(m_store, proxy ? proxy->GetChannel() : 0);
    // Set before the load, which may already free samples. The proxy is captured as a bare
    // pointer, so it must outlive the table.
    if (proxy)
        m_pTable->SetReleaseSample([proxy](const ZrASSample* sample) { proxy->ReleaseSample(sample); });
    m_pTable->LoadAutoList();
    m_pane.SetController(m_pTable.get());
    m_pane.CreatePaneWnd(rect(), this);
    m_pane.setContentsMargins(0, 0, 0, 0);
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::closeEvent(QCloseEvent* e)
{
    if (!EndEdit()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_pane.setGeometry(0, 0, e->size().width(), e->size().height());
}

// The template bodies are visible only here, so a new combination needs its own line.
template class ZrASSampleDoc<ZrASK8Proxy>;
template class ZrASSampleDoc<ZrASK4Proxy>;
template class ZrASSampleView<CZrAutoSamplerK8Doc, ZrASK8Proxy, ZrASK8Sample>;
template class ZrASSampleView<CZrAutoSamplerK4Doc, ZrASK4Proxy, ZrASK4Sample>;
