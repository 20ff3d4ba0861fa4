// The statements about users and roles: CREATE, ALTER and DROP USER, ALTER
// ROLE (st_FireBird_2x and later), CREATE OR ALTER USER and ALTER CURRENT
// USER (st_FireBird_3x). A user's password is sent to the server
// with the statement's text and appears in nothing else: no log line, no
// message and no record field names it (see MaskPasswords for the texts that
// are shown).
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

// user: {CREATE | ALTER | CREATE OR ALTER} USER name [SET] [option ...] terminator
//     | ALTER CURRENT USER [SET] [option ...] terminator
// option: PASSWORD 'text' | FIRSTNAME 'text' | MIDDLENAME 'text' | LASTNAME 'text'
//       | {GRANT | REVOKE} ADMIN ROLE
//       | ACTIVE | INACTIVE | USING PLUGIN name | TAGS "(" ... ")" (st_FireBird_3x)
// (the USER token is current; ALTER CURRENT USER starts at CURRENT)
void TIbParser::ParseUser(TStatementAction Action) {
    std::string name;
    const bool current = TokenType == kwCURRENT;
    if (current) {
        NextExpect(kwUSER);
        name = "CURRENT USER";
        NextToken();
    } else {
        NextToken();
        // The name may be quoted or a word the server does not reserve.
        if (AtName()) {
            name = TokenText;
            NextToken();
        } else {
            Error("Missing: user name");
        }
    }
    while (TokenType != tkTerminator && TokenType != tkEOF) {
        if (!Fb3() && (TokenType == kwACTIVE || TokenType == kwINACTIVE || TokenType == kwUSING ||
                       IsWord("TAGS"))) {
            RefuseStatement("Must be: PASSWORD / FIRSTNAME / MIDDLENAME / LASTNAME / GRANT ADMIN "
                            "ROLE / REVOKE ADMIN ROLE");
            return;
        }
        if (TokenType != kwPASSWORD) {
            NextToken();
            continue;
        }
        // The password itself never goes into a message, whatever its form.
        NextToken();
        if (TokenType != tkString) Error("Must be: PASSWORD 'text'");
        if (TokenType != tkTerminator && TokenType != tkEOF) NextToken();
    }
    LogLine("User: " + name);
    EndStatement(sqlDDL, name, sotUser, Action);
    if (!current) FileUser(name);
}

// The structure holds each user a script creates or alters as a role object
// of kind rkUser (the password is never read into it).
void TIbParser::FileUser(const std::string& Name) {
    if (!Objs || Name.empty() || Objs->FindUser(Name)) return;
    auto user = std::make_unique<TRolData>(Objs);
    user->RoleKind = rkUser;
    user->SetName(Name);
    AddObject(std::move(user), true);
}

// drop user: DROP USER name [USING PLUGIN name (st_FireBird_3x)] terminator
// (the USER token is current)
void TIbParser::ParseDropUser() {
    const std::string name = TakeName();
    if (!Fb3() && TokenType != tkTerminator && TokenType != tkEOF) {
        RefuseStatement("Must be: DROP USER name");
        return;
    }
    SkipToTerminator();
    EndStatement(sqlDDL, name, sotUser, saDrop);
}

// alter role: ALTER ROLE name {SET | DROP} AUTO ADMIN MAPPING terminator
// (the ROLE word is current)
void TIbParser::ParseAlterRole() {
    const std::string name = TakeName();
    SkipToTerminator();
    EndStatement(sqlDDL, name, sotRole, saAlter);
}

} // namespace engine
