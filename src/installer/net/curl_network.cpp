#include "installer/net/curl_network.h"

#include <utility>

namespace fenwix::net {

CurlNetwork::CurlNetwork(Settings settings, InstallPlanCache& cache, NetOptions options, FreshnessInputs freshness)
    : transport_(settings, with_sessions(options, tls_sessions_)),
      sources_(transport_, std::move(settings), cache, with_sessions(options, tls_sessions_), std::move(freshness)) {}

}  // namespace fenwix::net
