// The host plugin's call table, run against a Java stand-in of the plugin through JNI.
#include "tests/engine/platform/host_call_table.h"
#include "tests/engine/platform/jni/java_test_host.h"

namespace stage::testing {

INSTANTIATE_TEST_SUITE_P(Jni, HostCallTable,
                         ::testing::Values(HostBackend{
                             "JavaStandIn",
                             [](Engine& engine) -> std::unique_ptr<HostUnderTest> {
                                 return std::make_unique<JavaHost>(engine);
                             }}),
                         HostBackendName);

}  // namespace stage::testing
