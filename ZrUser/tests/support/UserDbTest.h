#pragma once
// A test on its own database, with the users library's process-wide
// objects put back to their start state.
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/tests/support/ZrUserTestAccess.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

class UserDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        ZrUserTestAccess::Reset();
    }
    void TearDown() override { ZrUserTestAccess::Reset(); }

    // Stores a user through the store; its id, or -1.
    int StoreUser(const std::string& login, const std::string& pwd, int role,
                  const std::string& name = "")
    {
        ZrUserInfo user;
        user.m_userName = login;
        user.m_name = name.empty() ? login : name;
        user.m_pwd = pwd;
        user.m_roleType = role;
        return ZrUserDBTool::GetInstance().AddUser(&user) ? user.m_id : -1;
    }

    // The stored operation records, in order: user GUID, user name, object
    // GUID, object name, module, module text, the two details, reason,
    // content, time.
    std::vector<std::vector<std::string>> Ops()
    {
        return db.Rows("select UserGuid, UserName, ClassGuid, ClassName, OperateModule, ModuleName, "
                       "OldValue, NewValue, Reason, Content, OpTime from tb_useroperate order by ID");
    }

    // Writes "setinfo.ini" of the application folder.
    void WriteSetInfo(const std::string& text)
    {
        std::ofstream(db.AppDir() + "/setinfo.ini") << text;
    }

    TestDatabase db;
};

enum OpColumn {
    OP_USER_GUID, OP_USER_NAME, OP_CLASS_GUID, OP_CLASS_NAME, OP_MODULE, OP_MODULE_NAME,
    OP_OLD, OP_NEW, OP_REASON, OP_CONTENT, OP_TIME
};
