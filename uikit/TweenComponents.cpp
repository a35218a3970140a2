// Activation, value, counting-label, slider and shake tweens, and the number formatting the
// labels use.
#include "uikit/TweenComponents.h"

#include <cmath>
#include <cstdio>
#include <charconv>

#include "engine/core/Random.h"
#include "ui/Label.h"
#include "ui/Widget.h"

// ---- number formatting ---------------------------------------------------------------------

namespace {

// Expects bare digits without a sign. A comma goes before a digit when the number of digits left
// is a multiple of three: "1234567" gets one with 6 left and one with 3 left, giving "1,234,567".
std::string groupThousands(const std::string& digits) {
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// |value| with `decimals` places, split into whole digits and fraction digits.
void fixedParts(double value, int decimals, std::string& whole, std::string& fraction) {
    // The largest double has 309 whole digits; with the point and the 30 places allowed by the
    // clamp it still fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 30), std::fabs(value));
    const std::string s(buf);
    const size_t dot = s.find('.');
    whole = s.substr(0, dot);
    fraction = dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

bool negativeAfterRounding(double value, int decimals) {
    // The sign is decided on the rounded size, since fixedParts drops it. With two places, -0.004
    // gives 0.4 and prints without a minus, while -0.006 gives 0.6 and keeps it.
    return value < 0 && std::fabs(value) * std::pow(10.0, decimals) >= 0.5;
}

std::string general(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        // Negative zero passes the whole-number test above and would print as "-0".
        return std::string(buf) == "-0" ? "0" : buf;
    }
    char buf[64];
    // Narrowing to float gives the shortest text that reads back as the same float. A label's
    // 0.1f, widened to double on the way here, therefore prints as "0.1" and not with a tail of
    // stray digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    return std::string(buf, r.ptr);
}

// Three outcomes: the fallback when nothing follows, -1 when anything but digits follows,
// otherwise the number. FormatNumber relies on -1 to send a pattern on to custom.
int parseCount(const std::string& f, size_t from, int fallback) {
    if (from >= f.size()) return fallback;
    int n = 0;
    for (size_t i = from; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return -1;
        n = n * 10 + (f[i] - '0');
    }
    return n;
}

// The pattern runs from the first to the last '#' or '0'; text outside it becomes prefix and
// suffix. For "#,##0.0#" and 1234.5, minInt is 1, minFrac 1 and maxFrac 2, so "1234" and "50"
// become "1,234" and "5", joined as "1,234.5".
std::string custom(double value, const std::string& f) {
    const size_t first = f.find_first_of("#0"), last = f.find_last_of("#0");
    if (first == std::string::npos) return f;
    const std::string prefix = f.substr(0, first), suffix = f.substr(last + 1);
    const std::string body = f.substr(first, last - first + 1);
    const size_t dot = body.find('.');
    const std::string intPart = body.substr(0, dot), fracPart = dot == std::string::npos ? "" : body.substr(dot + 1);
    const bool grouping = intPart.find(',') != std::string::npos;
    int minInt = 0, minFrac = 0, maxFrac = 0;
    for (char c : intPart) minInt += c == '0';
    for (char c : fracPart) { maxFrac += c == '0' || c == '#'; minFrac += c == '0'; }
    std::string whole, fraction;
    // Rounding happens at the widest number of places first; the loop below then trims trailing
    // zeros, but not below minFrac.
    fixedParts(value, maxFrac, whole, fraction);
    while (fraction.size() > static_cast<size_t>(minFrac) && !fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Without a '0' before the point, a zero whole part disappears: "#.##" shows 0.5 as ".5". If
    // the fraction is empty too, the fallback below restores a single "0".
    if (whole == "0" && minInt == 0) whole.clear();
    while (whole.size() < static_cast<size_t>(minInt)) whole.insert(whole.begin(), '0');
    // Grouping comes after the zero padding so that padded zeros are grouped as well: "0,000"
    // shows 7 as "0,007".
    if (grouping) whole = groupThousands(whole);
    std::string out = whole;
    if (!fraction.empty()) out += "." + fraction;
    if (out.empty()) out = "0";
    // The minus goes ahead of the prefix, so "$0" shows -5 as "-$5".
    return (negativeAfterRounding(value, maxFrac) ? "-" : "") + prefix + out + suffix;
}

}  // namespace

std::string FormatNumber(double value, const std::string& format) {
    if (format.empty()) return general(value);
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
    // Here -2 means a letter with no count and -1 means the rest is not a number, which makes the
    // whole format a custom pattern.
    const int count = parseCount(format, 1, -2);
    if (count != -1 && (kind == 'N' || kind == 'F' || kind == 'D' || kind == 'G')) {
        if (kind == 'G') return general(value);
        if (kind == 'D') {
            std::string whole, unused;
            // Truncates toward zero before padding: "D3" shows -7.9 as "-007". Values between -1
            // and 0 become "0", which is why the sign test below is value <= -1.
            fixedParts(std::trunc(value), 0, whole, unused);
            while (whole.size() < static_cast<size_t>(std::max(0, count))) whole.insert(whole.begin(), '0');
            return (value <= -1 ? "-" : "") + whole;
        }
        // "N" and "F" without a count use two places, so "N" shows 1234.5 as "1,234.50".
        const int decimals = count == -2 ? 2 : count;
        std::string whole, fraction;
        fixedParts(value, decimals, whole, fraction);
        if (kind == 'N') whole = groupThousands(whole);
        return (negativeAfterRounding(value, decimals) ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
    }
    return custom(value, format);
}

std::string FormatComposite(const std::string& composite, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < composite.size(); ++i) {
        const char c = composite[i];
        // Doubled braces must be recognised before the slot test; "{{0}" then yields a literal
        // "{0}" instead of the text.
        if ((c == '{' || c == '}') && i + 1 < composite.size() && composite[i + 1] == c) {
            out += c;
            ++i;
        } else if (c == '{' && composite.compare(i, 2, "{0") == 0) {
            // Everything up to the closing brace is replaced. Without one, the rest of the format
            // is copied unchanged.
            const size_t close = composite.find('}', i);
            if (close == std::string::npos) { out += composite.substr(i); break; }
            out += text;
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

// ---- TweenActive ---------------------------------------------------------------------------

void TweenActive::setUp() {
    // Runs from awake, or earlier if value or SetActive is called first, so the list is cleared to
    // avoid duplicates. b_childrenOnly is read here, and changing it later does not rebuild the
    // list.
    b_inited = true;
    _widgets.clear();
    if (b_childrenOnly) return;
    for (ui::Widget* w : gameObject().getComponents<ui::Widget>()) _widgets.emplace_back(w);
}

bool TweenActive::value() {
    if (!b_inited) setUp();
    // One state has to stand for the whole group: the first child if children are included, else
    // the first widget still alive, else the object itself.
    const auto& children = gameObject().children();
    if (!children.empty() && b_includeChildren) return children.front()->activeSelf();
    for (const auto& w : _widgets)
        if (w) return w->enabled();
    return gameObject().activeSelf();
}

void TweenActive::SetActive(bool b) {
    if (!b_inited) setUp();
    if (!b_childrenOnly)
        for (const auto& w : _widgets)
            if (w) w->setEnabled(b);
    if (b_includeChildren || b_childrenOnly) {
        const std::vector<engine::GameObject*> children = gameObject().children();  // activation may reorder
        for (engine::GameObject* c : children) c->setActive(b);
    }
}

void TweenActive::onTweenUpdate(float f, bool) {
    if (f >= 1) SetActive(to);
    else if (f <= 0) SetActive(from);
}

TweenActive* TweenActive::Begin(float delay_sec, float duration_sec, bool to_, bool from_) {
    to = to_;
    from = from_;
    replayForward(delay_sec, duration_sec);  // runs from `from` even after a backward play
    return this;
}

// The starting state is sampled at the call, not when the delay has run out.
TweenActive* TweenActive::Begin(float delay_sec, float duration_sec, bool to_) { return Begin(delay_sec, duration_sec, to_, value()); }
TweenActive* TweenActive::Begin(float duration_sec, bool to_) { return Begin(0, duration_sec, to_, value()); }

// ---- TweenValue ----------------------------------------------------------------------------

void TweenValue::setValue(float v) {
    _value = v;
    if (set) set(v);
}

TweenValue* TweenValue::init(std::function<float()> get_, std::function<void(float)> set_,
                             std::function<void(float, bool)> update_) {
    ignoreTimeScale = false;
    inited = true;
    get = std::move(get_);
    set = std::move(set_);
    update = std::move(update_);
    setEnabled(false);
    // Uses the member because the parameter has already been moved from.
    if (get) _value = get();
    return this;
}

void TweenValue::onTweenUpdate(float f, bool finished) {
    const float v = from * (1 - f) + to * f;
    // Stored before the callbacks run, so any of them that asks for value() gets the new number.
    _value = v;
    if (set) set(v);
    if (update) update(v, finished);
    ui::runCallbacks(onChange);
}

TweenValue* TweenValue::Begin(float delay_sec, float duration_sec, float to_, float from_) {
    to = to_;
    from = from_;
    replayForward(delay_sec, duration_sec);  // runs from `from` even after a backward play
    return this;
}

TweenValue* TweenValue::Begin(float delay_sec, float duration_sec, float to_) {
    // Without a getter, the run starts from the last value stored by this tween.
    return Begin(delay_sec, duration_sec, to_, get ? get() : _value);
}
TweenValue* TweenValue::Begin(float duration_sec, float to_) { return Begin(0, duration_sec, to_); }

// ---- TweenLabel ----------------------------------------------------------------------------

ui::Label* TweenLabel::label() {
    if (!_label) _label.reset(gameObject().getComponent<ui::Label>());
    return _label.get();
}

// Splits the distance into decimal digits, most significant first. From 0 to 250 the digits are 2,
// 5, 0, the steps 200, 50, 0 and _totalSections 7; from 250 to 0 the steps are -200, -50, 0.
void TweenLabel::buildTables() {
    const double d = static_cast<double>(to) - static_cast<double>(from);
    const double whole = std::floor(std::fabs(d));
    _digits.clear();
    _steps.clear();
    _totalSections = 0;
    if (whole < 1) return;
    int positions = 0;
    while (std::pow(10.0, positions) <= whole) ++positions;
    for (int k = positions - 1; k >= 0; --k) {
        const double place = std::pow(10.0, k);
        const int digit = static_cast<int>(std::fmod(std::floor(whole / place), 10.0));
        // Place value times the digit, with the sign of d (fmod keeps it; truncation toward 0).
        const double step = place * std::trunc(std::fmod(d, place * 10) / place);
        _digits.push_back(digit);
        _steps.push_back(static_cast<float>(step));
        _totalSections += digit;
    }
}

void TweenLabel::onTweenUpdate(float f, bool) {
    if (b_disableTenth || from == to) {
        _val = from * (1 - f) + to * f;
    } else {
        // The raw factor picks the digit position, because the curve is applied separately within
        // each position below; using f would shape the motion twice.
        const float raw = tweenFactor();
        // The tables are rebuilt only at the two ends, so a change of from or to in mid-run does
        // not alter the steps until an end is reached.
        if (raw == 0 || raw == 1) buildTables();
        if (!_digits.empty()) {
            // Time is measured in digit units, so a 9 takes nine times as long as a 1. For 0 to
            // 250 at raw 0.5, t is 3.5: the 2 is complete and adds 200, the 5 is at 1.5 / 5 = 0.3,
            // and without a curve the value is 200 + 0.3 * 50 = 215.
            const float t = raw * static_cast<float>(_totalSections);
            int digitTotal = 0;
            float stepSum = 0;
            size_t k = 0;
            // Stopping at the last position keeps k a valid index whatever t is. Zero digits take
            // no time and are passed over.
            while (k + 1 < _digits.size() && t > static_cast<float>(digitTotal + _digits[k])) {
                digitTotal += _digits[k];
                stepSum += _steps[k];
                ++k;
            }
            // Avoids dividing by a zero digit; its step is 0, so the fraction chosen does not
            // affect the value.
            const float fraction = _digits[k] == 0 ? 1.0f : (t - digitTotal) / static_cast<float>(_digits[k]);
            const float shaped = animationCurve.empty() ? fraction : animationCurve.evaluate(fraction);
            _val = from + stepSum + shaped * _steps[k];
        }
    }
    if (ui::Label* l = label()) l->setText(format(_val));
}

std::string TweenLabel::format(float v) const {
    // The first flag set wins, in the order floor, ceil, round. Ceil is on by default, so rounding
    // takes effect only once it is turned off.
    double value = v;
    if (b_FloorToInt) value = std::floor(value);
    else if (b_CeilToInt) value = std::ceil(value);
    else if (b_RoundToInt) value = std::nearbyint(value);  // halves to the even neighbour
    std::string text = FormatNumber(value, s_toStringFormat);
    // Padding goes on the left before the composite is applied, so i_padding is the width of the
    // number alone. With width 5 and '0', "42" becomes "00042".
    if (i_padding > 0 && static_cast<int>(text.size()) < i_padding) text.insert(0, i_padding - text.size(), c_paddingChar);
    if (!s_format.empty()) text = FormatComposite(s_format, text);
    return text;
}

// ---- TweenSlider ---------------------------------------------------------------------------

void TweenSlider::onTweenUpdate(float f, bool) {
    const float v = from * (1 - f) + to * f;
    const float whole = std::trunc(v);
    float fill = v - whole;
    // A whole value has no fraction and would show an empty bar. At the end of a run to 3 the bar
    // is shown full instead, unless b_setZeroWhenFull asks for empty.
    if (fill == 0) fill = (f == 1 && !b_setZeroWhenFull) ? 1.0f : 0.0f;
    if (!_slider) _slider.reset(gameObject().getComponent<ui::Slider>());
    if (ui::Slider* s = _slider.get()) s->setValue(fill);
    const int w = static_cast<int>(whole);
    // Until the tween has started, the whole part is only recorded, so the starting value is not
    // announced. Afterwards one update that crosses several whole values calls OnRoundTrip once,
    // with the latest.
    if (!started()) {
        _lastWhole = w;
    } else if (w != _lastWhole) {
        _lastWhole = w;
        if (OnRoundTrip) OnRoundTrip(w);
    }
}

// ---- TweenShake ----------------------------------------------------------------------------

void TweenShake::onTweenUpdate(float f, bool) {
    // Tests the raw factor because a curve may take f to 0 or 1 in mid-run. Positions are
    // absolute, so the object must belong at its parent's origin; any other local position is
    // overwritten.
    const float raw = tweenFactor();
    if (raw == 0 || raw == 1) {
        transform().setLocalPosition({0, 0, 0});
        return;
    }
    // This is the reach to either side: from 10 to 0 at f = 0.25 gives 7.5, so each axis lands
    // between -7.5 and 7.5.
    const float a = from * (1 - f) + to * f;
    const float r1 = engine::Random::range(-a, a);
    const float r2 = engine::Random::range(-a, a);
    transform().setLocalPosition({r1, r2, 0});
}
