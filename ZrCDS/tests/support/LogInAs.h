#pragma once
// Logs a new user of the role in (stored in the test database first), so
// that rights are asked of a real login.
#include <gtest/gtest.h>

#include <string>

#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

inline void LogInAs(int role)
{
    static int n = 0;
    const std::string name = "tester" + std::to_string(++n);
    ZrUserInfo user;
    user.m_name = name;
    user.m_userName = name;
    user.m_pwd = "Pw-" + name + "-9x";
    user.m_roleType = role;
    ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&user));
    ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(name, "Pw-" + name + "-9x"));
}
