/*
 * Answers the frame's model-specific calls by forwarding them to the ASK8 or ASK4 singletons. Runs
 * and proxy lists go to the device set, settings and files to the method store. Nothing is cached
 * here, so each call reads the current state of those singletons. File results come back as text,
 * where an empty string means there is nothing to tell the user.
 */
#include "ZrAutoSamplerK8/src/ZrASModel.h"

#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"
#include "ZrAutoSamplerK8/src/ZrSetPortDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {
template <class Store>
QString WriteUnsaved(Store& store)
{
    // UnsavedText is asked only after the retry has failed. A store with nothing unsaved also
    // gives the empty text.
    return store.WriteUnsaved() ? QString() : QString::fromStdString(store.UnsavedText());
}
} // namespace

void ZrASModel::StopProxies()
{
    for (ZrASProxy* proxy : GetProxies())
        proxy->Stop();
}

std::vector<ZrASProxy*> ZrASK8Model::GetProxies()
{
    auto& set = ZrASK8DeviceSet::GetInstance();
    return {set.GetProxyA(), set.GetProxyB()};
}

std::vector<ZrASProxy*> ZrASK8Model::GetSequenceProxies()
{
    return {ZrASK8DeviceSet::GetInstance().GetProxyA()};
}

bool ZrASK8Model::Run(ZrASProxy* proxy, ZrASSample* sample)
{
    // A null pointer fails the cast like an object of the other model does, so both cases return
    // false. True means only that the sample was handed over.
    auto* k8 = dynamic_cast<ZrASK8Proxy*>(proxy);
    auto* k8Sample = dynamic_cast<ZrASK8Sample*>(sample);
    if (!k8 || !k8Sample)
        return false;
    k8->Run(k8Sample);
    return true;
}

QString ZrASK8Model::VialText(const ZrASSample& sample) const
{
    const int vial = sample.GetVialNumber();
    // Vials 61 and up count from 1 again on the left tray: 60 gives "R60", 61 gives "L1", 75 gives
    // "L15".
    const QString place = vial > 60 ? QStringLiteral("L%1").arg(vial - 60) : QStringLiteral("R%1").arg(vial);
    return place + QStringLiteral("(%1/%2)").arg(sample.injectIndex.load()).arg(sample.loopCount);
}

bool ZrASK8Model::RunSettings()
{
    // Declared before the dialog, so it outlives it.
    ResourceChange change(QStringLiteral("ZrDeviceFamily.dll"));
    ZrSetPortDlg dlg(GetSet().GetModule(), ZrASK8_DataMgr::GetInstance());
    return dlg.DoModal() == 1;
}

QString ZrASK8Model::MethodFileMessage()
{
    return QString::fromStdString(ZrASK8_DataMgr::GetInstance().m_readMessage);
}

QString ZrASK4Model::MethodFileMessage()
{
    return QString::fromStdString(ZrASK4_DataMgr::GetInstance().m_readMessage);
}

QString ZrASK8Model::WriteUnsavedMethods()
{
    return WriteUnsaved(ZrASK8_DataMgr::GetInstance());
}

QString ZrASK4Model::WriteUnsavedMethods()
{
    return WriteUnsaved(ZrASK4_DataMgr::GetInstance());
}

QString ZrASK8Model::WriteUnsavedLists()
{
    return QString::fromStdString(ZrASK8_DataMgr::GetInstance().WriteUnsavedLists());
}

QString ZrASK4Model::WriteUnsavedLists()
{
    return QString::fromStdString(ZrASK4_DataMgr::GetInstance().WriteUnsavedLists());
}

std::vector<ZrASProxy*> ZrASK4Model::GetProxies()
{
    auto& set = ZrASK4DeviceSet::GetInstance();
    return {set.GetProxyA(), set.GetProxyB(), set.GetProxyAB()};
}

std::vector<ZrASProxy*> ZrASK4Model::GetSequenceProxies()
{
    auto& set = ZrASK4DeviceSet::GetInstance();
    // Read at each call, so a changed valve type shows in the next list. Values other than 6 give
    // two sequences.
    if (ZrASK4_DataMgr::GetInstance().m_valveType == 6)
        return {set.GetProxyAB()};
    return {set.GetProxyA(), set.GetProxyB()};
}

bool ZrASK4Model::Run(ZrASProxy* proxy, ZrASSample* sample)
{
    auto* k4 = dynamic_cast<ZrASK4Proxy*>(proxy);
    auto* k4Sample = dynamic_cast<ZrASK4Sample*>(sample);
    if (!k4 || !k4Sample)
        return false;
    k4->Run(k4Sample);
    return true;
}

QString ZrASK4Model::VialText(const ZrASSample& sample) const
{
    return QStringLiteral("%1(%2/%3)").arg(sample.GetVialNumber()).arg(sample.injectIndex.load()).arg(sample.loopCount);
}

bool ZrASK4Model::RunSettings()
{
    ZrASK4SetPortDlg dlg(GetSet().GetModule(), ZrASK4_DataMgr::GetInstance());
    return dlg.DoModal() == 1;
}
