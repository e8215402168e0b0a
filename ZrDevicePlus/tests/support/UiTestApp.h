#pragma once
// Included by the tests of the device model's windows: one QApplication on
// the offscreen platform for the whole test program.
#include <QApplication>
#include <gtest/gtest.h>

namespace {
class UiTestApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "ZrDevicePlus_ui_tests";
            static char* argv[] = {name, nullptr};
            m_app = new QApplication(argc, argv);
        }
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};
[[maybe_unused]] ::testing::Environment* const g_uiTestApp = ::testing::AddGlobalTestEnvironment(new UiTestApp);
} // namespace
