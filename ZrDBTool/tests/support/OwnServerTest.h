#pragma once
// A fixture with a MariaDB server of the test's own, loaded with the
// schema; the application folder points at its db.ini and the pool starts
// and ends each test empty.
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "testing/TestServer.h"
#include "testing/kit/AppDirScope.h"

#include <gtest/gtest.h>

#include <optional>

class OwnServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ok()) << m_server.Error();
        ASSERT_TRUE(m_server.Load()) << m_server.Error();
        m_appDir.emplace(m_server.AppDir());
        ZrDBPool_MySql::Release();
    }
    void TearDown() override
    {
        ZrDBPool_MySql::Release();
        m_appDir.reset();
    }

    TestServer m_server;

private:
    std::optional<AppDirScope> m_appDir;
};
