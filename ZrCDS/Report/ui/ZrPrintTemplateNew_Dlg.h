#pragma once
// The print-template editor: a set-up dialog with the pages name, header,
// method, chromatogram, result table, SST and calibration. Pages edit the
// template they are given; EditTemplate runs the whole edit of a stored
// template (or a new one) with its saving rules.
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/SetUp/CSetUpDlg.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QFont;
class QPushButton;
class QSpinBox;
class ZrPrintTemplate;
struct ZrPrintTemplateItem_Font;
class ZrPrintTempalteSingle;

// One page of the editor over one template.
class ZrPrintTemplateBase_Dlg : public CSubDlgBase {
public:
    ZrPrintTemplateBase_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag, QWidget* parent = nullptr);
    bool Done() override;
    // Binds the page to another template (or none), shows it, unchanged.
    void SetTemplate(ZrPrintTempalteSingle* t);
    ZrPrintTempalteSingle* GetTemplate() const { return m_template; }
    // Called with the template when a check box or radio button is clicked.
    std::function<void(ZrPrintTemplate*)> m_changeFunc;

protected:
    virtual void Store() = 0;
    QCheckBox* AddCheck(const QString& caption);
    // Marks the page changed and tells the change function.
    void OnChanged();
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
    ZrPrintTemplateBits_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                            int ZrPrintTempalteSingle::*value, std::vector<Box> boxes,
                            int alwaysSet = 0);
    void Flush() override;
    QCheckBox* BoxAt(int i) { return m_checks[size_t(i)]; }
    QCheckBox* m_print;

protected:
    void Store() override;
    int ZrPrintTempalteSingle::*m_value;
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
    // "默认": exactly the seven default columns; "全选": every column.
    void CheckColumns(bool all);
    QCheckBox* m_basic;
    QCheckBox* m_noise;
    QCheckBox* m_snr;
    QListWidget* m_columns;
    QPushButton* m_default;
    QPushButton* m_all;

protected:
    BOOL OnInitDialog() override;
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
    QSpinBox* m_corpLine;     // the company line "字体" edits
    QSpinBox* m_footerLine;   // the footer line "字体" edits
    QPushButton* m_corpFont;
    QPushButton* m_footerFont;

    // "字体" of a company (footer false) or footer line: the font dialog on
    // the line's font; false when cancelled or the line is out of range.
    bool ChooseFont(bool footer);
    const std::vector<ZrPrintTemplateItem_Font>& CorpFonts() const { return m_corpFonts; }
    const std::vector<ZrPrintTemplateItem_Font>& FooterFonts() const { return m_footerFonts; }
    // The font dialog (screen fonts); replaceable for scripted runs.
    static std::function<bool(QFont& font, QWidget* parent)>& FontDialog();
    // A line font as a screen font and back.
    static QFont ToQFont(const ZrPrintTemplateItem_Font& font);
    static ZrPrintTemplateItem_Font FromQFont(const QFont& font, std::uint8_t charSet);

protected:
    void Store() override;

private:
    // Shows the first count edits of a group, each in its line's font and
    // |height| + 4 pixels high; the custom-footer controls follow the
    // footer mode.
    void LayoutLines();

    std::vector<ZrPrintTemplateItem_Font> m_corpFonts;
    std::vector<ZrPrintTemplateItem_Font> m_footerFonts;
};

// The page of a section (PrintPdfItemType: 1 header, 3 method, 4
// chromatogram, 5 result table, 7 SST, 8 calibration); null for others.
ZrPrintTemplateBase_Dlg* ZrCreatePrintTemplatePage(int type, ZrPrintTempalteSingle* t,
                                                   OpenFlag flag);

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
