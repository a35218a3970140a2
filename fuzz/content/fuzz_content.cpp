// Fuzzes the whole content load (decrypt, read MIDI, generate notes for every difficulty). Every
// input must end in notes, the empty-content callback, or one of the library's own errors; a
// crash, hang, leak or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/ContentErrors.h"
#include "content/CryptoHelper.h"
#include "content/NoteGeneration.h"
#include "engine/core/Log.h"

using namespace Quillon::Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::setEchoToStderr(false);  // unpaired note-offs would flood stderr
        return true;
    }();
    (void)quiet;
    const std::span<const uint8_t> input(data, size);
#if BK_FUZZ_ENCRYPT_INPUT
    const std::vector<uint8_t> content = Quillon::Content::CryptoHelper::EnCryptContentFile(input);
#else
    const std::vector<uint8_t> content(input.begin(), input.end());
#endif
    for (int d = 0; d < int(Difficulty::NUM_TYPE); ++d) {
        try {
            size_t count = 0;
            NoteGeneration::LoadFileContent(
                content, Difficulty(d), [&](NoteList notes) { count = notes.size(); }, [](const std::string&) {});
            (void)count;
        } catch (const Quillon::Synth::BinaryContent::MidiLoadError&) {
            break;  // the same bytes fail for every difficulty
        } catch (const Quillon::Content::CryptoError&) {
            break;
        }
    }
    return 0;
}
