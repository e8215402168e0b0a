/*
 * Reads a simulator scenario and builds from it the demo records of the data system. ReadScenario
 * reduces the JSON to compounds and filled vials; Seed then finds by name, or makes, the
 * instrument, its method, the calibration and the project. That order matters, because the
 * project's sequence refers to the instrument and the calibration by guid and its tasks take the
 * method. Result carries those guids from step to step and counts what was made. A step that fails
 * sets error and ends the seeding.
 */
#include "tools/demoseed/ZrDemoSeed.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceManager.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

namespace demoseed {

namespace {

// Gives the first object whose m_name equals name exactly, or null when there is none. The list
// must hold no null pointers, since each one tried is dereferenced.
template <class T>
T* Named(const std::vector<T*>& list, const std::string& name)
{
    const auto it = std::find_if(list.begin(), list.end(), [&name](T* o) { return o->m_name == name; });
    return it == list.end() ? nullptr : *it;
}

// A device of the model as the instrument dialog takes it from the
// catalogue, on the serial port.
ZrDevice* CatalogueDevice(const Module& module, std::string& error)
{
    ZrDevice* model = Named(ZrDeviceManager::GetInstance()->GetDevices(), module.model);
    // The port is set on a copy, not on the catalogue's own entry. An unknown model and a copy
    // that is not a ZrDevice both end in the null check below.
    auto* device = model ? dynamic_cast<ZrDevice*>(model->Copy()) : nullptr;
    if (device == nullptr) {
        error = "the catalogue has no model " + module.model;
        return nullptr;
    }
    device->CopyFrom_NewGuid(model);
    auto* config = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig());
    if (config == nullptr) {
        error = "no channel settings for " + module.model;
        // The copy has not been handed to an instrument yet, so it is released here.
        delete device;
        return nullptr;
    }
    config->GetSerial(0)->SetComm(module.com);
    return device;
}

bool MakeInstrument(const std::vector<Module>& modules, Result& result, std::string& error)
{
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    ZrInstrument* instrument = mgr->CreateInstrument();
    instrument->m_name = kInstrumentName;
    for (const Module& module : modules) {
        ZrDevice* device = CatalogueDevice(module, error);
        if (device == nullptr) {
            delete instrument;
            return false;
        }
        instrument->AddDevice(device);
    }
    mgr->AddInstrument(instrument);
    // Success is judged by the id: zero or less after AddInstrument counts as not stored. The
    // devices' settings are written only after this check has passed.
    if (instrument->m_id <= 0) {
        error = "the instrument was not stored";
        return false;
    }
    for (ZrDevice* device : instrument->GetDevices())
        device->WriteConfig_Sql();
    result.instrumentGuid = instrument->m_guid;
    // The instrument counts as one part, however many devices it has.
    ++result.made;
    return true;
}

bool MakeCalibration(const Scenario& scenario, Result& result, std::string& error)
{
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = kCalibrationName;
    for (const Compound& c : scenario.compounds) {
        auto* compound = new ZrCompoundInfo;
        compound->m_name = c.name;
        compound->RetainTime = c.rt;
        // The level count is taken from the same vector as the amounts, so the two agree:
        // standards with 3.0 and 6.0 of a compound give it two levels.
        compound->SetLevelCount(static_cast<int>(c.levels.size()));
        compound->Concents = c.levels;
        cal->AddCompound(compound);
    }
    if (!cal->Save()) {
        error = "the calibration was not stored";
        return false;
    }
    result.calibrationGuid = cal->m_guid;
    ++result.made;
    return true;
}

// Needs the instrument and calibration guids already in result, because the sequence copies both.
// The project with its sequence and tasks adds one to made.
bool MakeProject(const Scenario& scenario, ZrMethod_Analyse* method, Result& result, std::string& error)
{
    ZrProjectMgr& projects = ZrProjectMgr::GetInstance();
    auto* project = new ZrProject();
    project->m_name = kProjectName;
    if (!projects.AddProject(project)) {
        error = "the project was not stored";
        return false;
    }
    projects.SetCurProject(project);
    result.projectGuid = project->m_guid;
    ++result.made;

    auto* seq = new IC_Seq(project);
    seq->m_name = kSeqName;
    seq->InstrumentGuid = result.instrumentGuid;
    seq->SetTemplate_Calibrate(result.calibrationGuid);
    if (project->AddSeq(seq) == nullptr) {
        error = "the sequence was not stored";
        return false;
    }
    result.seqGuid = seq->m_guid;
    // Tasks are added in the order of scenario.vials, which ReadScenario sorted by number. Vials 1
    // and 2 with standards and vial 3 with a sample give two SAMPLE_STD tasks and then one
    // SAMPLE_UNKNOWN, all sharing the one method.
    for (const Vial& vial : scenario.vials) {
        auto* task = new IC_Task(seq);
        task->m_name = vial.sample;
        task->SampleID = vial.sample;
        task->VialNum = vial.number;
        task->SampleType = vial.standard ? SAMPLE_STD : SAMPLE_UNKNOWN;
        task->InjectTime = kRunMinutes;
        task->SetMed(method);
        if (!seq->AddTask(task)) {
            error = "the task " + vial.sample + " was not stored";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadScenario(const std::string& path, Scenario& scenario, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path;
        return false;
    }
    QJsonParseError parse{};
    // A text that does not parse gives an empty object here, so the error can be checked
    // afterwards.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &parse).object();
    if (parse.error != QJsonParseError::NoError) {
        error = path + ": " + parse.errorString().toStdString();
        return false;
    }
    const QJsonObject samples = root.value("samples").toObject();
    // A sample is a standard by its key alone, and the match is case-sensitive. A vial naming a
    // sample that has no entry under "samples" therefore counts as an unknown.
    QStringList standards;
    for (auto it = samples.begin(); it != samples.end(); ++it)
        if (it.key().startsWith("std"))
            standards << it.key();
    // Cleared only after the file has been read and parsed, so those two failures leave the
    // caller's scenario as it was.
    scenario = {};
    for (const QJsonValue& module : root.value("modules").toArray()) {
        const QJsonObject vials = module.toObject().value("vials").toObject();
        for (auto it = vials.begin(); it != vials.end(); ++it) {
            bool number = false;
            // The vial number is the JSON key, so a key that is not an integer is skipped, as is a
            // value that is not a string.
            const int vial = it.key().toInt(&number);
            if (!number || !it.value().isString())
                continue;  // an empty vial holds no sample
            const QString sample = it.value().toString();
            scenario.vials.push_back({vial, sample.toStdString(), standards.contains(sample)});
        }
    }
    // The vials come from several modules and under text keys, where "10" sorts before "2", so
    // they are put in numeric order here. The levels below rely on this order.
    std::sort(scenario.vials.begin(), scenario.vials.end(), [](const Vial& a, const Vial& b) { return a.number < b.number; });
    for (const QJsonValue& value : root.value("compounds").toArray()) {
        const QJsonObject c = value.toObject();
        Compound compound{c.value("name").toString().toStdString(), c.value("rt_min").toDouble(), {}};
        // Each standard vial adds one level, in vial order: if std1 holds 3.0 of a compound and
        // std2 holds 6.0, levels becomes {3.0, 6.0}. A standard that does not list the compound
        // adds 0, so every compound has the same number of levels.
        for (const Vial& vial : scenario.vials)
            if (vial.standard)
                compound.levels.push_back(
                    samples.value(QString::fromStdString(vial.sample)).toObject().value(c.value("name").toString()).toDouble());
        scenario.compounds.push_back(std::move(compound));
    }
    if (scenario.compounds.empty() || scenario.vials.empty()) {
        error = path + ": no compounds or no filled vials";
        return false;
    }
    return true;
}

std::vector<Module> DemoModules()
{
    return {{"VQ7", 11}, {"ASK3", 12}, {"EluentExt", 13}};
}

// Making everything gives made = 4: instrument, method, calibration and project. When all are
// found by name it stays 0, and the scenario's values are not applied to the records already
// there.
bool Seed(const Scenario& scenario, const std::vector<Module>& modules, Result& result, std::string& error)
{
    result = {};
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    // Loads only when the manager's list is empty, so instruments already in this process are not
    // loaded again.
    if (mgr->GetInstruments().empty() && !mgr->LoadData()) {
        error = "the instruments did not load";
        return false;
    }
    ZrInstrument* instrument = Named(mgr->GetInstruments(), std::string(kInstrumentName));
    // Noted before the pointer is filled in below, because the case without a logged-in user still
    // has to know whether this call made the instrument.
    const bool newInstrument = instrument == nullptr;
    if (instrument)
        result.instrumentGuid = instrument->m_guid;
    else if (MakeInstrument(modules, result, error))
        instrument = mgr->GetInstrumentByGuid(result.instrumentGuid);
    else
        return false;

    // The method is looked up among this instrument's own methods, so one of the same name on
    // another instrument does not count.
    ZrMethod_Analyse* method = Named(instrument->GetMeds(), std::string(kMethodName));
    if (method == nullptr) {
        method = instrument->CreateAnalyseMed();
        method->m_name = kMethodName;
        instrument->AddMed(method);
        ++result.made;
    }
    result.methodGuid = method->m_guid;

    IC_CalibrateDataMgr* calibrations = IC_CalibrateDataMgr::GetInstance();
    calibrations->InitDatas();
    std::vector<IC_CalibrateData*> stored;
    calibrations->GetChromDatas(stored);
    if (IC_CalibrateData* cal = Named(stored, std::string(kCalibrationName)))
        result.calibrationGuid = cal->m_guid;
    else if (!MakeCalibration(scenario, result, error))
        return false;

    // Projects are listed only to a logged-in user; without one the project
    // comes with the instrument.
    if (!ZrUserInfoMgr::GetInstance()->IsLoggedIn())
        return !newInstrument || MakeProject(scenario, method, result, error);
    // By now result holds the instrument and calibration guids, found or new, that MakeProject
    // puts into the sequence.
    ZrProject* project = Named(ZrProjectMgr::GetInstance().GetProjects(), std::string(kProjectName));
    if (project == nullptr)
        return MakeProject(scenario, method, result, error);
    result.projectGuid = project->m_guid;
    if (IC_Seq* seq = Named(project->Seqs(), std::string(kSeqName)))
        result.seqGuid = seq->m_guid;
    return true;
}

}  // namespace demoseed
