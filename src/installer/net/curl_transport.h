#pragma once

#include "installer/sources/net_options.h"
#include "installer/sources/transport.h"
#include "product/settings.h"

namespace fenwix::net {

// The program's transport: a fresh libcurl client for every exchange
// (new_net_client: HTTPS only, TLS 1.2 or later, verified certificates,
// proxies from the environment, the connection and stall limits, the
// throughput floor), which follows redirects itself without reading their
// bodies, and holds each request to its deadline.
class CurlTransport final : public Transport {
public:
    CurlTransport(Settings settings, NetOptions options = {});

    ExchangeResult exchange(const Request& request) override;

private:
    Settings settings_;
    NetOptions options_;
};

}  // namespace fenwix::net
