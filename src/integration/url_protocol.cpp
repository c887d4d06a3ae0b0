#include "integration/url_protocol.h"

#include <fmt/format.h>

#include "integration/registry_ops.h"
#include "platform/log.h"
#include "platform/path_text.h"

namespace fenwix::integration {
namespace {

std::expected<void, std::string> write_text(const RegistryKey& key, std::string_view name, std::string_view text) {
    if (!reg_sz_fits(reg_sz_units(text))) {
        return std::unexpected(fmt::format("registry value `{}` is too large", name));
    }
    return set_string_value(key, name, text);
}

}  // namespace

std::expected<void, std::string> register_url_protocol(const std::filesystem::path& program) {
    const std::string exe = platform::display_text(program);
    const std::string class_key(layout::PROTOCOL_KEY);

    // All three keys stay open until the end and close on every way out.
    auto scheme = create_user_key(class_key);
    if (!scheme) {
        return std::unexpected(scheme.error());
    }
    if (auto ok = write_text(*scheme, "", "URL:Fenwix Launcher Protocol"); !ok) {
        return ok;
    }
    if (auto ok = write_text(*scheme, "URL Protocol", ""); !ok) {
        return ok;
    }

    auto icon = create_user_key(fmt::format("{}\\DefaultIcon", class_key));
    if (!icon) {
        return std::unexpected(icon.error());
    }
    if (auto ok = write_text(*icon, "", fmt::format("{},0", exe)); !ok) {
        return ok;
    }

    // Windows puts the whole URL in place of %1; both halves are quoted so
    // that spaces in either survive.
    auto command = create_user_key(fmt::format("{}\\shell\\open\\command", class_key));
    if (!command) {
        return std::unexpected(command.error());
    }
    if (auto ok = write_text(*command, "", fmt::format("\"{}\" \"%1\"", exe)); !ok) {
        return ok;
    }

    log::info(MODULE_ONECLICK, "1-Click: registered protocol `{}`", layout::URL_SCHEME);
    return {};
}

}  // namespace fenwix::integration
