// A pane and its controller may be destroyed in either order.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "ZrUI/PropertyGrid/CSheetGridPane.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

namespace {

// Pairs a made pane with a controller, lets one of them go first, and checks
// the survivor no longer points at it. The pane's window is made too, so its
// destruction runs the paths a real pane runs.
template <class Pane, class Controller, class Check>
void DestroyInBothOrders(Check survivorForgot)
{
    for (bool controllerFirst : {true, false}) {
        QWidget host;
        auto pane = std::make_unique<Pane>();
        auto controller = std::make_unique<Controller>();
        pane->SetController(controller.get());
        ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
        if (controllerFirst) {
            controller.reset();
            survivorForgot(pane.get(), nullptr);
            pane.reset();
        } else {
            pane.reset();
            survivorForgot(nullptr, controller.get());
            controller.reset();
        }
    }
}

TEST(PanePairing, EditReportPaneAndController)
{
    DestroyInBothOrders<CEditReportPane, CEditReportController>(
        [](CEditReportPane* pane, CEditReportController* controller) {
            if (pane) {
                EXPECT_EQ(pane->m_pController, nullptr);
                EXPECT_EQ(pane->m_report.GetController(), nullptr);
            } else {
                EXPECT_EQ(controller->m_pReport, nullptr);
                EXPECT_EQ(controller->m_pToolBarWnd, nullptr);
            }
        });
}

TEST(PanePairing, SheetGridPaneAndController)
{
    DestroyInBothOrders<CSheetGridPane, CSheetGridController>(
        [](CSheetGridPane* pane, CSheetGridController* controller) {
            if (pane) {
                EXPECT_EQ(pane->m_pController, nullptr);
                EXPECT_EQ(pane->m_grid.m_pController, nullptr);
            } else {
                EXPECT_EQ(controller->m_pGrid, nullptr);
            }
        });
}

TEST(PanePairing, TabPaneAndController)
{
    DestroyInBothOrders<CTabCtrlPane, CTabCtrlController>(
        [](CTabCtrlPane* pane, CTabCtrlController* controller) {
            if (pane)
                EXPECT_EQ(pane->m_pController, nullptr);
            else
                EXPECT_EQ(controller->m_pTabCtrl, nullptr);
        });
}

} // namespace
