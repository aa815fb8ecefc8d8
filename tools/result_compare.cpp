// Two benchmark results read, matched measurement by measurement and set
// out as a table with the differences that make their ratios doubtful.
#include "tools/result_compare.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

using nlohmann::json;

// readResult rejects any document whose "kind" is not exactly this.
constexpr const char* kResultKind = "tessik-bench benchmark";
// Named in the text only when neither result carries a headline.
constexpr const char* kHeadlineWorkload = "3840x2160"; // where the tool measures its headline

// What a comparison reads of a result; the rest of the document is free to
// change without breaking it.
struct Measurement {
    // fps comes from "fps_mean" and cv from "fps_cv_percent", so cv is a percentage, not a
    // fraction.
    std::string label;
    int threads = 0;
    double fps = 0, cv = 0;
};

struct Workload {
    std::string name;
    long long framesPerRun = 0, stepsPerFrame = 0;
    std::vector<Measurement> measurements;
};

// present stays false when "headline" is absent or null, and the other fields are then not read.
struct Headline {
    bool present = false;
    std::string workload;
    int threads = 0;
    double ratio = 0, ratioStddev = 0;
};

// who is set from the name passed to readResult and prefixes every warning about this result.
struct Result {
    const char* who; // "A" or "B", as the table names them
    long long schema = 0;
    std::string version, commit, compiler, flags, pixelLoop;
    std::string cpuModel, date;
    long long usableCpus = 0;
    std::string validation, busyWarning;
    std::vector<Workload> workloads;
    Headline headline;
};

template <typename... Values>
std::string formatted(const char* pattern, Values... values)
{
    // snprintf with a null buffer only measures. The second call writes length characters plus the
    // terminator, which fits because std::string keeps room for it past size(). A negative or zero
    // length gives an empty string.
    const int length = std::snprintf(nullptr, 0, pattern, values...);
    if (length <= 0)
        return {};
    std::string s(static_cast<std::size_t>(length), '\0');
    std::snprintf(s.data(), s.size() + 1, pattern, values...);
    return s;
}

[[noreturn]] void reject(const char* who, const std::string& problem)
{
    // Every reading failure ends here, so a caller sees one exception type with a message such as
    // "result A: missing key ...".
    throw std::runtime_error(std::string("result ") + who + ": " + problem);
}

std::string keyPath(const std::string& parent, const char* key)
{
    // Builds the dotted path used in messages: parent "tool" and key "version" give
    // "tool.version", and top-level keys pass an empty parent.
    return parent.empty() ? key : parent + "." + key;
}

const json& field(const json& object, const std::string& parent, const char* key, const char* who)
{
    const auto it = object.find(key);
    if (it == object.end())
        reject(who, "missing key \"" + keyPath(parent, key) + "\"");
    return *it;
}

const json& objectField(const json& object, const std::string& parent, const char* key, const char* who)
{
    const json& v = field(object, parent, key, who);
    if (!v.is_object())
        reject(who, "\"" + keyPath(parent, key) + "\" is not an object");
    return v;
}

const json& arrayField(const json& object, const std::string& parent, const char* key, const char* who)
{
    const json& v = field(object, parent, key, who);
    if (!v.is_array())
        reject(who, "\"" + keyPath(parent, key) + "\" is not an array");
    return v;
}

std::string textField(const json& object, const std::string& parent, const char* key, const char* who)
{
    const json& v = field(object, parent, key, who);
    if (!v.is_string())
        reject(who, "\"" + keyPath(parent, key) + "\" is not a string");
    return v.get<std::string>();
}

double numberField(const json& object, const std::string& parent, const char* key, const char* who)
{
    const json& v = field(object, parent, key, who);
    // A document built in memory can hold NaN, which no file can.
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        reject(who, "\"" + keyPath(parent, key) + "\" is not a number");
    return v.get<double>();
}

long long wholeField(const json& object, const std::string& parent, const char* key, const char* who)
{
    // The bound is checked before llrint so the rounding cannot overflow long long. llrint rounds
    // to the nearest integer under the default rounding mode, so 2.6 becomes 3.
    constexpr double kLargest = 1e15; // far beyond any count a result holds
    const double x = numberField(object, parent, key, who);
    if (std::fabs(x) > kLargest)
        reject(who, "\"" + keyPath(parent, key) + "\" is out of range");
    return std::llrint(x);
}

Workload readWorkload(const json& w, const std::string& path, const char* who)
{
    if (!w.is_object())
        reject(who, "\"" + path + "\" is not an object");
    Workload workload;
    workload.name = textField(w, path, "name", who);
    workload.framesPerRun = wholeField(w, path, "frames_per_run", who);
    workload.stepsPerFrame = wholeField(w, path, "steps_per_frame", who);
    const json& measurements = arrayField(w, path, "measurements", who);
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        // Gives paths such as "workloads[2].measurements[0]" for the messages.
        const std::string at = keyPath(path, "measurements") + "[" + std::to_string(i) + "]";
        const json& m = measurements[i];
        if (!m.is_object())
            reject(who, "\"" + at + "\" is not an object");
        Measurement measurement;
        measurement.label = textField(m, at, "label", who);
        measurement.threads = static_cast<int>(wholeField(m, at, "threads", who));
        measurement.fps = numberField(m, at, "fps_mean", who);
        measurement.cv = numberField(m, at, "fps_cv_percent", who);
        workload.measurements.push_back(std::move(measurement));
    }
    return workload;
}

Result readResult(const json& doc, const char* who)
{
    if (!doc.is_object())
        reject(who, "not a JSON object");
    // kind is checked before anything else, so a document of another sort reports its kind rather
    // than some missing key.
    const std::string kind = textField(doc, "", "kind", who);
    if (kind != kResultKind)
        reject(who, "\"kind\" is \"" + kind + "\", not \"" + kResultKind + "\"");

    Result r;
    r.who = who;
    r.schema = wholeField(doc, "", "schema", who);
    const json& tool = objectField(doc, "", "tool", who);
    r.version = textField(tool, "tool", "version", who);
    r.commit = textField(tool, "tool", "commit", who);
    r.compiler = textField(tool, "tool", "compiler", who);
    r.flags = textField(tool, "tool", "flags", who);
    r.pixelLoop = textField(tool, "tool", "pixel_loop", who);
    const json& machine = objectField(doc, "", "machine", who);
    r.cpuModel = textField(machine, "machine", "cpu_model", who);
    r.usableCpus = wholeField(machine, "machine", "usable_cpus", who);
    r.date = textField(machine, "machine", "date", who);
    r.validation = textField(doc, "", "validation", who);
    // Only the warning sentence of the "busy" object is read; the load and percentage numbers are
    // ignored.
    r.busyWarning = textField(objectField(doc, "", "busy", who), "busy", "warning", who);

    const json& workloads = arrayField(doc, "", "workloads", who);
    for (std::size_t i = 0; i < workloads.size(); ++i)
        r.workloads.push_back(readWorkload(workloads[i], "workloads[" + std::to_string(i) + "]", who));

    // A run limited to other sizes has no headline: null, or left out.
    const auto h = doc.find("headline");
    if (h != doc.end() && !h->is_null()) {
        if (!h->is_object())
            reject(who, "\"headline\" is neither an object nor null");
        r.headline.present = true;
        r.headline.workload = textField(*h, "headline", "workload", who);
        r.headline.threads = static_cast<int>(wholeField(*h, "headline", "threads", who));
        r.headline.ratio = numberField(*h, "headline", "ratio", who);
        r.headline.ratioStddev = numberField(*h, "headline", "ratio_stddev", who);
    }
    return r;
}

// Returns the first workload with the name. compareResults compares that pointer with the loop's
// workload to spot repeated names.
const Workload* findWorkload(const Result& r, const std::string& name)
{
    for (const Workload& w : r.workloads)
        if (w.name == name)
            return &w;
    return nullptr;
}

const Measurement* findMeasurement(const Workload& w, const std::string& label)
{
    for (const Measurement& m : w.measurements)
        if (m.label == label)
            return &m;
    return nullptr;
}

std::string build(const Result& r)
{
    return r.version + " " + r.commit;
}

void warnOnDifference(std::vector<std::string>& warnings, const std::string& a, const std::string& b,
                      const char* what)
{
    if (a != b)
        warnings.push_back(std::string("A and B used different ") + what + " (" + a + " and " + b + ").");
}

void warnOnResult(std::vector<std::string>& warnings, const Result& r)
{
    if (r.validation != "valid")
        warnings.push_back(std::string(r.who) + " is not a valid result (validation: " + r.validation + ").");
    if (!r.busyWarning.empty()) {
        std::string said = r.busyWarning;
        // Trailing full stops, spaces and newlines are dropped so the sentence fits inside
        // parentheses that end with their own full stop. For example, "Load was high.\n" becomes
        // "Load was high".
        while (!said.empty() && (said.back() == '.' || said.back() == ' ' || said.back() == '\n'))
            said.pop_back();
        warnings.push_back(std::string(r.who) + " was measured on a busy machine (" + said + ").");
    }
}

// The rows of one workload both results ran with the same frames.
void compareWorkload(Comparison& c, const Workload& a, const Workload& b)
{
    // Differing frame counts or steps mean the two sides drew different frames, so the whole
    // workload is skipped, not just some of its rows.
    if (a.framesPerRun != b.framesPerRun || a.stepsPerFrame != b.stepsPerFrame) {
        c.warnings.push_back(formatted(
            "Workload %s drew different frames in A and B (%lld frames of %lld steps against %lld of %lld): "
            "it is not compared.",
            a.name.c_str(), a.framesPerRun, a.stepsPerFrame, b.framesPerRun, b.stepsPerFrame));
        return;
    }
    for (const Measurement& ma : a.measurements) {
        const Measurement* mb = findMeasurement(b, ma.label);
        if (!mb) {
            c.warnings.push_back("Workload " + a.name + " was measured with " + ma.label + " only in A.");
            continue;
        }
        ComparedRow row;
        row.workload = a.name;
        row.label = ma.label;
        row.threadsA = ma.threads;
        row.threadsB = mb->threads;
        row.fpsA = ma.fps;
        row.fpsB = mb->fps;
        row.cvA = ma.cv;
        row.cvB = mb->cv;
        // With A at zero fps no ratio is computed, and ratio and ratioSpread keep whatever
        // ComparedRow starts with. For example, A 100 fps ± 3 % and B 120 fps ± 4 % give a ratio
        // of 1.2 and a spread of 1.2 × 5 / 100 = 0.06.
        if (ma.fps > 0) {
            row.ratio = mb->fps / ma.fps;
            // The two spreads are independent, so their relative parts add in quadrature.
            row.ratioSpread = row.ratio * std::sqrt(ma.cv * ma.cv + mb->cv * mb->cv) / 100;
        }
        c.rows.push_back(std::move(row));
    }
    // Labels only in B get their own warning, since the loop above only walks A's measurements.
    for (const Measurement& mb : b.measurements)
        if (!findMeasurement(a, mb.label))
            c.warnings.push_back("Workload " + b.name + " was measured with " + mb.label + " only in B.");
}

std::string describe(const Result& r)
{
    return formatted("%s: tessik-bench %s (commit %s), %s, %lld usable CPUs, %s, %s\n", r.who, r.version.c_str(),
                     r.commit.c_str(), r.cpuModel.c_str(), r.usableCpus, r.date.c_str(), r.validation.c_str());
}

std::string threadCounts(const ComparedRow& row)
{
    // A single thread on both sides adds nothing; 8 on both gives " (8 threads)"; 4 against 8
    // gives " (4 and 8 threads)".
    if (row.threadsA == row.threadsB)
        return row.threadsA == 1 ? "" : formatted(" (%d threads)", row.threadsA);
    return formatted(" (%d and %d threads)", row.threadsA, row.threadsB);
}

std::string headlineOf(const Result& r)
{
    if (!r.headline.present)
        return std::string(r.who) + " not measured";
    return formatted("%s %.2f ± %.2f (%d threads)", r.who, r.headline.ratio, r.headline.ratioStddev,
                     r.headline.threads);
}

} // namespace

Comparison compareResults(const nlohmann::json& a, const nlohmann::json& b)
{
    // Both documents are read before any warning is made, so a malformed one throws and no partial
    // comparison comes back.
    const Result ra = readResult(a, "A");
    const Result rb = readResult(b, "B");
    Comparison c;

    if (ra.schema != rb.schema)
        c.warnings.push_back(formatted("A has schema %lld and B schema %lld: their keys may not mean the same.",
                                       ra.schema, rb.schema));
    if (ra.version != rb.version || ra.commit != rb.commit)
        c.warnings.push_back("A and B come from different builds of tessik-bench (" + build(ra) + " and " +
                             build(rb) + ").");
    warnOnDifference(c.warnings, ra.compiler, rb.compiler, "compilers");
    warnOnDifference(c.warnings, ra.flags, rb.flags, "compiler flags");
    warnOnDifference(c.warnings, ra.pixelLoop, rb.pixelLoop, "pixel loops");
    warnOnResult(c.warnings, ra);
    warnOnResult(c.warnings, rb);

    for (const Workload& wa : ra.workloads) {
        // When a name repeats, only its first workload is compared, and the later ones are passed
        // over silently.
        if (findWorkload(ra, wa.name) != &wa)
            continue; // a repeated name: the first one stands for it
        if (const Workload* wb = findWorkload(rb, wa.name))
            compareWorkload(c, wa, *wb);
        else
            c.warnings.push_back("Workload " + wa.name + " is only in A.");
    }
    for (const Workload& wb : rb.workloads)
        if (findWorkload(rb, wb.name) == &wb && !findWorkload(ra, wb.name))
            c.warnings.push_back("Workload " + wb.name + " is only in B.");
    return c;
}

std::string comparisonText(const nlohmann::json& a, const nlohmann::json& b, const Comparison& comparison)
{
    // The documents are read again for the header lines and headlines. The rows and warnings come
    // from comparison, which should be compareResults' answer for these same a and b.
    const Result ra = readResult(a, "A");
    const Result rb = readResult(b, "B");
    std::string out = describe(ra) + describe(rb) + "\n";

    if (comparison.rows.empty())
        out += "no measurement in common\n";
    for (const ComparedRow& row : comparison.rows) {
        out += formatted("%s, %s%s: A %.1f fps ± %.1f%%, B %.1f fps ± %.1f%%, ", row.workload.c_str(),
                         row.label.c_str(), threadCounts(row).c_str(), row.fpsA, row.cvA, row.fpsB, row.cvB);
        // The same fpsA > 0 test as in compareWorkload decides whether a ratio exists to print.
        out += row.fpsA > 0 ? formatted("ratio %.2f ± %.2f\n", row.ratio, row.ratioSpread)
                            : std::string("no ratio (A measured no frames)\n");
    }

    std::string headlineWorkload = kHeadlineWorkload;
    // The headline workload is A's when A has one, else B's, and kHeadlineWorkload when neither
    // does.
    if (ra.headline.present || rb.headline.present)
        headlineWorkload = ra.headline.present ? ra.headline.workload : rb.headline.workload;
    out += "\nall threads / one thread at " + headlineWorkload + ": " + headlineOf(ra) + ", " + headlineOf(rb) +
           "\n";

    for (const std::string& w : comparison.warnings)
        out += "warning: " + w + "\n";
    return out;
}
