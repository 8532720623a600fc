// Linked into every test program: the tests expect the program as a build
// given none of the service settings has it (addresses with their own paths,
// no credentials), also in a build folder configured for something else,
// such as one pointed at a sandbox.
#include "net/MXEndpoints.h"

namespace {

const bool kProjectDefaults = [] {
    MXEndpoints::useProjectDefaults();
    return true;
}();

} // namespace
