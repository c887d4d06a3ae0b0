#include "installer/install_pipeline.h"

#include <fmt/format.h>

#include "installer/file_phase.h"
#include "installer/launch.h"
#include "installer/product.h"
#include "installer/running_instance.h"
#include "integration/desktop_entry.h"
#include "integration/oneclick.h"
#include "manifest/local_manifest.h"
#include "installer/release_sequence.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/path_text.h"

namespace fenwix {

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
        integration::add_start_menu_entry(target);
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
    const std::string folder_text = platform::display_text(folder);

    if (services.is_app_running()) {
        return std::unexpected(std::string(APP_RUNNING_MESSAGE));
    }

    auto plan = services.network->fetch_install_plan();
    if (!plan) {
        return std::unexpected(plan.error());
    }
    if (auto names = check_staging_names(plan->files); !names) {
        return std::unexpected(names.error());
    }

    if (auto created = platform::create_directories(folder); !created) {
        return std::unexpected(fmt::format("failed to create {}: {}", folder_text, created.error().text()));
    }

    DownloadProgress progress;
    progress.reporter = &reporter;
    progress.now = services.now;
    progress.file_count = plan->files.size();
    for (const auto& [path, size] : plan->sizes) {
        progress.total_bytes += size;
    }
    // A volume that cannot hold the release and the downloads' reserve fails
    // here, in the words a volume that fills during a download gets, instead
    // of after the downloads that did fit.
    if (auto room = services.network->check_room(folder, progress.total_bytes); !room) {
        return std::unexpected(room.error());
    }

    std::vector<StagedFile> staged;
    for (std::size_t index = 0; index < plan->files.size(); ++index) {
        const FileEntry& entry = plan->files[index];
        progress.file_index = index;
        const auto size = plan->sizes.find(entry.path);
        const std::uint64_t measured = size != plan->sizes.end() ? size->second : 0;
        if (auto verified = stage_and_verify(folder, entry, measured, progress, staged, *services.network, reporter);
            !verified) {
            remove_staged(staged);
            return std::unexpected(verified.error());
        }
        progress.done_bytes += measured;
    }

    // From the first rename to the local manifest the folder is between two
    // versions; the program's end waits for this stretch once it has begun.
    CommitGate::Pass commit_pass = services.commit_gate != nullptr ? services.commit_gate->enter() : CommitGate::Pass();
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
    if (platform::exists(folder / layout::LOCAL_MANIFEST_NAME)) {
        if (auto previous = load_local_manifest(folder); previous) {
            still_there = remove_files_left_behind(folder, *previous, plan->files, reporter);
        } else {
            log::warn(MODULE_INSTALL, "Files of the earlier installation stay as they are: {}", previous.error());
        }
    }

    reporter.report_status("Writing manifest...");
    LocalManifest local{plan->version, std::move(still_there)};
    for (const FileEntry& entry : plan->files) {
        local.files.insert_or_assign(entry.path, entry.sha256);
    }
    if (auto saved = save_local_manifest(local, folder); !saved) {
        return std::unexpected(fmt::format("failed to save local manifest: {}", saved.error().text()));
    }
    commit_pass.release();

    if (plan->sequence && services.record_release_sequence) {
        if (auto recorded = services.record_release_sequence(*plan->sequence); !recorded) {
            reporter.report_warning(fmt::format("could not record the release sequence: {}", recorded.error()));
        }
    }

    reporter.report_status("Registering Fenwix with Add or Remove Programs...");
    if (auto registered = services.write_uninstall_entry(
            uninstall_entry_values(folder_text, plan->version, progress.total_bytes));
        !registered) {
        reporter.report_warning(fmt::format("could not register the uninstall entry: {}", registered.error()));
    }

    const std::filesystem::path program = installed_program_path(folder_text);
    if (auto registered = services.register_url_protocol(program); !registered) {
        reporter.report_warning(fmt::format("could not register the 1-click protocol: {}", registered.error()));
    }

    if (request.desktop_shortcut) {
        reporter.report_status("Creating desktop shortcut...");
        if (auto created = services.create_desktop_shortcut(program); !created) {
            reporter.report_warning(fmt::format("could not create desktop shortcut: {}", created.error()));
        }
    }
    if (request.start_menu) {
        reporter.report_status("Adding Fenwix to the Start Menu...");
        services.add_start_menu_entry(program);
    }

    reporter.report_fraction(1.0f);
    reporter.report_status("Installation complete.");
    return {};
}

}  // namespace fenwix
