// The beat tracker's library, opened by the import on first use: the installed one loads with
// every function the analysis calls; one that is not there, or is not the beat tracker, is
// refused with an error naming the library, its package and what is wrong.
#include <gtest/gtest.h>

#include "engine/platform/SharedLibrary.h"
#include "songimport/AubioLibrary.h"
#include "songimport/MusicFile.h"

using namespace songimport;

namespace {

TEST(BeatTrackerLibrary, TheInstalledOneLoadsOnceWithEveryFunction) {
    const Aubio& a = aubioLibrary();
    EXPECT_EQ(&aubioLibrary(), &a) << "loaded once";
    for (const void* f : {reinterpret_cast<const void*>(a.new_aubio_tempo), reinterpret_cast<const void*>(a.del_fvec),
                          reinterpret_cast<const void*>(a.aubio_onset_set_silence)})
        EXPECT_NE(f, nullptr);
    fvec_t* v = a.new_fvec(4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->length, 4u);
    a.del_fvec(v);
}

TEST(BeatTrackerLibrary, AMissingOrWrongLibraryIsRefusedNamingItAndWhy) {
    struct Case {
        const char* file;
        const char* why;  // in the loader's reason
    };
    for (const Case& c : {Case{"libaubio-not-installed.so.5", "No such file"},
                          Case{"libm.so.6", "new_aubio_tempo"}}) {
        SCOPED_TRACE(c.file);
        Aubio table;
        try {
            openAubio(c.file, table);
            ADD_FAILURE() << "loaded";
        } catch (const ImportError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string("the beat tracker library ") + c.file + " cannot be loaded"),
                      std::string::npos) << message;
            EXPECT_NE(message.find(kAubioPackage), std::string::npos) << message;
            EXPECT_NE(message.find(c.why), std::string::npos) << message;
        }
        EXPECT_EQ(table.new_aubio_tempo, nullptr) << "nothing half-filled";
    }
}

}  // namespace
