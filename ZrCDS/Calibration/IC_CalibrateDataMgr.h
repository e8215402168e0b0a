#pragma once
// The process-wide owner of every calibration method. The list is locked:
// the user-interface thread and the run-end thread both look calibrations up.
// A deleted calibration leaves the list but lives on with the manager, so a
// view, a chooser or a run-end quantitation still holding it reads a valid
// object; it is marked deleted and quantifies and stores nothing more.
#include <mutex>
#include <string>
#include <vector>

class IC_CalibrateData;

class IC_CalibrateDataMgr {
public:
    static IC_CalibrateDataMgr* GetInstance();
    ~IC_CalibrateDataMgr();
    IC_CalibrateDataMgr(const IC_CalibrateDataMgr&) = delete;
    IC_CalibrateDataMgr& operator=(const IC_CalibrateDataMgr&) = delete;

    // Loads and appends every stored calibration when the list is empty.
    void InitDatas();
    // Loads and appends every stored calibration (meant for an empty list).
    bool GetCalibrates_Sql();

    IC_CalibrateData* CreateCalibrateData();
    // Takes a loaded calibration into the list (ownership passes).
    void AppendCalibrateData(IC_CalibrateData* data);
    IC_CalibrateData* GetCalibrateData(std::string guid);
    // The calibrations, newest creation time first.
    void GetChromDatas(std::vector<IC_CalibrateData*>& out);
    void GetCalibrateDataByChromGuid(std::string chromGuid, std::vector<IC_CalibrateData*>& out);
    // Deletes the calibration's rows, marks it deleted and takes it out of
    // the list; the manager keeps owning it. A quantitation in progress ends
    // before the rows go. When the rows could not be deleted it stays in the
    // list as it was and the answer is false. One the manager never listed
    // stays its caller's.
    bool DeleteCalibrateData(IC_CalibrateData* data);
    bool IsNameExist(const std::string& name);

private:
    // Loads every stored calibration.
    IC_CalibrateDataMgr();

    std::mutex m_lock;
    std::vector<IC_CalibrateData*> m_datas;
    // Deleted calibrations, freed with the manager.
    std::vector<IC_CalibrateData*> m_deleted;
};
