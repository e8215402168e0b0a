#pragma once
// The eluent generator's method part: one concentration for the whole run
// (isocratic) or a gradient table of timed concentrations.
#include <string>
#include <vector>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"

// A gradient table: per row a selection flag, a time (min) and a
// concentration (mM). Value semantics.
class GradParam {
public:
    struct Row {
        double time = 0.0;
        double conc = 0.0;
    };

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    // Rows beyond n are dropped; new rows are not selected and hold 0, 0.
    void Resize(int n);

    bool IsSelected(int i) const { return m_selected[i]; }
    void SetSelected(int i, bool selected) { m_selected[i] = selected; }
    double GetTime(int i) const { return m_rows[i].time; }
    double GetConc(int i) const { return m_rows[i].conc; }
    void SetRow(int i, double time, double conc) { m_rows[i] = Row{time, conc}; }

    // Equal counts, flags, and exactly equal times and concentrations.
    bool IsEqual(const GradParam& other) const;
    // True for the last row; else whether the segment after row i is flat.
    bool IsEqual(int i) const;

private:
    std::vector<bool> m_selected;
    std::vector<Row> m_rows;
};

class ZrMethod_Eluent : public ZrMethod {
public:
    // The number of gradient rows the tree form always carries.
    static const int maxNum;

    ZrMethod_Eluent();

    void CopyFrom(ZrObj* source) override;
    ZrMethod_Eluent* Copy() override { return new ZrMethod_Eluent; }
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;
    // Isocratic: the concentration and the flow; gradient: the time and
    // concentration of every selected row and the first row's
    // concentration, which starts the run.
    std::string CheckRange() override;
    // Fills the 21 registers of the generator's gradient block; the layout
    // belongs to the model, so this part leaves the buffer unchanged.
    virtual void GetGradParamDataBuff(unsigned short* buffer);
    // The block as the protocol sends it: false, with the first row value
    // no register of the layout can hold named in error, when nothing is to
    // be sent. Here the block GetGradParamDataBuff fills.
    virtual bool GetGradBlock(unsigned short* buffer, std::string& error);

    void SetGradSize(int n) { m_grad.Resize(n); }
    // The time of the highest selected row among rows 0 to 9; false in
    // isocratic mode or when none of them is selected.
    bool GetGradMaxTime(double& time);
    // Row 0's concentration; 0 for a table without rows.
    double GetFirstConcent();

    GradParam& GetGrad() { return m_grad; }
    bool IsGradient() const { return m_eluentMode != 0; }

    int m_eluentMode = 0;
    double m_eluentConc = 0.5;
    double m_eluentFlowSpeed = 0.0;

protected:
    GradParam m_grad;
};
