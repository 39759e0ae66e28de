/*
 * Takes the profile folder from ZUV_PROFILE_DIR or Qt's application-data location, makes it
 * absolute and tries to create it.
 */
#include "shell/settings/profile.h"

#include <QDir>
#include <QStandardPaths>

namespace zuv::shell {

QString profileDirectory() {
    QString dir = qEnvironmentVariable("ZUV_PROFILE_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dir = QDir(dir).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

} // namespace zuv::shell
