#pragma once
// Where the dabs of a brush stroke go. Pointer samples are smoothed (last + (p − last) x
// (1 − 0.75 s)), joined by quadratic curves through the midpoints of successive points, and
// dabs are laid along them `dabSpacing(radius)` apart, the leftover distance carried from
// one piece to the next. Plain math in page units, no Qt.

#include <functional>
#include <optional>
#include <vector>

namespace zuv::canvas::brush {

struct StrokeSample {
    double x = 0, y = 0;
    double pressure = 0.5; // 0 … 1
};

class StrokePath {
  public:
    // `radiusAt` gives the dab radius for a pressure (it sets the spacing).
    StrokePath(double smoothing, std::function<double(double pressure)> radiusAt);

    // The first point: one dab there. Non-finite coordinates, and any beyond kMaxCoordinate,
    // are ignored (no dab).
    std::vector<StrokeSample> begin(StrokeSample p);
    // A later pointer sample: the dabs of the curve up to the midpoint it makes.
    std::vector<StrokeSample> add(StrokeSample p);
    // A straight piece from the stroke's current end to `p` (no smoothing, no curve).
    std::vector<StrokeSample> lineTo(StrokeSample p);
    // The last piece, from the last midpoint to the last point.
    std::vector<StrokeSample> finish();

    bool started() const { return started_; }
    // The last point used (smoothed); the place a Shift-press draws from next time.
    StrokeSample last() const { return last_; }
    // Distance walked since the last dab.
    double leftover() const { return leftover_; }

    // A piece longer than this many dab spacings lays no dabs: a pointer that jumped across
    // the world (or a broken device) must not stall the editor.
    static constexpr double kMaxDabsPerPiece = 200000;
    static constexpr double kMaxCoordinate = 1e9;

  private:
    void walkQuad(StrokeSample a, StrokeSample control, StrokeSample b,
                  std::vector<StrokeSample>& out);
    void walkLine(StrokeSample a, StrokeSample b, std::vector<StrokeSample>& out);
    double spacingAt(double pressure) const;

    double smoothing_;
    std::function<double(double)> radiusAt_;
    bool started_ = false;
    StrokeSample last_, from_; // last used point; where the next piece starts
    double leftover_ = 0;
};

// Pressure as the stroke uses it: NaN, infinite or missing give 0.5; else clamped to 0 … 1.
double usablePressure(double pressure);

} // namespace zuv::canvas::brush
