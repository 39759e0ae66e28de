#pragma once
// `zuv-create render FILE --out OUT.png [--page N] [--scale S]`: one page's artwork, with the
// page background, over its export box (the document crop, else the page rectangle).

#include <iosfwd>
#include <string>
#include <vector>

namespace zuv::app {

// FILE is a page document as JSON (a project record carrying it under `document`, or a
// design document with `pages`, is accepted), or a project file (.zuv in either form, .zip
// snapshot), or an SVG file (.svg, imported as a one-page project, as the editor opens it;
// unreadable markup prints "invalid-svg-file"). N is a page id or a page number from 1; the default is the focused page.
// S is the pixels per document unit (default 1). Exit status 0, 64 for malformed
// arguments, 2 for a file that cannot be read or drawn ("EXPORT_TOO_LARGE" when the image
// would exceed 16384 pixels a side or 64 000 000 pixels), 1 when OUT cannot be written.
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A QGuiApplication on the offscreen platform (unless one is chosen) with the bundled fonts,
// for commands that lay out or draw text without a display.
void ensureHeadlessGui();

} // namespace zuv::app
