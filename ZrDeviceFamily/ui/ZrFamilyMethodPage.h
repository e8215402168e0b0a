#pragma once
// The model's method pages for the pump, suppressor, temperature and
// detector parts: the enable box "启用" (4002) and one numeric field per
// value of the part, checked against the unit's range.
#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"

class CEditNumber;
class QCheckBox;
class QComboBox;

class ZrFamilyMethodPage : public ZrMethodPropertyBaseDlg {
    Q_OBJECT
public:
    struct Field {
        int id;
        QString caption;
        QString unit;
        double minimum;
        double maximum;
        int decimals;  // 0: an integer
        ZrModuleRange range;  // and the step of the unit's register
        std::function<double(ZrMethod*)> get;
        std::function<void(ZrMethod*, double)> set;
    };

    ZrFamilyMethodPage(int templateId, std::vector<Field> fields);

    void Flush() override;
    // Every field in its range and on its register's step; the first that
    // is not is named.
    bool Check() override;
    bool Done() override;

    CEditNumber* GetEdit(int id) const;

protected:
    BOOL OnInitDialog() override;

    std::vector<Field> m_fields;
    std::vector<CEditNumber*> m_edits;
};

// The detector's page also offers the automatic zero; the detector takes
// part in the run exactly when its box is ticked.
class ZrFamilyMethodPage_Detector : public ZrFamilyMethodPage {
    Q_OBJECT
public:
    enum : int { IDC_AUTOZERO = 4010 };

    ZrFamilyMethodPage_Detector();

    void Flush() override;
    bool Done() override;
    bool IsDetectorUsed() override;

protected:
    BOOL OnInitDialog() override;

private:
    QCheckBox* m_autoZero = nullptr;
};

// A choice of fixed values for an int of the method, below the fields.
struct ZrFamilyMethodChoice {
    int id;
    QString caption;
    std::vector<std::pair<QString, int>> items;  // text, value
    std::function<int(ZrMethod*)> get;
    std::function<void(ZrMethod*, int)> set;
};

// A page of fields followed by choices (drop-down lists) and switches
// (check boxes) of the method's ints.
class ZrFamilyMethodPage_Choices : public ZrFamilyMethodPage {
    Q_OBJECT
public:
    ZrFamilyMethodPage_Choices(int templateId, std::vector<Field> fields, std::vector<ZrFamilyMethodChoice> choices);

    void Flush() override;
    bool Done() override;

protected:
    BOOL OnInitDialog() override;

    std::vector<ZrFamilyMethodChoice> m_choices;
    std::vector<QWidget*> m_choiceBoxes;  // QComboBox, or QCheckBox for an on/off choice
};

// Autosampler: loop volume, wash and injection settings, what an empty
// vial does to the run.
ZrFamilyMethodPage* ZrNewFamilyASPage();
// Six-port valve: with the per-pump (VQ7Plus) the wash after the last
// injection and the per-pump's flow; otherwise only the enable box.
ZrFamilyMethodPage* ZrNewFamilyValvePage(bool perPump);
ZrFamilyMethodPage* ZrNewFamilyPumpPage();
ZrFamilyMethodPage* ZrNewFamilySuppPage();
ZrFamilyMethodPage* ZrNewFamilyTempPage();
