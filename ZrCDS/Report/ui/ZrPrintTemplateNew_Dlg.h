#pragma once
// The print-template editor: a set-up dialog with the pages name, header,
// method, chromatogram, result table, SST and calibration. Pages edit the
// template they are given; EditTemplate runs the whole edit of a stored
// template (or a new one) with its saving rules.
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/SetUp/CSetUpDlg.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class ZrPrintTempalteSingle;

// One page of the editor over one template.
class ZrPrintTemplateBase_Dlg : public CSubDlgBase {
public:
    ZrPrintTemplateBase_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag, QWidget* parent = nullptr);
    bool Done() override;

protected:
    virtual void Store() = 0;
    QCheckBox* AddCheck(const QString& caption);
    ZrPrintTempalteSingle* m_template;
};

class ZrPrintTemplateName_Dlg : public ZrPrintTemplateBase_Dlg {
public:
    ZrPrintTemplateName_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag);
    bool Check() override;
    void Flush() override;
    QString GetTitle() override { return QStringLiteral("打印模板名称"); }
    QLineEdit* m_edit;

protected:
    void Store() override;
};

// A page whose check boxes are the bits of one section value; "打印" is
// the first box.
class ZrPrintTemplateBits_Dlg : public ZrPrintTemplateBase_Dlg {
public:
    struct Box {
        QString caption;
        int bit;          // -1: "打印" of a 0/1 value
        bool inverted = false;
    };
    ZrPrintTemplateBits_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag, int* value,
                            std::vector<Box> boxes, int alwaysSet = 0);
    void Flush() override;
    QCheckBox* BoxAt(int i) { return m_checks[size_t(i)]; }
    QCheckBox* m_print;

protected:
    void Store() override;
    int* m_value;
    std::vector<Box> m_boxes;
    std::vector<QCheckBox*> m_checks;
    int m_alwaysSet;
};

class ZrPrintTemplateResult_Dlg : public ZrPrintTemplateBase_Dlg {
public:
    ZrPrintTemplateResult_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag);
    bool Check() override;
    void Flush() override;
    int Value() const;
    QCheckBox* m_basic;
    QCheckBox* m_noise;
    QCheckBox* m_snr;
    QListWidget* m_columns;

protected:
    void Store() override;
};

class ZrPrintTemplateHeader_Dlg : public ZrPrintTemplateBase_Dlg {
public:
    ZrPrintTemplateHeader_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag);
    void Flush() override;
    QCheckBox* m_print;
    QRadioButton* m_useName;
    QRadioButton* m_useSample;
    QRadioButton* m_useText;
    QLineEdit* m_text;
    QCheckBox* m_time;
    QCheckBox* m_corp;
    QCheckBox* m_grid;
    QSpinBox* m_corpCount;
    QLineEdit* m_corpLines[5];
    QCheckBox* m_footer;
    QRadioButton* m_footerDefault;
    QRadioButton* m_footerCustom;
    QSpinBox* m_footerCount;
    QLineEdit* m_footerLines[3];

protected:
    void Store() override;
};

class ZrPrintTemplateNew_Dlg : public CSetUpDlg {
public:
    ZrPrintTemplateNew_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag, QWidget* parent = nullptr);
    ZrPrintTempalteSingle* GetObj() { return m_template; }
    // Shows page key (0 name ... 6 calibration).
    void SetActive(int key);
    template <class T>
    T* Page(int i)
    {
        return dynamic_cast<T*>(m_pages[size_t(i)]);
    }

    // New (t null): a template with the defaults, stored and handed to the
    // template manager on OK. Modify: the edits are made on a copy and
    // reach the template and the store only when something changed and a
    // modification reason was given. Answers the template saved, or null.
    static ZrPrintTempalteSingle* EditTemplate(ZrPrintTempalteSingle* t, OpenFlag flag,
                                               QWidget* parent = nullptr);
    // Called with the open editor before it runs (tests drive it).
    static std::function<void(ZrPrintTemplateNew_Dlg&)>& BeforeRun();

protected:
    BOOL OnInitDialog() override;

private:
    ZrPrintTempalteSingle* m_template;
    OpenFlag m_flag;
    std::vector<CSubDlgBase*> m_pages;
};
