// The users the receptor knows, read once from the users file at start.
//
// Users file: UTF-8 or ASCII text, one user per line as
//     ruc:usuario:password
// with ruc exactly 11 characters, usuario exactly 8 and a password that is not
// empty (it may itself contain ':'; everything after the second ':' is the
// password). Blank lines and lines starting with '#' are ignored; CR LF and LF
// line ends are both accepted. A line of any other form makes the file invalid.
#ifndef ORVANE_RECEPTOR_USERS_H
#define ORVANE_RECEPTOR_USERS_H

#include <map>
#include <string>

namespace receptor {

class Users {
  public:
    // Reads the file; on failure returns false and says why in error.
    bool Load(const std::string& path, std::string* error);

    // True when the UsernameToken's Username (ruc followed by usuario, 19
    // characters) and Password name a known user.
    bool Check(const std::string& username, const std::string& password) const;

    size_t Count() const { return passwords_.size(); }

    static constexpr size_t kRucLength = 11;
    static constexpr size_t kUsuarioLength = 8;

  private:
    std::map<std::string, std::string> passwords_;  // ruc + usuario -> password
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_USERS_H
