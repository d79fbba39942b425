// Map sets compiled once per test program and kept in the build folder:
// compiling the Monaco extract takes seconds, and the suites that read its
// map set set it up in every test's process. The kept set
// ("build/test-maps/<program>-<key>") is compiled by CompileOsmMap itself
// into "set", with the result it gave in "result.bin"; the key folds the
// extract's contents and kind (its name's ending), every option that
// changes the output, and the compile date (today's when the options give
// none). A test's target gets a copy, so the kept set stays as compiled
// whatever a test writes. A failed compile keeps nothing: the error is the
// compiler's own, and the next process tries again. Tests of the
// compiler's behaviour (the same bytes twice, bad input, a full disk, a
// memory limit, step reports) call CompileOsmMap themselves; options with
// an onStep hearer are compiled in place for the same reason.
// Header-only, for test programs that link the map compiler.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/KeptInBuild.h"
#include "tools/OsmMapCompiler.h"

namespace cached_map {

class ResultWriter {
public:
    explicit ResultWriter(std::ostream& out) : out_(out) {}
    void Number(int64_t value) { out_.write(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(const std::string& text) {
        Number(static_cast<int64_t>(text.size()));
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    void Box(const Rect& r) {
        Number(r.x0);
        Number(r.y0);
        Number(r.x1);
        Number(r.y1);
    }

private:
    std::ostream& out_;
};

class ResultReader {
public:
    explicit ResultReader(std::istream& in) : in_(in) {}
    int64_t Number() {
        int64_t value = 0;
        in_.read(reinterpret_cast<char*>(&value), sizeof value);
        return value;
    }
    std::string Text() {
        const int64_t size = Number();
        if (size < 0 || size > (1 << 20) || !in_) {
            in_.setstate(std::ios::failbit);
            return {};
        }
        std::string text(static_cast<size_t>(size), '\0');
        in_.read(text.data(), size);
        return text;
    }
    Rect Box() {
        Rect r;
        r.x0 = static_cast<int32_t>(Number());
        r.y0 = static_cast<int32_t>(Number());
        r.x1 = static_cast<int32_t>(Number());
        r.y1 = static_cast<int32_t>(Number());
        return r;
    }
    bool Good() const { return static_cast<bool>(in_); }

private:
    std::istream& in_;
};

inline size_t* GraphCounts(OsmGraphSummary& g, size_t& n) {
    static_assert(sizeof(OsmGraphSummary) == 9 * sizeof(size_t),
                  "a new count of the graph summary must be kept too");
    n = 9;
    return &g.nodes;
}

inline bool WriteResult(const std::filesystem::path& file, OsmCompileResult result) {
    std::ofstream out(file, std::ios::binary);
    ResultWriter w(out);
    w.Number(static_cast<int64_t>(result.objects.size()));
    for (const CompiledObject& o : result.objects) {
        w.Number(o.osmType);
        w.Number(o.osmId);
        w.Text(o.layer);
        w.Number(o.id);
        w.Number(o.kind);
        w.Box(o.bounds);
        w.Text(o.name);
    }
    w.Number(static_cast<int64_t>(result.objectCount));
    w.Box(result.bounds);
    w.Number(static_cast<int64_t>(result.areasLeftOut));
    size_t n = 0;
    const size_t* counts = GraphCounts(result.graph, n);
    for (size_t i = 0; i < n; ++i) w.Number(static_cast<int64_t>(counts[i]));
    out.flush();
    return static_cast<bool>(out);
}

inline bool ReadResult(const std::filesystem::path& file, OsmCompileResult& result) {
    std::ifstream in(file, std::ios::binary);
    ResultReader r(in);
    result = {};
    const int64_t objects = r.Number();
    if (!r.Good() || objects < 0) return false;
    for (int64_t i = 0; i < objects && r.Good(); ++i) {
        CompiledObject o;
        o.osmType = static_cast<char>(r.Number());
        o.osmId = r.Number();
        o.layer = r.Text();
        o.id = r.Number();
        o.kind = static_cast<int32_t>(r.Number());
        o.bounds = r.Box();
        o.name = r.Text();
        result.objects.push_back(std::move(o));
    }
    result.objectCount = static_cast<size_t>(r.Number());
    result.bounds = r.Box();
    result.areasLeftOut = static_cast<size_t>(r.Number());
    size_t n = 0;
    size_t* counts = GraphCounts(result.graph, n);
    for (size_t i = 0; i < n; ++i) counts[i] = static_cast<size_t>(r.Number());
    return r.Good();
}

inline std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    gmtime_r(&now, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

}  // namespace cached_map

// CompileOsmMap(options, result, error) through the kept set of these
// options: the same target and result as compiling there alone.
inline bool CompileOsmMapCached(const OsmCompileOptions& options, OsmCompileResult* result,
                                std::string& error) {
    namespace fs = std::filesystem;
    using namespace cached_device;
    using namespace cached_map;
    if (options.onStep) return CompileOsmMap(options, result, error);
    std::error_code ec;
    const std::string made = ProgramIdentity();
    const std::string name = fs::path(options.input).filename().string();
    uint64_t key = 14695981039346656037ull;
    key = Fold(key, name.find('.') == std::string::npos ? "" : name.substr(name.find('.')));
    key = Fold(key, FileText(options.input));
    key = Fold(key, options.productName);
    for (const auto& [building, model] : options.landmarks)
        key = Fold(key, building + "=" + std::to_string(model));
    key = Fold(key, options.compileDate.empty() ? TodayUtc() : options.compileDate);
    key = Fold(key, options.listObjects ? "objects" : "count");
    key = Fold(key, std::to_string(options.memoryLimitMiB));
    key = Fold(key, std::to_string(options.graphLimits.blocks) + "/" +
                        std::to_string(options.graphLimits.elements));
    key = Fold(key, std::to_string(options.countryWidth));
    const fs::path kept = KeptFolder(made, "test-maps", key);
    const FileLock lock(kept.string() + ".lock");
    if (!lock.Held()) return CompileOsmMap(options, result, error);
    OsmCompileResult compiled;
    if (FileText(kept / "made-by.txt") != made || !ReadResult(kept / "result.bin", compiled)) {
        fs::remove_all(kept, ec);
        fs::create_directories(kept, ec);
        OsmCompileOptions first = options;
        first.target = (kept / "set").string();
        if (!CompileOsmMap(first, &compiled, error)) {
            fs::remove_all(kept, ec);
            return false;
        }
        if (!WriteResult(kept / "result.bin", compiled)) {
            error = "cannot keep the compiled map set's result in " + kept.string();
            return false;
        }
        std::ofstream(kept / "made-by.txt", std::ios::binary) << made;
    }
    fs::remove_all(options.target, ec);
    fs::copy(kept / "set", options.target, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             ec);
    if (ec) {
        error = "cannot copy the kept map set to " + options.target + ": " + ec.message();
        return false;
    }
    if (result != nullptr) *result = std::move(compiled);
    return true;
}
