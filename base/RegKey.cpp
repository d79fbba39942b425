#include "base/RegKey.h"

#include "base/ByteOrder.h"
#include "base/TextEncoding.h"

namespace {

constexpr size_t kStringBufferBytes = 512;

platform::RegHandle RootOf(const std::string& name) {
    if (name == "LMachine") return platform::kHkeyLocalMachine;
    if (name == "CUser") return platform::kHkeyCurrentUser;
    if (name == "CRoot") return platform::kHkeyClassesRoot;
    return 0;
}

}  // namespace

RegKey::RegKey(const std::string& path) { Open(path, 0); }

bool RegKey::Open(const std::string& path, uint32_t /*access*/) {
    Close();
    size_t slash = path.find('\\');
    std::string rootName = slash == std::string::npos ? path : path.substr(0, slash);
    std::string subKey = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    platform::RegHandle root = RootOf(rootName);
    if (root == 0) return false;
    platform::RegHandle h = 0;
    if (platform::RegOpenKey(root, subKey, h) != 0) return false;
    handle_ = h;
    return true;
}

bool RegKey::Close() {
    if (handle_ == 0) return true;
    if (platform::RegCloseKey(handle_) != 0) return false;
    handle_ = 0;
    return true;
}

bool RegKey::Duplicate(RegKey& out) const {
    out.Close();
    if (handle_ == 0) return false;
    platform::RegHandle h = 0;
    if (platform::RegOpenKey(handle_, "", h) != 0) return false;
    out.handle_ = h;
    return true;
}

bool RegKey::CreatePath(const RegKey& parent, const std::string& path, RegKey& out) {
    out.Close();
    if (!parent.IsOpen()) return false;
    RegKey current;
    if (!parent.Duplicate(current)) return false;
    std::string rest = path;
    while (!rest.empty()) {
        size_t slash = rest.find('\\');
        std::string level = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (level.empty()) continue;
        platform::RegHandle h = 0;
        if (platform::RegCreateKey(current.handle_, level, h) != 0) return false;
        current.Close();
        current.handle_ = h;
    }
    return current.Duplicate(out);
}

bool RegKey::QueryDword(const std::string& name, uint32_t& value) const {
    if (handle_ == 0) return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (platform::RegQueryValue(handle_, name, type, data, 4) != 0) return false;
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < data.size(); ++i) bytes[i] = data[i];
    value = ReadLe32(bytes);
    return true;
}

bool RegKey::SetDword(const std::string& name, uint32_t value) {
    if (handle_ == 0) return false;
    uint8_t bytes[4];
    StoreLe32(bytes, value);
    if (platform::RegSetValue(handle_, name, platform::kRegDword, bytes, 4) != 0) return false;
    return platform::RegFlushKey(handle_) == 0;
}

bool RegKey::QueryString(const std::string& name, std::string& value) const {
    if (handle_ == 0) return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (platform::RegQueryValue(handle_, name, type, data, kStringBufferBytes) != 0) return false;
    std::u16string wide =
        Utf16BytesToWide({reinterpret_cast<const char*>(data.data()), data.size()});
    if (!wide.empty() && wide.back() == u'\0') wide.pop_back();
    value = WideToUtf8(wide);
    return true;
}

bool RegKey::SetString(const std::string& name, const std::string& value) {
    if (handle_ == 0) return false;
    // With the terminating NUL the registry keeps.
    const std::string bytes = WideToUtf16Bytes(Utf8ToWide(value) + u'\0');
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    if (platform::RegSetValue(handle_, name, platform::kRegSz, data.data(), data.size()) != 0) {
        return false;
    }
    return platform::RegFlushKey(handle_) == 0;
}

bool RegKey::EnumSubKeys(std::vector<std::string>& names) const {
    names.clear();
    if (handle_ == 0) return false;
    std::vector<std::string> all;
    if (platform::RegEnumSubKeys(handle_, all) != 0) return false;
    // A name is read into a buffer of 256 UTF-16 units with its NUL; one that
    // does not fit is skipped.
    for (std::string& name : all) {
        if (Utf8ToWide(name).size() < 256) names.push_back(std::move(name));
    }
    return true;
}
