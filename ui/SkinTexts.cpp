#include "ui/SkinTexts.h"

#include "ui/SkinManager.h"

std::string SkinText(int32_t textId) {
    if (textId == -1) return {};
    const SkinManager* skin = SkinManager::Current();
    return skin != nullptr ? skin->GetText(textId) : std::string();
}

std::string SkinFormat(int32_t textId, const std::string& value) {
    std::string format = SkinText(textId);
    if (format.empty()) return value;
    // Replaced as text, never handed to printf: the format comes from a
    // language file.
    const size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    return format.replace(at, 2, value);
}
