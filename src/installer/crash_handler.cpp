#include "installer/crash_handler.h"

#include <atomic>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "installer/logfile.h"
#include "installer/log_modules.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/panic.h"
#include "platform/path_text.h"
#include "platform/process_end.h"

namespace fenwix {
namespace {

constexpr std::string_view unexpected_failure_text = "Fenwix hit an unexpected error and has to close.";

std::atomic<ErrorDialog> installed_dialog{nullptr};

// A failure inside the handler itself must not loop back into it.
thread_local bool handling_failure = false;

std::string with_log_location(std::string_view text) {
    if (auto path = current_log_path()) {
        return fmt::format("{}\n\nDetails were written to:\n{}", text, platform::display_text(*path));
    }
    return std::string(text);
}

void on_panic(const std::source_location& where, std::string_view message) { crash_handler(where, message); }

[[noreturn]] void on_terminate() {
    std::optional<std::string> payload;
    if (std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            payload = e.what();
        } catch (const std::string& text) {
            payload = text;
        } catch (const char* text) {
            if (text != nullptr) {
                payload = text;
            }
        } catch (...) {
        }
    }
    crash_handler(std::nullopt, payload);
    platform::fail_fast();
}

}  // namespace

void install_crash_handler() {
    set_panic_handler(&on_panic);
    std::set_terminate(&on_terminate);
}

void crash_handler(const std::optional<std::source_location>& where, std::optional<std::string_view> payload) {
    if (handling_failure) {
        platform::fail_fast();
    }
    handling_failure = true;
    const std::string location =
        where ? fmt::format("{}:{}:{}", where->file_name(), where->line(), where->column())
              : std::string("unknown location");
    if (log::max_level() != log::LevelFilter::Off) {
        log::write(log::Level::Error, MODULE_LOGFILE,
                   fmt::format("PANIC at {}: {}", location, payload.value_or("unknown payload")));
    }
    show_error_dialog(with_log_location(unexpected_failure_text));
}

void show_error_dialog(std::string_view text) {
    if (ErrorDialog dialog = installed_dialog.load(); dialog != nullptr) {
        dialog(DIALOG_CAPTION, text);
    } else {
        platform::show_error_message_box(DIALOG_CAPTION, text);
    }
}

void report_fatal_error(std::string_view message) {
    if (log::max_level() != log::LevelFilter::Off) {
        log::write(log::Level::Error, MODULE_LOGFILE, message);
    }
    show_error_dialog(with_log_location(message));
}

void set_error_dialog(ErrorDialog dialog) { installed_dialog.store(dialog); }

}  // namespace fenwix
