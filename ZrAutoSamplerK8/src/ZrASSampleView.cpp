#include "ZrAutoSamplerK8/src/ZrASSampleView.h"

#include <QResizeEvent>

#include "ZrUI/Dialog/ZrMessageBox.h"

template <class Proxy>
bool ZrASSampleDoc<Proxy>::OnOpenDocument(Proxy* proxy)
{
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
ZrASSampleView<Doc, Proxy, Sample>::~ZrASSampleView()
{
    m_pane.SetController(nullptr);
    m_pane.GetReport().SetController(nullptr);
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::OnInitialUpdate()
{
    Proxy* proxy = m_doc.GetProxy();
    m_pTable = std::make_unique<Table>(m_store, proxy ? proxy->GetChannel() : 0);
    m_pTable->LoadAutoList();
    m_pane.SetController(m_pTable.get());
    m_pane.CreatePaneWnd(rect(), this);
    m_pane.setContentsMargins(0, 0, 0, 0);
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_pane.setGeometry(0, 0, e->size().width(), e->size().height());
}

template <class Doc, class Proxy, class Sample>
bool ZrASSampleView<Doc, Proxy, Sample>::RunNext()
{
    Proxy* proxy = m_doc.GetProxy();
    Sample* sample = proxy ? m_pTable->GetNextSample() : nullptr;
    if (!sample) {
        ZrMessageBox(this, QStringLiteral("没有可执行的任务。"));
        return false;
    }
    proxy->Run(sample);
    m_pTable->RefreshCurrentRow();
    return true;
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::OnSamplerState()
{
    m_pTable->RefreshCurrentRow();
}

template <class Doc, class Proxy, class Sample>
void ZrASSampleView<Doc, Proxy, Sample>::OnSampleFinish(ZrASSample* sample)
{
    // A message that was under way when the run was stopped.
    if (!sample || sample != m_pTable->GetCurrentSample())
        return;
    m_pTable->SetCurrentRunState(ZrASSample_Finished);
    if (Sample* next = m_pTable->GetNextSample()) {
        m_doc.GetProxy()->Run(next);
        m_pTable->RefreshCurrentRow();
    }
}

template <class Doc, class Proxy, class Sample>
const Sample* ZrASSampleView<Doc, Proxy, Sample>::RunSample() const
{
    Proxy* proxy = m_doc.GetProxy();
    ZrASSample* sample = proxy ? proxy->GetSample() : nullptr;
    return m_pTable->HasSample(sample) ? static_cast<const Sample*>(sample) : nullptr;
}

template <class Doc, class Proxy, class Sample>
QString ZrASSampleView<Doc, Proxy, Sample>::GetStateText() const
{
    Proxy* proxy = m_doc.GetProxy();
    return proxy ? QString::fromStdWString(proxy->GetStateText()) : QString();
}

template <class Doc, class Proxy, class Sample>
QString ZrASSampleView<Doc, Proxy, Sample>::GetVialText() const
{
    const Sample* s = RunSample();
    if (!s)
        return QStringLiteral("--");
    const int vial = s->GetVialNumber();
    QString text;
    if constexpr (std::is_same_v<Sample, ZrASK8Sample>)
        text = vial > 60 ? QString::asprintf("L%d", vial - 60) : QString::asprintf("R%d", vial);
    else
        text = QString::asprintf("%d", vial);
    return text + QString::asprintf("(%d/%d)", s->injectIndex.load(), s->loopCount);
}

template <class Doc, class Proxy, class Sample>
QString ZrASSampleView<Doc, Proxy, Sample>::GetRemainText() const
{
    const Sample* s = RunSample();
    if (!s)
        return QStringLiteral("--");
    const int seconds = s->remainSeconds;
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

template class ZrASSampleDoc<ZrASK8Proxy>;
template class ZrASSampleDoc<ZrASK4Proxy>;
template class ZrASSampleView<CZrAutoSamplerK8Doc, ZrASK8Proxy, ZrASK8Sample>;
template class ZrASSampleView<CZrAutoSamplerK4Doc, ZrASK4Proxy, ZrASK4Sample>;
