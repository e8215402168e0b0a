#pragma once
// The steps both login entries share: the store check, the first
// administrator, and after the login the password the administrator must
// choose before anything else opens.
#include "ZrUser/ZrUser/ZrUserInfo.h"

class ZrDialog;

class ZrLoginFlow {
public:
    // False (told to the user) when the user table cannot be read; first
    // then tells whether no user is stored yet.
    static bool CheckStore(bool& first);
    // First login: the notice, then the administrator account "admin";
    // prefill receives its user name. False (told to the user) when the
    // account could not be made: without its initial password setting
    // nobody could log in.
    static bool PrepareFirstLogin(ZrUserInfo& prefill);
    // The result of a login whose dialog ended with modalResult: 1 for a
    // login, 2 otherwise. A user who must choose a new password does so
    // first; 2 when he does not.
    static int Finish(int modalResult);
    // The login dialog's run once the store was read: the first login
    // prepared into prefill when first, the dialog modal in this library's
    // resource scope, then Finish.
    static int Run(ZrDialog& dlg, ZrUserInfo& prefill, bool first);
};
