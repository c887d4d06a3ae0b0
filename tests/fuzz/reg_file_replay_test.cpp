/*
 * Replays the reg_file seed folder through the registry file check.
 */
#include "corpus_replay.h"

#include "reg_file_checks.h"

namespace fenwix::fuzz {
namespace {

TEST(CorpusReplay, RegFileSeeds) { replay("reg_file", check_reg_file_input); }

}  // namespace
}  // namespace fenwix::fuzz
