#include "installer/install_pipeline.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "installer/file_phase.h"
#include "installer/launch.h"
#include "installer/log_modules.h"
#include "installer/running_instance.h"
#include "integration/shortcuts.h"
#include "integration/url_protocol.h"
#include "manifest/local_manifest.h"
#include "installer/release_sequence.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/path_text.h"

namespace fenwix {
namespace {

// What the installation will do, worked out before it does any of it.
struct PreparedInstall {
    std::filesystem::path folder;
    std::string folder_text;
    InstallPlan plan;
    std::vector<PreparedFile> files;
    // The plan's sizes added up: the uninstall entry's size and the progress
    // bar's measure.
    std::uint64_t total_bytes = 0;
    std::filesystem::path program;
};

std::expected<PreparedInstall, std::string> prepare(const std::filesystem::path& folder, InstallPlan plan) {
    auto files = prepare_files(folder, plan);
    if (!files) {
        return std::unexpected(files.error());
    }
    PreparedInstall prepared{folder, platform::display_text(folder), std::move(plan), std::move(*files), 0, {}};
    for (const auto& [path, size] : prepared.plan.sizes) {
        prepared.total_bytes += size;
    }
    prepared.program = installed_program_path(prepared.folder_text);
    return prepared;
}

// Every file downloaded and verified beside its place, or the first failure
// with every file staged so far removed again.
std::expected<std::vector<StagedFile>, std::string> stage(const PreparedInstall& install, InstallReporter& reporter,
                                                          const InstallServices& services) {
    DownloadProgress progress;
    progress.reporter = &reporter;
    progress.now = services.now;
    progress.file_count = install.files.size();
    progress.total_bytes = install.total_bytes;

    std::vector<StagedFile> staged;
    for (std::size_t index = 0; index < install.files.size(); ++index) {
        const PreparedFile& file = install.files[index];
        progress.file_index = index;
        // Told before the file exists, so that the program's end can remove
        // it; once the end has begun, no further download starts.
        if (services.commit_gate != nullptr) {
            services.commit_gate->note_staging_file(file.temp_path);
        }
        if (auto verified = stage_and_verify(install.folder, file, progress, staged, *services.network, reporter);
            !verified) {
            remove_staged(staged);
            return std::unexpected(verified.error());
        }
        progress.done_bytes += file.measured_size;
    }
    return staged;
}

// The staged files into place, what the earlier release left behind removed,
// and the new list of files written.
std::expected<void, std::string> commit(const PreparedInstall& install, const std::vector<StagedFile>& staged,
                                        InstallReporter& reporter) {
    reporter.report_status("Installing files...");
    if (auto committed = commit_staged(staged, reporter); !committed) {
        remove_staged(staged);
        return std::unexpected(committed.error());
    }

    // The earlier release's files that this one no longer ships go before
    // the new list replaces the old, the only record of them: a run cut short
    // here finds the old list again next time and finishes the job.
    // One that could not be removed stays on the new list, so that the next
    // update or the uninstaller tries again instead of losing track of it.
    std::map<std::string, std::string> still_there;
    if (platform::exists(install.folder / platform::path_from_utf8(layout::LOCAL_MANIFEST_NAME))) {
        if (auto previous = load_local_manifest(install.folder); previous) {
            still_there = remove_files_left_behind(install.folder, *previous, install.plan.files, reporter);
        } else {
            log::warn(MODULE_INSTALL, "Files of the earlier installation stay as they are: {}", previous.error());
        }
    }

    reporter.report_status("Writing manifest...");
    LocalManifest local{install.plan.version, std::move(still_there)};
    for (const FileEntry& entry : install.plan.files) {
        local.files.insert_or_assign(entry.path, entry.sha256);
    }
    if (auto saved = save_local_manifest(local, install.folder); !saved) {
        return std::unexpected(fmt::format("failed to save local manifest: {}", saved.error().text()));
    }
    return {};
}

// How a registration step that fails is told: as a warning line, or, for the
// Start Menu entry, in the log only.
enum class Told { AsWarning, InLogOnly };

// One step of the registration. None of them can fail the installation.
struct RegistrationRow {
    bool wanted;
    std::string_view status;   // posted before the action; none when empty
    std::string_view failure;  // put in front of the action's error
    Told told;
    std::function<std::expected<void, std::string>()> action;
};

void register_installation(const PreparedInstall& install, const InstallRequest& request,
                           InstallReporter& reporter, const InstallServices& services) {
    const std::filesystem::path& program = install.program;
    const std::optional<std::uint64_t> sequence = install.plan.sequence;
    const std::array<RegistrationRow, 5> rows{{
        {sequence && services.record_release_sequence, "", "could not record the release sequence: ", Told::AsWarning,
         [&] { return services.record_release_sequence(*sequence); }},
        {true, "Registering Fenwix with Add or Remove Programs...", "could not register the uninstall entry: ",
         Told::AsWarning,
         [&] {
             return services.write_uninstall_entry(
                 uninstall_entry_values(install.folder_text, install.plan.version, install.total_bytes));
         }},
        {true, "", "could not register the 1-click protocol: ", Told::AsWarning,
         [&] { return services.register_url_protocol(program); }},
        {request.desktop_shortcut, "Creating desktop shortcut...", "could not create desktop shortcut: ",
         Told::AsWarning, [&] { return services.create_desktop_shortcut(program); }},
        {request.start_menu, "Adding Fenwix to the Start Menu...", "Could not install the desktop entry: ",
         Told::InLogOnly, [&] { return services.add_start_menu_entry(program); }},
    }};
    for (const RegistrationRow& row : rows) {
        if (!row.wanted) {
            continue;
        }
        if (!row.status.empty()) {
            reporter.report_status(row.status);
        }
        if (auto done = row.action(); !done) {
            const std::string text = std::string(row.failure) + done.error();
            if (row.told == Told::AsWarning) {
                reporter.report_warning(text);
            } else {
                log::warn(integration::MODULE_DESKTOP_ENTRY, "{}", text);
            }
        }
    }
}

}  // namespace

InstallServices default_install_services(Network& network) {
    InstallServices services;
    services.network = &network;
    services.is_app_running = &is_app_running_now;
    services.write_uninstall_entry = &write_uninstall_entry;
    services.register_url_protocol = &integration::register_url_protocol;
    services.create_desktop_shortcut = [](const std::filesystem::path& target) {
        return integration::create_desktop_shortcut(target);
    };
    services.add_start_menu_entry = [](const std::filesystem::path& target) {
        return integration::add_start_menu_entry(target);
    };
    services.record_release_sequence = &record_release_sequence;
    return services;
}

InstallOutcome run_install(const InstallRequest& request, InstallReporter& reporter, const InstallServices& services) {
    reporter.report_status("Preparing installation...");

    // A relative folder would be taken from the working directory, and the
    // uninstall entry, the protocol command and the shortcuts would record it
    // as it stands, pointing nowhere.
    if (!platform::path_from_utf8(request.install_dir).is_absolute()) {
        return std::unexpected(fmt::format("installation folder `{}` is not an absolute path", request.install_dir));
    }
    // The folder as typed may end in a separator or repeat one; every name
    // below it, the uninstall entry and the links use one spelling of it.
    const std::filesystem::path folder = platform::normalized_folder(platform::path_from_utf8(request.install_dir));

    // A process list that cannot be taken at all hides no running Fenwix.
    if (auto running = services.is_app_running(); !running) {
        log::warn(MODULE_INSTALL, "Could not list the running programs, so none counts as Fenwix: {}",
                  running.error());
    } else if (*running) {
        return std::unexpected(std::string(APP_RUNNING_MESSAGE));
    }

    auto plan = services.network->fetch_install_plan();
    if (!plan) {
        return std::unexpected(plan.error());
    }
    auto install = prepare(folder, std::move(*plan));
    if (!install) {
        return std::unexpected(install.error());
    }

    if (auto created = platform::create_directories(folder); !created) {
        return std::unexpected(fmt::format("failed to create {}: {}", install->folder_text, created.error().text()));
    }
    // A volume that cannot hold the release and the downloads' reserve fails
    // here, in the words a volume that fills during a download gets, instead
    // of after the downloads that did fit.
    if (auto room = services.network->check_room(folder, install->total_bytes); !room) {
        return std::unexpected(room.error());
    }

    auto staged = stage(*install, reporter, services);
    if (!staged) {
        return std::unexpected(staged.error());
    }
    // From the first rename to the last registration step the folder, the
    // registry and the links lie between two installations; the program's
    // end waits for this stretch once it has begun.
    CommitGate::Pass commit_pass = services.commit_gate != nullptr ? services.commit_gate->enter() : CommitGate::Pass();
    if (auto committed = commit(*install, *staged, reporter); !committed) {
        return std::unexpected(committed.error());
    }
    register_installation(*install, request, reporter, services);
    commit_pass.release();

    reporter.report_fraction(1.0f);
    reporter.report_status("Installation complete.");
    return {};
}

}  // namespace fenwix
