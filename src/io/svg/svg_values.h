#pragma once
// Attribute values of SVG markup: numbers, lengths, transform lists, colours, viewBoxes.
// Every reader accepts any text: unparsable numbers read as none (the caller's default),
// non-finite numbers are refused. Plain C++, no Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::io::svg {

// x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    struct P {
        double x, y;
    };
    P map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    // this * m: m applies first.
    Matrix operator*(const Matrix& m) const;
    double determinant() const { return a * d - b * c; }
    bool isFinite() const;
    static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    static Matrix rotate(double degrees);
};

// The numbers of a list (separated by spaces and/or commas, signs and exponents as path
// data writes them: "1-2.5.5e1"). Stops at the first thing that is not a number; at most
// `limit` numbers.
std::vector<double> parseNumberList(std::string_view text, size_t limit = size_t(-1));

// One finite number at the start of `text` (after spaces); `rest` receives what follows.
std::optional<double> parseNumber(std::string_view text, std::string_view* rest = nullptr);

// What percentages and font-relative units of a length refer to.
struct LengthContext {
    double percentBase = 100; // the viewport width, height or normalised diagonal
    double fontSize = 16;
};
// px (or none), pt, pc, mm, cm, in, em, ex, %; other units read the number as px.
std::optional<double> parseLength(std::string_view text, const LengthContext& context = {});

// matrix, translate, scale, rotate (with optional centre), skewX and skewY, composed left
// to right. Stops at the first function it cannot read, keeping what came before.
Matrix parseTransform(std::string_view text);

struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};
// Four numbers; none unless width and height are positive and all finite.
std::optional<ViewBox> parseViewBox(std::string_view text);

// The matrix that puts `box` into a viewport of `width` x `height` by a
// preserveAspectRatio value ("xMidYMid meet" by default; "none" stretches).
Matrix viewBoxMatrix(const ViewBox& box, double width, double height,
                     std::string_view preserveAspectRatio);

// A paint's colour as the document stores it: hex as written (3, 4, 6 or 8 digits),
// CSS colour names and hsl()/hsla() converted to "#rrggbb"/"#rrggbbaa", "transparent" kept,
// rgb()/rgba() passed through; none for anything else (url(), "none", unknown words).
std::optional<std::string> parseSvgColour(std::string_view text);

// "url(#id)" or "url('#id')" -> "id"; none when not a local reference.
std::optional<std::string> localUrlReference(std::string_view text);
// "url(...)" of anything that is not "#id" (files, networks, data): such references are
// refused, never fetched.
bool isExternalUrl(std::string_view text);

std::string trim(std::string_view text);
std::string lowerAscii(std::string_view text);

} // namespace zuv::io::svg
