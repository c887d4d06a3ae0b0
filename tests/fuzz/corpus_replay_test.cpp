/*
 * Replays the manifest and entry seed folders through the checks declared in fuzz_checks.h.
 */
#include "corpus_replay.h"

#include "fuzz_checks.h"

namespace fenwix::fuzz {
namespace {

TEST(CorpusReplay, ManifestSeeds) { replay("manifest", check_manifest_input); }

TEST(CorpusReplay, EntrySeeds) { replay("entries", check_entry_input); }

}  // namespace
}  // namespace fenwix::fuzz
