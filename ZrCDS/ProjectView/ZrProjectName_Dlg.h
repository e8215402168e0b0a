/*
 * Gives project pages a shared base that holds the project pointer, and builds the name page on
 * it. SetProject just swaps the pointer, so the name page keeps showing the old name until Flush
 * runs. The pointer may be null, which the name page shows as an empty edit.
 */
#pragma once
// The pages of a project: the base with the project, and the name page.
#include <QString>

#include "ZrUI/Pane/CSubDlgBase.h"

class QLineEdit;
class ZrProject;

class ZrProjectBase_Dlg : public CSubDlgBase {
    Q_OBJECT
public:
    ZrProjectBase_Dlg(ZrProject* project, int templateId, OpenFlag flag, QWidget* parent)
        : CSubDlgBase(templateId, flag, parent), m_pProject(project)
    {
    }
    void CreateWnd(QWidget* parent) override;
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;

    ZrProject* GetProject() const { return m_pProject; }
    void SetProject(ZrProject* project) { m_pProject = project; }

protected:
    ZrProject* m_pProject;  // not owned
};

class ZrProjectName_Dlg : public ZrProjectBase_Dlg {
    Q_OBJECT
public:
    ZrProjectName_Dlg(ZrProject* project, OpenFlag flag, QWidget* parent);

    bool Check() override;
    bool Done() override;
    void Flush() override;

    QLineEdit* GetEdit() const { return m_edit; }

protected:
    BOOL OnInitDialog() override;

private:
    QLineEdit* m_edit;
};
