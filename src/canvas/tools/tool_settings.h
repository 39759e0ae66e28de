#pragma once
// The settings the drawing tools share while the editor runs. The values here are the
// defaults at start; setters elsewhere clamp to the ranges noted per field. Plain data.

#include <string>

namespace zuv::canvas::tools {

struct GradientStop {
    std::string colour;
    double position = 0; // 0 … 100
    double opacity = 100;
};

struct ToolSettings {
    std::string foreground = "#D4D4D4";
    std::string background = "#000000";

    // Shapes (rectangle, ellipse, polygon, star).
    std::string shapeStroke = "#FFFFFF";
    double shapeStrokeWidth = 0;        // 0 … 100
    std::string shapeStrokeDash = "solid"; // "solid" | "dashed"
    double shapeOpacity = 1;            // 0 … 1
    int polygonSides = 6;               // ≥ 3
    int starSpikes = 5;
    double starInnerRatio = 0.382;      // 0.02 … 0.98

    // Pen, lines and arrows.
    double penStrokeWidth = 1;
    double arrowSize = 24;
    bool arrowStart = false, arrowEnd = true;
    std::string arrowHead = "triangle"; // "lines" | "triangle" | "circle" | "diamond"
    std::string anchorType = "corner"; // "corner" | "smooth"
    std::string penMode = "path";      // "path" | "shape"
    double curveTension = 1;           // 0.2 … 3
    std::string penSubTool = "move";   // path editing: "move" | "bend" | "cut" | "lasso"

    // Brush.
    int brushWidth = 12;         // 1 … 256
    double brushHardness = 0.6;  // 0 … 1
    double brushOpacity = 1, brushFlow = 1;
    double brushSmoothing = 0;
    double brushRoundness = 1;   // 0.01 … 1
    double brushAngle = 0;       // degrees
    std::string brushBlendMode = "normal";
    std::string brushMode = "normal"; // normal, smudge, blur, sharpen, dodge, burn, sponge
    double brushStrength = 0.5, brushExposure = 0.5;
    std::string tonalRange = "midtones";
    bool protectLuminosity = true, saturating = true;
    std::string brushPreset = "pencil";
    bool pressureSize = false, pressureOpacity = false;

    // Text: what the next text placed with the text tool starts with.
    std::string textFontFamily = "system-ui, -apple-system, 'Segoe UI', sans-serif";
    std::string textFontWeight = "normal"; // "normal", "bold" or "100" … "900"
    double textFontSize = 32;              // pixels, > 0
    bool textItalic = false, textUnderline = false;
    std::string textAlign = "left"; // "left" | "center" | "right"
    double textLineHeight = 1.25;   // a multiple of the size (≤ 3) or pixels
    double textLetterSpacing = 0;   // pixels

    // Fill and gradient.
    int fillTolerance = 32; // 0 … 255
    bool fillContiguous = true, fillSampleAllLayers = false;
    double fillOpacity = 1, gradientOpacity = 1;
    std::string gradientType = "linear"; // linear | radial | angular
    double gradientAngle = 135;          // 0 … 359
    GradientStop gradientStops[2] = {{"#FFFFFF", 0, 100}, {"#A651FF", 100, 100}};
};

} // namespace zuv::canvas::tools
