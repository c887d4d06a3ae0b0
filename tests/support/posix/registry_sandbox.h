#pragma once

#include "support/host_home.h"

namespace fenwix::test {

// A registry of the test's own: the host's file lives in a fresh home.
class RegistrySandbox {
    HostHome home_;
};

}  // namespace fenwix::test
