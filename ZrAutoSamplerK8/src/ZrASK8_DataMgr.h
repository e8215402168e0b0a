#pragma once
// The method store of an autosampler program ("ZrMed.json" in the program
// folder: the folder of the program's file, each program its own), its two
// settings in "setinfo.ini", and the sample-list files.
// Files are written as UTF-8 JSON; files of older versions (GBK text, a
// trailing NUL) are still read.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "ZrAutoSamplerK8/src/ZrASK8Data.h"

// Reads a JSON array file. missing is set when the file does not exist
// (that is no fault); otherwise false with the reason in message when it
// cannot be read or holds no JSON array.
bool ZrASReadJsonArray(const std::string& path, rapidjson::Document& document, bool& missing,
                       std::string& message);
bool ZrASWriteJsonArray(const std::string& path, const rapidjson::Value& array);
// Moves a file that could not be read to a free name beside it
// ("<name>.unreadable", numbered when taken); "" when it could not be moved.
std::string ZrASMoveAside(const std::string& path);

template <class Med>
class ZrASDataMgr {
public:
    // A store over the files of folder (no trailing '/'), not read yet.
    explicit ZrASDataMgr(std::string folder);
    virtual ~ZrASDataMgr() = default;
    ZrASDataMgr(const ZrASDataMgr&) = delete;
    ZrASDataMgr& operator=(const ZrASDataMgr&) = delete;

    // Appends the methods of the method file. A missing file adds none; a
    // file that cannot be read, or that holds a number the unit cannot
    // hold, leaves the list as it is, is moved aside to
    // "ZrMed.json.unreadable" (numbered when taken) so that no later save
    // writes over it, and returns false with the reason in message.
    virtual bool ReadMethods(std::string* message = nullptr);
    // Refused while an unreadable method file could not be moved aside.
    // The methods stay unsaved after a failed write until one succeeds.
    virtual bool WriteMethods();
    // WriteMethods again after a failed one; true when nothing is unsaved.
    bool WriteUnsaved() { return !m_unsaved || WriteMethods(); }
    bool HasUnsaved() const { return m_unsaved; }
    // What the user reads when the methods could not be written.
    std::string UnsavedText() const { return "方法未保存，无法写入：" + GetMethodFile(); }
    // A sample list its table could not write to path, kept after the
    // table went: write writes it there. It replaces one kept for the same
    // file; a table's list written there since drops it (ForgetUnsavedList).
    void KeepUnsavedList(const std::string& path, std::function<bool()> write);
    void ForgetUnsavedList(const std::string& path);
    // Writes every kept list again; "" when none is left unsaved, otherwise
    // what the user reads, a line a list.
    std::string WriteUnsavedLists();
    // What the user reads when a sample list could not be written to path.
    static std::string UnsavedListText(const std::string& path) { return "序列未保存，无法写入：" + path; }
    // A method with the new-record values, named "方法名称" and the count
    // of methods plus one, appended and returned.
    Med* NewMethod();
    // The given name, or, when another method (not self) has it, the name
    // followed by "(2)", "(3)" ... until no other method has it.
    std::string UniqueName(const std::string& name, const Med* self) const;
    Med* FindMethod(const std::string& guid) const;
    void DeleteMethod(const Med* method);

    void ReadSettings();
    void WriteSettings();
    // Removes what writes cut short left of this store's files (the
    // temporary "<file>.tmp<pid>.<n>" of the method, settings and list
    // files, and of the lists in "seq"), unless their process still runs.
    void RemoveLeftovers() const;

    std::string GetMethodFile() const { return m_folder + "/ZrMed.json"; }
    std::string GetSettingsFile() const { return m_folder + "/setinfo.ini"; }
    // The automatic sample list of a sequence.
    std::string GetAutoListFile(int channel) const;
    const std::string& GetFolder() const { return m_folder; }

    std::vector<std::unique_ptr<Med>> m_meds;
    int m_valveType = 6;
    int m_port = 1;
    // Why the last read of the method file failed; "" after a good read.
    std::string m_readMessage;

protected:
    virtual void InitNewMethod(Med&) {}

private:
    std::string m_folder;
    bool m_keepFile = false;
    bool m_unsaved = false;
    std::vector<std::pair<std::string, std::function<bool()>>> m_unsavedLists;
};

class ZrASK8_DataMgr : public ZrASDataMgr<ZrASK8Med> {
public:
    using ZrASDataMgr::ZrASDataMgr;
    // The store of the program folder: on first use leftovers removed,
    // then read (methods, then settings).
    static ZrASK8_DataMgr& GetInstance();
};

class ZrASK4_DataMgr : public ZrASDataMgr<ZrASK4Med> {
public:
    using ZrASDataMgr::ZrASDataMgr;
    static ZrASK4_DataMgr& GetInstance();

protected:
    // Channel AB (0) unless the valve is a six-port valve.
    void InitNewMethod(ZrASK4Med& method) override;
};

// A sequence's samples, in table order.
template <class Sample>
using ZrASSampleList = std::vector<std::unique_ptr<Sample>>;

// Writes the samples as one JSON array.
template <class Sample>
bool ZrASSaveList(const std::string& path, const ZrASSampleList<Sample>& samples);
// Replaces samples with the file's; a running sample becomes an exception.
// A file that cannot be read, or that holds a vial, injection count or time
// the table could not have stored, a number the unit cannot hold or a value
// of the wrong kind, leaves samples as they are and returns false with the
// reason in message.
template <class Sample>
bool ZrASLoadList(const std::string& path, ZrASSampleList<Sample>& samples, std::string& message);

extern template class ZrASDataMgr<ZrASK8Med>;
extern template class ZrASDataMgr<ZrASK4Med>;
