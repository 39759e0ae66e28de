#pragma once
// Where the user's profile lives: the one folder that holds the profile database.

#include <QString>

namespace zuv::shell {

// The profile folder: the absolute path in ZUV_PROFILE_DIR when that variable is set (tests
// and side-by-side profiles), else the per-user application-data folder. The folder is created
// when missing; when it cannot be created the path is still returned and opening storage in it
// fails softly (see LocalStorage::open).
QString profileDirectory();

} // namespace zuv::shell
