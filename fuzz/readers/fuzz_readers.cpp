// Fuzzes the readers that stand between the game and what comes from outside. Every input must
// be taken or refused with a reason; a crash, a stack overflow, a hang, a leak or a sanitizer
// report is a bug. A document the JSON reader takes is printed whole, as the game may print it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#if BK_FUZZ_READER_JSON
#include "engine/store/Json.h"
#else
#include "engine/render/ImageCodec.h"
#include "engine/render/SvgSize.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
#if BK_FUZZ_READER_JSON
    if (const auto j = engine::json::parseBounded(bytes, engine::json::kPushMessage_bytes, why)) {
        const std::string printed = j->dump();
        if (printed.empty()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();  // a refusal always says why
    }
#else
    for (const int side : {0, 300}) engine::pictureWithinBudget(data, size, side, 0, why);
    float w = 0, h = 0;
    if (engine::svgNaturalSize(bytes, w, h) && !(w > 0 && h > 0)) __builtin_trap();
#endif
    return 0;
}
