#!/bin/sh
# Installs a build into a scratch prefix and checks what a desktop needs to find the
# editor: the executable, the desktop entry, the icons and the .zuv MIME type, which the
# shared-mime-info database must map to application/x-zuv-project.
set -eu
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
for f in bin/zuv-create share/applications/zuv-create.desktop \
         share/mime/packages/zuv-create.xml \
         share/icons/hicolor/scalable/apps/zuv-create.svg \
         share/icons/hicolor/48x48/apps/zuv-create.png \
         share/icons/hicolor/256x256/apps/zuv-create.png \
         share/icons/hicolor/48x48/mimetypes/application-x-zuv-project.png; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
grep -q '^MimeType=application/x-zuv-project;$' "$prefix/share/applications/zuv-create.desktop" \
  || fail "the desktop entry does not claim .zuv projects"
grep -q '^Exec=zuv-create %F$' "$prefix/share/applications/zuv-create.desktop" \
  || fail "the desktop entry does not pass the files"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/zuv-create.desktop"
fi
if command -v update-mime-database > /dev/null; then
  cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/" 2>/dev/null || true
  update-mime-database "$prefix/share/mime" > /dev/null 2>&1
  grep -q '^application/x-zuv-project:\*\.zuv$' "$prefix/share/mime/globs" \
    || fail "*.zuv is not registered as application/x-zuv-project"
fi
"$prefix/bin/zuv-create" --version > /dev/null || fail "the installed executable does not run"
echo "check-install: ok"
