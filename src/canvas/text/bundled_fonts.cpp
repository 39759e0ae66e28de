/*
 * Loads a folder's font files into Qt's application font database and remembers the outcome per
 * folder for the life of the process.
 */
#include "bundled_fonts.h"

#include "text_layout.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>

namespace zuv::canvas {

BundledFontRegistration registerBundledFonts(const QString& folder) {
    static QHash<QString, BundledFontRegistration> done;
    // Cleaning makes "fonts/" and "fonts" one key. A result without faces is remembered too, so
    // files added later are not picked up.
    const QString key = QDir::cleanPath(folder);
    if (auto it = done.constFind(key); it != done.constEnd()) return *it;

    BundledFontRegistration result;
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({"*.ttf", "*.otf", "*.woff", "*.woff2"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            result.rejected << file;
            continue;
        }
        ++result.faces;
        result.families << QFontDatabase::applicationFontFamilies(id);
    }
    result.families.sort();
    result.families.removeDuplicates();
    // Layouts cached earlier may have been measured with a substitute face.
    if (result.faces > 0) clearTextLayoutCache();
    done.insert(key, result);
    return result;
}

} // namespace zuv::canvas
