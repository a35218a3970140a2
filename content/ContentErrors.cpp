// Error text for the tools and the log: the outer message and each nested cause.
#include "content/ContentErrors.h"

namespace Quillon::Content {
namespace {

void appendCauses(const std::exception& error, std::string& out) {
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        out += " (cause: ";
        out += inner.what();
        appendCauses(inner, out);
        out += ")";
    } catch (...) {
        out += " (cause: unknown)";
    }
}

}  // namespace

std::string describeError(const std::exception& error) {
    std::string out = error.what();
    appendCauses(error, out);
    return out;
}

}  // namespace Quillon::Content
