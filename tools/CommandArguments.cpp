#include "tools/CommandArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A bound as the user would write it: "-90", "0.5", "1e+06".
std::string Bound(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Quoted(const std::string& name, const char* text) {
    return name + " '" + std::string(text) + "'";
}

bool Refuse(const std::string& name, const char* text, const std::string& why,
            std::string& error) {
    error = Quoted(name, text) + ": " + why;
    return false;
}

}  // namespace

bool ReadWholeArgument(const std::string& name, const char* text, int64_t low, int64_t high,
                       int64_t& value, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE)
        return Refuse(name, text, "not a whole number", error);
    if (read < low || read > high) {
        return Refuse(name, text,
                      "out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")",
                      error);
    }
    value = read;
    return true;
}

bool ReadNumberArgument(const std::string& name, const char* text, double low, double high,
                        double& value, std::string& error) {
    char* end = nullptr;
    const double read = std::strtod(text, &end);
    if (end == text || *end != '\0') return Refuse(name, text, "not a number", error);
    if (!std::isfinite(read)) return Refuse(name, text, "not a finite number", error);
    if (read < low || read > high) {
        return Refuse(name, text,
                      "out of range (" + Bound(low) + " to " + Bound(high) + ")",
                      error);
    }
    value = read;
    return true;
}

bool ReadLongitudeArgument(const std::string& name, const char* text, double& value,
                           std::string& error) {
    return ReadNumberArgument(name, text, -180.0, 180.0, value, error);
}

bool ReadLatitudeArgument(const std::string& name, const char* text, double& value,
                          std::string& error) {
    return ReadNumberArgument(name, text, -90.0, 90.0, value, error);
}

bool ReadDegreesList(const std::string& name, const char* text, size_t count, const char* form,
                     std::vector<double>& values, std::string& error) {
    values.clear();
    const std::string all = text;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t comma = all.find(',', start);
        const bool last = i + 1 == count;
        if (last != (comma == std::string::npos))
            return Refuse(name, text, std::string("not ") + form + " in degrees", error);
        const std::string piece = all.substr(start, last ? std::string::npos : comma - start);
        double value = 0.0;
        std::string why;
        const bool latitude = i % 2 == 1;
        if (!(latitude ? ReadLatitudeArgument : ReadLongitudeArgument)(
                latitude ? "latitude" : "longitude", piece.c_str(), value, why)) {
            return Refuse(name, text, why, error);
        }
        values.push_back(value);
        start = comma + 1;
    }
    return true;
}

bool ReadOperand(const std::string& name, const char* text, std::string& error) {
    if (*text == '\0') return Refuse(name, text, "empty", error);
    if (*text == '-') return Refuse(name, text, "an option where a path or name belongs", error);
    return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    error = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
    std::remove(path.c_str());
    return false;
}

OutputFolder::~OutputFolder() {
    std::error_code ec;
    if (!made_.empty()) std::filesystem::remove_all(made_, ec);
}

bool OutputFolder::Make(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    if (fs::exists(path, ec)) {
        error = "cannot make the folder " + path + ": a file of that name is there";
        return false;
    }
    // The highest missing folder on the way: what a failed run takes away.
    fs::path highest = fs::absolute(path, ec).lexically_normal();
    if (!highest.has_filename()) highest = highest.parent_path();
    while (highest.parent_path() != highest && !fs::exists(highest.parent_path(), ec))
        highest = highest.parent_path();
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        error = "cannot make the folder " + path + ": " + ec.message();
        fs::remove_all(highest, ec);
        return false;
    }
    made_ = highest.string();
    return true;
}

int RefuseArguments(const char* program, const std::string& why, const std::string& usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), usage.c_str());
    if (!usage.empty() && usage.back() != '\n') std::fputc('\n', stderr);
    return 2;
}
