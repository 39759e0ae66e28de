#pragma once
// Registers the font files shipped inside the executable (the resource folder ":/fonts") with
// Qt, so featured stacks such as "'Inter', system-ui, sans-serif" draw in their own face.
// Needs a QGuiApplication; call once at start-up, before the first text is measured.

#include <QString>
#include <QStringList>

namespace zuv::canvas {

struct BundledFontRegistration {
    int faces = 0;        // font files Qt accepted
    QStringList families; // families they declare, sorted, without duplicates
    QStringList rejected; // files Qt could not read
};

// Adds every .ttf, .otf, .woff and .woff2 file of `folder` (a resource or disk path). A
// folder already registered is not added twice; the first registration's result is returned.
// Clears the text layout cache when anything was added.
BundledFontRegistration registerBundledFonts(const QString& folder = QStringLiteral(":/fonts"));

} // namespace zuv::canvas
