#pragma once
// The ASK3 method list and its file "ZrMed.json", the valve and port
// settings of "setinfo.ini", and the current task.
#include <string>
#include <vector>

#include "ZrDevice/ZrASK3/ZrASK3_Method.h"

class ZrASK3_DataMgr {
public:
    ZrASK3_DataMgr() = default;
    virtual ~ZrASK3_DataMgr();
    ZrASK3_DataMgr(const ZrASK3_DataMgr&) = delete;
    ZrASK3_DataMgr& operator=(const ZrASK3_DataMgr&) = delete;

    void Init();
    virtual void InitMeds();
    virtual void InitTaskDoing() {}
    virtual void SaveTask() {}
    virtual void SaveMeds();
    virtual void SaveSeqs(std::vector<ZrASK3_Seq*> seqs);
    virtual void UpdateSeq(ZrASK3_Seq&) {}
    virtual void DeleteSeq(ZrASK3_Seq&) {}

    void InitValve_Port();
    void SetValve_Port2File();

    ZrASK3_Method* CreateMed();
    void AddMed(ZrASK3_Method* method);
    void DeleteMed(int index);
    ZrASK3_Method* GetMed(std::string guid);
    bool IsMedNameExist(std::string name);
    bool IsMedsEmpty() const { return m_meds.empty(); }
    ZrASK3_Task* GetTaskDoing();

    // The method file's path in the program folder.
    static std::string GetMedFilePath();
    // Reads a method file written as UTF-8 JSON, or by older versions in
    // GBK with a trailing NUL. False, with the reason in message, when the
    // file cannot be read, is neither UTF-8 nor GBK, holds no JSON array, or
    // one of its methods is no object or has a key of the wrong type, a
    // number out of int range or a negative count or volume; methods is
    // then untouched.
    static bool ReadMedFile(const std::string& path, std::vector<ZrASK3_Method*>& methods,
                            std::string& message);
    // Writes the methods as UTF-8 JSON, no trailing NUL.
    static bool WriteMedFile(const std::string& path, const std::vector<ZrASK3_Method*>& methods);

    std::vector<ZrASK3_Method*> m_meds;
    std::vector<ZrASK3_Task*> m_tasks;
    ZrASK3_Task* m_pTaskDoing = nullptr;
    int m_nValve = 6;
    int m_nPort = 0;
};
