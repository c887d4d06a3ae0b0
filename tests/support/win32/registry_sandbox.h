#pragma once

#include "platform/registry.h"

namespace fenwix::test {

// The prefix has one registry, which the registry tests take in turn
// (RESOURCE_LOCK wine_registry); each starts and ends without the test key.
class RegistrySandbox {
public:
    static constexpr std::u16string_view KEY = u"Software\\FenwixTest";
    RegistrySandbox() { (void)platform::registry::delete_key_tree(KEY); }
    ~RegistrySandbox() { (void)platform::registry::delete_key_tree(KEY); }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
};

}  // namespace fenwix::test
