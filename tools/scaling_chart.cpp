// The scaling chart as SVG: parallel efficiency and frame rate against
// threads in two panels, with one legend under both.
#include "tools/scaling_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr int kWidth = 900;
constexpr int kMinHeight = 520;

// Pixel rectangle of a plot, without its labels.
struct Box {
    double left, right, top, bottom;
};
constexpr Box kEfficiencyBox = {80, 425, 102, 392};
constexpr Box kFpsBox = {545, 870, 102, 392};

constexpr double kLegendTop = 458;
constexpr double kLegendRow = 18;
constexpr double kLegendFont = 12;
constexpr std::size_t kMaxTextBytes = 110; // a longer name would leave the picture

// Okabe and Ito's palette, which stays apart for colour-blind readers; black
// and yellow are left out (black reads as an axis, yellow vanishes on white).
constexpr const char* kColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9"};
constexpr int kColourCount = 6;
constexpr int kMarkerCount = 4; // circle, square, triangle, diamond
constexpr const char* kDashes[] = {"", "7 4", "2 3"};
constexpr int kDashCount = 3;

// A number for the document: '.' for the decimal point whatever the
// locale, and 0 for anything not finite.
std::string number(double v, const char* format = "%.1f")
{
    if (!std::isfinite(v))
        v = 0;
    v = std::clamp(v, -1e12, 1e12); // keeps "%f" short
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Length of a valid UTF-8 sequence starting at s[i], 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    std::size_t n = 0;
    if (lead < 0x80)
        n = 1;
    else if (lead >= 0xC2 && lead < 0xE0)
        n = 2;
    else if (lead >= 0xE0 && lead < 0xF0)
        n = 3;
    else if (lead >= 0xF0 && lead < 0xF5)
        n = 4;
    if (n == 0 || i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms and surrogates are not characters either.
    if (n == 3 && ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0)))
        return 0;
    if (n == 4 && ((lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90)))
        return 0;
    return n;
}

// Text as XML character data or attribute value. Bytes that are not UTF-8
// and control characters, which XML forbids and which would make the whole
// document unreadable, become '?'; a text longer than the picture is cut at
// a character boundary and ends with an ellipsis.
std::string escaped(std::string_view s, std::size_t maxBytes = kMaxTextBytes)
{
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (kept + std::max<std::size_t>(n, 1) > maxBytes) {
            out += "\xE2\x80\xA6";
            break;
        }
        const char c = s[i];
        if (n == 0 || (n == 1 && static_cast<unsigned char>(c) < 0x20) || c == 0x7F)
            out += '?';
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else
            out.append(s.substr(i, n));
        kept += std::max<std::size_t>(n, 1);
        i += std::max<std::size_t>(n, 1);
    }
    return out;
}

// Rough width of a text in sans-serif: enough to lay out the legend.
double textWidth(std::string_view s, double fontSize)
{
    std::size_t characters = 0;
    for (unsigned char c : s)
        characters += (c & 0xC0) != 0x80;
    return 0.58 * fontSize * static_cast<double>(characters);
}

bool usable(const ChartPoint& p) { return p.threads >= 1 && std::isfinite(p.fps) && p.fps >= 0; }

double stddevOf(const ChartPoint& p) { return std::isfinite(p.fpsStddev) && p.fpsStddev > 0 ? p.fpsStddev : 0; }

std::vector<ChartPoint> sortedUsable(const ChartSeries& series)
{
    std::vector<ChartPoint> points;
    for (const ChartPoint& p : series.points)
        if (usable(p))
            points.push_back(p);
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.threads < b.threads; });
    return points;
}

std::string seriesName(const ChartSeries& s)
{
    if (s.pixelLoop.empty())
        return s.workload;
    if (s.workload.empty())
        return s.pixelLoop;
    return s.workload + ", " + s.pixelLoop;
}

// A 1-2-5 step: 1, 2 or 5 times a power of ten, counted from 1 = step 0.
double stepValue(int k)
{
    constexpr double mantissas[] = {1, 2, 5};
    const int decade = k >= 0 ? k / 3 : -((-k + 2) / 3);
    return mantissas[k - 3 * decade] * std::pow(10.0, decade);
}

// The step at or below v (v > 0); the one above is this plus one unless v
// is a step itself. The slack absorbs rounding in log10 and pow.
int stepAtOrBelow(double v)
{
    int k = 3 * static_cast<int>(std::floor(std::log10(v)));
    while (stepValue(k + 1) <= v * (1 + 1e-9))
        ++k;
    while (k > -3000 && stepValue(k) > v * (1 + 1e-9))
        --k;
    return k;
}

int stepAtOrAbove(double v)
{
    const int k = stepAtOrBelow(v);
    return stepValue(k) >= v * (1 - 1e-9) ? k : k + 1;
}

std::string fpsLabel(double v)
{
    if (v >= 1e6)
        return number(v / 1e6, "%g") + "M";
    if (v >= 1e4)
        return number(v / 1e3, "%g") + "k";
    return number(v, "%g");
}

// The thread axis, shared by both panels: log2 of threads, from lo to hi.
struct ThreadAxis {
    double lo = 0, hi = 0;
    std::vector<int> ticks;
    std::vector<bool> labelled;

    double x(const Box& b, double threads) const
    {
        return b.left + (std::log2(threads) - lo) / (hi - lo) * (b.right - b.left);
    }
};

ThreadAxis threadAxis(const ScalingChart& chart)
{
    int least = 0, most = 0;
    for (const ChartSeries& s : chart.series)
        for (const ChartPoint& p : s.points)
            if (usable(p)) {
                least = least == 0 ? p.threads : std::min(least, p.threads);
                most = std::max(most, p.threads);
            }
    if (most == 0)
        least = most = 1;

    ThreadAxis axis;
    axis.lo = std::log2(least);
    axis.hi = std::log2(most);
    if (most == least) {
        // One thread count: a doubling either side puts it in the middle.
        axis.lo -= 1;
        axis.hi += 1;
    } else {
        // Markers at the ends stay off the frame.
        const double margin = 0.05 * (axis.hi - axis.lo);
        axis.lo -= margin;
        axis.hi += margin;
    }

    axis.ticks.push_back(least);
    for (std::int64_t p = 1; p < most; p *= 2)
        if (p > least)
            axis.ticks.push_back(static_cast<int>(p));
    if (most != least)
        axis.ticks.push_back(most);

    // Labels closer than this overlap; the largest count keeps its label.
    constexpr double kLabelGap = 26;
    axis.labelled.assign(axis.ticks.size(), false);
    int last = -1;
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
        const double x = axis.x(kEfficiencyBox, axis.ticks[i]);
        const bool isLast = i + 1 == axis.ticks.size();
        if (last >= 0 && x - axis.x(kEfficiencyBox, axis.ticks[last]) < kLabelGap) {
            if (!isLast)
                continue;
            if (last > 0)
                axis.labelled[last] = false;
        }
        axis.labelled[i] = true;
        last = static_cast<int>(i);
    }
    return axis;
}

// The efficiency axis: 0 to top per cent in steps of `step`.
struct EfficiencyAxis {
    double top = 100, step = 20;

    double y(const Box& b, double percent) const { return b.bottom - percent / top * (b.bottom - b.top); }
};

EfficiencyAxis efficiencyAxis(const ScalingChart& chart)
{
    double most = 100;
    for (const ChartSeries& s : chart.series)
        for (const ChartPoint& p : s.points)
            if (usable(p))
                most = std::max(most, 100 * efficiency(s, p));
    // Steps of 20, 50, 100, 200 ... per cent, at most seven of them.
    EfficiencyAxis axis;
    for (int k = 4; std::ceil(most / axis.step - 1e-9) > 7; ++k)
        axis.step = stepValue(k + 1);
    axis.top = std::ceil(most / axis.step - 1e-9) * axis.step;
    // Half a step of room keeps markers at the top, and the dashed line
    // of 100 %, off the frame.
    if (most > axis.top - axis.step / 4)
        axis.top += axis.step / 2;
    return axis;
}

// The frame-rate axis: log10 from step lo to step hi of the 1-2-5 series.
struct FpsAxis {
    int lo = 0, hi = 3;

    double y(const Box& b, double fps) const
    {
        const double a = std::log10(stepValue(lo)), z = std::log10(stepValue(hi));
        const double t = (std::log10(fps) - a) / (z - a);
        return std::clamp(b.bottom - t * (b.bottom - b.top), b.top, b.bottom);
    }
};

FpsAxis fpsAxis(const ScalingChart& chart)
{
    double least = 0, most = 0;
    for (const ChartSeries& s : chart.series)
        for (const ChartPoint& p : s.points)
            if (usable(p) && p.fps > 0) {
                // Error bars count, but none stretches the axis tenfold.
                const double sd = stddevOf(p);
                const double low = std::max(p.fps - sd, p.fps / 10), high = std::min(p.fps + sd, p.fps * 10);
                least = least == 0 ? low : std::min(least, low);
                most = std::max(most, high);
            }
    FpsAxis axis;
    if (most <= 0 || !std::isfinite(most))
        return axis;
    axis.lo = stepAtOrBelow(least);
    axis.hi = stepAtOrAbove(most);
    // At least a decade, so that the scale reads as logarithmic.
    for (bool down = true; axis.hi - axis.lo < 3; down = !down)
        (down ? axis.lo : axis.hi) += down ? -1 : 1;
    return axis;
}

struct Style {
    std::string colour;
    int marker;
    std::string dash;
};

Style styleOf(std::size_t i)
{
    return {kColours[i % kColourCount], static_cast<int>(i % kMarkerCount), kDashes[(i / kMarkerCount) % kDashCount]};
}

std::string marker(const Style& style, double x, double y)
{
    const std::string common = " fill=\"" + style.colour + "\" stroke=\"white\" stroke-width=\"1\"/>";
    switch (style.marker) {
    case 1:
        return "<rect x=\"" + number(x - 3.5) + "\" y=\"" + number(y - 3.5) + "\" width=\"7\" height=\"7\"" + common;
    case 2:
        return "<path d=\"M" + number(x) + " " + number(y - 4.5) + "L" + number(x + 4.5) + " " + number(y + 3.5) +
               "L" + number(x - 4.5) + " " + number(y + 3.5) + "Z\"" + common;
    case 3:
        return "<path d=\"M" + number(x) + " " + number(y - 5) + "L" + number(x + 5) + " " + number(y) + "L" +
               number(x) + " " + number(y + 5) + "L" + number(x - 5) + " " + number(y) + "Z\"" + common;
    default:
        return "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"4\"" + common;
    }
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes)
{
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) +
           "\" " + attributes + "/>\n";
}

std::string text(double x, double y, std::string_view content, const std::string& attributes)
{
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + attributes + ">" + escaped(content) +
           "</text>\n";
}

std::string polyline(const std::vector<std::pair<double, double>>& xy, const Style& style)
{
    if (xy.size() < 2)
        return {};
    std::string points;
    for (const auto& [x, y] : xy)
        points += number(x) + "," + number(y) + " ";
    points.pop_back();
    std::string out = "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + style.colour +
                      "\" stroke-width=\"2\" stroke-linejoin=\"round\"";
    if (!style.dash.empty())
        out += " stroke-dasharray=\"" + style.dash + "\"";
    return out + "/>\n";
}

// A marker with what it shows, for readers who hover over it.
std::string pointMark(const Style& style, double x, double y, const std::string& tip)
{
    return "<g><title>" + escaped(tip, 4 * kMaxTextBytes) + "</title>" + marker(style, x, y) + "</g>\n";
}

std::string pointTip(const ChartSeries& s, const ChartPoint& p)
{
    std::string tip = seriesName(s) + ": " + std::to_string(p.threads) + (p.threads == 1 ? " thread, " : " threads, ") +
                      number(p.fps) + " fps";
    if (stddevOf(p) > 0)
        tip += " \xC2\xB1 " + number(stddevOf(p));
    return tip + ", efficiency " + number(100 * efficiency(s, p), "%.0f") + " %";
}

// Frame, thread ticks and labels, x-axis title and panel title of a box.
std::string panelFrame(const Box& b, const ThreadAxis& axis, std::string_view title)
{
    std::string out;
    out += text((b.left + b.right) / 2, b.top - 10, title, "text-anchor=\"middle\" font-size=\"13\" font-weight=\"bold\"");
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
        const double x = axis.x(b, axis.ticks[i]);
        out += line(x, b.top, x, b.bottom, "stroke=\"#e4e4e4\"");
        out += line(x, b.bottom, x, b.bottom + 5, "stroke=\"#333\"");
        if (axis.labelled[i])
            out += text(x, b.bottom + 18, std::to_string(axis.ticks[i]), "text-anchor=\"middle\" font-size=\"11\"");
    }
    out += text((b.left + b.right) / 2, b.bottom + 36, "threads", "text-anchor=\"middle\" font-size=\"12\"");
    return out;
}

std::string box(const Box& b)
{
    return "<rect x=\"" + number(b.left) + "\" y=\"" + number(b.top) + "\" width=\"" + number(b.right - b.left) +
           "\" height=\"" + number(b.bottom - b.top) + "\" fill=\"none\" stroke=\"#333\"/>\n";
}

std::string yTitle(const Box& b, double x, std::string_view title)
{
    const double y = (b.top + b.bottom) / 2;
    return text(x, y, title,
                "text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 " + number(x) + " " + number(y) + ")\"");
}

std::string efficiencyPanel(const ScalingChart& chart, const ThreadAxis& tx)
{
    const Box& b = kEfficiencyBox;
    const EfficiencyAxis ey = efficiencyAxis(chart);
    std::string out = panelFrame(b, tx, "Parallel efficiency");
    for (double v = 0; v <= ey.top + 1e-6; v += ey.step) {
        const double y = ey.y(b, v);
        out += line(b.left, y, b.right, y, "stroke=\"#e4e4e4\"");
        out += line(b.left - 5, y, b.left, y, "stroke=\"#333\"");
        out += text(b.left - 8, y + 4, number(v, "%.0f"), "text-anchor=\"end\" font-size=\"11\"");
    }
    const double ideal = ey.y(b, 100);
    out += line(b.left, ideal, b.right, ideal, "stroke=\"#555\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"");
    // Beside the panel, where no marker can cover it.
    out += text(b.right + 4, ideal + 3, "ideal", "font-size=\"10\" fill=\"#555\"");
    out += yTitle(b, 32, "efficiency (%)");
    out += box(b);

    for (std::size_t i = 0; i < chart.series.size(); ++i) {
        const ChartSeries& s = chart.series[i];
        const Style style = styleOf(i);
        std::vector<std::pair<double, double>> xy;
        for (const ChartPoint& p : sortedUsable(s))
            xy.emplace_back(tx.x(b, p.threads), ey.y(b, 100 * efficiency(s, p)));
        out += polyline(xy, style);
        std::size_t k = 0;
        for (const ChartPoint& p : sortedUsable(s)) {
            out += pointMark(style, xy[k].first, xy[k].second, pointTip(s, p));
            ++k;
        }
    }
    return out;
}

std::string fpsPanel(const ScalingChart& chart, const ThreadAxis& tx)
{
    const Box& b = kFpsBox;
    const FpsAxis fy = fpsAxis(chart);
    std::string out = panelFrame(b, tx, "Frame rate");
    // Steps between the labels of 2 and 5 closer than this: decades alone.
    const double decadeHeight = (b.bottom - b.top) / ((fy.hi - fy.lo) / 3.0);
    const bool minorLabels = decadeHeight >= 60;
    for (int k = fy.lo; k <= fy.hi; ++k) {
        const double v = stepValue(k), y = fy.y(b, v);
        const bool decade = k % 3 == 0;
        out += line(b.left, y, b.right, y, decade ? "stroke=\"#d8d8d8\"" : "stroke=\"#eeeeee\"");
        out += line(b.left - (decade ? 5 : 3), y, b.left, y, "stroke=\"#333\"");
        if (decade || minorLabels || k == fy.lo || k == fy.hi)
            out += text(b.left - 8, y + 4, fpsLabel(v), "text-anchor=\"end\" font-size=\"11\"");
    }
    out += yTitle(b, 492, "frames per second");
    out += box(b);

    for (std::size_t i = 0; i < chart.series.size(); ++i) {
        const ChartSeries& s = chart.series[i];
        const Style style = styleOf(i);
        std::vector<ChartPoint> shown;
        for (const ChartPoint& p : sortedUsable(s))
            if (p.fps > 0)
                shown.push_back(p);
        std::vector<std::pair<double, double>> xy;
        for (const ChartPoint& p : shown)
            xy.emplace_back(tx.x(b, p.threads), fy.y(b, p.fps));
        out += polyline(xy, style);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const double sd = stddevOf(shown[k]);
            if (sd <= 0)
                continue;
            const double x = xy[k].first;
            const double high = fy.y(b, shown[k].fps + sd);
            const double low = shown[k].fps > sd ? fy.y(b, shown[k].fps - sd) : b.bottom;
            const std::string attributes = "stroke=\"" + style.colour + "\" stroke-width=\"1.3\"";
            out += line(x, low, x, high, attributes);
            out += line(x - 4, high, x + 4, high, attributes);
            if (shown[k].fps > sd)
                out += line(x - 4, low, x + 4, low, attributes);
        }
        for (std::size_t k = 0; k < shown.size(); ++k)
            out += pointMark(style, xy[k].first, xy[k].second, pointTip(s, shown[k]));
    }
    return out;
}

// Legend entries flow left to right in rows; returns the bottom of the last.
std::string legend(const ScalingChart& chart, double& bottom)
{
    std::string out;
    double x = kEfficiencyBox.left, y = kLegendTop;
    const auto place = [&](double width) {
        if (x > kEfficiencyBox.left && x + width > kWidth - 16) {
            x = kEfficiencyBox.left;
            y += kLegendRow;
        }
    };
    for (std::size_t i = 0; i < chart.series.size(); ++i) {
        const Style style = styleOf(i);
        const std::string name = seriesName(chart.series[i]);
        const double width = 36 + textWidth(name.substr(0, kMaxTextBytes), kLegendFont) + 24;
        place(width);
        out += polyline({{x, y - 4}, {x + 28, y - 4}}, style);
        out += marker(style, x + 14, y - 4) + "\n";
        out += text(x + 36, y, name, "font-size=\"12\"");
        x += width;
    }
    bool bars = false;
    for (const ChartSeries& s : chart.series)
        for (const ChartPoint& p : s.points)
            bars = bars || (usable(p) && p.fps > 0 && stddevOf(p) > 0);
    if (bars) {
        const std::string note = "error bars: \xC2\xB1 one standard deviation";
        place(textWidth(note, 11));
        out += text(x, y, note, "font-size=\"11\" fill=\"#555\"");
    }
    if (chart.series.empty())
        out += text(kWidth / 2.0, y, "no measurements", "text-anchor=\"middle\" font-size=\"12\" fill=\"#555\"");
    bottom = y + 8;
    return out;
}

} // namespace

double efficiency(const ChartSeries& series, const ChartPoint& point)
{
    if (series.points.empty() || !usable(point))
        return 0;
    const ChartPoint& base = series.points.front();
    if (!usable(base) || base.fps <= 0)
        return 0;
    const double e = (point.fps / point.threads) / (base.fps / base.threads);
    return std::isfinite(e) ? e : 0;
}

std::string scalingChartSvg(const ScalingChart& chart)
{
    const ThreadAxis tx = threadAxis(chart);
    double legendBottom = 0;
    const std::string legendText = legend(chart, legendBottom);
    const int height = std::max(kMinHeight, static_cast<int>(std::lrint(std::ceil(legendBottom + 6))));

    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(kWidth) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                      std::to_string(height) + "\" font-family=\"sans-serif\" fill=\"#222\">\n";
    out += "<title>Tessik frame rate by threads</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out += text(kWidth / 2.0, 26, "Tessik frame rate by threads", "text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\"");
    out += text(kWidth / 2.0, 46, chart.cpuModel.empty() ? "unknown CPU" : chart.cpuModel,
                "text-anchor=\"middle\" font-size=\"13\"");
    out += text(kWidth / 2.0, 64, chart.subtitle, "text-anchor=\"middle\" font-size=\"12\" fill=\"#555\"");
    out += efficiencyPanel(chart, tx);
    out += fpsPanel(chart, tx);
    out += legendText;
    return out + "</svg>\n";
}
