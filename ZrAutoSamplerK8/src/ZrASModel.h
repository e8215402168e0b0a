#pragma once
// What differs between the ASK8 and the ASK4 program behind one frame: the
// device set and its commands, the sequences, the vial display, the
// connection settings and the method editor.
#include <QString>
#include <vector>

#include "ZrAutoSamplerK8/src/ZrASK8DeviceSet.h"

class QWidget;

class ZrASModel {
public:
    virtual ~ZrASModel() = default;

    virtual ZrASDeviceSet& GetSet() = 0;
    // Every proxy of the device set (ASK8 A and B; ASK4 A, B and AB).
    virtual std::vector<ZrASProxy*> GetProxies() = 0;
    // The proxies that get a sequence document, in order.
    virtual std::vector<ZrASProxy*> GetSequenceProxies() = 0;
    virtual ZrASCommandResult Init() = 0;
    virtual ZrASCommandResult Wash() = 0;
    virtual int GetRunState() = 0;
    virtual int InjectingState() const = 0;
    virtual int WashingState() const = 0;
    // Starts the sample on the proxy; false when the sample is not of the
    // model.
    virtual bool Run(ZrASProxy* proxy, ZrASSample* sample) = 0;
    // The vial text of the running sample: ASK8 "R12(1/3)" or "L15(1/3)"
    // (vials above 60 on the left tray), ASK4 "12(1/3)".
    virtual QString VialText(const ZrASSample& sample) const = 0;
    // Whether the vial and remaining time show "--" when no sample runs
    // (otherwise they keep their text).
    virtual bool ClearsRunDisplay() const = 0;
    // The connection-settings dialog over the module; true on OK.
    virtual bool RunSettings() = 0;
    // The method editor, modal.
    virtual void EditMethods(QWidget* parent) = 0;
    // The sample view of a sequence (its widget implements
    // ZrASSequenceTable).
    virtual QWidget* CreateSequenceView(ZrASProxy* proxy) = 0;
    // The frame's title.
    virtual QString Title() const = 0;
    // Why the method file could not be read and where it was put; "" when
    // it was read.
    virtual QString MethodFileMessage() = 0;
    // Writes the methods again when a change could not be written; "" when
    // nothing is left unsaved, otherwise what the user reads.
    virtual QString WriteUnsavedMethods() = 0;
    // Writes again the lists of sequence windows closed without them
    // written; "" when none is left unsaved, otherwise what the user reads.
    virtual QString WriteUnsavedLists() = 0;
    // Stops every proxy's thread.
    void StopProxies();
};

class ZrASK8Model : public ZrASModel {
public:
    ZrASDeviceSet& GetSet() override { return ZrASK8DeviceSet::GetInstance(); }
    std::vector<ZrASProxy*> GetProxies() override;
    std::vector<ZrASProxy*> GetSequenceProxies() override;
    ZrASCommandResult Init() override { return ZrASK8DeviceSet::GetInstance().Init(); }
    ZrASCommandResult Wash() override { return ZrASK8DeviceSet::GetInstance().Wash(); }
    int GetRunState() override { return ZrASK8DeviceSet::GetInstance().GetRunState(); }
    int InjectingState() const override { return 4; }
    int WashingState() const override { return 3; }
    bool Run(ZrASProxy* proxy, ZrASSample* sample) override;
    QString VialText(const ZrASSample& sample) const override;
    bool ClearsRunDisplay() const override { return false; }
    bool RunSettings() override;
    void EditMethods(QWidget* parent) override;
    QWidget* CreateSequenceView(ZrASProxy* proxy) override;
    QString Title() const override { return QStringLiteral("ZrAutoSamplerK8"); }
    QString MethodFileMessage() override;
    QString WriteUnsavedMethods() override;
    QString WriteUnsavedLists() override;
};

class ZrASK4Model : public ZrASModel {
public:
    ZrASDeviceSet& GetSet() override { return ZrASK4DeviceSet::GetInstance(); }
    std::vector<ZrASProxy*> GetProxies() override;
    // One sequence (AB) with a six-port valve, A and B with a ten-port one.
    std::vector<ZrASProxy*> GetSequenceProxies() override;
    ZrASCommandResult Init() override { return ZrASK4DeviceSet::GetInstance().Init(); }
    ZrASCommandResult Wash() override { return ZrASK4DeviceSet::GetInstance().Wash(); }
    int GetRunState() override { return ZrASK4DeviceSet::GetInstance().GetRunState(); }
    int InjectingState() const override { return 5; }
    int WashingState() const override { return 1; }
    bool Run(ZrASProxy* proxy, ZrASSample* sample) override;
    QString VialText(const ZrASSample& sample) const override;
    bool ClearsRunDisplay() const override { return true; }
    bool RunSettings() override;
    void EditMethods(QWidget* parent) override;
    QWidget* CreateSequenceView(ZrASProxy* proxy) override;
    QString Title() const override { return QStringLiteral("ZrAutoSamplerK4X"); }
    QString MethodFileMessage() override;
    QString WriteUnsavedMethods() override;
    QString WriteUnsavedLists() override;
};
