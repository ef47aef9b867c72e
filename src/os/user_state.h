// Where a user's programs keep what they must remember between runs: the state
// directory of the desktop's base-directory rules, and its folders made private to
// the user on first use.
#pragma once

#include <string>

namespace pnscan::os {

// $XDG_STATE_HOME when it is an absolute path, else the home directory's
// .local/state; the home directory is $HOME when that is absolute, else the user's
// entry in the password database. Raises Failure when there is no home directory.
std::string userStateDirectory();

// The same rule over given values (nullptr for an unset variable); `passwordHome`
// is asked for only when $HOME will not do.
std::string userStateDirectoryOf(const char* stateHome, const char* home,
                                 std::string (*passwordHome)());

// Makes the directory `path` and each missing one above it, each new one readable
// by its owner alone (0700); a directory already there is left as it is. Raises
// Failure naming the one that could not be made.
void makePrivateDirectories(const std::string& path);

}  // namespace pnscan::os
