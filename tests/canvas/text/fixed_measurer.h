#pragma once
// A measurer with fixed advances, so line breaking is checked without fonts: 10 px per
// UTF-16 unit, 20 px per CJK character; ascent 8, descent 2.

#include "canvas/text/line_breaking.h"
#include "canvas/text/text_measurer.h"

#include <QStringView>

namespace zuv::canvas::testing {

class FixedMeasurer final : public TextMeasurer {
  public:
    double advance(const QString& text) const override {
        double w = 0;
        for (char32_t c : QStringView(text).toUcs4())
            w += isCjk(c) ? 20 : 10;
        return w;
    }
    double ascent() const override { return 8; }
    double descent() const override { return 2; }
    std::string identity() const override { return "fixed"; }
};

} // namespace zuv::canvas::testing
