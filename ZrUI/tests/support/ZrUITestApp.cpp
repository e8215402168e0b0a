// Every ZrUI test program runs with one QApplication (offscreen platform).
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The application folder (logs go below it) exists for every test.
        if (qEnvironmentVariableIsSet("ORVEL_APP_DIR"))
            QDir().mkpath(qEnvironmentVariable("ORVEL_APP_DIR"));
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "ZrUI_tests";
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

const auto* g_env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
