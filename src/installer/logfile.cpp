#include "installer/logfile.h"

#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "installer/crash_handler.h"
#include "installer/log_modules.h"
#include "manifest/release_signature.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace fenwix {
namespace {

using Path = std::filesystem::path;

// The one process-wide log state. The mutex is held only for the error flag
// and one write to the file, never while a line is formatted.
struct LogState {
    struct OpenLog {
        Path log_path;
        platform::File log_file;
    };
    std::optional<OpenLog> log;
    bool error_logged = false;
};

std::timed_mutex state_mutex;
LogState state;

// How long the crash and exit paths wait for the lock before giving up: the
// lock is only ever held for one write, so a longer wait means it never comes.
constexpr auto lock_patience = std::chrono::seconds(2);

class LogSink final : public log::Sink {
public:
    bool enabled(log::Level level) const override { return level <= log::Level::Debug; }

    void log(const log::Record& record) override {
        if (record.level == log::Level::Trace || is_noisy_module(record.module_path.value_or(""))) {
            return;
        }
        const std::string line =
            format_log_line(platform::local_now(), record.level, record.module_path, record.message);
        std::lock_guard lock(state_mutex);
        if (record.level == log::Level::Error) {
            state.error_logged = true;
        }
        if (state.log) {
            // A failed write loses this line only; the next record tries again.
            (void)state.log->log_file.write_all(line);
        }
    }

    void flush() override { std::lock_guard lock(state_mutex); }
};

LogSink sink;

std::string_view level_word(log::Level level) {
    switch (level) {
    case log::Level::Error: return "ERROR";
    case log::Level::Warn: return "WARN";
    case log::Level::Info: return "INFO";
    case log::Level::Debug: return "DEBUG";
    case log::Level::Trace: return "TRACE";
    }
    return "TRACE";
}

}  // namespace

bool is_noisy_module(std::string_view module_path) {
    for (std::string_view prefix : NOISY_MODULE_PREFIXES) {
        if (module_path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

std::optional<Path> log_path_for(const Path& executable) {
    using String = Path::string_type;
    constexpr auto dot = static_cast<Path::value_type>('.');
    const String name = executable.filename().native();
    if (name.empty() || platform::is_dot(name) || platform::is_dot_dot(name)) {
        return std::nullopt;
    }
    // The stem drops the last extension; a leading dot starts no extension.
    String stem = name;
    if (const auto last = name.rfind(dot); last != String::npos && last != 0) {
        stem = name.substr(0, last);
    }
    const String log_extension = platform::path_from_utf8("log").native();
    String log_name;
    if (const auto last = stem.rfind(dot); last != String::npos && last != 0) {
        log_name = stem.substr(0, last + 1) + log_extension;
    } else {
        log_name = stem + dot + log_extension;
    }
    return executable.parent_path() / Path(log_name);
}

std::string escape_log_message(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    const auto byte = [&](std::size_t at) { return at < message.size() ? static_cast<unsigned char>(message[at]) : 0u; };
    for (std::size_t i = 0; i < message.size(); ++i) {
        const unsigned c = byte(i);
        unsigned escaped = 0;
        std::size_t length = 1;
        if (c < 0x20 || c == 0x7F) {
            escaped = c;
        } else if (c == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
            escaped = byte(i + 1);  // C1: U+0080 to U+009F
            length = 2;
        } else if (c == 0xD8 && byte(i + 1) == 0x9C) {
            escaped = 0x061C;  // the Arabic letter mark
            length = 2;
        } else if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0x8E || byte(i + 2) == 0x8F)) {
            escaped = 0x2000 + byte(i + 2) - 0x80;  // the left-to-right and right-to-left marks
            length = 3;
        } else if (c == 0xE2 && byte(i + 1) == 0x80 && byte(i + 2) >= 0xA8 && byte(i + 2) <= 0xAE) {
            escaped = 0x2000 + byte(i + 2) - 0x80;  // U+2028, U+2029, U+202A to U+202E
            length = 3;
        } else if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9) {
            escaped = 0x2040 + byte(i + 2) - 0x80;  // U+2066 to U+2069
            length = 3;
        }
        if (length == 1 && escaped == 0 && c != 0) {
            out.push_back(message[i]);
            continue;
        }
        switch (escaped) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += fmt::format("\\u{{{:x}}}", escaped); break;
        }
        i += length - 1;
    }
    return out;
}

std::string format_log_line(const platform::LocalTime& time, log::Level level,
                            std::optional<std::string_view> module_path, std::string_view message) {
    return fmt::format("[{:02}:{:02}:{:02}.{:03} {:<5} {}] {}\n", time.hour, time.minute, time.second,
                       time.millisecond, level_word(level), module_path.value_or(""), escape_log_message(message));
}

void init_log_file(const std::optional<Path>& executable) {
    init_log_file_at(executable ? log_path_for(*executable) : std::nullopt);
}

void init_log_file_at(const std::optional<Path>& path) {
    std::optional<LogState::OpenLog> opened;
    if (path) {
        if (auto file = platform::File::create_replacing(*path)) {
            opened = LogState::OpenLog{*path, std::move(*file)};
        }
    }
    {
        std::lock_guard lock(state_mutex);
        state.log = std::move(opened);
        state.error_logged = false;
    }
    log::set_sink(&sink);
    log::set_max_level(log::LevelFilter::Debug);
    install_crash_handler();
}

void write_log_header(const std::optional<Path>& executable, const platform::SystemInfo& system) {
    log::info(MODULE_LOGFILE, "Fenwix {} ({})", PRODUCT_VERSION,
              executable ? platform::display_text(*executable) : std::string("unknown location"));
    log::info(MODULE_LOGFILE, "{} (kernel {}) on {}", system.os_long_name.value_or("unknown OS"),
              system.kernel_version.value_or("unknown"), system.architecture);
    const platform::LocalTime now = platform::local_now();
    log::info(MODULE_LOGFILE, "Started {:04}-{:02}-{:02} {:02}:{:02}:{:02}", now.year, now.month, now.day,
              now.hour, now.minute, now.second);
}

void write_release_signing_record(const std::vector<std::string>& release_keys) {
    if (release_keys.empty()) {
        log::info(MODULE_LOGFILE, "Release signatures are not checked: this build holds no release keys");
        return;
    }
    std::string ids;
    for (const auto& pem : release_keys) {
        ids += (ids.empty() ? "" : ", ") + release_key_id(pem).value_or("unusable key");
    }
    log::info(MODULE_LOGFILE, "Manifests must be signed by one of {} release key(s): {}", release_keys.size(), ids);
}

std::optional<Path> current_log_path() {
    std::unique_lock lock(state_mutex, std::defer_lock);
    if (!lock.try_lock_for(lock_patience) || !state.log) {
        return std::nullopt;
    }
    return state.log->log_path;
}

void finish_log_file() {
    std::unique_lock lock(state_mutex, std::defer_lock);
    if (!lock.try_lock_for(lock_patience)) {
        return;
    }
    std::optional<LogState::OpenLog> log = std::exchange(state.log, std::nullopt);
    if (!log) {
        return;
    }
    log->log_file.close();
    if (!state.error_logged) {
        (void)platform::remove_file(log->log_path);
    }
}

}  // namespace fenwix
