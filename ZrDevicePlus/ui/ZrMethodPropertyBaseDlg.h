#pragma once
// Base of the pages of the analysis-method editor, one per sub-device: the
// method part shown, the keys it is stored under, the enable box "启用"
// (control 4002) and storing the changed values when the editor confirms.
#include <functional>
#include <memory>
#include <string>

#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrUI/Pane/CSubDlgBase.h"

class ZrMethod;
class ZrColumnInfo;

class ZrMethodPropertyBaseDlg : public CSubDlgBase {
    Q_OBJECT
public:
    explicit ZrMethodPropertyBaseDlg(int templateId);
    ~ZrMethodPropertyBaseDlg() override;

    // Keeps the part and its keys and takes the snapshot Done compares with.
    void SetMethod(ZrMethod* method, std::string moduleGuid, std::string analyseGuid);
    ZrMethod* GetMethod() const { return m_pMethod; }

    void CreateWnd(QWidget* parent) override;
    bool Check() override { return true; }
    bool Done() override;
    void Flush() override;
    virtual void Update(ZrMethod* method);
    virtual bool IsUsed() { return true; }
    virtual bool IsDetectorUsed() { return false; }
    virtual bool SyncChromColumnInfo(ZrColumnInfo* column);

    // The host's open mode; Done stores the part only when modifying.
    void SetOpenFlag(OpenFlag flag) { m_openFlag = flag; }

    bool m_bStore = true;
    int m_nConnected = 0;
    // Sends one part to its sub-device (CLSID text, part); set by the host.
    std::function<bool(std::string, ZrMethod*)> m_funcSend;

protected:
    ZrMethod* m_pMethod = nullptr;
    std::string m_moduleGuid;
    std::string m_analyseGuid;
    std::unique_ptr<CKeyNode> m_snapshot;

private:
    // The part's tree as stored, for Done to compare with.
    void TakeSnapshot();
};
